/*
 * Draws the simulated display's frame with the paint rate and a status text over it, and turns
 * mouse presses on the display's button areas into buttonChanged signals. Once the frame memory is
 * open, a shared timer drives the repaints; a paint copies the current frame into a cached bitmap
 * and draws it through the zoom of the scrolled view. Button areas and content size come from the
 * same memory, and mouse positions are mapped to content coordinates before they are tested. The
 * scrolled view follows the content size and keeps its zoom and fit mode in the application
 * settings.
 */
#include "screen/simulator_screen.h"

#include "session/simulator_simulator.h"

#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/layout/kelm_gui_wx_screenpaintcontext.h"
#include "gui/paint/kelm_gui_wx_bufferedpaintdc.h"

#include <wx/cursor.h>
#include <wx/dc.h>
#include <wx/font.h>
#include <wx/rawbmp.h>
#include <wx/settings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// One flag for the whole process: it changes the rate text of every screen.
bool helpGeneration = false;

constexpr int RateFontPoints = 7;
constexpr int RateMargin = 10;
constexpr std::uint64_t RatePeriodMs = 1000;
constexpr double HelpGenerationRate = 24.0;

wxBitmap iconBitmap(const char* name, const wxWindow* window)
{
    return kelm::gui::wx::FindPng(name).bitmapForWindow(window);
}

} // namespace

const wxColour SimulatorScreen::NotRunningColour(214, 156, 86);

void SimulatorScreen::setHelpGenerationMode(bool on)
{
    helpGeneration = on;
}

SimulatorScreen::SimulatorScreen(SimulatorScreenScrolled* view, kelm::ClockSource& clock)
    : Panel(view, L"SimulatorScreen"), m_view(view), m_clock(clock)
{
    // wxWidgets then leaves the background to the paint handler, which a buffered paint needs to
    // stay free of flicker.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_APPWORKSPACE));
    // The starting point for countPaint(), so that the first paint adds just the time since
    // construction and not the clock's whole reading.
    m_lastClock = m_clock.timerMilliseconds();
    Bind(wxEVT_PAINT, &SimulatorScreen::onPaint, this);
    Bind(wxEVT_ERASE_BACKGROUND, &SimulatorScreen::onErase, this);
    Bind(wxEVT_LEFT_DOWN, &SimulatorScreen::onMouse, this);
    Bind(wxEVT_LEFT_UP, &SimulatorScreen::onMouse, this);
    Bind(wxEVT_MOTION, &SimulatorScreen::onMouse, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &SimulatorScreen::onCaptureLost, this);
}

SimulatorScreen::~SimulatorScreen()
{
    if (HasCapture())
        ReleaseMouse();
    stopAnimation();
    // The simulator may be gone already, hence the guarded pointer. If it lives on, its signals
    // must lose this receiver, because their handlers capture this.
    if (Simulator* const simulator = m_simulator.get()) {
        simulator->frameMemoryOpened.disconnectReceiver(this);
        simulator->hostExited.disconnectReceiver(this);
        simulator->startupInfoReceived.disconnectReceiver(this);
    }
}

void SimulatorScreen::setSimulator(Simulator* simulator)
{
    if (!simulator)
        stopAnimation();
    Simulator* const previous = m_simulator.get();
    if (previous && previous != simulator) {
        previous->frameMemoryOpened.disconnectReceiver(this);
        previous->hostExited.disconnectReceiver(this);
        previous->startupInfoReceived.disconnectReceiver(this);
    }
    if (HasCapture())
        ReleaseMouse();
    // The cached bitmap goes with the old simulator; otherwise its last picture would be drawn
    // until the new one delivers a frame.
    m_frameBitmap = wxBitmap();
    m_frame = SharedFrame{};
    m_buttons.clear();
    m_pressed = -1;
    m_hovered = -1;
    m_simulator = kelm::GuardedPtr<Simulator>(simulator);
    if (simulator) {
        // With the frame memory open already, the handler is called directly, as there is no
        // opening left to wait for.
        if (simulator->frameMemory()) {
            onFrameMemoryOpened();
        } else {
            simulator->frameMemoryOpened.connect(this, [this] { onFrameMemoryOpened(); });
            simulator->hostExited.connect(this, [this] { Refresh(false); });
            simulator->startupInfoReceived.connect(this, [this] { renameButtons(); });
        }
    }
    Refresh(false);
}

void SimulatorScreen::startAnimation()
{
    // A second call must not connect again, or each tick would repaint twice.
    if (m_animating)
        return;
    if (!m_timer)
        m_timer = kelm::gui::wx::AnimTimer::shared();
    if (!m_timer)
        return;
    m_tickConnection = m_timer->tick.connect(this, [this] { onTick(); });
    m_animating = true;
}

void SimulatorScreen::stopAnimation()
{
    if (!m_animating)
        return;
    m_tickConnection.disconnect();
    m_animating = false;
}

void SimulatorScreen::onTick()
{
    if (!IsShownOnScreen())
        return;
    Refresh(false);
    // Update() paints at once instead of leaving the request to be merged with later ones, so the
    // paint rate follows the ticks.
    Update();
}

void SimulatorScreen::onFrameMemoryOpened()
{
    startAnimation();
    Simulator* const simulator = m_simulator.get();
    SharedFrameReader* const memory = simulator ? simulator->frameMemory() : nullptr;
    if (!memory)
        return;
    // The size may still be unknown here; the buttons are then set up all the same and the content
    // size stays as it was.
    layoutButtons(memory->buttons(), memory->bufferASize());
}

kelm::String SimulatorScreen::buttonName(std::size_t position) const
{
    Simulator* const simulator = m_simulator.get();
    // The fallback covers both a missing simulator and a button without a name, so a tooltip
    // always has text.
    kelm::String name = simulator ? simulator->buttonName(position) : kelm::String();
    return name.empty() ? kelm::translate(L"Button") : name;
}

void SimulatorScreen::layoutButtons(const std::vector<SharedButton>& table,
                                    std::optional<std::pair<std::uint16_t, std::uint16_t>> frameSize)
{
    m_buttons.clear();
    // Both are positions in the list just cleared and would otherwise index the new one.
    m_pressed = -1;
    m_hovered = -1;
    for (std::size_t i = 0; i < table.size(); ++i)
        m_buttons.push_back({static_cast<int>(i), table[i].x, table[i].y, table[i].width, table[i].height,
                             buttonName(i)});
    if (!frameSize)
        return;
    const wxSize size(frameSize->first, frameSize->second);
    // An unchanged size ends here, which spares the parents a new layout.
    if (size == m_contentSize)
        return;
    m_contentSize = size;
    Refresh(false);
    // Sent ahead of the layout below, as the scrolled view takes its content size from this
    // signal.
    sizeChanged.emit();
    // The layout is redone from here up to the first window that lays itself out.
    for (wxWindow* window = this; window; window = window->GetParent()) {
        if (window->GetSizer() || window->IsTopLevel()) {
            window->Layout();
            break;
        }
    }
}

void SimulatorScreen::renameButtons()
{
    // Positions and sizes stay untouched, so a press in progress remains valid.
    for (std::size_t i = 0; i < m_buttons.size(); ++i)
        m_buttons[i].name = buttonName(i);
}

int SimulatorScreen::hitTest(const wxPoint& point) const
{
    for (std::size_t i = 0; i < m_buttons.size(); ++i) {
        const SimulatorScreenButton& b = m_buttons[i];
        // The right and bottom edges are outside: a button at x 10 with width 20 covers 10 to 29,
        // so adjoining buttons do not share a pixel. Where buttons overlap, the first in the list
        // wins.
        if (point.x >= b.x && point.y >= b.y && point.x < b.x + b.w && point.y < b.y + b.h)
            return static_cast<int>(i);
    }
    return -1;
}

kelm::String SimulatorScreen::rateText() const
{
    // Help generation shows a fixed 24.0 so that pictures do not vary with the machine's speed; a
    // rate of zero is still shown as zero.
    const double rate = helpGeneration && m_rate != 0.0 ? HelpGenerationRate : m_rate;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", rate);
    return kelm::translate(L"FPS: %0").arg(kelm::String(text));
}

kelm::String SimulatorScreen::overlayText() const
{
    Simulator* const simulator = m_simulator.get();
    // A message takes precedence over the state of the pipe. drawOverlay() makes the same choice
    // on its own, so a change to the order or the texts belongs in both.
    if (simulator && !simulator->messageText().empty())
        return simulator->messageText();
    if (!simulator || !simulator->pipeOpen())
        return kelm::translate(L"Simulator is not running");
    return {};
}

bool SimulatorScreen::copyAndDrawFrame(wxDC& dc)
{
    Simulator* const simulator = m_simulator.get();
    if (!simulator || !simulator->pipeOpen() || !simulator->frameMemory())
        return false;
    // The reader waits for the lock a bounded time and checks every offset: a busy or broken
    // block only skips this frame, and the cached bitmap is drawn.
    if (simulator->frameMemory()->copyFrame(m_frame) == SharedFrameReader::Result::Copied && m_frame.width > 0 &&
        m_frame.height > 0) {
        // The bitmap is created again only when the frame size changes; otherwise its pixels are
        // overwritten in place.
        if (!m_frameBitmap.IsOk() || m_frameBitmap.GetWidth() != m_frame.width ||
            m_frameBitmap.GetHeight() != m_frame.height)
            m_frameBitmap.Create(m_frame.width, m_frame.height, 32);
        // The pixel access must end before the bitmap is used for drawing, which the enclosing
        // block ensures.
        wxAlphaPixelData data(m_frameBitmap);
        if (data) {
            wxAlphaPixelData::Iterator row(data);
            const std::uint32_t* source = m_frame.pixels.data();
            for (int y = 0; y < m_frame.height; ++y) {
                wxAlphaPixelData::Iterator pixel = row;
                for (int x = 0; x < m_frame.width; ++x, ++pixel, ++source) {
                    // Alpha is in the top byte and blue in the lowest: 0xFF336699 gives alpha
                    // 0xFF, red 0x33, green 0x66 and blue 0x99. The source pointer runs on from
                    // row to row, so the pixels must lie without padding between rows.
                    const std::uint32_t word = *source;
                    pixel.Red() = static_cast<unsigned char>(word >> 16);
                    pixel.Green() = static_cast<unsigned char>(word >> 8);
                    pixel.Blue() = static_cast<unsigned char>(word);
                    pixel.Alpha() = static_cast<unsigned char>(word >> 24);
                }
                // Moves by the bitmap's own row distance, which may differ from the width and may
                // be negative on some platforms.
                row.OffsetY(data, 1);
            }
        }
    }
    if (!m_frameBitmap.IsOk())
        return false;
    kelm::gui::wx::ScreenPaintContext context(dc);
    const kelm::gui::wx::ZoomedView& view = m_view->effectiveView();
    context.applyTransform(kelm::gui::wx::ViewTransform{view.zoom, view.offsetX, view.offsetY});
    context.drawBitmap(m_frameBitmap);
    context.resetTransform();
    return true;
}

void SimulatorScreen::countPaint()
{
    ++m_paintCount;
    const std::uint32_t now = m_clock.timerMilliseconds();
    // The unsigned 32-bit difference survives a wrap of the clock: from 0xFFFFFFF0 to 0x10 it is
    // 32. The sum is held in a wider counter, so the elapsed time does not wrap with it.
    m_clockMs += static_cast<std::uint32_t>(now - m_lastClock);
    m_lastClock = now;
    const std::uint64_t elapsed = m_clockMs - m_lastRateUpdate;
    if (elapsed > RatePeriodMs) {
        // Counts paints, whether or not they brought a new frame: 30 paints in 1200 ms give 25.0.
        // The actual elapsed time is the divisor, since the period usually ends somewhat past 1000
        // ms.
        m_rate = m_paintCount / (static_cast<double>(elapsed) / 1000.0);
        m_lastRateUpdate = m_clockMs;
        m_paintCount = 0;
    }
}

void SimulatorScreen::drawOverlay(wxDC& dc)
{
    const char* iconName = nullptr;
    wxColour colour;
    kelm::String text;
    Simulator* const simulator = m_simulator.get();
    if (simulator && !simulator->messageText().empty()) {
        iconName = "warning.48x48.png";
        colour = wxColour(255, 0, 0);
        text = simulator->messageText();
    } else if (!simulator || !simulator->pipeOpen()) {
        iconName = "info.48x48.png";
        colour = NotRunningColour;
        text = kelm::translate(L"Simulator is not running");
    } else {
        return;
    }
    // The text and icon are centred on the display's area as it appears under the current zoom,
    // while their own size is not scaled.
    const wxRect area = m_view->contentToView(wxRect(0, 0, m_contentSize.x, m_contentSize.y));
    wxFont font = GetFont();
    font.SetNumericWeight(wxFONTWEIGHT_BOLD);
    dc.SetFont(font);
    const wxBitmap icon = iconBitmap(iconName, this);
    const wxSize iconSize = icon.IsOk() ? icon.GetSize() : wxSize(0, 0);
    const int lineHeight = dc.GetTextExtent(L"XX").y;
    // The top edge of an icon centred in the area. The icon is drawn one icon height above it and
    // the text about one line below: in an area 480 high starting at 0, a 48 pixel icon gives 216
    // and is drawn at 168. Without an icon its height counts as 0 and the text still lands near
    // the middle.
    const int centre = area.y + (area.height - iconSize.y) / 2;
    if (icon.IsOk())
        dc.DrawBitmap(icon, area.x + (area.width - iconSize.x) / 2, centre - iconSize.y, true);
    const int textWidth = dc.GetTextExtent(text).x;
    dc.SetTextForeground(colour);
    // A text wider than the area starts at 0 at the least, so its beginning stays readable.
    dc.DrawText(text, std::max(0, area.x + (area.width - textWidth) / 2), centre + lineHeight - 1);
}

void SimulatorScreen::paint(wxDC& dc)
{
    {
        kelm::gui::wx::ScreenPaintContext context(dc);
        context.clear(GetBackgroundColour());
    }
    // The result is not needed: without a frame the cleared background remains, and the overlay
    // explains why when the pipe is closed.
    copyAndDrawFrame(dc);
    countPaint();

    // The device context is shifted by the scroll position, so the window's corner is converted to
    // its coordinates; otherwise the rate would scroll away with the picture.
    const wxPoint visible = m_view->CalcUnscrolledPosition(wxPoint(0, 0));
    const wxSize client = GetClientSize();
    wxFont rateFont = dc.GetFont().IsOk() ? dc.GetFont() : GetFont();
    rateFont.SetPointSize(RateFontPoints);
    dc.SetFont(rateFont);
    dc.SetTextForeground(GetForegroundColour());
    const kelm::String rate = rateText();
    const int charHeight = dc.GetCharHeight();
    dc.DrawText(rate, visible.x + RateMargin, visible.y + client.y - charHeight - RateMargin);

    drawOverlay(dc);
}

void SimulatorScreen::onPaint(wxPaintEvent& /*event*/)
{
    kelm::gui::wx::BufferedPaintDC dc(m_paintBuffer, this);
    // Applies the scroll offset before anything is drawn; the positions in paint() rely on it.
    m_view->PrepareDC(dc);
    paint(dc);
}

void SimulatorScreen::onErase(wxEraseEvent& /*event*/)
{
    // The paint covers everything: erasing first would only flicker.
}

void SimulatorScreen::releasePressed()
{
    // Makes a second call harmless, as when the capture is lost after the button was already
    // released.
    if (m_pressed < 0)
        return;
    // wxWidgets asserts when a window releases a capture it does not hold, which is the case after
    // a lost capture.
    if (HasCapture())
        ReleaseMouse();
    SetCursor(wxCursor(wxCURSOR_ARROW));
    const int index = m_buttons[static_cast<std::size_t>(m_pressed)].index;
    // Cleared before the signal, so a receiver that leads back here finds no press and the release
    // is not sent twice.
    m_pressed = -1;
    buttonChanged.emit(static_cast<unsigned>(index), false);
}

void SimulatorScreen::onMouse(wxMouseEvent& event)
{
    event.Skip();
    if (event.LeftUp()) {
        releasePressed();
        return;
    }
    // While a button is held, motion and further presses are ignored. The release then belongs to
    // the button that was pressed, even if the pointer has left it.
    if (m_pressed >= 0)
        return;
    const int hit = hitTest(m_view->viewToContent(event.GetPosition()));
    // Tooltip and cursor are set only on a change of button, not on every motion inside it.
    if (hit != m_hovered) {
        m_hovered = hit;
        if (hit >= 0) {
            SetToolTip(m_buttons[static_cast<std::size_t>(hit)].name);
            SetCursor(wxCursor(wxCURSOR_HAND));
        } else {
            UnsetToolTip();
            SetCursor(wxCursor(wxCURSOR_ARROW));
        }
    }
    if (event.LeftDown() && hit >= 0) {
        m_pressed = hit;
        SetCursor(wxCursor(wxCURSOR_HAND));
        // The capture delivers the mouse release even outside the window; without it a button
        // could stay pressed in the simulation.
        if (!HasCapture())
            CaptureMouse();
        buttonChanged.emit(static_cast<unsigned>(m_buttons[static_cast<std::size_t>(hit)].index), true);
    }
}

void SimulatorScreen::onCaptureLost(wxMouseCaptureLostEvent& /*event*/)
{
    // The release will not arrive here any more, so the button is let go now. wxWidgets requires a
    // window that captures the mouse to handle this event.
    releasePressed();
}

// --- SimulatorScreenScrolled

SimulatorScreenScrolled::SimulatorScreenScrolled(wxWindow* parent) : ZoomedWindow(parent)
{
    m_screen = new SimulatorScreen(this);
    m_screen->sizeChanged.connect(this, [this] { setContentSize(m_screen->contentSize()); });
    setTarget(m_screen);
    SetScrollRate(ScrollRate, ScrollRate);
    SetBackgroundColour(m_screen->GetBackgroundColour());
    viewChanged.connect(this, [this] { m_screen->Refresh(false); });
    // The connection above reports changes only, so the size the screen starts with is passed on
    // by hand.
    setContentSize(m_screen->contentSize());

    m_settings.addLambda(
        L"SimulatorScreenScrolled/scale", [this] { return kelm::Variant(ZoomedWindow::zoom()); },
        [this](const kelm::Variant& value) {
            // A stored value of another type is ignored and the current zoom stays; the fit mode
            // below is treated the same way.
            if (value.isNumeric())
                setZoom(value.toDouble());
        });
    m_settings.addLambda(
        L"SimulatorScreenScrolled/autofit", [this] { return kelm::Variant(fitMode()); },
        [this](const kelm::Variant& value) {
            if (value.kind() == kelm::VariantKind::Bool)
                setFitMode(value.toBool());
        });
    // Loading comes last, when both settings are registered and the target is in place for the
    // zoom they set.
    m_settings.loadFromApp();
}

SimulatorScreenScrolled::~SimulatorScreenScrolled()
{
    // Saved in the destructor body, while the base window that holds zoom and fit mode still
    // exists.
    m_settings.saveToApp();
}
