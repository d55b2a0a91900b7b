// What an object implements to receive one type of event from a source that keeps a list of
// listeners: the source finds the handler by a dynamic type test, so one listener may take
// several event types by deriving from several of these.
#pragma once

namespace kelm {

template <class Event>
class EventHandler
{
public:
    virtual ~EventHandler() = default;

    virtual void handle(const Event& event) = 0;

protected:
    EventHandler() = default;
    EventHandler(const EventHandler&) = default;
    EventHandler& operator=(const EventHandler&) = default;
};

} // namespace kelm
