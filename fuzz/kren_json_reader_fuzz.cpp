// The tolerant reply readers over any JSON document: every member of an
// object is read through each typed getter, and the strict readers may only
// fail with the JSON library's type error.

#include "kren/server/JsonReader.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const nlohmann::json document = nlohmann::json::parse(data, data + size, nullptr, false);
    if (document.is_discarded() || !document.is_object())
        return 0;
    const kren::server::JsonReader reader(document);
    for (const auto& [key, value] : document.items()) {
        (void)value;
        (void)reader.has(key);
        (void)reader.getString(key);
        (void)reader.getInt(key);
        (void)reader.getUInt64(key);
        (void)reader.getUnsigned(key);
        (void)reader.getBignum(key).toString();
        std::int32_t i = 0;
        std::int64_t wide = 0;
        std::string text;
        try {
            kren::server::readJsonInt(document, key, i);
        } catch (const nlohmann::json::type_error&) {
        }
        try {
            kren::server::readJsonInt64(document, key, wide);
        } catch (const nlohmann::json::type_error&) {
        }
        try {
            kren::server::readJsonString(document, key, text);
        } catch (const nlohmann::json::type_error&) {
        }
    }
    return 0;
}
