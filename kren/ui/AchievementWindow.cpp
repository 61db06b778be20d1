/*
 * Lists achievements as rows of a scroll list and combines each with one player's record, if there
 * is one. open stores the player and the target row, then requests the records; onEvent takes the
 * matching answer and passes it with the sorted masters to fillList. fillList places the rows that
 * addRow creates and fillRowTexts labels. m_entries ties each row node to its master and record,
 * which is how onClick gets from a clicked row to the game record page.
 */
#include "kren/ui/AchievementWindow.h"

#include "engine/cluster/ClusterManager.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/model/MeshObject.h"
#include "kren/client/records/AchievementModel.h"
#include "kren/client/session/Client.h"
#include "kren/cluster/ScrollMeshObject.h"
#include "kren/event/Event.h"
#include "kren/event/GetAchievementRecordEvent.h"
#include "kren/framework/Context.h"
#include "kren/resource/SceneIds.h"
#include "kren/resource/SoundEffectIds.h"
#include "kren/sight/Sight.h"
#include "kren/text/DateFormat.h"
#include "kren/text/Markup.h"
#include "kren/ui/AtlasCell.h"
#include "kren/ui/WindowLayout.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace kren::ui {

namespace {

// Header texts.
constexpr uint32_t headerNameText = 0x039d5296;
constexpr uint32_t headerNoteText = 0x7260281e;
constexpr uint32_t headerCountLabelMesh = 0x11a46db3;
constexpr uint32_t achievedCountText = 0x253f773c;
constexpr uint32_t closeButtons[] = { 0x0cc22d2e, 0x2790c79b };

// Row meshes.
constexpr uint32_t openIcon = 0x15327bab;
constexpr uint32_t achievedIcon = 0x7e63bb04;
constexpr uint32_t gradeMesh = 0x4fad96e3;
constexpr uint32_t orderMesh = 0x5ab1cd80;
constexpr uint32_t plainTitleMesh = 0x789ac33f;
constexpr uint32_t gameTitleMesh = 0x3b62498d;
constexpr uint32_t descriptionMesh = 0x6ec53a8b;
constexpr uint32_t dateMesh = 0x0c278a43;
constexpr uint32_t repeatMesh = 0x5afa75d7;

// Row texts.
constexpr uint32_t orderText = 0x016dd3a3;
constexpr uint32_t secretTitleText = 0x2468eda6;
constexpr uint32_t progressText = 0x27d5e6af;
constexpr uint32_t repeatDateText = 0x1a6f076b;
constexpr uint32_t dateText = 0x666b9ff7;
constexpr uint32_t repeatCapText = 0x39062920;
constexpr uint32_t repeatCountText = 0x2d726e9f;
constexpr uint32_t repeatCappedText = 0x20bce8d6;
constexpr uint32_t rewardAmountText = 0x361b7710;
constexpr uint32_t rewardLabelText = 0x1e938660;

constexpr uint32_t rowShownAnimation = resource::scene::clip::shown;
constexpr uint32_t rowSound = resource::effect::buttonOrHintOn;

// Accepts a text that is a number from end to end. Above 2147483647 from_chars reports an
// overflow, so the result is none rather than a wrapped value.
std::optional<int32_t> decimal(const std::string& text)
{
    int32_t value = 0;
    const char* end = text.data() + text.size();
    const auto [at, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || at != end) {
        return std::nullopt;
    }
    return value;
}

void setUv(const std::shared_ptr<zek::model::MeshObject>& mesh, glm::vec2 uv)
{
    if (mesh) {
        mesh->setUvOffset(uv.x, uv.y);
    }
}

void showText(zek::cluster::ClusterObject& row, uint32_t mesh, const std::string& text)
{
    row.setText(text, mesh);
    row.setVisible(mesh, true);
}

// Empties the text besides hiding the mesh, the counterpart of showText, so a mesh made visible
// later shows nothing stale.
void hideText(zek::cluster::ClusterObject& row, uint32_t mesh)
{
    row.setText("", mesh);
    row.setVisible(mesh, false);
}

} // namespace

AchievementWindow::~AchievementWindow() = default;

std::shared_ptr<AchievementWindow> AchievementWindow::create(const std::shared_ptr<sight::Sight>& scene)
{
    return make<AchievementWindow>(scene, "resource/ui/achievement/achievement.tmlvlx");
}

void AchievementWindow::open(uint32_t userId, int32_t target)
{
    // Set before the request goes out, because onEvent compares an answer's player with this id.
    m_userId = userId;
    m_target = target;
    showWindow();
    window::setCaption(*this, headerNameText, headerNoteText);
    if (const auto header = findObject(headerNode)) {
        header->setText(getText(achievedCountText), headerCountLabelMesh);
    }
    // Looked up before the request, so that the list is in place when the answer arrives. It may
    // be null; fillList then stops early.
    m_list = window::findList(*this);
    if (const auto held = client()) {
        held->requestAchievements(userId);
    }
}

void AchievementWindow::onEvent(std::shared_ptr<zek::event::Event> event)
{
    if (!isOpenBitSet()) {
        return;
    }
    // The base routes a click to onClick (and may close the window).
    FeatureWindow::onEvent(event);
    const auto* records = dynamic_cast<const event::GetAchievementRecordEvent*>(event.get());
    if (!records) {
        return;
    }
    // The answer for another player, such as a late one for an earlier opening, is not this list's.
    if (records->playerId != m_userId || !records->records) {
        return;
    }
    const auto context = getContext();
    const auto client = context ? context->getClient() : nullptr;
    const client::AchievementStore* store = client ? client->getAchievementStore() : nullptr;
    const auto masters = store ? store->getSortedMasters() : nullptr;
    // Without a context, client, store or masters the list is filled from nothing: old rows go and
    // the header total becomes 0.
    fillList(masters ? *masters : client::AchievementList(), *records->records);
}

void AchievementWindow::fillList(const std::vector<std::shared_ptr<const client::Achievement>>& masters,
    const client::AchievementRecordSet& records)
{
    // Every fill needs the list; a level without one shows no rows.
    m_entries.clear();
    if (!m_list) {
        return;
    }
    // The list and m_entries are emptied together; a leftover in either would leave rows that
    // onClick cannot match or entries without a visible row.
    m_list->clearItems();
    // Rows run downwards from the view height. With a height of 400 they sit at 400, 321, 242 and
    // so on, 79 apart.
    float y = m_list->getViewSize().y;
    int32_t targetIndex = 0;
    int32_t counter = 0;
    for (const auto& master : masters) {
        if (!master) {
            continue;
        }
        // The returned pointer leads into m_entries and holds until the next addRow, whose
        // push_back may move the elements; it is used at once and not kept.
        const AchievementEntry* entry = addRow(master, records.find(master->id));
        if (entry && entry->row) {
            entry->row->locator().setPosition({ 0.0f, y, 0.0f });
        }
        // The slot is used up even when no row could be created, so positions keep matching the
        // counter.
        y -= rowHeight;
        // The counter skips null masters just as the positions do, so the index found here is the
        // row's real slot. A target that matches no master leaves 0, the top of the list.
        if (master->id == m_target) {
            targetIndex = counter;
        }
        ++counter;
    }
    // After six rows in a view of 400, y is 400 - 6 * 79 = -74, the part that does not fit, and
    // becomes the lower scroll bound. Three rows leave y at 163, which is cut to 0: nothing to
    // scroll.
    m_list->scrollMin = { 0.0f, std::min(y, 0.0f) };
    // A target in slot 4 gives -316, which moves four row heights down the list.
    m_list->setScrollPosition(0.0f, -rowHeight * static_cast<float>(targetIndex));

    if (const auto header = findObject(headerNode)) {
        int achieved = 0;
        // Counts achieved records in the player's set rather than rows built, so a row that failed
        // to load does not lower the number.
        for (const auto& [id, record] : records.snapshot()) {
            if (record && record->isAchieved()) {
                ++achieved;
            }
        }
        header->setText(text::formatPlaceholders(getText(achievedCountText),
                            { std::to_string(achieved), std::to_string(masters.size()) }),
            achievedCountMesh);
    }
}

// Creates one row, fills it and appends it to both the list and m_entries. Returns null, with
// nothing added, when there is no manager or the model yields no object.
const AchievementEntry* AchievementWindow::addRow(const std::shared_ptr<const client::Achievement>& master,
    std::shared_ptr<client::AchievementRecord> record)
{
    const auto manager = getClusterManager();
    const auto row = manager ? manager->createObject(rowModel) : nullptr;
    if (!row) {
        return nullptr;
    }
    // Having a record is not enough: one that merely carries progress still gets the open look.
    const bool achieved = record && record->isAchieved();
    row->setVisible(window::goalAheadFrame, !achieved);
    row->setVisible(window::goalReachedFrame, achieved);
    row->setVisible(openIcon, !achieved);
    row->setVisible(achievedIcon, achieved);
    row->setVisible(window::goalReachedMark, achieved);
    // The icon offset goes to whichever of the two icon meshes was just made visible; the other
    // keeps its own.
    setUv(row->findMeshObject(achieved ? achievedIcon : openIcon, 0), atlasCell8x8(master->icon));
    setUv(row->findMeshObject(gradeMesh, 0), atlasCell2x2(master->grade));
    row->setText(text::formatPlaceholders(getText(orderText), { std::to_string(master->order) }), orderMesh);
    fillRowTexts(*row, *master, record.get());

    row->playAnimation(rowShownAnimation);
    window::addToList(*m_list, row);
    // The record is moved only here, after fillRowTexts has read it through the raw pointer.
    m_entries.push_back({ master, std::move(record), row });
    return &m_entries.back();
}

void AchievementWindow::fillRowTexts(zek::cluster::ClusterObject& row, const client::Achievement& master,
    const client::AchievementRecord* record) const
{
    const bool achieved = record && record->isAchieved();
    // The two titles exclude each other: a record with a gameid uses the game title mesh, anything
    // else the plain one. A row without the plain text mesh gets neither.
    if (row.findTextMeshObject(plainTitleMesh)) {
        if (record && !record->gameid.empty()) {
            showText(row, gameTitleMesh, master.name);
            hideText(row, plainTitleMesh);
        } else {
            // Secrecy ends with the first record, achieved or not; until then the name is replaced
            // and the description below is hidden.
            const bool secret = !record && master.isSecret();
            showText(row, plainTitleMesh, secret ? getText(secretTitleText) : master.name);
            hideText(row, gameTitleMesh);
        }
    }

    const auto context = getContext();
    if (!record && master.isSecret()) {
        hideText(row, descriptionMesh);
    } else {
        // A copy, since the progress is appended to it and the master is shared and const.
        std::string description = master.description;
        if (!achieved && context) {
            // A missing record or an empty progress falls back to the master's start text, so an
            // untouched goal still shows where it begins.
            const std::string progress = record && !record->progress.empty()
                ? master.formatValue(*context, record->progress)
                : master.getStartText(*context);
            description += text::formatPlaceholders(
                getText(progressText), { progress, master.getGoalText(*context), master.getUnitSuffix() });
        }
        showText(row, descriptionMesh, description);
    }

    // A date of 0 means none is known; the line is hidden instead of printing the zero time.
    if (achieved && record->date != 0) {
        showText(row, dateMesh,
            text::formatPlaceholders(getText(master.isRepeatable() ? repeatDateText : dateText),
                { text::formatDateTime(record->date) }));
    } else {
        hideText(row, dateMesh);
    }

    if (master.isRepeatable() && achieved) {
        // A cap text that is no number caps nothing.
        const auto cap = decimal(getText(repeatCapText));
        // With a cap of 99, a count of 100 shows the capped text with 99, and a count of 99 the
        // plain one.
        const bool capped = cap && record->count > *cap;
        showText(row, repeatMesh,
            text::formatPlaceholders(getText(capped ? repeatCappedText : repeatCountText),
                { std::to_string(capped ? *cap : record->count) }));
    } else {
        hideText(row, repeatMesh);
    }

    const bool rewarded = master.reward != 0;
    if (rewarded) {
        row.setText(text::formatPlaceholders(getText(rewardAmountText), { std::to_string(master.reward) }),
            window::rewardAmountMesh);
        row.setText(getText(rewardLabelText), window::rewardLabelMesh);
    }
    // All four reward meshes switch together, so a reward of 0 leaves no label or decoration
    // behind.
    for (const uint32_t mesh : { window::rewardDecorations[0], window::rewardLabelMesh,
             window::rewardDecorations[1], window::rewardAmountMesh }) {
        row.setVisible(mesh, rewarded);
    }
}

void AchievementWindow::onClick(const std::shared_ptr<zek::cluster::ClusterObject>& node)
{
    const uint32_t id = node->getId();
    if (std::find(std::begin(closeButtons), std::end(closeButtons), id) != std::end(closeButtons)) {
        closeAfterPress(node);
        detachFromLevel(node);
        return;
    }
    if (id != rowModel) {
        return;
    }
    // Rows share the id rowModel, so the clicked one is found by comparing the node pointer
    // itself.
    const auto entry = std::find_if(
        m_entries.begin(), m_entries.end(), [&](const AchievementEntry& e) { return e.row == node; });
    // A row without a record, or whose record names no game, has no page to open and stays silent.
    if (entry == m_entries.end() || !entry->record || entry->record->gameid.empty()) {
        return;
    }
    playSound(rowSound);
    node->playAnimation(window::rowPressClip);
    // The delayed action keeps its own share of the record, because a refill during the delay
    // clears m_entries and with it this entry.
    const std::shared_ptr<client::AchievementRecord> record = entry->record;
    afterPressDelay([record](FeatureWindow& window) {
        if (const auto context = window.getContext()) {
            context->openGameRecordPage(record->gameid, record->serial);
        }
    });
}

} // namespace kren::ui
