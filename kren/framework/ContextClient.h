#pragma once
// What the game context asks of the central client: the server and page addresses that the context
// fills from the text table, the client's own event queue (which its update hands to the context on
// the frame thread), and the few operations the context, the menus and the text variables call.
//
// This class is the offline client the context makes until a connected client is given to it through
// `Context::createClient`: it keeps the addresses and its event queue and has no connection, so the
// operations that would talk to a server do nothing and the counts are 0.
//
// Threads: `postEvent` from any thread; everything else on the frame thread, except the address fields,
// which the window thread sets during start-up before the frame loop runs.

#include "kren/framework/LockedQueue.h"

#include <cstdint>
#include <memory>
#include <string>

namespace zek::event {
class Event;
}
namespace kren::render {
class Image;
}
namespace kren::client {
class AchievementStore;
}

namespace kren::framework {

class Context;

class ContextClient {
public:
    struct Addresses {
        std::string gameServerHost;
        int32_t gameServerPort = 0;
        std::string binaryServerHost;
        int32_t binaryServerPort = 0;
        std::string webBaseUrl;
        std::string gameRecordBase;
        std::string accountPage;
        std::string infoPage;
        std::string inquiryPage;
        std::string pageFive; // the fifth page of the text table's list, kept as the others are
        std::string violatorReportPage;
        std::string profilePage;
        std::string gameRecordPattern;
        std::string installPage;
        std::string titleScreenPage;
    };

    explicit ContextClient(std::weak_ptr<Context> context);
    virtual ~ContextClient();
    ContextClient(const ContextClient&) = delete;
    ContextClient& operator=(const ContextClient&) = delete;

    Addresses& addresses() { return m_addresses; }
    const Addresses& addresses() const { return m_addresses; }

    // Any thread: queued for the next update.
    void postEvent(std::shared_ptr<zek::event::Event> event);
    size_t queuedEventCount() const { return m_events.size(); }

    virtual void setWebBaseUrl(const std::string& address);
    virtual void loadAreaSettings();
    // Once: later calls do nothing.
    virtual void startBinaryServer();
    bool hasBinaryServer() const { return m_binaryServerStarted; }
    virtual void logout(bool forget);
    virtual void shutdown();
    // Frame thread, every running frame: dispatches the queued events through the context.
    virtual void update();
    virtual void sendAbortRequest();
    virtual uint32_t getOwnPlayerId() const;
    virtual std::string getOwnDisplayName() const;
    virtual int32_t countFollowAndOfferIds() const;
    virtual int32_t getFollowMax() const;
    virtual int32_t getFollowLimit() const;
    // Limit minus count, at least 0.
    int32_t getFollowRemain() const;
    // Any thread (the capture thread asks both): whether the own account is a guest or pro account,
    // whose camera picture is shown without filters; the own profile picture, empty when none is held.
    virtual bool isGuestOrPro() const;
    virtual std::shared_ptr<render::Image> getProfileImage() const;
    // What the overlays read each frame: the flags word (0 offline), whether requests or events are
    // outstanding, and the achievement records with the marker the pop-up reports once it showed one.
    virtual uint32_t flags() const { return 0; }
    virtual bool isBusy() const { return false; }
    virtual client::AchievementStore* getAchievementStore() const { return nullptr; }
    virtual void setAchievementMarker(int64_t /*value*/) { }

protected:
    std::shared_ptr<Context> context() const { return m_context.lock(); }

private:
    std::weak_ptr<Context> m_context;
    Addresses m_addresses;
    // The client's events: posted from any thread (the web worker, the socket thread), dispatched by
    // `update` on the frame thread.
    LockedQueue<std::shared_ptr<zek::event::Event>> m_events;
    bool m_binaryServerStarted = false;
};

} // namespace kren::framework
