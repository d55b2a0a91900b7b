// The alternate signal stack of a thread, so the handler can run after a stack overflow.
#pragma once

namespace crashrpt::detail {

// Nests per thread: the outermost call gives the thread a stack of ours unless it already
// has one large enough, and the matching leaveThread puts the previous one back.
void enterThread();
void leaveThread();

} // namespace crashrpt::detail
