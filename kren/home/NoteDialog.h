#pragma once
// The home screen's notebook: a scrolling list of the player's notes, one row per note with its date,
// its brief in one of four styles (plain, link, achievement link, detail), the first line of its detail
// and its count or amount. A click on a row with an action runs it 0.2 s later: the album at a player,
// the achievement window, a game's record page or the full detail in a text dialog. Every list
// arrival marks the notes as seen. Note texts come from the server and are escaped before they reach
// the text meshes' markup; a reply shows at most `maxRows` notes (the newest).
//
// Threads: the frame thread only; the note reply arrives as an event through the client's queue.

#include "kren/home/HomeDialog.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kren::client {
class Note;
class Notebook;
} // namespace kren::client
namespace kren::cluster {
class ScrollMeshObject;
}
namespace kren::event {
class Event;
}
namespace kren::framework {
class Context;
}

namespace kren::home {

class IHomeUi;

class NoteDialog : public HomeDialog {
public:
    static constexpr const char* levelPath = "resource/ui/note/note.tmlvlx";
    static constexpr uint32_t rowModel = 0x1ba5c6a1;
    static constexpr uint32_t closeButtons[2] = { 0x1f455cff, 0x31dc0118 };
    static constexpr uint32_t dateMesh = 0x492d257c;
    static constexpr uint32_t plainBrief = 0x409821b2;
    static constexpr uint32_t linkBrief = 0x1a79dc88;
    static constexpr uint32_t achievementBrief = 0x461dcbd2;
    static constexpr uint32_t detailBrief = 0x20da9b24;
    static constexpr uint32_t detailLine = 0x15521ba1;
    static constexpr uint32_t contentMesh = 0x36a9354d;
    static constexpr uint32_t contentMark = 0x18becd18;
    static constexpr uint32_t newBadge = 0x78b32b85;
    static constexpr int32_t achievementPriority = 850;
    static constexpr float rowHeight = 48.0f;
    // A reply with more notes shows only the first this many (the newest come first).
    static constexpr size_t maxRows = 500;

    struct Row {
        std::shared_ptr<client::Note> note;
        std::shared_ptr<zek::cluster::ClusterObject> object;
    };

    // The owner is the home UI; it outlives the dialog.
    explicit NoteDialog(IHomeUi* owner);
    ~NoteDialog() override;

    void open();
    void onEvent(std::shared_ptr<zek::event::Event> event) override;

    // The text dialog of a note's detail: (body, title), both escaped; the body ends in the date.
    static std::pair<std::string, std::string> detailTexts(
        const client::Note& note, const std::shared_ptr<framework::Context>& context);
    // What a row shows of a detail and of a content.
    static std::string shownDetail(const std::string& detail);
    static std::string shownContent(const std::string& content);

    const std::vector<Row>& rows() const { return m_rows; }
    const std::shared_ptr<cluster::ScrollMeshObject>& scroll() const { return m_scroll; }

private:
    void onNotes(const client::Notebook& notebook);
    void addRow(const std::shared_ptr<client::Note>& note, float y);
    void onClick(const event::Event& click);
    void runNoteAction(const client::Note& note);
    void showNoteDetail(const client::Note& note);
    void releaseContents() override;

    std::shared_ptr<cluster::ScrollMeshObject> m_scroll;
    std::vector<Row> m_rows;
};

} // namespace kren::home
