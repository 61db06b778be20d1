// The web view on the real browser engine (the toolkit's WebKitGTK back end) under Xvfb, against a
// loopback HTTP peer serving small pages: a self-closing page with a title change, a new window and a
// link to "close.php", and the inquiry form that the context fills by script. Against the scripted
// HTTPS peer: a page loads when the setting WEB_CA_FILE names the authority that signed the peer's
// certificate, and is refused for any other authority, none, or a certificate that the authority
// signed but that is not good for the page (expired, another host's).

#include "KrenWxEnvironment.h"
#include "ModalScript.h"

#include "../net/WebPeer.h"
#include "PeerProcess.h"
#include "TempDir.h"
#include "kren/event/CloseUrlEvent.h"
#include "kren/event/LoadUrlEvent.h"
#include "kren/platform/wx/ModalDialogs.h"
#include "kren/platform/wx/webview/WebView.h"

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <wx/eventfilter.h>
#include <wx/webview.h>

using krentest::ModalScript;

namespace {

// Drives the program's own web views in the real engine and checks what the engine, the peer and
// the context each saw. A test first builds a ModalScript, then asks the context to open a page,
// which only queues the dialog. Running the context's idle work from the event loop then opens it.
// That call blocks inside the modal dialog while the script's steps poll and act on the page, so
// every script has to bring its dialog to an end. Results are read afterwards from the views the
// context kept and from the events delivered by a frame update.
[[maybe_unused]] const bool registered = (krentest::addEnvironmentOnce(), true);

// The tests reach this page by its ids and its one function. "closer" is a relative link, so it
// resolves beside the page, to /pages/close.php on the peer. "opener" and "popup" ask for a new
// window in two ways, by script and by link target. Renaming an input breaks the inquiry test,
// which reads nine of the ten by id.
constexpr const char* indexPage = R"html(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Start</title></head>
<body>
<a id="closer" href="close.php">done</a>
<a id="popup" href="https://example.org/elsewhere" target="_blank">elsewhere</a>
<button id="opener" onclick="window.open('https://example.org/opened', 'other')">open</button>
<form>
<input id="userid"><input id="name"><input id="machineid"><input id="pcmaker"><input id="pcname">
<input id="pcos"><input id="pccpu"><input id="pcmemory"><input id="pcsystem"><input id="time">
</form>
<script>
function retitle() { document.title = "Changed"; return "retitled"; }
</script>
</body></html>
)html";

constexpr const char* closePage
    = "<!DOCTYPE html><html><head><title>Closed</title></head><body>bye</body></html>";

// A context whose web views are the program's own, kept for the test to reach.
class WebKitContext : public krentest::TestContext {
public:
    // The base class builds the view and this override only keeps a second reference. The cast is
    // unchecked, so it relies on the base making the wx kind of view.
    std::shared_ptr<kren::platform::WebView> createWebView(
        std::shared_ptr<kren::platform::WebView::Param> request) override
    {
        auto view = kren::framework::Context::createWebView(std::move(request));
        // A null view is passed on but not recorded, so the list holds only views that can be
        // dereferenced.
        if (view) {
            views.push_back(std::static_pointer_cast<kren::platform::wx::WebView>(view));
        }
        return view;
    }
    // Shared ownership keeps a view and its result readable after its dialog has closed, which is
    // when the tests check them.
    std::vector<std::shared_ptr<kren::platform::wx::WebView>> views;
};

class WebKitFixture : public ::testing::Test {
protected:
    // The peer has to be up before the context is made, because the port it was given is part of
    // the address the context receives. A fatal failure here makes the test framework skip the
    // test body, while TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(kren::platform::wx::webKitAvailable())
            << "the toolkit's WebKit back end is not available";
        const nlohmann::json html = { { "Content-Type", "text/html; charset=utf-8" } };
        const nlohmann::json routes = {
            { "/pages/index.html", { { "status", 200 }, { "text", indexPage }, { "headers", html } } },
            { "/pages/close.php", { { "status", 200 }, { "text", closePage }, { "headers", html } } },
        };
        // The peer is a separate process and gets its routes by file name, so the file must be
        // written before the peer starts.
        const auto routesFile = folder.write("routes.json", routes.dump());
        peer = std::make_unique<qvtest::PeerProcess>("http_files.py",
            std::vector<std::string> { "--routes", routesFile.string() }, folder.str() + "/peer.err");
        ASSERT_GT(peer->port(), 0) << peer->errors();
        base = "http://127.0.0.1:" + std::to_string(peer->port()) + "/pages/";

        context = std::make_shared<WebKitContext>();
        context->startAddresses.inquiryPage = base + "index.html";
        context->initialize();
        // After the text table has filled the addresses.
        context->getClient()->addresses().inquiryPage = base + "index.html";
        context->updateFrame();
        // Takes the place of opening a real browser: addresses are recorded in the order asked,
        // and true reports each as opened.
        context->setBrowserOpener([this](const std::string& address) {
            opened.push_back(address);
            return true;
        });
    }
    void TearDown() override
    {
        EXPECT_EQ(kren::platform::wx::modalDialogs().size(), 0u);
        // The condition is never true, so the loop runs for the whole 50 ms and handles what the
        // closed dialog left queued before the next test begins.
        krentest::runEventLoopUntil([] { return false; }, std::chrono::milliseconds(50));
    }
    // The context's idle work is posted to the event loop, and a modal dialog opened there runs
    // its own nested loop. `ran` therefore turns true only after the dialog has ended. The closing
    // frame update and second idle call deliver the events of the run and then the UI tasks still
    // waiting, such as browser openings.
    void runUiTasks(ModalScript& script)
    {
        bool ran = false;
        wxTheApp->CallAfter([&] {
            context->idle();
            ran = true;
        });
        // Longer than the 45 seconds the scripts get, so a stuck step is reported by the script's
        // own timeout, with its step count, before this wait gives up.
        EXPECT_TRUE(krentest::runEventLoopUntil([&] { return ran; }, std::chrono::seconds(60)));
        EXPECT_FALSE(script.timedOut()) << "steps done: " << script.stepsDone();
        EXPECT_TRUE(script.finished()) << "steps done: " << script.stepsDone();
        context->updateFrame();
        context->idle();
    }
    kren::platform::wx::WebView& view()
    {
        EXPECT_EQ(context->views.size(), 1u);
        // A reference cannot be answered without a view: the test ends here instead of crashing.
        if (context->views.empty()) {
            throw std::runtime_error("no web view was made");
        }
        return *context->views.back();
    }
    // For steps where the page is known to be loaded: a script that fails to run fails the test. A
    // step that may come too early uses tryRun instead.
    std::string run(const std::string& script)
    {
        std::string output;
        EXPECT_TRUE(view().control()->runScript(script, output)) << script;
        return output;
    }
    // The script's output, empty when the page cannot run it yet.
    std::string tryRun(const std::string& script)
    {
        std::string output;
        // On failure the result is an empty string, whatever the control may have left in
        // `output`, so a comparing step just sees no match and can be tried again.
        return view().control()->runScript(script, output) ? output : std::string();
    }

    // Declared before the peer, so it is destroyed after it: the peer's routes and error files lie
    // in this folder and must outlast the process using them.
    qvtest::TempDir folder;
    std::unique_ptr<qvtest::PeerProcess> peer;
    std::string base;
    std::shared_ptr<WebKitContext> context;
    std::vector<std::string> opened;
};

} // namespace

// Each step that answers false is waited on, so the steps form a chain: page loaded, title shown,
// title changed by script, three new windows asked for, link to the close address followed. The
// last step does not close the dialog itself; the navigation has to do that.
TEST_F(WebKitFixture, SelfClosingPageRetitlesOpensAWindowAndClosesAtItsCloseAddress)
{
    const std::string index = base + "index.html";
    int newWindows = 0;
    ModalScript script({
                           [&](wxDialog&) { return view().result->loadedUrl == index; },
                           [&](wxDialog& dialog) { return dialog.GetTitle() == "Start"; },
                           [&](wxDialog&) {
                               EXPECT_EQ(run("retitle()"), "retitled");
                               return true;
                           },
                           [&](wxDialog& dialog) { return dialog.GetTitle() == "Changed"; },
                           [&](wxDialog&) {
                               // The toolkit tries handlers bound at run time in reverse order of
                               // binding, so this counter sees the event before the view's own
                               // handler. Without Skip the event would stop here and no address
                               // would reach the browser opener.
                               view().control()->window()->Bind(
                                   wxEVT_WEBVIEW_NEWWINDOW, [&](wxWebViewEvent& event) {
                                       ++newWindows;
                                       event.Skip();
                                   });
                               // click() returns undefined, so the trailing 1 gives the script a
                               // plain value as its result.
                               run("document.getElementById('opener').click(); 1");
                               run("document.getElementById('popup').click(); 1");
                               // Counts as the third new window but must not be opened: three
                               // events are waited for, two addresses are expected in `opened`.
                               run("window.open('javascript:alert(1)'); 1");
                               return true;
                           },
                           [&](wxDialog&) { return newWindows == 3; },
                           [&](wxDialog&) {
                               run("document.getElementById('closer').click(); 1");
                               return true;
                           },
                       },
        std::chrono::seconds(45));
    context->openSelfClosingPage(index);
    runUiTasks(script);

    std::vector<std::string> names;
    // The two specific events are recognised by cast. The plain base event needs the exact typeid
    // comparison, since a cast to the base would match every event. Other kinds are left out of
    // the list.
    for (const auto& event : context->front().events) {
        if (const auto* loaded = dynamic_cast<const kren::event::LoadUrlEvent*>(event.get())) {
            names.push_back("loaded " + loaded->address);
        } else if (const auto* closed = dynamic_cast<const kren::event::CloseUrlEvent*>(event.get())) {
            names.push_back("closed, last " + closed->lastAddress);
        } else if (typeid(*event) == typeid(zek::event::Event)) {
            names.push_back("close address event");
        }
    }
    // The close address has no "loaded" entry and the last address is still the index page: the
    // dialog ends when that navigation begins, before the page behind it loads. For the same
    // reason the title stays "Changed" and never becomes "Closed".
    EXPECT_EQ(names,
        (std::vector<std::string> { "loaded " + index, "close address event", "closed, last " + index }));
    EXPECT_EQ(view().result->title, "Changed");
    EXPECT_EQ(
        opened, (std::vector<std::string> { "https://example.org/opened", "https://example.org/elsewhere" }))
        << "new windows go to the browser, web addresses only";
}

TEST_F(WebKitFixture, InquiryFormIsFilledOnceLoaded)
{
    ModalScript script({
                           // The page's LoadUrlEvent follows the filler's return: from then on no script of
                           // the filler waits for its result, which a script of the test would otherwise take
                           // (the toolkit's synchronous script runs must not overlap).
                           [&](wxDialog&) {
                               // Events reach the front scene only in a frame update, so the step
                               // has to run one itself while the dialog is holding up the outer
                               // loop.
                               context->updateFrame();
                               return context->front().count<kren::event::LoadUrlEvent>() == 1;
                           },
                           [&](wxDialog&) {
                               // Joins nine fields into one string so that a single script run
                               // compares them all. The field "time" is not part of the
                               // comparison.
                               return tryRun("['userid', 'name', 'machineid', 'pcmaker', 'pcname', 'pcos', "
                                             "'pccpu', 'pcmemory', "
                                             "'pcsystem'].map(function(id) { return "
                                             "document.getElementById(id).value; }).join('|')")
                                   == "0|-|MID-1|Maker's|Model|Debian|CPU|-|x86_64";
                           },
                           [&](wxDialog&) { return kren::platform::wx::closeAllModalDialogs(); },
                       },
        std::chrono::seconds(45));
    context->openInquiryPage();
    runUiTasks(script);
    // This dialog was ended from outside, not by a close address, and must still report its close
    // exactly once.
    EXPECT_EQ(context->front().count<kren::event::CloseUrlEvent>(), 1);
}

namespace {

// The browser's load and error events of every web view, seen before any handler (so none is missed
// between the page's load and the test's first look).
class WebViewEvents : public wxEventFilter {
public:
    // The toolkit keeps a plain pointer to each filter, so the destructor has to take this one out
    // again before the object goes away.
    WebViewEvents() { wxEvtHandler::AddFilter(this); }
    ~WebViewEvents() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override
    {
        if (event.GetEventType() == wxEVT_WEBVIEW_ERROR) {
            errors.push_back(static_cast<wxWebViewEvent&>(event).GetURL().utf8_string());
        }
        // Lets the event continue to its normal handlers; any other answer would end its
        // processing here and change what the view does.
        return Event_Skip;
    }
    std::vector<std::string> errors;
};

constexpr const char* peerPage = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Peer page</title>"
                                 "</head><body><p id=\"said\">from the peer</p></body></html>";

// What the setting is given: the file of the peer's own authority, nothing at all, or a path where
// no file exists.
enum class Authority { peers, none, missing };

struct TrustCase {
    const char* name;
    Authority authority;
    bool signedByAnother = false; // the certificate comes from an authority written nowhere
    bool expired = false;
    std::string certHost; // the only host the certificate names; empty: 127.0.0.1 and localhost
    bool loads = false;
};

} // namespace

TEST(WebKitTrust, APeerPageLoadsOnlyWhenTheSettingsAuthorityVerifiesItsCertificate)
{
    ASSERT_TRUE(kren::platform::wx::webKitAvailable()) << "the toolkit's WebKit back end is not available";
    // Every refused case departs from the first one in a single respect, so a failure points at
    // the one check that did not hold.
    const std::vector<TrustCase> cases = {
        { "the peer's authority", Authority::peers, false, false, "", true },
        { "another authority", Authority::peers, true, false, "", false },
        { "no authority", Authority::none, false, false, "", false },
        { "an authority file that is not there", Authority::missing, false, false, "", false },
        { "the peer's authority, the certificate expired", Authority::peers, false, true, "", false },
        { "the peer's authority, another host's certificate", Authority::peers, false, false, "other.test",
            false },
    };
    // Each case gets its own peer, context and event filter, so request lists and errors start
    // empty. A failed ASSERT leaves the whole test, and the remaining cases do not run.
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        qvtest::TempDir folder;
        qvtest::WebPeer::Options options;
        options.trust
            = test.signedByAnother ? qvtest::WebPeer::Trust::Untrusted : qvtest::WebPeer::Trust::Trusted;
        options.expired = test.expired;
        options.certHost = test.certHost;
        options.pages = { { "/pages/peer.html",
            { { "text", peerPage }, { "headers", { { "Content-Type", "text/html; charset=utf-8" } } } } } };
        qvtest::WebPeer peer(nlohmann::json::array(), options);
        ASSERT_GT(peer.port(), 0) << peer.errors();
        const std::string address = peer.url("/pages/peer.html");

        auto context = std::make_shared<WebKitContext>();
        context->initialize();
        context->updateFrame();
        // The setting is written before the page is opened, so it is in place when the view is
        // made. Authority::none writes nothing.
        if (test.authority == Authority::peers) {
            context->getOption().writeString("WEB_CA_FILE", peer.caFile());
        } else if (test.authority == Authority::missing) {
            context->getOption().writeString("WEB_CA_FILE", folder.str() + "/absent.pem");
        }
        // Installed before the view exists, so even an error raised before the first step runs is
        // recorded.
        WebViewEvents events;
        std::string said;
        ModalScript script({
                               [&](wxDialog& dialog) {
                                   // A refused load shows no page whose title could be waited for,
                                   // so its error event is the signal to go on.
                                   return test.loads ? dialog.GetTitle() == "Peer page"
                                                     : !events.errors.empty();
                               },
                               [&](wxDialog&) {
                                   if (test.loads) {
                                       EXPECT_TRUE(context->views.back()->control()->runScript(
                                           "document.getElementById('said').textContent", said));
                                   }
                                   // Neither outcome reaches a close address, so the script ends
                                   // the dialog itself.
                                   return kren::platform::wx::closeAllModalDialogs();
                               },
                           },
            std::chrono::seconds(45));
        context->openSelfClosingPage(address);
        bool ran = false;
        wxTheApp->CallAfter([&] {
            context->idle();
            ran = true;
        });
        ASSERT_TRUE(krentest::runEventLoopUntil([&] { return ran; }, std::chrono::seconds(60)));
        EXPECT_FALSE(script.timedOut())
            << "steps done: " << script.stepsDone() << ", errors " << ::testing::PrintToString(events.errors);
        ASSERT_EQ(context->views.size(), 1u);
        const auto& result = *context->views.back()->result;
        if (test.loads) {
            EXPECT_EQ(result.loadedUrl, address);
            EXPECT_EQ(result.title, "Peer page");
            EXPECT_EQ(said, "from the peer");
            EXPECT_TRUE(events.errors.empty()) << ::testing::PrintToString(events.errors);
            // The first connection ends in the refused handshake; the one load after it asks once.
            EXPECT_EQ(peer.pageRequests(), std::vector<std::string> { "/pages/peer.html" });
        } else {
            // The list must hold exactly this one address: a second attempt would add a second
            // entry.
            EXPECT_EQ(events.errors, std::vector<std::string> { address }) << "one failed load, not retried";
            EXPECT_NE(result.title, "Peer page");
            EXPECT_TRUE(peer.pageRequests().empty()) << "no request passes the refused handshake";
        }
        context->updateFrame();
        // The context is shut down inside the loop, before the next case makes its own, and must
        // leave no dialog registered.
        context->finalize();
        EXPECT_EQ(kren::platform::wx::modalDialogs().size(), 0u);
    }
}
