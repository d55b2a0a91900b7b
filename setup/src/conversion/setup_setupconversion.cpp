/*
 * Fills a fresh setup of the target display type with what the source setup holds and the target
 * can take, then saves it. Both stores are private copies, so the open setup is not touched. The
 * steps run in a fixed order, since screens refer to channels that must already be in the target.
 * Converting channels also leaves work for the screens: gauges coloured by an unsupported function
 * channel are noted in m_colourTableGauges, and each noted gauge that is copied later gets a
 * colour map instead. The steps poll isRunning between items, and a run stopped before the save
 * writes no file.
 */
#include "conversion/setup_setupconversion.h"

#include "conversion/setup_conversionpath.h"
#include "document/setup_colourmap.h"
#include "document/setup_itemadaptor.h"
#include "export/setup_exportcontent.h"
#include "fonts/setup_embeddedfontdata.h"
#include "fonts/setup_fonts.h"
#include "fonts/setup_gaugefontvalues.h"
#include "graphics/setup_graphic.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "model/kelmcom_functiontable.h"

#include "storage_ids.h"
#include "storage_items.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"

#include <wx/image.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <utility>
#include <vector>

using kelm::logging::Level;

namespace {

constexpr std::uint16_t SensorReference = 65;
// Used for two things: the channel a hidden gauge stands for, and the colour map modifier that
// convertColourMap attaches to a gauge.
constexpr std::uint16_t ColourChannelReference = 66;
constexpr std::uint16_t FirstSourceReference = 1;
constexpr std::uint16_t StartScreen = 0;
constexpr std::uint16_t ResourceScreen = 0x7FFF;
constexpr std::uint16_t HiddenGaugeKind = 10;
constexpr std::uint16_t StartScreenGaugeKind = 30;
constexpr std::uint16_t WarningGaugeKind = 12;
// The type matters: the constant is written to the store with its own sizeof, so a wider type
// would change the stored value's width.
constexpr std::uint8_t ColourMapModifier = 2;

// Sensor types every display runs, whatever its definition lists.
bool alwaysSupportedSensor(std::uint16_t tid)
{
    return tid == TID_BIT_STRING || tid == TID_ERROR_STRING || tid == TID_ALARM || tid == TID_BITMAP_SEL ||
           tid == TID_ON_CHANGE;
}

// A null item or a negative count gives an empty list, so callers can loop without checking first.
std::vector<OB5_Item> childrenOf(OB5_Item item, std::uint16_t tid)
{
    std::vector<OB5_Item> children;
    const std::int32_t count = item ? std::max(OB5_getItemCount(item, tid), 0) : 0;
    children.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        if (const OB5_Item child = OB5_getItem(item, tid, i))
            children.push_back(child);
    return children;
}

kelm::String nameOf(OB5_Item item)
{
    std::wstring name;
    return Obsidia5::getUtf16(item, VID_NAME, name) ? kelm::String(name.c_str(), name.size()) : kelm::String();
}

// An absent, empty or unreadable value counts as not set.
bool flagSet(OB5_Item item, std::uint16_t vid)
{
    std::uint8_t value = 0;
    return OB5_getValueSize(item, vid) >= 1 && OB5_getValue(item, vid, &value, 1) == 1 && value != 0;
}

OB5_Item findByName(OB5_Item parent, std::uint16_t tid, const kelm::String& name)
{
    return parent ? OB5_findShallowUtf16(parent, tid, VID_NAME, name.wc_str()) : nullptr;
}

// The target item becomes a copy of the source: its own values and children go first, so that
// a default item the target type made is not left half mixed with the source's.
void replaceWithCopy(OB5_Item source, OB5_Item target)
{
    for (const std::uint16_t tid : Obsidia5::getTypeList(target))
        OB5_deleteItems(target, tid);
    for (const std::uint16_t vid : Obsidia5::getValueList(target))
        OB5_deleteValue(target, vid);
    // The item itself is emptied and refilled but not deleted, so it keeps its place among its
    // siblings; the callers that match items by index depend on that.
    OB5_copyContents(source, target);
}

// A value stored at another width is treated like an absent one. The scalers then leave it alone
// instead of reading part of it and writing it back in two bytes.
template <class T>
bool storedExactly(OB5_Item item, std::uint16_t vid, T& value)
{
    return OB5_getValueSize(item, vid) == sizeof(T) && OB5_getValue(item, vid, &value, sizeof(T)) == sizeof(T);
}

void scaleSigned16(OB5_Item item, std::uint16_t vid, double scale)
{
    std::int16_t value = 0;
    if (!storedExactly(item, vid, value))
        return;
    // For example, 101 at a scale of 0.5 gives 50.5 and is stored as 50.
    const std::int16_t scaled = ConversionScale::scaled(value, scale);
    OB5_setValue(item, vid, &scaled, sizeof scaled);
}

// Font sizes are unsigned: a large size must not turn negative on the way.
void scaleUnsigned16(OB5_Item item, std::uint16_t vid, double scale)
{
    std::uint16_t value = 0;
    if (!storedExactly(item, vid, value))
        return;
    // Clamped before the cast, because converting an out-of-range double is undefined: 40000 at a
    // scale of 2 gives 80000 and is stored as 65535.
    const double result = std::clamp(std::trunc(value * scale), 0.0, double(std::numeric_limits<std::uint16_t>::max()));
    const auto scaled = static_cast<std::uint16_t>(result);
    OB5_setValue(item, vid, &scaled, sizeof scaled);
}

std::vector<std::uint8_t> storedImageData(OB5_Item bitmap)
{
    // The bitmap's own data wins; the first graphic stream below it is read only when there is
    // none. Empty when neither holds data.
    std::vector<std::uint8_t> data = Display::dataOf(bitmap);
    if (data.empty())
        if (const OB5_Item stream = Obsidia5::firstChild(bitmap, TID_GRAPHIC_STREAM))
            data = Display::dataOf(stream);
    return data;
}

std::uint16_t clamped16(int value)
{
    return static_cast<std::uint16_t>(std::clamp(value, 0, 0xFFFF));
}

} // namespace

// Takes the store, type, display and path together, so that the conversion works from this copy
// and does not go back to the model.
ConversionSource copyConversionSource(const SetupModel& source)
{
    ConversionSource copy;
    if (!OB5_copyItem(source.storageRoot(), OB5_getRoot(copy.session.handle())))
        throw kelm::Exception(kelm::translate(L"Could not copy setup"));
    copy.setupTypeId = source.setupTypeId();
    copy.display = source.displayDefinition();
    copy.filePath = source.filePath();
    return copy;
}

ConversionTarget makeConversionTarget(std::uint16_t displayType)
{
    // A new setup of the type holds exactly what the type demands; its store is copied so
    // that the model, a GUI-thread object, goes again at once.
    const std::shared_ptr<SetupModel> defaults = newSetupModel(displayType);
    ConversionTarget target;
    if (!OB5_copyItem(defaults->storageRoot(), OB5_getRoot(target.session.handle())))
        throw kelm::Exception(kelm::translate(L"Could not copy setup"));
    target.setupTypeId = defaults->setupTypeId();
    target.display = defaults->displayDefinition();
    return target;
}

// The scale is computed from m_source and m_target, since the parameters have been moved from by
// then. Members are initialised in the order of their declaration, so both must stay declared
// before m_scale.
SetupConversion::SetupConversion(ConversionSource source, ConversionTarget target, LogCallback log, bool rescaleOption)
    : m_source(std::move(source)), m_target(std::move(target)), m_log(std::move(log)),
      m_scale(static_cast<int>(m_source.display.width), static_cast<int>(m_source.display.height),
              static_cast<int>(m_target.display.width), static_cast<int>(m_target.display.height), rescaleOption)
{
    // These are handles into the two sessions the object owns, and are usable only as long as
    // those sessions live. The setup items can be null here; convertContent checks them before any
    // step runs.
    m_sourceRoot = OB5_getRoot(m_source.session.handle());
    m_sourceSetup = OB5_getItem(m_sourceRoot, m_source.setupTypeId, 0);
    m_targetRoot = OB5_getRoot(m_target.session.handle());
    m_targetSetup = OB5_getItem(m_targetRoot, m_target.setupTypeId, 0);
}

void SetupConversion::log(Level level, const kelm::String& text) const
{
    // An empty callback is allowed and drops the messages.
    if (m_log)
        m_log(level, text);
}

// Returns false when the run was stopped, which can leave the target partly filled; such a target
// must not be saved.
bool SetupConversion::convertContent()
{
    if (!m_sourceSetup || !m_targetSetup)
        throw kelm::Exception(kelm::translate(L"Could not copy setup"));
    // Undo has no reader here: the target store is saved as a whole and then dropped.
    OB5_enableUndo(m_target.session.handle(), 0);
    using Step = void (SetupConversion::*)();
    // Screens come after channels for two reasons: convertStartScreen drops hidden gauges whose
    // channel is not in the target, and convertScreen reads the m_colourTableGauges entries that
    // convertChannel makes. External equipment also has to be in place by then, as
    // convertColourMap searches it for source channels.
    static constexpr Step Steps[] = {
        &SetupConversion::convertBitmaps,       &SetupConversion::convertExternalEquipment,
        &SetupConversion::convertChannels,      &SetupConversion::convertEventManager,
        &SetupConversion::convertCanConnections, &SetupConversion::convertScreens,
    };
    for (const Step step : Steps) {
        if (!isRunning())
            return false;
        (this->*step)();
    }
    // Asked once more, because a stop during the last step makes that step return early and the
    // loop then ends normally.
    return isRunning();
}

// Three outcomes: the path of the saved file, nullopt when the run was stopped, or an exception
// when copying or saving failed.
std::optional<kelm::String> SetupConversion::convert()
{
    if (!convertContent())
        return std::nullopt;
    const kelm::String path = convertedSetupPath(m_source.filePath, m_target.display.displayTypeId);
    // The last point at which a stop is honoured; after it the file is written.
    if (!isRunning())
        return std::nullopt;
    // Zero means saved. Otherwise the exception text holds the path, a blank line and the store's
    // own error message.
    if (m_target.session.saveToFile(path.ToStdWstring()) != 0)
        throw kelm::Exception(kelm::String(L"%0\n\n%1").arg(path).arg(
            kelm::String::fromUtf8(m_target.session.lastErrorString())));
    // Reached only after a successful save; a failed one throws before it.
    m_running.store(false);
    return path;
}

void SetupConversion::convertBitmaps()
{
    for (const OB5_Item bitmap : childrenOf(m_sourceSetup, TID_BITMAP)) {
        if (!isRunning())
            return;
        // With no scaling to do, the stored image is copied as it is, without decoding and
        // encoding it again.
        if (!m_scale.rescale) {
            OB5_copyItem(bitmap, m_targetSetup);
            continue;
        }
        const std::vector<std::uint8_t> data = storedImageData(bitmap);
        const wxSize rawSize(Obsidia5::getU16Or(bitmap, VID_SIZEX, 0), Obsidia5::getU16Or(bitmap, VID_SIZEY, 0));
        const wxImage image = data.empty() ? wxImage() : decodeGraphicData(data, rawSize);
        std::vector<std::uint8_t> png;
        int width = 0;
        int height = 0;
        if (image.IsOk()) {
            // Both sides use the uniform scale, so the picture keeps its shape even when the
            // displays differ in proportion. From 800x480 to 400x360 the scales are 0.5 and 0.75,
            // uniform is 0.5, and a 101x50 image becomes 50x25.
            width = ConversionScale::scaledPixels(image.GetWidth(), m_scale.uniform);
            height = ConversionScale::scaledPixels(image.GetHeight(), m_scale.uniform);
            png = Display::encodePng(image.Scale(width, height, wxIMAGE_QUALITY_HIGH));
        }
        // What does not decode (or encode) again is kept as it was stored.
        if (png.empty()) {
            OB5_copyItem(bitmap, m_targetSetup);
            continue;
        }
        // The scaled bitmap is built value by value rather than copied, so another value that
        // should survive scaling needs its own line below.
        const OB5_Item target = Obsidia5::appendItem(m_targetSetup, TID_BITMAP);
        if (!target)
            continue;
        // The size in encoded bytes, not pixels; it has to match the new PNG data and not the
        // source's.
        const auto size = static_cast<std::uint32_t>(png.size());
        OB5_setValue(target, VID_DATA, png.data(), png.size());
        OB5_setValue(target, VID_DATA_SIZE, &size, sizeof size);
        if (OB5_valueHandle(bitmap, VID_FILE_NAME))
            OB5_copyValue(bitmap, target, VID_FILE_NAME);
        // The stored dimensions have 16 bits, so a larger side is held at 65535 rather than
        // wrapped.
        const std::uint16_t sizeX = clamped16(width);
        const std::uint16_t sizeY = clamped16(height);
        OB5_setValue(target, VID_SIZEX, &sizeX, sizeof sizeX);
        OB5_setValue(target, VID_SIZEY, &sizeY, sizeof sizeY);
    }
}

void SetupConversion::convertExternalEquipment()
{
    const std::vector<OB5_Item> sources = childrenOf(m_sourceRoot, EQUIP_EXTERNAL);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!isRunning())
            return;
        // Equipment is matched by position, and the target's own count decides how much fits. With
        // three items in the source and two in the target, the third is passed over.
        if (const OB5_Item target = OB5_getItem(m_targetRoot, EQUIP_EXTERNAL, static_cast<std::int32_t>(i)))
            replaceWithCopy(sources[i], target);
    }
}

void SetupConversion::convertChannels()
{
    for (const OB5_Item channel : childrenOf(m_sourceSetup, TID_OUTPUT)) {
        if (!isRunning())
            return;
        if (flagSet(channel, VID_PREDEFINED))
            convertPredefinedChannel(channel);
        else
            convertChannel(channel);
    }
}

// A predefined channel is matched by name and not added when missing, because the target type
// decides which of them exist.
void SetupConversion::convertPredefinedChannel(OB5_Item channel)
{
    const kelm::String name = nameOf(channel);
    if (const OB5_Item target = findByName(m_targetSetup, TID_OUTPUT, name)) {
        OB5_copyValues(channel, target);
        return;
    }
    log(Level::Info,
        kelm::translate(L"Skipped predefined channel '%0'; The target setup type does not define it.").arg(name));
}

// A channel comes along only together with its sensor. If the target cannot run the sensor, the
// channel is skipped with a warning, and gauges that used it as a colour table are noted for
// convertScreen.
void SetupConversion::convertChannel(OB5_Item channel)
{
    const kelm::String name = nameOf(channel);
    const auto skipped = [&](const kelm::String& reason) {
        log(Level::Warning, kelm::translate(L"Output '%0' skipped: %1").arg(name).arg(reason));
    };
    const OB5_Item sensor = OB5_getReference(channel, SensorReference);
    // A detached sensor is treated the same as none at all.
    if (!sensor || OB5_isItemDetached(sensor)) {
        skipped(kelm::translate(L"Missing sensor"));
        return;
    }
    const std::uint16_t sensorType = OB5_getTid(sensor, nullptr);
    if (m_target.display.hasTypeId(sensorType) || alwaysSupportedSensor(sensorType)) {
        // The channel names its sensor by one value; a target sensor with the same bytes there
        // is the same sensor, otherwise the source's comes along.
        const std::uint16_t keyVid = OB5_getReferenceVid(channel, SensorReference);
        OB5_Item targetSensor = nullptr;
        for (const OB5_Item candidate : childrenOf(m_targetSetup, sensorType))
            if (OB5_valueHandle(candidate, keyVid) && OB5_isValueEqual(keyVid, sensor, candidate)) {
                targetSensor = candidate;
                break;
            }
        // Channels that share a sensor end up sharing one in the target too: the first brings the
        // copy, and the next finds it by the search above.
        if (!targetSensor)
            targetSensor = OB5_copyItem(sensor, m_targetSetup);
        // Without a sensor in the target the channel is not copied either.
        if (!targetSensor)
            return;
        // Points the copied channel at the sensor chosen above, through the same key value the
        // source channel used.
        if (const OB5_Item copy = OB5_copyItem(channel, m_targetSetup))
            OB5_createReference(copy, SensorReference, keyVid, targetSensor);
        return;
    }

    bool allColourTableGauges = false;
    if (sensorType == TID_FUNCTION) {
        // Called twice: first without a buffer to learn the count, then to fill the list, which is
        // trimmed to what the second call reports. Negative results count as zero.
        std::vector<OB5_Item> records(static_cast<std::size_t>(std::max(OB5_findAllReferences(channel, nullptr, 0, 0), 0)));
        if (!records.empty())
            records.resize(static_cast<std::size_t>(std::max(
                OB5_findAllReferences(channel, records.data(), static_cast<std::int32_t>(records.size()), 0), 0)));
        // Starts out false without referrers; otherwise a channel nobody uses would be announced
        // as converted to a colour map.
        allColourTableGauges = !records.empty();
        for (const OB5_Item record : records) {
            // A reference record is a child of the item that refers, so its parent is the gauge or
            // other user of the channel.
            const OB5_Item referrer = OB5_getParent(record);
            const bool colourGauge = referrer && OB5_getTid(referrer, nullptr) == TID_GAUGE &&
                                     Obsidia5::getU16Or(referrer, VID_GAUGE, 0) == WarningGaugeKind &&
                                     flagSet(referrer, VID_BOOL);
            // The loop goes on after a referrer of another kind, because every fitting gauge must
            // be noted. With one colour gauge and one other user, the gauge is still converted,
            // but the message makes no promise for the channel. The key is the source gauge's
            // handle, which convertScreen looks up again.
            if (colourGauge)
                m_colourTableGauges[referrer] = channel;
            else
                allColourTableGauges = false;
        }
    }
    const kelm::String number = kelm::String::fromUtf8(std::to_string(sensorType));
    skipped(allColourTableGauges
                ? kelm::translate(L"Sensor type not supported (%0), channel will be converted to colour map.").arg(number)
                : kelm::translate(L"Sensor type not supported (%0)").arg(number));
}

// The event manager exists on both sides under a fixed name, so its contents are merged into the
// target's own item. Nothing happens when either side lacks it.
void SetupConversion::convertEventManager()
{
    const OB5_Item source = OB5_findShallowUtf8(m_sourceSetup, TID_OUTPUT, VID_NAME, "EVENT MGR");
    const OB5_Item target = OB5_findShallowUtf8(m_targetSetup, TID_OUTPUT, VID_NAME, "EVENT MGR");
    if (!source || !target)
        return;
    // Its identity stays the target's own.
    static const std::set<std::uint16_t> Kept = {VID_NAME, VID_IDNUM, VID_OUTPUT_TYPE, VID_PREDEFINED};
    for (const std::uint16_t vid : Obsidia5::getValueList(source))
        if (!Kept.contains(vid))
            OB5_copyValue(source, target, vid);
    const std::vector<OB5_Item> references = childrenOf(source, TID_REFERENCE);
    for (std::size_t i = 0; i < references.size(); ++i) {
        if (!isRunning())
            return;
        const auto index = static_cast<std::int32_t>(i);
        const std::int32_t present = std::max(OB5_getItemCount(target, TID_REFERENCE), 0);
        // Grows the list just enough for this index: with two references present and index 2, one
        // is appended. References the target has beyond the source's count stay as they are.
        if (present <= index && OB5_appendItems(target, TID_REFERENCE, index + 1 - present) != 0)
            return;
        if (const OB5_Item slot = OB5_getItem(target, TID_REFERENCE, index))
            replaceWithCopy(references[i], slot);
    }
}

void SetupConversion::convertCanConnections()
{
    const std::vector<OB5_Item> sources = childrenOf(m_sourceSetup, TID_CONNECTION);
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!isRunning())
            return;
        // Connections are matched by position. The message counts from one, so the source
        // connection at index 2 is reported as '3'.
        if (const OB5_Item target = OB5_getItem(m_targetSetup, TID_CONNECTION, static_cast<std::int32_t>(i)))
            replaceWithCopy(sources[i], target);
        else
            log(Level::Warning, kelm::translate(L"Target display type does not have CAN channel '%0'")
                                    .arg(static_cast<std::int64_t>(i + 1)));
    }
}

void SetupConversion::convertScreens()
{
    for (const OB5_Item screen : childrenOf(m_sourceSetup, TID_SCREEN_PAGES)) {
        if (!isRunning())
            return;
        // A screen without a stored number reads as 0 and is therefore handled as the start
        // screen.
        const std::uint16_t number = Obsidia5::getU16Or(screen, VID_IDNUM, 0);
        const OB5_Item target = OB5_findShallow(m_targetSetup, TID_SCREEN_PAGES, VID_IDNUM, &number);
        if (target && number == StartScreen)
            convertStartScreen(screen, target);
        else if (target && number == ResourceScreen)
            replaceWithCopy(screen, target);
        else if (target)
            convertScreen(screen, target);
        else if (number == ResourceScreen) {
            if (const OB5_Item added = Obsidia5::appendItem(m_targetSetup, TID_SCREEN_PAGES))
                OB5_setValue(added, VID_IDNUM, &number, sizeof number);
        } else
            log(Level::Warning,
                kelm::translate(L"Target display type does not have screen '%0'").arg(static_cast<std::int64_t>(number)));
    }
}

// Takes over just two kinds of gauge from the source; whatever else the target type placed on its
// start screen remains.
void SetupConversion::convertStartScreen(OB5_Item source, OB5_Item target)
{
    for (const OB5_Item gauge : childrenOf(source, TID_GAUGE)) {
        if (!isRunning())
            return;
        const std::uint16_t kind = Obsidia5::getU16Or(gauge, VID_GAUGE, 0);
        if (kind == HiddenGaugeKind) {
            // A hidden gauge stands for a channel; one whose channel did not come along goes.
            const OB5_Item copy = OB5_copyItem(gauge, target);
            // The reference is followed from the copy, not from the source gauge, so it tells
            // whether the channel is present in the target.
            const OB5_Item channel = copy ? OB5_getReference(copy, ColourChannelReference) : nullptr;
            if (copy && (!channel || OB5_isItemDetached(channel)))
                OB5_deleteItem(copy);
        } else if (kind == StartScreenGaugeKind) {
            // The target's own gauge of this kind is overwritten in place; if it has none, none is
            // added.
            if (const OB5_Item own = OB5_findShallow(target, TID_GAUGE, VID_GAUGE, &kind))
                replaceWithCopy(gauge, own);
        }
    }
}

void SetupConversion::convertScreen(OB5_Item source, OB5_Item target)
{
    OB5_copyValues(source, target);
    for (const OB5_Item gauge : childrenOf(source, TID_GAUGE)) {
        if (!isRunning())
            return;
        const std::uint16_t kind = Obsidia5::getU16Or(gauge, VID_GAUGE, 0);
        // The number is checked against what the target display supports before copying, so an
        // unsupported gauge leaves nothing behind but the warning.
        if (!m_target.display.supportedGaugeTypeSet.contains(kind)) {
            log(Level::Warning, kelm::translate(L"Target display type does not support gauge '%0' (%1)")
                                    .arg(nameOf(gauge))
                                    .arg(static_cast<std::int64_t>(kind)));
            continue;
        }
        const OB5_Item copy = OB5_copyItem(gauge, target);
        if (!copy)
            continue;
        // From here on the changes are made to the copy; the source gauge keeps its stored values.
        if (m_scale.rescale)
            rescaleGauge(copy);
        if (!m_target.display.may_support_vector_fonts)
            convertFonts(copy);
        // Looked up by the source gauge, since the entries were made from the source store. The
        // value found is the source channel whose function table holds the colours.
        if (const auto colourTable = m_colourTableGauges.find(gauge); colourTable != m_colourTableGauges.end())
            convertColourMap(copy, gauge, colourTable->second);
    }
}

// Positions and sizes follow their own axis, while VID_SIZE and font sizes use the uniform scale.
// From 800x480 to 400x360, an x of 200 becomes 100, a y of 120 becomes 90 and a font size of 24
// becomes 12.
void SetupConversion::rescaleGauge(OB5_Item gauge) const
{
    scaleSigned16(gauge, VID_POSX, m_scale.x);
    scaleSigned16(gauge, VID_SIZEX, m_scale.x);
    scaleSigned16(gauge, VID_POSY, m_scale.y);
    scaleSigned16(gauge, VID_SIZEY, m_scale.y);
    scaleSigned16(gauge, VID_SIZE, m_scale.uniform);
    scaleUnsigned16(gauge, VID_FONT_POINT_SIZE, m_scale.uniform);
    // Groups store a font size of their own, which would otherwise stay at the source display's
    // scale.
    for (const OB5_Item group : childrenOf(gauge, TID_GROUP))
        scaleUnsigned16(group, VID_FONT_POINT_SIZE, m_scale.uniform);
}

// Works through the item and everything below it. It must be given an item of the target, because
// it changes what it visits; the font faces are looked up in the source.
void SetupConversion::convertFonts(OB5_Item item) const
{
    if (flagSet(item, VID_ANTI_ALIASED_FONT)) {
        // The vector font was embedded in the source; the target draws the system face of it.
        const kelm::String fontName = Obsidia5::getUtf8String(item, VID_FONT);
        const std::uint16_t refIndex = Obsidia5::getU16Or(item, VID_FONT_REF_INDEX, 0);
        const OB5_Item face =
            SetupItemAdaptor(findStoredResourcePage(m_sourceSetup)).findFontItem(fontName, refIndex).storageItem();
        if (face && !OB5_isItemDetached(face)) {
            // Starts from the item's present font so that only the name, style and embedded mark
            // change.
            kelm::GaugeFont font = fromStorageItem(item);
            font.name = Obsidia5::getUtf8String(face, VID_FONT_WINDOWS_NAME);
            font.style = Obsidia5::getU32Or(face, VID_FONT_STYLE, 0);
            font.embedded = false;
            toStorageItem(font, item);
        }
    }
    // Removed even when no face was found, as the target draws no vector fonts. It has to come
    // after the test above, which reads the same value.
    OB5_deleteValue(item, VID_ANTI_ALIASED_FONT);
    for (const std::uint16_t tid : Obsidia5::getTypeList(item))
        for (const OB5_Item child : childrenOf(item, tid))
            convertFonts(child);
}

// Finds or makes the preset with this name, so gauges whose tables come from the same sensor share
// one. The range is handed back through start and end, which are left unchanged when null is
// returned.
OB5_Item SetupConversion::colourMapPreset(OB5_Item sensor, const kelm::String& name, double& start, double& end)
{
    if (const OB5_Item found = findByName(m_targetSetup, TID_COLOUR_GRADIENT, name)) {
        ColourMap stored;
        stored.readFromStorageItem(found);
        start = stored.start;
        end = stored.end;
        return found;
    }
    kelmcom::FunctionTable table;
    table.loadFromStorage(sensor);
    ColourMap map;
    map.setStyle(ColourMap::Custom);
    map.start = 0.0;
    map.end = 1.0;
    if (!table.entries.empty()) {
        // The entries need not be sorted by raw value, so the range is searched for rather than
        // read off the first and last entry.
        const auto [lowest, highest] = std::minmax_element(
            table.entries.begin(), table.entries.end(),
            [](const auto& a, const auto& b) { return a.raw.toDouble() < b.raw.toDouble(); });
        map.start = lowest->raw.toDouble();
        map.end = highest->raw.toDouble();
    }
    // Equal raws give no span to place the breakpoints on: all sit at the start of a range
    // one raw wide, and no division by zero reaches the map.
    const double span = map.end - map.start;
    // A table with the single raw value 5 gets the range 5 to 6, with its breakpoint at position
    // 0.
    if (!table.entries.empty() && !(span > 0.0))
        map.end = map.start + 1.0;
    for (const auto& entry : table.entries) {
        const double real = entry.real.toDouble();
        // The real value of an entry is a colour packed as 0xRRGGBB: 16744448 is 0xFF8000 and
        // gives red 255, green 128, blue 0. NaN and infinity give 0, which is black.
        const auto packed = std::isfinite(real) && real >= double(std::numeric_limits<std::int64_t>::min()) &&
                                    real <= double(std::numeric_limits<std::int64_t>::max())
                                ? static_cast<std::uint32_t>(static_cast<std::int64_t>(std::trunc(real)))
                                : 0u;
        const ColourMapColour colour{static_cast<unsigned char>((packed >> 16) & 0xFF),
                                     static_cast<unsigned char>((packed >> 8) & 0xFF),
                                     static_cast<unsigned char>(packed & 0xFF), 255};
        // Breakpoints lie between 0 and 1 along the range: with raw values 10, 20 and 50, the
        // entry at 20 sits at 10 / 40 = 0.25.
        const double position = span > 0.0 ? (entry.raw.toDouble() - map.start) / span : 0.0;
        map.insertBreakpoint(colour, position);
    }
    // Made once, when the target has no gradient yet, and ahead of the preset so that it comes
    // first in the list.
    if (OB5_getItemCount(m_targetSetup, TID_COLOUR_GRADIENT) <= 0)
        if (const OB5_Item operation = Obsidia5::appendItem(m_targetSetup, TID_COLOUR_GRADIENT)) {
            OB5_setUtf16(operation, VID_NAME, kelm::translate(L"Colour Map Operation").wc_str());
            Obsidia5::setFlagIfChanged(operation, VID_PREDEFINED, true);
        }
    const OB5_Item preset = Obsidia5::appendItem(m_targetSetup, TID_COLOUR_GRADIENT);
    if (!preset)
        return nullptr;
    OB5_setUtf16(preset, VID_NAME, name.wc_str());
    map.writePresetToStorageItem(preset);
    start = map.start;
    end = map.end;
    return preset;
}

// Counts up from 1 until no output in the target has the name: if "Speed.Modifier.1" is taken, the
// result is "Speed.Modifier.2". The taken names are a finite set, so the loop ends.
kelm::String SetupConversion::freeModifierName(const kelm::String& gaugeName) const
{
    std::set<kelm::String> taken;
    for (const OB5_Item channel : childrenOf(m_targetSetup, TID_OUTPUT))
        taken.insert(nameOf(channel));
    for (std::int64_t number = 1;; ++number) {
        kelm::String name = gaugeName + kelm::String(L".Modifier.%0").arg(number).toString();
        if (!taken.contains(name))
            return name;
    }
}

// The arguments come from different stores: gauge is the copy in the target, sourceGauge and
// channel belong to the source. Items of the source are therefore carried over by type and name,
// not by reference.
void SetupConversion::convertColourMap(OB5_Item gauge, OB5_Item sourceGauge, OB5_Item channel)
{
    const kelm::String gaugeName = nameOf(sourceGauge);
    const OB5_Item source = OB5_getReference(channel, FirstSourceReference);
    if (!source || OB5_isItemDetached(source)) {
        log(Level::Warning, kelm::translate(L"Failed to find source for gauge '%0'").arg(gaugeName));
        return;
    }
    const kelm::String sourceName = nameOf(source);
    const std::uint16_t sourceType = OB5_getTid(source, nullptr);
    // Not checked again: convertChannel notes a gauge only after it has found this sensor
    // attached.
    const OB5_Item sensor = OB5_getReference(channel, SensorReference);
    const kelm::String sensorName = nameOf(sensor);

    double start = 0.0;
    double end = 1.0;
    const OB5_Item preset = colourMapPreset(sensor, sensorName, start, end);
    const OB5_Item modifier = Obsidia5::appendItem(m_targetSetup, TID_OUTPUT);
    if (!preset || !modifier)
        return;
    // The name must be set before the gauge is linked below, because that reference goes by
    // VID_NAME.
    OB5_setUtf16(modifier, VID_NAME, freeModifierName(nameOf(gauge)).wc_str());
    const std::uint16_t outputType = 1;
    OB5_setValue(modifier, VID_OUTPUT_TYPE, &outputType, sizeof outputType);
    const std::uint8_t on = 1;
    OB5_setValue(modifier, VID_AUTO, &on, sizeof on);
    OB5_setValue(modifier, VID_HIDDEN, &on, sizeof on);
    OB5_setValue(modifier, VID_RZ_MOD_TYPE, &ColourMapModifier, sizeof ColourMapModifier);
    // On a modifier this reference leads to the colour preset, not to a sensor as it does on the
    // channels copied earlier.
    OB5_createReference(modifier, SensorReference, VID_NAME, preset);
    ColourMap map;
    map.style = ColourMap::SharedPreset;
    map.presetName = sensorName;
    map.start = start;
    map.end = end;
    map.writeToStorageItem(modifier);
    OB5_createReference(gauge, ColourChannelReference, VID_NAME, modifier);
    log(Level::Info, kelm::translate(L"Converted colour function table to colour map for gauge '%0'").arg(gaugeName));

    // The setup's own items are searched first, then each external equipment until one matches, so
    // an item in the setup wins over one of the same type and name in the equipment.
    OB5_Item targetSource = findByName(m_targetSetup, sourceType, sourceName);
    for (const OB5_Item equipment : childrenOf(m_targetRoot, EQUIP_EXTERNAL)) {
        if (targetSource)
            break;
        targetSource = findByName(equipment, sourceType, sourceName);
    }
    // If no source is found, the modifier and its preset stay in place and just this link is left
    // out.
    if (targetSource)
        OB5_createReference(modifier, FirstSourceReference, VID_NAME, targetSource);
    else
        log(Level::Warning,
            kelm::translate(L"Failed to find source '%0' for gauge '%1'").arg(sourceName).arg(gaugeName));
}
