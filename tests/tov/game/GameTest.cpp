#include "tov/mj/Game.h"
#include "tov/mj/Player.h"

#include "Table.h"

#include <gtest/gtest.h>

#include <climits>
#include <stdexcept>

using namespace tov::mj;
using qvtest::RecordingPlayer;
using qvtest::Table;
using qvtest::TestGame;
using qvtest::tile;

TEST(Player, StartsUnseatedAndResetsToFirstTurn)
{
    Player seat;
    EXPECT_EQ(seat.name(), "noname");
    EXPECT_EQ(seat.seatIndex(), -1);
    EXPECT_EQ(seat.points().toString(), "0");
    EXPECT_EQ(seat.marks(), 0u);
    EXPECT_EQ(seat.game(), nullptr);
    EXPECT_EQ(seat.finalRank(), 0);
    seat.resetRound();
    EXPECT_EQ(seat.marks(), Player::kFirstTurn);
    EXPECT_EQ(seat.drawnTile(), nullptr);
}

TEST(Player, RiichiMarks)
{
    Table table;
    auto seat = table.seat(0);
    table.game->startRound();
    seat->setHand(Tiles("1m2m3m4p5p6p7s8s9s1z1z3m4m5z"));

    // Riichi on the first turn: riichi, double riichi and ippatsu.
    table.game->discard(*seat, { tile("5z"), DiscardRecord::kRiichi });
    const std::uint32_t riichiMarks = Player::kRiichi | Player::kDoubleRiichi | Player::kIppatsu;
    EXPECT_EQ(seat->marks(), riichiMarks);

    // The next discard ends ippatsu; riichi stood before it.
    seat->draw(tile("9p"), false);
    table.game->discard(*seat, { tile("9p"), DiscardRecord::kTsumogiri });
    EXPECT_EQ(seat->marks(), Player::kRiichi | Player::kDoubleRiichi | Player::kRiichiBeforeDiscard);
    seat->draw(tile("6z"), false);
    table.game->discard(*seat, { tile("6z"), 0 });
    EXPECT_NE(seat->marks() & Player::kRiichiBeforeDiscard, 0u);
}

TEST(Player, RiichiAfterTheFirstTurnIsNotDouble)
{
    Table table;
    auto seat = table.seat(0);
    table.game->startRound();
    seat->setHand(Tiles("1m2m3m4p5p6p7s8s9s1z1z3m4m5z"));
    table.game->discard(*seat, { tile("5z"), 0 });
    EXPECT_EQ(seat->marks(), 0u);
    seat->draw(tile("6z"), false);
    table.game->discard(*seat, { tile("6z"), DiscardRecord::kRiichi });
    EXPECT_EQ(seat->marks(), Player::kRiichi | Player::kIppatsu);
}

TEST(Player, RecountsAfterADiscardButNotDuringRiichi)
{
    Table table;
    auto seat = table.seat(0);
    table.game->startRound();
    seat->setHand(Tiles("1m2m3m4p5p6p7s8s9s1z1z3m4m9p"));
    EXPECT_EQ(seat->shanten(), 0);
    EXPECT_EQ(seat->riichiDiscards().toString(), "9p");

    table.game->discard(*seat, { tile("1z"), 0 });
    EXPECT_EQ(seat->shanten(), 1); // 1m..9s with 1z 3m 4m 9p: the pair is gone

    seat->draw(tile("1z"), false);
    table.game->discard(*seat, { tile("9p"), DiscardRecord::kRiichi });
    EXPECT_EQ(seat->evaluator().minimum(), 0);
    // During riichi nothing is recounted and the seat reads as ready.
    seat->draw(tile("9s"), false);
    EXPECT_EQ(seat->evaluator().minimum(), 0);
    EXPECT_EQ(seat->evaluator().countInDivision(tile("9s")), 1);
    table.game->discard(*seat, { tile("9s"), DiscardRecord::kTsumogiri });
    EXPECT_EQ(seat->shanten(), 0);
}

TEST(Player, WaitOnTilesItHoldsIsNotTenpai)
{
    Table table;
    auto seat = table.seat(0);
    table.game->startRound();
    // 1m1m1m1m with three groups: the only wait is a fifth 1m.
    seat->setHand(Tiles("1m1m1m1m2p3p4p5s6s7s7z7z7z"));
    EXPECT_EQ(seat->evaluator().minimum(), 0);
    EXPECT_FALSE(seat->isTenpai());
    EXPECT_TRUE(seat->riichiDiscards().empty());
    EXPECT_FALSE(seat->checkAgari(tile("1m"), false)); // not even a fifth copy wins

    // A complete fourteen-tile hand has nothing left to wait on.
    Player other;
    other.resetRound();
    other.setHand(Tiles("1m2m3m4p5p6p7s8s9s1z1z3m4m"));
    other.draw(tile("5m"), false);
    EXPECT_EQ(other.evaluator().minimum(), -1);
    EXPECT_TRUE(other.isTenpai());
}

// The seat's own answer for a hand with one partial shape left: a two-sided
// shape waits on both ends, a gap on its middle. Copies in the seat's closed
// quads are out of play, so each case puts the waited kinds there or not.
TEST(Player, LiveWaitOfTwoSidedAndGapShapes)
{
    struct Case {
        const char* quads; // two kinds, each made a closed quad
        const char* shape; // the partial shape beside 1m2m3m 9m9m
        bool tenpai;
    };
    const Case cases[] = {
        { "3s6s", "4s5s", false }, // both ends dead
        { "3s1z", "4s5s", true }, // the upper end is live
        { "1z6s", "4s5s", true }, // the lower end is live
        { "1z2z", "4s5s", true }, { "7s1z", "6s8s", false }, // the middle is dead
        { "1z2z", "6s8s", true }, { "5s1z", "6s8s", true }, // a dead neighbour is no wait of a gap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.quads) + " " + c.shape);
        Table table;
        auto seat = table.seat(0);
        table.game->startRound();
        const std::string first(c.quads, 2);
        const std::string second(c.quads + 2, 2);
        const std::string shape(c.shape);
        seat->setHand(Tiles(first + first + first + first + second + second + second + second + "1m2m3m9m9m"
            + shape.substr(0, 2)));
        ASSERT_TRUE(seat->openMeld("<" + first + first + first + first + ">", nullptr));
        seat->draw(tile(shape.substr(2, 2).c_str()), false);
        ASSERT_TRUE(seat->openMeld("<" + second + second + second + second + ">", nullptr));
        // A draw and its discard recount the seven tiles left.
        seat->draw(tile("7z"), false);
        table.game->discard(*seat, { tile("7z"), DiscardRecord::kTsumogiri });
        EXPECT_EQ(seat->concealedTiles().size(), 7u);
        EXPECT_EQ(seat->evaluator().minimum(), 0);
        EXPECT_EQ(seat->isTenpai(), c.tenpai);
    }
}

TEST(Player, LiveTilesWithoutRules)
{
    // A seat with no game, and a game without rules: four copies of each kind.
    Player alone;
    alone.resetRound();
    alone.setHand(Tiles("1m2m3m4p5p6p7s8s9s1z1z3m4m"));
    EXPECT_TRUE(alone.isTenpai());
    EXPECT_TRUE(alone.checkAgari(tile("2m"), false));

    auto game = std::make_shared<TestGame>();
    auto seat = std::make_shared<Player>();
    game->setPlayer(0, seat);
    ASSERT_EQ(game->rules(), nullptr);
    game->startRound();
    seat->setHand(Tiles("1m1m1m1m2p3p4p5s6s7s7z7z7z"));
    EXPECT_FALSE(seat->isTenpai());
    EXPECT_FALSE(seat->isTileLive(seat->evaluator(), nullptr));
    EXPECT_FALSE(seat->isTileLive(seat->evaluator(), unknownTile()));
}

TEST(Player, RedTilesInPlayCountForLiveness)
{
    Table table;
    auto rules = std::make_shared<tov::server::Config>();
    rules->setRedFives(1, 5);
    table.game->setRules(rules);
    auto seat = table.seat(0);
    table.game->startRound();
    // Three plain 5m and a red one are all four copies: a wait on 5m is dead.
    seat->setHand(Tiles("5m5m5m5M2p3p4p5s6s7s7z7z7z"));
    EXPECT_FALSE(seat->isTenpai());
}

TEST(Player, SetHandReportsKnownTilesOnly)
{
    Table table;
    auto seat = table.seat(1);
    table.game->startRound();
    seat->setHand(Tiles("xxxxxx"));
    EXPECT_TRUE(table.game->seen.empty());
    EXPECT_TRUE(seat->hasUnknown());
    EXPECT_EQ(seat->evaluator().minimum(), INT_MAX); // hidden hands are not counted

    // Another seat's discard takes a hidden tile and shows the face.
    auto record = table.game->discard(*seat, { tile("7p"), 0 });
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(seat->concealed().toString(), "xxxx");
    ASSERT_EQ(table.game->seen.size(), 1u);
    EXPECT_EQ(table.game->seen[0], tile("7p"));
    EXPECT_EQ(table.game->lastDiscard(), record);

    auto own = table.seat(0);
    own->setHand(Tiles("1m2m"));
    EXPECT_EQ(table.game->seen.size(), 3u);
}

TEST(Player, DrawWithoutATileKeepsTheCountAndNeverWins)
{
    Table table;
    auto seat = table.seat(0);
    table.game->startRound();
    seat->setHand(Tiles("1m2m3m4p5p6p7s8s9s1z1z3m4m"));
    EXPECT_FALSE(seat->draw(nullptr, false));
    EXPECT_EQ(seat->concealed().size(), 14u);
    EXPECT_TRUE(seat->hasUnknown());
    EXPECT_EQ(seat->drawnTile(), unknownTile());
    EXPECT_FALSE(seat->checkAgari(nullptr, false));
    // The server then names the discarded tile; it takes the hidden one's place.
    table.game->discard(*seat, { tile("9p"), DiscardRecord::kTsumogiri });
    EXPECT_EQ(seat->concealed().toString(), "1m2m3m3m4m4p5p6p7s8s9s1z1z");
}

TEST(Player, DiscardWithoutATileChangesNothing)
{
    Table table;
    auto seat = table.seat(0);
    table.game->startRound();
    seat->setHand(Tiles("1m2m"));
    auto first = table.game->discard(*seat, { tile("1m"), 0 });
    EXPECT_EQ(table.game->discard(*seat, { nullptr, 0 }), nullptr);
    EXPECT_EQ(seat->discards().size(), 1u);
    EXPECT_EQ(table.game->lastDiscard(), first);
    EXPECT_EQ(seat->discarded.size(), 1u);
}

TEST(Player, DefaultDiscard)
{
    Player seat;
    seat.resetRound();
    EXPECT_EQ(seat.defaultDiscard().tile, nullptr);
    seat.setHand(Tiles("1m9m5p"));
    DiscardRecord last = seat.defaultDiscard();
    EXPECT_EQ(last.tile, tile("5p"));
    EXPECT_EQ(last.flags, 0u);
    seat.draw(tile("2m"), false);
    DiscardRecord drawn = seat.defaultDiscard();
    EXPECT_EQ(drawn.tile, tile("2m"));
    EXPECT_EQ(drawn.flags, DiscardRecord::kTsumogiri);
}

TEST(Player, PointsAndHooks)
{
    RecordingPlayer seat;
    seat.setPoints(tov::Bignum(25000));
    seat.addPoints(tov::Bignum(-1000));
    EXPECT_EQ(seat.points().toString(), "24000");
    EXPECT_EQ(seat.pointsSet, std::vector<std::string> { "25000" });
    EXPECT_EQ(seat.pointsAdded, std::vector<std::string> { "-1000" });
}

TEST(Player, DoraAloneIsNoWin)
{
    Table table;
    auto seat = table.seat(0);
    table.game->startRound();
    table.game->addDora(tile("5m"));
    seat->setHand(Tiles("2m3m5p6p7p2s3s4s5m5m6s7s1z"));
    qvtest::play(*table.game, *seat, "(2m3m)1m -1z");
    EXPECT_FALSE(seat->checkAgari(tile("8s"), false));
    EXPECT_EQ(seat->result().han, 0);
    EXPECT_EQ(seat->result().dora, 0);
}

TEST(Player, NoWinWithoutACompleteReading)
{
    Table table;
    auto seat = table.seat(0);
    table.game->startRound();
    seat->setHand(Tiles("2m3m4m5m6m7m2p3p4p5p5p6s7s3z"));
    qvtest::play(*table.game, *seat, "-3z");
    EXPECT_FALSE(seat->checkAgari(tile("1s"), false));
    EXPECT_TRUE(seat->result().groups.empty());
    EXPECT_TRUE(seat->checkAgari(tile("5s"), false));
    EXPECT_FALSE(seat->result().groups.empty());
}

TEST(Game, SeatsList)
{
    Table table;
    for (int i = 0; i < 4; ++i) {
        table.seat(i);
    }
    EXPECT_EQ(table.game->player(7), nullptr);
    EXPECT_EQ(table.game->player(-1), nullptr);
    EXPECT_EQ(table.game->seatCount(), 4);
    EXPECT_EQ(table.game->playerByCode("B0"), table.game->player(1));
    EXPECT_EQ(table.game->playerByCode("b0"), nullptr);
    EXPECT_EQ(table.game->playerByCode(""), nullptr);

    Table sparse;
    auto fifth = sparse.seat(5);
    EXPECT_EQ(sparse.game->seatCount(), 6);
    EXPECT_EQ(sparse.game->playerCount(), 1);
    EXPECT_EQ(sparse.game->player(3), nullptr);
    EXPECT_EQ(sparse.game->player(5), fifth);
    EXPECT_EQ(fifth->seatIndex(), 5);
    EXPECT_EQ(fifth->game(), sparse.game);
    EXPECT_EQ(fifth->gameId(), "game-1");

    // Places no seat code can name, and no seat at all, change nothing.
    sparse.game->setPlayer(Game::kMaxSeats, std::make_shared<Player>());
    sparse.game->setPlayer(-1, std::make_shared<Player>());
    sparse.game->setPlayer(2, nullptr);
    EXPECT_EQ(sparse.game->seatCount(), 6);
    EXPECT_EQ(sparse.game->playerCount(), 1);
}

TEST(Game, MustBeSharedToSeatPlayers)
{
    TestGame game;
    EXPECT_THROW(game.setPlayer(0, std::make_shared<Player>()), std::bad_weak_ptr);
}

TEST(Game, TurnsAndTheWall)
{
    Table table;
    EXPECT_EQ(table.game->Game::wallCount(), -1);
    auto seat = table.seat(0);
    EXPECT_FALSE(seat->isWallEmpty());
    table.game->wall = 0;
    EXPECT_TRUE(seat->isWallEmpty());

    // A table with no seats answers without a seat and starts a hand safely.
    Table empty;
    EXPECT_EQ(empty.game->nextSeat(), -1);
    empty.game->startRound();
    EXPECT_EQ(empty.game->players().size(), 0u);
    EXPECT_EQ(empty.game->playerByCode("A0"), nullptr);

    for (int i = 1; i < 4; ++i) {
        table.seat(i);
    }
    table.game->setTurn(3);
    EXPECT_EQ(table.game->nextSeat(), 0);
    table.game->setDealer(2);
    table.game->startRound();
    EXPECT_EQ(table.game->turn(), 2);
    const std::vector<std::pair<int, int>> turns { { 3, 0 }, { 2, 3 } };
    EXPECT_EQ(table.game->turns, turns);
    EXPECT_TRUE(table.game->player(2)->isDealer());
    EXPECT_FALSE(seat->isDealer());
}

TEST(Game, StartRoundResetsSeatsDoraAndLastDiscard)
{
    Table table;
    auto seat = table.seat(0);
    table.game->startRound();
    seat->setHand(Tiles("1m2m3m"));
    table.game->addDora(tile("5p"));
    EXPECT_EQ(table.game->seen.back(), tile("5p"));
    table.game->discard(*seat, { tile("1m"), 0 });
    ASSERT_NE(table.game->lastDiscard(), nullptr);

    table.game->startRound();
    EXPECT_TRUE(table.game->dora().empty());
    EXPECT_EQ(table.game->lastDiscard(), nullptr);
    EXPECT_TRUE(seat->concealed().empty());
    EXPECT_TRUE(seat->discards().empty());
    EXPECT_EQ(seat->lastDiscard(), nullptr);
    EXPECT_EQ(seat->marks(), Player::kFirstTurn);
}

TEST(Game, CalledDiscardIsMarked)
{
    Table table;
    auto discarder = table.seat(0);
    auto caller = table.seat(1);
    table.game->startRound();
    discarder->setHand(Tiles("5p9m"));
    caller->setHand(Tiles("5p5p1m"));
    auto record = table.game->discard(*discarder, { tile("5p"), 0 });
    ASSERT_TRUE(caller->openMeld("(5p5p)", tile("5p")));
    EXPECT_EQ(record->flags, DiscardRecord::kCalled);

    // A group of another tile leaves the record alone.
    auto second = table.game->discard(*discarder, { tile("9m"), 0 });
    caller->setHand(Tiles("2m3m"));
    ASSERT_TRUE(caller->openMeld("(2m3m)", tile("1m")));
    EXPECT_EQ(second->flags, 0u);
}

TEST(Game, ClearGame)
{
    Table table;
    auto own = table.seat(0);
    table.game->clearGame(*own);
    EXPECT_EQ(own->game(), nullptr);
    EXPECT_TRUE(own->gameId().empty());
    EXPECT_EQ(own->cleared, 1);

    // A seat without a game id: nothing happens, nothing is written.
    testing::internal::CaptureStderr();
    table.game->clearGame(*own);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(own->cleared, 1);

    // A seat of another game stays attached; the mismatch is written.
    Table other;
    other.game->setGameId("game-2");
    auto foreign = other.seat(0);
    testing::internal::CaptureStderr();
    table.game->clearGame(*foreign);
    const std::string line = testing::internal::GetCapturedStderr();
    EXPECT_NE(
        line.find(" Game::clearGame() failed. game:game-1 / game on player:game-2 / \n"), std::string::npos)
        << line;
    EXPECT_EQ(line.size(),
        19 + std::string(" Game::clearGame() failed. game:game-1 / game on player:game-2 / \n").size());
    EXPECT_EQ(foreign->game(), other.game);
    EXPECT_EQ(foreign->cleared, 0);
}

TEST(Game, ClearPlayersDetachesEverySeat)
{
    Table table;
    auto a = table.seat(0);
    auto b = table.seat(2);
    table.game->clearPlayers();
    EXPECT_EQ(table.game->seatCount(), 0);
    EXPECT_EQ(a->game(), nullptr);
    EXPECT_EQ(b->gameId(), "");
    const std::vector<std::shared_ptr<Player>> removed { a, b };
    EXPECT_EQ(table.game->removed, removed);
}

TEST(Game, DestructionDetachesSeats)
{
    auto seat = std::make_shared<RecordingPlayer>();
    {
        Table table;
        table.game->setPlayer(0, seat);
        ASSERT_EQ(seat->previousGames.size(), 1u);
        EXPECT_EQ(seat->previousGames[0], nullptr);
    }
    EXPECT_EQ(seat->game(), nullptr);
    EXPECT_TRUE(seat->gameId().empty());
    EXPECT_EQ(seat->cleared, 1);
}

TEST(Game, MovingASeatReportsThePreviousGame)
{
    Table first;
    Table second;
    second.game->setGameId("game-2");
    auto seat = first.seat(0);
    second.game->setPlayer(1, seat);
    EXPECT_EQ(seat->gameId(), "game-2");
    ASSERT_EQ(seat->previousGames.size(), 2u);
    EXPECT_EQ(seat->previousGames[1], first.game.get());
    // The first game no longer owns it by id: clearing it there is refused.
    testing::internal::CaptureStderr();
    first.game->clearGame(*seat);
    EXPECT_NE(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(seat->game(), second.game);
}

TEST(Game, GameEnd)
{
    Table table;
    auto a = table.seat(0);
    EXPECT_FALSE(table.game->hasEnded());
    table.game->onGameEnd({ a });
    EXPECT_TRUE(table.game->hasEnded());
    EXPECT_EQ(table.game->state(), Game::kEndedFlag);
}
