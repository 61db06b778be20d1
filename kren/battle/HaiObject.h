#pragma once
// One tile on the table: the tile model showing the tile's face from the atlas (the face mesh's
// texture offset picks the cell), with a colour, marks for the local player's input and for calls,
// and the timed moves the hands, rivers, melds and indicators use. In the scene's shadow pass only
// the model's shadow box (mesh 2) is drawn.
//
// Frame thread, except `draw`, which the window thread runs while the frame thread waits for the paint.

#include "kren/model/ModelObject.h"

#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>
#include <memory>

namespace tov::mj {
class Tile;
}
namespace zek::render {
class ShaderProgram;
}

namespace kren::model {
class Behavior;
}

namespace kren::battle {

class HaiManager;

class HaiObject : public model::ModelObject {
public:
    static constexpr std::uint32_t hoverMark = 0x1;
    static constexpr std::uint32_t pickedMark = 0x2;
    static constexpr std::uint32_t tiltedMark = 0x4;
    static constexpr std::uint32_t calledCopyMark = 0x8;
    static constexpr std::uint32_t unselectableMark = 0x10;
    static constexpr std::uint32_t faceUpMark = 0x20;
    static constexpr std::uint32_t chosenMark = 0x40;
    static constexpr std::uint32_t wobbleMark = 0x80;

    // The shadow-receiving program the tiles use; the shadow pass hands it in its param.
    static constexpr std::uint32_t shadowProgramId = 0x240FFD6E;
    // A move into place ends with this effect.
    static constexpr std::uint32_t placeSoundId = 1901282030;

    HaiObject(std::weak_ptr<HaiManager> manager, const std::shared_ptr<framework::Context>& context);
    ~HaiObject() override;

    void draw(zek::render::Renderer& renderer, const zek::render::RenderParam& param) override;

    // Stores the tile; a known tile moves the face to its atlas cell, the hidden tile leaves it.
    void setTile(const tov::mj::Tile* tile);
    const tov::mj::Tile* tile() const { return m_tile; }

    // Drops any move and puts the object there at once.
    void setLocator(const zek::math::ScaleLocator& locator);

    // A discard: starts from where a chosen tile is drawn, clears the chosen mark.
    void moveTo(const zek::math::ScaleLocator& locator);
    void moveQuick(const zek::math::ScaleLocator& locator);
    void slideTo(const zek::math::ScaleLocator& locator);
    void moveWithSound(const zek::math::ScaleLocator& locator, std::uint32_t sound);
    // Turns over about x; marks the face up.
    void flip();
    // The ura-dora display: a face-up indicator rises and moves back, the tile under it turns over
    // and comes out in front.
    void revealUra();
    // A move of the given length, arc and end sound (0: none).
    void moveTimed(const zek::math::ScaleLocator& locator, double seconds, float arc, std::uint32_t sound);
    // Clears the wobble; instant while the commands are replayed after a reconnection.
    void startMove(std::shared_ptr<model::Behavior> behavior);

    void setMarked(bool on);
    // A copy of this tile in the same place, marked as a called copy; this one is dimmed.
    std::shared_ptr<HaiObject> copyForCall();
    // The raise and tilt a hovered, picked or chosen tile is drawn with.
    glm::mat4 liftTransform(bool raised) const;

    std::uint32_t marks() const { return m_marks; }
    void setMarks(std::uint32_t marks) { m_marks = marks; }
    const glm::vec4& colour() const { return m_colour; }
    void setColour(const glm::vec4& colour) { m_colour = colour; }
    const glm::vec2& textureOffset() const { return m_textureOffset; }
    float lift() const { return m_lift; }
    void setLift(float lift) { m_lift = lift; }
    float phase() const { return m_phase; }

private:
    std::shared_ptr<model::Behavior> makeMove(
        const zek::math::ScaleLocator& to, double seconds, float arc, std::uint32_t sound) const;
    std::int32_t layout() const;
    bool isReplaying() const;

    std::weak_ptr<HaiManager> m_manager;
    const tov::mj::Tile* m_tile;
    glm::vec4 m_colour { 1.0f };
    glm::vec2 m_textureOffset { 0.0f };
    std::uint32_t m_marks = 0;
    float m_lift = 0.0f;
    float m_phase = 0.0f;
    // Looked up at the first draw.
    std::shared_ptr<zek::render::ShaderProgram> m_shadowProgram;
};

} // namespace kren::battle
