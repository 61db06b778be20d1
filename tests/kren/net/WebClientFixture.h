#pragma once

// A web-service client against the scripted HTTPS peer, as the reply tests drive it: the peer started with
// a reply script, a client signed in as player 123, API requests queued and waited for, and what the peer
// received read back.

#include "../client/web/FakeRixOwner.h"
#include "WebPeer.h"

#include "kren/client/web/RixClient.h"
#include "kren/event/EndRixJobEvent.h"
#include "kren/event/Event.h"
#include "kren/server/Curl.h"

#include "TempDir.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace krentest {

// A reply the web service accepts: status 0 with number `no` and a server time; the body's code is 0
// unless it names one.
inline nlohmann::json acceptedReply(nlohmann::json body, int no, int64_t time = 1000)
{
    if (!body.contains("code"))
        body["code"] = 0;
    return { { "json",
        { { "header", { { "status", 0 }, { "no", no }, { "time", time } } }, { "body", body } } } };
}

class WebClientTest : public ::testing::Test {
protected:
    static constexpr uint32_t kOwnId = 123;

    // The login reply (number 7) before `script`, the peer and the client; then the login itself.
    void startSignedIn(nlohmann::json script)
    {
        script.insert(script.begin(),
            acceptedReply({ { "pid", std::to_string(kOwnId) }, { "transaction_id", "tok" } }, 7));
        startPeer(script);
        const size_t ended = owner.count<kren::event::EndRixJobEvent>();
        client->queueLoginJob({});
        ASSERT_TRUE(owner.waitForCount<kren::event::EndRixJobEvent>(ended + 1));
        ASSERT_EQ(client->getPlayerId(), kOwnId);
    }
    // `bodies` answered in turn after the login, numbered on from 8.
    void startSignedInWithBodies(const std::vector<nlohmann::json>& bodies)
    {
        nlohmann::json script = nlohmann::json::array();
        int no = 8;
        for (const nlohmann::json& body : bodies)
            script.push_back(acceptedReply(body, no++));
        startSignedIn(script);
    }
    // The peer with `script` and a client for it, not signed in; the album cache lives in the test's folder.
    // `adjust` changes the client's settings before it is made.
    void startPeer(const nlohmann::json& script,
        qvtest::WebPeer::Trust trust = qvtest::WebPeer::Trust::Trusted,
        const std::function<void(kren::client::RixSettings&)>& adjust = {})
    {
        peer = std::make_unique<qvtest::WebPeer>(
            script, kren::client::RixSettings::defaults().applicationKey, trust, sessionArgument());
        ASSERT_NE(peer->port(), 0) << peer->errors();
        auto settings = testSettings(peer->caFile(), std::chrono::milliseconds(2000));
        settings.albumFolder = dir.str();
        if (adjust)
            adjust(settings);
        client = std::make_unique<kren::client::RixClient>(owner, settings);
        owner.client = client.get();
        client->setBaseAddress(peer->url("/game/quorvane"));
        owner.context->getOption().accessId = 77;
        owner.context->getOption().securityCode = "sc";
    }

    void TearDown() override
    {
        if (!client)
            return;
        static_cast<tov::thread::Thread&>(*client).stop();
        owner.clearEvents();
        client.reset();
    }

    // Waits for the job's end event.
    bool waitEnded(const std::shared_ptr<kren::client::RixJob>& job)
    {
        return qvtest::waitFor(
            [&] {
                for (const auto& ended : owner.all<kren::event::EndRixJobEvent>()) {
                    if (ended->job == job)
                        return true;
                }
                return false;
            },
            std::chrono::seconds(20));
    }
    std::shared_ptr<kren::client::RixJob> queueApi(
        const std::string& method, nlohmann::json body = nlohmann::json::object())
    {
        auto request = client->buildRequest(client->getBaseAddress() + "/main/app", method);
        request->request()["body"] = std::move(body);
        return client->queueCurlJob(request);
    }
    bool callApi(const std::string& method, nlohmann::json body = nlohmann::json::object())
    {
        return waitEnded(queueApi(method, std::move(body)));
    }
    // The whole envelope of request `index` as the peer received it (0 is the first); null past the end.
    nlohmann::json sentEnvelope(size_t index) const
    {
        const auto requests = peer->requests();
        if (index >= requests.size())
            return nullptr;
        return nlohmann::json::parse(requests[index]["body"].get<std::string>());
    }
    // The generic events of one kind posted so far.
    std::vector<std::shared_ptr<kren::event::Event>> generic(int32_t kind) const
    {
        std::vector<std::shared_ptr<kren::event::Event>> found;
        for (auto& event : owner.all<kren::event::Event>()) {
            if (event->kind == kind)
                found.push_back(event);
        }
        return found;
    }

    qvtest::TempDir dir;
    FakeRixOwner owner;
    std::unique_ptr<qvtest::WebPeer> peer;
    std::unique_ptr<kren::client::RixClient> client;
};

} // namespace krentest
