#pragma once
// The player level-up dialog of the home screen: shows the level a level-up prior note announces (its
// name, tier frame and reward) and, when its close button is clicked after the opening clip came to
// rest, closes, posts the closing event (the home UI acknowledges the note from it) and asks the home
// scene to reload the user information.
//
// Threads: the frame thread only.

#include "kren/home/HomeDialog.h"
#include "kren/resource/SceneIds.h"
#include "kren/resource/SoundEffectIds.h"

#include <memory>

namespace kren::client {
class Note;
}
namespace kren::event {
class Event;
}

namespace kren::home_v2 {

class HomeUi;

class PlayerLevelUpDialog : public kren::home::HomeDialog {
public:
    static constexpr const char* levelPath = "resource/ui/playerlevelup/playerlevelup.tmlvlx";
    static constexpr uint32_t levelPanel = 0x32b945ca;
    static constexpr uint32_t titleMesh = 0x741549de;
    static constexpr uint32_t secondMesh = 0x7ed1359b;
    static constexpr uint32_t tierFrames[3] = { 0x1388cebb, 0x0a819f01, 0x7d86af97 };
    static constexpr uint32_t rewardPanel = 0x7723ec23;
    static constexpr uint32_t rewardMesh = 0x75851661;
    static constexpr uint32_t closeButton = 0x14ebbf04;
    static constexpr uint32_t restClip = resource::scene::clip::shown;
    static constexpr uint32_t titleText = 0x2ff11ccb;
    static constexpr uint32_t levelSecondText = 0x56bb4038;
    static constexpr uint32_t rewardText = 0x23ed3617;
    static constexpr uint32_t rewardSecondText = 0x5d206a58;
    static constexpr uint32_t openSound = resource::effect::pageTurned;
    static constexpr uint32_t closeSound = resource::effect::dialogNoOrClose;

    // The home UI owns the dialog and outlives it.
    explicit PlayerLevelUpDialog(HomeUi& home);
    ~PlayerLevelUpDialog() override;

    void open(std::shared_ptr<client::Note> note);
    void fill();
    void onEvent(std::shared_ptr<zek::event::Event> event) override;
    void onClick(const event::Event& click);
    void onUpdate(std::shared_ptr<zek::framework::Context> context) override;

    const std::shared_ptr<client::Note>& note() const { return m_note; }
    // The level the note announces: its param, else the own level; 0 without either.
    int32_t shownLevel() const;

private:
    HomeUi& m_home;
    std::shared_ptr<client::Note> m_note;
};

} // namespace kren::home_v2
