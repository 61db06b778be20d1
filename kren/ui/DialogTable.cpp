/*
 * Keeps dialog rows in a map by type and turns a type or an error event into an open Dialog. An
 * error is first reduced to its code text and matched to a row's type, then takes the same path as
 * any other: remap, row lookup, text expansion, create, then buttons, command and callback. The
 * rows must be loaded or stored before show is called, because without any row it returns null.
 * The context is held weakly, so the table doesn't keep it alive.
 */
#include "kren/ui/DialogTable.h"

#include "engine/file/FileManager.h"
#include "engine/util/Database.h"
#include "kren/event/CloseErrorEvent.h"
#include "kren/event/ErrorEvent.h"
#include "kren/framework/Context.h"
#include "kren/platform/ModalWindows.h"
#include "kren/resource/ResourcePaths.h"
#include "kren/resource/SoundEffectIds.h"
#include "kren/server/ErrorInfo.h"
#include "kren/sight/Sight.h"
#include "kren/text/Markup.h"
#include "kren/ui/Dialog.h"
#include "tov/FormatTime.h"

#include <cstdio>

namespace kren::ui {

DialogTable::DialogTable(std::weak_ptr<framework::Context> context)
    : m_context(std::move(context))
{
}

DialogTable::~DialogTable() = default;

bool DialogTable::load(const std::shared_ptr<framework::Context>& context)
{
    m_context = context;
    // Cleared before the checks, so a failed load leaves no old rows behind. Type remaps are kept
    // across loads.
    m_rows.clear();
    if (!context) {
        return false;
    }
    const std::string name(resource::ui::dialogTable);
    zek::file::FileManager& files = context->getFileManager();
    // The database layer creates a missing file; the table is only read.
    if (!files.exists(name)) {
        return false;
    }
    zek::util::Database database(files.fullPath(name));
    const auto statement = database.prepare(
        "select type, error, message, title, yes, no, command, close, bg, stop from dialog");
    if (!statement) {
        return false;
    }
    const auto id = [&](int column) { return static_cast<uint32_t>(statement->getInt(column)); };
    while (statement->step()) {
        DialogRecord record;
        record.type = id(0);
        const char* error = statement->getText(1);
        // Constructing a std::string from a null pointer is undefined, so a null column becomes
        // the empty text of an ordinary dialog.
        record.error = error ? error : "";
        record.message = id(2);
        record.title = id(3);
        record.yes = id(4);
        record.no = id(5);
        record.command = id(6);
        record.close = statement->getInt(7) != 0;
        record.bg = statement->getInt(8) != 0;
        record.stop = statement->getInt(9) != 0;
        store(record);
    }
    return true;
}

// A second row with the same type replaces the first, so the last one read wins.
void DialogTable::store(const DialogRecord& record)
{
    m_rows[record.type] = record;
}

// The pointer stays valid while other rows are stored, as std::map doesn't move its elements, but
// load() clears the rows and ends it.
const DialogRecord* DialogTable::find(uint32_t type) const
{
    const auto found = m_rows.find(type);
    return found == m_rows.end() ? nullptr : &found->second;
}

uint32_t DialogTable::typeForError(const std::string& codeText, uint32_t defaultType) const
{
    // Without this check an empty code would match the first ordinary row, whose error text is
    // also empty.
    if (codeText.empty()) {
        return defaultType;
    }
    for (const auto& [type, record] : m_rows) {
        if (record.error == codeText) {
            return type;
        }
    }
    return defaultType;
}

void DialogTable::setTypeRemap(uint32_t type, uint32_t replacement)
{
    m_remap[type] = replacement;
}

void DialogTable::clearTypeRemap(uint32_t type)
{
    m_remap.erase(type);
}

// Applies neither remaps nor the row's settings: title, answer buttons, command and callback are
// left for show() to add.
std::shared_ptr<Dialog> DialogTable::create(
    const std::shared_ptr<sight::Sight>& owner, uint32_t type, const std::string& message, bool noBackground)
{
    if (!owner) {
        return nullptr;
    }
    // The same converted text is counted and then laid out, so the frame's height and the message
    // agree.
    const std::string converted = text::lineBreaksToBr(message);
    auto dialog = std::make_shared<Dialog>(owner, type, text::countLines(converted), noBackground);
    dialog->buildNodes(converted);
    owner->addChild(dialog);
    owner->playSound(resource::effect::dialogOpens, 1.0f);
    return dialog;
}

std::shared_ptr<Dialog> DialogTable::show(const std::shared_ptr<sight::Sight>& owner, uint32_t type,
    const std::vector<std::string>& parameters, int32_t tag, std::function<void()> callback)
{
    // On a null return the callback is dropped without being run, so a caller must not wait for
    // it.
    const auto context = m_context.lock();
    if (!owner || !context) {
        return nullptr;
    }
    // One step, not a chain: with 1 mapped to 2 and 2 mapped to 3, asking for 1 shows 2. The
    // fallback type below isn't remapped.
    if (const auto remapped = m_remap.find(type); remapped != m_remap.end()) {
        type = remapped->second;
    }
    const DialogRecord* record = find(type);
    if (!record) {
        std::fprintf(stderr, "%s no dialog row for type %u; the general error dialog stands in\n",
            tov::formatTime("%F %T").c_str(), type);
        type = defaultType;
        record = find(type);
        if (!record) {
            return nullptr;
        }
    }
    // Done before the new dialog exists, so it isn't among those closed.
    if (record->stop) {
        owner->closeAllDialogsForDialog();
    }
    // Parameters go in after the expansion, so text inside a parameter isn't expanded itself. The
    // title below gets placeholders but no expansion.
    const std::string message
        = text::formatPlaceholders(context->expandText(context->getText(record->message)), parameters);
    // The owner was checked above, so create() returns a dialog here. The type passed is the one
    // after remap or fallback, which getType() then reports.
    std::shared_ptr<Dialog> dialog = create(owner, type, message, !record->bg);
    dialog->setTitle(text::formatPlaceholders(context->getText(record->title), parameters));
    // With no text for a no button, the yes text goes on the single centred button, which still
    // answers as yes and runs the command.
    if (record->no != 0) {
        dialog->setTwoButtons(context->getText(record->yes), context->getText(record->no));
    } else {
        dialog->setOneButton(context->getText(record->yes));
    }
    dialog->setCommand(record->command);
    if (!record->close) {
        dialog->removeCloseButton();
    }
    dialog->setStop(record->stop);
    dialog->setTag(tag);
    dialog->setCallback(std::move(callback));
    // A toolkit dialog still open would sit over the message box and take its clicks.
    context->postRenderTask([] { platform::closeTopmostModalWindow(); });
    return dialog;
}

std::shared_ptr<Dialog> DialogTable::showError(
    const std::shared_ptr<sight::Sight>& owner, const event::ErrorEvent& error)
{
    const std::string code = server::ErrorInfo(error.kind, error.code, error.detail).codeText();
    const uint32_t type = typeForError(code, defaultType);
    // Held weakly because the scene owns the dialog and the dialog owns the callback; a strong
    // reference would form a cycle.
    std::weak_ptr<sight::Sight> scene = owner;
    std::weak_ptr<framework::Context> weakContext = m_context;
    // The error's fields are copied, since the callback runs when the dialog closes, long after
    // the reference may have ended. It fires on any close, whichever button was pressed.
    auto callback = [scene, weakContext, kind = error.kind, codeA = error.code, codeB = error.detail,
                        first = error.message, second = error.title] {
        const auto context = weakContext.lock();
        if (scene.lock() && context) {
            context->dispatchEvent(
                std::make_shared<event::CloseErrorEvent>(kind, codeA, codeB, first, second));
        }
    };
    // The order fixes the parameter positions for the row's texts: code first, then message, then
    // title.
    return show(owner, type, { code, error.message, error.title }, 0, std::move(callback));
}

} // namespace kren::ui
