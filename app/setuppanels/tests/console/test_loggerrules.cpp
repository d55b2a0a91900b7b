// The Logger page's window-free rules: the run-time line, the rate menu, where it opens, the
// marker's rule, what setup events make pending, and the log setup file over a store.
#include "logger/setuppanels_loggercolumns.h"
#include "logger/setuppanels_loggerrules.h"

#include "storage_ids.h"
#include "storage_session.h"
#include "storage_valueinterface.h"

#include "base/kelm_exception.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdint>
#include <string>
#include <vector>

using namespace setuppanels;

namespace {

// Appends one item of the type and hands back the last item of that type. The look-up counts items
// of the same type only, so siblings of other types do not shift the index: with two loggers under
// the parent, the new one is item 1.
OB5_Item appendChild(OB5_Item parent, std::uint16_t typeId)
{
    EXPECT_EQ(OB5_appendItems(parent, typeId, 1), OB5_OK);
    return OB5_getItem(parent, typeId, OB5_getItemCount(parent, typeId) - 1);
}

// Adds one output under the logger item. Without a rate the value is left out of the store
// altogether, which is a different case from storing 255, and the reading test relies on it.
void addEntry(OB5_Item logger, const wchar_t* name, std::optional<std::uint8_t> rate)
{
    StorageItemValues output(appendChild(logger, TID_OUTPUT));
    output.setUtf16(VID_NAME, name);
    // The rate is stored as a single byte.
    if (rate)
        output.setValue(VID_ABS_RATE, &*rate, 1);
}

} // namespace

TEST(LoggerRunTime, TextOfTheDataRate)
{
    struct Case
    {
        std::int64_t rate;
        const char* text;
    };
    // The times follow from 209 715 200 bytes of memory divided by the rate. At 200 bytes/s that
    // is 1 048 576 s: 12 days take 1 036 800, 3 hours 10 800 and 16 minutes 960, which leaves 16
    // s. The log rate divides by 1024, so 200 shows as 0.20. Zero and negative rates give a zero
    // time instead of a division.
    const Case cases[] = {
        // One 2-byte record at 100 Hz: 1 048 576 seconds.
        {200, "Run time: 12d:3h:16m:16s  -  Log Rate: 0.20kBytes/s"},
        {0, "Run time: 0d:0h:0m:0s  -  Log Rate: 0.00kBytes/s"},
        {-5, "Run time: 0d:0h:0m:0s  -  Log Rate: -0.00kBytes/s"},
        {1024, "Run time: 2d:8h:53m:20s  -  Log Rate: 1.00kBytes/s"},
        // More than the memory per second: under a second.
        {LoggerMemoryBytes + 1, "Run time: 0d:0h:0m:0s  -  Log Rate: 204800.00kBytes/s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(runTimeText(c.rate).toUtf8(), c.text) << c.rate;
    EXPECT_EQ(runTimeSeconds(200), 1048576);
    EXPECT_EQ(runTimeSeconds(0), 0);
}

TEST(LoggerRunTime, TheRateKeepsItsPointInACommaLocale)
{
    // The returned pointer may be overwritten by the next setlocale call, so the name is copied
    // into a string before the locale changes.
    const std::string saved = std::setlocale(LC_NUMERIC, nullptr);
    // A null result means the locale was not changed, so the skip has nothing to restore.
    if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr)
        GTEST_SKIP() << "no German locale here";
    const std::string text = runTimeText(200).toUtf8();
    // The locale belongs to the whole process. It is put back before the comparison so that later
    // tests do not format with a decimal comma.
    std::setlocale(LC_NUMERIC, saved.c_str());
    EXPECT_EQ(text, "Run time: 12d:3h:16m:16s  -  Log Rate: 0.20kBytes/s");
}

TEST(LoggerRateMenu, ElevenEntriesWithNotLoggedLast)
{
    const std::vector<LogRateEntry>& entries = rateMenuEntries();
    // Fatal on a wrong size, because front() and back() must not be called on an empty vector.
    ASSERT_EQ(entries.size(), 11u);
    EXPECT_EQ(entries.front().text.toUtf8(), "1kHz");
    EXPECT_EQ(entries.back().text.toUtf8(), "-");
    EXPECT_EQ(entries.back().code, 255);
    // Rate codes run from 0 to 9, and 255 stands for the entry that is not logged.
    for (const LogRateEntry& entry : entries)
        EXPECT_TRUE(entry.code <= 9 || entry.code == 255) << entry.code;
}

TEST(LoggerRateMenu, WhereItOpens)
{
    const wxRect visible(0, 0, 300, 200);
    struct Case
    {
        const char* what;
        bool selected;
        wxRect cell;
        std::optional<wxPoint> at;
    };
    // The menu opens at the cell's lower left corner while that lies inside the view: 40 + 20 = 60
    // is less than 200. At 180 + 20 = 200 the corner is already outside, so y falls back to 0 and
    // x stays 150. The last case has the geometry of the first, so only the missing selection
    // withholds the point.
    const Case cases[] = {
        {"below a visible cell", true, wxRect(150, 40, 120, 20), wxPoint(150, 60)},
        {"a cell scrolled below the view", true, wxRect(150, 400, 120, 20), wxPoint(150, 0)},
        {"a cell whose lower edge is the view's", true, wxRect(150, 180, 120, 20), wxPoint(150, 0)},
        {"nothing selected passes the key on", false, wxRect(150, 40, 120, 20), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyMenuPoint(c.selected, c.cell, visible), c.at) << c.what;
    EXPECT_EQ(clickMenuPoint(wxRect(10, 20, 30, 40)), wxPoint(10, 60));
}

TEST(LoggerColumns, TheMarkerRule)
{
    constexpr int Selected = 0x40;
    EXPECT_TRUE(drawsRateMarker(Selected, 1));
    // Further state bits beside the selected one do not suppress the marker, so the rule has to
    // mask the bit and not compare the whole state.
    EXPECT_TRUE(drawsRateMarker(Selected | 0x02, 1));
    EXPECT_FALSE(drawsRateMarker(Selected, 2));
    EXPECT_FALSE(drawsRateMarker(Selected, 0));
    EXPECT_FALSE(drawsRateMarker(0x02, 1));
    // Right-aligned with the gap and one pixel in, centred by integer division.
    EXPECT_EQ(rateMarkerPosition(wxRect(100, 20, 120, 21), wxSize(16, 16), 2), wxPoint(100 - 1 + 120 - 16 - 2, 22));
}

TEST(LoggerIdle, WhatEventsMakePending)
{
    struct Case
    {
        const char* what;
        std::uint32_t flags;
        bool estimating;
        bool refresh;
        bool rebuild;
    };
    // Only 0x2 and 0x20 together count as a plain value change. 0x122 still holds both bits and
    // refreshes only, while 0x06 and 0x20 hold one of them and also rebuild.
    const Case cases[] = {
        {"a value change refreshes only", 0x2 | 0x20, false, true, false},
        {"a value change with more flags refreshes only", 0x2 | 0x20 | 0x100, false, true, false},
        {"an insertion rebuilds", 0x2 | 0x4, false, true, true},
        {"one flag of the two rebuilds", 0x20, false, true, true},
        {"the page's own estimate is ignored", 0x4, true, false, false},
    };
    for (const Case& c : cases) {
        // A new state for each case, since pending flags set by one event would carry over into
        // the next check.
        LoggerIdleState state;
        state.onEvent(c.flags, c.estimating, true);
        EXPECT_EQ(state.refreshPending, c.refresh) << c.what;
        EXPECT_EQ(state.rebuildPending, c.rebuild) << c.what;
        // The busy argument is true in all these cases, so a false here shows that an event during
        // the estimate returns without recording anything.
        EXPECT_EQ(state.modelBusyAtEvent, !c.estimating) << c.what;
    }
    // A burst of value changes leaves one refresh to do.
    LoggerIdleState burst;
    for (int i = 0; i < 20; ++i)
        burst.onEvent(0x22, false, false);
    EXPECT_TRUE(burst.refreshPending);
    EXPECT_FALSE(burst.rebuildPending);
}

TEST(LogSetupFile, CheckRefusesStoresWithoutChannels)
{
    // Turns the outcome into text: the exception's message when the check refuses the store, an
    // empty string when it accepts it.
    const auto refused = [](OB5_Item root) {
        try {
            checkLogSetupFile(root);
        } catch (const kelm::Exception& error) {
            return std::string(error.what());
        }
        return std::string();
    };
    const std::string message = "File does not contain a logger setup.";
    {
        Obsidia5::Session session;
        EXPECT_EQ(refused(OB5_getRoot(session.handle())), message) << "no logger item";
    }
    {
        Obsidia5::Session session;
        const OB5_Item root = OB5_getRoot(session.handle());
        appendChild(root, TID_PXXX_LOGGER);
        // The first logger item stays empty and the entry goes to the second, so a check that
        // searched all loggers would accept this store.
        const OB5_Item second = appendChild(root, TID_PXXX_LOGGER);
        addEntry(second, L"RPM", 3);
        EXPECT_EQ(refused(root), message) << "only the first logger item counts";
    }
    {
        Obsidia5::Session session;
        const OB5_Item root = OB5_getRoot(session.handle());
        addEntry(appendChild(root, TID_PXXX_LOGGER), L"RPM", 3);
        EXPECT_EQ(refused(root), "");
    }
}

TEST(LogSetupFile, EntriesInOrderWithAMissingRateUnlogged)
{
    Obsidia5::Session session;
    const OB5_Item root = OB5_getRoot(session.handle());
    const OB5_Item logger = appendChild(root, TID_PXXX_LOGGER);
    addEntry(logger, L"RPM", 3);
    addEntry(logger, L"Speed", std::nullopt);
    // 200 is none of the menu's codes, yet reading hands it through unchanged.
    addEntry(logger, L"Odd", 200);
    // The repeated name makes sure that entries are neither merged nor looked up by name: both RPM
    // rows come back with their own rates, 3 and 6.
    addEntry(logger, L"RPM", 6);
    const std::vector<LogSetupEntry> entries = readLogSetup(root);
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].name.toUtf8(), "RPM");
    EXPECT_EQ(entries[0].rate, 3);
    EXPECT_EQ(entries[1].rate, NotLogged);
    EXPECT_EQ(entries[2].rate, 200);
    EXPECT_EQ(entries[3].rate, 6);
}
