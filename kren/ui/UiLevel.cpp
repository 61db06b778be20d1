/*
 * Links a UI level to its manager and, through it, to the game context. The manager is held
 * weakly, so a level does not keep it alive. Texts and sounds go through `getContext`, and without
 * a context they come out empty or silent.
 */
#include "kren/ui/UiLevel.h"

#include "engine/cluster/ClusterObject.h"
#include "kren/framework/Context.h"
#include "kren/sound/SoundPlayer.h"
#include "kren/ui/UiManager.h"

namespace kren::ui {

namespace {

// Needed because the base class is constructed before `m_manager` is set; a null manager gives a
// null context.
std::shared_ptr<zek::framework::Context> contextOf(const std::shared_ptr<UiManager>& manager)
{
    return manager ? manager->getContext() : nullptr;
}

} // namespace

UiLevel::UiLevel(const std::shared_ptr<UiManager>& manager)
    : zek::level::Level(contextOf(manager))
    , m_manager(manager)
{
}

UiLevel::~UiLevel() = default;

std::shared_ptr<zek::level::LevelNode> UiLevel::createNode(std::uint32_t typeId, std::uint32_t nodeId)
{
    if (typeId == levelType) {
        return adoptNested(std::make_shared<UiLevel>(m_manager.lock()));
    }
    return zek::level::Level::createNode(typeId, nodeId);
}

std::shared_ptr<zek::cluster::ClusterManager> UiLevel::getClusterManager()
{
    return m_manager.lock();
}

std::shared_ptr<framework::Context> UiLevel::getContext() const
{
    // The cast gives null when the engine's context is not the game's, so callers test the result.
    return std::dynamic_pointer_cast<framework::Context>(zek::level::Level::getContext());
}

std::string UiLevel::getText(uint32_t textId) const
{
    const auto context = getContext();
    return context ? context->getText(textId) : std::string();
}

void UiLevel::playSound(uint32_t soundId) const
{
    if (const auto context = getContext()) {
        if (sound::SoundPlayer* player = context->getSoundManager()) {
            player->playSe(soundId, 1.0f);
        }
    }
}

void UiLevel::setObjectsVisible(bool visible)
{
    forEachClusterObject([visible](const std::shared_ptr<zek::cluster::ClusterObject>& object) {
        if (object) {
            object->setVisible(visible);
        }
    });
}

} // namespace kren::ui
