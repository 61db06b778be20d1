// Loads the settings store from arbitrary texts. The first byte picks a mode:
// the input as the stored text of every key (raw), or the input as the JSON
// document of the two record lists, base64-encoded as the store keeps them.
// Loading must never throw or crash, and what it loaded must save.

#include "kren/framework/MemoryOption.h"
#include "kren/server/Base64.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1 || size > 1 << 16)
        return 0;
    const bool asDocument = data[0] % 2 == 1;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string stored = asDocument ? kren::server::base64Encode(data + 1, size - 1) : text;

    kren::framework::MemoryOption::Texts texts;
    if (asDocument) {
        texts = { { "BATTLE_RECORDS", stored }, { "GUIDE_RECORD_SET", stored } };
    } else {
        for (const char* key : { "ACCESS_ID", "SECURITY_CODE", "FILTERS", "BGM", "VOICE_DIR", "WINDOW_WIDTH",
                 "CAMERA_INDEX", "RATING_BEFORE_GAME", "SELECT_AREA", "AREA_GAME_MODE__3", "BATTLE_RECORDS",
                 "GUIDE_RECORD_SET", "_VERSION_", "PAYLOAD_TABLE", "PAYLOAD_SALT" })
            texts[key] = stored;
    }
    kren::framework::MemoryOption option(texts);
    option.load();
    if (option.voiceDir < 0 || option.voiceDir > 5 || option.battleRecords().size() > 2 + size)
        __builtin_trap();
    option.save();
    // What was saved loads back to the same records.
    kren::framework::MemoryOption again(option.texts());
    again.load();
    if (again.serializeBattleRecords() != option.serializeBattleRecords()
        || again.serializeGuideRecordSet() != option.serializeGuideRecordSet())
        __builtin_trap();
    return 0;
}
