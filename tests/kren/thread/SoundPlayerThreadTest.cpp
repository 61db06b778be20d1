// The sound player over the real sound library on its memory output, which the test plays period by
// period and reads back: effects from an archive built with the content writers, music, voices and
// the volume settings. The archives load through the context's real resource loader.

#include "kren/sound/SoundPlayer.h"

#include "../../zek/support/NullGl.h"
#include "../support/TestContext.h"
#include "../support/WavFixtures.h"
#include "TempDir.h"
#include "WaitFor.h"
#include "content/ArchiveWriter.h"
#include "content/WavWriter.h"
#include "engine/file/FileManager.h"
#include "engine/render/GlApi.h"
#include "engine/render/RenderParam.h"
#include "engine/render/Renderer.h"
#include "engine/resource/ResourceManager.h"
#include "kren/sound/SoundObject.h"
#include "kren/sound/SoundResource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vkmedia/SoundManager.h>
#include <vkmedia/SoundObject.h>
#include <vkmedia/SoundOutputDevice.h>
#include <vkmedia/SoundStatus.h>

namespace {

using krentest::bytesOf;
using krentest::constantWav;

using kren::sound::PlayRequest;
using kren::sound::SoundPlayer;
using vk::sound::SoundOutputDevice;

constexpr int rate = SoundOutputDevice::kMemoryRate;

// What the library's mixer makes of a constant sample at pan 0: its output stage halves the value
// after the gain chain (master 1 x category x object) is applied.
std::int16_t heardValue(std::int16_t value, float categoryVolume, float objectVolume)
{
    const float gain = categoryVolume * objectVolume;
    return static_cast<std::int16_t>(static_cast<std::int16_t>(std::trunc(gain * value)) * 0.5f);
}

// Each clip of the voice table is a tenth of a second and a different length.
int voiceFrames(int set, int kind)
{
    return rate / 10 + set * 8 + kind;
}

constexpr std::uint32_t quietEffect = 1954035886;
constexpr std::uint32_t loudEffect = 105255555;
constexpr std::uint32_t otherTagEffect = 1930820791;
constexpr std::uint32_t missingEffect = 443963778;

class SoundPlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SoundOutputDevice::select(SoundOutputDevice::kMemory);
        auto se = content::ArchiveWriter()
                      .entry(kren::sound::SoundResource::effectTag, quietEffect, constantWav(8000, 8000))
                      .entry(kren::sound::SoundResource::effectTag, loudEffect, constantWav(8000, 16000))
                      // An entry of another kind under an effect's id is no effect.
                      .entry(0x12345678, otherTagEffect, constantWav(100, 1000))
                      // The archive's own lookup would let key 0 answer for any id.
                      .entry(kren::sound::SoundResource::effectTag, 0, constantWav(100, 1200))
                      .build();
        ASSERT_TRUE(se);
        dir.write(SoundPlayer::effectArchivePath, bytesOf(*se));
        content::ArchiveWriter voices;
        for (int set = 0; set < SoundPlayer::voiceSets; ++set) {
            for (int kind = 0; kind < SoundPlayer::voiceKinds; ++kind) {
                voices.entry(kren::sound::SoundResource::effectTag, SoundPlayer::voiceKey(set, kind),
                    constantWav(voiceFrames(set, kind), 3000));
            }
        }
        auto voiceBytes = voices.build();
        ASSERT_TRUE(voiceBytes);
        dir.write(SoundPlayer::voiceArchivePath, bytesOf(*voiceBytes));
        dir.write("resource/sound/bgm/a.wav", bytesOf(constantWav(5 * rate, 16000)));
        dir.write("resource/sound/bgm/b.wav", bytesOf(constantWav(5 * rate, 12000)));
        dir.write("voice/call.wav", bytesOf(constantWav(rate, 6000)));

        context = std::make_shared<krentest::TestContext>();
        // The data root ends with its separator, as the application sets it.
        context->getFileManager().setRootDirectory(dir.str() + "/");
        renderer = std::make_unique<zek::render::Renderer>(context, zektest::nullGl());
    }

    void TearDown() override
    {
        if (player) {
            player->terminate();
            EXPECT_EQ(vk::sound::SoundManager::getInstance(), nullptr);
        }
        player.reset();
        renderer.reset();
        context.reset();
        SoundOutputDevice::select(SoundOutputDevice::kAutomatic);
    }

    void makePlayer()
    {
        player = std::make_unique<SoundPlayer>(context);
        ASSERT_NE(player->manager(), nullptr);
    }

    // Runs the resource manager's update and render steps until every request has arrived.
    bool loadResources()
    {
        zek::resource::ResourceManager& resources = context->getResourceManager();
        zek::render::RenderParam param;
        return qvtest::waitFor([&] {
            resources.onUpdate(context);
            resources.draw(*renderer, param);
            return resources.isIdle();
        });
    }

    // Plays the memory device a period at a time, keeping what it played, until `done` holds or the
    // deadline passes.
    bool playUntil(const std::function<bool()>& done)
    {
        std::vector<std::int16_t> buffer(4096);
        return qvtest::waitFor([&] {
            SoundOutputDevice::advanceMemory(441);
            for (int n; (n = SoundOutputDevice::readMemory(buffer.data(), 4096)) > 0;) {
                heard.insert(heard.end(), buffer.begin(), buffer.begin() + n);
            }
            return done();
        });
    }

    bool hears(std::int16_t value)
    {
        heard.clear();
        return playUntil([&] { return std::find(heard.begin(), heard.end(), value) != heard.end(); });
    }

    // Plays on until `sound` has ended and what it left in the output's buffers has come out.
    bool playOut(const std::shared_ptr<kren::sound::SoundObject>& sound)
    {
        constexpr std::ptrdiff_t quiet = rate / 5 * 2; // values of a fifth of a second
        if (!playUntil([&] { return !sound->isActive(); })) {
            return false;
        }
        heard.clear();
        return playUntil([&] {
            return heard.size() >= quiet
                && std::all_of(heard.end() - quiet, heard.end(), [](std::int16_t v) { return v == 0; });
        });
    }

    static vk::sound::SoundStatus statusOf(const std::shared_ptr<kren::sound::SoundObject>& object)
    {
        vk::sound::SoundStatus status;
        object->object()->getStatus(&status);
        return status;
    }

    qvtest::TempDir dir;
    std::shared_ptr<krentest::TestContext> context;
    std::unique_ptr<zek::render::Renderer> renderer;
    std::unique_ptr<SoundPlayer> player;
    std::vector<std::int16_t> heard;
};

} // namespace

TEST_F(SoundPlayerTest, EffectsPlayByTheirIdOnceTheArchiveHasLoaded)
{
    makePlayer();
    // The archive is still on its way: an effect asked for now plays nothing.
    EXPECT_EQ(player->playSe(loudEffect, 1.0f), nullptr);
    ASSERT_TRUE(loadResources());

    struct Case {
        std::uint32_t id;
        float volume;
        std::int16_t value; // of the effect's data; 0 when nothing may play
    };
    const Case cases[] = {
        { loudEffect, 1.0f, 16000 },
        { quietEffect, 1.0f, 8000 },
        { quietEffect, 0.5f, 8000 },
        { otherTagEffect, 1.0f, 0 },
        { missingEffect, 1.0f, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto effect = player->playSe(c.id, c.volume);
        if (c.value == 0) {
            EXPECT_EQ(effect, nullptr);
            continue;
        }
        ASSERT_NE(effect, nullptr);
        EXPECT_EQ(statusOf(effect).category, vk::sound::kSoundCategoryEffect);
        // The SE setting is 50 by default.
        EXPECT_TRUE(hears(heardValue(c.value, 0.5f, c.volume)));
        // Torn down by the library once played out.
        EXPECT_TRUE(playOut(effect));
    }
}

TEST_F(SoundPlayerTest, AFileThatIsNoArchiveGivesNoEffects)
{
    dir.write(SoundPlayer::effectArchivePath, "not an archive");
    makePlayer();
    ASSERT_TRUE(loadResources());
    EXPECT_EQ(player->playSe(loudEffect, 1.0f), nullptr);
}

TEST_F(SoundPlayerTest, TheSameMusicAgainOnlyChangesItsVolumeUnlessRestarted)
{
    makePlayer();
    const std::string path = "resource/sound/bgm/a.wav";
    const auto first = player->playBgm(path, PlayRequest { 0, 0, 1.0f, 0 }, false);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(player->bgmPath(), path);
    EXPECT_EQ(statusOf(first).category, vk::sound::kSoundCategoryMusic);
    ASSERT_TRUE(hears(heardValue(16000, 0.5f, 1.0f)));

    // Same path, no restart: the same object, moved to the new volume.
    const auto again = player->playBgm(path, PlayRequest { 2.0f, 0, 0.5f, 0 }, false);
    EXPECT_EQ(again, first);
    EXPECT_EQ(player->bgm(), first);
    EXPECT_TRUE(hears(heardValue(16000, 0.5f, 0.5f)));

    // With the restart flag the old piece fades to silence and a new one starts.
    const auto restarted = player->playBgm(path, PlayRequest { 0.0f, 0, 1.0f, 0 }, true);
    ASSERT_NE(restarted, nullptr);
    EXPECT_NE(restarted, first);
    EXPECT_EQ(player->bgm(), restarted);
    EXPECT_TRUE(playUntil([&] { return statusOf(first).volume == 0.0f; }));
    EXPECT_TRUE(hears(heardValue(16000, 0.5f, 1.0f)));

    // Another path replaces the music.
    const auto other = player->playBgm("resource/sound/bgm/b.wav", PlayRequest { 0, 0, 1.0f, 0 }, false);
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, restarted);
    EXPECT_EQ(player->bgmPath(), "resource/sound/bgm/b.wav");
    EXPECT_TRUE(playUntil([&] { return statusOf(restarted).volume == 0.0f; }));
    EXPECT_TRUE(hears(heardValue(12000, 0.5f, 1.0f)));

    // Stopping fades the music out and forgets it; a second stop only keeps the path empty.
    player->stopBgm(0.0f);
    EXPECT_EQ(player->bgm(), nullptr);
    EXPECT_EQ(player->bgmPath(), "");
    EXPECT_TRUE(playUntil([&] { return statusOf(other).volume == 0.0f; }));
    player->stopBgm(1.0f);
    EXPECT_EQ(player->bgmPath(), "");
}

TEST_F(SoundPlayerTest, MusicFadesInToTheVolumeAsked)
{
    makePlayer();
    const auto music = player->playBgm("resource/sound/bgm/a.wav", PlayRequest { 0, 0, 0.8f, 0.05f }, false);
    ASSERT_NE(music, nullptr);
    // The fade starts from silence and ends at the asked volume (0.5 category x 0.8).
    EXPECT_TRUE(playUntil([&] { return std::abs(statusOf(music).volume - 0.4f) < 1e-4f; }));
}

TEST_F(SoundPlayerTest, VolumeSettingsDriveTheirCategories)
{
    auto& option = context->getOption();
    option.volumes[0] = 20;
    option.volumes[1] = 0;
    option.volumes[2] = 100;
    auto* memory = dynamic_cast<kren::framework::MemoryOption*>(&option);
    ASSERT_NE(memory, nullptr);
    const int dirtyBefore = memory->dirtyCount();
    makePlayer();
    auto* manager = player->manager();
    EXPECT_GT(memory->dirtyCount(), dirtyBefore) << "the settings are stored back at start-up";
    EXPECT_FLOAT_EQ(manager->getCategoryVolume(vk::sound::kSoundCategoryMusic), 0.2f);
    EXPECT_FLOAT_EQ(manager->getCategoryVolume(vk::sound::kSoundCategoryEffect), 0.0f);
    EXPECT_FLOAT_EQ(manager->getCategoryVolume(vk::sound::kSoundCategoryVoice), 1.0f);
    EXPECT_FLOAT_EQ(manager->getCategoryVolume(vk::sound::kSoundCategoryMovie), 0.2f);
    // Music at the setting of 20 is heard at that level.
    ASSERT_NE(player->playBgm("resource/sound/bgm/a.wav", PlayRequest { 0, 0, 1.0f, 0 }, false), nullptr);
    EXPECT_TRUE(hears(heardValue(16000, 0.2f, 1.0f)));

    struct Case {
        int index;
        int value;
        int stored; // what getVolumeSetting answers afterwards
        vk::sound::SoundCategory category;
        float volume;
    };
    const Case cases[] = {
        { 0, 70, 70, vk::sound::kSoundCategoryMusic, 0.7f },
        { 1, 50, 50, vk::sound::kSoundCategoryEffect, 0.5f },
        { 2, 0, 0, vk::sound::kSoundCategoryVoice, 0.0f },
        { 1, 150, 100, vk::sound::kSoundCategoryEffect, 1.0f },
        { 2, -5, 0, vk::sound::kSoundCategoryVoice, 0.0f },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.value);
        const int dirty = memory->dirtyCount();
        player->setVolumeSetting(c.index, c.value);
        EXPECT_EQ(player->getVolumeSetting(c.index), c.stored);
        EXPECT_EQ(option.volumes[static_cast<size_t>(c.index)].load(), c.stored);
        EXPECT_GT(memory->dirtyCount(), dirty);
        EXPECT_FLOAT_EQ(manager->getCategoryVolume(c.category), c.volume);
    }
    // The movie sound keeps the music setting of start-up.
    EXPECT_FLOAT_EQ(manager->getCategoryVolume(vk::sound::kSoundCategoryMovie), 0.2f);
    // The music now plays at the new setting.
    EXPECT_TRUE(hears(heardValue(16000, 0.7f, 1.0f)));

    // Indices beyond the three settings are no settings.
    for (const int index : { -1, 3 }) {
        player->setVolumeSetting(index, 10);
        EXPECT_EQ(player->getVolumeSetting(index), 0);
    }
    EXPECT_EQ(option.volumes[0].load(), 70);
}

TEST_F(SoundPlayerTest, VoicesPlayFromFilesMemoryAndTheVoiceTable)
{
    makePlayer();
    EXPECT_TRUE(player->voiceTable(0, 0).empty()) << "not loaded yet";
    ASSERT_TRUE(loadResources());

    const auto fromFile = player->playVoiceFile((dir.path() / "voice/call.wav").string());
    ASSERT_NE(fromFile, nullptr);
    EXPECT_EQ(statusOf(fromFile).category, vk::sound::kSoundCategoryVoice);
    EXPECT_TRUE(hears(heardValue(6000, 0.5f, 1.0f)));
    EXPECT_TRUE(playOut(fromFile));

    // The library copies the bytes: the caller's may go at once.
    const auto fromMemory = [&] {
        const auto bytes = constantWav(rate / 2, 9000);
        return player->playVoiceData(bytes.data(), bytes.size());
    }();
    ASSERT_NE(fromMemory, nullptr);
    EXPECT_EQ(statusOf(fromMemory).category, vk::sound::kSoundCategoryVoice);
    EXPECT_TRUE(hears(heardValue(9000, 0.5f, 1.0f)));
    EXPECT_TRUE(playOut(fromMemory));
    EXPECT_EQ(player->playVoiceData(nullptr, 10), nullptr);

    // Every clip of the table is its own entry (each fixture is a different length).
    for (int set = 0; set < SoundPlayer::voiceSets; ++set) {
        for (int kind = 0; kind < SoundPlayer::voiceKinds; ++kind) {
            const auto clip = player->voiceTable(set, kind);
            EXPECT_EQ(clip.size(), constantWav(voiceFrames(set, kind), 3000).size()) << set << " " << kind;
        }
    }
    const auto clip = player->voiceTable(5, 7);
    const auto voice = player->playVoiceData(clip.data(), clip.size());
    ASSERT_NE(voice, nullptr);
    EXPECT_TRUE(hears(heardValue(3000, 0.5f, 1.0f)));
    // A set or kind out of range (a bad VOICE_DIR) names no clip.
    for (const auto& [set, kind] : { std::pair { -1, 0 }, { 6, 0 }, { 0, -1 }, { 0, 8 } }) {
        EXPECT_TRUE(player->voiceTable(set, kind).empty()) << set << " " << kind;
    }
}

TEST_F(SoundPlayerTest, TerminateEndsTheLibraryOnceAndLaterCallsPlayNothing)
{
    makePlayer();
    ASSERT_TRUE(loadResources());
    EXPECT_EQ(vk::sound::SoundManager::getInstance(), player->manager());
    ASSERT_NE(player->playBgm("resource/sound/bgm/a.wav", PlayRequest {}, false), nullptr);
    player->terminate();
    EXPECT_TRUE(player->isTerminated());
    EXPECT_EQ(player->manager(), nullptr);
    EXPECT_EQ(player->bgm(), nullptr);
    EXPECT_EQ(player->bgmPath(), "");
    EXPECT_EQ(vk::sound::SoundManager::getInstance(), nullptr);
    EXPECT_EQ(player->playSe(loudEffect, 1.0f), nullptr);
    EXPECT_EQ(player->playBgm("resource/sound/bgm/a.wav", PlayRequest {}, false), nullptr);
    // Terminating again, and the destructor after it, do nothing.
    player->terminate();
    player.reset();
    EXPECT_EQ(vk::sound::SoundManager::getInstance(), nullptr);
    // The destructor terminates a player that was not.
    {
        SoundPlayer unterminated(context);
        EXPECT_NE(vk::sound::SoundManager::getInstance(), nullptr);
    }
    EXPECT_EQ(vk::sound::SoundManager::getInstance(), nullptr);
}
