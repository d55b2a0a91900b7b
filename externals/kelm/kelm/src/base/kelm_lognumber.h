// The number a run draws for its log file's name (logFileName in kelm_logging.h keeps some of
// its bits), shared by the designer and the host program.
#pragma once

#include <functional>

namespace kelm::logging {

// Drawn afresh from the system's random source, so that two runs in one second name their logs
// apart (the C library's unseeded rand gave every run the same first number, and every name
// ended in -1280). Tests replace it; an empty function puts the default back. Returns the one
// replaced. Set before any log is opened: not guarded against other threads.
using LogNameDraw = std::function<int()>;
int drawLogNameNumber();
LogNameDraw setLogNameDraw(LogNameDraw draw);

} // namespace kelm::logging
