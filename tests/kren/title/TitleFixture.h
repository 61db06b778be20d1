#pragma once
// The title scene as the program makes it: the context's jump to the title creates it through its
// scene factory and the sight manager fades it in; the level, the cluster and the dialog table are the
// pack's own, compiled into a temporary folder, and the texts are the pack's text table. The central
// client is the real one over a web service that records what it is asked (the net tests use the
// real web client). Frames run at a fixed 60 per second with a null GL. The scene records its sound
// effects and music, and its platform prompts are fakes the test answers.

#include "../../zek/support/NullGl.h"
#include "../../zek/support/SettleResources.h"
#include "../support/ClientFixture.h"
#include "../support/PackEntry.h"
#include "TempDir.h"
#include "WaitFor.h"

#include "engine/cluster/ClusterObject.h"
#include "engine/file/FileManager.h"
#include "engine/level/LevelCluster.h"
#include "engine/level/LevelGroup.h"
#include "engine/model/TextMeshObject.h"
#include "engine/render/Renderable.h"
#include "engine/resource/ResourceManager.h"
#include "engine/sight/SightManager.h"
#include "kren/event/Event.h"
#include "kren/framework/Option.h"
#include "kren/platform/MessageDialog.h"
#include "kren/platform/TextEntry.h"
#include "kren/render/Renderer.h"
#include "kren/sound/PlayRequest.h"
#include "kren/title/TitleSight.h"
#include "kren/ui/Dialog.h"
#include "kren/ui/UiLevel.h"

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace krentest {

class FakeTextEntry : public kren::platform::TextEntry {
public:
    void show(std::shared_ptr<kren::framework::Context>) override { ++shows; }
    int shows = 0;
};

class FakeMessageDialog : public kren::platform::MessageDialog {
public:
    void show(std::shared_ptr<kren::framework::Context>) override { ++shows; }
    int shows = 0;
};

class RecordingTitleSight : public kren::title::TitleSight {
public:
    using TitleSight::TitleSight;

    void onLoad() override
    {
        TitleSight::onLoad();
        const auto start = level()->findObject(startArea);
        startHiddenAtLoad = start && (start->flags() & zek::render::Renderable::hiddenFlag) != 0;
        if (holdIntro) {
            // An intro still under way: the banner plays a clip that does not settle on the revealed one.
            if (const auto group = level()->findGroup(introGroup)) {
                group->forEachNode([](const std::shared_ptr<zek::level::LevelNode>& node) {
                    if (const auto cluster = std::dynamic_pointer_cast<zek::level::LevelCluster>(node)) {
                        if (cluster->object()) {
                            cluster->object()->playAnimation(appearClip);
                        }
                    }
                });
            }
        }
    }
    void playEffect(uint32_t soundId, float) override { effects.push_back(soundId); }
    void playMusic(const std::string& path, const kren::sound::PlayRequest& request) override
    {
        music.push_back(path);
        musicRequests.push_back(request);
    }
    std::shared_ptr<kren::platform::TextEntry> makeTextEntry(
        std::string message, std::string caption, std::string value) override
    {
        auto entry = std::make_shared<FakeTextEntry>();
        entry->message = std::move(message);
        entry->caption = std::move(caption);
        entry->value = std::move(value);
        textEntries.push_back(entry);
        return entry;
    }
    std::shared_ptr<kren::platform::MessageDialog> makeMessageDialog(
        std::string message, std::string caption, std::string extendedMessage) override
    {
        auto dialog = std::make_shared<FakeMessageDialog>();
        dialog->message = std::move(message);
        dialog->caption = std::move(caption);
        dialog->extendedMessage = std::move(extendedMessage);
        messageDialogs.push_back(dialog);
        return dialog;
    }
    std::vector<uint32_t> takeEffects() { return std::exchange(effects, {}); }

    // The common clip that hands on to the common "shown", never to the revealed clip.
    static constexpr uint32_t appearClip = 1351305769;
    bool holdIntro = false;
    bool startHiddenAtLoad = false;
    std::vector<uint32_t> effects;
    std::vector<std::string> music;
    std::vector<kren::sound::PlayRequest> musicRequests;
    std::vector<std::shared_ptr<FakeTextEntry>> textEntries;
    std::vector<std::shared_ptr<FakeMessageDialog>> messageDialogs;
};

// The pack's text table, by id.
inline std::map<uint32_t, std::string> packTexts()
{
    std::ifstream in(std::filesystem::path(QV_SOURCE_DIR) / "content/system/text.json");
    const auto document = nlohmann::json::parse(in);
    std::map<uint32_t, std::string> texts;
    for (const auto& row : document["tables"]["text"]["rows"]) {
        texts[row["id"].get<uint32_t>()] = row["ja"].get<std::string>();
    }
    return texts;
}

// The scene factory of the program's context for the title; the other scenes are recorded only.
template<class Base> class TitleContextOf : public Base {
public:
    using Base::Base;
    using SightKind = kren::framework::Context::SightKind;
    using Title = RecordingTitleSight;
    std::unique_ptr<zek::render::Renderer> createRenderer() override
    {
        return std::make_unique<kren::render::Renderer>(this->self(), zektest::nullGl());
    }
    std::shared_ptr<zek::sight::Sight> createSight(SightKind kind, int32_t area) override
    {
        this->sightsAsked.push_back({ kind, area });
        if (kind != SightKind::title) {
            return nullptr;
        }
        auto made = std::make_shared<RecordingTitleSight>(
            std::static_pointer_cast<kren::framework::Context>(this->self()));
        made->holdIntro = holdIntro;
        titles.push_back(made);
        return made;
    }
    int countAsked(SightKind kind) const
    {
        int n = 0;
        for (const auto& [asked, area] : this->sightsAsked) {
            n += asked == kind ? 1 : 0;
        }
        return n;
    }
    bool holdIntro = false;
    std::vector<std::shared_ptr<RecordingTitleSight>> titles;
};

// A pack folder, the context made and run as the application does, and helpers over the title.
template<class Context> struct TitleStage {
    using Title = typename Context::Title;

    template<class... Arguments>
    explicit TitleStage(Arguments&&... arguments)
        : context(std::make_shared<Context>(std::forward<Arguments>(arguments)...))
    {
        context->getFileManager().setRootDirectory(dir.str() + "/");
        for (const char* entry : { "system/dialog.db", "ui/dialog/dialog.tmclsx", "ui/title/title.tmlvlx",
                 "ui/title/title.tmclsx" }) {
            compilePackEntry(dir.path(), entry);
        }
        context->texts = packTexts();
        context->setFixedFrameRate(60.0);
    }
    ~TitleStage()
    {
        if (client) {
            client->shutdown();
        }
        context->finalize();
    }
    TitleStage(const TitleStage&) = delete;
    TitleStage& operator=(const TitleStage&) = delete;

    // Initialised and running (its first jump is to the logo, which has no scene here).
    void start()
    {
        context->initialize();
        client = context->realClient;
        ASSERT_TRUE(qvtest::waitFor([&] {
            frame();
            return context->runState() == kren::framework::Context::RunState::running;
        }));
    }
    bool settle()
    {
        return zektest::settleResources(context->getResourceManager(), context, context->getRenderer());
    }
    void frame()
    {
        settle();
        context->updateFrame();
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            frame();
        }
    }
    // Frames until `done`, at most `limit`.
    bool framesUntil(const std::function<bool()>& done, int limit = 600)
    {
        for (int i = 0; i < limit; ++i) {
            if (done()) {
                return true;
            }
            frame();
        }
        return done();
    }
    // The jump to the title, then frames until the new title is on screen and takes input.
    std::shared_ptr<Title> showTitle()
    {
        const size_t before = context->titles.size();
        context->jumpToTitle(false);
        std::shared_ptr<Title> shown;
        framesUntil([&] {
            if (context->titles.size() <= before) {
                return false;
            }
            shown = context->titles.back();
            return context->getCurrentSight() == shown && shown->isShown() && !shown->isEntering()
                && !context->sightManager()->isTransitionRunning();
        });
        return shown;
    }

    std::shared_ptr<Title> title() const
    {
        return context->titles.empty() ? nullptr : context->titles.back();
    }
    std::shared_ptr<zek::cluster::ClusterObject> object(uint32_t id) const
    {
        return title()->level()->findObject(id);
    }
    std::string textOf(uint32_t id) const
    {
        const auto found = object(id);
        const auto mesh = found ? found->findTextMeshObject(0) : nullptr;
        return mesh ? mesh->text() : std::string("<none>");
    }
    bool isHidden(uint32_t id) const
    {
        const auto found = object(id);
        return found && (found->flags() & zek::render::Renderable::hiddenFlag) != 0;
    }
    bool isVisible(uint32_t id) const
    {
        const auto found = object(id);
        return found && (found->flags() & zek::render::Renderable::visibleFlag) != 0;
    }
    uint32_t clipOf(uint32_t id) const
    {
        const auto found = object(id);
        return found ? found->currentAnimationId() : 0;
    }
    // A click released over the object, as the UI manager posts it; then one frame.
    void tap(uint32_t id, int32_t modifiers = 0)
    {
        auto click = std::make_shared<kren::event::Event>(kren::event::Event::click);
        click->node = object(id);
        click->modifiers = modifiers;
        context->postEvent(click);
        frame();
    }
    // An event as the web worker posts it, handed over by the client on the next frame.
    void post(std::shared_ptr<zek::event::Event> event)
    {
        client->postEvent(std::move(event));
        frame();
    }
    // The dialogs of the title, by type, in child order.
    std::vector<std::shared_ptr<kren::ui::Dialog>> dialogs() const
    {
        std::vector<std::shared_ptr<kren::ui::Dialog>> found;
        const auto scene = title();
        for (uint32_t i = 0; scene && i < scene->childCount(); ++i) {
            if (auto dialog = std::dynamic_pointer_cast<kren::ui::Dialog>(scene->getChild(i))) {
                found.push_back(std::move(dialog));
            }
        }
        return found;
    }
    std::vector<uint32_t> dialogTypes() const
    {
        std::vector<uint32_t> types;
        for (const auto& dialog : dialogs()) {
            types.push_back(dialog->getType());
        }
        return types;
    }
    // Closes the first dialog of that type with the result, as its buttons (or code) do; then a frame.
    bool answer(uint32_t type, int32_t result)
    {
        for (const auto& dialog : dialogs()) {
            if (dialog->getType() == type) {
                dialog->setResult(result);
                dialog->close();
                frame();
                return true;
            }
        }
        return false;
    }
    kren::framework::Option& option() { return context->getOption(); }
    RecordingOverlay& loadingMark() { return *context->overlays[2]; }
    RecordingOverlay& notice() { return *context->overlays[1]; }

    std::shared_ptr<Context> context;
    qvtest::TempDir dir;
    std::shared_ptr<kren::client::Client> client;
};

} // namespace krentest
