#include "gauges/setup_gaugehelp.h"

#include "channels/setup_channelfilterkinds.h"
#include "gauges/setup_gaugekinds.h"

#include "xml/kelm_dom.h"
#include "xml/kelm_helpid.h"
#include "xml/kelm_xmlcodec.h"

#include "testsupport.h"
#include "testsupport_kelm.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <span>
#include <string>

using kelm::HelpIdRegistry;
using kelm::String;

namespace {

std::span<const std::uint8_t> bytesOf(const std::string& text)
{
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A registry and a program folder of the test's own; the filter kinds' look-up goes with them.
class GaugeHelpTest : public ::testing::Test
{
protected:
    ~GaugeHelpTest() override { ChannelFilter::setHelpLookup({}); }

    void writeHelpXml(const std::string& text) { testsupport::writeFile(m_folder / "help.xml", text); }
    String programFolder() const { return String(m_folder.path().wstring()); }
    void loadBuiltIn() { loadGaugeHelpTexts(m_registry, builtInHelpDocument(), programFolder()); }
    // The entry as the static tables see it: empty texts when no load defined it.
    const kelm::HelpIdData& entry(const char* id) { return m_registry.findOrInsert(id); }

    testsupport::TempDir m_folder;
    HelpIdRegistry m_registry;
};

TEST_F(GaugeHelpTest, BuiltInDocumentTitlesEveryKindOfTheKindsTable)
{
    loadBuiltIn();
    for (const GaugeKindEntry& kind : gaugeKinds()) {
        if (*kind.helpId == '\0')
            continue;
        const kelm::HelpIdData* help = m_registry.find(kind.helpId);
        ASSERT_NE(help, nullptr) << kind.helpId;
        EXPECT_FALSE(help->title.empty()) << kind.helpId;
        EXPECT_FALSE(help->tip.empty()) << kind.helpId;
    }
    EXPECT_EQ(entry(gaugeClassHelpId(99)).title, L"Unknown");
    EXPECT_EQ(entry(gaugeClassHelpId(5)).title, L"Bar Tacho");
    EXPECT_EQ(entry(gaugeClassHelpId(5)).tip, L"Tachometer consisting of bar style elements");
    EXPECT_EQ(entry(gaugeClassHelpId(14)).title, L"Shape");
    EXPECT_EQ(entry(gaugeClassHelpId(14)).tip, L"Displays a static shape");
    EXPECT_EQ(entry(gaugeClassHelpId(45)).title, L"On-Screen LED");
}

// The titles and tips the kinds' own descriptions give them, as the built-in document holds them.
TEST_F(GaugeHelpTest, BuiltInDocumentHoldsTheTitleAndTipOfEachKindsDescription)
{
    struct Case
    {
        std::uint16_t code;
        const wchar_t* title;
        const wchar_t* tip;
    } cases[] = {
        {1, L"VT Bar", L"Vertical triangular bar gauge"},
        {2, L"HT Bar", L"Horizontal triangular bar gauge"},
        {3, L"VS Bar", L"Vertical square bar gauge"},
        {4, L"HS Bar", L"Horizontal square bar gauge"},
        {5, L"Bar Tacho", L"Tachometer consisting of bar style elements"},
        {7, L"Text", L"Fixed text to label other gauges and provide static information"},
        {9, L"Image", L"Displays an image"},
        {11, L"Round Tacho", L"Circular Tachometer"},
        {12, L"Warning", L"Displays a warning indicator"},
        {13, L"Value Text", L"Displays dynamic text from varying input value"},
        {14, L"Shape", L"Displays a static shape"},
        {15, L"Cross Hair", L"X-Y cross-hair gauge"},
        {20, L"Text History", L"History list of recent text-based input values"},
        {25, L"Text Message", L"Displays text messages (e.g. SMS)"},
        {28, L"Needle", L"Rotating tachometer needle with an optional background bitmap."},
        {34, L"Camera", L"Displays video feed from a camera."},
        {35, L"Animation", L"Displays an animation (GIF)"},
        {39, L"Bit", L"Displays a set of bit values"},
        {40, L"File Explorer", L"Displays a File Explorer"},
        {42, L"Arc", L"Swept arc (annulus) with an optional background bitmap, similar to Needle gauge."},
        {99, L"Unknown", L"Unknown gauge (placeholder)"},
    };
    loadBuiltIn();
    for (const Case& c : cases) {
        EXPECT_EQ(entry(gaugeClassHelpId(c.code)).title, c.title) << c.code;
        EXPECT_EQ(entry(gaugeClassHelpId(c.code)).tip, c.tip) << c.code;
    }
}

// Later issues add their items to the same document: one item per id, or the second would
// silently merge into the first.
TEST_F(GaugeHelpTest, BuiltInDocumentHasOneItemPerId)
{
    const std::span<const std::uint8_t> bytes = builtInHelpDocument();
    kelm::Dom dom;
    ASSERT_TRUE(kelm::XmlCodec().parseString(
        dom, String::fromUtf8(reinterpret_cast<const char*>(bytes.data()), bytes.size())).ok);
    const kelm::DomElement* resources = dom.document().findChildElement(L"resources");
    ASSERT_NE(resources, nullptr);
    std::map<std::string, int> counts;
    for (const auto& node : resources->children())
        if (const kelm::DomElement* item = node->asElement(); item != nullptr && item->name() == L"item")
            ++counts[item->attribute(L"id").toUtf8()];
    for (const auto& [id, count] : counts)
        EXPECT_EQ(count, 1) << id;
    loadBuiltIn();
    EXPECT_EQ(m_registry.size(), counts.size());
}

TEST_F(GaugeHelpTest, HelpXmlInTheProgramFolderReplacesTheBuiltInTextsAsAWhole)
{
    writeHelpXml("<resources><item id=\"gaugeClass/Shape\"><title>Form</title></item></resources>");
    loadBuiltIn();
    EXPECT_EQ(entry("gaugeClass/Shape").title, L"Form");
    EXPECT_TRUE(entry("gaugeClass/Shape").tip.empty());
    EXPECT_TRUE(entry("gaugeClass/BarTacho").title.empty());
    EXPECT_TRUE(entry("gaugeClass/BarTacho").tip.empty());
}

TEST_F(GaugeHelpTest, EmptyHelpXmlKeepsTheBuiltInTexts)
{
    writeHelpXml("");
    loadBuiltIn();
    EXPECT_EQ(entry("gaugeClass/Shape").title, L"Shape");
    EXPECT_EQ(entry("gaugeClass/BarTacho").title, L"Bar Tacho");
}

// A blank "help.xml" (a stray line break, a byte-order mark) has no texts to offer: the kinds
// keep their built-in titles, and the filter kinds still get their look-up.
TEST_F(GaugeHelpTest, BlankHelpXmlKeepsTheBuiltInTexts)
{
    for (const std::string blank : {"\n", " \t\r\n", "\xEF\xBB\xBF", "\xEF\xBB\xBF\r\n"}) {
        writeHelpXml(blank);
        HelpIdRegistry registry;
        ASSERT_NO_THROW(loadGaugeHelpTexts(registry, builtInHelpDocument(), programFolder()))
            << testing::PrintToString(blank);
        ASSERT_NE(registry.find("gaugeClass/Shape"), nullptr) << testing::PrintToString(blank);
        EXPECT_EQ(registry.find("gaugeClass/Shape")->title, L"Shape") << testing::PrintToString(blank);
        registry.add("filter/FilterType/Min", kelm::HelpIdData{"", L"", L"tip", L"", L"", -1});
        EXPECT_EQ(ChannelFilter::Min().tipText(), L"tip") << testing::PrintToString(blank);
        ChannelFilter::setHelpLookup({});
    }
}

TEST_F(GaugeHelpTest, EmptyBuiltInBytesCouldNotLoadAndInstallNoLookUp)
{
    EXPECT_THROW(loadGaugeHelpTexts(m_registry, {}, programFolder()), kelm::ResourceNotFoundException);
    EXPECT_EQ(testsupport::thrownMessage([&] { loadGaugeHelpTexts(m_registry, {}, programFolder()); }),
              L"Could not load help resource");
    EXPECT_EQ(m_registry.size(), 0u);
    m_registry.add("filter/FilterType/Min", kelm::HelpIdData{"", L"", L"tip", L"", L"", -1});
    EXPECT_TRUE(ChannelFilter::Min().tipText().empty());
}

TEST_F(GaugeHelpTest, AfterLoadingAFilterKindMadeAnewCarriesItsTip)
{
    const ChannelFilter::Min before;
    const std::string document =
        "<resources><item id=\"filter/FilterType/Min\"><tip>Lowest value<br/>since reset</tip></item></resources>";
    loadGaugeHelpTexts(m_registry, bytesOf(document), programFolder());

    EXPECT_EQ(ChannelFilter::Min().tipText(), L"Lowest value\nsince reset");
    // Kinds copy their tip when they are made; one without an entry has none.
    EXPECT_TRUE(before.tipText().empty());
    EXPECT_TRUE(ChannelFilter::Max().tipText().empty());
    EXPECT_EQ(m_registry.find("filter/FilterType/Max"), nullptr);
}

TEST_F(GaugeHelpTest, ProcessLoadReadsTheEmbeddedDocumentIntoTheProcessRegistry)
{
    loadGaugeHelpTexts();
    EXPECT_EQ(kelm::helpEntryForId("gaugeClass/Shape").title, L"Shape");
    EXPECT_EQ(kelm::helpEntryForId("gaugeClass/Needle").tip, L"Rotating tachometer needle with an optional background bitmap.");
}

} // namespace
