#include "layout/can_messageview.h"

#include "sdb_database.h"

#include "base/kelm_stringarg.h"
#include "data/kelm_aggbitmap.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/layout/kelm_gui_wx_zoomscrollbar.h"
#include "gui/paint/kelm_gui_wx_ellipsis.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <agg_ellipse.h>
#include <agg_pixfmt_rgb.h>

#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/settings.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <vector>

namespace gui = kelm::gui::wx;
using kelm::String;

namespace {

constexpr unsigned char Palette[25][3] = {
    {255, 0, 0},     {255, 127, 0},  {255, 255, 0},   {0, 255, 0},     {0, 255, 255},
    {0, 0, 255},     {192, 192, 192}, {255, 0, 255},  {220, 20, 60},   {184, 134, 11},
    {0, 139, 139},   {85, 107, 47},  {143, 188, 139}, {0, 206, 209},   {30, 144, 255},
    {105, 105, 105}, {218, 165, 32}, {199, 21, 133},  {205, 92, 92},   {50, 205, 50},
    {107, 142, 35},  {255, 69, 0},   {139, 69, 19},   {188, 143, 143}, {216, 191, 216},
};

using Agg = kelm::AggBitmap<agg::pixfmt_rgb24>;

Agg::Colour aggColour(const wxColour& colour, unsigned char alpha = 255)
{
    return {colour.Red(), colour.Green(), colour.Blue(), alpha};
}

// The pixels the shapes are rendered on before the texts go over them.
struct Pixels
{
    Pixels(int width, int height)
        : width(std::max(width, 0)), height(std::max(height, 0)),
          data(static_cast<std::size_t>(this->width) * static_cast<std::size_t>(this->height) * 3)
    {
        if (this->width > 0 && this->height > 0)
            agg.attach(data.data(), static_cast<unsigned>(this->width), static_cast<unsigned>(this->height),
                       this->width * 3);
    }

    void clear(const wxColour& colour)
    {
        if (agg.attached())
            agg.base().clear(agg::rgba8(colour.Red(), colour.Green(), colour.Blue()));
    }

    // What the anti-aliased fill of the rectangle from (x1 + 0.5, y1 + 0.5) to (x2 + 0.5,
    // y2 + 0.5) gives, pixel for pixel, without the rasterizer: the edge pixels are half
    // covered, the corners a quarter. A bar is drawn this way hundreds of times a paint.
    void blendHalfPixelRect(int x1, int y1, int x2, int y2, const wxColour& colour, unsigned alpha)
    {
        if (!agg.attached() || x2 < x1 || y2 < y1)
            return;
        const agg::rgba8 c(colour.Red(), colour.Green(), colour.Blue(), static_cast<agg::int8u>(alpha));
        auto& base = agg.base();
        if (x1 == x2 || y1 == y2) {
            // A sliver: the two half pixels are the same pixel.
            base.blend_bar(x1, y1, x2, y2, c, agg::cover_full);
            return;
        }
        const agg::int8u half = agg::cover_full / 2;
        const agg::int8u quarter = agg::cover_full / 4;
        if (x2 - x1 > 1 && y2 - y1 > 1)
            blendInterior(x1 + 1, y1 + 1, x2 - 1, y2 - 1, colour, alpha);
        if (x2 - x1 > 1) {
            base.blend_hline(x1 + 1, y1, x2 - 1, c, half);
            base.blend_hline(x1 + 1, y2, x2 - 1, c, half);
        }
        if (y2 - y1 > 1) {
            base.blend_vline(x1, y1 + 1, y2 - 1, c, half);
            base.blend_vline(x2, y1 + 1, y2 - 1, c, half);
        }
        base.blend_pixel(x1, y1, c, quarter);
        base.blend_pixel(x2, y1, c, quarter);
        base.blend_pixel(x1, y2, c, quarter);
        base.blend_pixel(x2, y2, c, quarter);
    }

    // Pixel-exact: columns x1 to x2 and rows y1 to y2, exclusive, clipped.
    void fillRect(int x1, int y1, int x2, int y2, const wxColour& colour)
    {
        if (agg.attached())
            agg.base().copy_bar(x1, y1, x2 - 1, y2 - 1, agg::rgba8(colour.Red(), colour.Green(), colour.Blue()));
    }

    void fillPath(agg::path_storage& path, const wxColour& colour, unsigned char alpha, bool antiAlias)
    {
        agg.setAntiAlias(antiAlias);
        agg.setColour(aggColour(colour, alpha));
        agg.fill(path);
    }

    // Fully covered pixels x1 to x2, y1 to y2 (inclusive, clipped) blended as AGG blends them,
    // through one table per channel: the bars cover most of a busy message's pixels.
    void blendInterior(int x1, int y1, int x2, int y2, const wxColour& colour, unsigned alpha)
    {
        x1 = std::max(x1, 0);
        y1 = std::max(y1, 0);
        x2 = std::min(x2, width - 1);
        y2 = std::min(y2, height - 1);
        if (x2 < x1 || y2 < y1)
            return;
        std::array<std::array<std::uint8_t, 256>, 3> tables;
        const std::uint8_t target[3] = {colour.Red(), colour.Green(), colour.Blue()};
        for (int channel = 0; channel < 3; ++channel)
            for (int value = 0; value < 256; ++value)
                tables[channel][value] = agg::rgba8::lerp(static_cast<agg::int8u>(value), target[channel],
                                                          static_cast<agg::int8u>(alpha));
        for (int y = y1; y <= y2; ++y) {
            std::uint8_t* pixel = data.data() + (static_cast<std::size_t>(y) * width + x1) * 3;
            for (int x = x1; x <= x2; ++x, pixel += 3) {
                pixel[0] = tables[0][pixel[0]];
                pixel[1] = tables[1][pixel[1]];
                pixel[2] = tables[2][pixel[2]];
            }
        }
    }

    // A 1-pixel horizontal line from x1 to x2 at a half-pixel y, as the anti-aliased stroke
    // gives it: that one row, its end pixels covered as far as the line reaches into them.
    void horizontalLine(double x1, double x2, double y, const wxColour& colour)
    {
        if (x2 < x1)
            std::swap(x1, x2);
        if (!agg.attached() || !(x2 > x1) || y < 0 || y >= height)
            return;
        const agg::rgba8 c(colour.Red(), colour.Green(), colour.Blue(), 255);
        const int row = static_cast<int>(std::floor(y));
        const int first = static_cast<int>(std::floor(x1));
        const int last = static_cast<int>(std::ceil(x2)) - 1;
        const auto cover = [](double part) { return static_cast<agg::int8u>(std::lround(part * agg::cover_full)); };
        if (first == last) {
            agg.base().blend_pixel(first, row, c, cover(x2 - x1));
            return;
        }
        agg.base().blend_pixel(first, row, c, cover(first + 1 - x1));
        if (last - first > 1)
            agg.base().blend_hline(first + 1, row, last - 1, c, agg::cover_full);
        agg.base().blend_pixel(last, row, c, cover(x2 - last));
    }

    void strokePath(agg::path_storage& path, const wxColour& colour)
    {
        agg.setAntiAlias(true);
        agg.setStrokeWidth(1.0);
        agg.setColour(aggColour(colour));
        agg.stroke(path);
    }

    int width;
    int height;
    std::vector<std::uint8_t> data;
    Agg agg;
};

agg::path_storage rectanglePath(double x1, double y1, double x2, double y2)
{
    agg::path_storage path;
    path.move_to(x1, y1);
    path.line_to(x2, y1);
    path.line_to(x2, y2);
    path.line_to(x1, y2);
    path.close_polygon();
    return path;
}

// What one paint measures once.
struct Metrics
{
    int inset;      // dpi(3)
    int padding;    // dpi(5)
    wxSize label;   // "Byte 0"
    int bitNumber;  // "8888"
};

double luminance(const wxColour& colour)
{
    return 0.299 * colour.Red() + 0.587 * colour.Green() + 0.114 * colour.Blue();
}

} // namespace

CanMessageViewColours CanMessageViewColours::current()
{
    CanMessageViewColours colours;
    colours.dark = gui::isDarkTheme();
    colours.background = gui::systemColour(15);
    colours.text = gui::systemColour(18);
    colours.gridLines = colours.dark ? gui::BlendColour(colours.text, colours.background, 0.5) : colours.text;
    colours.beyondLength = gui::BlendColour(colours.background, colours.text, 0.3);
    colours.selectedNameReference =
        colours.dark ? gui::systemColour(12) : gui::BlendColour(colours.background, colours.text, 0.7);
    colours.highlight = gui::systemColour(13);
    return colours;
}

wxColour canSignalPaletteColour(int index, bool dark)
{
    const unsigned char* const entry = Palette[((index % 25) + 25) % 25];
    return wxColour(entry[0], entry[1], entry[2], dark ? 95 : 127);
}

CanMessageView::CanMessageView(wxWindow* parent) : Panel(parent, String(L"CanMessageView"), wxNO_BORDER | wxTAB_TRAVERSAL)
{
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_zoomBar = new gui::ZoomScrollBar2(this);
    m_zoomBar->setRelative(1.0, 0.0, InitialTotal);
    m_zoomBar->viewChanged.connect(this, [this](std::int64_t start, std::int64_t length, std::int64_t total) {
        onZoomChanged(start, length, total);
    });
    m_canvas.attach(
        this, [this](wxBitmap& bitmap, const wxSize& size) { draw(bitmap, size); }, {});
    Bind(wxEVT_SIZE, &CanMessageView::onSize, this);
    Bind(wxEVT_LEFT_DOWN, &CanMessageView::onLeftDown, this);
    Bind(wxEVT_MOTION, &CanMessageView::onMotion, this);
    Bind(wxEVT_MOUSEWHEEL, &CanMessageView::onMouseWheel, this);
}

CanMessageView::~CanMessageView() = default;

int CanMessageView::dataLength() const noexcept
{
    if (m_message != nullptr)
        return std::min<int>(m_message->dlc(), m_layout.rows());
    return m_signals.empty() ? 0 : m_layout.rows();
}

int CanMessageView::selectedIndex() const noexcept
{
    if (m_selected.isEmpty())
        return -1;
    for (std::size_t i = 0; i < m_signals.size(); ++i)
        if (m_signals[i].isSameSignal(m_selected))
            return static_cast<int>(i);
    return -1;
}

void CanMessageView::setSignals(const std::vector<CanSetupSignal>& signals)
{
    m_message = nullptr;
    m_signals.clear();
    m_signals.reserve(signals.size());
    for (const CanSetupSignal& signal : signals)
        m_signals.emplace_back(signal);
    m_canFd = !signals.empty() && signals.front().isCanFd();
    m_hover = -1;
    repaint();
    relayout();
}

void CanMessageView::setMessage(const sdb::dbc::Message* message)
{
    m_message = message;
    m_signals.clear();
    if (message != nullptr)
        for (std::size_t i = 0; i < message->signalCount(); ++i)
            m_signals.emplace_back(message->signalAt(i));
    m_canFd = message != nullptr && message->isCanFd();
    m_hover = -1;
    repaint();
    relayout();
}

void CanMessageView::setSelectedSignal(const CanSetupSignal& signal)
{
    m_selected = signal.isEmpty() ? CanMessageViewSignal() : CanMessageViewSignal(signal);
    repaint();
}

void CanMessageView::setSelectedSignal(const sdb::dbc::Signal* signal)
{
    m_selected = signal != nullptr ? CanMessageViewSignal(*signal) : CanMessageViewSignal();
    repaint();
}

void CanMessageView::clear()
{
    m_message = nullptr;
    m_signals.clear();
    m_canFd = false;
    m_selected = CanMessageViewSignal();
    m_hover = -1;
    UnsetToolTip();
    repaint();
    relayout();
}

void CanMessageView::repaint()
{
    m_canvas.invalidateAll();
    Refresh(false);
}

int CanMessageView::scrollBarWidth() const
{
    return std::max(0, wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this));
}

void CanMessageView::placeZoomBar()
{
    const wxSize client = GetClientSize();
    const int width = scrollBarWidth();
    m_zoomBar->SetSize(std::max(0, client.x - width), 0, width, client.y);
}

void CanMessageView::onSize(wxSizeEvent& event)
{
    event.Skip();
    repaint();
    placeZoomBar();
    if (m_relayoutPending)
        return;
    m_relayoutPending = true;
    CallAfter([this] { relayout(); });
}

void CanMessageView::relayout()
{
    m_relayoutPending = false;
    const wxSize client = GetClientSize();
    const int before = m_laidOut ? m_layout.averageRowHeight() : 0;
    m_layout.setClientSize(client.x, client.y, scrollBarWidth());
    m_layout.setCanFd(hasContent() && m_canFd);
    const int rows = m_layout.rows();
    const int charHeight = GetCharHeight();
    const CanMessageLayout::PageLimits limits = CanMessageLayout::pageLimits(m_layout.gridHeight(), rows, charHeight);
    m_zoomBar->setLengthBounds(limits.minimum, limits.maximum);
    // Keep the row height the user zoomed to; the smallest rows, or a first layout, show it all.
    double fraction = 1.0;
    if (m_laidOut && before > 0 && before != (3 * charHeight) / 2)
        fraction = static_cast<double>(m_layout.gridHeight()) / (static_cast<double>(before) * rows);
    fraction = std::clamp(fraction, 0.0, 1.0);
    m_laidOut = true;
    m_zoomBar->setRelative(fraction, m_zoomBar->positionFraction(), m_layout.totalUnits());
    m_layout.setZoom(static_cast<int>(m_zoomBar->length()), static_cast<int>(m_zoomBar->start()));
    repaint();
}

void CanMessageView::onZoomChanged(std::int64_t start, std::int64_t length, std::int64_t total)
{
    if (total == m_layout.totalUnits())
        m_layout.setZoom(static_cast<int>(length), static_cast<int>(start));
    repaint();
}

void CanMessageView::onLeftDown(wxMouseEvent& event)
{
    event.Skip();
    const int index = m_layout.hitTest(event.GetX(), event.GetY());
    if (index >= 0 && static_cast<std::size_t>(index) < m_signals.size())
        signalClicked.emit(index);
}

void CanMessageView::onMotion(wxMouseEvent& event)
{
    event.Skip();
    int index = m_layout.hitTest(event.GetX(), event.GetY());
    if (index >= 0 && static_cast<std::size_t>(index) >= m_signals.size())
        index = -1;
    if (index == m_hover)
        return;
    m_hover = index;
    if (index < 0) {
        UnsetToolTip();
        return;
    }
    const CanMessageViewSignal& signal = m_signals[static_cast<std::size_t>(index)];
    String tip = signal.name();
    if (const String comment = signal.comment(); !comment.empty())
        tip += String(L"\n\n") + comment;
    SetToolTip(tip);
}

void CanMessageView::onMouseWheel(wxMouseEvent& event)
{
    const int delta = event.GetWheelDelta() != 0 ? event.GetWheelDelta() : 120;
    const int steps = event.GetWheelRotation() / delta;
    if (steps == 0)
        return;
    if (event.ControlDown()) {
        const double fraction = CanMessageLayout::zoomedFraction(m_zoomBar->zoomFraction(), steps);
        m_zoomBar->setRelative(fraction, m_zoomBar->positionFraction());
    } else {
        m_zoomBar->setStart(CanMessageLayout::scrolledPosition(static_cast<int>(m_zoomBar->start()), steps));
    }
}

// ---- painting ----

namespace {

struct PaintState
{
    const CanMessageLayout& layout;
    const CanMessageViewColours& colours;
    const Metrics& metrics;
    Pixels& pixels;
};

// One signal's bars, line and markers, byte by byte; the runs go to the outline afterwards.
std::vector<CanCellRun> drawSignal(PaintState& paint, CanMessageLayout& layout, int index,
                                   const CanMessageViewSignal& signal, bool selected)
{
    const std::vector<CanCellRun> runs = layout.insertSignalIndex(index, signal.range());
    const CanMessageViewColours& colours = paint.colours;
    const wxColour palette = canSignalPaletteColour(index, colours.dark);
    const wxColour selectedFill = gui::BlendColour(colours.background, colours.highlight, 0.5);
    const wxColour line = gui::BlendColour(colours.text, selected ? selectedFill : wxColour(palette.Red(), palette.Green(), palette.Blue()), 0.4);
    const int padding = paint.metrics.padding;
    for (const CanCellRun& run : runs) {
        const int top = layout.rowTop(run.byte);
        const int height = layout.rowHeight(run.byte);
        const double left = layout.columnX(run.leftColumn) + 0.5;
        const double right = layout.columnX(run.rightColumn) + layout.columnWidth(run.rightColumn) - 1 + 0.5;
        const int leftPixel = layout.columnX(run.leftColumn);
        const int rightPixel = layout.columnX(run.rightColumn) + layout.columnWidth(run.rightColumn) - 1;
        if (selected)
            paint.pixels.fillRect(leftPixel, top, rightPixel + 1, top + height, selectedFill);
        else
            paint.pixels.blendHalfPixelRect(leftPixel, top, rightPixel, top + height - 1, palette, palette.Alpha());

        const double half = height / 2;
        const double y = padding + paint.metrics.label.y + 0.5 > half ? top + (height / 2 + 0.5)
                                                                      : top + height - (padding + paint.metrics.label.y + 0.5);
        double lineLeft = left;
        double lineRight = right;
        if (run.holdsLsb) {
            const double cx = layout.columnX(run.rightColumn) + 3 * padding;
            agg::ellipse circle(cx, y, padding / 2.0, padding / 2.0);
            agg::path_storage path;
            path.concat_path(circle);
            paint.pixels.fillPath(path, line, 255, true);
            lineRight = cx;
        }
        if (run.holdsMsb) {
            const double x0 =
                layout.columnX(run.leftColumn) + layout.columnWidth(run.leftColumn) - 1 - (padding + paint.metrics.bitNumber);
            agg::path_storage triangle;
            triangle.move_to(x0, y);
            triangle.line_to(x0 + padding, y - padding / 2.0);
            triangle.line_to(x0 + padding, y + padding / 2.0);
            triangle.close_polygon();
            paint.pixels.fillPath(triangle, line, 255, true);
            lineLeft = x0 + padding / 2.0;
        }
        // y lies on a half pixel: the stroke fills one row.
        paint.pixels.horizontalLine(lineLeft, lineRight, y, line);
    }
    return runs;
}

} // namespace

void CanMessageView::draw(wxBitmap& bitmap, const wxSize& size)
{
    const CanMessageViewColours colours = CanMessageViewColours::current();
    wxFont font = GetFont();
    font.SetPointSize(7);
    Metrics metrics{gui::dpiScale(this, 3), gui::dpiScale(this, 5), {}, 0};
    {
        wxMemoryDC measure;
        measure.SetFont(font);
        metrics.label = measure.GetTextExtent(kelm::translate(L"Byte %0").arg(0));
        metrics.bitNumber = measure.GetTextExtent(L"8888").GetWidth() + metrics.padding;
    }
    m_layout.setClientSize(size.x, size.y, scrollBarWidth());
    m_layout.setCanFd(hasContent() && m_canFd);
    m_layout.clearCells();

    Pixels pixels(size.x, size.y);
    pixels.clear(colours.background);
    PaintState paint{m_layout, colours, metrics, pixels};
    const int rows = m_layout.rows();
    const int width = m_layout.gridWidth();
    const int height = m_layout.gridHeight();
    const int selected = selectedIndex();
    std::vector<CanCellRun> selectedRuns;
    if (hasContent()) {
        for (int row = dataLength(); row < rows; ++row)
            pixels.fillRect(0, m_layout.rowTop(row), width, m_layout.rowTop(row + 1), colours.beyondLength);
        try {
            for (int i = 0; i < static_cast<int>(m_signals.size()); ++i)
                if (i != selected)
                    drawSignal(paint, m_layout, i, m_signals[static_cast<std::size_t>(i)], false);
            if (selected >= 0)
                selectedRuns = drawSignal(paint, m_layout, selected, m_signals[static_cast<std::size_t>(selected)], true);
        } catch (const std::exception&) {
            // The ranges cannot reach outside the rows; a paint never throws out of the event.
        }
    }
    // The grid lines.
    for (int column = 0; column <= CanMessageLayout::Columns; ++column) {
        const int x = m_layout.columnX(column);
        pixels.fillRect(x, 0, x + 1, height + 1, colours.gridLines);
    }
    for (int row = 0; row <= rows; ++row) {
        const int y = m_layout.rowTop(row);
        pixels.fillRect(0, y, width, y + 1, colours.gridLines);
    }
    // The selected signal's outline, byte by byte.
    for (const CanCellRun& run : selectedRuns) {
        const int top = m_layout.rowTop(run.byte);
        agg::path_storage outline =
            rectanglePath(m_layout.columnX(run.leftColumn) + 0.5, top + 0.5,
                          m_layout.columnX(run.rightColumn) + m_layout.columnWidth(run.rightColumn) + 0.5,
                          top + m_layout.rowHeight(run.byte) + 0.5);
        pixels.strokePath(outline, colours.highlight);
    }

    // The texts over the shapes.
    const wxImage image(pixels.width, pixels.height, pixels.data.data(), true);
    wxMemoryDC dc(bitmap);
    if (pixels.width > 0 && pixels.height > 0)
        dc.DrawBitmap(wxBitmap(image), 0, 0);
    dc.SetFont(font);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetTextForeground(colours.text);
    const int inset = metrics.inset;
    // The bit numbers' digits are as wide as each other: one measure per count of digits.
    wxSize extents[4];
    const auto numberExtent = [&dc, &extents](const String& number) {
        wxSize& extent = extents[std::min<std::size_t>(number.length(), 3)];
        if (extent.x == 0)
            extent = dc.GetTextExtent(number);
        return extent;
    };
    for (int row = 0; row < rows; ++row) {
        const int top = m_layout.rowTop(row);
        const int rowHeight = m_layout.rowHeight(row);
        if (top + rowHeight < 0 || top > height)
            continue;
        const int labelWidth = m_layout.columnWidth(0);
        dc.DrawText(kelm::translate(L"Byte %0").arg(row), (labelWidth - metrics.label.x) / 2,
                    top + (rowHeight - metrics.label.y) / 2);
        for (int column = 1; column <= 8; ++column) {
            const String number = String::number(static_cast<unsigned long long>(row * 8 + 8 - column));
            const wxSize extent = numberExtent(number);
            dc.DrawText(number, m_layout.columnX(column) + m_layout.columnWidth(column) - inset - extent.x,
                        top + rowHeight - inset - extent.y);
        }
    }
    // Each signal's name at the first cell it holds, cut to its run in that row.
    std::vector<bool> named(m_signals.size(), false);
    const wxColour selectedName = luminance(colours.selectedNameReference) >= 128 ? *wxBLACK : *wxWHITE;
    for (int cell = 0; cell < rows * 8; ++cell) {
        const int row = cell / 8;
        const int column = cell % 8 + 1;
        const int index = m_layout.cell(row, column);
        if (index < 0 || static_cast<std::size_t>(index) >= named.size() || named[static_cast<std::size_t>(index)])
            continue;
        named[static_cast<std::size_t>(index)] = true;
        int last = column;
        while (last < 8 && m_layout.cell(row, last + 1) == index)
            ++last;
        const int runWidth = m_layout.columnX(last + 1) - m_layout.columnX(column) - 2 * inset;
        const String name =
            gui::truncatedWithEllipsis(m_signals[static_cast<std::size_t>(index)].name(), std::max(runWidth, 0), dc);
        dc.SetTextForeground(index == selected ? selectedName : colours.text);
        dc.DrawText(name, m_layout.columnX(column) + inset, m_layout.rowTop(row) + inset);
    }
    dc.SelectObject(wxNullBitmap);
}
