/*
 * Looks up members of a parsed reply by key and converts them, throwing std::invalid_argument at
 * the first one that does not fit. Strict lookups go through findMember, which gives null for an
 * absent key: the optional readers turn that into false or 0, the required ones into a throw by
 * way of requireMember. The integer readers share numberOf, which works in 64 bits, and narrow its
 * result afterwards. readUserBasics is the lenient exception and leaves its fields to
 * server::JsonReader. References returned here point into the caller's JSON, which must outlive
 * them.
 */
#include "kren/client/web/RixReaders.h"

#include "kren/server/JsonReader.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace kren::client {

namespace {

using nlohmann::json;

[[noreturn]] void malformed(const char* key, const char* what)
{
    throw std::invalid_argument(std::string(key) + " " + what);
}

// Null means the key is absent. A member holding JSON null is still a member and comes back as a
// pointer, so the type checks of the callers reject it.
const json* findMember(const json& object, const char* key)
{
    if (!object.is_object())
        malformed(key, "is in no object");
    const auto found = object.find(key);
    return found == object.end() ? nullptr : &*found;
}

const json& requireMember(const json& object, const char* key)
{
    const json* value = findMember(object, key);
    if (value == nullptr)
        malformed(key, "is missing");
    return *value;
}

int64_t numberOf(const json& value, const char* key)
{
    // The unsigned test has to come first: nlohmann's is_number_integer is also true for unsigned
    // values, and reading one above the int64_t maximum as signed would give a negative number.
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
        if (!std::isfinite(number))
            malformed(key, "is no finite number");
        // Converting a double outside the int64_t range is undefined, so the bounds sit just
        // inside that range (about 9.223e18). 9.21e18 therefore already gives the maximum, while
        // -2.7 was truncated to -2 above and passes through.
        return number >= 9.2e18 ? std::numeric_limits<int64_t>::max()
            : number <= -9.2e18 ? std::numeric_limits<int64_t>::min()
                                : static_cast<int64_t>(number);
    }
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    malformed(key, "is no number");
}

// Narrows by clamping: 3000000000 becomes 2147483647, where a plain cast would give a negative
// number.
int32_t saturate32(int64_t value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

} // namespace

bool readOptionalInt(const json& object, const char* key, int32_t& out)
{
    const json* value = findMember(object, key);
    if (value == nullptr)
        return false;
    // numberOf throws before the assignment, so `out` keeps its old value on a malformed member as
    // well as on an absent one.
    out = saturate32(numberOf(*value, key));
    return true;
}

bool readOptionalString(const json& object, const char* key, std::string& out)
{
    const json* value = findMember(object, key);
    if (value == nullptr)
        return false;
    if (!value->is_string())
        malformed(key, "is no text");
    out = value->get<std::string>();
    return true;
}

UserBasics readUserBasics(const json& object)
{
    member::asObject(object);
    const server::JsonReader reader(object);
    UserBasics read;
    read.pid = reader.getUnsigned("pid");
    read.name = reader.getString("name");
    read.type = reader.getString("type");
    read.comment = reader.getString("comment");
    read.icon = reader.getString("icon");
    read.level = reader.getInt("level");
    return read;
}

namespace member {

bool optionalInt64(const json& object, const char* key, int64_t& out)
{
    const json* value = findMember(object, key);
    if (value == nullptr)
        return false;
    out = numberOf(*value, key);
    return true;
}

int64_t requiredInt64(const json& object, const char* key)
{
    return numberOf(requireMember(object, key), key);
}

int32_t requiredInt(const json& object, const char* key)
{
    return saturate32(requiredInt64(object, key));
}

double requiredFloat(const json& object, const char* key)
{
    const json& value = requireMember(object, key);
    if (!value.is_number())
        malformed(key, "is no number");
    const double number = value.get<double>();
    if (!std::isfinite(number))
        malformed(key, "is no finite number");
    return number;
}

std::string requiredString(const json& object, const char* key)
{
    const json& value = requireMember(object, key);
    if (!value.is_string())
        malformed(key, "is no text");
    return value.get<std::string>();
}

tov::Bignum requiredDecimal(const json& object, const char* key)
{
    return tov::Bignum(requiredString(object, key));
}

uint32_t decimalId(const std::string& text)
{
    // The digit test is needed before std::stoull, which by itself would accept leading spaces, a
    // sign or trailing text. Ten characters are enough for 4294967295, the largest id, and keep
    // std::stoull from overflowing.
    if (text.empty() || text.size() > 10
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw std::invalid_argument("a player id is no decimal text");
    const uint64_t value = std::stoull(text);
    // Ten digits can still exceed 32 bits: 4294967296 passes the length test and is refused here.
    if (value > std::numeric_limits<uint32_t>::max())
        throw std::invalid_argument("a player id is beyond 32 bits");
    return static_cast<uint32_t>(value);
}

uint32_t requiredDecimalId(const json& object, const char* key)
{
    return decimalId(requiredString(object, key));
}

int64_t optionalDate(const json& object, const char* key, bool nullIsAbsent)
{
    const json* value = findMember(object, key);
    // Without `nullIsAbsent` a null goes on to numberOf, which throws.
    if (value == nullptr || (nullIsAbsent && value->is_null()))
        return 0;
    // The low 32 bits are kept and read as signed, so 4294967295 becomes -1.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(numberOf(*value, key))));
}

const json& requiredArray(const json& object, const char* key)
{
    const json& value = requireMember(object, key);
    if (!value.is_array())
        malformed(key, "is no list");
    return value;
}

const json& requiredObject(const json& object, const char* key)
{
    const json& value = requireMember(object, key);
    if (!value.is_object())
        malformed(key, "is no object");
    return value;
}

const json& asObject(const json& value)
{
    if (!value.is_object())
        throw std::invalid_argument("a list element is no object");
    return value;
}

const json& body(const json& reply)
{
    return requiredObject(reply, "body");
}

} // namespace member

} // namespace kren::client
