/*
 * Draws a live camera picture on a quad of the model, fades from the previous frame to the new one
 * and can lay a still picture over it. Other code hands frames in through `setFrame` and
 * `clearFrame`, which only record them under a mutex. The next `draw` takes the changes over,
 * builds a new quad mesh, works out the crop from the quad's place on screen and passes it to the
 * shader through the hook `apply`. Geometry for both the camera and the still picture comes from
 * `createGeometry`; a flag tells `createTexture` which source to use.
 */
#include "kren/cluster/CaptureMeshObject.h"

#include "engine/camera/Camera.h"
#include "engine/model/Geometry.h"
#include "engine/model/Mesh.h"
#include "engine/model/UserMesh.h"
#include "engine/model/Vertex.h"
#include "engine/render/Bitmap.h"
#include "engine/render/Image.h"
#include "engine/render/Material.h"
#include "engine/render/Renderer.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/Texture.h"
#include "kren/cluster/CaptureCrop.h"
#include "kren/framework/Context.h"
#include "kren/framework/Option.h"

#include <array>
#include <limits>

namespace kren::cluster {

namespace {

constexpr std::uint32_t triangleStrip = 4;

// Clamping keeps samples at the crop's edge from wrapping round to the opposite side of the
// picture.
std::shared_ptr<zek::render::Texture> clampedTexture(std::shared_ptr<zek::render::Image> image)
{
    auto texture = std::make_shared<zek::render::Texture>(std::move(image));
    texture->setClampS(true);
    texture->setClampT(true);
    return texture;
}

} // namespace

CaptureMeshObject::CaptureMeshObject(
    const std::shared_ptr<zek::model::ModelObject>& owner, std::shared_ptr<zek::model::Mesh> mesh)
    : UserMeshObject(owner, std::move(mesh))
{
}

CaptureMeshObject::~CaptureMeshObject() = default;

// Stores the frame without touching the renderer, so the upload is left to the drawing side. A
// second frame before the next draw replaces the first.
void CaptureMeshObject::setFrame(std::shared_ptr<zek::render::Bitmap> frame, glm::ivec2 focusPoint)
{
    std::lock_guard lock(m_frameMutex);
    m_pendingFrame = std::move(frame);
    m_pendingFocus = focusPoint;
    m_frameArrived = true;
}

// Also drops a frame that has not been drawn yet. The meshes themselves stay until the next `draw`
// sees the flag.
void CaptureMeshObject::clearFrame()
{
    std::lock_guard lock(m_frameMutex);
    m_pendingFrame.reset();
    m_frameArrived = false;
    m_flags |= clearedFlag;
}

int CaptureMeshObject::battleLayout() const
{
    const auto context = std::dynamic_pointer_cast<framework::Context>(getContext());
    return context ? context->getOption().battleLayout.load() : 0;
}

std::shared_ptr<zek::render::Texture> CaptureMeshObject::createTexture(zek::render::Renderer& renderer)
{
    // Set while `draw` builds the still picture's mesh; the pending camera frame is then left
    // alone.
    if ((m_flags & buildingPictureFlag) != 0) {
        return picture ? clampedTexture(picture) : nullptr;
    }
    std::shared_ptr<zek::render::Bitmap> frame;
    glm::ivec2 focusPoint { 0 };
    {
        std::lock_guard lock(m_frameMutex);
        // The frame is moved out under the lock and uploaded after it, so `setFrame` does not wait
        // for the upload. Each frame is therefore used up by one call.
        frame = std::move(m_pendingFrame);
        m_pendingFrame.reset();
        focusPoint = m_pendingFocus;
    }
    if (!frame || frame->width() <= 0 || frame->height() <= 0) {
        return {};
    }
    // The focus becomes a fraction of the frame for `cropMatrix`: point (160, 60) in a 320 x 240
    // frame gives (0.5, 0.25).
    m_focus = { static_cast<float>(focusPoint.x) / static_cast<float>(frame->width()),
        static_cast<float>(focusPoint.y) / static_cast<float>(frame->height()) };
    auto image = std::make_shared<zek::render::Image>();
    image->uploadBitmap(renderer, *frame);
    return clampedTexture(std::move(image));
}

// Builds a quad with the current texture source. It returns nothing when the user mesh, the
// material or the geometry cannot be had, and callers then keep what they have.
std::shared_ptr<zek::model::Mesh> CaptureMeshObject::createGeometry(
    zek::render::Renderer& renderer, const zek::render::RenderParam&)
{
    const std::shared_ptr<zek::model::UserMesh> userMesh = getUserMesh();
    const std::shared_ptr<zek::render::Material> material = userMesh ? createMaterial(renderer) : nullptr;
    if (!material) {
        return {};
    }
    const glm::vec2 size = userMesh->size();
    const glm::vec2 anchor = userMesh->anchor();
    std::array<zek::model::Vertex, 4> vertices {};
    // The corners run (0,0), (1,0), (0,1), (1,1), the order a triangle strip needs for a quad.
    // With width 100 and anchor 0.5, x runs from -50 to 50.
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const float column = static_cast<float>(i % 2);
        const float row = static_cast<float>(i / 2);
        vertices[i].position[0] = column * size.x - anchor.x * size.x;
        vertices[i].position[1] = row * size.y - anchor.y * size.y;
        vertices[i].uv[0] = column;
        vertices[i].uv[1] = row;
        // Full weight on bone slot 0, which is the user mesh's bone when one is added below.
        vertices[i].addBoneWeight(0, 1.0f);
    }
    const std::array<std::uint16_t, 4> indices { 0, 1, 2, 3 };
    auto geometry = std::make_shared<zek::model::Geometry>();
    if (!geometry->create(renderer, triangleStrip, 4, vertices.data(), 4, indices.data())) {
        return {};
    }
    geometry->setMaterial(material);
    if (userMesh->boneIndex() >= 0) {
        geometry->addBone(static_cast<std::uint32_t>(userMesh->boneIndex()));
    }
    auto built = std::make_shared<zek::model::Mesh>(nullptr, builtMeshType, 0);
    built->addGeometry(geometry);
    return built;
}

void CaptureMeshObject::apply(zek::render::Renderer&, zek::render::ShaderProgram& program,
    zek::render::Renderable&, const zek::render::RenderParam&)
{
    program.setUniformMatrix3(program.getUniformLocation("u_uvMatrix"), m_hookMatrix);
}

void CaptureMeshObject::drawMesh(zek::render::Renderer& renderer,
    const std::shared_ptr<zek::model::Mesh>& mesh, const zek::render::RenderParam& param,
    const glm::mat3& uvMatrix)
{
    // Must be set before rendering, because `apply` reads it then. The current and the fading mesh
    // pass here in turn with different crops.
    m_hookMatrix = uvMatrix;
    mesh->render(renderer, param);
    // Draws are immediate, so the program of this draw is still in use: its crop goes back to zero,
    // and later draws of the same program without this hook sample with their own coordinates.
    if (const std::shared_ptr<zek::render::ShaderProgram>& program = renderer.currentProgram()) {
        program->setUniformMatrix3(program->getUniformLocation("u_uvMatrix"), glm::mat3(0.0f));
    }
}

void CaptureMeshObject::draw(zek::render::Renderer& renderer, const zek::render::RenderParam& param)
{
    const std::shared_ptr<zek::model::UserMesh> userMesh = getUserMesh();
    if (!userMesh) {
        return;
    }
    const int layout = battleLayout();
    const glm::mat4 world = param.modelMatrix() * userMesh->locator().getMatrix();
    bool cleared = false;
    bool arrived = false;
    {
        // Both marks are read and reset in one locked step, so a frame that arrives later in this
        // draw is kept for the next one. After a clear followed by a new frame both are set: the
        // old meshes go first, then the new one is built.
        std::lock_guard lock(m_frameMutex);
        cleared = (m_flags & clearedFlag) != 0;
        m_flags &= ~clearedFlag;
        arrived = m_frameArrived;
        m_frameArrived = false;
    }
    if (cleared) {
        // Without this the cleared picture could come back as the fading one.
        m_previousMesh.reset();
        setGeometry(renderer, nullptr);
    }
    if (arrived) {
        invalidate();
    }
    if (!builtMesh() || isInvalidated()) {
        std::shared_ptr<zek::model::Mesh> built = createGeometry(renderer, param);
        if (built) {
            // The old mesh and its crop must be saved before `setGeometry` and the new crop
            // replace them. On the first build there is no old mesh, so nothing fades; a failed
            // build leaves mesh and fade as they were.
            m_previousMesh = builtMesh();
            m_previousUvMatrix = m_uvMatrix;
            setGeometry(renderer, std::move(built));
            m_fadeCount = fadeDraws;
        }
    }

    const std::shared_ptr<zek::camera::Camera> camera = renderer.getCamera();
    const auto depth = layout == 2 ? zek::render::DepthFunction::Less : zek::render::DepthFunction::Always;
    // The two factors multiply: layout 2 without overlay and with `dimming` 0.5 gives 0.9 * 0.5 =
    // 0.45.
    float shade = layout == 2 && overlayAlpha == 0.0f ? 0.9f : 1.0f;
    if (dimming != 0.0f) {
        shade *= 1.0f - dimming;
    }
    zek::render::RenderParam own(param);
    own.setModelMatrix(world);
    own.setBlendMode(zek::render::BlendMode::Alpha);
    own.setTextures(nullptr);
    own.setDepthFunction(depth);
    if (builtMesh() && camera) {
        glm::mat4 projected = world;
        const std::int32_t bone = userMesh->boneIndex();
        // The crop must follow the bone that moves the quad; an index outside the palette falls
        // back to the plain world matrix.
        if (param.bonePalette() != nullptr && bone >= 0
            && static_cast<std::size_t>(bone) < param.bonePaletteSize()) {
            projected = world * param.bonePalette()[bone];
        }
        const glm::vec2 size = userMesh->size();
        const glm::vec2 low { -userMesh->anchor().x * size.x, -userMesh->anchor().y * size.y };
        // Starting from the opposite extremes lets the first corner set both bounds. A rotated
        // quad gives the upright box around its four corners.
        glm::vec2 minimum { std::numeric_limits<float>::max() };
        glm::vec2 maximum { std::numeric_limits<float>::lowest() };
        for (const glm::vec2 corner :
            { low, low + glm::vec2(size.x, 0.0f), low + glm::vec2(0.0f, size.y), low + size }) {
            const glm::vec2 at
                = glm::vec2(camera->project(glm::vec3(projected * glm::vec4(corner, 0.0f, 1.0f))));
            minimum = glm::min(minimum, at);
            maximum = glm::max(maximum, at);
        }
        m_uvMatrix = cropMatrix(minimum, maximum, m_focus);

        // Shares ownership with this object while pointing at its hook base, so the hook cannot
        // outlive its target.
        const auto hook = std::shared_ptr<zek::render::RenderParam::ShaderHook>(
            shared_from_this(), static_cast<zek::render::RenderParam::ShaderHook*>(this));
        own.setShaderHook(hook);
        own.setColor({ shade, shade, shade, 1.0f });
        drawMesh(renderer, builtMesh(), own, m_uvMatrix);
        if (m_previousMesh) {
            // Counts draws, not time. If `fadeDraws` were 4, the old mesh would be drawn with
            // alpha 3/4, 2/4 and 1/4 and dropped on the fourth draw.
            const std::int32_t before = m_fadeCount--;
            if (before == 1 || m_fadeCount < 0) {
                m_previousMesh.reset();
            } else {
                own.setColor({ shade, shade, shade, static_cast<float>(m_fadeCount) / fadeDraws });
                drawMesh(renderer, m_previousMesh, own, m_previousUvMatrix);
            }
        }
        own.setShaderHook(nullptr);
    }

    if (!m_pictureMesh && picture) {
        // The flag must be down again before the next camera build, or that mesh would get the
        // still picture. The mesh is built once and reused while it exists, and a failed build is
        // tried again on the next draw.
        m_flags |= buildingPictureFlag;
        m_pictureMesh = createGeometry(renderer, param);
        m_flags &= ~buildingPictureFlag;
        if (m_pictureMesh) {
            renderer.retain(m_pictureMesh);
        }
    }
    // Comes after the camera picture, with its own program and no hook, so neither the crop nor
    // the shade applies to it.
    if (m_pictureMesh && overlayAlpha != 0.0f) {
        zek::render::RenderParam still(param);
        still.setModelMatrix(world);
        still.setBlendMode(zek::render::BlendMode::Alpha);
        still.setDepthFunction(depth);
        still.setProgramId(pictureProgramId);
        still.setTextures(nullptr);
        still.setShaderHook(nullptr);
        still.setColor({ 1.0f, 1.0f, 1.0f, overlayAlpha });
        m_pictureMesh->render(renderer, still);
    }
}

} // namespace kren::cluster
