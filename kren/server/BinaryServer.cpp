#include "kren/server/BinaryServer.h"

#include "tov/FormatTime.h"
#include "tov/thread/ThreadName.h"

#include <chrono>
#include <cstdio>
#include <thread>

namespace kren::server {

namespace {

constexpr int kDispatchIntervalMs = 100;
constexpr int kStartPollMs = 10;
constexpr int kStartWaitMs = 2000;

} // namespace

BinaryServer::BinaryServer(std::string host, int port, const bincache::Settings& settings)
    : m_host(std::move(host))
    , m_port(port)
    , m_settings(settings)
{
}

BinaryServer::~BinaryServer()
{
    stop();
    Thread::stop();
}

void BinaryServer::begin()
{
    if (m_enabled || m_stopping)
        return;
    m_enabled = true;
    connect();
    start();
}

void BinaryServer::connect()
{
    bincache::start(m_host, static_cast<std::uint16_t>(m_port), m_settings);
}

bool BinaryServer::waitStarted()
{
    // The owner's thread: the thread base's sleep belongs to the binary-server thread.
    for (int waited = 0; m_enabled && !m_running && waited < kStartWaitMs; waited += kStartPollMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(kStartPollMs));
    return m_running;
}

void BinaryServer::stop()
{
    {
        // Once stopping is set no request passes the check; any that had
        // passed it is queued by now and gets delivered below.
        std::lock_guard lock(m_requestMutex);
        if (!m_enabled || m_stopping)
            return;
        m_stopping = true;
    }
    // The cache client first: its unfinished tasks end with kStopping and wait
    // in the done queue, which the thread's last pass delivers before it ends.
    bincache::stop();
    Thread::stop();
    m_enabled = false;
    m_running = false;
    m_stopping = false;
}

void BinaryServer::run()
{
    // The thread keeps the object alive; not owned by a shared pointer throws bad_weak_ptr.
    std::shared_ptr<BinaryServer> self(weak_from_this());
    tov::thread::nameCurrentThread("BinaryServerCli");
    m_running = true;
    while (!isStopping()) {
        if (m_enabled && m_running && !m_stopping)
            bincache::dispatchCompleted();
        sleep(kDispatchIntervalMs);
    }
    // What stop ended is delivered here, on this thread.
    bincache::dispatchCompleted();
    self.reset();
    detach();
}

BinaryServer::Callback BinaryServer::makeCompletion(const char* operation, Callback callback)
{
    return [weak = weak_from_this(), operation, callback = std::move(callback)](
               std::int32_t result, const bincache::Key& key, std::shared_ptr<bincache::Binary> blob) {
        const auto self = weak.lock();
        if (!self)
            return;
        if (result != 0) {
            std::fprintf(stderr, "%s BinaryServer::%s(): result=%d, key=%s, data=%zu\n",
                tov::formatTime("%F %T").c_str(), operation, static_cast<int>(result), key.toString().c_str(),
                blob ? blob->data.size() : std::size_t { 0 });
        }
        if (callback)
            callback(result, key, std::move(blob));
    };
}

bool BinaryServer::accepting()
{
    return m_enabled && m_running && !m_stopping;
}

bool BinaryServer::getData(const bincache::Key& key, Callback callback)
{
    {
        std::lock_guard lock(m_requestMutex);
        if (accepting()) {
            bincache::get(key, makeCompletion("getData", std::move(callback)));
            return true;
        }
    }
    if (callback)
        callback(-1, key, nullptr);
    return false;
}

bool BinaryServer::setData(const bincache::Key& key, std::vector<std::uint8_t> bytes, Callback callback)
{
    {
        std::lock_guard lock(m_requestMutex);
        if (accepting()) {
            auto blob = std::make_shared<bincache::Binary>();
            blob->data = std::move(bytes);
            bincache::set(key, std::move(blob), makeCompletion("setData", std::move(callback)));
            return true;
        }
    }
    if (callback)
        callback(-1, key, nullptr);
    return false;
}

} // namespace kren::server
