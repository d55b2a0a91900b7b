// The image gauge (code 9): one graphic of the setup, fixed or chosen by an input value. Which
// one is decided by the graphic source stored in the gauge's item; the gauge takes the
// graphic's size as its own.
#pragma once

#include "gauges/setup_gauge.h"
#include "graphics/setup_graphicsource.h"

#include "core/kelm_guardedobject.h"
#include "model/kelm_propertypolicy.h"

#include <wx/bitmap.h>

#include <optional>

class Setup;

namespace kelm {
class Model;
class ModelSelection;
} // namespace kelm

// A graphic source as text: its name; a text is looked up by name among the setup's graphics
// and selector inputs (none without that list, or for a name no row has).
struct GraphicSourcePropertyPolicy : kelm::PropertyPolicy
{
    using Value = kelm::GuardedPtr<GraphicSource>;

    // Not owned.
    const Setup* setup = nullptr;

    kelm::String textOf(const Value& source) const;
    std::optional<Value> parseText(const kelm::String& text) const;
    kelm::Variant variantOf(const Value& source) const { return kelm::Variant(textOf(source)); }
    std::optional<Value> parseVariant(const kelm::Variant& variant) const { return parseText(variant.toString()); }
};

class BitmapGauge final : public Gauge
{
public:
    static constexpr std::uint16_t TypeCode = 9;

    BitmapGauge(GaugeModel* model, const ItemPtr& item);
    ~BitmapGauge() override;

    void defineProperties(kelm::Properties& properties) override;
    kelm::String classId() const override;
    kelm::String icon(const kelm::String& suffix) const override;
    kelm::String svgIcon() const override;
    void initDefaults(const GaugeRect& rectangle) override;
    GaugeSize defaultSize() const override;
    void draw(GaugeRenderer& renderer) override;
    kelm::String description() const override;
    void updateLayout() override;
    // "Graphic missing"; a graphic larger than the display; kelm::InternalException "Graphic Pointer
    // Error" when the held source is gone even after a refresh.
    void checkSetup(SetupCheckModel& checks) override;
    void add(const GaugeRect& rectangle) override;
    void load() override;
    // Not while the gauge writes its own source: the size it brings belongs to that step.
    void reload() override;

    const kelm::GuardedPtr<GraphicSource>& graphicSource() const { return m_source; }
    // std::logic_error "Graphic source may not be null, use GraphicSourceNull" for a null one.
    // The source and the size it brings are one undo step.
    void setGraphicSource(const kelm::GuardedPtr<GraphicSource>& source);
    double previewValue() const { return m_previewValue; }
    void setPreviewValue(double value);
    // Takes the source again from the item and the bitmap for the preview value.
    void refreshImage();
    const wxBitmap& currentBitmap() const { return m_bitmap; }

private:
    void onGraphicsChanged(const kelm::ModelSelection& selection, const kelm::Model* sender);

    kelm::GuardedPtr<GraphicSource> m_source;
    wxBitmap m_bitmap;
    double m_previewValue = 0.0;
    bool m_writingSource = false;
    kelm::GuardedPtr<kelm::Model> m_graphics;
};

// The plain stand-in of a missing picture until the toolkit's icons arrive: a grey fill, a
// one-pixel frame and a diagonal cross over the size.
void drawGaugePlaceholder(GaugeRenderer& renderer, GaugeSize size);
