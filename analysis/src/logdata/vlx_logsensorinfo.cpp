/*
 * Moves a sensor's settings between memory and a storage item, and keeps the signed flag, raw type
 * and formatter in step. Loading works on a copy: it settles the scaling kind first, because the
 * resulting flag decides which conversion, table or formula is read, and the copy replaces the
 * sensor's settings only on success. Saving branches on the same flags and deletes several
 * optional values that do not apply, so that a later load does not pick up stale ones.
 */
#include "logdata/vlx_logsensorinfo.h"

#include "maths/language/vlx_mathexception.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_valueinterface.h"

#include "data/kelm_numbervalue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace vlx {

namespace {

// The read asks for exactly the size of T, so T has to match the stored width. A failed read gives
// no value and the caller picks the default.
template <class T>
std::optional<T> stored(OB5_Item item, std::uint16_t vid)
{
    T value{};
    if (!Obsidia5::getValueExact(item, vid, &value, sizeof value))
        return std::nullopt;
    return value;
}

// T comes from the argument and sets the number of bytes written, so callers cast first: an uncast
// 1 or 0 would go out as a whole int, while load reads one byte.
template <class T>
void store(OB5_Item item, std::uint16_t vid, T value)
{
    OB5_setValue(item, vid, &value, sizeof value);
}

// The text, or no value at all when it is empty.
void storeText(StorageItemValues& values, std::uint16_t vid, const kelm::String& text)
{
    if (text.empty())
        values.deleteValue(vid);
    else
        values.setString(vid, text);
}

void setFlag(std::uint16_t& flags, std::uint16_t flag, bool on)
{
    // The operators promote to int, hence the cast back. Clearing 0x1 in 0x1003 gives 0x1002.
    flags = static_cast<std::uint16_t>(on ? flags | flag : flags & ~flag);
}

bool attached(OB5_Item item)
{
    return item != nullptr && OB5_isItemDetached(item) == 0;
}

} // namespace

std::uint16_t LogSensorInfoMixin::scalingFlag(std::int32_t kind) noexcept
{
    // Both integrating kinds share one bit, so only scalingKind tells them apart. A 0 makes load
    // refuse the item.
    switch (kind) {
    case TID_SCALAR: return Linear;
    case TID_RATIONAL: return Rational;
    case TID_INTEGRATE:
    case TID_INTEGRATOR: return Integrate;
    case TID_BITMASK: return BitMask16;
    case TID_FUNCTION: return Table;
    case TID_FUNCTION_STRING: return FunctionText;
    case TID_COMSTR: return Count;
    case TID_BIT_STRING: return BitString;
    case TID_MATHS: return Maths;
    default: return 0;
    }
}

// A member left out of this list would fall back to its default in every copy, so a new setting
// has to be added here too.
LogSensorInfoMixin::LogSensorInfoMixin(const LogSensorInfoMixin& other)
    : index(-1), gain(other.gain), name(other.name), comment(other.comment), sampleWidth(other.sampleWidth),
      bitMask(other.bitMask), minimum(other.minimum), maximum(other.maximum), conversion(other.conversion),
      flags(other.flags), rawType(other.rawType), functionTable(other.functionTable), bitStrings(other.bitStrings),
      count(other.count), scalingKind(other.scalingKind), itemId(other.itemId), formatKind(other.formatKind),
      formatText(other.formatText), formatter(other.formatter), mathFunction(other.mathFunction),
      formula(other.formula), units(other.units), unitsTail(other.unitsTail)
{
}

kelm::RCPtr<LogSensorInfo> LogSensorInfo::clone() const
{
    return kelm::makeRC<LogSensorInfo>(*this);
}

bool LogSensorInfo::load(OB5_Item item)
{
    // Read into a copy and taken over only when the load succeeds, so a refused item changes
    // nothing.
    LogSensorInfo loaded(*this);
    LogSensorInfoMixin& s = loaded;

    // Every scaling bit goes, bit 8 too: a sensor loaded again from an item of another
    // scaling would otherwise keep the bit-string table of the earlier load.
    s.flags = static_cast<std::uint16_t>(s.flags & ~ScalingBits);
    s.itemId = -1;
    // A missing scaling type counts as 252 and takes the same path as a stored 252: the item's own
    // type id names the scaling.
    const std::uint16_t scalingType = stored<std::uint16_t>(item, VID_SCALING_TYPE).value_or(ScalingByItemType);
    const bool explicitType = scalingType != ScalingByItemType;
    if (explicitType) {
        s.scalingKind = static_cast<std::int16_t>(scalingType);
    } else {
        std::int32_t position = -1;
        s.scalingKind = static_cast<std::int16_t>(OB5_getTid(item, &position));
        s.itemId = position;
    }
    const std::int32_t bookmark = item != nullptr ? OB5_createBookmark(item) : 0;
    s.index = bookmark > 0 ? bookmark : -1;
    const std::uint16_t scaling = scalingFlag(s.scalingKind);
    if (scaling == 0)
        return false;
    s.flags |= scaling;

    s.name = Obsidia5::getUtf8String(item, VID_NAME);
    s.comment = Obsidia5::getUtf8String(item, VID_COMMENT);
    s.units.parse(Obsidia5::getUtf8String(item, VID_UNITS));
    s.formatText = Obsidia5::getUtf8String(item, VID_FORMAT);
    // Has to follow the read of formatText. The format kind is not loaded, so the sensor's present
    // one picks the formatter class.
    loaded.updateFormatter();

    setFlag(s.flags, Reciprocal, stored<std::uint8_t>(item, VID_RECIPROCAL).value_or(0) != 0);
    s.gain = stored<std::int8_t>(item, VID_GAIN).value_or(0);
    // A first width from the gain alone: 2 bytes for gain 0, otherwise 1. A known data type below
    // replaces it.
    s.sampleWidth = s.gain == 0 ? 2 : 1;
    setFlag(s.flags, Signed, stored<std::uint8_t>(item, VID_SIGNED).value_or(0) != 0);
    if (const auto typeIndex = stored<std::uint8_t>(item, VID_DATA_TYPE)) {
        s.rawType = kelm::NumberValue::typeFromIndex(*typeIndex);
        if (s.rawType != 0) {
            s.sampleWidth = kelm::NumberValue::byteSize(s.rawType);
            setFlag(s.flags, Signed, kelm::NumberValue::isSignedType(s.rawType));
            // The type's width settles the gain: 2 bytes force it to 0, and any other width turns
            // 0 into 10, which selects no window either. A missing gain with a 4-byte type thus
            // ends as width 4, gain 10.
            if (s.sampleWidth == 2)
                s.gain = 0;
            else if (s.gain == 0)
                s.gain = 10;
        }
    }
    // A limit the item lacks keeps the sensor's earlier value, whereas gain and the flags fall
    // back to fixed defaults.
    s.minimum = stored<double>(item, VID_MIN).value_or(s.minimum);
    s.maximum = stored<double>(item, VID_MAX).value_or(s.maximum);

    if (s.hasFlag(Rational))
        s.conversion.readObsidia(item);
    else
        s.conversion.readObsidiaLinear(item);
    if (s.hasFlag(Count))
        s.count = stored<std::int16_t>(item, VID_COUNT).value_or(0);

    s.bitMask = 0;
    if (s.hasFlag(BitMask16))
        s.bitMask = stored<std::uint16_t>(item, VID_BITMASK).value_or(0);
    // The order gives the widest stored mask the last word: 16 bits, then 32, then 64. These two
    // are read for every scaling kind.
    if (const auto mask = stored<std::uint32_t>(item, VID_LONG_BITMASK))
        s.bitMask = *mask;
    if (const auto mask = stored<std::uint64_t>(item, VID_BITMASK_64))
        s.bitMask = *mask;
    // Absent and 0 are different: absent clears both bits, 0 sets ByteOrderGiven alone.
    const auto littleEndian = stored<std::uint8_t>(item, VID_LITTLE_ENDIAN);
    setFlag(s.flags, ByteOrderGiven, littleEndian.has_value());
    setFlag(s.flags, LittleEndian, littleEndian.value_or(0) != 0);

    // The scaling's own values sit on the item, or on its first child of the scaling type
    // when the item names the type by value and has one.
    OB5_Item scalingItem = item;
    if (explicitType && OB5_getItemCount(item, scalingType) > 0)
        scalingItem = OB5_getItem(item, scalingType, 0);
    // Without an attached scaling item the settings read so far still count as a successful load;
    // tables and formula stay as copied from this sensor.
    if (!attached(scalingItem)) {
        static_cast<LogSensorInfoMixin&>(*this) = std::move(s);
        return true;
    }
    if (s.hasFlag(Table))
        s.functionTable.loadFromStorage(scalingItem);
    if (s.hasFlag(BitString))
        readBitStringMapping(s.bitStrings, scalingItem);
    if (s.hasFlag(Maths)) {
        if (OB5_valueHandle(scalingItem, VID_LONG_VARSTR) != nullptr)
            return false;
        s.mathFunction = Obsidia5::getUtf8String(scalingItem, VID_MATH_FUNCTION);
        // The formula is loaded first so that it is read even when a function text is stored; its
        // own text only fills an empty one.
        if (s.formula.loadFormula(scalingItem) && s.mathFunction.empty()) {
            // A formula that cannot be read leaves the sensor without a text.
            try {
                // Written to a local first, so a throw halfway leaves mathFunction empty rather
                // than partly filled.
                kelm::String text;
                s.formula.formulaText(text);
                s.mathFunction = std::move(text);
            } catch (const MathVMException&) {
            }
        }
    }
    // Only the settings part is assigned, which leaves the reference count alone. Unlike the copy
    // constructor, this assignment carries the index over, so the new bookmark survives.
    static_cast<LogSensorInfoMixin&>(*this) = std::move(s);
    return true;
}

bool LogSensorInfo::save(OB5_Item item) const
{
    if (!attached(item))
        return false;
    StorageItemValues values(item);
    // The name is written even when empty; the comment, units and format text are deleted instead.
    values.setString(VID_NAME, name);
    storeText(values, VID_COMMENT, comment);
    storeText(values, VID_UNITS, units.toString());

    store(item, VID_GAIN, gain);
    store(item, VID_SIGNED, static_cast<std::uint8_t>(hasFlag(Signed) ? 1 : 0));
    store(item, VID_MIN, minimum);
    store(item, VID_MAX, maximum);
    if (hasFlag(Rational))
        conversion.writeObsidia(item);
    else
        conversion.writeObsidiaLinear(item);
    storeText(values, VID_FORMAT, formatText);

    // The 32-bit value keeps only the low half: 0x1000000FF is stored as 0xFF there and whole in
    // the 64-bit value, which load prefers.
    if (bitMask != 0) {
        store(item, VID_LONG_BITMASK, static_cast<std::uint32_t>(bitMask));
        store(item, VID_BITMASK_64, bitMask);
    } else {
        OB5_deleteValue(item, VID_LONG_BITMASK);
        OB5_deleteValue(item, VID_BITMASK_64);
    }
    if (hasFlag(BitMask16))
        store(item, VID_BITMASK, static_cast<std::uint16_t>(bitMask));
    else
        OB5_deleteValue(item, VID_BITMASK);
    if (hasFlag(ByteOrderGiven))
        store(item, VID_LITTLE_ENDIAN, static_cast<std::uint8_t>(hasFlag(LittleEndian) ? 1 : 0));
    else
        OB5_deleteValue(item, VID_LITTLE_ENDIAN);

    if (hasFlag(Table))
        functionTable.saveToStorage(item);
    if (hasFlag(BitString))
        writeBitStringMapping(bitStrings, item);
    if (hasFlag(Count))
        store(item, VID_COUNT, count);
    if (hasFlag(Maths)) {
        // Group children are removed only when the formula has no terms; otherwise they are left
        // as they stand.
        if (formula.terms.empty())
            OB5_deleteItems(item, TID_GROUP);
        storeText(values, VID_MATH_FUNCTION, mathFunction);
    }
    // A type without an index would read back as no type: it is not written either.
    const int typeIndex = rawType != 0 ? kelm::NumberValue::indexOfType(rawType) : 255;
    if (typeIndex != 255)
        store(item, VID_DATA_TYPE, static_cast<std::uint8_t>(typeIndex));
    else
        OB5_deleteValue(item, VID_DATA_TYPE);
    return true;
}

void LogSensorInfo::setSigned(bool isSigned)
{
    setFlag(flags, Signed, isSigned);
    if (rawType == 0)
        return;
    // Bit 0x80 of an integer type byte carries the sign, so 0x02 becomes 0x82. Types this test
    // skips keep their byte, and the flag is then read back from the type, which may undo the
    // request.
    if (!kelm::NumberValue::isFloatingType(rawType) && (rawType & 0x40) == 0)
        rawType = isSigned ? rawType | 0x80 : rawType & ~0x80;
    setFlag(flags, Signed, kelm::NumberValue::isSignedType(rawType));
}

double LogSensorInfo::gainFactor() const noexcept
{
    // The early return also keeps the shift count within 0 to 8: gain 1 gives 1, gain 9 gives 256,
    // and gain 0 would shift by -1.
    if (!hasGainWindow())
        return 1.0;
    return static_cast<double>(1u << (gain - 1));
}

void LogSensorInfo::updateFormatter()
{
    // Call this after changing formatText or formatKind. It swaps the pointer instead of altering
    // the formatter, so clones sharing the old one are unaffected.
    if (formatText.empty())
        formatter.reset();
    else if (formatKind == V1Format)
        formatter = kelm::makeRC<V1Formatter>(formatText);
    else if (formatKind == V2Format)
        formatter = kelm::makeRC<V2Formatter>(formatText.toUtf8());
    else
        formatter.reset();
}

} // namespace vlx
