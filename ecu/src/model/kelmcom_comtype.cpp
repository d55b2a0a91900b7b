/*
 * Converts a value object between raw numbers, physical numbers and display texts, and moves its
 * description to and from the KYN archive. The numeric path uses the enabled user scalar, else the
 * function table, else scale and offset. The text conversions try codes, pin names, enumeration
 * names and ON/OFF before that path, in the same order both ways. User scalar and enumeration are
 * held as indices and looked up in the document when needed. Serializing the record settles
 * whether a function table follows; the table itself is transferred by a later, separate call.
 */
#include "model/kelmcom_comtype.h"

#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_axis.h"
#include "model/kelmcom_ecucomcoderesolver.h"
#include "model/kelmcom_enumeration.h"
#include "model/kelmcom_kyn.h"
#include "model/kelmcom_userscalar.h"

#include "base/kelm_stringarg.h"
#include "data/kelm_archiveexception.h"
#include "text/kelm_numbertext.h"
#include "text/kelm_stringconvert.h"
#include "text/kelm_valuetext.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cwctype>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelmcom {

namespace {

// A code-typed value's payload in the packed form its type names.
EcuComCode codeOf(const kelm::NumberValue& value)
{
    const std::uint64_t payload = value.payload();
    if (value.type() == kelm::NumberValue::Code16)
        return EcuComCode::fromComCode13(static_cast<std::uint16_t>(payload));
    if (value.type() == kelm::NumberValue::Code24)
        return EcuComCode::fromPacked24(static_cast<std::uint32_t>(payload));
    return EcuComCode::fromPacked(static_cast<std::uint32_t>(payload));
}

kelm::String cut(const kelm::String& text, int width)
{
    const std::wstring wide = text.toStdWString();
    return wide.size() > static_cast<std::size_t>(width) ? kelm::String(wide.substr(0, static_cast<std::size_t>(width)))
                                                         : text;
}

// Only the text is converted to upper case, so the word must be passed in capitals. Both must end
// together: "on" matches L"ON", while "ONE" stops at index 2 with a character left and does not.
bool equalsIgnoringCase(const std::wstring& text, const wchar_t* word)
{
    std::size_t i = 0;
    for (; i < text.size() && word[i]; ++i)
        if (std::towupper(static_cast<wint_t>(text[i])) != static_cast<wint_t>(word[i]))
            return false;
    return i == text.size() && word[i] == 0;
}

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// A number in the classic "C" locale, as a stream reads one: the whole text (blanks around it
// allowed) must be the number, with an optional sign; a result too small for a double is 0.
std::optional<double> parseNumber(const kelm::String& text)
{
    const std::size_t length = text.length();
    std::array<char, 64> small;
    std::string large;
    // Texts of up to 64 characters stay in the stack buffer; only longer ones allocate.
    char* const chars = length <= small.size() ? small.data() : (large.resize(length), large.data());
    const wchar_t* wide = text.wc_str();
    for (std::size_t i = 0; i < length; ++i) {
        // Refused before the narrowing cast, which could otherwise turn a wide character into an
        // ASCII digit.
        if (wide[i] < 0 || wide[i] > 0x7F)
            return std::nullopt;
        chars[i] = static_cast<char>(wide[i]);
    }
    const char* first = chars;
    const char* last = chars + length;
    while (first < last && isBlank(*first))
        ++first;
    while (last > first && isBlank(last[-1]))
        --last;
    // Taken before a plus sign is skipped. In "+-5" the plus is kept, so from_chars refuses the
    // text instead of reading -5.
    const bool negative = first < last && *first == '-';
    // from_chars takes a minus sign only.
    if (first < last && *first == '+' && (last - first < 2 || first[1] != '-'))
        ++first;
    double value = 0.0;
    const auto [end, error] = std::from_chars(first, last, value);
    // from_chars stops at the first character it cannot use, so "12abc" ends early and is refused;
    // an empty or blank text has first equal to last.
    if (end != last || first == last)
        return std::nullopt;
    // The error code is the same for too large and too small, so the exponent's sign decides:
    // "1e400" fails, "-1e-400" gives -0.0.
    if (error == std::errc::result_out_of_range) {
        // Past the largest double fails; below the smallest is zero.
        const std::string_view number(first, static_cast<std::size_t>(last - first));
        if (number.find("e-") == std::string_view::npos && number.find("E-") == std::string_view::npos)
            return std::nullopt;
        return negative ? -0.0 : 0.0;
    }
    if (error != std::errc())
        return std::nullopt;
    return value;
}

// Rounded to nearest (halves away from zero) and saturated to an integer type; NaN gives 0.
kelm::NumberValue toIntegerType(double x, int type)
{
    // For UInt8, 2.5 becomes 3, 300 becomes 255 and -4 becomes 0.
    const kelm::NumberValue low = kelm::NumberValue::minValue(type);
    const kelm::NumberValue high = kelm::NumberValue::maxValue(type);
    if (std::isnan(x))
        return kelm::NumberValue::fromInt64(0, type);
    const double rounded = kelm::roundHalfAwayFromZero(x);
    // The limits are tested before the casts below, because converting a double outside the
    // integer's range is undefined. Testing with >= also covers 64-bit types, whose largest value
    // rounds up to a power of two as a double.
    if (rounded <= low.toDouble())
        return low;
    if (rounded >= high.toDouble())
        return high;
    if (kelm::NumberValue::isSignedType(type))
        return kelm::NumberValue::fromInt64(static_cast<std::int64_t>(rounded), type);
    return kelm::NumberValue(static_cast<std::uint64_t>(rounded), type);
}

// Version indices.
constexpr int V316 = 17;
// Each index is one above the minor number in its name, as 24 for V3.23.
constexpr int V323 = 24;
constexpr int V324 = 25;
constexpr int LegacyUnitsWidth = 6;

void transferFloat32(KynArchive& archive, double& value)
{
    // Through NumberValue: a double past the float range has no defined static_cast.
    kelm::NumberValue narrow = kelm::NumberValue::fromDouble(value);
    narrow.convertTo(kelm::NumberValue::Float);
    auto bits = static_cast<std::uint32_t>(narrow.payload());
    // The float travels as its 32-bit pattern. The caller's double is replaced only when reading,
    // so writing does not cost it precision.
    archive.transfer32(bits);
    if (archive.isReading())
        value = std::bit_cast<float>(bits);
}

} // namespace

void transferCutOemText(KynArchive& archive, kelm::String& text, int width)
{
    if (!archive.isReading() && text.length() > static_cast<std::size_t>(width)) {
        // The cut is made on a copy, so writing an older version leaves the caller's full text in
        // memory.
        kelm::String cutText = cut(text, width);
        archive.warning(kelm::translate(L"'%0' cut to %1 characters for this KYN version").arg(text).arg(width));
        archive.transferFixedOemText(cutText, width);
        return;
    }
    archive.transferFixedOemText(text, width);
}

void UnitDescriptor::serialize(KynArchive& archive)
{
    // The older layouts do not carry a quantity, so without this a reused object would keep its
    // previous one. The third text, name, is not part of any layout and stays as it is.
    if (archive.isReading()) {
        unit = kelm::String();
        quantity = kelm::String();
    }
    if (archive.version() >= V324) {
        archive.transferString(unit);
        archive.transferString(quantity);
    } else if (archive.version() >= V323) {
        archive.transferString(unit);
    } else {
        transferCutOemText(archive, unit, LegacyUnitsWidth);
    }
}

// One sequence of transfers serves both directions, so the order of the calls is the file layout
// and a change affects both. Values kept behind setters go through local variables, which are
// filled from the object first and stored back at the end only when reading.
void ComType::serialize(KynArchive& archive)
{
    const bool reading = archive.isReading();
    kelm::String itemName = name();
    DataRef reference = ref();
    std::uint32_t flagWord = flags();
    kelm::NumberValue mask(bitMask(), kelm::NumberValue::UInt64);
    std::int16_t userScalar = m_userScalarRef;
    auto enumerationIndex = static_cast<std::int16_t>(m_enumerationRef);
    kelm::String format = m_formatText;

    if (archive.version() < V316) {
        // Remembered so that the last padding can fill the record to LegacyRecordSize whatever the
        // fields took; the fields together must not exceed that size, as the subtraction is
        // unsigned.
        const std::uint32_t start = archive.position();
        transferCutOemText(archive, itemName, NameWidth);
        transferCutOemText(archive, unitDescriptor.unit, LegacyUnitsWidth);
        writeDataRef(reference, archive);
        // The legacy record has room for one factor, so the quotient is written: multiplier 1 with
        // denominator 4 goes out as 0.25 and is read back as multiplier 0.25 with denominator 0.
        double gain = scale();
        transferFloat32(archive, gain);
        transferFloat32(archive, offset);
        bool readOnly = (flagWord & FlagReadOnly) != 0;
        bool hasMask = bitMask() != 0;
        bool isSignedValue = (flagWord & FlagSigned) != 0;
        archive.transfer8(readOnly);
        archive.transfer8(hasMask);
        archive.transfer8(isSignedValue);
        archive.transfer8(noRounding);
        archive.transfer16(roundingMode);
        mask.transfer(archive, kelm::NumberValue::Stored::Bitmask);
        archive.transferPadding(4);
        transferTableFlag(archive);
        archive.transfer64(lowerLimit);
        archive.transfer64(upperLimit);
        archive.transfer16(userScalar);
        archive.transfer8(conversionFlag);
        archive.transfer16(enumerationIndex);
        transferCutOemText(archive, format, FormatWidth);
        archive.transfer8(parameterLinked);
        archive.transferPadding(LegacyRecordSize - (archive.position() - start));
        if (reading) {
            multiplier = gain;
            denominator = 0.0;
            // The legacy record knows two flags only; the object's other flag bits are kept.
            flagWord = (flagWord & ~(FlagReadOnly | FlagSigned)) | (readOnly ? FlagReadOnly : 0) |
                       (isSignedValue ? FlagSigned : 0);
            // The mask bits are read in any case to keep the position right, but they count only
            // when the flag byte announced them.
            if (!hasMask)
                mask = kelm::NumberValue(0, kelm::NumberValue::UInt64);
        }
    } else {
        if (archive.version() < V323)
            transferCutOemText(archive, itemName, NameWidth);
        else
            archive.transferString(itemName);
        unitDescriptor.serialize(archive);
        writeDataRef(reference, archive);
        archive.transfer64(multiplier);
        archive.transfer64(offset);
        archive.transfer64(denominator);
        archive.transfer32(flagWord);
        bool hasMask = bitMask() != 0;
        archive.transfer8(hasMask);
        std::uint64_t bits = bitMask();
        archive.transfer64(bits);
        // A cleared mask flag overrides whatever bits were stored beside it.
        mask = kelm::NumberValue(hasMask ? bits : 0, kelm::NumberValue::UInt64);
        archive.transfer8(noRounding);
        archive.transfer16(roundingMode);
        transferTableFlag(archive);
        archive.transfer64(lowerLimit);
        archive.transfer64(upperLimit);
        archive.transfer16(userScalar);
        archive.transfer16(enumerationIndex);
        archive.transfer8(conversionFlag);
        if (archive.version() < V323)
            transferCutOemText(archive, format, FormatWidth);
        else
            archive.transferString(format);
        archive.transfer8(parameterLinked);
        std::uint8_t order = byteOrderSetting();
        archive.transfer8(order);
        if (reading)
            setByteOrder(order);
        // Comes last in the record, so fields added before it would shift the extended fields for
        // existing files.
        serializeExtendedFields(archive);
    }
    if (reading) {
        setName(itemName);
        setRef(reference);
        setFlags(flagWord);
        setBitMask(mask.payload());
        // Both references are assigned directly. Going through setEnumerationRef would clear the
        // user scalar whenever the record also names an enumeration.
        m_userScalarRef = userScalar;
        m_enumerationRef = enumerationIndex;
        setFormatText(format);
    }
}

void ComType::transferTableFlag(KynArchive& archive)
{
    // A flag without a table would announce a record that never follows.
    bool held = hasFunctionTable && table;
    archive.transfer8(held);
    // When reading, this can be true while no table is held yet; transferFunctionTable then has to
    // supply it. When writing, a flag without a table is cleared in the object too.
    hasFunctionTable = held;
}

// Must run after the record's serialize, which sets the flag tested here. That step also ensures
// that a table is held when writing, so the pointer needs no test of its own.
void ComType::transferFunctionTable(KynArchive& archive)
{
    if (!hasFunctionTable)
        return;
    if (archive.isReading())
        readFunctionTable(archive);
    else
        table->transferKyn(archive);
}

void ComType::readFunctionTable(KynArchive& archive)
{
    // Reading into a new table leaves the old one unchanged for other holders, such as clones that
    // share the pointer. If the transfer throws, this object also keeps its former table.
    kelm::RCPtr<FunctionTable> read(new FunctionTable);
    read->transferKyn(archive);
    table = read;
    hasFunctionTable = true;
}

// The transfer calls take references they may write to, so this const method hands them local
// copies throughout. The cuts are made here directly and give no warning, unlike those in
// serialize.
void ComType::writeV306(KynArchive& archive) const
{
    kelm::String itemName = cut(name(), NameWidth - 1);
    kelm::String units = cut(unitDescriptor.unit, UnitsWidth);
    archive.transferFixedOemText(itemName, NameWidth);
    archive.transferFixedOemText(units, LegacyUnitsWidth);
    DataRef reference = ref();
    writeDataRefComCode(reference, archive);
    double gain = scale();
    double shift = offset;
    transferFloat32(archive, gain);
    transferFloat32(archive, shift);
    bool readOnly = (flags() & FlagReadOnly) != 0;
    bool hasMask = bitMask() != 0;
    bool isSignedValue = (flags() & FlagSigned) != 0;
    bool exact = noRounding;
    archive.transfer8(readOnly);
    archive.transfer8(hasMask);
    archive.transfer8(isSignedValue);
    archive.transfer8(exact);
    std::uint16_t rounding = roundingMode;
    archive.transfer16(rounding);
    kelm::NumberValue mask(bitMask(), kelm::NumberValue::UInt64);
    mask.transfer(archive, kelm::NumberValue::Stored::Bitmask);
    archive.transferPadding(4);
    // Same rule as transferTableFlag, applied without changing the object.
    bool held = hasFunctionTable && table;
    archive.transfer8(held);
    double lower = lowerLimit;
    double upper = upperLimit;
    archive.transfer64(lower);
    archive.transfer64(upper);
}

void ComType::setEnumerationRef(std::int32_t index) noexcept
{
    m_enumerationRef = index;
    // A negative index only removes the enumeration and leaves the user scalar alone.
    // setUserScalarRef has no such effect on the enumeration, so the later call matters when both
    // are set.
    if (index >= 0)
        m_userScalarRef = -1;
}

void ComType::setFormatText(const kelm::String& text)
{
    m_formatText = text;
    // Without a compiled format, valueToText chooses the number of decimals from each value.
    if (text.isEmpty())
        m_format.reset();
    else
        m_format.emplace(text);
}

void ComType::setScaling(const kelm::String& name, const kelm::String& units, const DataRef& ref, double gain,
                         double valueOffset, std::uint32_t flags, std::uint64_t bitmask, bool useBitmask,
                         std::uint16_t rounding, double lower, double upper, std::int16_t userScalar,
                         std::int32_t enumerationIndex, const kelm::String& format, bool linked)
{
    setName(cut(name, NameWidth));
    unitDescriptor.unit = cut(units, UnitsWidth);
    setRef(ref);
    multiplier = gain;
    offset = valueOffset;
    setFlags(flags);
    // A mask of 0 means no mask; serialize derives its mask flag from the same test.
    setBitMask(useBitmask ? bitmask : 0);
    roundingMode = rounding;
    lowerLimit = lower;
    upperLimit = upper;
    setUserScalarRef(userScalar);
    setEnumerationRef(enumerationIndex);
    setFormatText(cut(format, FormatWidth));
    parameterLinked = linked;
}

int ComType::decimalPlaces() const
{
    return m_format ? m_format->decimals() : 0;
}

MetaObject* ComType::getDependency(int index) const
{
    if (index < 0)
        return nullptr;
    if (index > 2)
        throwDependencyRange("ComType");
    if (index == 0)
        return KynItem::getDependency(0);
    const Kyn* owner = document();
    if (!owner)
        return nullptr;
    return index == 1 ? owner->userScalars.at(m_userScalarRef) : owner->enumerations.at(m_enumerationRef);
}

Enumeration* ComType::enumeration() const
{
    // getDependency is virtual, and legacy::ComString answers null there, so a length carried in
    // its enumeration field is not looked up as an enumeration here.
    return dynamic_cast<Enumeration*>(getDependency(2));
}

UserScalar* ComType::activeUserScalar() const
{
    const Kyn* owner = document();
    // A disabled scalar counts as none, which sends the conversions on to the function table or
    // the linear scaling.
    UserScalar* scalar = owner && m_userScalarRef >= 0 ? owner->userScalarAt(m_userScalarRef) : nullptr;
    return scalar && scalar->isEnabled() ? scalar : nullptr;
}

// Visits the axis slots 0 to 4 in order. The cast gives null for an empty slot or an object of
// another type, and such slots are skipped.
template <class Visit>
void ComType::forEachAxis(Visit visit) const
{
    for (int i = 0; i < 5; ++i)
        if (auto* each = dynamic_cast<Axis*>(axis(i)))
            visit(*each);
}

void ComType::resolveLinks()
{
    resetCache();
    forEachAxis([](Axis& each) { each.resolveLinks(); });
}

void ComType::optionIndexChanged(const std::vector<int>& newIndex)
{
    // The base class updates this object's own option reference; the axes hold theirs separately
    // and need their own call.
    EcuObject::optionIndexChanged(newIndex);
    forEachAxis([&](Axis& each) { each.optionIndexChanged(newIndex); });
}

void ComType::parameterIndexChanged(const std::vector<int>& newIndex)
{
    forEachAxis([&](Axis& each) { each.parameterIndexChanged(newIndex); });
}

void ComType::tableIndexChanged(const std::vector<int>& newIndex)
{
    forEachAxis([&](Axis& each) { each.tableIndexChanged(newIndex); });
}

void ComType::userScalarIndexChanged(const std::vector<int>& newIndex)
{
    renumberIndex(m_userScalarRef, newIndex);
    // A user scalar cached under the old index could be the wrong object after renumbering.
    resetCache();
    forEachAxis([&](Axis& each) { each.userScalarIndexChanged(newIndex); });
}

EcuComCode ComType::ecuCode() const
{
    // An element of 5 bytes is legal but has no size code.
    try {
        return EcuComCode::fromDataRef(ref());
    } catch (const std::domain_error&) {
        return {};
    }
}

// Null when the document, its active calibration or the calibration's pin kinds are absent;
// callers then treat the value as an ordinary one.
OptionPinKinds* ComType::pinKinds() const
{
    const Kyn* owner = document();
    ICalibration* calibration = owner ? owner->activeCalibration() : nullptr;
    return calibration ? calibration->optionPinKinds() : nullptr;
}

bool ComType::attributeOrGroup(const wchar_t* attribute, bool (OptionPinKinds::*group)(const ComType&) const) const
{
    // An attribute settles the question alone: one that reads as false gives false even when the
    // calibration's group contains this object.
    if (hasProperty(attribute)) {
        bool isBoolean = false;
        const bool value = kelm::StringToBool(property(attribute), &isBoolean);
        return !isBoolean || value;
    }
    const OptionPinKinds* kinds = pinKinds();
    return kinds && (kinds->*group)(*this);
}

bool ComType::isOutPinOption() const
{
    return attributeOrGroup(L"out_pin", &OptionPinKinds::isOutPinOption);
}

bool ComType::isA2dOption() const
{
    return attributeOrGroup(L"a2d_in", &OptionPinKinds::isA2dOption);
}

bool ComType::isPwmOption() const
{
    return attributeOrGroup(L"pwm_sel", &OptionPinKinds::isPwmOption);
}

bool ComType::isSwitchInputOption() const
{
    return attributeOrGroup(L"swt_in", &OptionPinKinds::isSwitchInputOption);
}

// The order of the tests is the priority. Each test looks at its attribute and then its group, so
// an output pin found through the group wins over an "a2d_in" attribute.
PinKind ComType::pinKind() const
{
    if (isOutPinOption())
        return PinKind::OutPin;
    if (isA2dOption())
        return PinKind::A2d;
    if (isPwmOption())
        return PinKind::Pwm;
    if (isSwitchInputOption())
        return PinKind::SwitchInput;
    return PinKind::None;
}

double ComType::scale() const noexcept
{
    return denominator != 0.0 ? multiplier / denominator : multiplier;
}

bool ComType::isTwoState() const noexcept
{
    // Mask 0x08 has one bit set and qualifies; 0x0C has two and 0 has none, so neither does.
    return std::popcount(bitMask()) == 1;
}

// With multiplier 1, denominator 4 and offset -10, raw 100 gives 100 * 0.25 - 10 = 15. The display
// limits take no part, so results are not clamped to them.
kelm::NumberValue ComType::rawToPhysical(const kelm::NumberValue& raw) const
{
    if (const UserScalar* scalar = activeUserScalar())
        return scalar->toPhysical(raw, nullptr);
    if (const FunctionTable* held = functionTable())
        return held->evaluate(raw);
    return kelm::NumberValue::fromDouble(raw.toDouble() * scale() + offset);
}

kelm::NumberValue ComType::physicalToRaw(const kelm::NumberValue& physical) const
{
    const int type = rawType();
    kelm::NumberValue raw;
    const UserScalar* scalar = activeUserScalar();
    // The same precedence as in rawToPhysical, so both directions use the same conversion; the
    // scalar wins when a table is held too.
    if (const FunctionTable* held = functionTable(); scalar || held) {
        raw = scalar ? scalar->toRaw(physical, nullptr) : held->evaluateInverse(physical);
        if (kelm::NumberValue::isFloatingType(type) || type == kelm::NumberValue::None)
            return raw;
        return toIntegerType(raw.toDouble(), type);
    }
    // With scale 0.25 and offset -10, physical 15 gives (15 + 10) / 0.25 = 100. For a UInt8,
    // physical 60 gives 280, which saturates to 255.
    const double factor = scale();
    // A zero scale maps every raw value to the offset; raw 0 is as good as any.
    const double x = factor != 0.0 ? (physical.toDouble() - offset) / factor : 0.0;
    if (type == kelm::NumberValue::Float) {
        // Saturated like the integer kinds; past the float range a static_cast is undefined.
        constexpr double Largest = std::numeric_limits<float>::max();
        return kelm::NumberValue::fromFloat(static_cast<float>(std::isnan(x) ? x : std::clamp(x, -Largest, Largest)));
    }
    if (type == kelm::NumberValue::Double || type == kelm::NumberValue::None)
        return kelm::NumberValue::fromDouble(x);
    return toIntegerType(x, type);
}

// The first representation that applies is used, from the most specific to the plain number.
// textToValue keeps the same order, so a change here needs its counterpart there.
kelm::String ComType::valueToText(const kelm::NumberValue& raw) const
{
    if (kelm::NumberValue::isCodeType(raw.type()))
        return comCodeText(codeOf(raw), document());
    if (const OptionPinKinds* kinds = pinKinds())
        if (const PinKind kind = pinKind(); kind != PinKind::None)
            return kinds->textForValue(kind, raw);
    // A reference that finds no enumeration falls through to the ON/OFF and number forms instead
    // of failing.
    if (m_enumerationRef >= 0)
        if (const Enumeration* names = enumeration())
            return names->textOf(raw);
    if (isTwoState()) {
        // The raw value is compared with 1 and 0, not with the mask, so the selected bit is
        // expected in the lowest position: with mask 0x08, raw 1 shows "ON" and raw 8 shows
        // "Error".
        const double value = raw.toDouble();
        return kelm::String(value == 1.0 ? L"ON" : value == 0.0 ? L"OFF" : L"Error");
    }
    const kelm::NumberValue physical = rawToPhysical(raw);
    if (m_format)
        return m_format->toText(physical);
    const double x = physical.toDouble();
    return kelm::String::number(x, 'f', kelm::decimalPlaces(x));
}

kelm::NumberValue ComType::textToValue(const kelm::String& text, bool* ok) const
{
    // Callers may pass a null ok when they do not need the outcome.
    auto answer = [ok](bool good, kelm::NumberValue value) {
        if (ok)
            *ok = good;
        return value;
    };
    // There is no raw value to inspect here, so the object's own raw type decides, where
    // valueToText looks at the type of the value it is given.
    if (const int type = rawType(); kelm::NumberValue::isCodeType(type)) {
        bool found = false;
        const std::uint64_t code = comCodeOfName(text, type, document(), &found);
        return answer(found, kelm::NumberValue(code, type));
    }
    if (const OptionPinKinds* kinds = pinKinds())
        if (const PinKind kind = pinKind(); kind != PinKind::None) {
            // The pin names have the last word: a text they do not know fails here and is not
            // tried as a number. The enumeration below behaves the same way.
            bool found = false;
            const kelm::NumberValue value = kinds->valueForText(kind, text, &found);
            return answer(found, value);
        }
    if (m_enumerationRef >= 0)
        if (const Enumeration* names = enumeration()) {
            kelm::NumberValue value;
            const bool found = names->valueOf(text, value);
            // An entry's value may be of another width (the legacy form holds 32-bit values):
            // the answer is a raw value of this object, as the number path gives.
            if (found && rawType() != kelm::NumberValue::None)
                value.convertTo(rawType());
            return answer(found, value);
        }
    if (isTwoState()) {
        const std::wstring wide = text.toStdWString();
        // Upper and lower case are both accepted, but nothing except the two words is, so "1"
        // fails. An object without a raw type answers with a UInt8.
        if (equalsIgnoringCase(wide, L"ON"))
            return answer(true, toIntegerType(1, rawType() == kelm::NumberValue::None ? kelm::NumberValue::UInt8 : rawType()));
        if (equalsIgnoringCase(wide, L"OFF"))
            return answer(true, toIntegerType(0, rawType() == kelm::NumberValue::None ? kelm::NumberValue::UInt8 : rawType()));
        return answer(false, {});
    }
    const std::optional<double> number = parseNumber(text);
    if (!number)
        return answer(false, {});
    // A number outside the raw range still succeeds with the saturated value; ok reports only that
    // the text was a number.
    return answer(true, physicalToRaw(kelm::NumberValue::fromDouble(*number)));
}

std::pair<kelm::NumberValue, kelm::NumberValue> ComType::rawRange() const
{
    const int type = rawType();
    // Without a raw type there are no type limits to take, so the base class decides.
    if (type == kelm::NumberValue::None)
        return MetaObject::rawRange();
    return {kelm::NumberValue::minValue(type), kelm::NumberValue::maxValue(type)};
}

std::pair<double, double> ComType::physicalRange() const
{
    const auto [low, high] = rawRange();
    const double a = rawToPhysical(low).toDouble();
    const double b = rawToPhysical(high).toDouble();
    // A negative scale reverses the ends: a UInt8 with scale -0.5 and offset 0 gives 0 and -127.5,
    // returned as -127.5 to 0. Only the two raw ends are converted, so a table or scalar that
    // peaks between them is not reflected.
    return a <= b ? std::pair{a, b} : std::pair{b, a};
}

} // namespace kelmcom
