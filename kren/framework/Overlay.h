#pragma once
// One of the four overlays the context draws above every scene (achievement pop-up, notice window,
// loading mark, front) as far as the context drives it: the level load at `init`, the set-up once the
// resources are idle, and the steps its helpers forward. Every step does nothing here; the overlays of
// the UI layer override the steps they have.

#include "engine/framework/ComponentNode.h"

#include <string>

namespace kren::framework {

class Overlay : public zek::framework::ComponentNode {
public:
    ~Overlay() override;

    virtual void loadLevel();
    // Once, when the resource manager has become idle after `loadLevel`.
    virtual void onLevelLoaded();
    // The achievement pop-up's and the loading mark's hold flag.
    virtual void hold();
    // The achievement pop-up's release.
    virtual void release();
    // The loading mark's settle: the hold clears and a running fade finishes at once.
    virtual void settle();
    virtual void show(bool immediately);
    virtual void hide(bool immediately);
    // The notice window's text.
    virtual void showText(const std::string& text);
};

} // namespace kren::framework
