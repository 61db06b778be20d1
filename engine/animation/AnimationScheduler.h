// The scheduler a model object makes for its animations; it adds nothing to ModelScheduler.
#pragma once

#include "engine/model/ModelScheduler.h"

namespace zek::animation {

class AnimationScheduler : public model::ModelScheduler {
public:
    using model::ModelScheduler::ModelScheduler;
};

} // namespace zek::animation
