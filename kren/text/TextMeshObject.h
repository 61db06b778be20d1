#pragma once
// The object of a game text mesh: the engine's text texture, clamped, on a
// quad fitted into the node's box (see TextFitting.h), scrolling as a marquee
// when the text is too long and the marquee is on, and optionally a small
// picture (an icon) hung right after the text.
//
// Threads: setText, setImageData, clearImageData, the marquee settings and
// update run on the frame thread; draw, createTexture and createRect on the
// window thread. The canvas never runs the two at once.

#include "engine/model/TextMeshObject.h"
#include "kren/text/TextFitting.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zek::model::geometry {
class RectGeometry;
}

namespace kren::text {

class TextMeshObject : public zek::model::TextMeshObject {
public:
    static constexpr uint32_t marqueeFlag = 1u << 0;
    // The program the picture is drawn with ("cluster").
    static constexpr uint32_t pictureProgram = 0x312f2009;
    // The picture sits this far above the text's top edge.
    static constexpr float pictureRise = 4.0f;

    using zek::model::TextMeshObject::TextMeshObject;
    ~TextMeshObject() override;

    // The text quad (marquee offset and alpha applied), then the picture.
    void draw(zek::render::Renderer& renderer, const zek::render::RenderParam& param) override;
    // Steps the marquee by 60 x the step's seconds.
    void update(const zek::util::Duration& step) override;
    // The engine's text texture, clamped on both axes; remembers its size.
    std::shared_ptr<zek::render::Texture> createTexture(zek::render::Renderer& renderer) override;
    // The fitted quad; starts a new marquee when the text needs one.
    std::shared_ptr<zek::model::Geometry> createRect(
        zek::render::Renderer& renderer, const glm::vec2& size, const glm::vec4& uvRect) override;

    // Screens set these before they set a text; they apply from the next quad built.
    void setMarquee(bool on);
    bool marquee() const { return (m_flags & marqueeFlag) != 0; }
    void setMarqueeDelay(float seconds) { m_marqueeDelay = seconds; }
    float marqueeDelay() const { return m_marqueeDelay; }
    const std::optional<MarqueeState>& marqueeState() const { return m_marqueeState; }

    // The encoded picture (PNG, JPEG...), decoded at the next draw.
    void setImageData(std::shared_ptr<const std::vector<uint8_t>> bytes);
    void clearImageData();
    bool hasImageData() const { return m_imageData != nullptr; }
    bool hasImage() const { return m_image != nullptr; }
    int32_t imageHeight() const { return m_imageHeight; }

    // The user and icon the icon store bound this object to; only kept here.
    void bindIcon(int32_t userId, std::string iconKey);
    int32_t boundUserId() const { return m_boundUserId; }
    const std::string& boundIconKey() const { return m_boundIconKey; }

    int32_t textWidth() const { return m_textWidth; }
    int32_t textHeight() const { return m_textHeight; }
    float rightEdge() const { return m_rightEdge; }
    float topEdge() const { return m_topEdge; }
    float quadHeight() const { return m_quadHeight; }
    // Where the picture is drawn, in the node's coordinates.
    glm::vec2 pictureOrigin() const { return { m_rightEdge, m_topEdge + pictureRise }; }

private:
    void buildPicture(zek::render::Renderer& renderer);

    uint32_t m_flags = 0;
    float m_marqueeDelay = 0.0f;
    int32_t m_textWidth = 0;
    int32_t m_textHeight = 0;
    std::optional<MarqueeState> m_marqueeState;
    int32_t m_boundUserId = 0;
    std::string m_boundIconKey;
    std::shared_ptr<const std::vector<uint8_t>> m_imageData;
    std::shared_ptr<zek::model::geometry::RectGeometry> m_image;
    int32_t m_imageHeight = 0;
    float m_rightEdge = 0.0f;
    float m_topEdge = 0.0f;
    float m_quadHeight = 1.0f;
};

} // namespace kren::text
