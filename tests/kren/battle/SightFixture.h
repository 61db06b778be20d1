#pragma once
// The battle sight over the real client: the battle set-up comes as a "battle" message to a lobby scene,
// the context makes the battle sight for it, and the sight loads the pack's battle level and dialog
// table from a temporary folder (no GL). Commands are queued into the client and handed over by its
// per-frame update, as from the socket thread; what the client sends is read back from its log. The
// sight's clock is the test's, music and effects are recorded, and its camera thread has no camera.

#include "../../zek/support/NullGl.h"
#include "../../zek/support/SettleResources.h"
#include "../support/CaptureFakes.h"
#include "../support/ClientFixture.h"
#include "../support/PackEntry.h"
#include "TempDir.h"
#include "WaitFor.h"

#include "content/ContentCompiler.h"
#include "engine/file/FileManager.h"
#include "engine/render/RenderParam.h"
#include "engine/resource/ResourceManager.h"
#include "kren/battle/BattleSight.h"
#include "kren/battle/BattleUi.h"
#include "kren/battle/Player.h"
#include "kren/capture/Capture.h"
#include "kren/framework/Option.h"
#include "kren/render/Renderer.h"
#include "kren/sound/PlayRequest.h"
#include "tov/Logger.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace krentest {

class RecordingBattleSight : public kren::battle::BattleSight {
public:
    using BattleSight::BattleSight;

    struct Music {
        std::string path;
        kren::sound::PlayRequest request;
    };
    void playMusic(const std::string& path, const kren::sound::PlayRequest& request) override
    {
        music.push_back({ path, request });
    }
    void playEffect(std::uint32_t id, float) override { effects.push_back(id); }
    void prepareCapture() override { ++capturesPrepared; }
    std::unique_ptr<kren::capture::Capture> makeCapture(
        const std::shared_ptr<CaptureListener>& listener, bool allowPassThrough) override
    {
        ++capturesMade;
        kren::capture::Capture::Devices devices;
        devices.camera = std::make_shared<FakeCamera>(0);
        return std::make_unique<kren::capture::Capture>(
            getContext(), listener, allowPassThrough, std::move(devices));
    }
    std::vector<std::uint32_t> takeEffects() { return std::exchange(effects, {}); }
    std::vector<Music> takeMusic() { return std::exchange(music, {}); }

    std::vector<Music> music;
    std::vector<std::uint32_t> effects;
    int capturesMade = 0;
    int capturesPrepared = 0;
};

class SightContext : public ClientContext {
public:
    using ClientContext::ClientContext;
    std::unique_ptr<zek::render::Renderer> createRenderer() override
    {
        return std::make_unique<kren::render::Renderer>(self(), zektest::nullGl());
    }
    std::shared_ptr<zek::sight::Sight> createSight(SightKind kind, int32_t area) override
    {
        sightsAsked.push_back({ kind, area });
        if (kind != SightKind::battle) {
            return nullptr;
        }
        battle = std::make_shared<RecordingBattleSight>(std::static_pointer_cast<Context>(self()), area);
        battle->setClock(clock.function());
        return battle;
    }
    std::shared_ptr<RecordingBattleSight> battle;
};

// The scene before the table: the scene base's own handling of every command.
class LobbySight : public kren::sight::Sight {
public:
    using Sight::Sight;
    uint32_t getKind() const override { return 1441314784; }
};

// The lines of a recorded script, fed one at a time.
class Script {
public:
    explicit Script(const std::string& name)
    {
        std::ifstream file(std::filesystem::path(QV_SOURCE_DIR) / "tests/kren/battle/data" / name);
        std::string row;
        while (std::getline(file, row)) {
            if (!row.empty() && row[0] != '#') {
                m_lines.push_back(row);
            }
        }
    }
    bool done() const { return m_next >= m_lines.size(); }
    const std::string& next() { return m_lines.at(m_next++); }
    // The leading number of the next line.
    int nextNumber() const { return done() ? -1 : std::stoi(m_lines[m_next]); }
    std::size_t size() const { return m_lines.size(); }

private:
    std::vector<std::string> m_lines;
    std::size_t m_next = 0;
};

struct SightTable {
    // Texts the prompts show, by id.
    static std::map<uint32_t, std::string> texts()
    {
        return { { 167458674, "pick a call" }, { 1390282253, "next hand" }, { 244637969, "idle {1}" } };
    }

    SightTable()
    {
        context->getFileManager().setRootDirectory(dir.str() + "/");
        for (const char* entry : { "system/dialog.db", "ui/dialog/dialog.tmclsx",
                 "ui/battle2d/battle2d.tmlvlx", "ui/battle2d/battle2d.tmclsx" }) {
            compilePackEntry(entry);
        }
        context->texts = texts();
        context->initialize();
        // The first ticks start the run (and its jump to the logo, which logs out of nothing yet).
        EXPECT_TRUE(qvtest::waitFor([&] {
            settle();
            context->updateFrame();
            return context->runState() == kren::framework::Context::RunState::running;
        }));
        client = context->realClient;
        client->setLogger(std::make_shared<tov::Logger>(tov::Logger::kDebug, &log));
        lobby = std::make_shared<LobbySight>(context);
        client->setCurrentSight(lobby);
    }
    ~SightTable()
    {
        if (sight) {
            sight->stopCamera();
        }
        client->shutdown();
        context->finalize();
    }
    SightTable(const SightTable&) = delete;
    SightTable& operator=(const SightTable&) = delete;

    void compilePackEntry(const std::string& output) { krentest::compilePackEntry(dir.path(), output); }
    // Steps the resource manager until it is idle; false after the deadline.
    bool settle()
    {
        return zektest::settleResources(context->getResourceManager(), context, context->getRenderer());
    }

    // One command as the socket thread queues it, handed over by the client's frame step.
    void push(const std::string& text)
    {
        client->incoming().push(line(text));
        client->update();
    }
    // The "battle" line of the script to the lobby; the context makes the battle sight, which is then
    // created, loaded and entered here, as the scene change would.
    void setUp(Script& script)
    {
        push(script.next());
        sight = context->battle;
        ASSERT_TRUE(sight);
        context->clearSights();
        sight->create();
        ASSERT_TRUE(settle());
        sight->load();
        sight->entered();
    }
    // Every line up to and including the one numbered `number`.
    void feedThrough(Script& script, int number)
    {
        while (!script.done() && script.nextNumber() <= number) {
            push(script.next());
        }
    }
    // The lines the client sent since the last call, without their numbers.
    std::vector<std::string> sent()
    {
        std::vector<std::string> lines = takeSentLines(log);
        for (std::string& text : lines) {
            const auto space = text.find(' ');
            text = space != std::string::npos ? text.substr(space + 1) : text;
        }
        return lines;
    }
    kren::battle::BattleUi& ui() { return *sight->battleUi(); }
    std::vector<std::uint32_t> buttonIds()
    {
        std::vector<std::uint32_t> ids;
        for (const auto& button : ui().buttons()) {
            ids.push_back(button->id);
        }
        return ids;
    }
    // The context's own step of a frame: its events, its update tasks, then the client's hand-over. The
    // scene tree is not walked: the sight is driven here, not by the scene manager.
    void tick() { context->onUpdate(context); }
    // One frame of the sight (its timers, the seats and the inactivity watch).
    void frame() { sight->onUpdate(context); }
    void advance(double seconds) { context->clock.advanceNanoseconds(static_cast<int64_t>(seconds * 1e9)); }
    std::shared_ptr<kren::battle::Player> seat(int index) { return sight->getPlayer(index); }

    qvtest::TempDir dir;
    std::shared_ptr<SightContext> context = std::make_shared<SightContext>();
    std::shared_ptr<kren::client::Client> client;
    std::shared_ptr<LobbySight> lobby;
    std::shared_ptr<RecordingBattleSight> sight;
    std::ostringstream log;
};

} // namespace krentest
