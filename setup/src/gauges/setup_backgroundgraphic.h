// The background image of a gauge: one graphic of the setup drawn at the gauge's origin before
// the gauge draws itself, optionally with one colour left out. The owner (needle, cross-hair)
// calls it from its load, add, property definition, layout and drawing. The graphic is the one
// reference 69 of the gauge item leads to (a TID_BITMAP item keyed by VID_FILE_NAME); the
// drawable bitmap is rebuilt whenever the graphic, the flag or the colour changes, and each
// rebuild lays the owner out again, so that its size follows the image.
#pragma once

#include "gauges/setup_gauge.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "model/kelm_properties.h"

#include <wx/bitmap.h>

#include <cstdint>

class Graphic;
class GaugeRenderer;

class BackgroundGraphic
{
public:
    static constexpr std::uint16_t GraphicReference = 69;

    // The owner outlives the component; defaultColour is the owner's transparent colour when
    // the item holds none.
    BackgroundGraphic(Gauge& owner, GaugeColour defaultColour);

    // Colour and flag from the item, then the graphic of reference 69: none (and an empty
    // name) when the reference is missing, leads to another kind of item, or names a graphic
    // the setup does not have or cannot decode. A live graphic gives the owner its size.
    void load();
    // Writes the colour and the flag (the owner's add; the caller holds the undo step).
    void save();
    // "Background Image", "Transparent" (colour), "Transparent" (flag), Appearance.
    void defineProperties(kelm::Properties& properties);

    const kelm::GuardedPtr<Graphic>& graphic() const { return m_graphic; }
    const kelm::String& graphicName() const { return m_name; }
    // Nothing for the same graphic (or two empty ones). A live graphic points reference 69 at
    // its item; an empty one deletes the reference. One undo step, then a redraw.
    void setGraphic(const kelm::GuardedPtr<Graphic>& graphic);

    GaugeColour transparentColour() const { return m_colour.value; }
    void setTransparentColour(GaugeColour colour);
    bool transparent() const { return m_transparent.value; }
    void setTransparent(bool on);

    // The graphic's bitmap with the transparent colour see-through (alpha 0) while the flag is
    // on; the null bitmap without a graphic.
    const wxBitmap& bitmap() const { return m_bitmap; }
    // Then the owner's updateLayout, unless that layout is what asked for the rebuild.
    void rebuildBitmap();
    // The owner takes the image's width and height through Gauge::setSize, which a gauge that
    // is not resizable ignores. Nothing without a live graphic; memory only (the owner's
    // layout stores the size). True when the size changed. The owner's updateLayout calls it.
    bool fitGaugeToImage();
    // At the gauge origin; nothing without a bitmap.
    void draw(GaugeRenderer& renderer) const;

private:
    Gauge& m_owner;
    VidProperty<VID_BK_RGB, GaugeColour, std::uint32_t> m_colour;
    VidProperty<VID_TRANSPARENT, bool, std::uint8_t> m_transparent{false};
    kelm::GuardedPtr<Graphic> m_graphic;
    kelm::String m_name;
    wxBitmap m_bitmap;
    bool m_layingOutOwner = false;
};
