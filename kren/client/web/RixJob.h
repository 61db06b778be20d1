#pragma once

// One unit of work of the web-service worker. Jobs are shared: the queue, the
// worker and the end event hold the same object, so a caller may keep the job
// it queued and recognise its EndRixJobEvent.

namespace kren::client {

class RixClient;

class RixJob {
public:
    virtual ~RixJob() = default;
    // True when the job did its work; the worker ignores the value.
    virtual bool run(RixClient& client) = 0;
};

} // namespace kren::client
