#pragma once
// What the four overlays drawn above every scene share: a private UI manager owned by the context (a
// child of the overlay, so the overlay's input, update and drawing reach it), one level loaded from a
// level file into it, and the level's suppression (Renderable hidden bit), which keeps the overlay's
// objects from being drawn while it is set.
//
// Each overlay's level is its own class, `OverlayLevel<Overlay>`: a level that answers the overlay's
// UI manager as its cluster manager and nests further level nodes as the same class.
//
// Threads: the frame thread; `render` on the window thread under the canvas mutex.

#include "engine/level/Level.h"
#include "kren/framework/Overlay.h"
#include "kren/ui/UiManager.h"

#include <memory>
#include <string>

namespace kren::framework {
class Context;
}

namespace kren::ui {

template<class Owner> class OverlayLevel : public zek::level::Level {
public:
    explicit OverlayLevel(const std::shared_ptr<UiManager>& manager)
        : zek::level::Level(manager ? manager->getContext() : nullptr)
        , m_manager(manager)
    {
    }

    std::shared_ptr<zek::level::LevelNode> createNode(std::uint32_t typeId, std::uint32_t nodeId) override
    {
        if (typeId == levelType) {
            return adoptNested(std::make_shared<OverlayLevel>(m_manager.lock()));
        }
        return zek::level::Level::createNode(typeId, nodeId);
    }
    std::shared_ptr<zek::cluster::ClusterManager> getClusterManager() override { return m_manager.lock(); }

private:
    std::weak_ptr<UiManager> m_manager;
};

class OverlayBase : public framework::Overlay {
public:
    OverlayBase(const std::shared_ptr<framework::Context>& context, std::string levelPath);
    ~OverlayBase() override;

    // Adds the UI manager as a child, makes the level and starts loading its file.
    void loadLevel() override;
    // Nothing while the level is suppressed; otherwise the overlay's children.
    bool render(zek::render::Renderer& renderer, const zek::render::RenderParam& param) override;

    const std::shared_ptr<UiManager>& getUiManager() const { return m_uiManager; }
    const std::shared_ptr<zek::level::Level>& level() const { return m_level; }
    bool isSuppressed() const;

protected:
    virtual std::shared_ptr<zek::level::Level> makeLevel() = 0;
    // Lays the level out and opens it.
    void openLevel();
    void setSuppressed(bool suppressed);
    std::shared_ptr<framework::Context> context() const { return m_context.lock(); }
    // The text of the context's text table; empty when missing.
    std::string textOf(uint32_t textId) const;

private:
    std::weak_ptr<framework::Context> m_context;
    std::string m_levelPath;
    std::shared_ptr<UiManager> m_uiManager;
    std::shared_ptr<zek::level::Level> m_level;
};

} // namespace kren::ui
