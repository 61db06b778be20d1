#pragma once

// What the scripted peers play for a player's first run, for the tests that take the login chain
// through both servers: the web service's replies from the new account to the own achievements, the
// game server's login and session begin, and the names of what reached the web peer.

#include "SecurePeer.h"
#include "WebPeer.h"

#include "kren/server/Base64.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace krentest {

// The web service's reply number `no` that accepts the request with `body`.
inline nlohmann::json acceptedReply(nlohmann::json body, int no)
{
    body["code"] = 0;
    return { { "json",
        { { "header", { { "status", 0 }, { "no", no }, { "time", 1000 } } }, { "body", body } } } };
}

// The game server's public key as the web login hands it over.
inline std::string encodedServerKey()
{
    const std::string& pem = qvtest::securePeerKey().publicPem;
    return kren::server::base64Encode(reinterpret_cast<const std::uint8_t*>(pem.data()), pem.size());
}

// The own user of player `ownId`, new: in area 0, nothing read yet.
inline nlohmann::json ownUserReply(std::uint32_t ownId, int no)
{
    return acceptedReply(
        { { "pid", std::to_string(ownId) }, { "type", "user" }, { "name", "me" },
            { "area", { { "area", 0 }, { "status", 0 }, { "comment", "" } } }, { "ranking_key", "K1" },
            { "login_bonus", 0 }, { "notebook", { { "marker", 0 }, { "last", 0 } } },
            { "achievement", { { "marker", 0 }, { "last", 0 } } } },
        no);
}

// The replies of a first run: a new account, its login as `ownId`, then the chain's requests in
// their order.
inline nlohmann::json firstRunReplies(std::uint32_t ownId)
{
    using nlohmann::json;
    return json::array({
        acceptedReply({ { "aid", "4242" }, { "scode", "SC-1" } }, 1),
        acceptedReply(
            { { "pid", std::to_string(ownId) }, { "transaction_id", "tok" }, { "key", encodedServerKey() } },
            2),
        acceptedReply({ { "achievements", json::array() } }, 3),
        acceptedReply({ { "level", json::array() } }, 4),
        ownUserReply(ownId, 5),
        acceptedReply({ { "list", json::array() } }, 6),
        acceptedReply({ { "follow", json::array() } }, 7),
        acceptedReply({ { "pid", std::to_string(ownId) }, { "achievements", json::array() } }, 8),
    });
}

// The game server's script up to the session it confirms: `ownId`'s login, the secure switch and
// the session begin, each step within `timeoutMs`.
inline std::string sessionBeginScript(std::uint32_t ownId, int timeoutMs)
{
    return "acks reply\n"
           "timeout "
        + std::to_string(timeoutMs) + "\nexpect-login " + std::to_string(ownId)
        + " user pc 2.05.00.009\n"
          "send 0 _ex_ loginok\n"
          "secure\n"
          "expect 0 _ex_ beginsession\n"
          "send 0 _ex_ beginsessionok\n";
}

// What the peer received: the path's last part, or the API method, with the verdict when the peer
// refused it.
inline std::vector<std::string> receivedNames(const qvtest::WebPeer& peer)
{
    std::vector<std::string> names;
    for (const auto& request : peer.requests()) {
        const std::string path = request["path"].get<std::string>();
        if (path.ends_with("/main/app")) {
            const auto body = nlohmann::json::parse(request["body"].get<std::string>(), nullptr, false);
            names.push_back(body.is_discarded() ? "?" : body["header"].value("method", "?"));
        } else {
            names.push_back(path.substr(path.rfind('/') + 1));
        }
        if (request["verdict"] != "accepted") {
            names.back() += " (" + request["verdict"].get<std::string>() + ")";
        }
    }
    return names;
}

} // namespace krentest
