// The docked properties panel in a frame on the display: which panel it shows as the focus moves,
// and its one instance as saved layouts reach it.
#include "tab/screens_propertiespanel.h"

#include "support/actions_testresources.h"

#include "panel/mainframe_panelframe.h"
#include "panel/mainframe_singlepanel.h"

#include "document/setup_windowregistry.h"

#include "gui/app/kelm_gui_wx_frame.h"
#include "gui/properties/kelm_gui_wx_propertygrid.h"
#include "model/kelm_modelselection.h"
#include "model/kelm_propertycategory.h"
#include "model/kelm_propertymodel.h"
#include "model/kelm_valuepolicies.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <wx/app.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Holds the one PropertiesPanel and two plain panels in a frame, and replaces the hook that names
// the focused panel with one that answers m_focused. A test sets m_focused and then calls
// onFocusChanged or onUpdate, so it decides what the properties panel finds without moving the
// real focus. The hook refers to the fixture, so the former hooks are put back before anything is
// taken down.
class PropertiesPanelTest : public ::testing::Test
{
protected:
    PropertiesPanelTest()
    {
        actions_test::loadShippedHelp();
        m_frame = std::make_unique<kelm::gui::wx::Frame>(nullptr, L"props", wxSize(600, 400), wxDEFAULT_FRAME_STYLE);
        m_frame->Show();
        m_panel = PropertiesPanel::instance(m_frame.get());
        m_first = new AppPanel(m_frame.get());
        m_second = new AppPanel(m_frame.get());
        // Starts from the hooks in force and changes one of them, so the others keep working. The
        // set that was replaced comes back from the setter and is kept for the destructor.
        PanelFrameHooks hooks = panelFrameHooks();
        hooks.focusedPanel = [this] { return m_focused; };
        m_previousHooks = setPanelFrameHooks(hooks);
        testsupport::runPendingEvents();
    }
    ~PropertiesPanelTest() override
    {
        setPanelFrameHooks(m_previousHooks);
        m_frame.reset();
        testsupport::runPendingEvents();
    }

    std::unique_ptr<kelm::gui::wx::Frame> m_frame;
    PropertiesPanel* m_panel = nullptr;
    AppPanel* m_first = nullptr;
    AppPanel* m_second = nullptr;
    AppPanel* m_focused = nullptr;
    PanelFrameHooks m_previousHooks;
};

TEST_F(PropertiesPanelTest, ItShowsTheFocusedPanelOnceABurstOfFocusChangesEnds)
{
    // Focus inside the panel itself changes nothing.
    m_focused = m_first;
    // m_focused already names a panel here, so an update would have something to show; none is
    // posted for the panel's own grid, nor for a null window.
    m_panel->onFocusChanged(m_panel->gridPanel().grid());
    EXPECT_FALSE(m_panel->updatePending());
    m_panel->onFocusChanged(nullptr);
    EXPECT_FALSE(m_panel->updatePending());

    // Several changes post one update, which shows the frame's focused panel then.
    m_panel->onFocusChanged(m_first);
    m_panel->onFocusChanged(m_second);
    EXPECT_TRUE(m_panel->updatePending());
    // Changed only after both announcements. The update reads the hook when it runs, so it finds
    // m_second although m_focused was m_first while the changes came in.
    m_focused = m_second;
    testsupport::runPendingEvents();
    EXPECT_FALSE(m_panel->updatePending());
    EXPECT_EQ(m_panel->source(), m_second);
    ASSERT_NE(m_panel->model(), nullptr);
    EXPECT_NE(m_panel->model()->findProperty(L"title"), nullptr);

    // The panel itself as the focused panel is never shown.
    m_focused = m_panel;
    // With itself as the focused panel it keeps the source it had, so m_second stays shown.
    m_panel->onUpdate();
    EXPECT_EQ(m_panel->source(), m_second);
}

TEST_F(PropertiesPanelTest, TheSameSourceKeepsTheGridsSelectionAndAClosedSourceLeavesItEmpty)
{
    m_focused = m_first;
    m_panel->onUpdate();
    ASSERT_EQ(m_panel->source(), m_first);
    kelm::gui::wx::PropertyGrid& grid = *m_panel->gridPanel().grid();
    ASSERT_GT(grid.model()->rowCount(), 0);
    const kelm::ModelIndex first = grid.model()->index(0, 0, kelm::ModelIndex::invalid());
    grid.setSelection(kelm::ModelSelection(first));
    ASSERT_FALSE(grid.selection().isEmpty());
    const kelm::ModelSelection before = grid.selection();
    // The new title changes the source, yet showing the same source again must bring the selection
    // back.
    m_first->setTitle(L"Renamed");
    m_panel->showPropertiesOf(m_first);
    // Size and row are compared instead of the indexes themselves, which belong to the list as it
    // was before it was shown again.
    EXPECT_EQ(grid.selection().size(), before.size());
    EXPECT_EQ(grid.selection().at(0).row(), before.at(0).row());

    // Another source starts unselected.
    m_panel->showPropertiesOf(m_second);
    EXPECT_TRUE(grid.selection().isEmpty());

    m_focused = m_first;
    m_panel->onUpdate();
    ASSERT_EQ(m_panel->source(), m_first);
    m_first->Destroy();
    // Both pointers are cleared before events run, so the hook cannot hand the deleted panel to an
    // update.
    m_first = nullptr;
    m_focused = nullptr;
    testsupport::runPendingEvents();
    EXPECT_EQ(m_panel->source(), nullptr);
    EXPECT_EQ(m_panel->model(), nullptr);
}

// A panel whose properties fill many rows: the grid of a small panel scrolls.
class LongListPanel final : public AppPanel
{
public:
    using AppPanel::AppPanel;

    void addProperties(kelm::PropertyModel& model) override
    {
        // Makes 12 categories of 4 rows, 48 properties from "group0.0" to "group11.3". All are
        // bound to the panel's title; only their names must differ, as findProperty looks them up
        // by name.
        for (int group = 0; group < 12; ++group) {
            const kelm::String name = kelm::String(L"group") + kelm::String::number(group);
            kelm::PropertyCategory* category = model.category(name, name);
            for (int row = 0; row < 4; ++row)
                model.addBoundProperty(name + L"." + kelm::String::number(row), kelm::String(L"Title"), kelm::String(),
                                       static_cast<AppPanel*>(this), &AppPanel::title, &AppPanel::setTitle,
                                       kelm::StringPropertyPolicy(), category);
        }
    }
};

TEST_F(PropertiesPanelTest, TheSameSourceShownAgainKeepsTheGridsScrollPosition)
{
    auto* const source = new LongListPanel(m_frame.get());
    m_panel->SetSize(wxSize(300, 160));
    m_panel->Layout();
    m_focused = source;
    m_panel->onUpdate();
    ASSERT_EQ(m_panel->source(), source);
    kelm::gui::wx::PropertyGrid& grid = *m_panel->gridPanel().grid();
    // The rows are laid out first, because a window scrolls only as far as its known contents
    // reach.
    grid.relayout();
    grid.Scroll(0, 10);
    const wxPoint scrolled = grid.GetViewStart();
    ASSERT_GT(scrolled.y, 0) << "the list is longer than the grid";
    const kelm::ModelIndex row = grid.model()->index(2, 0, kelm::ModelIndex::invalid());
    grid.setSelection(kelm::ModelSelection(row));
    testsupport::saveScreenshot(m_panel, "propertiespanel-scrolled");

    // A change of the source rebuilds its list: the same place and row again.
    source->setTitle(L"Changed");
    m_panel->showPropertiesOf(source);
    EXPECT_NE(m_panel->model()->findProperty(L"group0.0"), nullptr);
    EXPECT_EQ(grid.GetViewStart(), scrolled);
    ASSERT_EQ(grid.selection().size(), 1U);
    EXPECT_EQ(grid.selection().at(0).row(), 2);

    // Another source starts at its top; back to the first, nothing is remembered from before.
    m_panel->showPropertiesOf(m_second);
    EXPECT_EQ(grid.GetViewStart().y, 0);
    m_panel->showPropertiesOf(source);
    // Place and row are kept only while the source stays the same. Showing m_second in between
    // dropped them, so the first source starts at its top again.
    EXPECT_EQ(grid.GetViewStart().y, 0);
}

TEST_F(PropertiesPanelTest, TheRegistryGivesTheOnePanelUnderTheLatestParent)
{
    registerSinglePanelForLayouts<PropertiesPanel>();
    auto& registry = windowRegistry<wxWindow, wxWindow*>();
    wxWindow* const top = wxTheApp->GetTopWindow();
    kelm::gui::wx::Frame other(nullptr, L"other", wxSize(300, 300), wxDEFAULT_FRAME_STYLE);
    // The registry's create is given no parent; the panel lands under whichever window is the
    // application's top window at that moment.
    wxTheApp->SetTopWindow(m_frame.get());
    wxWindow* const made = registry.create(L"PropertiesPanel", 0);
    EXPECT_EQ(made, m_panel);
    EXPECT_EQ(made->GetParent(), m_frame.get());
    wxTheApp->SetTopWindow(&other);
    EXPECT_EQ(registry.create(L"PropertiesPanel", 0), m_panel);
    // The same instance is moved to the new parent, not made a second time.
    EXPECT_EQ(m_panel->GetParent(), &other);
    // An unknown class makes nothing.
    EXPECT_EQ(registry.create(L"NoSuchPanel", 0), nullptr);
    // `other` is a local frame and deletes its children when the test ends, so the panel goes back
    // to the fixture's frame first. The application's top window is then restored as well.
    m_panel->Reparent(m_frame.get());
    wxTheApp->SetTopWindow(top);
}

} // namespace
