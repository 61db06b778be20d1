/*
 * Keeps one tile's face, place and marks, and draws it with them. The move methods differ in
 * target, time, arc and sound, and all pass through startMove, which fills in the starting pose
 * and hands the behaviour to the model object, or jumps to the end while replaying. Marks do not
 * change the stored locator when drawing: draw works on its own copy of the render parameters for
 * colour, lift and wobble. The manager is held weakly and is asked for the scene, the random
 * generator and new tile objects.
 */
#include "kren/battle/HaiObject.h"

#include "engine/framework/Context.h"
#include "engine/model/MeshObject.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Renderer.h"
#include "kren/battle/BattleConstants.h"
#include "kren/battle/BattleSight.h"
#include "kren/battle/HaiManager.h"
#include "kren/framework/Context.h"
#include "kren/model/Behavior.h"
#include "tov/mj/Tile.h"

#include <cmath>
#include <glm/ext/matrix_transform.hpp>
#include <numbers>

namespace kren::battle {

namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr float cellU = 0.095703125f;
constexpr float cellV = 0.125f;
const glm::vec4 dimmed(0.6f, 0.6f, 0.6f, 1.0f);
const glm::vec4 reddened(1.0f, 0.6f, 0.6f, 1.0f);

glm::mat4 turnAboutX(float radians)
{
    return glm::rotate(glm::mat4(1.0f), radians, glm::vec3(1, 0, 0));
}

} // namespace

HaiObject::HaiObject(std::weak_ptr<HaiManager> manager, const std::shared_ptr<framework::Context>& context)
    : model::ModelObject(context)
    , m_manager(std::move(manager))
    , m_tile(tov::mj::unknownTile())
{
}

HaiObject::~HaiObject() = default;

std::int32_t HaiObject::layout() const
{
    return battleLayout(getContext().get());
}

bool HaiObject::isReplaying() const
{
    const std::shared_ptr<HaiManager> manager = m_manager.lock();
    const std::shared_ptr<BattleSight> sight = manager ? manager->battleSight() : nullptr;
    return sight && sight->isReplaying();
}

void HaiObject::setTile(const tov::mj::Tile* tile)
{
    if (tile == nullptr) {
        return;
    }
    // The pointer itself is stored, so the tile must outlive this object. An unknown tile is
    // stored too but leaves the texture offset alone.
    m_tile = tile;
    if (tile->isUnknown()) {
        return;
    }
    // One column per number and one row per suit, with red tiles half the texture further down: a
    // red 5 of suit 1 gets x = 4 * 0.095703125 = 0.3828125 and y = 0.125 + 0.5 = 0.625.
    m_textureOffset.x = static_cast<float>(tile->number() - 1) * cellU;
    m_textureOffset.y = static_cast<float>(tile->suit()) * cellV + (tile->isRed() ? 0.5f : 0.0f);
}

void HaiObject::setLocator(const zek::math::ScaleLocator& target)
{
    // Ends a running move first, so that it does not carry the tile away from the new place.
    clearBehavior();
    locator() = target;
}

std::shared_ptr<model::Behavior> HaiObject::makeMove(
    const zek::math::ScaleLocator& to, double seconds, float arc, std::uint32_t sound) const
{
    auto behavior = std::make_shared<model::Behavior>();
    behavior->to = to;
    behavior->duration = seconds;
    behavior->timeUnit = 1.0;
    behavior->arcHeight = arc;
    behavior->endSoundId = sound;
    return behavior;
}

void HaiObject::moveTo(const zek::math::ScaleLocator& target)
{
    // draw lifts a chosen tile without touching its locator. The lift is written into the locator
    // before the mark goes, so the move starts where the tile was seen rather than from its
    // unlifted place.
    locator() = zek::math::ScaleLocator(locator().getMatrix() * liftTransform(true));
    m_marks &= ~chosenMark;
    startMove(makeMove(target, 0.2, 2.0f, placeSoundId));
}

void HaiObject::moveQuick(const zek::math::ScaleLocator& target)
{
    startMove(makeMove(target, 0.1, 1.0f, 0));
}

void HaiObject::slideTo(const zek::math::ScaleLocator& target)
{
    startMove(makeMove(target, 0.1, 0.0f, 0));
}

void HaiObject::moveWithSound(const zek::math::ScaleLocator& target, std::uint32_t sound)
{
    startMove(makeMove(target, 0.2, 2.0f, sound));
}

void HaiObject::moveTimed(
    const zek::math::ScaleLocator& target, double seconds, float arc, std::uint32_t sound)
{
    startMove(makeMove(target, seconds, arc, sound));
}

void HaiObject::flip()
{
    m_marks |= faceUpMark;
    // Multiplying on the right turns the tile about its own x axis, in place. The target is based
    // on the pose at this moment, not on the end of a move still running.
    startMove(makeMove(zek::math::ScaleLocator(locator().getMatrix() * turnAboutX(pi)), 0.2, 2.0f, 0));
}

void HaiObject::revealUra()
{
    glm::mat4 target = locator().getMatrix();
    // Offsets are along the tile's own axes, which point opposite ways in the turned indicator and
    // the face-down tile under it. The upper tile rises by tileDepth and the lower by twice that,
    // so both end at the same height, 1.2 + (tileHeight - 1.2) = tileHeight apart.
    if ((m_marks & faceUpMark) != 0) {
        target = glm::translate(target, glm::vec3(0.0f, 1.2f, tileDepth));
    } else {
        target
            = glm::translate(target, glm::vec3(0.0f, tileHeight - 1.2f, -2.0f * tileDepth)) * turnAboutX(pi);
    }
    startMove(makeMove(zek::math::ScaleLocator(target), 0.2, 2.0f, 0));
}

void HaiObject::startMove(std::shared_ptr<model::Behavior> behavior)
{
    m_marks &= ~wobbleMark;
    if (!behavior) {
        return;
    }
    // Replayed moves end at once; the behaviour is dropped and its sound and arc go unused.
    if (isReplaying()) {
        setLocator(behavior->to);
        return;
    }
    behavior->from = locator();
    setBehavior(std::move(behavior));
}

void HaiObject::setMarked(bool on)
{
    // A new phase is drawn only when the mark goes from off to on, so marking a tile twice does
    // not make its wobble jump.
    if (on && (m_marks & wobbleMark) == 0) {
        if (const std::shared_ptr<HaiManager> manager = m_manager.lock()) {
            m_phase = std::uniform_real_distribution<float>(0.0f, 1.0f)(manager->generator()) * 2.0f * pi;
        }
    }
    if (on) {
        m_marks |= wobbleMark;
    } else {
        m_marks &= ~wobbleMark;
    }
}

std::shared_ptr<HaiObject> HaiObject::copyForCall()
{
    const std::shared_ptr<HaiManager> manager = m_manager.lock();
    if (!manager) {
        return nullptr;
    }
    // The copy is appended behind the wall tiles, so wall indices do not shift.
    std::shared_ptr<HaiObject> copy = manager->addTileObject();
    copy->m_marks |= calledCopyMark;
    copy->setTile(m_tile);
    copy->setLocator(locator());
    // The original darkens, not the copy. The factor multiplies, so a second copy takes it from
    // 0.6 to 0.36.
    m_colour *= dimmed;
    return copy;
}

glm::mat4 HaiObject::liftTransform(bool raised) const
{
    const bool tilted = (m_marks & tiltedMark) != 0;
    const glm::mat4 tilt = tilted ? turnAboutX(-0.436332315f) : glm::mat4(1.0f);
    if (layout() != 2) {
        return tilt;
    }
    // Only layout 2 raises the tile: a raised one by 0.75 * 1.5 = 1.125 tile depths, otherwise by
    // 0.375 when m_lift is 0 and 0.75 when it is 1.
    const float b = raised ? 0.75f : m_lift * 0.25f + 0.25f;
    return glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, tileDepth * b * 1.5f, 0.0f)) * tilt;
}

void HaiObject::draw(zek::render::Renderer& renderer, const zek::render::RenderParam& param)
{
    zek::render::RenderParam own(param);
    const bool selectable = (m_marks & unselectableMark) == 0;
    glm::vec4 colour = m_colour;
    // Being unselectable wins over the other marks: the tile's own colour is replaced, and neither
    // the red tint nor the lift applies.
    if (!selectable) {
        colour = dimmed;
    } else if ((m_marks & pickedMark) != 0 || (layout() != 2 && (m_marks & hoverMark) != 0)) {
        colour = reddened;
    }
    own.setColor(own.color() * colour);
    if (selectable && (m_marks & (hoverMark | pickedMark | chosenMark)) != 0) {
        own.multiplyModel(liftTransform((m_marks & chosenMark) != 0));
    }
    if ((m_marks & wobbleMark) != 0 && (m_marks & (pickedMark | calledCopyMark)) == 0) {
        const std::shared_ptr<framework::Context> context = getContext();
        const float t = context ? static_cast<float>(context->stopwatch().now().seconds()) : 0.0f;
        const float a = std::sin(15.0f * t + m_phase);
        const float b = 6.0f * t + m_phase;
        // The tile rocks by up to 0.05 radians about a pivot that circles at radius 1.5. The
        // random phase keeps marked tiles out of step with each other.
        const glm::vec3 offset(1.5f * std::sin(b), 1.5f * std::cos(b), 0.0f);
        glm::mat4 wobble = glm::translate(glm::mat4(1.0f), offset);
        wobble = glm::rotate(wobble, 0.05f * a, glm::vec3(0, 0, 1));
        own.multiplyModel(glm::translate(wobble, -offset));
    }
    own.setUvOffset(m_textureOffset);
    // Looked up on the first draw and kept; while it is not found, each draw tries again.
    if (!m_shadowProgram) {
        m_shadowProgram = renderer.findProgram(shadowProgramId);
    }
    const std::size_t count = meshObjectCount();
    // In the shadow pass only mesh 2 is drawn, and a model with fewer than three meshes draws
    // nothing.
    if (m_shadowProgram && own.program() == m_shadowProgram) {
        if (count > 2) {
            getMeshObject(2)->render(renderer, own);
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        // The face offset is for mesh 0 alone; the meshes after it use their texture unshifted.
        if (i == 1) {
            own.setUvOffset(glm::vec2(0.0f));
        }
        getMeshObject(i)->render(renderer, own);
    }
}

} // namespace kren::battle
