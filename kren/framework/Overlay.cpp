/*
 * Supplies empty bodies for the overlay steps, so a derived overlay overrides just those it reacts
 * to.
 */
#include "kren/framework/Overlay.h"

namespace kren::framework {

Overlay::~Overlay() = default;

void Overlay::loadLevel()
{
}

void Overlay::onLevelLoaded()
{
}

void Overlay::hold()
{
}

void Overlay::release()
{
}

void Overlay::settle()
{
}

void Overlay::show(bool)
{
}

void Overlay::hide(bool)
{
}

void Overlay::showText(const std::string&)
{
}

} // namespace kren::framework
