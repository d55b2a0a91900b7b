#include "panel/mainframe_apppanel.h"

#include "panel/mainframe_panelframe.h"
#include "panel/mainframe_panelhelpers.h"
#include "panel/mainframe_workspacesetupstack.h"

#include "docked/docking_dockedwindow.h"
#include "docked/docking_dockedwindowpanel.h"
#include "windows/docking_events.h"
#include "windows/docking_windowinfo.h"

#include "base/kelm_stringarg.h"
#include "data/kelm_archive.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/messages/kelm_gui_wx_customdialog.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"
#include "gui/app/kelm_gui_wx_settingsevent.h"
#include "gui/paint/kelm_gui_wx_snapshot.h"
#include "model/kelm_propertycategory.h"
#include "model/kelm_propertymodel.h"
#include "model/kelm_valuepolicies.h"

#include <wx/bitmap.h>
#include <wx/cmndata.h>
#include <wx/dc.h>
#include <wx/weakref.h>

#include <algorithm>
#include <utility>

namespace {

// Sets the flag for its scope; exceptions clear it too.
class ForwardingScope
{
public:
    explicit ForwardingScope(bool& flag) noexcept : m_flag(flag) { m_flag = true; }
    ~ForwardingScope() { m_flag = false; }
    ForwardingScope(const ForwardingScope&) = delete;
    ForwardingScope& operator=(const ForwardingScope&) = delete;

private:
    bool& m_flag;
};

// The descriptor of the panel, or of the ancestor the docked window holds it by.
kelm::RCPtr<docking::DockedWindowInfo> windowInfoOf(docking::DockedWindow& docked, wxWindow* window)
{
    for (wxWindow* at = window; at != nullptr; at = at->GetParent()) {
        if (kelm::RCPtr<docking::DockedWindowInfo> info = docked.findWindowInfo(at))
            return info;
    }
    return {};
}

// An empty title is not written: restored, it would blank the caption the panel is docked
// under.
struct TitlePolicy : kelm::StringPropertyPolicy
{
    bool isDefaultValue(const kelm::String& title) const { return title.empty(); }
};

void popUpAtMouse(wxWindow& owner, kelm::gui::wx::MenuPopup& menu)
{
    owner.PopupMenu(&menu);
}

PanelMenuPresenter& installedMenuPresenter()
{
    static PanelMenuPresenter presenter;
    return presenter;
}

} // namespace

AppPanel::AppPanel(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size, long style,
                   const wxString& name)
    : Panel(parent, id, position, size, style, name)
{
    SetMinSize(wxSize(10, 10));
    Bind(wxEVT_CONTEXT_MENU, &AppPanel::onContextMenu, this);
    Bind(kelm::gui::wx::settingsChangedEventType, &AppPanel::onSettingsChanged, this);
    Bind(docking::EVT_NOTIFY_DOCKED_WINDOW, &AppPanel::onNotifyDockedWindow, this);
    // Guarded: the connection falls silent once the panel is gone.
    if (const kelm::Signal<std::shared_ptr<Setup>>* setupChanged = panelFrameHooks().setupChanged)
        setupChanged->connect(this, &AppPanel::setSetup);
}

AppPanel::~AppPanel()
{
    closing.emit(this);
}

kelm::String AppPanel::title() const
{
    if (m_title.empty()) {
        auto* self = const_cast<AppPanel*>(this);
        if (docking::DockedWindow* docked = dockedWindowOf(self)) {
            if (const kelm::RCPtr<docking::DockedWindowInfo> info = windowInfoOf(*docked, self))
                m_title = info->title;
        }
    }
    return m_title;
}

void AppPanel::setTitle(const kelm::String& title)
{
    const bool changed = m_title != title;
    m_title = title;
    if (docking::DockedWindow* docked = dockedWindowOf(this)) {
        const kelm::RCPtr<docking::DockedWindowInfo> info = windowInfoOf(*docked, this);
        if (info && info->title != title)
            docked->setWindowTitle(info, title);
    }
    if (changed)
        titleChanged.emit(title);
}

void AppPanel::addProperties(kelm::PropertyModel& model)
{
    kelm::PropertyCategory* appearance = model.category(L"appearance", kelm::translate(L"Appearance"));
    model.addBoundProperty(L"title", kelm::translate(L"Title"), kelm::translate(L"The title of the window."), this,
                           &AppPanel::title, &AppPanel::setTitle, TitlePolicy(), appearance);
}

void AppPanel::setSetup(std::shared_ptr<Setup> setup)
{
    m_setup = std::move(setup);
}

void AppPanel::serialize(kelm::Archive& archive)
{
    if (archive.isLoading())
        setSetup(currentSetup());
    serializeProperties(archive);
}

void AppPanel::serializeProperties(kelm::Archive& archive)
{
    kelm::PropertyModel model;
    addProperties(model);
    if (model.root().children.empty())
        return;
    if (archive.isLoading() && !archive.hasElement(L"properties"))
        return;
    const kelm::ArchiveElement element(archive, L"properties");
    model.serializeNode(archive, model.root());
}

template <class Result>
Result AppPanel::forwardGuarded(AppPanel* target, Result (AppPanel::*hook)())
{
    if (m_forwarding || target == nullptr)
        return Result();
    const ForwardingScope scope(m_forwarding);
    return (target->*hook)();
}

AppPanel* AppPanel::screenTarget() const
{
    return m_delegate != nullptr ? m_delegate : nearestAppPanel(GetParent());
}

// ---- Edit commands: plain forwarding

void AppPanel::selectAll()
{
    if (m_delegate != nullptr)
        m_delegate->selectAll();
}

void AppPanel::selectNone()
{
    if (m_delegate != nullptr)
        m_delegate->selectNone();
}

void AppPanel::cut()
{
    if (m_delegate != nullptr)
        m_delegate->cut();
}

void AppPanel::copy()
{
    if (m_delegate != nullptr)
        m_delegate->copy();
}

void AppPanel::paste()
{
    if (m_delegate != nullptr)
        m_delegate->paste();
}

bool AppPanel::deleteSelection()
{
    return forwardGuarded(m_delegate, &AppPanel::deleteSelection);
}

void AppPanel::group()
{
    if (m_delegate != nullptr)
        m_delegate->group();
}

void AppPanel::ungroup()
{
    if (m_delegate != nullptr)
        m_delegate->ungroup();
}

void AppPanel::raise()
{
    if (m_delegate != nullptr)
        m_delegate->raise();
}

void AppPanel::lower()
{
    if (m_delegate != nullptr)
        m_delegate->lower();
}

void AppPanel::raiseToTop()
{
    if (m_delegate != nullptr)
        m_delegate->raiseToTop();
}

void AppPanel::lowerToBottom()
{
    if (m_delegate != nullptr)
        m_delegate->lowerToBottom();
}

void AppPanel::selectPrevious()
{
    if (m_delegate != nullptr)
        m_delegate->selectPrevious();
}

void AppPanel::selectNext()
{
    if (m_delegate != nullptr)
        m_delegate->selectNext();
}

// ---- Screen commands: guarded, to the delegate or the nearest ancestor panel

void AppPanel::clearScreen()
{
    forwardGuarded(screenTarget(), &AppPanel::clearScreen);
}

void AppPanel::moveScreen()
{
    forwardGuarded(screenTarget(), &AppPanel::moveScreen);
}

void AppPanel::duplicateScreen()
{
    forwardGuarded(screenTarget(), &AppPanel::duplicateScreen);
}

void AppPanel::importScreen()
{
    forwardGuarded(screenTarget(), &AppPanel::importScreen);
}

void AppPanel::exportScreen()
{
    forwardGuarded(screenTarget(), &AppPanel::exportScreen);
}

void AppPanel::selectScreen()
{
    forwardGuarded(screenTarget(), &AppPanel::selectScreen);
}

void AppPanel::enableScreen()
{
    forwardGuarded(screenTarget(), &AppPanel::enableScreen);
}

// ---- Queries

bool AppPanel::canCut()
{
    return forwardGuarded(m_delegate, &AppPanel::canCut);
}

bool AppPanel::canCopy()
{
    return forwardGuarded(m_delegate, &AppPanel::canCopy);
}

bool AppPanel::canPaste()
{
    return forwardGuarded(m_delegate, &AppPanel::canPaste);
}

bool AppPanel::canDelete()
{
    return forwardGuarded(m_delegate, &AppPanel::canDelete);
}

bool AppPanel::canSelectAll()
{
    return forwardGuarded(m_delegate, &AppPanel::canSelectAll);
}

bool AppPanel::canSelectNone()
{
    return forwardGuarded(m_delegate, &AppPanel::canSelectNone);
}

bool AppPanel::canGroup()
{
    return forwardGuarded(m_delegate, &AppPanel::canGroup);
}

bool AppPanel::canUngroup()
{
    return forwardGuarded(m_delegate, &AppPanel::canUngroup);
}

bool AppPanel::canRaise()
{
    return forwardGuarded(m_delegate, &AppPanel::canRaise);
}

bool AppPanel::canLower()
{
    return forwardGuarded(m_delegate, &AppPanel::canLower);
}

bool AppPanel::canRaiseToTop()
{
    return forwardGuarded(m_delegate, &AppPanel::canRaiseToTop);
}

bool AppPanel::canLowerToBottom()
{
    return forwardGuarded(m_delegate, &AppPanel::canLowerToBottom);
}

bool AppPanel::canSelectPreviousNext()
{
    return forwardGuarded(m_delegate, &AppPanel::canSelectPreviousNext);
}

// Screen queries ask the nearest ancestor panel, never the delegate.
bool AppPanel::canClearScreen()
{
    return forwardGuarded(nearestAppPanel(GetParent()), &AppPanel::canClearScreen);
}

bool AppPanel::canMoveScreen()
{
    return forwardGuarded(nearestAppPanel(GetParent()), &AppPanel::canMoveScreen);
}

bool AppPanel::canDuplicateScreen()
{
    return forwardGuarded(nearestAppPanel(GetParent()), &AppPanel::canDuplicateScreen);
}

bool AppPanel::canImportScreen()
{
    return forwardGuarded(nearestAppPanel(GetParent()), &AppPanel::canImportScreen);
}

bool AppPanel::canExportScreen()
{
    return forwardGuarded(nearestAppPanel(GetParent()), &AppPanel::canExportScreen);
}

bool AppPanel::canEnableScreen()
{
    return forwardGuarded(nearestAppPanel(GetParent()), &AppPanel::canEnableScreen);
}

// ---- Window hooks

void AppPanel::onSettingsChanged(kelm::gui::wx::SettingsChangedEvent& event)
{
    Refresh(true);
    event.Skip();
}

void AppPanel::fillDockedWindowInfo(docking::DockedWindow* /*window*/, docking::DockedWindowInfo& /*info*/)
{
}

bool AppPanel::showSetupItem(const kelm::RCPtr<SetupItem>& /*item*/)
{
    return false;
}

void AppPanel::populateContextMenu(wxMenu& /*menu*/, int /*flags*/, void* /*data*/)
{
}

void AppPanel::onContextMenu(wxContextMenuEvent& event)
{
    const PanelFrameHooks& frame = panelFrameHooks();
    AppPanel* const focused = frame.focusedPanel ? frame.focusedPanel() : nullptr;
    if (focused != this)
        SetFocus();
    if (frame.updateActionStates)
        frame.updateActionStates();
    kelm::gui::wx::MenuPopup menu{kelm::String()};
    populateContextMenu(menu, 0, event.GetClientData());
    const PanelMenuPresenter& presenter = installedMenuPresenter();
    if (presenter)
        presenter(*this, menu);
    else
        popUpAtMouse(*this, menu);
}

bool AppPanel::printPage(wxDC& dc, const wxPageSetupDialogData& pageSetup)
{
    const wxSize printable = printableArea(dc.GetSize(), pageSetup.GetMarginTopLeft(),
                                           pageSetup.GetMarginBottomRight(), pageSetup.GetPaperSize());
    wxBitmap bitmap;
    kelm::gui::wx::renderWindowToBitmap(this, bitmap);
    if (!bitmap.IsOk())
        return true;
    const double scale = printScale(bitmap.GetWidth(), bitmap.GetHeight(), printable.x, printable.y);
    // Margins that leave no room: nothing fits, and a scale of zero or less would draw the
    // picture mirrored off the page.
    if (scale <= 0.0)
        return true;
    dc.SetUserScale(scale, scale);
    dc.DrawBitmap(bitmap, 0, 0, false);
    return true;
}

void AppPanel::configure()
{
}

bool AppPanel::configureAction()
{
    configure();
    return true;
}

bool AppPanel::renameTitle()
{
    using Button = kelm::gui::wx::TaskDialog::Button;
    kelm::String text = title();
    // Events run on under the prompt: a rebuilt page may take this panel with it.
    const wxWeakRef<AppPanel> alive(this);
    const int answer = kelm::gui::wx::showTextEditDialog(
        kelm::translate(L"Enter a new title for the window:"), text, kelm::gui::wx::Icon(),
        {{wxID_OK, kelm::translate(L"&OK"), Button::DefaultFlag, wxALIGN_CENTRE, {}, {}},
         {wxID_CANCEL, kelm::translate(L"&Cancel"), 0, wxALIGN_CENTRE, {}, {}}});
    if (answer == wxID_OK && alive)
        setTitle(text.trimBoth());
    return true;
}

bool AppPanel::copyScreenshot()
{
    wxWindow* shown = this;
    if (docking::DockedWindow* docked = dockedWindowOf(this)) {
        if (docking::DockedWindowPanel* frame = docked->framePanel())
            shown = frame;
    }
    kelm::gui::wx::copyWindowToClipboard(shown);
    return true;
}

bool AppPanel::copySensor()
{
    return false;
}

bool AppPanel::pasteSensor()
{
    return false;
}

kelm::String AppPanel::currentPageName()
{
    return {};
}

bool AppPanel::selectPage(const kelm::String& /*name*/)
{
    return false;
}

bool AppPanel::configureAction(bool /*checked*/, kelm::gui::wx::ActionEventArgs& /*args*/)
{
    return configureAction();
}

bool AppPanel::renameTitle(bool /*checked*/, kelm::gui::wx::ActionEventArgs& /*args*/)
{
    return renameTitle();
}

bool AppPanel::copyScreenshot(bool /*checked*/, kelm::gui::wx::ActionEventArgs& /*args*/)
{
    return copyScreenshot();
}

bool AppPanel::copySensor(bool /*checked*/, kelm::gui::wx::ActionEventArgs& /*args*/)
{
    return copySensor();
}

bool AppPanel::pasteSensor(bool /*checked*/, kelm::gui::wx::ActionEventArgs& /*args*/)
{
    return pasteSensor();
}

wxSize AppPanel::DoGetBestSize() const
{
    return m_bestSize.x < 0 ? Panel::DoGetBestSize() : m_bestSize;
}

void AppPanel::onNotifyDockedWindow(docking::NotifyDockedWindowEvent& event)
{
    if (event.dockedWindow == nullptr || !event.info)
        return;
    if (!m_title.empty())
        event.dockedWindow->setWindowTitle(event.info, m_title);
    fillDockedWindowInfo(event.dockedWindow, *event.info);
}

// ---- Free functions

AppPanel* nearestAppPanel(wxWindow* window)
{
    for (wxWindow* at = window; at != nullptr; at = at->GetParent()) {
        if (auto* panel = dynamic_cast<AppPanel*>(at))
            return panel;
    }
    return nullptr;
}

double printScale(int bitmapWidth, int bitmapHeight, int printableWidth, int printableHeight)
{
    if (bitmapWidth <= 0 || bitmapHeight <= 0 || printableWidth <= 0 || printableHeight <= 0)
        return 0.0;
    const double byWidth = static_cast<double>(printableWidth) / bitmapWidth;
    if (bitmapHeight * byWidth > printableHeight)
        return static_cast<double>(printableHeight) / bitmapHeight;
    return byWidth;
}

wxSize printableArea(const wxSize& deviceSize, const wxPoint& marginTopLeft, const wxPoint& marginBottomRight,
                     const wxSize& paperSize)
{
    const auto inside = [](int pixels, int margins, int paper) {
        if (paper <= 0)
            return pixels;
        // Margins wider than the paper leave nothing, not a negative size.
        return std::max(0, static_cast<int>(pixels * (1.0 - static_cast<double>(margins) / paper)));
    };
    return {inside(deviceSize.x, marginTopLeft.x + marginBottomRight.x, paperSize.x),
            inside(deviceSize.y, marginTopLeft.y + marginBottomRight.y, paperSize.y)};
}

PanelMenuPresenter setPanelMenuPresenter(PanelMenuPresenter presenter)
{
    return std::exchange(installedMenuPresenter(), std::move(presenter));
}
