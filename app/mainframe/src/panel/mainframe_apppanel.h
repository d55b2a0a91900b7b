// AppPanel: the base of every main tab and docked panel. It follows the current setup through
// the main frame's setupChanged, carries a title shown as its docked window's caption, stores
// its properties in the workspace layout, and offers the frame the edit and screen command
// hooks with their queries, which a panel may forward to another panel, its delegate.
#pragma once

#include "registry/actions_hooks.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_signal.h"
#include "gui/app/kelm_gui_wx_panel.h"

#include <cstdint>
#include <functional>
#include <memory>

class Setup;
class SetupItem;
class wxContextMenuEvent;
class wxDC;
class wxMenu;
class wxPageSetupDialogData;

namespace kelm {
class Archive;
class PropertyModel;
}
namespace kelm::gui::wx {
class MenuPopup;
class SettingsChangedEvent;
}
namespace docking {
class DockedWindow;
class DockedWindowInfo;
class NotifyDockedWindowEvent;
}

class AppPanel : public kelm::gui::wx::Panel, public actions::AppPanelHooks
{
public:
    // The window arguments go to the toolkit panel unchanged. The panel follows the main
    // frame's setupChanged from here on, when a frame has installed its hooks.
    AppPanel(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& position = wxDefaultPosition,
             const wxSize& size = wxDefaultSize, long style = kelm::gui::wx::Panel::DefaultStyle,
             const wxString& name = wxPanelNameStr);
    // Emits closing with the panel.
    ~AppPanel() override;

    kelm::Signal<AppPanel*> closing;
    // Emitted by setTitle when the stored title changes, with the new title.
    kelm::Signal<kelm::String> titleChanged;

    // The stored title; an empty one is first taken from the docked window's caption.
    kelm::String title() const;
    // Stores the title and gives it to the docked window's caption.
    void setTitle(const kelm::String& title);

    AppPanel* delegate() const noexcept { return m_delegate; }
    void setDelegate(AppPanel* delegate) noexcept { m_delegate = delegate; }
    const std::shared_ptr<Setup>& setup() const noexcept { return m_setup; }

    // A negative width gives the toolkit's own best size back.
    void setBestSize(const wxSize& size) noexcept { m_bestSize = size; }

    // "Appearance" with the "title" property.
    virtual void addProperties(kelm::PropertyModel& model);
    virtual void setSetup(std::shared_ptr<Setup> setup);
    // Loading takes the setup from the top of the workspace setup stack first.
    virtual void serialize(kelm::Archive& archive);
    // The element "properties" over the model addProperties fills; nothing when it adds
    // nothing, and on loading nothing when the element is absent.
    void serializeProperties(kelm::Archive& archive);

    // Edit commands: plain forwarding to the delegate, Delete guarded.
    void selectAll() override;
    void selectNone() override;
    void cut() override;
    void copy() override;
    void paste() override;
    bool deleteSelection() override;
    void group() override;
    void ungroup() override;
    void raise() override;
    void lower() override;
    void raiseToTop() override;
    void lowerToBottom() override;
    void selectPrevious() override;
    void selectNext() override;
    // Screen commands: the delegate, else the nearest ancestor panel (guarded).
    void clearScreen() override;
    void moveScreen() override;
    void duplicateScreen() override;
    void importScreen() override;
    void exportScreen() override;
    void selectScreen() override;
    void enableScreen() override;

    // Edit queries: the delegate's answer (guarded), false without one.
    virtual bool canCut();
    virtual bool canCopy();
    virtual bool canPaste();
    virtual bool canDelete();
    virtual bool canSelectAll();
    virtual bool canSelectNone();
    virtual bool canGroup();
    virtual bool canUngroup();
    virtual bool canRaise();
    virtual bool canLower();
    virtual bool canRaiseToTop();
    virtual bool canLowerToBottom();
    // One answer for Select Previous and Select Next.
    virtual bool canSelectPreviousNext();
    // Screen queries: the nearest ancestor panel's answer (guarded), false without one.
    virtual bool canClearScreen();
    virtual bool canMoveScreen();
    virtual bool canDuplicateScreen();
    virtual bool canImportScreen();
    virtual bool canExportScreen();
    virtual bool canEnableScreen();

    // Repaints the panel.
    virtual void onSettingsChanged(kelm::gui::wx::SettingsChangedEvent& event);
    // Nothing: the docked window's record has no place for the panel's numbers.
    virtual void fillDockedWindowInfo(docking::DockedWindow* window, docking::DockedWindowInfo& info);
    // False: the panel does not hold the item.
    virtual bool showSetupItem(const kelm::RCPtr<SetupItem>& item);
    virtual void populateContextMenu(wxMenu& menu, int flags, void* data);
    // Focuses the panel unless it is the frame's focused panel, updates the frame's action
    // states, and shows the menu populateContextMenu fills.
    virtual void onContextMenu(wxContextMenuEvent& event);
    // The panel's picture fitted into the page's printable area (nothing drawn when the
    // margins leave no room); true.
    virtual bool printPage(wxDC& dc, const wxPageSetupDialogData& pageSetup);
    virtual void configure();
    // configure; true.
    virtual bool configureAction();
    // Asks for a new title and stores it trimmed (unless the panel was destroyed while the
    // prompt was up); true.
    virtual bool renameTitle();
    // The picture of the docked window around the panel (else the panel's) on the clipboard;
    // true.
    virtual bool copyScreenshot();
    virtual bool copySensor();
    virtual bool pasteSensor();
    virtual kelm::String currentPageName();
    virtual bool selectPage(const kelm::String& name);

    // The tab context actions of the registry reach the hooks above.
    bool configureAction(bool checked, kelm::gui::wx::ActionEventArgs& args) override;
    bool renameTitle(bool checked, kelm::gui::wx::ActionEventArgs& args) override;
    bool copyScreenshot(bool checked, kelm::gui::wx::ActionEventArgs& args) override;
    bool copySensor(bool checked, kelm::gui::wx::ActionEventArgs& args) override;
    bool pasteSensor(bool checked, kelm::gui::wx::ActionEventArgs& args) override;

    bool AcceptsFocus() const override { return true; }

protected:
    wxSize DoGetBestSize() const override;
    // Gives a stored title to the docked window's caption, then fillDockedWindowInfo.
    void onNotifyDockedWindow(docking::NotifyDockedWindowEvent& event);

    std::int32_t m_dockedWindowNumbers[2] = {0, 0};

private:
    // Hands a guarded call to target: nothing (false) while this panel forwards already or
    // without a target; the guard is cleared on every way out.
    template <class Result>
    Result forwardGuarded(AppPanel* target, Result (AppPanel::*hook)());
    // The delegate, else the nearest ancestor panel.
    AppPanel* screenTarget() const;

    wxSize m_bestSize{200, 200};
    mutable kelm::String m_title;
    std::shared_ptr<Setup> m_setup;
    AppPanel* m_delegate = nullptr;
    bool m_forwarding = false;
};

// The window itself or its nearest ancestor that is an AppPanel; null when none.
AppPanel* nearestAppPanel(wxWindow* window);

// The scale that fits a bitmap into the printable area: by width, unless the height then
// exceeds it. 0 for a bitmap without pixels or a printable area without room.
double printScale(int bitmapWidth, int bitmapHeight, int printableWidth, int printableHeight);

// The part of a page of deviceSize pixels inside the margins (millimetres, like the paper
// size), each side truncated to whole pixels and never below 0; the whole page along a side
// of no paper length.
wxSize printableArea(const wxSize& deviceSize, const wxPoint& marginTopLeft, const wxPoint& marginBottomRight,
                     const wxSize& paperSize);

// Shows a panel's context menu and returns once it is dismissed. The default pops it up at
// the mouse position; tests put in one that looks at the menu or picks an item.
using PanelMenuPresenter = std::function<void(wxWindow& owner, kelm::gui::wx::MenuPopup& menu)>;
// An empty one puts back the default. Returns the presenter installed before.
PanelMenuPresenter setPanelMenuPresenter(PanelMenuPresenter presenter);
