/*
 * Exercises the web pages a context opens, with recording fakes in place of real web views. A test
 * calls a page method or posts an open event, picks the resulting view out of context->webViews,
 * and fires onLoaded or onClosed by hand as a browser would. The outcome is then read from the
 * scripts the fake helper collected, from the view's parameters, or from the events the front
 * overlay recorded.
 */
#include "../support/TestContext.h"

#include "kren/event/CloseUrlEvent.h"
#include "kren/event/OpenUrlEvent.h"
#include "kren/framework/WebPages.h"

#include <gtest/gtest.h>

using kren::framework::Context;
using krentest::TestContext;

namespace {

std::shared_ptr<TestContext> makePagesContext()
{
    auto context = std::make_shared<TestContext>();
    context->startAddresses.gameServerHost = "unused";
    context->texts = { { 0x2a0586d3, "https://help.example/inquiry" },
        { 0x6a2bb07a, "https://help.example/report" }, { 0x72a5eb11, "https://news.example/title" } };
    // The first tick after initialize() leaves posted events in their queue. Running it here means
    // that the next updateFrame() in a test already dispatches what the test posted.
    context->initialize();
    context->updateFrame();
    return context;
}

} // namespace

TEST(ContextPages, OpenUrlEventShowsTheViewWithItsCallbacksAndCloseDispatchesAtOnce)
{
    auto context = makePagesContext();
    auto request = std::make_shared<kren::platform::WebView::Param>("https://a.example/");
    auto open = Context::makeOpenUrlEvent(request);
    EXPECT_FALSE(open->onLoaded);
    int loads = 0;
    // The callback has to be on the event before it is posted, because the view receives it while
    // the event is dispatched.
    open->onLoaded = [&](kren::platform::WebViewHelper&, const std::string&) { ++loads; };
    context->client->postEvent(open);
    context->updateFrame();
    ASSERT_EQ(context->webViews.size(), 1u);
    auto view = context->webViews[0];
    EXPECT_EQ(view->shows, 1);
    EXPECT_EQ(view->shownWith.lock(), context);
    EXPECT_EQ(view->getUrl(), "https://a.example/");
    krentest::FakeHelper helper;
    view->onLoaded(helper, "https://a.example/x");
    EXPECT_EQ(loads, 1);
    // A callback left empty on the event stays empty on the view. onClosed is different: the test
    // did not set it, yet the view needs one to report its closing.
    EXPECT_FALSE(view->onNavigated);
    ASSERT_TRUE(view->onClosed);

    view->result->loadedUrl = "https://a.example/last";
    // No updateFrame() follows, so the close event must be dispatched inside this call and not
    // queued.
    view->onClosed(view->result);
    std::vector<std::string> closes;
    for (const auto& event : context->front().events) {
        if (const auto* close = dynamic_cast<const kren::event::CloseUrlEvent*>(event.get())) {
            // Joining the requested and the last address lets one comparison check both values and
            // also that exactly one close event arrived.
            closes.push_back(close->getUrl() + " " + close->lastAddress);
            EXPECT_EQ(close->request, open);
        }
    }
    EXPECT_EQ(closes, std::vector<std::string>({ "https://a.example/ https://a.example/last" }));

    // A view that outlives the context dispatches nothing.
    auto orphan = view->onClosed;
    context->webViews.clear();
    std::weak_ptr<TestContext> gone = context;
    context.reset();
    // The local view and the copied callback are both still alive, so the expiry shows that
    // neither of them owns the context.
    EXPECT_TRUE(gone.expired());
    orphan(view->result);
}

TEST(ContextPages, WithoutAWebViewTheRequestIsDropped)
{
    auto context = makePagesContext();
    context->webViewsWork = false;
    context->openTitleScreenPage();
    EXPECT_TRUE(context->webViews.empty());
}

TEST(ContextPages, InquiryFormIsFilledOnlyOnItsOwnPage)
{
    auto context = makePagesContext();
    context->openInquiryPage();
    ASSERT_EQ(context->webViews.size(), 1u);
    const auto& view = context->webViews[0];
    EXPECT_EQ(view->getUrl(), "https://help.example/inquiry");
    EXPECT_EQ(view->result->param->options, 3);
    krentest::FakeHelper helper;
    // The callback runs for whichever page the view has loaded, so it must compare addresses; a
    // form script run on another page would be wrong.
    view->onLoaded(helper, "https://help.example/elsewhere");
    EXPECT_TRUE(helper.scripts.empty());
    view->onLoaded(helper, "https://help.example/inquiry");
    ASSERT_EQ(helper.scripts.size(), 1u);
    const std::string& script = helper.scripts[0];
    EXPECT_EQ(script.find(kren::framework::fieldScript("userid", "0")), 0u);
    EXPECT_NE(script.find(kren::framework::fieldScript("pcmaker", "Maker's")), std::string::npos);
    // The value stands inside a single-quoted script string, so its apostrophe needs a backslash;
    // without it the string would end after "Maker".
    EXPECT_NE(script.find("elem.value='Maker\\'s'"), std::string::npos);
    // An empty fact is written as "-".
    EXPECT_NE(script.find(kren::framework::fieldScript("pcmemory", "-")), std::string::npos);
    EXPECT_NE(script.find("getElementById('time')"), std::string::npos);
}

TEST(ContextPages, ViolatorReportCarriesTheReport)
{
    auto context = makePagesContext();
    Context::ViolatorReport report;
    report.violatorId = 4242;
    // The apostrophe makes this name go through the same escaping as the maker name in the inquiry
    // form.
    report.violatorName = "o'neil";
    report.tableId = "T-9";
    report.start = 0;
    report.end = 60;
    context->openViolatorReportPage(report);
    ASSERT_EQ(context->webViews.size(), 1u);
    krentest::FakeHelper helper;
    context->webViews[0]->onLoaded(helper, "https://help.example/report");
    ASSERT_EQ(helper.scripts.size(), 1u);
    const std::string& script = helper.scripts[0];
    EXPECT_NE(script.find(kren::framework::fieldScript("violatorid", "4242")), std::string::npos);
    EXPECT_NE(script.find("elem.value='o\\'neil'"), std::string::npos);
    EXPECT_NE(script.find(kren::framework::fieldScript("tableid", "T-9")), std::string::npos);
    EXPECT_NE(script.find(kren::framework::fieldScript("end", kren::framework::formatDateTimeWithOffset(60))),
        std::string::npos);
}

TEST(ContextPages, SelfClosingPageClosesAtItsFoldersClosePage)
{
    auto context = makePagesContext();
    context->openSelfClosingPage("https://shop.example/pay/start.php?x=1");
    context->openSelfClosingPage("plain");
    ASSERT_EQ(context->webViews.size(), 2u);
    const auto& first = *context->webViews[0]->result->param;
    // The part after the last slash, query included, is replaced: ".../pay/start.php?x=1" gives
    // ".../pay/close.php". "plain" has no slash, so its close page is just "close.php".
    EXPECT_NE(first.getValue("https://shop.example/pay/close.php"), nullptr);
    EXPECT_EQ(first.closeAddresses.size(), 1u);
    EXPECT_NE(context->webViews[1]->result->param->getValue("close.php"), nullptr);
}

TEST(ContextPages, SystemInformationIsMadeOnceAtInit)
{
    auto context = makePagesContext();
    EXPECT_EQ(context->systemInfosMade, 1);
}
