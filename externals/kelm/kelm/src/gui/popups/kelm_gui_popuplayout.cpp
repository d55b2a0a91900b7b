#include "gui/popups/kelm_gui_popuplayout.h"

#include "xml/kelm_xmlcodec.h"

#include <algorithm>

namespace kelm::gui::wx {

bool isHtmlTipText(const String& text)
{
    return text.StartsWith(TipHtmlMarker);
}

String plainTextMarkup(const String& text)
{
    XmlCodec codec;
    codec.setProtectedText(false);
    // Line by line: the display escape keeps a blank visible at the start and end of the text
    // it is given, which each line then is.
    String markup;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find(L'\n', start);
        markup += codec.escape(text.substr(start, end == String::npos ? String::npos : end - start));
        if (end == String::npos)
            return markup;
        markup += L"<br/>";
        start = end + 1;
    }
}

String plainTipBody(const String& text)
{
    return L"<p>" + plainTextMarkup(text) + L"</p>";
}

String tipPageHtml(const String& background, const String& textColour, const String& linkColour, const String& body)
{
    String page = L"<html><body";
    page += L" bgcolor=\"" + background + L"\"";
    page += L" text=\"" + textColour + L"\"";
    page += L" link=\"" + linkColour + L"\"";
    page += L">\n" + body + L"\n</body>\n";
    page += L"</html>\n";
    return page;
}

wxSize chooseTipSize(const std::function<wxSize(int width)>& layoutFor, int limit)
{
    wxSize size;
    for (const int width : TipWidths) {
        size = layoutFor(width);
        if (size.GetHeight() <= limit)
            break;
    }
    return size;
}

wxSize tipLayoutSize(const TipLayout& layout, int scaledWidth, int scaledPadding, int fontHeight)
{
    if (!layout.hasPage)
        return {scaledWidth, fontHeight + 8};
    return {std::min(layout.contentWidth, layout.maxTotalWidth) + scaledPadding, layout.contentHeight};
}

wxRect placeTip(const TipPlacement& p)
{
    const wxRect& area = p.workArea;
    const int sy = p.clientOrigin.y;
    const int windowBottom = sy + p.windowSize.GetHeight() - 1;
    const int roomBelow = area.GetY() + area.GetHeight() - windowBottom;
    const int roomAbove = sy - area.GetY();
    // A window reaching past both edges of the area leaves no room on either side; the tip
    // is then cut at the area's height only, never to nothing or less.
    const int room = std::max(roomAbove, roomBelow);
    const int height = std::min(p.size.GetHeight(), room > 0 ? room : area.GetHeight());
    const int width = std::max(p.size.GetWidth(), p.minimumWidth);

    const int areaRight = area.GetX() + area.GetWidth() - 1;
    int x = p.mouse.x;
    if (x + width > areaRight)
        x = areaRight - width;
    x = std::max(x, area.GetX());

    int y = 0;
    if (p.windowSize.GetHeight() > p.fontHeight + 18)
        y = p.mouse.y + p.pointerGap;
    else if (roomAbove <= roomBelow)
        y = windowBottom;
    else
        y = sy - height;
    return {x, y, width, height};
}

std::vector<wxPoint> stackPopups(const wxPoint& anchor, const std::vector<wxSize>& sizes, int margin, int gap)
{
    std::vector<wxPoint> corners;
    corners.reserve(sizes.size());
    const int right = anchor.x - margin;
    int bottom = anchor.y - margin;
    for (const wxSize& size : sizes) {
        corners.emplace_back(right - size.GetWidth(), bottom - size.GetHeight());
        bottom -= size.GetHeight() + gap;
    }
    return corners;
}

int fadeAlpha(long elapsed, int duration, int target, bool fadeIn)
{
    if (elapsed >= duration || duration <= 0)
        return fadeIn ? target : 0;
    const double t = fadeIn ? static_cast<double>(elapsed) : static_cast<double>(duration - elapsed);
    return static_cast<int>(t * target / duration);
}

} // namespace kelm::gui::wx
