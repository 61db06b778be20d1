#pragma once
// A scene for the feature-window tests: a context over a temporary resource folder with the real
// client and a recording web service, the window's cluster and level compiled from the game's own
// content, the test's texts, and a recording scene with its UI manager and the five feature windows.

#include "../sight/SceneFixture.h"
#include "UiFixture.h"

#include "engine/cluster/ClusterObject.h"
#include "engine/model/MeshObject.h"
#include "engine/model/TextMeshObject.h"
#include "kren/ui/Dialog.h"
#include "kren/ui/DialogTable.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace krentest {

class RealClientUiContext : public WithRealClient<UiTestContext> {
public:
    using WithRealClient::WithRealClient;
};

// The text of a text mesh of the object; "<none>" without one.
inline std::string meshText(const zek::cluster::ClusterObject& object, uint32_t mesh)
{
    const auto text = object.findTextMeshObject(mesh);
    return text ? text->text() : "<none>";
}

// A mesh of the object (any kind) exists and its visible bit is set.
inline bool meshShown(const zek::cluster::ClusterObject& object, uint32_t mesh)
{
    const auto found = object.findMeshObject(mesh, 0);
    return found && found->isVisible();
}

template<class ContextType = RealClientUiContext> struct WindowScene {
    // `pack` names the window's content without its ending ("ui/shop/shop": its .tmclsx and .tmlvlx).
    WindowScene(const std::string& pack, std::map<uint32_t, std::string> texts, uint32_t playerId)
        : ui([](ManualClock clock) { return std::make_shared<ContextType>(clock); })
    {
        ui.compilePackEntry(pack + ".tmclsx");
        ui.compilePackEntry(pack + ".tmlvlx");
        ui.context->texts = std::move(texts);
        ui.context->initialize();
        context = std::static_pointer_cast<ContextType>(ui.context);
        client = context->realClient;
        web = context->web;
        web->playerId = playerId;
        scene = std::make_shared<RecordingSight>(ui.context);
    }
    // The UI manager and the windows on the scene, their files loaded.
    void makeWindows()
    {
        scene->createUiManager();
        scene->createWindows();
        EXPECT_TRUE(ui.settle());
    }

    UiFixture ui;
    std::shared_ptr<ContextType> context;
    std::shared_ptr<kren::client::Client> client;
    std::shared_ptr<FakeWebService::State> web;
    std::shared_ptr<RecordingSight> scene;
};

// With the dialog table of the test's own rows instead of the resources'.
class DialogUiContext : public WithRealClient<UiTestContext> {
public:
    using WithRealClient::WithRealClient;
    std::shared_ptr<void> createDialogTable() override
    {
        return std::make_shared<kren::ui::DialogTable>(std::static_pointer_cast<Context>(self()));
    }
};

// For the windows that send requests and show dialogs: the context runs, the scene is its current
// one and the client's, with its windows made; the client is shut down at the end.
template<class ContextType = DialogUiContext> struct RunningWindowScene : WindowScene<ContextType> {
    RunningWindowScene(const std::string& pack, std::map<uint32_t, std::string> texts, uint32_t playerId)
        : WindowScene<ContextType>(pack, std::move(texts), playerId)
    {
        this->ui.context->updateFrame(); // running
        this->ui.context->sightManager()->changeSight(this->scene, nullptr);
        this->ui.context->updateFrame();
        this->scene->createUiManager();
        this->scene->createWindows();
        this->client->setCurrentSight(this->scene);
        EXPECT_TRUE(this->ui.settle());
    }
    ~RunningWindowScene() { this->client->shutdown(); }
    RunningWindowScene(const RunningWindowScene&) = delete;
    RunningWindowScene& operator=(const RunningWindowScene&) = delete;

    // The open dialog of the type among the scene's children; empty when there is none.
    std::shared_ptr<kren::ui::Dialog> dialog(uint32_t type) const
    {
        for (uint32_t i = 0; i < this->scene->childCount(); ++i) {
            auto found = std::dynamic_pointer_cast<kren::ui::Dialog>(this->scene->getChild(i));
            if (found && found->getType() == type && !found->isClosed()) {
                return found;
            }
        }
        return nullptr;
    }
};

} // namespace krentest
