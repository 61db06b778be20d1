// The note replies: the notes or the prior notes of the player made into a notebook, newest reply entry
// first, each marked new against the player's marker of its list. The whole list is read before the
// notebook is posted; a malformed note (it throws; the dispatch reports it) posts nothing.

#include "kren/client/records/Note.h"
#include "kren/client/web/RixClient.h"
#include "kren/client/web/RixOwner.h"
#include "kren/client/web/RixReaders.h"
#include "kren/event/Event.h"
#include "kren/server/Curl.h"

#include <nlohmann/json.hpp>

namespace kren::client {

namespace {

using nlohmann::json;

constexpr int kNoteMarker = 0;
constexpr int kPriorNoteMarker = 1;

} // namespace

std::shared_ptr<Note> RixClient::makeNote(const json& object, int64_t reference)
{
    member::asObject(object);
    // Dates keep their full 64 bits.
    const int64_t date = member::requiredInt64(object, "date");
    const int32_t priority = member::requiredInt(object, "priority");
    std::string brief = member::requiredString(object, "brief");
    std::string detail = member::requiredString(object, "detail");
    std::string content = member::requiredString(object, "content");
    std::string gameId;
    std::string param;
    readOptionalString(object, "gameid", gameId);
    readOptionalString(object, "param", param);
    return std::make_shared<Note>(reference, date, priority, std::move(brief), std::move(detail),
        std::move(content), std::move(gameId), std::move(param));
}

void RixClient::onNotes(server::Curl& request, int markerKind, int32_t eventKind)
{
    const int64_t reference = m_owner.getMarkerRecord(markerKind).first;
    auto notebook = std::make_shared<Notebook>();
    for (const json& entry : member::requiredArray(member::body(request.reply()), "notes"))
        notebook->insert(notebook->begin(), makeNote(entry, reference));
    auto loaded = std::make_shared<event::Event>(eventKind);
    loaded->notebook = std::move(notebook);
    postEvent(std::move(loaded));
}

void RixClient::onGetNote(server::Curl& request)
{
    onNotes(request, kNoteMarker, event::Event::notesLoaded);
}

void RixClient::onGetPriorNote(server::Curl& request)
{
    onNotes(request, kPriorNoteMarker, event::Event::priorNotesLoaded);
}

} // namespace kren::client
