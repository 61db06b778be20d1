#pragma once
// Lets a computer player play the local seat: it is shown every game command the battle receives,
// builds its answer at each prompt, and the answer is held back for a delay so that it looks like
// a person's; the battle plays it once the delay has run out. Only a development build's battle
// makes one.
//
// Frame thread.

#include "tov/Command.h"

#include <memory>
#include <vector>

namespace tov::mj {
class Tile;
}
namespace kren::server::ai {
class AIGentleMan;
}

namespace kren::battle {

class AiController {
public:
    // A riichi since the last discard prompt makes the discard answer wait this much longer.
    static constexpr float riichiExtraDelay = 1.5f;

    explicit AiController(std::unique_ptr<server::ai::AIGentleMan> computerPlayer);
    virtual ~AiController();
    AiController(const AiController&) = delete;
    AiController& operator=(const AiController&) = delete;

    // The game commands, forwarded to the computer player. A new hand drops what was held; a draw
    // or a discard by any seat drops an answer not yet played.
    virtual void onKyokuStart(const tov::Command& command);
    virtual void onDora(const tov::Command& command);
    virtual void onTsumo(const tov::Command& command);
    virtual void onSutehai(const tov::Command& command);
    virtual void onRichi(const tov::Command& command);
    virtual void onHaipai(const tov::Command& command);
    virtual void onOpen(const tov::Command& command);
    virtual void onPoint(const tov::Command& command);
    // The computer player's answers to the prompts. The discard answer lengthens `delay` once
    // after a riichi.
    virtual tov::Command answerCall(const tov::Command& prompt);
    virtual tov::Command answerDiscard(const tov::Command& prompt, float& delay);
    virtual tov::Command answerTenpai(const tov::Command& prompt);

    void scheduleAnswer(tov::Command answer, float delay);
    void scheduleCallAnswer(const tov::Command& prompt, float delay);
    void scheduleTenpaiAnswer(const tov::Command& prompt, float delay);
    // True once the held answer's delay has run out.
    bool tick(double frameSeconds);
    // The held answer (an empty command, id 0, when none); nothing is held afterwards.
    tov::Command takeAnswer();

    // The first of the call tiles, taken off the list; none when the list is empty.
    const tov::mj::Tile* nextCallTile();
    void setCallTiles(std::vector<const tov::mj::Tile*> tiles);

    bool isAnswerPending() const { return m_answerPending; }
    bool riichiSeen() const { return m_riichiSeen; }
    float delay() const { return m_delay; }
    const tov::Command& answer() const { return m_answer; }
    const std::vector<const tov::mj::Tile*>& callTiles() const { return m_callTiles; }
    server::ai::AIGentleMan& computerPlayer() { return *m_computerPlayer; }

private:
    void dropAnswer();

    bool m_answerPending = false;
    std::unique_ptr<server::ai::AIGentleMan> m_computerPlayer;
    bool m_riichiSeen = false;
    float m_delay = 0.0f;
    tov::Command m_answer;
    std::vector<const tov::mj::Tile*> m_callTiles;
};

} // namespace kren::battle
