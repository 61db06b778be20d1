#pragma once
// The depth attachment of a render target: a colour buffer of the depth format.

#include "engine/render/ColorBuffer.h"

namespace zek::render {

class DepthBuffer : public ColorBuffer {
public:
    DepthBuffer() : ColorBuffer(Image::Depth) { }

    void attachDepth(Renderer& renderer);
};

} // namespace zek::render
