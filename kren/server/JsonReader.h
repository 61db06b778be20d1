#pragma once

// Tolerant reading of one member of a web-service reply object: a missing or
// oddly typed member gives the type's default, numbers and numeric texts
// convert into each other, and nothing throws. A text without a leading
// number, or with one out of range, reads as 0 like every other unusable
// member. The reader refers to the object and owns nothing.

#include "tov/bignum.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>

namespace kren::server {

class JsonReader {
public:
    explicit JsonReader(const nlohmann::json& object)
        : m_object(object)
    {
    }

    // A null member counts as present.
    bool has(const std::string& key) const;
    // Texts as they are; integers as signed 32-bit decimal; floating point
    // in single precision with "%f"; anything else empty.
    std::string getString(const std::string& key) const;
    // Integers taken as 32 bits; floating point truncated; texts parsed as a
    // decimal integer (white space, sign, trailing characters ignored).
    std::int32_t getInt(const std::string& key) const;
    std::uint64_t getUInt64(const std::string& key) const;
    // The text of getString read as an unsigned decimal; a leading minus
    // wraps, as the standard text-to-unsigned conversion does.
    std::uint32_t getUnsigned(const std::string& key) const;
    // The decimal number at the start of getString's text.
    tov::Bignum getBignum(const std::string& key) const;

private:
    const nlohmann::json* member(const std::string& key) const;

    const nlohmann::json& m_object;
};

// Strict readers of a reply's header and body: the output is reset first; a
// missing or null member answers false; a member of another type throws
// nlohmann::json::type_error 302, which the web transport reports.
bool readJsonInt(const nlohmann::json& value, const std::string& key, std::int32_t& out);
bool readJsonInt64(const nlohmann::json& value, const std::string& key, std::int64_t& out);
bool readJsonString(const nlohmann::json& value, const std::string& key, std::string& out);

} // namespace kren::server
