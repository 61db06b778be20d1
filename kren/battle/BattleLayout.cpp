/*
 * Loads the atomic setting afresh on each call, so a changed layout is seen at once.
 */
#include "kren/battle/BattleLayout.h"

#include "kren/framework/Context.h"
#include "kren/framework/Option.h"

namespace kren::battle {

std::int32_t battleLayout(framework::Context* context)
{
    return context != nullptr ? context->getOption().battleLayout.load() : 0;
}

} // namespace kren::battle
