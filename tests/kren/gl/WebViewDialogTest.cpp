// The web view's dialog and handlers on a real display, driven by a fake browser control that raises
// the toolkit's web-view events as the test scripts them.

#include "KrenWxEnvironment.h"
#include "ModalScript.h"

#include "kren/event/CloseUrlEvent.h"
#include "kren/event/LoadUrlEvent.h"
#include "kren/framework/WebTarget.h"
#include "kren/platform/wx/ModalDialogs.h"
#include "kren/platform/wx/webview/WebView.h"

#include <wx/panel.h>
#include <wx/webview.h>

using kren::platform::wx::BrowserControl;
using kren::platform::wx::modalDialogs;
using krentest::ModalScript;
using Param = kren::platform::WebView::Param;

namespace {

// Runs the real dialog and its event handlers without a browser engine. The fake control writes
// down what the dialog asks of it in a shared log, and raise() sends web-view events to the
// control's window, so the bound handlers run before it returns. Showing a view only queues it:
// the context's idle call opens the modal dialog, and the ModalScript steps act while it is open.
// Events for the scene arrive with the next frame update, and browser openings with a later idle
// call, so the tests run both before checking either.
[[maybe_unused]] const bool registered = (krentest::addEnvironmentOnce(), true);

// What the fake control was asked; outlives the control.
struct ControlLog {
    std::vector<std::string> loads;
    // Holds failed runs too, since a script is logged before scriptsFail is looked at.
    std::vector<std::string> scripts;
    std::vector<std::string> switches;
    bool scriptsFail = false;
    // Not owned: the panel belongs to its parent window, so raise() may use this only until the
    // dialog has been destroyed.
    wxWindow* window = nullptr;
    wxSize size;
};

// The panel is created as a child of the dialog's window, which deletes it, so there is no
// destructor here. What the tests read later lives in the log, not in the control.
class FakeControl : public BrowserControl {
public:
    FakeControl(wxWindow* parent, const wxSize& size, std::shared_ptr<ControlLog> log)
        : m_window(new wxPanel(parent, wxID_ANY, wxDefaultPosition, size))
        , m_log(std::move(log))
    {
        m_log->window = m_window;
        m_log->size = size;
    }
    wxWindow* window() override { return m_window; }
    void loadUrl(const std::string& address) override { m_log->loads.push_back(address); }
    // A successful run answers "ran " and the script, so "fill()" gives "ran fill()". A failed run
    // leaves `output` untouched.
    bool runScript(const std::string& javaScript, std::string& output) override
    {
        m_log->scripts.push_back(javaScript);
        if (m_log->scriptsFail) {
            return false;
        }
        output = "ran " + javaScript;
        return true;
    }
    void enableContextMenu(bool enable) override
    {
        m_log->switches.push_back(enable ? "menu on" : "menu off");
    }
    void enableHistory(bool enable) override
    {
        m_log->switches.push_back(enable ? "history on" : "history off");
    }

private:
    wxWindow* m_window;
    std::shared_ptr<ControlLog> m_log;
};

kren::platform::wx::BrowserControlFactory fakeFactory(std::shared_ptr<ControlLog> log)
{
    // The lambda holds its own reference to the log, so the log lives as long as the factory does,
    // and every control it makes writes to the same one.
    return [log](wxWindow* parent, const wxSize& size) {
        return std::make_unique<FakeControl>(parent, size, log);
    };
}

// Raises a browser event on the control's window, as the browser engine would.
void raise(ControlLog& log, wxEventType type, const std::string& url, const std::string& text = {})
{
    // `text` goes into the event's string, which carries the new title for a title change and the
    // message for an error.
    wxWebViewEvent event(type, log.window->GetId(), wxString::FromUTF8(url), "");
    event.SetString(wxString::FromUTF8(text));
    event.SetEventObject(log.window);
    // Handled synchronously: when this returns the handlers have run, so a test can check the
    // dialog on the next line.
    log.window->HandleWindowEvent(event);
}

// A context whose web views are the toolkit's dialog over the fake control.
class WebViewContext : public krentest::TestContext {
public:
    std::shared_ptr<kren::platform::WebView> createWebView(std::shared_ptr<Param> request) override
    {
        auto view = std::make_shared<kren::platform::wx::WebView>(std::move(request), fakeFactory(log));
        views.push_back(view);
        return view;
    }
    // One log serves all views of this context, so entries of a second view would follow those of
    // the first.
    std::shared_ptr<ControlLog> log = std::make_shared<ControlLog>();
    std::vector<std::shared_ptr<kren::platform::wx::WebView>> views;
};

class WebViewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = std::make_shared<WebViewContext>();
        context->initialize();
        context->updateFrame();
        context->setBrowserOpener([this](const std::string& address) {
            opened.push_back(address);
            return true;
        });
    }
    void TearDown() override
    {
        EXPECT_EQ(modalDialogs().size(), 0u);
        // Never true, so the loop gets its full 20 ms to work off events left by the ended dialog.
        krentest::runEventLoopUntil([] { return false; }, std::chrono::milliseconds(20));
    }
    // Runs the queued UI tasks from the toolkit's idle processing, then a frame.
    void runUiTasks(ModalScript* script)
    {
        bool ran = false;
        wxTheApp->CallAfter([&] {
            context->idle();
            ran = true;
        });
        EXPECT_TRUE(krentest::runEventLoopUntil([&] { return ran; }, std::chrono::seconds(30)));
        // A null script means that no dialog is expected, so there is nothing to have finished.
        if (script) {
            EXPECT_FALSE(script->timedOut()) << "steps done: " << script->stepsDone();
            EXPECT_TRUE(script->finished()) << "steps done: " << script->stepsDone();
        }
        // Moves the events of the run to the front scene, where eventNames() looks for them.
        context->updateFrame();
    }
    // Lists the web events in order of arrival. The plain event is matched by exact type because
    // it is the base of the others; events of further kinds are skipped.
    std::vector<std::string> eventNames()
    {
        std::vector<std::string> names;
        for (const auto& event : context->front().events) {
            if (const auto* loaded = dynamic_cast<const kren::event::LoadUrlEvent*>(event.get())) {
                names.push_back("loaded " + loaded->address);
            } else if (const auto* closed = dynamic_cast<const kren::event::CloseUrlEvent*>(event.get())) {
                names.push_back("closed, last " + closed->lastAddress);
            } else if (typeid(*event) == typeid(zek::event::Event)) {
                names.push_back("close address event");
            }
        }
        return names;
    }

    std::shared_ptr<WebViewContext> context;
    std::vector<std::string> opened;
};

} // namespace

TEST_F(WebViewFixture, ACloseAddressDispatchesItsEventThenClosesWithThePageBefore)
{
    const std::string page = "http://127.0.0.1/pages/index.html";
    ModalScript script({ [&](wxDialog& dialog) {
        ControlLog& log = *context->log;
        // By the first step the dialog has already asked its control for the page, exactly once,
        // and has set the switches.
        EXPECT_EQ(log.loads, (std::vector<std::string> { page }));
        EXPECT_EQ(log.switches, (std::vector<std::string> { "menu off", "history off" }));
        EXPECT_EQ(log.size, wxSize(640, 640));
        EXPECT_NE(dialog.GetWindowStyleFlag() & wxCLOSE_BOX, 0);
        EXPECT_EQ(dialog.GetName(), "dialog");
        // Navigating to an ordinary address must pass without effect; only the close address
        // further down ends the dialog.
        raise(log, wxEVT_WEBVIEW_NAVIGATING, page);
        raise(log, wxEVT_WEBVIEW_LOADED, page);
        raise(log, wxEVT_WEBVIEW_TITLE_CHANGED, page, "First page");
        EXPECT_EQ(dialog.GetTitle(), "First page");
        EXPECT_TRUE(dialog.IsModal()) << "only close addresses end the run";
        EXPECT_EQ(context->front().count<kren::event::LoadUrlEvent>(), 0)
            << "nothing reaches the tree from the window thread";
        // No loaded event follows for this address, so the last loaded page stays index.html both
        // in the result and in the close event.
        raise(log, wxEVT_WEBVIEW_NAVIGATING, "http://127.0.0.1/pages/close.php");
        EXPECT_FALSE(dialog.IsModal());
        return true;
    } });
    context->openSelfClosingPage(page);
    // The view is made as soon as the page is asked for, while its dialog appears only when the UI
    // tasks run.
    ASSERT_EQ(context->views.size(), 1u);
    runUiTasks(&script);

    EXPECT_EQ(eventNames(),
        (std::vector<std::string> { "loaded " + page, "close address event", "closed, last " + page }));
    const auto& result = context->views[0]->result;
    EXPECT_EQ(result->loadedUrl, page);
    EXPECT_EQ(result->title, "First page");
}

// Uses a view made by hand, so the callbacks are the test's own. Raises each kind of browser event
// in turn, ends the dialog, then raises two more that must go nowhere.
TEST_F(WebViewFixture, HandlersReachTheCallbacksAndAreUnboundWhenTheDialogEnds)
{
    auto param = std::make_shared<Param>("https://example.org/start");
    param->options = 0; // no close box, history and menu left alone
    param->width = 320;
    param->height = 200;
    auto log = std::make_shared<ControlLog>();
    auto view = std::make_shared<kren::platform::wx::WebView>(param, fakeFactory(log));
    std::vector<std::string> calls;
    view->onNavigated = [&](kren::platform::WebViewHelper& helper, const std::string& url) {
        calls.push_back("navigated " + url);
        EXPECT_EQ(helper.getWebView(), view);
    };
    view->onLoaded = [&](kren::platform::WebViewHelper& helper, const std::string& url) {
        calls.push_back("loaded " + url);
        // The script's output callback runs inside runScript, so "output ran fill()" is recorded
        // before "script true". A failed run has no output entry at all.
        calls.push_back(std::string("script ") + (helper.runScript("fill()") ? "true" : "false"));
    };
    view->onScriptResult = [&](kren::platform::WebViewHelper&, const std::string& output) {
        calls.push_back("output " + output);
    };
    view->onTitleChanged = [&](kren::platform::WebViewHelper&, const std::string& url,
                               const std::string& title) { calls.push_back("title " + url + " " + title); };
    std::shared_ptr<kren::platform::WebView::Result> closedWith;
    view->onClosed = [&](std::shared_ptr<kren::platform::WebView::Result> result) { closedWith = result; };

    ModalScript script({ [&](wxDialog& dialog) {
        EXPECT_EQ(dialog.GetWindowStyleFlag() & wxCLOSE_BOX, 0);
        EXPECT_TRUE(log->switches.empty());
        EXPECT_EQ(log->size, wxSize(320, 200));
        raise(*log, wxEVT_WEBVIEW_NAVIGATED, "https://example.org/start");
        raise(*log, wxEVT_WEBVIEW_LOADED, "https://example.org/start");
        // Switched between the two loads, so the same onLoaded callback sees one script succeed
        // and the next one fail.
        log->scriptsFail = true;
        raise(*log, wxEVT_WEBVIEW_LOADED, "https://example.org/second");
        raise(*log, wxEVT_WEBVIEW_TITLE_CHANGED, "https://example.org/second", "Second");
        raise(*log, wxEVT_WEBVIEW_NEWWINDOW, "https://example.org/popup");
        // Neither this address nor the script address below is a web address, so only the https
        // popup may reach the opener.
        raise(*log, wxEVT_WEBVIEW_NEWWINDOW, "file:///etc/passwd");
        raise(*log, wxEVT_WEBVIEW_NEWWINDOW, "javascript:alert(1)");
        raise(*log, wxEVT_WEBVIEW_ERROR, "https://example.org/missing", "not found");
        EXPECT_TRUE(dialog.IsModal()) << "new windows and errors leave the dialog open";
        // The registry's close-all ends a dialog without a close box.
        EXPECT_TRUE(kren::platform::wx::closeAllModalDialogs());
        return true;
    } });
    view->show(context);
    // Run here rather than from the toolkit's idle processing, so the ended dialog and its control
    // are not destroyed yet.
    context->idle();
    EXPECT_FALSE(script.timedOut());
    EXPECT_TRUE(script.finished());

    // Late events of the control after its dialog ended reach no handler.
    raise(*log, wxEVT_WEBVIEW_LOADED, "https://example.org/late");
    raise(*log, wxEVT_WEBVIEW_NEWWINDOW, "https://example.org/late-popup");
    // The frame update and the idle call come after the late events, so anything those had queued
    // would show up in the checks below.
    context->updateFrame();
    context->idle(); // the browser's UI tasks

    EXPECT_EQ(calls,
        (std::vector<std::string> { "navigated https://example.org/start", "loaded https://example.org/start",
            "output ran fill()", "script true", "loaded https://example.org/second", "script false",
            "title https://example.org/second Second" }));
    ASSERT_NE(closedWith, nullptr);
    // The second load counts although its script failed, and the late one does not.
    EXPECT_EQ(closedWith->loadedUrl, "https://example.org/second");
    EXPECT_EQ(closedWith->title, "Second");
    EXPECT_EQ(opened, (std::vector<std::string> { "https://example.org/popup" })) << "web addresses only";
    EXPECT_EQ(eventNames(),
        (std::vector<std::string> {
            "loaded https://example.org/start", "loaded https://example.org/second" }));
}

// Closing from inside a browser callback must not end the dialog under the running handler: the
// request is queued, so the dialog is still modal when raise() returns and ends afterwards.
// Switching the close button off does not stop a close by the helper.
TEST_F(WebViewFixture, HelperClosesTheDialogAndSwitchesItsCloseButton)
{
    auto log = std::make_shared<ControlLog>();
    auto view = std::make_shared<kren::platform::wx::WebView>(
        std::make_shared<Param>("https://a/"), fakeFactory(log));
    view->onLoaded = [&](kren::platform::WebViewHelper& helper, const std::string&) {
        helper.enableCloseButton(false);
        helper.close();
    };
    int closes = 0;
    view->onClosed = [&](std::shared_ptr<kren::platform::WebView::Result>) { ++closes; };
    ModalScript script({ [&](wxDialog& dialog) {
        raise(*log, wxEVT_WEBVIEW_LOADED, "https://a/");
        EXPECT_TRUE(dialog.IsModal()) << "the close request is queued";
        return true;
    } });
    view->show(context);
    runUiTasks(&script);
    // Exactly one report, although the close came from the helper and not from the user.
    EXPECT_EQ(closes, 1);
}

TEST_F(WebViewFixture, NothingIsShownForAGoneContextOrAnUnsharedView)
{
    auto log = std::make_shared<ControlLog>();
    auto view = std::make_shared<kren::platform::wx::WebView>(
        std::make_shared<Param>("https://a/"), fakeFactory(log));
    bool closed = false;
    view->onClosed = [&](std::shared_ptr<kren::platform::WebView::Result>) { closed = true; };
    view->show(context);
    // Dropped between show() and the UI task that would have opened the dialog. After it the test
    // holds the only reference to the view, so nothing queued keeps it alive, and neither a load
    // nor a close is reported.
    context.reset();
    EXPECT_EQ(view.use_count(), 1);
    EXPECT_TRUE(log->loads.empty());
    EXPECT_FALSE(closed);

    // An object on the stack has no shared owner, so show() cannot take a shared reference to
    // itself and throws std::bad_weak_ptr. A second context is needed because the fixture's own
    // has just been dropped.
    kren::platform::wx::WebView unshared(std::make_shared<Param>("https://a/"), fakeFactory(log));
    auto other = krentest::makeRunningContext();
    EXPECT_THROW(unshared.show(other), std::bad_weak_ptr);
    context = std::make_shared<WebViewContext>();
}

TEST_F(WebViewFixture, AControlThatCannotBeMadeStillReportsTheClose)
{
    // The factory answers null, so there is no control to show. onClosed must still be called, or
    // a caller waiting for the close would wait forever.
    auto view = std::make_shared<kren::platform::wx::WebView>(std::make_shared<Param>("https://a/"),
        [](wxWindow*, const wxSize&) { return std::unique_ptr<BrowserControl>(); });
    bool closed = false;
    view->onClosed = [&](std::shared_ptr<kren::platform::WebView::Result>) { closed = true; };
    view->show(context);
    runUiTasks(nullptr);
    EXPECT_TRUE(closed);
}

TEST_F(WebViewFixture, WebTargetsOpenInTheBrowserOnlyForWebAddresses)
{
    // The input lock is read from this sight, so it is put in place before any address is opened.
    auto sight = std::make_shared<krentest::FlagSight>();
    context->nextSight = sight;
    context->jumpToHome();
    kren::framework::openWebTarget(context, "https://example.org/records?id=1", "_blank");
    kren::framework::openWebTarget(context, "ftp://example.org/file", "_blank");
    // Opening is only queued at this point: the lock is held and the opener has not been called.
    // The idle call asks the browser for the https address, drops nothing else into the list, and
    // releases the lock.
    EXPECT_TRUE(sight->isInputLocked()) << "until the browser has been asked";
    EXPECT_TRUE(opened.empty());
    context->idle();
    EXPECT_EQ(opened, (std::vector<std::string> { "https://example.org/records?id=1" }));
    EXPECT_FALSE(sight->isInputLocked());
}
