// An icon: a small value sharing a source that draws it at any display scale, given in
// percent (100 at 96 dots per inch). Copies share the source; a source caches the last bitmap
// it made. Bitmaps are made on the GUI thread only.
#pragma once

#include "base/kelm_string.h"
#include "data/kelm_variant.h"

#include <wx/bitmap.h>
#include <wx/bmpbndl.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>

#include <array>
#include <memory>
#include <string>

class wxWindow;

namespace kelm {
class Archive;
}

namespace kelm::gui::wx {

class IconSource
{
public:
    virtual ~IconSource() = default;
    // A bitmap whose scale factor is scale / 100, so that it lays out at its size at 100 %.
    virtual wxBitmap bitmap(int scale) = 0;
    virtual String resourceName() const { return {}; }
    // The icon drawn to fit inside size pixels.
    virtual wxBitmap scaledInside(const wxSize& size) = 0;
    // The largest scale at which the source holds a native image.
    virtual int baseScale() const { return 100; }
    // Only another source of the same kind with the same content.
    virtual bool equals(const IconSource& other) const = 0;

protected:
    IconSource() = default;
    IconSource(const IconSource&) = default;
    IconSource& operator=(const IconSource&) = default;
};

using IconSourcePtr = std::shared_ptr<IconSource>;

class Icon
{
public:
    Icon() = default;
    // A bitmap icon at base scale 100; an invalid bitmap gives the empty icon.
    Icon(const wxBitmap& bitmap);   // NOLINT(google-explicit-constructor): icons are made from bitmaps everywhere
    explicit Icon(IconSourcePtr source, const String& name = {}) : m_source(std::move(source)), m_name(name) {}

    Icon(const Icon&) = default;
    Icon& operator=(const Icon&) = default;
    // Moves the source; the name is copied.
    Icon(Icon&& other) noexcept : m_source(std::move(other.m_source)), m_name(other.m_name) {}
    Icon& operator=(Icon&& other) noexcept
    {
        m_source = std::move(other.m_source);
        m_name = other.m_name;
        return *this;
    }

    const IconSourcePtr& source() const noexcept { return m_source; }
    void setSource(IconSourcePtr source) { m_source = std::move(source); }
    // The path of an icon loaded from a file, otherwise empty.
    const String& name() const noexcept { return m_name; }
    void setName(const String& name) { m_name = name; }
    bool isEmpty() const noexcept { return !m_source; }

    Icon colourized(const wxColour& colour) const;
    // In system colour 17 (GrayText); the empty icon stays empty.
    Icon disabledVersion() const;
    // Drawn over a rectangle of the colour.
    Icon withBackground(const wxColour& colour) const;
    // The bitmaps at every scale of iconScales, each with its scale factor.
    wxBitmapBundle toBitmapBundle() const;
    // At the window's scale (the top window's when null); an invalid bitmap for the empty icon.
    wxBitmap bitmapForWindow(const wxWindow* window = nullptr) const;
    // The size of bitmapForWindow; (0, 0) for the empty icon or an invalid bitmap.
    wxSize pixelSize(const wxWindow* window = nullptr) const;

    // Any image format the toolkit reads. On success the name is the path and the source a
    // bitmap icon at 100; on failure the icon is empty and the result false.
    bool loadFile(const String& path);
    void reset();

    // The XML form inside the element the caller opened for the icon.
    void serialize(Archive& archive);

    // Same source object, or both sources present and the first equals the second.
    bool drawsSame(const Icon& other) const;
    friend bool operator==(const Icon& a, const Icon& b) { return a.drawsSame(b); }

private:
    IconSourcePtr m_source;
    String m_name;
};

// An icon as a Variant holds it; clones share the source.
class VariantIconHolder final : public VariantIcon
{
public:
    explicit VariantIconHolder(const Icon& icon) : m_icon(icon) {}
    std::unique_ptr<VariantIcon> clone() const override { return std::make_unique<VariantIconHolder>(m_icon); }
    const Icon& icon() const noexcept { return m_icon; }

private:
    Icon m_icon;
};

Variant iconToVariant(const Icon& icon);
// The empty icon for a variant of any other kind.
Icon iconFromVariant(const Variant& value);

// 100, 125, 150, 200, 300 and 400.
const std::array<int, 6>& iconScales();
// dpi × 100 / 96 of the window, the top window's when null.
int windowScalePercent(const wxWindow* window = nullptr);

// One path of SVG path data filled in colour inside the view box (x, y, width, height).
Icon pathIcon(const std::string& pathData, double x, double y, double width, double height, const wxColour& colour);
Icon findIconSized(const std::string& pathData, const wxColour& colour);
// In system colour 18 (ButtonText).
Icon findIconTinted(const std::string& pathData);
Icon iconFromSvgPath(const std::string& pathData, double width, double height, const wxColour& colour);

// Resized by height / its height both ways, each dimension rounded half away from zero; an
// invalid bitmap for a bitmap of height 0.
wxBitmap scaleBitmapToHeight(const wxBitmap& bitmap, int height);
// The source's bitmap at scale drawn in one colour; invalid without a source.
wxBitmap colourizedBitmap(const IconSourcePtr& source, const wxColour& colour, int scale);

// HSL with components in [0, 1].
struct Hsl
{
    float h = 0.0F;
    float s = 0.0F;
    float l = 0.0F;
};

Hsl rgbToHsl(unsigned char red, unsigned char green, unsigned char blue);
Hsl rgbToHsl(const wxColour& colour);
// Opaque. Grey (s = 0) truncates l × 255, colours round.
wxColour hslToRgb(float h, float s, float l);
// Same hue and saturation, lightness 1 - l, opaque.
wxColour invertLightness(const wxColour& colour);

// A bitmap drawn in one colour for a window's scale, drawn again only when the scale changes.
class ScaledBitmapCache
{
public:
    explicit ScaledBitmapCache(const wxColour& colour = wxColour()) : m_colour(colour) {}
    virtual ~ScaledBitmapCache() = default;
    ScaledBitmapCache(const ScaledBitmapCache&) = delete;
    ScaledBitmapCache& operator=(const ScaledBitmapCache&) = delete;

    const wxColour& colour() const noexcept { return m_colour; }
    // Nothing when equal; otherwise drops the cached bitmap.
    void setColour(const wxColour& colour);
    // At the window's scale (the top window's when null); a copy of the cached bitmap.
    wxBitmap bitmapFor(const wxWindow* window = nullptr);

protected:
    virtual wxBitmap render(int scale) = 0;

private:
    wxColour m_colour;
    wxBitmap m_bitmap;
    int m_scale = 0;
};

} // namespace kelm::gui::wx
