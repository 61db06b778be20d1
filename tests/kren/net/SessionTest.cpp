// The game-server client against the scripted secure peer over loopback: the
// login line with its RSA fields (decrypted by the peer with keys of several
// sizes made here), the switch to frames on "loginok", "beginsession" in a
// frame, the heartbeat once "beginsessionok" came, reply numbering, and
// reconnects. Then the peer itself: each of its checks refuses a client that
// breaks it.

#include "kren/server/Client.h"
#include "kren/server/ServerSettings.h"
#include "kren/server/socket/SecureSocket.h"

#include "SecurePeer.h"
#include "TempDir.h"
#include "WaitFor.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <sstream>

namespace {

using namespace std::chrono_literals;
using kren::server::ServerSettings;
using kren::server::socket::SecureSocket;

// Answers discard prompts with the first tile offered and keeps the names of
// the named messages and payloads it saw (socket thread; read under the lock).
class TestClient : public kren::server::Client {
public:
    using Client::Client;

    std::shared_ptr<kren::server::BinaryServer> getBinaryServer() override { return nullptr; }
    // This text goes into the login line, where the scripts expect it as "linux".
    std::string getPlatform() override { return "linux"; }

    void onCommand(tov::Command& command) override
    {
        // The base class handles the command first, so once a test sees a name in seen(), the
        // client's own reaction to that line, such as starting the heartbeat, has already taken
        // place.
        Client::onCommand(command);
        // The lock is held to the end of the method, through sendCommand() too. It is not
        // recursive, so nothing called from here may call seen().
        std::lock_guard lock(mutex);
        if (command.id() == tov::kCmdEx && command.argCount() > 0) {
            names.push_back(command.getArg(0));
            // Only some named messages carry a payload, so payloads can be shorter than names and
            // the two do not share an index.
            if (command.data())
                payloads.emplace_back(command.data()->begin(), command.data()->end());
        }
        // The answer gets no number here. sendCommand() supplies that of the open prompt, which is
        // why the script can expect "12 sutehai 3p".
        if (command.id() == tov::kCmdSutehaiPrompt) {
            tov::Command answer(tov::kCmdSutehai);
            answer.addArgString(command.getArg(0));
            sendCommand(answer);
        }
    }
    // Runs when a connection ends. The flag stays set until a test clears it, which has to happen
    // before the next connect.
    void onClose() override { closed = true; }

    // Returns a copy, so the caller can look through the names without the lock while the socket
    // thread adds more.
    std::vector<std::string> seen()
    {
        std::lock_guard lock(mutex);
        return names;
    }

    // Guards names and payloads. Code that reads the vectors directly must take it as well.
    std::mutex mutex;
    std::vector<std::string> names;
    std::vector<std::string> payloads;
    // Written on the socket thread and polled by the test without the lock, hence atomic.
    std::atomic<bool> closed { false };
};

// Makes a client with its heartbeat on. Tests whose script says "heartbeat off" build their client
// directly instead.
std::shared_ptr<TestClient> makeClient(const ServerSettings& settings)
{
    auto client = std::make_shared<TestClient>(std::make_shared<SecureSocket>(settings), settings);
    client->setOption(tov::thread::SocketThread::kOptionHeartbeat, true);
    tov::thread::SocketThread::Timing timing;
    // The scripts with a line "heartbeat 100 ..." count on this interval, so the two have to
    // change together.
    timing.heartbeatInterval = 100ms;
    client->setTiming(timing);
    return client;
}

TEST(Session, LoginSecureSwitchAndHeartbeat)
{
    const ServerSettings& settings = ServerSettings::defaults();
    // The client's heartbeat interval is 100 ms here.
    qvtest::SecurePeer peer(qvtest::SecurePeer::header(settings) + R"(
heartbeat 100 4000
expect-login 17 guest linux 2.05.00.009
send 0 _ex_ loginok
secure
expect 0 _ex_ beginsession
send 0 _ex_ beginsessionok
expect 0 ack
acks reply
send 0 ackreply
send 0 ack
send 0 seat A0
send 0 haipai A0 1m2m3m4p5p6p7s8s9s3p5s1z1z
send 0 tsumo A0 69 9m
send 12 sutehai? 3p
expect 12 sutehai 3p
expect-acks 3
send-frame 0 _ex_ first\r\n0 _ex_ second\r\n
send-split 25 0 _ex_ blob datasize=6\r\nabcdef
send 0 _ex_ done
expect 0 _ex_ dirno=-1 type=3 voice
expect 0 _ex_ start
)");
    // A port of 0 means that the peer did not come up, and connecting would only give a less clear
    // failure.
    ASSERT_NE(peer.port(), 0);
    auto client = makeClient(settings);
    ASSERT_TRUE(client->connect("127.0.0.1", peer.port()));
    ASSERT_TRUE(client->login(17, "guest", qvtest::securePeerKey().publicPem));
    // A pass phrase exists only when the key could be used; the login without a usable key below
    // leaves it unset.
    EXPECT_TRUE(client->hasSessionPassphrase());
    // Commands arrive in order, so once "done" is the last name, every earlier line of the script
    // has been handled.
    ASSERT_TRUE(qvtest::waitFor([&] {
        const auto names = client->seen();
        return !names.empty() && names.back() == "done";
    })) << peer.errors();
    EXPECT_TRUE(client->heartbeatEnabled());
    // The prompt was already answered with 3p, yet it stays the pending one, as no later prompt
    // has replaced it.
    EXPECT_EQ(client->pendingPrompt().number(), 12);
    // The script waits for the voice line and then for "start", so these two calls must keep their
    // order.
    EXPECT_TRUE(client->sendVoice(-1, 3));
    client->sendStart();
    // Asked before the client closes, since closing first could cut off the last lines that the
    // script still expects.
    EXPECT_TRUE(peer.finished()) << peer.errors();
    client->close();
    std::lock_guard lock(client->mutex);
    // "first" and "second" came in one frame and "blob" in a frame sent in pieces; the order shows
    // that neither lost or swapped a line.
    EXPECT_EQ(client->names,
        (std::vector<std::string> { "loginok", "beginsessionok", "first", "second", "blob", "done" }));
    EXPECT_EQ(client->payloads, (std::vector<std::string> { "abcdef" }));
}

TEST(Session, LoginWithoutKeyKeysTheSessionFromTheSaltAlone)
{
    ServerSettings settings = ServerSettings::defaults();
    // The header passes the seed, the length and the salt to the peer, so both sides work from
    // these values. The version reaches the peer only through the login line, where the script
    // spells it out.
    settings.keyStreamSeed = 77;
    settings.keyStreamLength = 5; // short: every line wraps the key stream
    settings.keySalt = { 1, 1, 2, 3, 5, 8, 13, 21 };
    settings.initialPassphrase = "0123456789abcdef";
    settings.version = "9.9";
    qvtest::SecurePeer peer(qvtest::SecurePeer::header(settings) + R"(
expect-login-plain 4294967295 type-x 9.9
send 0 _ex_ loginok
secure
expect 0 _ex_ beginsession
)");
    ASSERT_NE(peer.port(), 0);
    auto client = makeClient(settings);
    ASSERT_TRUE(client->connect("127.0.0.1", peer.port()));
    // A text that is no public key: the login goes out with empty fields.
    ASSERT_TRUE(client->login(4294967295u, "type-x", std::string("not a key")));
    // There is no pass phrase, but the script still switches to frames after "loginok". Both sides
    // must then reach the same key without one, or the peer could not read "beginsession". The
    // user id is the largest 32-bit value and must arrive unsigned, not as -1.
    EXPECT_FALSE(client->hasSessionPassphrase());
    EXPECT_TRUE(peer.finished()) << peer.errors();
    client->close();
}

TEST(Session, UnusableKeyIsRefusedWhenTheSettingSaysSo)
{
    ServerSettings settings = ServerSettings::defaults();
    // Turns the login with empty fields, which the test above accepts, into a refusal.
    settings.requireLoginKey = true;
    qvtest::SecurePeer peer(qvtest::SecurePeer::header(settings) + R"(
expect-login 5 member linux 2.05.00.009
)");
    ASSERT_NE(peer.port(), 0);
    auto test = makeClient(settings);
    ASSERT_TRUE(test->connect("127.0.0.1", peer.port()));
    // No key at all is refused, and so is the text below, which has the outer form of a public key
    // but no usable key inside.
    EXPECT_FALSE(test->login(5, "member", std::nullopt));
    EXPECT_FALSE(test->login(
        5, "member", std::string("-----BEGIN PUBLIC KEY-----\nAAAA\n-----END PUBLIC KEY-----\n")));
    // Nothing was sent for the refused logins: the first line the peer sees
    // is the good one.
    ASSERT_TRUE(test->login(5, "member", qvtest::securePeerKey().publicPem));
    EXPECT_TRUE(peer.finished()) << peer.errors();
    test->close();
}

TEST(Session, ReconnectStartsAgainScrambled)
{
    const ServerSettings& settings = ServerSettings::defaults();
    qvtest::SecurePeer peer(qvtest::SecurePeer::header(settings) + R"(
expect-login 8 guest linux 2.05.00.009
send 0 _ex_ loginok
secure
expect 0 _ex_ beginsession
close
accept
expect-login 8 guest linux 2.05.00.009
send 0 _ex_ loginok
secure
expect 0 _ex_ beginsession
send 0 _ex_ beginsessionok
expect 0 ack
)");
    ASSERT_NE(peer.port(), 0);
    auto client = makeClient(settings);
    ASSERT_TRUE(client->connect("127.0.0.1", peer.port()));
    ASSERT_TRUE(client->login(8, "guest", qvtest::securePeerKey().publicPem));
    // The peer closes after "beginsession"; reconnecting before the client has noticed would mix
    // the two connections.
    ASSERT_TRUE(qvtest::waitFor([&] { return client->closed.load(); })) << peer.errors();
    // Cleared before connecting and not after, so that an early end of the new connection would
    // not be wiped out.
    client->closed = false;
    // The same client and socket are used again. The peer reads the second login scrambled from
    // the start of the key stream, so a socket still in frames or at its old position would fail
    // here.
    ASSERT_TRUE(client->connect("127.0.0.1", peer.port()));
    ASSERT_TRUE(client->login(8, "guest", qvtest::securePeerKey().publicPem));
    // The script ends with an ack, so this also shows that the heartbeat starts again after the
    // second "beginsessionok".
    EXPECT_TRUE(peer.finished()) << peer.errors();
    client->close();
}

TEST(Session, LoginFieldsFollowTheKeySize)
{
    // The peer checks each field's length against its own key size: one
    // block of k bytes for the user id and one for the pass phrase.
    const ServerSettings& settings = ServerSettings::defaults();
    // One block is 128 bytes for a key of 1024 bits and 384 bytes for 3072 bits, on either side of
    // the 256 bytes of the usual 2048-bit key.
    for (const unsigned bits : { 1024u, 3072u }) {
        SCOPED_TRACE(bits);
        qvtest::SecurePeer peer(qvtest::SecurePeer::header(settings, bits) + R"(
heartbeat off
expect-login 4000000000 guest linux 2.05.00.009
send 0 _ex_ loginok
secure
expect 0 _ex_ beginsession
)");
        ASSERT_NE(peer.port(), 0);
        // Built without makeClient(), so it sends no heartbeat, as the script's "heartbeat off"
        // asks.
        auto client = std::make_shared<TestClient>(std::make_shared<SecureSocket>(settings), settings);
        ASSERT_TRUE(client->connect("127.0.0.1", peer.port()));
        // The pair for a size is made once, so this public half belongs to the private file named
        // in the header. The user id is above 2147483647 and would turn negative as a signed
        // 32-bit number.
        ASSERT_TRUE(client->login(4000000000u, "guest", qvtest::securePeerKey(bits).publicPem));
        EXPECT_TRUE(peer.finished()) << peer.errors();
        client->close();
    }
}

// A client that answers nothing by itself: the test posts the lines as they
// stand, numbers included, once the peer has sent "0 _ex_ ready".
class LineClient : public kren::server::Client {
public:
    using Client::Client;
    std::shared_ptr<kren::server::BinaryServer> getBinaryServer() override { return nullptr; }
    std::string getPlatform() override { return "linux"; }
    void onCommand(tov::Command& command) override
    {
        // The base class goes first, so by the time ready is set the client has handled this line
        // and all those before it.
        Client::onCommand(command);
        if (command.id() == tov::kCmdEx && command.getArg(0) == "ready")
            ready = true;
    }
    // Set on the socket thread and polled by the test. It stays set, so a test that reconnects has
    // to clear it.
    std::atomic<bool> ready { false };
};

tov::Command parsed(const std::string& text)
{
    tov::Command command;
    // The function returns a value, so it cannot use an ASSERT macro, which needs a void function.
    // A text that does not parse is reported and the command is returned all the same.
    EXPECT_TRUE(command.parse(text.c_str())) << text;
    return command;
}

// The own seat A0 holds 1m2m3m 4p5p6p 7s8s9s 5s5s 1z2z and has drawn 9m: no
// discard leaves it ready.
constexpr const char* kDealt = R"(send 0 seat A0
send 0 kyokustart 0 A0 0 0 1z 1z 2z 3z 4z
send 0 haipai A0 1m2m3m4p5p6p7s8s9s5s5s1z2z
send 0 tsumo A0 69 9m
)";

// The own seat A0 is ready on 3m6m after discarding the drawn 1z.
constexpr const char* kReady = R"(send 0 seat A0
send 0 kyokustart 0 A0 0 0 1z 1z 2z 3z 4z
send 0 haipai A0 4m5m4p5p6p7s8s9s5s5s9p9p9p
send 0 tsumo A0 69 1z
)";

// One broken rule: the client sends `lines` where the peer expects `after`; the peer must end
// with `reason`.
struct Refusal {
    // Shown with every failure of the case through SCOPED_TRACE.
    const char* name;
    std::string setUp; // after the session, before "0 _ex_ ready"
    std::vector<std::string> lines; // what the client then sends
    // Matched as a part of the peer's error text, so it need not be the whole message.
    const char* reason; // in the peer's error
    // By default the peer expects three seconds without a line, and the broken line falls into
    // that time. A case sets its own value when a correct line has to come first.
    const char* after = "expect-silence 3000\n"; // where the broken line comes
};

// Runs one case on a connection of its own. A failed ASSERT leaves only this function, so the
// caller's loop still goes on to the next case.
void expectRefused(const Refusal& c)
{
    const ServerSettings& settings = ServerSettings::defaults();
    SCOPED_TRACE(c.name);
    // The script logs in, sets up the table, reports "ready" and then waits at the place where the
    // broken line is due. The heartbeat is off because this client sends none.
    qvtest::SecurePeer peer(qvtest::SecurePeer::header(settings) + "heartbeat off\n"
        + "expect-login 17 guest linux 2.05.00.009\nsend 0 _ex_ loginok\nsecure\n"
          "expect 0 _ex_ beginsession\nsend 0 _ex_ beginsessionok\n"
        + c.setUp + "send 0 _ex_ ready\n" + c.after);
    ASSERT_NE(peer.port(), 0);
    auto client = std::make_shared<LineClient>(std::make_shared<SecureSocket>(settings), settings);
    ASSERT_TRUE(client->connect("127.0.0.1", peer.port()));
    ASSERT_TRUE(client->login(17, "guest", qvtest::securePeerKey().publicPem));
    // "ready" is the last line before the waiting part, so the client has seen the whole table by
    // now and its lines cannot come too early.
    ASSERT_TRUE(qvtest::waitFor([&] { return client->ready.load(); })) << peer.errors();
    for (const std::string& text : c.lines)
        client->post(parsed(text));
    EXPECT_FALSE(peer.finished());
    // A peer can fail for other causes too, such as a bad login, so the case counts only when the
    // error names the expected rule.
    EXPECT_NE(peer.errors().find(c.reason), std::string::npos) << peer.errors();
    client->close();
}

TEST(TableServer, RefusesAnswersOutOfTurnOrNumber)
{
    // Prompts carry numbers and answers have to repeat them. In "second answer" the script first
    // accepts the right answer to 12, so that only the repeat is wrong. In "replaced prompt" the
    // line numbered 13 ends prompt 12, which makes an otherwise fitting "no" come too late.
    const Refusal cases[] = {
        // Numbering.
        { "wrong number", std::string(kDealt) + "send 12 sutehai?\n", { "13 sutehai 9m tsumogiri" },
            "answer numbered 13 to prompt 12" },
        { "no prompt", kDealt, { "0 sutehai 9m" }, "answer without a prompt" },
        { "second answer", std::string(kDealt) + "send 12 sutehai?\n",
            { "12 sutehai 9m tsumogiri", "12 sutehai 1m" }, "second answer to prompt 12",
            "expect 12 sutehai 9m tsumogiri\nexpect-silence 3000\n" },
        { "replaced prompt", std::string(kDealt) + "send 12 naki? 1z pon no\nsend 13 say C0 tsumo\n",
            { "12 no" }, "which a later line replaced" },
        { "numbered named message", kDealt, { "4 _ex_ voice" }, "named message numbered 4" },
        { "answer of another prompt", std::string(kDealt) + "send 12 sutehai?\n", { "12 yes" },
            "yes is no answer to sutehai?" },
    };
    for (const Refusal& c : cases)
        expectRefused(c);
}

// After "accept" the prompts of the connection that ended are gone: an answer numbered as one of them
// is refused whatever the new connection asked, and a script may not ask under such a number again.
TEST(TableServer, RefusesAnswersToAPromptOfTheDroppedConnection)
{
    const ServerSettings& settings = ServerSettings::defaults();
    // Used twice in each script, since the new connection has to log in and begin its session from
    // the start.
    const std::string session = "expect-login 17 guest linux 2.05.00.009\nsend 0 _ex_ loginok\nsecure\n"
                                "expect 0 _ex_ beginsession\nsend 0 _ex_ beginsessionok\n";
    struct Case {
        const char* name;
        std::string renewed; // the new connection's lines before "0 _ex_ ready"
        std::string after; // the script once it is ready
        const char* reason;
    };
    const Case cases[] = {
        { "no new prompt", kDealt, "expect-silence 3000\n", "answer to prompt 12 of an earlier connection" },
        { "a new prompt open", std::string(kDealt) + "send 13 sutehai?\n", "expect-silence 3000\n",
            "answer to prompt 12 of an earlier connection" },
        // Were the number asked again, the old prompt's answer would pass for the new one's.
        { "the number asked again", std::string(kDealt) + "send 12 sutehai?\n",
            "expect 12 sutehai 9m tsumogiri\n", "prompt number 12 was a prompt of an earlier connection" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Prompt 12 is asked on the first connection and left unanswered when the peer closes. The
        // second connection runs the session again, then the lines of the case, and reports
        // "ready" a second time.
        qvtest::SecurePeer peer(qvtest::SecurePeer::header(settings) + "heartbeat off\n" + session + kDealt
            + "send 12 sutehai?\nsend 0 _ex_ ready\nclose\naccept\n" + session + c.renewed
            + "send 0 _ex_ ready\n" + c.after);
        ASSERT_NE(peer.port(), 0);
        auto client = std::make_shared<LineClient>(std::make_shared<SecureSocket>(settings), settings);
        ASSERT_TRUE(client->connect("127.0.0.1", peer.port()));
        ASSERT_TRUE(client->login(17, "guest", qvtest::securePeerKey().publicPem));
        // Waits for both: "ready" shows that the prompt arrived, and the lost connection shows
        // that the late answer cannot go out on the old one.
        ASSERT_TRUE(qvtest::waitFor([&] { return client->ready.load() && !client->isConnected(); }))
            << peer.errors();
        // Cleared before the new connection, or the wait below would end at once on the old value.
        client->ready = false;
        ASSERT_TRUE(client->connect("127.0.0.1", peer.port()));
        ASSERT_TRUE(client->login(17, "guest", qvtest::securePeerKey().publicPem));
        // A peer that refused its own script has closed the connection instead.
        ASSERT_TRUE(qvtest::waitFor([&] { return client->ready.load() || !client->isConnected(); }))
            << peer.errors();
        // The old prompt's answer, as it was due on the first connection.
        client->post(parsed("12 sutehai 9m tsumogiri"));
        EXPECT_FALSE(peer.finished());
        // In the last case the peer stops at its own script line before any answer counts, so its
        // error speaks of the prompt and not of the answer.
        EXPECT_NE(peer.errors().find(c.reason), std::string::npos) << peer.errors();
        client->close();
    }
}

TEST(TableServer, RefusesDiscardsTheHandDoesNotAllow)
{
    // Each case breaks one rule and keeps the others. For "riichi on an open hand", the called 5s
    // leave 4m5m 4p5p6p 7s8s9s 9p9p9p in the hand; discarding a 9p keeps a pair and the wait on
    // 3m6m, and richi=9p was offered. The hand is ready, then, and only the open triplet forbids
    // the riichi.
    const Refusal cases[] = {
        // Discards.
        { "tile not held", std::string(kDealt) + "send 12 sutehai?\n", { "12 sutehai 2p" },
            "2p is not in the hand" },
        { "tsumogiri of a held tile", std::string(kDealt) + "send 12 sutehai?\n",
            { "12 sutehai 1m tsumogiri" }, "tsumogiri of 1m, but the drawn tile is 9m" },
        { "riichi not ready", std::string(kDealt) + "send 12 sutehai? richi=9m\n",
            { "12 sutehai 9m tsumogiri richi" }, "not ready after the discard" },
        { "riichi not offered", std::string(kReady) + "send 12 sutehai?\n",
            { "12 sutehai 1z tsumogiri richi" }, "riichi was not offered" },
        { "riichi on an open hand",
            std::string(kReady)
                + "send 0 sutehai A0 1z tsumogiri\nsend 0 sutehai B0 5s\n"
                  "send 0 open A0 (5s5s) 5s\nsend 12 sutehai? richi=9p\n",
            { "12 sutehai 9p richi" }, "riichi on an open hand" },
        { "in riichi another tile",
            std::string(kReady)
                + "send 0 sutehai A0 1z tsumogiri richi\nsend 0 tsumo A0 60 9p\nsend 12 sutehai?\n",
            { "12 sutehai 4m" }, "in riichi only the drawn tile 9p may go" },
    };
    for (const Refusal& c : cases)
        expectRefused(c);
}

TEST(TableServer, RefusesWinsCallsAndQuadsTheHandDoesNotAllow)
{
    // An offer in the prompt is not enough, since the peer also checks the hand. In "closed quad
    // in riichi", 1m1m1m2m3m with 5s5s waits on 1m and 4m, or on 1m and 5s when read as 1m1m with
    // 1m2m3m. The quad of 1m leaves 2m3m with 5s5s, which waits on 1m and 4m only, so the 5s is
    // lost.
    const Refusal cases[] = {
        // Wins, calls and quads.
        { "tsumo not offered", std::string(kDealt) + "send 12 sutehai?\n", { "12 tsumo" },
            "tsumo was not offered" },
        { "tsumo on an incomplete hand", std::string(kDealt) + "send 12 sutehai? tsumo\n", { "12 tsumo" },
            "tsumo on a hand that is not complete" },
        { "ron on an incomplete hand",
            std::string(kDealt) + "send 0 sutehai A0 9m tsumogiri\nsend 12 naki? 7p ron no\n", { "12 ron" },
            "ron on a hand that 7p does not complete" },
        { "pon of other tiles",
            std::string(kDealt) + "send 0 sutehai A0 9m tsumogiri\nsend 12 naki? 5s pon no\n",
            { "12 pon 1z2z" }, "pon needs 2 tiles of the offered kind" },
        { "chi without a sequence",
            std::string(kDealt) + "send 0 sutehai A0 9m tsumogiri\nsend 12 naki? 3p chi no\n",
            { "12 chi 4p6p" }, "chi tiles do not make a sequence with 3p" },
        { "pon in riichi",
            std::string(kReady) + "send 0 sutehai A0 1z tsumogiri richi\nsend 12 naki? 5s pon no\n",
            { "12 pon 5s5s" }, "pon in riichi" },
        { "riichi twice",
            std::string(kReady)
                + "send 0 sutehai A0 1z tsumogiri richi\nsend 0 tsumo A0 60 9p\nsend 12 sutehai? richi=9p\n",
            { "12 sutehai 9p tsumogiri richi" }, "riichi declared twice" },
        { "open quad of two",
            std::string(kDealt) + "send 0 sutehai A0 9m tsumogiri\nsend 12 naki? 5s kan no\n",
            { "12 kan 5s5s" }, "kan needs 3 tiles of the offered kind" },
        { "closed quad in riichi that changes the wait",
            "send 0 seat A0\nsend 0 kyokustart 0 A0 0 0 1z 1z 2z 3z 4z\n"
            "send 0 haipai A0 1m1m1m2m3m4p5p6p7s8s9s5s5s\nsend 0 tsumo A0 69 9p\n"
            "send 0 sutehai A0 9p tsumogiri richi\nsend 0 tsumo A0 60 1m\nsend 12 sutehai? ankan\n",
            { "12 ankan 1m1m1m1m" }, "the quad changes the wait" },
        { "closed quad of three", std::string(kReady) + "send 12 sutehai? ankan\n", { "12 ankan 9p9p9p1z" },
            "not four of a kind" },
        { "added quad without a triplet", std::string(kDealt) + "send 12 sutehai? kakan\n", { "12 kakan 5s" },
            "no own triplet of 5s" },
    };
    for (const Refusal& c : cases)
        expectRefused(c);
}

TEST(TableServer, RefusesAFalseDeclarationAndABrokenHeartbeat)
{
    // The first two cases are opposites: after discarding 9m the first hand still holds a single
    // 1z and 2z and is not ready, while the second waits on 3m6m. Two acks posted together break
    // the interval when the peer answers them, and overlap when it ignores them. A heartbeat line
    // carries the number 0, so "3 ack" is refused.
    const Refusal cases[] = {
        // The draw.
        { "tenpai on a hand that is not ready",
            std::string(kDealt) + "send 0 sutehai A0 9m tsumogiri\nsend 12 tenpai? tenpai noten\n",
            { "12 tenpai" }, "tenpai on a hand that is not ready" },
        { "noten on a ready hand",
            std::string(kReady) + "send 0 sutehai A0 1z tsumogiri\nsend 12 tenpai? tenpai noten\n",
            { "12 noten" }, "noten on a ready hand" },
        // Heartbeat (this client has none of its own).
        { "early heartbeat", "acks reply\nheartbeat 2000\n", { "0 ack", "0 ack" },
            "within the interval of 2000 ms" },
        { "unanswered heartbeat", "acks ignore\n", { "0 ack", "0 ack" },
            "ack while the previous one is unanswered" },
        { "stray ackreply", "", { "0 ackreply" }, "ackreply without an ack from the peer" },
        { "numbered heartbeat", "", { "3 ack" }, "heartbeat line" },
    };
    for (const Refusal& c : cases)
        expectRefused(c);
}

TEST(TableServer, RefusesALateOrMissingHeartbeatAndAStrayLine)
{
    const ServerSettings& settings = ServerSettings::defaults();
    // Stops before "beginsessionok", unlike the session lines of the tests above, so that each
    // case decides what follows the login.
    const std::string login = "expect-login 17 guest linux 2.05.00.009\nsend 0 _ex_ loginok\nsecure\n"
                              "expect 0 _ex_ beginsession\n";
    const struct {
        const char* name;
        std::string script;
        bool heartbeat; // the client's own, every 100 ms
        std::vector<std::string> lines; // sent by the test once "ready" came, or before the login
        // Null marks the case in which the peer must reach the end of its script without an error.
        const char* reason;
        // Last and with a default, so only the case that sends its line ahead of the login has to
        // name it.
        bool beforeLogin = false;
    } cases[] = {
        { "heartbeat before the session", "heartbeat off\n" + login, false, { "0 ack" },
            "ack before the session was established", true },
        { "no heartbeat", "heartbeat 100 300\n" + login + "send 0 _ex_ beginsessionok\nexpect-silence 3000\n",
            false, {}, "heartbeat is overdue" },
        { "a stray line after the script",
            "heartbeat off\n" + login + "send 0 _ex_ beginsessionok\nsend 0 _ex_ ready\nend-wait 3000\n",
            false, { "0 _ex_ late" }, "stray line" },
        // The same with a client that keeps its heartbeat and answers the peer's.
        { "heartbeat kept",
            "acks reply\nheartbeat 100 4000\n" + login
                + "send 0 _ex_ beginsessionok\nsend 0 ack\nexpect-acks 4\nsend 0 _ex_ ready\n",
            true, {}, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        qvtest::SecurePeer peer(qvtest::SecurePeer::header(settings) + c.script);
        ASSERT_NE(peer.port(), 0);
        auto client = std::make_shared<LineClient>(std::make_shared<SecureSocket>(settings), settings);
        // Set before connecting, so that the interval already holds when the session begins.
        if (c.heartbeat) {
            client->setOption(tov::thread::SocketThread::kOptionHeartbeat, true);
            tov::thread::SocketThread::Timing timing;
            timing.heartbeatInterval = 100ms;
            client->setTiming(timing);
        }
        ASSERT_TRUE(client->connect("127.0.0.1", peer.port()));
        // The ack goes out as the first line of the connection, while the peer has not seen a
        // login yet.
        if (c.beforeLogin) {
            for (const std::string& text : c.lines)
                client->post(parsed(text));
        }
        ASSERT_TRUE(client->login(17, "guest", qvtest::securePeerKey().publicPem));
        if (!c.beforeLogin) {
            // The case without a heartbeat never gets a "ready": the peer gives up after 300 ms,
            // and the closed connection ends the wait.
            ASSERT_TRUE(qvtest::waitFor([&] { return client->ready.load() || !client->isConnected(); }))
                << peer.errors();
            for (const std::string& text : c.lines)
                client->post(parsed(text));
        }
        if (c.reason == nullptr) {
            EXPECT_TRUE(peer.finished()) << peer.errors();
        } else {
            // A refusal needs both: the script must not have finished, and the error must name the
            // rule of this case.
            EXPECT_FALSE(peer.finished());
            EXPECT_NE(peer.errors().find(c.reason), std::string::npos) << peer.errors();
        }
        client->close();
    }
}

TEST(TableServer, RefusesAClientThatLeavesItsAckUnanswered)
{
    // A bare socket: the scrambled stream, and nobody answers the peer's ack.
    const ServerSettings& settings = ServerSettings::defaults();
    // The peer's time-out is 300 ms, so the missing ackreply is noticed well before the 3000 ms of
    // expected silence are over.
    qvtest::SecurePeer peer(
        qvtest::SecurePeer::header(settings) + "timeout 300\nsend 0 ack\nexpect-silence 3000\n");
    ASSERT_NE(peer.port(), 0);
    // There is no client thread to read or answer, and no login is needed, as the script sends its
    // ack straight away.
    SecureSocket socket(settings);
    ASSERT_TRUE(socket.connect("127.0.0.1", peer.port()));
    EXPECT_FALSE(peer.finished());
    EXPECT_NE(peer.errors().find("no ackreply to the peer's ack"), std::string::npos) << peer.errors();
}

TEST(Session, APromptDiesWithItsConnection)
{
    const ServerSettings& settings = ServerSettings::defaults();
    qvtest::SecurePeer peer(qvtest::SecurePeer::header(settings) + R"(
heartbeat 100 4000
acks reply
expect-login 8 guest linux 2.05.00.009
send 0 _ex_ loginok
secure
expect 0 _ex_ beginsession
send 0 _ex_ beginsessionok
send 15 naki? 1m
send 0 _ex_ asked
close
accept
expect-login 8 guest linux 2.05.00.009
send 0 _ex_ loginok
secure
expect 0 _ex_ beginsession
send 0 _ex_ beginsessionok
send 0 _ex_ back
expect 0 _ex_ start
send 16 naki? 2m
send 0 _ex_ again
expect 16 no
)");
    ASSERT_NE(peer.port(), 0);
    auto client = makeClient(settings);
    // Compares only the last name, so it holds just until the next named message arrives. The
    // scripts pause after the names that are waited for.
    const auto sawLast = [&](const char* name) {
        const auto names = client->seen();
        return !names.empty() && names.back() == name;
    };
    ASSERT_TRUE(client->connect("127.0.0.1", peer.port()));
    ASSERT_TRUE(client->login(8, "guest", qvtest::securePeerKey().publicPem));
    ASSERT_TRUE(qvtest::waitFor([&] { return client->closed.load(); })) << peer.errors();
    // The peer sent "asked" behind the prompt, so the prompt must have reached the client before
    // the connection ended.
    EXPECT_TRUE(sawLast("asked"));
    // Gone with the connection that asked it (once that connection's run has ended).
    EXPECT_TRUE(qvtest::waitFor([&] { return client->pendingPrompt().id() == tov::kCmdNull; }));
    // Cleared before the second connect, so that the flag speaks of the new connection from then
    // on.
    client->closed = false;
    ASSERT_TRUE(client->connect("127.0.0.1", peer.port()));
    ASSERT_TRUE(client->login(8, "guest", qvtest::securePeerKey().publicPem));
    ASSERT_TRUE(qvtest::waitFor([&] { return sawLast("back"); })) << peer.errors();
    // The new session asked nothing yet: the answer is not sent, and the server's next line is "start".
    EXPECT_FALSE(client->sendCommand(tov::Command(tov::kCmdNo)));
    // "start" belongs to no prompt and may go out while none is open. As the script expects it
    // next, a "0 no" or "15 no" sent before it would make the peer fail.
    client->sendStart();
    ASSERT_TRUE(qvtest::waitFor([&] { return sawLast("again"); })) << peer.errors();
    // The new prompt is the pending one, and nothing of 15 is left. This client answers only
    // discard prompts by itself, so 16 stays open for the test.
    EXPECT_EQ(client->pendingPrompt().number(), 16);
    // The command is built without a number, and the script expects "16 no": the number comes from
    // the pending prompt.
    EXPECT_TRUE(client->sendCommand(tov::Command(tov::kCmdNo)));
    EXPECT_TRUE(peer.finished()) << peer.errors();
    client->close();
}

} // namespace
