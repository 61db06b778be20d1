/*
 * Passes battle commands to the computer player and holds at most one answer until its delay has
 * run out. The prompt methods return an answer at once; the schedule methods store it, tick counts
 * the delay down and takeAnswer hands it out. A new hand, a draw or a discard makes a held answer
 * stale, so those commands drop it together with the call tiles.
 */
#include "kren/battle/AiController.h"

#include "kren/server/ai/AIGentleMan.h"

#include <utility>

namespace kren::battle {

AiController::AiController(std::unique_ptr<server::ai::AIGentleMan> computerPlayer)
    : m_computerPlayer(std::move(computerPlayer))
{
}

AiController::~AiController() = default;

void AiController::dropAnswer()
{
    m_answer = tov::Command();
    m_answerPending = false;
    m_delay = 0.0f;
}

void AiController::onKyokuStart(const tov::Command& command)
{
    m_riichiSeen = false;
    m_callTiles.clear();
    dropAnswer();
    m_computerPlayer->onKyokuStart(command);
}

void AiController::onDora(const tov::Command& command)
{
    m_computerPlayer->onTileShown(command);
}

void AiController::onTsumo(const tov::Command& command)
{
    m_computerPlayer->onTsumo(command);
    dropAnswer();
    m_callTiles.clear();
}

void AiController::onSutehai(const tov::Command& command)
{
    m_computerPlayer->onSutehai(command);
    dropAnswer();
    m_callTiles.clear();
}

void AiController::onRichi(const tov::Command& command)
{
    // Remembered until the next discard prompt, which uses it up.
    m_riichiSeen = true;
    m_computerPlayer->onRichi(command);
}

void AiController::onHaipai(const tov::Command& command)
{
    m_computerPlayer->onHaipai(command);
}

void AiController::onOpen(const tov::Command& command)
{
    m_computerPlayer->onOpen(command);
}

void AiController::onPoint(const tov::Command& command)
{
    m_computerPlayer->onPoint(command);
}

tov::Command AiController::answerCall(const tov::Command& prompt)
{
    return m_computerPlayer->answerCall(prompt);
}

tov::Command AiController::answerDiscard(const tov::Command& prompt, float& delay)
{
    // The extra time is added to the caller's delay, so 1.0 becomes 2.5. Several riichi before one
    // prompt still add it once, because the flag is cleared below.
    if (m_riichiSeen) {
        delay += riichiExtraDelay;
    }
    m_riichiSeen = false;
    return m_computerPlayer->answerDiscard(prompt);
}

tov::Command AiController::answerTenpai(const tov::Command& prompt)
{
    return m_computerPlayer->answerTenpai(prompt);
}

void AiController::scheduleAnswer(tov::Command answer, float delay)
{
    // Replaces an answer that is still held.
    m_answer = std::move(answer);
    m_delay = delay;
    m_answerPending = true;
}

void AiController::scheduleCallAnswer(const tov::Command& prompt, float delay)
{
    scheduleAnswer(answerCall(prompt), delay);
}

void AiController::scheduleTenpaiAnswer(const tov::Command& prompt, float delay)
{
    scheduleAnswer(answerTenpai(prompt), delay);
}

bool AiController::tick(double frameSeconds)
{
    if (!m_answerPending) {
        return false;
    }
    m_delay -= static_cast<float>(frameSeconds);
    // Stays true on later frames too, until takeAnswer or a drop clears the pending flag.
    return m_delay <= 0.0f;
}

tov::Command AiController::takeAnswer()
{
    tov::Command answer = std::move(m_answer);
    // Moving leaves m_answer in an unspecified state, so it is reset to an empty command here.
    dropAnswer();
    return answer;
}

const tov::mj::Tile* AiController::nextCallTile()
{
    if (m_callTiles.empty()) {
        return nullptr;
    }
    const tov::mj::Tile* tile = m_callTiles.front();
    // The list keeps its order; the tiles themselves aren't owned.
    m_callTiles.erase(m_callTiles.begin());
    return tile;
}

void AiController::setCallTiles(std::vector<const tov::mj::Tile*> tiles)
{
    m_callTiles = std::move(tiles);
}

} // namespace kren::battle
