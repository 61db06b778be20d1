#pragma once
// A game context for tests: settings in memory, a steady clock the test moves, no sound library, and
// neighbours that record what the context asks of them.

#include "engine/event/Event.h"
#include "engine/sight/Sight.h"
#include "engine/sight/SightManager.h"
#include "engine/text/TextManager.h"
#include "kren/framework/Context.h"
#include "kren/framework/ContextClient.h"
#include "kren/framework/MemoryOption.h"
#include "kren/framework/Overlay.h"
#include "kren/framework/SceneState.h"
#include "kren/platform/SystemInfo.h"
#include "kren/platform/WebView.h"
#include "kren/sound/SoundPlayer.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace krentest {

// Nanoseconds the test sets by hand.
struct ManualClock {
    // Shared, so that copying the struct copies the handle and not the time: advancing any copy
    // moves the clock for every holder. It starts at one second, and advancing by 500'000'000
    // makes it read 1'500'000'000.
    std::shared_ptr<std::atomic<int64_t>> now = std::make_shared<std::atomic<int64_t>>(1'000'000'000);
    kren::framework::Context::SteadyClock function() const
    {
        // The lambda owns its own reference to the counter, so it stays valid after this
        // ManualClock is destroyed.
        auto held = now;
        return [held] { return held->load(); };
    }
    void advanceNanoseconds(int64_t nanoseconds) { now->fetch_add(nanoseconds); }
};

// Except for shutdown(), the overrides replace the base behaviour: they note the call or return a
// field the test sets, and the base class does not run.
class RecordingClient : public kren::framework::ContextClient {
public:
    using ContextClient::ContextClient;
    void logout(bool forget) override { logouts.push_back(forget); }
    void sendAbortRequest() override { ++abortRequests; }
    void shutdown() override
    {
        ++shutdowns;
        // The base shutdown still runs after the count, so the client really goes through it.
        ContextClient::shutdown();
    }
    void loadAreaSettings() override { ++areaLoads; }
    int32_t countFollowAndOfferIds() const override { return followAndOffers; }
    int32_t getFollowMax() const override { return followMax; }
    int32_t getFollowLimit() const override { return followLimit; }

    std::vector<bool> logouts;
    int abortRequests = 0;
    int shutdowns = 0;
    int areaLoads = 0;
    int32_t followAndOffers = 0;
    int32_t followMax = 0;
    int32_t followLimit = 0;
};

// Records the events that reach it and the steps the context forwards.
class RecordingOverlay : public kren::framework::Overlay {
public:
    void onEvent(std::shared_ptr<zek::event::Event> event) override
    {
        // The lock covers events only, here and in count(). The steps list is written without it,
        // so the forwarded steps have to come from one thread at a time.
        std::lock_guard lock(mutex);
        events.push_back(std::move(event));
    }
    void loadLevel() override { steps.push_back("load"); }
    void onLevelLoaded() override { steps.push_back("loaded"); }
    void hold() override { steps.push_back("hold"); }
    void release() override { steps.push_back("release"); }
    void settle() override { steps.push_back("settle"); }
    void show(bool immediately) override { steps.push_back(immediately ? "show now" : "show"); }
    void hide(bool immediately) override { steps.push_back(immediately ? "hide now" : "hide"); }
    void showText(const std::string& text) override { steps.push_back("text " + text); }

    template<typename T> int count() const
    {
        std::lock_guard lock(mutex);
        int n = 0;
        for (const auto& event : events) {
            // The cast also matches classes derived from T, so counting a base event type includes
            // its subclasses; a null event counts as no match.
            n += dynamic_cast<const T*>(event.get()) != nullptr ? 1 : 0;
        }
        return n;
    }

    mutable std::mutex mutex;
    std::vector<std::shared_ptr<zek::event::Event>> events;
    std::vector<std::string> steps;
};

class TableTextManager : public zek::text::TextManager {
public:
    explicit TableTextManager(std::map<uint32_t, std::string> texts)
        : m_texts(std::move(texts))
    {
    }
    std::string getText(uint32_t id) override
    {
        const auto found = m_texts.find(id);
        // An id missing from the table gives an empty text, the same answer as an id stored with
        // an empty one.
        return found == m_texts.end() ? std::string() : found->second;
    }

private:
    std::map<uint32_t, std::string> m_texts;
};

// A scene that answers the context's questions as the test sets them.
class FlagSight : public zek::sight::Sight, public kren::framework::SceneState {
public:
    bool isBusy() const override { return busy; }
    bool isModalOpen() const override { return modalOpen; }
    bool isBattleOutsideOrdinaryMode() const override { return battleOutsideOrdinaryMode; }
    bool busy = false;
    bool modalOpen = false;
    bool battleOutsideOrdinaryMode = false;
};

// Counts the saves of the store it is given, also after the store is gone.
class CountingOption : public kren::framework::MemoryOption {
public:
    explicit CountingOption(std::shared_ptr<std::atomic<int>> saves)
        : m_saves(std::move(saves))
    {
        load();
    }
    bool save() override
    {
        // Counted before the base class saves, so a save that fails is counted too.
        m_saves->fetch_add(1);
        return MemoryOption::save();
    }

private:
    std::shared_ptr<std::atomic<int>> m_saves;
};

// A web view that records being shown; the test plays the toolkit's part through its callbacks.
class FakeWebView : public kren::platform::WebView {
public:
    using WebView::WebView;
    void show(std::shared_ptr<kren::framework::Context> context) override
    {
        // Held weakly because TestContext keeps its web views in webViews: a shared pointer back
        // would form a cycle and the context would never be destroyed.
        shownWith = context;
        ++shows;
    }
    std::weak_ptr<kren::framework::Context> shownWith;
    int shows = 0;
};

class FakeHelper : public kren::platform::WebViewHelper {
public:
    std::shared_ptr<kren::platform::WebView> getWebView() override { return {}; }
    bool runScript(const std::string& script) override
    {
        // Scripts are kept in call order and each one is reported as having run.
        scripts.push_back(script);
        return true;
    }
    void close() override { }
    void enableCloseButton(bool) override { }
    std::vector<std::string> scripts;
};

class FixedSystemInfo : public kren::platform::SystemInfo {
public:
    std::string platformName() override { return "pc"; }
    std::string machineId() override { return "MID-1"; }
    // The apostrophe is deliberate data for code that puts this value inside quotes.
    std::string manufacturer() override { return "Maker's"; }
    std::string systemFamily() override { return ""; }
    std::string model() override { return "Model"; }
    std::string osName() override { return "Debian"; }
    std::string osArchitecture() override { return "x86_64"; }
    std::string cpuName() override { return "CPU"; }
    std::string totalMemory() override { return ""; }
};

class TestContext : public kren::framework::Context {
public:
    // The base is built before the clock member, so clock.function() here uses the parameter; the
    // member copied from it later shares the same time. Without a saves counter a new one is made,
    // which the test has no handle to.
    explicit TestContext(ManualClock clock = {}, std::shared_ptr<std::atomic<int>> saves = {})
        : Context(std::make_unique<CountingOption>(saves ? saves : std::make_shared<std::atomic<int>>(0)),
            clock.function())
        , clock(clock)
    {
    }

    std::unique_ptr<kren::sound::SoundPlayer> createSoundPlayer() override { return nullptr; }
    std::shared_ptr<kren::framework::ContextClient> createClient() override
    {
        auto made = std::make_shared<RecordingClient>(std::static_pointer_cast<Context>(self()));
        // Filled in before the context receives the client; later changes to startAddresses do not
        // reach it.
        made->addresses() = startAddresses;
        // A plain pointer that owns nothing: it is valid only while the returned client lives, and
        // a second call points it at the newer client.
        client = made.get();
        return made;
    }
    std::shared_ptr<kren::framework::Overlay> createOverlay(OverlaySlot slot) override
    {
        auto made = std::make_shared<RecordingOverlay>();
        // The slot's numeric value is the index, so it must lie in 0 to 3; making a slot's overlay
        // again replaces the pointer.
        overlays[static_cast<size_t>(slot)] = made.get();
        return made;
    }
    std::unique_ptr<zek::text::TextManager> createTextManager() override
    {
        // The manager gets a copy of the table, so texts added afterwards are not found by it.
        return std::make_unique<TableTextManager>(texts);
    }
    std::shared_ptr<zek::sight::Sight> createSight(SightKind kind, int32_t gameMode) override
    {
        // The request is recorded even when nextSight is null. The same scene object is returned
        // on each call until the test changes nextSight.
        sightsAsked.push_back({ kind, gameMode });
        return nextSight;
    }

    std::shared_ptr<kren::platform::WebView> createWebView(
        std::shared_ptr<kren::platform::WebView::Param> request) override
    {
        // With webViewsWork off the caller gets null and webViews stays as it was, which lets a
        // test play out a failed creation.
        if (!webViewsWork) {
            return nullptr;
        }
        auto view = std::make_shared<FakeWebView>(std::move(request));
        webViews.push_back(view);
        return view;
    }
    std::shared_ptr<kren::platform::SystemInfo> createSystemInfo() override
    {
        ++systemInfosMade;
        return std::make_shared<FixedSystemInfo>();
    }

    // Needs the overlay of slot 3 to have been created already, since the pointer is null until
    // then.
    RecordingOverlay& front() { return *overlays[3]; }

    bool webViewsWork = true;
    std::vector<std::shared_ptr<FakeWebView>> webViews;
    int systemInfosMade = 0;

    ManualClock clock;
    RecordingClient* client = nullptr;
    RecordingOverlay* overlays[4] = {};
    std::map<uint32_t, std::string> texts;
    kren::framework::ContextClient::Addresses startAddresses;
    std::vector<std::pair<SightKind, int32_t>> sightsAsked;
    std::shared_ptr<zek::sight::Sight> nextSight;
};

// Made and initialised as the application does it.
inline std::shared_ptr<TestContext> makeContext(ManualClock clock = {})
{
    auto context = std::make_shared<TestContext>(clock);
    // A separate step because virtual calls made inside the Context constructor would not reach
    // the overrides of TestContext.
    context->initialize();
    return context;
}

// Ticks until the context runs (the first tick moves it from waiting to running).
inline std::shared_ptr<TestContext> makeRunningContext(ManualClock clock = {})
{
    // The context shares its time with the clock passed in; when none is passed, the test moves
    // time through the context's own clock member.
    auto context = makeContext(clock);
    context->updateFrame();
    return context;
}

} // namespace krentest
