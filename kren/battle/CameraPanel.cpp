/*
 * Turns clicks on a grid into changes of the filter, stamp and camera settings, and keeps the
 * marks on the panel in step with them. A click goes through hitTest and onCell to selectFilter,
 * toggleStamp or switchCamera, which change the option first and then the objects on screen. The
 * option is what counts: toggle rebuilds the marks from it on opening and releases them on
 * closing. m_flags carries the open, title and cover state between the methods. Removed objects
 * get their disappear clip and are dropped from their member at once.
 */
#include "kren/battle/CameraPanel.h"

#include "kren/battle/BattleSight.h"
#include "kren/battle/BattleUi.h"
#include "kren/event/Event.h"
#include "kren/framework/Context.h"
#include "kren/framework/Option.h"

#include "engine/cluster/ClusterManager.h"
#include "engine/cluster/ClusterObject.h"
#include "engine/level/LevelGroup.h"
#include "engine/model/MeshObject.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

namespace kren::battle {

namespace {

constexpr float cellSize = 64.0f;
constexpr std::uint32_t panelTitleText = 335017662;
constexpr std::uint32_t noPassThroughElement = 1743709795;
constexpr std::array<std::uint32_t, 2> passThroughElements { 1964522642, 739686482 };
constexpr std::uint32_t filterMarkOn = 1344697413;
constexpr std::uint32_t filterMarkNone = 955003523;
constexpr std::uint32_t suppressedInLayout2 = 969764772;
constexpr std::uint32_t soundOpened = 95734483;
constexpr std::uint32_t soundClosed = 1924397637;
constexpr std::uint32_t soundChanged = 1807395839;
constexpr std::uint32_t soundStampAdded = 482188137;
constexpr std::uint32_t soundStampRemoved = 47779530;

} // namespace

bool CameraPanel::hitTest(const glm::vec2& press, const glm::vec2& release, Cell& cell)
{
    // Both conversions truncate toward zero, so -63 to 0 still give cell 0.
    const auto column = [](float x) { return static_cast<int>((x + 160.0f) / cellSize); };
    // Objects sit at cell centres: y = 64 gives 32 / 64 = 0.5, row 0, and y = -128 gives 224 / 64
    // = 3.5, row 3.
    const auto row = [](float y) { return static_cast<int>((96.0f - y) / cellSize); };
    // A press and release in different cells is not a click, and the cell argument is then left
    // unwritten. Column and row may lie outside the grid on success, so onCell checks their
    // ranges.
    if (column(press.x) != column(release.x) || row(press.y) != row(release.y)) {
        return false;
    }
    cell = { column(press.x), row(press.y) };
    return true;
}

glm::vec2 CameraPanel::filterCell(int filter)
{
    return { static_cast<float>(filter) * cellSize - 128.0f, 64.0f };
}

// The inverse of the click path. Stamp 7 is placed at x = 2 * 64 - 128 = 0, y = -64. hitTest turns
// that point into column 2, row 2, and onCell computes 2 + 10 - 5 = 7.
glm::vec2 CameraPanel::stampCell(int stamp)
{
    return { static_cast<float>(stamp % 5) * cellSize - 128.0f, -static_cast<float>(stamp / 5) * cellSize };
}

// The panel starts closed, with only the pass-through bit possibly set. The level is held as a
// plain pointer and must outlive the panel.
CameraPanel::CameraPanel(BattleUi* uiLevel, std::shared_ptr<zek::level::LevelGroup> anchor,
    std::shared_ptr<zek::cluster::ClusterObject> panelObject, bool allowPassThrough)
    : m_uiLevel(uiLevel)
    , m_anchor(std::move(anchor))
    , m_panelObject(std::move(panelObject))
    , m_flags(allowPassThrough ? passThroughBit : 0)
{
    if (const auto context = m_uiLevel->getContext()) {
        // Runs before any mark exists, so the first showFilterMark reads the filter after this
        // call.
        context->getOption().validateFilter(allowPassThrough);
    }
    m_title = m_uiLevel->findObject(titleObject);
    if (m_title) {
        m_title->setText(m_uiLevel->getText(panelTitleText), 0);
        m_title->setVisible(false);
    }
    if (m_panelObject) {
        m_panelObject->setVisible(noPassThroughElement, !allowPassThrough);
        for (const std::uint32_t element : passThroughElements) {
            m_panelObject->setVisible(element, allowPassThrough);
        }
    }
}

CameraPanel::~CameraPanel() = default;

const std::shared_ptr<zek::cluster::ClusterObject>& CameraPanel::stampMark(int stamp) const
{
    // at() throws std::out_of_range for a stamp outside 0 to 9. A negative number becomes a huge
    // index and throws too.
    return m_stampMarks.at(static_cast<std::size_t>(stamp));
}

const std::shared_ptr<zek::cluster::ClusterObject>& CameraPanel::stampCover(int stamp) const
{
    return m_stampCovers.at(static_cast<std::size_t>(stamp));
}

// An exclusive limit: columns 0 to 5 are filters with pass-through, 0 to 4 without. Both ranges
// stay below firstStamp, so filter and stamp ids do not overlap.
int CameraPanel::filterLimit() const
{
    return (m_flags & passThroughBit) != 0 ? 6 : 5;
}

// Returns null without a manager or when creation fails. Callers store the result directly, so the
// members may be null even while the panel is open.
CameraPanel::Object CameraPanel::makeAt(std::uint32_t model, const glm::vec2& cell)
{
    const auto manager = m_uiLevel->getClusterManager();
    Object made = manager ? manager->createObject(model) : nullptr;
    if (made) {
        place(made, cell);
        made->playAnimation(BattleUi::clipAppear);
    }
    return made;
}

void CameraPanel::place(const Object& object, const glm::vec2& cell)
{
    const glm::mat4 origin = m_anchor ? m_anchor->worldMatrix() : glm::mat4(1.0f);
    // The anchor's matrix stands on the left, so the cell offset follows the anchor's rotation and
    // scale. Without an anchor the offsets are used as they are.
    object->locator().setMatrix(origin * glm::translate(glm::mat4(1.0f), glm::vec3(cell, 0.0f)));
}

// Accepts an empty pointer. The member is cleared as soon as the clip starts, so a replacement can
// be stored while the old object is still leaving.
void CameraPanel::release(Object& object)
{
    if (object) {
        object->playAnimation(BattleUi::clipDisappear);
        object.reset();
    }
}

bool CameraPanel::isPresent(const Object& object)
{
    return object
        && (object->currentAnimationId() == BattleUi::clipAppear
            || object->currentAnimationId() == BattleUi::clipShown);
}

// The open bit is flipped first, so each isOpen() below already tells the new state. Bit and sound
// change even without a panel object.
bool CameraPanel::toggle()
{
    m_flags ^= openBit;
    const auto context = m_uiLevel->getContext();
    if (m_panelObject) {
        if (isOpen()) {
            m_panelObject->setVisible(true);
            showFilterMark();
            std::vector<int> list;
            if (context) {
                list = context->getOption().filterList();
            }
            for (const int entry : list) {
                // Only ids 6 to 15 are stamps, and other entries are passed over. Entry 8, for
                // example, marks stamp 2.
                if (entry >= firstStamp && entry < firstStamp + stampCount) {
                    showStampMark(entry - firstStamp);
                }
            }
            setStampCovers();
            if (isTitleAllowed() && (m_flags & titleShownBit) == 0) {
                showTitle(true);
                m_panelObject->playAnimation(BattleUi::clipShown);
            }
        } else {
            m_panelObject->setVisible(false);
            release(m_filterMark);
            for (Object& mark : m_stampMarks) {
                release(mark);
            }
            for (Object& cover : m_stampCovers) {
                release(cover);
            }
            // The covers were released directly above, so the bit has to be cleared by hand. Left
            // set, it would make setStampCovers create none at the next opening.
            m_flags &= ~coversShownBit;
            if ((m_flags & titleShownBit) != 0) {
                showTitle(false);
            }
        }
        // Comes after the panel's visibility was changed, since that decides between building a
        // button and releasing both.
        refreshCameraButton(true);
    }
    m_uiLevel->playEffect(isOpen() ? soundOpened : soundClosed);
    return isOpen();
}

void CameraPanel::showTitle(bool shown)
{
    m_flags = shown ? (m_flags | titleShownBit) : (m_flags & ~titleShownBit);
    if (m_title) {
        m_title->setVisible(shown);
    }
}

void CameraPanel::closeIfOpen()
{
    if (isOpen()) {
        toggle();
    }
}

// Touches only the permission. A title on screen stays until the panel closes, and a newly allowed
// one appears at the next opening.
void CameraPanel::setTitleAllowed(bool allowed)
{
    m_flags = allowed ? (m_flags | titleAllowedBit) : (m_flags & ~titleAllowedBit);
}

void CameraPanel::onClick(const event::Event& click)
{
    Cell cell {};
    if (hitTest({ static_cast<float>(click.pressPoint.x), static_cast<float>(click.pressPoint.y) },
            { static_cast<float>(click.releasePoint.x), static_cast<float>(click.releasePoint.y) }, cell)) {
        onCell(cell);
    }
}

void CameraPanel::onCell(const Cell& cell)
{
    // The column is checked against the current limit, so without pass-through a click on column 5
    // does nothing.
    if (cell.row == 0 && cell.column >= 0 && cell.column < filterLimit()) {
        selectFilter(cell.column);
    } else if ((cell.row == 1 || cell.row == 2) && cell.column >= 0 && cell.column < 5) {
        toggleStamp(cell.column + 5 * cell.row - 5);
    } else if (cell.row == 3 && cell.column == 0) {
        switchCamera();
    }
}

void CameraPanel::selectFilter(int filter)
{
    const auto context = m_uiLevel->getContext();
    if (!context) {
        return;
    }
    framework::Option& option = context->getOption();
    // Choosing 0 while the filter is already 0 ends here, without a new mark or sound.
    if ((option.getFilter() == 0 && filter == 0) || option.isLastStamp(filter)) {
        return;
    }
    applyFilter(filter);
}

void CameraPanel::applyFilter(int filter)
{
    // Uses the context without a test: selectFilter has already made sure there is one, and a new
    // caller must do the same.
    framework::Option& option = m_uiLevel->getContext()->getOption();
    const bool passThrough = (m_flags & passThroughBit) != 0;
    // With the panel closed only the setting changes, as there are no marks to update.
    if (!isOpen()) {
        option.setFilter(filter, passThrough);
        return;
    }
    // The old mark is released before showFilterMark overwrites the member, or it would miss its
    // disappear clip. The option is set in between because showFilterMark and setStampCovers read
    // the filter back from it.
    release(m_filterMark);
    option.setFilter(filter, passThrough);
    showFilterMark();
    setStampCovers();
    m_uiLevel->playEffect(soundChanged);
}

void CameraPanel::toggleStamp(int stamp)
{
    const auto context = m_uiLevel->getContext();
    // With filter 0 the stamps lie under their covers, and clicks on them are ignored.
    if (!context || context->getOption().getFilter() == 0) {
        return;
    }
    const int id = stamp + firstStamp;
    bool removed = false;
    // Only the list is edited inside the callback. The flag carries the outcome out, so objects
    // and sound are handled after the edit has ended.
    context->getOption().editFilterList([&](std::vector<int>& list) {
        const auto found = std::find(list.begin(), list.end(), id);
        if (found != list.end()) {
            list.erase(found);
            removed = true;
        } else {
            list.push_back(id);
        }
    });
    if (removed) {
        hideStampMark(stamp);
        m_uiLevel->playEffect(soundStampRemoved);
    } else {
        showStampMark(stamp);
        m_uiLevel->playEffect(soundStampAdded);
    }
}

void CameraPanel::showStampMark(int stamp)
{
    Object& mark = m_stampMarks[static_cast<std::size_t>(stamp)];
    // A mark that is appearing or shown is kept, so repeated calls do not stack objects.
    if (!isPresent(mark)) {
        mark = makeAt(stampMarkModel, stampCell(stamp));
    }
}

void CameraPanel::hideStampMark(int stamp)
{
    release(m_stampMarks[static_cast<std::size_t>(stamp)]);
}

void CameraPanel::showFilterMark()
{
    const auto context = m_uiLevel->getContext();
    const int filter = context ? context->getOption().getFilter() : 0;
    // Overwrites the member without releasing it, so a previous mark must have been released
    // before this call.
    m_filterMark = makeAt(filterMarkModel, filterCell(filter));
    if (m_filterMark) {
        m_filterMark->setVisible(filterMarkOn, filter != 0);
        m_filterMark->setVisible(filterMarkNone, filter == 0);
    }
}

// Acts only when the need for covers differs from coversShownBit, so repeated calls neither stack
// covers nor restart their clips. A missing context counts as filter 0.
void CameraPanel::setStampCovers()
{
    const auto context = m_uiLevel->getContext();
    const bool noFilter = !context || context->getOption().getFilter() == 0;
    if (noFilter && (m_flags & coversShownBit) == 0) {
        for (int stamp = 0; stamp < stampCount; ++stamp) {
            m_stampCovers[static_cast<std::size_t>(stamp)] = makeAt(stampCoverModel, stampCell(stamp));
        }
        m_flags |= coversShownBit;
    } else if (!noFilter && (m_flags & coversShownBit) != 0) {
        for (Object& cover : m_stampCovers) {
            release(cover);
        }
        m_flags &= ~coversShownBit;
    }
}

bool CameraPanel::canSwitchCamera() const
{
    const auto context = m_uiLevel->getContext();
    // The highest index must be at least 1, which means two cameras, 0 and 1. With filter 0 no
    // switching is offered.
    return context && context->getOption().getFilter() != 0
        && context->getOption().maxCameraIndex.load() >= 1;
}

// Keeps at most one of the two buttons, and neither while the panel is invisible. With force a
// usable button is replaced by a new one, so its appear clip plays again.
void CameraPanel::refreshCameraButton(bool force)
{
    const glm::vec2 cell { -128.0f, -128.0f };
    if (m_panelObject && m_panelObject->isVisible()) {
        if (canSwitchCamera()) {
            if (!m_cameraButton || force) {
                release(m_cameraButton);
                m_cameraButton = makeAt(cameraButtonModel, cell);
            }
            release(m_cameraButtonOff);
        } else {
            release(m_cameraButton);
            if (!isPresent(m_cameraButtonOff)) {
                m_cameraButtonOff = makeAt(cameraButtonOffModel, cell);
            }
        }
    } else {
        release(m_cameraButton);
        release(m_cameraButtonOff);
    }
}

void CameraPanel::switchCamera()
{
    if (canSwitchCamera()) {
        const auto context = m_uiLevel->getContext();
        framework::Option& option = context->getOption();
        const int highest = option.maxCameraIndex.load();
        // Clamps first, then steps and wraps. With a highest index of 2, index 0 goes to 1 and 2
        // goes to 0, and a stale 5 counts as 2 and also goes to 0.
        option.cameraIndex = (std::min(option.cameraIndex.load(), highest) + 1) % (highest + 1);
        option.markDirty();
        m_uiLevel->playEffect(soundChanged);
    }
    refreshCameraButton(true);
}

void CameraPanel::relayout()
{
    const auto context = m_uiLevel->getContext();
    if (m_panelObject && context && battleLayout(context.get()) == 2) {
        for (std::size_t i = 0; i < m_panelObject->meshObjectCount(); ++i) {
            const auto& mesh = m_panelObject->getMeshObject(i);
            if (mesh->getMeshType() == suppressedInLayout2) {
                mesh->setHidden(true);
            }
        }
    }
    for (int stamp = 0; stamp < stampCount; ++stamp) {
        for (const Object* placed : { &m_stampMarks[static_cast<std::size_t>(stamp)],
                 &m_stampCovers[static_cast<std::size_t>(stamp)] }) {
            // Marks and covers are moved only while appearing or shown, and empty slots are
            // skipped.
            if (isPresent(*placed)) {
                place(*placed, stampCell(stamp));
            }
        }
    }
    if (m_filterMark) {
        place(m_filterMark, filterCell(context ? context->getOption().getFilter() : 0));
    }
}

} // namespace kren::battle
