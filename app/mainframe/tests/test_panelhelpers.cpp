// The look-ups the frame's commands share: the docked window around a window, found up the
// parents across dock panels, and a setup item's channel name through either kind of adaptor.
#include "panel/mainframe_panelhelpers.h"

#include "support/mainframe_panelsupport.h"

#include "model/setup_setupmodel.h"

#include "storage_ids.h"
#include "storage_undoproxy.h"

#include <gtest/gtest.h>

#include <wx/panel.h>

#include <obsidia5/obsidia5.h>

#include <memory>

using paneltest::DockFrame;

TEST(DockedWindowOf, FindsTheDockedWindowUpTheParents)
{
    DockFrame first;
    DockFrame second;
    auto* panel = new wxPanel(first.dockPanel);
    auto* inner = new wxPanel(panel);
    auto* deeper = new wxPanel(inner);
    auto* other = new wxPanel(second.dockPanel);
    auto firstDocked = first.dock(panel, L"first");
    auto secondDocked = second.dock(other, L"second");
    auto* undocked = new wxPanel(second.frame);

    const struct
    {
        const char* what;
        wxWindow* window;
        docking::DockedWindow* expected;
    } cases[] = {
        {"the docked window itself", panel, firstDocked.get()},
        {"a child", inner, firstDocked.get()},
        {"a grandchild", deeper, firstDocked.get()},
        {"in the second dock panel", other, secondDocked.get()},
        {"a window outside every docked window", undocked, nullptr},
        {"the dock panel", first.dockPanel, nullptr},
        {"the frame", first.frame, nullptr},
        {"no window", nullptr, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(dockedWindowOf(c.window), c.expected) << c.what;

    // Closed out of its docked window, a window is found in none.
    firstDocked->closeWindowOf(panel);
    EXPECT_EQ(dockedWindowOf(deeper), nullptr);
}

TEST(ChannelNameOf, TheNameOfEitherKindOfItem)
{
    auto storage = std::make_unique<ObsidiaUndoProxy>();
    const OB5_Item root = OB5_getRoot(storage->session().handle());
    ASSERT_EQ(OB5_appendItems(root, TID_GAUGE, 2), OB5_OK);
    const OB5_Item named = OB5_getItem(root, TID_GAUGE, 0);
    ASSERT_EQ(OB5_setUtf8(named, VID_NAME, "Oil Temp \xc2\xb0" "C"), OB5_OK);
    const OB5_Item unnamed = OB5_getItem(root, TID_GAUGE, 1);
    SetupModel model(std::move(storage));

    const struct
    {
        const char* what;
        SetupItemAdaptor item;
        const wchar_t* expected;
    } cases[] = {
        {"a bare stored item", SetupItemAdaptor(named), L"Oil Temp \u00b0C"},
        {"a bare item without a name", SetupItemAdaptor(unnamed), L""},
        {"an empty adaptor", SetupItemAdaptor(), L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(channelNameOf(c.item), c.expected) << c.what;

    // Through the model's node: the write is the setup's own, the name the same.
    kelm::RCPtr<SetupItemImpl> node = model.rootItem()->implChildAt(TID_GAUGE, 1);
    ASSERT_TRUE(node);
    ASSERT_TRUE(node->setString(VID_NAME, L"RPM"));
    EXPECT_EQ(channelNameOf(SetupItemAdaptor(node)), L"RPM");
    EXPECT_EQ(channelNameOf(SetupItemAdaptor(unnamed)), L"RPM");
}
