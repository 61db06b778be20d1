// The table's set-up from the "battle" message, the game record kept for the player's last games, the
// end-of-game messages and the rating remembered before a game.

#include "kren/client/session/Client.h"

#include "kren/client/records/BattleRecord.h"
#include "kren/client/session/Decimal.h"
#include "kren/client/session/TablePlayer.h"
#include "kren/event/FinishGameEvent.h"
#include "kren/event/GameTimeEvent.h"
#include "kren/framework/Option.h"
#include "kren/server/Config.h"
#include "kren/sight/Sight.h"

#include <algorithm>

namespace kren::client {

// Turns table and game messages into client state, and keeps one pending record that follows a
// game from start to finish. The set-up call fills in the table's data and rules and then tells
// the current sight. A game start creates the record, the time message stamps it, and the game end
// adds rank and points and hands it to the settings, unless it was discarded on the way. The
// rating held before a game is mirrored in the same settings, which are marked dirty after each
// change.
void Client::setupBattle(const BattleSetup& setup)
{
    setFlags(kBattleSetUp);
    m_battle.area = setup.area;
    m_battle.gameKey = setup.gameKey;
    m_battle.mode = setup.mode;
    m_battle.creatorUserId = setup.creatorUserId;
    m_battle.creatorName = setup.creatorUserName;
    m_battle.setId = setup.setId;
    m_battle.deskId = setup.deskId;
    setCurrentArea(setup.area);
    storeAreaMode(setup.area, setup.mode);

    // The area is signed here but Config::create takes an unsigned number, so a negative area
    // becomes 0 instead of wrapping to a huge value. m_battle.area keeps the value as received.
    auto config = server::Config::create(static_cast<uint32_t>(std::max(setup.area, 0)));
    config->roundCount = setup.roundCount;
    config->discardWait = setup.waits[0];
    config->callWaitLeft = setup.waits[1];
    config->callWaitOthers = setup.waits[2];
    config->tenpaiWait = setup.waits[3];
    config->readyWait = setup.waits[4];
    // Clears as well as sets, so a false option in the message overrides a bit the created config
    // already carries. With word 5 and bit 4, on gives 5 and off gives 1.
    const auto setBit
        = [](uint32_t& word, uint32_t bit, bool on) { word = on ? (word | bit) : (word & ~bit); };
    setBit(config->ruleFlags, server::Config::kRuleFlagQuickGame, setup.quickGame);
    setBit(config->gameFlags, server::Config::kGameFlagDontMatchPlayer, setup.dontMatchPlayer);
    setBit(config->gameFlags, server::Config::kGameFlagDontInviteOffer, setup.dontInviteOffer);
    setBit(config->gameFlags, server::Config::kGameFlagInviteOnly, setup.inviteOnly);
    // None of the options above passes this flag, so it is read from the config that was created
    // for the area.
    const bool normalBattle = (config->gameFlags & server::Config::kGameFlagNormalBattle) != 0;
    setRules(config);

    if (!lacksMilestoneAchievement() && normalBattle) {
        if (auto* settings = option()) {
            settings->isAlreadyEnterNormalBattle = true;
            settings->markDirty();
        }
    }
    if (const auto sight = getCurrentSight()) {
        sight->onBattleSetUp();
    }
}

void Client::onGameStart()
{
    clearFlags(kGameStartSent);
    for (const auto& held : players()) {
        if (auto* seated = dynamic_cast<TablePlayer*>(held.get())) {
            seated->refreshScoreState();
        }
    }
    // A fresh record replaces any still pending, so times and results from an earlier game cannot
    // leak into this one.
    auto record = std::make_shared<BattleRecord>();
    record->gameId = gameId();
    record->area = static_cast<uint32_t>(std::max(m_currentArea, 0));
    m_pendingRecord = std::move(record);
}

void Client::onGameEnd(const Seats& standings)
{
    if (const auto battle = getBattleSight()) {
        battle->onGameEnd(standings);
    }
    server::Client::onGameEnd(standings);
    uint32_t count = 0;
    uint32_t rank = 0;
    tov::Bignum point;
    const auto local = ownPlayer();
    // The order of the standings is the ranking: the running count at the local player's entry is
    // the rank. With four seats and the local player third, rank is 3 and playerNum ends at 4.
    // Entries that are not a TablePlayer are not counted, and rank stays 0 if the local player is
    // absent.
    for (const auto& held : standings) {
        auto* seated = dynamic_cast<TablePlayer*>(held.get());
        if (!seated) {
            continue;
        }
        seated->refreshScoreState();
        ++count;
        if (held == local) {
            rank = count;
            point = seated->points();
        }
    }
    if (m_pendingRecord && !hasFlag(kBattleRecordDiscarded)) {
        m_pendingRecord->playerNum = count;
        m_pendingRecord->rank = rank;
        m_pendingRecord->point = point;
        if (auto* settings = option()) {
            settings->addBattleRecord(m_pendingRecord);
            settings->markDirty();
        }
    }
    // Dropped whether or not it was saved, so a repeated game end without a new start adds no
    // second record.
    m_pendingRecord.reset();
    for (const auto& held : standings) {
        auto* seated = dynamic_cast<TablePlayer*>(held.get());
        if (!seated) {
            continue;
        }
        if (const auto user = findUserInfo(seated->getUserId())) {
            user->setStatus(UserInfo::kOnline, !seated->isDisconnected());
        }
    }
}

void Client::discardBattleRecord()
{
    // The flag is needed besides the reset: while it is set, onGameEnd saves no record, even one
    // created afterwards.
    setFlags(kBattleRecordDiscarded);
    m_pendingRecord.reset();
}

void Client::onGameTime(const tov::Command& command)
{
    if (command.argCount() < 3) {
        return;
    }
    // A time that is no number is no time; the message is dropped rather than stored as 0.
    const auto start = leadingDecimal(command.getArg(1));
    const auto end = leadingDecimal(command.getArg(2));
    if (!start || !end) {
        return;
    }
    m_gameStart = *start;
    m_gameEnd = *end;
    postEvent(std::make_shared<event::GameTimeEvent>(m_gameStart, m_gameEnd));
    // The times are kept and posted even without a record; only a message that comes between game
    // start and game end stamps one.
    if (m_pendingRecord) {
        m_pendingRecord->startTime = m_gameStart;
        m_pendingRecord->endTime = m_gameEnd;
    }
}

void Client::onFinishGame(const tov::Command& command)
{
    std::vector<std::string> arguments;
    for (size_t i = 1; i < command.argCount(); ++i) {
        arguments.push_back(command.getArg(i));
    }
    postEvent(std::make_shared<event::FinishGameEvent>(event::FinishGameEvent::readResults(arguments)));
}

void Client::onFinalPoint(const tov::Command& command)
{
    // An incomplete last triple is skipped.
    for (size_t i = 1; i + 2 < command.argCount(); i += 3) {
        // Each triple is a player's id and two point values, starting at argument 1. With an
        // argCount of 8, the triples at 1 and 4 are read and argument 7 is left over. An unknown
        // player loses only their own triple.
        const auto seated = findPlayer(command.getArg(i));
        if (!seated) {
            continue;
        }
        seated->extraPoints(0) = tov::Bignum(command.getArg(i + 1));
        seated->extraPoints(1) = tov::Bignum(command.getArg(i + 2));
    }
}

void Client::initRatingBeforeGame()
{
    auto* settings = option();
    const double stored = settings ? settings->ratingBeforeGame.load() : 0.0;
    m_ratingBeforeGame = stored;
    // Zero means nothing is stored yet. A stored 1500 is kept even if the user's rating is now
    // 1520; a stored 0 takes 1520 and saves it.
    if (stored == 0.0) {
        if (const auto own = getOwnUser()) {
            m_ratingBeforeGame = own->getRating();
            if (settings) {
                settings->ratingBeforeGame = m_ratingBeforeGame;
                settings->markDirty();
            }
        }
    }
}

void Client::storeRatingBeforeGame()
{
    const auto own = getOwnUser();
    if (!own) {
        return;
    }
    // Unlike initRatingBeforeGame, this overwrites a value already stored.
    m_ratingBeforeGame = own->getRating();
    if (auto* settings = option()) {
        settings->ratingBeforeGame = m_ratingBeforeGame;
        settings->markDirty();
    }
}

void Client::resetRankings()
{
    clearPlayers();
    // Ratings move with every game; the next home screen asks again.
    m_rankingStore->removeType(RankingStore::kRatingType);
}

} // namespace kren::client
