#pragma once
// A portrait rectangle showing camera pictures: finished frames arrive from the
// capture thread (`setFrame`), become a texture and a quad on the next draw, are
// cropped in the shader to the rectangle's on-screen shape around a focus point
// (the "u_uvMatrix" uniform, set as this object's shader hook) and cross-fade from
// the previous frame over five draws. A still picture can lie over the camera
// picture with an alpha.
//
// Threads: `setFrame` on the capture thread and `clearFrame` on the frame thread
// take only `frameMutex`, which guards the pending frame, its focus, the invalidation
// and the cleared flag; `picture`, `dimming` and `overlayAlpha` are set on the frame
// thread; the upload, the mesh builds and the draws run on the window thread, which
// the canvas mutex keeps apart from the frame thread.

#include "engine/model/UserMeshObject.h"
#include "engine/render/RenderParam.h"

#include <cstdint>
#include <glm/mat3x3.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <memory>
#include <mutex>

namespace zek::render {
class Bitmap;
class Image;
} // namespace zek::render

namespace kren::cluster {

class CaptureMeshObject : public zek::model::UserMeshObject, public zek::render::RenderParam::ShaderHook {
public:
    static constexpr std::uint32_t clearedFlag = 1u << 0;
    static constexpr std::uint32_t buildingPictureFlag = 1u << 1;
    // Draws of the cross-fade, counted down from this.
    static constexpr std::int32_t fadeDraws = 6;
    // The program of the still picture.
    static constexpr std::uint32_t pictureProgramId = 0x312f2009;

    CaptureMeshObject(
        const std::shared_ptr<zek::model::ModelObject>& owner, std::shared_ptr<zek::model::Mesh> mesh);
    ~CaptureMeshObject() override;

    // Any thread: the frame (replacing one not yet taken) and a point of it in pixels; the next draw
    // rebuilds the mesh with it.
    void setFrame(std::shared_ptr<zek::render::Bitmap> frame, glm::ivec2 focusPoint);
    // Any thread: drops the pending frame; the next draw drops the shown ones.
    void clearFrame();

    void draw(zek::render::Renderer& renderer, const zek::render::RenderParam& param) override;
    // The still picture while it is being built; otherwise the pending frame taken out of the slot
    // and uploaded; none without one.
    std::shared_ptr<zek::render::Texture> createTexture(zek::render::Renderer& renderer) override;
    // One quad of the rectangle, bone 0 weight 1, as a triangle strip in a plain mesh.
    std::shared_ptr<zek::model::Mesh> createGeometry(
        zek::render::Renderer& renderer, const zek::render::RenderParam& param) override;
    // Sets "u_uvMatrix" of the program being drawn.
    void apply(zek::render::Renderer& renderer, zek::render::ShaderProgram& program,
        zek::render::Renderable& renderable, const zek::render::RenderParam& param) override;

    const glm::mat3& uvMatrix() const { return m_uvMatrix; }
    const glm::vec2& focus() const { return m_focus; }
    std::int32_t fadeCount() const { return m_fadeCount; }
    const std::shared_ptr<zek::model::Mesh>& previousMesh() const { return m_previousMesh; }
    const std::shared_ptr<zek::model::Mesh>& pictureMesh() const { return m_pictureMesh; }

    // Frame thread: the still picture (its mesh is made once), the dimming of the camera picture
    // (its colour times 1 - dimming) and the alpha of the still picture over it.
    std::shared_ptr<zek::render::Image> picture;
    float dimming = 0.0f;
    float overlayAlpha = 0.0f;

private:
    // The battle layout of the game context owning the mesh; 0 without one.
    int battleLayout() const;
    void drawMesh(zek::render::Renderer& renderer, const std::shared_ptr<zek::model::Mesh>& mesh,
        const zek::render::RenderParam& param, const glm::mat3& uvMatrix);

    std::mutex m_frameMutex;
    std::shared_ptr<zek::render::Bitmap> m_pendingFrame; // guarded by m_frameMutex
    glm::ivec2 m_pendingFocus { 0 }; // guarded by m_frameMutex
    std::uint32_t m_flags = 0; // cleared: guarded by m_frameMutex; building: window thread
    // A frame was handed over since the last draw; guarded by m_frameMutex. The draw turns it
    // into the engine's invalidation on the window thread, which alone touches the engine's flags.
    bool m_frameArrived = false;

    glm::vec2 m_focus { 0.5f };
    glm::mat3 m_uvMatrix { 1.0f };
    glm::mat3 m_previousUvMatrix { 1.0f };
    // What the hook sets during the draw in progress.
    glm::mat3 m_hookMatrix { 1.0f };
    std::shared_ptr<zek::model::Mesh> m_previousMesh;
    std::int32_t m_fadeCount = 0;
    std::shared_ptr<zek::model::Mesh> m_pictureMesh;
};

} // namespace kren::cluster
