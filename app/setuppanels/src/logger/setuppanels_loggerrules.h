// What the Logger page decides without a window: the run-time line, the rate menu's entries
// and where it opens, the log setup file (write, check, read and apply over a store), and what
// the idle pass does after setup events.
#pragma once

#include "logging/setup_loggersetup.h"

#include "base/kelm_string.h"

#include <obsidia5/obsidia5.h>

#include <wx/gdicmn.h>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class Setup;

namespace setuppanels {

// Bytes of logger memory the run time is measured against.
inline constexpr std::int64_t LoggerMemoryBytes = 200LL * 1024 * 1024;

// The memory divided by the data rate in whole seconds; 0 for a rate of 0 or less.
std::int64_t runTimeSeconds(std::int64_t bytesPerSecond);
// "Run time: <d>d:<h>h:<m>m:<s>s  -  Log Rate: <kB/s with two decimals>kBytes/s".
kelm::String runTimeText(std::int64_t bytesPerSecond);

// The rate menu's entries in list order: the log-rate choices, "-" last.
const std::vector<LogRateEntry>& rateMenuEntries();

// Where Enter opens the rate menu: below the rate cell of the first selected row, or at the
// rate column's left edge when that point is outside the grid's visible area (both in the
// grid's client terms). None when nothing is selected: the key is passed on.
std::optional<wxPoint> keyMenuPoint(bool anySelected, const wxRect& rateCell, const wxRect& visibleArea);
// Where a click on a rate cell opens it: the cell's lower-left corner.
wxPoint clickMenuPoint(const wxRect& rateCell);

// One entry of a log setup file: the channel's name and its rate (255 when the file has none).
struct LogSetupEntry
{
    kelm::String name;
    LogRate rate = NotLogged;
};

// A store root with one TID_PXXX_LOGGER item holding a TID_OUTPUT child per logged row, in the
// rows' order: VID_NAME the row's file name as UTF-16, VID_ABS_RATE the rate in one byte.
void writeLogSetup(OB5_Item root, const std::vector<LoggerChannel>& rows);
// Whether any row is logged (a rate other than 255).
bool anyRowLogged(const std::vector<LoggerChannel>& rows);
// kelm::Exception "File does not contain a logger setup." unless the root has a TID_PXXX_LOGGER
// item whose first one has a TID_OUTPUT child.
void checkLogSetupFile(OB5_Item root);
// The entries of the first TID_PXXX_LOGGER item, in order.
std::vector<LogSetupEntry> readLogSetup(OB5_Item root);
// Each entry in order sets its rate on the first row whose name or file name it names; names
// without a row are ignored. The rows are indexed once, so thousands of entries stay linear.
void applyLogSetup(const std::vector<LoggerChannel>& rows, const std::vector<LogSetupEntry>& entries);

// The rows of the page: the output channels (kind filter 1) that can be logged, in the list's
// order, whose main channel is loggable. None for a display without logging.
std::vector<LoggerChannel> collectLoggerRows(Setup& setup);

// The record table builder's estimate of the setup's bytes per second, inside a step "Build
// record table", without LOG gauges; 0 for a setup without display node or screen 0, which
// has nothing the logger could record.
std::int64_t estimateDataRate(Setup& setup);

// The idle pass after setup events. An event made by the page's own estimate is ignored; one
// that is not a plain value change (flags 2 and 0x20 together) makes the rows rebuild.
struct LoggerIdleState
{
    bool refreshPending = false;
    bool rebuildPending = false;
    // Whether the row model was busy when the last event came: its open editor then stays.
    bool modelBusyAtEvent = false;

    // What the event makes pending; nothing while estimating.
    void onEvent(std::uint32_t flags, bool estimating, bool modelBusy);
};

// Flags of a setup node event that a plain value change carries together.
inline constexpr std::uint32_t ValueChangedFlags = 0x2 | 0x20;

} // namespace setuppanels
