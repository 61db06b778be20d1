/*
 * Ties a scheduler to its owner weakly; owner() gives null once the owner is gone.
 */
#include "engine/model/ModelScheduler.h"

#include "engine/render/Renderable.h"

namespace zek::model {

ModelScheduler::ModelScheduler(const std::shared_ptr<render::Renderable>& owner)
    : m_owner(owner)
{
}

} // namespace zek::model
