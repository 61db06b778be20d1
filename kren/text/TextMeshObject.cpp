/*
 * Draws a text quad and an optional picture beside it, and keeps the marquee that scrolls the
 * quad. The texture's width, stored by createTexture, feeds the fit in createRect, which in turn
 * leaves the marquee state and the text's right and top edges for draw. So the texture must be
 * made before the quad, and the quad before the picture can be placed. update only moves the
 * marquee state on; draw turns it into a texture offset and an alpha. Encoded picture bytes wait
 * in the object until a draw, where a renderer is at hand to upload them.
 */
#include "kren/text/TextMeshObject.h"

#include "engine/framework/Context.h"
#include "engine/model/TextMesh.h"
#include "engine/model/UserMesh.h"
#include "engine/model/geometry/GeometryBase.h"
#include "engine/model/geometry/RectGeometry.h"
#include "engine/render/BitmapOps.h"
#include "engine/render/Image.h"
#include "engine/render/Material.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Renderer.h"
#include "engine/render/Texture.h"
#include "kren/text/TextManager.h"

#include <glm/gtc/matrix_transform.hpp>

namespace kren::text {

namespace {

// Triangle strip in the engine's primitive table.
constexpr uint32_t kTriangleStrip = 4;

// The style of the object's mesh from the game's text manager; empty when the
// context has another kind of manager or the table lacks the style.
std::shared_ptr<TextStyle> meshStyle(zek::render::Renderer& renderer, const zek::model::MeshObject& object)
{
    const std::shared_ptr<zek::framework::Context> context = renderer.context();
    const auto textMesh = std::dynamic_pointer_cast<zek::model::TextMesh>(object.mesh());
    if (!context || !textMesh) {
        return {};
    }
    auto* texts = dynamic_cast<TextManager*>(&context->getTextManager());
    return texts ? texts->getStyle(static_cast<int32_t>(textMesh->styleId())) : nullptr;
}

} // namespace

TextMeshObject::~TextMeshObject() = default;

void TextMeshObject::setMarquee(bool on)
{
    m_flags = on ? (m_flags | marqueeFlag) : (m_flags & ~marqueeFlag);
}

void TextMeshObject::setImageData(std::shared_ptr<const std::vector<uint8_t>> bytes)
{
    // The decoded picture must go too: buildPicture does nothing while m_image is set, so the new
    // bytes would never be decoded.
    m_imageData = std::move(bytes);
    m_image.reset();
}

void TextMeshObject::clearImageData()
{
    m_imageData.reset();
    m_image.reset();
}

void TextMeshObject::bindIcon(int32_t userId, std::string iconKey)
{
    m_boundUserId = userId;
    m_boundIconKey = std::move(iconKey);
}

std::shared_ptr<zek::render::Texture> TextMeshObject::createTexture(zek::render::Renderer& renderer)
{
    std::shared_ptr<zek::render::Texture> texture = zek::model::TextMeshObject::createTexture(renderer);
    if (!texture) {
        return {};
    }
    // Sampled clamped, the transparent columns at the bitmap's sides fill the
    // box wherever the scrolled text is not.
    texture->setClampS(true);
    texture->setClampT(true);
    // createRect reads this width to fit the text, so a texture of another size needs a new quad
    // as well.
    const glm::ivec2 size = texture->getSize();
    m_textWidth = size.x;
    m_textHeight = size.y;
    return texture;
}

std::shared_ptr<zek::model::Geometry> TextMeshObject::createRect(
    zek::render::Renderer& renderer, const glm::vec2& size, const glm::vec4& uvRect)
{
    TextQuadInput input;
    input.size = size;
    input.textWidth = static_cast<float>(m_textWidth);
    // Without a style or a user mesh the input keeps its own defaults for scale, slant and anchor,
    // and a quad is still built.
    if (const std::shared_ptr<TextStyle> style = meshStyle(renderer, *this)) {
        input.yscale = style->yscale;
        input.slant = style->slant;
    }
    if (const std::shared_ptr<zek::model::UserMesh> userMesh = getUserMesh()) {
        input.anchor = userMesh->anchor();
    }
    input.uvRect = uvRect;
    input.marquee = marquee();
    input.marqueeDelay = m_marqueeDelay;
    const TextQuad quad = fitTextQuad(input);

    // Replaces any running state, so a rebuilt quad scrolls from the fit's fresh start and not
    // from where the old one had got to.
    m_marqueeState = quad.marquee;
    m_quadHeight = quad.height;
    m_rightEdge = quad.rightEdge;
    m_topEdge = quad.topEdge;

    auto geometry = std::make_shared<zek::model::geometry::GeometryBase>();
    // The order of the corners matters: the strip forms its triangles from corners 0, 1, 2 and 1,
    // 2, 3. Full weight on bone 0 moves all four corners together.
    for (int i = 0; i < 4; ++i) {
        zek::model::Vertex vertex;
        vertex.position[0] = quad.positions[i].x;
        vertex.position[1] = quad.positions[i].y;
        vertex.uv[0] = quad.uvs[i].x;
        vertex.uv[1] = quad.uvs[i].y;
        vertex.addBoneWeight(0, 1.0f);
        geometry->add(vertex);
    }
    if (!geometry->flush(renderer, kTriangleStrip)) {
        return {};
    }
    return geometry;
}

void TextMeshObject::update(const zek::util::Duration& step)
{
    zek::model::TextMeshObject::update(step);
    if (m_marqueeState) {
        // Converts seconds to sixtieths: a step of 0.5 seconds advances the marquee by 30,
        // whatever the frame rate.
        stepMarquee(*m_marqueeState, static_cast<float>(60.0 * step.seconds()));
    }
}

void TextMeshObject::draw(zek::render::Renderer& renderer, const zek::render::RenderParam& param)
{
    // Built here rather than in the base's draw, so that a quad built in this
    // draw already scrolls with the marquee it started.
    if (!builtMesh() || isInvalidated()) {
        setGeometry(renderer, createGeometry(renderer, param));
    }
    if (builtMesh()) {
        // A copy, so that the marquee's offset and alpha reach neither the caller's parameters nor
        // the picture, which starts from param again below. The alphas multiply: 0.8 from the
        // caller and 0.5 from the marquee draw at 0.4.
        zek::render::RenderParam own(param);
        if (m_marqueeState) {
            own.setUvOffset(marqueeUvOffset(*m_marqueeState));
            glm::vec4 color = own.color();
            color.a *= m_marqueeState->alpha;
            own.setColor(color);
        }
        zek::model::TextMeshObject::draw(renderer, own);
    }

    buildPicture(renderer);
    if (!m_image) {
        return;
    }
    zek::render::RenderParam picture(param);
    picture.setTextures(nullptr);
    glm::mat4 model = param.modelMatrix();
    if (const std::shared_ptr<zek::model::UserMesh> userMesh = getUserMesh()) {
        model = model * userMesh->locator().getMatrix();
    }
    const glm::vec2 origin = pictureOrigin();
    // The translation is multiplied on the right, so it applies first, in the node's own
    // coordinates, and the picture then moves, turns and scales with the node.
    picture.setModelMatrix(glm::translate(model, glm::vec3(origin, 0.0f)));
    // White keeps the picture's own colours instead of the text's tint; only the caller's alpha
    // carries over, so both fade together.
    picture.setColor({ 1.0f, 1.0f, 1.0f, param.color().a });
    m_image->render(renderer, picture);
}

void TextMeshObject::buildPicture(zek::render::Renderer& renderer)
{
    if (m_image || !m_imageData) {
        return;
    }
    // The bytes are given up before decoding, so data that can't be decoded is tried once and not
    // again at each draw.
    const std::shared_ptr<const std::vector<uint8_t>> bytes = std::move(m_imageData);
    m_imageData.reset();
    const std::shared_ptr<zek::render::Bitmap> bitmap
        = zek::render::decodeImage(bytes->data(), bytes->size());
    if (!bitmap) {
        return;
    }
    auto image = std::make_shared<zek::render::Image>();
    image->uploadBitmap(renderer, *bitmap);
    auto texture = std::make_shared<zek::render::Texture>(std::move(image));
    auto material = std::make_shared<zek::render::Material>();
    material->setDefaults();
    material->setDepthFunction(zek::render::DepthFunction::Always);
    material->setFlag(zek::render::Material::depthWriteFlag, false);
    material->setTexture(0, std::move(texture));
    material->setProgramId(pictureProgram);
    auto rect = std::make_shared<zek::model::geometry::RectGeometry>();
    const auto width = static_cast<float>(bitmap->width());
    const auto height = static_cast<float>(bitmap->height());
    // A 32 x 24 picture gets the rectangle 0, -24, 32, 24: it hangs down from the origin, with its
    // top left corner there. The v coordinate starts at 1 and runs back to 0, which turns the
    // image upright.
    if (!rect->createQuad(renderer, { 0.0f, -height, width, height }, { 0.0f, 1.0f, 1.0f, -1.0f })) {
        return;
    }
    rect->setMaterial(std::move(material));
    renderer.retain(rect);
    // Set only once the quad exists, so after a failure draw finds no picture and skips it.
    m_image = std::move(rect);
    m_imageHeight = bitmap->height();
}

} // namespace kren::text
