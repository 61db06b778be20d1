// The scrambled and the secure socket over a connected socket pair (and
// loopback TCP for reconnects): the wire bytes are checked against a key
// stream and a key derivation computed here, and incoming frames are built
// here with plain EVP calls.

#include "kren/server/socket/SecureSocket.h"
#include "kren/server/ServerSettings.h"

#include "../support/SessionCrypto.h"
#include "WaitFor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <random>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using kren::server::ServerSettings;
using kren::server::socket::SecureSocket;
using qvtest::bytesOf;
using Bytes = std::vector<std::uint8_t>;

// Upper bound in milliseconds for a socket call that should succeed; such a call returns as soon
// as it is done, so a large value costs time only when a test fails.
constexpr int kTimeoutMs = 5000;

// The length parameter sets the size of the key stream. The default of 13 is shorter than the
// lines sent below, so they wrap, and 0 gives an empty key stream.
ServerSettings testSettings(std::uint32_t length = 13)
{
    ServerSettings settings;
    settings.keyStreamSeed = 0x2468ace1;
    settings.keyStreamLength = length;
    settings.initialPassphrase = "initial-phrase-1";
    settings.keySalt = { 9, 8, 7, 6, 5, 4, 3, 2 };
    settings.version = "test";
    return settings;
}

// Low bytes of the standard generator's outputs.
Bytes keyStream(const ServerSettings& settings)
{
    // The standard fixes the outputs of mt19937 for a given seed, so this computes the same key on
    // every platform, with one generator call for each key byte.
    std::mt19937 generator(settings.keyStreamSeed);
    Bytes key(settings.keyStreamLength);
    for (auto& byte : key)
        byte = static_cast<std::uint8_t>(generator());
    return key;
}

// The position is the stream offset of data[0]. XOR undoes itself, so the tests use this both to
// predict sent bytes and to scramble incoming ones. With a key of 13 bytes and position 23,
// data[0] meets key[10].
Bytes xorAt(Bytes data, const Bytes& key, std::size_t position)
{
    // The test for an empty key also keeps the modulo below from dividing by zero; the data then
    // comes back unchanged.
    for (std::size_t i = 0; i < data.size() && !key.empty(); ++i)
        data[i] ^= key[(position + i) % key.size()];
    return data;
}

// One end is the socket under test (non-blocking, as accepted handles are);
// the test writes and reads the other end directly.
struct Pair {
    explicit Pair(const ServerSettings& settings = testSettings())
    {
        int fds[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
            return;
        ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
        // Only the near end was made non-blocking. The far end stays blocking, which the loops in
        // write() and read() rely on.
        socket = std::make_shared<SecureSocket>(fds[0], tov::socket::SocketAddress {}, settings);
        far = fds[1];
    }
    ~Pair()
    {
        if (far >= 0)
            ::close(far);
    }
    // False when the other end has gone.
    bool write(const Bytes& bytes) const
    {
        // A stream socket may take only part of the data in one call, so the loop goes on from the
        // bytes already sent.
        std::size_t done = 0;
        while (done < bytes.size()) {
            // Without MSG_NOSIGNAL, writing after the other end has closed would raise SIGPIPE and
            // end the whole test program instead of returning an error.
            const ssize_t n = ::send(far, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return true;
    }
    // Waits without a time-out for n bytes and returns fewer only at the end of the stream or on
    // an error, so a caller should ask for no more than the socket has sent.
    Bytes read(std::size_t n) const
    {
        Bytes out(n);
        std::size_t done = 0;
        while (done < n) {
            const ssize_t got = ::recv(far, out.data() + done, n - done, 0);
            if (got <= 0)
                break;
            done += static_cast<std::size_t>(got);
        }
        out.resize(done);
        return out;
    }
    // The pass phrase is set before the switch to frames. The salt comes from testSettings(), not
    // from the constructor's settings, so a Pair made with another salt would build frames under
    // the wrong key.
    void secure(const std::string& passphrase)
    {
        ASSERT_TRUE(socket->setPassphrase(passphrase));
        socket->setSecure(true);
        key = qvtest::deriveSessionKey(passphrase, testSettings().keySalt);
    }
    // Seals the text as one message: encrypted first, then given its length prefix. It serves as
    // the expected output of a send and as input for a receive, and needs secure() to have set the
    // key.
    Bytes sealedFrame(const std::string& text) const
    {
        return qvtest::frame(qvtest::aesCbc(key, bytesOf(text), true));
    }

    std::shared_ptr<SecureSocket> socket;
    int far = -1;
    qvtest::SessionKey key;
};

TEST(CryptSocket, WireBytesAreTheDataXoredByPosition)
{
    Pair pair;
    const Bytes key = keyStream(testSettings());
    const Bytes message = bytesOf("0 _ex_ login 17 guest\r\n"); // longer than the key: wraps
    ASSERT_TRUE(pair.socket->send(message.data(), message.size(), kTimeoutMs));
    EXPECT_EQ(pair.read(message.size()), xorAt(message, key, 0));

    // 3 then 5 bytes go out as the same 8 bytes would.
    const Bytes eight = bytesOf("abcdefgh");
    // The 23 bytes sent before leave the position at 23 % 13 = 10. The first 3 bytes use key bytes
    // 10 to 12 and the next 5 use 0 to 4, so a position that restarted with each send would show
    // here.
    ASSERT_TRUE(pair.socket->send(eight.data(), 3, kTimeoutMs));
    ASSERT_TRUE(pair.socket->send(eight.data() + 3, 5, kTimeoutMs));
    EXPECT_EQ(pair.read(8), xorAt(eight, key, message.size()));
    // The position is kept reduced by the key length: (23 + 8) % 13 = 5.
    EXPECT_EQ(pair.socket->sendPosition(), (message.size() + 8) % key.size());

    // Receiving runs its own position from 0.
    const Bytes answer = bytesOf("0 _ex_ loginok\r\n");
    ASSERT_TRUE(pair.write(xorAt(answer, key, 0)));
    Bytes got(answer.size());
    // Reading 2 bytes and then single ones shows that the position moves by the bytes served and
    // not by the number of calls.
    ASSERT_TRUE(pair.socket->recv(got.data(), 2, kTimeoutMs));
    for (std::size_t i = 2; i < got.size(); ++i)
        ASSERT_TRUE(pair.socket->recv(got.data() + i, 1, kTimeoutMs));
    EXPECT_EQ(got, answer);
    EXPECT_TRUE(pair.socket->recv(got.data(), 0, kTimeoutMs));
    // The read of zero bytes just above succeeds with nothing waiting and moves nothing, so the 16
    // bytes of the answer leave 16 % 13 = 3.
    EXPECT_EQ(pair.socket->receivePosition(), answer.size() % key.size());
}

TEST(CryptSocket, EmptyKeyStreamSendsPlainBytes)
{
    Pair pair(testSettings(0));
    const Bytes message = bytesOf("plain");
    ASSERT_TRUE(pair.socket->send(message.data(), message.size(), kTimeoutMs));
    EXPECT_EQ(pair.read(message.size()), message);
    // With no key there is nothing to wrap around, so the position stays at 0 even after five
    // bytes.
    EXPECT_EQ(pair.socket->sendPosition(), 0u);
}

TEST(CryptSocket, FailedSendKeepsThePosition)
{
    Pair pair;
    const Bytes message = bytesOf("abc");
    ASSERT_TRUE(pair.socket->send(message.data(), 3, kTimeoutMs));
    ::close(pair.far);
    // Marks the end as closed, or the destructor would close the same number again, which could by
    // then belong to another descriptor.
    pair.far = -1;
    EXPECT_FALSE(pair.socket->send(message.data(), 3, kTimeoutMs));
    // The first send moved the position to 3, and the failed one must not move it to 6.
    EXPECT_EQ(pair.socket->sendPosition(), 3u);
}

TEST(SecureSocket, FramesOfSends)
{
    Pair pair;
    pair.secure("Session#Phrase01");
    EXPECT_FALSE(pair.socket->hasPending());
    // The prefix is the expected size of the encrypted body. Padding adds 1 to 16 bytes: 5 and 15
    // bytes both fill up to 16, but 16 bytes gain a whole further block and become 32.
    const struct {
        std::string message;
        std::uint32_t prefix;
    } cases[] = { { "12345", 16 }, { std::string(16, 'x'), 32 }, { std::string(15, 'y'), 16 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ASSERT_TRUE(pair.socket->send(c.message.data(), c.message.size(), kTimeoutMs));
        const Bytes wire = pair.read(4 + c.prefix);
        ASSERT_EQ(wire.size(), 4 + c.prefix);
        EXPECT_EQ(wire, pair.sealedFrame(c.message));
    }
    // Same key and IV for every message: equal messages, equal frames.
    const Bytes ack = bytesOf("0 ack\r\n");
    ASSERT_TRUE(pair.socket->send(ack.data(), ack.size(), kTimeoutMs));
    ASSERT_TRUE(pair.socket->send(ack.data(), ack.size(), kTimeoutMs));
    // The ack line has 7 bytes, which pad to 16, and the prefix adds 4, hence 20. The two reads
    // may run in either order, since both frames must be equal.
    EXPECT_EQ(pair.read(20), pair.read(20));
}

TEST(SecureSocket, FrameWithTwoLinesServesBoth)
{
    Pair pair;
    pair.secure("two-lines-phrase");
    ASSERT_TRUE(pair.write(pair.sealedFrame("0 _ex_ first\r\n7 sutehai? 1m\r\n")));
    tov::Command command;
    ASSERT_TRUE(pair.socket->recvCommand(command, kTimeoutMs));
    EXPECT_EQ(command.getArg(0), "first");
    // The second line is already decrypted and no longer on the descriptor, so only the socket
    // itself can report that something waits.
    EXPECT_TRUE(pair.socket->hasPending());
    ASSERT_TRUE(pair.socket->recvCommand(command, kTimeoutMs));
    EXPECT_EQ(command.number(), 7);
    EXPECT_EQ(command.id(), tov::kCmdSutehaiPrompt);
    EXPECT_FALSE(pair.socket->hasPending());
}

TEST(SecureSocket, PayloadCutOverSeveralFramesStaysInStep)
{
    Pair pair;
    pair.secure("payload-phrase-2");
    // The payload's last four bytes come in two further frames.
    Bytes wire = pair.sealedFrame("0 _ex_ blob datasize=6\r\nab");
    for (const char* rest : { "cd", "ef" }) {
        const Bytes more = pair.sealedFrame(rest);
        wire.insert(wire.end(), more.begin(), more.end());
    }
    // A line behind the payload shows whether exactly six payload bytes were taken; one too many
    // or too few would spoil its parsing.
    const Bytes next = pair.sealedFrame("0 _ex_ after\r\n");
    wire.insert(wire.end(), next.begin(), next.end());
    ASSERT_TRUE(pair.write(wire));
    tov::Command command;
    ASSERT_TRUE(pair.socket->recvCommand(command, kTimeoutMs));
    ASSERT_TRUE(command.data());
    EXPECT_EQ(*command.data(), bytesOf("abcdef"));
    ASSERT_TRUE(pair.socket->recvCommand(command, kTimeoutMs));
    EXPECT_EQ(command.getArg(0), "after");
}

TEST(SecureSocket, MissingRestOfAMessageClosesAtTheTimeOut)
{
    Pair pair;
    pair.secure("payload-phrase-3");
    ASSERT_TRUE(pair.write(pair.sealedFrame("0 _ex_ blob datasize=6\r\nab")));
    tov::Command command;
    // Only 2 of the 6 announced bytes arrive, so the call runs into its short limit of 200 ms.
    EXPECT_FALSE(pair.socket->recvCommand(command, 200));
    // Part of the message has been consumed by now, so a later read could not find the start of
    // the next one; the socket closes instead.
    EXPECT_FALSE(pair.socket->isConnected());
}

// Writes the prefix and `length` body bytes from another thread; answers
// whether the whole body went out (the reader took it) or the reader refused.
bool feedFrame(Pair& pair, std::uint32_t length, const Bytes& body)
{
    bool wrote = false;
    // A body of about 4 MB does not fit into the socket's buffers, so writing it on this thread
    // would block before the reader had started. The length is passed on its own and goes into the
    // prefix.
    std::thread writer([&] { wrote = pair.write(qvtest::frame(body, length)); });
    std::uint8_t byte;
    const bool received = pair.socket->recv(&byte, 1, kTimeoutMs);
    // The join ends in either case: the reader takes the body, or it closes and the write fails.
    // The result is read only after the join, so it needs no lock.
    writer.join();
    EXPECT_FALSE(pair.socket->isConnected() && !received);
    return wrote;
}

TEST(SecureSocket, LargestFrameIsAccepted)
{
    Pair pair;
    pair.secure("large-frame-pass");
    // 0x3FFFF0 is the largest multiple of 16 within the limit. One byte less of plain text leaves
    // room for exactly one byte of padding.
    Bytes plain(0x3FFFF0 - 1, 0x61);
    const Bytes body = qvtest::aesCbc(pair.key, plain, true);
    ASSERT_EQ(body.size(), 0x3FFFF0u);
    EXPECT_TRUE(feedFrame(pair, 0x3FFFF0, body));
    EXPECT_TRUE(pair.socket->isConnected());
    // feedFrame() took one byte, so of the 4194287 decrypted bytes 4194286 must still be buffered.
    EXPECT_EQ(pair.socket->bufferedBytes(), plain.size() - 1);
}

TEST(SecureSocket, LengthLimit)
{
    {
        // 0x3FFFFF passes the length check: the body is read whole, then
        // refused because it is no whole number of blocks.
        Pair pair;
        pair.secure("length-limit-pp");
        EXPECT_TRUE(feedFrame(pair, 0x3FFFFF, Bytes(0x3FFFFF, 0)));
        EXPECT_FALSE(pair.socket->isConnected());
    }
    {
        // 0x400000 closes before any of the body is read, with one log line.
        Pair pair;
        pair.secure("length-limit-pp");
        testing::internal::CaptureStderr();
        // The body is too large for the buffers to swallow, so the write can only fail once the
        // reader has closed.
        EXPECT_FALSE(feedFrame(pair, 0x400000, Bytes(0x400000, 0)));
        const std::string logged = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(pair.socket->isConnected());
        EXPECT_EQ(pair.socket->lastErrorText(), "frame too long");
        EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
        EXPECT_NE(logged.find("secure socket: frame of 4194304 bytes is past the limit of 4194303"),
            std::string::npos)
            << logged;
    }
}

TEST(SecureSocket, FramesThatDoNotDecryptClose)
{
    const qvtest::SessionKey key = qvtest::deriveSessionKey("bad-frames-phras", testSettings().keySalt);
    // In turn: 15 bytes are no whole block; an empty body lacks the padding block that even an
    // empty message has; 32 zero bytes encrypted without padding end in 0, which is no padding
    // length from 1 to 16; the last frame is well formed but sealed under another key.
    const struct {
        const char* name;
        Bytes frame;
    } cases[] = {
        { "15 bytes", qvtest::frame(Bytes(15, 1)) },
        { "empty", qvtest::frame(Bytes {}) },
        { "wrong padding", qvtest::frame(qvtest::aesCbc(key, Bytes(32, 0), true, false)) },
        { "other key",
            qvtest::frame(qvtest::aesCbc(
                qvtest::deriveSessionKey("x", testSettings().keySalt), Bytes(40, 0x20), true)) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a new pair, since a refused frame closes the socket.
        Pair pair;
        pair.secure("bad-frames-phras");
        ASSERT_TRUE(pair.write(c.frame));
        std::uint8_t byte;
        EXPECT_FALSE(pair.socket->recv(&byte, 1, kTimeoutMs));
        EXPECT_FALSE(pair.socket->isConnected());
    }
}

// The server may send the first frame right behind the scrambled "loginok".
// The line reader reads ahead in blocks, so that frame's bytes are already off
// the wire when the client switches to frames: they must be taken as wire
// bytes (not descrambled), and the socket must say they wait.
TEST(SecureSocket, TheFirstFrameMayArriveWithTheLastScrambledLine)
{
    const ServerSettings settings = testSettings();
    Pair pair(settings);
    const auto key = qvtest::deriveSessionKey("switch-to-frames", settings.keySalt);
    Bytes wire = xorAt(bytesOf("0 _ex_ loginok\r\n"), keyStream(settings), 0);
    const Bytes first = qvtest::frame(qvtest::aesCbc(key, bytesOf("1 hello\r\n2 _ex_ x\r\n"), true));
    wire.insert(wire.end(), first.begin(), first.end());
    // One write puts both parts on the wire together, so the line reader can pick up the frame
    // along with the line.
    ASSERT_TRUE(pair.write(wire));

    std::string line;
    ASSERT_TRUE(pair.socket->recvLine(line, kTimeoutMs));
    EXPECT_EQ(line, "0 _ex_ loginok");
    EXPECT_TRUE(pair.socket->hasPending()) << "the frame waits above the socket";
    ASSERT_TRUE(pair.socket->setPassphrase("switch-to-frames"));
    pair.socket->setSecure(true);
    EXPECT_TRUE(pair.socket->hasPending());
    for (const char* expected : { "1 hello", "2 _ex_ x" }) {
        line.clear();
        ASSERT_TRUE(pair.socket->recvLine(line, kTimeoutMs));
        EXPECT_EQ(line, expected);
    }
    EXPECT_FALSE(pair.socket->hasPending());
    EXPECT_TRUE(pair.socket->isConnected());
}

TEST(SecureSocket, ReconnectStartsPlainAndForgetsBufferedBytes)
{
    tov::socket::TcpSocket listener;
    ASSERT_TRUE(listener.listen(0));
    const ServerSettings settings = testSettings();
    auto socket = std::make_shared<SecureSocket>(settings);
    ASSERT_TRUE(socket->connect("127.0.0.1", listener.port()));
    auto first = listener.accept(kTimeoutMs);
    ASSERT_TRUE(first);
    ASSERT_TRUE(socket->setPassphrase("reconnect-phrase"));
    socket->setSecure(true);
    const auto key = qvtest::deriveSessionKey("reconnect-phrase", settings.keySalt);
    const Bytes frame = qvtest::frame(qvtest::aesCbc(key, bytesOf("abc"), true));
    // The frame carries three bytes and only one is read below, so two decrypted bytes are left
    // over when the socket reconnects.
    ASSERT_TRUE(first->send(frame.data(), frame.size(), kTimeoutMs));
    std::uint8_t byte = 0;
    ASSERT_TRUE(socket->recv(&byte, 1, kTimeoutMs));
    EXPECT_EQ(byte, 'a');
    EXPECT_TRUE(socket->hasPending());
    const Bytes sent = bytesOf("xy");
    ASSERT_TRUE(socket->send(sent.data(), 2, kTimeoutMs)); // a frame on the first connection

    // The same object connects again without a close in between, so connect() itself has to drop
    // the old state.
    ASSERT_TRUE(socket->connect("127.0.0.1", listener.port()));
    auto second = listener.accept(kTimeoutMs);
    ASSERT_TRUE(second);
    EXPECT_FALSE(socket->isSecure());
    EXPECT_FALSE(socket->hasPending());
    EXPECT_EQ(socket->bufferedBytes(), 0u);
    ASSERT_TRUE(socket->send(sent.data(), 2, kTimeoutMs));
    Bytes wire(2);
    ASSERT_TRUE(second->recv(wire.data(), 2, kTimeoutMs));
    // The first bytes are scrambled from position 0 again, as a new server would expect, and are
    // not framed.
    EXPECT_EQ(wire, xorAt(sent, keyStream(settings), 0));
}

} // namespace
