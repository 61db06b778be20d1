#pragma once
// The base of every UI screen loaded from a level file: a level whose cluster objects are made by the
// UI manager that loaded it. Level nodes nested in the file become UI levels of the same manager, so
// every UI level reaches its manager. The open bit (bit 0 of the UI flags) is set by the windows while
// they are open; the scene's modal test reads it.
//
// Threads: the frame thread, as the engine's levels.

#include "engine/level/Level.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zek::cluster {
class ClusterManager;
}
namespace kren::framework {
class Context;
}
namespace kren::text {
class TextManager;
}

namespace kren::ui {

class UiManager;

class UiLevel : public zek::level::Level {
public:
    static constexpr uint32_t openBit = 1u << 0;

    // The level's context is the UI manager's owner, the game context.
    explicit UiLevel(const std::shared_ptr<UiManager>& manager);
    ~UiLevel() override;

    // A nested level node becomes a UI level of the same manager; other types are the engine's.
    std::shared_ptr<zek::level::LevelNode> createNode(std::uint32_t typeId, std::uint32_t nodeId) override;
    // The UI manager; empty once it is gone.
    std::shared_ptr<zek::cluster::ClusterManager> getClusterManager() override;

    std::shared_ptr<UiManager> getUiManager() const { return m_manager.lock(); }
    // The game context; empty once it is gone. (Hides the engine level's, which answers the same
    // object as the engine's context.)
    std::shared_ptr<framework::Context> getContext() const;
    // The text of the context's text table; empty when missing.
    std::string getText(uint32_t textId) const;
    // A sound effect at full volume; nothing without a sound player.
    void playSound(uint32_t soundId) const;
    // Sets or clears the visible bit of every cluster object of the level.
    void setObjectsVisible(bool visible);

    uint32_t uiFlags() const { return m_uiFlags; }
    bool isOpenBitSet() const { return (m_uiFlags & openBit) != 0; }
    void setOpenBit(bool open) { m_uiFlags = open ? (m_uiFlags | openBit) : (m_uiFlags & ~openBit); }

private:
    std::weak_ptr<UiManager> m_manager;
    uint32_t m_uiFlags = 0;
};

} // namespace kren::ui
