#pragma once
// The renderer a plain text manager uses: the window toolkit's, which lives in
// the platform layer. This layer only declares it; engine/platform/wx defines
// it, so the text layer never includes the toolkit.

#include <memory>

namespace zek::text {

class TextManager;
class TextRenderer;

// A new toolkit text renderer bound to `manager`.
std::shared_ptr<TextRenderer> createDefaultTextRenderer(TextManager* manager);

} // namespace zek::text
