#pragma once

// The binary-cache client: blobs stored and fetched over UDP through one
// process-wide `manager`. Any thread may queue a get or a set; the client's
// worker thread runs the tasks one at a time, each as one exchange of packets
// (Packet.h) with the server. A finished task waits until some thread calls
// `dispatchCompleted`, which runs the callbacks on that thread (in the game,
// the binary-server thread).
//
// Every queued task's callback runs exactly once: a task that was queued or
// running when `stop` came ends with kStopping and is delivered by the next
// `dispatchCompleted`, so no caller waits forever; a get or set while the
// client is not started ends the same way.

#include "kren/bincache/Binary.h"
#include "kren/bincache/Key.h"
#include "kren/bincache/Settings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace bincache {

// (result, the task's key, the task's blob); result 0 is success.
using Callback = std::function<void(std::int32_t result, const Key& key, std::shared_ptr<Binary> blob)>;

// Results of a task besides 0 and a server's negative status, passed on as sent.
inline constexpr std::int32_t kNoAddress = -1; // no address family, or a chunk request could not be sent
inline constexpr std::int32_t kResolveFailed = -1004; // the host has no IPv4 or IPv6 address
inline constexpr std::int32_t kTimedOut = -1007; // nothing arrived within one second
inline constexpr std::int32_t kSetReplyInvalid = -1010; // set: a reply failed the check or was malformed
inline constexpr std::int32_t kReceiveFailed = -1011; // receiving failed
inline constexpr std::int32_t kStopping = -1018; // the client is stopping (or not started)
inline constexpr std::int32_t kRetriesExhausted = -1019; // retries ran out with no other error recorded
inline constexpr std::int32_t kSendFailed = -1020; // a set chunk or get request could not be sent
inline constexpr std::int32_t kGetReplyInvalid = -1021; // get: a reply failed the check or was malformed

// Starts the process-wide client: keeps host and base port (datagrams go to
// base to base + 4), forgets any earlier address, starts the worker and draws
// 32 bytes from the system's random source. False when that draw failed (the
// client runs anyway). Not while an earlier start is still running.
bool start(const std::string& host, std::uint16_t basePort, const Settings& settings = Settings::defaults());
// Ends the exchange in progress (it notices within a few milliseconds), then
// ends every unfinished task with kStopping and joins the worker. The tasks
// stay in the done queue for the next `dispatchCompleted`.
void stop();
void get(const Key& key, Callback callback);
void set(const Key& key, std::shared_ptr<Binary> blob, Callback callback);
// Runs the callbacks of all finished tasks on the calling thread, in the
// order they finished, holding no lock.
void dispatchCompleted();

} // namespace bincache
