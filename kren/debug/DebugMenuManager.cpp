#include "kren/debug/DebugMenuManager.h"

namespace kren::debug {

std::shared_ptr<DebugMenuManager> DebugMenuManager::create(const std::shared_ptr<sight::Sight>& scene)
{
    return std::make_shared<DebugMenuManager>(scene);
}

DebugMenuManager::DebugMenuManager(std::weak_ptr<sight::Sight> scene)
    : m_scene(std::move(scene))
{
}

void DebugMenuManager::closeAll()
{
    // No page is built yet, so the stack is empty.
}

} // namespace kren::debug
