#pragma once
// A web-service job ended (client queue). Nothing receives it.

#include "engine/event/Event.h"

#include <memory>
#include <utility>

namespace kren::client {
class RixJob;
}

namespace kren::event {

class EndRixJobEvent : public zek::event::Event {
public:
    explicit EndRixJobEvent(std::shared_ptr<kren::client::RixJob> job)
        : job(std::move(job))
    {
    }

    // The job that ended.
    const std::shared_ptr<kren::client::RixJob> job;
};

} // namespace kren::event
