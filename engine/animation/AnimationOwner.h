// What the animation manager needs of the object that owns it (a model object): a way to blend a
// layer's pose into the object's own skeleton.
#pragma once

namespace zek::model {
class Skeleton;
}

namespace zek::animation {

class AnimationOwner {
public:
    virtual ~AnimationOwner() = default;
    // Blends the skeleton into the owner's own with the weight (1 = take the pose whole).
    virtual void updateAnimation(const model::Skeleton& skeleton, float weight) = 0;
};

} // namespace zek::animation
