#pragma once
// The notice banner: a text that slides in over every scene (the title scene's notices) and is
// suppressed again once its banner has played out to the gone clip.

#include "kren/ui/OverlayBase.h"

namespace zek::cluster {
class ClusterObject;
}

namespace kren::ui {

class NoticeWindow : public OverlayBase {
public:
    using UiLevel = OverlayLevel<NoticeWindow>;

    explicit NoticeWindow(const std::shared_ptr<framework::Context>& context);

    void onLevelLoaded() override;
    void onUpdate(std::shared_ptr<zek::framework::Context> context) override;
    // The text into the banner's first text mesh; the level is drawn again and the banner appears.
    void show(const std::string& text);
    void showText(const std::string& text) override { show(text); }
    using OverlayBase::show;

    const std::shared_ptr<zek::cluster::ClusterObject>& noticeNode() const { return m_notice; }

protected:
    std::shared_ptr<zek::level::Level> makeLevel() override;

private:
    std::shared_ptr<zek::cluster::ClusterObject> m_notice;
};

} // namespace kren::ui
