// The seat's portrait: the views showing its camera picture, the repeated fetch of a remote
// seat's picture from the binary store, the dimming of a disconnected seat and the pulse of the
// picture frame during the seat's turn.

#include "kren/battle/BattleSight.h"
#include "kren/battle/PictureRecord.h"
#include "kren/battle/Player.h"
#include "kren/bincache/Binary.h"
#include "kren/bincache/Client.h"
#include "kren/client/session/Client.h"
#include "kren/cluster/CaptureMeshObject.h"
#include "kren/render/Image.h"
#include "kren/render/ImageBridge.h"
#include "kren/server/BinaryServer.h"

#include "engine/cluster/ClusterObject.h"
#include "engine/render/Bitmap.h"
#include "engine/render/Image.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kren::battle {

namespace {

// The one status that makes onPictureFetched lengthen its wait step by step; other failures get a
// fixed delay.
constexpr std::int32_t notReadyStatus = -1012;
constexpr double goodPictureDelay = 2.0;
// Serves both as the growth of the wait after each not-ready answer and as the whole wait after a
// timeout.
constexpr double retryStep = 0.2;
constexpr double longestRetry = 10.0;
constexpr double failureDelay = 5.0;
constexpr double fadeSeconds = 0.12;
constexpr double holdSeconds = 0.3;
constexpr double fallSeconds = 0.2;
constexpr float disconnectedDimming = 0.4f;

// Yields null when mesh object 0 is absent or of another type, so callers test the result before
// using it.
std::shared_ptr<cluster::CaptureMeshObject> captureMeshOf(const zek::cluster::ClusterObject& view)
{
    return std::dynamic_pointer_cast<cluster::CaptureMeshObject>(view.findUserMeshObject(0));
}

} // namespace

// Makes a fetch due at once: with zero seconds left, the next fetchStep that finds no request
// pending and the seat connected sends the request for the new key.
void Player::setMediaKeys(
    const bincache::Key& image, const bincache::Key& voice, const bincache::Key& resultVoice)
{
    TablePlayer::setMediaKeys(image, voice, resultVoice);
    std::lock_guard lock(m_portraitMutex);
    m_fetchTimer = { 0.0, 1.0 };
    setFlag(pictureToFetch, true);
}

// A view without a capture mesh is still recorded, because pulseStep scales it and playPointChange
// animates it; only picture and dimming need the mesh. A null view is ignored.
void Player::attachPortrait(
    std::shared_ptr<zek::cluster::ClusterObject> view, std::shared_ptr<zek::render::Image> framePicture)
{
    if (!view) {
        return;
    }
    PortraitView entry { view, captureMeshOf(*view) };
    if (entry.mesh) {
        if (framePicture) {
            entry.mesh->picture = std::move(framePicture);
        }
        dimView(view);
    }
    std::lock_guard lock(m_portraitMutex);
    if (entry.mesh) {
        // Under the lock, so that a picture arriving meanwhile is not overwritten by an older one.
        entry.mesh->clearFrame();
        // A view attached late gets the picture already held, rather than staying empty until the
        // next fetch succeeds.
        if (m_latestBitmap) {
            entry.mesh->setFrame(m_latestBitmap, m_latestFocus);
        }
    }
    m_portraits.push_back(std::move(entry));
}

// Clears the frame before dropping the entry, because setPortraitImage no longer reaches a removed
// view. A view that was not attached changes nothing.
void Player::detachPortrait(const std::shared_ptr<zek::cluster::ClusterObject>& view)
{
    std::lock_guard lock(m_portraitMutex);
    const auto found = std::find_if(m_portraits.begin(), m_portraits.end(),
        [&](const PortraitView& entry) { return entry.view == view; });
    if (found == m_portraits.end()) {
        return;
    }
    if (found->mesh) {
        found->mesh->clearFrame();
    }
    m_portraits.erase(found);
}

// Keeps the bitmap and focus for views attached later and hands them to the present ones. A null
// picture becomes a null bitmap, which replaces the earlier picture everywhere.
void Player::setPortraitImage(const std::shared_ptr<render::Image>& picture, glm::ivec2 focus)
{
    // Converted before the lock is taken, so other users of the portrait state do not wait for the
    // conversion.
    std::shared_ptr<zek::render::Bitmap> bitmap = picture ? render::matToBitmap(picture->picture()) : nullptr;
    std::lock_guard lock(m_portraitMutex);
    m_latestBitmap = bitmap;
    m_latestFocus = focus;
    for (const PortraitView& entry : m_portraits) {
        if (entry.mesh) {
            entry.mesh->setFrame(bitmap, focus);
        }
    }
}

void Player::applyDimming(const std::shared_ptr<zek::cluster::ClusterObject>& view)
{
    if (view) {
        dimView(view);
    }
}

// Reads the disconnected flag at the moment of the call, so a change of the flag shows only after
// the view is dimmed again.
void Player::dimView(const std::shared_ptr<zek::cluster::ClusterObject>& view) const
{
    if (const std::shared_ptr<cluster::CaptureMeshObject> mesh = captureMeshOf(*view)) {
        mesh->dimming = (playerFlags() & disconnectedFlag) != 0 ? disconnectedDimming : 0.0f;
    }
}

void Player::playPointChange()
{
    if ((playerFlags() & disconnectedFlag) != 0) {
        return;
    }
    // portraitViews returns a copy, so the animations start without the portrait lock held.
    for (const std::shared_ptr<zek::cluster::ClusterObject>& view : portraitViews()) {
        view->playAnimation(pointChangeClip);
    }
}

std::shared_ptr<server::BinaryServer> Player::binaryServer() const
{
    const std::shared_ptr<client::Client> held = client();
    return held ? held->getBinaryServer() : nullptr;
}

// Sends at most one request at a time. pictureToFetch stays set here, so a fetched picture is
// asked for again whenever the timer runs out.
void Player::fetchStep(double frameSeconds)
{
    // The masked value equals pictureToFetch only if that bit is set and the other two are clear;
    // a pending request or a disconnected seat also stops the timer.
    if ((playerFlags() & (pictureToFetch | pictureFetchPending | disconnectedFlag)) != pictureToFetch) {
        return;
    }
    bincache::Key key;
    {
        std::lock_guard lock(m_portraitMutex);
        m_fetchTimer.seconds -= m_fetchTimer.rate * frameSeconds;
        // Seconds divided by rate is the time left; zero or less means due.
        if (m_fetchTimer.seconds / m_fetchTimer.rate > 0.0) {
            return;
        }
        key = imageKey();
    }
    const std::shared_ptr<server::BinaryServer> server = binaryServer();
    if (!server) {
        return; // the timer stays due: tried again at the next update
    }
    {
        // Set before getData, because a refusal runs onPictureFetched inside that call; setting
        // the bit afterwards would undo its clearing and block later fetches. The lock ends first,
        // since the completion takes it too.
        std::lock_guard lock(m_portraitMutex);
        setFlag(pictureFetchPending, true);
    }
    const auto start = std::chrono::steady_clock::now();
    // Held weakly, so a request under way does not keep the player alive and an answer after its
    // end is dropped.
    const std::weak_ptr<Player> self = weak_from_this();
    // A refused request is answered at once on this thread, through the same completion.
    server->getData(key,
        [self, start](std::int32_t status, const bincache::Key&, std::shared_ptr<bincache::Binary> blob) {
            if (const std::shared_ptr<Player> player = self.lock()) {
                const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
                player->onPictureFetched(status, blob, took.count());
            }
        });
}

// Stores the picture, if there is one, and then picks the wait before the next request from the
// status.
void Player::onPictureFetched(
    std::int32_t status, const std::shared_ptr<bincache::Binary>& record, double requestSeconds)
{
    if (status == 0) {
        if (record) {
            // A missing or unreadable record leaves the earlier picture in place, yet it still
            // counts as success for the timer below.
            if (std::optional<PictureRecord> read = readPictureRecord(record->data)) {
                // Done before the lock below, since setPortraitImage takes the same mutex itself.
                setPortraitImage(std::make_shared<render::Image>(std::move(read->picture)), read->focus);
            }
        }
    }
    std::lock_guard lock(m_portraitMutex);
    if (status == 0) {
        // The wait grows with the time the request took: an answer after 0.5 s gives 2.5 s.
        m_fetchTimer = { requestSeconds + goodPictureDelay, 1.0 };
        m_retryCount = 0;
    } else if (status == notReadyStatus) {
        ++m_retryCount;
        // The first not-ready answer waits 1 * 0.2 + 0.2 = 0.4 s, the second 0.6 s, and so on up
        // to 10 s.
        const double delay = std::min(m_retryCount * retryStep + retryStep, longestRetry);
        m_fetchTimer = { delay, 1.0 };
        if (delay >= longestRetry) {
            // Takes back the increment once the longest wait is reached, so the count stops
            // growing there.
            --m_retryCount;
        }
    } else if (status == bincache::kTimedOut) {
        m_fetchTimer = { retryStep, 1.0 };
    } else {
        m_fetchTimer = { failureDelay, 1.0 };
    }
    setFlag(pictureFetchPending, false);
}

// Runs the pulse and growth during the turn and for 0.3 s after it, then lets both fall to zero,
// and applies them to the attached views.
void Player::pulseStep(double t)
{
    const bool turn = (playerFlags() & turnMarkFlag) != 0;
    if (turn || m_hold.seconds > 0.0) {
        m_pulsePhase.seconds += m_pulsePhase.rate * t;
        // One period lasts as many phase seconds as the rate, so the phase is brought back to at
        // most that value even after a long frame.
        while (m_pulsePhase.seconds > m_pulsePhase.rate) {
            m_pulsePhase.seconds -= m_pulsePhase.rate;
        }
        // Maps the sine to 0..1: phase 0 gives 0.5, a quarter period 1 and three quarters 0.
        m_pulse = static_cast<float>(
            (std::sin(2.0 * std::numbers::pi * m_pulsePhase.seconds / m_pulsePhase.rate) + 1.0) * 0.5);
        m_fade.seconds += m_fade.rate * t;
        if (m_fade.seconds > fadeSeconds * m_fade.rate) {
            m_fade = { fadeSeconds, 1.0 };
        }
        // Rises linearly to 1 over 0.12 s, so 0.06 s gives 0.5.
        m_grow = static_cast<float>((m_fade.seconds / m_fade.rate) / fadeSeconds);
        if (turn) {
            // Refilled at each step of the turn, so the hold starts counting down only when the
            // turn ends.
            m_hold = { holdSeconds, 1.0 };
        } else {
            m_hold.seconds -= m_hold.rate * t;
            if (m_hold.seconds < 0.0) {
                m_hold = { 0.0, 1.0 };
            }
        }
    } else {
        m_pulsePhase = { 0.0, 1.0 };
        // A full value falls to zero in 0.2 s; a frame of 0.05 s takes off 0.25.
        const float fall = static_cast<float>(t / fallSeconds);
        m_pulse = std::max(0.0f, m_pulse - fall);
        m_grow = std::max(0.0f, m_grow - fall);
        m_fade = { 0.0, 1.0 };
        m_hold = { 0.0, 1.0 };
    }

    std::vector<PortraitView> views;
    {
        // Works on a copy, so the lock is not held while meshes and locators are changed.
        std::lock_guard lock(m_portraitMutex);
        views = m_portraits;
    }
    for (const PortraitView& entry : views) {
        if (entry.mesh) {
            entry.mesh->overlayAlpha = m_pulse;
        }
    }
    const std::shared_ptr<BattleSight> sight = getSight();
    const std::shared_ptr<framework::Context> context = sight ? sight->getContext() : nullptr;
    // In this layout the scale is left alone, while the overlay above has still been updated.
    if (battleLayout(context.get()) == 2) {
        return;
    }
    const float most = isLocal() ? 0.25f : 0.2f;
    for (const PortraitView& entry : views) {
        float s = 1.0f;
        if (m_grow != 0.0f) {
            const std::uint32_t clip = entry.view->currentAnimationId();
            // Growth applies only with no clip or one of these two; during another clip the scale
            // returns to 1. Half growth on the local seat gives 1.125.
            if (clip == 0 || clip == shownClip || clip == growingClip) {
                s = 1.0f + m_grow * most;
            }
        }
        entry.view->locator().setScale(glm::vec3(s));
    }
}

std::vector<std::shared_ptr<zek::cluster::ClusterObject>> Player::portraitViews() const
{
    std::lock_guard lock(m_portraitMutex);
    std::vector<std::shared_ptr<zek::cluster::ClusterObject>> views;
    views.reserve(m_portraits.size());
    for (const PortraitView& entry : m_portraits) {
        views.push_back(entry.view);
    }
    return views;
}

// The view attached earliest among those still attached, or null when there is none.
std::shared_ptr<zek::cluster::ClusterObject> Player::portraitView() const
{
    std::lock_guard lock(m_portraitMutex);
    return m_portraits.empty() ? nullptr : m_portraits.front().view;
}

std::shared_ptr<zek::render::Bitmap> Player::latestBitmap() const
{
    std::lock_guard lock(m_portraitMutex);
    return m_latestBitmap;
}

glm::ivec2 Player::latestFocus() const
{
    std::lock_guard lock(m_portraitMutex);
    return m_latestFocus;
}

Player::Timer Player::fetchTimer() const
{
    std::lock_guard lock(m_portraitMutex);
    return m_fetchTimer;
}

std::int32_t Player::retryCount() const
{
    std::lock_guard lock(m_portraitMutex);
    return m_retryCount;
}

} // namespace kren::battle
