/*
 * Gives each step an empty body, so a subclass may override any subset.
 */
#include "kren/framework/MovieLayer.h"

namespace kren::framework {

MovieLayer::~MovieLayer() = default;

void MovieLayer::update()
{
}

void MovieLayer::renderStep()
{
}

void MovieLayer::shutdown()
{
}

} // namespace kren::framework
