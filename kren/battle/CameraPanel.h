#pragma once
// The small panel over the table where the player picks the picture filter for the own camera
// picture, toggles stamps on it and switches cameras. It edits only the settings (the FILTERS list
// under its mutex, and CAMERA_INDEX), which the capture thread reads; the picture itself is not
// touched here.
//
// Grid, relative to the anchor, 64 px cells: row 0 the filter cells (filter f at x = f x 64 - 128,
// y = 64), rows 1 and 2 the ten stamp cells (stamp s at x = (s mod 5) x 64 - 128, y = -(s div 5) x 64),
// the camera button at (-128, -128).
//
// Frame thread.

#include <array>
#include <cstdint>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <memory>

namespace zek::cluster {
class ClusterObject;
}
namespace zek::level {
class LevelGroup;
}
namespace kren::event {
class Event;
}

namespace kren::battle {

class BattleUi;

class CameraPanel {
public:
    static constexpr std::uint32_t passThroughBit = 1u << 0;
    static constexpr std::uint32_t openBit = 1u << 1;
    static constexpr std::uint32_t titleAllowedBit = 1u << 2;
    static constexpr std::uint32_t titleShownBit = 1u << 3;
    static constexpr std::uint32_t coversShownBit = 1u << 4;

    static constexpr std::uint32_t filterMarkModel = 901550376;
    static constexpr std::uint32_t cameraButtonModel = 1005722937;
    static constexpr std::uint32_t stampMarkModel = 1915087692;
    static constexpr std::uint32_t stampCoverModel = 1933436660;
    static constexpr std::uint32_t cameraButtonOffModel = 544650734;
    static constexpr std::uint32_t titleObject = 335017662;
    static constexpr std::int32_t stampCount = 10;
    static constexpr int firstStamp = 6;

    // A cell of the grid: column and row; none for a click outside or spread over two cells.
    struct Cell {
        int column;
        int row;
    };
    static bool hitTest(const glm::vec2& press, const glm::vec2& release, Cell& cell);
    static glm::vec2 filterCell(int filter);
    static glm::vec2 stampCell(int stamp);

    CameraPanel(BattleUi* uiLevel, std::shared_ptr<zek::level::LevelGroup> anchor,
        std::shared_ptr<zek::cluster::ClusterObject> panelObject, bool allowPassThrough);
    ~CameraPanel();
    CameraPanel(const CameraPanel&) = delete;
    CameraPanel& operator=(const CameraPanel&) = delete;

    bool toggle();
    void closeIfOpen();
    void onClick(const event::Event& click);
    void onCell(const Cell& cell);
    void selectFilter(int filter);
    void refreshCameraButton(bool force);
    void setTitleAllowed(bool allowed);
    bool isTitleAllowed() const { return (m_flags & titleAllowedBit) != 0; }
    void relayout();

    bool isOpen() const { return (m_flags & openBit) != 0; }
    std::uint32_t flags() const { return m_flags; }
    const std::shared_ptr<zek::cluster::ClusterObject>& filterMark() const { return m_filterMark; }
    const std::shared_ptr<zek::cluster::ClusterObject>& cameraButton() const { return m_cameraButton; }
    const std::shared_ptr<zek::cluster::ClusterObject>& cameraButtonOff() const { return m_cameraButtonOff; }
    const std::shared_ptr<zek::cluster::ClusterObject>& stampMark(int stamp) const;
    const std::shared_ptr<zek::cluster::ClusterObject>& stampCover(int stamp) const;

private:
    using Object = std::shared_ptr<zek::cluster::ClusterObject>;

    int filterLimit() const;
    bool canSwitchCamera() const;
    void applyFilter(int filter);
    void switchCamera();
    void toggleStamp(int stamp);
    Object makeAt(std::uint32_t model, const glm::vec2& cell);
    void place(const Object& object, const glm::vec2& cell);
    static void release(Object& object);
    static bool isPresent(const Object& object);
    void showFilterMark();
    void showStampMark(int stamp);
    void hideStampMark(int stamp);
    void setStampCovers();
    void showTitle(bool shown);

    BattleUi* m_uiLevel;
    std::shared_ptr<zek::level::LevelGroup> m_anchor;
    Object m_panelObject;
    std::uint32_t m_flags = 0;
    Object m_title;
    Object m_filterMark;
    Object m_cameraButton;
    std::array<Object, stampCount> m_stampMarks;
    std::array<Object, stampCount> m_stampCovers;
    Object m_cameraButtonOff;
};

} // namespace kren::battle
