// The title's login chain in the program's own game context (its scene factory makes the title scene,
// its client is the central client over the real web-service client and the secure game-server
// socket) against the scripted HTTPS peer and the scripted secure game-server peer: a first run from
// the start tap through the new account, the masters, the own user, the follows and the achievements
// to the game-server session and the jump home, with what reached each server; and an error mid-chain,
// which resets the login so the start area works again.

#include "../title/TitleFixture.h"
#include "ProgramContext.h"
#include "SecurePeer.h"
#include "WebPeer.h"

#include "../client/web/FakeRixOwner.h"
#include "kren/client/session/Client.h"
#include "kren/client/web/RixSettings.h"

#include "ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

using kren::title::TitleSight;
using nlohmann::json;
using SightKind = kren::framework::Context::SightKind;
using Texts = krentest::SettingsTexts;
using krentest::acceptedReply;
using krentest::encodedServerKey;
using krentest::webBaseUrlText;
using qvtest::ScopedEnvironment;

// Text ids of the game server's address.
constexpr uint32_t gameServerHostText = 0x5fcb12bf;
constexpr uint32_t gameServerPortText = 0x607ff888;
constexpr uint32_t ownId = 17;

// The program's context; the home scene is asked for and recorded (it is not this scene's business).
class ProgramTitleContext : public krentest::ProgramContext {
public:
    using Title = TitleSight;

    explicit ProgramTitleContext(const Texts& settings)
        : ProgramContext(settings)
    {
    }
    std::unique_ptr<zek::render::Renderer> createRenderer() override
    {
        return std::make_unique<kren::render::Renderer>(self(), zektest::nullGl());
    }
    std::shared_ptr<kren::framework::ContextClient> createClient() override
    {
        auto made = GameContext::createClient();
        realClient = std::dynamic_pointer_cast<kren::client::Client>(made);
        return made;
    }
    std::shared_ptr<zek::sight::Sight> createSight(SightKind kind, int32_t area) override
    {
        sightsAsked.push_back({ kind, area });
        auto made = GameContext::createSight(kind, area);
        if (auto title = std::dynamic_pointer_cast<TitleSight>(made)) {
            titles.push_back(title);
        }
        return kind == SightKind::title ? made : nullptr;
    }
    int countAsked(SightKind kind) const
    {
        int n = 0;
        for (const auto& [asked, area] : sightsAsked) {
            n += asked == kind ? 1 : 0;
        }
        return n;
    }

    std::vector<std::shared_ptr<TitleSight>> titles;
    std::vector<std::pair<SightKind, int32_t>> sightsAsked;
    std::shared_ptr<kren::client::Client> realClient;
};

using Stage = krentest::TitleStage<ProgramTitleContext>;

json failed(int no)
{
    return { { "json",
        { { "header", { { "status", 1 }, { "no", no }, { "time", 1000 } } },
            { "body", { { "code", 301 }, { "message", "busy" } } } } } };
}

class TitleLoginNet : public ::testing::Test {
protected:
    void start(const json& replies, const std::string& gameScript)
    {
        web = std::make_unique<qvtest::WebPeer>(replies, kren::client::RixSettings::defaults().applicationKey,
            qvtest::WebPeer::Trust::Trusted, krentest::sessionArgument());
        ASSERT_NE(web->port(), 0) << web->errors();
        game = std::make_unique<qvtest::SecurePeer>(
            qvtest::SecurePeer::header(kren::server::ServerSettings::defaults()) + gameScript);
        ASSERT_NE(game->port(), 0);
        stage
            = std::make_unique<Stage>(Texts { { "WEB_CA_FILE", web->caFile() }, { "WEB_RETRY_MS", "2000" } });
        auto& texts = stage->context->texts;
        texts[webBaseUrlText] = web->url("/game/quorvane");
        texts[gameServerHostText] = "127.0.0.1";
        texts[gameServerPortText] = std::to_string(game->port());
        stage->start();
        title = stage->showTitle();
        ASSERT_TRUE(title);
    }
    // Frames until `done`, with a deadline of wall time (the servers answer on their own threads).
    bool framesUntil(const std::function<bool()>& done)
    {
        return qvtest::waitFor(
            [&] {
                stage->frame();
                return done();
            },
            std::chrono::seconds(30));
    }
    bool loginRuns() const { return (title->sceneFlags() & TitleSight::loginInProgress) != 0; }

    qvtest::TempDir home;
    ScopedEnvironment dataHome { "XDG_DATA_HOME", home.str() };
    std::unique_ptr<qvtest::WebPeer> web;
    std::unique_ptr<qvtest::SecurePeer> game;
    std::unique_ptr<Stage> stage;
    std::shared_ptr<TitleSight> title;
};

TEST_F(TitleLoginNet, AFirstRunGoesFromTheStartTapToTheHomeScreen)
{
    ASSERT_NO_FATAL_FAILURE(start(krentest::firstRunReplies(ownId),
        krentest::sessionBeginScript(ownId, 30000) + "expect-close 30000\n"));
    auto& option = stage->option();
    option.hasOffer = true; // left by the previous player of this machine
    ASSERT_TRUE(title->hasTitleFlag(TitleSight::startRevealed));
    stage->tap(TitleSight::startArea);
    ASSERT_EQ(stage->dialogTypes(), std::vector<uint32_t> { TitleSight::accountServiceOfferDialog });
    ASSERT_TRUE(stage->answer(TitleSight::accountServiceOfferDialog, kren::ui::Dialog::resultNo));
    EXPECT_TRUE(loginRuns());
    EXPECT_EQ(stage->loadingMark().steps.back(), "show now");

    ASSERT_TRUE(framesUntil([&] { return stage->context->countAsked(SightKind::home) == 1; }))
        << "web: " << testing::PrintToString(krentest::receivedNames(*web)) << " step "
        << static_cast<int>(title->loginStep()) << "\n"
        << web->errors() << game->errors();
    // The session the server confirmed, still open.
    EXPECT_TRUE(stage->client->hasFlag(kren::client::Client::kLoggedIn));
    EXPECT_EQ(krentest::receivedNames(*web),
        (std::vector<std::string> { "newgame", "login", "loadAchievement", "loadPlayerLevelMasters",
            "loadUserInfo", "getProfileImage", "getFollow", "getAchievement" }));
    stage->client->shutdown();
    EXPECT_TRUE(game->finished()) << game->errors();
    EXPECT_EQ(option.accessId.load(), 4242u) << "the new account is kept";
    EXPECT_FALSE(option.hasOffer.load()) << "the previous player's local data is dropped";
    EXPECT_TRUE(title->hasTitleFlag(TitleSight::freshAccount));
    // No notice of the account service on a plain login.
    for (const std::string& step : stage->notice().steps) {
        EXPECT_FALSE(step.starts_with("text ")) << step;
    }
    EXPECT_EQ(title->loginStep(), TitleSight::LoginStep::done);
}

TEST_F(TitleLoginNet, AnErrorMidChainResetsTheLoginAndTheStartAreaWorksAgain)
{
    json replies = krentest::firstRunReplies(ownId);
    replies[3] = failed(3); // the player-level masters
    replies.erase(replies.begin() + 4, replies.end());
    // The second attempt logs in with the account made by the first.
    replies.push_back(acceptedReply(
        { { "pid", std::to_string(ownId) }, { "transaction_id", "tok2" }, { "key", encodedServerKey() } },
        5));
    ASSERT_NO_FATAL_FAILURE(start(replies, "timeout 30000\n"));
    stage->tap(TitleSight::startArea);
    ASSERT_TRUE(stage->answer(TitleSight::accountServiceOfferDialog, kren::ui::Dialog::resultNo));
    ASSERT_TRUE(framesUntil([&] { return !loginRuns(); }))
        << testing::PrintToString(krentest::receivedNames(*web));
    EXPECT_EQ(title->loginStep(), TitleSight::LoginStep::idle);
    EXPECT_EQ(stage->loadingMark().steps.back(), "hide now");
    EXPECT_FALSE(stage->dialogTypes().empty()) << "the error dialog";
    EXPECT_EQ(krentest::receivedNames(*web),
        (std::vector<std::string> { "newgame", "login", "loadAchievement", "loadPlayerLevelMasters" }));

    for (const auto& dialog : stage->dialogs()) {
        dialog->close();
    }
    stage->frames(2);
    stage->tap(TitleSight::startArea);
    ASSERT_TRUE(stage->answer(TitleSight::accountServiceOfferDialog, kren::ui::Dialog::resultNo));
    EXPECT_TRUE(loginRuns()) << "the start area works again";
    // The flag is not read once the requests are in: the peer has no reply for the sixth, and on a
    // slow frame the chain can fail on it within the frame that shows it came.
    ASSERT_TRUE(framesUntil([&] { return krentest::receivedNames(*web).size() >= 6; }));
    const std::vector<std::string> names = krentest::receivedNames(*web);
    EXPECT_EQ(names[4], "login") << "the stored account logs in, no new one is made";
    EXPECT_EQ(names[5], "loadAchievement") << "the chain goes on past the login";
}

} // namespace
