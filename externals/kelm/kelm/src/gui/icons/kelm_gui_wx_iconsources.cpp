/*
 * Turns icon sources into bitmaps for a scale given in percent, and compares sources by content. A
 * request reaches a source's bitmap(), which answers from a one-entry cache where the kind keeps
 * one, or else resizes, decodes or draws the pixels, or asks an inner source and changes a copy of
 * its result. Sources therefore chain, with the same scale passed down to the innermost one. An
 * unusable image or size gives an empty bitmap, which is cached like any other result. Caches and
 * lazily made digests are plain members without locks, so a source must not be used from two
 * threads at once. Equality starts with the exact type and then looks at digests, names, texts or
 * inner sources.
 */
#include "gui/icons/kelm_gui_wx_iconsources.h"

#include "base/kelm_exception.h"
#include "cache/kelm_pngfile.h"
#include "codec/kelm_digest.h"
#include "gui/icons/kelm_gui_svgdocument.h"
#include "gui/app/kelm_gui_wx_app.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/icons/kelm_gui_wx_icoreader.h"
#include "gui/app/kelm_gui_wx_imageresources.h"
#include "text/kelm_hex.h"

#include <wx/dcmemory.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/settings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <typeinfo>

namespace kelm::gui::wx {

namespace {

// Larger drawings are refused rather than allocated: no icon comes near it.
constexpr long long MaxPixels = 1LL << 24;

// Scales are whole percentages, while wxBitmap wants a ratio: 150 becomes 1.5.
double factorOf(int scale)
{
    return scale / 100.0;
}

// Compares the dynamic types exactly, so an IconSourceIco does not equal a plain IconSourceBitmaps
// although it derives from it. The static_casts in the equals methods rely on this test having
// passed.
bool sameKind(const IconSource& a, const IconSource& b)
{
    return typeid(a) == typeid(b);
}

// Takes long long so that callers can test a computed size before narrowing it to int. Zero and
// negative sides are refused; 4096 × 4096 is exactly MaxPixels and still passes.
bool plausibleSize(long long width, long long height)
{
    return width > 0 && height > 0 && width * height <= MaxPixels;
}

// A fully transparent image with an alpha channel.
wxImage transparentImage(int width, int height)
{
    wxImage image(width, height, true);
    // InitAlpha makes an image without a mask fully opaque, so the alpha plane has to be zeroed
    // afterwards.
    image.InitAlpha();
    std::memset(image.GetAlpha(), 0, static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    return image;
}

// The scale factor only records the pixel density; the number of pixels stays that of the image.
// An image that is not valid gives an empty bitmap, which callers detect with IsOk().
wxBitmap toBitmap(const wxImage& image, double scaleFactor)
{
    if (!image.IsOk())
        return {};
    wxBitmap bitmap(image);
    bitmap.SetScaleFactor(scaleFactor);
    return bitmap;
}

// RGBA bytes row by row, as the SVG document draws them.
wxImage imageFromRgba(const std::vector<std::uint8_t>& pixels, int width, int height)
{
    // The pixels are left uninitialised (false) because the loop writes every colour and alpha
    // byte. wxImage keeps alpha in a plane of its own, hence the split of each four-byte group.
    // The vector must hold width × height × 4 bytes.
    wxImage image(width, height, false);
    image.InitAlpha();
    unsigned char* rgb = image.GetData();
    unsigned char* alpha = image.GetAlpha();
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < count; ++i) {
        rgb[3 * i] = pixels[4 * i];
        rgb[3 * i + 1] = pixels[4 * i + 1];
        rgb[3 * i + 2] = pixels[4 * i + 2];
        alpha[i] = pixels[4 * i + 3];
    }
    return image;
}

wxBitmap drawSvg(SvgDocument& document, int width, int height, double scaleFactor)
{
    // Must come before the buffer is sized: it rules out negative sides, which would turn into
    // huge unsigned values, and keeps the row length width * 4 within an int.
    if (!plausibleSize(width, height))
        return {};
    // Starts as zeros, so whatever the document does not paint stays transparent.
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
    document.draw(pixels.data(), static_cast<unsigned>(width), static_cast<unsigned>(height), width * 4,
                  SvgDocument::PixelLayout::Rgba32, SvgRect{0.0, 0.0, static_cast<double>(width), static_cast<double>(height)});
    return toBitmap(imageFromRgba(pixels, width, height), scaleFactor);
}

// A wxImage mask is a colour, not a plane: each pixel of exactly that colour counts as
// transparent. Without a mask no pixel is masked.
bool maskedPixel(const wxImage& image, const unsigned char* rgb)
{
    return image.HasMask() && rgb[0] == image.GetMaskRed() && rgb[1] == image.GetMaskGreen() &&
           rgb[2] == image.GetMaskBlue();
}

// Calls the rule with a pointer to the three colour bytes of each visible pixel, to be changed in
// place. Masked pixels are left out because a new colour would no longer match the mask and the
// pixel would become visible. The pointer advances in the loop header, so skipped pixels are
// stepped over too.
template <class Rule>
void forEachUnmaskedPixel(wxImage& image, Rule rule)
{
    if (!image.IsOk())
        return;
    unsigned char* rgb = image.GetData();
    const std::size_t count = static_cast<std::size_t>(image.GetWidth()) * static_cast<std::size_t>(image.GetHeight());
    for (std::size_t i = 0; i < count; ++i, rgb += 3) {
        if (!maskedPixel(image, rgb))
            rule(rgb);
    }
}

// The bitmap through an image rule, keeping its scale factor (alpha and mask travel in the
// image).
template <class Rule>
wxBitmap transformed(const wxBitmap& bitmap, Rule rule)
{
    // ConvertToImage yields separate pixel data, so the bitmap passed in, which may be the cached
    // one of an inner source, is not changed.
    wxImage image = bitmap.ConvertToImage();
    rule(image);
    return toBitmap(image, bitmap.GetScaleFactor());
}

// True for bitmaps that carry transparency, as an alpha channel or a mask. Without either, setting
// one colour everywhere would leave a solid rectangle with no shape in it.
bool recolourable(const wxBitmap& bitmap)
{
    return bitmap.IsOk() && (bitmap.GetDepth() == 32 || bitmap.GetMask() != nullptr);
}

// Clamps before the cast, since converting a double outside the range of unsigned char is
// undefined. The fraction is dropped, so callers that want rounding round first.
unsigned char clampByte(double value)
{
    return static_cast<unsigned char>(std::clamp(value, 0.0, 255.0));
}

// Being [[noreturn]], it lets functions with a return type end in this call without a return
// statement.
[[noreturn]] void notImplemented(const wchar_t* text)
{
    throw Exception(text);
}

} // namespace

// --- Pixel rules. ---

void colourizeImage(wxImage& image, const wxColour& colour)
{
    forEachUnmaskedPixel(image, [&](unsigned char* rgb) {
        rgb[0] = colour.Red();
        rgb[1] = colour.Green();
        rgb[2] = colour.Blue();
    });
}

// Applying it twice restores the image: 200 becomes 55 and then 200 again.
void invertImage(wxImage& image)
{
    forEachUnmaskedPixel(image, [](unsigned char* rgb) {
        for (int c = 0; c < 3; ++c)
            rgb[c] = static_cast<unsigned char>(255 - rgb[c]);
    });
}

void invertImageLightness(wxImage& image)
{
    forEachUnmaskedPixel(image, [](unsigned char* rgb) {
        const wxColour inverted = invertLightness(wxColour(rgb[0], rgb[1], rgb[2]));
        rgb[0] = inverted.Red();
        rgb[1] = inverted.Green();
        rgb[2] = inverted.Blue();
    });
}

// Opaque paint hides the ground, so both renderings agree there, while an untouched pixel shows
// the ground itself. Coverage per channel is therefore black minus white plus 1, and the three
// values are averaged because text smoothing can cover the channels unequally. With 255 on white
// and 0 on black each channel gives 0 - 1 + 1 = 0, so alpha is 0 and the colour stays that of the
// white rendering.
Rgba recoverTextPixel(const Rgba& onWhite, const Rgba& onBlack)
{
    // Fully covered pixels keep their exact bytes; the arithmetic below truncates, and a tiny
    // floating-point error there could cost one step.
    if (onWhite.red == onBlack.red && onWhite.green == onBlack.green && onWhite.blue == onBlack.blue)
        return Rgba{onWhite.red, onWhite.green, onWhite.blue, 255};
    const auto unit = [](unsigned char value) { return value / 255.0; };
    const double a = ((unit(onBlack.red) - unit(onWhite.red) + 1.0) + (unit(onBlack.green) - unit(onWhite.green) + 1.0) +
                      (unit(onBlack.blue) - unit(onWhite.blue) + 1.0)) /
                     3.0;
    Rgba result = onWhite;
    if (a > 0.0) {
        const auto channel = [&](unsigned char white) { return clampByte(std::trunc((unit(white) - 1.0 + a) * 255.0)); };
        result.red = channel(onWhite.red);
        result.green = channel(onWhite.green);
        result.blue = channel(onWhite.blue);
    }
    result.alpha = clampByte(std::trunc(a * 255.0));
    return result;
}

// A border of 1 at 150 gives trunc(1.5) = 1; at 50 it gives trunc(0.5) = 0, which is raised to 1
// so that the border does not vanish. A width of zero or less stays so, and imageOnBackground then
// draws no outline.
int backgroundBorderThickness(int scale, int borderWidth)
{
    const int thickness = static_cast<int>(std::trunc(factorOf(scale) * borderWidth));
    return thickness <= 0 && borderWidth > 0 ? 1 : thickness;
}

// The thickness moves the rectangle inwards and does not widen the outline. For a 16 × 16 image
// and thickness 4 the inset is 2, so the fill covers columns and rows 2 to 13 and the outline runs
// along those edges. The result has the inner image's size.
wxImage imageOnBackground(const wxImage& inner, const Rgba& background, const Rgba& border, int thickness)
{
    if (!inner.IsOk())
        return {};
    const int width = inner.GetWidth();
    const int height = inner.GetHeight();
    wxImage out = transparentImage(width, height);
    unsigned char* rgb = out.GetData();
    unsigned char* alpha = out.GetAlpha();
    // Overwrites without blending, so a half-transparent border replaces the background beneath
    // it. This is why the fill has to be done before the outline.
    const auto put = [&](int x, int y, const Rgba& colour) {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        const std::size_t at = static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
        rgb[3 * at] = colour.red;
        rgb[3 * at + 1] = colour.green;
        rgb[3 * at + 2] = colour.blue;
        alpha[at] = colour.alpha;
    };

    const int inset = thickness > 0 ? thickness / 2 : 0;
    const int left = inset;
    const int top = inset;
    const int right = width - 1 - inset;
    const int bottom = height - 1 - inset;
    for (int y = top; y <= bottom; ++y)
        for (int x = left; x <= right; ++x)
            put(x, y, background);
    // Both ranges must be non-empty. A 10 × 3 image with thickness 4 has columns 2 to 7 but top 2
    // and bottom 0; nothing is filled, yet without this test the first loop would still draw lines
    // in rows 2 and 0.
    if (thickness > 0 && left <= right && top <= bottom) {
        for (int x = left; x <= right; ++x) {
            put(x, top, border);
            put(x, bottom, border);
        }
        for (int y = top; y <= bottom; ++y) {
            put(left, y, border);
            put(right, y, border);
        }
    }

    // The inner image over it, straight alpha.
    const unsigned char* innerRgb = inner.GetData();
    const unsigned char* innerAlpha = inner.HasAlpha() ? inner.GetAlpha() : nullptr;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < count; ++i) {
        double sa = innerAlpha ? innerAlpha[i] / 255.0 : 1.0;
        // The mask wins over alpha: a masked pixel lets the background through unchanged.
        if (maskedPixel(inner, innerRgb + 3 * i))
            sa = 0.0;
        const double da = alpha[i] / 255.0;
        // The usual "over" rule for colours not multiplied by alpha: each side is weighted by its
        // share and the sum divided by the resulting alpha. Inner red 255 with alpha 51 (0.2) over
        // opaque red 0 gives alpha 1 and red 255 × 0.2 = 51.
        const double oa = sa + da * (1.0 - sa);
        // Both layers are fully transparent here, and going on would divide by zero.
        if (oa <= 0.0)
            continue;
        for (int c = 0; c < 3; ++c) {
            const double value = (innerRgb[3 * i + c] * sa + rgb[3 * i + c] * da * (1.0 - sa)) / oa;
            rgb[3 * i + c] = clampByte(std::lround(value));
        }
        alpha[i] = clampByte(std::lround(oa * 255.0));
    }
    return out;
}

// An image that is not valid adds nothing after the scale, so all such images share one digest per
// scale. Numbers are hashed in the machine's own byte order, which suits comparing sources within
// a running program.
std::string imageDigest(const wxImage& image, std::optional<int> scale)
{
    Sha1 sha;
    if (scale) {
        const std::int32_t value = *scale;
        sha.update(&value, sizeof value);
    }
    if (image.IsOk()) {
        const unsigned char* rgb = image.GetData();
        const unsigned char* alpha = image.HasAlpha() ? image.GetAlpha() : nullptr;
        const std::size_t count = static_cast<std::size_t>(image.GetWidth()) * static_cast<std::size_t>(image.GetHeight());
        // The size goes in ahead of the pixels, since 2 × 8 and 4 × 4 images can hold the same
        // bytes.
        const std::int32_t size[2] = {image.GetWidth(), image.GetHeight()};
        sha.update(size, sizeof size);
        for (std::size_t i = 0; i < count; ++i) {
            sha.update(rgb + 3 * i, 3);
            if (alpha)
                sha.update(alpha + i, 1);
        }
    }
    const Sha1::Digest digest = sha.final();
    return BytesToHexString(digest.data(), digest.size());
}

wxBitmap resizedBitmap(const wxBitmap& bitmap, int width, int height, double scaleFactor)
{
    if (!bitmap.IsOk() || !plausibleSize(width, height))
        return {};
    wxImage image = bitmap.ConvertToImage();
    image.Rescale(width, height, wxIMAGE_QUALITY_HIGH);
    return toBitmap(image, scaleFactor);
}

// Keeps the proportions and enlarges as well as shrinks. A 32 × 16 bitmap fitted into 24 × 24 has
// the ratios 0.75 and 1.5; the smaller one wins and the result is 24 × 12. The source's scale
// factor is kept, and a target that rounds to a side of 0 ends as an empty bitmap in
// resizedBitmap.
wxBitmap fitBitmapInside(const wxBitmap& bitmap, const wxSize& size)
{
    if (!bitmap.IsOk())
        return {};
    const int width = bitmap.GetWidth();
    const int height = bitmap.GetHeight();
    const int larger = std::max(width, height);
    if (larger <= 0)
        return {};
    double fitted = larger;
    if (width != 0 && height != 0)
        fitted = std::min(static_cast<double>(size.GetWidth()) / width, static_cast<double>(size.GetHeight()) / height) *
                 larger;
    const double factor = fitted / larger;
    const auto fittedWidth = static_cast<int>(std::lround(width * factor));
    const auto fittedHeight = static_cast<int>(std::lround(height * factor));
    return resizedBitmap(bitmap, fittedWidth, fittedHeight, bitmap.GetScaleFactor());
}

wxBitmap colourizeBitmap(const wxBitmap& bitmap, const wxColour& colour)
{
    if (!recolourable(bitmap))
        return bitmap;
    return transformed(bitmap, [&](wxImage& image) { colourizeImage(image, colour); });
}

bool sameSource(const IconSourcePtr& a, const IconSourcePtr& b)
{
    // Two null pointers count as the same through the first test, which also spares identical
    // objects the content comparison.
    return a == b || (a && b && a->equals(*b));
}

// --- Scaled. ---

IconSourceScaled::IconSourceScaled(const wxBitmap& bitmap, int baseScale) : m_bitmap(bitmap), m_baseScale(baseScale)
{
    // The base scale is a divisor in bitmap(), so it has to be positive.
    if (m_baseScale <= 0)
        m_baseScale = 100;
}

wxBitmap IconSourceScaled::bitmap(int scale)
{
    // At its own scale the original comes back untouched, with the scale factor it was given.
    if (scale == m_baseScale)
        return m_bitmap;
    // The cache begins as an empty bitmap for scale 0, which is also the right answer for that
    // scale.
    if (scale == m_cacheScale)
        return m_cache;
    // Sizes are cut to whole pixels: a 33 pixel wide bitmap of base scale 200 asked for at 150
    // gives 24.75 and so 24.
    const long long width = static_cast<long long>(m_bitmap.GetWidth()) * scale / m_baseScale;
    const long long height = static_cast<long long>(m_bitmap.GetHeight()) * scale / m_baseScale;
    m_cache = plausibleSize(width, height)
                  ? resizedBitmap(m_bitmap, static_cast<int>(width), static_cast<int>(height), factorOf(scale))
                  : wxBitmap();
    m_cacheScale = scale;
    return m_cache;
}

wxBitmap IconSourceScaled::scaledInside(const wxSize& size)
{
    return fitBitmapInside(m_bitmap, size);
}

const std::string& IconSourceScaled::digest() const
{
    // An empty string means "not computed yet", as a computed digest has 40 digits. It can be kept
    // because the class never replaces m_bitmap. The base scale goes into it, so the same pixels
    // at another base scale make an unequal source.
    if (m_digest.empty())
        m_digest = imageDigest(m_bitmap.IsOk() ? m_bitmap.ConvertToImage() : wxImage(), m_baseScale);
    return m_digest;
}

bool IconSourceScaled::equals(const IconSource& other) const
{
    return sameKind(*this, other) && digest() == static_cast<const IconSourceScaled&>(other).digest();
}

// --- Fixed. ---

bool IconSourceFixed::equals(const IconSource& other) const
{
    if (!sameKind(*this, other))
        return false;
    const auto& fixed = static_cast<const IconSourceFixed&>(other);
    // Fills the digest of either source on first need; it is mutable, so this also works on the
    // const argument. No scale is hashed because this kind returns the same bitmap for every
    // scale.
    const auto digestOf = [](const IconSourceFixed& source) -> const std::string& {
        if (source.m_digest.empty())
            source.m_digest =
                imageDigest(source.m_bitmap.IsOk() ? source.m_bitmap.ConvertToImage() : wxImage(), std::nullopt);
        return source.m_digest;
    };
    return digestOf(*this) == digestOf(fixed);
}

// --- Bitmap list. ---

void IconSourceBitmaps::add(int scale, const wxBitmap& bitmap)
{
    // The cached bitmap and the digest are both derived from the entries, so any change to the
    // list has to drop them.
    m_cache = wxBitmap();
    m_cacheScale = 0;
    m_digest.clear();
    // Keeps the entries in ascending order with each scale present once. bitmap() and baseScale()
    // depend on this when they take the last entry as the largest.
    const auto at = std::lower_bound(m_entries.begin(), m_entries.end(), scale,
                                     [](const Entry& entry, int wanted) { return entry.scale < wanted; });
    if (at != m_entries.end() && at->scale == scale)
        at->bitmap = bitmap;
    else
        m_entries.insert(at, Entry{scale, bitmap});
}

wxBitmap IconSourceBitmaps::bitmap(int scale)
{
    if (scale == m_cacheScale)
        return m_cache;
    // A prepared bitmap of the exact scale is preferred and needs no caching.
    for (const Entry& entry : m_entries)
        if (entry.scale == scale)
            return entry.bitmap;
    if (m_entries.empty())
        return {};
    // Other scales are resized from the largest entry, which has the most detail. With entries for
    // 100 and 200, the latter 32 pixels wide, a request for 150 gives 32 × 150 / 200 = 24.
    const Entry& largest = m_entries.back();
    // The scale is a divisor below.
    if (largest.scale <= 0)
        return {};
    const long long width = static_cast<long long>(largest.bitmap.GetWidth()) * scale / largest.scale;
    const long long height = static_cast<long long>(largest.bitmap.GetHeight()) * scale / largest.scale;
    m_cache = plausibleSize(width, height)
                  ? resizedBitmap(largest.bitmap, static_cast<int>(width), static_cast<int>(height), factorOf(scale))
                  : wxBitmap();
    m_cacheScale = scale;
    return m_cache;
}

wxBitmap IconSourceBitmaps::scaledInside(const wxSize& /*size*/)
{
    notImplemented(L"IconSourceBitmaps::scaledInside not implemented");
}

int IconSourceBitmaps::baseScale() const
{
    // A list whose largest entry is for 50 still reports 100.
    return m_entries.empty() ? 100 : std::max(m_entries.back().scale, 100);
}

const std::string& IconSourceBitmaps::digest() const
{
    if (m_digest.empty()) {
        std::string all;
        for (const Entry& entry : m_entries)
            all += imageDigest(entry.bitmap.IsOk() ? entry.bitmap.ConvertToImage() : wxImage(), entry.scale);
        // The leading part hashes only the number of entries, so even an empty list has a
        // non-empty digest and is not recomputed. The parts have a fixed length, so they can be
        // joined without separators.
        m_digest = imageDigest(wxImage(), static_cast<int>(m_entries.size())) + all;
    }
    return m_digest;
}

bool IconSourceBitmaps::sameEntries(const IconSourceBitmaps& other) const
{
    return m_entries.size() == other.m_entries.size() && digest() == other.digest();
}

bool IconSourceBitmaps::equals(const IconSource& other) const
{
    return sameKind(*this, other) && sameEntries(static_cast<const IconSourceBitmaps&>(other));
}

// --- ICO. ---

IconSourceIco::IconSourceIco(std::vector<std::uint8_t> bytes, int baseSize) : m_bytes(std::move(bytes)), m_baseSize(baseSize)
{
    // Reads the member, because the parameter has already been moved from.
    addImages(readIcoImages(m_bytes));
}

IconSourceIco::IconSourceIco(std::vector<wxImage> images, int baseSize) : m_baseSize(baseSize)
{
    addImages(std::move(images));
}

void IconSourceIco::addImages(std::vector<wxImage> images)
{
    // Sorting comes first because the narrowest image may supply the base size below. The sort is
    // stable, so among images of equal width the last one given reaches add() last and replaces
    // the others.
    std::stable_sort(images.begin(), images.end(),
                     [](const wxImage& a, const wxImage& b) { return a.GetWidth() < b.GetWidth(); });
    // A base size of 0 would divide by zero: it counts as none, like a negative one.
    if (m_baseSize <= 0 && !images.empty())
        m_baseSize = images.front().GetWidth();
    // Still not positive when there are no images to take a width from; the list then stays empty.
    if (m_baseSize <= 0)
        return;
    for (const wxImage& image : images) {
        // With a base size of 16, images 16, 24 and 32 pixels wide are filed under 100, 150 and
        // 200.
        const int scale = static_cast<int>(static_cast<long long>(image.GetWidth()) * 100 / m_baseSize);
        add(scale, toBitmap(image, factorOf(scale)));
    }
}

bool IconSourceIco::equals(const IconSource& other) const
{
    if (!sameKind(*this, other))
        return false;
    const auto& ico = static_cast<const IconSourceIco&>(other);
    if (m_baseSize != ico.m_baseSize || m_bytes != ico.m_bytes)
        return false;
    // Made from bitmaps, there are no bytes to tell them apart.
    return !m_bytes.empty() || sameEntries(ico);
}

// --- PNG resource. ---

IconSourcePngResource::IconSourcePngResource(std::string name, const ImageResourceCollection* collection)
    : m_name(std::move(name)), m_collection(collection)
{
}

wxBitmap IconSourcePngResource::bitmap(int scale)
{
    if (scale == m_cacheScale)
        return m_cache;
    if (!m_collection)
        throw std::runtime_error("Invalid resource collection");
    wxBitmap result;
    // The entry found may be for another scale, which the resize below makes up for. A missing
    // entry or data that does not decode leaves the result empty, and that is cached for this
    // scale too.
    if (const ImageResourceEntry* const entry = m_collection->find("png", m_name, scale)) {
        EnsurePngHandler();
        wxImage image;
        bool loaded = false;
        {
            // Silences wxWidgets' own messages about bad image data, and only until the end of
            // this block.
            const wxLogNull quiet;
            // The stream reads the entry's bytes in place without copying them.
            wxMemoryInputStream stream(entry->bytes.data(), entry->bytes.size());
            loaded = image.LoadFile(stream, wxBITMAP_TYPE_PNG) && image.IsOk();
        }
        if (loaded) {
            // Gives the bitmap an alpha channel even where the PNG has none; the colourizing and
            // inverting kinds hand back bitmaps that have neither alpha nor mask unchanged.
            if (!image.HasAlpha())
                image.InitAlpha();
            result = toBitmap(image, factorOf(scale));
            // An entry for 200 that is 32 pixels wide, asked for at 150, is resized to 24.
            if (entry->scale != scale && entry->scale > 0) {
                const long long width = static_cast<long long>(image.GetWidth()) * scale / entry->scale;
                const long long height = static_cast<long long>(image.GetHeight()) * scale / entry->scale;
                result = plausibleSize(width, height)
                             ? resizedBitmap(result, static_cast<int>(width), static_cast<int>(height), factorOf(scale))
                             : wxBitmap();
            }
        }
    }
    m_cache = result;
    m_cacheScale = scale;
    return m_cache;
}

wxBitmap IconSourcePngResource::scaledInside(const wxSize& size)
{
    // Starts from the bitmap at the base scale, and this call leaves that bitmap in the cache in
    // place of the previous one.
    wxBitmap fitted = fitBitmapInside(bitmap(baseScale()), size);
    if (fitted.IsOk())
        fitted.SetScaleFactor(1.0);
    return fitted;
}

int IconSourcePngResource::baseScale() const
{
    if (!m_collection)
        return 100;
    const std::vector<ImageResourceEntry>* const entries = m_collection->find("png", m_name);
    // Takes the last entry as the one with the largest scale; back() needs the list to be
    // non-empty.
    return entries ? std::max(entries->back().scale, 100) : 100;
}

bool IconSourcePngResource::equals(const IconSource& other) const
{
    if (!sameKind(*this, other))
        return false;
    // Compares the name and the collection's address, so nothing is decoded.
    const auto& png = static_cast<const IconSourcePngResource&>(other);
    return m_name == png.m_name && m_collection == png.m_collection;
}

// --- Resource. ---

bool IconSourceResource::equals(const IconSource& other) const
{
    if (!sameKind(*this, other))
        return false;
    const auto& resource = static_cast<const IconSourceResource&>(other);
    return m_name == resource.m_name && sameSource(m_inner, resource.m_inner);
}

// --- SVG. ---

IconSourceSvg::IconSourceSvg(std::unique_ptr<SvgDocument> document, int baseSize)
    : m_document(document ? std::move(document) : std::make_unique<SvgDocument>()), m_baseSize(baseSize),
      m_text(m_document->sourceText())
{
}

// A null document is replaced by an empty one, so m_document is never null and the other methods
// use it without a test.
IconSourceSvg::IconSourceSvg(std::unique_ptr<SvgDocument> document, int baseSize, std::string text)
    : m_document(document ? std::move(document) : std::make_unique<SvgDocument>()), m_baseSize(baseSize),
      m_text(std::move(text))
{
}

// Defined here because the header only declares SvgDocument, and destroying the unique_ptr needs
// the complete type.
IconSourceSvg::~IconSourceSvg() = default;

wxBitmap IconSourceSvg::bitmap(int scale)
{
    if (scale == m_cacheScale)
        return m_cache;
    const SvgRect extent = m_document->extent();
    // The base size is the width wanted at 100, and the height follows in proportion. A 32 × 20
    // document with base size 16 at scale 150 has the factor 16 / 32 × 1.5 = 0.75 and is drawn 24
    // × 15. A negative base size keeps the document's own width; 0 gives an empty bitmap.
    double factor = factorOf(scale);
    // When the widths agree the plain factor is used, since a tiny error from the division could
    // be rounded up to an extra pixel below.
    if (m_baseSize >= 0 && extent.width > 0.0 && std::fabs(m_baseSize - extent.width) > 1e-6)
        factor = m_baseSize / extent.width * scale / 100.0;
    // Rounded up so that a fractional extent is not cut off.
    const double width = std::ceil(extent.width * factor);
    const double height = std::ceil(extent.height * factor);
    // Checked as doubles, because casting a value too large for int is undefined.
    m_cache = width > 0.0 && height > 0.0 && width * height <= static_cast<double>(MaxPixels)
                  ? drawSvg(*m_document, static_cast<int>(width), static_cast<int>(height), factorOf(scale))
                  : wxBitmap();
    m_cacheScale = scale;
    return m_cache;
}

wxBitmap IconSourceSvg::scaledInside(const wxSize& size)
{
    // Drawn afresh at the target size rather than resized from a cached bitmap, so the outlines
    // stay sharp.
    return drawSvg(*m_document, size.GetWidth(), size.GetHeight(), 1.0);
}

bool IconSourceSvg::equals(const IconSource& other) const
{
    if (!sameKind(*this, other))
        return false;
    const auto& svg = static_cast<const IconSourceSvg&>(other);
    return m_baseSize == svg.m_baseSize && m_text == svg.m_text;
}

// --- Text. ---

IconSourceText::IconSourceText(const String& text, const wxSize& size, int fontHeight)
    : m_text(text), m_size(size), m_fontHeight(fontHeight != 0 ? fontHeight : size.GetHeight() / 2), m_colour(18)
{
}

int IconSourceText::fontPixelHeightFor(int height) const
{
    // Keeps the ratio of font to icon height, in whole pixels: a source 16 high with font height 8
    // gives 12 when drawn 24 high. A source without height gives 0 instead of dividing by it.
    return m_size.GetHeight() > 0 ? height * m_fontHeight / m_size.GetHeight() : 0;
}

wxBitmap IconSourceText::bitmap(int scale)
{
    if (scale == m_cacheScale)
        return m_cache;
    m_cache = scaledInside(wxSize(m_size.GetWidth() * scale / 100, m_size.GetHeight() * scale / 100));
    // scaledInside marks its result with factor 1.0, so the factor for this scale is set
    // afterwards.
    if (m_cache.IsOk())
        m_cache.SetScaleFactor(factorOf(scale));
    m_cacheScale = scale;
    return m_cache;
}

wxBitmap IconSourceText::scaledInside(const wxSize& size)
{
    const int width = size.GetWidth();
    const int height = size.GetHeight();
    // A source or a target without height has no text size: nothing to draw.
    if (m_size.GetHeight() <= 0 || !plausibleSize(width, height))
        return {};
    wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
    // Small targets can round the font height down to 0, so at least one pixel is asked for.
    font.SetPixelSize(wxSize(0, std::max(1, fontPixelHeightFor(height))));
    const Rgba colour = m_colour.colour();

    // Text drawn on a 24-bit bitmap leaves no alpha behind. The same text is therefore drawn on
    // two grounds, and recoverTextPixel works out the transparency from the difference.
    const auto render = [&](const wxColour& ground) {
        wxBitmap bitmap(width, height, 24);
        {
            // The inner block ends the device context before the bitmap is converted, since a
            // bitmap should not be read while it is still selected into one.
            wxMemoryDC dc(bitmap);
            dc.SetBackground(wxBrush(ground));
            dc.Clear();
            dc.SetFont(font);
            dc.SetTextForeground(rgbaToColour(colour));
            const wxSize extent = dc.GetTextExtent(m_text);
            // Centres the text; when it is larger than the bitmap the offset is negative and both
            // ends are cut off alike.
            dc.DrawText(m_text, (width - extent.GetWidth()) / 2, (height - extent.GetHeight()) / 2);
        }
        return bitmap.ConvertToImage();
    };
    const wxImage white = render(*wxWHITE);
    const wxImage black = render(*wxBLACK);

    wxImage out(width, height, false);
    out.InitAlpha();
    const unsigned char* w = white.GetData();
    const unsigned char* k = black.GetData();
    unsigned char* rgb = out.GetData();
    unsigned char* alpha = out.GetAlpha();
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    for (std::size_t i = 0; i < count; ++i) {
        const Rgba pixel = recoverTextPixel(Rgba{w[3 * i], w[3 * i + 1], w[3 * i + 2], 255},
                                            Rgba{k[3 * i], k[3 * i + 1], k[3 * i + 2], 255});
        rgb[3 * i] = pixel.red;
        rgb[3 * i + 1] = pixel.green;
        rgb[3 * i + 2] = pixel.blue;
        alpha[i] = pixel.alpha;
    }
    return toBitmap(out, 1.0);
}

bool IconSourceText::equals(const IconSource& other) const
{
    if (!sameKind(*this, other))
        return false;
    const auto& text = static_cast<const IconSourceText&>(other);
    return m_size == text.m_size && m_fontHeight == text.m_fontHeight && m_text == text.m_text && m_colour == text.m_colour;
}

// --- Derived kinds. ---

wxBitmap IconSourceDerived::bitmap(int scale)
{
    if (scale == m_cacheScale)
        return m_cache;
    // Asks the inner source for the same scale and passes only valid bitmaps to transform(), so
    // the derived kinds need not test for empty ones.
    const wxBitmap innerBitmap = m_inner ? m_inner->bitmap(scale) : wxBitmap();
    m_cache = innerBitmap.IsOk() ? transform(innerBitmap) : wxBitmap();
    m_cacheScale = scale;
    return m_cache;
}

bool IconSourceDerived::sameInner(const IconSourceDerived& other) const
{
    // Does not look at the kind or at a colour; the equals methods of the derived kinds check
    // those themselves.
    return m_name == other.m_name && sameSource(m_inner, other.m_inner);
}

wxBitmap IconSourceColourized::transform(const wxBitmap& innerBitmap) const
{
    return colourizeBitmap(innerBitmap, m_colour);
}

wxBitmap IconSourceColourized::scaledInside(const wxSize& /*size*/)
{
    notImplemented(L"IconSourceColourized::scaledInside not implemented");
}

bool IconSourceColourized::equals(const IconSource& other) const
{
    if (!sameKind(*this, other))
        return false;
    const auto& colourized = static_cast<const IconSourceColourized&>(other);
    return m_colour == colourized.m_colour && sameInner(colourized);
}

wxBitmap IconSourceInverted::transform(const wxBitmap& innerBitmap) const
{
    if (!recolourable(innerBitmap))
        return innerBitmap;
    return transformed(innerBitmap, [](wxImage& image) { invertImage(image); });
}

wxBitmap IconSourceInverted::scaledInside(const wxSize& /*size*/)
{
    notImplemented(L"IconSourceInverted::scaledInside not implemented");
}

bool IconSourceInverted::equals(const IconSource& other) const
{
    return sameKind(*this, other) && sameInner(static_cast<const IconSourceDerived&>(other));
}

// Unlike the colourizing and inverting kinds it has no test for transparency, so fully opaque
// bitmaps are changed as well.
wxBitmap IconSourceInvertLightness::transform(const wxBitmap& innerBitmap) const
{
    return transformed(innerBitmap, [](wxImage& image) { invertImageLightness(image); });
}

wxBitmap IconSourceInvertLightness::scaledInside(const wxSize& /*size*/)
{
    notImplemented(L"IconSourceInvertLightness::scaledInside not implemented");
}

bool IconSourceInvertLightness::equals(const IconSource& other) const
{
    return sameKind(*this, other) && sameInner(static_cast<const IconSourceDerived&>(other));
}

// --- Background. ---

IconSourceBackground::IconSourceBackground(IconSourcePtr inner, const SmartColour& background, const SmartColour& border,
                                           int borderWidth)
    : m_inner(std::move(inner)), m_background(background), m_border(border), m_borderWidth(borderWidth)
{
}

wxBitmap IconSourceBackground::bitmap(int scale)
{
    if (scale == m_cacheScale)
        return m_cache;
    const wxBitmap innerBitmap = m_inner ? m_inner->bitmap(scale) : wxBitmap();
    if (innerBitmap.IsOk()) {
        // Worked out anew for each scale, so the border's inset grows with the icon.
        const int thickness = backgroundBorderThickness(scale, m_borderWidth);
        const wxImage image =
            imageOnBackground(innerBitmap.ConvertToImage(), m_background.colour(), m_border.colour(), thickness);
        m_cache = toBitmap(image, innerBitmap.GetScaleFactor());
    } else {
        m_cache = wxBitmap();
    }
    m_cacheScale = scale;
    return m_cache;
}

wxBitmap IconSourceBackground::scaledInside(const wxSize& /*size*/)
{
    notImplemented(L"IconSourceBackground::scaledInside not implemented");
}

bool IconSourceBackground::equals(const IconSource& other) const
{
    if (!sameKind(*this, other))
        return false;
    const auto& background = static_cast<const IconSourceBackground&>(other);
    return m_borderWidth == background.m_borderWidth && m_background == background.m_background &&
           m_border == background.m_border && sameSource(m_inner, background.m_inner);
}

// --- Auto theme. ---

IconSource* IconSourceAutoTheme::current()
{
    // The theme is asked for on every call, so one source follows a theme change. The dark source
    // is made once and wraps the light one; as each keeps its own cache, nothing has to be cleared
    // when the theme changes. The pointer returned stays owned by the members and is null when
    // there is no light source.
    if (isDarkTheme() && m_light) {
        if (!m_dark)
            m_dark = std::make_shared<IconSourceInvertLightness>(m_light);
        return m_dark.get();
    }
    return m_light.get();
}

wxBitmap IconSourceAutoTheme::bitmap(int scale)
{
    IconSource* const source = current();
    return source ? source->bitmap(scale) : wxBitmap();
}

wxBitmap IconSourceAutoTheme::scaledInside(const wxSize& size)
{
    IconSource* const source = current();
    return source ? source->scaledInside(size) : wxBitmap();
}

bool IconSourceAutoTheme::equals(const IconSource& other) const
{
    // The dark source is left out, as it is derived from the light one and may not have been made
    // yet.
    return sameKind(*this, other) && sameSource(m_light, static_cast<const IconSourceAutoTheme&>(other).m_light);
}

// --- Empty. ---

wxBitmap IconSourceEmpty::bitmap(int scale)
{
    if (scale == m_cacheScale)
        return m_cache;
    // Adding 99 before the division rounds up: 15 at scale 125 is 18.75 and becomes 1974 / 100 =
    // 19.
    const long long width = (static_cast<long long>(m_size.GetWidth()) * scale + 99) / 100;
    const long long height = (static_cast<long long>(m_size.GetHeight()) * scale + 99) / 100;
    m_cache = plausibleSize(width, height)
                  ? toBitmap(transparentImage(static_cast<int>(width), static_cast<int>(height)), factorOf(scale))
                  : wxBitmap();
    m_cacheScale = scale;
    return m_cache;
}

wxBitmap IconSourceEmpty::scaledInside(const wxSize& size)
{
    return plausibleSize(size.GetWidth(), size.GetHeight())
               ? toBitmap(transparentImage(size.GetWidth(), size.GetHeight()), 1.0)
               : wxBitmap();
}

bool IconSourceEmpty::equals(const IconSource& other) const
{
    return sameKind(*this, other) && m_size == static_cast<const IconSourceEmpty&>(other).m_size;
}

} // namespace kelm::gui::wx
