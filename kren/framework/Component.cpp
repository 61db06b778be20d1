#include "kren/framework/Component.h"

#include "kren/framework/Context.h"
#include "kren/sight/Sight.h"

namespace kren::framework {

std::shared_ptr<Context> SightLink::getContext() const
{
    // The lock keeps the scene alive during the call; a scene already gone yields a null context.
    const std::shared_ptr<sight::Sight> sight = m_sight.lock();
    return sight ? sight->getContext() : nullptr;
}

} // namespace kren::framework
