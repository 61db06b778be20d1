// The shop's purchase with real money, its pages in the program's own web view on the real browser
// engine under Xvfb: the scripted HTTPS peer answers the web API and serves the pages, which the web
// view trusts through the settings' authority file. An account not yet linked first signs in on the
// account page, whose next page holds the token that links it. The player pays (or cancels) on the
// payment page, which then goes to the order's success (or failure) address; the web view closes
// there, the shop asks for the order's status, and a paid order reloads the own user and shows the
// result dialog, a failed one ends the purchase without a word.

#include "KrenWxEnvironment.h"
#include "ModalScript.h"

#include "../net/ShopPurchase.h"

#include "kren/platform/wx/ModalDialogs.h"
#include "kren/platform/wx/webview/WebView.h"

#include <gtest/gtest.h>

using krentest::ModalScript;
using nlohmann::json;
using namespace shoptest;

namespace {

[[maybe_unused]] const bool registered = (krentest::addEnvironmentOnce(), true);

// The payment page: its two buttons go to the order's success and failure addresses (relative to the
// page, so on the peer's own origin).
constexpr const char* paymentPage = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Payment</title></head>
<body>
<p>item 1004, 480</p>
<a id="pay" href="/pay/P-77/ok">pay</a>
<a id="cancel" href="/pay/P-77/ng">cancel</a>
</body></html>
)html";

constexpr const char* accountLoginPage = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Account</title></head>
<body><a id="signin" href="/account/done">sign in</a></body></html>
)html";

constexpr const char* accountDonePage = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Signed in</title></head>
<body><input id="token_login" value="TOK-1"></body></html>
)html";

json page(const char* text)
{
    return { { "text", text }, { "headers", { { "Content-Type", "text/html; charset=utf-8" } } } };
}

json forMethod(const std::string& method, json body, int no)
{
    json entry = reply(std::move(body), no);
    entry["for"] = method;
    return entry;
}

json ownUser()
{
    return { { "pid", "123" }, { "type", "user" }, { "name", "Kaede" }, { "comment", "" }, { "level", 3 },
        { "max_level", 4 }, { "lv_progress", 120 }, { "free_stone", 30 }, { "offer_stone", 5 },
        { "record", { { "count", json::array() } } },
        { "area", { { "area", 0 }, { "status", 0 }, { "comment", "" } } }, { "ranking_key", "K1" },
        { "login_bonus", 0 }, { "notebook", { { "marker", 0 }, { "last", 0 } } },
        { "achievement", { { "marker", 0 }, { "last", 0 } } } };
}

// Runs the context's UI tasks (the web view's modal run among them) under the script.
void runUiTasks(krentest::UiTestContext& context, ModalScript& script)
{
    bool ran = false;
    wxTheApp->CallAfter([&] {
        context.idle();
        ran = true;
    });
    ASSERT_TRUE(krentest::runEventLoopUntil([&] { return ran; }, std::chrono::seconds(60)));
    EXPECT_FALSE(script.timedOut()) << "steps done: " << script.stepsDone();
    EXPECT_TRUE(script.finished()) << "steps done: " << script.stepsDone();
    EXPECT_EQ(kren::platform::wx::modalDialogs().size(), 0u);
}

// A step that clicks the page's element of that id.
ModalScript::Step clickOn(const std::shared_ptr<kren::platform::wx::WebView>& view, const std::string& id)
{
    return [view, id](wxDialog&) {
        std::string output;
        EXPECT_TRUE(view->control()->runScript("document.getElementById('" + id + "').click(); 1", output));
        return true;
    };
}

struct PageCase {
    const char* name;
    const char* button; // the payment page's element the player clicks
    int status; // the order status the service then reports
    bool paid;
    bool linked; // the account is linked already; else it passes the account page first
};

} // namespace

TEST(ShopPaymentPage, ThePaymentPageInTheWebViewEndsThePurchaseAtItsSuccessOrFailureAddress)
{
    ASSERT_TRUE(kren::platform::wx::webKitAvailable()) << "the toolkit's WebKit back end is not available";
    const std::vector<PageCase> cases = {
        { "paid", "pay", 1, true, true },
        { "cancelled", "cancel", -1, false, true },
        { "paid after linking the account", "pay", 1, true, false },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        PurchaseSetup setup;
        setup.realWebViews = true;
        setup.linked = test.linked;
        setup.accountPath = "/account/login";
        setup.pages = { { "/pay/P-77/start", page(paymentPage) },
            { "/account/login", page(accountLoginPage) }, { "/account/done", page(accountDonePage) } };
        Purchase p(
            json::array({ forMethod("getShopList", { { "items", json::array({ item(1004, 0, 480) }) } }, 8),
                forMethod("setShopMarker", json::object(), 9), forMethod("linkVoskid", json::object(), 15),
                forMethod("orderShopItem",
                    { { "payment_id", "P-77" }, { "payment_start", "{origin}/pay/P-77/start" },
                        { "payment_success", "{origin}/pay/P-77/ok" },
                        { "payment_failure", "{origin}/pay/P-77/ng" } },
                    10),
                forMethod("checkShopOrder", { { "status", test.status } }, 11),
                forMethod("loadUserInfo", ownUser(), 12),
                forMethod("getProfileImage", { { "list", json::array() } }, 13),
                forMethod("getAchievement", { { "pid", "123" }, { "achievements", json::array() } }, 14) }),
            setup);
        const std::string start = p.peer->url("/pay/P-77/start");
        p.window->open();
        ASSERT_TRUE(p.until([&] { return p.window->rows().size() == 1; })) << p.peer->errors();

        p.click(p.window->rows()[0].row);
        if (!test.linked) {
            // The player signs in; the page after it hands over the token, and the view closes itself.
            ASSERT_TRUE(p.until([&] { return !p.context->shownViews.empty(); }))
                << ::testing::PrintToString(p.accepted()) << p.peer->errors();
            const auto account
                = std::static_pointer_cast<kren::platform::wx::WebView>(p.context->shownViews[0]);
            EXPECT_EQ(account->getUrl(), p.peer->url("/account/login"));
            ModalScript signIn({ [&](wxDialog& dialog) { return dialog.GetTitle() == "Account"; },
                                   clickOn(account, "signin") },
                std::chrono::seconds(45));
            runUiTasks(*p.ui.context, signIn);
            EXPECT_EQ(account->result->loadedUrl, p.peer->url("/account/done"));
        }
        const size_t paymentView = test.linked ? 0 : 1;
        ASSERT_TRUE(p.until([&] { return p.context->shownViews.size() > paymentView; }))
            << ::testing::PrintToString(p.accepted()) << p.peer->errors();
        ASSERT_EQ(p.context->shownViews.size(), paymentView + 1);
        EXPECT_TRUE(p.ui.context->getOption().hasVoskId.load());
        const auto view
            = std::static_pointer_cast<kren::platform::wx::WebView>(p.context->shownViews[paymentView]);
        EXPECT_EQ(view->getUrl(), start);
        EXPECT_TRUE(p.window->isPurchasePending());
        EXPECT_FALSE(hasMethod(p.accepted(), "checkShopOrder")) << "not before the page closes";

        // The player on the payment page: once it has loaded from the peer, a click on one of its buttons.
        ModalScript script(
            { [&](wxDialog& dialog) { return dialog.GetTitle() == "Payment"; }, clickOn(view, test.button) },
            std::chrono::seconds(45));
        runUiTasks(*p.ui.context, script);
        EXPECT_EQ(view->result->loadedUrl, start);

        // The page closed at its address: the shop asks for the order's status and ends the purchase.
        ASSERT_TRUE(p.until([&] { return !p.window->isPurchasePending(); }))
            << ::testing::PrintToString(p.accepted()) << p.peer->errors();
        if (test.paid) {
            // The reload's requests go out one after another, the result dialog not waiting for them.
            EXPECT_TRUE(p.until([&] { return hasMethod(p.accepted(), "getAchievement"); }))
                << ::testing::PrintToString(p.accepted());
        }
        const auto calls = p.accepted();
        EXPECT_EQ(has(calls, R"(linkVoskid {"token":"TOK-1"})"), !test.linked)
            << ::testing::PrintToString(calls);
        EXPECT_TRUE(has(calls, R"(orderShopItem {"sku_id":1004})")) << ::testing::PrintToString(calls);
        EXPECT_TRUE(has(calls, R"(checkShopOrder {"payment_id":"P-77"})")) << ::testing::PrintToString(calls);
        EXPECT_EQ(hasMethod(calls, "loadUserInfo"), test.paid) << ::testing::PrintToString(calls);
        EXPECT_EQ(hasMethod(calls, "getAchievement"), test.paid) << ::testing::PrintToString(calls);
        EXPECT_EQ(p.dialog(resultDialog) != nullptr, test.paid);
        EXPECT_TRUE(p.refused().empty()) << ::testing::PrintToString(p.refused());
        const auto pages = p.peer->pageRequests();
        ASSERT_FALSE(pages.empty());
        EXPECT_EQ(pages.front(), test.linked ? "/pay/P-77/start" : "/account/login");
        EXPECT_EQ(std::count(pages.begin(), pages.end(), "/pay/P-77/start"), 1);
        EXPECT_EQ(std::count(pages.begin(), pages.end(), "/account/done"), test.linked ? 0 : 1);
    }
}
