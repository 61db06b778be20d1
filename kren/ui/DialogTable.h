#pragma once
// The table of the game's message boxes ("resource/system/dialog.db", table `dialog`): one row per
// dialog type with its texts (by text id), buttons, close button, background, stop flag and the
// command its yes button runs. Scenes show dialogs through it; error events become the dialog whose
// row answers their code text ("U003"), else the general error dialog.
//
// A type with no row shows the general error dialog's row (549745556) instead, so a missing row never
// leaves the player without a message; nothing is shown only when that row is missing too.
//
// Threads: loaded on the window thread during the context's initialisation; used on the frame thread.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kren::event {
class ErrorEvent;
}
namespace kren::framework {
class Context;
}
namespace kren::sight {
class Sight;
}

namespace kren::ui {

class Dialog;

struct DialogRecord {
    uint32_t type = 0;
    // The error code text the row answers; empty for ordinary dialogs.
    std::string error;
    uint32_t message = 0;
    uint32_t title = 0;
    uint32_t yes = 0;
    // 0: a single button.
    uint32_t no = 0;
    uint32_t command = 0;
    bool close = false;
    bool bg = false;
    bool stop = false;
};

class DialogTable {
public:
    // The general error dialog: errors without a code text or without a row of their own.
    static constexpr uint32_t defaultType = 549745556;

    // Commands of the yes button.
    struct Command {
        static constexpr uint32_t titleKeepingAccount = 206111098;
        static constexpr uint32_t titleForgettingAccount = 803134030;
        static constexpr uint32_t home = 1770617876;
        static constexpr uint32_t shop = 875904102;
        static constexpr uint32_t areaGame = 1122003063;
        static constexpr uint32_t quit = 207025354;
        static constexpr uint32_t quitToo = 271252431;
        static constexpr uint32_t quitAlso = 1012906795;
        static constexpr uint32_t installPage = 2065757412;
    };

    explicit DialogTable(std::weak_ptr<framework::Context> context = {});
    ~DialogTable();

    // Reads every row of the context's dialog table; false (and an empty table) when the file is
    // missing or is no dialog table.
    bool load(const std::shared_ptr<framework::Context>& context);
    // Rows as they would be read from the file, for the loader and tests.
    void store(const DialogRecord& record);

    std::shared_ptr<Dialog> show(const std::shared_ptr<sight::Sight>& owner, uint32_t type,
        const std::vector<std::string>& parameters, int32_t tag, std::function<void()> callback);
    std::shared_ptr<Dialog> showError(
        const std::shared_ptr<sight::Sight>& owner, const event::ErrorEvent& error);
    // The type of the first row, in type order, answering the code text; the default when the text
    // is empty or no row answers it.
    uint32_t typeForError(const std::string& codeText, uint32_t defaultType) const;
    void setTypeRemap(uint32_t type, uint32_t replacement);
    void clearTypeRemap(uint32_t type);
    // The dialog object with its message, added to the owner's children; the opening sound plays.
    std::shared_ptr<Dialog> create(const std::shared_ptr<sight::Sight>& owner, uint32_t type,
        const std::string& message, bool noBackground);

    // The row of the type; none when missing.
    const DialogRecord* find(uint32_t type) const;
    size_t size() const { return m_rows.size(); }

private:
    std::weak_ptr<framework::Context> m_context;
    std::map<uint32_t, DialogRecord> m_rows;
    std::map<uint32_t, uint32_t> m_remap;
};

} // namespace kren::ui
