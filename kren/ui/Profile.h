#pragma once
// The profile window of one player: name, icon, comment, rating, games, player level, online state,
// the records of one area or of all areas, and the own stone count. On the own profile the name and
// comment are edited through text prompts and the picture is chosen from a file or deleted; on another
// player's profile the player follows, offers, opens the achievements or (from the table) the report.
//
// Names and comments are the players' own texts: they are escaped before they reach a text mesh, and
// an edited name or comment is held to the prompt's limits (a width of 14, a character above code 127
// counting 2; 150 characters) even when the prompt let more through. A chosen picture file is refused
// before it is read when it is larger than `maxPictureFileBytes`, and before it is decoded when its
// header states a size past the engine's decode limits.
//
// The report page, once it reaches the client's profile page (its completed address), marks the shown
// player as reported, which keeps the report button away while the client keeps that record.
//
// Threads: the frame thread; the prompts' and the file dialog's results come back on it.

#include "kren/ui/FeatureWindow.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kren::client {
class Client;
class UserInfo;
} // namespace kren::client

namespace kren::ui {

class Profile : public FeatureWindow {
public:
    static constexpr int32_t allAreas = 30;
    static constexpr int nameWidthLimit = 14;
    static constexpr int commentLengthLimit = 150;
    static constexpr std::size_t maxPictureFileBytes = std::size_t { 32 } << 20;
    static constexpr uint32_t closeButton = 0x12fd7abb;
    static constexpr uint32_t closeButtonToo = 0x504083bf;

    // Flags.
    static constexpr uint32_t reportAllowed = 1u << 0;
    static constexpr uint32_t reportShown = 1u << 1;
    static constexpr uint32_t unknownUser = 1u << 2;

    using FeatureWindow::FeatureWindow;
    ~Profile() override;

    static std::shared_ptr<Profile> create(const std::shared_ptr<sight::Sight>& scene);

    // Opens the window for the user; the report permission is set before.
    void open(uint32_t userId);
    void onEvent(std::shared_ptr<zek::event::Event> event) override;
    void onClick(const std::shared_ptr<zek::cluster::ClusterObject>& node) override;
    void closeWindow();

    // Set or cleared by the caller before `open`; the table allows a report, the home screen does not.
    void setReportAllowed(bool allowed)
    {
        m_flags = allowed ? (m_flags | reportAllowed) : (m_flags & ~reportAllowed);
    }
    // The scene's name for it: its second argument to `openProfile` is the report permission (the
    // table passes true); the own profile is told by the record's self bit.
    void setOwnProfile(bool allowed) { setReportAllowed(allowed); }
    bool isOwnProfile() const;
    uint32_t userId() const { return m_userId; }
    uint32_t flags() const { return m_flags; }
    int32_t selectedArea() const { return m_area; }
    const std::shared_ptr<client::UserInfo>& heldUser() const { return m_user; }

    void selectTab(int32_t area);
    // The results of the name and comment prompts and of the file dialog.
    void onNameEntered(bool accepted, const std::string& text);
    void onCommentEntered(bool accepted, const std::string& text);
    void onImageChosen(bool accepted, const std::string& path);

    // Each code point above 127 counts 2, any other 1; invalid UTF-8 bytes count 2 each.
    static int textWidth(std::string_view text);
    // The longest start of the text within the width (whole code points).
    static std::string cutToWidth(std::string_view text, int width);
    // The first `count` code points.
    static std::string cutToLength(std::string_view text, int count);
    // The chosen picture decoded, or empty: too large a file, a header past the decode limits, or no
    // picture.
    static std::vector<std::uint8_t> readPictureFile(const std::string& path);
    static std::string formatAverageRank(double average, const std::string& noneText);

private:
    void onUserUpdated(const std::shared_ptr<client::UserInfo>& user);
    void fillHeader();
    void fillRecords();
    void updateStones();
    void updateOnlineMark();
    void updateDeleteImageButton();
    void bindNameAndIcon(uint32_t nodeId, const client::UserInfo& user);
    void editName();
    void editComment();
    void chooseImage();
    void toggleFollow(const std::shared_ptr<zek::cluster::ClusterObject>& node);
    void toggleOffer(const std::shared_ptr<zek::cluster::ClusterObject>& node);
    void openReportPage();
    // A page of the web view finished loading; the report page ends on the profile page.
    void onPageLoaded(const std::string& address);
    // Runs the action after the delay (0.2 s) or after the node's clip, while the window lives.
    void later(const std::shared_ptr<zek::cluster::ClusterObject>& afterClipOf, void (Profile::*action)());

    uint32_t m_userId = 0;
    std::shared_ptr<client::UserInfo> m_user;
    int32_t m_area = allAreas;
    uint32_t m_flags = 0;
};

} // namespace kren::ui
