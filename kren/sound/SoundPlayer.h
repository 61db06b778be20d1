#pragma once
// The game's sound: owner of the sound library's one manager from the context's initialisation to
// `terminate` at shutdown. It sets each category's volume from the settings, keeps the one current
// piece of music and plays effects from the effect archive and voices from files, memory and the
// voice archive. Effects and voices are not tracked: the library tears them down when they end.
//
// Categories of the library as the game uses them: 1 effects, 3 movie sound, 4 music, 5 voices.
// The volume settings BGM, SE and VOICE (indices 0, 1, 2; 0..100) drive categories 4, 1 and 5; the
// movie sound takes the music setting once, at start-up.
//
// Threads: made and terminated on the window thread; everything else on the frame thread. The
// library mixes and decodes on its own threads.

#include "kren/sound/PlayRequest.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace vk::sound {
class ISoundResourceProvider;
class SoundManager;
} // namespace vk::sound

namespace kren::framework {
class Context;
}

namespace kren::sound {

class SoundObject;
class SoundResource;

class SoundPlayer {
public:
    // Output rate asked of the library.
    static constexpr int outputRate = 44100;
    // The longest wait for the library's initialisation or termination.
    static constexpr std::chrono::milliseconds pollDeadline { 5000 };
    static constexpr const char* effectArchivePath = "resource/sound/se.tmar";
    static constexpr const char* voiceArchivePath = "resource/sound/voice.tmar";
    static constexpr int voiceSets = 6;
    static constexpr int voiceKinds = 8;
    static constexpr int volumeSettings = 3;

    // Requests the archives from the context's resource manager (they load in the background) and
    // starts the library. Without a context, nothing is loaded and the volumes stay the library's.
    explicit SoundPlayer(const std::shared_ptr<framework::Context>& context);
    // Terminates when that has not been done.
    virtual ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Stops the music with a 0.1 s fade, terminates the library (within `pollDeadline`) and releases
    // it; drops the music and the archives. Later play calls give nothing.
    virtual void terminate();

    // Music from a file below the data root. The same path again without `restart` only moves the
    // playing music's volume to `request.volume` over `request.fadeIn`; otherwise the current music
    // fades out over `request.fadeOutPrevious` and the new one starts. Empty when the library gives
    // no sound (the path is still remembered as the current one).
    std::shared_ptr<SoundObject> playBgm(const std::string& path, const PlayRequest& request, bool restart);
    // Fades the current music to silence over `fadeSeconds` and forgets it and its path.
    void stopBgm(float fadeSeconds);
    // An effect of the archive; empty before the archive has loaded and for an id it lacks.
    std::shared_ptr<SoundObject> playSe(std::uint32_t id, float volume);
    // A voice from the file at `path`, used as given (a full path), at volume 1.
    std::shared_ptr<SoundObject> playVoiceFile(const std::string& path);
    // A voice from memory; the library copies the bytes.
    std::shared_ptr<SoundObject> playVoiceData(const void* data, std::size_t size);

    // The stored setting 0..100 of index 0 (BGM), 1 (SE) or 2 (VOICE); 0 for any other index.
    int getVolumeSetting(int index) const;
    // Stores the setting (clamped to 0..100, the settings then save) and sets its category's volume
    // to value / 100. Other indices are ignored.
    void setVolumeSetting(int index, int value);

    // The clip of one voice set (0..5, the VOICE_DIR setting) and kind (0 chi, 1 kan, 2 noten,
    // 3 pon, 4 richi, 5 ron, 6 tenpai, 7 tsumo); empty for a set or kind out of range and before the
    // voice archive has loaded. The bytes live as long as the player.
    std::span<const std::uint8_t> voiceTable(int set, int kind) const;
    // The voice archive's key of a clip.
    static std::uint32_t voiceKey(int set, int kind);

    // Empty before initialisation succeeded and after `terminate`.
    vk::sound::SoundManager* manager() const { return m_manager; }
    bool isTerminated() const { return m_terminated; }
    const std::string& bgmPath() const { return m_bgmPath; }
    const std::shared_ptr<SoundObject>& bgm() const { return m_bgm; }

private:
    std::shared_ptr<SoundResource> ensureArchive(const char* path);
    std::shared_ptr<SoundObject> createAndPlay(std::shared_ptr<vk::sound::ISoundResourceProvider> provider,
        int category, const PlayRequest& request);
    std::shared_ptr<framework::Context> lockContext() const;

    std::weak_ptr<framework::Context> m_context;
    std::shared_ptr<SoundResource> m_seArchive;
    std::shared_ptr<SoundResource> m_voiceArchive;
    std::string m_bgmPath;
    std::shared_ptr<SoundObject> m_bgm;
    vk::sound::SoundManager* m_manager = nullptr;
    bool m_created = false;
    bool m_terminated = false;
};

} // namespace kren::sound
