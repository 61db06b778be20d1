// The shop window's two purchases over the program's own web client against the scripted HTTPS peer,
// which checks every envelope, signature, sequence number and the shop methods' bodies. With stones:
// the list arrives, the confirmation is asked for (check 1), its dialog answered yes buys (check 0).
// With money: an account not yet linked passes the account page, whose token links it; the order's
// payment page is shown in the web view, and its closing asks for the order's status, which reloads
// the own user information. The test plays the web view's part through the callbacks the context
// gives it.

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

using nlohmann::json;

namespace {

constexpr uint32_t webBaseText = 0x596a43b2;
constexpr uint32_t confirmDialog = 0x7090e246;
constexpr uint32_t resultDialog = 0x22032a63;
constexpr uint32_t accountPageText = 0x0355d177;
constexpr const char* accountPage = "https://account.test/login";

// The test context with the program's own client and web client.
class ProgramClientContext : public krentest::UiTestContext {
public:
    using UiTestContext::UiTestContext;
    std::shared_ptr<kren::framework::ContextClient> createClient() override
    {
        auto made = std::make_shared<kren::client::Client>(std::static_pointer_cast<Context>(self()),
            std::make_shared<tov::socket::TcpSocket>(), nullptr, kren::server::ServerSettings::defaults());
        realClient = made;
        return made;
    }
    std::shared_ptr<void> createDialogTable() override
    {
        return std::make_shared<kren::ui::DialogTable>(std::static_pointer_cast<Context>(self()));
    }
    std::shared_ptr<kren::client::Client> realClient;
};

json reply(json body, int no)
{
    body["code"] = body.value("code", 0);
    return { { "json",
        { { "header", { { "status", 0 }, { "no", no }, { "time", 1000 } } }, { "body", body } } } };
}

json item(int sku, int type, int price)
{
    return { { "sku_id", sku }, { "name", "item " + std::to_string(sku) }, { "type", type },
        { "price", price }, { "discount", 0 } };
}

struct Purchase {
    explicit Purchase(const json& replies)
        : ui([](krentest::ManualClock clock) { return std::make_shared<ProgramClientContext>(clock); })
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
        const auto& defaults = kren::client::RixSettings::defaults();
        peer = std::make_unique<qvtest::WebPeer>(script, defaults.applicationKey,
            qvtest::WebPeer::Trust::Trusted,
            std::to_string(defaults.sessionDivisor) + ":" + std::to_string(defaults.sessionMask));
        EXPECT_NE(peer->port(), 0) << peer->errors();
        ui.compilePackEntry("ui/shop/shop.tmclsx");
        ui.compilePackEntry("ui/shop/shop.tmlvlx");
        ui.context->texts
            = { { webBaseText, peer->url("/game/quorvane") }, { accountPageText, accountPage } };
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
        EXPECT_TRUE(
            qvtest::waitFor([&] { return client->getOwnPlayerId() == 123; }, std::chrono::seconds(20)))
            << peer->errors() << " requests " << peer->requests().size() << " "
            << (peer->requests().empty() ? std::string() : peer->requests()[0].dump());
        auto own = std::make_shared<kren::client::UserInfo>(123);
        own->freeStone = 500;
        client->storeUserInfo(own, { 1, 0, 0 });
    }
    ~Purchase()
    {
        client->shutdown();
        ui.context->finalize();
    }

    // Runs frames (delivering the web client's events, ticking the scene's timers) until `done`.
    bool until(const std::function<bool()>& done)
    {
        return qvtest::waitFor(
            [&] {
                ui.context->updateFrame();
                scene->timers().tick({ 0.25, 1.0 });
                return done();
            },
            std::chrono::seconds(20));
    }
    std::shared_ptr<kren::ui::Dialog> dialog(uint32_t type) const
    {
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
        std::vector<std::string> out;
        for (const auto& request : peer->requests()) {
            if (request["verdict"] != "accepted") {
                out.push_back(request["verdict"].get<std::string>());
            }
        }
        return out;
    }

    krentest::UiFixture ui;
    std::unique_ptr<qvtest::WebPeer> peer;
    std::shared_ptr<ProgramClientContext> context;
    std::shared_ptr<kren::client::Client> client;
    std::shared_ptr<krentest::RecordingSight> scene;
    std::shared_ptr<kren::ui::ShopWindow> window;
};

bool has(const std::vector<std::string>& calls, const std::string& call)
{
    return std::find(calls.begin(), calls.end(), call) != calls.end();
}

bool hasMethod(const std::vector<std::string>& calls, const std::string& method)
{
    return std::any_of(calls.begin(), calls.end(),
        [&](const std::string& call) { return call.rfind(method + " ", 0) == 0; });
}

// The browser's side of an open view: scripts it was asked to run, and the view itself.
class PageHelper : public kren::platform::WebViewHelper {
public:
    explicit PageHelper(std::shared_ptr<kren::platform::WebView> view)
        : m_view(std::move(view))
    {
    }
    std::shared_ptr<kren::platform::WebView> getWebView() override { return m_view; }
    bool runScript(const std::string& script) override
    {
        scripts.push_back(script);
        return true;
    }
    void close() override { closed = true; }
    void enableCloseButton(bool) override { }
    std::vector<std::string> scripts;
    bool closed = false;

private:
    std::shared_ptr<kren::platform::WebView> m_view;
};

} // namespace

TEST(ShopPurchaseNet, AStonePurchaseIsConfirmedThenBought)
{
    Purchase p({ reply({ { "items", json::array({ item(1001, 10, 100) }) } }, 8), reply(json::object(), 9),
        reply({ { "confirm", "" } }, 10), reply({ { "result", "" } }, 11) });
    p.window->open();
    ASSERT_TRUE(p.until([&] { return p.window->rows().size() == 1; }))
        << p.peer->errors() << ::testing::PrintToString(p.accepted())
        << ::testing::PrintToString(p.refused());
    p.click(p.window->rows()[0].row);
    ASSERT_TRUE(p.until([&] { return p.dialog(confirmDialog) != nullptr; }));
    const auto confirm = p.dialog(confirmDialog);
    confirm->setResult(kren::ui::Dialog::resultYes);
    confirm->close();
    ASSERT_TRUE(p.until([&] { return has(p.accepted(), R"(purchaseHCShop {"check":0,"sku_id":1001})"); }))
        << ::testing::PrintToString(p.accepted());
    const auto calls = p.accepted();
    EXPECT_TRUE(has(calls, R"(purchaseHCShop {"check":1,"sku_id":1001})")) << ::testing::PrintToString(calls);
    EXPECT_TRUE(has(calls, R"(purchaseHCShop {"check":0,"sku_id":1001})")) << ::testing::PrintToString(calls);
    EXPECT_TRUE(p.refused().empty()) << ::testing::PrintToString(p.refused());
}

TEST(ShopPurchaseNet, AMoneyPurchaseLinksTheAccountThenChecksTheOrderWhenThePaymentPageCloses)
{
    // The list, the shop marker it sets, the link, the order and its status.
    Purchase p({ reply({ { "items", json::array({ item(1004, 0, 480) }) } }, 8), reply(json::object(), 9),
        reply(json::object(), 10),
        reply(
            { { "payment_id", "P-77" }, { "payment_start", "https://pay.test/start" },
                { "payment_success", "https://pay.test/ok" }, { "payment_failure", "https://pay.test/ng" } },
            11),
        reply({ { "status", 1 } }, 12) });
    ASSERT_FALSE(p.ui.context->getOption().hasVoskId.load());
    p.window->open();
    ASSERT_TRUE(p.until([&] { return p.window->rows().size() == 1; })) << p.peer->errors();
    const auto view = [&](const std::string& address) -> std::shared_ptr<krentest::FakeWebView> {
        for (const auto& made : p.context->webViews) {
            if (made->getUrl() == address) {
                return made;
            }
        }
        return nullptr;
    };

    // Not linked: the row opens the account page, whose later page hands over the sign-in token.
    p.click(p.window->rows()[0].row);
    ASSERT_TRUE(p.until([&] { return view(accountPage) != nullptr; }));
    const auto account = view(accountPage);
    EXPECT_EQ(account->shows, 1);
    PageHelper accountBrowser(account);
    ASSERT_TRUE(account->onLoaded && account->onScriptResult);
    account->setLoadedUrl(accountPage);
    account->onLoaded(accountBrowser, accountPage);
    account->setLoadedUrl("https://account.test/done");
    account->onLoaded(accountBrowser, "https://account.test/done");
    ASSERT_EQ(accountBrowser.scripts.size(), 1u) << "the token is read from the page after the first";
    account->onScriptResult(accountBrowser, "TOK-1");
    EXPECT_TRUE(accountBrowser.closed);

    // The link's reply places the order, whose reply shows the payment page.
    ASSERT_TRUE(p.until([&] { return view("https://pay.test/start") != nullptr; }))
        << ::testing::PrintToString(p.accepted()) << p.peer->errors();
    EXPECT_TRUE(p.ui.context->getOption().hasVoskId.load());
    EXPECT_FALSE(p.window->accountControl());
    EXPECT_TRUE(p.window->isPurchasePending());
    auto calls = p.accepted();
    EXPECT_TRUE(has(calls, R"(linkVoskid {"token":"TOK-1"})")) << ::testing::PrintToString(calls);
    EXPECT_TRUE(has(calls, R"(orderShopItem {"sku_id":1004})")) << ::testing::PrintToString(calls);
    EXPECT_FALSE(hasMethod(calls, "checkShopOrder")) << "not before the page closes";

    // The page closes on its success address: the status is asked for, and a paid order reloads.
    const auto payment = view("https://pay.test/start");
    payment->setLoadedUrl("https://pay.test/ok");
    ASSERT_TRUE(payment->onClosed);
    payment->onClosed(payment->result);
    // The script ends with the status: the reload's own user information is asked for (the web
    // client's answer to the empty reply after it is its error, outside this test).
    ASSERT_TRUE(p.until([&] { return hasMethod(p.accepted(), "loadUserInfo"); }))
        << ::testing::PrintToString(p.accepted());
    calls = p.accepted();
    EXPECT_TRUE(has(calls, R"(checkShopOrder {"payment_id":"P-77"})")) << ::testing::PrintToString(calls);
    EXPECT_TRUE(p.refused().empty()) << ::testing::PrintToString(p.refused());
}
