#pragma once

// The scripted secure game-server peer (tests/peers/secure_game_server.py):
// its own key stream, AES frames and RSA, driven by a script like the plain
// game-server peer. An RSA pair is made once per test program and key size:
// the public half goes to the client, the private file to the peer.

#include "kren/server/ServerSettings.h"

#include "ScriptedPeer.h"
#include "TempDir.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>

namespace qvtest {

struct SecurePeerKey {
    TempDir dir;
    std::string publicPem;
    std::string privatePath;
};

inline const SecurePeerKey& securePeerKey(unsigned bits = 2048)
{
    static std::mutex mutex;
    // Never destroyed, as the keys it holds: the temporary folders outlive every test.
    static auto* keys = new std::map<unsigned, const SecurePeerKey*>;
    std::lock_guard lock(mutex);
    const SecurePeerKey*& key = (*keys)[bits];
    if (key == nullptr) {
        auto* made = new SecurePeerKey;
        EVP_PKEY* pair = EVP_RSA_gen(bits);
        BIO* out = BIO_new(BIO_s_mem());
        PEM_write_bio_PUBKEY(out, pair);
        char* data = nullptr;
        const long publicSize = BIO_get_mem_data(out, &data);
        made->publicPem.assign(data, static_cast<std::size_t>(publicSize));
        BIO_free(out);
        out = BIO_new(BIO_s_mem());
        PEM_write_bio_PrivateKey(out, pair, nullptr, nullptr, 0, nullptr, nullptr);
        const long size = BIO_get_mem_data(out, &data);
        made->privatePath
            = made->dir.write("server.pem", std::string_view(data, static_cast<std::size_t>(size))).string();
        BIO_free(out);
        EVP_PKEY_free(pair);
        key = made;
    }
    return *key;
}

class SecurePeer : public ScriptedPeer {
public:
    explicit SecurePeer(const std::string& script)
        : ScriptedPeer(script, "secure_game_server.py")
    {
    }

    // The peer's set-up lines for the given settings (and the private half of
    // the key of that size), to put before a script.
    static std::string header(const kren::server::ServerSettings& settings, unsigned keyBits = 2048)
    {
        std::ostringstream out;
        out << "key-stream " << settings.keyStreamSeed << " " << settings.keyStreamLength << "\n"
            << "salt ";
        char two[3];
        for (const std::uint8_t byte : settings.keySalt) {
            std::snprintf(two, sizeof two, "%02x", byte);
            out << two;
        }
        out << "\nprivate-key " << securePeerKey(keyBits).privatePath << "\n";
        return out.str();
    }
};

} // namespace qvtest
