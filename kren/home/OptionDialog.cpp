// The option dialog: the volume steps and arrows, the voice sets with their sample voice, the two
// buttons and the close buttons.
// Threads: the frame thread only.

#include "kren/home/OptionDialog.h"

#include "engine/cluster/ClusterObject.h"
#include "engine/level/LevelCluster.h"
#include "kren/event/Event.h"
#include "kren/event/OpenUrlEvent.h"
#include "kren/framework/Context.h"
#include "kren/framework/Option.h"
#include "kren/home/IHomeUi.h"
#include "kren/platform/WebView.h"
#include "kren/sight/Sight.h"
#include "kren/sound/SoundObject.h"
#include "kren/sound/SoundPlayer.h"

#include <algorithm>

namespace kren::home {

namespace {

constexpr uint32_t headerFirstText = 0x6c8ea3fe;
constexpr uint32_t headerSecondText = 0x0381b328;
// Each pair is a node of the level first and the id of its text second, as `setTexts` unpacks
// them.
constexpr std::array<std::pair<uint32_t, uint32_t>, 11> labels
    = { { { 0x13ccab85, 0x39e9cf77 }, { 0x4040ae6e, 0x3da64c21 }, { 0x005278af, 0x204383ae },
        { 0x7d804876, 0x37486985 }, { 0x648919cc, 0x2e41383f }, { 0x2e1f55bd, 0x5de73d55 },
        { 0x37160407, 0x44ee6cef }, { 0x313c8adb, 0x64f269ad }, { 0x2835db61, 0x7dfb3817 },
        { 0x43d2ba1f, 0x7a7d882c }, { 0x26537fa5, 0x69e43521 } } };
constexpr int32_t effectsRow = 1;
constexpr int32_t voicesRow = 2;

// Maps a volume to one of 11 steps, rounding down: 57 gives step 5 and 100 gives step 10. The
// clamp keeps a volume such as 130 or -30 from indexing outside a row of step nodes.
int32_t stepOf(int32_t volume)
{
    return std::clamp(volume / 10, 0, 10);
}

} // namespace

OptionDialog::OptionDialog(IHomeUi* owner)
    : HomeDialog(owner)
    , m_random(std::random_device {}())
{
}

OptionDialog::~OptionDialog() = default;

void OptionDialog::open()
{
    setOpenBit(true);
    layout();
    zek::level::LevelNode::open();
    setTexts();
    showVolumeSteps();
    const auto context = getContext();
    const int32_t voiceSet = context ? context->getOption().voiceDir.load() : 0;
    // Forgets the choice of an earlier opening, so that a set without a node leaves nothing
    // chosen.
    m_selectedVoiceSet.reset();
    // A hand-edited set outside 0 to 5 shows no set as chosen.
    if (voiceSet >= 0 && voiceSet < static_cast<int32_t>(voiceSetNodes.size())) {
        if (const auto node = findObject(voiceSetNodes[static_cast<size_t>(voiceSet)])) {
            node->playAnimation(stepChosenClip);
            m_selectedVoiceSet = node;
        }
    }
}

void OptionDialog::setTexts()
{
    setTitleAndHeader(headerFirstText, headerSecondText);
    for (const auto& [node, text] : labels) {
        if (const auto object = findObject(node)) {
            object->setText(getText(text), 0);
        }
    }
}

// Asks the sound player first and falls back to the stored option when there is none; without a
// context the volume is 0. `row` must be below `volumeRows`.
int32_t OptionDialog::volume(size_t row) const
{
    const auto context = getContext();
    const auto* player = context ? context->getSoundManager() : nullptr;
    if (player) {
        return player->getVolumeSetting(static_cast<int>(row));
    }
    return context ? context->getOption().volumes[row].load() : 0;
}

void OptionDialog::showVolumeSteps()
{
    for (size_t row = 0; row < volumeRows; ++row) {
        const size_t step = static_cast<size_t>(stepOf(volume(row)));
        if (const auto node = findObject(stepNodes[row][step])) {
            node->playAnimation(stepChosenClip);
            // The shown step is remembered so that `selectVolumeStep` can play the leaving clip on
            // it and recognise a click on the step already chosen.
            m_selectedSteps[row] = node;
        }
    }
}

void OptionDialog::onEvent(std::shared_ptr<zek::event::Event> event)
{
    const auto [keep, generic] = passToNodes(event);
    if (generic && generic->kind == event::Event::click) {
        onClick(*generic);
    }
}

void OptionDialog::onClick(const event::Event& click)
{
    const auto object = std::dynamic_pointer_cast<zek::cluster::ClusterObject>(click.node);
    if (!object) {
        return;
    }
    // The close buttons are told by the object's own id. The controls below are told by the id of
    // the level node that holds the object, which is what the tables of steps, arrows and voice
    // sets contain.
    if (object->getId() == closeButtons[0] || object->getId() == closeButtons[1]) {
        closeAfterPress(object);
        return;
    }
    const auto cluster = findLevelClusterOf(object);
    if (!cluster) {
        return;
    }
    const uint32_t node = cluster->nodeId();
    for (const auto& row : stepNodes) {
        if (std::find(row.begin(), row.end(), node) != row.end()) {
            selectVolumeStep(node, object);
            return;
        }
    }
    if (std::any_of(
            arrows.begin(), arrows.end(), [node](const Arrow& arrow) { return arrow.node == node; })) {
        stepVolume(node, object);
        return;
    }
    if (std::find(voiceSetNodes.begin(), voiceSetNodes.end(), node) != voiceSetNodes.end()) {
        selectVoiceSet(node, object);
        return;
    }
    if (node == optionPageButton) {
        playSound(buttonSound);
        object->playAnimation(pressedClip);
        if (const auto scene = m_owner->getSight()) {
            // This action waits for the press clip to end instead of using `afterPressDelay`, so
            // it has to hold the dialog weakly by itself. A plain `this` could outlive the dialog
            // while the clip plays.
            std::weak_ptr<OptionDialog> weak = std::static_pointer_cast<OptionDialog>(shared_from_this());
            scene->blockingTimers().addAfterAnimation(object, [weak] {
                const auto dialog = weak.lock();
                const auto context = dialog ? dialog->getContext() : nullptr;
                if (context) {
                    context->dispatchEvent(framework::Context::makeOpenUrlEvent(
                        std::make_shared<platform::WebView::Param>(dialog->getText(optionPageText))));
                }
            });
        }
    } else if (node == titleButton) {
        playSound(buttonSound);
        object->playAnimation(pressedClip);
        // Capturing `this` is fine here because `afterPressDelay` runs the action only while it
        // holds the dialog.
        afterPressDelay([this] {
            if (const auto context = getContext()) {
                context->jumpToTitle(false);
            }
        });
    }
}

// Serves both a direct click on a step and the arrows, which pass the step's object and not their
// own. The node's row is found first, and its index there is the step.
void OptionDialog::selectVolumeStep(uint32_t node, const std::shared_ptr<zek::cluster::ClusterObject>& object)
{
    for (size_t row = 0; row < volumeRows; ++row) {
        const auto found = std::find(stepNodes[row].begin(), stepNodes[row].end(), node);
        if (found == stepNodes[row].end()) {
            continue;
        }
        // A click on the chosen step changes nothing, so a volume of 47, shown as step 4, stays 47
        // when step 4 is clicked.
        if (object == m_selectedSteps[row]) {
            return;
        }
        const int32_t step = static_cast<int32_t>(found - stepNodes[row].begin());
        if (m_selectedSteps[row]) {
            m_selectedSteps[row]->playAnimation(stepLeftClip);
        }
        object->playAnimation(stepChosenClip);
        m_selectedSteps[row] = object;
        const auto context = getContext();
        auto* player = context ? context->getSoundManager() : nullptr;
        if (!player) {
            return;
        }
        // The volume is set before the sample plays, so the player hears the new level. Step 7
        // sets 70. The effects row answers with the button sound and the voices row with a voice;
        // the remaining rows stay without a sample.
        player->setVolumeSetting(static_cast<int>(row), 10 * step);
        if (static_cast<int32_t>(row) == effectsRow) {
            player->playSe(buttonSound, 1.0f);
        } else if (static_cast<int32_t>(row) == voicesRow) {
            playTestVoice();
        }
        return;
    }
}

void OptionDialog::stepVolume(uint32_t node, const std::shared_ptr<zek::cluster::ClusterObject>& object)
{
    const auto arrow
        = std::find_if(arrows.begin(), arrows.end(), [node](const Arrow& a) { return a.node == node; });
    if (arrow == arrows.end()) {
        return;
    }
    const int32_t current = volume(arrow->row) / 10;
    // An arrow moves from the rounded-down step: at volume 47 with a change of -1, current is 4
    // and next is 3, so the volume becomes 30.
    const int32_t next = std::clamp(std::clamp(current, 0, 10) + arrow->change, 0, 10);
    // At the end of the range the clamp gives back the current step, as with 100 and a change of
    // +1, and the arrow does nothing, not even its press clip.
    if (next == current) {
        return;
    }
    const uint32_t target = stepNodes[arrow->row][static_cast<size_t>(next)];
    const auto step = findObject(target);
    if (!step) {
        return;
    }
    object->playAnimation(pressedClip);
    selectVolumeStep(target, step);
}

void OptionDialog::selectVoiceSet(uint32_t node, const std::shared_ptr<zek::cluster::ClusterObject>& object)
{
    const auto found = std::find(voiceSetNodes.begin(), voiceSetNodes.end(), node);
    if (found == voiceSetNodes.end()) {
        return;
    }
    // Choosing the same set again skips the leaving clip but still goes on, so repeated clicks let
    // the player hear more samples of it.
    if (m_selectedVoiceSet && m_selectedVoiceSet != object) {
        m_selectedVoiceSet->playAnimation(voiceLeftClip);
    }
    object->playAnimation(voiceChosenClip);
    m_selectedVoiceSet = object;
    if (const auto context = getContext()) {
        // The index in the node table is the set's number. It has to be stored before
        // `playTestVoice`, which reads the set back from the option.
        context->getOption().voiceDir = static_cast<int>(found - voiceSetNodes.begin());
        context->getOption().markDirty();
    }
    playTestVoice();
}

void OptionDialog::playTestVoice()
{
    // Stops the sample still playing, so quick clicks don't pile voices on top of each other.
    if (m_testVoice) {
        m_testVoice->stop(0.0f);
    }
    const auto context = getContext();
    auto* player = context ? context->getSoundManager() : nullptr;
    int32_t set = context ? context->getOption().voiceDir.load() : 0;
    // The stored set may lie outside the table when a volume change leads here without a set
    // having been chosen; set 0 then stands in.
    if (set < 0 || set >= static_cast<int32_t>(voiceSetNodes.size())) {
        set = 0;
    }
    // The low three bits give a kind from 0 to 7: a draw of 29 gives 5.
    const int kind = static_cast<int>(m_random() & 7u);
    if (!player) {
        return;
    }
    const auto clip = player->voiceTable(set, kind);
    // With an empty clip the pointer is cleared, so the next call has no finished voice to stop.
    m_testVoice = clip.empty() ? nullptr : player->playVoiceData(clip.data(), clip.size());
}

} // namespace kren::home
