/*
 * Stands up a logged-in player in front of a shop window, all in one process. Constructing
 * Purchase starts the scripted peer, points the context's texts and options at it, brings up
 * context, client, scene and window in that order, then logs in and stores the player's own
 * record. A test drives the window with click and dialog, runs frames through until, and reads the
 * outcome from accepted and refused, which are worked out from the peer's request log.
 */
#pragma once
// The shop window of a scene over the program's own client and web client, against the scripted
// HTTPS peer, which checks every envelope, signature, sequence number and the shop methods' bodies.
// The web views are the test context's fakes, or the program's own on the real browser engine.

#include "../sight/SceneFixture.h"
#include "../ui/UiFixture.h"
#include "WaitFor.h"
#include "WebPeer.h"

#include "engine/cluster/ClusterObject.h"
#include "kren/client/records/UserInfo.h"
#include "kren/client/web/RixSettings.h"
#include "kren/event/CloseUrlEvent.h"
#include "kren/event/Event.h"
#include "kren/event/OpenUrlEvent.h"
#include "kren/framework/Option.h"
#include "kren/platform/WebView.h"
#include "kren/server/Base64.h"
#include "kren/ui/Dialog.h"
#include "kren/ui/DialogTable.h"
#include "kren/ui/ShopWindow.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace shoptest {

using nlohmann::json;

constexpr uint32_t webBaseText = 0x596a43b2;
constexpr uint32_t confirmDialog = 0x7090e246;
constexpr uint32_t resultDialog = 0x22032a63;
constexpr uint32_t accountPageText = 0x0355d177;
constexpr const char* accountPage = "https://account.test/login";

// The test context with the program's own client and web client, and the program's own web views
// when asked for.
class ProgramClientContext : public krentest::UiTestContext {
public:
    using UiTestContext::UiTestContext;
    std::shared_ptr<kren::platform::WebView> createWebView(
        std::shared_ptr<kren::platform::WebView::Param> request) override
    {
        if (!realWebViews) {
            return UiTestContext::createWebView(std::move(request));
        }
        // Naming the base Context skips the fixture's override, which would return a fake. A null
        // view is handed back to the caller but not recorded, so shownViews holds no null entries.
        auto view = kren::framework::Context::createWebView(std::move(request));
        if (view) {
            shownViews.push_back(view);
        }
        return view;
    }
    std::shared_ptr<kren::framework::ContextClient> createClient() override
    {
        auto made = std::make_shared<kren::client::Client>(std::static_pointer_cast<Context>(self()),
            std::make_shared<tov::socket::TcpSocket>(), nullptr, kren::server::ServerSettings::defaults());
        // Keeps the concrete type, since the return type exposes only ContextClient. It is null
        // until the context asks for its client, and a second call would replace it.
        realClient = made;
        return made;
    }
    std::shared_ptr<void> createDialogTable() override
    {
        // Purchase casts this back with static_pointer_cast, which checks nothing, so the type
        // made here and the type cast to there must stay the same.
        return std::make_shared<kren::ui::DialogTable>(std::static_pointer_cast<Context>(self()));
    }
    std::shared_ptr<kren::client::Client> realClient;
    bool realWebViews = false;
    std::vector<std::shared_ptr<kren::platform::WebView>> shownViews;
};

struct PurchaseSetup {
    bool realWebViews = false; // the program's own web views instead of the fakes
    bool linked = false; // the account is linked to the account service already
    json pages = json::object(); // the peer's pages for a browser (WebPeer::Options::pages)
    std::string accountPath; // the account page is this page of the peer; empty: accountPage
};

// The body must be a JSON object, because value() throws on anything else; pass json::object() for
// an empty one. A code already in the body is kept, otherwise 0 is added: reply(json::object(), 9)
// carries header no 9 and body {"code":0}.
inline json reply(json body, int no)
{
    body["code"] = body.value("code", 0);
    return { { "json",
        { { "header", { { "status", 0 }, { "no", no }, { "time", 1000 } } }, { "body", body } } } };
}

inline json item(int sku, int type, int price)
{
    return { { "sku_id", sku }, { "name", "item " + std::to_string(sku) }, { "type", type },
        { "price", price }, { "discount", 0 } };
}

struct Purchase {
    // The replies given are those after the login. The login's own reply is put first with no 7,
    // so a test numbers its replies from 8.
    explicit Purchase(const json& replies, const PurchaseSetup& setup = {})
        : ui([&](krentest::ManualClock clock) {
            auto made = std::make_shared<ProgramClientContext>(clock);
            made->realWebViews = setup.realWebViews;
            return made;
        })
    {
        const std::string key = "-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n";
        json script = json::array({ reply(
            { { "pid", "123" }, { "transaction_id", "tok" },
                { "key",
                    kren::server::base64Encode(reinterpret_cast<const uint8_t*>(key.data()), key.size()) } },
            7) });
        for (const auto& reply : replies) {
            script.push_back(reply);
        }
        // Key and session text come from the program's defaults rather than copies, so a change to
        // those defaults reaches the peer as well.
        const auto& defaults = kren::client::RixSettings::defaults();
        qvtest::WebPeer::Options options;
        options.key = defaults.applicationKey;
        options.session
            = std::to_string(defaults.sessionDivisor) + ":" + std::to_string(defaults.sessionMask);
        options.pages = setup.pages;
        peer = std::make_unique<qvtest::WebPeer>(script, options);
        // The checks in this constructor are EXPECT because gtest's ASSERT macros cannot be used
        // in one. Setup therefore continues after a failure, and the first message reported is the
        // one to read.
        EXPECT_NE(peer->port(), 0) << peer->errors();
        ui.compilePackEntry("ui/shop/shop.tmclsx");
        ui.compilePackEntry("ui/shop/shop.tmlvlx");
        // The peer has to be running by now, as its URL and CA file go into the texts and options.
        // These are filled in before initialize so that startup already finds them.
        ui.context->texts = { { webBaseText, peer->url("/game/quorvane") },
            { accountPageText, setup.accountPath.empty() ? accountPage : peer->url(setup.accountPath) } };
        auto& option = ui.context->getOption();
        option.writeString("WEB_CA_FILE", peer->caFile());
        option.writeString("WEB_RETRY_MS", "2000");
        option.accessId = 77;
        option.securityCode = "sc";
        ui.context->initialize();
        ui.context->updateFrame();
        context = std::static_pointer_cast<ProgramClientContext>(ui.context);
        client = context->realClient;
        scene = std::make_shared<krentest::RecordingSight>(ui.context);
        ui.context->sightManager()->changeSight(scene, nullptr);
        ui.context->updateFrame();
        scene->createUiManager();
        scene->createWindows();
        client->setCurrentSight(scene);
        EXPECT_TRUE(ui.settle());
        window = scene->shopWindow();
        auto table = std::static_pointer_cast<kren::ui::DialogTable>(ui.context->dialogTable());
        for (const uint32_t type : { confirmDialog, resultDialog, kren::ui::DialogTable::defaultType }) {
            kren::ui::DialogRecord row;
            row.type = type;
            row.yes = 1;
            row.no = 2;
            row.bg = true;
            table->store(row);
        }
        client->login(kren::client::LoginParam());
        // This wait runs no frames, unlike until. The id 123 is the pid of the scripted login
        // reply, and the record stored below uses it too.
        EXPECT_TRUE(
            qvtest::waitFor([&] { return client->getOwnPlayerId() == 123; }, std::chrono::seconds(20)))
            << peer->errors() << " requests " << peer->requests().size() << " "
            << (peer->requests().empty() ? std::string() : peer->requests()[0].dump());
        // After the login's reply, which tells whether the account is linked.
        option.hasVoskId.store(setup.linked);
        auto own = std::make_shared<kren::client::UserInfo>(123);
        own->freeStone = 500;
        client->storeUserInfo(own, { 1, 0, 0 });
    }
    ~Purchase()
    {
        // The client shuts down first, while the peer and the context still exist; both outlive
        // this body.
        client->shutdown();
        ui.context->finalize();
    }

    // Runs frames (delivering the web client's events, ticking the scene's timers) until `done`.
    bool until(const std::function<bool()>& done)
    {
        return qvtest::waitFor(
            [&] {
                // The frame and the timers run before the test of done, so done sees what the same
                // round delivered. The timers get fixed values, not measured time.
                ui.context->updateFrame();
                scene->timers().tick({ 0.25, 1.0 });
                return done();
            },
            std::chrono::seconds(20));
    }
    std::shared_ptr<kren::ui::Dialog> dialog(uint32_t type) const
    {
        // Looks at the scene's direct children only and returns the first match. A closed dialog
        // that is still attached is passed over, so an answered one is not found again.
        for (uint32_t i = 0; i < scene->childCount(); ++i) {
            auto found = std::dynamic_pointer_cast<kren::ui::Dialog>(scene->getChild(i));
            if (found && found->getType() == type && !found->isClosed()) {
                return found;
            }
        }
        return nullptr;
    }
    void click(const std::shared_ptr<zek::cluster::ClusterObject>& node)
    {
        auto event = std::make_shared<kren::event::Event>(kren::event::Event::click);
        event->node = node;
        scene->dispatchEvent(event);
    }
    // Method and body of each accepted API request after the login, in order.
    std::vector<std::string> accepted() const
    {
        // Rebuilt from the whole log at each call, so a stored result is a snapshot. The JSON
        // library sorts object keys and dumps without spaces, so expected text must do likewise:
        // purchaseHCShop {"check":0,"sku_id":1001}. An envelope without a method in its header is
        // left out.
        std::vector<std::string> out;
        for (const auto& request : peer->requests()) {
            const json envelope = json::parse(request["body"].get<std::string>());
            const std::string method = envelope["header"].value("method", "");
            if (request["verdict"] == "accepted" && !method.empty()) {
                out.push_back(method + " " + envelope["body"].dump());
            }
        }
        return out;
    }
    std::vector<std::string> refused() const
    {
        // Holds the peer's verdict texts. Empty means that no logged request was refused, not that
        // an expected one was sent.
        std::vector<std::string> out;
        for (const auto& request : peer->requests()) {
            if (request["verdict"] != "accepted") {
                out.push_back(request["verdict"].get<std::string>());
            }
        }
        return out;
    }

    // Members are destroyed in reverse order: the window, scene, client and context handles go
    // before the peer, and the fixture goes last.
    krentest::UiFixture ui;
    std::unique_ptr<qvtest::WebPeer> peer;
    std::shared_ptr<ProgramClientContext> context;
    std::shared_ptr<kren::client::Client> client;
    std::shared_ptr<krentest::RecordingSight> scene;
    std::shared_ptr<kren::ui::ShopWindow> window;
};

inline bool has(const std::vector<std::string>& calls, const std::string& call)
{
    // Compares the whole string, method and body together.
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

inline bool hasMethod(const std::vector<std::string>& calls, const std::string& method)
{
    return std::any_of(calls.begin(), calls.end(),
        [&](const std::string& call) { return call.rfind(method + " ", 0) == 0; });
}

} // namespace shoptest
