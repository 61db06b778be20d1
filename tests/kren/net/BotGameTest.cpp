// Four computer players, each behind its own game-server client with the
// secure socket, log in and play whole deals over loopback against the table
// of the strict game-server peer, which checks every answer's number against
// its prompt and its legality against the seat's hand, and the heartbeat.

#include "kren/server/Client.h"
#include "kren/server/ServerSettings.h"
#include "kren/server/ai/AIGentleMan.h"
#include "kren/server/socket/SecureSocket.h"

#include "tov/server/Config.h"

#include "SecurePeer.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <memory>

namespace {

using namespace std::chrono_literals;
using kren::server::ai::AIBot;
using kren::server::ai::AIGentleMan;
using kren::server::ai::IAI;

// Drives one computer player the way the battle does, without the delays:
// table commands go to the player after the client has applied them, and
// each prompt is answered at once, numbered by the client after its pending
// prompt. Everything runs on the socket thread; the test reads the counters
// only after the run has ended.
class BotClient : public kren::server::Client {
public:
    BotClient(std::uint32_t seed, bool gentleman)
        : Client(
            std::make_shared<kren::server::socket::SecureSocket>(kren::server::ServerSettings::defaults()))
        , m_seed(seed)
        , m_gentleman(gentleman)
    {
        setOption(kOptionHeartbeat, true);
        Timing timing;
        timing.heartbeatInterval = std::chrono::milliseconds(200);
        setTiming(timing);
    }

    std::shared_ptr<kren::server::BinaryServer> getBinaryServer() override { return nullptr; }

    void onPlayerAdded(const std::shared_ptr<tov::mj::Player>& player) override
    {
        if (player->seatIndex() != ownSeat()) {
            return;
        }
        if (m_gentleman) {
            auto gentle = std::make_unique<AIGentleMan>(player);
            gentle->setStrategy(static_cast<int>(m_seed % 2) + 1);
            gentle->seed(m_seed);
            m_bot = std::move(gentle);
        } else {
            auto bot = std::make_unique<AIBot>(player);
            bot->seed(m_seed);
            bot->setMode(AIBot::kAlwaysAct);
            m_bot = std::move(bot);
        }
    }

    void onCommand(tov::Command& command) override
    {
        Client::onCommand(command);
        if (m_bot == nullptr) {
            return;
        }
        switch (command.id()) {
        case tov::kCmdKyokuStart:
            m_bot->onKyokuStart(command);
            break;
        case tov::kCmdDora:
            m_bot->onTileShown(command);
            break;
        case tov::kCmdTsumo:
            m_bot->onTsumo(command);
            break;
        case tov::kCmdSutehai:
            m_bot->onSutehai(command);
            break;
        case tov::kCmdRichi:
            m_bot->onRichi(command);
            break;
        case tov::kCmdHaipai:
            m_bot->onHaipai(command);
            break;
        case tov::kCmdOpen:
            m_bot->onOpen(command);
            break;
        case tov::kCmdPoint:
            m_bot->onPoint(command);
            break;
        case tov::kCmdSutehaiPrompt:
            answer(m_bot->answerDiscard(command), command);
            break;
        case tov::kCmdNakiPrompt:
            answer(m_bot->answerCall(command), command);
            break;
        case tov::kCmdTenpaiPrompt:
            answer(m_bot->answerTenpai(command), command);
            break;
        default:
            break;
        }
    }

    void onClose() override { closed = true; }

    std::atomic<bool> closed { false };
    int answers = 0;

private:
    void answer(const tov::Command& reply, const tov::Command& /*prompt*/)
    {
        ++answers;
        sendCommand(reply);
    }

    std::uint32_t m_seed;
    bool m_gentleman;
    std::unique_ptr<IAI> m_bot;
};

// The table: the bots' heartbeat every 200 ms, answered by the peer.
std::string tableScript(int hands, int seed)
{
    return qvtest::SecurePeer::header(kren::server::ServerSettings::defaults())
        + "acks reply\nheartbeat 200 5000\ntable " + std::to_string(hands) + " " + std::to_string(seed)
        + "\n";
}

struct Game {
    qvtest::SecurePeer peer;
    std::vector<std::shared_ptr<BotClient>> clients;

    Game(int hands, int seed, bool gentlemen)
        : peer(tableScript(hands, seed))
    {
        for (int i = 0; i < 4; ++i) {
            auto client = std::make_shared<BotClient>(static_cast<std::uint32_t>(seed * 10 + i), gentlemen);
            auto rules = std::make_shared<tov::server::Config>();
            rules->setRedFives(1, 5);
            client->setRules(rules);
            client->setName("bot" + std::to_string(i));
            clients.push_back(client);
        }
    }
    ~Game()
    {
        for (auto& client : clients) {
            client->close();
        }
    }

    // Each client logs in and learns its seat from the peer's "seat" line.
    bool connect()
    {
        if (peer.port() == 0) {
            return false;
        }
        std::uint32_t player = 100;
        for (auto& client : clients) {
            if (!client->connect("127.0.0.1", peer.port())
                || !client->login(player++, "bot", qvtest::securePeerKey().publicPem)) {
                return false;
            }
        }
        return true;
    }
};

TEST(BotGame, GentlemenPlayWholeDealsWithOnlyLegalAnswers)
{
    for (int seed : { 1, 2 }) {
        Game game(4, seed, true);
        ASSERT_TRUE(game.connect());
        EXPECT_TRUE(game.peer.finished(100s)) << "seed " << seed << ": " << game.peer.errors();
        std::cout << "seed " << seed << ": " << game.peer.errors();
        for (auto& client : game.clients) {
            EXPECT_TRUE(qvtest::waitFor([&] { return client->closed.load(); }, 10s));
            client->close();
            EXPECT_GT(client->answers, 4) << "every seat was asked";
            EXPECT_EQ(client->clientState(), tov::client::Client::kStateInitial);
        }
    }
}

TEST(BotGame, BaseBotsTakingEveryChanceAnswerOnlyLegally)
{
    // Always acting makes the base bot call, quad and win wherever offered;
    // this wall brings concealed, added and open quads as well.
    Game game(8, 4, false);
    ASSERT_TRUE(game.connect());
    EXPECT_TRUE(game.peer.finished(100s)) << game.peer.errors();
    std::cout << game.peer.errors();
    for (auto& client : game.clients) {
        EXPECT_TRUE(qvtest::waitFor([&] { return client->closed.load(); }, 10s));
    }
}

} // namespace
