// The shop's purchase with real money, its payment page in the program's own web view on the real
// browser engine under Xvfb: the scripted HTTPS peer answers the web API and serves the payment page,
// which the web view trusts through the settings' authority file. The player pays (or cancels) on
// the page, which then goes to the order's success (or failure) address; the web view closes there,
// the shop asks for the order's status, and a paid order reloads the own user and shows the result
// dialog, a failed one ends the purchase without a word.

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

struct PageCase {
    const char* name;
    const char* button; // the page's element the player clicks
    int status; // the order status the service then reports
    bool paid;
};

} // namespace

TEST(ShopPaymentPage, ThePaymentPageInTheWebViewEndsThePurchaseAtItsSuccessOrFailureAddress)
{
    ASSERT_TRUE(kren::platform::wx::webKitAvailable()) << "the toolkit's WebKit back end is not available";
    const std::vector<PageCase> cases = {
        { "paid", "pay", 1, true },
        { "cancelled", "cancel", -1, false },
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        PurchaseSetup setup;
        setup.realWebViews = true;
        setup.linked = true;
        setup.pages = { { "/pay/P-77/start",
            { { "text", paymentPage },
                { "headers", { { "Content-Type", "text/html; charset=utf-8" } } } } } };
        Purchase p(
            json::array({ forMethod("getShopList", { { "items", json::array({ item(1004, 0, 480) }) } }, 8),
                forMethod("setShopMarker", json::object(), 9),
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
        ASSERT_TRUE(p.until([&] { return !p.context->shownViews.empty(); }))
            << ::testing::PrintToString(p.accepted()) << p.peer->errors();
        ASSERT_EQ(p.context->shownViews.size(), 1u);
        const auto view = std::static_pointer_cast<kren::platform::wx::WebView>(p.context->shownViews[0]);
        EXPECT_EQ(view->getUrl(), start);
        EXPECT_TRUE(p.window->isPurchasePending());
        EXPECT_FALSE(hasMethod(p.accepted(), "checkShopOrder")) << "not before the page closes";

        // The player on the page: once it has loaded from the peer, a click on one of its buttons.
        ModalScript script(
            {
                [&](wxDialog& dialog) { return dialog.GetTitle() == "Payment"; },
                [&](wxDialog&) {
                    std::string output;
                    EXPECT_TRUE(view->control()->runScript(
                        std::string("document.getElementById('") + test.button + "').click(); 1", output));
                    return true;
                },
            },
            std::chrono::seconds(45));
        bool ran = false;
        wxTheApp->CallAfter([&] {
            p.context->idle();
            ran = true;
        });
        ASSERT_TRUE(krentest::runEventLoopUntil([&] { return ran; }, std::chrono::seconds(60)));
        EXPECT_FALSE(script.timedOut()) << "steps done: " << script.stepsDone();
        EXPECT_TRUE(script.finished()) << "steps done: " << script.stepsDone();
        EXPECT_EQ(view->result->loadedUrl, start);
        EXPECT_EQ(kren::platform::wx::modalDialogs().size(), 0u);

        // The page closed at its address: the shop asks for the order's status and ends the purchase.
        ASSERT_TRUE(p.until([&] { return !p.window->isPurchasePending(); }))
            << ::testing::PrintToString(p.accepted()) << p.peer->errors();
        if (test.paid) {
            // The reload's requests go out one after another, the result dialog not waiting for them.
            EXPECT_TRUE(p.until([&] { return hasMethod(p.accepted(), "getAchievement"); }))
                << ::testing::PrintToString(p.accepted());
        }
        const auto calls = p.accepted();
        EXPECT_TRUE(has(calls, R"(orderShopItem {"sku_id":1004})")) << ::testing::PrintToString(calls);
        EXPECT_TRUE(has(calls, R"(checkShopOrder {"payment_id":"P-77"})")) << ::testing::PrintToString(calls);
        EXPECT_EQ(hasMethod(calls, "loadUserInfo"), test.paid) << ::testing::PrintToString(calls);
        EXPECT_EQ(hasMethod(calls, "getAchievement"), test.paid) << ::testing::PrintToString(calls);
        EXPECT_EQ(p.dialog(resultDialog) != nullptr, test.paid);
        EXPECT_TRUE(p.refused().empty()) << ::testing::PrintToString(p.refused());
        const auto pages = p.peer->pageRequests();
        ASSERT_FALSE(pages.empty());
        EXPECT_EQ(pages.front(), "/pay/P-77/start");
        EXPECT_EQ(std::count(pages.begin(), pages.end(), "/pay/P-77/start"), 1);
    }
}
