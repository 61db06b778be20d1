/*
 * Keeps the stack of open debug menu pages for one scene and toggles the menu when the right
 * button is held long enough. Input starts or cancels a countdown, and the frame call runs it down
 * and toggles at its end. Opening adds a page to the scene and the stack and lets the builder fill
 * it; closing works from the top of the stack down. Managers should come from create(), which
 * loads the cluster and sets the builder.
 */
#include "kren/debug/DebugMenuManager.h"

#include "engine/event/InputEvent.h"
#include "kren/debug/DebugMenu.h"
#include "kren/framework/Context.h"
#include "kren/sight/Sight.h"
#include "kren/ui/UiManager.h"

#include <algorithm>

namespace kren::debug {

namespace {

constexpr uint32_t hideUiBit = 1u << 0;
constexpr uint32_t hide3dBit = 1u << 1;

} // namespace

std::shared_ptr<DebugMenuManager> DebugMenuManager::create(const std::shared_ptr<sight::Sight>& scene)
{
    auto manager = std::make_shared<DebugMenuManager>(scene);
    if (scene && scene->getUiManager()) {
        scene->getUiManager()->loadCluster(clusterPath);
    }
    // The builder needs a pointer to a manager already held by a shared_ptr, so it cannot be made
    // in the constructor.
    manager->m_builder = std::make_unique<DebugMenuBuilder>(manager);
    return manager;
}

DebugMenuManager::DebugMenuManager(std::weak_ptr<sight::Sight> scene)
    : m_scene(std::move(scene))
{
}

DebugMenuManager::~DebugMenuManager() = default;

std::shared_ptr<DebugMenu> DebugMenuManager::open(MenuId number)
{
    const auto owner = scene();
    auto page = std::make_shared<DebugMenu>(owner);
    if (owner) {
        owner->addChild(page);
    }
    m_pages.push_back(page);
    page->addBackground();
    const auto depth = static_cast<float>(m_pages.size());
    if (depth > 1.0f) {
        // The offset must be set before the lines are built, as a line is placed once, when it is
        // made. The background is already in place and does not shift. The third page gets (20,
        // -20), so its first line stands at (30, 670).
        page->setOffset(10.0f * (depth - 1.0f), -10.0f * (depth - 1.0f));
    }
    if (m_builder) {
        m_builder->buildDebugMenu(page, number);
    }
    return page;
}

bool DebugMenuManager::closeTo(const std::shared_ptr<DebugMenu>& page)
{
    if (m_pages.empty()) {
        return false;
    }
    // A page that is not on the stack, null included, counts as closed and leaves the stack alone.
    // With A, B and C open, closing B closes C, then B, and keeps A.
    if (std::find(m_pages.begin(), m_pages.end(), page) == m_pages.end()) {
        return true;
    }
    while (!m_pages.empty()) {
        const std::shared_ptr<DebugMenu> top = m_pages.back();
        top->close();
        m_pages.pop_back();
        if (top == page) {
            break;
        }
    }
    return true;
}

void DebugMenuManager::closeAll()
{
    if (!m_pages.empty()) {
        closeTo(m_pages.front());
    }
}

void DebugMenuManager::toggle()
{
    const auto owner = scene();
    if (const auto context = owner ? owner->getContext() : nullptr) {
        // This happens on opening and closing alike, so the menu does not open under a hidden UI.
        // Other bits stay: 0x43 becomes 0x40.
        context->setHideFlags(context->hideFlags() & ~(hideUiBit | hide3dBit));
    }
    if (m_pages.empty()) {
        open(0);
    } else {
        closeAll();
    }
}

void DebugMenuManager::onInput(const zek::event::InputEvent& input)
{
    using zek::event::InputEvent;
    if (input.type == InputEvent::Down && (input.buttons & InputEvent::Right) != 0) {
        m_holdRemaining = holdSeconds;
        m_holdRate = 1.0;
    } else if (input.type == InputEvent::Up) {
        m_holdRemaining = 0.0;
        m_holdRate = 1.0;
    } else if (input.type == InputEvent::Move
        && input.dx * input.dx + input.dy * input.dy > holdMoveLimitSquared) {
        m_holdRemaining = 0.0;
        m_holdRate = 1.0;
    }
}

void DebugMenuManager::onFrame(double seconds)
{
    if (m_holdRemaining == 0.0) {
        return;
    }
    m_holdRemaining -= m_holdRate * seconds;
    if (m_holdRemaining <= 0.0) {
        // Exactly 0 means that no hold is running, which the test at the top relies on. The reset
        // comes before toggle(), so one hold toggles the menu once.
        m_holdRemaining = 0.0;
        m_holdRate = 1.0;
        toggle();
    }
}

} // namespace kren::debug
