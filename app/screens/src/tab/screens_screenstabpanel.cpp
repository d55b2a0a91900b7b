/*
 * Puts together the screens tab: a top strip with the lock banner and the gauge palette, and below
 * it the gauge tree, the editor and the property form, divided by two splitters. The parts don't
 * know each other; the signals connected in the constructor lead through this class. switchPage
 * keeps canvas and tree on the same page, armCanvas hands the palette's kind to the canvas, and
 * syncLayoutLock fits the strip to the layout lock. Most edit commands are passed to the canvas,
 * which makes it the place where their effect and their availability are decided.
 */
#include "tab/screens_screenstabpanel.h"

#include "canvas/screens_screenpanel.h"
#include "editor/screens_screeneditor.h"
#include "tab/screens_gaugelistpanel.h"
#include "tab/screens_gaugetreepanel.h"
#include "tab/screens_layoutlockedwarning.h"

#include "registry/actions_registry.h"

#include "document/setup_node.h"
#include "gauges/setup_multiproperties.h"
#include "screens/setup_screen.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "cache/kelm_cachecontext.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/app/kelm_gui_wx_windowupdatelock.h"
#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/layout/kelm_gui_wx_splitterlayout.h"
#include "gui/properties/kelm_gui_wx_propertyform.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"
#include "model/kelm_properties.h"

#include <wx/app.h>
#include <wx/sizer.h>

namespace gui = kelm::gui::wx;

namespace {

constexpr int SideBySide = 1;
constexpr int ApplicationWorkspace = 12;

// The word in what completes the sentence: "loaded" gives "settings not loaded: " and the error's
// text. Without a logger the failure is dropped silently.
void logSettingsFailure(const char* what, const kelm::Exception& error)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(kelm::logging::Level::Warning, "ScreensTabPanel: settings not ", what, ": ", error.what());
}

// Answers 0 when the item has no number or reading it fails; callers take 0 as "not a page".
std::uint16_t pageNumberOfItem(SetupItem& item)
{
    std::uint16_t number = 0;
    if (item.hasValue(VID_IDNUM) && item.getValue(VID_IDNUM, &number, sizeof number))
        return number;
    return 0;
}

} // namespace

ScreensTabPanel::ScreensTabPanel(wxWindow* parent)
    : AppPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, kelm::gui::wx::Panel::DefaultStyle,
               L"ScreensTabPanel")
{
    // The tab hands its parts the setup itself, in its own order.
    m_leftSplitter = new gui::SplitterLayout(this);
    m_mainSplitter = new gui::SplitterLayout(this);
    m_editor = new ScreenEditor(this, kelm::CacheContext::current());
    m_propertyForm = new gui::PropertyForm(this);
    m_topStrip = new gui::Panel(this, kelm::String(L"topStrip"));
    m_topStrip->setBackgroundColour(gui::SmartColour(ApplicationWorkspace));
    m_lockedBanner = new LayoutLockedWarning(m_topStrip);
    m_gaugeList = new GaugeListPanel(m_topStrip);
    m_gaugeTree = new GaugeTreePanel(this);

    auto* const editorBox = new wxBoxSizer(wxVERTICAL);
    editorBox->Add(m_editor, 1, wxEXPAND);
    m_mainSplitter->split(editorBox, m_propertyForm, SideBySide);
    // These widths are the starting layout; they are set before the stored splitter states are
    // loaded further down, so that a stored state can replace them.
    m_mainSplitter->setSashPositions(-1, gui::dpiScale(this, SideWidth));
    m_leftSplitter->split(m_gaugeTree, m_mainSplitter, SideBySide);
    m_leftSplitter->setSashPositions(gui::dpiScale(this, SideWidth), -1);
    auto* const outer = new wxBoxSizer(wxVERTICAL);
    outer->Add(m_topStrip, 0, wxEXPAND);
    outer->Add(m_leftSplitter, 1, wxEXPAND);
    auto* const bordered = new wxBoxSizer(wxVERTICAL);
    bordered->Add(outer, 1, wxEXPAND | wxALL, gui::dpiScale(this, Border));
    SetSizer(bordered);
    // The strip lays out its two children by hand in relayoutTopStrip, as the palette's height
    // depends on the width it gets. No sizer does it, so each size event has to.
    m_topStrip->Bind(wxEVT_SIZE, &ScreensTabPanel::onTopStripSize, this);
    relayoutTopStrip();

    m_editor->pageChosen.connect(this, [this](std::uint16_t number) { switchPage(number); });
    m_editor->selectScreenRequested.connect(this, [this] { selectScreen(); });
    // Once a gauge is placed the palette's selection is cleared; that raises selectionChanged, and
    // armCanvas then disarms the canvas.
    canvas().gaugePlaced.connect(this, [this] { m_gaugeList->clearSelection(); });
    canvas().returnPressed.connect(this, [this] { m_propertyForm->focusFirstEditor(); });
    m_gaugeList->kindActivated.connect(this, [this](std::uint16_t kind) { m_editor->addGaugeNearSelection(kind); });
    m_gaugeList->selectionChanged.connect(this, [this] { armCanvas(); });
    // Without the registry there is no connection, and the lock is looked at only in this
    // constructor and in setSetup.
    if (actions::ActionRegistry* const registry = actions::ActionRegistry::current())
        m_lockConnection = registry->lockLayout.triggered.connect(
            this, [this](bool, gui::ActionEventArgs&) { syncLayoutLock(); });

    // Both splitter states have to be registered before loadFromApp, which works on the settings
    // added so far.
    m_settings.add(m_mainSplitter->stateSetting(MainSplitterKey));
    m_settings.add(m_leftSplitter->stateSetting(LeftSplitterKey));
    try {
        // A failed load is logged and the tab opens all the same.
        m_settings.loadFromApp();
    } catch (const kelm::Exception& error) {
        logSettingsFailure("loaded", error);
    }
    // Runs after the wiring above, since it may hide the palette and arm the canvas.
    syncLayoutLock();
}

ScreensTabPanel::~ScreensTabPanel()
{
    // The splitters still exist in the destructor's body, so their states can be saved here. The
    // exception is caught because one that leaves a destructor ends the program.
    try {
        m_settings.saveToApp();
    } catch (const kelm::Exception& error) {
        logSettingsFailure("saved", error);
    }
    m_pagesConnection.disconnect();
    m_lockConnection.disconnect();
    m_screenListPopup = nullptr;
}

// The canvas belongs to the editor, which the constructor makes, so the reference is valid for the
// tab's whole life.
ScreenPanel& ScreensTabPanel::canvas() const
{
    return m_editor->canvas();
}

MultiProperties* ScreensTabPanel::canvasProperties() const
{
    return canvas().properties();
}

kelm::String ScreensTabPanel::currentPageTitle() const
{
    return canvas().currentPageTitle();
}

void ScreensTabPanel::switchPage(std::uint16_t number)
{
    // Showing the page makes the editor announce it again: one pass is enough.
    if (m_switching)
        return;
    // canvas().setPage can lead back here through the editor's pageChosen signal. The flag turns
    // that nested call away, so the tree is set once per switch.
    m_switching = true;
    canvas().setPage(number);
    m_gaugeTree->setPage(number);
    m_switching = false;
}

void ScreensTabPanel::onTopStripSize(wxSizeEvent& event)
{
    relayoutTopStrip();
    // Skipping the event lets the strip's default size handling run as well.
    event.Skip();
}

// Gives the banner its best size and the palette the rest of the width. With a strip 800 wide and
// a banner 120 wide, the palette gets 680 and starts at x 119, overlapping the banner by one
// pixel. A strip narrower than the banner gives width 0, for which fitColumns still keeps one
// column.
void ScreensTabPanel::relayoutTopStrip()
{
    const wxSize banner = m_lockedBanner->GetBestSize();
    const int width = m_topStrip->GetClientSize().GetWidth();
    const int listWidth = std::max(0, width - banner.x);
    m_gaugeList->fitColumns(listWidth);
    // The height follows from the column count, so fitColumns has to run first.
    const int height = m_gaugeList->neededHeight();
    m_lockedBanner->SetSize(0, 0, banner.x, banner.y);
    m_gaugeList->SetSize(banner.x - 1, 0, listWidth, height);
    // Layout resizes the strip, and that calls this method again through the size event. Acting
    // only on a changed height lets the sequence come to rest.
    if (m_topStrip->GetMinSize().GetHeight() != height) {
        m_topStrip->SetMinSize(wxSize(32, height));
        Layout();
    }
}

// The form only borrows the model inside the canvas's properties. Whenever these are rebuilt the
// form has to be bound again; without properties it is emptied.
void ScreensTabPanel::bindPropertyForm()
{
    MultiProperties* const properties = canvasProperties();
    m_propertyForm->setModel(properties != nullptr ? &properties->model() : nullptr);
}

void ScreensTabPanel::refreshPropertyForm()
{
    canvas().rebuildProperties();
    bindPropertyForm();
}

void ScreensTabPanel::armCanvas()
{
    // A hidden palette counts as kind 0, which disarms the canvas: while the layout is locked no
    // gauge can be placed by a click, even if a cell is still selected.
    canvas().setArmedGaugeKind(m_gaugeList->IsShown() ? m_gaugeList->currentKind() : 0);
    canvas().Refresh();
}

void ScreensTabPanel::syncLayoutLock()
{
    const bool locked = isLayoutLocked();
    // Both parts are compared, because the banner updates itself on a click and may already be
    // right while the palette is not.
    if (m_gaugeList->IsShown() == !locked && m_lockedBanner->locked() == locked)
        return;
    wxWindow* const top = wxGetTopLevelParent(this);
    // Holds back repainting of the whole window until the method returns, so the steps between
    // don't flicker.
    gui::WindowUpdateLock frozen(top != nullptr ? top : this);
    m_lockedBanner->update(locked);
    m_gaugeList->Show(!locked);
    // The banner's width changes with its text, so the strip is measured again after the update.
    relayoutTopStrip();
    Layout();
    // Comes after Show, because armCanvas reads the palette's visibility.
    armCanvas();
}

void ScreensTabPanel::setSetup(std::shared_ptr<Setup> setup)
{
    // A popup still open is closed before the setup changes beneath it.
    if (wxWindow* const popup = m_screenListPopup.get())
        popup->Destroy();
    m_screenListPopup = nullptr;
    AppPanel::setSetup(setup);
    // The connection leads to the old setup's screen and is cut before the parts receive the new
    // setup; without a setup or a screen it stays cut.
    m_pagesConnection.disconnect();
    m_editor->setSetup(setup);
    m_gaugeTree->setSetup(setup);
    m_gaugeList->setSetup(setup);
    if (setup) {
        if (Screen* const screen = screenOf(*setup))
            m_pagesConnection = screen->pagesChanged.connect(this, [this] {
                // When the pages change, the editor first checks its page number; only if it
                // reports true are canvas and tree moved to the canvas's number.
                if (m_editor->syncPageNumber())
                    switchPage(canvas().pageNumber());
            });
    }
    // The tree's own setSetup tried its previous page number again. The canvas decides which page
    // is shown, so the tree is set to the canvas's number here.
    m_gaugeTree->setPage(canvas().pageNumber());
    relayoutTopStrip();
    refreshPropertyForm();
    bindPropertyForm();
    syncLayoutLock();
}

bool ScreensTabPanel::showSetupItem(const kelm::RCPtr<SetupItem>& item)
{
    if (!setup() || !item)
        return false;
    switch (item->typeId()) {
    case TID_GAUGE: {
        // A gauge carries no page number itself, so its parent is asked. A gauge without a parent,
        // or with one that has no number, can't be shown and answers false.
        const kelm::RCPtr<SetupItem> parent = item->parentItem();
        const std::uint16_t number = parent ? pageNumberOfItem(*parent) : 0;
        if (number == 0)
            return false;
        // The page is switched first, since the canvas selects among the gauges of the page it
        // shows.
        switchPage(number);
        return canvas().selectItem(item);
    }
    case TID_SCREEN_PAGES: {
        const std::uint16_t number = pageNumberOfItem(*item);
        if (number == 0)
            return false;
        switchPage(number);
        selectNone();
        return true;
    }
    default:
        return false;
    }
}

void ScreensTabPanel::selectScreen() {}

bool ScreensTabPanel::focusInPropertyForm() const
{
    // Walks up from the focused window, as the focus usually sits in an editor nested inside the
    // form. With no focus in the application the loop doesn't run and the answer is false.
    for (const wxWindow* at = wxWindow::FindFocus(); at != nullptr; at = at->GetParent()) {
        if (at == m_propertyForm)
            return true;
    }
    return false;
}

void ScreensTabPanel::selectNone()
{
    // While a property is being edited the command only moves the focus back to the canvas and
    // leaves the selection alone; a second call then reaches the base class.
    if (focusInPropertyForm()) {
        m_editor->canvas().SetFocus();
        return;
    }
    AppPanel::selectNone();
}

bool ScreensTabPanel::canSelectNone()
{
    // Stays available while the form has the focus, even if the base class would refuse, so that
    // the command can be used to leave the form.
    return focusInPropertyForm() || AppPanel::canSelectNone();
}

// Every other command is the canvas's.
void ScreensTabPanel::selectAll() { canvas().selectAll(); }
void ScreensTabPanel::cut() { canvas().cut(); }
void ScreensTabPanel::copy() { canvas().copy(); }
void ScreensTabPanel::paste() { canvas().paste(); }
bool ScreensTabPanel::deleteSelection() { return canvas().deleteSelection(); }
void ScreensTabPanel::group() { canvas().group(); }
void ScreensTabPanel::ungroup() { canvas().ungroup(); }
void ScreensTabPanel::raise() { canvas().raise(); }
void ScreensTabPanel::lower() { canvas().lower(); }
void ScreensTabPanel::raiseToTop() { canvas().raiseToTop(); }
void ScreensTabPanel::lowerToBottom() { canvas().lowerToBottom(); }
void ScreensTabPanel::selectPrevious() { canvas().selectPrevious(); }
void ScreensTabPanel::selectNext() { canvas().selectNext(); }
void ScreensTabPanel::clearScreen() { canvas().clearScreen(); }
void ScreensTabPanel::moveScreen() { canvas().moveScreen(); }
void ScreensTabPanel::duplicateScreen() { canvas().duplicateScreen(); }
void ScreensTabPanel::importScreen() { canvas().importScreen(); }
void ScreensTabPanel::exportScreen() { canvas().exportScreen(); }
void ScreensTabPanel::enableScreen() { canvas().enableScreen(); }
// The queries ask the same canvas that carries out the commands, so a command and its availability
// can't refer to different selections.
bool ScreensTabPanel::canCut() { return canvas().canCut(); }
bool ScreensTabPanel::canCopy() { return canvas().canCopy(); }
bool ScreensTabPanel::canPaste() { return canvas().canPaste(); }
bool ScreensTabPanel::canDelete() { return canvas().canDelete(); }
bool ScreensTabPanel::canSelectAll() { return canvas().canSelectAll(); }
bool ScreensTabPanel::canGroup() { return canvas().canGroup(); }
bool ScreensTabPanel::canUngroup() { return canvas().canUngroup(); }
bool ScreensTabPanel::canRaise() { return canvas().canRaise(); }
bool ScreensTabPanel::canLower() { return canvas().canLower(); }
bool ScreensTabPanel::canRaiseToTop() { return canvas().canRaiseToTop(); }
bool ScreensTabPanel::canLowerToBottom() { return canvas().canLowerToBottom(); }
bool ScreensTabPanel::canSelectPreviousNext() { return canvas().canSelectPreviousNext(); }
bool ScreensTabPanel::canMoveScreen() { return canvas().canMoveScreen(); }
bool ScreensTabPanel::canDuplicateScreen() { return canvas().canDuplicateScreen(); }
bool ScreensTabPanel::canEnableScreen() { return canvas().canEnableScreen(); }
