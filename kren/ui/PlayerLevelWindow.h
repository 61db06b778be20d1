#pragma once
// The player-level window of a player; the scene fills its fixed texts and hands it its scroll list before it
// opens. Until the window itself is built: it is made on its scene with its level, and opens and closes as
// every feature window does (FeatureWindow.h).

#include "kren/ui/FeatureWindow.h"

#include <cstdint>
#include <memory>

namespace kren::client {
class UserInfo;
}
namespace kren::cluster {
class ScrollMeshObject;
}

namespace kren::ui {

class PlayerLevelWindow : public FeatureWindow {
public:
    using FeatureWindow::FeatureWindow;
    ~PlayerLevelWindow() override;

    static std::shared_ptr<PlayerLevelWindow> create(const std::shared_ptr<sight::Sight>& scene);

    void open() { showWindow(); }
    void setUser(std::shared_ptr<client::UserInfo> user) { m_user = std::move(user); }
    const std::shared_ptr<client::UserInfo>& user() const { return m_user; }
    // Drops the rows of the previous opening.
    void clearList() { m_list.reset(); }
    void setScrollList(std::shared_ptr<cluster::ScrollMeshObject> list) { m_list = std::move(list); }
    const std::shared_ptr<cluster::ScrollMeshObject>& scrollList() const { return m_list; }

private:
    std::shared_ptr<client::UserInfo> m_user;
    std::shared_ptr<cluster::ScrollMeshObject> m_list;
};

} // namespace kren::ui
