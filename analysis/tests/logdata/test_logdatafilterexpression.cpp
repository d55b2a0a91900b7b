/*
 * Runs a table of filter settings through buildFilterExpression and compares the text it leaves in
 * script. Each row is copied field by field into a fresh LogChannelInfo, so no row depends on the
 * one before. The expected texts also fix the nesting: the quoted source is innermost, the offset
 * is added to it, declick wraps that sum, and the filter call goes around the whole.
 */
#include "logdata/vlx_logdatachannelinfo.h"

#include <gtest/gtest.h>

namespace {

using kelm::NumberValue;
using kelm::String;
using vlx::LogChannelInfo;
using vlx::LogDeclickKind;
using vlx::LogFilterKind;

// The rows fill this by position, so a member that is moved or inserted shifts the values of every
// row.
struct FilterCase
{
    const wchar_t* source;
    // A default-constructed value means no offset and writes nothing, which differs from a stored
    // zero, written as " + 0".
    NumberValue offset;
    bool declick;
    NumberValue declickFirst;
    std::uint32_t declickSecond;
    LogFilterKind kind;
    // The expected texts carry six significant digits, so 1234567 appears as 1.23457e+06.
    double p1;
    double p2;
    // Zero leaves the argument out: a lowpass at 5 gives filter_lp('RPM',5), while 3 here gives
    // filter_lp('RPM',5,3). The Gaussian row writes only this number and ignores both 9s in p1 and
    // p2.
    std::uint32_t argument;
    const wchar_t* want;
};

TEST(LogChannelFilterExpression, BuiltFromTheFilterSettings)
{
    const NumberValue none;
    const FilterCase cases[] = {
        {L"RPM", none, false, none, 0, LogFilterKind::Lowpass, 5, 0, 0, L"filter_lp('RPM',5)"},
        {L"RPM", none, false, none, 0, LogFilterKind::Lowpass, 5, 0, 3, L"filter_lp('RPM',5,3)"},
        {L"RPM", none, true, NumberValue::fromInt64(100), 2, LogFilterKind::None, 0, 0, 0, L"declick('RPM',100,2)"},
        {L"RPM", none, false, none, 0, LogFilterKind::None, 0, 0, 0, L"'RPM'"},
        {L"Oil", none, false, none, 0, LogFilterKind::Average, 0, 0, 0, L"filter_avg('Oil')"},
        {L"Oil", none, false, none, 0, LogFilterKind::Highpass, 0.25, 0, 0, L"filter_hp('Oil',0.25)"},
        {L"Oil", none, false, none, 0, LogFilterKind::Bandpass, 1.5, 20, 7, L"filter_bp('Oil',1.5,20,7)"},
        {L"Oil", none, false, none, 0, LogFilterKind::Bandstop, 1234567, 0.001, 0, L"filter_bs('Oil',1.23457e+06,0.001)"},
        {L"Oil", none, false, none, 0, LogFilterKind::Gaussian, 9, 9, 11, L"filter_gaussian('Oil',11)"},
        {L"Oil", none, false, none, 0, static_cast<LogFilterKind>(9), 9, 9, 11, L"'Oil'"},
        // Offsets: a floating one in full, an integer one in base 10, a zero one still written.
        {L"T", NumberValue::fromDouble(2.5), false, none, 0, LogFilterKind::None, 0, 0, 0, L"'T' + 2.5"},
        {L"T", NumberValue::fromInt64(-40), false, none, 0, LogFilterKind::None, 0, 0, 0, L"'T' + -40"},
        {L"T", NumberValue::fromDouble(0.0), false, none, 0, LogFilterKind::None, 0, 0, 0, L"'T' + 0"},
        {L"T", NumberValue::fromInt64(0, NumberValue::UInt16), false, none, 0, LogFilterKind::None, 0, 0, 0,
         L"'T' + 0"},
        {L"T", NumberValue::fromDouble(1.0), true, NumberValue::fromDouble(0.5), 4, LogFilterKind::Lowpass, 2, 0, 0,
         L"filter_lp(declick('T' + 1,0.5,4),2)"},
        // Quotes and backslashes in the source's name are escaped, so the name cannot end the
        // quoted text and change what the expression computes.
        {L"Oil's", none, false, none, 0, LogFilterKind::Lowpass, 5, 0, 0, L"filter_lp('Oil\\'s',5)"},
        {L"a\\b", none, false, none, 0, LogFilterKind::None, 0, 0, 0, L"'a\\\\b'"},
        {L"x'),1) + ('x", none, false, none, 0, LogFilterKind::Average, 0, 0, 0, L"filter_avg('x\\'),1) + (\\'x')"},
        // No source: no expression, whatever the rest says.
        {L"", NumberValue::fromDouble(1.0), true, none, 2, LogFilterKind::Lowpass, 5, 0, 0, L""},
    };
    for (const FilterCase& c : cases) {
        LogChannelInfo info;
        // Starting from a non-empty script makes the row without a source prove that the old text
        // is cleared, not merely left alone.
        info.script = L"previous";
        info.adjustmentBase = c.source;
        info.adjustmentOffset = c.offset;
        info.declick = c.declick ? LogDeclickKind::Declick : LogDeclickKind::None;
        info.declickThreshold = c.declickFirst;
        info.declickMaxWidth = c.declickSecond;
        info.filter = c.kind;
        info.filterHz1 = c.p1;
        info.filterHz2 = c.p2;
        info.filterTaps = c.argument;
        info.buildFilterExpression();
        EXPECT_EQ(info.script, String(c.want)) << c.want;
    }
}

} // namespace
