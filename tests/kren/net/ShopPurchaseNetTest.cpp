// The shop window's two purchases over the program's own web client against the scripted HTTPS peer,
// which checks every envelope, signature, sequence number and the shop methods' bodies. With stones:
// the list arrives, the confirmation is asked for (check 1), its dialog answered yes buys (check 0).
// With money: an account not yet linked passes the account page, whose token links it; the order's
// payment page is shown in the web view, and its closing asks for the order's status, which reloads
// the own user information. The test plays the web view's part through the callbacks the context
// gives it.

#include "ShopPurchase.h"

#include "kren/platform/WebView.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using nlohmann::json;
using namespace shoptest;

namespace {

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
