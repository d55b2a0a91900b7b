#include "xmlsetup/setup_setupxmlreport.h"

#include <gtest/gtest.h>

#include <string>

TEST(SetupXmlReport, EntriesKeepTheirOrderAndShowTheirLine)
{
    SetupXmlReport report;
    report.addWarning(L"first", 3);
    report.addError(L"X: Input not found: Y", 12);
    report.addError(L"no line");
    ASSERT_EQ(report.size(), 3u);
    EXPECT_EQ(report.entries()[0].level, SetupXmlReport::Warning);
    EXPECT_EQ(report.entries()[1].level, SetupXmlReport::Error);
    EXPECT_EQ(report.entries()[1].displayText(), L"line 12: X: Input not found: Y");
    EXPECT_EQ(report.entries()[1].text, L"X: Input not found: Y");
    EXPECT_EQ(report.entries()[2].displayText(), L"no line");
    EXPECT_EQ(report.countOf(SetupXmlReport::Error), 2u);
}

// A hostile file cannot grow the report without bound: one closing entry counts the rest.
TEST(SetupXmlReport, PastTheLimitOneClosingEntryCountsTheRest)
{
    for (const std::size_t extra : {std::size_t{0}, std::size_t{1}, std::size_t{5}}) {
        SetupXmlReport report;
        for (std::size_t i = 0; i < SetupXmlReport::MaxEntries + extra; ++i)
            report.addError(L"e", static_cast<int>(i + 1));
        if (extra == 0) {
            EXPECT_EQ(report.size(), SetupXmlReport::MaxEntries);
            continue;
        }
        ASSERT_EQ(report.size(), SetupXmlReport::MaxEntries + 1);
        const SetupXmlReportEntry& closing = report.entries().back();
        EXPECT_EQ(closing.level, SetupXmlReport::Warning);
        EXPECT_EQ(closing.text, kelm::String(std::to_wstring(extra) + L" further messages were left out"));
        EXPECT_EQ(report.entries()[SetupXmlReport::MaxEntries - 1].line, static_cast<int>(SetupXmlReport::MaxEntries));
    }
}
