// The option dialog of the home screen heard through the context's real sound player on the sound
// library's memory output: the steps and arrows store the volumes and reach the library's categories,
// an effects step plays the sample effect, a voices step and a voice set play a sample voice of the
// chosen set (a new one stops the last), and the stored settings choose what the dialog shows.

#include "HomeFixture.h"

#include "../support/WavFixtures.h"
#include "content/ArchiveWriter.h"
#include "engine/cluster/ClusterObject.h"
#include "kren/framework/Option.h"
#include "kren/home/OptionDialog.h"
#include "kren/sound/SoundObject.h"
#include "kren/sound/SoundPlayer.h"
#include "kren/sound/SoundResource.h"

#include <gtest/gtest.h>

#include <vkmedia/SoundManager.h>
#include <vkmedia/SoundOutputDevice.h>

namespace {

using kren::home::OptionDialog;
using kren::sound::SoundPlayer;
using vk::sound::SoundOutputDevice;

class SoundHomeContext : public krentest::HomeContext {
public:
    using HomeContext::HomeContext;
    std::unique_ptr<SoundPlayer> createSoundPlayer() override
    {
        return std::make_unique<SoundPlayer>(std::static_pointer_cast<kren::framework::Context>(self()));
    }
};

// The effect and voice archives, every clip a short constant tone.
void writeSounds(krentest::UiFixture& ui)
{
    constexpr int rate = SoundOutputDevice::kMemoryRate;
    content::ArchiveWriter voices;
    for (int set = 0; set < SoundPlayer::voiceSets; ++set) {
        for (int kind = 0; kind < SoundPlayer::voiceKinds; ++kind) {
            voices.entry(kren::sound::SoundResource::effectTag, SoundPlayer::voiceKey(set, kind),
                krentest::constantWav(rate, static_cast<std::int16_t>(1000 + set * 100 + kind)));
        }
    }
    content::ArchiveWriter effects;
    effects.entry(kren::sound::SoundResource::effectTag, OptionDialog::buttonSound,
        krentest::constantWav(rate / 10, 3000));
    const auto voiceBytes = voices.build();
    const auto effectBytes = effects.build();
    ASSERT_TRUE(voiceBytes && effectBytes);
    ui.dir.write(SoundPlayer::voiceArchivePath, krentest::bytesOf(*voiceBytes));
    ui.dir.write(SoundPlayer::effectArchivePath, krentest::bytesOf(*effectBytes));
}

class OptionDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SoundOutputDevice::select(SoundOutputDevice::kMemory);
        h = std::make_unique<krentest::HomeScreen>(
            [](krentest::ManualClock clock) { return std::make_shared<SoundHomeContext>(clock); },
            writeSounds);
        ASSERT_NE(h->context->getSoundManager(), nullptr);
        ASSERT_NE(h->context->getSoundManager()->manager(), nullptr);
    }
    void TearDown() override
    {
        if (h && h->context->getSoundManager()) {
            h->context->getSoundManager()->terminate();
        }
        h.reset();
        SoundOutputDevice::select(SoundOutputDevice::kAutomatic);
    }
    void open()
    {
        h->show();
        ASSERT_TRUE(h->ui.settle()); // the archives
        h->home().openOptions();
        dialog = h->home().optionDialog();
        ASSERT_TRUE(dialog && dialog->isOpenBitSet());
    }
    std::shared_ptr<zek::cluster::ClusterObject> node(uint32_t id) { return dialog->findObject(id); }
    float category(vk::sound::SoundCategory which)
    {
        return h->context->getSoundManager()->manager()->getCategoryVolume(which);
    }
    kren::framework::Option& option() { return h->context->getOption(); }

    std::unique_ptr<krentest::HomeScreen> h;
    std::shared_ptr<OptionDialog> dialog;
};

TEST_F(OptionDialogTest, TheDefaultsShowStepFiveInEveryRowAndTheFirstVoiceSet)
{
    open();
    for (size_t row = 0; row < 3; ++row) {
        EXPECT_EQ(dialog->selectedStep(row), node(OptionDialog::stepNodes[row][5])) << row;
        EXPECT_EQ(dialog->selectedStep(row)->currentAnimationId(), OptionDialog::stepChosenClip);
    }
    EXPECT_EQ(dialog->selectedVoiceSet(), node(OptionDialog::voiceSetNodes[0]));
}

TEST_F(OptionDialogTest, StepsAndArrowsStoreTheVolumeAndSetTheLibrarysCategories)
{
    option().volumes[0] = 55;
    open();
    EXPECT_EQ(dialog->selectedStep(0), node(OptionDialog::stepNodes[0][5])) << "55 shows step 5";
    // Step 5 again: nothing.
    h->click(node(OptionDialog::stepNodes[0][5]));
    EXPECT_EQ(option().volumes[0].load(), 55);
    // The right arrow stores 60 and the music category follows.
    h->click(node(OptionDialog::arrows[1].node));
    EXPECT_EQ(option().volumes[0].load(), 60);
    EXPECT_FLOAT_EQ(category(vk::sound::kSoundCategoryMusic), 0.6f);
    EXPECT_EQ(dialog->selectedStep(0), node(OptionDialog::stepNodes[0][6]));
    EXPECT_EQ(node(OptionDialog::stepNodes[0][5])->currentAnimationId(), OptionDialog::stepLeftClip);

    // Effects: step 9 is 90 and plays the sample effect; voices: step 2 is 20 and plays a sample voice.
    h->click(node(OptionDialog::stepNodes[1][9]));
    EXPECT_EQ(option().volumes[1].load(), 90);
    EXPECT_FLOAT_EQ(category(vk::sound::kSoundCategoryEffect), 0.9f);
    EXPECT_FALSE(dialog->testVoice());
    h->click(node(OptionDialog::stepNodes[2][2]));
    EXPECT_EQ(option().volumes[2].load(), 20);
    EXPECT_FLOAT_EQ(category(vk::sound::kSoundCategoryVoice), 0.2f);
    ASSERT_TRUE(dialog->testVoice());
    EXPECT_TRUE(dialog->testVoice()->isActive());

    // The arrows stop at the ends: nothing stored, no clip.
    h->click(node(OptionDialog::stepNodes[0][0]));
    EXPECT_EQ(option().volumes[0].load(), 0);
    const auto left = node(OptionDialog::arrows[0].node);
    const uint32_t clip = left->currentAnimationId();
    h->click(left);
    EXPECT_EQ(option().volumes[0].load(), 0);
    EXPECT_EQ(left->currentAnimationId(), clip);
    h->click(node(OptionDialog::stepNodes[0][10]));
    h->click(node(OptionDialog::arrows[1].node));
    EXPECT_EQ(option().volumes[0].load(), 100);
    EXPECT_FLOAT_EQ(category(vk::sound::kSoundCategoryMusic), 1.0f);
}

TEST_F(OptionDialogTest, AVoiceSetIsStoredAndPlaysASampleOfItsSetAndANewSampleStopsTheLast)
{
    open();
    h->click(node(OptionDialog::voiceSetNodes[3]));
    EXPECT_EQ(option().voiceDir.load(), 3);
    EXPECT_EQ(node(OptionDialog::voiceSetNodes[0])->currentAnimationId(), OptionDialog::voiceLeftClip);
    EXPECT_EQ(node(OptionDialog::voiceSetNodes[3])->currentAnimationId(), OptionDialog::voiceChosenClip);
    const auto first = dialog->testVoice();
    ASSERT_TRUE(first);
    // The chosen set again: its clip again, the same value stored, a new sample.
    h->click(node(OptionDialog::voiceSetNodes[3]));
    EXPECT_EQ(option().voiceDir.load(), 3);
    const auto second = dialog->testVoice();
    ASSERT_TRUE(second);
    EXPECT_NE(first, second);
    EXPECT_TRUE(second->isActive());
    // The first was stopped at once: the library lets it go within a few periods. The device's clock
    // moves at most 20 periods on, however slowly the mixer follows on a loaded machine, so the second
    // is not played to its end meanwhile.
    int periods = 0;
    qvtest::waitFor([&] {
        if (periods < 20) {
            SoundOutputDevice::advanceMemory(441);
            ++periods;
        }
        return !first->isActive();
    });
    EXPECT_FALSE(first->isActive());
    EXPECT_TRUE(second->isActive());
}

TEST_F(OptionDialogTest, AHandEditedVoiceSetOutsideTheSixShowsNoSetChosen)
{
    option().voiceDir = 9;
    open();
    EXPECT_FALSE(dialog->selectedVoiceSet());
    h->click(node(OptionDialog::stepNodes[2][3]));
    EXPECT_TRUE(dialog->testVoice()) << "set 0 stands in for the sample";
}

} // namespace
