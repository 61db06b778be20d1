// The album and profile-picture replies, and the album picture request that
// the album image job sends and reads in place. Malformed replies (a member
// of another type, a missing list, an id that is no decimal text) throw, and
// the reply dispatch reports them as unreadable; what was read before stays.

#include "kren/client/records/AlbumCache.h"
#include "kren/client/records/AlbumImage.h"
#include "kren/client/records/AlbumList.h"
#include "kren/client/web/RixClient.h"
#include "kren/client/web/RixOwner.h"
#include "kren/event/Event.h"
#include "kren/event/ProfileImageEvent.h"
#include "kren/render/ImageBridge.h"
#include "kren/server/Base64.h"
#include "kren/server/Curl.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace kren::client {

namespace {

using nlohmann::json;

// The marker kind whose value onGetAlbum hands to every slot as the reference for its date.
constexpr int kAlbumMarker = 3;

// Throws when the key is missing too, through at. The result refers into `object` and lasts no
// longer than that json does.
const json& requiredArray(const json& object, const char* key)
{
    const json& value = object.at(key);
    if (!value.is_array())
        throw std::invalid_argument(std::string(key) + " is no list");
    return value;
}

// Needed before the optional readers: find on a json that is no object answers end, so a stray
// text or number in a list would pass as an element with all its members absent.
const json& requiredObject(const json& value)
{
    if (!value.is_object())
        throw std::invalid_argument("a list element is no object");
    return value;
}

// Absent: false. Present: must be text.
bool optionalString(const json& object, const char* key, std::string& out)
{
    // A member that is there but null does not count as absent; it fails the text check and
    // throws.
    const auto found = object.find(key);
    if (found == object.end())
        return false;
    if (!found->is_string())
        throw std::invalid_argument(std::string(key) + " is no text");
    out = found->get<std::string>();
    return true;
}

// Absent: false. Present: must be a number (floating values truncated, true
// and false as 1 and 0), saturated to 64 bits.
bool optionalNumber(const json& object, const char* key, int64_t& out)
{
    const auto found = object.find(key);
    if (found == object.end())
        return false;
    // This test comes first because is_number_integer is true for unsigned values as well.
    // 9223372036854775808 would then wrap to a negative number; here it becomes
    // 9223372036854775807.
    if (found->is_number_unsigned()) {
        const auto value = found->get<uint64_t>();
        out = value > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
            ? std::numeric_limits<int64_t>::max()
            : static_cast<int64_t>(value);
    } else if (found->is_number_integer()) {
        out = found->get<int64_t>();
    } else if (found->is_number_float()) {
        // Truncation goes toward zero, so -2.7 gives -2. Infinity and NaN pass through trunc
        // unchanged and are caught by the next check.
        const double value = std::trunc(found->get<double>());
        if (!std::isfinite(value))
            throw std::invalid_argument(std::string(key) + " is no finite number");
        // Casting a double outside the 64-bit range is undefined, so the limits sit a little
        // inside 2^63 (about 9.223e18). Values between a limit and the true end saturate as well.
        out = value >= 9.2e18  ? std::numeric_limits<int64_t>::max()
            : value <= -9.2e18 ? std::numeric_limits<int64_t>::min()
                               : static_cast<int64_t>(value);
    } else if (found->is_boolean()) {
        out = found->get<bool>() ? 1 : 0;
    } else {
        throw std::invalid_argument(std::string(key) + " is no number");
    }
    return true;
}

// A player id: decimal digits only, within 32 bits.
uint32_t decimalId(const std::string& text)
{
    // Ten digits are enough for 4294967295 and keep stoull from overflowing. 4294967296 passes
    // this test and is turned away by the range check below; leading zeros count toward the
    // length.
    if (text.empty() || text.size() > 10
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw std::invalid_argument("a player id is no decimal text");
    const uint64_t value = std::stoull(text);
    if (value > std::numeric_limits<uint32_t>::max())
        throw std::invalid_argument("a player id is beyond 32 bits");
    return static_cast<uint32_t>(value);
}

} // namespace

// Uses sendWithSessionKey and not the dispatch, so the reply is read here. A malformed one throws
// through AlbumImageJob::run up to the worker loop, which reports it.
std::vector<uint8_t> RixClient::getAlbumImage(AlbumImage& image)
{
    const Request request = buildRequest(getBaseAddress() + "/main/app", "getAlbumImage");
    request->request()["body"]
        = { { "pid", std::to_string(image.playerId) }, { "rarity", static_cast<uint32_t>(image.rarity) } };
    if (!sendWithSessionKey(*request))
        return {};
    const json& body = request->reply().at("body");
    std::string hash;
    std::string text;
    const bool hasHash = optionalString(body, "hash", hash);
    const bool hasImage = optionalString(body, "image", text);
    if (!hasHash || !hasImage)
        return {};
    // Set only once both texts are there, so a reply without a picture leaves the record's old
    // hash. The job later passes this record to storeImage together with the bytes.
    image.hash = std::move(hash);
    return server::base64Decode(text);
}

// The list is built aside and posted in one event, so a throw midway posts none of it; the cache
// invalidations made up to then remain.
void RixClient::onGetAlbum(server::Curl& request)
{
    // Read once before the loop, so all slots of one reply are dated against the same marker
    // value.
    const int64_t reference = m_owner.getMarkerValue(kAlbumMarker);
    auto list = std::make_shared<AlbumList>();
    for (const json& element : requiredArray(request.reply().at("body"), "list")) {
        requiredObject(element);
        std::string pid;
        std::string name;
        const bool hasPid = optionalString(element, "pid", pid);
        const bool hasName = optionalString(element, "name", name);
        // An entry lacking either text is skipped, whereas a pid that is present but no decimal id
        // throws and ends the whole reply.
        if (!hasPid || !hasName)
            continue;
        AlbumEntry entry;
        entry.playerId = decimalId(pid);
        entry.name = std::move(name);
        // The position in the list picks the slot, so incomplete elements are counted too. With
        // three elements of which the second has no hash, slots 0 and 2 are filled and slot 1
        // keeps its defaults.
        int32_t index = 0;
        for (const json& rarity : requiredArray(element, "rarities")) {
            requiredObject(rarity);
            int64_t piece = 0;
            std::string hash;
            const bool hasPiece = optionalNumber(rarity, "piece", piece);
            const bool hasHash = optionalString(rarity, "hash", hash);
            // There are five rarities; a sixth slot has nothing to name.
            if (hasPiece && hasHash && index < AlbumEntry::kSlotCount) {
                AlbumSlot& slot = entry.slots[static_cast<size_t>(index)];
                // Clamped before narrowing: a piece count of 5000000000 becomes 2147483647 instead
                // of wrapping.
                slot.piece = static_cast<int32_t>(std::clamp<int64_t>(
                    piece, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
                slot.hash = hash;
                // Stays 0 when the reply has no date, and setDate is called with that 0.
                int64_t date = 0;
                optionalNumber(rarity, "date", date);
                slot.setDate(date, reference);
                // The cache counts from 1, so slot 0 is named as 1. This happens even for an entry
                // that is left out of the list below.
                m_albumCache->invalidate(entry.playerId, index + 1, hash);
            }
            ++index;
        }
        // Players without a piece are left out, so the list may end up empty; the event is posted
        // all the same.
        if (entry.hasAnyPiece())
            list->push_back(std::move(entry));
    }
    auto loaded = std::make_shared<event::Event>(event::Event::albumListLoaded);
    loaded->albumList = std::move(list);
    postEvent(std::move(loaded));
}

void RixClient::onGetAlbumImage()
{
    // The album image job reads its own reply; one reaching the dispatch
    // carries nothing to keep.
}

RixClient::Request RixClient::getProfileImageRequest(uint32_t playerId)
{
    Request request = buildRequest(getBaseAddress() + "/main/app", "getProfileImage");
    // The id goes out as a list of one text, for example 42 as ["42"], and onGetProfileImage reads
    // a list in return.
    request->request()["body"] = { { "pid", json::array({ std::to_string(playerId) }) } };
    return request;
}

void RixClient::onGetProfileImage(server::Curl& request)
{
    // Elements are applied one at a time, so a bad third element leaves the first two pictures
    // applied and their events posted.
    for (const json& element : requiredArray(request.reply().at("body"), "list")) {
        requiredObject(element);
        std::string pid;
        if (!optionalString(element, "pid", pid))
            throw std::invalid_argument("a profile picture without pid");
        applyProfileImage(decimalId(pid), element);
    }
}

void RixClient::applyProfileImage(uint32_t playerId, const json& object)
{
    requiredObject(object);
    // Without a login the held id is 0, so the first test keeps an id of 0 from passing as the own
    // player.
    const bool own = playerId != 0 && playerId == getPlayerId();
    std::string text;
    // For the own player a null picture is still announced, so listeners learn that none came; for
    // others nothing is posted. The picture held in the session is not touched.
    if (!optionalString(object, "image", text)) {
        if (own)
            postEvent(std::make_shared<event::ProfileImageEvent>(playerId, nullptr));
        return;
    }
    // Decoded before the lock is taken, so other threads asking the session wait only for a
    // pointer assignment.
    auto image = std::make_shared<render::Image>(render::decodeImage(server::base64Decode(text)));
    if (own) {
        std::lock_guard lock(m_sessionMutex);
        m_session.profileImage = image;
    }
    // Posted after the lock is released, because a receiver that asks this client for session data
    // would need the same mutex. For the own player the session and the event share one image.
    postEvent(std::make_shared<event::ProfileImageEvent>(playerId, std::move(image)));
}

} // namespace kren::client
