#pragma once
// The program's own game context with its central client over the real web-service client and the
// secure game-server socket, as the net tests run it against the scripted peers: only sound,
// overlays, texts, the machine's facts and the web view are stand-ins. The settings store is the
// settings file of the user's folder, as the program reads it, or the settings a test gives.
// Beside it: a settings store of given texts; the web service's accepted reply comes with the
// first run's peer replies.

#include "../support/TestContext.h"
#include "FirstRunPeers.h"

#include "kren/GameContext.h"
#include "kren/client/session/Client.h"
#include "kren/framework/MemoryOption.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace krentest {

using SettingsTexts = std::map<std::string, std::string, std::less<>>;

// The text the context takes the web base address from when no setting names one.
constexpr std::uint32_t webBaseUrlText = 0x596a43b2;

inline std::unique_ptr<kren::framework::Option> memoryStore(const SettingsTexts& texts)
{
    auto option = std::make_unique<kren::framework::MemoryOption>(texts);
    option->load();
    return option;
}

class ProgramContext : public kren::GameContext {
public:
    // The settings file's store, as the program makes it.
    ProgramContext() = default;
    explicit ProgramContext(const SettingsTexts& settings)
        : GameContext(memoryStore(settings), {})
    {
    }
    std::unique_ptr<kren::sound::SoundPlayer> createSoundPlayer() override { return nullptr; }
    std::shared_ptr<kren::framework::Overlay> createOverlay(OverlaySlot slot) override
    {
        auto made = std::make_shared<RecordingOverlay>();
        overlays[static_cast<std::size_t>(slot)] = made.get();
        return made;
    }
    std::unique_ptr<zek::text::TextManager> createTextManager() override
    {
        return std::make_unique<TableTextManager>(texts);
    }
    std::shared_ptr<kren::platform::SystemInfo> createSystemInfo() override
    {
        return std::make_shared<FixedSystemInfo>();
    }
    std::shared_ptr<kren::platform::WebView> createWebView(
        std::shared_ptr<kren::platform::WebView::Param>) override
    {
        return nullptr;
    }

    kren::client::Client& client() { return dynamic_cast<kren::client::Client&>(*getClient()); }

    // The text table the context reads, set before it is initialised.
    std::map<std::uint32_t, std::string> texts;
    RecordingOverlay* overlays[4] = {};
};

} // namespace krentest
