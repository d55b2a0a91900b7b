/*
 * Implements the gauges that show text: a common base, and kinds for a fixed caption, a channel's
 * text, a message box and a repeated history line. The base measures the text, derives the gauge's
 * size from it and moves the stored x so that the justified edge stays put; setters therefore
 * change a value first and call updateLayout() after. The colour mode is not stored as such but
 * read from the colour input reference, a limit and a flag byte, so the mode setters edit those
 * together in one undo step. add() and load() put page defaults into the fields before creation or
 * stored values replace them, and the property builders at the end of the base route each edit
 * back through the setters.
 */
#include "gauges/setup_gaugetext.h"

#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_inputchannelpolicy.h"
#include "channels/setup_unifiedchannel.h"
#include "document/setup_checkmodel.h"
#include "document/setup_packedcolour.h"
#include "fonts/setup_fontmanager.h"
#include "fonts/setup_gaugefontvalues.h"
#include "fonts/setup_fonts.h"
#include "gauges/setup_gaugedescriptors.h"
#include "gauges/setup_gaugerenderer.h"
#include "gauges/setup_gaugevalueproperties.h"
#include "model/setup_setupmodel.h"

#include "base/kelm_miscexceptions.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"
#include "model/kelm_undopropertypolicy.h"
#include "model/kelm_valuepolicies.h"
#include "xml/kelm_helpid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <utility>

namespace {

using Direction = kelm::GaugeDirection;

// The gauge's update scope around a colour-mode change, closed on every exit.
class ModeChangeScope
{
public:
    // The exception count in m_exceptions is taken before this body runs, so a throw after
    // beginUpdate() can be told from one that was already under way.
    explicit ModeChangeScope(Gauge& gauge) : m_gauge(gauge) { m_gauge.beginUpdate(); }
    ModeChangeScope(const ModeChangeScope&) = delete;
    ModeChangeScope& operator=(const ModeChangeScope&) = delete;
    // Destructors are noexcept by default, and an exception from endUpdate() would then end the
    // program. On the normal path it is allowed through to the caller.
    ~ModeChangeScope() noexcept(false)
    {
        // A refused mode changed nothing: its scope closes without a report.
        if (std::uncaught_exceptions() > m_exceptions) {
            // Another exception is already unwinding the stack here. A second one leaving the
            // destructor would call std::terminate, so it is swallowed.
            try {
                m_gauge.endUpdate();
            } catch (...) {
            }
            return;
        }
        m_gauge.endUpdate();
    }

private:
    Gauge& m_gauge;
    // A count, not a yes or no: if the scope is opened while some other exception is being handled
    // during unwinding, the count is 1 at entry and 1 at exit, and the exit is still taken as
    // normal.
    int m_exceptions = std::uncaught_exceptions();
};

// A plain cast that wraps outside the 16-bit range: 40000 becomes -25536. Extents pass through
// extent16() first, which would give 32767.
std::int16_t narrow16(int v)
{
    return static_cast<std::int16_t>(v);
}

// An extent cut to the 16 bits of gauge geometry: a text or list too large for them keeps the
// largest size instead of wrapping round to a small or negative one.
std::int16_t extent16(long long v)
{
    return static_cast<std::int16_t>(std::clamp<long long>(v, 0, std::numeric_limits<std::int16_t>::max()));
}

int directionIndex(Direction d)
{
    return static_cast<int>(d);
}

// The setup's screen graphics offer no font metrics: the text kinds measure through one
// screen-mode font manager per setup, made when the setup's first text is measured (under the
// font configuration in force then) and dropped once the setup is gone.
std::shared_ptr<FontMetricsImpl> metricsFor(const SetupModel& setup, const kelm::GaugeFont& font)
{
    // Callers take a null result as "nothing to measure" and use an empty extent.
    if (!font.isValid())
        return nullptr;
    struct Entry
    {
        std::weak_ptr<const Setup> owner;
        std::unique_ptr<FontManagerWx> fonts;
    };
    static std::map<const Setup*, Entry> managers;
    // Entries of setups that are gone are dropped on each call, before the lookup, so the map does
    // not grow with every setup opened.
    for (auto it = managers.begin(); it != managers.end();)
        it = it->second.owner.expired() ? managers.erase(it) : std::next(it);
    const std::weak_ptr<const Setup> owner = setup.weak_from_this();
    // Two weak pointers belong to the same owner when neither orders before the other. Unlike
    // comparing addresses, this also works once an owner has expired.
    const auto sameOwner = [&](const Entry& entry) {
        return !entry.owner.owner_before(owner) && !owner.owner_before(entry.owner);
    };
    // The key is an address, which a new setup may get again after an old one is destroyed. The
    // owner test catches that, and the manager made for the old setup is replaced.
    Entry& entry = managers[&setup];
    if (!entry.fonts || !sameOwner(entry))
        entry = Entry{owner, std::make_unique<FontManagerWx>(&setup, FontManagerWx::Mode::Screen)};
    return entry.fonts->metrics(font);
}

// A gauge font as the gauge's own items hold it (18 points when no size is stored).
kelm::GaugeFont fontOf(const kelm::RCPtr<SetupItem>& item)
{
    // A null item, or one of another implementation, yields a default-constructed font instead of
    // an error.
    auto* const impl = dynamic_cast<SetupItemImpl*>(item.get());
    return impl != nullptr ? fromItem(SetupItemAdaptor(kelm::RCPtr<SetupItemImpl>(impl))) : kelm::GaugeFont();
}

// The map a text gauge returns to when its input stops being the colour.
ColourMap plainColourMap()
{
    ColourMap map;
    map.style = ColourMap::None;
    map.start = 0.0;
    map.end = 100.0;
    return map;
}

GaugeColour colourOf(const ColourMapColour& c)
{
    return GaugeColour{c.red, c.green, c.blue, 0xFF};
}

// The left edge of a box of width from, anchored by the justification, once it is to.
int anchoredLeft(int left, int from, int to, kelm::GaugeJustify justify)
{
    // Moves the left edge so that the justified edge or centre stays where it was. For left 10 and
    // a width going from 30 to 50, centre gives 10 + 15 - 25 = 0, right gives 10 + 30 - 50 = -10,
    // and left stays at 10. Each half is rounded down by itself.
    switch (justify) {
    case kelm::GaugeJustify::Centre:
        return left + from / 2 - to / 2;
    case kelm::GaugeJustify::Right:
        return left + from - to;
    default:
        return left;
    }
}

} // namespace

// ---- construction ----

TextBaseGauge::TextBaseGauge(GaugeModel* model, const ItemPtr& item, std::uint16_t typeCode)
    : Gauge(model, item, typeCode)
{
    // The map lives in the modifier chain of the colour mode reference, so it is tied to that
    // input and not to the gauge's main one.
    m_colourMap.attach(item, ColourModeInputReference);
    m_mapChanged = m_colourMap.changed().connect([this] { notifyChanged(); });
    // The size follows the text and is never stored.
    setStoresSize(false);
    // Passing true stores a missing alarm colour through repairValue() and not as an undo step,
    // since opening a gauge is not an edit.
    validateAlarmColour(true);
}

TextBaseGauge::~TextBaseGauge()
{
    // The connection goes first, so nothing the map signals while it is being detached can reach a
    // gauge in destruction.
    m_mapChanged.disconnect();
    m_colourMap.detach();
}

// ---- slots ----

void TextBaseGauge::defineProperties(kelm::Properties& properties)
{
    Gauge::defineProperties(properties);
}

// Distance from the stored x to the left edge of the box. For a width of 50 it is -25 when centred
// and -50 when right-justified. For a left-anchored gauge the stored x is the left edge itself,
// and the justification matters only when the width changes.
int TextBaseGauge::justifyOffset(int width) const
{
    if (m_leftAnchored)
        return 0;
    switch (m_justify.value) {
    case kelm::GaugeJustify::Centre:
        return narrow16(-(width / 2));
    case kelm::GaugeJustify::Right:
        return narrow16(-width);
    default:
        return 0;
    }
}

bool TextBaseGauge::supportsDirectColour() const
{
    return model() != nullptr && displayDefinition().hasDirectColourDriveOnTextGauges;
}

// Size of the box the text needs in its direction, before any position is applied. Without a model
// or usable font metrics it is empty.
GaugeSize TextBaseGauge::textExtent() const
{
    if (model() == nullptr)
        return {0, 0};
    const std::shared_ptr<FontMetricsImpl> metrics = metricsFor(setup(), m_font);
    if (!metrics)
        return {0, 0};
    GaugeSize extent;
    switch (m_direction.value) {
    case Direction::Right:
    case Direction::Left:
    case Direction::FlipX:
    case Direction::FlipY:
    case Direction::Rotate180: {
        const TextExtent e = metrics->textExtent(m_text);
        extent = {e.width, e.height};
        break;
    }
    // A quarter turn exchanges width and height.
    case Direction::RotateCW:
    case Direction::RotateCCW: {
        const TextExtent e = metrics->textExtent(m_text);
        extent = {e.height, e.width};
        break;
    }
    default: {
        // Up, Down and any stored value beyond the table: one character per line.
        const std::wstring characters = m_text.toStdWString();
        // Stacked characters need the width of the widest one and a line for each: three
        // characters at a line height of 12 make 36. The product is formed in 64 bits so that a
        // long text is cut by extent16() and does not overflow.
        int widest = 0;
        for (const wchar_t c : characters)
            widest = std::max(widest, metrics->charWidth(c));
        const long long height = static_cast<long long>(metrics->lineHeight()) * static_cast<long long>(characters.size());
        extent = {widest, extent16(height)};
        break;
    }
    }
    return {extent16(extent.width), extent16(extent.height)};
}

// Brings the stored geometry in line with the current text, font and direction. It must run after
// the change it reacts to. When the extent is the same it writes and reports nothing, so a caller
// that changed something else has to report that itself.
void TextBaseGauge::updateLayout()
{
    const GaugeSize extent = textExtent();
    const GaugeSize current = size();
    if (extent == current)
        return;
    bool moved = false;
    // While loading, the stored x already belongs to the stored text and must not be shifted.
    // Otherwise a centred gauge at x = 100 growing from 30 to 50 moves to 100 + 15 - 25 = 90.
    if (m_leftAnchored && !isLoading()) {
        const int left = storedPosition().x + justifyOffset(current.width);
        const int newLeft = anchoredLeft(left, current.width, extent.width, m_justify.value);
        if (newLeft != storedPosition().x) {
            xField().assign(narrow16(newLeft));
            moved = true;
        }
    }
    // Position and size are assigned to the fields first and saved below, so what is saved is the
    // finished geometry. During loading only the fields change.
    widthField().assign(narrow16(extent.width));
    heightField().assign(narrow16(extent.height));
    if (!isLoading()) {
        if (moved)
            savePositionIfChanged();
        saveSizeIfChanged();
    }
    notifyChanged();
}

void TextBaseGauge::draw(GaugeRenderer& renderer)
{
    // A font without face or size has nothing to draw with.
    if (!m_font.isValid())
        return;
    // The font has to be selected before the measurements below, which are taken with the
    // renderer's current font.
    renderer.setFont(m_font, drawColour());
    const Direction direction = m_direction.value;
    if (direction == Direction::Right) {
        renderer.drawText(m_text, {0, 0});
        return;
    }
    const wxSize e = renderer.textExtent(m_text);
    const int lineHeight = renderer.textHeight();
    // Starts as the identity: two pairs for the axes and a translation that stays zero, since the
    // shift is passed separately as the start point.
    double transform[6] = {1.0, 0.0, 0.0, 1.0, 0.0, 0.0};
    // Fills in the four axis values. A quarter turn by pi / 2 gives, apart from rounding, 0, 1,
    // -1, 0.
    const auto rotate = [&transform](double angle) {
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        transform[0] = c;
        transform[1] = s;
        transform[2] = -s;
        transform[3] = c;
    };
    // Filled by the directions that draw the whole text through the matrix. Left empty, it sends
    // the remaining ones to the loop below.
    std::optional<wxPoint> start;
    switch (direction) {
    case Direction::FlipX:
        transform[0] = -1.0;
        start = wxPoint(e.GetWidth(), 0);
        break;
    case Direction::FlipY:
        transform[3] = -1.0;
        start = wxPoint(0, -e.GetHeight());
        break;
    case Direction::RotateCW:
        rotate(std::numbers::pi / 2);
        start = wxPoint(0, -e.GetHeight());
        break;
    case Direction::RotateCCW:
        rotate(-std::numbers::pi / 2);
        start = wxPoint(e.GetHeight(), e.GetWidth() - e.GetHeight());
        break;
    case Direction::Rotate180:
        rotate(std::numbers::pi);
        start = wxPoint(e.GetWidth(), -e.GetHeight());
        break;
    default:
        break;
    }
    if (start) {
        renderer.drawTransformedText(m_text, *start, transform);
        return;
    }

    // Left, Up, Down and stored values beyond the table: character by character.
    const std::wstring characters = m_text.toStdWString();
    const std::size_t length = characters.size();
    // Relies on Rotate180 being the last known direction. A stored value beyond it has no advance
    // rule, so the loop puts each of its characters at (0, 0).
    const bool known = directionIndex(direction) <= directionIndex(Direction::Rotate180);
    int x = 0;
    // Up begins on the bottom line and climbs: three characters at a line height of 12 in a box 36
    // high go to y = 24, 12 and 0.
    int y = direction == Direction::Up ? size().height - lineHeight : 0;
    for (std::size_t i = 0; i < length; ++i) {
        // Left reverses the order and still advances to the right, so "Abc" appears as "cbA" with
        // upright characters.
        const wchar_t c = direction == Direction::Left ? characters[length - 1 - i] : characters[i];
        const kelm::String one(1, c);
        if (!known) {
            renderer.drawText(one, {0, 0});
            continue;
        }
        const int width = renderer.textExtent(one).GetWidth();
        if (direction != Direction::Left)
            x = -(width / 2);
        renderer.drawText(one, {x, y});
        if (direction == Direction::Left)
            x += width;
        else if (direction == Direction::Up)
            y -= lineHeight;
        else
            y += lineHeight;
    }
}

// A limit and a colour input exclude each other. If both are stored, valueColourMode() lets the
// input win, so the limit has no effect and is the one removed. The inner scope makes the removal
// undoable and closes before the warning is added.
void TextBaseGauge::checkSetup(SetupCheckModel& checks)
{
    Gauge::checkSetup(checks);
    if (!item() || !item()->hasValue(VID_LIMITER_START) || !hasColourModeReference())
        return;
    {
        const kelm::SetupUndoScope scope(setup(), kelm::translate(L"Fix colour mode on gauge \"%0\"").arg(name()));
        item()->deleteValue(VID_LIMITER_START);
    }
    addCheckWarning(checks, kelm::translate(L"Fixed gauge '%0' had both a limit and a colour mode input, removed "
                                            L"limit for correct functioning")
                                .arg(name()));
}

// Resets values and defaults together, so it has to come before stored values are read. The text
// starts as the gauge's name until the kind puts its own in.
void TextBaseGauge::updateFromPage()
{
    Gauge::updateFromPage();
    const GaugePageDefaults& defaults = pageDefaults();
    m_textColour.value = m_textColour.defaultValue = defaults.text;
    m_background.value = m_background.defaultValue = defaults.background;
    m_font = defaults.font;
    m_text = name();
}

// Writes only what the kinds share: position, text colour and font. Each kind stores its further
// settings in its own add(), after calling this or in place of it.
void TextBaseGauge::add(const GaugeRect& rectangle)
{
    addBase();
    updateFromPage();
    setPosition(rectangle.position);
    if (!item())
        return;
    // Groups the writes below into one undo step.
    const kelm::SetupUndoScope scope = propertyUndoScope();
    item()->insertValueT(VID_POSX, narrow16(storedPosition().x));
    item()->insertValueT(VID_POSY, narrow16(storedPosition().y));
    storeValue(m_textColour, m_textColour.value);
    toItem(m_font, *item());
}

// updateFromPage() is virtual, so a kind that overrides it has its own page defaults in place
// before its stored values are read.
void TextBaseGauge::load()
{
    loadBase();
    updateFromPage();
    loadTextSettings();
}

// The background is not read here; the kinds that use one load it themselves.
void TextBaseGauge::loadTextSettings()
{
    loadValue(m_textColour);
    loadValue(m_direction);
    loadValue(m_justify);
    // Replaces the page's font whole. With an item, the font comes from fontOf() and no part of
    // the page's font is kept.
    if (item())
        m_font = fontOf(item());
}

// ---- the text base's own slots ----

bool TextBaseGauge::alarmFlash() const
{
    // A missing byte means no flashing; any non-zero value means flashing.
    return item() && item()->storedValueTP<std::uint8_t>(VID_FLASH_ALL).value_or(0) != 0;
}

kelm::GuardedPtr<Channel> TextBaseGauge::colourModeInput() const
{
    return referenceAt(ColourModeInputReference);
}

void TextBaseGauge::setAlarmFlash(bool flash)
{
    if (!item())
        return;
    // Only a stored value can make the call a no-op. Switching flashing off with nothing stored
    // still writes a 0.
    const std::optional<std::uint8_t> stored = item()->storedValueTP<std::uint8_t>(VID_FLASH_ALL);
    if (stored && (*stored != 0) == flash)
        return;
    setValueU8(VID_FLASH_ALL, flash ? 1 : 0);
}

void TextBaseGauge::setColourModeInput(const kelm::GuardedPtr<Channel>& channel)
{
    // The same channel may come as a unified channel or as its setup channel.
    const auto resolvedOf = [](const kelm::GuardedPtr<Channel>& c) -> const void* {
        // Compares the setup channel behind each pointer, or the channel itself when it resolves
        // to nothing. A dead pointer compares as null.
        Channel* live = c.get();
        if (live == nullptr)
            return nullptr;
        SetupChannel* resolved = live->resolved();
        return resolved != nullptr ? static_cast<const void*>(resolved) : static_cast<const void*>(live);
    };
    // The second test covers a reference whose channel no longer exists. Both sides then resolve
    // to null, yet a request for no channel must still go on and clear the reference.
    if (resolvedOf(channel) == resolvedOf(colourModeInput()) && hasColourModeReference() == (channel.get() != nullptr))
        return;
    setReferenceAt(ColourModeInputReference, channel);
}

// Takes the first numeric output in the setup's channel list. If the list is empty, no reference
// is made and the gauge stays without a colour input.
void TextBaseGauge::assignDefaultColourModeInput()
{
    if (model() == nullptr)
        return;
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> list =
        setup().channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::NumericOutput));
    if (!list || list->rowCount() == 0)
        return;
    const kelm::GuardedPtr<Channel> first = list->asKind(kelm::GuardedPtr<Channel>(list->channelAt(0)));
    if (first)
        setColourModeInput(first);
}

// ---- own operations ----

void TextBaseGauge::setTextColour(GaugeColour colour)
{
    setValue(m_textColour, colour);
}

void TextBaseGauge::setBackgroundColour(GaugeColour colour)
{
    setValue(m_background, colour);
}

// The scope has to be decided while m_font still holds the old value. An invalid font opens no
// scope. The layout comes last because it measures with the new font.
void TextBaseGauge::setFont(const kelm::GaugeFont& font)
{
    // A new size moves a left-anchored gauge: the move joins the font's step.
    const std::optional<kelm::SetupUndoScope> scope = editScope(font.isValid() && font != m_font);
    Gauge::setFont(m_font, font, item());
    updateLayout();
}

// Keeps the box where it is and moves the stored x instead. Centred at x = 100 with a width of 50,
// the left edge is 75; changing to right gives 100 - 25 + 50 = 125, and 125 - 50 is again 75. For
// a left-anchored gauge both offsets are 0 and x stays.
void TextBaseGauge::setJustify(kelm::GaugeJustify justify)
{
    if (m_justify.value == justify)
        return;
    const kelm::SetupUndoScope scope = propertyUndoScope();
    const int width = size().width;
    // Must be taken before m_justify changes, because justifyOffset() reads it.
    const int before = justifyOffset(width);
    m_justify.value = m_justify.adjusted(justify);
    // During an import x is left as it is, without this compensation.
    if (!setup().importInProgress())
        xField().assign(narrow16(storedPosition().x + before - justifyOffset(width)));
    applyPosition();
    saveValue(m_justify);
}

// A turned or stacked text has another extent, so the size and any move of the anchor share the
// direction's undo step.
void TextBaseGauge::setDirection(kelm::GaugeDirection direction)
{
    const std::optional<kelm::SetupUndoScope> scope = editScope(direction != m_direction.value);
    setValue(m_direction, direction);
    updateLayout();
}

// Green stands in while no alarm colour is stored. It is not written; validateAlarmColour() stores
// the page's warning colour once a mode needs one.
GaugeColour TextBaseGauge::alarmColour() const
{
    const GaugeColour fallback{0x00, 0xFF, 0x00, 0xFF};
    if (!item())
        return fallback;
    const std::optional<std::uint32_t> stored = item()->storedValueTP<std::uint32_t>(VID_WARNING_RGB);
    return stored ? unpackColour(*stored) : fallback;
}

void TextBaseGauge::setAlarmColour(GaugeColour colour)
{
    if (!item())
        return;
    const std::uint32_t packed = packColour(colour);
    // An absent value never equals the new one, so choosing the very green that alarmColour()
    // falls back to is still stored.
    if (item()->storedValueTP<std::uint32_t>(VID_WARNING_RGB) == packed)
        return;
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        item()->insertValueT(VID_WARNING_RGB, packed);
    }
    notifyChanged();
}

double TextBaseGauge::alarmLimit() const
{
    return item() ? item()->storedValueTP<double>(VID_LIMITER_START).value_or(0.0) : 0.0;
}

// Setting a limit also removes the colour input, in the same undo step. If the reference stayed,
// valueColourMode() would go on reporting the input's mode and ignore the limit.
void TextBaseGauge::setAlarmLimit(double limit)
{
    if (!item())
        return;
    const std::optional<double> stored = item()->storedValueTP<double>(VID_LIMITER_START);
    if (stored && *stored == limit)
        return;
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        item()->insertValueT(VID_LIMITER_START, limit);
        removeColourModeReference();
    }
    notifyChanged();
}

ColourMap TextBaseGauge::colourMap()
{
    return m_colourMap.value();
}

void TextBaseGauge::setColourMap(const ColourMap& map)
{
    writeColourMap(map);
}

// The preview value is kept in the gauge only. It is not written to the item and makes no undo
// step.
void TextBaseGauge::setColourPreview(double value)
{
    if (m_colourPreview == value)
        return;
    m_colourPreview = value;
    notifyChanged();
}

// ---- colour modes ----

bool TextBaseGauge::hasColourModeReference() const
{
    return item() && inputChain(ColourModeInputReference).firstItem();
}

// VID_BOOL means direct colour only together with a colour input, so the mode functions test the
// reference first.
bool TextBaseGauge::directFlag() const
{
    return item() && item()->storedValueTP<std::uint8_t>(VID_BOOL).value_or(0) != 0;
}

// The mode is worked out from what is stored. Without a reference it is Normal; with one, the flag
// separates Direct from Logic. On a display without direct colour a set flag still reads as Logic.
TextColourMode TextBaseGauge::textColourMode() const
{
    if (!hasColourModeReference())
        return TextColourMode::Normal;
    return supportsDirectColour() && directFlag() ? TextColourMode::Direct : TextColourMode::Logic;
}

// The reference takes precedence: a stored limit counts only when there is no colour input.
ValueColourMode TextBaseGauge::valueColourMode() const
{
    if (!hasColourModeReference())
        return item() && item()->hasValue(VID_LIMITER_START) ? ValueColourMode::Limit : ValueColourMode::Normal;
    return supportsDirectColour() && directFlag() ? ValueColourMode::Direct : ValueColourMode::Logic;
}

// Does nothing when no reference is stored, so the mode setters can call it whatever the old mode
// was.
void TextBaseGauge::removeColourModeReference()
{
    InputModifierChain chain = inputChain(ColourModeInputReference);
    if (!item() || !chain.firstItem())
        return;
    // The chain's modifiers (the colour map among them) go with the reference.
    chain.clear();
    chain.setSource(kelm::RCPtr<SetupItem>());
}

// Keeps an input that is already there, so going from Logic to Direct or back does not lose the
// chosen channel.
void TextBaseGauge::ensureColourModeInput()
{
    if (!hasColourModeReference())
        assignDefaultColourModeInput();
}

// Gives the caller an undo scope to hold until it returns, or none when nothing would change or
// there is no item. The comparison has to be made by the caller before it changes the value.
std::optional<kelm::SetupUndoScope> TextBaseGauge::editScope(bool changes) const
{
    if (!changes || !item())
        return std::nullopt;
    return propertyUndoScope();
}

void TextBaseGauge::resetColourMap()
{
    writeColourMap(plainColourMap());
}

// Saves the flag byte, lets the map write, then restores the byte, all in one undo step. If the
// byte was 1 and the map made it 0, 1 is written back; if there was none, the one the map added is
// deleted.
void TextBaseGauge::writeColourMap(const ColourMap& map)
{
    if (!m_colourMap.isAttached() || !item())
        return;
    // The map records in VID_BOOL whether one is used; for the text kinds that byte is the
    // direct flag (and the text message gauge's "Urgent Only"), which a map edit must not
    // change.
    const kelm::SetupUndoScope scope = propertyUndoScope();
    const std::optional<std::uint8_t> flag = item()->storedValueTP<std::uint8_t>(VID_BOOL);
    m_colourMap.setValue(map);
    const std::optional<std::uint8_t> after = item()->storedValueTP<std::uint8_t>(VID_BOOL);
    // Compares the optionals, so "absent before and after" also counts as unchanged and causes no
    // extra write.
    if (after == flag)
        return;
    if (flag)
        item()->insertValueT(VID_BOOL, *flag);
    else
        item()->deleteValue(VID_BOOL);
}

void TextBaseGauge::enableDirectColour()
{
    // Refuses before anything is written. The exception leaves through the mode setter, whose
    // ModeChangeScope then closes without letting a second exception out.
    if (!supportsDirectColour())
        throw kelm::PropertyError(kelm::translate(L"Direct colour mode not supported by the display"));
    if (!item())
        return;
    item()->insertValueT(VID_BOOL, std::uint8_t{1});
    ensureColourModeInput();
}

// Rewrites the stored values from which textColourMode() reads the mode. The undo scope closes
// first, then the change is reported, and the update scope ends last, so listeners see the
// finished mode.
void TextBaseGauge::setTextColourMode(TextColourMode mode)
{
    if (mode == textColourMode() || !item())
        return;
    // The colour map's own change signal and the report below join in one report.
    ModeChangeScope update(*this);
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        switch (mode) {
        case TextColourMode::Normal:
            removeColourModeReference();
            resetColourMap();
            break;
        case TextColourMode::Logic:
            // With a reference present, the flag alone decides between Logic and Direct. A 1 left
            // over from Direct would keep the gauge in that mode.
            item()->insertValueT(VID_BOOL, std::uint8_t{0});
            ensureColourModeInput();
            resetColourMap();
            break;
        // The colour map is not reset here, because it is what turns the input's value into the
        // text colour in this mode.
        case TextColourMode::Direct:
            enableDirectColour();
            break;
        default:
            resetColourMap();
            break;
        }
        // Runs after the switch since it looks at the new mode to decide whether an alarm colour
        // is needed.
        validateAlarmColour(false);
    }
    finishColourModeChange();
}

// The counterpart of setTextColourMode() for gauges that also know a limit. Limit and Logic each
// remove what the other one stores, because the mode is read back from what is present.
void TextBaseGauge::setValueColourMode(ValueColourMode mode)
{
    if (mode == valueColourMode() || !item())
        return;
    // The colour map's own change signal and the report below join in one report.
    ModeChangeScope update(*this);
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        switch (mode) {
        case ValueColourMode::Normal:
            item()->deleteValue(VID_LIMITER_START);
            removeColourModeReference();
            resetColourMap();
            break;
        case ValueColourMode::Limit:
            // A limit of 0 is stored at once: its mere presence is what makes valueColourMode()
            // answer Limit.
            item()->insertValueT(VID_LIMITER_START, 0.0);
            item()->insertValueT(VID_BOOL, std::uint8_t{0});
            removeColourModeReference();
            resetColourMap();
            break;
        case ValueColourMode::Logic:
            item()->insertValueT(VID_BOOL, std::uint8_t{0});
            // The limit would come back into force as soon as the colour input was removed, so it
            // goes with the change to Logic.
            item()->deleteValue(VID_LIMITER_START);
            ensureColourModeInput();
            resetColourMap();
            break;
        case ValueColourMode::Direct:
            enableDirectColour();
            break;
        default:
            resetColourMap();
            break;
        }
        validateAlarmColour(false);
    }
    finishColourModeChange();
}

void TextBaseGauge::finishColourModeChange()
{
    notifyChanged();
    // The rows of the new mode replace those of the old one.
    if (model() != nullptr)
        model()->queueRefresh(*this, GaugeModel::RebuildProperties);
}

// Stores the page's warning colour when the current mode uses an alarm colour and none is stored.
// An existing colour is left alone, so the user's choice survives a change of mode and back.
void TextBaseGauge::validateAlarmColour(bool repair)
{
    if (!item() || model() == nullptr || item()->hasValue(VID_WARNING_RGB))
        return;
    const ValueColourMode mode = valueColourMode();
    const bool usesAlarm = mode == ValueColourMode::Limit || mode == ValueColourMode::Logic ||
                           textColourMode() == TextColourMode::Logic;
    if (!usesAlarm)
        return;
    const std::uint32_t warning = packColour(pageDefaults().warning);
    // The repair route is taken from the constructor; a change of mode uses an undo edit with its
    // own name instead.
    if (repair) {
        repairValue([warning](SetupItem& target) { target.insertValueT(VID_WARNING_RGB, warning); });
        return;
    }
    const kelm::SetupUndoScope scope =
        kelm::SetupUndoScope::beginEdit(setup(), kelm::translate(L"Validate alarm colour"));
    item()->insertValueT(VID_WARNING_RGB, warning);
}

// The colour the map gives for the preview value, which stands in for a live reading of the input.
GaugeColour TextBaseGauge::directColour()
{
    return colourOf(gaugeColourForValue(m_colourMap.value(), m_colourPreview));
}

// Only Direct changes the colour drawn in the editor. Logic shows the ordinary text colour, as no
// alarm state is evaluated here.
GaugeColour TextBaseGauge::drawColour()
{
    return textColourMode() == TextColourMode::Direct ? directColour() : m_textColour.value;
}

// ---- property builders ----

namespace {

// Unchecked casts for the accessors below. Each accessor is created by the gauge whose class it
// names, which is what makes the cast valid.
template <class G>
G& as(Gauge& g)
{
    return static_cast<G&>(g);
}

template <class G>
const G& as(const Gauge& g)
{
    return static_cast<const G&>(g);
}

using Base = TextBaseGauge;
using ChannelPtr = kelm::GuardedPtr<Channel>;

InputChannelPolicy numericChannels(SetupModel& setup)
{
    InputChannelPolicy channels;
    // The policy keeps a plain pointer, so the setup has to outlive the property that holds this
    // policy.
    channels.setup = &setup;
    channels.filter = ChannelFilterFlag::NumericOutput;
    return channels;
}

} // namespace

// The pattern for the builders that follow: the accessor holds the gauge, the reading function
// asks its getter, and the writing one calls its setter, so an edit in the list gets the same
// layout update and change check as a call from code.
void TextBaseGauge::addTextColourProperty(kelm::Properties& properties)
{
    properties.addProperty(GaugeFunctionAccessor<GaugeColour>(
                               this, [](const Gauge& g) { return as<Base>(g).textColour(); },
                               [](Gauge& g, const GaugeColour& v) { as<Base>(g).setTextColour(v); }),
                           kelm::UndoPropertyPolicy<kelm::ColourPropertyPolicy>(), gaugeTextColourDescriptor());
}

void TextBaseGauge::addBackgroundColourProperty(kelm::Properties& properties)
{
    properties.addProperty(GaugeFunctionAccessor<GaugeColour>(
                               this, [](const Gauge& g) { return as<Base>(g).backgroundColour(); },
                               [](Gauge& g, const GaugeColour& v) { as<Base>(g).setBackgroundColour(v); }),
                           kelm::UndoPropertyPolicy<kelm::ColourPropertyPolicy>(), gaugeBackgroundColourDescriptor());
}

void TextBaseGauge::addFontProperty(kelm::Properties& properties)
{
    properties.addProperty(GaugeFunctionAccessor<kelm::GaugeFont>(
                               this, [](const Gauge& g) { return as<Base>(g).font(); },
                               [](Gauge& g, const kelm::GaugeFont& v) { as<Base>(g).setFont(v); }),
                           kelm::UndoPropertyPolicy<GaugeFontPropertyPolicy>(gaugeFontPolicy(setup())), gaugeFontDescriptor());
}

void TextBaseGauge::addJustifyProperty(kelm::Properties& properties)
{
    properties.addProperty(GaugeFunctionAccessor<kelm::GaugeJustify>(
                               this, [](const Gauge& g) { return as<Base>(g).justify(); },
                               [](Gauge& g, const kelm::GaugeJustify& v) { as<Base>(g).setJustify(v); }),
                           kelm::UndoPropertyPolicy<kelm::EnumPolicy<kelm::GaugeJustify>>(), gaugeTextJustifyDescriptor());
}

void TextBaseGauge::addDirectionProperty(kelm::Properties& properties)
{
    properties.addProperty(GaugeFunctionAccessor<kelm::GaugeDirection>(
                               this, [](const Gauge& g) { return as<Base>(g).direction(); },
                               [](Gauge& g, const kelm::GaugeDirection& v) { as<Base>(g).setDirection(v); }),
                           kelm::UndoPropertyPolicy<kelm::EnumPolicy<kelm::GaugeDirection>>(),
                           gaugeTextDirectionDescriptor());
}

// The same reference as in addDirectColourProperties(), shown under another descriptor because it
// switches the alarm here and drives the colour there.
void TextBaseGauge::addColourModeInputProperty(kelm::Properties& properties)
{
    properties.addProperty(GaugeFunctionAccessor<ChannelPtr>(
                               this, [](const Gauge& g) { return as<Base>(g).colourModeInput(); },
                               [](Gauge& g, const ChannelPtr& v) { as<Base>(g).setColourModeInput(v); }),
                           kelm::UndoPropertyPolicy<InputChannelPolicy>(numericChannels(setup())),
                           gaugeColourModeInputDescriptor());
}

void TextBaseGauge::addAlarmColourProperties(kelm::Properties& properties)
{
    properties.addProperty(GaugeFunctionAccessor<GaugeColour>(
                               this, [](const Gauge& g) { return as<Base>(g).alarmColour(); },
                               [](Gauge& g, const GaugeColour& v) { as<Base>(g).setAlarmColour(v); }),
                           kelm::UndoPropertyPolicy<kelm::ColourPropertyPolicy>(), gaugeAlarmColourDescriptor());
    properties.addProperty(GaugeFunctionAccessor<bool>(
                               this, [](const Gauge& g) { return as<Base>(g).alarmFlash(); },
                               [](Gauge& g, const bool& v) { as<Base>(g).setAlarmFlash(v); }),
                           kelm::UndoPropertyPolicy<kelm::BoolPropertyPolicy>(), gaugeAlarmFlashDescriptor());
}

void TextBaseGauge::addDirectColourProperties(kelm::Properties& properties)
{
    properties.addProperty(GaugeFunctionAccessor<ChannelPtr>(
                               this, [](const Gauge& g) { return as<Base>(g).colourModeInput(); },
                               [](Gauge& g, const ChannelPtr& v) { as<Base>(g).setColourModeInput(v); }),
                           kelm::UndoPropertyPolicy<InputChannelPolicy>(numericChannels(setup())),
                           gaugeColourDriveInputDescriptor());
    // colourMap() is not const, while the accessor reads through a const gauge. The cast is valid
    // because the accessor is made from a non-const this.
    GaugeFunctionAccessor<ColourMap> map(
        this, [](const Gauge& g) { return const_cast<Base&>(as<Base>(g)).colourMap(); },
        [](Gauge& g, const ColourMap& v) { as<Base>(g).setColourMap(v); });
    kelm::UndoPropertyPolicy<ColourMapPropertyPolicy> mapPolicy;
    // This property is created directly and put in through add(), so its policy is given the
    // list's editor style and undo target here.
    mapPolicy.editorStyle = properties.editorStyle();
    mapPolicy.setUndoTarget(properties.undoTarget());
    properties.add(kelm::makeRC<ColourMapProperty<decltype(map)>>(map, gaugeColourDriveColourMapDescriptor(), mapPolicy),
                   gaugeColourDriveColourMapDescriptor());
    // No undo policy, since the preview value is not part of the setup.
    kelm::RealPropertyPolicy preview;
    preview.allowEmpty = true;
    properties.addProperty(GaugeFunctionAccessor<double>(
                               this, [](const Gauge& g) { return as<Base>(g).colourPreview(); },
                               [](Gauge& g, const double& v) { as<Base>(g).setColourPreview(v); }),
                           preview, gaugeColourPreviewDescriptor());
}

// Adds the mode row and then the rows that fit the current mode. They are out of date as soon as
// the mode changes, and finishColourModeChange() queues the rebuild.
void TextBaseGauge::addTextColourModeProperties(kelm::Properties& properties)
{
    properties.addProperty(GaugeFunctionAccessor<TextColourMode>(
                               this, [](const Gauge& g) { return as<Base>(g).textColourMode(); },
                               [](Gauge& g, const TextColourMode& v) { as<Base>(g).setTextColourMode(v); }),
                           undoablePolicy(textColourModeChoices(supportsDirectColour())),
                           gaugeColourModeDescriptor());
    switch (textColourMode()) {
    case TextColourMode::Logic:
        addColourModeInputProperty(properties);
        addAlarmColourProperties(properties);
        break;
    case TextColourMode::Direct:
        addDirectColourProperties(properties);
        break;
    default:
        break;
    }
}

// As for the text modes, with the limit as a further case. Limit and Logic share the alarm rows,
// because both switch to the alarm colour.
void TextBaseGauge::addValueColourModeProperties(kelm::Properties& properties)
{
    properties.addProperty(GaugeFunctionAccessor<ValueColourMode>(
                               this, [](const Gauge& g) { return as<Base>(g).valueColourMode(); },
                               [](Gauge& g, const ValueColourMode& v) { as<Base>(g).setValueColourMode(v); }),
                           undoablePolicy(valueColourModeChoices(supportsDirectColour())),
                           gaugeColourModeDescriptor());
    switch (valueColourMode()) {
    case ValueColourMode::Limit:
        properties.addProperty(GaugeFunctionAccessor<double>(
                                   this, [](const Gauge& g) { return as<Base>(g).alarmLimit(); },
                                   [](Gauge& g, const double& v) { as<Base>(g).setAlarmLimit(v); }),
                               kelm::UndoPropertyPolicy<kelm::RealPropertyPolicy>(), gaugeAlarmLimitDescriptor());
        addAlarmColourProperties(properties);
        break;
    case ValueColourMode::Logic:
        addColourModeInputProperty(properties);
        addAlarmColourProperties(properties);
        break;
    case ValueColourMode::Direct:
        addDirectColourProperties(properties);
        break;
    default:
        break;
    }
}

// ---- what the kinds share ----

namespace {

constexpr GaugeColour KindTextColour{0x00, 0x66, 0x80, 0xFF};
// The background the creation defaults give a new text message gauge.
constexpr GaugeColour MessageBackground{0xEE, 0xEE, 0xEE, 0xFF};

InputChannelPolicy textChannels(SetupModel& setup)
{
    InputChannelPolicy channels;
    channels.setup = &setup;
    channels.filter = ChannelFilterFlag::TextOutput;
    return channels;
}

// The page's font at a share of the rectangle's height.
kelm::GaugeFont pageFontAt(const GaugePageDefaults& defaults, const GaugeRect& rectangle, double share)
{
    kelm::GaugeFont font = defaults.font;
    // Cuts the fraction off: a height of 33 at a share of 0.8 is 26.4 and gives size 26.
    font.size = static_cast<std::uint16_t>(std::trunc(rectangle.size.height * share));
    return font;
}

std::shared_ptr<PropInfo> kindDescriptor(const PropertyCategoryInfo& category, const char* id)
{
    return makePropInfo(category, kelm::findHelpEntry(id), 0);
}

} // namespace

// The reverse of justifyOffset(): finds the stored x that puts the left edge on the corner. For a
// corner at 100 and a centred width of 50 it is 125. The size must be final by then, so callers do
// the layout first.
void TextBaseGauge::placeBoxAt(GaugePoint corner)
{
    setPosition({corner.x - justifyOffset(size().width), corner.y});
    applyPosition();
}

void TextBaseGauge::addTextInputProperty(kelm::Properties& properties)
{
    properties.addProperty(GaugeFunctionAccessor<ChannelPtr>(this, [](const Gauge& g) { return g.input(); },
                                                             [](Gauge& g, const ChannelPtr& v) { g.setInput(v); }),
                           kelm::UndoPropertyPolicy<InputChannelPolicy>(textChannels(setup())), gaugeInputDescriptor());
}


// ---- TextGauge ----

TextGauge::TextGauge(GaugeModel* model, const ItemPtr& item) : TextBaseGauge(model, item, TypeCode)
{
    // The stored x is the left edge for this kind. The justification then decides which way the
    // box grows when the caption or font changes.
    setLeftAnchored(true);
}

kelm::String TextGauge::classId() const
{
    return kelm::String(L"gaugeClass/Text");
}

kelm::String TextGauge::icon(const kelm::String& suffix) const
{
    return kelm::String(L"gauge-text") + suffix + kelm::String(L".png");
}

kelm::String TextGauge::svgIcon() const
{
    return kelm::String(L"gauge-text.svg");
}

GaugeSize TextGauge::defaultSize() const
{
    return {30, 30};
}

kelm::String TextGauge::description() const
{
    return text();
}

// Has no size rows: the size follows from the caption, font and direction.
void TextGauge::defineProperties(kelm::Properties& properties)
{
    defineNameProperties(properties);
    using S = kelm::String;
    properties.addProperty(GaugeFunctionAccessor<S>(this, [](const Gauge& g) { return as<TextGauge>(g).text(); },
                                                    [](Gauge& g, const S& v) { as<TextGauge>(g).setCaption(v); }),
                           kelm::UndoPropertyPolicy<kelm::StringPropertyPolicy>(), gaugeCaptionDescriptor());
    definePositionProperties(properties);
    defineVisibilityProperties(properties);
    addTextColourProperty(properties);
    addFontProperty(properties);
    addDirectionProperty(properties);
    addJustifyProperty(properties);
    addTextColourModeProperties(properties);
}

void TextGauge::setCaption(const kelm::String& caption)
{
    // The caption, the move of its anchor and the automatic name that follows are one step.
    const std::optional<kelm::SetupUndoScope> scope = editScope(caption != text());
    // The stored caption and the measured text are set together. Layout and name are brought up to
    // date even when the caption is the same.
    if (caption != text()) {
        setTextValue(caption);
        m_caption.value = caption;
        saveValue(m_caption);
    }
    updateLayout();
    updateName();
}

// Caption and font change the width, and with it the stored x of a left-anchored gauge. Placing
// the box comes last, so its corner ends on the requested position whatever the layout moved.
void TextGauge::initDefaults(const GaugeRect& rectangle)
{
    setCaption(kelm::translate(L"Ab"));
    setFont(pageFontAt(pageDefaults(), rectangle, 0.8));
    updateLayout();
    setTextColour(KindTextColour);
    placeBoxAt(rectangle.position);
}

void TextGauge::add(const GaugeRect& rectangle)
{
    TextBaseGauge::add(rectangle);
    // At this point the text is the gauge's name, set by updateFromPage(), so that becomes the
    // first caption until another is set.
    m_caption.value = text();
    if (item()) {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        item()->setStringIfChanged(VID_VARSTR, m_caption.value);
    }
}

void TextGauge::load()
{
    TextBaseGauge::load();
    loadValue(m_caption);
    // The base has put the gauge's name in as text. The stored caption must replace it before the
    // layout measures.
    setTextValue(m_caption.value);
    updateLayout();
}

// ---- TextInputGauge ----

TextInputGauge::TextInputGauge(GaugeModel* model, const ItemPtr& item) : TextBaseGauge(model, item, TypeCode) {}

kelm::String TextInputGauge::classId() const
{
    return kelm::String(L"gaugeClass/ValueText");
}

kelm::String TextInputGauge::icon(const kelm::String& suffix) const
{
    return kelm::String(L"gauge-text-input") + suffix + kelm::String(L".png");
}

kelm::String TextInputGauge::svgIcon() const
{
    return kelm::String(L"gauge-text-input.svg");
}

GaugeSize TextInputGauge::defaultSize() const
{
    return {100, 20};
}

kelm::String TextInputGauge::description() const
{
    return inputDescription();
}

void TextInputGauge::defineProperties(kelm::Properties& properties)
{
    defineNameProperties(properties);
    addTextInputProperty(properties);
    definePositionProperties(properties);
    defineVisibilityProperties(properties);
    addTextColourProperty(properties);
    // The row appears only on displays that need the colour, but add() stores the background and
    // load() reads it in either case.
    if (displayDefinition().requiresBackgroundColour)
        addBackgroundColourProperty(properties);
    addFontProperty(properties);
    addJustifyProperty(properties);
    addTextColourModeProperties(properties);
}

void TextInputGauge::initDefaults(const GaugeRect& rectangle)
{
    // A sample word to measure, so the new gauge has a visible size; refreshText() replaces it
    // once it runs again.
    setTextValue(kelm::translate(L"Input"));
    setFont(pageFontAt(pageDefaults(), rectangle, 0.5));
    updateLayout();
    setTextColour(KindTextColour);
    placeBoxAt(rectangle.position);
}

// The text comes from the channel, which may have changed since it was last fetched. It is fetched
// again here and the box fitted to it.
void TextInputGauge::checkSetup(SetupCheckModel& checks)
{
    TextBaseGauge::checkSetup(checks);
    checkMissingInput(checks);
    refreshText();
    updateLayout();
}

void TextInputGauge::add(const GaugeRect& rectangle)
{
    TextBaseGauge::add(rectangle);
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        storeValue(m_direction, m_direction.value);
        storeValue(m_background, m_background.value);
        storeValue(m_justify, m_justify.value);
    }
    // Comes after the base's add(), which set the text to the gauge's name.
    refreshText();
}

void TextInputGauge::load()
{
    TextBaseGauge::load();
    loadValue(m_direction);
    loadValue(m_background);
    loadValue(m_justify);
    refreshText();
}

// The order matters: the new input decides the text, and the text decides the size. The report at
// the end is needed because updateLayout() is silent when the size happens to stay the same.
void TextInputGauge::setInput(const kelm::GuardedPtr<Channel>& channel)
{
    Gauge::setInput(channel);
    refreshText();
    updateLayout();
    notifyChanged();
}

// Without a model or an item the previous text is kept.
void TextInputGauge::refreshText()
{
    if (model() != nullptr && item())
        setTextValue(setup().sourceText(item()));
}

// ---- TextMsgGauge ----

TextMsgGauge::TextMsgGauge(GaugeModel* model, const ItemPtr& item) : TextBaseGauge(model, item, TypeCode)
{
    // Its size is set in the editor, not by a text: stored like the other sized kinds.
    setStoresSize(true);
}

kelm::String TextMsgGauge::classId() const
{
    return kelm::String(L"gaugeClass/TextMessage");
}

kelm::String TextMsgGauge::icon(const kelm::String& suffix) const
{
    return kelm::String(L"gauge-text-msg") + suffix + kelm::String(L".png");
}

kelm::String TextMsgGauge::svgIcon() const
{
    return kelm::String(L"gauge-text-msg.svg");
}

GaugeSize TextMsgGauge::defaultSize() const
{
    return {150, 80};
}

kelm::String TextMsgGauge::description() const
{
    return inputDescription();
}

// Ignores the width passed in and uses the gauge's own, since the box is sized by the user and not
// by a measured text.
int TextMsgGauge::justifyOffset(int /*width*/) const
{
    return TextBaseGauge::justifyOffset(size().width);
}

// Deliberately empty. The base's setters call it after a change, and its usual work would shrink
// the box to the extent of the text.
void TextMsgGauge::updateLayout() {}

void TextMsgGauge::defineProperties(kelm::Properties& properties)
{
    defineNameProperties(properties);
    addTextInputProperty(properties);
    defineSizeProperties(properties);
    defineVisibilityProperties(properties);
    addBackgroundColourProperty(properties);
    addVidPropertyColour(properties, borderColourSetting, gaugeBorderColourDescriptor());
    // The accessors outlive this function, so their inner functions copy the index. The references
    // captured by slotRows itself are used only during this call.
    const auto slotRows = [&](int index, const std::shared_ptr<PropInfo>& fontRow, const std::shared_ptr<PropInfo>& colourRow) {
        properties.addProperty(
            GaugeFunctionAccessor<kelm::GaugeFont>(
                this, [index](const Gauge& g) { return as<TextMsgGauge>(g).slot(index).font; },
                [index](Gauge& g, const kelm::GaugeFont& v) { as<TextMsgGauge>(g).setSlotFont(index, v); }),
            kelm::UndoPropertyPolicy<GaugeFontPropertyPolicy>(gaugeFontPolicy(setup())), fontRow);
        properties.addProperty(
            GaugeFunctionAccessor<GaugeColour>(
                this, [index](const Gauge& g) { return as<TextMsgGauge>(g).slot(index).colour; },
                [index](Gauge& g, const GaugeColour& v) { as<TextMsgGauge>(g).setSlotColour(index, v); }),
            kelm::UndoPropertyPolicy<kelm::ColourPropertyPolicy>(), colourRow);
    };
    // The descriptors are function statics, made on the first call and shared by all gauges of
    // this kind.
    static const std::shared_ptr<PropInfo> normalFont =
        kindDescriptor(normalFontCategory(), "gauge/TextMessage/normalFont");
    static const std::shared_ptr<PropInfo> normalColour =
        kindDescriptor(normalFontCategory(), "gauge/TextMessage/normalTextColour");
    static const std::shared_ptr<PropInfo> boldFont = kindDescriptor(boldFontCategory(), "gauge/TextMessage/boldFont");
    static const std::shared_ptr<PropInfo> boldColour =
        kindDescriptor(boldFontCategory(), "gauge/TextMessage/boldTextColour");
    static const std::shared_ptr<PropInfo> urgent = kindDescriptor(appearanceCategory(), "gauge/TextMessage/urgentOnly");
    static const std::shared_ptr<PropInfo> bold = kindDescriptor(appearanceCategory(), "gauge/TextMessage/newestInBold");
    static const std::shared_ptr<PropInfo> top = kindDescriptor(appearanceCategory(), "gauge/TextMessage/newestOnTop");
    slotRows(0, normalFont, normalColour);
    slotRows(1, boldFont, boldColour);
    addVidProperty(properties, urgentOnlySetting, kelm::BoolPropertyPolicy(), urgent);
    addVidProperty(properties, newestInBoldSetting, kelm::BoolPropertyPolicy(), bold);
    addVidProperty(properties, newestOnTopSetting, kelm::BoolPropertyPolicy(), top);
    addJustifyProperty(properties);
    addTextColourModeProperties(properties);
}

// Each slot pairs with the child item at the same index, 0 for normal and 1 for bold. An index out
// of range is ignored, and without a child only the field changes.
void TextMsgGauge::setSlotFont(int index, const kelm::GaugeFont& font)
{
    if (index < 0 || index >= SlotCount)
        return;
    FontSlot& slot = m_slots[static_cast<std::size_t>(index)];
    if (slot.font == font)
        return;
    slot.font = font;
    if (const ItemPtr child = childItemAt(index))
        toItem(font, *child);
    updateLayout();
    notifyChanged();
}

void TextMsgGauge::setSlotColour(int index, GaugeColour colour)
{
    if (index < 0 || index >= SlotCount)
        return;
    FontSlot& slot = m_slots[static_cast<std::size_t>(index)];
    if (slot.colour == colour)
        return;
    slot.colour = colour;
    if (const ItemPtr child = childItemAt(index))
        child->insertValueT(VID_TEXT_RGB, packColour(colour));
    notifyChanged();
}

void TextMsgGauge::initDefaults(const GaugeRect& rectangle)
{
    // From here on draw() shows one short sample instead of the two messages. The flag is not
    // written to the item.
    m_sampleMode = true;
    const kelm::GaugeFont font = pageFontAt(pageDefaults(), rectangle, 0.4);
    setBackgroundColour(MessageBackground);
    setSlotFont(0, font);
    setSlotColour(0, KindTextColour);
    setSlotFont(1, font);
    setSlotColour(1, KindTextColour);
    updateLayout();
    placeBoxAt(rectangle.position);
}

void TextMsgGauge::draw(GaugeRenderer& renderer)
{
    const GaugeSize s = size();
    renderer.setFillColour(backgroundColour());
    renderer.setLineColour(borderColour(), 2.0);
    renderer.drawFramedRectangle(wxRect(0, 0, s.width, s.height));
    // Selects a slot's font and colour and tells whether it can be used. A slot with an invalid
    // font leaves its line out.
    const auto useSlot = [&](int index) {
        const FontSlot& chosen = slot(index);
        if (!chosen.font.isValid())
            return false;
        renderer.setFont(chosen.font, chosen.colour);
        return true;
    };
    if (m_sampleMode) {
        if (useSlot(0))
            renderer.drawText(kelm::translate(L"SMS"), {1, 1});
        return;
    }
    const kelm::String previous = kelm::translate(L"Previous Message");
    const kelm::String latest = kelm::translate(L"Latest Message");
    const bool onTop = newestOnTop();
    const kelm::String& first = onTop ? latest : previous;
    const kelm::String& second = onTop ? previous : latest;
    // The bold slot goes with the latest message wherever it stands. With newest in bold and not
    // on top, the first line is the previous message in slot 0 and the second the latest in slot
    // 1.
    const int firstSlot = newestInBold() && onTop ? 1 : 0;
    const int secondSlot = newestInBold() && !onTop ? 1 : 0;
    int y = 1;
    if (useSlot(firstSlot)) {
        renderer.drawText(first, {1, 1});
        // Measured with the first line's font, so lines of different size do not overlap: a height
        // of 20 puts the second at y = 21. If the first line is left out, the second takes its
        // place at y = 1.
        y = renderer.textHeight() + 1;
    }
    if (useSlot(secondSlot))
        renderer.drawText(second, {1, y});
}

void TextMsgGauge::checkSetup(SetupCheckModel& checks)
{
    TextBaseGauge::checkSetup(checks);
    checkMissingInput(checks);
}

// Resets both slots too. The base's load() reaches this override through the virtual call, before
// the child items are read.
void TextMsgGauge::updateFromPage()
{
    TextBaseGauge::updateFromPage();
    const GaugePageDefaults& defaults = pageDefaults();
    borderColourSetting.value = borderColourSetting.defaultValue = defaults.line;
    for (FontSlot& slot : m_slots) {
        slot.font = defaults.font;
        slot.colour = defaults.text;
    }
}

// Does not use the base's add(), because this kind stores its size and keeps its fonts and text
// colours in child items, one for each slot.
void TextMsgGauge::add(const GaugeRect& rectangle)
{
    addBase();
    updateFromPage();
    place(rectangle);
    applySize();
    if (!item())
        return;
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        // Colours the creation defaults set next are stored in their place now, not twice.
        const bool creating = model() != nullptr && model()->creationDefaultsFollow();
        if (creating) {
            for (FontSlot& slot : m_slots)
                slot.colour = KindTextColour;
        }
        item()->insertValueT(VID_POSX, narrow16(storedPosition().x));
        item()->insertValueT(VID_POSY, narrow16(storedPosition().y));
        storeValue(borderColourSetting, borderColourSetting.value);
        storeValue(m_background, creating ? MessageBackground : m_background.value);
        storeValue(m_justify, m_justify.value);
        storeValue(urgentOnlySetting, urgentOnlySetting.value);
        storeValue(newestOnTopSetting, newestOnTopSetting.value);
        storeValue(newestInBoldSetting, newestInBoldSetting.value);
        // Adds only the groups that are missing, so an item that already has them keeps them. This
        // must come before the loop, which skips a slot without a child.
        while (item()->childCount(TID_GROUP) < SlotCount)
            item()->insertChild(TID_GROUP, -1);
        for (int index = 0; index < SlotCount; ++index) {
            const ItemPtr child = childItemAt(index);
            if (!child)
                continue;
            const FontSlot& s = m_slots[static_cast<std::size_t>(index)];
            toItem(s.font, *child);
            child->insertValueT(VID_TEXT_RGB, packColour(s.colour));
            child->insertValueT(VID_ANTI_ALIASED_FONT, std::uint8_t{s.antiAliased ? std::uint8_t{1} : std::uint8_t{0}});
        }
    }
    // Looks for the channel by this fixed name among the text outputs. The call runs after the
    // scope above has closed, with all of the gauge's settings already stored.
    setInput(setup().findChannelByName(kelm::String(L"TEXT MESSAGE SOURCE"), ChannelFilterFlag::TextOutput));
}

void TextMsgGauge::load()
{
    TextBaseGauge::load();
    loadValue(borderColourSetting);
    loadValue(m_background);
    loadValue(m_justify);
    loadValue(urgentOnlySetting);
    loadValue(newestOnTopSetting);
    loadValue(newestInBoldSetting);
    for (int index = 0; index < SlotCount; ++index) {
        const ItemPtr child = childItemAt(index);
        // A slot without a child keeps the page's font and colour set by updateFromPage().
        if (!child)
            continue;
        FontSlot& slot = m_slots[static_cast<std::size_t>(index)];
        slot.font = fontOf(child);
        // The font is replaced in any case, the colour only if one is stored.
        if (const std::optional<std::uint32_t> colour = child->storedValueTP<std::uint32_t>(VID_TEXT_RGB))
            slot.colour = unpackColour(*colour);
        slot.antiAliased = child->storedValueTP<std::uint8_t>(VID_ANTI_ALIASED_FONT).value_or(0) != 0;
    }
}

// The sample texts do not depend on the input, so there is no text to fetch; the report lets the
// views pick up the new input.
void TextMsgGauge::setInput(const kelm::GuardedPtr<Channel>& channel)
{
    Gauge::setInput(channel);
    updateLayout();
    notifyChanged();
}

// ---- TextHistoryGauge ----

TextHistoryGauge::TextHistoryGauge(GaugeModel* model, const ItemPtr& item) : TextBaseGauge(model, item, TypeCode) {}

kelm::String TextHistoryGauge::classId() const
{
    return kelm::String(L"gaugeClass/TextHistory");
}

kelm::String TextHistoryGauge::icon(const kelm::String& suffix) const
{
    return kelm::String(L"gauge-text-history") + suffix + kelm::String(L".png");
}

kelm::String TextHistoryGauge::svgIcon() const
{
    return kelm::String(L"gauge-text-history.svg");
}

GaugeSize TextHistoryGauge::defaultSize() const
{
    return {100, 50};
}

kelm::String TextHistoryGauge::description() const
{
    return inputDescription();
}

// Offers no colour mode rows, and accordingly draw() uses the plain text colour.
void TextHistoryGauge::defineProperties(kelm::Properties& properties)
{
    defineNameProperties(properties);
    addTextInputProperty(properties);
    definePositionProperties(properties);
    defineVisibilityProperties(properties);
    addTextColourProperty(properties);
    addFontProperty(properties);
    addJustifyProperty(properties);
    kelm::UnsignedIntPolicy<std::uint16_t> count;
    count.base = 10;
    properties.addProperty(
        GaugeFunctionAccessor<std::uint16_t>(
            this, [](const Gauge& g) { return as<TextHistoryGauge>(g).lineCount(); },
            [](Gauge& g, const std::uint16_t& v) { as<TextHistoryGauge>(g).setLineCount(v); }),
        kelm::UndoPropertyPolicy<kelm::UnsignedIntPolicy<std::uint16_t>>(count), gaugeTextHistoryLineCountDescriptor());
}

void TextHistoryGauge::initDefaults(const GaugeRect& rectangle)
{
    setTextValue(kelm::translate(L"History"));
    // Written, unlike the constructor's 2: a new gauge reopens with its three lines.
    setLineCount(3);
    // Each line gets a fifth of the height: the default height of 50 gives size 10.
    setFont(pageFontAt(pageDefaults(), rectangle, 0.2));
    updateLayout();
    setTextColour(KindTextColour);
    placeBoxAt(rectangle.position);
}

void TextHistoryGauge::draw(GaugeRenderer& renderer)
{
    if (!font().isValid())
        return;
    renderer.setFont(font(), textColour());
    const int lineHeight = renderer.textHeight();
    // The editor has no history to show, so the same text is repeated: three lines at a height of
    // 12 go to y = 0, 12 and 24.
    for (int i = 0; i < lineCount(); ++i)
        renderer.drawText(text(), {0, i * lineHeight});
}

// Measures one line and multiplies by the line count. Without usable metrics the size becomes
// empty.
void TextHistoryGauge::updateLayout()
{
    if (model() == nullptr)
        return;
    const std::shared_ptr<FontMetricsImpl> metrics = metricsFor(setup(), font());
    const TextExtent e = metrics ? metrics->textExtent(text()) : TextExtent{};
    // In 64 bits and cut afterwards: 65535 lines of 20 would be 1310700, which extent16() brings
    // down to 32767.
    const long long height = static_cast<long long>(e.height) * lineCount();
    if (setSize(extent16(e.width), extent16(height))) {
        saveSizeIfChanged();
        notifyChanged();
    }
}

void TextHistoryGauge::checkSetup(SetupCheckModel& checks)
{
    TextBaseGauge::checkSetup(checks);
    checkMissingInput(checks);
}

// The line count and justification are stored even at their defaults. The text is then fetched to
// replace the name the base put in.
void TextHistoryGauge::add(const GaugeRect& rectangle)
{
    TextBaseGauge::add(rectangle);
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        storeValue(m_lineCount, m_lineCount.value);
        storeValue(m_justify, m_justify.value);
    }
    refreshText();
}

void TextHistoryGauge::load()
{
    TextBaseGauge::load();
    loadValue(m_lineCount);
    loadValue(m_justify);
    refreshText();
}

void TextHistoryGauge::setInput(const kelm::GuardedPtr<Channel>& channel)
{
    Gauge::setInput(channel);
    refreshText();
    updateLayout();
    notifyChanged();
}

// The height follows the count, so both belong to the same undo step, which opens only if the
// count really differs.
void TextHistoryGauge::setLineCount(std::uint16_t count)
{
    const std::optional<kelm::SetupUndoScope> scope = editScope(count != m_lineCount.value);
    setValue(m_lineCount, count);
    updateLayout();
}

void TextHistoryGauge::refreshText()
{
    if (model() != nullptr && item())
        setTextValue(setup().sourceText(item()));
}
