/*
 * Runs the cache's gets and sets on one worker thread. enqueue puts a task into m_work under
 * m_workMutex; workerLoop takes it out, and its run has prepare settle address and socket before
 * the task's own exchange talks to the server. finish then moves it to m_done under m_doneMutex,
 * where dispatchCompleted collects it. Address, socket and random bytes have no lock of their own:
 * start sets them before the worker exists, and stop closes the socket only after the worker has
 * been joined.
 */
#include "kren/bincache/Manager.h"

#include "engine/crypto/Md5.h"
#include "tov/socket/HostLookup.h"
#include "tov/thread/ThreadName.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace bincache {

namespace {

using Clock = manager::Clock;

constexpr int kWindow = 4; // datagrams in flight per round
constexpr int kMaxStalls = 3; // rounds without progress before an exchange gives up
constexpr int kMaxAttempts = 3; // get requests answered by something else
constexpr auto kResolveDeadline = std::chrono::seconds(5);

// Chunk-request and chunk-data payload offsets.
constexpr std::size_t kRequestKey = 0, kRequestIndex = 16, kRequestLength = 20;
constexpr std::size_t kDataIndex = 0, kDataLength = 4, kDataBytes = 8;

struct Resolved {
    int family = 0;
    std::array<std::uint8_t, 16> address {};
};

// Keeps only the family and the raw address bytes; the port is chosen for each datagram in
// sendPacket, so the lookup gets 0. An IPv4 address fills the first 4 of the 16 bytes, and
// sendPacket and fromServer read it back from there.
bool resolve(const std::string& host, const std::atomic<bool>& stopping, Resolved& out)
{
    tov::socket::SocketAddress address {};
    const int deadlineMs = std::chrono::duration_cast<std::chrono::milliseconds>(kResolveDeadline).count();
    if (tov::socket::lookUpHost(host, 0, deadlineMs, address, &stopping) != tov::socket::LookupResult::found)
        return false;
    if (address.any.sa_family == AF_INET6) {
        out.family = AF_INET6;
        std::memcpy(out.address.data(), &address.v6.sin6_addr, 16);
    } else {
        out.family = AF_INET;
        std::memcpy(out.address.data(), &address.v4.sin_addr, 4);
    }
    return true;
}

// Marks belong to one round: they name the chunks that round sends, so they are cleared before
// each new selection.
template<class Record> void clearMarks(std::vector<Record>& records)
{
    for (auto& record : records)
        record.marked = false;
}

// Every exchange draws its own id and skips replies that carry another, so a late answer to an
// earlier task is not counted for this one.
bool sameId(const PacketBuffer& packet, const manager::RequestId& id)
{
    return std::memcmp(packet.data() + kRequestIdOffset, id.data(), id.size()) == 0;
}

std::int32_t statusOf(const PacketBuffer& packet)
{
    return static_cast<std::int32_t>(readU32(packet.data() + kStatusOffset));
}

// Zeroing comes first because the get task reuses one buffer for all its requests; otherwise bytes
// of the previous packet would remain wherever this one writes nothing.
void startPacket(PacketBuffer& packet, PacketType type, const manager::RequestId& id)
{
    packet.fill(0);
    writeU32(packet.data() + kTypeOffset, type);
    std::memcpy(packet.data() + kRequestIdOffset, id.data(), id.size());
}

class setBinaryCacheTask : public manager::ControlCacheTask {
public:
    using ControlCacheTask::ControlCacheTask;

protected:
    std::int32_t exchange(manager& client) override;
};

class getBinaryCacheTask : public manager::ControlCacheTask {
public:
    using ControlCacheTask::ControlCacheTask;

protected:
    std::int32_t exchange(manager& client) override;
};

// Stores the blob in chunks. All packets are built before the first send and kept until the end,
// so a resend repeats the same bytes. Each round then sends up to kWindow unacknowledged chunks
// and collects acknowledgements, until none is open or the rounds stall.
std::int32_t setBinaryCacheTask::exchange(manager& client)
{
    struct Chunk {
        bool acknowledged = false;
        bool marked = false;
        std::size_t sealedLength = 0;
        PacketBuffer packet;
    };
    const std::vector<std::uint8_t>& data = m_blob->data;
    const std::size_t total = data.size();
    // An empty blob succeeds without any packet being sent.
    if (total == 0)
        return 0;
    // Counts and lengths travel as 32-bit fields; the cap keeps them there.
    if (total > client.settings().maxBlobBytes || total > UINT32_MAX)
        return kSendFailed;
    // Rounds up, so a partly filled last chunk counts too; its length is whatever remains of the
    // total.
    const std::size_t count = (total + kChunkBytes - 1) / kChunkBytes;
    const manager::RequestId id = client.makeRequestId();

    std::vector<Chunk> chunks(count);
    for (std::size_t i = 0; i < count; ++i) {
        PacketBuffer& packet = chunks[i].packet;
        startPacket(packet, kSetChunk, id);
        std::uint8_t* payload = packet.data() + kHeaderBytes;
        const std::size_t length = std::min(kChunkBytes, total - kChunkBytes * i);
        std::memcpy(payload, m_key.bytes.data(), Key::kBytes);
        writeU32(payload + 16, static_cast<std::uint32_t>(i));
        writeU32(payload + 20, static_cast<std::uint32_t>(length));
        writeU32(payload + 24, static_cast<std::uint32_t>(count));
        writeU32(payload + 28, static_cast<std::uint32_t>(total));
        writeU32(payload + 32, static_cast<std::uint32_t>(kChunkBytes));
        std::memcpy(payload + 36, data.data() + kChunkBytes * i, length);
        chunks[i].sealedLength = buildPacket(packet, client.settings());
    }

    std::int32_t lastError = kRetriesExhausted;
    std::size_t position = 0;
    int stall = 0;
    PacketBuffer reply;
    for (;;) {
        const std::size_t window = std::min<std::size_t>(count, kWindow);
        clearMarks(chunks);
        // From where the last selection stopped, so a chunk the server keeps
        // missing does not hold back the ones after it.
        std::size_t selected = 0;
        // With 6 chunks, the first round marks 0 to 3 and leaves position at 3. If all but chunk 0
        // are acknowledged, the next round goes on from 3 and marks 4, 5 and then 0. The bound on
        // examined ends the search when fewer than a full window remain open.
        for (std::size_t examined = 0; examined < count; ++examined) {
            if (!chunks[position].acknowledged) {
                chunks[position].marked = true;
                if (++selected == window)
                    break;
            }
            position = (position + 1) % count;
        }
        for (const Chunk& chunk : chunks) {
            if (chunk.marked && client.sendPacket(chunk.packet.data(), chunk.sealedLength) < 0)
                return kSendFailed;
        }

        std::size_t acks = 0;
        // The wait runs from the last progress, not from the start of the round: each new
        // acknowledgement moves the deadline on, while skipped packets leave it where it is.
        auto deadline = Clock::now() + manager::kReplyWait;
        while (acks < selected) {
            const int length = client.awaitPacket(reply, deadline);
            if (length == kTimedOut || length == kStopping) {
                lastError = length;
                break;
            }
            if (length <= 0)
                return kReceiveFailed;
            // No field of the reply is read until verifyPacket has accepted it, and a rejected
            // reply ends the whole set.
            if (verifyPacket(reply.data(), static_cast<std::size_t>(length), client.settings())
                != kPacketValid)
                return kSetReplyInvalid;
            if (readU32(reply.data() + kTypeOffset) != kSetAck || !sameId(reply, id))
                continue;
            if (statusOf(reply) < 0)
                return statusOf(reply);
            // Our own acknowledgement, too short to say which chunk it acknowledges.
            if (!fieldsFit(static_cast<std::size_t>(length), 0, 4))
                return kSetReplyInvalid;
            const std::uint32_t index = readU32(reply.data() + kHeaderBytes);
            // An index out of range or already acknowledged is passed over, so duplicates neither
            // count nor prolong the wait. An acknowledgement that arrives late for a chunk of an
            // earlier round does count.
            if (index < count && !chunks[index].acknowledged) {
                chunks[index].acknowledged = true;
                ++acks;
                stall = 0;
                deadline = Clock::now() + manager::kReplyWait;
            }
        }
        bool all = true;
        for (const Chunk& chunk : chunks)
            all = all && chunk.acknowledged;
        if (all)
            return 0;
        // Progress sets stall to 0, but the same round still ends here and makes it 1. An exchange
        // that never gets an answer therefore has three rounds, while after a round with progress
        // two fruitless ones end it.
        if (++stall >= kMaxStalls)
            return lastError;
    }
}

// Fetches the blob in two stages: one request by key that is answered with chunk count, total size
// and chunk size, then rounds of chunk requests whose data is copied into place. Both stages use
// the same request id.
std::int32_t getBinaryCacheTask::exchange(manager& client)
{
    struct Chunk {
        bool received = false;
        bool marked = false;
    };
    const manager::RequestId id = client.makeRequestId();
    PacketBuffer request;
    startPacket(request, kGetRequest, id);
    std::memcpy(request.data() + kHeaderBytes, m_key.bytes.data(), Key::kBytes);
    const std::size_t requestLength = buildPacket(request, client.settings());

    PacketBuffer reply;
    std::size_t replyLength = 0;
    // Only a valid packet that is not our answer leads to another request, and the third such
    // packet gives up. A timeout or a receive error ends the get at once, without a resend.
    for (int attempts = 0;;) {
        if (client.sendPacket(request.data(), requestLength) < 0)
            return kSendFailed;
        if (client.isStopping())
            return kStopping;
        const int length = client.awaitPacket(reply, Clock::now() + manager::kReplyWait);
        if (length == kTimedOut || length == kStopping)
            return length;
        if (length <= 0)
            return kReceiveFailed;
        replyLength = static_cast<std::size_t>(length);
        if (verifyPacket(reply.data(), replyLength, client.settings()) != kPacketValid)
            return kGetReplyInvalid;
        if (readU32(reply.data() + kTypeOffset) == kGetAnswer && sameId(reply, id))
            break;
        if (++attempts >= kMaxAttempts)
            return kRetriesExhausted;
    }
    if (statusOf(reply) < 0)
        return statusOf(reply);
    if (!fieldsFit(replyLength, 0, 12))
        return kGetReplyInvalid;
    const std::uint8_t* answer = reply.data() + kHeaderBytes;
    // The three numbers must agree: for a total of 2500 and a chunk size of 1000 the count has to
    // be 3, and a total of 0 needs a count of 0.
    const std::size_t count = readU32(answer);
    const std::size_t total = readU32(answer + 4);
    const std::size_t chunkSize = readU32(answer + 8);
    // Checked before anything is allocated: the size against the cap, and the
    // chunking against the size, so that every chunk lies within the blob.
    if (total > client.settings().maxBlobBytes || chunkSize < 1 || chunkSize > kMaxChunkData
        || count != (total + chunkSize - 1) / chunkSize)
        return kGetReplyInvalid;
    // From here on a get that fails still hands its callback a blob of the full size, with zeros
    // where chunks did not arrive, so the callback must look at the result before it uses the
    // data.
    std::vector<std::uint8_t>& data = m_blob->data;
    data.assign(total, 0);
    if (count == 0)
        return 0;

    // A small chunk size means many chunks, so a chunk keeps only its state
    // here and its request is sealed when it is sent.
    std::vector<Chunk> chunks(count);
    // Every chunk is full except perhaps the last: of 2500 bytes in chunks of 1000, chunk 2 has
    // 500.
    auto expectedLength = [&](std::size_t i) { return std::min(chunkSize, total - chunkSize * i); };

    std::int32_t lastError = kRetriesExhausted;
    int stall = 0;
    std::size_t receivedCount = 0;
    for (;;) {
        const std::size_t window = std::min<std::size_t>(count, kWindow);
        clearMarks(chunks);
        std::size_t selected = 0;
        // Selection starts at chunk 0 each round, so the lowest missing chunks are always
        // requested first.
        for (std::size_t i = 0; i < count && selected < window; ++i) {
            if (!chunks[i].received) {
                chunks[i].marked = true;
                ++selected;
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            if (!chunks[i].marked)
                continue;
            startPacket(request, kChunkRequest, id);
            std::uint8_t* payload = request.data() + kHeaderBytes;
            std::memcpy(payload + kRequestKey, m_key.bytes.data(), Key::kBytes);
            writeU32(payload + kRequestIndex, static_cast<std::uint32_t>(i));
            writeU32(payload + kRequestLength, static_cast<std::uint32_t>(expectedLength(i)));
            const std::size_t requestLength = buildPacket(request, client.settings());
            const int sent = client.sendPacket(request.data(), requestLength);
            // A request that could not be sent does not end the get; the round still waits, and
            // the chunk stays unreceived so that a later round can ask again.
            if (sent < 0)
                lastError = sent;
        }

        std::size_t got = 0;
        auto deadline = Clock::now() + manager::kReplyWait;
        while (got < selected) {
            const int length = client.awaitPacket(reply, deadline);
            if (length == kTimedOut || length == kStopping) {
                lastError = length;
                break;
            }
            if (length <= 0) {
                // Unlike in the set, a receive error or a rejected reply ends only this round; the
                // chunks received so far are kept, and the error is returned only if the rounds
                // run out.
                lastError = kReceiveFailed;
                break;
            }
            replyLength = static_cast<std::size_t>(length);
            if (verifyPacket(reply.data(), replyLength, client.settings()) != kPacketValid) {
                lastError = kGetReplyInvalid;
                break;
            }
            if (readU32(reply.data() + kTypeOffset) != kChunkData || !sameId(reply, id))
                continue;
            if (statusOf(reply) < 0)
                return statusOf(reply);
            if (!fieldsFit(replyLength, 0, kDataBytes))
                return kGetReplyInvalid;
            const std::uint8_t* payload = reply.data() + kHeaderBytes;
            const std::uint32_t index = readU32(payload + kDataIndex);
            // A repeated chunk is dropped before it can be copied or counted again, which keeps
            // receivedCount equal to the number of chunks that have arrived.
            if (index >= count || chunks[index].received)
                continue;
            // A chunk must carry exactly its part of the blob, all of it received;
            // anything else would leave the blob silently short or overrun it.
            const std::size_t dataLength = readU32(payload + kDataLength);
            if (dataLength != expectedLength(index) || !fieldsFit(replyLength, kDataBytes, dataLength))
                return kGetReplyInvalid;
            std::memcpy(data.data() + chunkSize * index, payload + kDataBytes, dataLength);
            chunks[index].received = true;
            ++receivedCount;
            ++got;
            stall = 0;
            deadline = Clock::now() + manager::kReplyWait;
        }
        if (receivedCount == count)
            return 0;
        if (++stall >= kMaxStalls)
            return lastError;
    }
}

} // namespace

TaskBase::TaskBase(const Key& key, std::shared_ptr<Binary> blob)
    : m_key(key)
    , m_blob(std::move(blob))
{
}

// Runs on the worker thread. prepare comes first because an exchange needs the address and the
// socket; a positive result from the exchange is reported as 0.
std::int32_t TaskBase::run(manager& client)
{
    if (client.isStopping())
        return kStopping;
    const std::int32_t prepared = client.prepare();
    if (prepared < 0)
        return prepared;
    const std::int32_t result = exchange(client);
    return result < 0 ? result : 0;
}

manager::ControlCacheTask::ControlCacheTask(const Key& key, std::shared_ptr<Binary> blob, Callback callback)
    : TaskBase(key, std::move(blob))
    , m_callback(std::move(callback))
{
}

// Called by dispatchCompleted on its caller's thread. An empty callback is allowed, and the result
// is then simply dropped.
void manager::ControlCacheTask::complete()
{
    if (m_callback)
        m_callback(m_result, m_key, m_blob);
}

// The worker has to be joined before its std::thread member is destroyed, as destroying a joinable
// thread terminates the process.
manager::~manager()
{
    stop();
}

manager& manager::instance()
{
    static manager client;
    return client;
}

// No lock covers start and stop as a whole, so callers must not run them at the same time.
// Everything the worker reads is set before the thread is created.
bool manager::start(const std::string& host, std::uint16_t basePort, const Settings& settings)
{
    if (m_started)
        stop();
    m_host = host;
    m_basePort = basePort;
    m_settings = settings;
    // Family 0 means no address is known; it makes prepare look up the new host for the first
    // task.
    m_family = 0;
    m_address.fill(0);
    closeSocket();
    m_stopFlag = false;

    bool randomOk = true;
    std::size_t filled = 0;
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop goes
    // on until all are filled. A real error only turns the return value false.
    while (filled < m_random.size()) {
        const ssize_t got = getrandom(m_random.data() + filled, m_random.size() - filled, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            randomOk = false;
            break;
        }
        filled += static_cast<std::size_t>(got);
    }

    // stop writes to this descriptor to wake a worker that is waiting in poll, which the condition
    // variable cannot reach.
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    {
        std::lock_guard lock(m_workMutex);
        m_accepting = true;
    }
    m_worker = std::thread([this] {
        tov::thread::nameCurrentThread("kren_bincache");
        workerLoop();
    });
    m_started = true;
    return randomOk;
}

// Does nothing unless started, so a second call is harmless. The order matters: refuse new tasks,
// wake the worker from either of its waits, join it, and only then end the queued tasks and close
// the descriptors it was using.
void manager::stop()
{
    if (!m_started)
        return;
    {
        std::lock_guard lock(m_workMutex);
        m_accepting = false;
        // Set under the mutex that workerLoop waits with; otherwise the worker could test the
        // flag, miss the notification and sleep on while the join waits for it.
        m_stopFlag = true;
    }
    m_workReady.notify_all();
    if (m_wakeFd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_wakeFd, &one, sizeof one);
    }
    if (m_worker.joinable())
        m_worker.join();

    std::deque<std::shared_ptr<TaskBase>> unfinished;
    {
        std::lock_guard lock(m_workMutex);
        // The worker is gone and enqueue no longer accepts, so these are the last tasks. The one
        // that was running has already been put into m_done by the worker and comes before them.
        unfinished.swap(m_work);
    }
    for (auto& task : unfinished) {
        task->setResult(kStopping);
        finish(std::move(task));
    }
    closeSocket();
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
    m_wakeFd = -1;
    m_started = false;
}

void manager::getBinaryCacheUnTrust(const Key& key, Callback callback)
{
    enqueue(std::make_shared<getBinaryCacheTask>(key, std::make_shared<Binary>(), std::move(callback)));
}

// The blob is shared with the caller and read on the worker thread, so its bytes must not change
// until the callback has run. A null blob is treated as an empty one.
void manager::setBinaryCacheUnTrust(const Key& key, std::shared_ptr<Binary> blob, Callback callback)
{
    if (!blob)
        blob = std::make_shared<Binary>();
    enqueue(std::make_shared<setBinaryCacheTask>(key, std::move(blob), std::move(callback)));
}

void manager::enqueue(std::shared_ptr<TaskBase> task)
{
    {
        std::lock_guard lock(m_workMutex);
        // m_accepting is read under the same mutex that stop holds to clear it, so a task either
        // enters m_work before stop empties it or is ended below; none is left in between.
        if (m_accepting) {
            m_work.push_back(std::move(task));
            m_workReady.notify_one();
            return;
        }
    }
    // Not started, or stopping: the task ends at once and is still delivered.
    task->setResult(kStopping);
    finish(std::move(task));
}

void manager::finish(std::shared_ptr<TaskBase> task)
{
    std::lock_guard lock(m_doneMutex);
    m_done.push_back(std::move(task));
}

// Takes tasks in the order they were queued and holds no lock while one runs, so other threads can
// keep queueing.
void manager::workerLoop()
{
    for (;;) {
        std::shared_ptr<TaskBase> task;
        {
            std::unique_lock lock(m_workMutex);
            m_workReady.wait(lock, [this] { return m_stopFlag || !m_work.empty(); });
            // The flag goes before waiting tasks: they stay in m_work, and stop ends them with
            // kStopping.
            if (m_stopFlag)
                return;
            task = std::move(m_work.front());
            m_work.pop_front();
        }
        std::int32_t result = kStopping;
        try {
            result = task->run(*this);
        } catch (...) {
            // Only allocation can throw here; the task fails instead of the thread.
            result = kReceiveFailed;
        }
        task->setResult(result);
        finish(std::move(task));
    }
}

void manager::dispatchCompleted()
{
    std::deque<std::shared_ptr<TaskBase>> ready;
    {
        std::lock_guard lock(m_doneMutex);
        if (m_done.empty())
            return;
        // Swapping the queue out lets the callbacks run without the lock, so they may queue new
        // gets and sets. Tasks that finish meanwhile wait for the next call.
        ready.swap(m_done);
    }
    for (auto& task : ready)
        task->complete();
}

// The address is looked up once and kept until the next start. A failed lookup leaves m_family at
// 0, so the next task tries again.
std::int32_t manager::prepare()
{
    if (m_family == 0) {
        Resolved resolved;
        if (!resolve(m_host, m_stopFlag, resolved))
            return m_stopFlag ? kStopping : kResolveFailed;
        m_family = resolved.family;
        m_address = resolved.address;
    }
    // A failure to create the socket is not reported here: sendto on -1 fails with EBADF, which
    // makes sendPacket try once more to open one.
    if (m_socket < 0)
        reopenSocket();
    return 0;
}

namespace {

// Writes the lowest byte first: 0x01020304 in 4 bytes becomes 04 03 02 01.
void appendLittleEndian(std::uint8_t* out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Hashes 44 bytes: 8 of time, 4 of counter and the 32 random ones. The time has a resolution of
// one second, so it is the counter that makes calls within the same second differ.
std::optional<zek::crypto::Md5::Digest> mix(std::uint32_t counter, const std::array<std::uint8_t, 32>& random)
{
    std::uint8_t head[12];
    appendLittleEndian(head, static_cast<std::uint64_t>(std::time(nullptr)), 8);
    appendLittleEndian(head + 8, counter, 4);
    zek::crypto::Md5 md5;
    md5.update(head, sizeof head);
    md5.update(random.data(), random.size());
    return md5.finish();
}

} // namespace

// Clearing the top bit gives a value from 0 to 2147483647. Without a digest the counter itself
// serves, so successive calls still differ.
std::uint32_t manager::nextRandom()
{
    const auto digest = mix(++m_portCounter, m_random);
    if (!digest)
        return m_portCounter & 0x7fffffffu;
    const auto& d = *digest;
    return (std::uint32_t(d[0]) | std::uint32_t(d[1]) << 8 | std::uint32_t(d[2]) << 16
               | std::uint32_t(d[3]) << 24)
        & 0x7fffffffu;
}

// Counts separately from nextRandom, so the number of datagrams sent does not affect the ids. The
// id is the beginning of the digest, or the bare counter if there is none.
manager::RequestId manager::makeRequestId()
{
    RequestId id {};
    const auto digest = mix(++m_idCounter, m_random);
    if (digest)
        std::memcpy(id.data(), digest->data(), id.size());
    else
        appendLittleEndian(id.data(), m_idCounter, 4);
    return id;
}

// Returns the number of bytes sent or a negative value, so callers test for below zero.
int manager::sendPacket(const std::uint8_t* packet, std::size_t length)
{
    if (m_stopFlag)
        return kStopping;
    if (m_family == 0)
        return kNoAddress;
    // The port is drawn anew for every datagram, so a resend may go to another one: with base 7000
    // and five ports, a draw of 13 gives 7003.
    const auto port = static_cast<std::uint16_t>(m_basePort + nextRandom() % kPortCount);
    sockaddr_storage address {};
    socklen_t addressLength = 0;
    if (m_family == AF_INET6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        std::memcpy(&v6->sin6_addr, m_address.data(), 16);
        addressLength = sizeof(sockaddr_in6);
    } else {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        std::memcpy(&v4->sin_addr, m_address.data(), 4);
        addressLength = sizeof(sockaddr_in);
    }
    auto attempt = [&] {
        ssize_t sent;
        do {
            sent = ::sendto(m_socket, packet, length, MSG_NOSIGNAL,
                reinterpret_cast<const sockaddr*>(&address), addressLength);
        } while (sent < 0 && errno == EINTR);
        return sent;
    };
    ssize_t sent = attempt();
    // These errors mean that the socket itself is unusable, so it is replaced and the send tried
    // once more; attempt reads m_socket afresh and picks up the new one. Other errors are returned
    // as -1.
    if (sent < 0 && (errno == EPIPE || errno == EBADF || errno == ENOTSOCK)) {
        reopenSocket();
        sent = attempt();
    }
    return sent < 0 ? -1 : static_cast<int>(sent);
}

// Returns the length of the next datagram from the server, or kTimedOut, kStopping or
// kReceiveFailed. The remaining time is worked out again on each pass, so packets from elsewhere
// and interrupted calls cannot extend the deadline.
int manager::awaitPacket(PacketBuffer& buffer, Clock::time_point deadline)
{
    for (;;) {
        if (m_stopFlag)
            return kStopping;
        // Rounded up, so that a remainder of 0.4 ms still waits 1 ms instead of counting as a
        // timeout.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (left.count() <= 0)
            return kTimedOut;
        if (m_socket < 0)
            return kReceiveFailed;
        pollfd entries[2] = { { m_socket, POLLIN, 0 }, { m_wakeFd, POLLIN, 0 } };
        const int ready = ::poll(entries, m_wakeFd >= 0 ? 2 : 1, static_cast<int>(left.count()));
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return kReceiveFailed;
        }
        // A timeout or a wake-up by stop also arrives here without POLLIN; going round again lets
        // the tests at the top of the loop tell them apart. An error on the socket replaces it for
        // the next send.
        if (ready == 0 || (entries[0].revents & POLLIN) == 0) {
            if (entries[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
                reopenSocket();
                return kReceiveFailed;
            }
            continue;
        }
        sockaddr_storage from {};
        socklen_t fromLength = sizeof from;
        // MSG_DONTWAIT keeps the worker from blocking if the datagram poll announced is gone,
        // since only poll can be woken by stop. With MSG_TRUNC the full datagram length is
        // returned, which can exceed the buffer, so callers must not take it for the number of
        // bytes stored.
        const ssize_t got = ::recvfrom(m_socket, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC,
            reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            return kReceiveFailed;
        }
        // Only the server's address and ports may answer an exchange.
        if (!fromServer(&from, fromLength))
            continue;
        if (got == 0)
            return kReceiveFailed;
        return static_cast<int>(std::min<ssize_t>(got, INT32_MAX));
    }
}

// Accepts any port of the server's range, not just the one last sent to: with base 7000 and five
// ports, 7004 passes and 7005 does not. The family is compared first because it decides how the
// address bytes are read.
bool manager::fromServer(const void* address, std::size_t length) const
{
    auto portFits = [this](std::uint16_t networkPort) {
        const std::uint16_t port = ntohs(networkPort);
        return port >= m_basePort && port - m_basePort < kPortCount;
    };
    const auto* generic = static_cast<const sockaddr*>(address);
    if (generic->sa_family != m_family)
        return false;
    if (m_family == AF_INET6) {
        if (length < sizeof(sockaddr_in6))
            return false;
        const auto* v6 = static_cast<const sockaddr_in6*>(address);
        return std::memcmp(&v6->sin6_addr, m_address.data(), 16) == 0 && portFits(v6->sin6_port);
    }
    if (length < sizeof(sockaddr_in))
        return false;
    const auto* v4 = static_cast<const sockaddr_in*>(address);
    return std::memcmp(&v4->sin_addr, m_address.data(), 4) == 0 && portFits(v4->sin_port);
}

// Any old socket is closed first. While no address is known, the family is 0 and the socket stays
// closed.
void manager::reopenSocket()
{
    closeSocket();
    if (m_family != 0)
        m_socket = ::socket(m_family, SOCK_DGRAM | SOCK_CLOEXEC, 0);
}

void manager::closeSocket()
{
    if (m_socket >= 0)
        ::close(m_socket);
    // -1 marks the socket as closed, so a repeated call cannot close a descriptor number that has
    // since been given to something else.
    m_socket = -1;
}

} // namespace bincache
