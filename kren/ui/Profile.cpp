#include "kren/ui/Profile.h"

namespace kren::ui {

Profile::~Profile() = default;

std::shared_ptr<Profile> Profile::create(const std::shared_ptr<sight::Sight>& scene)
{
    return make<Profile>(scene, "resource/ui/profile/profile.tmlvlx");
}

void Profile::open(uint32_t userId)
{
    m_userId = userId;
    showWindow();
}

} // namespace kren::ui
