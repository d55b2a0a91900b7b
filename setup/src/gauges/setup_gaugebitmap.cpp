/*
 * Shows one graphic of the setup and gives the gauge that graphic's size. The item's graphic
 * source is resolved, asked for the graphic matching the preview value, and its bitmap is cached
 * for drawing; updateLayout then copies the bitmap's dimensions into the size fields. Loading,
 * choosing a source, changing the preview value and a relevant change in the graphics list all
 * pass through refreshImage, so source, bitmap and size change together. The property policy
 * beside it turns a source into its name and back.
 */
#include "gauges/setup_gaugebitmap.h"

#include "catalogue/setup_displaydefinition.h"
#include "gauges/setup_gaugedescriptors.h"
#include "gauges/setup_gaugerenderer.h"
#include "gauges/setup_gaugevalueproperties.h"
#include "graphics/setup_graphic.h"
#include "graphics/setup_graphicmodels.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_undopropertypolicy.h"
#include "model/kelm_valuepolicies.h"

#include <cmath>
#include <memory>
#include <stdexcept>

namespace {

// NaN never equals itself, so a plain comparison would treat a repeated NaN preview value as new
// and refresh and notify each time.
bool sameValue(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

} // namespace

// ---- GraphicSourcePropertyPolicy ----

kelm::String GraphicSourcePropertyPolicy::textOf(const Value& source) const
{
    const GraphicSource* const s = source.get();
    return s == nullptr ? kelm::String() : s->name();
}

std::optional<GraphicSourcePropertyPolicy::Value> GraphicSourcePropertyPolicy::parseText(const kelm::String& text) const
{
    if (setup == nullptr)
        return std::nullopt;
    const GraphicInputModel* const inputs = graphicInputModelOf(*setup);
    if (inputs == nullptr)
        return std::nullopt;
    const kelm::ModelIndex index = inputs->indexOfName(text);
    if (!index.isValid())
        return std::nullopt;
    Value source = inputs->sourceAt(index.row());
    // A valid row can still yield no source. Rejecting it here keeps a null away from
    // setGraphicSource, which throws on one.
    if (source.get() == nullptr)
        return std::nullopt;
    return source;
}

// ---- the placeholder ----

void drawGaugePlaceholder(GaugeRenderer& renderer, GaugeSize size)
{
    // With a zero width the diagonals would start or end at -1, so an empty size draws nothing.
    if (size.width <= 0 || size.height <= 0)
        return;
    renderer.setFillColour(GaugeRenderer::Colour{0x7F, 0x7F, 0x7F, 0xFF});
    renderer.setLineColour(GaugeRenderer::Colour{0xFF, 0xFF, 0xFF, 0xFF}, 1.0);
    renderer.drawFramedRectangle(wxRect(0, 0, size.width, size.height));
    // Ends on the last pixel inside the size: for 80x70 the diagonal runs from (0,0) to (79,69).
    renderer.drawLine(wxPoint(0, 0), wxPoint(size.width - 1, size.height - 1));
    renderer.drawLine(wxPoint(size.width - 1, 0), wxPoint(0, size.height - 1));
}

// ---- BitmapGauge ----

BitmapGauge::BitmapGauge(GaugeModel* model, const ItemPtr& item)
    : Gauge(model, item, TypeCode), m_source(GraphicSource::nullSource())
{
    if (GraphicInputModel* const inputs = graphicInputModelOf(setup())) {
        // Held as a guarded pointer because the list may go before the gauge; the destructor
        // disconnects only if it is still there.
        m_graphics = inputs;
        inputs->kelm::Model::changed.connect(this, &BitmapGauge::onGraphicsChanged);
    }
}

BitmapGauge::~BitmapGauge()
{
    if (kelm::Model* const graphics = m_graphics.get())
        graphics->changed.disconnectReceiver(this);
}

kelm::String BitmapGauge::classId() const
{
    return kelm::String(L"gaugeClass/Image");
}

kelm::String BitmapGauge::icon(const kelm::String& suffix) const
{
    return kelm::String(L"gauge-image") + suffix + kelm::String(L".png");
}

kelm::String BitmapGauge::svgIcon() const
{
    return kelm::String(L"gauge-image.svg");
}

void BitmapGauge::defineProperties(kelm::Properties& properties)
{
    defineNameProperties(properties);
    // The preview value lives in the gauge alone: its setter does not write it to the item, and
    // its policy has no undo wrapper, unlike the graphic's below.
    properties.addProperty(GaugeFunctionAccessor<double>(
                               this, [](const Gauge& g) { return static_cast<const BitmapGauge&>(g).previewValue(); },
                               [](Gauge& g, const double& v) { static_cast<BitmapGauge&>(g).setPreviewValue(v); }),
                           kelm::RealPropertyPolicy{}, gaugeInputPreviewValueDescriptor());
    GraphicSourcePropertyPolicy graphic;
    // Names are looked up in this setup; with the pointer left null, parseText would refuse every
    // text.
    graphic.setup = &setup();
    properties.addProperty(GaugeFunctionAccessor<kelm::GuardedPtr<GraphicSource>>(
                               this, [](const Gauge& g) { return static_cast<const BitmapGauge&>(g).graphicSource(); },
                               [](Gauge& g, const kelm::GuardedPtr<GraphicSource>& v) {
                                   static_cast<BitmapGauge&>(g).setGraphicSource(v);
                               }),
                           kelm::UndoPropertyPolicy<GraphicSourcePropertyPolicy>(graphic), gaugeGraphicInputDescriptor());
    definePositionProperties(properties);
    defineVisibilityProperties(properties);
}

void BitmapGauge::initDefaults(const GaugeRect& rectangle)
{
    Gauge::setRectangle(rectangle);
}

GaugeSize BitmapGauge::defaultSize() const
{
    return {80, 70};
}

void BitmapGauge::draw(GaugeRenderer& renderer)
{
    // There is no valid bitmap when the source has no graphic for the preview value. The
    // placeholder then fills the current size, which updateLayout leaves alone in that case.
    if (m_bitmap.IsOk()) {
        renderer.drawBitmap(m_bitmap, wxPoint(0, 0));
        return;
    }
    drawGaugePlaceholder(renderer, size());
}

kelm::String BitmapGauge::description() const
{
    const GraphicSource* const source = m_source.get();
    return source == nullptr ? kelm::String() : source->name();
}

void BitmapGauge::updateLayout()
{
    if (!m_bitmap.IsOk())
        return;
    // Taken before the fields are overwritten, since afterwards a change of size could no longer
    // be detected.
    const GaugeSize before = size();
    widthField().assign(static_cast<std::int16_t>(m_bitmap.GetWidth()));
    heightField().assign(static_cast<std::int16_t>(m_bitmap.GetHeight()));
    if (isLoading()) {
        // A size left behind by an older graphic: brought in line without a step of its own.
        if (item() && storedSize() != size())
            repairValue([this](SetupItem& target) {
                target.insertValueT(VID_SIZEX, static_cast<std::int16_t>(size().width));
                target.insertValueT(VID_SIZEY, static_cast<std::int16_t>(size().height));
            });
    } else if (size() != before || storedSize() != size()) {
        // Reached when either the size in memory or the stored one is out of date. A 120x60
        // graphic in an 80x70 gauge sets the fields to 120x60 and saves them here.
        saveSizeIfChanged();
    }
    applyPosition();
}

void BitmapGauge::refreshImage()
{
    const kelm::GuardedPtr<GraphicSource> resolved = GraphicSource::fromGaugeItem(item());
    if (resolved.get() != m_source.get())
        m_source = resolved.get() == nullptr ? GraphicSource::nullSource() : resolved;
    // Cleared first, so that a source without a graphic for this value does not leave the previous
    // picture showing.
    m_bitmap = wxBitmap();
    if (GraphicSource* const source = m_source.get()) {
        const kelm::GuardedPtr<Graphic> graphic = source->graphicForValue(m_previewValue);
        if (const Graphic* const g = graphic.get())
            m_bitmap = g->bitmap();
    }
    updateLayout();
}

void BitmapGauge::setGraphicSource(const kelm::GuardedPtr<GraphicSource>& source)
{
    if (source.get() == nullptr)
        throw std::logic_error("Graphic source may not be null, use GraphicSourceNull");
    // Choosing the current source again opens no undo scope and sends no notification.
    if (source.get() == m_source.get())
        return;
    {
        // Stays open over refreshImage too, because that reaches updateLayout, which may save a
        // new size.
        const kelm::SetupUndoScope scope = propertyUndoScope();
        m_source = source;
        if (item()) {
            // Makes reload() do nothing while the item is being written; the refreshImage below
            // does that work once the write is complete.
            m_writingSource = true;
            try {
                source.get()->writeTo(*item());
            } catch (...) {
                // Without this reset a failed write would leave reload() disabled for the rest of
                // the gauge's life.
                m_writingSource = false;
                throw;
            }
            m_writingSource = false;
        }
        // Must follow writeTo: refreshImage resolves the source from the item again, and before
        // the write it would find the old one and put it back.
        refreshImage();
        updateName();
    }
    // Sent after the undo scope has closed, so listeners see the source, bitmap and size already
    // in agreement.
    notifyChanged();
}

// Can also resize the gauge. If the source gives a 32x32 graphic for 0 and a 64x48 one for 1,
// changing the value from 0 to 1 makes the gauge 64x48 and, outside loading, saves that size.
void BitmapGauge::setPreviewValue(double value)
{
    if (sameValue(value, m_previewValue))
        return;
    m_previewValue = value;
    refreshImage();
    notifyChanged();
}

void BitmapGauge::onGraphicsChanged(const kelm::ModelSelection& /*selection*/, const kelm::Model* /*sender*/)
{
    const kelm::GuardedPtr<GraphicSource> resolved = GraphicSource::fromGaugeItem(item());
    wxBitmap shown;
    if (GraphicSource* const source = resolved.get()) {
        const kelm::GuardedPtr<Graphic> graphic = source->graphicForValue(m_previewValue);
        if (const Graphic* const g = graphic.get())
            shown = g->bitmap();
    }
    // Works out what would be shown and stops if nothing differs: same source, and either no valid
    // bitmap on both sides or bitmaps sharing the same data. IsSameAs compares the shared data,
    // not the pixels. Changes to unrelated graphics therefore cause no refresh.
    if (resolved.get() == m_source.get() && shown.IsOk() == m_bitmap.IsOk() && (!shown.IsOk() || shown.IsSameAs(m_bitmap)))
        return;
    refreshImage();
    notifyChanged();
}

void BitmapGauge::checkSetup(SetupCheckModel& checks)
{
    Gauge::checkSetup(checks);
    // The guarded pointer becomes null when the source object is gone, so it is resolved from the
    // item once more before this counts as an internal error.
    if (m_source.get() == nullptr)
        refreshImage();
    GraphicSource* const source = m_source.get();
    if (source == nullptr)
        throw kelm::InternalException(kelm::String(L"Graphic Pointer Error"));
    // The null source is a real shared object, recognised by its address; it means that no graphic
    // was chosen, unlike a null pointer.
    if (source == GraphicSource::nullSource().get()) {
        addCheckError(checks, kelm::translate(L"Graphic missing"));
        return;
    }
    const kelm::GuardedPtr<Graphic> graphic = source->graphicForValue(m_previewValue);
    const Graphic* const g = graphic.get();
    if (g == nullptr)
        return;
    const DisplayDefinition& display = displayDefinition();
    const wxSize s = g->size();
    // Only the graphic for the current preview value is measured. One exactly as large as the
    // display passes, as just a greater width or height is reported.
    if (s.GetWidth() > static_cast<int>(display.width) || s.GetHeight() > static_cast<int>(display.height)) {
        addCheckError(checks,
                      kelm::translate(L"Graphic will not display because its size (%0x%1) is larger than the screen (%2x%3).")
                          .arg(s.GetWidth())
                          .arg(s.GetHeight())
                          .arg(static_cast<int>(display.width))
                          .arg(static_cast<int>(display.height)));
    }
}

void BitmapGauge::add(const GaugeRect& rectangle)
{
    addBase();
    setPosition(rectangle.position);
    if (item()) {
        item()->insertValueT(VID_POSX, static_cast<std::int16_t>(storedPosition().x));
        item()->insertValueT(VID_POSY, static_cast<std::int16_t>(storedPosition().y));
    }
    // The size in the given rectangle is not used: the gauge starts at 80x70, and updateLayout
    // keeps that unless there is a bitmap to measure.
    const GaugeSize s = defaultSize();
    setSizeQuietly(s.width, s.height);
    updateLayout();
}

void BitmapGauge::reload()
{
    if (!m_writingSource)
        Gauge::reload();
}

void BitmapGauge::load()
{
    loadBase();
    // Comes after loadBase, so the graphic's size has the last word over the size the base set.
    refreshImage();
}
