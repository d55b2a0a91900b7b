// The kinds of icon source: prepared bitmaps, bitmap lists and ICO data, PNG resources, SVG
// documents, text, and the kinds that derive from another source (one colour, inverted,
// lightness-inverted, on a background, under a resource name, following the theme). Each kind
// that makes bitmaps caches the last one with its scale. The pixel rules work on wxImage and
// are public so that they can be checked without a display.
#pragma once

#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/theme/kelm_gui_wx_smartcolour.h"

#include <wx/image.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kelm::gui::wx {

class ImageResourceCollection;
class SvgDocument;

// --- Pixel rules. ---

// Every pixel's red, green and blue set to the colour; alpha kept, masked pixels left.
void colourizeImage(wxImage& image, const wxColour& colour);
// Red, green and blue as 255 - x; alpha kept, masked pixels left.
void invertImage(wxImage& image);
// Each pixel's HSL lightness l as 1 - l (grey truncated, colours rounded); alpha kept.
void invertImageLightness(wxImage& image);
// The text pixel recovered from its renderings on white and on black: transparent where the
// two differ fully, opaque where they agree.
Rgba recoverTextPixel(const Rgba& onWhite, const Rgba& onBlack);
// trunc(scale / 100 × width), at least 1 for a positive width.
int backgroundBorderThickness(int scale, int borderWidth);
// The rectangle of the whole image, inset by thickness / 2, filled with background (alpha
// included) and, for a positive thickness, outlined one pixel wide in border; inner over it.
wxImage imageOnBackground(const wxImage& inner, const Rgba& background, const Rgba& border, int thickness);
// 40 lower-case hex digits of SHA-1 over the scale (when given, as a 32-bit integer) and the
// pixels row by row (red, green, blue and, with alpha, alpha).
std::string imageDigest(const wxImage& image, std::optional<int> scale);

// Resized, high quality, to width × height, with the scale factor.
wxBitmap resizedBitmap(const wxBitmap& bitmap, int width, int height, double scaleFactor);

// --- Sources. ---

class IconSourceScaled : public IconSource
{
public:
    explicit IconSourceScaled(const wxBitmap& bitmap, int baseScale = 100);
    wxBitmap bitmap(int scale) override;
    wxBitmap scaledInside(const wxSize& size) override;
    int baseScale() const override { return m_baseScale; }
    bool equals(const IconSource& other) const override;
    const wxBitmap& baseBitmap() const noexcept { return m_bitmap; }

private:
    const std::string& digest() const;

    wxBitmap m_bitmap;
    int m_baseScale;
    wxBitmap m_cache;
    int m_cacheScale = 0;
    mutable std::string m_digest;
};

// The fit rule of the bitmap kind: resized by min(w / width, h / height) at the larger side.
wxBitmap fitBitmapInside(const wxBitmap& bitmap, const wxSize& size);

class IconSourceFixed : public IconSource
{
public:
    explicit IconSourceFixed(const wxBitmap& bitmap) : m_bitmap(bitmap) {}
    wxBitmap bitmap(int /*scale*/) override { return m_bitmap; }
    wxBitmap scaledInside(const wxSize& /*size*/) override { return m_bitmap; }
    bool equals(const IconSource& other) const override;

private:
    wxBitmap m_bitmap;
    mutable std::string m_digest;
};

class IconSourceBitmaps : public IconSource
{
public:
    struct Entry
    {
        int scale = 0;
        wxBitmap bitmap;
    };

    IconSourceBitmaps() = default;
    // Replaces the bitmap of an entry of that scale, else inserts in scale order.
    void add(int scale, const wxBitmap& bitmap);
    const std::vector<Entry>& entries() const noexcept { return m_entries; }

    wxBitmap bitmap(int scale) override;
    wxBitmap scaledInside(const wxSize& size) override;
    int baseScale() const override;
    bool equals(const IconSource& other) const override;

protected:
    // Content equality of the list, for kinds built on it.
    bool sameEntries(const IconSourceBitmaps& other) const;

private:
    const std::string& digest() const;

    std::vector<Entry> m_entries;
    wxBitmap m_cache;
    int m_cacheScale = 0;
    mutable std::string m_digest;
};

class IconSourceIco : public IconSourceBitmaps
{
public:
    // The images of the ICO bytes (its reader's errors pass through); a negative base size is
    // the narrowest image's width.
    IconSourceIco(std::vector<std::uint8_t> bytes, int baseSize);
    // No bytes kept.
    IconSourceIco(std::vector<wxImage> images, int baseSize);

    const std::vector<std::uint8_t>& bytes() const noexcept { return m_bytes; }
    int baseSize() const noexcept { return m_baseSize; }
    bool equals(const IconSource& other) const override;

private:
    void addImages(std::vector<wxImage> images);

    std::vector<std::uint8_t> m_bytes;
    int m_baseSize = 16;
};

class IconSourcePngResource : public IconSource
{
public:
    // A null collection makes bitmap throw "Invalid resource collection".
    IconSourcePngResource(std::string name, const ImageResourceCollection* collection);
    wxBitmap bitmap(int scale) override;
    String resourceName() const override { return String::fromUtf8(m_name); }
    wxBitmap scaledInside(const wxSize& size) override;
    int baseScale() const override;
    bool equals(const IconSource& other) const override;
    const std::string& name() const noexcept { return m_name; }

private:
    std::string m_name;
    const ImageResourceCollection* m_collection;
    wxBitmap m_cache;
    int m_cacheScale = 0;
};

class IconSourceResource : public IconSource
{
public:
    explicit IconSourceResource(IconSourcePtr inner, const String& name = {}) : m_inner(std::move(inner)), m_name(name) {}
    wxBitmap bitmap(int scale) override { return m_inner ? m_inner->bitmap(scale) : wxBitmap(); }
    String resourceName() const override { return m_name; }
    wxBitmap scaledInside(const wxSize& size) override { return m_inner ? m_inner->scaledInside(size) : wxBitmap(); }
    int baseScale() const override { return m_inner ? m_inner->baseScale() : 100; }
    bool equals(const IconSource& other) const override;
    const IconSourcePtr& inner() const noexcept { return m_inner; }
    void setName(const String& name) { m_name = name; }

private:
    IconSourcePtr m_inner;
    String m_name;
};

class IconSourceSvg : public IconSource
{
public:
    // A negative base size draws the document at its own width at 100 %.
    IconSourceSvg(std::unique_ptr<SvgDocument> document, int baseSize);
    // text stands for the document where it was built without text: it is what equality
    // compares and what the XML form writes.
    IconSourceSvg(std::unique_ptr<SvgDocument> document, int baseSize, std::string text);
    ~IconSourceSvg() override;
    wxBitmap bitmap(int scale) override;
    // The document fitted and centred into a transparent bitmap of the size.
    wxBitmap scaledInside(const wxSize& size) override;
    bool equals(const IconSource& other) const override;
    const SvgDocument& document() const noexcept { return *m_document; }
    int baseSize() const noexcept { return m_baseSize; }
    // The document's SVG text.
    const std::string& text() const noexcept { return m_text; }

private:
    std::unique_ptr<SvgDocument> m_document;
    int m_baseSize;
    std::string m_text;
    wxBitmap m_cache;
    int m_cacheScale = 0;
};

class IconSourceText : public IconSource
{
public:
    // fontHeight 0: half the height.
    IconSourceText(const String& text, const wxSize& size, int fontHeight = 0);
    wxBitmap bitmap(int scale) override;
    wxBitmap scaledInside(const wxSize& size) override;
    bool equals(const IconSource& other) const override;
    // The font's pixel height when drawn height pixels high.
    int fontPixelHeightFor(int height) const;
    SmartColour& textColour() noexcept { return m_colour; }

private:
    String m_text;
    wxSize m_size;
    int m_fontHeight;
    SmartColour m_colour;
    wxBitmap m_cache;
    int m_cacheScale = 0;
};

// The base of the kinds that change the pixels of another source's bitmaps.
class IconSourceDerived : public IconSource
{
public:
    wxBitmap bitmap(int scale) override;
    String resourceName() const override { return m_name; }
    int baseScale() const override { return m_inner ? m_inner->baseScale() : 100; }
    const IconSourcePtr& inner() const noexcept { return m_inner; }
    void setName(const String& name) { m_name = name; }

protected:
    IconSourceDerived(IconSourcePtr inner, const String& name) : m_inner(std::move(inner)), m_name(name) {}
    virtual wxBitmap transform(const wxBitmap& innerBitmap) const = 0;
    bool sameInner(const IconSourceDerived& other) const;

private:
    IconSourcePtr m_inner;
    String m_name;
    wxBitmap m_cache;
    int m_cacheScale = 0;
};

class IconSourceColourized : public IconSourceDerived
{
public:
    IconSourceColourized(IconSourcePtr inner, const wxColour& colour, const String& name = {})
        : IconSourceDerived(std::move(inner), name), m_colour(colour)
    {
    }
    wxBitmap scaledInside(const wxSize& size) override;
    bool equals(const IconSource& other) const override;
    const wxColour& colour() const noexcept { return m_colour; }

private:
    wxBitmap transform(const wxBitmap& innerBitmap) const override;
    wxColour m_colour;
};

class IconSourceInverted : public IconSourceDerived
{
public:
    explicit IconSourceInverted(IconSourcePtr inner, const String& name = {}) : IconSourceDerived(std::move(inner), name) {}
    wxBitmap scaledInside(const wxSize& size) override;
    bool equals(const IconSource& other) const override;

private:
    wxBitmap transform(const wxBitmap& innerBitmap) const override;
};

class IconSourceInvertLightness : public IconSourceDerived
{
public:
    explicit IconSourceInvertLightness(IconSourcePtr inner, const String& name = {})
        : IconSourceDerived(std::move(inner), name)
    {
    }
    wxBitmap scaledInside(const wxSize& size) override;
    bool equals(const IconSource& other) const override;

private:
    wxBitmap transform(const wxBitmap& innerBitmap) const override;
};

// The bitmap 32-bit or masked: the rule applied; any other bitmap comes back as it is.
wxBitmap colourizeBitmap(const wxBitmap& bitmap, const wxColour& colour);

class IconSourceBackground : public IconSource
{
public:
    // borderWidth in pixels at 100 %.
    IconSourceBackground(IconSourcePtr inner, const SmartColour& background, const SmartColour& border, int borderWidth);
    wxBitmap bitmap(int scale) override;
    wxBitmap scaledInside(const wxSize& size) override;
    int baseScale() const override { return m_inner ? m_inner->baseScale() : 100; }
    bool equals(const IconSource& other) const override;

private:
    IconSourcePtr m_inner;
    SmartColour m_background;
    SmartColour m_border;
    int m_borderWidth;
    wxBitmap m_cache;
    int m_cacheScale = 0;
};

// The light source, or in the dark theme a lightness-inverted one made on first need.
class IconSourceAutoTheme : public IconSource
{
public:
    explicit IconSourceAutoTheme(IconSourcePtr light) : m_light(std::move(light)) {}
    wxBitmap bitmap(int scale) override;
    String resourceName() const override { return m_light ? m_light->resourceName() : String(); }
    wxBitmap scaledInside(const wxSize& size) override;
    int baseScale() const override { return m_light ? m_light->baseScale() : 100; }
    bool equals(const IconSource& other) const override;
    const IconSourcePtr& light() const noexcept { return m_light; }
    // Null until first drawn in the dark theme.
    const IconSourcePtr& dark() const noexcept { return m_dark; }

private:
    IconSource* current();

    IconSourcePtr m_light;
    IconSourcePtr m_dark;
};

// Draws nothing: a transparent 32-bit bitmap of its size at 100 %, scaled rounding up.
class IconSourceEmpty : public IconSource
{
public:
    explicit IconSourceEmpty(const wxSize& size) : m_size(size) {}
    wxBitmap bitmap(int scale) override;
    wxBitmap scaledInside(const wxSize& size) override;
    bool equals(const IconSource& other) const override;

private:
    wxSize m_size;
    wxBitmap m_cache;
    int m_cacheScale = 0;
};

// Two sources the same object, or both present and equal.
bool sameSource(const IconSourcePtr& a, const IconSourcePtr& b);

} // namespace kelm::gui::wx
