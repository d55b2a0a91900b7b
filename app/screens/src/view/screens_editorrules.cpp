/*
 * Turns stored settings, typed text and wheel notches into values the editor can use, by
 * arithmetic that reads no window. Readers of stored values return an empty optional when there is
 * nothing to apply, while a readable grid outside the range becomes the default. A wheel zoom runs
 * through wheelZoomStep, which takes the new percentage first, then the centring at that zoom,
 * then the scroll. The two wheel sums at the end are the only state kept between calls.
 */
#include "view/screens_editorrules.h"

#include "base/kelm_stringarg.h"
#include "gui/layout/kelm_gui_wx_zoomedwindowgeometry.h"
#include "text/kelm_stringconvert.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace gui = kelm::gui::wx;

namespace {

// The canvas keeps its grid as a signed 32-bit number.
constexpr std::uint64_t MaxSnapSize = static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max());

int centredAxis(int client, int page, double scale)
{
    const double zoomed = page * scale;
    // The negated test also sends a NaN product to 0. With client 1000 and page 800, scale 1 gives
    // 100 and scale 1.25 gives 0.
    if (!(zoomed < client))
        return 0;
    return gui::saturatingInt((client - zoomed) * 0.5);
}

// The scroll units that move the view by pixels, rounded to the nearest unit.
int unitsOf(double pixels, int pixelsPerUnit)
{
    // An axis without a scroll unit stays where it is, and the division below never meets zero.
    if (pixelsPerUnit <= 0)
        return 0;
    return gui::saturatingInt(std::round(pixels / pixelsPerUnit));
}

// The whole text (white space around it allowed) as an unsigned decimal number: only digits,
// since the converter's own reading takes a sign and stops at the first letter. None for
// anything else, and for a number beyond 64 bits.
std::optional<std::uint64_t> decimalNumber(const kelm::String& text)
{
    std::wstring digits = text.toStdWString();
    const auto isSpace = [](wchar_t c) { return c == L' ' || c == L'\t'; };
    while (!digits.empty() && isSpace(digits.back()))
        digits.pop_back();
    // A blank text is already empty here, so the search gives npos and min turns it into 0.
    digits.erase(0, std::min(digits.size(), digits.find_first_not_of(L" \t")));
    if (digits.empty() || digits.find_first_not_of(L"0123456789") != std::wstring::npos)
        return std::nullopt;
    bool ok = false;
    const std::uint64_t number = kelm::StringToUInt64(kelm::String(digits), &ok, 10);
    if (!ok)
        return std::nullopt;
    return number;
}

} // namespace

kelm::String screenResolutionKey(const wxSize& pageSize)
{
    return kelm::String(kelm::String(L"%0x%1").arg(pageSize.x).arg(pageSize.y));
}

kelm::String editorZoomSettingKey(const wxSize& pageSize)
{
    return kelm::String(L"ScreenEditor/zoom/scale/") + screenResolutionKey(pageSize);
}

std::optional<double> storedZoomPercent(const kelm::Variant& value, bool fitMode)
{
    if (fitMode)
        return std::nullopt;
    double percent = 0.0;
    if (value.isText()) {
        const kelm::String text = value.toString();
        // Refused before the conversion, so the result does not depend on how the converter reads
        // an empty text.
        if (text.empty())
            return std::nullopt;
        bool ok = false;
        percent = kelm::StringToDouble(text, &ok);
        if (!ok)
            return std::nullopt;
    } else if (value.isNumeric()) {
        percent = value.toDouble();
    } else {
        return std::nullopt;
    }
    // "nan" and "inf" read as numbers, but name no zoom.
    if (!std::isfinite(percent))
        return std::nullopt;
    return percent;
}

std::optional<bool> storedSwitch(const kelm::Variant& value)
{
    // Other kinds stop here, so a caller can tell "nothing stored" from a stored false.
    if (!value.isText() && !value.isNumeric())
        return std::nullopt;
    bool ok = true;
    const bool on = value.toBool(&ok);
    if (!ok)
        return std::nullopt;
    return on;
}

std::optional<std::uint32_t> storedSnapSize(const kelm::Variant& value)
{
    if (value.isText()) {
        // A text that is no number leaves the grid as it is.
        const std::optional<std::uint64_t> size = decimalNumber(value.toString());
        if (!size)
            return std::nullopt;
        return usableSnapSize(*size);
    }
    if (!value.isNumeric())
        return std::nullopt;
    const double size = value.toDouble();
    if (std::isnan(size))
        return std::nullopt;
    // The range is checked before the cast because converting an out-of-range double to an integer
    // is undefined. 7.9 is cut to 7, while 0.5 and -3 give the default; the texts "7.9" and "-3"
    // give none instead.
    if (!(size >= 1.0) || size > static_cast<double>(MaxSnapSize))
        return DefaultEditorSnapSize;
    return static_cast<std::uint32_t>(size);
}

std::uint32_t usableSnapSize(std::uint64_t size)
{
    return size == 0 || size > MaxSnapSize ? DefaultEditorSnapSize : static_cast<std::uint32_t>(size);
}

std::uint32_t snapSizeOfText(const kelm::String& text)
{
    const std::optional<std::uint64_t> size = decimalNumber(text);
    return size ? usableSnapSize(*size) : DefaultEditorSnapSize;
}

int wheelZoomPercent(double scale, int notches)
{
    const int percent = gui::zoomPercentOfScale(scale);
    // A notch is a tenth of the current zoom, and several notches add up without compounding: from
    // 100, two give 120. One up and one down do not cancel out: 100, 110, 99. Dividing by 10.0
    // keeps the fraction until the end, so 15 goes to 16.5 and then 16.
    const int stepped = gui::saturatingInt(percent / 10.0 * notches + percent);
    return std::clamp(stepped, static_cast<int>(gui::MinZoomPercent), static_cast<int>(gui::MaxZoomPercent));
}

wxPoint centredPageOffset(const wxSize& client, const wxSize& page, double scale)
{
    return {centredAxis(client.x, page.x, scale), centredAxis(client.y, page.y, scale)};
}

wxSize zoomedPageSize(const wxSize& page, double scale)
{
    // Rounded up so that a partly covered last pixel still belongs to the page: 333 at scale 1.5
    // gives 500.
    return {gui::saturatingInt(std::ceil(page.x * scale)), gui::saturatingInt(std::ceil(page.y * scale))};
}

// Example for one axis: page 800, client 1000, scale 1, offset 100, view start 0, 10 pixels per
// unit, pointer at 500, five notches. The page point is 400 and the new zoom 150. The page now
// takes 1200 pixels, so the offset is 0 and the point would land at 600; the view moves 100
// pixels, or 10 units.
WheelZoomStep wheelZoomStep(const WheelZoomView& view, const wxPoint& pointer, int notches)
{
    WheelZoomStep step;
    step.percent = wheelZoomPercent(view.transform.scale, notches);
    // Multiplied as doubles, so a large scroll position cannot overflow int.
    const double startX = static_cast<double>(view.viewStart.x) * view.pixelsPerUnit.x;
    const double startY = static_cast<double>(view.viewStart.y) * view.pixelsPerUnit.y;
    const double scale = gui::usableZoom(view.transform.scale);
    step.pagePoint = wxRealPoint((pointer.x + startX - view.transform.offsetX) / scale,
                                 (pointer.y + startY - view.transform.offsetY) / scale);
    const double newScale = step.percent / 100.0;
    // The centring must be that of the new zoom, since the offset changes or vanishes as the page
    // outgrows the client.
    const wxPoint offset = centredPageOffset(view.client, view.page, newScale);
    const double windowX = step.pagePoint.x * newScale + offset.x - startX;
    const double windowY = step.pagePoint.y * newScale + offset.y - startY;
    step.viewStart = wxPoint(view.viewStart.x + unitsOf(windowX - pointer.x, view.pixelsPerUnit.x),
                             view.viewStart.y + unitsOf(windowY - pointer.y, view.pixelsPerUnit.y));
    return step;
}

int steppedPageRow(int currentRow, int delta, int rows)
{
    // Widened before adding, so extreme arguments cannot overflow. Paging does not wrap: row 2 of
    // 3 plus 1 gives -1.
    const long long row = static_cast<long long>(currentRow) + delta;
    return row >= 0 && row < rows ? static_cast<int>(row) : -1;
}

// Kept apart from the page sum so that turns of one wheel action never count towards the other.
kelm::gui::WheelSum& editorZoomWheel()
{
    static kelm::gui::WheelSum sum;
    return sum;
}

kelm::gui::WheelSum& editorPageWheel()
{
    static kelm::gui::WheelSum sum;
    return sum;
}
