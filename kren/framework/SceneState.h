#pragma once
// What the context and the main frame ask of the game's current scene: its busy mark (a login is
// under way), whether a window or dialog of it is open, and whether it is a table outside the ordinary
// game modes. The game's scene base implements it; a scene that does not answers no to all three.

namespace kren::framework {

class SceneState {
public:
    virtual ~SceneState() = default;
    virtual bool isBusy() const = 0;
    virtual bool isModalOpen() const = 0;
    virtual bool isBattleOutsideOrdinaryMode() const = 0;
};

} // namespace kren::framework
