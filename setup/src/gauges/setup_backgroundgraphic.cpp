/*
 * Keeps a gauge's background image as a cached, ready-to-draw bitmap derived from a graphic, a key
 * colour and a flag. load takes all three from the owner's item, while the setters store a change
 * through the owner and then call rebuildBitmap; draw does nothing but paint the cache. Each
 * rebuild also runs the owner's layout, which can come back into fitGaugeToImage or rebuildBitmap,
 * so m_layingOutOwner stops the recursion. The setters rebuild before they notify, so whoever
 * reacts to the change finds the new bitmap.
 */
#include "gauges/setup_backgroundgraphic.h"

#include "gauges/setup_gaugedescriptors.h"
#include "gauges/setup_gaugepolicies.h"
#include "gauges/setup_gaugerenderer.h"
#include "gauges/setup_gaugevalueproperties.h"
#include "graphics/setup_graphic.h"
#include "graphics/setup_graphicsource.h"
#include "graphics/setup_rgb565.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "model/kelm_undopropertypolicy.h"
#include "model/kelm_valuepolicies.h"

#include <wx/image.h>


namespace {

// A graphic object can exist without a usable image, so its size and pixels may be read only after
// both tests pass.
bool isLive(const Graphic* graphic)
{
    return graphic != nullptr && graphic->bitmap().IsOk();
}

} // namespace

BackgroundGraphic::BackgroundGraphic(Gauge& owner, GaugeColour defaultColour) : m_owner(owner), m_colour(defaultColour) {}

void BackgroundGraphic::load()
{
    m_owner.loadValue(m_colour);
    m_owner.loadValue(m_transparent);
    // Cleared before the lookup, so a path that finds nothing ends empty instead of keeping the
    // graphic of the previous load.
    m_graphic = nullptr;
    m_name.clear();
    const Gauge::ItemPtr& item = m_owner.item();
    const kelm::RCPtr<SetupItem> target = item ? item->getReference(GraphicReference) : kelm::RCPtr<SetupItem>();
    if (target && target->typeId() == TID_BITMAP) {
        m_name = target->getString(VID_FILE_NAME);
        // The file source of that very item: not the gauge's own source, which would fall back
        // to reference 1, the needle's input.
        const kelm::GuardedPtr<GraphicSource> source = m_owner.setup().graphicOf(target);
        GraphicSource* const live = source.get();
        const kelm::GuardedPtr<Graphic> graphic = live != nullptr ? live->graphicAt(0) : kelm::GuardedPtr<Graphic>();
        // The name was taken before it was known whether the graphic is usable. Dropping it here
        // keeps the rule that after a load a name stands only beside a live graphic.
        if (isLive(graphic.get()))
            m_graphic = graphic;
        else
            m_name.clear();
    }
    // The size comes first because rebuildBitmap runs the owner's layout, which should already
    // work with the image's dimensions.
    fitGaugeToImage();
    rebuildBitmap();
}

void BackgroundGraphic::save()
{
    m_owner.storeValue(m_colour, m_colour.value);
    m_owner.storeValue(m_transparent, m_transparent.value);
}

void BackgroundGraphic::defineProperties(kelm::Properties& properties)
{
    using G = kelm::GuardedPtr<Graphic>;
    GraphicPropertyPolicy graphics;
    graphics.setup = &m_owner.setup();
    // The accessors are handed the gauge, but the state lives in this component, so they capture
    // it by pointer. The property set must not be used after the component is gone.
    BackgroundGraphic* const self = this;
    properties.addProperty(
        GaugeFunctionAccessor<G>(&m_owner, [self](const Gauge&) { return self->graphic(); },
                                 [self](Gauge&, const G& v) { self->setGraphic(v); }),
        kelm::UndoPropertyPolicy<GraphicPropertyPolicy>(graphics), gaugeBackgroundImageDescriptor());
    properties.addProperty(
        GaugeFunctionAccessor<GaugeColour>(&m_owner, [self](const Gauge&) { return self->transparentColour(); },
                                           [self](Gauge&, const GaugeColour& v) {
                                               self->setTransparentColour(v);
                                           }),
        kelm::UndoPropertyPolicy<kelm::ColourPropertyPolicy>(), gaugeTransparentColourDescriptor());
    properties.addProperty(
        GaugeFunctionAccessor<bool>(&m_owner, [self](const Gauge&) { return self->transparent(); },
                                    [self](Gauge&, const bool& v) { self->setTransparent(v); }),
        kelm::UndoPropertyPolicy<kelm::BoolPropertyPolicy>(), gaugeTransparentDescriptor());
}

void BackgroundGraphic::setGraphic(const kelm::GuardedPtr<Graphic>& graphic)
{
    Graphic* const next = graphic.get();
    if (next == m_graphic.get())
        return;
    {
        // The scope covers the rebuild as well as the reference, because the owner's layout may
        // store values of its own. It closes before the owner is notified.
        const kelm::SetupUndoScope scope = m_owner.propertyUndoScope();
        const Gauge::ItemPtr& item = m_owner.item();
        // A graphic without an item gives the reference nothing to point at, so it is handled like
        // an empty one.
        if (next != nullptr && next->item()) {
            m_graphic = graphic;
            m_name = next->item()->getString(VID_FILE_NAME);
            if (item)
                item->setReference(GraphicReference, VID_FILE_NAME, *next->item());
        } else {
            m_graphic = nullptr;
            m_name.clear();
            if (item)
                item->removeReference(GraphicReference);
        }
        rebuildBitmap();
    }
    m_owner.notifyChanged();
}

// Rebuilds even while the flag is off: the pixels then come out the same, but the owner's layout
// still runs.
void BackgroundGraphic::setTransparentColour(GaugeColour colour)
{
    if (m_owner.setValue(m_colour, colour)) {
        rebuildBitmap();
        m_owner.notifyChanged();
    }
}

void BackgroundGraphic::setTransparent(bool on)
{
    if (m_owner.setValue(m_transparent, on)) {
        rebuildBitmap();
        m_owner.notifyChanged();
    }
}

void BackgroundGraphic::rebuildBitmap()
{
    // Starting from the null bitmap means that a dead graphic or a failed conversion leaves
    // nothing to draw rather than the previous image.
    m_bitmap = wxBitmap();
    const Graphic* const graphic = m_graphic.get();
    if (isLive(graphic)) {
        if (!m_transparent.value) {
            m_bitmap = graphic->bitmap();
        } else {
            // The colour becomes see-through as alpha rather than a mask, so that the rotated
            // background of a needle keeps it too.
            wxImage image = imageWithAlpha(graphic->bitmap().ConvertToImage());
            if (image.IsOk() && image.HasAlpha()) {
                const GaugeColour key = m_colour.value;
                unsigned char* const rgb = image.GetData();
                unsigned char* const alpha = image.GetAlpha();
                const long count = static_cast<long>(image.GetWidth()) * image.GetHeight();
                for (long i = 0; i < count; ++i) {
                    // Colour takes three bytes a pixel and alpha one: pixel 5 has its colour in
                    // bytes 15 to 17 and its alpha in byte 5. The match is exact, so with key
                    // 255,0,255 a pixel of 254,0,255 keeps its alpha.
                    if (rgb[3 * i] == key.red && rgb[3 * i + 1] == key.green && rgb[3 * i + 2] == key.blue)
                        alpha[i] = 0;
                }
                m_bitmap = wxBitmap(image, 32);
            }
        }
    }
    // The owner's layout comes through fitGaugeToImage; one that rebuilds the bitmap on its way
    // must not start itself again.
    if (m_layingOutOwner)
        return;
    // Clearing the flag in a destructor matters when updateLayout throws: a flag left on would
    // suppress each later layout from here.
    struct Flag
    {
        bool& on;
        explicit Flag(bool& f) : on(f) { on = true; }
        Flag(const Flag&) = delete;
        Flag& operator=(const Flag&) = delete;
        ~Flag() { on = false; }
    } const layingOut(m_layingOutOwner);
    m_owner.updateLayout();
}

// Measures the graphic's own bitmap, not m_bitmap, so it gives the right size even before the
// first rebuild, as in load.
bool BackgroundGraphic::fitGaugeToImage()
{
    const Graphic* const graphic = m_graphic.get();
    if (!isLive(graphic))
        return false;
    const wxBitmap& image = graphic->bitmap();
    return m_owner.setSize(image.GetWidth(), image.GetHeight());
}

void BackgroundGraphic::draw(GaugeRenderer& renderer) const
{
    if (m_bitmap.IsOk())
        renderer.drawBitmap(m_bitmap, wxPoint(0, 0));
}
