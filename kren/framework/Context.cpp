// The context itself: construction and destruction, the factory slots that say what the program is made
// of (a derived context, such as the program's `GameContext`, overrides some of them), and the
// life cycle: `initialize` makes the services and reads the server and page addresses from the text
// table, `finalize` lets them go. Context.h names the files that hold the other parts.
//
// Threads: construction, the life cycle and destruction on the window thread; each factory slot on its
// caller's (mostly `initialize`; the scenes' on the frame thread, for the jumps).

#include "kren/framework/Context.h"

#include "engine/resource/ResourceManager.h"
#include "engine/sight/SightManager.h"
#include "kren/framework/ContextClient.h"
#include "kren/framework/FileManager.h"
#include "kren/framework/Option.h"
#include "kren/framework/Overlay.h"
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

#include <algorithm>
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
    m_offscreenTextures.reset();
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
    // The pages come from the same services as the web client's requests, so the view trusts the same
    // authority file.
    return platform::makeWebView(std::move(request), m_option->readString("WEB_CA_FILE"));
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
    m_offscreenTextures.reset();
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

} // namespace kren::framework
