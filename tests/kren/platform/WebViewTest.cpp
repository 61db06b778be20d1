/*
 * Checks the state that WebView keeps without displaying anything: the defaults of a new Param,
 * the lookup of close addresses and the texts in the result record. A view is built on a shared
 * Param and has its result record as soon as its constructor returns. Later calls change that
 * record while the start address stays as it was.
 */
#include "kren/platform/WebView.h"

#include "engine/event/Event.h"

#include <gtest/gtest.h>

namespace kren::platform {
namespace {

// Overrides show() with an empty body, so the state held by the base class can be tested without a
// page on screen.
class PlainWebView : public WebView {
public:
    using WebView::WebView;
    void show(std::shared_ptr<framework::Context>) override { }
};

TEST(WebViewTest, TheParameterStartsWithItsDefaults)
{
    const WebView::Param param("https://example.invalid/page");
    EXPECT_EQ(param.url, "https://example.invalid/page");
    EXPECT_EQ(param.width, 640);
    EXPECT_EQ(param.height, 640);
    EXPECT_EQ(param.options, WebView::kOptionCloseBox);
    EXPECT_TRUE(param.closeAddresses.empty());
}

TEST(WebViewTest, SettingACloseAddressTwiceKeepsTheSecondEvent)
{
    WebView::Param param("u");
    const auto first = std::make_shared<zek::event::Event>();
    const auto second = std::make_shared<zek::event::Event>();
    param.setValue("https://close.invalid/", first);
    param.setValue("https://close.invalid/", second);
    EXPECT_EQ(param.closeAddresses.size(), 1u);
    EXPECT_EQ(param.getValue("https://close.invalid/"), second);
    EXPECT_EQ(param.getValue("https://close.invalid"), nullptr); // exact addresses only
}

TEST(WebViewTest, TheResultRecordIsMadeAtOnceAndTheUrlStaysAfterNavigations)
{
    auto param = std::make_shared<WebView::Param>("https://start.invalid/");
    PlainWebView view(param);
    ASSERT_NE(view.result, nullptr);
    EXPECT_EQ(view.result->param, param);
    EXPECT_EQ(view.result->loadedUrl, "");
    EXPECT_EQ(view.result->title, "");
    EXPECT_FALSE(
        view.onNavigated || view.onLoaded || view.onScriptResult || view.onTitleChanged || view.onClosed);

    view.setLoadedUrl("https://elsewhere.invalid/");
    view.setTitle("Elsewhere");
    // getUrl() keeps answering the start address; result->loadedUrl is what follows a navigation.
    EXPECT_EQ(view.getUrl(), "https://start.invalid/");
    EXPECT_EQ(view.result->loadedUrl, "https://elsewhere.invalid/");
    EXPECT_EQ(view.result->title, "Elsewhere");

    // A view may be built on a null Param, and getUrl() then answers an empty text.
    PlainWebView empty(nullptr);
    EXPECT_EQ(empty.getUrl(), "");
}

} // namespace
} // namespace kren::platform
