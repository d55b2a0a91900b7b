/*
 * Builds and runs the pane around the page canvas: a scroll view holding the canvas, above a strip
 * of page, snap and zoom controls. The canvas keeps the zoom, fit mode and page number, while the
 * snap flag and size are kept here and handed to it. User input goes through the setters, which
 * change the canvas and then write the result back into the controls; m_updatingControls is raised
 * during most of these write-backs so that the handlers ignore the echo. Changes of zoom, fit or
 * window size end in relayout, which sets the scroll range before centring the page. The settings
 * are saved before a setup is exchanged and loaded after it, because the zoom's key depends on the
 * page size.
 */
#include "editor/screens_screeneditor.h"

#include "canvas/screens_screenpanel.h"
#include "view/screens_editorrules.h"

#include "helpids_tables.h"

#include "document/setup_setup.h"
#include "screens/setup_screen.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_metrics.h"
#include "gui/buttons/kelm_gui_wx_bitmapbutton.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/edits/kelm_gui_wx_combobox.h"
#include "gui/edits/kelm_gui_wx_slider.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/edits/kelm_gui_wx_zoomcontrols.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/layout/kelm_gui_viewtransform.h"
#include "gui/layout/kelm_gui_wx_scrolledwindow.h"

#include <wx/sizer.h>
#include <wx/wupdlock.h>

#include <algorithm>
#include <optional>
#include <utility>

namespace gui = kelm::gui::wx;

namespace {

// Only the choices listed in the box; whether another size is accepted is decided by
// usableSnapSize in setSnapSize.
const wchar_t* const SnapSizes[] = {L"5", L"10", L"15", L"20", L"50"};

// wxWidgets gives each kind of scrolling its own event type, so the handler is bound once per
// entry. A type left out would scroll without centrePage running, and the canvas would keep a
// stale scroll origin.
const wxEventTypeTag<wxScrollWinEvent> ScrollWinEvents[] = {wxEVT_SCROLLWIN_TOP,      wxEVT_SCROLLWIN_BOTTOM,     wxEVT_SCROLLWIN_LINEUP,
                                       wxEVT_SCROLLWIN_LINEDOWN, wxEVT_SCROLLWIN_PAGEUP,     wxEVT_SCROLLWIN_PAGEDOWN,
                                       wxEVT_SCROLLWIN_THUMBTRACK, wxEVT_SCROLLWIN_THUMBRELEASE};

kelm::String decimal(std::uint32_t value)
{
    return kelm::String(std::to_wstring(value));
}

// Raises the flag for a scope and puts back what it was.
class UpdatingScope
{
public:
    // Remembering the old value makes scopes nest: updateZoomControls holds one while
    // updateSnapControls opens another, the inner one puts back true, and the flag drops only when
    // the outer one ends.
    explicit UpdatingScope(bool& flag) : m_flag(flag), m_was(std::exchange(flag, true)) {}
    ~UpdatingScope() { m_flag = m_was; }
    UpdatingScope(const UpdatingScope&) = delete;
    UpdatingScope& operator=(const UpdatingScope&) = delete;

private:
    bool& m_flag;
    bool m_was;
};

void logSettingsFailure(const char* what, const kelm::Exception& error)
{
    // Without a logger the failure is dropped silently; the editor carries on either way.
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(kelm::logging::Level::Warning, "ScreenEditor: settings not ", what, ": ", error.what());
}

} // namespace

// The order matters: layOut and connectSignals use the controls made by createControls, and the
// settings are loaded once the canvas's signals are connected, so a restored fit mode reaches the
// controls.
ScreenEditor::ScreenEditor(wxWindow* parent, kelm::CacheContext* cacheContext)
    : Panel(parent, kelm::String(L"ScreenEditor")), m_previewModel(std::make_unique<ScreenPreviewModel>())
{
    createControls(cacheContext);
    layOut();
    connectSignals();
    // The view start counts in these units, not in pixels; the wheel zoom reads the rate back to
    // convert between them.
    m_scrollView->SetScrollRate(PixelsPerUnit, PixelsPerUnit);
    relayout();
    assignHelpIds();
    // No setup yet: the settings of the canvas's 320 x 240 page.
    loadSettings();
    // Needed even when no stored value was usable, since then no setter has brought the controls
    // into line.
    updateZoomControls();
}

// The canvas is a child window, which wxWidgets destroys only in the base class destructor, after
// this class's members are gone. So the settings are read from it here while everything still
// exists, and its signals are cut so that none can reach a half-destroyed editor.
ScreenEditor::~ScreenEditor()
{
    saveSettings();
    m_canvas->pageChanged.disconnectReceiver(this);
    m_canvas->fitModeChanged.disconnectReceiver(this);
    m_previewModel->setSetup(nullptr);
}

void ScreenEditor::createControls(kelm::CacheContext* cacheContext)
{
    m_scrollView = new gui::ScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL,
                                           L"panel");
    m_canvas = new ScreenPanel(m_scrollView, cacheContext);
    // Makes the scroll view scroll the canvas and hook its wheel handler onto it; connectSignals
    // relies on this having happened first.
    m_scrollView->SetTargetWindow(m_canvas);

    m_toolbar = new gui::Panel(this, kelm::String(L"toolbar"));
    wxWindow* const strip = m_toolbar;
    m_prevButton = new gui::BitmapButton(strip, gui::findIcon("chevron-left.png"));
    m_pageButton = new gui::Button(strip, kelm::String(L"Screen 1"));
    {
        gui::ScreenDCWithGuiFont dc;
        // A fixed sample text sets the minimum width, so the button does not shrink with a short
        // page title; -1 leaves the height to the control.
        m_pageButton->SetMinSize(wxSize(gui::textWidth(dc, kelm::String(L"88888888888888888")), -1));
    }
    m_nextButton = new gui::BitmapButton(strip, gui::findIcon("chevron-right.png"));
    m_snapToggle = new gui::BitmapToggleButton(strip);
    gui::setToggleIcons(*m_snapToggle, "snap.png");
    m_snapSizeBox = new gui::ComboBoxNative(strip);
    for (const wchar_t* const size : SnapSizes)
        m_snapSizeBox->append(kelm::String(size), nullptr);
    m_snapSizeBox->setValueSilently(decimal(m_snapSize));
    m_fitToggle = new gui::BitmapToggleButton(strip);
    gui::setToggleIcons(*m_fitToggle, "fit-bounds.png");
    m_zoomText = new gui::TextEdit(strip, kelm::String(L"100%"));
    {
        gui::ScreenDCWithGuiFont dc;
        // Room for five digits and the percent sign, whatever zoom is shown.
        m_zoomText->SetMinSize(wxSize(gui::textWidth(dc, kelm::String(L"99999%")), -1));
    }
    m_zoomOutButton = new gui::BitmapButton(strip, gui::findIcon("zoom-out.png"));
    m_zoomSlider = new gui::Slider(strip);
    m_zoomInButton = new gui::BitmapButton(strip, gui::findIcon("zoom-in.png"));
}

void ScreenEditor::layOut()
{
    const int border = gui::standardPadding();

    auto* const pages = new wxBoxSizer(wxHORIZONTAL);
    // The casts give the braced list a single element type; pointers to different control classes
    // would not deduce one.
    for (wxWindow* const control : {static_cast<wxWindow*>(m_prevButton), static_cast<wxWindow*>(m_pageButton),
                                    static_cast<wxWindow*>(m_nextButton)})
        pages->Add(control, 0, wxALIGN_CENTER_VERTICAL | wxALL, border);
    auto* const zoom = new wxBoxSizer(wxHORIZONTAL);
    for (wxWindow* const control :
         {static_cast<wxWindow*>(m_snapToggle), static_cast<wxWindow*>(m_snapSizeBox),
          static_cast<wxWindow*>(m_fitToggle), static_cast<wxWindow*>(m_zoomText),
          static_cast<wxWindow*>(m_zoomOutButton), static_cast<wxWindow*>(m_zoomSlider),
          static_cast<wxWindow*>(m_zoomInButton)})
        zoom->Add(control, 0, wxALIGN_CENTER_VERTICAL | wxALL, border);
    auto* const strip = new wxBoxSizer(wxHORIZONTAL);
    strip->Add(pages, 0, wxEXPAND);
    // Takes all spare width, which keeps the page buttons at the left and the snap and zoom
    // controls at the right.
    strip->AddStretchSpacer(1);
    strip->Add(zoom, 0, wxEXPAND);
    m_toolbar->SetSizer(strip);

    auto* const column = new wxBoxSizer(wxVERTICAL);
    // Proportion 1 gives the scroll view all height the strip does not need.
    column->Add(m_scrollView, 1, wxEXPAND);
    column->Add(m_toolbar, 0, wxEXPAND);
    SetSizer(column);
}

void ScreenEditor::connectSignals()
{
    m_canvas->pageChanged.connect(this, &ScreenEditor::onCanvasPageChanged);
    m_canvas->fitModeChanged.connect(this, &ScreenEditor::onCanvasFitModeChanged);
    // Bound after the scroll view's own wheel handler on its target, so that this one runs first
    // and a control-wheel never scrolls.
    m_canvas->Bind(wxEVT_MOUSEWHEEL, &ScreenEditor::onScrollViewWheel, this);
    for (const wxEventTypeTag<wxScrollWinEvent>& type : ScrollWinEvents)
        m_scrollView->Bind(type, &ScreenEditor::onScrollViewScroll, this);
    m_scrollView->Bind(wxEVT_SIZE, &ScreenEditor::onScrollViewSize, this);
    m_pageButton->Bind(wxEVT_MOUSEWHEEL, &ScreenEditor::onPageButtonWheel, this);

    m_prevButton->clicked.connect(this, [this] { stepPage(-1); });
    m_nextButton->clicked.connect(this, [this] { stepPage(1); });
    m_snapToggle->valueChanged.connect(this, &ScreenEditor::onSnapToggled);
    m_snapSizeBox->currentTextChanged.connect(this, &ScreenEditor::onSnapSizeText);
    // Enter sends the box's present text down the same path as a text change, so it is either
    // applied or replaced by the grid in use.
    m_snapSizeBox->enterPressed.connect(this,
                                        [this] { onSnapSizeText(kelm::String(m_snapSizeBox->GetValue().ToStdWstring())); });
    m_fitToggle->valueChanged.connect(this, &ScreenEditor::onFitToggled);
    m_zoomOutButton->clicked.connect(this, &ScreenEditor::zoomOut);
    m_zoomInButton->clicked.connect(this, &ScreenEditor::zoomIn);
    m_zoomSlider->fractionChanged.connect(this, &ScreenEditor::onSliderMoved);
    m_zoomText->editingFinished.connect(this, &ScreenEditor::onZoomTextEntered);
    // The editor does not choose a page here; whoever listens to the signal does.
    m_pageButton->clicked.connect(this, [this] { selectScreenRequested.emit(); });
}

void ScreenEditor::assignHelpIds()
{
    const auto& ids = app::helpIds().ScreenEditor;
    gui::AssignHelpId(*ids.Screen, m_canvas);
    gui::AssignHelpId(*ids.PrevPage, m_prevButton);
    gui::AssignHelpId(*ids.PageButton, m_pageButton);
    gui::AssignHelpId(*ids.NextPage, m_nextButton);
    gui::AssignHelpId(*ids.SnapEnable, m_snapToggle);
    gui::AssignHelpId(*ids.SnapSize, m_snapSizeBox);
    gui::AssignHelpId(*ids.ZoomFit, m_fitToggle);
    gui::AssignHelpId(*ids.ZoomText, m_zoomText);
    gui::AssignHelpId(*ids.ZoomOut, m_zoomOutButton);
    gui::AssignHelpId(*ids.ZoomSlider, m_zoomSlider);
    gui::AssignHelpId(*ids.ZoomIn, m_zoomInButton);
}

// ---- settings ----

kelm::SettingsProperties ScreenEditor::settings()
{
    // The list is built afresh for each load and save, because the zoom entry's key is made from
    // the page size at that moment. Its lambdas capture this, so it must not outlive the editor.
    kelm::SettingsProperties list;
    list.addLambda(
        kelm::String(L"ScreenEditor/snap/enable"), [this] { return kelm::Variant(m_snapEnabled); },
        [this](const kelm::Variant& value) {
            // A value that cannot be read as a switch leaves the current setting alone; the
            // entries below treat theirs the same way.
            if (const std::optional<bool> on = storedSwitch(value))
                setSnapEnabled(*on);
        });
    list.addLambda(
        kelm::String(L"ScreenEditor/snap/size"), [this] { return kelm::Variant(m_snapSize); },
        [this](const kelm::Variant& value) {
            if (const std::optional<std::uint32_t> size = storedSnapSize(value))
                setSnapSize(*size);
        });
    list.addLambda(
        kelm::String(L"ScreenEditor/zoom/autoScale"), [this] { return kelm::Variant(m_canvas->fitMode()); },
        [this](const kelm::Variant& value) {
            if (const std::optional<bool> on = storedSwitch(value))
                setFitMode(*on);
        });
    list.addLambda(
        editorZoomSettingKey(m_canvas->pageSize()),
        [this] { return kelm::Variant(static_cast<std::int32_t>(zoomPercent())); },
        [this](const kelm::Variant& value) {
            // Applying a zoom turns the canvas's fit mode off, so the fit mode in force when this
            // runs is passed along; an empty result applies nothing. The order in which the
            // entries are applied therefore matters.
            if (const std::optional<double> percent = storedZoomPercent(value, m_canvas->fitMode()))
                setZoom(*percent);
        });
    return list;
}

void ScreenEditor::loadSettings()
{
    // A store that fails part way leaves what it gave so far and the defaults for the rest.
    try {
        settings().loadFromApp();
    } catch (const kelm::Exception& error) {
        logSettingsFailure("loaded", error);
    }
}

void ScreenEditor::saveSettings()
{
    // The destructor calls this, and an exception escaping from there would end the program.
    try {
        settings().saveToApp();
    } catch (const kelm::Exception& error) {
        logSettingsFailure("saved", error);
    }
}

// ---- setup and pages ----

void ScreenEditor::setSetup(std::shared_ptr<Setup> setup)
{
    // Must come first: the zoom is stored under a key for the old page size, and the steps below
    // replace both the page and the zoom.
    saveSettings();
    m_canvas->setSetup(setup);
    m_previewModel->setSetup(setup);
    updatePageButton(m_canvas->pageNumber());
    // A starting point for the new page size, which also ends fit mode. Without it a setup with no
    // stored zoom would keep the previous setup's; loadSettings then puts any stored values over
    // it.
    setZoom(100);
    loadSettings();
    relayout();
    updateSnapControls();
}

void ScreenEditor::updatePageButton(std::uint16_t number)
{
    const std::shared_ptr<Setup>& setup = m_canvas->setup();
    // With no setup there is no title to look up, and the button keeps its last label.
    if (!setup)
        return;
    m_pageButton->SetLabel(pageTitleOf(*setup, number).c_str());
}

void ScreenEditor::stepPage(int delta)
{
    if (m_canvas->screen() == nullptr)
        return;
    // Steps go by rows of the preview model and not by page numbers, so the numbers need not be
    // consecutive; the row is turned back into its page number at the end. A negative row means
    // there is nowhere to go.
    const int rows = m_previewModel->rowCount();
    const int row = steppedPageRow(m_previewModel->rowOfPage(m_canvas->pageNumber()), delta, rows);
    if (row < 0)
        return;
    m_canvas->setPage(static_cast<std::uint16_t>(m_previewModel->rowAt(row)->pageNumber));
}

bool ScreenEditor::syncPageNumber()
{
    // The canvas's pageChanged brings the page button and pageChosen along.
    m_canvas->syncPageNumber();
    return true;
}

std::shared_ptr<Gauge> ScreenEditor::addGaugeNearSelection(std::uint16_t kind)
{
    return m_canvas->addGaugeNearSelection(kind);
}

void ScreenEditor::onCanvasPageChanged(std::uint16_t number)
{
    // The snap setting belongs to the shown page's selection, so the editor's own values are
    // handed over again at each page change. Listeners to pageChosen hear of it last, with the
    // snap setting and button already up to date.
    m_canvas->setSnapSetting(m_snapEnabled, static_cast<std::int32_t>(m_snapSize));
    updatePageButton(number);
    pageChosen.emit(number);
}

// ---- zoom ----

int ScreenEditor::zoomPercent() const
{
    return gui::zoomPercentOfScale(m_canvas->zoom());
}

void ScreenEditor::setZoom(double percent)
{
    // The canvas takes a factor, so 150 within the limits becomes 1.5. It also leaves fit mode and
    // reports that, but only if it was on; the explicit update below covers the other case.
    m_canvas->setZoom(gui::limitZoomPercent(percent) / 100.0);
    updateZoomControls();
    relayout();
}

void ScreenEditor::zoomIn()
{
    // Starts from the zoom on show, so in fit mode the first step is taken from the fitted scale,
    // and setZoom then ends fit mode.
    setZoom(gui::zoomInPercent(zoomPercent()));
}

void ScreenEditor::zoomOut()
{
    setZoom(gui::zoomOutPercent(zoomPercent()));
}

void ScreenEditor::onSliderMoved(double fraction)
{
    // The slider is clamped at its end when the controls are updated; taking that position as
    // input would pull a zoom beyond 1000 % back to the slider's limit.
    if (m_updatingControls)
        return;
    setZoom(gui::zoomSliderPercent(fraction));
}

void ScreenEditor::onZoomTextEntered(const kelm::String& text)
{
    const std::optional<double> percent = gui::zoomTextPercent(text);
    if (!percent) {
        // Text that gives no percentage is overwritten with the zoom in use.
        updateZoomControls();
        return;
    }
    {
        const UpdatingScope updating(m_updatingControls);
        m_zoomSlider->setValueFromFraction(std::clamp(gui::zoomSliderFraction(*percent), 0.0, 1.0));
    }
    setZoom(*percent);
}

void ScreenEditor::updateZoomControls()
{
    const UpdatingScope updating(m_updatingControls);
    m_fitToggle->selectValue(m_canvas->fitMode() ? 1 : 0);
    // Zooms beyond the slider's 1000 % put it at its end.
    m_zoomSlider->setValueFromFraction(std::clamp(gui::zoomSliderFraction(zoomPercent()), 0.0, 1.0));
    m_zoomText->setValue(kelm::String(kelm::String(L"%0%%").arg(zoomPercent())));
    updateSnapControls();
}

void ScreenEditor::setFitMode(bool on)
{
    // A change makes the canvas emit fitModeChanged, which refreshes the zoom text and slider
    // through updateZoomControls. The toggle is set below as well, for the case where nothing
    // changed.
    if (on != m_canvas->fitMode())
        m_canvas->setFitMode(on);
    m_fitToggle->selectValue(on ? 1 : 0);
    relayout();
}

void ScreenEditor::onFitToggled(int value)
{
    if (m_updatingControls)
        return;
    setFitMode(value != 0);
}

void ScreenEditor::onCanvasFitModeChanged()
{
    // Fit mode also ends inside the canvas when a zoom is set, so the toggle has to follow this
    // signal and not just its own clicks.
    updateZoomControls();
}

// ---- snap ----

void ScreenEditor::setSnapEnabled(bool on)
{
    m_snapEnabled = on;
    // Without a page the canvas stores nothing, but m_snapEnabled keeps the choice until
    // onCanvasPageChanged hands it over.
    if (m_canvas->snapSetting().first != on)
        m_canvas->setSnapSetting(on, static_cast<std::int32_t>(m_snapSize));
    const UpdatingScope updating(m_updatingControls);
    m_snapToggle->selectValue(on ? 1 : 0);
}

void ScreenEditor::setSnapSize(std::uint32_t size)
{
    // Made usable before the comparison, so an input that comes down to the size in use changes
    // nothing.
    size = usableSnapSize(size);
    if (size == m_snapSize)
        return;
    m_snapSize = size;
    m_canvas->setSnapSetting(m_snapEnabled, static_cast<std::int32_t>(size));
    updateSnapControls();
}

void ScreenEditor::updateSnapControls()
{
    const UpdatingScope updating(m_updatingControls);
    m_snapToggle->selectValue(m_snapEnabled ? 1 : 0);
    const kelm::String text = decimal(m_snapSize);
    // This also runs while the user types; leaving a matching text untouched keeps the caret where
    // it is.
    if (kelm::String(m_snapSizeBox->GetValue().ToStdWstring()) != text) {
        m_snapSizeBox->setValueSilently(text);
        m_snapSizeBox->syncSelection();
    }
}

void ScreenEditor::onSnapToggled(int value)
{
    if (m_updatingControls)
        return;
    setSnapEnabled(value != 0);
}

void ScreenEditor::onSnapSizeText(const kelm::String& text)
{
    if (m_updatingControls)
        return;
    setSnapSize(snapSizeOfText(text));
    // A text that named no grid (or another spelling of it) shows the grid in use again.
    updateSnapControls();
}

// ---- the view ----

void ScreenEditor::relayout()
{
    const wxSize zoomed = zoomedPageSize(m_canvas->pageSize(), m_canvas->zoom());
    // The scroll range is set before centrePage, because a smaller range can move the view origin
    // that centrePage reads.
    m_canvas->SetVirtualSize(zoomed);
    m_scrollView->SetVirtualSize(zoomed);
    centrePage();
    // No erase is needed, since the canvas paints its own background.
    m_canvas->Refresh(false);
}

void ScreenEditor::centrePage()
{
    const wxPoint start = m_scrollView->viewOriginPixels();
    const wxPoint offset = centredPageOffset(m_scrollView->GetClientSize(), m_canvas->pageSize(), m_canvas->zoom());
    // Only the offset is new. The scale is carried over from the fixed transform and not taken
    // from zoom(), which reports the transform in use and may be the fitted one.
    const gui::ViewTransform centred{m_canvas->fixedTransform().scale, static_cast<double>(offset.x),
                                     static_cast<double>(offset.y)};
    // An unchanged transform would only render the page again.
    if (!(centred == m_canvas->fixedTransform()))
        m_canvas->setFixedTransform(centred);
    // Outside the condition above, because scrolling moves the origin even when the centring
    // offset stays the same.
    m_canvas->setScrollOrigin(start);
}

void ScreenEditor::onScrollViewWheel(wxMouseEvent& event)
{
    if (!event.ControlDown()) {
        // Lets a plain wheel turn go on to the scroll view's own handler.
        event.Skip();
        return;
    }
    // A fine-grained wheel sends less than a full delta per event, so the answer can be 0. The
    // event is still not skipped, and so does not scroll the page.
    const int notches = editorZoomWheel().add(event.GetWheelRotation(), event.GetWheelDelta());
    if (notches == 0)
        return;
    // Holds back painting until the function ends, so the new zoom is not seen at the old scroll
    // position.
    const wxWindowUpdateLocker frozen(m_scrollView);
    int unitX = 0;
    int unitY = 0;
    m_scrollView->GetScrollPixelsPerUnit(&unitX, &unitY);
    // Everything is read before setZoom, which changes the transform and the scroll range that the
    // step is worked out from.
    const WheelZoomView view{m_canvas->pageSize(), m_scrollView->GetClientSize(), m_scrollView->GetViewStart(),
                             wxSize(unitX, unitY), m_canvas->transform()};
    const WheelZoomStep step = wheelZoomStep(view, event.GetPosition(), notches);
    setZoom(step.percent);
    // Comes after setZoom because Scroll is limited to the current range: when zooming in, the
    // old, smaller range could cut the target short.
    m_scrollView->Scroll(step.viewStart);
    // setZoom centred the page for the old view start, and Scroll sends no scroll event that would
    // bring centrePage along.
    centrePage();
    m_canvas->Refresh(false);
}

void ScreenEditor::onScrollViewScroll(wxScrollWinEvent& event)
{
    // Moves the view first; centrePage then reads the new origin.
    m_scrollView->onScrollWin(event);
    centrePage();
    m_canvas->Refresh(false);
}

void ScreenEditor::onScrollViewSize(wxSizeEvent& event)
{
    event.Skip();
    // The canvas covers just the visible area, not the whole zoomed page; the scroll origin
    // decides which part of the page it shows.
    m_canvas->SetSize(wxRect(wxPoint(0, 0), m_scrollView->GetClientSize()));
    relayout();
    m_canvas->Refresh(false);
    // In fit mode a new window size can change the scale without fitModeChanged being emitted, so
    // the text and slider are refreshed here.
    updateZoomControls();
}

void ScreenEditor::onPageButtonWheel(wxMouseEvent& event)
{
    // Counted apart from the zoom wheel, so a part notch of one does not carry into the other. Two
    // notches up in one event call stepPage(-2).
    const int notches = editorPageWheel().add(event.GetWheelRotation(), event.GetWheelDelta());
    // Wheel up (away from the user) shows earlier screens.
    if (notches != 0)
        stepPage(-notches);
}
