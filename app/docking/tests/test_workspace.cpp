/*
 * Takes whole dock trees through layout text and back: nodes with states and size records,
 * splitters with lengths and proportions, and the windows inside documents. Some tests write the
 * tree of one Workspace and read it into a second; others feed hand-written text to a
 * LayoutReader, whose warnings tell which nodes failed. Layout is switched off where the values
 * read matter, and on again where the sizes it gives are the subject. Node classes come from a
 * factory shared by the process, so a test that reads a TestNode registers that name first.
 */
#include "tree/docking_componentfactory.h"
#include "tree/docking_document.h"
#include "tree/docking_splitter.h"

#include "docking_testsupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <cstdlib>

using namespace docking;
using docking_test::dummyNode;
using docking_test::LayoutReader;
using docking_test::TestMainPanel;
using docking_test::writeLayout;

namespace {

// A node kind registered only here: it reads its record and then fails when told to.
class FailingNode : public DummyHudDockComponent
{
public:
    // The base record is read before the failure, so a node that throws has already taken in its
    // sizes. A number in that record that does not parse fails earlier, within serializeBase.
    void serialize(kelm::Archive& archive) override
    {
        serializeBase(archive);
        int fail = 0;
        archive.serializeAttribute(L"fail", fail);
        // Only loading can throw, so a tree with these nodes can be written. A record without the
        // attribute leaves fail at 0 and loads.
        if (archive.isLoading() && fail != 0)
            throw kelm::ArchiveException(L"broken node");
    }
};

// A panel of fixed size in a frame that is not shown. Later checks count with the 600 by 400 set
// here, such as the 0.3 * (400 - 4) of the stacked splitter.
struct Workspace
{
    Workspace() : frame(new wxFrame(nullptr, wxID_ANY, L"ws", wxPoint(250, 150), wxSize(700, 500)))
    {
        panel = new TestMainPanel(frame);
        panel->SetSize(0, 0, 600, 400);
    }
    // The frame takes the panel down with it, hence the plain pointers. The windows member is
    // still in force during this call, since members go after the destructor's body.
    ~Workspace() { frame->Destroy(); }

    // Documents can write and read their windows only with this in force. Without it writing
    // throws and reading leaves a document without a window.
    docking_test::WindowArchiveScope windows;
    wxFrame* frame;
    TestMainPanel* panel;
};

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    // The search goes on behind the text just put in, so a replacement that contains from is not
    // replaced again. from must not be empty, as an empty text is found at every position and the
    // loop would not end.
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

// The common form hides a hidden node before its window is read; the window read after it
// must stay out of sight too.
TEST(WorkspaceLayout, AHiddenDocumentReadsBackWithItsWindowHidden)
{
    Workspace w;
    auto document = makeDockNode<DockDocument>(new docking_test::TestPanel(w.panel));
    w.panel->setRoot(document);
    document->hide();
    // IsShown answers for the window's own flag and leaves its parents out, so the check works
    // although the frame itself is not shown.
    ASSERT_FALSE(document->documentWindow()->IsShown());
    const std::string text = writeLayout([&](kelm::Archive& archive) { w.panel->serialize(archive); });

    Workspace again;
    LayoutReader reader(text);
    again.panel->serialize(reader.archive);
    auto* read = dynamic_cast<DockDocument*>(again.panel->root());
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->documentWindow(), nullptr);
    EXPECT_EQ(read->state(), Hidden);
    EXPECT_FALSE(read->documentWindow()->IsShown());
    // Showing the node has to bring its window back as well, which proves that the two were hidden
    // together and are still linked.
    read->show(true);
    EXPECT_TRUE(read->documentWindow()->IsShown());
}

TEST(WorkspaceLayout, ATreeWritesAndReadsBackWithStatesRecordsAndProportions)
{
    // The factory keeps registrations for the whole process. Each test that reads a TestNode
    // registers it again, so that it can also run alone.
    DockComponentFactory::instance().registerClass<FailingNode>(L"TestNode");
    Workspace w;
    auto* window = new docking_test::TestPanel(w.panel);
    window->value = 42;
    auto document = makeDockNode<DockDocument>(window);
    auto top = makeDockNode<DockSplitter>();
    w.panel->setRoot(top);
    top->setChild(document);
    auto inner = makeDockNode<DockSplitter>();
    auto n1 = makeDockNode<FailingNode>();
    auto n2 = makeDockNode<FailingNode>();
    // Fractions such as 0.125 and 0.75 are exact in binary, so the whole record can be compared
    // for equality after its way through text.
    n1->sizeInfo.horz.frac1 = 0.125;
    n1->sizeInfo.vert.frac2 = 0.75;
    n1->sizeInfo.horz.best = 120;
    // The order counts: hide keeps the state it finds, so the node becomes Hidden with Floating as
    // the state to return to.
    n2->setState(Floating);
    n2->hide();
    inner->setChild(n1);
    top->insert(inner, DockRight);
    inner->insert(n2, DockBottom);
    // The lengths add up to 596, which is 4 less than the panel's 600 pixels; the stacked splitter
    // further down likewise shares out 400 - 4.
    top->setSizes(150, 446);

    const std::string text = writeLayout([&](kelm::Archive& archive) { w.panel->serialize(archive); });
    EXPECT_NE(text.find("state=\"Hidden\" unhidden=\"Floating\""), std::string::npos) << text;
    EXPECT_NE(text.find("<panels"), std::string::npos) << "always written, empty: " << text;
    EXPECT_EQ(text.find("state=\"Docked\""), std::string::npos) << "Docked is never written";

    Workspace again;
    LayoutReader reader(text);
    // Reading with layout off leaves the lengths and proportions as the text gave them. A layout
    // at this point could replace them before they are compared.
    again.panel->setLayoutEnabled(false);
    again.panel->serialize(reader.archive);
    EXPECT_TRUE(reader.warnings.empty());
    auto* readTop = dynamic_cast<DockSplitter*>(again.panel->root());
    ASSERT_NE(readTop, nullptr);
    auto* readDocument = dynamic_cast<DockDocument*>(readTop->first());
    ASSERT_NE(readDocument, nullptr);
    auto* readWindow = dynamic_cast<docking_test::TestPanel*>(readDocument->documentWindow());
    ASSERT_NE(readWindow, nullptr);
    EXPECT_EQ(readWindow->value, 42);
    // The window read is created under the panel that reads it, while the first workspace still
    // holds the original under its own.
    EXPECT_EQ(readWindow->GetParent(), again.panel);
    EXPECT_EQ(readDocument->sizeInfo.priority, 1);
    auto* readInner = dynamic_cast<DockSplitter*>(readTop->second());
    ASSERT_NE(readInner, nullptr);
    EXPECT_EQ(readInner->splitDirection(), SplitVertical);
    EXPECT_EQ(readTop->lengths(), top->lengths());
    EXPECT_DOUBLE_EQ(readTop->proportion(), top->proportion());
    EXPECT_DOUBLE_EQ(readInner->proportion(), inner->proportion());
    ASSERT_NE(readInner->first(), nullptr);
    ASSERT_NE(readInner->second(), nullptr);
    EXPECT_EQ(readInner->first()->sizeInfo, n1->sizeInfo) << "fractions included";
    DockComponent* hidden = readInner->second();
    EXPECT_EQ(hidden->state(), Hidden);
    EXPECT_EQ(hidden->unhiddenState(), Floating);
    hidden->show(true);
    EXPECT_EQ(hidden->state(), Floating);
    EXPECT_TRUE(again.panel->secondaryPanels().empty());

    // The node read as Hidden has been shown meanwhile, so its state is written as Floating. Its
    // unhidden attribute already said Floating and is the same in both texts.
    const std::string back = writeLayout([&](kelm::Archive& archive) { again.panel->serialize(archive); });
    EXPECT_EQ(back, replaced(text, "state=\"Hidden\"", "state=\"Floating\""))
        << "the same tree, the shown node now floating";
}

TEST(WorkspaceLayout, OddClassesAndBrokenNodesLeaveSlotsEmptyAndTheRestLoads)
{
    DockComponentFactory::instance().registerClass<FailingNode>(L"TestNode");
    // first is the text for the splitter's first slot and firstRead tells whether a node comes of
    // it. A class the factory does not make is passed over in silence, while an exception during a
    // node's read turns into one warning and does not stop its sibling.
    struct Case
    {
        const char* what;
        const char* first;
        bool firstRead;
        std::size_t warnings;
    } cases[] = {
        {"a registered name in odd case", "<component class=\"dockSPLITTER\"/>", true, 0},
        {"a dock panel is not made", "<component class=\"DockPanel\"/>", false, 0},
        {"an unknown class", "<component class=\"Nonsense\"><size/></component>", false, 0},
        {"a node that throws", "<component class=\"TestNode\" fail=\"1\"/>", false, 1},
        {"a number that does not parse", "<component class=\"TestNode\"><size priority=\"many\"/></component>", false,
         1},
    };
    for (const Case& c : cases) {
        Workspace w;
        const std::string text = std::string("<layout><component class=\"DockSplitter\" split=\"Diagonal\">") +
                                 c.first + "<component class=\"TestNode\"/></component></layout>";
        LayoutReader reader(text);
        w.panel->serialize(reader.archive);
        auto* root = dynamic_cast<DockSplitter*>(w.panel->root());
        ASSERT_NE(root, nullptr) << c.what;
        EXPECT_EQ(root->splitDirection(), SplitNone) << "a split text naming nothing reads as 0";
        EXPECT_EQ(reader.warnings.size(), c.warnings) << c.what;
        if (c.warnings > 0) {
            EXPECT_TRUE(reader.warnings[0].StartsWith(L"Failed to read component: ")) << reader.warnings[0];
        }
        // The second child always loads; without a first it moves into the first slot.
        ASSERT_NE(root->first(), nullptr) << c.what;
        // If nothing came of the first component, the TestNode behind it has moved up: the first
        // slot then holds no splitter and the second is empty. If it was read, the first is the
        // splitter and the TestNode is second. Both checks can therefore follow firstRead.
        EXPECT_EQ(dynamic_cast<DockSplitter*>(root->first()) != nullptr, c.firstRead) << c.what;
        EXPECT_EQ(root->second() != nullptr, c.firstRead) << c.what;
    }
}

TEST(WorkspaceLayout, AbsentFieldsKeepTheirValuesAndWindowsNeedTheInstalledFunction)
{
    // The checks below show 33 as the minimum and 44 as the best size. Neither is named in the
    // text, so both have to survive the read.
    auto node = dummyNode(33, 44);
    node->sizeInfo.horz.frac1 = 0.5;
    LayoutReader reader("<layout><size priority=\"2\"><horz size=\"10\"/></size></layout>");
    node->serialize(reader.archive);
    EXPECT_EQ(node->sizeInfo.priority, 2);
    EXPECT_EQ(node->sizeInfo.horz.size, 10);
    EXPECT_EQ(node->sizeInfo.horz.min, 33) << "absent: unchanged";
    EXPECT_EQ(node->sizeInfo.horz.best, 44);
    EXPECT_EQ(node->sizeInfo.horz.frac1, 0) << "fractions read as 0 when absent";

    // A plain frame is used because a Workspace would bring along the window function that this
    // part has to do without.
    wxFrame frame(nullptr, wxID_ANY, L"w", wxPoint(250, 150), wxSize(100, 100));
    auto document = makeDockNode<DockDocument>(new docking_test::TestPanel(&frame));
    EXPECT_THROW(writeLayout([&](kelm::Archive& archive) { document->serialize(archive); }),
                 kelm::ArchiveException);
    LayoutReader windowReader("<layout><window class=\"TestPanel\"/></layout>");
    auto empty = makeDockNode<DockDocument>();
    empty->serialize(windowReader.archive);
    EXPECT_EQ(empty->documentWindow(), nullptr) << "no function installed: no window";
}

// Every number of a size record and a splitter is read within its range; beyond it (or NaN)
// it keeps the value it had, as an absent one does.
TEST(WorkspaceLayout, NumbersBeyondTheirRangeKeepTheirValues)
{
    auto node = dummyNode(33, 44);
    node->sizeInfo.horz.frac1 = 0.5;
    // Positions and lengths are accepted up to 1048576 either way: min and max lie one beyond on
    // each side and are refused, while the vert axis uses both ends and gets them. The axis
    // priority of 70000 is well inside that range and is refused too, so priorities have narrower
    // limits.
    LayoutReader reader("<layout><size priority=\"2147483647\"><horz position=\"-2147483648\" size=\"2147483647\" "
                        "min=\"1048577\" max=\"-1048577\" autohide=\"2147483647\" best=\"999999999\" frac1=\"1e300\" "
                        "frac2=\"nan\" priority=\"70000\"/><vert position=\"-1048576\" size=\"1048576\" min=\"-1\" "
                        "autohide=\"150\" frac1=\"0.25\"/></size></layout>");
    node->serialize(reader.archive);
    const DockAxisInfo defaults;
    EXPECT_EQ(node->sizeInfo.priority, 0);
    EXPECT_EQ(node->sizeInfo.horz.position, defaults.position);
    EXPECT_EQ(node->sizeInfo.horz.size, defaults.size);
    EXPECT_EQ(node->sizeInfo.horz.min, 33);
    EXPECT_EQ(node->sizeInfo.horz.max, defaults.max);
    EXPECT_EQ(node->sizeInfo.horz.autohide, defaults.autohide);
    EXPECT_EQ(node->sizeInfo.horz.best, 44);
    // The 0.5 set before the read is gone: a fraction beyond its range becomes 0, just as an
    // absent one does, and does not keep its earlier value.
    EXPECT_EQ(node->sizeInfo.horz.frac1, 0);
    EXPECT_EQ(node->sizeInfo.horz.frac2, 0);
    EXPECT_EQ(node->sizeInfo.horz.priority, 0);
    // The ends of the range are in it.
    EXPECT_EQ(node->sizeInfo.vert.position, -1048576);
    EXPECT_EQ(node->sizeInfo.vert.size, 1048576);
    EXPECT_EQ(node->sizeInfo.vert.min, -1);
    EXPECT_EQ(node->sizeInfo.vert.autohide, 150);
    EXPECT_EQ(node->sizeInfo.vert.frac1, 0.25);

    DockComponentFactory::instance().registerClass<FailingNode>(L"TestNode");
    // No exact proportion is asked for, only one from 0 to 1. Comparisons with NaN are false, so a
    // NaN that got through would fail both checks.
    for (const char* proportion : {"1.5", "-0.1", "nan", "inf"}) {
        Workspace w;
        LayoutReader splitter(std::string("<layout><component class=\"DockSplitter\" split=\"Horizontal\" proportion=\"") +
                              proportion + "\"><component class=\"TestNode\"/><component class=\"TestNode\"/>"
                              "</component></layout>");
        w.panel->setLayoutEnabled(false);
        w.panel->serialize(splitter.archive);
        auto* root = dynamic_cast<DockSplitter*>(w.panel->root());
        ASSERT_NE(root, nullptr) << proportion;
        EXPECT_GE(root->proportion(), 0) << proportion;
        EXPECT_LE(root->proportion(), 1) << proportion;
    }
}

// Every window below window, the sashes and documents included, has no negative size.
void expectNoNegativeSizes(wxWindow& window, const char* what)
{
    // The window passed in is not checked itself, only those below it. A window without children
    // ends the recursion.
    for (wxWindow* child : window.GetChildren()) {
        EXPECT_GE(child->GetSize().x, 0) << what;
        EXPECT_GE(child->GetSize().y, 0) << what;
        expectNoNegativeSizes(*child, what);
    }
}

TEST(WorkspaceLayout, OddFilesReadWithTheDefaultsAndNeverGiveNegativeSizes)
{
    DockComponentFactory::instance().registerClass<FailingNode>(L"TestNode");
    struct Case
    {
        const char* what;
        const char* splitter; // attributes and content of the root splitter
        std::size_t warnings;
        bool read;
    } cases[] = {
        {"no size element, no lengths", "", 0, true},
        {"misspelled lengths keep the defaults", " sise1=\"300\" Size2=\"700\"", 0, true},
        {"a third component is not read", " size1=\"3\" size2=\"4\"", 0, true},
        {"a repeated size element", "><size priority=\"0\"/><size priority=\"9\"/", 0, true},
        {"negative and huge lengths", " size1=\"-2147483648\" size2=\"2147483647\"", 0, true},
        {"a length that does not parse", " size1=\"wide\"", 1, false},
        {"a proportion that does not parse", " proportion=\"half\"", 1, false},
        {"a split that is not a name", " split=\"1\"", 0, true},
    };
    for (const Case& c : cases) {
        Workspace w;
        std::string attributes = c.splitter;
        std::string inner;
        // A case that starts with '>' holds content and not attributes. That sign is taken off the
        // front and one is added at the end, which closes the last size element; both size
        // elements then stand inside the splitter, ahead of its components.
        if (!attributes.empty() && attributes[0] == '>') {
            inner = attributes.substr(1) + ">";
            attributes.clear();
        }
        // Each case also gets these children, whatever its own oddity: negative and huge lengths
        // in the first two, and a third component for which the splitter has no slot.
        const std::string text =
            "<layout><component class=\"DockSplitter\"" + attributes + (inner.empty() ? ">" : ">" + inner) +
            "<component class=\"TestNode\"><size><horz size=\"-40\" min=\"-7\" best=\"999999999\"/></size></component>"
            "<component class=\"TestNode\"><size><horz size=\"2147483647\" min=\"2147483647\"/></size></component>"
            "<component class=\"TestNode\"/></component></layout>";
        LayoutReader reader(text);
        w.panel->setLayoutEnabled(false);
        w.panel->serialize(reader.archive);
        EXPECT_EQ(reader.warnings.size(), c.warnings) << c.what;
        auto* root = dynamic_cast<DockSplitter*>(w.panel->root());
        if (!c.read) {
            EXPECT_EQ(root, nullptr) << c.what << ": a failed node leaves the panel's slot as it was";
            // The fresh panel had no root, so after a failed read there is no tree left to lay
            // out.
            continue;
        }
        ASSERT_NE(root, nullptr) << c.what;
        EXPECT_NE(root->second(), nullptr) << c.what;
        EXPECT_GE(root->proportion(), 0) << c.what;
        EXPECT_LE(root->proportion(), 1) << c.what;
        // Layout was off during the read, so this run meets the odd lengths as they were taken in
        // and has to turn them into sizes that fit the panel.
        w.panel->setLayoutEnabled(true);
        w.panel->layout();
        expectNoNegativeSizes(*w.panel, c.what);
        EXPECT_GE(root->first()->sizeInfo.horz.size, 0) << c.what;
        EXPECT_GE(root->second()->sizeInfo.horz.size, 0) << c.what;
        // 600 is the panel's width. The two parts may leave some of it free but must not take more
        // between them.
        EXPECT_LE(root->first()->sizeInfo.horz.size + root->second()->sizeInfo.horz.size, 600) << c.what;
    }
}

TEST(WorkspaceLayout, AStackedSplitterTakesItsProportionFromTheLengthsRead)
{
    DockComponentFactory::instance().registerClass<FailingNode>(L"TestNode");
    Workspace w;
    // The lengths give 300 / (300 + 700) = 0.3 while the attribute says 0.9, so the result shows
    // which of the two the splitter went by.
    LayoutReader reader("<layout><component class=\"DockSplitter\" split=\"Vertical\" proportion=\"0.9\" "
                        "size1=\"300\" size2=\"700\"><component class=\"TestNode\"/><component class=\"TestNode\"/>"
                        "</component></layout>");
    w.panel->setLayoutEnabled(false);
    w.panel->serialize(reader.archive);
    auto* root = dynamic_cast<DockSplitter*>(w.panel->root());
    ASSERT_NE(root, nullptr);
    EXPECT_DOUBLE_EQ(root->proportion(), 0.3) << "from the lengths, not the proportion read";
    w.panel->setLayoutEnabled(true);
    w.panel->layout();
    // 0.3 * 396 is 118.8, and the cast drops the fraction, so the layout has to arrive at 118 and
    // not round up to 119.
    EXPECT_EQ(root->first()->sizeInfo.vert.size, static_cast<int>(0.3 * (400 - 4)));
}

// A layout read and written again writes the same once more: the proportion written is that
// of the lengths written, also when the lengths read did not fill the splitter's room.
TEST(WorkspaceLayout, WhatAReadLayoutWritesReadsBackTheSame)
{
    DockComponentFactory::instance().registerClass<FailingNode>(L"TestNode");
    // The lengths and proportions agree in some cases and clash in others. 149 and 447 fill 596
    // pixels at exactly 0.25, 301 and 899 add up to 1200 and are too long for a room of 600, and 7
    // and 3 amount to 0.7 beside a stated 0.999.
    struct Case
    {
        const char* what;
        const char* attributes; // of the root splitter
        const char* second;     // its second component
        bool room = true;       // the splitter 600 wide, else of no size
    } cases[] = {
        {"lengths filling the room", " proportion=\"0.25\" size1=\"149\" size2=\"447\"",
         "<component class=\"TestNode\"/>"},
        {"lengths saved at another size", " proportion=\"0.3\" size1=\"301\" size2=\"899\"",
         "<component class=\"TestNode\"/>"},
        {"a second part that does not read", " proportion=\"0.25\" size1=\"150\" size2=\"446\"",
         "<component class=\"Nonsense\"/>"},
        {"no lengths", " proportion=\"0.7\" size1=\"0\" size2=\"0\"", "<component class=\"TestNode\"/>"},
        {"a proportion beyond the lengths", " proportion=\"0.999\" size1=\"7\" size2=\"3\"",
         "<component class=\"TestNode\"/>"},
        {"no room", " proportion=\"0.25\" size1=\"150\" size2=\"446\"", "<component class=\"TestNode\"/>",
         false},
        {"no room and a second part that does not read", " proportion=\"0.25\" size1=\"150\" size2=\"446\"",
         "<component class=\"Nonsense\"/>", false},
    };
    // Each call uses a workspace of its own, so nothing but the text carries over from one pass to
    // the next. An unknown class gives no warning, so the check on warnings also holds for the
    // cases with such a second component.
    const auto readAndWrite = [](const std::string& text) {
        Workspace w;
        LayoutReader reader(text);
        // With layout off the panel's size does not come into play, and the splitter's room is
        // what the size element in the text says.
        w.panel->setLayoutEnabled(false);
        w.panel->serialize(reader.archive);
        EXPECT_TRUE(reader.warnings.empty()) << text;
        return writeLayout([&](kelm::Archive& archive) { w.panel->serialize(archive); });
    };
    for (const Case& c : cases) {
        const std::string text = std::string("<layout><component class=\"DockSplitter\" split=\"Horizontal\"") +
                                 c.attributes + ">" +
                                 (c.room ? "<size><horz size=\"600\"/><vert size=\"400\"/></size>" : "") +
                                 "<component class=\"TestNode\"/>" + c.second + "</component></layout>";
        // The first pass turns the hand-written text into the form the library writes, which may
        // differ from it. From then on nothing may change, so the second pass is compared with the
        // first and not with text.
        const std::string first = readAndWrite(text);
        EXPECT_EQ(readAndWrite(first), first) << c.what;
    }
}

TEST(WorkspaceLayout, PanelEntriesReadNothingAndTheListIsWrittenEmpty)
{
    DockComponentFactory::instance().registerClass<FailingNode>(L"TestNode");
    Workspace w;
    // The last entry is set to throw, which would leave a warning if it were read as a child node
    // is. That no warning appears shows that reading stopped before it.
    LayoutReader reader("<layout><component class=\"TestNode\"/><panels>"
                        "<component class=\"TestNode\"/><component class=\"DockSplitter\"/>"
                        "<component class=\"DockPanel\"/><component class=\"TestNode\" fail=\"1\"/></panels></layout>");
    w.panel->serialize(reader.archive);
    EXPECT_TRUE(reader.warnings.empty()) << "reading stops at the first entry that makes nothing";
    EXPECT_TRUE(w.panel->secondaryPanels().empty());
    EXPECT_NE(dynamic_cast<FailingNode*>(w.panel->root()), nullptr);
    const std::string text = writeLayout([&](kelm::Archive& archive) { w.panel->serialize(archive); });
    EXPECT_NE(text.find("<panels/>"), std::string::npos) << text;
}

// The factory registers this library's kinds on its first use, whatever that use is: here,
// in a process of its own, reading a layout comes first.
TEST(DockComponentFactoryDeathTest, AReadAsTheFirstUseFindsTheLibrarysKinds)
{
    // The threadsafe style starts the test program afresh and runs only this test in it, so the
    // factory has not been used there. The fast style would fork the current process, in which
    // earlier tests may already have used it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A check that fails in the child process is not counted in the parent, so the outcome travels
    // as the exit code: 0 if both kinds were found, 3 if not. The statement has to end the process
    // itself, as returning from it counts as a failure.
    EXPECT_EXIT(
        {
            auto splitter = makeDockNode<DockSplitter>();
            LayoutReader reader("<layout><component class=\"dockdocument\"/><component class=\"DOCKSPLITTER\"/>"
                                "</layout>");
            splitter->serialize(reader.archive);
            const bool found = dynamic_cast<DockDocument*>(splitter->first()) != nullptr
                               && dynamic_cast<DockSplitter*>(splitter->second()) != nullptr;
            std::exit(found ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}
