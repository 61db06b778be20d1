// The shop window over the pack's own shop level and the real client with a recording web service:
// the list's rows and scroll bounds, the balance check, both purchase flows event by event, the
// account link, a refused purchase releasing the shop, and server names escaped.

#include "WindowFixture.h"

#include "kren/client/records/ShopItems.h"
#include "kren/client/records/UserInfo.h"
#include "kren/cluster/ScrollMeshObject.h"
#include "kren/event/CloseUrlEvent.h"
#include "kren/event/ErrorEvent.h"
#include "kren/event/Event.h"
#include "kren/event/OpenUrlEvent.h"
#include "kren/event/PaymentOrderEvent.h"
#include "kren/event/PaymentStatusEvent.h"
#include "kren/event/PurchaseEvent.h"
#include "kren/event/VoskIdLinkEvent.h"
#include "kren/event/VoskIdLoginEvent.h"
#include "kren/framework/Option.h"
#include "kren/platform/WebView.h"
#include "kren/ui/Dialog.h"
#include "kren/ui/DialogTable.h"
#include "kren/ui/ShopWindow.h"

#include <gtest/gtest.h>

using kren::ui::ShopWindow;

namespace {

// Dialog types. confirmDialog and resultDialog are found by type, while namedConfirm and
// stonesShortDialog have table rows with an error name and are reached through that name.
constexpr uint32_t confirmDialog = 0x7090e246;
constexpr uint32_t resultDialog = 0x22032a63;
constexpr uint32_t namedConfirm = 0x11110001;
constexpr uint32_t stonesShortDialog = 0x11110002;
constexpr uint32_t linkDialog = 0x48c0bf85; // the shop variant of 0x41189128

// Each test opens the shop, feeds it a list, clicks a row and then plays the service by
// dispatching its replies one by one. Between the steps shopCalls shows what was sent. A click on
// a row leaves a purchase pending until a reply, an error or a refused dialog ends it, and
// meanwhile the rows and the close button are blocked.
struct Shop : krentest::RunningWindowScene<> {
    Shop()
        : RunningWindowScene("ui/shop/shop",
            { { 0x18b6e0b4, "{1} stones" }, { 0x3649f67a, "Y{1}" }, { 0x683561cf, "{1} paid" },
                { 0x6f5a4ea5, "{1}<G>" }, { 0x4db893f1, "sale" } },
            5)
    {
        window = scene->shopWindow();
        auto table = std::static_pointer_cast<kren::ui::DialogTable>(ui.context->dialogTable());
        // The dialogs need their rows in the table before a test can open them. An empty error
        // means the row is found by its type alone.
        for (const auto& [type, error] :
            std::vector<std::pair<uint32_t, std::string>> { { confirmDialog, "" }, { resultDialog, "" },
                { namedConfirm, "CONFIRM-A" }, { stonesShortDialog, "F011001" }, { linkDialog, "" },
                { kren::ui::DialogTable::defaultType, "" } }) {
            kren::ui::DialogRecord row;
            row.type = type;
            row.error = error;
            row.yes = 1;
            row.no = 2;
            row.bg = true;
            table->store(row);
        }
        own = std::make_shared<kren::client::UserInfo>(5);
        own->type = "user";
        // Free and paid stones count together: 60 + 39 = 99, one short of the price of 100 in the
        // balance test.
        own->freeStone = 60;
        own->paidStone = 39;
        client->storeUserInfo(own, { 1, 0, 0 });
    }

    void dispatch(std::shared_ptr<zek::event::Event> event) { scene->dispatchEvent(std::move(event)); }
    // Delivers what the client queued, then runs the scene's timers past the press delay.
    void run()
    {
        // Each round delivers before it ticks, so an event queued by a timer arrives in the next
        // round. Three rounds move the timers on by 0.75.
        for (int i = 0; i < 3; ++i) {
            ui.context->updateFrame();
            scene->timers().tick({ 0.25, 1.0 });
        }
    }
    // Plays the reply to getShopList. The rows are built during the dispatch, so callers read them
    // without calling run.
    void list(const std::vector<kren::client::ShopItem>& items)
    {
        auto event = std::make_shared<kren::event::Event>(kren::event::Event::shopListLoaded);
        event->shopItems = std::make_shared<kren::client::ShopItemList>();
        for (const auto& item : items) {
            event->shopItems->push_back(item);
        }
        dispatch(event);
    }
    // Runs the scene afterwards because a press acts only after its delay; without that the checks
    // would come too early.
    void click(const std::shared_ptr<zek::cluster::ClusterObject>& node)
    {
        auto event = std::make_shared<kren::event::Event>(kren::event::Event::click);
        event->node = node;
        dispatch(event);
        run();
    }
    // The result has to be set before close, since closing is what reports it. A failed ASSERT
    // leaves only this helper, and the test itself goes on.
    void answer(uint32_t type, int32_t result)
    {
        const auto open = dialog(type);
        ASSERT_TRUE(open) << std::hex << type;
        open->setResult(result);
        open->close();
        run();
    }
    // Keeps the calls that matter to a purchase and drops the rest. Reading empties the record, so
    // a bare call serves to discard what earlier steps sent.
    std::vector<std::string> shopCalls()
    {
        std::vector<std::string> out;
        for (auto& call : web->taken()) {
            if (call.rfind("purchase", 0) == 0 || call.rfind("order", 0) == 0 || call.rfind("check", 0) == 0
                || call.rfind("linkVoskId", 0) == 0 || call.rfind("loadUserInfo", 0) == 0
                || call.rfind("getAchievement", 0) == 0 || call.rfind("getShopList", 0) == 0) {
                out.push_back(call);
            }
        }
        return out;
    }

    std::shared_ptr<ShopWindow> window;
    std::shared_ptr<kren::client::UserInfo> own;
};

// The order differs from the ShopItem constructor, where the name stands between sku and type.
// Type 10 is paid with stones and type 0 with money.
kren::client::ShopItem item(int32_t sku, int32_t type, int32_t price, const std::string& name = "item")
{
    return kren::client::ShopItem(0, sku, name, type, price, 0, 0, 0);
}

using krentest::meshText;

} // namespace

TEST(ShopWindowTest, TheListPlacesRowsBoundsItsScrollAndEscapesServerNames)
{
    Shop s;
    ASSERT_TRUE(s.window);
    s.window->open();
    ASSERT_TRUE(s.window->isOpenBitSet());
    ASSERT_TRUE(s.window->list());
    EXPECT_EQ(s.shopCalls(), std::vector<std::string> { "getShopList" });
    // Taken from the level, so the expected positions follow the real height of the view.
    const float view = s.window->list()->getViewSize().y;

    // An empty list must leave no scroll range.
    s.list({});
    EXPECT_EQ(s.window->list()->scrollMin.y, 0.0f);

    std::vector<kren::client::ShopItem> items;
    for (int i = 0; i < 12; ++i) {
        // Three rows are special: the first has the sku of the icon check, the second a name with
        // markup, and the third gets the discount below.
        items.push_back(item(i == 0 ? 2001 : 3000 + i, 10, 100, i == 1 ? "<b>A&B</b>" : "item"));
    }
    items[2].discount = 1;
    s.list(items);
    ASSERT_EQ(s.window->rows().size(), 12u);
    ASSERT_EQ(s.window->list()->items().size(), 12u);
    for (size_t i = 0; i < 12; ++i) {
        // Rows are 64 high and run down from the top of the view: row 0 lies at view, row 3 at
        // view - 192.
        EXPECT_FLOAT_EQ(
            s.window->rows()[i].row->locator().getPosition().y, view - 64.0f * static_cast<float>(i));
    }
    // Twelve rows take 768. In a view higher than that the difference would be positive, and the
    // bound of 0 keeps a short list from scrolling.
    EXPECT_FLOAT_EQ(s.window->list()->scrollMin.y, std::min(view - 12 * 64.0f, 0.0f));
    const auto& first = *s.window->rows()[0].row;
    const auto icon = first.findMeshObject(0x7e63bb04, 0);
    ASSERT_TRUE(icon);
    // Seven cells of 36 fit across a width of 256. Counted from 0, cell 8 is the second cell of
    // the second row, so both offsets are 36.
    EXPECT_FLOAT_EQ(icon->uvOffset().x, 36.0f / 256.0f); // sku 2001: cell 8
    EXPECT_FLOAT_EQ(icon->uvOffset().y, 36.0f / 256.0f);
    EXPECT_EQ(meshText(first, 0x15eb136c), "100 stones");
    EXPECT_EQ(meshText(*s.window->rows()[1].row, 0x39a29827), "&lt;b&gt;A&amp;B&lt;/b&gt;");
    // A discounted row shows its price in a different mesh from the one read on the first row,
    // next to the sale label.
    EXPECT_EQ(meshText(*s.window->rows()[2].row, 0x0f81933d), "100 stones");
    EXPECT_EQ(meshText(*s.window->rows()[2].row, 0x43f27d3c), "sale");
}

TEST(ShopWindowTest, AShortBalanceSendsNothingShowsTheErrorAndReleasesTheRows)
{
    Shop s;
    s.window->open();
    s.list({ item(1001, 10, 100) }); // kind 2: 99 stones against 100
    // Drops the getShopList of the opening, so the check after the click sees only what the click
    // sent.
    s.shopCalls();
    s.click(s.window->rows()[0].row);
    // The shop compares the balance itself, before any request.
    EXPECT_TRUE(s.shopCalls().empty());
    EXPECT_TRUE(s.dialog(stonesShortDialog)) << "the error dialog of F011001";
    EXPECT_FALSE(s.window->isPurchasePending());

    // A balance equal to the price is enough. The record is changed in place without a refresh, so
    // the balance has to be read at the click.
    s.own->freeStone = 61; // now 100
    s.click(s.window->rows()[0].row);
    EXPECT_EQ(s.shopCalls(), std::vector<std::string> { "purchaseShopItem 1001 1" });
}

TEST(ShopWindowTest, AStonePurchaseIsConfirmedBoughtAndReportedAfterTheReload)
{
    Shop s;
    s.window->open();
    s.list({ item(1002, 10, 50, "<i>gem</i>") });
    s.shopCalls();
    s.click(s.window->rows()[0].row);
    // The last number tells the two steps apart: 1 asks for the confirmation, 0 buys.
    EXPECT_EQ(s.shopCalls(), std::vector<std::string> { "purchaseShopItem 1002 1" });

    // The service names its confirmation dialog; while it is open rows and the close button do nothing.
    s.dispatch(std::make_shared<kren::event::PurchaseEvent>(0, "CONFIRM-A", "", true));
    ASSERT_TRUE(s.dialog(namedConfirm));
    // The purchase is still pending here, so a second click must not start another one.
    s.click(s.window->rows()[0].row);
    s.click(s.window->findObject(ShopWindow::closeButton));
    EXPECT_TRUE(s.window->isOpenBitSet());
    EXPECT_TRUE(s.shopCalls().empty());

    // Only the answer Yes sends the request that buys.
    s.answer(namedConfirm, kren::ui::Dialog::resultYes);
    EXPECT_EQ(s.shopCalls(), std::vector<std::string> { "purchaseShopItem 1002 0" });
    // The false at the end marks the reply to the purchase itself, where true marked the one to
    // the confirmation request.
    s.dispatch(std::make_shared<kren::event::PurchaseEvent>(0, "", "", false));
    s.run();
    // The own record and the achievements are loaded again after the purchase.
    EXPECT_EQ(s.shopCalls(), (std::vector<std::string> { "loadUserInfo 0", "getAchievement 5" }));
    EXPECT_TRUE(s.dialog(resultDialog));
    EXPECT_FALSE(s.window->isPurchasePending());

    // No to the confirmation: nothing bought.
    s.click(s.window->rows()[0].row);
    // With no dialog named, the shop falls back to confirmDialog.
    s.dispatch(std::make_shared<kren::event::PurchaseEvent>(0, "", "", true));
    s.answer(confirmDialog, kren::ui::Dialog::resultNo);
    // The one call comes from the click; the answer No added nothing.
    EXPECT_EQ(s.shopCalls(), std::vector<std::string> { "purchaseShopItem 1002 1" });
    EXPECT_FALSE(s.window->isPurchasePending());
}

TEST(ShopWindowTest, ARefusedPurchaseCodeReleasesTheShop)
{
    Shop s;
    s.window->open();
    s.list({ item(1003, 10, 10) });
    s.click(s.window->rows()[0].row);
    // Pending from the click on, before any reply has come.
    ASSERT_TRUE(s.window->isPurchasePending());
    // A code other than 0 refuses the purchase. It has to release the shop even with the
    // confirmation flag set, or the window could no longer be closed.
    s.dispatch(std::make_shared<kren::event::PurchaseEvent>(3, "", "", true));
    EXPECT_FALSE(s.window->isPurchasePending());
    s.click(s.window->findObject(ShopWindow::closeButton));
    EXPECT_FALSE(s.window->isOpenBitSet()) << "the close button works again";
    EXPECT_EQ(s.scene->taken(), std::vector<std::string> { "windowClosed" });
}

TEST(ShopWindowTest, AMoneyPurchaseLinksTheAccountOrdersAndChecksThePaymentWhenThePageCloses)
{
    Shop s;
    s.client->addresses().accountPage = "https://account.test/login";
    s.window->open();
    // Type 0 is paid with money, so the 99 stones don't matter: a price of 480 still goes ahead.
    s.list({ item(1004, 0, 480) });
    s.shopCalls();

    // Not linked: the account page; closing it without a token cancels.
    s.click(s.window->rows()[0].row);
    ASSERT_TRUE(s.window->accountControl());
    auto accountPage = std::make_shared<kren::event::OpenUrlEvent>(
        std::make_shared<kren::platform::WebView::Param>("https://account.test/login"));
    // The event names the page that closed and the address it ended on; an empty address means it
    // was closed without a result.
    s.dispatch(std::make_shared<kren::event::CloseUrlEvent>(accountPage, ""));
    EXPECT_FALSE(s.window->isPurchasePending());
    EXPECT_FALSE(s.window->accountControl());

    // With a token: link, then the order.
    s.click(s.window->rows()[0].row);
    s.dispatch(std::make_shared<kren::event::VoskIdLoginEvent>("T-9"));
    // The token alone doesn't start the order. The order waits for the link reply dispatched next,
    // so the account is linked first.
    EXPECT_EQ(s.shopCalls(), std::vector<std::string> { "linkVoskId T-9" });
    s.dispatch(std::make_shared<kren::event::VoskIdLinkEvent>());
    EXPECT_EQ(s.shopCalls(), std::vector<std::string> { "orderShopItem 1004" });
    EXPECT_FALSE(s.window->accountControl());

    // The order's id, the page to open, and the addresses on which a successful and a failed
    // payment end.
    s.dispatch(std::make_shared<kren::event::PaymentOrderEvent>(
        "P-1", "https://pay.test/start", "https://pay.test/ok", "https://pay.test/ng"));
    auto payPage = std::make_shared<kren::event::OpenUrlEvent>(
        std::make_shared<kren::platform::WebView::Param>("https://pay.test/start"));
    // The page ended on the success address. That only makes the shop ask for the order's status;
    // the purchase stays open until the service answers.
    s.dispatch(std::make_shared<kren::event::CloseUrlEvent>(payPage, "https://pay.test/ok"));
    EXPECT_EQ(s.shopCalls(), std::vector<std::string> { "checkShopOrder P-1" });
    // Status 1 is a completed payment, and from here on it ends like a stone purchase: reload,
    // result dialog, release.
    s.dispatch(std::make_shared<kren::event::PaymentStatusEvent>(1, ""));
    s.run();
    EXPECT_EQ(s.shopCalls(), (std::vector<std::string> { "loadUserInfo 0", "getAchievement 5" }));
    EXPECT_TRUE(s.dialog(resultDialog));
    EXPECT_FALSE(s.window->isPurchasePending());

    // Linked already: straight to the order; a failed status clears silently.
    s.context->getOption().hasVoskId = true;
    s.click(s.window->rows()[0].row);
    EXPECT_EQ(s.shopCalls(), std::vector<std::string> { "orderShopItem 1004" });
    s.dispatch(std::make_shared<kren::event::PaymentStatusEvent>(-1, ""));
    EXPECT_FALSE(s.window->isPurchasePending());
}

TEST(ShopWindowTest, ALinkDialogClosingDropsTheControlAndAnErrorKeepsIt)
{
    Shop s;
    s.window->open();
    s.list({ item(1005, 0, 100) });
    s.click(s.window->rows()[0].row);
    ASSERT_TRUE(s.window->accountControl());
    // The two errors differ only in the third argument, the code: 10105 leaves the purchase
    // pending, while 3 ends it but keeps the account control.
    s.dispatch(std::make_shared<kren::event::ErrorEvent>(1, 0, 10105, "", ""));
    EXPECT_TRUE(s.window->isPurchasePending()) << "10105 keeps the order";
    s.dispatch(std::make_shared<kren::event::ErrorEvent>(1, 0, 3, "", ""));
    EXPECT_FALSE(s.window->isPurchasePending());
    EXPECT_TRUE(s.window->accountControl());

    // The error released the rows, so a new purchase can start without opening the shop again.
    s.click(s.window->rows()[0].row);
    // The table of this fixture has a row for the shop variant but none for the type asked for, so
    // answering linkDialog proves the exchange.
    ASSERT_TRUE(s.scene->showDialog(0x41189128)); // shown as its shop variant
    s.answer(linkDialog, kren::ui::Dialog::resultNo);
    EXPECT_FALSE(s.window->isPurchasePending());
    EXPECT_FALSE(s.window->accountControl());
}

TEST(ShopWindowTest, ClosingRestoresTheInviteHoldUnlessItWasHeld)
{
    // Bit 0x08 of the scene flags is the invite hold. The window sets it while open and has to
    // remember whether it was set before, or closing would release a hold that belongs to someone
    // else.
    for (const bool heldBefore : { false, true }) {
        Shop s;
        if (heldBefore) {
            s.scene->setSceneFlags(0x08);
        }
        s.window->open();
        EXPECT_NE(s.scene->sceneFlags() & 0x08, 0u);
        // The second of the two close buttons; the other tests use the first.
        s.click(s.window->findObject(ShopWindow::closeButtonToo));
        EXPECT_FALSE(s.window->isOpenBitSet());
        EXPECT_EQ((s.scene->sceneFlags() & 0x08) != 0, heldBefore);
    }
}
