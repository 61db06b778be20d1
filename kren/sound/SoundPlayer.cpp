#include "kren/sound/SoundPlayer.h"

#include "engine/file/FileManager.h"
#include "engine/resource/ResourceManager.h"
#include "kren/framework/Context.h"
#include "kren/framework/Option.h"
#include "kren/sound/SoundObject.h"
#include "kren/sound/SoundResource.h"

#include <algorithm>
#include <climits>
#include <thread>
#include <vkmedia/SoundManager.h>
#include <vkmedia/SoundObject.h>
#include <vkmedia/SoundPlayInfo.h>
#include <vkmedia/SoundResourceProviderFile.h>
#include <vkmedia/SoundResourceProviderMemory.h>

namespace kren::sound {

namespace {

// The library's categories of the volume settings BGM, SE and VOICE, in that order.
constexpr vk::sound::SoundCategory settingCategories[SoundPlayer::volumeSettings] = {
    vk::sound::kSoundCategoryMusic,
    vk::sound::kSoundCategoryEffect,
    vk::sound::kSoundCategoryVoice,
};

constexpr float terminateFadeSeconds = 0.1f;

float categoryVolume(int setting)
{
    return std::max(static_cast<float>(setting) / 100.0f, 0.0f);
}

// Polls `step` (1 when done) with short sleeps until it is done, fails or the deadline passes. The
// library's calls return at once, so a wait without sleeping would only burn the processor.
template<typename Step> bool pollUntilDone(Step&& step)
{
    const auto until = std::chrono::steady_clock::now() + SoundPlayer::pollDeadline;
    for (;;) {
        const int result = step();
        if (result == 1) {
            return true;
        }
        if (result < 0 || std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

SoundPlayer::SoundPlayer(const std::shared_ptr<framework::Context>& context)
    : m_context(context)
{
    if (context) {
        m_seArchive = ensureArchive(effectArchivePath);
        m_voiceArchive = ensureArchive(voiceArchivePath);
    }
    vk::sound::SoundManager::createInstance(nullptr, -1);
    auto* manager = vk::sound::SoundManager::getInstance();
    if (manager == nullptr) {
        return;
    }
    m_created = true;
    if (!pollUntilDone([&] { return manager->doInitialize(outputRate); })) {
        // A library that did not start plays nothing; terminate still releases it.
        return;
    }
    m_manager = manager;
    manager->enableDebugLog(true);
    if (!context) {
        return;
    }
    framework::Option& option = context->getOption();
    for (int index = 0; index < volumeSettings; ++index) {
        const int value = option.volumes[static_cast<size_t>(index)].load();
        option.volumes[static_cast<size_t>(index)].store(value);
        manager->setCategoryVolume(settingCategories[index], categoryVolume(value));
    }
    option.markDirty();
    // The movie sound follows the music setting as it was at start-up only.
    manager->setCategoryVolume(vk::sound::kSoundCategoryMovie, categoryVolume(option.volumes[0].load()));
}

SoundPlayer::~SoundPlayer()
{
    terminate();
}

std::shared_ptr<framework::Context> SoundPlayer::lockContext() const
{
    return m_context.lock();
}

std::shared_ptr<SoundResource> SoundPlayer::ensureArchive(const char* path)
{
    auto context = lockContext();
    if (!context) {
        return nullptr;
    }
    zek::resource::ResourceManager& resources = context->getResourceManager();
    if (auto existing = std::dynamic_pointer_cast<SoundResource>(resources.find(path))) {
        return existing;
    }
    auto archive = std::make_shared<SoundResource>(path);
    resources.request(archive);
    return archive;
}

void SoundPlayer::terminate()
{
    if (m_terminated) {
        return;
    }
    m_terminated = true;
    if (m_bgm) {
        m_bgm->stop(terminateFadeSeconds);
    }
    if (m_created) {
        if (auto* manager = vk::sound::SoundManager::getInstance()) {
            pollUntilDone([&] { return manager->doTerminate(); });
        }
    }
    // Our references go while the library still exists.
    m_bgm.reset();
    m_bgmPath.clear();
    m_seArchive.reset();
    m_voiceArchive.reset();
    if (m_created) {
        vk::sound::SoundManager::releaseInstance();
    }
    m_manager = nullptr;
}

std::shared_ptr<SoundObject> SoundPlayer::createAndPlay(
    std::shared_ptr<vk::sound::ISoundResourceProvider> provider, int category, const PlayRequest& request)
{
    if (m_manager == nullptr) {
        return nullptr;
    }
    auto object = m_manager->create(std::move(provider), static_cast<vk::sound::SoundCategory>(category));
    if (!object) {
        return nullptr;
    }
    const vk::sound::SoundPlayInfo info { vk::sound::SoundPlayInfo::kReleaseWhenDone, request.delay, 0.0f,
        0.0f };
    if (request.fadeIn > 0.0f) {
        object->setVolume(0.0f, 0.0f);
        object->play(info);
        object->setVolume(request.volume, request.fadeIn);
    } else {
        object->setVolume(request.volume, 0.0f);
        object->play(info);
    }
    return std::make_shared<SoundObject>(std::move(object));
}

std::shared_ptr<SoundObject> SoundPlayer::playBgm(
    const std::string& path, const PlayRequest& request, bool restart)
{
    if (m_bgm) {
        if (!restart && path == m_bgmPath) {
            m_bgm->setVolume(request.volume, request.fadeIn);
            return m_bgm;
        }
        stopBgm(request.fadeOutPrevious);
    }
    auto context = lockContext();
    if (!context) {
        return nullptr;
    }
    const std::string fullPath = context->getFileManager().fullPath(path);
    m_bgmPath = path;
    m_bgm = createAndPlay(std::make_shared<vk::sound::SoundResourceProviderFile>(fullPath.c_str()),
        vk::sound::kSoundCategoryMusic, request);
    return m_bgm;
}

void SoundPlayer::stopBgm(float fadeSeconds)
{
    if (m_bgm) {
        m_bgm->setVolume(0.0f, fadeSeconds);
        m_bgm.reset();
    }
    m_bgmPath.clear();
}

std::shared_ptr<SoundObject> SoundPlayer::playSe(std::uint32_t id, float volume)
{
    std::span<const std::uint8_t> bytes;
    if (!m_seArchive || !m_seArchive->find(id, bytes) || bytes.size() > INT_MAX) {
        return nullptr;
    }
    // The provider copies the bytes, so the archive may go while the effect plays.
    auto provider = std::make_shared<vk::sound::SoundResourceProviderMemory>(
        const_cast<std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()), true);
    return createAndPlay(
        std::move(provider), vk::sound::kSoundCategoryEffect, PlayRequest { 0, 0, volume, 0 });
}

std::shared_ptr<SoundObject> SoundPlayer::playVoiceFile(const std::string& path)
{
    return createAndPlay(std::make_shared<vk::sound::SoundResourceProviderFile>(path.c_str()),
        vk::sound::kSoundCategoryVoice, PlayRequest {});
}

std::shared_ptr<SoundObject> SoundPlayer::playVoiceData(const void* data, std::size_t size)
{
    if (data == nullptr || size == 0 || size > INT_MAX) {
        return nullptr;
    }
    auto provider = std::make_shared<vk::sound::SoundResourceProviderMemory>(
        const_cast<void*>(data), static_cast<int>(size), true);
    return createAndPlay(std::move(provider), vk::sound::kSoundCategoryVoice, PlayRequest {});
}

int SoundPlayer::getVolumeSetting(int index) const
{
    auto context = lockContext();
    if (index < 0 || index >= volumeSettings || !context) {
        return 0;
    }
    return context->getOption().volumes[static_cast<size_t>(index)].load();
}

void SoundPlayer::setVolumeSetting(int index, int value)
{
    auto context = lockContext();
    if (index < 0 || index >= volumeSettings || !context) {
        return;
    }
    const int stored = std::clamp(value, 0, 100);
    framework::Option& option = context->getOption();
    option.volumes[static_cast<size_t>(index)].store(stored);
    option.markDirty();
    if (m_manager != nullptr) {
        m_manager->setCategoryVolume(settingCategories[index], categoryVolume(stored));
    }
}

std::uint32_t SoundPlayer::voiceKey(int set, int kind)
{
    // Keys start at 1: an archive key of 0 is a wildcard to the engine's lookup.
    return static_cast<std::uint32_t>(set * voiceKinds + kind + 1);
}

std::span<const std::uint8_t> SoundPlayer::voiceTable(int set, int kind) const
{
    std::span<const std::uint8_t> bytes;
    if (set < 0 || set >= voiceSets || kind < 0 || kind >= voiceKinds || !m_voiceArchive
        || !m_voiceArchive->find(voiceKey(set, kind), bytes)) {
        return {};
    }
    return bytes;
}

} // namespace kren::sound
