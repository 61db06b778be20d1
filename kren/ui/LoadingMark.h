#pragma once
// The loading mark: a spinner in the corner, with a reconnecting or a restoring text, that fades in
// while the game is busy and out again when it is idle.
//
// States: 0 hidden; 1 waiting 0.5 s before fading in (a shorter busy period shows nothing); 2 fading
// in; 3 fading in, then going out; 4 shown; 5 waiting 0.1 s before fading out; 6 fading out. Fades
// take 0.2 s and continue from the current alpha when they turn round.
//
// In automatic mode (the battle and home scenes) every frame asks whether the game is busy (a scene
// change, pending resources or a busy client). `show` and `hide` with the hold flag keep the mark shown
// or hidden until the automatic logic meets the opposite condition: a busy frame clears a held show,
// an idle frame clears a held hide.
//
// The mark and the reconnect text are drawn only while the client reconnects and the mark is fully
// shown; the restore text only while a game is being restored (and not reconnecting).
//
// Threads: the frame thread; `render` on the window thread under the canvas mutex.

#include "kren/ui/OverlayBase.h"

#include <cstdint>
#include <memory>

namespace zek::cluster {
class ClusterObject;
}

namespace kren::ui {

class LoadingMark : public OverlayBase {
public:
    using UiLevel = OverlayLevel<LoadingMark>;

    enum State : int32_t {
        hidden = 0,
        waitingIn = 1,
        fadingIn = 2,
        fadingInThenOut = 3,
        shown = 4,
        waitingOut = 5,
        fadingOut = 6,
    };
    // Bits of the flags.
    static constexpr uint32_t automaticBit = 1u << 0;
    static constexpr uint32_t heldShownBit = 1u << 1;
    static constexpr uint32_t heldHiddenBit = 1u << 2;

    static constexpr float waitInSeconds = 0.5f;
    static constexpr float waitOutSeconds = 0.1f;
    static constexpr float fadeSeconds = 0.2f;

    explicit LoadingMark(const std::shared_ptr<framework::Context>& context);

    void onLevelLoaded() override;
    // From the context's busy state and the client's flags, then `advance`.
    void onUpdate(std::shared_ptr<zek::framework::Context> context) override;
    // The children with the colour's alpha replaced by the current alpha.
    bool render(zek::render::Renderer& renderer, const zek::render::RenderParam& param) override;

    void show(bool hold) override;
    void hide(bool hold) override;
    // A soft hide: a waiting mark goes back, a fade-in finishes first, a shown mark waits, then fades.
    void settleState();
    // The context's settle: leaves automatic mode, then `settleState`; clears a held show.
    void settle() override;
    // The context's switch to automatic mode.
    void hold() override { m_flags |= automaticBit; }

    // One frame of `dt` seconds.
    void advance(float dt, bool busy, bool reconnecting, bool restoring);

    State state() const { return m_state; }
    float timer() const { return m_timer; }
    float alpha() const { return m_alpha; }
    uint32_t flags() const { return m_flags; }

protected:
    std::shared_ptr<zek::level::Level> makeLevel() override;

private:
    void showNodes(bool reconnecting, bool restoring);

    std::weak_ptr<zek::cluster::ClusterObject> m_mark;
    std::weak_ptr<zek::cluster::ClusterObject> m_reconnectText;
    std::weak_ptr<zek::cluster::ClusterObject> m_restoreText;
    State m_state = hidden;
    State m_previousState = hidden;
    float m_timer = 0.0f;
    float m_alpha = 0.0f;
    uint32_t m_flags = 0;
};

} // namespace kren::ui
