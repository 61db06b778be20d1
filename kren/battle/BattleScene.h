#pragma once
// The 3D part of the battle screen: two lights, the table camera, a shadow map and the table
// (map, tiles, dice, riichi sticks, effects). Each frame it renders the tiles, dice and sticks
// into the shadow map from the point light, through a light frustum fitted to the table's box,
// then the table with that map, and can lay a fading colour flash over the picture.
//
// Threads: construction, buildTable, start, addPortrait, flash and update on the frame thread;
// render on the window thread. The GPU objects are released only on the window thread: the sight's
// unload asks for it (`requestRelease`), the next render drops every member and marks the scene
// released, and from then on it draws nothing and the sight may be disposed of.

#include "kren/framework/ComponentNode.h"

#include <atomic>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <memory>

namespace zek::camera {
class Camera;
class PerspectiveCamera;
} // namespace zek::camera
namespace zek::light {
class AmbientLight;
class LightManager;
class PointLight;
} // namespace zek::light
namespace zek::render {
class RenderTarget;
}
namespace kren::vfx {
class VfxManager;
}

namespace kren::battle {

class BattleSight;
class DiceManager;
class HaiManager;
class MapObject;
class Player;
class RichiManager;

class BattleScene : public framework::ComponentNode {
public:
    static constexpr std::uint32_t releaseRequested = 0x1;
    static constexpr std::uint32_t released = 0x2;
    static constexpr std::int32_t shadowMapSize = 512;
    static constexpr std::uint32_t shadowProgramId = 605027694;

    // The box the shadow map covers: the table and everything standing on it.
    static constexpr glm::vec3 tableBoxMin { -25.0f, 0.0f, -25.0f };
    static constexpr glm::vec3 tableBoxMax { 25.0f, 10.0f, 25.0f };

    // The light's camera: view and an off-centre frustum that just encloses the box's corners.
    struct LightFrustum {
        glm::mat4 view { 1.0f };
        glm::mat4 projection { 1.0f };
        float left = 0.0f, right = 0.0f, bottom = 0.0f, top = 0.0f, nearPlane = 0.0f, farPlane = 0.0f;
    };
    static LightFrustum fitLightFrustum(
        const glm::vec3& lightPosition, const glm::vec3& boxMin, const glm::vec3& boxMax);
    // Scene view space to shadow-map coordinates (0..1 across the map).
    static glm::mat4 shadowMatrix(const LightFrustum& light, const glm::mat4& sceneView);

    explicit BattleScene(const std::weak_ptr<BattleSight>& sight);
    ~BattleScene() override;

    void buildTable();
    bool isLoaded() const;
    void start();
    void addPortrait(const std::shared_ptr<Player>& player);
    void flash(const glm::vec4& colour, float seconds);
    // Rotation about the vertical axis by ((seat - local seat) & 3) x 90 degrees.
    glm::mat4 seatRotation(std::int32_t seat) const;

    bool render(zek::render::Renderer& renderer, const zek::render::RenderParam& param) override;
    void onUpdate(std::shared_ptr<zek::framework::Context> context) override;

    // The sight's unload: the next render releases the content.
    void requestRelease() { m_flags.fetch_or(releaseRequested); }
    bool isReleased() const { return (m_flags.load() & released) != 0; }
    std::uint32_t flags() const { return m_flags.load(); }

    // The flash's alpha now: remaining / duration x the colour's alpha; 0 when none runs.
    float flashAlpha() const;

    // Empty after the release.
    const std::shared_ptr<zek::light::LightManager>& lightManager() const { return m_lightManager; }
    const std::shared_ptr<zek::light::AmbientLight>& ambientLight() const { return m_ambientLight; }
    const std::shared_ptr<zek::light::PointLight>& pointLight() const { return m_pointLight; }
    const std::shared_ptr<zek::camera::PerspectiveCamera>& camera() const { return m_camera; }
    const std::shared_ptr<MapObject>& mapObject() const { return m_map; }
    const std::shared_ptr<framework::ComponentNode>& tableRoot() const { return m_tableRoot; }
    const std::shared_ptr<HaiManager>& tiles() const { return m_tiles; }
    const std::shared_ptr<DiceManager>& dice() const { return m_dice; }
    const std::shared_ptr<RichiManager>& richiSticks() const { return m_richi; }
    const std::shared_ptr<vfx::VfxManager>& effects() const { return m_effects; }
    const std::shared_ptr<zek::render::RenderTarget>& shadowTarget() const { return m_shadowTarget; }

private:
    std::shared_ptr<BattleSight> battleSight() const;
    void releaseContent();
    void renderShadow(zek::render::Renderer& renderer, const zek::render::RenderParam& param);
    void renderFlash(zek::render::Renderer& renderer);

    std::shared_ptr<zek::light::LightManager> m_lightManager;
    std::shared_ptr<zek::light::AmbientLight> m_ambientLight;
    std::shared_ptr<zek::light::PointLight> m_pointLight;
    std::shared_ptr<zek::camera::PerspectiveCamera> m_camera;
    std::shared_ptr<MapObject> m_map;
    std::shared_ptr<framework::ComponentNode> m_tableRoot;
    std::shared_ptr<HaiManager> m_tiles;
    std::shared_ptr<DiceManager> m_dice;
    std::shared_ptr<RichiManager> m_richi;
    std::shared_ptr<vfx::VfxManager> m_effects;
    std::shared_ptr<zek::render::RenderTarget> m_shadowTarget;
    // Set on the frame thread (request) and the window thread (released).
    std::atomic<std::uint32_t> m_flags { 0 };
    glm::vec4 m_flashColour { 0.0f };
    float m_flashDuration = 0.0f;
    float m_flashRemaining = 0.0f;
    // The last frame's light frustum, for the shadow matrix.
    LightFrustum m_lightFrustum;
};

} // namespace kren::battle
