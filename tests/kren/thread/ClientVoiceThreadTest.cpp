// The "voice" message heard through the context's real sound player: the client finds the seat, takes
// the clip of the voice table or the file confined to the resource folder, and the sound library plays
// it on its memory output, which the test plays period by period and reads back. The voice archive is
// built with the content writers and loads through the context's real resource loader.

#include "../support/ClientFixture.h"

#include "../../zek/support/NullGl.h"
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
#include "kren/client/session/Client.h"
#include "kren/sound/SoundPlayer.h"
#include "kren/sound/SoundResource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vkmedia/SoundManager.h>
#include <vkmedia/SoundOutputDevice.h>

namespace {

using krentest::bytesOf;
using krentest::constantWav;

using kren::sound::SoundPlayer;
using vk::sound::SoundOutputDevice;

constexpr int rate = SoundOutputDevice::kMemoryRate;

// A constant sample as the mixer gives it out at the default VOICE volume of 50.
std::int16_t heardVoice(std::int16_t value)
{
    return static_cast<std::int16_t>(static_cast<std::int16_t>(std::trunc(0.5f * value)) * 0.5f);
}

// Every clip of the table holds its own value.
std::int16_t clipValue(int set, int kind)
{
    return static_cast<std::int16_t>(2000 + set * 1000 + kind * 100);
}

// The real client with the context's real sound player.
class SoundClientContext : public krentest::ClientContext {
public:
    std::unique_ptr<SoundPlayer> createSoundPlayer() override
    {
        return std::make_unique<SoundPlayer>(std::static_pointer_cast<kren::framework::Context>(self()));
    }
};

class ClientVoice : public ::testing::Test {
protected:
    void SetUp() override
    {
        SoundOutputDevice::select(SoundOutputDevice::kMemory);
        content::ArchiveWriter voices;
        for (int set = 0; set < SoundPlayer::voiceSets; ++set) {
            for (int kind = 0; kind < SoundPlayer::voiceKinds; ++kind) {
                voices.entry(kren::sound::SoundResource::effectTag, SoundPlayer::voiceKey(set, kind),
                    constantWav(rate / 5, clipValue(set, kind)));
            }
        }
        const auto bytes = voices.build();
        ASSERT_TRUE(bytes);
        dir.write(SoundPlayer::voiceArchivePath, bytesOf(*bytes));
        dir.write("resource/voice/call.wav", bytesOf(constantWav(rate / 5, 6000)));
        // Beside the resource folder: a path from the server must never reach it.
        dir.write("voice/call.wav", bytesOf(constantWav(rate / 5, 5000)));

        context = std::make_shared<SoundClientContext>();
        context->getFileManager().setRootDirectory(dir.str() + "/");
        context->initialize();
        client = context->realClient;
        ASSERT_NE(context->getSoundManager(), nullptr);
        ASSERT_NE(context->getSoundManager()->manager(), nullptr);
        renderer = std::make_unique<zek::render::Renderer>(context, zektest::nullGl());
        ASSERT_TRUE(loadResources());

        sight = std::make_shared<krentest::FakeSight>(client);
        client->setCurrentSight(sight);
        feed("0 seat A0 gameid=G-1");
        feed("0 player A0 me userid=10 type=user");
        feed("0 player B0 two userid=20 type=member");
    }

    void TearDown() override
    {
        if (client) {
            client->shutdown();
        }
        if (context && context->getSoundManager()) {
            context->getSoundManager()->terminate();
            EXPECT_EQ(vk::sound::SoundManager::getInstance(), nullptr);
        }
        sight.reset();
        client.reset();
        renderer.reset();
        context.reset();
        SoundOutputDevice::select(SoundOutputDevice::kAutomatic);
    }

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

    // As the socket thread queues it, then one frame.
    void feed(const std::string& text)
    {
        tov::Command command = krentest::line(text);
        client->onCommand(command);
        client->update();
    }

    // The first sound value the output gives, 0 when it stays silent until the deadline.
    std::int16_t firstHeard()
    {
        std::vector<std::int16_t> buffer(4096);
        std::int16_t first = 0;
        qvtest::waitFor([&] {
            SoundOutputDevice::advanceMemory(441);
            for (int n; first == 0 && (n = SoundOutputDevice::readMemory(buffer.data(), 4096)) > 0;) {
                const auto found
                    = std::find_if(buffer.begin(), buffer.begin() + n, [](auto v) { return v != 0; });
                if (found != buffer.begin() + n) {
                    first = *found;
                }
            }
            return first != 0;
        });
        return first;
    }

    // Plays on until a fifth of a second of silence has come out.
    bool playOut()
    {
        std::vector<std::int16_t> buffer(4096);
        size_t quiet = 0;
        return qvtest::waitFor([&] {
            SoundOutputDevice::advanceMemory(441);
            for (int n; (n = SoundOutputDevice::readMemory(buffer.data(), 4096)) > 0;) {
                for (int i = 0; i < n; ++i) {
                    quiet = buffer[static_cast<size_t>(i)] == 0 ? quiet + 1 : 0;
                }
            }
            return quiet >= static_cast<size_t>(rate / 5 * 2);
        });
    }

    qvtest::TempDir dir;
    std::shared_ptr<SoundClientContext> context;
    std::shared_ptr<kren::client::Client> client;
    std::shared_ptr<krentest::FakeSight> sight;
    std::unique_ptr<zek::render::Renderer> renderer;
};

} // namespace

TEST_F(ClientVoice, TheTableVoiceOfASeatPlaysThroughTheSoundPlayer)
{
    for (const auto& [set, kind] : { std::pair { 5, 7 }, { 0, 0 }, { 2, 3 } }) {
        SCOPED_TRACE(std::to_string(set) + "/" + std::to_string(kind));
        feed("0 _ex_ voice B0 dirno=" + std::to_string(set) + " type=" + std::to_string(kind));
        EXPECT_EQ(firstHeard(), heardVoice(clipValue(set, kind)));
        EXPECT_TRUE(playOut());
    }
}

TEST_F(ClientVoice, AVoiceFilePlaysOnlyFromTheResourceFolder)
{
    feed("0 _ex_ voice B0 path=voice/call.wav");
    EXPECT_EQ(firstHeard(), heardVoice(6000));
    ASSERT_TRUE(playOut());

    // Paths that leave the resource folder, sets the table lacks and unknown seats play nothing: the
    // next sound heard is the valid voice queued after them.
    for (const char* text : { "0 _ex_ voice B0 path=../voice/call.wav", "0 _ex_ voice B0 path=/etc/passwd",
             "0 _ex_ voice B0 dirno=6 type=0", "0 _ex_ voice B0 dirno=0 type=8",
             "0 _ex_ voice Z9 dirno=1 type=1" }) {
        feed(text);
    }
    feed("0 _ex_ voice B0 dirno=1 type=1");
    EXPECT_EQ(firstHeard(), heardVoice(clipValue(1, 1)));
    EXPECT_TRUE(playOut());
}
