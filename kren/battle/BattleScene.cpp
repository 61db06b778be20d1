/*
 * Owns the 3D table and draws it in passes. The constructor makes only the lights, the camera and
 * the shadow target; buildTable adds the contents, isLoaded tells when they are ready, and start
 * then applies the map's model. In each frame, render first draws the tiles, dice and sticks from
 * the point light into the shadow target, then the whole scene with that shadow, and last the
 * fading flash. m_lightFrustum carries the light's matrices from the first pass to the second.
 */
#include "kren/battle/BattleScene.h"

#include "engine/camera/OrthoCamera.h"
#include "engine/camera/PerspectiveCamera.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/framework/Context.h"
#include "engine/light/AmbientLight.h"
#include "engine/light/LightManager.h"
#include "engine/light/PointLight.h"
#include "engine/render/ColorBuffer.h"
#include "engine/render/DepthBuffer.h"
#include "engine/render/RenderParam.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/render/ScreenQuad.h"
#include "kren/battle/BattleConstants.h"
#include "kren/battle/BattleSight.h"
#include "kren/battle/DiceManager.h"
#include "kren/battle/HaiManager.h"
#include "kren/battle/MapObject.h"
#include "kren/battle/Player.h"
#include "kren/battle/RichiManager.h"
#include "kren/framework/Context.h"
#include "kren/render/Renderer.h"
#include "kren/resource/ResourcePaths.h"
#include "kren/vfx/VfxManager.h"

#include <algorithm>
#include <cmath>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <limits>

namespace kren::battle {

namespace {

constexpr std::uint32_t appearClip = 1351305769;
constexpr std::uint32_t portraitLayout2 = 1874721096;
// Indexed by relative seat; 0 stands for the local seat, which gets no portrait outside layout 2.
constexpr std::uint32_t portraitBySeat[4] = { 0, 2054619229, 1669222887, 343499121 };
const glm::vec3 pointLightPosition(0.0f, 80.0f, -10.0f);

} // namespace

// Fits the light's view as tightly as it can around the box, so that the shadow map's texels are
// spent on the table. Each corner of the box must lie in front of the light, because the code
// divides by its depth.
BattleScene::LightFrustum BattleScene::fitLightFrustum(
    const glm::vec3& lightPosition, const glm::vec3& boxMin, const glm::vec3& boxMax)
{
    LightFrustum light;
    // The light is almost straight above the table, so the y axis would be nearly parallel to the
    // view direction; z serves as up instead.
    light.view = glm::lookAt(lightPosition, glm::vec3(0.0f), glm::vec3(0.0f, 0.0f, 1.0f));
    // Corners in the light's view space (looking down -z): depth = -z.
    glm::vec3 corners[8];
    float nearest = std::numeric_limits<float>::max();
    float farthest = 0.0f;
    // The three bits of i choose the minimum or maximum on x, y and z, which gives all eight
    // corners.
    for (int i = 0; i < 8; ++i) {
        const glm::vec3 corner(
            (i & 1) ? boxMax.x : boxMin.x, (i & 2) ? boxMax.y : boxMin.y, (i & 4) ? boxMax.z : boxMin.z);
        corners[i] = glm::vec3(light.view * glm::vec4(corner, 1.0f));
        nearest = std::min(nearest, -corners[i].z);
        farthest = std::max(farthest, -corners[i].z);
    }
    light.nearPlane = nearest;
    light.farPlane = farthest;
    // Starting from the opposite extremes lets the first corner set all four sides.
    light.left = light.bottom = std::numeric_limits<float>::max();
    light.right = light.top = std::numeric_limits<float>::lowest();
    for (const glm::vec3& corner : corners) {
        // Each corner projected onto the near plane.
        const float scale = nearest / -corner.z;
        light.left = std::min(light.left, corner.x * scale);
        light.right = std::max(light.right, corner.x * scale);
        light.bottom = std::min(light.bottom, corner.y * scale);
        light.top = std::max(light.top, corner.y * scale);
    }
    // glm::frustum expects the sides as measured on the near plane, which is why the corners were
    // scaled: x = 10 at depth 100 becomes 5 with the near plane at 50.
    light.projection
        = glm::frustum(light.left, light.right, light.bottom, light.top, light.nearPlane, light.farPlane);
    return light;
}

// Takes a position in the scene camera's view space back to the world, then into the light's clip
// space. The bias moves x and y from -1..1 to 0..1 for the texture lookup and leaves z alone. The
// result must still be divided by w.
glm::mat4 BattleScene::shadowMatrix(const LightFrustum& light, const glm::mat4& sceneView)
{
    const glm::mat4 bias = glm::scale(
        glm::translate(glm::mat4(1.0f), glm::vec3(0.5f, 0.5f, 0.0f)), glm::vec3(0.5f, 0.5f, 1.0f));
    return bias * light.projection * light.view * glm::inverse(sceneView);
}

BattleScene::BattleScene(const std::weak_ptr<BattleSight>& sight)
    : framework::ComponentNode(sight)
    , m_lightManager(std::make_shared<zek::light::LightManager>())
    , m_ambientLight(std::make_shared<zek::light::AmbientLight>())
    , m_pointLight(std::make_shared<zek::light::PointLight>())
    , m_camera(std::make_shared<zek::camera::PerspectiveCamera>())
    , m_shadowTarget(std::make_shared<zek::render::RenderTarget>())
{
    m_ambientLight->setIntensity(0.65f);
    m_ambientLight->setColor(glm::vec4(1.0f));
    m_pointLight->setPosition(pointLightPosition);
    // Together with the ambient 0.65 this adds up to full intensity.
    m_pointLight->setIntensity(0.35f);
    m_pointLight->setShininess(10.0f);
    m_pointLight->setSpecular(0.35f);
    m_lightManager->addLight(m_ambientLight);
    m_lightManager->addLight(m_pointLight);

    const bool layout2 = battleLayout(getContext().get()) == 2;
    m_camera->setEye(layout2 ? glm::vec3(0.0f, 92.0f, 60.0f) : glm::vec3(0.0f, 76.5f, 90.0f));
    m_camera->setTarget(layout2 ? glm::vec3(0.0f, 0.0f, 2.0f) : glm::vec3(0.0f, 0.0f, 0.5f));
    m_camera->setNearPlane(10.0f);
    m_camera->setFarPlane(layout2 ? 500.0f : 1000.0f);
    // A half angle of 0.15707964 radians (9 degrees) is taken to span 360 lines. Half the viewport
    // is 480 lines, so the tangent grows by 480/360 and the full angle comes to about 23.8
    // degrees.
    m_camera->setFieldOfView(glm::degrees(2.0f * std::atan(480.0f * std::tan(0.15707964f) / 360.0f)));
    m_camera->setViewport({ 0, 0, 1280, 960 });
    m_camera->update();

    auto shadowMap = std::make_shared<zek::render::ColorBuffer>(zek::render::Image::Rgba8);
    // Outside the map nothing is covered: its border texels are clear, and clamping repeats them.
    shadowMap->setClampS(true);
    shadowMap->setClampT(true);
    m_shadowTarget->setColorBuffer(shadowMap, 0);
    m_shadowTarget->setDepthBuffer(std::make_shared<zek::render::DepthBuffer>());
}

BattleScene::~BattleScene() = default;

std::shared_ptr<BattleSight> BattleScene::battleSight() const
{
    return std::static_pointer_cast<BattleSight>(getSight());
}

// Call once: a second call would add another set of children beside the first.
void BattleScene::buildTable()
{
    const std::shared_ptr<BattleSight> sight = battleSight();
    const std::int32_t area = sight ? sight->areaIndex() : 0;
    m_map = std::make_shared<MapObject>(sight, area);
    addChild(m_map);
    // What hangs below this node casts shadows, as renderShadow draws nothing else. The map and
    // the effects are children of the scene itself and so cast none.
    m_tableRoot = std::make_shared<framework::ComponentNode>(sight);
    addChild(m_tableRoot);
    m_tiles = std::make_shared<HaiManager>(sight, area);
    m_dice = std::make_shared<DiceManager>(sight);
    m_richi = std::make_shared<RichiManager>(sight);
    m_tableRoot->addChild(m_tiles);
    m_tableRoot->addChild(m_dice);
    m_tableRoot->addChild(m_richi);
    m_effects = std::make_shared<vfx::VfxManager>(getContext());
    m_effects->loadCluster(std::string(resource::ui::battle3dCluster));
    addChild(m_effects);
}

// False until buildTable has run. The effects aren't waited for.
bool BattleScene::isLoaded() const
{
    return m_map && m_map->isModelReady() && m_tiles && m_tiles->isLoaded() && m_dice && m_dice->isLoaded()
        && m_richi && m_richi->isLoaded();
}

void BattleScene::start()
{
    if (m_map) {
        m_map->applyModel();
    }
}

void BattleScene::addPortrait(const std::shared_ptr<Player>& player)
{
    // The effects manager exists only between buildTable and the release, so outside that time no
    // portrait is added.
    if (!player || !m_effects) {
        return;
    }
    const std::int32_t r = player->relativeSeat();
    const bool layout2 = battleLayout(getContext().get()) == 2;
    if (!layout2 && r == 0) {
        return;
    }
    const std::shared_ptr<zek::cluster::ClusterObject> view
        = m_effects->createObject(layout2 ? portraitLayout2 : portraitBySeat[r & 3]);
    if (!view) {
        return;
    }
    view->playAnimation(appearClip);
    // Layout 2 has a fixed frame for each relative seat. Otherwise the portrait stands 25 units
    // from the centre on its player's side: with local seat 2, seat 3 is turned once and lands at
    // (25, 0, 0).
    const glm::mat4 place = layout2
        ? seatMatricesLayout2[static_cast<std::size_t>(r & 3)]
        : seatRotation(player->seat()) * glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, 0.0f, 25.0f));
    view->locator().setMatrix(place);
    const std::shared_ptr<BattleSight> sight = battleSight();
    player->attachPortrait(view, sight ? sight->wipeFrame() : nullptr);
}

// A new flash replaces one still running.
void BattleScene::flash(const glm::vec4& colour, float seconds)
{
    m_flashColour = colour;
    m_flashDuration = seconds;
    m_flashRemaining = seconds;
}

float BattleScene::flashAlpha() const
{
    if (m_flashRemaining <= 0.0f || m_flashDuration <= 0.0f) {
        return 0.0f;
    }
    // Fades in a straight line: alpha 0.8 over 0.5 seconds is 0.4 with 0.25 seconds left. The test
    // above also keeps a zero duration out of the division.
    return m_flashRemaining / m_flashDuration * m_flashColour.a;
}

glm::mat4 BattleScene::seatRotation(std::int32_t seat) const
{
    const std::shared_ptr<BattleSight> sight = battleSight();
    const std::int32_t local = sight ? sight->localSeat() : 0;
    // Turns the table so that the local player is at relative seat 0; for local seat 3, seat 0
    // gives -3 & 3 = 1.
    return seatTurn((seat - local) & 3);
}

void BattleScene::onUpdate(std::shared_ptr<zek::framework::Context> context)
{
    if (m_flashRemaining > 0.0f && context) {
        // Held at zero, so a long frame can't take the alpha below none.
        m_flashRemaining
            = std::max(0.0f, m_flashRemaining - static_cast<float>(context->frameTime().seconds()));
    }
}

// Called from render, so the scene lets go of its content between frames and not in the middle of
// one.
void BattleScene::releaseContent()
{
    removeAllChildren();
    m_lightManager.reset();
    m_ambientLight.reset();
    m_pointLight.reset();
    m_camera.reset();
    m_map.reset();
    m_tableRoot.reset();
    m_tiles.reset();
    m_dice.reset();
    m_richi.reset();
    m_effects.reset();
    m_shadowTarget.reset();
}

void BattleScene::renderShadow(zek::render::Renderer& renderer, const zek::render::RenderParam& param)
{
    auto lightCamera = std::make_shared<zek::camera::Camera>();
    // Must come before shadowMatrix in the same frame, which reads the frustum stored here.
    m_lightFrustum = fitLightFrustum(m_pointLight->position(), tableBoxMin, tableBoxMax);
    lightCamera->setViewport({ 0, 0, shadowMapSize, shadowMapSize });
    lightCamera->setNearPlane(m_lightFrustum.nearPlane);
    lightCamera->setFarPlane(m_lightFrustum.farPlane);
    lightCamera->setProjection(m_lightFrustum.projection);
    lightCamera->setView(m_lightFrustum.view);

    renderer.pushRenderTarget(m_shadowTarget, { shadowMapSize, shadowMapSize });
    renderer.pushCamera(lightCamera);
    // Coverage lives in the alpha channel: cleared to none, the casters write theirs.
    renderer.clear(glm::vec4(1.0f, 1.0f, 1.0f, 0.0f), true);
    zek::render::RenderParam shadowParam(param);
    // The casters are drawn with the shadow program through a copy of the parameters; the main
    // pass keeps its own.
    shadowParam.setProgram(renderer.findProgram(shadowProgramId));
    shadowParam.setProgramId(shadowProgramId);
    if (m_tableRoot) {
        m_tableRoot->render(renderer, shadowParam);
    }
    renderer.popCamera();
    renderer.popRenderTarget();
}

void BattleScene::renderFlash(zek::render::Renderer& renderer)
{
    const float alpha = flashAlpha();
    if (alpha <= 0.0f) {
        return;
    }
    // Relies on render having checked that m_camera is still there.
    const zek::camera::Viewport& viewport = m_camera->viewport();
    auto screen = std::make_shared<zek::camera::OrthoCamera>();
    screen->setViewport(viewport);
    screen->setNearPlane(-1.0f);
    screen->setFarPlane(1.0f);
    screen->update();
    renderer.pushCamera(screen);
    // flashAlpha already includes the colour's own alpha, so only its red, green and blue are
    // taken here.
    renderer.getScreenQuad().drawRect(
        glm::vec4(0.0f, 0.0f, static_cast<float>(viewport.width), static_cast<float>(viewport.height)),
        glm::vec4(glm::vec3(m_flashColour), alpha));
    renderer.popCamera();
}

bool BattleScene::render(zek::render::Renderer& renderer, const zek::render::RenderParam& param)
{
    // The release is asked for by a flag and carried out here. The second flag is set once the
    // content is gone, so it happens a single time and later calls return false.
    if ((m_flags.load() & releaseRequested) != 0 && (m_flags.load() & released) == 0) {
        releaseContent();
        m_flags.fetch_or(released);
    }
    if ((m_flags.load() & released) != 0 || !m_camera) {
        return false;
    }
    zek::render::RenderParam own(param);
    own.setBlendMode(zek::render::BlendMode::Off);
    renderer.setLightManager(m_lightManager);
    // Brings the view up to date before shadowMatrix inverts it.
    m_camera->update();

    renderShadow(renderer, own);
    // Only the game's renderer can take a shadow map; with another one the scene is drawn without
    // shadows.
    auto* game = dynamic_cast<kren::render::Renderer*>(&renderer);
    if (game != nullptr) {
        const auto colour = m_shadowTarget->getColorBuffer(0);
        game->setShadow(colour, shadowMatrix(m_lightFrustum, m_camera->view()));
    }
    renderer.pushCamera(m_camera);
    // The qualified call reaches the base class's drawing directly; a plain call would come back
    // into this method.
    zek::framework::Component::render(renderer, own);
    renderer.popCamera();
    if (game != nullptr) {
        // Removes the shadow again so that whatever is drawn after the scene isn't darkened by it.
        game->clearShadow();
    }
    renderer.setLightManager(nullptr);
    // Drawn last, with the scene's camera and lights already removed, so that it covers the
    // finished picture.
    renderFlash(renderer);
    return true;
}

} // namespace kren::battle
