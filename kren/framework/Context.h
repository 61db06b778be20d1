#pragma once
// The one game context of the process: top of the component tree that the canvas updates and draws,
// owner of the game's long-lived services (scene stack, settings, central client, sound and movie
// players, dialog table, the four overlays), and the four queues through which every thread hands work
// to the frame thread and the window thread.
//
// Neighbours of later layers (client, sound and movie players, dialog table, overlays, scenes, text
// table) are made through virtual factory slots, so a derived context or a test substitutes its own;
// the defaults are the sound and movie players over the sound library, the offline client, the
// UI layer's four overlays and its dialog table (a `kren::ui::DialogTable`) read from the resources.
//
// The class is split by part: Context.cpp (construction, the factory slots, `initialize`, `finalize`),
// ContextFrame.cpp (tree walk, tick, idle, drawing, the queues, clock and scene snapshot),
// ContextJumps.cpp (scene changes, `onEvent`, the posting helpers), ContextWebPages.cpp (web view and
// browser pages), ContextOverlays.cpp (overlay helpers) and ContextTexts.cpp (text helpers).
//
// Threads:
// - frame thread: `onUpdate` (the tick), the children's update, the jumps, `onEvent` and dispatch;
// - window thread: construction, `initialize`, `onIdle` (UI tasks), `render` (render tasks and the
//   frame), `finalize` and destruction;
// - any thread: the `post*` operations, `nowSeconds`, `setServerTime`, `sceneSnapshot`.
// Elements of a queue run without its lock held, so a task may post further tasks or events; those
// run in the same drain.

#include "engine/framework/Context.h"
#include "kren/framework/GameClock.h"
#include "kren/framework/LockedQueue.h"
#include "kren/platform/WebView.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace zek::camera {
class OrthoCamera;
}
namespace zek::render {
class RenderTarget;
class TextureArray;
} // namespace zek::render
namespace zek::sight {
class Sight;
class SightManager;
} // namespace zek::sight
namespace kren::sound {
class SoundPlayer;
}
namespace kren::movie {
class MoviePlayer;
}
namespace kren::event {
class OpenUrlEvent;
}
namespace kren::platform {
class SystemInfo;
}

namespace kren::framework {

class ContextClient;
class Option;
class Overlay;

class Context : public zek::framework::Context {
public:
    using Task = std::function<void()>;
    // Nanoseconds of a monotonic clock.
    using SteadyClock = std::function<int64_t()>;

    enum class RunState : uint8_t { waitingForResources = 0, running = 1, halted = 2 };
    enum class OverlaySlot : uint8_t { achievementPop = 0, noticeWindow = 1, loadingMark = 2, front = 3 };
    enum class SightKind : uint8_t { logo, title, home, battle };

    static constexpr int32_t automaticLayout = 4;
    // Every scene change fades through black, one second out and one in.
    static constexpr double fadeSeconds = 1.0;

    // What the window thread may ask about the scenes, published by every tick.
    struct SceneSnapshot {
        bool hasSight = false;
        bool busy = false;
        bool modalOpen = false;
        bool battleOutsideOrdinaryMode = false;
        bool transitionRunning = false;
    };

    // The settings come from `createOption` unless given. `steadyClock` defaults to the system's.
    Context();
    Context(std::unique_ptr<Option> option, SteadyClock steadyClock);
    ~Context() override;

    // --- engine slots
    // Window thread: render tasks, the movie step, the tree into the offscreen target, and the target
    // letterboxed into the viewport. Answers whether a frame was drawn into the window.
    bool render(zek::render::Renderer& renderer, const zek::render::RenderParam& param) override;
    // The context's own draw, first of every frame: clears the offscreen target.
    void draw(zek::render::Renderer& renderer, const zek::render::RenderParam& param) override;
    // The resource manager, the sight manager, then the four overlays.
    void forEachChild(const ChildFunction& function) override;
    // The tick: clock, settings timer, then the work of the run state.
    void onUpdate(std::shared_ptr<zek::framework::Context> context) override;
    // Jumps, web pages and the abort request.
    void onEvent(std::shared_ptr<zek::event::Event> event) override;
    void initialize() override;
    void finalize() override;
    // Window thread: the UI tasks.
    void onIdle(std::shared_ptr<zek::framework::Context> context) override;

    // --- factory slots of the neighbours, called by `initialize` (and the jumps for the scenes)
    virtual std::unique_ptr<sound::SoundPlayer> createSoundPlayer();
    virtual std::unique_ptr<movie::MoviePlayer> createMoviePlayer();
    virtual std::shared_ptr<ContextClient> createClient();
    // The table-driven dialogs: a `kren::ui::DialogTable` loaded from the resources.
    virtual std::shared_ptr<void> createDialogTable();
    virtual std::shared_ptr<Overlay> createOverlay(OverlaySlot slot);
    // A new scene; empty (no scene) until the screens provide them.
    virtual std::shared_ptr<zek::sight::Sight> createSight(SightKind kind, int32_t gameMode);
    // The embedded web view for a request: the toolkit's; empty (the page is not shown) when the
    // machine has no browser engine for it.
    virtual std::shared_ptr<platform::WebView> createWebView(
        std::shared_ptr<platform::WebView::Param> request);
    // The machine's facts, made anew for every form.
    virtual std::shared_ptr<platform::SystemInfo> createSystemInfo();
    // The game's file manager with the per-user folders.
    std::unique_ptr<zek::file::FileManager> createFileManager() override;
    // The game's renderer with its shader programs.
    std::unique_ptr<zek::render::Renderer> createRenderer() override;
    // The game's text and style tables in Japanese.
    std::unique_ptr<zek::text::TextManager> createTextManager() override;

    // --- accessors (no locking: the services are made before the frame loop and kept)
    Option& getOption() { return *m_option; }
    sound::SoundPlayer* getSoundManager() const { return m_soundPlayer.get(); }
    movie::MoviePlayer* getMovieLayer() const { return m_moviePlayer.get(); }
    const std::shared_ptr<ContextClient>& getClient() const { return m_client; }
    const std::shared_ptr<zek::sight::SightManager>& sightManager() const { return m_sightManager; }
    std::shared_ptr<zek::sight::Sight> getCurrentSight() const;
    const std::shared_ptr<Overlay>& overlay(OverlaySlot slot) const;
    std::shared_ptr<void> dialogTable() const { return m_dialogTable; }
    const std::shared_ptr<zek::render::RenderTarget>& offscreenTarget() const { return m_offscreenTarget; }
    const std::shared_ptr<zek::camera::OrthoCamera>& offscreenCamera() const { return m_offscreenCamera; }

    int64_t nowMilliseconds() const { return m_clock.milliseconds(); }
    // Any thread: nanoseconds of the context's monotonic clock (the one given at construction).
    int64_t steadyNanoseconds() const { return steadyNow(); }
    // Bit 0 keeps the UI managers from drawing (input still works). Set on the frame thread, read
    // while drawing on the window thread.
    uint32_t hideFlags() const { return m_hideFlags.load(); }
    void setHideFlags(uint32_t flags) { m_hideFlags.store(flags); }
    int64_t nowSeconds() const { return m_clock.seconds(); }
    void setServerTime(int64_t seconds);
    // From the size of the last viewport drawn into.
    float designHeight() const;
    int32_t layoutMode() const { return automaticLayout; }
    // Frame thread: the current scene's busy mark, else whether a transition runs.
    bool isSightBusy() const;
    // The development hooks (the development menu's gesture, automatic play, the game request's
    // development keys) ask this; this build is never in development mode. Virtual so that a test
    // context can turn the hooks on.
    virtual bool isDevelopmentMode() const { return false; }
    // Game ids with a note each ("<game id> <text>"), listed by the development menu; nothing in
    // this build adds one.
    const std::deque<std::string>& gameRecords() const { return m_gameRecords; }
    // Any thread: the state of the scenes as of the last tick.
    SceneSnapshot sceneSnapshot() const;
    // Drops the current sight, the running transition and the pending change.
    void clearSights();
    // Frame thread: a scene change runs or waits.
    bool isChangingSight() const;

    // --- text variables of the dialogs
    std::string expandText(std::string_view text) const;
    // "follow_num", "follow_max", "follow_limit", "follow_max_remain"; anything else the empty text.
    std::string lookupTextVariable(std::string_view name) const;
    // The text of an id from the text table; empty when missing.
    std::string getText(uint32_t textId);

    // --- overlay helpers (frame thread)
    void holdAchievementPop();
    void releaseAchievementPop();
    void holdLoadingMark();
    void settleLoadingMark();
    void showLoadingMarkAtOnce();
    void hideLoadingMarkAtOnce();
    void showNotice(uint32_t textId);
    // The same steps under the names the scenes use: the pop-up shows records from now on; the mark
    // shows (or hides) and holds; the mark follows the scene's busy state by itself.
    void enableAchievementPop() { holdAchievementPop(); }
    void startLoadingMark() { showLoadingMarkAtOnce(); }
    void hideLoadingMark() { hideLoadingMarkAtOnce(); }
    void enableLoadingMarkAuto() { holdLoadingMark(); }

    // --- queues (any thread)
    void postEvent(std::shared_ptr<zek::event::Event> event);
    void postUiTask(Task task);
    void postUpdateTask(Task task);
    void postRenderTask(Task task);
    RunState runState() const { return m_runState.load(); }
    // Stops events, update tasks and the client until the end of the run.
    void haltRun() { m_runState.store(RunState::halted); }

    // --- scene jumps (frame thread)
    void changeSight(std::shared_ptr<zek::sight::Sight> sight);
    void jumpToLogo();
    void jumpToTitle(bool forget);
    void jumpToHome();
    void jumpToBattle(int32_t gameMode);

    // --- posting helpers (any thread)
    void postJumpNone();
    void postJump(bool forget);
    void postAbortBattle();
    void postBattleSetting(int32_t type);
    void postOpenDialog(int32_t kind);
    void postOpenDialog(int32_t kind, std::string text1);
    // text2 = second, text3 = first.
    void postOpenDialog(int32_t kind, std::string first, std::string second);

    // --- web pages
    // Window thread: opens an address in the system's browser; installed by the application.
    using BrowserOpener = std::function<bool(const std::string& address)>;
    void setBrowserOpener(BrowserOpener opener) { m_browserOpener = std::move(opener); }
    // What the violator report form is filled with besides the player.
    struct ViolatorReport {
        uint32_t violatorId = 0;
        std::string violatorName;
        std::string tableId;
        int64_t start = 0; // seconds since 1970
        int64_t end = 0;
    };
    // A web-view request for a page: 640 x 640, close box, no context menu nor history.
    static std::shared_ptr<event::OpenUrlEvent> makeOpenUrlEvent(
        std::shared_ptr<platform::WebView::Param> request);
    // Frame thread: show the page in the web view and, for the forms, fill them once loaded.
    void openInquiryPage();
    void openViolatorReportPage(const ViolatorReport& report);
    void openTitleScreenPage();
    // A page that closes itself when it navigates to its folder's "close.php".
    void openSelfClosingPage(const std::string& address);
    void openInfoPage();
    void openGameRecordPage(const std::string& gameId, int32_t turn);
    // Locks input of the current scene, opens the address in the browser on the window thread and
    // unlocks when that task has run. Only http and https addresses are opened.
    void openInBrowser(const std::string& address);

    // Whole frames the tick has run in state 1; for tests and the frame loop's idle check.
    uint64_t runningTicks() const { return m_runningTicks.load(); }

private:
    void loadTexts();
    void showWebView(const std::shared_ptr<event::OpenUrlEvent>& request);
    void openPageInView(const std::string& address,
        std::function<void(platform::WebViewHelper& helper, const std::string& url)> onLoaded);
    void publishSceneSnapshot();
    void renderOffscreen(zek::render::Renderer& renderer, const zek::render::RenderParam& param);
    int64_t steadyNow() const;

    SteadyClock m_steadyClock;
    GameClock m_clock;
    std::unique_ptr<sound::SoundPlayer> m_soundPlayer;
    std::unique_ptr<movie::MoviePlayer> m_moviePlayer;
    std::shared_ptr<zek::sight::SightManager> m_sightManager;
    std::unique_ptr<Option> m_option;
    std::shared_ptr<ContextClient> m_client;
    std::shared_ptr<void> m_dialogTable;
    std::shared_ptr<Overlay> m_overlays[4];
    std::shared_ptr<zek::render::RenderTarget> m_offscreenTarget;
    // The target's colour buffer as the window's quad draws it, made with the target.
    std::shared_ptr<zek::render::TextureArray> m_offscreenTextures;
    std::shared_ptr<zek::camera::OrthoCamera> m_offscreenCamera;
    // Each queue is filled from any thread; its consumer is named beside it.
    LockedQueue<std::shared_ptr<zek::event::Event>> m_events; // drained by the tick, frame thread
    LockedQueue<Task> m_uiTasks; // drained by idle, window thread
    LockedQueue<Task> m_updateTasks; // drained by the tick, frame thread
    LockedQueue<Task> m_renderTasks; // drained by render, window thread
    std::atomic<RunState> m_runState { RunState::waitingForResources };
    std::atomic<uint32_t> m_sceneBits { 0 };
    std::atomic<uint64_t> m_runningTicks { 0 };
    std::atomic<int32_t> m_viewportWidth { 0 };
    std::atomic<int32_t> m_viewportHeight { 0 };
    BrowserOpener m_browserOpener;
    std::atomic<uint32_t> m_hideFlags { 0 };
    std::deque<std::string> m_gameRecords;
    bool m_initialized = false;
    bool m_shutDown = false;
};

} // namespace kren::framework
