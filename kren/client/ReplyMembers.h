#pragma once
// Strict reading of reply members for the achievement, player-level and shop replies. A number is a JSON
// integer, unsigned integer or floating value (floating values truncated toward zero, true and false as 1
// and 0); text is a JSON string. "Required" members must be present with their type; "optional" ones may
// be absent, but when present must have their type. A violation throws std::invalid_argument, which the
// reply dispatch reports as an unreadable reply.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace kren::client::reply {

const nlohmann::json& requiredArray(const nlohmann::json& object, const char* key);
const nlohmann::json& requiredObject(const nlohmann::json& value, const char* what);
std::string requiredString(const nlohmann::json& object, const char* key);
// Saturated to 64 bits.
int64_t requiredNumber(const nlohmann::json& object, const char* key);
// Saturated to 32 bits.
int32_t requiredInt32(const nlohmann::json& object, const char* key);
// False when absent.
bool optionalNumber(const nlohmann::json& object, const char* key, int64_t& out);
bool optionalString(const nlohmann::json& object, const char* key, std::string& out);
// A date: a number taken as 32 bits and sign-extended; 0 when absent (and, with `nullIsAbsent`, null).
int64_t optionalDate(const nlohmann::json& object, const char* key, bool nullIsAbsent);
// A player id: decimal digits only, within 32 bits.
uint32_t decimalId(const std::string& text);

} // namespace kren::client::reply
