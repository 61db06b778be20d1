#include "engine/text/TextManager.h"

namespace zek::text {

TextManager::~TextManager() = default;

} // namespace zek::text
