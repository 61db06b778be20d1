#include "engine/text/Font.h"

namespace zek::text {

Font::~Font() = default;

} // namespace zek::text
