/*
 * Reads members of a JSON reply in two ways. The JsonReader getters look the key up through
 * member(), then go by the stored type and fall back to zero or empty text; getUnsigned and
 * getBignum work on the text getString produced, so its conversions shape their results. The free
 * readJson functions reset their output, answer false for a missing or null member and throw on a
 * type they don't take.
 */
#include "kren/server/JsonReader.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace kren::server {

namespace {

// strtoll/strtoull semantics without their exceptions-by-errno: no number or
// a number out of range gives 0.
std::int64_t readSigned(const std::string& text)
{
    // strtoll sets errno on overflow but never clears it, so an old ERANGE would turn a good
    // number into 0.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE)
        return 0;
    return value;
}

std::uint64_t readUnsigned(const std::string& text)
{
    errno = 0;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    if (end == text.c_str() || errno == ERANGE)
        return 0;
    return value;
}

} // namespace

const nlohmann::json* JsonReader::member(const std::string& key) const
{
    // An array, null or plain value acts as an object without members, so each getter gives its
    // default.
    if (!m_object.is_object())
        return nullptr;
    const auto found = m_object.find(key);
    return found == m_object.end() ? nullptr : &*found;
}

bool JsonReader::has(const std::string& key) const
{
    return member(key) != nullptr;
}

std::string JsonReader::getString(const std::string& key) const
{
    const nlohmann::json* value = member(key);
    if (value == nullptr)
        return {};
    if (value->is_string())
        return value->get_ref<const std::string&>();
    // Tested before is_number_integer, which is true for unsigned values too. The cast keeps the
    // low 32 bits: 4294967295 becomes "-1".
    if (value->is_number_unsigned())
        return std::to_string(static_cast<std::int32_t>(value->get<std::uint64_t>()));
    if (value->is_number_integer())
        return std::to_string(static_cast<std::int32_t>(value->get<std::int64_t>()));
    if (value->is_number_float()) {
        char text[64];
        // Going through float rounds to about seven digits: 16777217.0 gives "16777216.000000".
        const int length = std::snprintf(text, sizeof text, "%f", static_cast<double>(value->get<float>()));
        // A float beyond what 63 characters hold is no number a reply carries.
        return length > 0 && length < static_cast<int>(sizeof text) ? std::string(text) : std::string();
    }
    return {};
}

std::int32_t JsonReader::getInt(const std::string& key) const
{
    const nlohmann::json* value = member(key);
    if (value == nullptr)
        return 0;
    if (value->is_number_unsigned())
        return static_cast<std::int32_t>(value->get<std::uint64_t>());
    if (value->is_number_integer())
        return static_cast<std::int32_t>(value->get<std::int64_t>());
    if (value->is_number_float()) {
        const double number = value->get<double>();
        // Truncated toward zero; beyond 32 bits (or not a number) it is unusable.
        if (!(number > -2147483649.0 && number < 2147483648.0))
            return 0;
        // The bounds themselves are excluded, so -2147483648.9 still passes and becomes
        // -2147483648.
        return static_cast<std::int32_t>(number);
    }
    if (value->is_string()) {
        const std::int64_t number = readSigned(value->get_ref<const std::string&>());
        // Text out of range gives 0 where a JSON integer wraps: "4294967295" reads as 0, the
        // number 4294967295 as -1.
        if (number < std::numeric_limits<std::int32_t>::min()
            || number > std::numeric_limits<std::int32_t>::max())
            return 0;
        return static_cast<std::int32_t>(number);
    }
    return 0;
}

std::uint64_t JsonReader::getUInt64(const std::string& key) const
{
    const nlohmann::json* value = member(key);
    if (value == nullptr)
        return 0;
    if (value->is_number_unsigned())
        return value->get<std::uint64_t>();
    if (value->is_number_integer())
        return static_cast<std::uint64_t>(value->get<std::int64_t>());
    if (value->is_number_float()) {
        const double number = value->get<double>();
        // Above -1 is enough, since -0.5 truncates to 0. The negated test also catches NaN, which
        // fails both comparisons.
        if (!(number > -1.0 && number < 18446744073709551616.0))
            return 0;
        return static_cast<std::uint64_t>(number);
    }
    if (value->is_string())
        return readUnsigned(value->get_ref<const std::string&>());
    return 0;
}

std::uint32_t JsonReader::getUnsigned(const std::string& key) const
{
    // An integer member passes through signed 32 bits and back: 4294967295 becomes "-1" here,
    // readUnsigned wraps that to 18446744073709551615, and the low 32 bits are 4294967295 again.
    const std::string text = getString(key);
    if (text.empty())
        return 0;
    const std::uint64_t value = readUnsigned(text);
    // strtoull wraps a leading minus; taking the low 32 bits keeps "-1" at 4294967295.
    if (value > std::numeric_limits<std::uint32_t>::max()
        && value < std::numeric_limits<std::uint64_t>::max() - std::numeric_limits<std::uint32_t>::max())
        return 0;
    // Left are 0 to 4294967295 and the topmost 2^32 values, which small negative numbers wrap to;
    // "5000000000" lies between and gave 0.
    return static_cast<std::uint32_t>(value);
}

tov::Bignum JsonReader::getBignum(const std::string& key) const
{
    const std::string text = getString(key);
    if (text.empty())
        return tov::Bignum(0);
    // Large values keep all their digits only as text, because getString cuts a JSON integer to 32
    // bits.
    return tov::Bignum(text);
}

bool readJsonInt(const nlohmann::json& value, const std::string& key, std::int32_t& out)
{
    out = 0;
    const auto found = value.find(key);
    if (found == value.end() || found->is_null())
        return false;
    // Only this reader takes booleans; readJsonInt64 and readJsonString throw on them.
    if (found->is_boolean())
        out = found->get<bool>() ? 1 : 0;
    else if (found->is_number_unsigned())
        out = static_cast<std::int32_t>(found->get<std::uint64_t>());
    else if (found->is_number_integer())
        out = static_cast<std::int32_t>(found->get<std::int64_t>());
    else if (found->is_number_float()) {
        const double number = found->get<double>();
        out = number > -2147483649.0 && number < 2147483648.0 ? static_cast<std::int32_t>(number) : 0;
    } else
        throw nlohmann::json::type_error::create(
            302, std::string("type must be number, but is ") + found->type_name(), &*found);
    return true;
}

bool readJsonInt64(const nlohmann::json& value, const std::string& key, std::int64_t& out)
{
    out = 0;
    const auto found = value.find(key);
    if (found == value.end() || found->is_null())
        return false;
    // True for unsigned values too, so one above 9223372036854775807 wraps to a negative number.
    if (found->is_number_integer())
        out = found->get<std::int64_t>();
    else if (found->is_number_float()) {
        const double number = found->get<double>();
        out = number > -9223372036854775808.0 && number < 9223372036854775808.0
            ? static_cast<std::int64_t>(number)
            : 0;
    } else
        throw nlohmann::json::type_error::create(
            302, std::string("type must be number, but is ") + found->type_name(), &*found);
    return true;
}

bool readJsonString(const nlohmann::json& value, const std::string& key, std::string& out)
{
    out.clear();
    const auto found = value.find(key);
    if (found == value.end() || found->is_null())
        return false;
    // Unlike in getString, a number isn't turned into text here but throws.
    if (!found->is_string())
        throw nlohmann::json::type_error::create(
            302, std::string("type must be string, but is ") + found->type_name(), &*found);
    out = found->get<std::string>();
    return true;
}

} // namespace kren::server
