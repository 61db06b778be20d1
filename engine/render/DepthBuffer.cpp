/*
 * Attaches mip level 0 as the depth of whichever framebuffer is bound when the call is made.
 */
#include "engine/render/DepthBuffer.h"

#include "engine/render/Renderer.h"

namespace zek::render {

void DepthBuffer::attachDepth(Renderer& renderer)
{
    if (renderer.isReady()) {
        renderer.gl().framebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, imageName(), 0);
    }
}

} // namespace zek::render
