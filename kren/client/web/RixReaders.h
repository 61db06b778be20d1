#pragma once
// Strict readers of reply members, shared by the reply handlers: an optional member may be absent (false,
// the output unchanged) but when present must have the stated type; a required member must be present
// with its type. A member of another type, or a missing required one, throws std::invalid_argument, and
// the reply dispatch reports the reply as unreadable (one error event).
//
// Numbers are JSON integers, unsigned integers or floating values (truncated toward zero where an integer
// is read; true and false count as 1 and 0). Integers are saturated to the width read, so a value beyond
// it never wraps into a small or negative one.

#include "tov/bignum.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace kren::client {

bool readOptionalInt(const nlohmann::json& object, const char* key, int32_t& out);
bool readOptionalString(const nlohmann::json& object, const char* key, std::string& out);

// The fields every user object of a reply carries, each read with the reader's default when absent or
// of another type; the object itself must be an object.
struct UserBasics {
    uint32_t pid = 0;
    std::string name;
    std::string type;
    std::string comment;
    std::string icon;
    int32_t level = 0;
};
UserBasics readUserBasics(const nlohmann::json& object);

namespace member {

bool optionalInt64(const nlohmann::json& object, const char* key, int64_t& out);
int64_t requiredInt64(const nlohmann::json& object, const char* key);
int32_t requiredInt(const nlohmann::json& object, const char* key);
// Any JSON number (not true or false), finite.
double requiredFloat(const nlohmann::json& object, const char* key);
std::string requiredString(const nlohmann::json& object, const char* key);
// A JSON string read as a big number: an optional sign and the leading decimal digits; text without
// digits is 0.
tov::Bignum requiredDecimal(const nlohmann::json& object, const char* key);
// Text of decimal digits only, within 32 bits (a player id).
uint32_t decimalId(const std::string& text);
// A JSON string holding such a decimal id.
uint32_t requiredDecimalId(const nlohmann::json& object, const char* key);
// A date: a number taken as 32 bits and sign-extended; 0 when absent (and, with `nullIsAbsent`, null).
int64_t optionalDate(const nlohmann::json& object, const char* key, bool nullIsAbsent);
const nlohmann::json& requiredArray(const nlohmann::json& object, const char* key);
const nlohmann::json& requiredObject(const nlohmann::json& object, const char* key);
// The value itself must be an object.
const nlohmann::json& asObject(const nlohmann::json& value);
// The reply's "body" object.
const nlohmann::json& body(const nlohmann::json& reply);

} // namespace member

} // namespace kren::client
