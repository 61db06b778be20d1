#pragma once
// The screen quad's unit square (0,0)-(1,1) as a four-vertex triangle strip in GL
// buffers of the engine's 36-byte vertex, drawn the way every engine geometry is:
// its material combined with the caller's param, the param applied, matrices set,
// the draw notification, then the draw; buffers and attribute pointers are bound
// only when another geometry was drawn with the program in between.

#include "engine/render/GlApi.h"
#include "engine/render/Material.h"
#include "engine/render/Renderable.h"

#include <memory>

namespace zek::render {

class QuadGeometry : public Renderable {
public:
    // Makes the buffers; the caller hands the geometry to Renderer::retain.
    QuadGeometry(Renderer& renderer, std::shared_ptr<Material> material);
    ~QuadGeometry() override;

    void draw(Renderer& renderer, const RenderParam& param) override;

private:
    void bindAttributes(Renderer& renderer);

    const GlApi* m_gl;
    std::shared_ptr<Material> m_material;
    GLuint m_vertexBuffer = 0;
    GLuint m_indexBuffer = 0;
};

} // namespace zek::render
