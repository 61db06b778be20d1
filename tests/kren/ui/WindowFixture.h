#pragma once
// A scene for the feature-window tests: a context over a temporary resource folder with the real
// client and a recording web service, the window's cluster and level compiled from the game's own
// content, the test's texts, and a recording scene with its UI manager and the five feature windows.

#include "../sight/SceneFixture.h"
#include "UiFixture.h"

#include "engine/cluster/ClusterObject.h"
#include "engine/model/MeshObject.h"
#include "engine/model/TextMeshObject.h"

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

} // namespace krentest
