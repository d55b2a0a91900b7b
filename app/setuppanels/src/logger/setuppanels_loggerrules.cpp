/*
 * Computes the run-time line and the menu positions, moves log rates between rows and a store, and
 * gathers the loggable rows of a setup. Loading takes three calls in order: checkLogSetupFile
 * rejects a store without entries, readLogSetup copies the entries out, and applyLogSetup sets
 * them on the rows. The functions keep no state between calls; what has to last from one setup
 * event to the next idle pass sits in LoggerIdleState, which its owner reads and clears.
 */
#include "logger/setuppanels_loggerrules.h"

#include "catalogue/setup_displaydefinition.h"
#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_unifiedchannel.h"
#include "document/setup_setup.h"
#include "logging/setup_logrecordtable.h"

#include "storage_ids.h"
#include "storage_valueinterface.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"

#include <cstdio>
#include <string>
#include <unordered_map>

namespace setuppanels {

namespace {

constexpr std::int64_t SecondsPerDay = 86400;
constexpr std::int64_t SecondsPerHour = 3600;
constexpr std::int64_t SecondsPerMinute = 60;

// Null for a null root as well as for a root without a logger, so callers test once. Further
// logger items are not looked at.
OB5_Item firstLogger(OB5_Item root)
{
    return root != nullptr ? OB5_getItem(root, TID_PXXX_LOGGER, 0) : nullptr;
}

// Two decimals with a point whatever the user's locale.
kelm::String twoDecimals(double value)
{
    // A 64-bit rate divided by 1024 has at most 16 digits before the point, so the text always
    // fits.
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    std::string fixed(text);
    // snprintf takes the decimal sign from the C locale, and this format groups no digits, so a
    // comma here can only be the decimal sign.
    for (char& c : fixed) {
        if (c == ',')
            c = '.';
    }
    return kelm::String::fromUtf8(fixed);
}

} // namespace

std::int64_t runTimeSeconds(std::int64_t bytesPerSecond)
{
    return bytesPerSecond > 0 ? LoggerMemoryBytes / bytesPerSecond : 0;
}

// Each unit is the remainder of the next larger one. At 1000 bytes per second the 209715200 bytes
// last 209715 seconds, shown as 2d:10h:15m:15s with a log rate of 0.98. A rate of 0 shows zeros
// throughout.
kelm::String runTimeText(std::int64_t bytesPerSecond)
{
    const std::int64_t seconds = runTimeSeconds(bytesPerSecond);
    const auto number = [](std::int64_t value) { return kelm::String::fromUtf8(std::to_string(value)); };
    return kelm::translate(L"Run time: %0d:%1h:%2m:%3s  -  Log Rate: %4kBytes/s")
        .arg(number(seconds / SecondsPerDay))
        .arg(number((seconds % SecondsPerDay) / SecondsPerHour))
        .arg(number((seconds % SecondsPerHour) / SecondsPerMinute))
        .arg(number(seconds % SecondsPerMinute))
        .arg(twoDecimals(static_cast<double>(bytesPerSecond) / 1024.0));
}

const std::vector<LogRateEntry>& rateMenuEntries()
{
    return logRateChoices().entries;
}

std::optional<wxPoint> keyMenuPoint(bool anySelected, const wxRect& rateCell, const wxRect& visibleArea)
{
    if (!anySelected)
        return std::nullopt;
    // The key uses the same point as a click while that point is visible. For a cell at left 120,
    // top 480 and height 20 the point is (120, 500); in an area 490 high from top 0 it is outside,
    // and the menu opens at (120, 0).
    const wxPoint below = clickMenuPoint(rateCell);
    if (visibleArea.Contains(below))
        return below;
    return wxPoint(rateCell.GetLeft(), visibleArea.GetTop());
}

wxPoint clickMenuPoint(const wxRect& rateCell)
{
    return wxPoint(rateCell.GetLeft(), rateCell.GetTop() + rateCell.GetHeight());
}

// Appends a logger item to whatever the root holds, while reading takes the first one, so the root
// must not have a logger yet if the result is to be read back. An exception leaves the items added
// so far in the store.
void writeLogSetup(OB5_Item root, const std::vector<LoggerChannel>& rows)
{
    if (OB5_appendItems(root, TID_PXXX_LOGGER, 1) != OB5_OK)
        throw kelm::Exception(kelm::translate(L"Failed to insert item."));
    // The item just appended is the last one, hence count - 1; the outputs below are fetched the
    // same way.
    const OB5_Item logger = OB5_getItem(root, TID_PXXX_LOGGER, OB5_getItemCount(root, TID_PXXX_LOGGER) - 1);
    for (const LoggerChannel& row : rows) {
        const LogRate rate = row.rate();
        // An unlogged row leaves no entry. Loading clears all rows first, so its absence is enough
        // to restore it.
        if (rate == NotLogged)
            continue;
        if (OB5_appendItems(logger, TID_OUTPUT, 1) != OB5_OK)
            throw kelm::Exception(kelm::translate(L"Failed to insert item."));
        StorageItemValues output(OB5_getItem(logger, TID_OUTPUT, OB5_getItemCount(logger, TID_OUTPUT) - 1));
        output.setUtf16(VID_NAME, row.fileName().ToStdWstring().c_str());
        output.setValue(VID_ABS_RATE, &rate, sizeof rate);
    }
}

bool anyRowLogged(const std::vector<LoggerChannel>& rows)
{
    for (const LoggerChannel& row : rows) {
        if (row.rate() != NotLogged)
            return true;
    }
    return false;
}

void checkLogSetupFile(OB5_Item root)
{
    const OB5_Item logger = firstLogger(root);
    if (logger == nullptr || OB5_getItemCount(logger, TID_OUTPUT) <= 0)
        throw kelm::Exception(kelm::translate(L"File does not contain a logger setup."));
}

std::vector<LogSetupEntry> readLogSetup(OB5_Item root)
{
    std::vector<LogSetupEntry> entries;
    const OB5_Item logger = firstLogger(root);
    // A missing logger gives an empty list here; refusing such a file is the job of
    // checkLogSetupFile.
    if (logger == nullptr)
        return entries;
    const std::int32_t count = OB5_getItemCount(logger, TID_OUTPUT);
    // A negative count reserves nothing and the loop does not run.
    entries.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (std::int32_t index = 0; index < count; ++index) {
        StorageItemValues output(OB5_getItem(logger, TID_OUTPUT, index));
        LogSetupEntry entry;
        entry.name = output.getString(VID_NAME);
        // Read into a local value first, so an entry whose rate cannot be read keeps NotLogged.
        LogRate rate = NotLogged;
        if (output.getValue(VID_ABS_RATE, &rate, sizeof rate))
            entry.rate = rate;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// When several entries name the same row, the last one wins. Names are compared exactly, including
// upper and lower case.
void applyLogSetup(const std::vector<LoggerChannel>& rows, const std::vector<LogSetupEntry>& entries)
{
    // Each name points at the first row it matches, by file name or by name.
    std::unordered_map<std::wstring, std::size_t> rowOfName;
    rowOfName.reserve(rows.size() * 2);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        if (!rows[row].channel())
            continue;
        // emplace keeps a key that is already there, so the earlier row wins. If row 0 has the
        // name RPM and row 1 the file name RPM, an entry RPM sets row 0.
        rowOfName.emplace(rows[row].fileName().ToStdWstring(), row);
        rowOfName.emplace(rows[row].name().ToStdWstring(), row);
    }
    for (const LogSetupEntry& entry : entries) {
        const auto found = rowOfName.find(entry.name.ToStdWstring());
        if (found != rowOfName.end())
            rows[found->second].setRate(entry.rate);
    }
}

std::vector<LoggerChannel> collectLoggerRows(Setup& setup)
{
    std::vector<LoggerChannel> rows;
    if (!setup.displayDefinition().hasLogging)
        return rows;
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> channels =
        setup.channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::Output));
    // Without a filter model the count is 0 and the result is empty.
    const int count = channels ? channels->rowCount() : 0;
    rows.reserve(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row) {
        const kelm::GuardedPtr<UnifiedChannel> channel = channels->channelAt(row);
        if (!channel || !channel->canBeLogged())
            continue;
        LoggerChannel logged = LoggerChannel::fromChannel(channel);
        // fromChannel can return a row without a channel; such a row is left out.
        if (logged.channel())
            rows.push_back(std::move(logged));
    }
    return rows;
}

// The scope opens before the builder, so that the builder's work falls inside the step. Only
// kelm::Exception becomes 0; other exceptions reach the caller. The caller has to mark the time of
// the call as its own estimate, as LoggerTab::dataRate does, and pass that to onEvent.
std::int64_t estimateDataRate(Setup& setup)
{
    try {
        const kelm::SetupUndoScope scope(setup, kelm::translate(L"Build record table"));
        LogRecordTableBuilder builder{SetupItemAdaptor(setup.rootItem())};
        builder.setCreateLogGauges(false);
        return builder.estimate();
    } catch (const kelm::Exception&) {
        return 0;
    }
}

// The marks add up until the owner clears them, so a value change after a structural one does not
// cancel the rebuild. Flags 0x22 or 0x23 ask for a refresh only; 0x2 alone lacks 0x20 and asks for
// a rebuild too. modelBusy is the exception: the last event overwrites it.
void LoggerIdleState::onEvent(std::uint32_t flags, bool estimating, bool modelBusy)
{
    // A refresh computes the run time, which estimates again. If the estimate's own events
    // counted, each refresh would ask for the next one without end.
    if (estimating)
        return;
    refreshPending = true;
    if ((flags & ValueChangedFlags) != ValueChangedFlags)
        rebuildPending = true;
    modelBusyAtEvent = modelBusy;
}

} // namespace setuppanels
