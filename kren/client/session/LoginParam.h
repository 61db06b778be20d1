#pragma once

// The login parameters the title screen keeps and hands to the game client,
// which queues a login job with a copy. The login writes `mode` and
// `newAccount`; the purchase completion clears the three purchase fields.
// Copied by value into jobs and events.

#include <cstdint>
#include <string>

namespace kren::client {

class LoginParam {
public:
    // Login token of the account service; empty: log in with the stored account.
    std::string token;
    // The token login (and the link request) send "force" 1.
    bool force = false;
    // Treat the stored account as absent.
    bool fresh = false;
    // Written by the login: 1 new account, 2 stored account, 3 token without
    // an account, 4 token with the stored account.
    int32_t mode = 0;
    // Written by the login: the web service made a new account for it.
    bool newAccount = false;
    // Carried for the title screen.
    bool notice = false;
    // The title screen answers a login event with this set by
    // updatePurchaseUserId.
    bool purchaseUpdate = false;
    std::string purchaseUserId;
    std::string purchaseUserData;
};

} // namespace kren::client
