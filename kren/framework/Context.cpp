#include "kren/framework/Context.h"

#include "engine/camera/OrthoCamera.h"
#include "engine/event/Event.h"
#include "engine/render/ColorBuffer.h"
#include "engine/render/DepthBuffer.h"
#include "engine/render/RenderParam.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenQuad.h"
#include "engine/render/TextureArray.h"
#include "engine/resource/ResourceManager.h"
#include "engine/sight/FadeTransition.h"
#include "engine/sight/SightManager.h"
#include "engine/text/TextManager.h"
#include "kren/event/AbortBattleEvent.h"
#include "kren/event/BattleSettingEvent.h"
#include "kren/event/CloseUrlEvent.h"
#include "kren/event/JumpEvent.h"
#include "kren/event/OpenDialogEvent.h"
#include "kren/event/OpenUrlEvent.h"
#include "kren/framework/ContextClient.h"
#include "kren/framework/FileManager.h"
#include "kren/framework/OffscreenLayout.h"
#include "kren/framework/Option.h"
#include "kren/framework/Overlay.h"
#include "kren/framework/SceneState.h"
#include "kren/framework/TextVariables.h"
#include "kren/framework/WebPages.h"
#include "kren/movie/MoviePlayer.h"
#include "kren/platform/SystemInfo.h"
#include "kren/render/Renderer.h"
#include "kren/resource/ResourcePaths.h"
#include "kren/sound/SoundPlayer.h"
#include "kren/text/TextManager.h"
#include "kren/ui/AchievementPop.h"
#include "kren/ui/DialogTable.h"
#include "kren/ui/Front.h"
#include "kren/ui/LoadingMark.h"
#include "kren/ui/NoticeWindow.h"
#include "tov/FormatTime.h"
#include "vkmedia/VcdKeys.h"

#include <charconv>
#include <chrono>
#include <cstdio>

namespace kren::framework {

namespace {

// Text-table ids of the server and page addresses.
constexpr uint32_t gameServerHostText = 0x5fcb12bf;
constexpr uint32_t gameServerPortText = 0x607ff888;
constexpr uint32_t binaryServerHostText = 0x37814790;
constexpr uint32_t binaryServerPortText = 0x0f145674;
constexpr uint32_t webBaseUrlText = 0x596a43b2;
constexpr uint32_t gameRecordBaseText = 0x44f0fd7d;
constexpr uint32_t accountPageText = 0x0355d177;
constexpr uint32_t infoPageText = 0x6bf1352a;
constexpr uint32_t inquiryPageText = 0x2a0586d3;
constexpr uint32_t pageFiveText = 0x35f8f5ed;
constexpr uint32_t violatorReportPageText = 0x6a2bb07a;
constexpr uint32_t profilePageText = 0x3d54f883;
constexpr uint32_t gameRecordPatternText = 0x1c7687ed;
constexpr uint32_t installPageText = 0x5ff6385a;
constexpr uint32_t titleScreenPageText = 0x72a5eb11;

// Bits of the published scene snapshot.
constexpr uint32_t hasSightBit = 1u << 0;
constexpr uint32_t busyBit = 1u << 1;
constexpr uint32_t modalOpenBit = 1u << 2;
constexpr uint32_t outsideOrdinaryModeBit = 1u << 3;
constexpr uint32_t transitionBit = 1u << 4;

// Bit of the settings' run flags that the jump to the title clears.
constexpr uint32_t cameraCheckRunFlag = 1u << 1;

int64_t systemSteadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t wallMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The leading decimal number of a text as `atoi` reads it (blanks, a sign, digits); 0 without one.
int32_t leadingNumber(const std::string& text)
{
    size_t at = text.find_first_not_of(" \t\n\r\f\v");
    if (at == std::string::npos) {
        return 0;
    }
    bool negative = false;
    if (text[at] == '+' || text[at] == '-') {
        negative = text[at] == '-';
        ++at;
    }
    int64_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && value <= INT32_MAX) {
        value = value * 10 + (text[at] - '0');
        ++at;
    }
    value = negative ? -value : value;
    return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// A port written as a whole decimal number from 1 to 65535; `fallback` for any other text.
int32_t portOr(const std::string& text, int32_t fallback)
{
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < 1 || value > 65535) {
        return fallback;
    }
    return value;
}

const SceneState* sceneState(const std::shared_ptr<zek::sight::Sight>& sight)
{
    return dynamic_cast<const SceneState*>(sight.get());
}

} // namespace

Context::Context()
    : Context(nullptr, {})
{
}

Context::Context(std::unique_ptr<Option> option, SteadyClock steadyClock)
    : m_steadyClock(steadyClock ? std::move(steadyClock) : SteadyClock(&systemSteadyNanoseconds))
    , m_clock(wallMilliseconds(), m_steadyClock())
    , m_sightManager(std::make_shared<zek::sight::SightManager>())
    , m_option(option ? std::move(option) : createOption())
{
}

Context::~Context()
{
    if (m_option) {
        m_option->save();
    }
    // Pending events and tasks are dropped without running.
    m_renderTasks.clear();
    m_updateTasks.clear();
    m_uiTasks.clear();
    m_events.clear();
    m_offscreenCamera.reset();
    m_offscreenTarget.reset();
    for (int slot = 3; slot >= 0; --slot) {
        m_overlays[slot].reset();
    }
    m_dialogTable.reset();
    m_client.reset();
    m_option.reset();
    m_sightManager.reset();
    if (m_moviePlayer) {
        m_moviePlayer->shutdown();
        m_moviePlayer.reset();
    }
    if (m_soundPlayer) {
        m_soundPlayer->terminate();
        m_soundPlayer.reset();
    }
}

int64_t Context::steadyNow() const
{
    return m_steadyClock();
}

// --- factory slots

std::unique_ptr<sound::SoundPlayer> Context::createSoundPlayer()
{
    return std::make_unique<sound::SoundPlayer>(std::static_pointer_cast<Context>(self()));
}

std::unique_ptr<movie::MoviePlayer> Context::createMoviePlayer()
{
    return std::make_unique<movie::MoviePlayer>(std::static_pointer_cast<Context>(self()), m_steadyClock);
}

std::shared_ptr<ContextClient> Context::createClient()
{
    return std::make_shared<ContextClient>(std::static_pointer_cast<Context>(self()));
}

std::shared_ptr<void> Context::createDialogTable()
{
    auto table = std::make_shared<ui::DialogTable>();
    if (!table->load(std::static_pointer_cast<Context>(zek::framework::Context::self()))) {
        std::fprintf(stderr, "%s the dialog table %s could not be read; no message box will show\n",
            tov::formatTime("%F %T").c_str(), std::string(resource::ui::dialogTable).c_str());
    }
    return table;
}

std::shared_ptr<Overlay> Context::createOverlay(OverlaySlot slot)
{
    const auto self = std::static_pointer_cast<Context>(zek::framework::Context::self());
    switch (slot) {
    case OverlaySlot::achievementPop:
        return std::make_shared<ui::AchievementPop>(self);
    case OverlaySlot::noticeWindow:
        return std::make_shared<ui::NoticeWindow>(self);
    case OverlaySlot::loadingMark:
        return std::make_shared<ui::LoadingMark>(self);
    case OverlaySlot::front:
        return std::make_shared<ui::Front>(self);
    }
    return std::make_shared<Overlay>();
}

std::shared_ptr<zek::sight::Sight> Context::createSight(SightKind, int32_t)
{
    return {};
}

std::shared_ptr<platform::WebView> Context::createWebView(std::shared_ptr<platform::WebView::Param> request)
{
    return platform::makeWebView(std::move(request));
}

std::shared_ptr<platform::SystemInfo> Context::createSystemInfo()
{
    return platform::makeSystemInfo();
}

std::unique_ptr<zek::render::Renderer> Context::createRenderer()
{
    return std::make_unique<render::Renderer>(self());
}

std::unique_ptr<zek::file::FileManager> Context::createFileManager()
{
    return std::make_unique<FileManager>(self());
}

std::unique_ptr<zek::text::TextManager> Context::createTextManager()
{
    return std::make_unique<text::TextManager>(
        std::static_pointer_cast<Context>(self()), text::Language::japanese);
}

// --- life cycle

void Context::initialize()
{
    if (m_initialized) {
        return;
    }
    m_initialized = true;
    // The constants the content tools wrote the files with, before anything is loaded.
    const Option::VcdKeyTables vcdKeys = m_option->vcdKeyTables();
    if (!vcdKeys.table.empty()
        && !vk::sound::setVcdKeyTables(
            vcdKeys.table.data(), vcdKeys.table.size(), vcdKeys.constant.data(), vcdKeys.constant.size()))
        std::fprintf(stderr,
            "%s the sound key tables in the settings have the wrong size; the defaults stay\n",
            tov::formatTime("%F %T").c_str());
    m_soundPlayer = createSoundPlayer();
    m_moviePlayer = createMoviePlayer();
    m_client = createClient();
    resetTextManager();
    // Made here so the frame thread never creates it while the window thread walks the tree.
    getResourceManager().setPayloadSettings(m_option->payloadSettings());
    loadTexts();
    if (m_client) {
        m_client->loadAreaSettings();
    }
    m_dialogTable = createDialogTable();
    for (int slot = 0; slot < 4; ++slot) {
        m_overlays[slot] = createOverlay(static_cast<OverlaySlot>(slot));
        if (m_overlays[slot]) {
            m_overlays[slot]->loadLevel();
        }
    }
    // Made once and dropped: the facts are gathered on the first question only.
    createSystemInfo();
    m_runState.store(RunState::waitingForResources);
    publishSceneSnapshot();
}

void Context::finalize()
{
    if (m_shutDown) {
        return;
    }
    m_shutDown = true;
    m_sightManager.reset();
    for (int slot = 3; slot >= 0; --slot) {
        m_overlays[slot].reset();
    }
    if (m_client) {
        m_client->shutdown();
        m_client.reset();
    }
    m_offscreenCamera.reset();
    m_offscreenTarget.reset();
    zek::framework::Context::finalize();
    publishSceneSnapshot();
}

void Context::loadTexts()
{
    if (!m_client) {
        return;
    }
    auto& addresses = m_client->addresses();
    if (addresses.gameServerHost.empty()) {
        addresses.gameServerHost = getText(gameServerHostText);
        addresses.gameServerPort = leadingNumber(getText(gameServerPortText));
    }
    addresses.binaryServerHost = getText(binaryServerHostText);
    // A port text that is no port number keeps the port the client had.
    addresses.binaryServerPort = portOr(getText(binaryServerPortText), addresses.binaryServerPort);
    // The settings' web API address points the same program at another server.
    std::string base = m_option ? m_option->webBaseUrl() : std::string();
    if (base.empty()) {
        base = getText(webBaseUrlText);
    }
    if (!base.empty()) {
        m_client->setWebBaseUrl(base);
    }
    addresses.gameRecordBase = getText(gameRecordBaseText);
    addresses.accountPage = getText(accountPageText);
    addresses.infoPage = getText(infoPageText);
    addresses.inquiryPage = getText(inquiryPageText);
    addresses.pageFive = getText(pageFiveText);
    addresses.violatorReportPage = getText(violatorReportPageText);
    addresses.profilePage = getText(profilePageText);
    addresses.gameRecordPattern = getText(gameRecordPatternText);
    addresses.installPage = getText(installPageText);
    addresses.titleScreenPage = getText(titleScreenPageText);
}

// --- tree

void Context::forEachChild(const ChildFunction& function)
{
    zek::framework::Context::forEachChild(function);
    if (const auto manager = m_sightManager) {
        function(*manager);
    }
    for (const auto& overlay : m_overlays) {
        if (const auto held = overlay) {
            function(*held);
        }
    }
}

void Context::onUpdate(std::shared_ptr<zek::framework::Context>)
{
    m_clock.advance(steadyNow());
    if (m_option) {
        m_option->tick();
    }
    switch (m_runState.load()) {
    case RunState::waitingForResources:
        if (getResourceManager().isIdle()) {
            m_runState.store(RunState::running);
            for (const auto& overlay : m_overlays) {
                if (overlay) {
                    overlay->onLevelLoaded();
                }
            }
            jumpToLogo();
        }
        break;
    case RunState::running: {
        if (m_moviePlayer) {
            m_moviePlayer->update();
        }
        m_events.drain([this](const std::shared_ptr<zek::event::Event>& event) {
            if (event) {
                dispatchEvent(event);
            }
        });
        m_updateTasks.drain([](const Task& task) {
            if (task) {
                task();
            }
        });
        if (m_client) {
            m_client->update();
        }
        m_runningTicks.fetch_add(1);
        break;
    }
    case RunState::halted:
        break;
    }
    publishSceneSnapshot();
}

void Context::onIdle(std::shared_ptr<zek::framework::Context>)
{
    m_uiTasks.drain([](const Task& task) {
        if (task) {
            task();
        }
    });
}

void Context::draw(zek::render::Renderer& renderer, const zek::render::RenderParam&)
{
    renderer.clear(glm::vec4(0.0f), false);
}

bool Context::render(zek::render::Renderer& renderer, const zek::render::RenderParam& param)
{
    m_renderTasks.drain([](const Task& task) {
        if (task) {
            task();
        }
    });
    if (m_moviePlayer) {
        m_moviePlayer->tick(renderer);
    }
    renderOffscreen(renderer, param);

    const zek::camera::Viewport& frame = viewport();
    m_viewportWidth.store(frame.width);
    m_viewportHeight.store(frame.height);
    const auto rectangle = letterboxRectangle(frame);
    if (!rectangle) {
        return false;
    }
    // The bands beside the picture are black, not whatever the back buffer held.
    renderer.clear(glm::vec4(0.0f, 0.0f, 0.0f, 1.0f), true);
    zek::render::RenderParam quad;
    auto textures = std::make_shared<zek::render::TextureArray>();
    textures->append(m_offscreenTarget->getColorBuffer(0));
    quad.setTextures(std::move(textures));
    quad.setColor(glm::vec4(1.0f));
    // The quad's own program draws flat colour; the picture needs the textured one.
    quad.setProgram(renderer.findProgram(zek::render::Renderer::texturedProgramId));
    renderer.getScreenQuad().drawTexture(*rectangle, quad);
    return true;
}

void Context::renderOffscreen(zek::render::Renderer& renderer, const zek::render::RenderParam& param)
{
    if (!m_offscreenTarget) {
        m_offscreenTarget = std::make_shared<zek::render::RenderTarget>();
        m_offscreenTarget->setColorBuffer(
            std::make_shared<zek::render::ColorBuffer>(zek::render::Image::Rgb8), 0);
        m_offscreenTarget->setDepthBuffer(std::make_shared<zek::render::DepthBuffer>());
    }
    if (!m_offscreenCamera) {
        m_offscreenCamera = std::make_shared<zek::camera::OrthoCamera>();
        m_offscreenCamera->setViewport({ 0, 0, targetWidth, targetHeight });
        // The 1280 x 720 design frame sits in the middle of the 1280 x 960 target.
        m_offscreenCamera->setPosition(glm::vec3(static_cast<float>(designWidth - targetWidth) / 2.0f,
            static_cast<float>(designFrameHeight - targetHeight) / 2.0f, 0.0f));
        m_offscreenCamera->update();
    }
    renderer.pushRenderTarget(m_offscreenTarget, { targetWidth, targetHeight });
    renderer.pushCamera(m_offscreenCamera);
    zek::framework::Component::render(renderer, param);
    renderer.popCamera();
    renderer.popRenderTarget();
}

// --- accessors

std::shared_ptr<zek::sight::Sight> Context::getCurrentSight() const
{
    return m_sightManager ? m_sightManager->currentSight() : nullptr;
}

const std::shared_ptr<Overlay>& Context::overlay(OverlaySlot slot) const
{
    return m_overlays[static_cast<size_t>(slot)];
}

void Context::setServerTime(int64_t seconds)
{
    m_clock.setServerTime(seconds, steadyNow());
}

float Context::designHeight() const
{
    return designHeightForSize(m_viewportWidth.load(), m_viewportHeight.load());
}

bool Context::isSightBusy() const
{
    if (!m_sightManager) {
        return false;
    }
    if (const auto* state = sceneState(m_sightManager->currentSight()); state && state->isBusy()) {
        return true;
    }
    return m_sightManager->isTransitionRunning();
}

bool Context::isChangingSight() const
{
    return m_sightManager && (m_sightManager->isTransitionRunning() || m_sightManager->pendingSight());
}

void Context::publishSceneSnapshot()
{
    uint32_t bits = 0;
    if (m_sightManager) {
        const auto& sight = m_sightManager->currentSight();
        if (sight) {
            bits |= hasSightBit;
        }
        if (const auto* state = sceneState(sight)) {
            bits |= (state->isBusy() ? busyBit : 0) | (state->isModalOpen() ? modalOpenBit : 0)
                | (state->isBattleOutsideOrdinaryMode() ? outsideOrdinaryModeBit : 0);
        }
        bits |= m_sightManager->isTransitionRunning() ? transitionBit : 0;
    }
    m_sceneBits.store(bits);
}

Context::SceneSnapshot Context::sceneSnapshot() const
{
    const uint32_t bits = m_sceneBits.load();
    SceneSnapshot snapshot;
    snapshot.hasSight = (bits & hasSightBit) != 0;
    snapshot.busy = (bits & busyBit) != 0;
    snapshot.modalOpen = (bits & modalOpenBit) != 0;
    snapshot.battleOutsideOrdinaryMode = (bits & outsideOrdinaryModeBit) != 0;
    snapshot.transitionRunning = (bits & transitionBit) != 0;
    return snapshot;
}

void Context::clearSights()
{
    if (!m_sightManager) {
        return;
    }
    m_sightManager->clear();
    // The manager's clear abandons a running transition only; a current sight without one goes too.
    if (m_sightManager->currentSight()) {
        m_sightManager->changeSight(nullptr, nullptr);
    }
}

// --- texts

std::string Context::getText(uint32_t textId)
{
    return getTextManager().getText(textId);
}

std::string Context::expandText(std::string_view text) const
{
    return expandTextVariables(text, [this](std::string_view name) { return lookupTextVariable(name); });
}

std::string Context::lookupTextVariable(std::string_view name) const
{
    if (!m_client) {
        return {};
    }
    if (name == "follow_num") {
        return std::to_string(m_client->countFollowAndOfferIds());
    }
    if (name == "follow_max") {
        return std::to_string(m_client->getFollowMax());
    }
    if (name == "follow_limit") {
        return std::to_string(m_client->getFollowLimit());
    }
    if (name == "follow_max_remain") {
        return std::to_string(m_client->getFollowRemain());
    }
    return {};
}

// --- overlay helpers

void Context::holdAchievementPop()
{
    if (const auto& pop = overlay(OverlaySlot::achievementPop)) {
        pop->hold();
    }
}

void Context::releaseAchievementPop()
{
    if (const auto& pop = overlay(OverlaySlot::achievementPop)) {
        pop->release();
    }
}

void Context::holdLoadingMark()
{
    if (const auto& mark = overlay(OverlaySlot::loadingMark)) {
        mark->hold();
    }
}

void Context::settleLoadingMark()
{
    if (const auto& mark = overlay(OverlaySlot::loadingMark)) {
        mark->settle();
    }
}

void Context::showLoadingMarkAtOnce()
{
    if (const auto& mark = overlay(OverlaySlot::loadingMark)) {
        mark->show(true);
    }
}

void Context::hideLoadingMarkAtOnce()
{
    if (const auto& mark = overlay(OverlaySlot::loadingMark)) {
        mark->hide(true);
    }
}

void Context::showNotice(uint32_t textId)
{
    if (const auto& notice = overlay(OverlaySlot::noticeWindow)) {
        notice->showText(getText(textId));
    }
}

// --- queues

void Context::postEvent(std::shared_ptr<zek::event::Event> event)
{
    if (event) {
        m_events.push(std::move(event));
    }
}

void Context::postUiTask(Task task)
{
    m_uiTasks.push(std::move(task));
}

void Context::postUpdateTask(Task task)
{
    m_updateTasks.push(std::move(task));
}

void Context::postRenderTask(Task task)
{
    m_renderTasks.push(std::move(task));
}

// --- jumps

void Context::changeSight(std::shared_ptr<zek::sight::Sight> sight)
{
    if (!m_sightManager) {
        return;
    }
    const zek::util::Duration fade = zek::util::Duration::fromSeconds(fadeSeconds);
    m_sightManager->changeSight(
        std::move(sight), std::make_shared<zek::sight::FadeTransition>(glm::vec3(0.0f), fade, fade));
}

void Context::jumpToLogo()
{
    if (m_client) {
        m_client->logout(false);
    }
    changeSight(createSight(SightKind::logo, 0));
}

void Context::jumpToTitle(bool forget)
{
    if (m_client) {
        m_client->logout(forget);
    }
    changeSight(createSight(SightKind::title, 0));
    if (m_option) {
        m_option->runFlags &= ~cameraCheckRunFlag;
    }
}

void Context::jumpToHome()
{
    changeSight(createSight(SightKind::home, 0));
}

void Context::jumpToBattle(int32_t gameMode)
{
    changeSight(createSight(SightKind::battle, gameMode));
}

void Context::onEvent(std::shared_ptr<zek::event::Event> event)
{
    if (const auto* jump = dynamic_cast<const event::JumpEvent*>(event.get())) {
        switch (jump->kind) {
        case event::JumpEvent::none:
            changeSight(nullptr);
            break;
        case event::JumpEvent::title:
            jumpToTitle(false);
            break;
        case event::JumpEvent::titleWithLogout:
            jumpToTitle(true);
            break;
        default:
            break;
        }
        return;
    }
    if (dynamic_cast<const event::AbortBattleEvent*>(event.get()) != nullptr) {
        if (m_client) {
            m_client->sendAbortRequest();
        }
        return;
    }
    if (auto open = std::dynamic_pointer_cast<event::OpenUrlEvent>(event)) {
        showWebView(open);
    }
}

void Context::showWebView(const std::shared_ptr<event::OpenUrlEvent>& request)
{
    if (!request->request) {
        return;
    }
    auto view = createWebView(request->request);
    if (!view) {
        return;
    }
    view->onNavigated = request->onNavigated;
    view->onLoaded = request->onLoaded;
    view->onTitleChanged = request->onTitleChanged;
    view->onScriptResult = request->onScriptResult;
    // Only a weak reference: a view that outlives the context dispatches nothing.
    std::weak_ptr<Context> weak = std::static_pointer_cast<Context>(self());
    std::shared_ptr<const event::OpenUrlEvent> opening = request;
    view->onClosed = [weak, opening](std::shared_ptr<platform::WebView::Result> result) {
        if (const auto context = weak.lock()) {
            context->dispatchEvent(
                std::make_shared<event::CloseUrlEvent>(opening, result ? result->loadedUrl : std::string()));
        }
    };
    view->show(std::static_pointer_cast<Context>(self()));
}

// --- posting helpers

void Context::postJumpNone()
{
    postEvent(std::make_shared<event::JumpEvent>(event::JumpEvent::none));
}

void Context::postJump(bool forget)
{
    postEvent(std::make_shared<event::JumpEvent>(
        forget ? event::JumpEvent::titleWithLogout : event::JumpEvent::title));
}

void Context::postAbortBattle()
{
    postEvent(std::make_shared<event::AbortBattleEvent>());
}

void Context::postBattleSetting(int32_t type)
{
    postEvent(std::make_shared<event::BattleSettingEvent>(event::BattleSettingEvent::maskForType(type)));
}

void Context::postOpenDialog(int32_t kind)
{
    postEvent(std::make_shared<event::OpenDialogEvent>(kind, "", "", ""));
}

void Context::postOpenDialog(int32_t kind, std::string text1)
{
    postEvent(std::make_shared<event::OpenDialogEvent>(kind, std::move(text1), "", ""));
}

void Context::postOpenDialog(int32_t kind, std::string first, std::string second)
{
    postEvent(std::make_shared<event::OpenDialogEvent>(kind, "", std::move(second), std::move(first)));
}

// --- web pages

void Context::openInBrowser(const std::string& address)
{
    if (!isWebAddress(address)) {
        std::fprintf(stderr, "%s not opened: not a web address\n", tov::formatTime("%F %T").c_str());
        return;
    }
    // The scene takes no input until the browser has been asked; the guard unlocks it when the task
    // that holds it is dropped, whether it ran or was discarded.
    std::shared_ptr<void> inputLock;
    if (auto sight = getCurrentSight()) {
        sight->lockInput();
        inputLock = std::shared_ptr<void>(nullptr, [sight](void*) { sight->unlockInput(); });
    }
    postUiTask([this, address, inputLock] {
        if (m_browserOpener) {
            m_browserOpener(address);
        }
    });
}

std::shared_ptr<event::OpenUrlEvent> Context::makeOpenUrlEvent(
    std::shared_ptr<platform::WebView::Param> request)
{
    return std::make_shared<event::OpenUrlEvent>(std::move(request));
}

void Context::openPageInView(const std::string& address,
    std::function<void(platform::WebViewHelper& helper, const std::string& url)> onLoaded)
{
    auto request = std::make_shared<platform::WebView::Param>(address);
    request->options |= platform::WebView::kOptionBareView;
    auto open = makeOpenUrlEvent(std::move(request));
    open->onLoaded = std::move(onLoaded);
    dispatchEvent(open);
}

void Context::openInquiryPage()
{
    if (!m_client) {
        return;
    }
    const std::string page = m_client->addresses().inquiryPage;
    const std::string playerId = std::to_string(m_client->getOwnPlayerId());
    const std::string name = m_client->getOwnDisplayName();
    std::weak_ptr<Context> weak = std::static_pointer_cast<Context>(self());
    openPageInView(
        page, [page, playerId, name, weak](platform::WebViewHelper& helper, const std::string& url) {
            const auto context = weak.lock();
            if (url != page || !context) {
                return;
            }
            const auto facts = context->createSystemInfo();
            if (!facts) {
                return;
            }
            helper.runScript(formScript({ { "userid", playerId }, { "name", name },
                { "machineid", facts->machineId() }, { "pcmaker", facts->manufacturer() },
                { "pcname", facts->model() }, { "pcos", facts->osName() }, { "pccpu", facts->cpuName() },
                { "pcmemory", facts->totalMemory() }, { "pcsystem", facts->osArchitecture() },
                { "time", formatDateTimeWithOffset(context->nowSeconds()) } }));
        });
}

void Context::openViolatorReportPage(const ViolatorReport& report)
{
    if (!m_client) {
        return;
    }
    const std::string page = m_client->addresses().violatorReportPage;
    const std::string playerId = std::to_string(m_client->getOwnPlayerId());
    const std::string name = m_client->getOwnDisplayName();
    std::weak_ptr<Context> weak = std::static_pointer_cast<Context>(self());
    openPageInView(
        page, [page, playerId, name, report, weak](platform::WebViewHelper& helper, const std::string& url) {
            const auto context = weak.lock();
            if (url != page || !context) {
                return;
            }
            const auto facts = context->createSystemInfo();
            helper.runScript(formScript({ { "userid", playerId }, { "username", name },
                { "machineid", facts ? facts->machineId() : std::string() },
                { "violatorid", std::to_string(report.violatorId) }, { "violatorname", report.violatorName },
                { "tableid", report.tableId }, { "start", formatDateTimeWithOffset(report.start) },
                { "end", formatDateTimeWithOffset(report.end) } }));
        });
}

void Context::openTitleScreenPage()
{
    if (m_client) {
        openPageInView(m_client->addresses().titleScreenPage, {});
    }
}

void Context::openSelfClosingPage(const std::string& address)
{
    auto request = std::make_shared<platform::WebView::Param>(address);
    request->options |= platform::WebView::kOptionBareView;
    request->setValue(selfClosingAddress(address), std::make_shared<zek::event::Event>());
    dispatchEvent(makeOpenUrlEvent(std::move(request)));
}

void Context::openInfoPage()
{
    if (m_client) {
        openInBrowser(m_client->addresses().infoPage);
    }
}

void Context::openGameRecordPage(const std::string& gameId, int32_t turn)
{
    if (!m_client) {
        return;
    }
    const auto& addresses = m_client->addresses();
    const std::string address
        = gameRecordAddress(addresses.gameRecordPattern, addresses.gameRecordBase, gameId, turn);
    if (!address.empty()) {
        openInBrowser(address);
    }
}

} // namespace kren::framework
