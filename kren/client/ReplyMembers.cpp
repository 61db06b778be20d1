/*
 * Reads members of a parsed JSON reply into plain values; a failure under a key throws with that
 * key first in its text. The required readers share one lookup that throws on absence, while the
 * optional ones look for themselves and answer false or 0. Numbers of both sorts pass through one
 * conversion and so share its limits.
 */
#include "kren/client/ReplyMembers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace kren::client::reply {

namespace {

using nlohmann::json;

std::invalid_argument fault(const char* key, const char* what)
{
    return std::invalid_argument(std::string(key) + " " + what);
}

int64_t numberOf(const json& value, const char* key)
{
    // Unsigned goes first because is_number_integer is true for unsigned values too, and
    // 9223372036854775808 read there as int64_t would turn negative; here it becomes
    // 9223372036854775807.
    if (value.is_number_unsigned()) {
        const auto number = value.get<uint64_t>();
        return number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
            ? std::numeric_limits<int64_t>::max()
            : static_cast<int64_t>(number);
    }
    if (value.is_number_integer())
        return value.get<int64_t>();
    if (value.is_number_float()) {
        const double number = std::trunc(value.get<double>());
        // NaN would fail both comparisons below and reach the cast, which is undefined for it. The
        // limits of 9.2e18 lie just inside the 64-bit range, so whatever is cast fits.
        if (std::isnan(number))
            throw fault(key, "is no number");
        return number >= 9.2e18 ? std::numeric_limits<int64_t>::max()
            : number <= -9.2e18 ? std::numeric_limits<int64_t>::min()
                                : static_cast<int64_t>(number);
    }
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    throw fault(key, "is no number");
}

const json& member(const json& object, const char* key)
{
    if (!object.is_object())
        throw fault(key, "has no object around it");
    const auto found = object.find(key);
    if (found == object.end())
        throw fault(key, "is missing");
    return *found;
}

} // namespace

// The reference points into the given object, which must outlive it.
const json& requiredArray(const json& object, const char* key)
{
    const json& value = member(object, key);
    if (!value.is_array())
        throw fault(key, "is no list");
    return value;
}

const json& requiredObject(const json& value, const char* what)
{
    if (!value.is_object())
        throw fault(what, "is no object");
    return value;
}

std::string requiredString(const json& object, const char* key)
{
    const json& value = member(object, key);
    if (!value.is_string())
        throw fault(key, "is no text");
    return value.get<std::string>();
}

int64_t requiredNumber(const json& object, const char* key)
{
    return numberOf(member(object, key), key);
}

int32_t requiredInt32(const json& object, const char* key)
{
    // Clamped before narrowing, so 3000000000 gives 2147483647 and not a negative number.
    return static_cast<int32_t>(std::clamp<int64_t>(requiredNumber(object, key),
        std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// When the key is absent, `out` keeps its value, so a caller can preset a default. A value that is
// no object counts as lacking the key.
bool optionalNumber(const json& object, const char* key, int64_t& out)
{
    if (!object.is_object())
        return false;
    const auto found = object.find(key);
    if (found == object.end())
        return false;
    out = numberOf(*found, key);
    return true;
}

bool optionalString(const json& object, const char* key, std::string& out)
{
    if (!object.is_object())
        return false;
    const auto found = object.find(key);
    if (found == object.end())
        return false;
    if (!found->is_string())
        throw fault(key, "is no text");
    out = found->get<std::string>();
    return true;
}

int64_t optionalDate(const json& object, const char* key, bool nullIsAbsent)
{
    // Without this test a null would reach numberOf and throw.
    if (nullIsAbsent && object.is_object()) {
        const auto found = object.find(key);
        if (found != object.end() && found->is_null())
            return 0;
    }
    int64_t value = 0;
    if (!optionalNumber(object, key, value))
        return 0;
    // Keeps the low 32 bits instead of saturating: 4294967295 becomes -1.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

uint32_t decimalId(const std::string& text)
{
    // Ten digits at most keep stoull from overflowing, but 4294967296 still passes, hence the
    // range test below.
    if (text.empty() || text.size() > 10
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw std::invalid_argument("a player id is no decimal text");
    const uint64_t value = std::stoull(text);
    if (value > std::numeric_limits<uint32_t>::max())
        throw std::invalid_argument("a player id is beyond 32 bits");
    return static_cast<uint32_t>(value);
}

} // namespace kren::client::reply
