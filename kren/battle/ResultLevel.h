#pragma once
// What a result panel needs of the battle UI level it is shown on, and through the level of the
// battle sight: the level's nodes and texts, its result mode and finished state, its sound effects,
// and the owner with its services. The battle UI implements it, so that the panel knows neither the
// battle UI nor the sight. The level hands itself to each panel it makes and detaches it when the
// panel outlives its place (Result::detachLevel): a panel never reaches a level that is gone.
//
// Frame thread.

#include <cstdint>
#include <memory>

namespace kren::sight {
class Sight;
}
namespace kren::sound {
class SoundObject;
}
namespace kren::ui {
class UiLevel;
}

namespace kren::battle {

class BattleUiHost;

class ResultLevel {
public:
    // Clips every 2D element shares.
    static constexpr std::uint32_t clipAppear = 1351305769;
    static constexpr std::uint32_t clipShown = 1148962257;
    static constexpr std::uint32_t clipDisappear = 1373494894;
    static constexpr std::uint32_t clipGone = 1019657199;

    virtual ~ResultLevel() = default;

    // The level the panel's groups, elements and texts belong to.
    virtual ui::UiLevel& uiLevel() = 0;
    // The battle sight that owns the level; empty once it is gone.
    virtual std::shared_ptr<sight::Sight> getOwner() const = 0;
    // The owner's services, holding the owner while the pointer is kept; empty when the owner is gone
    // or offers none.
    virtual std::shared_ptr<BattleUiHost> lockedHost() const = 0;
    // The same without holding the owner.
    virtual BattleUiHost* host() const = 0;
    // The game has ended on this level (its finished flag).
    virtual bool isFinished() const = 0;
    virtual void setResultMode(bool on) = 0;
    // A sound effect; the object, empty without a sound player.
    virtual std::shared_ptr<sound::SoundObject> playEffect(std::uint32_t soundId) = 0;
};

} // namespace kren::battle
