/*
 * Covers what docking tree nodes share, size clamping and the state machine, and the factory that
 * creates nodes by class name and writes them to an archive. Most cases run on a dummy node of a
 * kind the factory does not know. That node also stands in for an unregistered kind when class
 * names and layout text are checked.
 */
#include "tree/docking_componentfactory.h"
#include "tree/docking_document.h"
#include "tree/docking_splitter.h"

#include "docking_testsupport.h"

#include <gtest/gtest.h>

using namespace docking;
using docking_test::dummyNode;

TEST(DockComponent, ClampSizeRaisesSmallMinimumsAndIgnoresTinyMaximums)
{
    auto node = dummyNode();
    EXPECT_EQ(node->clampSize(wxRect(5, 6, 1, 1)), wxRect(5, 6, 2, 2)) << "min 0 counts as 2, position kept";
    node->sizeInfo.horz.max = 2;
    node->sizeInfo.vert.max = 100;
    EXPECT_EQ(node->clampSize(wxRect(0, 0, 9000, 9000)), wxRect(0, 0, 9000, 100)) << "max 2 is no maximum";
    // Width -10 is below the minimum of -30 raised to 2, so 2 comes back; the useless maximum of 2
    // still plays no part.
    node->sizeInfo.horz.min = -30;
    EXPECT_EQ(node->clampSize(wxRect(0, 0, -10, -10)).GetWidth(), 2) << "never a negative size";
}

TEST(DockComponent, StateMachineRemembersWhereAHiddenNodeGoesBack)
{
    // A new node starts out Docked. Each path is fed to setState in order; unhidden is where
    // show(true) would return to. In the last row Floating was entered once, so the remembered
    // state is still the Docked it left.
    struct Case
    {
        const char* what;
        std::vector<DockState> path;
        DockState unhidden, last;
    } cases[] = {
        {"from AutoHide remembers Docked", {AutoHide, Hidden}, Docked, Hidden},
        {"from Dragging keeps the earlier", {Floating, Dragging, Hidden}, Floating, Hidden},
        {"from Floating", {Floating, Hidden}, Floating, Hidden},
        {"a drag leaves last at the state before it", {Floating, Dragging}, Floating, Floating},
        {"the same state twice changes nothing", {Floating, Floating}, Docked, Floating},
    };
    for (const Case& c : cases) {
        auto node = dummyNode();
        for (DockState state : c.path)
            node->setState(state);
        EXPECT_EQ(node->unhiddenState(), c.unhidden) << c.what;
        EXPECT_EQ(node->lastState(), c.last) << c.what;
    }

    auto node = dummyNode();
    node->setState(Floating);
    node->hide();
    EXPECT_EQ(node->state(), Hidden);
    EXPECT_FALSE(node->shown);
    node->show(true);
    EXPECT_EQ(node->state(), Floating) << "shown again where it was";
    EXPECT_TRUE(node->shown);
}

TEST(DockComponentFactory, FindsEverySpellingAndNamesOnlyRegisteredKinds)
{
    DockComponentFactory& factory = DockComponentFactory::instance();
    for (const wchar_t* name : {L"DockSplitter", L"docksplitter", L"DOCKSPLITTER", L"dockSPLITTER"})
        EXPECT_NE(dynamic_cast<DockSplitter*>(factory.create(name).get()), nullptr) << name;
    for (const wchar_t* name : {L"DockDocument", L"dockdocument", L"DOCKDOCUMENT"})
        EXPECT_NE(dynamic_cast<DockDocument*>(factory.create(name).get()), nullptr) << name;
    for (const wchar_t* name : {L"DockPanel", L"Nonsense", L""})
        EXPECT_FALSE(factory.create(name)) << name;

    EXPECT_EQ(factory.className(*makeDockNode<DockSplitter>()), L"DockSplitter");
    EXPECT_EQ(factory.className(*dummyNode()), L"") << "an unregistered kind has no name";
    // Both temporary pointers live until the comparison ends, so the second node cannot reuse the
    // first one's address.
    EXPECT_NE(factory.create(L"DockSplitter").get(), factory.create(L"DockSplitter").get()) << "a new node each time";
}

TEST(DockComponentFactory, AnUnregisteredKindIsWrittenWithEmptyClassAndItsContent)
{
    auto node = dummyNode(0, 77);
    // The node plays both roles here: serializeChild is called on it, and it is also the child
    // held in the slot.
    DockComponentPtr slot(node.get());
    const std::string text = docking_test::writeLayout([&](kelm::Archive& archive) {
        node->serializeChild(archive, slot, nullptr, nullptr);
    });
    EXPECT_NE(text.find("<component class=\"\">"), std::string::npos) << text;
    EXPECT_NE(text.find("best=\"77\""), std::string::npos) << text;
}
