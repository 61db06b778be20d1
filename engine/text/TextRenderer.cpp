/*
 * Base part of a renderer, which just keeps the manager pointer it is given.
 */
#include "engine/text/TextRenderer.h"

namespace zek::text {

TextRenderer::TextRenderer(TextManager* manager)
    : m_manager(manager)
{
}

TextRenderer::~TextRenderer() = default;

} // namespace zek::text
