/*
 * Converts the settings between typed fields and stored texts, and reaches the texts only through
 * the readString and writeString of the derived class. load parses each text with the helpers
 * below, falls back to a default and clamps where a range matters; save turns the fields back into
 * texts. migrate works on the stored texts and not on the fields, so it has to run before load.
 * The methods for maps, records and filters do their work under a lock and hand out copies or
 * shared pointers, and the backend is called once the lock is released.
 */
#include "kren/framework/Option.h"

#include "kren/client/records/BattleRecord.h"
#include "kren/client/records/GuideRecord.h"
#include "kren/server/Base64.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <sstream>

namespace kren::framework {
namespace {

// A fixed set instead of std::isspace, whose answer depends on the locale and which is undefined
// for negative char values.
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view skipBlanks(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && isBlank(text[at]))
        ++at;
    return text.substr(at);
}

// Leading blanks, an optional sign, then the digits up to the first other
// character; nothing when there are no digits or the number does not fit.
// `rest` is left just past the digits.
std::optional<long long> readLeadingInteger(std::string_view text, std::string_view* rest = nullptr)
{
    text = skipBlanks(text);
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits == 0)
        return std::nullopt;
    unsigned long long magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + digits, magnitude);
    // Refusing magnitudes above the long long maximum keeps both the cast and the negation below
    // from overflowing. The lowest long long is therefore refused as well, which does not matter
    // to the narrower callers.
    if (error != std::errc()
        || magnitude > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
        return std::nullopt;
    (void)end;
    if (rest != nullptr)
        *rest = text.substr(digits);
    const long long value = static_cast<long long>(magnitude);
    return negative ? -value : value;
}

std::optional<int> readInt(std::string_view text)
{
    const std::optional<long long> value = readLeadingInteger(text);
    if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(*value);
}

std::optional<std::uint32_t> readUnsigned(std::string_view text)
{
    const std::optional<long long> value = readLeadingInteger(text);
    // Going through long long lets a minus sign be seen and refused instead of wrapping: "-1"
    // gives nothing, not 4294967295.
    if (!value || *value < 0 || *value > std::numeric_limits<std::uint32_t>::max())
        return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

// A finite decimal real, read the same in every locale.
std::optional<double> readReal(std::string_view text)
{
    text = skipBlanks(text);
    // std::from_chars accepts a minus sign but not a plus, so the plus is dropped by hand.
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // std::from_chars also reads "inf" and "nan", hence the finite check. Text after the number is
    // ignored, so "1.5x" reads as 1.5.
    if (error != std::errc() || end == text.data() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string writeReal(double value)
{
    // The largest double has 309 digits before the point; with a sign, the point and 7 decimals
    // that makes 318 characters, so every finite value fits.
    char text[400];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 7);
    if (error != std::errc())
        return "0.0000000";
    return std::string(text, end);
}

// Whitespace-separated integers up to the first item that is not one.
std::vector<int> readIntegerList(std::string_view text)
{
    std::vector<int> values;
    for (;;) {
        text = skipBlanks(text);
        if (text.empty())
            break;
        std::string_view rest;
        const std::optional<long long> value = readLeadingInteger(text, &rest);
        if (!value || *value < std::numeric_limits<int>::min() || *value > std::numeric_limits<int>::max())
            break;
        // The number is kept before the character behind it is examined: "3 7x 9" gives 3 and 7,
        // and the 9 is dropped.
        values.push_back(static_cast<int>(*value));
        // Reading stops at a character glued to the digits, as a stream's
        // next read would.
        if (!rest.empty() && !isBlank(rest[0]))
            break;
        text = rest;
    }
    return values;
}

// The stored form of a list: one blank before every value.
std::string writeIntegerList(const std::vector<int>& values)
{
    // readIntegerList skips the leading blank, so 6 and 12 are written as " 6 12" and read back
    // unchanged. An empty list becomes an empty text, which reads back as an empty list.
    std::string text;
    for (int value : values) {
        text += ' ';
        text += std::to_string(value);
    }
    return text;
}

constexpr int kVoiceSets = 6;
constexpr int kCameraSlots = 4;
constexpr int kMinWindowWidth = 320;
constexpr int kMinWindowHeight = 180;
constexpr int kMaxWindowSide = 16384;
constexpr int kMaxFilterValue = 15;

} // namespace

Option::Option() = default;
Option::~Option() = default;

int Option::get(std::string_view key, int defaultValue)
{
    return readInt(readString(key)).value_or(defaultValue);
}

void Option::set(std::string_view key, int value)
{
    writeString(key, std::to_string(value));
}

std::string Option::areaKey(int area)
{
    return "AREA_GAME_MODE_" + std::string("_") + std::to_string(area);
}

void Option::load()
{
    accessId = readUnsigned(readString("ACCESS_ID")).value_or(0);
    securityCode = readString("SECURITY_CODE");
    hasVoskId = get("HAS_VOSK_ID", 0) != 0;
    // Read before the lambda runs, so the filter mutex is not held during a backend call.
    const std::string filterText = readString("FILTERS");
    editFilterList([&](std::vector<int>& list) { list = readIntegerList(filterText); });

    const char* const volumeKeys[] = { "BGM", "SE", "VOICE" };
    // The default stands in only for a text that gives no int; a number out of range is clamped
    // instead. A stored "150" loads as 100, while "abc" loads as 50.
    for (std::size_t i = 0; i < volumes.size(); ++i)
        volumes[i] = std::clamp(get(volumeKeys[i], 50), 0, 100);

    // Indices and sizes are clamped to what their readers can use: the voice
    // table has six sets, the camera menu four entries.
    voiceDir = std::clamp(get("VOICE_DIR", 0), 0, kVoiceSets - 1);
    windowHeight = std::clamp(get("WINDOW_HEIGHT", 720), kMinWindowHeight, kMaxWindowSide);
    windowWidth = std::clamp(get("WINDOW_WIDTH", 1280), kMinWindowWidth, kMaxWindowSide);
    cameraIndex = std::clamp(get("CAMERA_INDEX", 0), 0, kCameraSlots - 1);
    battleLayout = std::clamp(get("BATTLE_LAYOUT", 0), 0, 2);
    battleToggle1 = std::clamp(get("BATTLE_TOGGLE_1", 0), 0, 3);
    battleToggle2 = std::clamp(get("BATTLE_TOGGLE_2", 0), 0, 3);
    battleToggle3 = std::clamp(get("BATTLE_TOGGLE_3", 0), 0, 3);
    battleTenpai = std::clamp(get("BATTLE_TENPAI", 0), 0, 2);
    battleTipsOff = get("BATTLE_TIPS_OFF", 0) != 0;
    hasOffer = get("HAS_OFFER", 0) != 0;

    ratingBeforeGame = readReal(readString("RATING_BEFORE_GAME")).value_or(0.0);
    selectArea = std::clamp(get("SELECT_AREA", 0), 0, kAreaCount - 1);

    // Filled without the lock, since get calls the backend, then moved in whole so that readers
    // see either the old map or the new one. Every area from 0 to 29 gets an entry, 0 when its key
    // is missing, so getAreaGameMode has an answer for all of them after load.
    std::map<int, int> modes;
    for (int area = 0; area < kAreaCount; ++area)
        modes[area] = get(areaKey(area), 0);
    {
        std::lock_guard lock(m_mutex);
        m_areaGameModes = std::move(modes);
    }

    isAgreed = get("IS_AGREED", 0) != 0;
    isAlreadyEnterNormalBattle = get("IS_ALREADY_ENTER_NORMAL_BATTLE", 0) != 0;

    deserializeBattleRecords(readString("BATTLE_RECORDS"));
    deserializeGuideRecordSet(readString("GUIDE_RECORD_SET"));
    loadPayloadSettings();
}

void Option::loadPayloadSettings()
{
    // Starting from the defaults on each load means that a key which is absent this time does not
    // leave an earlier value in force.
    zek::crypto::PayloadSettings settings = zek::crypto::PayloadSettings::defaults();
    const std::vector<std::uint8_t> table = server::base64Decode(readString("PAYLOAD_TABLE"));
    // Four bytes per word, and the length must match exactly; otherwise the default table stays
    // whole, never partly replaced.
    if (table.size() == settings.table.size() * 4) {
        for (std::size_t i = 0; i < settings.table.size(); ++i) {
            // The first byte is the highest: 01 02 03 04 becomes 0x01020304, whatever the byte
            // order of the machine.
            settings.table[i] = std::uint32_t(table[4 * i]) << 24 | std::uint32_t(table[4 * i + 1]) << 16
                | std::uint32_t(table[4 * i + 2]) << 8 | std::uint32_t(table[4 * i + 3]);
        }
    }
    std::string salt = readString("PAYLOAD_SALT");
    if (!salt.empty())
        settings.salt = std::move(salt);
    VcdKeyTables vcd { server::base64Decode(readString("VCD_TABLE")),
        server::base64Decode(readString("VCD_CONSTANT")) };
    // The two tables are kept as a pair: if either decodes to nothing, both are emptied.
    if (vcd.table.empty() || vcd.constant.empty())
        vcd = VcdKeyTables {};
    std::lock_guard lock(m_mutex);
    m_payloadSettings = std::move(settings);
    m_vcdKeyTables = std::move(vcd);
}

Option::VcdKeyTables Option::vcdKeyTables() const
{
    std::lock_guard lock(m_mutex);
    return m_vcdKeyTables;
}

zek::crypto::PayloadSettings Option::payloadSettings() const
{
    std::lock_guard lock(m_mutex);
    return m_payloadSettings;
}

bool Option::save()
{
    writeString("ACCESS_ID", std::to_string(accessId.load()));
    writeString("SECURITY_CODE", securityCode.get());
    set("HAS_VOSK_ID", hasVoskId ? 1 : 0);
    std::string filterText;
    // Only the conversion to text happens under the filter mutex; the write to the backend follows
    // after its release.
    editFilterList([&](std::vector<int>& list) { filterText = writeIntegerList(list); });
    writeString("FILTERS", filterText);
    set("BGM", volumes[0]);
    set("SE", volumes[1]);
    set("VOICE", volumes[2]);
    set("VOICE_DIR", voiceDir);
    set("WINDOW_WIDTH", windowWidth);
    set("WINDOW_HEIGHT", windowHeight);
    set("CAMERA_INDEX", cameraIndex);
    set("BATTLE_LAYOUT", battleLayout);
    set("BATTLE_TOGGLE_1", battleToggle1);
    set("BATTLE_TOGGLE_2", battleToggle2);
    set("BATTLE_TOGGLE_3", battleToggle3);
    set("BATTLE_TENPAI", battleTenpai);
    set("BATTLE_TIPS_OFF", battleTipsOff ? 1 : 0);
    set("HAS_OFFER", hasOffer ? 1 : 0);
    writeString("RATING_BEFORE_GAME", writeReal(ratingBeforeGame));
    set("SELECT_AREA", selectArea);
    // Loops over a copy, so m_mutex is free while the backend writes. The map's ordering makes the
    // area keys go out by ascending number.
    for (const auto& [area, mode] : areaGameModes())
        set(areaKey(area), mode);
    set("IS_AGREED", isAgreed ? 1 : 0);
    set("IS_ALREADY_ENTER_NORMAL_BATTLE", isAlreadyEnterNormalBattle ? 1 : 0);
    writeString("BATTLE_RECORDS", serializeBattleRecords());
    writeString("GUIDE_RECORD_SET", serializeGuideRecordSet());
    return true;
}

void Option::setAccount(std::uint32_t newAccessId, const std::string& newSecurityCode)
{
    accessId = newAccessId;
    securityCode = newSecurityCode;
    save();
}

void Option::setAreaGameMode(int area, int mode)
{
    // The unsigned comparison covers both ends at once: -1 turns into 4294967295 and fails like 30
    // does.
    if (static_cast<unsigned>(area) >= static_cast<unsigned>(kAreaCount))
        return;
    {
        std::lock_guard lock(m_mutex);
        m_areaGameModes[area] = mode;
    }
    // Called after the lock is released, because m_mutex is not recursive and a backend that saved
    // from here would take it again in areaGameModes.
    markDirty();
}

std::optional<int> Option::getAreaGameMode(int area) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_areaGameModes.find(area);
    if (found == m_areaGameModes.end())
        return std::nullopt;
    return found->second;
}

std::map<int, int> Option::areaGameModes() const
{
    std::lock_guard lock(m_mutex);
    return m_areaGameModes;
}

void Option::addBattleRecord(const std::shared_ptr<client::BattleRecord>& record)
{
    if (!record)
        return;
    {
        std::lock_guard lock(m_mutex);
        // Room is made before inserting, so the list never exceeds its limit. With A and B stored,
        // A being newer, adding C drops B and leaves C, A.
        while (m_battleRecords.size() >= kMaxBattleRecords)
            m_battleRecords.pop_back();
        m_battleRecords.insert(m_battleRecords.begin(), record);
    }
    markDirty();
}

std::shared_ptr<client::BattleRecord> Option::getBattleRecord(std::size_t index) const
{
    std::lock_guard lock(m_mutex);
    if (index >= m_battleRecords.size())
        return nullptr;
    return m_battleRecords[index];
}

std::vector<std::shared_ptr<client::BattleRecord>> Option::battleRecords() const
{
    std::lock_guard lock(m_mutex);
    // Copies the pointers, not the records: the caller and the store share the same BattleRecord
    // objects.
    return m_battleRecords;
}

void Option::addGuideRecord(int guideId)
{
    bool added = false;
    {
        std::lock_guard lock(m_mutex);
        // operator[] creates an empty pointer for an unknown guide, and that is how a first visit
        // is recognised. `added` must be taken before the slot is overwritten, since it also
        // decides the starting count and whether to mark the store.
        auto& slot = m_guideRecords[guideId];
        added = slot == nullptr;
        // A fresh record rather than a change in place: readers keep theirs.
        slot = std::make_shared<const client::GuideRecord>(
            client::GuideRecord { guideId, added ? 1 : slot->count + 1 });
    }
    if (added)
        markDirty();
}

std::shared_ptr<const client::GuideRecord> Option::findGuideRecord(int guideId) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_guideRecords.find(guideId);
    return found == m_guideRecords.end() ? nullptr : found->second;
}

std::map<int, std::shared_ptr<const client::GuideRecord>> Option::guideRecords() const
{
    std::lock_guard lock(m_mutex);
    return m_guideRecords;
}

void Option::addGuideGroupRecord(std::uint32_t groupId)
{
    std::lock_guard lock(m_mutex);
    auto& slot = m_guideGroupRecords[groupId];
    // As with guides, a new object replaces the old one, so a pointer handed out by
    // findGuideGroupRecord keeps the count it had.
    slot = std::make_shared<const client::GuideGroupRecord>(
        client::GuideGroupRecord { static_cast<int>(groupId), slot ? slot->count + 1 : 1 });
}

std::shared_ptr<const client::GuideGroupRecord> Option::findGuideGroupRecord(std::uint32_t groupId) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_guideGroupRecords.find(groupId);
    return found == m_guideGroupRecords.end() ? nullptr : found->second;
}

void Option::clearGuideGroupRecords()
{
    std::lock_guard lock(m_mutex);
    m_guideGroupRecords.clear();
}

void Option::clearUserData()
{
    hasOffer = false;
    ratingBeforeGame = 0.0;
    selectArea = 0;
    // The atomics above need no lock. The four containers are emptied under a single one, so no
    // other thread gets in between two of the clears.
    std::lock_guard lock(m_mutex);
    m_areaGameModes.clear();
    m_battleRecords.clear();
    m_guideRecords.clear();
    m_guideGroupRecords.clear();
}

void Option::editFilterList(const std::function<void(std::vector<int>&)>& edit)
{
    // The mutex has to be recursive: validateFilter and setFilter call getFilter and replaceFilter
    // inside their own edit, which locks it again on the same thread. That nesting makes the
    // search and the replacement one step for other threads. The list reference is protected only
    // while `edit` runs, so it must not be kept.
    std::lock_guard lock(m_filterMutex);
    edit(m_filters);
}

std::vector<int> Option::filterList()
{
    std::vector<int> copy;
    editFilterList([&](std::vector<int>& list) { copy = list; });
    return copy;
}

int Option::getFilter()
{
    // Stamps are skipped wherever they stand: 7, 3, 9 answers 3. A negative entry also counts as
    // below 6 and is returned, which lets validateFilter find and remove it.
    for (int value : filterList()) {
        if (value < 6)
            return value;
    }
    return 0;
}

int Option::validateFilter(bool allowPassThrough)
{
    int result = 0;
    editFilterList([&](std::vector<int>&) {
        const int filter = getFilter();
        // With 5, 8 in the list and pass-through not allowed, 5 fails the test, the list becomes 8
        // and the answer stays 0. An absent filter reads as 0 and passes. Neither this method nor
        // setFilter calls markDirty.
        if (filter >= 0 && filter < (allowPassThrough ? 6 : 5)) {
            result = filter;
            return;
        }
        replaceFilter(filter, 0);
    });
    return result;
}

int Option::setFilter(int value, bool allowPassThrough)
{
    const int kept = value >= 0 && value < (allowPassThrough ? 6 : 5) ? value : 0;
    // The new filter goes to the end of the list, behind the stamps: setting 4 on 2, 7 gives 7, 4.
    editFilterList([&](std::vector<int>&) { replaceFilter(getFilter(), kept); });
    return kept;
}

bool Option::isLastStamp(int value)
{
    bool last = false;
    // The empty test must come first, as back() on an empty vector is undefined.
    editFilterList([&](std::vector<int>& list) { last = !list.empty() && list.back() == value; });
    return last;
}

void Option::replaceFilter(int oldValue, int newValue)
{
    editFilterList([&](std::vector<int>& list) {
        const auto found = std::find(list.begin(), list.end(), oldValue);
        // A missing old value is no error, and the new one is still appended; setFilter relies on
        // this when no picture filter was set. Only the first match is removed.
        if (found != list.end())
            list.erase(found);
        if (newValue != 0)
            list.push_back(newValue);
    });
}

bool Option::migrate(std::string_view storedVersion)
{
    if (storedVersion == kCurrentVersion)
        return false;
    // Only a plain unsigned decimal counts as a version; anything else is an
    // older (or a new) settings file.
    std::uint64_t number = 0;
    const std::string_view digits = skipBlanks(storedVersion);
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    const bool numeric = error == std::errc() && end != digits.data();
    // A missing or unreadable version takes the filter step too. A newer number such as 20200430
    // skips it but still returns true, so the caller stores the current version over it.
    if (!numeric || number <= 20200428)
        migrateFilters();
    return true;
}

// Must run only once on a given list, since a second pass would shift again and turn an original 5
// into 7. The version key that the caller writes after migrate returns true prevents that.
void Option::migrateFilters()
{
    // Indices above 4 move up by one; every index then fits the 16 filters.
    std::vector<int> values = readIntegerList(readString("FILTERS"));
    for (int& value : values) {
        // Widened first, so adding one to the largest int cannot overflow. The list 3, 5, 15
        // becomes 3, 6, 15, the last one held at the limit, and negative values become 0.
        const long long moved = value > 4 ? static_cast<long long>(value) + 1 : value;
        value = static_cast<int>(std::clamp<long long>(moved, 0, kMaxFilterValue));
    }
    // Changes the stored text only; m_filters gets the moved values when load reads the key.
    writeString("FILTERS", writeIntegerList(values));
}

} // namespace kren::framework
