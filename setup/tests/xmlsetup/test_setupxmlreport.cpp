/*
 * Checks how a report collects messages and how an archive passes messages on to it. The first two
 * tests drive the report directly, adding errors and warnings and reading back the size, the
 * entries and the count per level. The last one sends its messages through an archive built over a
 * setup model, a parsed document and the report. An entry keeps its level, text and line apart,
 * and the line joins the text in displayText().
 */
#include "xmlsetup/setup_setupxmlreport.h"

#include "xmlsetup/setup_setupxmlarchive.h"
#include "xmlsetup/test_setupxmlpagesfixture.h"

#include "xml/kelm_archivexmldoc.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>

TEST(SetupXmlReport, EntriesKeepTheirOrderAndShowTheirLine)
{
    SetupXmlReport report;
    report.addWarning(L"first", 3);
    report.addError(L"X: Input not found: Y", 12);
    report.addError(L"no line");
    // An ASSERT, since the checks below index entries 0 to 2 and would read past the end of a
    // shorter list.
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
    // Extra 0 is the boundary: exactly MaxEntries errors fit and no closing entry appears. With 5
    // extra the size is still MaxEntries + 1, and the closing text starts with 5.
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
        // Lines are numbered from 1, so the last error that fitted, at index MaxEntries - 1, has
        // line MaxEntries: the earliest errors are kept.
        EXPECT_EQ(report.entries()[SetupXmlReport::MaxEntries - 1].line, static_cast<int>(SetupXmlReport::MaxEntries));
    }
}

namespace {

class SetupXmlArchiveMessages : public SetupXmlPagesTest
{
protected:
    std::shared_ptr<SetupModel> m_setup = newSetupModel(XmlTestDisplay);
};

} // namespace

// The texts the archive's sections report reach the list unchanged, as errors or warnings, in
// the order they arrive.
TEST_F(SetupXmlArchiveMessages, SectionTextsArriveWithTheirSeveritiesInOrder)
{
    struct Case
    {
        bool error;
        const wchar_t* text;
    } cases[] = {
        {true, L"Error loading graphic 'logo.png'"},
        {false, L"Unrecognised bitrate on CAN Port 2"},
        {true, L"CAN Signal 'Oil': A channel with the same name already exists"},
        {false, L"Skipped protected CAN channel Boost"},
        {false, L"Invalid CAN ID 0x800 on channel Speed"},
        {false, L"CAN Port 3 does not exist"},
    };
    // A bare root element is enough, because the messages are handed to the archive directly.
    kelm::ArchiveXmlDoc document(kelm::Archive::Load);
    const std::string text = "<display_setup/>";
    document.parse(text.data(), text.data() + text.size());
    SetupXmlReport report;
    SetupXmlArchive archive(*m_setup, document, report);
    for (const Case& c : cases) {
        if (c.error)
            archive.addError(kelm::String(c.text));
        else
            archive.addWarning(kelm::String(c.text));
    }
    ASSERT_EQ(report.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(report.entries()[i].level, cases[i].error ? SetupXmlReport::Error : SetupXmlReport::Warning) << i;
        EXPECT_EQ(report.entries()[i].text, kelm::String(cases[i].text)) << i;
    }
}
