#include "gauges/setup_gaugecamera.h"

#include "catalogue/setup_displaydefinition.h"
#include "gauges/setup_gaugebitmap.h"
#include "gauges/setup_gaugedescriptors.h"
#include "gauges/setup_gaugerenderer.h"
#include "gauges/setup_gaugevalueproperties.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"
#include "model/kelm_undopropertypolicy.h"
#include "model/kelm_valuepolicies.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace {

CameraGauge& camera(Gauge& g)
{
    return static_cast<CameraGauge&>(g);
}
const CameraGauge& camera(const Gauge& g)
{
    return static_cast<const CameraGauge&>(g);
}

} // namespace

CameraGauge::CameraGauge(GaugeModel* model, const ItemPtr& item) : Gauge(model, item, TypeCode)
{
}

kelm::String CameraGauge::classId() const
{
    return kelm::String(L"gaugeClass/Camera");
}

kelm::String CameraGauge::icon(const kelm::String& suffix) const
{
    return kelm::String(L"gauge-camera") + suffix + kelm::String(L".png");
}

kelm::String CameraGauge::svgIcon() const
{
    return kelm::String(L"gauge-camera.svg");
}

void CameraGauge::defineProperties(kelm::Properties& properties)
{
    defineNameProperties(properties);
    definePositionProperties(properties);
    defineWidthProperty(properties);
    // The conditions below keep this guarded pointer rather than a plain one, so they answer false
    // once the gauge is gone.
    const kelm::GuardedPtr<Gauge> self(this);
    // The first argument selects the sense of the test: modeIs(false, X) holds in every mode but
    // X, modeIs(true, X) in X alone.
    const auto modeIs = [self](bool equal, std::uint8_t mode) {
        return [self, equal, mode] {
            const Gauge* const g = self.get();
            return g != nullptr && ((camera(*g).displayMode() == mode) == equal);
        };
    };
    using I = std::int16_t;
    // The height is locked in PreserveAspectRatio, where fixAspectRatio derives it from the width
    // and would replace a typed value.
    properties
        .addProperty(GaugeFunctionAccessor<I>(this, [](const Gauge& g) { return static_cast<I>(g.size().height); },
                                              [](Gauge& g, const I& v) { g.setHeight(v); }),
                     kelm::UndoPropertyPolicy<kelm::SignedIntPolicy<I>>(), gaugeHeightDescriptor())
        ->setEnabledCondition(modeIs(false, PreserveAspectRatio));
    defineVisibilityProperties(properties);

    kelm::ChoicePolicy<std::uint8_t> modes;
    modes.entries = {{kelm::translate(L"Preserve Aspect Ratio"), PreserveAspectRatio},
                     {kelm::translate(L"Scale"), Scale},
                     {kelm::translate(L"Crop"), Crop},
                     {kelm::translate(L"Crop To Area"), CropToArea}};
    properties.addProperty(GaugeFunctionAccessor<std::uint8_t>(
                               this, [](const Gauge& g) { return camera(g).displayMode(); },
                               [](Gauge& g, const std::uint8_t& v) { camera(g).setDisplayMode(v); }),
                           undoablePolicy(std::move(modes)),
                           gaugeCameraDisplayModeDescriptor());
    // Mirroring can be edited in every mode except CropToArea, the reverse of the four crop values
    // below.
    properties
        .addProperty(GaugeFunctionAccessor<bool>(
                         this, [](const Gauge& g) { return camera(g).mirror(); },
                         [](Gauge& g, const bool& v) { camera(g).setMirror(v); }),
                     kelm::UndoPropertyPolicy<kelm::BoolPropertyPolicy>(), gaugeCameraMirrorDescriptor())
        ->setEnabledCondition(modeIs(false, CropToArea));
    kelm::BoundedIntPolicy<std::uint16_t> crop;
    crop.minimum = 0;
    crop.maximum = 65535;
    addVidProperty(properties, cropLeft, crop, gaugeCameraCropLeftDescriptor())
        ->setEnabledCondition(modeIs(true, CropToArea));
    addVidProperty(properties, cropTop, crop, gaugeCameraCropTopDescriptor())
        ->setEnabledCondition(modeIs(true, CropToArea));
    addVidProperty(properties, cropRight, crop, gaugeCameraCropRightDescriptor())
        ->setEnabledCondition(modeIs(true, CropToArea));
    addVidProperty(properties, cropBottom, crop, gaugeCameraCropBottomDescriptor())
        ->setEnabledCondition(modeIs(true, CropToArea));
}

void CameraGauge::initDefaults(const GaugeRect& rectangle)
{
    // The width asked for; in the aspect-ratio mode the height follows it (updateLayout).
    Gauge::setRectangle(rectangle);
}

GaugeSize CameraGauge::defaultSize() const
{
    const DisplayDefinition& display = displayDefinition();
    return {display.cameraWidth, display.cameraHeight};
}

void CameraGauge::draw(GaugeRenderer& renderer)
{
    // Kept for the end of the method, where it is put back; otherwise whatever is drawn next would
    // stay confined to this gauge's inside.
    const wxRect clip = renderer.clip();
    const GaugeSize s = size();
    renderer.setFillColour(GaugeRenderer::Colour{0x7F, 0x7F, 0x7F, 0xFF});
    renderer.setLineColour(GaugeRenderer::Colour{0xFF, 0xFF, 0xFF, 0xFF}, 1.0);
    renderer.drawFramedRectangle(wxRect(0, 0, s.width, s.height));
    // The icon stays inside the border.
    const wxPoint origin = renderer.origin();
    // The clip rectangle includes the renderer's origin, whereas the drawing calls count from the
    // gauge's own corner. Deflating by 1 leaves the one-pixel border outside it.
    const wxRect inner = wxRect(origin.x, origin.y, s.width, s.height).Deflate(1);
    // An empty clip is taken to mean that none is set; intersecting with it would leave no area at
    // all.
    renderer.setClip(clip.IsEmpty() ? inner : inner.Intersect(clip));
    // Leaves a margin of 5 pixels on each side. A 100x60 gauge gives 90x50, so the cross runs from
    // (5,5) to (94,54); at 10 pixels or less in either direction it is left out.
    const int w = std::max(0, s.width - 10);
    const int h = std::max(0, s.height - 10);
    if (w > 0 && h > 0) {
        // Until the toolkit's icons arrive: a white cross where the camera icon goes.
        renderer.drawLine(wxPoint(5, 5), wxPoint(5 + w - 1, 5 + h - 1));
        renderer.drawLine(wxPoint(5 + w - 1, 5), wxPoint(5, 5 + h - 1));
    }
    renderer.setClip(clip);
}

kelm::String CameraGauge::description() const
{
    return kelm::translate(L"Camera");
}

int CameraGauge::aspectRatioHeight(int width) const
{
    const DisplayDefinition& display = displayDefinition();
    const auto cameraWidth = static_cast<std::int32_t>(static_cast<std::uint16_t>(display.cameraWidth));
    const auto cameraHeight = static_cast<std::int32_t>(static_cast<std::uint16_t>(display.cameraHeight));
    // Avoids a division by zero: without a camera width there is no ratio, and the current height
    // stands.
    if (cameraWidth == 0)
        return size().height;
    // Multiplies before dividing, as 480 / 640 alone would already be 0 in integers. For a 640x480
    // camera a width of 320 gives 240; 321 gives 240.75, cut to 240.
    return cameraHeight * static_cast<std::int32_t>(static_cast<std::uint16_t>(width)) / cameraWidth;
}

void CameraGauge::fixAspectRatio()
{
    if (displayMode() != PreserveAspectRatio)
        return;
    // A camera taller than the display at this width stops at the display's edge, as any
    // other size does.
    const int h = clampSize({size().width, aspectRatioHeight(size().width)}).height;
    // Both the height in memory and the stored size must agree before nothing is done; a correct
    // height in memory can still hide an outdated item.
    if (h == size().height && (!item() || storedSize() == size()))
        return;
    // Assigned straight to the field, so the correction does not go through the public size
    // setters, which call back into this logic.
    heightField().assign(static_cast<std::int16_t>(h));
    if (!item())
        return;
    if (isLoading()) {
        // Opening a setup or reloading a page changes nothing the user did.
        repairValue([this](SetupItem& target) {
                target.insertValueT(VID_SIZEX, static_cast<std::int16_t>(size().width));
                target.insertValueT(VID_SIZEY, static_cast<std::int16_t>(size().height));
            });
        return;
    }
    // Outside loading the correction is saved under an undo scope. With a 640x480 camera, a gauge
    // of 320x200 is saved as 320x240 if the clamp allows it.
    kelm::SetupUndoScope scope(setup(), kelm::translate(L"Fix camera gauge aspect ratio"));
    saveSizeIfChanged();
}

void CameraGauge::updateLayout()
{
    fixAspectRatio();
}

void CameraGauge::setWidth(int w)
{
    Gauge::setWidth(w);
    // Has to follow the base call, because the height is computed from the width now held by the
    // gauge.
    fixAspectRatio();
    notifyChanged();
}

bool CameraGauge::setSize(int w, int h)
{
    // The requested height is dropped in this mode before the base sees it, so the base receives
    // the final pair: for a 640x480 camera setSize(320, 100) passes on 320x240, unless clamped.
    if (displayMode() == PreserveAspectRatio)
        h = clampSize({w, aspectRatioHeight(w)}).height;
    return Gauge::setSize(w, h);
}

void CameraGauge::add(const GaugeRect& rectangle)
{
    addBase();
    setPosition(rectangle.position);
    const GaugeSize s = defaultSize();
    setSizeQuietly(s.width, s.height);
    // At the full, non-zero camera width the ratio returns the camera height itself, so a
    // difference can come only from clampSize, when the camera is larger than the gauge may be.
    if (displayMode() == PreserveAspectRatio)
        heightField().assign(static_cast<std::int16_t>(clampSize({s.width, aspectRatioHeight(s.width)}).height));
    const ItemPtr& target = item();
    // Without an item the gauge keeps its values in memory only.
    if (!target)
        return;
    target->insertValueT(VID_POSX, static_cast<std::int16_t>(storedPosition().x));
    target->insertValueT(VID_POSY, static_cast<std::int16_t>(storedPosition().y));
    // The mode and crop values are written even when still at their defaults, so a new item holds
    // them explicitly.
    cameraMode.writeTo(*target, cameraMode.value);
    cropLeft.writeTo(*target, cropLeft.value);
    cropRight.writeTo(*target, cropRight.value);
    cropTop.writeTo(*target, cropTop.value);
    cropBottom.writeTo(*target, cropBottom.value);
}

void CameraGauge::load()
{
    loadBase();
    loadValue(cameraMode);
    loadValue(cropLeft);
    loadValue(cropRight);
    loadValue(cropTop);
    loadValue(cropBottom);
    // Must come after cameraMode is loaded, since the display mode decides whether the height is
    // corrected at all; run earlier, it would judge by the previous mode.
    fixAspectRatio();
}

void CameraGauge::setCameraMode(std::uint8_t mode)
{
    // Runs only if setValue reports true. Entering PreserveAspectRatio pulls the height into line
    // at once; leaving it keeps the size as it was.
    if (setValue(cameraMode, mode))
        fixAspectRatio();
}

void CameraGauge::setDisplayMode(std::uint8_t mode)
{
    // Takes the low seven bits from the argument and the mirror bit from the current value, so
    // changing the mode does not switch mirroring off.
    setCameraMode(static_cast<std::uint8_t>((cameraMode.value & MirrorBit) | (mode & 0x7F)));
}

void CameraGauge::setMirror(bool on)
{
    // Sets or clears just the mirror bit and leaves the display mode in the remaining bits
    // untouched.
    setCameraMode(static_cast<std::uint8_t>(on ? (cameraMode.value | MirrorBit) : (cameraMode.value & ~MirrorBit)));
}
