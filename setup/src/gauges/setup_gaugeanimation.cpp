/*
 * Keeps a GIF's path and bytes in the gauge's item and draws one decoded frame of it. Loading from
 * a file and loading from the item both replace the decoded animation, go back to frame 0 and
 * rebuild the cached bitmap, which in turn sets the gauge's size. Painting asks the clock for the
 * current frame and fetches a new bitmap when the index has changed. Without an animation the
 * bitmap is invalid, the layout leaves the size alone and a placeholder is drawn.
 */
#include "gauges/setup_gaugeanimation.h"

#include "catalogue/setup_displaydefinition.h"
#include "document/setup_checkmodel.h"
#include "gauges/setup_gaugebitmap.h"
#include "gauges/setup_gaugedescriptors.h"
#include "gauges/setup_gaugerenderer.h"
#include "gauges/setup_gaugevalueproperties.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_undopropertypolicy.h"
#include "model/kelm_valuepolicies.h"
#include "system/kelm_fileio.h"
#include "xml/kelm_helpid.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

namespace {

AnimationGauge& animationOf(Gauge& g)
{
    return static_cast<AnimationGauge&>(g);
}
const AnimationGauge& animationOf(const Gauge& g)
{
    return static_cast<const AnimationGauge&>(g);
}

std::shared_ptr<PropInfo> enablePreviewDescriptor()
{
    static const std::shared_ptr<PropInfo> info =
        makePropInfo(previewCategory(), kelm::findHelpEntry("gauge/AnimationGauge/enablePreview"), 2);
    return info;
}
std::shared_ptr<PropInfo> repeatCountDescriptor()
{
    static const std::shared_ptr<PropInfo> info =
        makePropInfo(parametersCategory(), kelm::findHelpEntry("gauge/AnimationGauge/repeatCount"), 0);
    return info;
}

// The file-name part of a path of either separator.
kelm::String lastComponent(const kelm::String& path)
{
    const std::wstring text = path.toStdWString();
    // Either separator counts: C:\gifs/fan.gif gives fan.gif, a bare fan.gif comes back as it is,
    // and a path ending in a separator gives an empty string.
    const std::size_t cut = text.find_last_of(L"/\\");
    return cut == std::wstring::npos ? path : kelm::String(text.substr(cut + 1));
}

} // namespace

AnimationGauge::AnimationGauge(GaugeModel* model, const ItemPtr& item, kelm::ClockSource& clock)
    : Gauge(model, item, TypeCode), m_clock(&clock)
{
}

AnimationGauge::~AnimationGauge() = default;

kelm::String AnimationGauge::classId() const
{
    return kelm::String(L"gaugeClass/Animation");
}

kelm::String AnimationGauge::icon(const kelm::String& suffix) const
{
    return kelm::String(L"gauge-animation") + suffix + kelm::String(L".png");
}

kelm::String AnimationGauge::svgIcon() const
{
    return kelm::String(L"gauge-animation.svg");
}

void AnimationGauge::defineProperties(kelm::Properties& properties)
{
    defineNameProperties(properties);
    // Assigning the name runs loadFile, so an edit decodes the file and can throw instead of
    // merely storing text.
    properties.addProperty(GaugeFunctionAccessor<kelm::String>(
                               this, [](const Gauge& g) { return animationOf(g).fileName(); },
                               [](Gauge& g, const kelm::String& path) { animationOf(g).loadFile(path); }),
                           kelm::UndoPropertyPolicy<kelm::FilenamePolicy>(), gaugeAnimationFileDescriptor());
    definePositionProperties(properties);
    defineVisibilityProperties(properties);
    // No undo policy here, unlike the file name: the flag is held in m_preview and
    // setPreviewEnabled writes nothing to the item.
    properties.addProperty(GaugeFunctionAccessor<bool>(
                               this, [](const Gauge& g) { return animationOf(g).previewEnabled(); },
                               [](Gauge& g, const bool& on) { animationOf(g).setPreviewEnabled(on); }),
                           kelm::BoolPropertyPolicy{}, enablePreviewDescriptor());
    if (displayDefinition().hasGifRepeatCount)
        addVidProperty(properties, repeatCount, kelm::UnsignedIntPolicy<std::uint16_t>{}, repeatCountDescriptor());
}

void AnimationGauge::initDefaults(const GaugeRect& rectangle)
{
    Gauge::setRectangle(rectangle);
}

GaugeSize AnimationGauge::defaultSize() const
{
    return {80, 70};
}

kelm::String AnimationGauge::fileName() const
{
    return item() ? item()->getString(VID_FILE_NAME) : kelm::String();
}

kelm::String AnimationGauge::description() const
{
    return lastComponent(fileName());
}

bool AnimationGauge::isAnimated() const
{
    return m_preview && m_animation && m_animation->frameCount() > 1;
}

int AnimationGauge::previewFrame() const
{
    if (!isAnimated())
        return 0;
    const std::vector<std::uint32_t>& ends = m_animation->frameEndTimes();
    if (ends.empty() || ends.back() == 0)
        return 0;
    // The end times are cumulative, so the last one is the loop length, checked above because a
    // modulo by zero is undefined. With ends 100, 250, 300 a clock of 400 gives t = 100, and
    // upper_bound finds 250, frame 1: a frame's end time already belongs to the next frame.
    const std::uint32_t t = m_clock->timerMilliseconds() % ends.back();
    const auto found = std::upper_bound(ends.begin(), ends.end(), t);
    return found == ends.end() ? 0 : static_cast<int>(found - ends.begin());
}

void AnimationGauge::setPreviewEnabled(bool on)
{
    if (on == m_preview)
        return;
    m_preview = on;
    notifyChanged();
}

void AnimationGauge::updateFrameBitmap()
{
    m_frameBitmap = m_animation ? m_animation->frameBitmap(m_frame) : wxBitmap();
    updateLayout();
}

void AnimationGauge::updateLayout()
{
    if (!m_frameBitmap.IsOk())
        return;
    widthField().assign(static_cast<std::int16_t>(m_frameBitmap.GetWidth()));
    heightField().assign(static_cast<std::int16_t>(m_frameBitmap.GetHeight()));
    // Writes the item only if its size differs from the frame's. During a load the change goes
    // through repairValue, otherwise through saveSizeIfChanged.
    if (item() && storedSize() != size()) {
        if (isLoading())
            repairValue([this](SetupItem& target) {
                target.insertValueT(VID_SIZEX, static_cast<std::int16_t>(size().width));
                target.insertValueT(VID_SIZEY, static_cast<std::int16_t>(size().height));
            });
        else
            saveSizeIfChanged();
    }
    applyPosition();
}

void AnimationGauge::draw(GaugeRenderer& renderer)
{
    const int frame = previewFrame();
    if (frame != m_frame) {
        m_frame = frame;
        // Fetches the bitmap directly instead of calling updateFrameBitmap, which would run the
        // layout and could write the item in the middle of a paint.
        m_frameBitmap = m_animation ? m_animation->frameBitmap(m_frame) : wxBitmap();
    }
    if (m_frameBitmap.IsOk()) {
        renderer.drawBitmap(m_frameBitmap, wxPoint(0, 0));
        return;
    }
    drawGaugePlaceholder(renderer, size());
}

void AnimationGauge::checkSetup(SetupCheckModel& checks)
{
    Gauge::checkSetup(checks);
    if (!m_animation)
        addCheckError(checks, kelm::translate(L"Animation file has not been set"));
}

void AnimationGauge::loadFile(const kelm::String& path)
{
    // Decoding goes into a local object; the item and the members change only after both checks
    // have passed, which is why a throw there leaves the gauge as it was.
    auto animation = std::make_unique<AnimatedGif>();
    const std::string read = kelm::ReadFileBytes(path);
    std::vector<std::uint8_t> bytes(read.begin(), read.end());
    // Copied before load gets the vector, so the item receives the bytes as read, whatever
    // decoding does to its argument.
    const std::vector<std::uint8_t> stored = bytes;
    if (!animation->load(bytes))
        throw kelm::Exception(kelm::translate(L"Could not load animation from file %0").arg(path));
    if (animation->frameCount() == 0)
        throw kelm::Exception(kelm::translate(L"Animation does not contain any frames (%0)").arg(path));
    {
        // The scope also spans updateFrameBitmap, so a new size stored by the layout falls under
        // the same undo scope as path and bytes.
        const kelm::SetupUndoScope scope = propertyUndoScope();
        if (item()) {
            item()->setString(VID_FILE_NAME, path);
            item()->setData(static_cast<std::uint32_t>(stored.size()), stored.data());
        }
        m_animation = std::move(animation);
        // Reset before updateFrameBitmap reads it, as the new animation may have fewer frames than
        // the old index.
        m_frame = 0;
        updateFrameBitmap();
    }
    updateName();
    notifyChanged();
}

void AnimationGauge::add(const GaugeRect& rectangle)
{
    addBase();
    setPosition(rectangle.position);
    const ItemPtr& target = item();
    if (!target)
        return;
    target->insertValueT(VID_POSX, static_cast<std::int16_t>(storedPosition().x));
    target->insertValueT(VID_POSY, static_cast<std::int16_t>(storedPosition().y));
    const GaugeSize s = defaultSize();
    // The default 80 x 70 stands while there is no bitmap, since updateLayout then returns at
    // once; with one, the frame's size replaces it.
    setSizeQuietly(s.width, s.height);
    updateLayout();
    if (displayDefinition().hasGifRepeatCount)
        repeatCount.writeTo(*target, repeatCount.value);
}

void AnimationGauge::load()
{
    loadBase();
    std::unique_ptr<AnimatedGif> animation;
    // A missing or zero data size means no animation was stored; that is no load error, and
    // checkSetup reports the unset file.
    if (item() && item()->storedValueTP<std::uint32_t>(VID_DATA_SIZE).value_or(0) != 0) {
        std::vector<std::uint8_t> bytes;
        animation = std::make_unique<AnimatedGif>();
        // The bytes are fetched before decoding, and frames are counted after it succeeds.
        // Whichever step fails, the gauge ends without an animation and one error is added.
        if (!item()->getDataBlob(bytes) || !animation->load(bytes) || animation->frameCount() == 0) {
            animation.reset();
            addCheckError(setup().setupCheckModel(), kelm::translate(L"Could not load animation from setup"));
        }
    }
    m_animation = std::move(animation);
    m_frame = 0;
    loadValue(repeatCount);
    updateFrameBitmap();
}
