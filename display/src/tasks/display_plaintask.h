// A task without steps of its own: its owner posts commands through it and ends it. The device
// list runs its enumeration in one ("Refresh device list").
#pragma once

#include "tasks/display_task.h"

#include <utility>

namespace Display {

class PlainTask final : public Task
{
public:
    explicit PlainTask(const TaskParams& params) : Task(params) {}

    // One command under the posting rule of every step: a task that no longer runs posts
    // nothing and ends Aborted.
    template <class F, class W>
    void postCommand(F&& work, W&& continuation)
    {
        post(std::forward<F>(work), std::forward<W>(continuation));
    }
    // Ends the task with the command's result.
    void finish(const Error& error) { complete(error); }
};

} // namespace Display
