#pragma once
// A seat player as the client sees it: the library's seat plus what the game server tells about the
// person behind it (user id, account kind, media keys, connection state, rarity, result-voice path) and
// the turn mark the screens show. The battle's seat player derives from it.
//
// Threads: the turn mark is cleared on the socket thread as well as the frame thread, so it is atomic;
// everything else is changed and read on the frame thread.

#include "kren/bincache/Key.h"
#include "tov/mj/Player.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace kren::client {

class TablePlayer : public tov::mj::Player {
public:
    // The battle's seat player refreshes its score plate on these.
    virtual void setUserId(uint32_t id) { m_userId = id; }
    uint32_t getUserId() const { return m_userId; }
    virtual void setAccountKind(std::string kind) { m_accountKind = std::move(kind); }
    const std::string& getAccountKind() const { return m_accountKind; }
    bool isNotMember() const { return m_accountKind != "member"; }
    // The battle's seat player starts fetching the seat's picture on it.
    virtual void setMediaKeys(
        const bincache::Key& image, const bincache::Key& voice, const bincache::Key& resultVoice)
    {
        m_imageKey = image;
        m_voiceKey = voice;
        m_resultVoiceKey = resultVoice;
    }
    const bincache::Key& imageKey() const { return m_imageKey; }
    const bincache::Key& voiceKey() const { return m_voiceKey; }
    const bincache::Key& resultVoiceKey() const { return m_resultVoiceKey; }
    // The battle's seat player dims its portrait views on it.
    virtual void setDisconnected(bool disconnected) { m_disconnected = disconnected; }
    bool isDisconnected() const { return m_disconnected; }
    void setRarity(int32_t rarity) { m_rarity = rarity; }
    int32_t getRarity() const { return m_rarity; }
    void setResultVoicePath(std::string path) { m_resultVoicePath = std::move(path); }
    const std::string& getResultVoicePath() const { return m_resultVoicePath; }
    void setTurnMark(bool on) { m_turnMark = on; }
    bool hasTurnMark() const { return m_turnMark; }
    // The battle's score plate follows the points; nothing to do here.
    virtual void refreshScoreState() { }

private:
    uint32_t m_userId = 0;
    std::string m_accountKind;
    bincache::Key m_imageKey;
    bincache::Key m_voiceKey;
    bincache::Key m_resultVoiceKey;
    bool m_disconnected = false;
    int32_t m_rarity = 0;
    std::string m_resultVoicePath;
    std::atomic<bool> m_turnMark { false };
};

} // namespace kren::client
