// A scheduler that belongs to a renderable (a model object), which it refers to weakly so that it
// never keeps its owner alive.
#pragma once

#include "engine/scheduler/Scheduler.h"

#include <memory>

namespace zek::render {
class Renderable;
}

namespace zek::model {

class ModelScheduler : public scheduler::Scheduler {
public:
    explicit ModelScheduler(const std::shared_ptr<render::Renderable>& owner);

    std::shared_ptr<render::Renderable> owner() const { return m_owner.lock(); }

private:
    std::weak_ptr<render::Renderable> m_owner;
};

} // namespace zek::model
