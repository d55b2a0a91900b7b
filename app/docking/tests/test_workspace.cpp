#include "tree/docking_componentfactory.h"
#include "tree/docking_document.h"
#include "tree/docking_splitter.h"

#include "docking_testsupport.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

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
    void serialize(kelm::Archive& archive) override
    {
        serializeBase(archive);
        int fail = 0;
        archive.serializeAttribute(L"fail", fail);
        if (archive.isLoading() && fail != 0)
            throw kelm::ArchiveException(L"broken node");
    }
};

struct Workspace
{
    Workspace() : frame(new wxFrame(nullptr, wxID_ANY, L"ws", wxPoint(250, 150), wxSize(700, 500)))
    {
        panel = new TestMainPanel(frame);
        panel->SetSize(0, 0, 600, 400);
    }
    ~Workspace() { frame->Destroy(); }

    docking_test::WindowArchiveScope windows;
    wxFrame* frame;
    TestMainPanel* panel;
};

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}

} // namespace

TEST(WorkspaceLayout, ATreeWritesAndReadsBackWithStatesRecordsAndProportions)
{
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
    n1->sizeInfo.horz.frac1 = 0.125;
    n1->sizeInfo.vert.frac2 = 0.75;
    n1->sizeInfo.horz.best = 120;
    n2->setState(Floating);
    n2->hide();
    inner->setChild(n1);
    top->insert(inner, DockRight);
    inner->insert(n2, DockBottom);
    top->setSizes(150, 446);

    const std::string text = writeLayout([&](kelm::Archive& archive) { w.panel->serialize(archive); });
    EXPECT_NE(text.find("state=\"Hidden\" unhidden=\"Floating\""), std::string::npos) << text;
    EXPECT_NE(text.find("<panels"), std::string::npos) << "always written, empty: " << text;
    EXPECT_EQ(text.find("state=\"Docked\""), std::string::npos) << "Docked is never written";

    Workspace again;
    LayoutReader reader(text);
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

    const std::string back = writeLayout([&](kelm::Archive& archive) { again.panel->serialize(archive); });
    EXPECT_EQ(back, replaced(text, "state=\"Hidden\"", "state=\"Floating\""))
        << "the same tree, the shown node now floating";
}

TEST(WorkspaceLayout, OddClassesAndBrokenNodesLeaveSlotsEmptyAndTheRestLoads)
{
    DockComponentFactory::instance().registerClass<FailingNode>(L"TestNode");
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
        if (c.warnings > 0)
            EXPECT_TRUE(reader.warnings[0].StartsWith(L"Failed to read component: ")) << reader.warnings[0];
        // The second child always loads; without a first it moves into the first slot.
        ASSERT_NE(root->first(), nullptr) << c.what;
        EXPECT_EQ(dynamic_cast<DockSplitter*>(root->first()) != nullptr, c.firstRead) << c.what;
        EXPECT_EQ(root->second() != nullptr, c.firstRead) << c.what;
    }
}

TEST(WorkspaceLayout, AbsentFieldsKeepTheirValuesAndWindowsNeedTheInstalledFunction)
{
    auto node = dummyNode(33, 44);
    node->sizeInfo.horz.frac1 = 0.5;
    LayoutReader reader("<layout><size priority=\"2\"><horz size=\"10\"/></size></layout>");
    node->serialize(reader.archive);
    EXPECT_EQ(node->sizeInfo.priority, 2);
    EXPECT_EQ(node->sizeInfo.horz.size, 10);
    EXPECT_EQ(node->sizeInfo.horz.min, 33) << "absent: unchanged";
    EXPECT_EQ(node->sizeInfo.horz.best, 44);
    EXPECT_EQ(node->sizeInfo.horz.frac1, 0) << "fractions read as 0 when absent";

    wxFrame frame(nullptr, wxID_ANY, L"w", wxPoint(250, 150), wxSize(100, 100));
    auto document = makeDockNode<DockDocument>(new docking_test::TestPanel(&frame));
    EXPECT_THROW(writeLayout([&](kelm::Archive& archive) { document->serialize(archive); }),
                 kelm::ArchiveException);
    LayoutReader windowReader("<layout><window class=\"TestPanel\"/></layout>");
    auto empty = makeDockNode<DockDocument>();
    empty->serialize(windowReader.archive);
    EXPECT_EQ(empty->documentWindow(), nullptr) << "no function installed: no window";
}
