#pragma once

// The game's settings store: one object per process, owned by the game
// context. It knows the key, default and text form of every stored setting,
// loads them all once, writes them all in a fixed order and migrates an older
// settings file once. Where the text lives is the backend's business: the
// four abstract operations (mark as changed, the timed save, and reading and
// writing the text of one key) belong to kren::platform::wx::Option, which
// keeps the settings file, and to MemoryOption for tests.
//
// Most settings are public fields: the code that owns a setting assigns the
// field and then calls markDirty, and the backend writes the whole file
// 500 ms after the last such call.
//
// Threads: the update thread, the window thread (menus, window size), the
// web-service worker (account) and the capture thread (filter list) all use
// the store. Number and flag fields are atomics; the text fields are
// Guarded; the maps and record lists are reached through methods that take
// the store's lock; the filter list has its own recursive mutex and is only
// reached through editFilterList.

#include "engine/crypto/PayloadSettings.h"
#include "kren/framework/Guarded.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace bincache {
struct Settings;
}

namespace kren::server {
struct ServerSettings;
}

namespace kren::client {
struct BattleRecord;
struct GuideRecord;
struct GuideGroupRecord;
} // namespace kren::client

namespace kren::framework {

class Option {
public:
    // The meaning of these values belongs to the battle screen and the menus;
    // the store keeps them as integers.
    using BattleLayoutType = int; // 0 to 2
    using BattleToggleType = int; // 0 to 3
    using BattleTenpaiType = int; // 0 to 2

    static constexpr int BOT_AI_TYPE_ORIGINAL = 0;
    static constexpr int TSUMIKOMI_NONE = 0;

    static constexpr std::string_view kCurrentVersion = "20200429";
    static constexpr std::string_view kVersionKey = "_VERSION_";
    static constexpr int kAreaCount = 30;
    static constexpr std::size_t kMaxBattleRecords = 2;

    Option();
    virtual ~Option();
    Option(const Option&) = delete;
    Option& operator=(const Option&) = delete;

    // Writes every stored key in the fixed order and answers true; the
    // backend clears its dirty mark before and flushes the file after.
    virtual bool save();
    // The settings changed: the backend saves 500 ms after the last call.
    virtual void markDirty() = 0;
    // Called every frame; saves when the last change is 500 ms old.
    virtual void tick() = 0;
    virtual void writeString(std::string_view key, std::string_view text) = 0;
    // The stored text of the key, empty when it is missing.
    virtual std::string readString(std::string_view key) = 0;

    // Reads every stored key. A text that does not convert, or converts to a
    // value out of its field's range, keeps the field's default; values used
    // as indices or sizes are clamped to what their readers can use.
    void load();

    // The key's text as a decimal int (leading blanks and a sign allowed, the
    // digits up to the first other character); `defaultValue` when the text
    // is empty, has no digits or does not fit an int.
    int get(std::string_view key, int defaultValue);
    void set(std::string_view key, int value);

    // Assigns both account fields and saves at once.
    void setAccount(std::uint32_t newAccessId, const std::string& newSecurityCode);

    // Areas above 29 (and negative ones) are ignored.
    void setAreaGameMode(int area, int mode);
    std::optional<int> getAreaGameMode(int area) const;
    std::map<int, int> areaGameModes() const;
    // The stored key of an area: "AREA_GAME_MODE_" "_" and the decimal number.
    static std::string areaKey(int area);

    // Keeps at most two records, the newest at index 0; empty pointers are
    // ignored.
    void addBattleRecord(const std::shared_ptr<client::BattleRecord>& record);
    std::shared_ptr<client::BattleRecord> getBattleRecord(std::size_t index) const;
    std::vector<std::shared_ptr<client::BattleRecord>> battleRecords() const;

    // A new guide starts at count 1 and marks the store dirty; a known one
    // counts up without marking (the count reaches the file with the next
    // save of any kind).
    void addGuideRecord(int guideId);
    std::shared_ptr<const client::GuideRecord> findGuideRecord(int guideId) const;
    std::map<int, std::shared_ptr<const client::GuideRecord>> guideRecords() const;
    // Group counts live in memory only and never mark the store dirty.
    void addGuideGroupRecord(std::uint32_t groupId);
    std::shared_ptr<const client::GuideGroupRecord> findGuideGroupRecord(std::uint32_t groupId) const;
    void clearGuideGroupRecords();

    // Forgets the player's progress (offer, rating, area choices, records)
    // but keeps the account and the machine's settings; does not mark dirty.
    void clearUserData();

    // Runs `edit` on the filter list under its recursive mutex (released
    // also when `edit` throws). The list holds at most one picture filter
    // (1 to 4, or 5 for the pass-through filter where it is allowed) and the
    // chosen stamps (6 to 15), in the order they are applied.
    void editFilterList(const std::function<void(std::vector<int>&)>& edit);
    // A copy taken under the list's lock.
    std::vector<int> filterList();
    // The first entry below 6 (the picture filter), 0 when there is none.
    int getFilter();
    // The picture filter when it is 0 to 4 (0 to 5 with `allowPassThrough`);
    // any other is removed from the list and 0 answered.
    int validateFilter(bool allowPassThrough);
    // Removes the picture filter and appends `value` (when it is not 0); a
    // value outside 0 to 4 (0 to 5 with `allowPassThrough`) counts as 0.
    // Answers the value kept.
    int setFilter(int value, bool allowPassThrough);
    // Whether the list is not empty and ends with `value`.
    bool isLastStamp(int value);

    // Rewrites FILTERS when the stored version is older than the current one
    // and answers whether the version key must be set to the current version.
    bool migrate(std::string_view storedVersion);

    // The constants the engine checks and deciphers ".bin" payloads with:
    // "PAYLOAD_TABLE" (base64 of the cipher's initial table, each word
    // big-endian) and "PAYLOAD_SALT", read by load; a missing or malformed
    // value keeps the engine's default. They must match the content tools,
    // so save never writes them and nothing prints them.
    zek::crypto::PayloadSettings payloadSettings() const;

    // The key tables of scrambled ".vcd" sounds: "VCD_TABLE" (base64 of the
    // cipher's initial table, each word big-endian) and "VCD_CONSTANT"
    // (base64 of the constant table), read by load. Empty when not set: the
    // sound library keeps its own. Like the payload constants, never written
    // or printed.
    struct VcdKeyTables {
        std::vector<std::uint8_t> table;
        std::vector<std::uint8_t> constant;
    };
    VcdKeyTables vcdKeyTables() const;

    // What the game-server connection shares with the server, the defaults
    // with every value the store holds in its place: "SERVER_KEY_STREAM_SEED"
    // and "SERVER_KEY_STREAM_LENGTH" (decimal, the length at most 1048576),
    // "SERVER_INITIAL_PASSPHRASE" (16 printable ASCII characters),
    // "SERVER_KEY_SALT" (16 hex digits) and "SERVER_REQUIRE_LOGIN_KEY" ("0"
    // or "1"). Read anew at every call; save never writes them and nothing
    // prints them.
    server::ServerSettings serverSettings();
    // Where the servers are, so that one program runs against other servers:
    // "WEB_BASE_URL", the web API's base address (an http or https address;
    // empty when not set or not such an address, and the text table's address
    // is used), and "SERVER_PUBLIC_KEY_FILE", the path of the game server's
    // public key (PEM), read in place of the key file in the data folder and
    // of the key the web login hands over (empty when not set). Read anew at
    // every call. The game-server host and port come from the command line
    // (-u, -p) or the text table.
    std::string webBaseUrl();
    std::string serverPublicKeyFile();
    // The binary cache's constants in the same way: "BINCACHE_CIPHER_TABLE"
    // (base64 of 256 bytes), "BINCACHE_DIGEST_TEXT" (91 printable ASCII
    // characters), "BINCACHE_LENGTH_BIG_ENDIAN" ("0" or "1") and
    // "BINCACHE_MAX_BLOB_BYTES" (decimal, 1 to 268435456).
    bincache::Settings binaryCacheSettings();
    // The home screen's daily area codes in the same way: "AREA_DAILY_CODES",
    // kDailyCodeCount texts separated by single blanks, each kDailyCodeLength
    // printable ASCII characters without blanks or upper-case letters, all
    // different. Empty when the key is missing or does not read (the home
    // screen then keeps its own texts); never all or some of them.
    static constexpr std::size_t kDailyCodeCount = 16;
    static constexpr std::size_t kDailyCodeLength = 13;
    std::vector<std::string> areaDailyCodes();

    // The stored texts of the two record lists: base64 of compact JSON.
    std::string serializeBattleRecords() const;
    void deserializeBattleRecords(std::string_view stored);
    std::string serializeGuideRecordSet() const;
    void deserializeGuideRecordSet(std::string_view stored);

    // Stored settings, in the order save writes them.
    std::atomic<std::uint32_t> accessId { 0 };
    Guarded<std::string> securityCode;
    std::atomic<bool> hasVoskId { false };
    std::array<std::atomic<int>, 3> volumes { 50, 50, 50 }; // BGM, SE, VOICE, percent
    std::atomic<int> voiceDir { 0 };
    std::atomic<int> windowWidth { 1280 };
    std::atomic<int> windowHeight { 720 };
    std::atomic<int> cameraIndex { 0 };
    std::atomic<BattleLayoutType> battleLayout { 0 };
    std::atomic<BattleToggleType> battleToggle1 { 0 };
    std::atomic<BattleToggleType> battleToggle2 { 0 };
    std::atomic<BattleToggleType> battleToggle3 { 0 };
    std::atomic<BattleTenpaiType> battleTenpai { 0 };
    std::atomic<bool> battleTipsOff { false };
    std::atomic<bool> hasOffer { false };
    std::atomic<double> ratingBeforeGame { 0.0 };
    std::atomic<int> selectArea { 0 };
    std::atomic<bool> isAgreed { false };
    std::atomic<bool> isAlreadyEnterNormalBattle { false };

    // Run-time fields, never stored.
    std::atomic<int> maxCameraIndex { -1 }; // highest camera the capture found, -1 for none yet
    std::atomic<std::uint32_t> runFlags { 0 }; // bit 0 capture, bit 1 home screen, bit 2 title screen

    // Development fields, never stored; only the development menu writes them.
    std::atomic<std::uint32_t> developFlags { 0 };
    std::atomic<int> developValue { 0 };
    std::atomic<int> aiStrategy { 2 };
    std::atomic<int> botAiType { 2 };
    std::array<std::array<std::atomic<int>, 2>, 2> developPositions {}; // two x/y pairs
    std::atomic<int> randomSeed { 0 };
    std::atomic<int> tsumikomi { TSUMIKOMI_NONE };
    Guarded<std::string> haipai;
    std::atomic<int> skipImage { 0 };

private:
    void migrateFilters();
    void replaceFilter(int oldValue, int newValue);
    void loadPayloadSettings();

    mutable std::mutex m_mutex; // guards the maps and the record lists below
    std::map<int, int> m_areaGameModes;
    std::vector<std::shared_ptr<client::BattleRecord>> m_battleRecords; // newest first
    std::map<int, std::shared_ptr<const client::GuideRecord>> m_guideRecords;
    std::map<std::uint32_t, std::shared_ptr<const client::GuideGroupRecord>> m_guideGroupRecords;

    VcdKeyTables m_vcdKeyTables;
    zek::crypto::PayloadSettings m_payloadSettings {
        zek::crypto::PayloadSettings::defaults()
    }; // under m_mutex

    std::recursive_mutex m_filterMutex;
    std::vector<int> m_filters; // picture filter and stamp indices of the capture code
};

// Makes the settings-file backend (which migrates an older file) and loads
// it. Called once, by the game context's constructor.
std::unique_ptr<Option> createOption();

} // namespace kren::framework
