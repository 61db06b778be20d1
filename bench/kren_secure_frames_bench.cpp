// AES-framed send and receive of 16 KiB messages between two secure sockets
// over loopback TCP, beside plain EVP aes-256-cbc encryption and decryption of
// the same buffers (what the cipher alone costs). The framing should keep at
// least 0.8 of the baseline's throughput.
//
// framedRoundTrip does both ends on one thread, so it pays the cipher and
// the loopback stack one after the other; framedStream has the receiving end
// on a thread of its own, as the two ends of a connection are in use.
//
// cipherInMemory/<bytes> seals and opens messages of 256 bytes and 16 KiB
// with the connection's AesCipher, alternating batches with raw EVP calls on
// the same bytes in the same run; x_of_evp is the best raw batch's time over
// the best cipher batch's (target at least 0.9; while the cipher cleared the
// error queue twice per message and expanded the key for each, 0.56-0.77 at
// 256 bytes).

#include "kren/server/AesCipher.h"
#include "kren/server/ServerSettings.h"
#include "kren/server/socket/SecureSocket.h"

#include <openssl/evp.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t kMessageBytes = 16 << 10;
constexpr int kTimeoutMs = 5000;
const char kPassphrase[] = "Bench+Phrase_016";

std::vector<std::uint8_t> message(std::size_t size = kMessageBytes)
{
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t x = 0x9e3779b9;
    for (auto& b : bytes) {
        x = x * 1664525u + 1013904223u;
        b = static_cast<std::uint8_t>(x >> 24);
    }
    return bytes;
}

using kren::server::socket::SecureSocket;

struct Connection {
    explicit Connection(
        const kren::server::ServerSettings& settings = kren::server::ServerSettings::defaults())
        : listener(std::make_shared<SecureSocket>(settings))
        , sender(std::make_shared<SecureSocket>(settings))
    {
    }

    std::shared_ptr<SecureSocket> listener;
    std::shared_ptr<SecureSocket> sender;
    std::shared_ptr<SecureSocket> receiver;

    // Empty text when both ends are connected (and secure when `secure`).
    std::string open(bool secure = true)
    {
        if (!listener->listen(0))
            return "no listener";
        if (!sender->connect("127.0.0.1", listener->port()))
            return "no connection";
        receiver = std::dynamic_pointer_cast<SecureSocket>(listener->accept(kTimeoutMs));
        if (!receiver)
            return "no accepted socket";
        for (SecureSocket* socket : { sender.get(), receiver.get() }) {
            socket->setPassphrase(kPassphrase);
            socket->setSecure(secure);
        }
        return {};
    }
};

// Both ends on one thread; with `secure` false and an empty key stream the
// bytes go through unchanged, which shows what the loopback stack alone costs.
void roundTrip(benchmark::State& state, bool secure)
{
    kren::server::ServerSettings settings = kren::server::ServerSettings::defaults();
    if (!secure)
        settings.keyStreamLength = 0;
    Connection connection(settings);
    if (const std::string failure = connection.open(secure); !failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    SecureSocket* sender = connection.sender.get();
    SecureSocket* receiver = connection.receiver.get();
    const std::vector<std::uint8_t> bytes = message();
    std::vector<std::uint8_t> received(kMessageBytes);
    for (auto _ : state) {
        // One frame fits the loopback buffers, so one thread can do both ends.
        if (!sender->send(bytes.data(), bytes.size(), kTimeoutMs)
            || !receiver->recv(received.data(), received.size(), kTimeoutMs)) {
            state.SkipWithError("transfer failed");
            break;
        }
        benchmark::DoNotOptimize(received.data());
    }
    if (received != bytes)
        state.SkipWithError("received other bytes");
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kMessageBytes));
}

void framedRoundTrip(benchmark::State& state)
{
    roundTrip(state, true);
}

void loopbackOnlyRoundTrip(benchmark::State& state)
{
    roundTrip(state, false);
}

void framedStream(benchmark::State& state)
{
    Connection connection;
    if (const std::string failure = connection.open(); !failure.empty()) {
        state.SkipWithError(failure.c_str());
        return;
    }
    const std::vector<std::uint8_t> bytes = message();
    std::atomic<std::int64_t> sent { 0 };
    std::atomic<bool> sending { true };
    std::atomic<bool> intact { true };
    std::int64_t received = 0;
    std::thread reader([&] {
        std::vector<std::uint8_t> in(kMessageBytes);
        while (sending || received < sent) {
            if (received == sent) {
                std::this_thread::yield();
                continue;
            }
            if (!connection.receiver->recv(in.data(), in.size(), kTimeoutMs)) {
                intact = false;
                return;
            }
            ++received;
        }
        intact = intact && in == bytes;
    });
    for (auto _ : state) {
        if (!connection.sender->send(bytes.data(), bytes.size(), kTimeoutMs)) {
            state.SkipWithError("send failed");
            break;
        }
        ++sent;
    }
    sending = false;
    reader.join();
    if (!intact)
        state.SkipWithError("receiving failed");
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kMessageBytes));
}

void evpEncryptAndDecrypt(benchmark::State& state)
{
    std::array<std::uint8_t, 32> key {};
    std::array<std::uint8_t, 16> iv {};
    const std::array<std::uint8_t, 8> salt = kren::server::ServerSettings::defaults().keySalt;
    EVP_BytesToKey(EVP_aes_256_cbc(), EVP_sha256(), salt.data(),
        reinterpret_cast<const unsigned char*>(kPassphrase), sizeof kPassphrase - 1, 2048, key.data(),
        iv.data());
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    EVP_CIPHER_CTX* encrypt = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX* decrypt = EVP_CIPHER_CTX_new();
    const std::vector<std::uint8_t> bytes = message();
    std::vector<std::uint8_t> sealed(kMessageBytes + 16);
    std::vector<std::uint8_t> opened(kMessageBytes + 16);
    for (auto _ : state) {
        int n = 0;
        int last = 0;
        EVP_EncryptInit_ex(encrypt, cipher, nullptr, key.data(), iv.data());
        EVP_EncryptUpdate(encrypt, sealed.data(), &n, bytes.data(), static_cast<int>(bytes.size()));
        EVP_EncryptFinal_ex(encrypt, sealed.data() + n, &last);
        const int sealedSize = n + last;
        EVP_DecryptInit_ex(decrypt, cipher, nullptr, key.data(), iv.data());
        EVP_DecryptUpdate(decrypt, opened.data(), &n, sealed.data(), sealedSize);
        EVP_DecryptFinal_ex(decrypt, opened.data() + n, &last);
        benchmark::DoNotOptimize(opened.data());
    }
    EVP_CIPHER_CTX_free(encrypt);
    EVP_CIPHER_CTX_free(decrypt);
    EVP_CIPHER_free(cipher);
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(kMessageBytes));
}

// The plain EVP calls for one message: both contexts initialised with key and
// IV (the cipher keeps its key schedule between messages and sets only the IV).
struct RawEvp {
    RawEvp()
    {
        const std::array<std::uint8_t, 8> salt = kren::server::ServerSettings::defaults().keySalt;
        EVP_BytesToKey(EVP_aes_256_cbc(), EVP_sha256(), salt.data(),
            reinterpret_cast<const unsigned char*>(kPassphrase), sizeof kPassphrase - 1, 2048, key.data(),
            iv.data());
    }
    ~RawEvp()
    {
        EVP_CIPHER_CTX_free(encryptContext);
        EVP_CIPHER_CTX_free(decryptContext);
        EVP_CIPHER_free(cipher);
    }
    // Seals `in` into `sealed` and opens it into `opened`; both are resized.
    void roundTrip(const std::vector<std::uint8_t>& in, std::vector<std::uint8_t>& sealed,
        std::vector<std::uint8_t>& opened)
    {
        int n = 0;
        int last = 0;
        sealed.resize(in.size() + 16);
        EVP_EncryptInit_ex(encryptContext, cipher, nullptr, key.data(), iv.data());
        EVP_EncryptUpdate(encryptContext, sealed.data(), &n, in.data(), static_cast<int>(in.size()));
        EVP_EncryptFinal_ex(encryptContext, sealed.data() + n, &last);
        sealed.resize(static_cast<std::size_t>(n + last));
        opened.resize(sealed.size() + 16);
        EVP_DecryptInit_ex(decryptContext, cipher, nullptr, key.data(), iv.data());
        EVP_DecryptUpdate(decryptContext, opened.data(), &n, sealed.data(), static_cast<int>(sealed.size()));
        EVP_DecryptFinal_ex(decryptContext, opened.data() + n, &last);
        opened.resize(static_cast<std::size_t>(n + last));
    }
    std::array<std::uint8_t, 32> key {};
    std::array<std::uint8_t, 16> iv {};
    EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    EVP_CIPHER_CTX* encryptContext = EVP_CIPHER_CTX_new();
    EVP_CIPHER_CTX* decryptContext = EVP_CIPHER_CTX_new();
};

void cipherInMemory(benchmark::State& state)
{
    const std::size_t size = static_cast<std::size_t>(state.range(0));
    const std::vector<std::uint8_t> bytes = message(size);
    kren::server::AesCipher cipher(kPassphrase, kren::server::ServerSettings::defaults().keySalt);
    RawEvp raw;
    // About 256 KiB per batch, so that a batch outlasts the clock's grain.
    const int batch = static_cast<int>(std::max<std::size_t>(1, (256 << 10) / size));
    std::vector<std::uint8_t> sealed;
    std::vector<std::uint8_t> opened;
    std::vector<std::uint8_t> rawSealed;
    std::vector<std::uint8_t> rawOpened;
    double bestCipher = 1e9;
    double bestRaw = 1e9;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        auto start = Clock::now();
        for (int i = 0; i < batch; ++i) {
            sealed.clear();
            opened.clear();
            if (!cipher.encryptAppend(bytes.data(), bytes.size(), sealed)
                || !cipher.decryptAppend(sealed.data(), sealed.size(), opened)) {
                state.SkipWithError("cipher failed");
                return;
            }
            benchmark::DoNotOptimize(opened.data());
        }
        bestCipher = std::min(bestCipher, std::chrono::duration<double>(Clock::now() - start).count());
        start = Clock::now();
        for (int i = 0; i < batch; ++i) {
            raw.roundTrip(bytes, rawSealed, rawOpened);
            benchmark::DoNotOptimize(rawOpened.data());
        }
        bestRaw = std::min(bestRaw, std::chrono::duration<double>(Clock::now() - start).count());
    }
    if (opened != bytes || sealed != rawSealed || rawOpened != bytes)
        state.SkipWithError("cipher and raw EVP disagree");
    state.counters["x_of_evp"] = bestRaw / bestCipher;
    state.counters["target"] = 0.9;
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations()) * batch * 2 * static_cast<std::int64_t>(size));
}

} // namespace

BENCHMARK(cipherInMemory)->Arg(256)->Arg(16 << 10);
BENCHMARK(framedRoundTrip);
BENCHMARK(framedStream)->UseRealTime();
BENCHMARK(evpEncryptAndDecrypt);
BENCHMARK(loopbackOnlyRoundTrip);
