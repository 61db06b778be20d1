#pragma once
// What the home screen's lists and dialogs reach of the home user interface: the scene, the client,
// the profile, album and shop openings, the text dialog, the idle and error states and the game
// request hooks. The album, note, option and level-up dialogs and the follow lists hold a plain
// pointer to it; the home UI outlives them.
//
// Threads: the frame thread only.

#include "kren/ui/UiLevel.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zek::cluster {
class ClusterObject;
}
namespace kren::client {
class Client;
class UserInfo;
} // namespace kren::client
namespace kren::sight {
class Sight;
}

namespace kren::home {

class IHomeUi : public ui::UiLevel {
public:
    using ui::UiLevel::UiLevel;

    // The home scene; empty once it is gone.
    virtual std::shared_ptr<sight::Sight> getSight() const = 0;
    // The context's game client; empty without one.
    virtual std::shared_ptr<client::Client> getClient() const = 0;
    // Fills a list cell with the user.
    virtual void fillUserCell(const std::shared_ptr<zek::cluster::ClusterObject>& cell,
        const std::shared_ptr<client::UserInfo>& user)
        = 0;
    virtual void setOnlineMark(const std::shared_ptr<zek::cluster::ClusterObject>& cell, bool online) = 0;
    // The scene's text dialog with the two texts; the tag comes back when it closes.
    virtual void showTextDialog(const std::string& text, const std::string& title, int32_t tag) = 0;
    // Another player's profile window.
    virtual void openProfile(uint32_t userId) = 0;
    virtual void openNotes() = 0;
    virtual void openAlbum(uint32_t userId) = 0;
    virtual void openOwnAlbum() = 0;
    virtual void openShop() = 0;
    virtual void openAchievements() = 0;
    virtual void openOptions() = 0;
    virtual void openCameraCheck() = 0;
    // No account-service link, no tournament page and no tournament wait: clicks are taken.
    virtual bool isIdle() const = 0;
    // The note, album, option or level-up dialog is open.
    virtual bool isDialogOpen() const = 0;
    virtual bool hasUnseenPriorNote() = 0;
    // A game request was sent: input locked until it ends.
    virtual void onGameRequested() = 0;
    virtual void onGameRequestEnded() = 0;
    virtual void onErrorClosed() = 0;
    virtual void onBattleSetUp() = 0;
    // The home scene's error state.
    virtual bool hasError() const = 0;
};

} // namespace kren::home
