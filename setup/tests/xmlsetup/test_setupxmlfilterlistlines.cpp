// A filter list that would close a loop ends the import on a line of the filter record that
// closed it: that of a units or modifier value below its name, else that of its start tag,
// wherever the name and the attributes stand. The record of a filter read before is read whole
// again, and its line must come out as for a record read once.
#include "xmlsetup/test_setupxmlfixture.h"

#include "xmlsetup/setup_setupxmlfile.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Line 3 on: A leads through F1 and F2; B lists F2 and then, from line 9 on, the record of F1
// under test, which would make the two filters feed each other.
std::string loopingFile(const std::string& secondF1)
{
    return xmlFile("<channels>\n"
                   "<channel type=\"Maths\"><name>A</name><filters>\n"
                   "<filter type=\"RateFilter\"><name>F1</name><modifier_type>1</modifier_type></filter>\n"
                   "<filter type=\"RateFilter\"><name>F2</name><modifier_type>1</modifier_type></filter></filters></channel>\n"
                   "<channel type=\"Maths\"><name>B</name><filters>\n"
                   "<filter type=\"RateFilter\"><name>F2</name></filter>\n" +
                   secondF1 + "</filters></channel>\n</channels>");
}

} // namespace

TEST(SetupXmlFilterListLines, ALoopEndsTheImportOnTheLineOfTheClosingRecord)
{
    struct Case
    {
        const char* name;
        std::string record;
        int line;
    };
    const Case cases[] = {
        {"everything on the start tag's line", "<filter type=\"RateFilter\" output_type=\"1\"><name>F1</name></filter>\n", 9},
        {"the name below the start tag", "<filter type=\"RateFilter\" output_type=\"1\">\n<name>F1</name></filter>\n", 9},
        {"attributes over several lines", "<filter\ntype=\"RateFilter\"\npredefined=\"0\"\n>\n<name>F1</name>\n</filter>\n", 9},
        {"units below the name", "<filter type=\"RateFilter\">\n<name>F1</name>\n<output_units>V</output_units></filter>\n", 11},
        {"a modifier type below the name", "<filter type=\"RateFilter\">\n<name>F1</name>\n\n<modifier_type>1</modifier_type>\n</filter>\n", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SetupXmlImportResult result = setupxml::importSetupXmlText(loopingFile(c.record));
        EXPECT_FALSE(result.setup);
        ASSERT_EQ(result.report.size(), 1u);
        EXPECT_EQ(result.report.entries()[0].text, L"Can't set a source channel that would cause a circular reference");
        EXPECT_EQ(result.report.entries()[0].line, c.line);
    }
}

// A filter read a second time renames its sensor, and what refers to the sensor, only when the
// second record names it otherwise; a record that keeps the name or gives none leaves it.
TEST(SetupXmlFilterListLines, AFilterReadAgainRenamesItsSensorOnlyByAnotherName)
{
    struct Case
    {
        const char* name;
        std::string secondSensor;
        std::string want;
    };
    const Case cases[] = {
        {"the same name", "<sensor type=\"RateFilter\" name=\"S1\"/>", "S1"},
        {"another name", "<sensor type=\"RateFilter\" name=\"S2\"/>", "S2"},
        {"no name", "<sensor type=\"RateFilter\"/>", "S1"},
        {"no sensor", "", "S1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const SetupXmlImportResult result = setupxml::importSetupXmlText(xmlFile(
            "<channels>\n"
            "<channel type=\"Maths\"><name>A</name><filters><filter type=\"RateFilter\"><name>F</name>"
            "<modifier_type>1</modifier_type><sensor type=\"RateFilter\" name=\"S1\"/></filter></filters></channel>\n"
            "<channel type=\"Maths\"><name>B</name><filters><filter type=\"RateFilter\"><name>F</name>" +
            c.secondSensor + "</filter></filters></channel>\n</channels>"));
        ASSERT_TRUE(result.setup);
        EXPECT_TRUE(result.report.empty()) << (result.report.empty() ? "" : displayTextsOf(result.report).front());
        const kelm::RCPtr<SetupItem> filter = outputItem(*result.setup, "F");
        ASSERT_TRUE(filter);
        const kelm::RCPtr<SetupItem> sensor = filter->getReference(65);
        ASSERT_TRUE(sensor);
        EXPECT_EQ(nameOfItem(sensor), c.want);
        EXPECT_EQ(result.setup->setupItem()->childCount(TID_RATE_FILTER), 1);
    }
}
