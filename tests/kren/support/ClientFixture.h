/*
 * Lets tests drive a real client without a real web service: createClient builds the client with a
 * factory that wraps a shared State in a FakeWebService. The test holds the same State, sets the
 * answers the client will read there and takes back the log of its requests. Commands reach the
 * current FakeSight, which notes them and passes them to the client's handleMessage, except a
 * "battle" message. ClientHarness builds the parts in the order they need, but the scene becomes
 * current through enterSight, so a test calls that first when it expects the scene to be used.
 */
#pragma once
// The central client inside a test context: a web service that records what the client asks of it, a
// scene that hands commands on as the scene base does and records the hooks the client calls, and a
// context whose client is the real one.

#include "TestContext.h"

#include "kren/client/records/AchievementModel.h"
#include "kren/client/records/PlayerLevelStore.h"
#include "kren/client/session/Client.h"
#include "kren/client/session/InviteBattle.h"
#include "kren/client/web/WebService.h"
#include "kren/render/Image.h"
#include "kren/server/ExCommand.h"
#include "kren/server/ServerSettings.h"
#include "kren/sight/Sight.h"
#include "tov/Command.h"
#include "tov/socket/TcpSocket.h"

#include <atomic>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace krentest {

// Getters answer straight from the State, and requests append one line of text to its log. A
// request brings no later reply by itself, so a test plays the reply by changing the State or
// calling the client.
class FakeWebService : public kren::client::WebService {
public:
    // Held by shared pointer, so the test can still read it after the client has dropped its
    // service. The mutex covers eventArea and calls, and the polled flags and numbers are atomic.
    // The remaining fields are read without a lock, so set them while no other thread can be
    // asking for them.
    struct State {
        std::atomic<uint32_t> playerId { 0 };
        std::string key;
        std::atomic<bool> busy { false };
        // A user-information load is outstanding (set by each load, as the real service does), and the
        // whole seconds since the last reply.
        std::atomic<bool> userInfoPending { false };
        // Starts at the largest value, so the last reply counts as endlessly old until a test
        // lowers it.
        std::atomic<int64_t> secondsSinceUserInfo { std::numeric_limits<int64_t>::max() };
        std::set<int32_t> achieved;
        // Guarded by the mutex.
        kren::client::WebService::EventArea eventArea;
        std::set<uint32_t> album;
        std::shared_ptr<kren::render::Image> image;
        std::shared_ptr<kren::client::PlayerLevelMaster> levels;
        std::shared_ptr<kren::client::AchievementStore> achievements;
        std::mutex mutex;
        std::vector<std::string> calls;
        void record(std::string call)
        {
            std::lock_guard lock(mutex);
            calls.push_back(std::move(call));
        }
        // Swaps the log for an empty one under the lock, so a second call returns just what was
        // recorded after the first. An expected list therefore covers one step of a test, not the
        // whole run.
        std::vector<std::string> taken()
        {
            std::lock_guard lock(mutex);
            return std::exchange(calls, {});
        }
    };

    explicit FakeWebService(std::shared_ptr<State> state)
        : state(std::move(state))
    {
    }
    uint32_t playerId() const override { return state->playerId; }
    std::string gameServerKey() const override { return state->key; }
    bool isBusy() const override { return state->busy; }
    bool isLoadingUserInfo() const override { return state->userInfoPending; }
    int64_t secondsSinceUserInfo() const override { return state->secondsSinceUserInfo; }
    bool isAchieved(int32_t id) const override { return state->achieved.count(id) != 0; }
    // The copy is made while the lock is held, so the caller gets a consistent value even if the
    // test replaces the area at that moment.
    EventArea eventArea() const override
    {
        std::lock_guard lock(state->mutex);
        return state->eventArea;
    }
    // The pointer is borrowed from the State: null until a test sets levels, and valid only while
    // levels still holds that object.
    const kren::client::PlayerLevelMaster* playerLevelMaster() const override { return state->levels.get(); }
    kren::client::AchievementStore* achievementStore() const override { return state->achievements.get(); }
    std::set<uint32_t> albumUserIds() const override { return state->album; }
    std::shared_ptr<kren::render::Image> profileImage() const override { return state->image; }
    void setBaseUrl(const std::string& address) override { state->record("base " + address); }
    void clearSession() override { state->record("clearSession"); }
    void reset(bool keep) override { state->record(keep ? "reset keep" : "reset"); }
    void stop() override { state->record("stop"); }
    void clearJobs() override { state->record("clearJobs"); }
    void login(const kren::client::LoginParam& param) override { state->record("login " + param.token); }
    void updatePurchaseUserId(const kren::client::LoginParam& param) override
    {
        state->record("updatePurchaseUserId " + param.purchaseUserId);
    }
    // The answer is fixed, so a test can expect exactly "M-1" and 99 whatever id and code went in.
    std::pair<std::string, int64_t> getMigrationCode(uint32_t accessId, const std::string& code) override
    {
        state->record("getMigrationCode " + std::to_string(accessId) + " " + code);
        return { "M-1", 99 };
    }
    bool useMigrationCode(const std::string& code) override
    {
        state->record("useMigrationCode " + code);
        return true;
    }
    void requestWebImage(const std::string& key, const std::string& address) override
    {
        state->record("webImage " + key + " " + address);
    }
    void getUserInfo(uint32_t id) override { state->record("getUserInfo " + std::to_string(id)); }
    void getProfileImage(uint32_t id) override { state->record("getProfileImage " + std::to_string(id)); }
    void appendFollow(uint32_t id) override { state->record("appendFollow " + std::to_string(id)); }
    void removeFollow(uint32_t id) override { state->record("removeFollow " + std::to_string(id)); }
    // Keys "a" and "b" are logged as "getIcon a b", and an empty list as plain "getIcon". The
    // result is a non-null handle with a dummy int behind it; nothing here keeps it, so it lives
    // as long as the caller holds it.
    std::shared_ptr<void> getIcon(const std::vector<std::string>& keys) override
    {
        std::string call = "getIcon";
        for (const auto& key : keys) {
            call += " " + key;
        }
        state->record(call);
        return std::make_shared<int>(0);
    }
    void setMarker(MarkerKind kind, int64_t value) override
    {
        state->record("marker " + std::to_string(kind) + " " + std::to_string(value));
    }
    void loadUserInfo(uint8_t caller) override
    {
        // Nothing in this class sets the flag back, so isLoadingUserInfo stays true until the test
        // clears it to play the arrival of the reply.
        state->userInfoPending = true;
        // std::to_string widens the uint8_t to int, so caller 3 is logged as the digit "3" and not
        // as a character code.
        state->record("loadUserInfo " + std::to_string(caller));
    }
    void loadAchievement() override { state->record("loadAchievement"); }
    void loadPlayerLevelMasters() override { state->record("loadPlayerLevelMasters"); }
    void getAchievement(uint32_t id) override { state->record("getAchievement " + std::to_string(id)); }
    void getRanking(uint32_t area, uint32_t type) override
    {
        state->record("getRanking " + std::to_string(area) + " " + std::to_string(type));
    }
    void getFollow() override { state->record("getFollow"); }
    void getNote() override { state->record("getNote"); }
    void getPriorNote() override { state->record("getPriorNote"); }
    void getAlbum() override { state->record("getAlbum"); }
    void requestAlbumImage(uint32_t id, int32_t rarity, bool thumbnail) override
    {
        // Id 7 with rarity 2 gives "albumImage 7 2 thumb" for a thumbnail and "albumImage 7 2" for
        // the full picture.
        state->record(
            "albumImage " + std::to_string(id) + " " + std::to_string(rarity) + (thumbnail ? " thumb" : ""));
    }
    void getShopList() override { state->record("getShopList"); }
    void editUserInfo(const std::string& name, const std::string& comment) override
    {
        // The brackets keep empty texts and outer spaces visible: two empty strings give
        // "editUserInfo [] []".
        state->record("editUserInfo [" + name + "] [" + comment + "]");
    }
    void setProfileImage(const std::vector<uint8_t>& image) override
    {
        // Logs the number of bytes and not their content, so two pictures of equal size look the
        // same in the log.
        state->record("setProfileImage " + std::to_string(image.size()));
    }
    void clearProfileImage() override { state->record("clearProfileImage"); }
    void linkVoskId(const kren::client::LoginParam& param) override
    {
        state->record("linkVoskId " + param.token + (param.force ? " force" : ""));
    }
    std::shared_ptr<void> orderShopItem(int32_t sku) override
    {
        state->record("orderShopItem " + std::to_string(sku));
        return std::make_shared<int>(0);
    }
    std::shared_ptr<void> purchaseShopItem(int32_t sku, int32_t check) override
    {
        state->record("purchaseShopItem " + std::to_string(sku) + " " + std::to_string(check));
        return std::make_shared<int>(0);
    }
    std::shared_ptr<void> checkShopOrder(const std::string& payment) override
    {
        state->record("checkShopOrder " + payment);
        return std::make_shared<int>(0);
    }

    std::shared_ptr<State> state;
};

// Hands every command on as the scene base does: a "battle" message pauses the hand-over and stops it
// for the frame; everything else reaches the client's handling.
class FakeSight : public kren::sight::Sight {
public:
    // The client is held weakly, so the scene does not keep it alive once the client has been
    // given this scene.
    explicit FakeSight(std::weak_ptr<kren::client::Client> client, uint32_t kind = 1441314784)
        : client(std::move(client))
        , kind(kind)
    {
    }
    uint32_t getKind() const override { return kind; }
    // The client must still be alive when a command arrives, because the locked pointer is used
    // without a check.
    bool onServerMessage(const tov::Command& command) override
    {
        const auto held = client.lock();
        // An extension command is noted by its first argument and any other by its command name.
        // This happens before the "battle" test, so the message that stops the hand-over shows up
        // in the list too.
        seen.push_back(
            command.id() == tov::kCmdEx ? command.getArg(0) : std::string(tov::commandName(command.id())));
        if (kren::server::isExCommand(command, "battle")) {
            // Nothing in this class clears the flag, so a test that wants further commands handed
            // over has to see that it is cleared.
            held->setFlags(kren::client::Client::kCommandDrainPaused);
            return false;
        }
        // The argument is const, so the client's handling gets a copy of its own to work on.
        tov::Command copy = command;
        held->handleMessage(copy);
        return true;
    }
    void cancelMatchRequest() override { ++cancels; }
    void closeInviteDialogForEvent(const std::shared_ptr<kren::client::InviteBattle>& invite) override
    {
        closedFor.push_back(invite->userId);
    }
    void showNextInvite() override { ++nextInvites; }
    void onBattleSetUp() override { ++battleSetUps; }
    void onConnectionLost() override { ++connectionLost; }
    void onReconnected(bool reconnectGame) override
    {
        ++reconnected;
        lastReconnectGame = reconnectGame;
    }
    void onEvent(std::shared_ptr<zek::event::Event> event) override
    {
        std::lock_guard lock(mutex);
        events.push_back(std::move(event));
    }
    // Returns the events whose dynamic type is T or derives from it, in order of arrival. The list
    // is not emptied, so a second call finds the same events again.
    template<typename T> std::vector<std::shared_ptr<T>> eventsOf()
    {
        std::lock_guard lock(mutex);
        std::vector<std::shared_ptr<T>> found;
        for (const auto& event : events) {
            if (auto typed = std::dynamic_pointer_cast<T>(event)) {
                found.push_back(typed);
            }
        }
        return found;
    }

    std::weak_ptr<kren::client::Client> client;
    uint32_t kind;
    std::vector<std::string> seen;
    // Guards events alone. The connection records below are atomic instead, while seen, closedFor
    // and the other counters are plain and belong to the thread that drives the client.
    std::mutex mutex;
    std::vector<std::shared_ptr<zek::event::Event>> events;
    int cancels = 0;
    std::vector<uint32_t> closedFor;
    int nextInvites = 0;
    int battleSetUps = 0;
    std::atomic<int> connectionLost { 0 };
    std::atomic<int> reconnected { 0 };
    std::atomic<bool> lastReconnectGame { false };
};

class ClientContext : public TestContext {
public:
    // A null socket is replaced by a fresh one, so the client is never built on a null pointer.
    explicit ClientContext(std::shared_ptr<tov::socket::TcpSocket> socket = {}, ManualClock clock = {})
        : TestContext(clock)
        , socket(socket ? std::move(socket) : std::make_shared<tov::socket::TcpSocket>())
    {
    }
    std::shared_ptr<kren::framework::ContextClient> createClient() override
    {
        auto state = web;
        // The factory captures the State pointer by value, so it shares ownership and does not
        // depend on this context's members when it runs.
        auto made = std::make_shared<kren::client::Client>(
            std::static_pointer_cast<Context>(self()), socket,
            [state](kren::client::Client&) { return std::make_unique<FakeWebService>(state); }, settings);
        made->addresses() = startAddresses;
        // Kept under its concrete type because the return value exposes just the ContextClient
        // base.
        realClient = made;
        return made;
    }

    std::shared_ptr<tov::socket::TcpSocket> socket;
    // Read when createClient runs, so a test changes it before initialize().
    kren::server::ServerSettings settings = kren::server::ServerSettings::defaults();
    std::shared_ptr<FakeWebService::State> web = std::make_shared<FakeWebService::State>();
    std::shared_ptr<kren::client::Client> realClient;
};

// Any test context whose client is the real one over a recording web service.
template<class Base> class WithRealClient : public Base {
public:
    using Base::Base;
    // Unlike ClientContext, this takes a new socket and the default settings and leaves the
    // client's addresses alone. The base is a template parameter, so self() is found only through
    // this->.
    std::shared_ptr<kren::framework::ContextClient> createClient() override
    {
        auto state = web;
        auto made = std::make_shared<kren::client::Client>(
            std::static_pointer_cast<kren::framework::Context>(this->self()),
            std::make_shared<tov::socket::TcpSocket>(),
            [state](kren::client::Client&) { return std::make_unique<FakeWebService>(state); },
            kren::server::ServerSettings::defaults());
        realClient = made;
        return made;
    }
    std::shared_ptr<FakeWebService::State> web = std::make_shared<FakeWebService::State>();
    std::shared_ptr<kren::client::Client> realClient;
};

// Made, initialised and ticked until it runs, with the real client and a current scene that the
// context dispatches events to (the scene is not in the context's tree, so it gets them from the
// client's dispatch through `sceneSink`).
struct ClientHarness {
    explicit ClientHarness(std::shared_ptr<tov::socket::TcpSocket> socket = {},
        const kren::server::ServerSettings& settings = kren::server::ServerSettings::defaults())
    {
        context = std::make_shared<ClientContext>(std::move(socket));
        // The settings have to be in place before initialize(), which leads to createClient and
        // fills realClient. The scene comes last because it needs that client.
        context->settings = settings;
        context->initialize();
        client = context->realClient;
        sight = std::make_shared<FakeSight>(client);
    }
    // The body runs before the members are destroyed, so the context and the scene still exist
    // while the client shuts down.
    ~ClientHarness()
    {
        if (client) {
            client->shutdown();
        }
    }
    // Makes the scene current and routes the context's dispatch to it.
    void enterSight()
    {
        client->setCurrentSight(sight);
        context->front(); // the front overlay records the dispatched events too
    }
    std::shared_ptr<ClientContext> context;
    std::shared_ptr<kren::client::Client> client;
    std::shared_ptr<FakeSight> sight;
};

// A command parsed from its line form.
inline tov::Command line(const std::string& text)
{
    tov::Command command;
    command.parse(text);
    return command;
}

// The lines a client's debug log shows it sent (the text after " | "), in order; the log is emptied.
inline std::vector<std::string> takeSentLines(std::ostringstream& log)
{
    // Rows without the separator are skipped, and the cut is at the first one: "x | a | b" yields
    // "a | b". The rows are read from a copy of the log's text.
    std::vector<std::string> lines;
    std::string row;
    std::istringstream rows(log.str());
    while (std::getline(rows, row)) {
        const auto bar = row.find(" | ");
        if (bar != std::string::npos) {
            lines.push_back(row.substr(bar + 3));
        }
    }
    log.str("");
    return lines;
}

} // namespace krentest
