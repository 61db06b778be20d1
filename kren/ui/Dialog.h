#pragma once
// One message box of the game, built from the dialog cluster's parts in its scene's UI manager: a
// background, a frame stretched to the message, a title, a scroll list holding the message, a close
// button and one or two answer buttons. It is a child of its scene while open, hears the scene's UI
// clicks and answers its buttons: the yes button closes it with result 3 and runs the row's command,
// the no and close buttons close it with result 2. Closing by code leaves the result at 0.
//
// Closing plays the parts' closing clips (the objects stay in the UI manager until the clips end),
// removes the dialog from the scene, dispatches a CloseDialogEvent through the context and runs the
// callback; a dialog closes once, later calls do nothing.
//
// Threads: the frame thread.

#include "kren/framework/Component.h"

#include <array>
#include <cstdint>
#include <functional>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <vector>

namespace zek::cluster {
class ClusterObject;
}

namespace kren::ui {

class Dialog : public framework::Component {
public:
    static constexpr int32_t resultNone = 0;
    static constexpr int32_t resultNo = 2;
    static constexpr int32_t resultYes = 3;
    // Bits of the flags.
    static constexpr uint32_t stopFlag = 1u << 0;
    static constexpr uint32_t noBackgroundFlag = 1u << 1;

    // Part indices.
    static constexpr size_t background = 0;
    static constexpr size_t frame = 1;
    static constexpr size_t title = 2;
    static constexpr size_t messageList = 3;
    static constexpr size_t closeButton = 4;
    static constexpr size_t singleButton = 5;
    static constexpr size_t yesButton = 6;
    static constexpr size_t noButton = 7;
    static constexpr size_t partCount = 8;

    // The frame stretches vertically with the message: (lines x 29 + 179) / 266, within 1 .. 560 / 266.
    static float verticalScale(int32_t lineCount);

    // Places the background, the frame (scaled) and the close button.
    Dialog(std::weak_ptr<sight::Sight> owner, uint32_t type, int32_t lineCount, bool noBackground);
    ~Dialog() override;

    // A UI click on one of the dialog's parts goes to `onButton`.
    void onEvent(std::shared_ptr<zek::event::Event> event) override;
    // The dialog holds no children: its parts live in the scene's UI manager.
    void forEachChild(const ChildFunction& function) override;

    void onButton(const std::shared_ptr<zek::cluster::ClusterObject>& node);
    void close();
    void runCommand();

    // Makes part `index` in the UI manager, places it and keeps it (replacing an older one).
    void placePart(size_t index);
    void setTitle(const std::string& text);
    void setOneButton(const std::string& text);
    void setTwoButtons(const std::string& yesText, const std::string& noText);
    void removeCloseButton();
    // The message list and the message text inside it.
    void buildNodes(const std::string& message);

    std::shared_ptr<sight::Sight> getOwner() const { return getSight(); }
    uint32_t getType() const { return m_type; }
    int32_t getLineCount() const { return m_lineCount; }
    const glm::vec3& getScale() const { return m_scale; }
    int32_t getResult() const { return m_result; }
    void setResult(int32_t result) { m_result = result; }
    uint32_t getCommand() const { return m_command; }
    void setCommand(uint32_t command) { m_command = command; }
    uint32_t getFlags() const { return m_flags; }
    void setStop(bool stop);
    int32_t getTag() const { return m_tag; }
    void setTag(int32_t tag) { m_tag = tag; }
    void setCallback(std::function<void()> callback) { m_callback = std::move(callback); }
    bool isClosed() const { return m_closed; }
    const std::shared_ptr<zek::cluster::ClusterObject>& part(size_t index) const { return m_parts.at(index); }
    const std::vector<std::shared_ptr<zek::cluster::ClusterObject>>& extraObjects() const { return m_extra; }

private:
    void setPartText(size_t index, const std::string& text);

    uint32_t m_type;
    int32_t m_lineCount;
    glm::vec3 m_scale;
    std::array<std::shared_ptr<zek::cluster::ClusterObject>, partCount> m_parts;
    std::vector<std::shared_ptr<zek::cluster::ClusterObject>> m_extra;
    int32_t m_result = resultNone;
    uint32_t m_command = 0;
    uint32_t m_flags = 0;
    int32_t m_tag = 0;
    std::function<void()> m_callback;
    bool m_closed = false;
};

} // namespace kren::ui
