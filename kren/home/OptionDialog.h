#pragma once
// The home screen's option dialog: the three sound volumes (music, effects, voices) in eleven steps
// each, the six voice sets, the options web page and the way back to the title screen. Every change
// is stored in the settings at once and heard at once through the context's sound player: the
// category's volume changes, an effects step plays a sample effect, a voices step or a voice set
// plays a sample voice of the chosen set (one at a time).
//
// Threads: the frame thread only.

#include "kren/home/HomeDialog.h"
#include "kren/resource/SoundEffectIds.h"
#include "kren/ui/WindowLayout.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>

namespace kren::event {
class Event;
}
namespace kren::sound {
class SoundObject;
}

namespace kren::home {

class IHomeUi;

class OptionDialog : public HomeDialog {
public:
    static constexpr const char* levelPath = "resource/ui/option/option.tmlvlx";
    static constexpr size_t volumeRows = 3;
    static constexpr size_t steps = 11;
    static constexpr std::array<std::array<uint32_t, steps>, volumeRows> stepNodes = { {
        { 0x23962eaf, 0x54911e39, 0x4d984f83, 0x3a9f7f15, 0x24fbeab6, 0x53fcda20, 0x4af58b9a, 0x3df2bb0c,
            0x2d4da69d, 0x5a4a960b, 0x2b0ac637 },
        { 0x6b9c43fa, 0x1c9b736c, 0x059222d6, 0x72951240, 0x6cf187e3, 0x1bf6b775, 0x02ffe6cf, 0x75f8d659,
            0x6547cbc8, 0x1240fb5e, 0x30c36921 },
        { 0x6dddb35b, 0x1ada83cd, 0x03d3d277, 0x74d4e2e1, 0x6ab07742, 0x1db747d4, 0x04be166e, 0x73b926f8,
            0x63063b69, 0x14010bff, 0x1114bbaf },
    } };
    struct Arrow {
        uint32_t node;
        size_t row;
        int32_t change;
    };
    static constexpr std::array<Arrow, 6> arrows = { { { 0x440ba683, 0, -1 }, { 0x672909cc, 0, 1 },
        { 0x1efab6e4, 1, -1 }, { 0x7ce0a6da, 1, 1 }, { 0x5327110e, 2, -1 }, { 0x5d377454, 2, 1 } } };
    static constexpr std::array<uint32_t, 6> voiceSetNodes
        = { 0x7d804876, 0x648919cc, 0x2e1f55bd, 0x37160407, 0x313c8adb, 0x2835db61 };
    static constexpr uint32_t optionPageButton = 0x26537fa5;
    static constexpr uint32_t titleButton = 0x43d2ba1f;
    static constexpr uint32_t closeButtons[2] = { 0x4309592c, 0x68951110 };
    static constexpr uint32_t stepChosenClip = 0x06d1edaf;
    static constexpr uint32_t stepLeftClip = 0x438beeb4;
    static constexpr uint32_t voiceChosenClip = 0x06e45d07;
    static constexpr uint32_t voiceLeftClip = 0x58ba9ed8;
    static constexpr uint32_t pressedClip = ui::window::pressClip;
    static constexpr uint32_t buttonSound = resource::effect::buttonOrHintOn;
    // The options web page's address in the text table.
    static constexpr uint32_t optionPageText = 0x6bf1352a;

    // The owner is the home UI; it outlives the dialog.
    explicit OptionDialog(IHomeUi* owner);
    ~OptionDialog() override;

    void open();
    void onEvent(std::shared_ptr<zek::event::Event> event) override;

    const std::shared_ptr<zek::cluster::ClusterObject>& selectedVoiceSet() const
    {
        return m_selectedVoiceSet;
    }
    const std::shared_ptr<zek::cluster::ClusterObject>& selectedStep(size_t row) const
    {
        return m_selectedSteps[row];
    }
    const std::shared_ptr<sound::SoundObject>& testVoice() const { return m_testVoice; }
    // The engine's next draw, for tests that check which sample follows.
    void seed(uint32_t value) { m_random.seed(value); }

private:
    void setTexts();
    void showVolumeSteps();
    void onClick(const event::Event& click);
    void selectVolumeStep(uint32_t node, const std::shared_ptr<zek::cluster::ClusterObject>& object);
    void stepVolume(uint32_t node, const std::shared_ptr<zek::cluster::ClusterObject>& object);
    void selectVoiceSet(uint32_t node, const std::shared_ptr<zek::cluster::ClusterObject>& object);
    void playTestVoice();
    int32_t volume(size_t row) const;

    std::shared_ptr<zek::cluster::ClusterObject> m_selectedVoiceSet;
    std::array<std::shared_ptr<zek::cluster::ClusterObject>, volumeRows> m_selectedSteps;
    std::mt19937 m_random;
    std::shared_ptr<sound::SoundObject> m_testVoice;
};

} // namespace kren::home
