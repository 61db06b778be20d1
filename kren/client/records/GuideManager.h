#pragma once
// The mascot's guide lines on the home screen: the rows of the guide table, the choice of the lines
// whose conditions hold for the player's last game, and a draw among those of the highest priority,
// weighted by each line's probability and avoiding the line shown last. Every line handed out is
// counted in the settings, so that lines marked for showing once are not shown again: a line's count
// is saved with the settings and outlives the program, a group's count lasts the run (the settings
// keep group counts in memory only). Scene changes clear neither.
//
// The situation codes name a screen. The home screen is the one that asks, so there they are read
// against the screen the player came from: "title" holds after the title screen, "battle" after a
// battle whose record was kept (client flag 0x100 clear). Any other screen asking reads its own kind.
//
// Threads: frame thread only (the client's area-settings load and the home screen's requests).

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace kren::client {

class Client;

// One row of the guide table.
struct Guide {
    int32_t id = 0;
    int32_t situation = 0; // screen code
    int32_t areaType = 0; // area code of the last game
    int32_t battleResult = 0; // placing code of the last game
    int64_t battleDuration = 0; // seconds (the table holds minutes)
    int32_t battleDurationCond = 0; // comparison code
    int64_t battleInterval = 0; // seconds since the last game's end (minutes in the table)
    int32_t battleIntervalCond = 0; // comparison code
    // (achievement id, status code), only the pairs that set a condition.
    std::vector<std::pair<int32_t, int32_t>> achievements;
    int32_t priority = 0;
    int32_t probability = 0; // draw weight; below 1 weighs 1
    int32_t groupId = 0;
    int32_t once = 0; // once code
    int32_t emotion = 0; // the mascot's expression
    std::string text;
};

// Guides by id.
using GuideSet = std::map<int32_t, std::shared_ptr<const Guide>>;
// Guides by priority, highest first, then by id.
using GuideList = std::vector<std::shared_ptr<const Guide>>;

class GuideManager {
public:
    // The code that sets no condition wherever a code is expected.
    static constexpr int32_t kAnyCode = 259375487;

    // Situation codes.
    static constexpr int32_t kSituationNever = 411137662;
    static constexpr int32_t kSituationTitle = 206111098;
    static constexpr int32_t kSituationBattle = 1122003063;

    // Area codes of the last game.
    static constexpr int32_t kArea0 = 143693353;
    static constexpr int32_t kArea1 = 1671328605;
    static constexpr int32_t kArea2 = 768892407;
    static constexpr int32_t kArea3 = 558742336;
    static constexpr int32_t kArea4 = 1442199813;
    static constexpr int32_t kArea5 = 1187785561;
    static constexpr int32_t kArea6 = 243505181;
    static constexpr int32_t kArea4Or5 = 411137662;
    static constexpr int32_t kArea3To5 = 1767543953;

    // Placing codes of the last game.
    static constexpr int32_t kResultTop = 1995353149;
    static constexpr int32_t kResultLast = 1666261697;
    static constexpr int32_t kResultMiddle = 1341744524;

    // Comparisons of a measured duration or interval with the row's limit.
    static constexpr int32_t kNotEqual = 135791974;
    static constexpr int32_t kGreater = 862625501;
    static constexpr int32_t kLessOrEqual = 976119780;
    static constexpr int32_t kLess = 1352550166;
    static constexpr int32_t kGreaterOrEqual = 1507507759;
    static constexpr int32_t kEqual = 1899366608;

    // Achievement status codes.
    static constexpr int32_t kNotAchieved = 1613909634;
    static constexpr int32_t kAchieved = 353148295;

    // Once codes.
    static constexpr int32_t kOncePerGroup = 1254047188;
    static constexpr int32_t kOncePerGuide = 1797194516;

    // Scene kinds the situations name.
    static constexpr uint32_t kTitleSightKind = 908416692;
    static constexpr uint32_t kHomeSightKind = 1441314784;
    static constexpr uint32_t kBattleSightKind = 1049029527;

    // The table's query, exactly as the game reads it.
    static constexpr const char* kQuery
        = "select id, situation, areatype, battleresult, battleduration, battledurationcond, "
          "battleinterval, battleintervalcond, achievementid01, achievementstatus01, achievementid02, "
          "achievementstatus02, achievementid03, achievementstatus03, achievementid04, "
          "achievementstatus04, achievementid05, achievementstatus05, achievementid06, "
          "achievementstatus06, achievementid07, achievementstatus07, achievementid08, "
          "achievementstatus08, achievementid09, achievementstatus09, achievementid10, "
          "achievementstatus10, priority, probability, groupid, once, emotion, text from guide";

    // `client` outlives the manager. The generator is seeded from the system's random source.
    explicit GuideManager(Client& client);
    GuideManager(Client& client, std::mt19937 engine);

    // Replaces the guides with the rows of the guide table below the data root (the first row of an
    // id wins). A missing or unreadable table leaves no guides and is reported on standard error;
    // a missing file is never created.
    void loadGuideDatabase();
    // The same from a table file at a full path; false when it could not be read.
    bool loadGuideDatabase(const std::string& path);

    // The guides whose conditions hold now, of the highest priority among them, in list order.
    std::shared_ptr<GuideList> collectCandidates();
    // The guide `wantedId` names when there is one (0 names none), whatever its conditions; otherwise
    // a weighted draw among the candidates that avoids `previousId` unless it is the only one. Empty
    // when there is nothing to show. The guide returned is counted in the settings.
    std::shared_ptr<const Guide> pickGuide(int32_t previousId, int32_t wantedId);
    // Replaces the generator the draws take their numbers from (tests give a seeded one).
    void setEngine(std::mt19937 engine) { m_engine = std::move(engine); }

    std::shared_ptr<const GuideSet> guides() const { return m_set; }
    std::shared_ptr<const GuideList> sortedGuides() const { return m_list; }

private:
    bool holds(const Guide& guide) const;
    bool situationHolds(int32_t situation) const;
    std::shared_ptr<const Guide> draw(const GuideList& candidates, int32_t previousId);
    void count(const Guide& guide);

    Client& m_client; // back reference; owns this manager
    std::shared_ptr<const GuideSet> m_set;
    std::shared_ptr<const GuideList> m_list;
    std::mt19937 m_engine;
};

} // namespace kren::client
