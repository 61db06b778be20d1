#pragma once
// The table layout setting (BATTLE_LAYOUT) that every part of the table reads (2 is the wide
// layout). A free function of its own so that the parts below the sight need not include it.
//
// Any thread: the setting is an atomic.

#include <cstdint>

namespace kren::framework {
class Context;
}

namespace kren::battle {

// The table layout setting of a context; 0 without one.
std::int32_t battleLayout(framework::Context* context);

} // namespace kren::battle
