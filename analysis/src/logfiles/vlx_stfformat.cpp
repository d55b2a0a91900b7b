#include "logfiles/vlx_stfformat.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_uuid.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "codec/kelm_digest.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <mutex>

namespace vlx::stf {

namespace {

using Wide = __int128;

constexpr Wide Int64Max = std::numeric_limits<std::int64_t>::max();
constexpr Wide Int64Min = std::numeric_limits<std::int64_t>::min();

bool fitsInt64(Wide value) noexcept { return value >= Int64Min && value <= Int64Max; }

template <class T>
bool readNumber(OB5_Item item, std::uint16_t vid, T& out)
{
    T value{};
    if (!Obsidia5::getValueExact(item, vid, &value, sizeof(value)))
        return false;
    out = value;
    return true;
}

template <class T>
T numberOr(OB5_Item item, std::uint16_t vid, T fallback)
{
    readNumber(item, vid, fallback);
    return fallback;
}

template <class T>
bool writeNumber(OB5_Item item, std::uint16_t vid, T value)
{
    return OB5_setValue(item, vid, &value, sizeof(value)) == OB5_OK;
}

// A text, or the value deleted when the text is empty.
void writeTextOrDelete(OB5_Item item, std::uint16_t vid, const kelm::String& text)
{
    if (text.empty())
        OB5_deleteValue(item, vid);
    else
        OB5_setUtf16(item, vid, text.ToStdWstring().c_str());
}

} // namespace

// ---- Equipment kinds -------------------------------------------------------------------

bool isBeaconFamily(std::uint16_t kind) noexcept
{
    return kind == EQUIP_ZQ9 || kind == EQUIP_ZQ7 || kind == EQUIP_ZQ8 || kind == EQUIP_QUVEN8;
}

bool isLegacyFamily(std::uint16_t kind) noexcept
{
    return kind == EQUIP_ZQ11 || kind == EQUIP_ZQ11L7 || kind == EQUIP_ZQ11L9 || kind == EQUIP_ZQ11S;
}

bool isExternalSourceKind(std::uint16_t kind) noexcept
{
    return kind == EQUIP_PX76 || kind == EQUIP_WN95;
}

bool isFixedTableKind(std::uint16_t kind) noexcept
{
    return kind == EQUIP_ZQ11 || kind == EQUIP_ZQ81 || kind == EQUIP_ZQ11P || kind == EQUIP_ZQ11L7;
}

OB5_Item findSessionItem(OB5_Item root)
{
    for (std::uint16_t kind = EQUIP_ZQ05; kind <= EQUIP_ECU_LOGGER; ++kind) {
        if (kind == EQUIP_EXTERNAL)
            continue;
        if (OB5_Item item = firstAttachedChild(root, kind))
            return item;
    }
    return nullptr;
}

OB5_Item sessionItem(OB5_Item root)
{
    OB5_Item item = findSessionItem(root);
    if (item == nullptr)
        throw kelm::Exception(kelm::translate(L"Invalid log file format."));
    return item;
}

OB5_Item firstAttachedChild(OB5_Item item, std::uint16_t typeId)
{
    OB5_Item child = OB5_getItem(item, typeId, 0);
    return child != nullptr && !OB5_isItemDetached(child) ? child : nullptr;
}

// ---- Rates -----------------------------------------------------------------------------

bool Clock::isOneMillisecond() const noexcept
{
    if (denominator == 1000 && numerator == 1)
        return true;
    return numerator != 0 && Wide{numerator} * 1000 == Wide{denominator};
}

Clock readClock(OB5_Item sessionItem)
{
    Clock clock;
    readNumber(sessionItem, VID_RATE_64, clock.numerator);
    readNumber(sessionItem, VID_RATE_DIVISOR_64, clock.denominator);
    return clock;
}

RateSpec rateOfIntervalCode(std::uint8_t code) noexcept
{
    if (code >= IntervalTableMs.size())
        return RateSpec::ofKind(RateSpec::Off);
    return {RateSpec::Fixed, IntervalTableMs[code], RateSpec::MillisecondsPerSecond};
}

int intervalCodeOf(std::int64_t milliseconds) noexcept
{
    const auto found = std::find(IntervalTableMs.begin(), IntervalTableMs.end(), milliseconds);
    return found == IntervalTableMs.end() ? -1 : static_cast<int>(found - IntervalTableMs.begin());
}

RateSpec readRate(OB5_Item item, const Clock& clock)
{
    std::int64_t ticks = 0;
    if (readNumber(item, VID_RATE_64, ticks)) {
        Wide value = Wide{ticks} * clock.numerator;
        Wide units = clock.denominator;
        if (value == 0)
            return RateSpec::ofKind(RateSpec::Off);
        if (!fitsInt64(value) || !fitsInt64(units)) {
            // Lowest terms may still fit where the plain product does not.
            Wide a = value < 0 ? -value : value;
            Wide b = units < 0 ? -units : units;
            while (b != 0) {
                const Wide rest = a % b;
                a = b;
                b = rest;
            }
            if (a != 0) {
                value /= a;
                units /= a;
            }
            if (!fitsInt64(value) || !fitsInt64(units))
                return RateSpec::undefined();
        }
        return {RateSpec::Fixed, static_cast<std::int64_t>(value), static_cast<std::int64_t>(units)};
    }

    std::int32_t micro = 0;
    if (readNumber(item, VID_RATE_MICROSEC, micro) && micro != 0) {
        if (micro > 0)
            return {RateSpec::Fixed, micro, RateSpec::MicrosecondsPerSecond};
        switch (micro) {
        case -1:
            return RateSpec::ofKind(RateSpec::Variable);
        case -2:
            return RateSpec::ofKind(RateSpec::Undefined);
        case -3:
            return RateSpec::ofKind(RateSpec::Constant);
        default:
            throw kelm::Exception(kelm::translate(L"Unknown log rate %0").arg(micro));
        }
    }

    return rateOfIntervalCode(numberOr<std::uint8_t>(item, VID_ABS_RATE, 255));
}

void writeRate(OB5_Item item, const RateSpec& rate, const Clock& clock)
{
    switch (rate.kind) {
    case RateSpec::Off:
        OB5_deleteValue(item, VID_RATE_64);
        OB5_deleteValue(item, VID_ABS_RATE);
        OB5_deleteValue(item, VID_RATE_MICROSEC);
        return;
    case RateSpec::Constant:
    case RateSpec::Undefined:
    case RateSpec::Variable:
        OB5_deleteValue(item, VID_RATE_64);
        OB5_deleteValue(item, VID_ABS_RATE);
        writeNumber<std::int32_t>(item, VID_RATE_MICROSEC, static_cast<std::int32_t>(rate.kind) - 256);
        return;
    case RateSpec::Fixed:
        break;
    default:
        throw kelm::Exception(kelm::translate(L"stf::File::writeRate: Log rate type not handled."));
    }

    const Wide value = rate.value;
    const Wide units = rate.unitsPerSecond;

    // Microseconds, and whether the interval is a whole number of milliseconds.
    bool microFits = false;
    std::int32_t micro = 0;
    int code = -1;
    if (units != 0) {
        const Wide nanoseconds = value * RateSpec::NanosecondsPerSecond / units;
        const Wide microseconds = nanoseconds / 1000;
        microFits = microseconds >= std::numeric_limits<std::int32_t>::min() &&
                    microseconds <= std::numeric_limits<std::int32_t>::max();
        if (microFits)
            micro = static_cast<std::int32_t>(microseconds);
        const Wide scaled = value * RateSpec::MillisecondsPerSecond;
        // A count too long for 32 bits is in no table entry.
        if (scaled % units == 0 && fitsInt64(scaled / units))
            code = intervalCodeOf(static_cast<std::int64_t>(scaled / units));
    }

    // Ticks of the clock, truncated toward zero.
    // Only a positive count is a microsecond interval: the negative ones are the other kinds
    // and 0 is none.
    const bool microUsable = microFits && micro > 0;
    bool ticksWritten = false;
    const bool keepTicks = OB5_valueHandle(item, VID_RATE_64) != nullptr ||
                           (!clock.isOneMillisecond() && clock.denominator != 0) || !microUsable;
    if (keepTicks && clock.numerator != 0 && units != 0) {
        const Wide ticks = value * clock.denominator / (units * clock.numerator);
        // An interval shorter than one tick would store 0 ticks, which reads back as Off: the
        // other two values keep it instead.
        if (ticks != 0 && fitsInt64(ticks))
            ticksWritten = writeNumber<std::int64_t>(item, VID_RATE_64, static_cast<std::int64_t>(ticks));
    }
    if (!ticksWritten)
        OB5_deleteValue(item, VID_RATE_64);

    if (code >= 0)
        writeNumber<std::uint8_t>(item, VID_ABS_RATE, static_cast<std::uint8_t>(code));
    else
        OB5_deleteValue(item, VID_ABS_RATE);
    if (microUsable)
        writeNumber<std::int32_t>(item, VID_RATE_MICROSEC, micro);
    else
        OB5_deleteValue(item, VID_RATE_MICROSEC);
}

// ---- Identifiers -----------------------------------------------------------------------

kelm::Uuid readIdentifier(OB5_Item item)
{
    kelm::Uuid id;
    std::string text;
    // The braced textual form; the plain one and the 32 digits are the binding's.
    if (OB5_getValueSize(item, VID_UUID_STR) > kelm::Uuid::PackedLength + 1 &&
        Obsidia5::getRawString(item, VID_UUID_STR, text) && text.size() == kelm::Uuid::TextLength + 2 &&
        text.front() == '{' && text.back() == '}') {
        const std::string plain = text.substr(1, kelm::Uuid::TextLength);
        if (!kelm::Uuid::parse(id, plain.c_str()))
            return kelm::Uuid();
        return id;
    }
    if (!Obsidia5::readUuid(item, id))
        return kelm::Uuid();
    return id;
}

bool writeIdentifier(OB5_Item item, const kelm::Uuid& id)
{
    std::array<char, kelm::Uuid::PackedLength + 1> text{};
    kelm::HexEncode16(id.data(), text.data());
    return OB5_setValue(item, VID_UUID_STR, text.data(), text.size()) == OB5_OK;
}

// ---- CAN identifiers -------------------------------------------------------------------

const CanIdValues CanCodeValues{VID_CANCODE, VID_EXT_CAN_CODE};
const CanIdValues CanOutputValues{VID_CAN_OUTPUT, VID_EXT_CAN_OUTPUT};
const CanIdValues ProtectedCanCodeValues{VID_PROTECTED_CANCODE, VID_PROTECTED_EXT_CAN_CODE};

bool readCanId(OB5_Item item, const CanIdValues& values, std::uint32_t& id)
{
    std::uint32_t extended = 0;
    if (readNumber(item, values.extendedVid, extended)) {
        id = (extended >> 3) | CanIdExtended;
        return true;
    }
    std::uint16_t standard = 0;
    if (readNumber(item, values.standardVid, standard)) {
        id = standard >> 5;
        return true;
    }
    return false;
}

bool writeCanId(OB5_Item item, const CanIdValues& values, std::uint32_t id)
{
    if ((id & CanIdExtended) != 0) {
        OB5_deleteValue(item, values.standardVid);
        return writeNumber<std::uint32_t>(item, values.extendedVid, (id & CanIdExtendedMask) << 3);
    }
    OB5_deleteValue(item, values.extendedVid);
    return writeNumber<std::uint16_t>(item, values.standardVid, static_cast<std::uint16_t>((id & CanIdStandardMask) << 5));
}

// ---- Sample types ----------------------------------------------------------------------

SampleType sampleTypeOfCode(std::uint8_t code) noexcept
{
    static constexpr std::array<SampleType, 36> Table = {{
        {72, false},  {68, false},  {4, true},    {4, false},   {132, true},  {132, false}, // 0-5
        {2, true},    {2, false},   {130, true},  {130, false}, {129, false}, {1, false},   // 6-11
        {0, false},   {0, false},   {0, false},   {0, false},   {0, false},   {0, false},   // 12-17
        {0, false},   {8, true},    {8, false},   {136, true},  {136, false}, {3, true},    // 18-23
        {3, false},   {131, true},  {131, false}, {34, false},  {35, false},  {36, false},  // 24-29
        {34, true},   {35, true},   {36, true},   {72, true},   {68, true},   {17, false},  // 30-35
    }};
    return code < Table.size() ? Table[code] : SampleType{};
}

std::uint8_t sampleTypeOfDbcType(std::uint8_t dbcType, std::uint32_t size) noexcept
{
    switch (dbcType) {
    case 0:
        return size >= 1 && size <= 8 ? static_cast<std::uint8_t>(0x80 | size) : 0;
    case 1:
        return size >= 1 && size <= 8 ? static_cast<std::uint8_t>(size) : 0;
    case 2:
        return size == 4 ? 68 : 0;
    case 3:
        return size == 8 ? 72 : 0;
    default:
        return 0;
    }
}

// ---- Lap marks -------------------------------------------------------------------------

std::uint8_t mapLegacyLapMarkCode(std::uint8_t code) noexcept
{
    static constexpr std::array<std::uint8_t, 27> Starts = {40,  47,  54,  62,  69,  76,  84,  92,  99,
                                                            106, 114, 121, 128, 136, 143, 150, 158, 165,
                                                            172, 180, 187, 195, 202, 210, 217, 224, 231};
    if (code >= 5 && code <= 35)
        return 32;
    for (const std::uint8_t start : Starts) {
        if (code >= start && code <= start + 5)
            return static_cast<std::uint8_t>(start + 2);
    }
    return code;
}

LapMarkRecord readLapMark(OB5_Item item)
{
    LapMarkRecord mark;
    readNumber(item, VID_YEAR, mark.year);
    readNumber(item, VID_MONTH, mark.month);
    readNumber(item, VID_DAYS, mark.day);
    readNumber(item, VID_HOURS, mark.hours);
    readNumber(item, VID_MINUTES, mark.minutes);
    readNumber(item, VID_SECONDS, mark.seconds);
    readNumber(item, VID_MILLISECS, mark.milliseconds);
    readNumber(item, VID_LMCODE, mark.code);
    std::uint8_t extended = 0;
    if (readNumber(item, VID_MARKER_TYPE_EX, extended))
        mark.extendedType = extended;
    readNumber(item, VID_RUNTIME, mark.runTime);
    mark.enabled = numberOr<std::uint8_t>(item, VID_ENABLED, mark.code < 3 ? 0 : 1) != 0;
    mark.visible = numberOr<std::uint8_t>(item, VID_VISIBLE, 1) != 0;
    mark.lapFlag = numberOr<std::uint8_t>(item, VID_LT_LAP, 0) != 0;
    Obsidia5::getUtf8String(item, VID_NAME, mark.name);
    Obsidia5::getUtf8String(item, VID_LONG_VARSTR, mark.description);
    if (mark.extendedType == -1 || mark.extendedType == 255)
        mark.code = mapLegacyLapMarkCode(mark.code);
    kelm::Uuid::generate(mark.identifier);
    return mark;
}

void writeLapMark(OB5_Item item, const LapMarkRecord& mark)
{
    writeNumber(item, VID_YEAR, mark.year);
    writeNumber(item, VID_MONTH, mark.month);
    writeNumber(item, VID_DAYS, mark.day);
    writeNumber(item, VID_HOURS, mark.hours);
    writeNumber(item, VID_MINUTES, mark.minutes);
    writeNumber(item, VID_SECONDS, mark.seconds);
    writeNumber(item, VID_MILLISECS, mark.milliseconds);
    writeNumber(item, VID_LMCODE, mark.code);
    if (mark.extendedType >= 0)
        writeNumber<std::uint8_t>(item, VID_MARKER_TYPE_EX, static_cast<std::uint8_t>(mark.extendedType));
    else
        OB5_deleteValue(item, VID_MARKER_TYPE_EX);
    writeNumber(item, VID_RUNTIME, mark.runTime);
    writeNumber<std::uint8_t>(item, VID_ENABLED, mark.enabled ? 1 : 0);
    writeNumber<std::uint8_t>(item, VID_VISIBLE, mark.visible ? 1 : 0);
    writeNumber<std::uint8_t>(item, VID_LT_LAP, mark.lapFlag ? 1 : 0);
    writeTextOrDelete(item, VID_NAME, mark.name);
    writeTextOrDelete(item, VID_LONG_VARSTR, mark.description);
}

// ---- Open and save options -------------------------------------------------------------

namespace {

// The file key is a fixed value of the file format, not a secret: our engine ignores option
// 2 and enciphers nothing, so the key protects nothing. It is kept only so that files carry
// the option the format names. Never log it.
struct FileKeyTexts
{
    std::mutex lock;
    std::string first = "{4BD42A05-E8EF-4D90-8CCD-2BC87B404957}";
    std::string second = "{1A879331-B33E-46FE-8479-72AE79B44D9A}";
};

FileKeyTexts& fileKeyTexts()
{
    static FileKeyTexts texts;
    return texts;
}

bool isBracedGuid(const std::string& text)
{
    if (text.size() != 38 || text.front() != '{' || text.back() != '}')
        return false;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        const bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? text[i] != '-' : std::isxdigit(static_cast<unsigned char>(text[i])) == 0)
            return false;
    }
    return true;
}

} // namespace

bool setFileKeyTexts(const std::string& first, const std::string& second)
{
    if (!isBracedGuid(first) || !isBracedGuid(second))
        return false;
    FileKeyTexts& texts = fileKeyTexts();
    const std::lock_guard<std::mutex> guard(texts.lock);
    texts.first = first;
    texts.second = second;
    return true;
}

std::string fileKey()
{
    kelm::Sha1 digest;
    {
        FileKeyTexts& texts = fileKeyTexts();
        const std::lock_guard<std::mutex> guard(texts.lock);
        digest.update(texts.first.data(), texts.first.size());
        digest.update(texts.second.data(), texts.second.size());
    }
    const kelm::Sha1::Digest bytes = digest.final();
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string key;
    key.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        key.push_back(Digits[byte >> 4]);
        key.push_back(Digits[byte & 0x0F]);
    }
    return key;
}

FileOptions::FileOptions(std::uint32_t fileTypeValue)
    : m_key(fileKey())
{
    m_options[0] = {OB5_OPTION_FILE_TYPE, fileTypeValue, nullptr};
    point();
}

FileOptions FileOptions::forOpen()
{
    return FileOptions(0);
}

FileOptions FileOptions::forSave(std::int32_t openedFileType)
{
    return FileOptions(openedFileType == static_cast<std::int32_t>(OpenedAsType21) ? 1U : 0U);
}

FileOptions::FileOptions(const FileOptions& other)
    : m_key(other.m_key)
    , m_options(other.m_options)
{
    point();
}

FileOptions& FileOptions::operator=(const FileOptions& other)
{
    m_key = other.m_key;
    m_options = other.m_options;
    point();
    return *this;
}

FileOptions::~FileOptions() = default;

void FileOptions::point()
{
    m_options[1] = {OB5_OPTION_FILE_KEY, static_cast<std::uint32_t>(m_key.size()), m_key.data()};
}

} // namespace vlx::stf
