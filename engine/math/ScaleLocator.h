#pragma once

// A locator with a per-axis and a uniform scale: matrix T x R x S, where S
// scales the axes by scale x uniform scale. Level nodes read their placement
// as one; the game animates objects by interpolating between two.
//
// Stream record: the locator's 28 bytes, then scale x, y, z (12 bytes) and
// the uniform scale (4 bytes).

#include "engine/math/Locator.h"

namespace zek::math {

class ScaleLocator : public Locator {
public:
    static constexpr std::uint32_t kRecordBytes = 44;

    ScaleLocator();
    explicit ScaleLocator(const glm::mat4& matrix);
    ScaleLocator(const ScaleLocator& other);
    ScaleLocator& operator=(const ScaleLocator&) = default;
    // A copy of `a` interpolated toward `b` by t.
    ScaleLocator(const ScaleLocator& a, const ScaleLocator& b, float t);

    // Scale from the lengths of the first three columns, rotation from those
    // columns divided by their lengths, position from the translation column;
    // the uniform scale becomes 1.
    void setMatrix(const glm::mat4& matrix) override;
    bool load(file::Stream& stream) override;
    void updateMatrix() override;

    // Moves toward `other` by t (not clamped: values outside 0..1 extrapolate):
    // position and scales linearly, rotation along the shorter arc.
    void interpolate(const ScaleLocator& other, float t);

    void setScale(const glm::vec3& scale);
    void setUniformScale(float uniformScale);

    const glm::vec3& getScale() const { return m_scale; }
    float getUniformScale() const { return m_uniformScale; }

private:
    glm::vec3 m_scale { 1.0f };
    float m_uniformScale = 1.0f;
};

} // namespace zek::math
