// The dependency audit page over small hand-built setups, and the Audit command of the frame.
#include "frame/mainframe_appmainframe.h"
#include "transfer/mainframe_auditpage.h"
#include "transfer/mainframe_shellopen.h"

#include "support/mainframe_dialogscript.h"
#include "support/mainframe_setupfixture.h"

#include "document/setup_node.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"
#include "storage_typedvalues.h"

#include "base/kelm_string.h"
#include "model/kelm_setupundoscope.h"
#include "system/kelm_path.h"
#include "system/kelm_winapiexception.h"

#include "testsupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using kelm::String;
using mainframetest::pathOf;
using testing::Contains;
using testing::ElementsAre;
using testing::Not;
namespace fs = std::filesystem;

namespace {

using ItemPtr = kelm::RCPtr<SetupItem>;

std::vector<std::string> linesOf(const std::string& page)
{
    std::vector<std::string> lines;
    std::istringstream in(page);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The graph: the lines after "graph LR;".
std::vector<std::string> graphOf(const std::string& page)
{
    const std::vector<std::string> lines = linesOf(page);
    const auto start = std::find(lines.begin(), lines.end(), "graph LR;");
    return start == lines.end() ? std::vector<std::string>{} : std::vector<std::string>(start + 1, lines.end());
}

// Items made under a container of their own in a new setup, so that the page shows only
// what a test made; names are unique in the setup, which references key on.
class AuditPageTest : public testing::Test
{
protected:
    AuditPageTest() : m_setup(newSetupModel(mainframetest::offeredType())), m_scope(*m_setup, String(L"audit fixture"))
    {
        m_container = m_setup->setupItem()->insertChild(TID_GROUP, -1);
    }

    ItemPtr make(SetupItem& parent, std::uint16_t typeId, const wchar_t* name, const char* units = nullptr)
    {
        ItemPtr item = parent.insertChild(typeId, -1);
        item->setString(VID_NAME, String(L"zz ") + name);
        if (units != nullptr)
            item->setUtf8(VID_UNITS, units);
        return item;
    }
    ItemPtr channel(const wchar_t* name, const char* units = nullptr) { return make(*m_container, TID_OUTPUT, name, units); }
    ItemPtr input(const wchar_t* name, const char* units = nullptr) { return make(*m_container, TID_SCALAR, name, units); }
    static void refer(SetupItem& from, std::uint16_t reference, SetupItem& to)
    {
        ASSERT_TRUE(from.setReference(reference, VID_NAME, to));
    }
    std::vector<std::string> graph() { return graphOf(mainframe::auditPage(m_container.get())); }

    std::shared_ptr<SetupModel> m_setup;
    kelm::SetupUndoScope m_scope;
    ItemPtr m_container;
};

TEST_F(AuditPageTest, TheHeadLoadsOneMermaidReleaseAndEveryLineEndsInALineFeed)
{
    channel(L"Lone");
    const std::string page = mainframe::auditPage(m_container.get());
    const std::vector<std::string> lines = linesOf(page);
    ASSERT_GE(lines.size(), 13u);
    EXPECT_THAT(std::vector<std::string>(lines.begin(), lines.begin() + 13),
                ElementsAre("<!DOCTYPE html>", "<html>", "<head>", "<meta charset=\"utf-8\">",
                            std::string("<link rel=\"stylesheet\" type=\"text/css\" href=\"") +
                                mainframe::AuditMermaidStyleUrl + "\">",
                            std::string("<script src=\"") + mainframe::AuditMermaidScriptUrl + "\"></script>",
                            "<script>mermaid.initialize({", "    startOnLoad:true,", "});</script>", "</head>", "<body>",
                            "<pre class=\"mermaid\">", "graph LR;"));
    EXPECT_THAT(std::string(mainframe::AuditMermaidScriptUrl), testing::HasSubstr("mermaid@11."));
    EXPECT_EQ(page.find('\r'), std::string::npos);
    EXPECT_EQ(page.back(), '\n');
    EXPECT_EQ(page.find("</pre>"), std::string::npos) << "no closing tags after the graph";
    // A channel without references, groups or gauges: one rounded box.
    EXPECT_THAT(graphOf(page), ElementsAre("_1(\"zz Lone\")"));
    // Without a channels item: the head and an empty graph.
    EXPECT_TRUE(graphOf(mainframe::auditPage(nullptr)).empty());
}

// A channel feeding another is a box of its own plus an edge, never one of the other inputs;
// an input of two channels is listed once with an edge to each.
TEST_F(AuditPageTest, ChannelsAndSharedInputs)
{
    const ItemPtr speed = channel(L"Speed", "km/h");
    const ItemPtr distance = channel(L"Distance");
    const ItemPtr wheel = input(L"Wheel", "Hz");
    refer(*speed, 1, *wheel);
    refer(*distance, 1, *speed);
    refer(*distance, 64, *wheel);
    refer(*distance, 65 + 1, *wheel);   // beyond the inputs and the source: not an input
    EXPECT_THAT(graph(), ElementsAre("_1(\"zz Speed [km/h]\")", "_2 --> _1", "_3(\"zz Distance\")", "_1 --> _3",
                                     "_2 --> _3", "_2[\"zz Wheel [Hz]\"]"));
}

// Group members are rectangles named after their channel and position, fed by their own
// inputs; the source in reference 65 is a parallelogram named with its type.
TEST_F(AuditPageTest, GroupMembersAndTheSource)
{
    const ItemPtr logic = channel(L"Shift", "");
    make(*logic, TID_GROUP, L"m0");
    const ItemPtr second = make(*logic, TID_GROUP, L"m1");
    const ItemPtr rpm = input(L"RPM", "rpm");
    const ItemPtr source = input(L"Lin", "V");
    refer(*second, 2, *rpm);
    refer(*logic, 65, *source);
    EXPECT_THAT(graph(), ElementsAre("_1(\"zz Shift\")", "_2[\"zz Shift:Group.0\"]", "_1 --> _2",
                                     "_3[\"zz Shift:Group.1\"]", "_1 --> _3", "_4 --> _3",
                                     "_5[/\"TID_SCALAR: zz Lin\"/]", "_1 --> _5", "_4[\"zz RPM [rpm]\"]"));
}

// A gauge's page: the first page item above it by its number, else by its place; -1 when it
// lies in no page. Each gauge once, with an edge from every channel it shows.
TEST_F(AuditPageTest, GaugesByPage)
{
    const ItemPtr rpm = channel(L"RPM", "rpm");
    const ItemPtr oil = channel(L"Oil");
    const ItemPtr numbered = make(*m_container, TID_SCREEN_PAGES, L"numbered");
    numbered->insertValueT(VID_IDNUM, std::uint16_t{7});
    const ItemPtr unnumbered = make(*m_container, TID_SCREEN_PAGES, L"unnumbered");
    const ItemPtr group = make(*numbered, TID_GAUGE, L"group");
    const ItemPtr inGroup = make(*group, TID_GAUGE, L"Tacho", "x1000");
    const ItemPtr plain = make(*unnumbered, TID_GAUGE, L"Bar");
    const ItemPtr loose = make(*m_container, TID_GAUGE, L"Loose");
    refer(*inGroup, 1, *rpm);
    refer(*plain, 1, *rpm);
    refer(*plain, 2, *oil);
    refer(*loose, 3, *oil);
    ASSERT_EQ(unnumbered->indexInGroup(), 1);
    EXPECT_THAT(graph(), ElementsAre("_1(\"zz RPM [rpm]\")", "_1 --> _2", "_1 --> _3", "_4(\"zz Oil\")", "_4 --> _3",
                                     "_4 --> _5", "_2{{\"Gauge: zz Tacho [x1000] - screen 7\"}}",
                                     "_3{{\"Gauge: zz Bar - screen 1\"}}", "_5{{\"Gauge: zz Loose - screen -1\"}}"));
}

// Names pass the ANSI code page (what it cannot hold is "?"), units stay as stored; both are
// escaped for the HTML around the graph and for Mermaid's quoted strings.
TEST_F(AuditPageTest, NamesAndUnitsAreConvertedAndEscaped)
{
    channel(L"\u0394p \u00e9", "\xCE\xA9");
    channel(L"a<b> & \"c\" #1;\nnext", "<i>&\"");
    EXPECT_THAT(graph(), ElementsAre("_1(\"zz ?p \xC3\xA9 [\xCE\xA9]\")",
                                     "_2(\"zz a&lt;b&gt; &amp; #quot;c#quot; #35;1; next [&lt;i&gt;&amp;#quot;]\")"));
}

// A reference whose item is gone draws nothing of it; the rest stays.
TEST_F(AuditPageTest, ReferencesToItemsThatAreGoneAreLeftOut)
{
    const ItemPtr speed = channel(L"Speed");
    const ItemPtr gone = input(L"Gone");
    const ItemPtr kept = input(L"Kept");
    refer(*speed, 1, *gone);
    refer(*speed, 2, *kept);
    gone->removeFromParent();
    EXPECT_THAT(graph(), ElementsAre("_1(\"zz Speed\")", "_2 --> _1", "_2[\"zz Kept\"]"));
}

TEST(AuditFileName, TheFileStemWithoutItsLastExtension)
{
    struct Case
    {
        const wchar_t* setup;
        const wchar_t* page;
    } cases[] = {
        {L"", L"audit.htm"},
        {L"/home/u/race.day2.ksm", L"race.day2.htm"},
        {L"C:\\Setups\\race.day2.ksm", L"race.day2.htm"},
        {L"/home/u/v1.5/car", L"car.htm"},
        {L"car.px76.ksm", L"car.px76.htm"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mainframe::auditFileName(c.setup), String(c.page)) << c.setup;
}

// The command on the frame: the page in the Audit folder of the documents folder, replacing
// an older one and opened afterwards; a folder that cannot be made is the guard's error box.
class AuditCommandTest : public mainframetest::FrameTest
{
protected:
    AuditCommandTest()
    {
        m_previousDocuments = std::exchange(kelm::DocumentsFolderOverride(), pathOf(m_dir / "documents"));
        m_previousOpen = mainframe::setShellOpenFunction([this](const String& path) {
            opened.push_back(path);
            return true;
        });
    }
    ~AuditCommandTest() override
    {
        mainframe::setShellOpenFunction(std::move(m_previousOpen));
        kelm::DocumentsFolderOverride() = m_previousDocuments;
    }

    fs::path auditFolder() const { return fs::path(kelm::DocumentsPath(L"Audit", false).ToStdWstring()); }

    std::vector<String> opened;

private:
    String m_previousDocuments;
    mainframe::ShellOpenFunction m_previousOpen;
};

TEST_F(AuditCommandTest, WritesThePageOfTheOpenSetupAndOpensIt)
{
    mainframetest::DialogScript dialogs;
    m_frame->writeAuditReport();
    EXPECT_TRUE(opened.empty()) << "nothing without a setup";

    m_frame->setSetup(newSetupModel(mainframetest::offeredType()));
    m_frame->writeAuditReport();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(fs::path(opened[0].ToStdWstring()), auditFolder() / "audit.htm");
    EXPECT_THAT(auditFolder().string(), testing::EndsWith("Audit"));
    EXPECT_THAT(linesOf(testsupport::readFile(auditFolder() / "audit.htm")), Contains("graph LR;"));

    const fs::path saved = m_dir / mainframetest::setupFileName("race.day2");
    m_frame->setSetup(mainframetest::savedSetup(saved));
    // The setup's file name without its last extension.
    const fs::path page = auditFolder() / (saved.stem().string() + ".htm");
    EXPECT_EQ(page.filename().string().rfind("race.day2.", 0), 0u);
    testsupport::writeFile(page, std::string(100000, 'x'));
    m_frame->writeAuditReport();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(fs::path(opened[1].ToStdWstring()), page);
    const std::string written = testsupport::readFile(page);
    EXPECT_EQ(written.rfind("<!DOCTYPE html>\n", 0), 0u);
    EXPECT_EQ(written.find('x' + std::string(99, 'x')), std::string::npos) << "the older page is replaced whole";
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST_F(AuditCommandTest, AFolderThatCannotBeMadeIsTheGuardsErrorBox)
{
    fs::create_directories(auditFolder().parent_path());
    testsupport::writeFile(auditFolder(), "a file where the folder should be");
    m_frame->setSetup(newSetupModel(mainframetest::offeredType()));
    mainframetest::DialogScript dialogs;
    m_frame->writeAuditReport();
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_THAT(dialogs.shown[0].text.ToStdWstring(), testing::HasSubstr(L"audit.htm"));
    EXPECT_TRUE(opened.empty());
    EXPECT_THROW(mainframe::writeAuditPage(*m_frame->currentSetup(), String(), pathOf(auditFolder())),
                 kelm::WinApiException);
}

} // namespace
