// The vocabulary of STF log files: equipment kinds, the session item, rates, identifiers, CAN
// identifiers, sample type codes, lap marks and the open and save options. Every conversion
// between a stored value and its meaning lives here once; the file object reads and writes
// through these.
#pragma once

#include "base/kelm_string.h"
#include "data/kelm_uuid.h"
#include "logdata/vlx_logdatarate.h"

#include <obsidia5/obsidia5.h>

#include <array>
#include <cstdint>
#include <string>

namespace vlx::stf {

// ---- Equipment kinds -------------------------------------------------------------------

bool isBeaconFamily(std::uint16_t kind) noexcept;       // 25, 28, 30, 31
bool isLegacyFamily(std::uint16_t kind) noexcept;       // 3, 12, 15, 16
bool isExternalSourceKind(std::uint16_t kind) noexcept; // 23, 26
bool isFixedTableKind(std::uint16_t kind) noexcept;     // 3, 10, 22, 12

// The session item: the first attached child of the root among the type ids 1 to 32, in
// ascending order, skipping 9 (external items). Null when the root has none.
OB5_Item findSessionItem(OB5_Item root);
// The same, or kelm::Exception "Invalid log file format." (translated).
OB5_Item sessionItem(OB5_Item root);

// The first child of the type id when it is attached, else null: how the root's notes,
// access control, application access and calibration items are found.
OB5_Item firstAttachedChild(OB5_Item item, std::uint16_t typeId);

// ---- Rates -----------------------------------------------------------------------------

// One clock tick lasts numerator / denominator seconds.
struct Clock
{
    std::int64_t numerator = 1;
    std::int64_t denominator = 1000;

    // 1/1000 exactly, in any terms.
    bool isOneMillisecond() const noexcept;
};

// The session item's clock; each term that is absent keeps its default.
Clock readClock(OB5_Item sessionItem);

// VID_ABS_RATE codes 0 to 16 in milliseconds; the other codes mean no rate.
inline constexpr std::array<std::int32_t, 17> IntervalTableMs = {
    1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 30000, 60000, 120000, 300000};
// Fixed at the table's interval, or Off (1/1) for the codes without one.
RateSpec rateOfIntervalCode(std::uint8_t code) noexcept;
// The code of a whole number of milliseconds; -1 when the table lacks it.
int intervalCodeOf(std::int64_t milliseconds) noexcept;

// The rate stored on a channel, source or rate record, by the first rule that applies:
// VID_RATE_64 in clock ticks, VID_RATE_MICROSEC (positive, or -1 variable, -2 undefined,
// -3 constant), VID_ABS_RATE (absent counts as 255). Another negative VID_RATE_MICROSEC throws
// kelm::Exception "Unknown log rate %0". A tick count whose product with the clock does not fit
// 64 bits even in lowest terms reads as Undefined.
RateSpec readRate(OB5_Item item, const Clock& clock);

// Stores the rate in the three values. Kinds other than Off, Fixed, Constant, Undefined and
// Variable throw kelm::Exception "stf::File::writeRate: Log rate type not handled.". A fixed
// rate keeps VID_RATE_64 (truncated to whole ticks) when the item had it or the clock is not
// one millisecond, but never as 0 ticks, which would read back as Off; an interval too long
// for VID_RATE_MICROSEC (32 bits of microseconds), or not positive there, is kept in
// VID_RATE_64 instead, so that it is neither cut nor read as one of the other kinds.
void writeRate(OB5_Item item, const RateSpec& rate, const Clock& clock);

// ---- Identifiers -----------------------------------------------------------------------

// VID_UUID_STR; the null identifier when absent or unreadable.
kelm::Uuid readIdentifier(OB5_Item item);
// 32 upper-case hexadecimal digits of the bytes in memory order and a NUL.
bool writeIdentifier(OB5_Item item, const kelm::Uuid& id);

// ---- CAN identifiers -------------------------------------------------------------------

// In memory: the identifier in the low 29 bits, CanIdExtended set for a 29-bit one.
inline constexpr std::uint32_t CanIdExtended = 0x20000000;
inline constexpr std::uint32_t CanIdStandardMask = 0x7FF;
inline constexpr std::uint32_t CanIdExtendedMask = 0x1FFFFFFF;

// The two values that hold one identifier: the standard one in 2 bytes shifted left by 5,
// the extended one in 4 bytes shifted left by 3.
struct CanIdValues
{
    std::uint16_t standardVid;
    std::uint16_t extendedVid;
};
extern const CanIdValues CanCodeValues;           // VID_CANCODE, VID_EXT_CAN_CODE
extern const CanIdValues CanOutputValues;         // VID_CAN_OUTPUT, VID_EXT_CAN_OUTPUT
extern const CanIdValues ProtectedCanCodeValues;  // read only

// The extended form when present, else the standard form; false, id unchanged, with neither.
bool readCanId(OB5_Item item, const CanIdValues& values, std::uint32_t& id);
// Writes the form the identifier's flag asks for and deletes the other.
bool writeCanId(OB5_Item item, const CanIdValues& values, std::uint32_t id);

// ---- Sample types ----------------------------------------------------------------------

// A raw type code (low four bits the size, 0x80 signed, 0x40 floating point) and its order.
struct SampleType
{
    std::uint8_t type = 0;
    bool bigEndian = false;

    friend bool operator==(const SampleType&, const SampleType&) = default;
};

// VID_DATA_TYPE codes 0 to 35; any other code, and 12 to 18, give type 0.
SampleType sampleTypeOfCode(std::uint8_t code) noexcept;
// VID_CAN_DBC_DATA_TYPE with a sample size: 0 signed, 1 unsigned (sizes 1 to 8), 2 the 32-bit
// float at size 4, 3 the 64-bit float at size 8; anything else 0.
std::uint8_t sampleTypeOfDbcType(std::uint8_t dbcType, std::uint32_t size) noexcept;

// ---- Lap marks -------------------------------------------------------------------------

struct LapMarkRecord
{
    std::uint16_t milliseconds = 0;
    std::uint8_t seconds = 0;
    std::uint8_t minutes = 0;
    std::uint8_t hours = 0;
    std::uint8_t day = 0;
    std::uint8_t month = 0;
    std::uint16_t year = 0;
    std::uint8_t code = 0;
    std::uint32_t runTime = 0;   // milliseconds from the start of the session
    bool enabled = false;
    bool visible = true;
    bool lapFlag = false;
    kelm::String name;
    kelm::String description;
    std::int32_t extendedType = -1;   // -1 none
    std::int32_t bookmark = -1;       // -1 none
    kelm::Uuid identifier;            // given on reading, never stored
};

// Old files' codes: 5 to 35 become 32; t to t + 5 become t + 2 for the 27 starts t; others
// stay.
std::uint8_t mapLegacyLapMarkCode(std::uint8_t code) noexcept;

// Every value with its default; the code through the legacy map when the mark has no
// extended type or type 255; a fresh identifier.
LapMarkRecord readLapMark(OB5_Item item);
// The stored values; the extended type only when 0 or more, texts only when not empty.
void writeLapMark(OB5_Item item, const LapMarkRecord& mark);

// ---- Open and save options -------------------------------------------------------------

// The settings under which the application keeps the two texts the file key is made from.
inline constexpr const char* FileKeyText1Setting = "stf/file_key_text_1";
inline constexpr const char* FileKeyText2Setting = "stf/file_key_text_2";

// Replaces the two texts (process-wide); each must be 38 characters in braced GUID form,
// else nothing changes and the answer is false. The application calls it once at start-up
// with its settings' values.
bool setFileKeyTexts(const std::string& first, const std::string& second);
// 40 upper-case hexadecimal digits of SHA-1 over the first text, then the second.
std::string fileKey();

// The two options every open and save of an STF file passes: 3 (0 on open; on save 1 when the
// file was opened as type 21) and 2 (the file key). The key is held by the object, so the
// options stay valid while it lives.
class FileOptions
{
public:
    static constexpr std::uint32_t OpenedAsType21 = 21;

    static FileOptions forOpen();
    static FileOptions forSave(std::int32_t openedFileType);

    FileOptions(const FileOptions& other);
    FileOptions& operator=(const FileOptions& other);
    ~FileOptions();

    const OB5_Option* data() const noexcept { return m_options.data(); }
    std::uint32_t size() const noexcept { return static_cast<std::uint32_t>(m_options.size()); }

private:
    explicit FileOptions(std::uint32_t fileTypeValue);
    void point();

    std::string m_key;
    std::array<OB5_Option, 2> m_options{};
};

} // namespace vlx::stf
