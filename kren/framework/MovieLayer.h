#pragma once
// The movie player as the context drives it: an update step on the frame thread, a render step on
// the window thread, and a shutdown when the context goes. Every step does nothing here; the movie
// glue of the UI layer overrides them.

namespace kren::framework {

class MovieLayer {
public:
    virtual ~MovieLayer();
    // Frame thread, every running frame.
    virtual void update();
    // Window thread, every paint.
    virtual void renderStep();
    virtual void shutdown();
};

} // namespace kren::framework
