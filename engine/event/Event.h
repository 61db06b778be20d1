#pragma once
// Root of every event class. Events travel as shared pointers to Event and
// receivers tell them apart by their dynamic type.

namespace zek::event {

class Event {
public:
    Event() = default;
    Event(const Event&) = default;
    Event& operator=(const Event&) = default;
    virtual ~Event();
};

} // namespace zek::event
