#pragma once
// The last blend, cull, depth-function, depth-write and line-width state sent to
// GL, so that requesting the state GL already has makes no call. A mode of 0
// ("unset") or an unknown mode updates the cache without a call, so the next real
// mode is always applied again.

#include "engine/render/GlApi.h"
#include "engine/render/RenderModes.h"

namespace zek::render {

class RenderStateCache {
public:
    explicit RenderStateCache(const GlApi& gl) : m_gl(&gl) { }

    // Blend and culling off, depth NEVER without writes, line width 1, in GL and
    // in the cache.
    void reset();

    void applyBlend(BlendMode mode);
    void applyCull(CullMode mode);
    void applyDepthFunction(DepthFunction function);
    void applyDepthWrite(bool write);
    // Any value differing from the cache (a NaN always does) is remembered; only a
    // width above 0 reaches GL.
    void applyLineWidth(float width);

    bool depthWrite() const { return m_depthWrite; }

private:
    const GlApi* m_gl;
    BlendMode m_blend = BlendMode::Off;
    CullMode m_cull = CullMode::Off;
    DepthFunction m_depthFunction = DepthFunction::Never;
    bool m_depthWrite = false;
    float m_lineWidth = 1.0f;
};

} // namespace zek::render
