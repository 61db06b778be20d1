#pragma once
// The profile window of a player; the own-profile bit selects the layout of the player's own profile.
// Until the window itself is built: it is made on its scene with its level, and opens and closes as
// every feature window does (FeatureWindow.h).

#include "kren/ui/FeatureWindow.h"

#include <cstdint>
#include <memory>

namespace kren::ui {

class Profile : public FeatureWindow {
public:
    using FeatureWindow::FeatureWindow;
    ~Profile() override;

    static std::shared_ptr<Profile> create(const std::shared_ptr<sight::Sight>& scene);

    // Opens the window for the user.
    void open(uint32_t userId);
    // Set or cleared by the caller before `open`.
    void setOwnProfile(bool own) { m_ownProfile = own; }
    bool isOwnProfile() const { return m_ownProfile; }
    uint32_t userId() const { return m_userId; }

private:
    bool m_ownProfile = false;
    uint32_t m_userId = 0;
};

} // namespace kren::ui
