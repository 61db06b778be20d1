/*
 * Runs a camera capture while the window is open and puts its frames on a mesh of the level. open
 * ends an old capture, finds the mesh, makes sure a filter is set and then starts a new capture.
 * Frames come in on the capture thread through CaptureListener, which passes them to showFrame.
 * Stopping always precedes changes to the listener or the mesh reference, as the capture thread
 * uses both.
 */
#include "kren/ui/CameraCheck.h"

#include "engine/cluster/ClusterObject.h"
#include "kren/cluster/CaptureMeshObject.h"
#include "kren/framework/Context.h"
#include "kren/framework/Option.h"
#include "kren/render/ImageBridge.h"
#include "kren/resource/SceneIds.h"
#include "kren/resource/SoundEffectIds.h"
#include "kren/ui/WindowLayout.h"

#include <algorithm>

namespace kren::ui {

namespace {

constexpr uint32_t noticeNode = 0x54eea238;
constexpr uint32_t closeButtons[] = { 0x5d0c346f, 0x6c00e163 };

constexpr uint32_t toggleOnSound = resource::effect::toggleOn;
constexpr uint32_t toggleOffSound = resource::effect::toggleOff;
constexpr uint32_t toggleOn = 0x7969f37e;
constexpr uint32_t toggleOff = 0x505e67e8;
constexpr uint32_t openedAnimation = resource::scene::clip::shown;
constexpr uint32_t pressedAnimation = 0x1a678341;

} // namespace

void CameraCheck::CaptureListener::onFrame(std::shared_ptr<render::Image> picture, const cv::Point& point)
{
    m_window->showFrame(picture, point);
}

CameraCheck::CameraCheck(const std::shared_ptr<sight::Sight>& scene)
    : FeatureWindow(scene)
{
}

CameraCheck::~CameraCheck()
{
    // The capture thread may be inside onFrame: it ends before the listener and the mesh go.
    stopCapture();
}

std::shared_ptr<CameraCheck> CameraCheck::create(const std::shared_ptr<sight::Sight>& scene)
{
    return make<CameraCheck>(scene, "resource/ui/camera/camera.tmlvlx");
}

void CameraCheck::open()
{
    // A capture of an earlier opening reads the capture mesh; it ends before the mesh is looked up.
    stopCapture();
    showWindow();
    window::setCaption(*this, 0x2a85f851, 0x071e98ba);
    if (const auto notice = findObject(noticeNode)) {
        notice->setText(getText(0x17bf8770), 0x03f4aa0d);
        notice->setText(getText(0x0eb6d6ca), 0x1afdfbb7);
    }
    // Emptied first, so that a failed lookup leaves no mesh and showFrame drops the frames instead
    // of drawing on an earlier one.
    m_captureMesh.reset();
    if (const auto object = findObject(captureNode)) {
        m_captureMesh = std::dynamic_pointer_cast<cluster::CaptureMeshObject>(object->findUserMeshObject(0));
    }
    // Filter 0 is replaced by 1 before the capture starts; a filter already chosen is kept.
    if (const auto context = getContext(); context && context->getOption().getFilter() == 0) {
        // Stays selected after the window closes.
        selectFilter(1);
    }
    startCapture();
}

void CameraCheck::selectFilter(int filter)
{
    if (const auto context = getContext()) {
        context->getOption().setFilter(filter, true);
    }
}

void CameraCheck::startCapture()
{
    // The running capture ends before its listener is replaced.
    stopCapture();
    m_listener = std::make_shared<CaptureListener>(this);
    const auto context = getContext();
    // Without a device source the capture is built without the last argument and picks its own
    // devices.
    if (m_devices) {
        m_capture = std::make_unique<capture::Capture>(context, m_listener, true, m_devices());
    } else {
        m_capture = std::make_unique<capture::Capture>(context, m_listener, true);
    }
    m_capture->start();
}

void CameraCheck::stopCapture()
{
    if (m_capture) {
        // The order matters: the thread ends, then the capture goes, then the listener it calls.
        // With no capture running this merely drops the listener, so repeated calls do no harm.
        m_capture->stop();
        m_capture.reset();
    }
    m_listener.reset();
}

void CameraCheck::showFrame(const std::shared_ptr<render::Image>& picture, const cv::Point& point)
{
    // The lock keeps the mesh alive for the whole call on the capture thread, even if the level
    // lets go of it meanwhile.
    const auto mesh = m_captureMesh.lock();
    if (!mesh || !picture) {
        return;
    }
    mesh->setFrame(render::matToBitmap(picture->picture()), { point.x, point.y });
    // Counted after the hand-over, so frames dropped above do not appear in the number. Atomic,
    // since other threads may read it.
    m_framesShown.fetch_add(1);
}

void CameraCheck::onClick(const std::shared_ptr<zek::cluster::ClusterObject>& node)
{
    const uint32_t id = node->getId();
    if (std::find(std::begin(closeButtons), std::end(closeButtons), id) != std::end(closeButtons)) {
        closeAfterPress(node);
        return;
    }
    if (id != toggleNode) {
        return;
    }
    // The clip being played is the toggle's state; no flag is kept beside it. A freshly opened
    // toggle counts as off, so the first click plays toggleOn and the next toggleOff. During any
    // clip not named here the click is ignored.
    const uint32_t current = node->currentAnimationId();
    if (current == openedAnimation || current == toggleOff) {
        playSound(toggleOnSound);
        node->playAnimation(toggleOn);
    } else if (current == pressedAnimation || current == toggleOn) {
        playSound(toggleOffSound);
        node->playAnimation(toggleOff);
    }
}

} // namespace kren::ui
