#include "engine/event/Event.h"

namespace zek::event {

// Out of line so the type information lives in one translation unit.
Event::~Event() = default;

} // namespace zek::event
