#pragma once
// The home scene as the context makes it, on the pack's own home levels: a UI context with the real
// client over a recording web service, a clock the test moves, a fixed frame time, and the home level,
// its tab levels, follow pages, ranking panels and the four home dialogs compiled from content/. `settle`
// lets the resource manager bring every level in; `frames` runs whole context frames.

#include "../support/ClientFixture.h"
#include "../ui/UiFixture.h"

#include "engine/cluster/ClusterObject.h"
#include "kren/client/session/Client.h"
#include "kren/event/Event.h"
#include "kren/event/LoadUserInfoEvent.h"
#include "kren/home_v2/HomeSight.h"
#include "kren/home_v2/HomeUi.h"
#include "kren/ui/DialogTable.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace krentest {

class HomeContext : public WithRealClient<UiTestContext> {
public:
    using WithRealClient<UiTestContext>::WithRealClient;
    // The game's own scene for the home kind, as the game context makes it.
    std::shared_ptr<zek::sight::Sight> createSight(SightKind kind, int32_t gameMode) override
    {
        if (kind == SightKind::home) {
            return std::make_shared<kren::home_v2::HomeSight>(std::static_pointer_cast<Context>(self()));
        }
        return UiTestContext::createSight(kind, gameMode);
    }
    // The game's own dialog table and text manager, over the pack's tables.
    std::shared_ptr<void> createDialogTable() override
    {
        return kren::framework::Context::createDialogTable();
    }
    std::unique_ptr<zek::text::TextManager> createTextManager() override
    {
        return kren::framework::Context::createTextManager();
    }
};

inline const char* const homePackEntries[] = { "system/text.db", "system/textstyle.db", "system/guide.db",
    "system/dialog.db", "ui/dialog/dialog.tmclsx", "ui/home_v2/home.tmclsx", "ui/home_v2/home.tmlvlx",
    "ui/home_v2/back_follow.tmlvlx", "ui/home_v2/back_area_rank.tmlvlx", "ui/home_v2/back_rating_rank.tmlvlx",
    "ui/home_v2/back_pro_rank.tmlvlx", "ui/home_v2/back_guest_rank.tmlvlx", "ui/home_v2/follow.tmlvlx",
    "ui/home_v2/ranking.tmlvlx", "ui/album/album.tmclsx", "ui/album/album.tmlvlx", "ui/note/note.tmclsx",
    "ui/note/note.tmlvlx", "ui/option/option.tmclsx", "ui/option/option.tmlvlx",
    "ui/playerlevelup/playerlevelup.tmclsx", "ui/playerlevelup/playerlevelup.tmlvlx" };

struct HomeScreen {
    // Frames of an eighth of a second, which sums exactly.
    static constexpr double frameRate = 8.0;

    using ContextMaker = std::function<std::shared_ptr<HomeContext>(ManualClock)>;
    // `make` gives a home context of a test's own (one with a sound player, say); `before` writes
    // further resource files before the context starts.
    explicit HomeScreen(const ContextMaker& make = {}, const std::function<void(UiFixture&)>& before = {})
        : ui([&make](ManualClock clock) { return make ? make(clock) : std::make_shared<HomeContext>(clock); })
    {
        for (const char* entry : homePackEntries) {
            ui.compilePackEntry(entry);
        }
        if (before) {
            before(ui);
        }
        context = std::static_pointer_cast<HomeContext>(ui.context);
        context->initialize();
        context->updateFrame(); // running
        context->setFixedFrameRate(frameRate);
        client = context->realClient;
        scene = std::static_pointer_cast<kren::home_v2::HomeSight>(
            context->createSight(kren::framework::Context::SightKind::home, 0));
    }
    ~HomeScreen()
    {
        if (client) {
            client->shutdown();
        }
    }
    HomeScreen(const HomeScreen&) = delete;
    HomeScreen& operator=(const HomeScreen&) = delete;

    // Built (levels requested) and loaded (home UI open, user information asked for).
    void load()
    {
        scene->create();
        ASSERT_TRUE(ui.settle());
        scene->load();
        ASSERT_TRUE(ui.settle());
    }
    // Loaded, then the first user information arrives and the scene is entered and shown.
    void show()
    {
        load();
        dispatch(std::make_shared<kren::event::LoadUserInfoEvent>(1));
        scene->enter();
        scene->entered();
    }
    void dispatch(std::shared_ptr<zek::event::Event> event) { scene->dispatchEvent(std::move(event)); }
    // Whole frames of the scene (its timers, countdowns and the home UI's update) at the fixed frame time.
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            context->updateFrame();
            scene->update(context);
        }
    }
    kren::home_v2::HomeUi& home() { return *scene->homeUi(); }
    std::shared_ptr<zek::cluster::ClusterObject> object(uint32_t id) { return home().findObject(id); }
    // A click on the object, as the UI manager reports it.
    void click(const std::shared_ptr<zek::cluster::ClusterObject>& target)
    {
        auto event = std::make_shared<kren::event::Event>(kren::event::Event::click);
        event->node = target;
        dispatch(event);
    }
    std::vector<std::string> webCalls() { return context->web->taken(); }

    UiFixture ui;
    std::shared_ptr<HomeContext> context;
    std::shared_ptr<kren::client::Client> client;
    std::shared_ptr<kren::home_v2::HomeSight> scene;
};

} // namespace krentest
