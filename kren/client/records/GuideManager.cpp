/*
 * Loads guide rows from an SQLite table and picks one to show. Loading builds a map by id and a
 * list sorted by priority, which share the same Guide objects. A pick takes a wanted id straight
 * from the map, or else tests guides from the list against the screen, the last game, achievements
 * and show counts, and draws by weight among those that pass. The guide handed out is counted in
 * the settings, and those counts feed into the next test. Until a table is loaded, both containers
 * are empty and a pick returns null.
 */
#include "kren/client/records/GuideManager.h"

#include "engine/file/FileManager.h"
#include "engine/util/Database.h"
#include "kren/client/records/BattleRecord.h"
#include "kren/client/records/GuideRecord.h"
#include "kren/client/session/Client.h"
#include "kren/framework/Context.h"
#include "kren/framework/Option.h"
#include "kren/resource/ResourcePaths.h"
#include "kren/server/ai/AIBot.h"
#include "tov/FormatTime.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <optional>
#include <system_error>

namespace kren::client {

namespace {

// Positions in the select order of kQuery: ten id and status pairs fill columns 8 to 27, priority
// is 28 and text 33. A change to the query must be matched here and in readRow.
constexpr int kAchievementPairs = 10;
constexpr int kFirstAchievementColumn = 8;
constexpr int kPriorityColumn = 28;
constexpr int kTextColumn = 33;

void logLine(const std::string& line)
{
    std::cerr << tov::formatTime("%F %T") << " guide: " << line << '\n';
}

// Whether the code's comparison of `measured` with `limit` holds; none for a code that names no
// comparison (which sets no condition).
std::optional<bool> compare(int32_t code, int64_t measured, int64_t limit)
{
    switch (code) {
    case GuideManager::kNotEqual:
        return measured != limit;
    case GuideManager::kGreater:
        return measured > limit;
    case GuideManager::kLessOrEqual:
        return measured <= limit;
    case GuideManager::kLess:
        return measured < limit;
    case GuideManager::kGreaterOrEqual:
        return measured >= limit;
    case GuideManager::kEqual:
        return measured == limit;
    default:
        return std::nullopt;
    }
}

// Whether the area code matches the area; none for a code that names no area.
std::optional<bool> areaMatches(int32_t code, uint32_t area)
{
    switch (code) {
    case GuideManager::kArea0:
        return area == 0;
    case GuideManager::kArea1:
        return area == 1;
    case GuideManager::kArea2:
        return area == 2;
    case GuideManager::kArea3:
        return area == 3;
    case GuideManager::kArea4:
        return area == 4;
    case GuideManager::kArea5:
        return area == 5;
    case GuideManager::kArea6:
        return area == 6;
    // This code has the same value as kSituationNever, so a code means something only together
    // with the column it came from.
    case GuideManager::kArea4Or5:
        return area == 4 || area == 5;
    case GuideManager::kArea3To5:
        return area >= 3 && area <= 5;
    default:
        return std::nullopt;
    }
}

// Last place needs a rank above 1, so at a table of one the only player counts as top, not last.
// With 4 players, rank 4 is last and ranks 2 and 3 are middle; rank 0 matches none.
std::optional<bool> resultMatches(int32_t code, uint32_t rank, uint32_t players)
{
    switch (code) {
    case GuideManager::kResultTop:
        return rank == 1;
    case GuideManager::kResultLast:
        return rank > 1 && rank == players;
    case GuideManager::kResultMiddle:
        return rank > 1 && rank < players;
    default:
        return std::nullopt;
    }
}

// Probes with a dummy area, since only whether the code is known matters. holds checks this before
// it dereferences the result of areaMatches.
bool isAreaCode(int32_t code)
{
    return areaMatches(code, 0).has_value();
}

bool isResultCode(int32_t code)
{
    return resultMatches(code, 0, 0).has_value();
}

bool isComparisonCode(int32_t code)
{
    return compare(code, 0, 0).has_value();
}

bool tableExists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// Minutes become seconds here, so a table value of 5 is kept as 300 and compares directly with
// differences of game times.
std::shared_ptr<const Guide> readRow(zek::util::Database::Statement& row)
{
    auto guide = std::make_shared<Guide>();
    guide->id = row.getInt(0);
    guide->situation = row.getInt(1);
    guide->areaType = row.getInt(2);
    guide->battleResult = row.getInt(3);
    // 64 bits, so that a large number of minutes cannot overflow into a wrong limit.
    guide->battleDuration = static_cast<int64_t>(row.getInt(4)) * 60;
    guide->battleDurationCond = row.getInt(5);
    guide->battleInterval = static_cast<int64_t>(row.getInt(6)) * 60;
    guide->battleIntervalCond = row.getInt(7);
    for (int pair = 0; pair < kAchievementPairs; ++pair) {
        const int32_t id = row.getInt(kFirstAchievementColumn + pair * 2);
        const int32_t status = row.getInt(kFirstAchievementColumn + pair * 2 + 1);
        // A pair with id 0 or the any code sets no condition, so it is dropped here and holds
        // never sees it.
        if (id != 0 && status != GuideManager::kAnyCode) {
            guide->achievements.emplace_back(id, status);
        }
    }
    guide->priority = row.getInt(kPriorityColumn);
    guide->probability = row.getInt(kPriorityColumn + 1);
    guide->groupId = row.getInt(kPriorityColumn + 2);
    guide->once = row.getInt(kPriorityColumn + 3);
    guide->emotion = row.getInt(kPriorityColumn + 4);
    if (const char* text = row.getText(kTextColumn)) {
        guide->text = text;
    }
    return guide;
}

} // namespace

GuideManager::GuideManager(Client& client)
    : GuideManager(client, server::ai::seedRandom())
{
}

GuideManager::GuideManager(Client& client, std::mt19937 engine)
    : m_client(client)
    , m_set(std::make_shared<GuideSet>())
    , m_list(std::make_shared<GuideList>())
    , m_engine(engine)
{
}

void GuideManager::loadGuideDatabase()
{
    // Without a context there is no path to read, so the guides already loaded stay; a missing
    // table file replaces them with nothing.
    const auto context = m_client.getRixContext();
    if (!context) {
        return;
    }
    loadGuideDatabase(context->getFileManager().fullPath(resource::client::guideTable));
}

bool GuideManager::loadGuideDatabase(const std::string& path)
{
    // The new set and list are built aside and swapped in at the end, so a caller still holding
    // the result of guides() or sortedGuides() keeps the old ones intact.
    auto set = std::make_shared<GuideSet>();
    bool read = false;
    // SQLite would make an empty database in place of a missing file.
    if (!tableExists(path)) {
        logLine("missing table " + path);
    } else {
        zek::util::Database database(path);
        if (const auto rows = database.prepare(kQuery)) {
            while (rows->step()) {
                auto guide = readRow(*rows);
                // emplace keeps the existing entry, so a later row with the same id is discarded
                // and ids stay unique, which draw relies on.
                set->emplace(guide->id, std::move(guide));
            }
            read = true;
        } else {
            logLine("no guide table in " + path);
        }
    }
    auto list = std::make_shared<GuideList>();
    list->reserve(set->size());
    for (const auto& [id, guide] : *set) {
        list->push_back(guide);
    }
    // The set is in id order already, so a stable sort by priority keeps ids ascending.
    std::stable_sort(list->begin(), list->end(),
        [](const auto& left, const auto& right) { return left->priority > right->priority; });
    m_set = std::move(set);
    m_list = std::move(list);
    return read;
}

bool GuideManager::situationHolds(int32_t situation) const
{
    // Only the title and battle codes look at the screen. Other codes hold, unknown ones included,
    // except kSituationNever.
    if (situation != kSituationTitle && situation != kSituationBattle) {
        return situation != kSituationNever;
    }
    uint32_t kind = m_client.getCurrentSightKind();
    // On the home screen the previous kind decides. If that is home too, neither the title nor the
    // battle code holds.
    if (kind == kHomeSightKind) {
        kind = m_client.getPreviousSightKind();
    }
    if (situation == kSituationTitle) {
        return kind == kTitleSightKind;
    }
    return kind == kBattleSightKind && !m_client.hasFlag(Client::kBattleRecordDiscarded);
}

// The first condition that fails ends the test. A condition is skipped when its code is the any
// code or unknown, and duration and interval also when their limit is 0. Conditions on the last
// game fail when no game is recorded.
bool GuideManager::holds(const Guide& guide) const
{
    if (!situationHolds(guide.situation)) {
        return false;
    }
    framework::Option& option = m_client.getRixOption();
    const std::shared_ptr<BattleRecord> last = option.getBattleRecord(0);
    if (guide.areaType != kAnyCode && isAreaCode(guide.areaType)) {
        if (!last || !*areaMatches(guide.areaType, last->area)) {
            return false;
        }
    }
    if (guide.battleResult != kAnyCode && isResultCode(guide.battleResult)) {
        if (!last || !*resultMatches(guide.battleResult, last->rank, last->playerNum)) {
            return false;
        }
    }
    if (guide.battleDuration != 0 && guide.battleDurationCond != kAnyCode
        && isComparisonCode(guide.battleDurationCond)) {
        if (!last) {
            return false;
        }
        // With kGreaterOrEqual and 10 minutes in the table the limit is 600, so a game of 599
        // seconds fails and one of 600 holds.
        const int64_t measured = last->endTime - last->startTime;
        if (!*compare(guide.battleDurationCond, measured, guide.battleDuration)) {
            return false;
        }
    }
    if (guide.battleInterval != 0 && guide.battleIntervalCond != kAnyCode
        && isComparisonCode(guide.battleIntervalCond)) {
        const auto context = m_client.getRixContext();
        if (!last || !context) {
            return false;
        }
        const int64_t measured = context->nowSeconds() - last->endTime;
        if (!*compare(guide.battleIntervalCond, measured, guide.battleInterval)) {
            return false;
        }
    }
    for (const auto& [achievement, status] : guide.achievements) {
        if (status == kNotAchieved || status == kAchieved) {
            const bool achieved = m_client.isAchieved(achievement);
            if (achieved != (status == kAchieved)) {
                return false;
            }
        }
    }
    // Showing any guide raises its group's count, so it blocks the once-per-group guides of that
    // group, whichever of them was shown.
    if (guide.once == kOncePerGroup) {
        const auto shown = option.findGuideGroupRecord(static_cast<uint32_t>(guide.groupId));
        if (shown && shown->count > 0) {
            return false;
        }
    } else if (guide.once == kOncePerGuide) {
        const auto shown = option.findGuideRecord(guide.id);
        if (shown && shown->count > 0) {
            return false;
        }
    }
    return true;
}

// The list runs from high to low priority, so the first guide that holds sets best and lower ones
// are skipped without calling holds. With priorities 5, 3, 3, 1 where the 5 fails and a 3 holds,
// the 1 is not tested. As best starts at 0, a guide with negative priority is never a candidate.
std::shared_ptr<GuideList> GuideManager::collectCandidates()
{
    auto candidates = std::make_shared<GuideList>();
    int32_t best = 0;
    for (const auto& guide : *m_list) {
        if (guide->priority < best || !holds(*guide)) {
            continue;
        }
        best = std::max(best, guide->priority);
        candidates->push_back(guide);
    }
    std::erase_if(*candidates, [best](const auto& guide) { return guide->priority < best; });
    return candidates;
}

// Needs a non-empty list, or total - 1 would wrap. Weights are at least 1, and the second pick
// runs only with two or more guides of distinct ids, so it still has one to count.
std::shared_ptr<const Guide> GuideManager::draw(const GuideList& candidates, int32_t previousId)
{
    // Weights are unsigned (a negative probability weighs very much); the total is kept in 64 bits so
    // that it cannot wrap round into a draw that no candidate owns.
    const auto weight
        = [](const Guide& guide) { return std::max<uint64_t>(static_cast<uint32_t>(guide.probability), 1); };
    const auto pick = [&](std::optional<int32_t> skippedId) {
        const auto counted = [&](const Guide& guide) { return guide.id == skippedId ? 0 : weight(guide); };
        uint64_t total = 0;
        for (const auto& guide : candidates) {
            total += counted(*guide);
        }
        // Each guide owns as many values of r as it weighs. With weights 1 and 3, r = 0 picks the
        // first and 1 to 3 the second. A skipped guide adds 0, so running cannot first pass r
        // there.
        const uint64_t r = std::uniform_int_distribution<uint64_t>(0, total - 1)(m_engine);
        uint64_t running = 0;
        for (const auto& guide : candidates) {
            running += counted(*guide);
            if (running > r) {
                return guide;
            }
        }
        return candidates.back(); // not reached: the last counted guide's running total is the total
    };
    const auto chosen = pick(std::nullopt);
    if (candidates.size() == 1 || chosen->id != previousId) {
        return chosen;
    }
    // Drawing among the others gives the odds of drawing again until another comes up, in one step
    // instead of a number of steps that a heavy previous guide leaves unbounded.
    return pick(previousId);
}

void GuideManager::count(const Guide& guide)
{
    framework::Option& option = m_client.getRixOption();
    option.addGuideRecord(guide.id);
    option.addGuideGroupRecord(static_cast<uint32_t>(guide.groupId));
}

std::shared_ptr<const Guide> GuideManager::pickGuide(int32_t previousId, int32_t wantedId)
{
    std::shared_ptr<const Guide> chosen;
    // A wanted id bypasses conditions, priority and once codes, but is still counted below. An id
    // that is not in the table falls through to the draw.
    if (wantedId != 0) {
        if (const auto found = m_set->find(wantedId); found != m_set->end()) {
            chosen = found->second;
        }
    }
    if (!chosen) {
        const auto candidates = collectCandidates();
        if (candidates->empty()) {
            return nullptr;
        }
        chosen = draw(*candidates, previousId);
    }
    count(*chosen);
    return chosen;
}

} // namespace kren::client
