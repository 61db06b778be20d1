#pragma once
// The home scene on the display's driver, drawn through the window fixture: a game context over the
// resource pack the build compiled (with the game's text tables and font, its dialog table and the
// home scene it makes), the real client over the recording web service, and the scene's UI manager
// drawn into the fixture's 1280 x 720 target. Pictures are kept under HomeScreen/ in the test's output
// folder.

#include "WindowPixelFixture.h"

#include "kren/client/session/Client.h"
#include "kren/home_v2/HomeSight.h"
#include "kren/home_v2/HomeUi.h"
#include "kren/ui/DialogTable.h"
#include "kren/ui/UiManager.h"

#include <memory>
#include <string>

namespace krentest {

class HomeGlContext : public PackTextContext {
public:
    std::shared_ptr<zek::sight::Sight> createSight(SightKind kind, int32_t gameMode) override
    {
        if (kind == SightKind::home) {
            return std::make_shared<kren::home_v2::HomeSight>(std::static_pointer_cast<Context>(self()));
        }
        return TestContext::createSight(kind, gameMode);
    }
    std::shared_ptr<void> createDialogTable() override
    {
        return kren::framework::Context::createDialogTable();
    }
};

// The context makes the home scene; a derived fixture decides when (`makeScene`).
class HomeSceneFixture : public WindowPixelFixture {
protected:
    std::shared_ptr<PackTextContext> makeContext() override { return std::make_shared<HomeGlContext>(); }
    void prepareContext() override { m_context->updateFrame(); }
    void TearDown() override
    {
        if (m_context && m_context->realClient) {
            m_context->realClient->shutdown();
        }
        scene.reset();
        WindowPixelFixture::TearDown();
    }

    void makeScene()
    {
        scene = std::static_pointer_cast<kren::home_v2::HomeSight>(
            m_context->createSight(kren::framework::Context::SightKind::home, 0));
        scene->create();
        ASSERT_TRUE(settle());
        scene->load();
        ASSERT_TRUE(settle());
    }
    kren::home_v2::HomeUi& home() { return *scene->homeUi(); }
    void dispatch(std::shared_ptr<zek::event::Event> event) { scene->dispatchEvent(std::move(event)); }
    // Whole frames of the scene: its timers, the clips of its objects and the home UI's update.
    void frames(int count)
    {
        for (int i = 0; i < count; ++i) {
            m_context->updateFrame();
            scene->update(m_context);
        }
    }
    // Every object's clip comes to rest, as a second of frames would.
    void settleClips() { settleClipsOf(*scene->getUiManager()); }

    Picture draw()
    {
        return drawWith([this](zek::render::Renderer& renderer) {
            scene->getUiManager()->render(renderer, zek::render::RenderParam());
        });
    }
    void keep(const Picture& picture, const std::string& name)
    {
        WindowPixelFixture::keep(picture, "HomeScreen", name);
    }

    std::shared_ptr<kren::home_v2::HomeSight> scene;
};

// The home scene made and loaded at set-up, run at the game's fixed frame rate.
class HomeScreenGl : public HomeSceneFixture {
protected:
    void SetUp() override
    {
        HomeSceneFixture::SetUp();
        if (stopped()) {
            return;
        }
        context = std::static_pointer_cast<HomeGlContext>(m_context);
        client = context->realClient;
        makeScene();
    }
    void prepareContext() override
    {
        HomeSceneFixture::prepareContext();
        m_context->setFixedFrameRate(8.0);
    }

    std::shared_ptr<HomeGlContext> context;
    std::shared_ptr<kren::client::Client> client;
};

} // namespace krentest
