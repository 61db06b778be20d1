/*
 * Runs the panel shown after a hand or a game: the constructor opens the group for its kind, and
 * showWin, addPointRow or addFinalRow then fill it. update advances whatever runs on time: the
 * row-by-row presentation, the switch between two scores, the polling of user status and the count
 * of level points. That count starts with a FinishGameEvent and lives in LevelProgress, which
 * reaches the panel only through the LevelDisplay interface. The bits in m_flags are shared by
 * these parts, above all the one for the minimised panel, which also silences sounds. Clicks
 * mostly act after a short delay through later, which drops the action if the panel is gone by
 * then. The destructor detaches the portraits and closes the groups that are still open.
 */
#include "kren/battle/Result.h"

#include "engine/cluster/ClusterManager.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/level/LevelCluster.h"
#include "engine/level/LevelGroup.h"
#include "engine/model/MeshObject.h"
#include "engine/render/Renderable.h"
#include "kren/battle/AgariHand.h"
#include "kren/battle/BattleUiHost.h"
#include "kren/battle/Player.h"
#include "kren/battle/ResultLevel.h"
#include "kren/client/records/PlayerLevelStore.h"
#include "kren/client/records/UserInfo.h"
#include "kren/client/session/Client.h"
#include "kren/cluster/LevelIcon.h"
#include "kren/cluster/ScrollMeshObject.h"
#include "kren/event/Event.h"
#include "kren/event/FinishGameEvent.h"
#include "kren/event/OnlineUserEvent.h"
#include "kren/framework/AreaInfo.h"
#include "kren/framework/Context.h"
#include "kren/sight/Sight.h"
#include "kren/sound/SoundObject.h"
#include "kren/sound/SoundPlayer.h"
#include "kren/text/LargeNumber.h"
#include "kren/text/Markup.h"
#include "kren/ui/UiLevel.h"
#include "tov/Command.h"
#include "tov/FormatTime.h"
#include "tov/mj/Game.h"
#include "tov/mj/SeatCode.h"
#include "tov/mj/Tile.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <limits>

namespace kren::battle {

namespace {

constexpr std::uint32_t winGroup = 59538644;
constexpr std::uint32_t tableGroup = 1108590160;
constexpr std::uint32_t titleId = 206111098;
// The same number as winGroup, but looked up with findObject inside the group, not with findGroup.
constexpr std::uint32_t headerId = 59538644;
constexpr std::uint32_t shopButtonId = 383603518;
constexpr std::uint32_t recordButtonId = 493612438;
constexpr std::uint32_t suppressibleGroup = 1570209197;
constexpr std::uint32_t levelGroupId = 1540084136;
constexpr std::uint32_t progressObjectId = 1033221378;
constexpr std::uint32_t bannerObjectId = 1638967759;
constexpr std::uint32_t levelIconNode = 203289796;
constexpr std::uint32_t yakuListId = 253610129;
constexpr std::uint32_t yakuListMesh = 0x3c6e41c0;
constexpr std::uint32_t yakuRowModel = 706870689;
// Indexed by slot: slots 0 to 2 are the seats following the local one and slot 3 is the local seat
// itself.
constexpr std::array<std::uint32_t, 4> frameIds { 92936761, 478366595, 1803844373, 1977675446 };
// Filled in the order in which rows are added; the array size is also the limit on the number of
// rows in makeRow.
constexpr std::array<std::uint32_t, 4> rowAnchors { 512814485, 127515695, 1889438905, 1861884186 };

constexpr std::uint32_t clipSuppressed = 1488625368;
constexpr std::uint32_t clipRestored = 115629319;

constexpr double alternationSeconds = 3.0;
constexpr double statusSeconds = 10.0;
constexpr double clickDelaySeconds = 0.2;
// While the last table still counts the player as seated the next game is asked for again every
// 0.1 s; after 30 s of such answers the player gets the input back rather than a screen that never answers.
constexpr double alreadyPlayingRetrySeconds = 0.1;
constexpr std::int32_t alreadyPlayingRetries = 300;
constexpr std::uint32_t clipHighlight = 2053407212;
constexpr std::uint32_t clipHighlightEnd = 981010330;
constexpr std::uint32_t clipButtonPressed = 445355395;
constexpr std::uint32_t clipRowPressed = 1197827744;
constexpr std::uint32_t soundClick = 1983809271;
constexpr std::uint32_t followButtonModel = 360433722;
constexpr std::uint32_t followAnchor = 961362739;
constexpr std::uint32_t followCounterId = 1064350213;
constexpr std::uint32_t nextGameModel = 871417104;
constexpr std::uint32_t nextGameAnchor = 871417104;
constexpr std::uint32_t commandYes = 31;
constexpr std::int32_t nextGamePrice = 2;
constexpr std::uint32_t dialogTooFewStones = 1826819528;
constexpr std::uint32_t dialogFollowFull = 1915710230;
constexpr std::uint32_t dialogFollowFailed = 763237348;
// Pause before the count of level points starts to move.
constexpr double levelWaitSeconds = 1.5;

// The one yaku name that addYakuRow draws in its own colour.
const std::string& markedName()
{
    static const std::string name = "八八一和了";
    return name;
}

// Empty text, a sign or a separator gives false, so headerText then shows the text as it came
// instead of making a number of it.
bool isDigitsOnly(std::string_view text)
{
    return !text.empty()
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Hides or shows a whole object; a null object is accepted. The cast selects the one-argument
// setHidden of Renderable, while the calls on rows and the counter take an element id.
void suppress(const Result::Object& object, bool value)
{
    if (object) {
        static_cast<zek::render::Renderable&>(*object).setHidden(value);
    }
}

} // namespace

// --- the level count

std::int32_t Result::MasterLevelTable::rewardAmount(std::int32_t level) const
{
    // A missing table or record counts as 0, so the bounds built from it stay defined.
    const auto record = m_master != nullptr ? m_master->find(level) : nullptr;
    return record ? record->getRewardAmount() : 0;
}

bool Result::MasterLevelTable::isMaxLevel(std::int32_t level) const
{
    // Without a loaded table no level counts as the top one, and the count may go on to the next
    // level.
    return m_master != nullptr && m_master->isLoaded() && level >= m_master->getTopLevel();
}

// A level spans from the amount of the level before it to its own. With 100 for level 21 and 300
// for level 22, level 22 runs from 100 to 300, while level 21 starts at 0. Without a table both
// bounds are 0.
void Result::LevelCursor::setLevel(std::int32_t value, const LevelTable* master)
{
    level = value;
    lower = level == 21 ? 0 : (master != nullptr ? master->rewardAmount(level - 1) : 0);
    upper = master != nullptr ? master->rewardAmount(level) : 0;
}

void Result::LevelProgress::prepare(const event::FinishGameEvent& event, bool areaShowsProgress,
    const client::UserInfo* own, const LevelTable* table)
{
    *this = LevelProgress();
    // Set before the checks below, so the arrival of the event is recorded even when there is no
    // count to show.
    finishReceived = true;
    // With applies left unset, update does not advance the count and showLevelChange does nothing.
    if (!areaShowsProgress || own == nullptr || !cluster::isOrdinaryAccountKind(own->type)) {
        return;
    }
    const auto entry = event.results.find(own->pid);
    // The entry's values: level before and after, level points before and after.
    if (entry == event.results.end() || entry->second.values[0] <= 20) {
        // Level 20 and below get no count; level 21 is the lowest one the cursor can stand on when
        // it falls.
        return;
    }
    // The count steps one point at a time from before to after, so the two must be a 32-bit distance
    // apart.
    const std::int64_t change = std::int64_t { entry->second.values[3] } - entry->second.values[2];
    // From -2000000000 to 2000000000 the change is 4000000000, more than the 32-bit remaining
    // could hold, so such an entry is logged and dropped.
    if (change < std::numeric_limits<std::int32_t>::min()
        || change > std::numeric_limits<std::int32_t>::max()) {
        std::fprintf(stderr, "%s WARN | level progress out of range ignored: level %d, points %d to %d\n",
            tov::formatTime("%F %T").c_str(), entry->second.values[0], entry->second.values[2],
            entry->second.values[3]);
        return;
    }
    master = table;
    applies = true;
    accountKind = own->type;
    levelBefore = entry->second.values[0];
    levelAfter = entry->second.values[1];
    pointsBefore = entry->second.values[2];
    pointsAfter = entry->second.values[3];
    cursor.state = 1;
    cursor.setLevel(levelBefore, master);
    counter = pointsBefore;
    // Signed: negative when points are lost. The check above guarantees that the difference fits.
    remaining = pointsAfter - pointsBefore;
}

// State 1 leads straight to 2, which waits 1.5 s; 3 counts point by point, 4 waits for the banner,
// 5 shows the final values and 6 rests. The update that enters a state does not yet run it.
void Result::LevelProgress::advance(double elapsed, LevelDisplay& display)
{
    const auto enter = [this](std::int32_t state) {
        cursor.state = state;
        timer = 0.0;
    };
    switch (cursor.state) {
    case 1:
        enter(2);
        break;
    case 2:
        timer += elapsed;
        if (timer >= levelWaitSeconds) {
            enter(3);
        }
        break;
    case 3:
        timer += elapsed;
        if (timer >= interval) {
            // The time beyond the interval is carried over to the next step. One call moves at
            // most one point, however long the frame was.
            timer -= interval;
            // Each step shortens the wait by 0.05 s down to 0.1 s, so long counts speed up.
            interval = std::max(interval - 0.05, 0.1);
            if (pointsBefore < pointsAfter) {
                ++counter;
                --remaining;
                // Reaching the upper bound already belongs to the next level. The top level has
                // none, so the counter runs on there, and the limit on the number keeps level + 1
                // from overflowing.
                if (counter == cursor.upper && cursor.level < std::numeric_limits<std::int32_t>::max()
                    && !(master != nullptr && master->isMaxLevel(cursor.level))) {
                    cursor.setLevel(cursor.level + 1, master);
                    display.showLevelChange(false);
                }
            } else if (pointsAfter < pointsBefore) {
                --counter;
                ++remaining;
                // Standing exactly on the lower bound still belongs to this level: with a lower
                // bound of 100 the level drops at 99. Level 21 is not left downwards.
                if (counter < cursor.lower && cursor.level != 21) {
                    cursor.setLevel(cursor.level - 1, master);
                    display.showLevelChange(false);
                }
            }
            display.showLevelProgress(false);
            if (!display.isSuppressed() && pointsBefore != pointsAfter) {
                display.playSound(soundLevelStep);
            }
        }
        // Tested outside the interval, so unchanged points leave this state on its first update
        // without waiting for a step.
        if (remaining == 0) {
            enter(4);
        }
        break;
    case 4:
        // A banner started by the last step finishes its entrance before the final display
        // replaces it.
        if (!display.isBannerEntering()) {
            enter(5);
        }
        break;
    case 5:
        // Sets the event's own end values, so a skipped count, or one whose table disagrees with
        // the event, ends on the same figures.
        cursor.setLevel(levelAfter, master);
        counter = pointsAfter;
        remaining = 0;
        display.showLevelProgress(true);
        if (levelAfter != levelBefore) {
            // Both drawing calls come after the cursor is set, because they read level and bounds
            // from it.
            display.showLevelChange(true);
        }
        display.closeLevelSkip();
        // State 6 has no case above, so later updates change nothing.
        enter(6);
        break;
    default:
        break;
    }
}

// Only moves the state; the next advance writes the final values. False means the end was already
// reached or due, and onClick then plays no sound.
bool Result::LevelProgress::skip()
{
    if (cursor.state >= 5) {
        return false;
    }
    cursor.state = 5;
    timer = 0.0;
    return true;
}

// Shows what is still to be counted, not the total change, so the number shrinks to 0 during the
// count.
std::string Result::LevelProgress::changeText() const
{
    if (pointsBefore < pointsAfter) {
        return "+" + std::to_string(remaining);
    }
    if (pointsBefore == pointsAfter) {
        return "±0";
    }
    // A loss from 500 to 480 starts at -20 and brings its own sign; at the end the remaining 0 has
    // none, so the minus is added to give -0.
    return remaining < 0 ? std::to_string(remaining) : "-" + std::to_string(remaining);
}

// The panel's side of the level count.
class Result::Display : public LevelDisplay {
public:
    explicit Display(Result& result)
        : m_result(result)
    {
    }
    void showLevelProgress(bool final) override { m_result.showLevelProgress(final); }
    void showLevelChange(bool final) override { m_result.showLevelChange(final); }
    void closeLevelSkip() override
    {
        // m_uiLevel is not null here: update builds a Display only after levelGroup has returned
        // an open group, which needs the level.
        if (const auto group = m_result.m_uiLevel->uiLevel().findLevelCluster(levelSkipId)) {
            group->close();
        }
    }
    bool isBannerEntering() const override
    {
        const auto group = m_result.levelGroup();
        const Object banner = group ? group->findObject(bannerObjectId) : nullptr;
        // Visible and not yet at its resting clip. A missing or invisible banner gives false, so a
        // count without a level change is not held up.
        return banner && banner->isVisible() && banner->currentAnimationId() != ResultLevel::clipShown;
    }
    bool isSuppressed() const override { return (m_result.m_flags & suppressedFlag) != 0; }
    void playSound(std::uint32_t soundId) override { m_result.playSound(soundId); }

private:
    // A plain reference is enough, since update creates the Display on its stack for a single
    // advance.
    Result& m_result;
};

// --- texts

std::optional<std::int32_t> Result::readInteger(std::string_view text)
{
    // from_chars does not accept a leading plus, so one is removed first: +3 reads as 3.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
    }
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be a number in the 32-bit range; 3a, a trailing space, a lone plus or
    // too many digits all give no value.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Adds up the counts of a win line, whose names stand at arguments 3, 5, 7 and so on, each
// followed by its count. A count that cannot be read adds 0.
std::int32_t Result::totalHan(const tov::Command& command)
{
    // Each count fits 32 bits, so the 64-bit sum of any line's counts cannot overflow.
    std::int64_t total = 0;
    for (std::size_t i = 3; i < command.argCount(); i += 2) {
        total += readInteger(command.getArg(i + 1)).value_or(0);
    }
    constexpr std::int64_t low = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t high = std::numeric_limits<std::int32_t>::max();
    if (total < low || total > high) {
        std::fprintf(stderr, "%s WARN | win line han total out of range: %lld\n",
            tov::formatTime("%F %T").c_str(), static_cast<long long>(total));
    }
    // Out of range totals are logged above and then held at the nearest 32-bit limit.
    return static_cast<std::int32_t>(std::clamp(total, low, high));
}

std::string Result::headerText(
    std::int32_t fu, std::int32_t totalHan, const std::string& points, const TextLookup& text)
{
    // Without fu the header names the total alone: 1, 2 and 3 have texts of their own, other
    // totals show the number followed by a common text. The points are left out in this form.
    if (fu < 1) {
        switch (totalHan) {
        case 1:
            return text(1650613126);
        case 2:
            return text(625858359);
        case 3:
            return text(1380640673);
        default:
            return std::to_string(totalHan) + text(1278112258);
        }
    }
    // Only plain digits are grouped as a large number; anything else is shown unchanged.
    const std::string shownPoints
        = isDigitsOnly(points) ? text::formatLargeNumber(tov::Bignum(points)) : points;
    // With fu 30, a total of 4 and points of 7700 the line holds 30, then 4, each followed by its
    // unit text, then the formatted points.
    return std::to_string(fu) + text(2031321127) + " " + std::to_string(totalHan) + text(1109778350) + " "
        + shownPoints;
}

// With fu 0 the column stays empty, and only the name of the yaku is shown in its row.
std::string Result::hanText(std::int32_t han, std::int32_t fu, const TextLookup& text)
{
    return fu != 0 ? std::to_string(han) + text(1109778350) : std::string();
}

// Gives the score in thousands with one decimal, and the element whose style suits the sign. 25300
// has the whole part 25 and, from 253 % 10, the decimal 3.
std::pair<std::string, std::uint32_t> Result::finalPointsText(const tov::Bignum& finalPoints)
{
    const tov::Bignum zero;
    const tov::Bignum integerPart = finalPoints / tov::Bignum(1000);
    // The absolute value keeps a minus sign out of the decimal digit; the sign is written once, at
    // the front.
    const tov::Bignum decimal = ((finalPoints / tov::Bignum(100)) % tov::Bignum(10)).abs();
    std::string sign = "±";
    std::uint32_t element = finalZero;
    // Taken from the full value rather than the whole part: -300 has no whole thousands but still
    // needs its minus.
    if (finalPoints > zero) {
        sign = "+";
        element = finalPositive;
    } else if (finalPoints < zero) {
        sign = "-";
        element = finalNegative;
    }
    return { sign + text::formatLargeNumber(integerPart.abs()) + "<." + decimal.toString() + " p>", element };
}

// Picks one of three elements by sign. Without a final score the points are a change and a gain
// gets a plus; with one they are a total and get a unit suffix instead.
std::pair<std::string, std::uint32_t> Result::pointsText(const tov::Bignum& points, bool withFinal)
{
    const tov::Bignum zero;
    std::string text = text::formatLargeNumber(points);
    std::uint32_t element = pointsZero;
    if (points > zero) {
        element = pointsPositive;
        if (!withFinal) {
            text = "+" + text;
        }
    } else if (points < zero) {
        element = pointsNegative;
    }
    if (withFinal) {
        text += "< G>";
    }
    return { text, element };
}

// --- the panel

Result::Result(ResultLevel* uiLevel, std::int32_t kind)
    : framework::ComponentNode(
        uiLevel != nullptr ? std::weak_ptr<sight::Sight>(uiLevel->getOwner()) : std::weak_ptr<sight::Sight>())
    , m_uiLevel(uiLevel)
    , m_kind(kind)
{
    // Any other kind gives 0 and leaves m_group empty; the methods that fill the panel then add no
    // rows.
    const std::uint32_t groupId
        = kind == kindWin ? winGroup : (kind == kindDraw || kind == kindGameEnd ? tableGroup : 0);
    if (m_uiLevel != nullptr && groupId != 0) {
        m_group = m_uiLevel->uiLevel().findGroup(groupId);
    }
    if (m_group) {
        m_group->open();
        m_title = m_group->findObject(titleId);
        if (m_title) {
            const std::uint32_t titleText
                = kind == kindWin ? 1134244490 : (kind == kindDraw ? 176133064 : 766556460);
            m_title->setText(getText(titleText), 0);
            // Records that the entrance clip is expected, which update compares with the clip the
            // title is really playing.
            m_titleState = ResultLevel::clipAppear;
        }
        m_toggleButton = m_group->findObject(toggleButtonId);
        if (m_toggleButton) {
            m_toggleButton->setText(getText(300173456), 449907926);
            m_toggleButton->setVisible(449907926, true);
            m_toggleButton->setVisible(560441897, false);
        }
        // Both stay out of sight until onUserRefreshed reports the player's own data.
        for (const std::uint32_t id : { shopButtonId, recordButtonId }) {
            if (const Object button = m_group->findObject(id)) {
                button->setVisible(false);
            }
        }
        const std::shared_ptr<BattleUiHost> owner = m_uiLevel->lockedHost();
        const std::int32_t slots = kind == kindGameEnd ? 4 : 3;
        for (std::int32_t slot = 0; owner && slot < slots; ++slot) {
            // With local seat 1 the slots 0, 1 and 2 stand for seats 2, 3 and 0. Only the end of a
            // game uses slot 3, the local seat.
            const std::int32_t seat = (owner->localSeat() + slot + 1) % 4;
            const Object frame = m_group->findObject(frameIds[static_cast<std::size_t>(slot)]);
            const std::shared_ptr<Player> player = owner->getPlayer(seat);
            if (frame && player) {
                player->attachPortrait(frame);
                // Remembered by seat, so that unbindPictureFrames can detach this very frame from
                // the same player.
                m_pictureFrames[seat] = frame;
            }
        }
        if (kind == kindGameEnd) {
            // A step of 0 or more starts runPresentation in update.
            m_step = 0;
            m_stepTimer = 0.0;
            m_statusTimer = 10.0;
        }
        // Undone in the destructor under the same condition, that there is a group.
        m_uiLevel->setResultMode(true);
    }
    playSound(soundMade);
}

Result::~Result()
{
    if (m_uiLevel != nullptr && m_group) {
        m_uiLevel->setResultMode(false);
    }
    // Portraits are detached before the group closes, so the players stop drawing into its frames.
    unbindPictureFrames();
    if (m_group) {
        m_group->close();
    }
    for (const auto& row : m_rows) {
        if (row->row) {
            row->row->playAnimation(ResultLevel::clipDisappear);
        }
        if (row->followButton) {
            const std::uint32_t current = row->followButton->currentAnimationId();
            // A button that has gone or is already leaving is not animated a second time.
            if (current != ResultLevel::clipGone && current != ResultLevel::clipDisappear) {
                row->followButton->playAnimation(ResultLevel::clipDisappear);
            }
        }
    }
    // A minimised panel closes without the sound.
    if ((m_flags & suppressedFlag) == 0) {
        playSound(soundClosed);
    }
    if (const auto group = levelGroup(); group && group->isOpen()) {
        group->close();
    }
    // A count cut short leaves its skip area open otherwise, over a table that goes on.
    if (const auto skip = m_uiLevel != nullptr ? m_uiLevel->uiLevel().findLevelCluster(levelSkipId) : nullptr;
        skip && skip->isOpen()) {
        skip->close();
    }
}

// Gives empty text without a level, so callers can build their texts unconditionally.
std::string Result::getText(std::uint32_t id) const
{
    return m_uiLevel != nullptr ? m_uiLevel->uiLevel().getText(id) : std::string();
}

void Result::playSound(std::uint32_t id)
{
    if (m_uiLevel != nullptr) {
        m_uiLevel->playEffect(id);
    }
}

// Looked up at each call instead of being stored; the result may be null and callers check it.
std::shared_ptr<zek::level::LevelGroup> Result::levelGroup() const
{
    return m_uiLevel != nullptr ? m_uiLevel->uiLevel().findGroup(levelGroupId) : nullptr;
}

// Reads one win line: argument 0 is the seat code, 1 the points, 2 the fu, and name and count
// pairs follow from 3.
void Result::showWin(const tov::Command& command)
{
    const TextLookup text = [this](std::uint32_t id) { return getText(id); };
    // A malformed count reads as 0 rather than ending the program.
    const std::int32_t fu = readInteger(command.getArg(2)).value_or(0);
    // Passed by reference through addYakuRow, which moves it down after each row it really adds.
    float rowY = 0.0f;
    for (std::size_t i = 3; i < command.argCount(); i += 2) {
        const std::int32_t han = readInteger(command.getArg(i + 1)).value_or(0);
        if (m_group) {
            addYakuRow(command.getArg(i), hanText(han, fu, text), rowY);
        }
    }
    if (m_group) {
        if (const Object header = m_group->findObject(headerId)) {
            header->setText(headerText(fu, totalHan(command), command.getArg(1), text), 0);
        }
    }
    const std::shared_ptr<sight::Sight> ownerSight = m_uiLevel != nullptr ? m_uiLevel->getOwner() : nullptr;
    const std::shared_ptr<BattleUiHost> owner = m_uiLevel != nullptr ? m_uiLevel->lockedHost() : nullptr;
    const int seat = tov::mj::seatFromCode(command.getArg(0));
    // A negative seat or a missing host gives no winner, and the hand is then not shown.
    const std::shared_ptr<Player> winner = owner && seat >= 0 ? owner->getPlayer(seat) : nullptr;
    if (winner) {
        const std::string& ron = command.get("ron");
        // An empty entry leaves the tile null, and the hand is built without one.
        const tov::mj::Tile* ronTile = ron.empty() ? nullptr : tov::mj::parseTile(ron);
        m_agariHand = std::make_shared<AgariHand>(ownerSight, winner, ronTile);
        addChild(m_agariHand);
    }
}

// Each missing part, be it the group, the list or the manager, ends the call before rowY changes,
// so a row that could not be made leaves no gap.
void Result::addYakuRow(const std::string& name, const std::string& han, float& rowY)
{
    const Object listObject = m_group ? m_group->findObject(yakuListId) : nullptr;
    const auto list = listObject
        ? std::dynamic_pointer_cast<cluster::ScrollMeshObject>(listObject->findMeshObject(yakuListMesh, 0))
        : nullptr;
    const auto manager = m_uiLevel != nullptr ? m_uiLevel->uiLevel().getClusterManager() : nullptr;
    const Object row = list && manager ? manager->createObject(yakuRowModel) : nullptr;
    if (!row) {
        return;
    }
    row->setText(name, 1080022534);
    row->setText(han, 123659972);
    if (name == markedName() && row->meshObjectCount() > 0) {
        row->getMeshObject(0)->setColor({ 1.0f, 0.788f, 0.054f, 1.0f });
    }
    // Rows run down from the top edge, 36 apart with the centre 18 below the edge: a view 200 high
    // puts the first at 182 and the next at 146.
    const float y = list->getViewSize().y - rowY - 18.0f;
    row->locator().setPosition({ 128.0f, y, 0.0f });
    list->addItem(row);
    // The list draws it, not the manager.
    row->detach();
    // Becomes negative once the rows are taller than the view. At height 100 the third row stands
    // at 10, giving -8: three rows need 108.
    list->scrollMin = { 0.0f, std::min(y - 18.0f, 0.0f) };
    rowY += 36.0f;
}

void Result::addPointRow(const std::shared_ptr<Player>& player, const tov::Bignum& change)
{
    // A null player gets an empty label and is then refused by makeRow, so no row appears.
    addPlayerRow(player, player ? player->seatWindLabel() : std::string(), false, change, tov::Bignum());
}

void Result::addFinalRow(const std::shared_ptr<Player>& player, const std::string& rankText,
    const tov::Bignum& points, const tov::Bignum& finalPoints)
{
    addPlayerRow(player, rankText, true, points, finalPoints);
}

// Returns null, and leaves m_rows as it was, if the player, an anchor or the model is missing or
// four rows exist.
std::shared_ptr<Result::PlayerObject> Result::makeRow(const std::shared_ptr<Player>& player)
{
    if (!m_group || !player || m_rows.size() >= rowAnchors.size() || m_uiLevel == nullptr) {
        return nullptr;
    }
    // The anchor follows from the rows already present, so the order of the calls decides the
    // places on the panel.
    const auto anchor = m_group->findNode(0, rowAnchors[m_rows.size()]);
    const auto manager = m_uiLevel->uiLevel().getClusterManager();
    if (!anchor || !manager) {
        return nullptr;
    }
    const Object row = manager->createObject(player->isLocal() ? 276145757 : 77249590);
    if (!row) {
        return nullptr;
    }
    row->locator().setMatrix(anchor->worldMatrix());
    auto made = std::make_shared<PlayerObject>();
    made->row = row;
    // The row keeps user id and seat rather than the player, which later steps look up again
    // through the host.
    made->userId = player->userId();
    made->seat = player->seat();
    row->setVisible(122303138, m_kind == kindGameEnd);
    row->setVisible(482997883, m_kind != kindGameEnd);
    if (m_kind == kindGameEnd) {
        updateUserMarks(*made);
        const auto place = anchor->findNode(0, followAnchor);
        if (const Object button = place ? manager->createObject(followButtonModel) : nullptr) {
            button->locator().setMatrix(place->worldMatrix());
            button->setText(getText(98142865), 0);
            button->playAnimation(ResultLevel::clipGone);
            // Created gone and hidden; updateFollowControls brings it in once it is known whom the
            // player follows.
            suppress(button, true);
            made->followButton = button;
        }
    }
    // Added only when complete, so a failed attempt does not use up an anchor.
    m_rows.push_back(made);
    return made;
}

void Result::addPlayerRow(const std::shared_ptr<Player>& player, const std::string& rankText, bool withFinal,
    const tov::Bignum& points, const tov::Bignum& finalPoints)
{
    const std::shared_ptr<PlayerObject> made = makeRow(player);
    if (!made) {
        return;
    }
    const Object& row = made->row;
    row->setText(rankText, 961815610);
    // Texts here can carry markup in angle brackets, so the name is escaped to be shown literally.
    row->setText(text::htmlEscape(player->name()), 1182535362);
    cluster::setPlayerLevelIcon(row.get(), levelIconNode, player->accountKind(), player->level(), false);
    // Two switches work together: hidden masks the elements that do not match the sign, while
    // visibility is what update flips between the points and the final score. An element shows
    // only when both allow it.
    for (const std::uint32_t id :
        { pointsPositive, pointsNegative, pointsZero, finalPositive, finalNegative, finalZero }) {
        row->setHidden(id, true);
    }
    for (const std::uint32_t id : { pointsPositive, pointsNegative, pointsZero }) {
        row->setVisible(id, true);
    }
    for (const std::uint32_t id : { finalPositive, finalNegative, finalZero }) {
        row->setVisible(id, false);
    }
    // Each new row restarts the alternation, so all rows begin with the points and switch
    // together.
    m_flags &= ~(alternatingFlag | phaseFlag);
    m_alternationTimer = 0.0;
    const auto [shown, element] = pointsText(points, withFinal);
    row->setText(shown, element);
    row->setHidden(element, false);
    if (withFinal) {
        const auto [finalShown, finalElement] = finalPointsText(finalPoints);
        row->setText(finalShown, finalElement);
        row->setHidden(finalElement, false);
        m_flags |= alternatingFlag;
        m_alternationTimer = alternationSeconds;
    }
    row->playAnimation(ResultLevel::clipAppear);
}

// Needs the host to find the players; if it is gone only the list is cleared. The cleared list
// makes a second call do nothing.
void Result::unbindPictureFrames()
{
    const std::shared_ptr<BattleUiHost> owner = m_uiLevel != nullptr ? m_uiLevel->lockedHost() : nullptr;
    for (const auto& [seat, frame] : m_pictureFrames) {
        if (const std::shared_ptr<Player> player = owner ? owner->getPlayer(seat) : nullptr) {
            player->detachPortrait(frame);
        }
    }
    m_pictureFrames.clear();
}

void Result::onUpdate(std::shared_ptr<zek::framework::Context> context)
{
    // Without a context no time passes, but checks that do not depend on time still run.
    update(context ? context->frameTime().seconds() : 0.0);
}

void Result::update(double elapsed)
{
    // m_step turns negative after the last step, which ends the presentation.
    if (m_step >= 0) {
        runPresentation(elapsed);
    }
    if ((m_kind == kindWin || m_kind == kindDraw) && !m_titleWatched) {
        // Without a title to watch the scores are released at once, so they never stay frozen.
        const std::uint32_t current = m_title ? m_title->currentAnimationId() : 0;
        // True as soon as the title plays something other than its entrance, or when there is
        // none. m_titleWatched then keeps the host's between-hands state from being cleared again
        // later.
        if (m_titleState != ResultLevel::clipAppear || current != ResultLevel::clipAppear) {
            m_titleWatched = true;
            m_titleState = m_title ? current : 0;
            if (const std::shared_ptr<BattleUiHost> owner
                = m_uiLevel != nullptr ? m_uiLevel->lockedHost() : nullptr) {
                owner->clearBetweenHands();
            }
        }
    }
    if ((m_flags & alternatingFlag) != 0) {
        m_alternationTimer -= elapsed;
        if (m_alternationTimer <= 0.0) {
            // Flipping one bit swaps both sets of elements on every row; the hidden ones stay
            // masked in either phase.
            m_flags ^= phaseFlag;
            const bool phase = (m_flags & phaseFlag) != 0;
            for (const auto& row : m_rows) {
                for (const std::uint32_t id : { pointsPositive, pointsZero, pointsNegative }) {
                    row->row->setVisible(id, !phase);
                }
                for (const std::uint32_t id : { finalPositive, finalZero, finalNegative }) {
                    row->row->setVisible(id, phase);
                }
            }
            m_alternationTimer = alternationSeconds;
        }
    }
    pruneVoices();
    if (m_kind == kindGameEnd) {
        pollUserStatus(elapsed);
    }
    if (m_levelProgress.applies) {
        const auto group = levelGroup();
        // The count stands still while its group is not open, so no points pass unseen.
        if (group && group->isOpen()) {
            Display display(*this);
            m_levelProgress.advance(elapsed, display);
        }
    }
}

void Result::onEvent(std::shared_ptr<zek::event::Event> event)
{
    // Events that arrive while the level is closed are dropped, not kept for later.
    if (m_uiLevel == nullptr || !m_uiLevel->uiLevel().isOpenBitSet()) {
        return;
    }
    if (const auto finish = std::dynamic_pointer_cast<event::FinishGameEvent>(event)) {
        onFinishGame(*finish);
    } else if (const auto online = std::dynamic_pointer_cast<event::OnlineUserEvent>(event)) {
        if (m_kind == kindGameEnd) {
            onOnlineUsers(online->offline);
        }
    } else if (const auto game = std::dynamic_pointer_cast<event::Event>(event)) {
        if (game->kind == event::Event::userRefreshed && game->user) {
            onUserRefreshed(game->user);
        }
    }
}

void Result::onFinishGame(const event::FinishGameEvent& event)
{
    const auto context = getContext();
    const auto client = context ? std::dynamic_pointer_cast<client::Client>(context->getClient()) : nullptr;
    const auto own = client ? client->getOwnUser() : nullptr;
    const bool areaShows
        = client && framework::getAreaInfo(static_cast<std::uint32_t>(client->getCurrentArea())).flagC != 0;
    // A table set in m_levelTable takes precedence; otherwise one is built over the client's level
    // records, if it has them.
    const LevelTable* table = m_levelTable;
    if (table == nullptr && client && client->getPlayerLevelMaster() != nullptr) {
        // Owned by the panel, because LevelProgress stores only the raw pointer for the length of
        // the count. The prepare call just below replaces any pointer from an earlier event.
        m_masterLevels = std::make_unique<MasterLevelTable>(client->getPlayerLevelMaster());
        table = m_masterLevels.get();
    }
    m_levelProgress.prepare(event, areaShows, own.get(), table);
    const auto group = levelGroup();
    if (m_levelProgress.applies) {
        if (group) {
            // A minimised panel is restored first, so that the count is seen, and the toggle
            // button is changed along with it.
            if ((m_flags & suppressedFlag) != 0) {
                setSuppressed(false);
                updateToggleButton();
            }
            group->open();
            // Draws the starting values at once; the first counted step comes only after the wait.
            showLevelProgress(false);
        }
        if (const auto skip = m_uiLevel->uiLevel().findLevelCluster(levelSkipId)) {
            // Opened for the length of the count so that a click can skip it; closed by state 5 or
            // by the destructor.
            skip->open();
            if (const Object object = skip->findObject(levelSkipId)) {
                object->setVisible(true);
            }
        }
    } else if (group) {
        static_cast<zek::render::Renderable&>(*group).setHidden(true);
    }
}

void Result::showLevelProgress(bool final)
{
    const auto group = levelGroup();
    const Object progress = group ? group->findObject(progressObjectId) : nullptr;
    if (!progress) {
        return;
    }
    const LevelProgress& p = m_levelProgress;
    progress->setVisible(true);
    progress->setText(getText(419678911), 2091726301);
    cluster::setPlayerLevelIcon(progress.get(), levelIconNode, p.accountKind, p.cursor.level, false);
    progress->setText(getText(727230355), 1203696272);
    // Both numbers are relative to the start of the level: a counter of 150 between 100 and 300
    // shows 50 and 200.
    progress->setText(std::to_string(p.counter - p.cursor.lower), 1454070614);
    progress->setText(getText(1278775464), 1497365122);
    progress->setText(std::to_string(p.cursor.upper - p.cursor.lower), 913825205);
    const std::string line = text::formatPlaceholders(getText(131509622), { p.changeText() });
    const std::uint32_t element = p.pointsBefore < p.pointsAfter
        ? 1982939338
        : (p.pointsBefore == p.pointsAfter ? 77237482 : 867953987);
    // Gain, no change and loss each have their own element, and just the matching one is left
    // visible.
    for (const std::uint32_t id : { 1982939338u, 867953987u, 77237482u }) {
        progress->setVisible(id, id == element);
    }
    progress->setText(line, element);
    // Checked first, so a display already at rest does not start its clip again.
    if (final && progress->currentAnimationId() != ResultLevel::clipShown) {
        progress->playAnimation(ResultLevel::clipShown);
    }
}

// Shows the banner for the cursor's present level, called at each level crossed and once more at
// the end. Does nothing if the level before and after are equal.
void Result::showLevelChange(bool final)
{
    const LevelProgress& p = m_levelProgress;
    if (!p.applies || p.levelAfter == p.levelBefore) {
        return;
    }
    const auto group = levelGroup();
    const Object banner = group ? group->findObject(bannerObjectId) : nullptr;
    if (!banner) {
        return;
    }
    // The final call repeats a change that has been announced or skipped, so it makes no sound.
    const bool quiet = final || (m_flags & suppressedFlag) != 0;
    banner->setVisible(true);
    cluster::setPlayerLevelIcon(banner.get(), levelIconNode, p.accountKind, p.cursor.level, false);
    // The direction comes from the points, so each level crossed on the way shows the same one.
    const bool rising = p.pointsBefore < p.pointsAfter;
    if (rising) {
        banner->setText(getText(777363743), 78874851);
    } else {
        banner->setText(getText(907268857), 1648544424);
    }
    banner->setVisible(1938705249, rising);
    banner->setVisible(78874851, rising);
    banner->setVisible(1771721814, !rising);
    banner->setVisible(1648544424, !rising);
    banner->playAnimation(final ? ResultLevel::clipShown : (rising ? 1936115938 : 594528710));
    if (!quiet) {
        playSound(rising ? soundLevelUp : soundLevelDown);
    }
}

// Records the state in m_flags and hides or shows the parts of the panel one by one. The toggle
// button is refreshed separately, so callers follow this with updateToggleButton.
void Result::setSuppressed(bool value)
{
    m_flags = value ? (m_flags | suppressedFlag) : (m_flags & ~suppressedFlag);
    if (m_group) {
        if (const auto sub = m_group->findGroup(suppressibleGroup)) {
            sub->forEachClusterObject([value](const Object& object) { suppress(object, value); });
        }
    }
    for (const auto& row : m_rows) {
        suppress(row->row, value);
        suppress(row->followButton, value);
    }
    if (m_agariHand) {
        static_cast<zek::render::Renderable&>(*m_agariHand).setHidden(value);
    }
    suppress(m_nextGameButton, value);
    // When there is no count, onFinishGame has hidden the whole group, so its objects are left
    // alone here.
    if (m_levelProgress.applies) {
        if (const auto group = levelGroup()) {
            group->forEachClusterObject([value](const Object& object) { suppress(object, value); });
        }
    }
}

void Result::updateToggleButton()
{
    if (!m_toggleButton) {
        return;
    }
    const bool suppressed = (m_flags & suppressedFlag) != 0;
    m_toggleButton->setText(getText(suppressed ? 1488142988 : 300173456), 449907926);
    m_toggleButton->playAnimation(suppressed ? clipSuppressed : clipRestored);
}

// Tries the toggle button, then the skip area, then the buttons of the group; the first match
// takes the click.
void Result::onClick(const Object& clicked)
{
    if (!clicked) {
        return;
    }
    if (clicked == m_toggleButton) {
        const bool minimise = (m_flags & suppressedFlag) == 0;
        setSuppressed(minimise);
        updateToggleButton();
        playSound(minimise ? soundMinimised : soundRestored);
        return;
    }
    // Matches either the id itself or the very object that the level finds under that id.
    if (clicked->getId() == levelSkipId
        || (m_uiLevel != nullptr && clicked == m_uiLevel->uiLevel().findObject(levelSkipId))) {
        // A click on the skip area ends here even when there is nothing left to skip.
        if (m_levelProgress.skip()) {
            playSound(soundLevelStep);
        }
        return;
    }
    if (m_group) {
        onButtonClick(clicked);
    }
}

// The record button, the rows and the follow buttons answer only once the level is finished; shop
// and next game do not wait for that.
void Result::onButtonClick(const Object& clicked)
{
    const bool finished = m_uiLevel != nullptr && m_uiLevel->isFinished();
    const auto press = [this](const Object& object, std::uint32_t clip) {
        playSound(soundClick);
        object->playAnimation(clip);
    };
    if (clicked == m_group->findObject(recordButtonId)) {
        if (finished) {
            press(clicked, clipButtonPressed);
            later(clickDelaySeconds, [](Result& result) { result.openGameRecord(); });
        }
        return;
    }
    if (clicked == m_group->findObject(shopButtonId)) {
        press(clicked, clipButtonPressed);
        later(clickDelaySeconds, [](Result& result) {
            if (const auto sight = result.getSight()) {
                sight->openShop();
            }
        });
        return;
    }
    if (clicked == m_nextGameButton) {
        // Pressing plays another clip, so a second click does not find the resting clip and has no
        // effect.
        if (clicked->currentAnimationId() == ResultLevel::clipShown) {
            press(clicked, clipButtonPressed);
            onNextGameClicked();
        }
        return;
    }
    if (!finished) {
        return;
    }
    for (const auto& row : m_rows) {
        // A row without a user id has no profile to open and nobody to follow.
        if (row->userId == 0) {
            continue;
        }
        const std::uint32_t userId = row->userId;
        if (clicked == row->row) {
            press(clicked, clipRowPressed);
            later(clickDelaySeconds, [userId](Result& result) {
                if (const auto sight = result.getSight()) {
                    sight->openProfile(userId, true);
                }
            });
            return;
        }
        const Object& follow = row->followButton;
        if (clicked == follow && follow->isVisible()
            && follow->currentAnimationId() == ResultLevel::clipShown) {
            press(clicked, clipRowPressed);
            // The capture copies the id and the button handle, so the delayed action does not
            // depend on the row still being in the list.
            later(clickDelaySeconds, [userId, follow](Result& result) { result.follow(userId, follow); });
            return;
        }
    }
}

void Result::openGameRecord()
{
    const auto context = getContext();
    const std::shared_ptr<BattleUiHost> owner = m_uiLevel != nullptr ? m_uiLevel->lockedHost() : nullptr;
    const auto game = owner ? owner->getGame() : nullptr;
    // Without a context or a game the click has no further effect.
    if (context && game) {
        context->openGameRecordPage(game->gameId(), 0);
    }
}

void Result::onNextGameClicked()
{
    const auto client = getClient();
    const std::int32_t remaining = client ? client->getRemainingOfferStones() : 0;
    // A missing client counts as 0 stones. With 1 stone left the dialog gets the price 2 and the
    // shortfall 1.
    if (remaining < nextGamePrice) {
        if (const auto sight = getSight()) {
            sight->showDialogWithParams(dialogTooFewStones,
                { std::to_string(nextGamePrice), std::to_string(nextGamePrice - remaining) }, 0);
        }
        return;
    }
    if (BattleUiHost* host = m_uiLevel != nullptr ? m_uiLevel->host() : nullptr) {
        host->sendCommand(commandYes);
    }
    // Each accepted click starts with the full number of retries again.
    m_alreadyPlayingAnswers = 0;
    later(clickDelaySeconds, [](Result& result) { result.requestNextGame(); });
}

void Result::follow(std::uint32_t userId, const Object& button)
{
    const auto client = getClient();
    if (!client) {
        return;
    }
    // On success the button leaves; otherwise it stays for another try and a dialog tells a full
    // list from other failures.
    if (client->appendFollow(userId)) {
        button->playAnimation(ResultLevel::clipDisappear);
        return;
    }
    if (const auto sight = getSight()) {
        sight->showDialog(client->isFollowFull() ? dialogFollowFull : dialogFollowFailed);
    }
}

void Result::leave()
{
    // Set for every kind, though only the end of a game stops the voices and returns home.
    m_flags |= leavingFlag;
    if (m_kind != kindGameEnd) {
        return;
    }
    stopVoices();
    if (const auto context = getContext()) {
        context->jumpToHome();
    }
}

std::shared_ptr<client::Client> Result::getClient() const
{
    const auto context = getContext();
    return context ? std::dynamic_pointer_cast<client::Client>(context->getClient()) : nullptr;
}

// Runs an action on the panel after a delay, through the timers of the sight. Without a sight the
// action is dropped.
void Result::later(double seconds, std::function<void(Result&)> action)
{
    const auto sight = getSight();
    if (!sight) {
        return;
    }
    // The timer may fire after the panel has ended. m_alive goes with the panel, so the weak
    // pointer tells whether the captured this may still be used.
    std::weak_ptr<int> alive = m_alive;
    sight->timers().addTimer(
        zek::util::Duration::fromSeconds(seconds), [this, alive, action = std::move(action)] {
            if (alive.lock()) {
                action(*this);
            }
        });
}

// Presents the rows one after another: highlights the row and its picture frame and plays the
// player's result voice.
void Result::runPresentation(double elapsed)
{
    m_stepTimer += elapsed;
    // The first row comes after 1 s, each further step after 3 s.
    if (m_stepTimer < (m_step == 0 ? 1.0 : 3.0)) {
        return;
    }
    // Ends the previous highlight before the next one starts; the step after the last row does
    // only this.
    for (Object* highlighted : { &m_highlightedRow, &m_highlightedFrame }) {
        if (*highlighted) {
            (*highlighted)->playAnimation(clipHighlightEnd);
            highlighted->reset();
        }
    }
    const std::shared_ptr<BattleUiHost> owner = m_uiLevel != nullptr ? m_uiLevel->lockedHost() : nullptr;
    if (static_cast<std::size_t>(m_step) < m_rows.size()) {
        const PlayerObject& row = *m_rows[static_cast<std::size_t>(m_step)];
        if (row.row) {
            row.row->playAnimation(clipHighlight);
            m_highlightedRow = row.row;
        }
        // Turns the seat back into the slot used by the constructor. With local seat 1, seat 0
        // gives -2, and the added 4 makes it 2; without it the index would be negative.
        const std::int32_t slot = ((row.seat - (owner ? owner->localSeat() : 0) - 1) % 4 + 4) % 4;
        if (m_group) {
            if (const Object frame = m_group->findObject(frameIds[static_cast<std::size_t>(slot)])) {
                frame->playAnimation(clipHighlight);
                m_highlightedFrame = frame;
            }
        }
        const std::shared_ptr<Player> player = owner ? owner->getPlayer(row.seat) : nullptr;
        const auto context = getContext();
        sound::SoundPlayer* voices = context ? context->getSoundManager() : nullptr;
        if (player && !player->isDisconnected() && !player->resultVoicePath().empty() && voices != nullptr) {
            if (auto voice = voices->playVoiceFile(player->resultVoicePath())) {
                // Kept so that leave can fade it out; pruneVoices drops it once it has ended.
                m_voices.push_back(std::move(voice));
            }
        }
    }
    // Steps 0 to 3 can have a row. Step 4 has none and clears the last highlight, after which -1
    // ends the presentation.
    m_step = m_step >= 4 ? -1 : m_step + 1;
    m_stepTimer = 0.0;
}

void Result::pruneVoices()
{
    std::erase_if(m_voices,
        [](const std::shared_ptr<sound::SoundObject>& voice) { return !voice || !voice->isActive(); });
}

void Result::stopVoices()
{
    for (const auto& voice : m_voices) {
        if (voice && voice->isActive()) {
            voice->stop(0.5f);
        }
    }
    m_voices.clear();
}

void Result::pollUserStatus(double elapsed)
{
    // A timer at zero or below means no polling; the constructor starts it for the end of a game.
    if (m_statusTimer <= 0.0) {
        return;
    }
    m_statusTimer -= elapsed;
    if (m_statusTimer <= 0.0) {
        if (const auto client = getClient()) {
            client->requestTableUserStatus();
        }
        // Restarted even without a client, so polling goes on once there is one.
        m_statusTimer = statusSeconds;
    }
}

void Result::resetStatusTimer(bool)
{
    if (m_kind == kindGameEnd) {
        // Brings the next request forward to 0.2 s from now; the request itself is sent by
        // pollUserStatus.
        m_statusTimer = clickDelaySeconds;
    }
}

// Only marks players as disconnected; a user missing from the set is not marked as back. Seats of
// the kind member are passed over.
void Result::onOnlineUsers(const std::set<std::uint32_t>& offline)
{
    const std::shared_ptr<BattleUiHost> owner = m_uiLevel != nullptr ? m_uiLevel->lockedHost() : nullptr;
    for (std::int32_t seat = 0; owner && seat < 4; ++seat) {
        const std::shared_ptr<Player> player = owner->getPlayer(seat);
        if (player && player->accountKind() != "member" && offline.count(player->userId()) != 0
            && !player->isDisconnected()) {
            player->setDisconnected(true);
        }
    }
}

void Result::updateUserMarks(PlayerObject& row)
{
    const auto client = getClient();
    const auto user = client && row.row ? client->findUserInfo(row.userId) : nullptr;
    // A user the client does not know leaves the marks as they are.
    if (!user) {
        return;
    }
    row.row->setVisible(961362739, user->hasStatus(client::UserInfo::kFollowed));
    row.row->setVisible(1122003063, user->hasStatus(client::UserInfo::kOffered));
    row.row->setVisible(77058850, false);
}

void Result::onUserRefreshed(const std::shared_ptr<client::UserInfo>& user)
{
    const auto client = getClient();
    // The player's own refresh is what brings in the shop, record and next game buttons.
    if (user->hasStatus(client::UserInfo::kSelf) && m_kind == kindGameEnd && m_group) {
        if (const Object shop = m_group->findObject(shopButtonId)) {
            // The entrance plays only the first time, while the number of stones below is renewed
            // at every refresh.
            if (!shop->isVisible()) {
                shop->setVisible(true);
                shop->playAnimation(ResultLevel::clipAppear);
            }
            const std::int32_t stones = client ? client->getRemainingOfferStones() : 0;
            shop->setText(text::formatLargeNumber(tov::Bignum(stones)), 0);
        }
        if (const Object record = m_group->findObject(recordButtonId)) {
            if (!record->isVisible()) {
                record->setText(getText(recordButtonId), 0);
                record->setVisible(true);
                record->playAnimation(ResultLevel::clipAppear);
            }
        }
        showNextGameButton();
    }
    for (const auto& row : m_rows) {
        if (row->userId == user->pid) {
            updateUserMarks(*row);
            break;
        }
    }
    updateFollowControls();
}

// Sets up the follow buttons and the counter on its first run, then withdraws the buttons no
// longer needed and renews the counter on each run.
void Result::updateFollowControls()
{
    const auto client = getClient();
    if (m_kind != kindGameEnd || !m_group || !client) {
        return;
    }
    // A user the client does not know counts as not followed, so that button is offered.
    const auto ownOrFollowed = [&client](const PlayerObject& row) {
        const auto user = client->findUserInfo(row.userId);
        return user
            && (user->hasStatus(client::UserInfo::kSelf) || user->hasStatus(client::UserInfo::kFollowed));
    };
    const Object counter = m_group->findObject(followCounterId);
    // The flag lets the entrance clips play once; without it each refresh would restart them.
    if ((m_flags & followReadyFlag) == 0) {
        m_flags |= followReadyFlag;
        for (const auto& row : m_rows) {
            if (row->followButton) {
                // Undoes the hiding from makeRow, unless the panel is minimised, when the button
                // has to stay hidden.
                suppress(row->followButton, (m_flags & suppressedFlag) != 0);
                row->followButton->playAnimation(
                    ownOrFollowed(*row) ? ResultLevel::clipGone : ResultLevel::clipAppear);
            }
        }
        if (counter) {
            counter->setText(getText(917948094), 1041255553);
            counter->setVisible(true);
            counter->playAnimation(ResultLevel::clipAppear);
        }
    }
    for (const auto& row : m_rows) {
        const Object& button = row->followButton;
        if (button && (button->flags() & zek::render::Renderable::hiddenFlag) == 0 && ownOrFollowed(*row)) {
            const std::uint32_t current = button->currentAnimationId();
            // Only a button that is entering or at rest is withdrawn; one already leaving finishes
            // its own clip.
            if (current == ResultLevel::clipAppear || current == ResultLevel::clipShown) {
                button->playAnimation(ResultLevel::clipGone);
            }
        }
    }
    if (counter) {
        const std::int32_t count = client->countFollowAndOfferIds();
        const std::int32_t max = client->getFollowMax();
        const std::string line
            = text::formatPlaceholders(getText(2038836351), { std::to_string(count), std::to_string(max) });
        // Two elements show the same line in different styles: 4 of 5 uses the first, 5 of 5 the
        // second, and the unused one is emptied and hidden.
        const bool belowMax = count < max;
        counter->setText(belowMax ? line : "", 1020148318);
        counter->setHidden(1020148318, !belowMax);
        counter->setText(belowMax ? "" : line, 1167926979);
        counter->setHidden(1167926979, belowMax);
    }
}

void Result::showNextGameButton()
{
    const auto client = getClient();
    const auto manager = m_uiLevel != nullptr ? m_uiLevel->uiLevel().getClusterManager() : nullptr;
    const auto anchor = m_group ? m_group->findNode(0, nextGameAnchor) : nullptr;
    // An existing button ends the call, so repeated refreshes create just one. It is offered only
    // after a private game.
    if (m_kind != kindGameEnd || m_nextGameButton || !m_group || !client || !client->isPrivateGame()
        || !manager || !anchor) {
        return;
    }
    const Object button = manager->createObject(nextGameModel);
    if (!button) {
        return;
    }
    m_nextGameButton = button;
    button->locator().setMatrix(anchor->worldMatrix());
    button->setVisible(true);
    button->setVisible(486838858, false);
    button->setVisible(1983468520, true);
    button->playAnimation(ResultLevel::clipAppear);
    button->setText(getText(953511964), 1041255553);
    button->setText(getText(1475753590), 384560020);
    button->setVisible(352165419, true);
    button->setText(text::formatLargeNumber(tov::Bignum(nextGamePrice)) + "<個>", 1992618373);
}

// Asks for a game with the same area, set and creator as the one just played; used for the first
// request and the retries.
void Result::requestNextGame()
{
    const auto client = getClient();
    const auto sight = getSight();
    if (client && sight) {
        sight->requestSetGame(client->getCurrentArea(), client->getSetId(), client->getCreatorUserId());
    }
}

void Result::onAlreadyPlaying(const std::string&)
{
    // The count goes up before the comparison, so answers 1 to 300 each lead to another request
    // and the 301st unlocks the input. Without a next game button the input is unlocked at once.
    if (m_nextGameButton && ++m_alreadyPlayingAnswers <= alreadyPlayingRetries) {
        // Asked again after a short pause, from the timer list rather than by stopping the frame.
        later(alreadyPlayingRetrySeconds, [](Result& result) { result.requestNextGame(); });
        return;
    }
    if (const auto sight = getSight()) {
        sight->unlockInput();
    }
}

} // namespace kren::battle
