#include "gui/app/kelm_gui_wx_splash.h"

#include "base/kelm_stringarg.h"
#include "gui/app/kelm_gui_wx_animtimer.h"
#include "gui/app/kelm_gui_wx_fileversioninfo.h"

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/image.h>
#include <wx/region.h>
#include <wx/settings.h>

#include <algorithm>
#include <thread>
#include <utility>

namespace kelm::gui::wx {

namespace {

// wxFRAME_SHAPED lets the transparent pixels be cut away with the window's shape.
constexpr long SplashStyle = wxBORDER_NONE | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR | wxFRAME_SHAPED;
constexpr double MillisecondsPerSecond = 1000.0;
constexpr std::uint64_t MicrosecondsPerMillisecond = 1000;
constexpr unsigned char Opaque = 255;
constexpr int OpaqueLevels = 255;

wxSize pictureSize(const wxBitmap& picture)
{
    return picture.IsOk() ? picture.GetSize() : wxSize(0, 0);
}

// A 32-bit copy with an alpha channel; opaque where the bitmap had none.
wxBitmap withAlpha(const wxBitmap& bitmap)
{
    if (!bitmap.IsOk() || bitmap.GetWidth() <= 0 || bitmap.GetHeight() <= 0)
        return wxBitmap();
    wxImage image = bitmap.ConvertToImage();
    if (!image.HasAlpha())
        image.InitAlpha();
    return wxBitmap(image, 32);
}

String appDisplayName()
{
    return wxTheApp != nullptr ? String(wxTheApp->GetAppDisplayName()) : String();
}

} // namespace

// ---- SplashFrame ----------------------------------------------------------------------

SplashFrame::SplashFrame(const wxBitmap& picture, const wxRect& area, ClockSource& clock, Sleeper sleep)
    : wxFrame(nullptr, wxID_ANY, appDisplayName(), wxDefaultPosition,
              // A toplevel window of no size is refused by GTK.
              wxSize(std::max(pictureSize(picture).x, 1), std::max(pictureSize(picture).y, 1)), SplashStyle,
              L"frame"),
      m_clock(&clock), m_sleep(std::move(sleep))
{
    const wxSize size = pictureSize(picture);
    SetSize(area.x + (area.width - size.x) / 2, area.y + (area.height - size.y) / 2, std::max(size.x, 1),
            std::max(size.y, 1), wxSIZE_AUTO);

    m_picture = withAlpha(picture);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &SplashFrame::onPaint, this);
    cutTransparentPixels();

    Show();
    setAlpha(0);

    m_timer = AnimTimer::shared();
    m_timer->tick.connect(this, &SplashFrame::onTick);
    m_shownAtUs = static_cast<std::uint64_t>(nowMs()) * MicrosecondsPerMillisecond;
}

SplashFrame::~SplashFrame()
{
    if (m_timer)
        m_timer->tick.disconnectReceiver(this);
}

void SplashFrame::cutTransparentPixels()
{
    if (!m_picture.IsOk())
        return;
    wxImage image = m_picture.ConvertToImage();
    if (!image.HasAlpha())
        return;
    const unsigned char* const alpha = image.GetAlpha();
    const std::size_t count = static_cast<std::size_t>(image.GetWidth()) * image.GetHeight();
    if (std::find(alpha, alpha + count, 0) == alpha + count)
        return;
    // Alpha below 1 becomes the mask; the region is what the mask leaves.
    image.ConvertAlphaToMask(1);
    const wxRegion shape{wxBitmap(image)};
    SetShape(shape);
}

void SplashFrame::onPaint(wxPaintEvent& /*event*/)
{
    wxPaintDC dc(this);
    if (m_picture.IsOk())
        dc.DrawBitmap(m_picture, 0, 0, true);
}

void SplashFrame::setAlpha(double alpha)
{
    m_alpha = std::clamp(alpha, 0.0, 1.0);
    if (CanSetTransparent())
        SetTransparent(static_cast<wxByte>(static_cast<int>(m_alpha * OpaqueLevels)));
}

void SplashFrame::fade(bool in)
{
    const std::uint32_t start = nowMs();
    for (;;) {
        // Unsigned, so a wrap of the millisecond timer still counts forward.
        const double t = static_cast<std::uint32_t>(nowMs() - start) / MillisecondsPerSecond;
        if (t >= FadeSeconds)
            break;
        setAlpha(in ? t / FadeSeconds : 1.0 - t / FadeSeconds);
        if (m_sleep)
            m_sleep(FadeStep);
        else
            std::this_thread::sleep_for(FadeStep);
    }
    setAlpha(in ? 1.0 : 0.0);
}

void SplashFrame::onTick()
{
    const std::uint32_t shownMs = static_cast<std::uint32_t>(m_shownAtUs / MicrosecondsPerMillisecond);
    const double elapsed = static_cast<std::uint32_t>(nowMs() - shownMs) / MillisecondsPerSecond;
    if (elapsed < m_minimumDisplayTime)
        return;
    m_timer->tick.disconnectReceiver(this);
    m_minimumTimeElapsed = true;
    if (m_closeRequested)
        close();
}

bool SplashFrame::close()
{
    if (m_isClosed)
        return true;
    m_isClosed = true;
    if (m_timer)
        m_timer->tick.disconnectReceiver(this);
    fade(false);
    closed.emit();
    return wxFrame::Destroy();
}

bool SplashFrame::Destroy()
{
    m_closeRequested = true;
    if (m_minimumTimeElapsed)
        return close();
    return false;
}

// ---- SplashBitmapPainter ----------------------------------------------------------------

SplashBitmapPainter::SplashBitmapPainter(const wxBitmap& bitmap) : m_bitmap(withAlpha(bitmap))
{
    // A DC without a bitmap takes no settings; nothing is drawn then either.
    if (!m_bitmap.IsOk())
        return;
    m_dc.SelectObject(m_bitmap);
    m_dc.SetFont(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT));
    m_dc.SetTextForeground(*wxWHITE);
}

SplashBitmapPainter::~SplashBitmapPainter()
{
    m_dc.SelectObject(wxNullBitmap);
}

void SplashBitmapPainter::setTextColour(const wxColour& colour)
{
    if (m_bitmap.IsOk())
        m_dc.SetTextForeground(colour);
}

void SplashBitmapPainter::drawCentred(const wxRect& r, const String& text)
{
    // Without a picture there is nothing to draw on, nor to measure with.
    if (!m_bitmap.IsOk())
        return;
    const wxSize extent = m_dc.GetTextExtent(text);
    const int x = r.x + (r.width - extent.x) / 2;
    const int y = r.y + (r.height - extent.y) / 2;
    m_dc.DrawText(text, x, y);
    m_opaqueRects.emplace_back(x, y, extent.x, extent.y);
}

void SplashBitmapPainter::drawVersion(const wxRect& r)
{
    const FileVersionInfo::Version version = FileVersionInfo::forThisProgram()->version();
    drawCentred(r, translate(L"%1.%2.%3 build %4").arg(version.major).arg(version.minor).arg(version.patch).arg(version.build));
}

void SplashBitmapPainter::addOpaqueRect(const wxRect& r)
{
    m_opaqueRects.push_back(r);
}

std::unique_ptr<wxBitmap> SplashBitmapPainter::finish()
{
    m_dc.SelectObject(wxNullBitmap);
    if (!m_bitmap.IsOk())
        return std::make_unique<wxBitmap>();
    const wxRect bounds(0, 0, m_bitmap.GetWidth(), m_bitmap.GetHeight());
    m_bitmap = m_bitmap.GetSubBitmap(bounds);
    wxImage image = m_bitmap.ConvertToImage();
    if (!image.HasAlpha())
        image.InitAlpha();
    for (const wxRect& rect : m_opaqueRects) {
        const wxRect inside = rect.Intersect(bounds);
        for (int y = inside.y; y < inside.y + inside.height; ++y) {
            for (int x = inside.x; x < inside.x + inside.width; ++x)
                image.SetAlpha(x, y, Opaque);
        }
    }
    return std::make_unique<wxBitmap>(image, 32);
}

} // namespace kelm::gui::wx
