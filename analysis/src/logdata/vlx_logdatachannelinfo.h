// The description of one logged channel, shared by every reader of the channel: its identity
// and source graph, the layout of its raw elements, its rate, units and display settings, and
// the sensor information that scales its readings.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "data/kelm_enumnametable.h"
#include "data/kelm_numbervalue.h"
#include "data/kelm_uuid.h"
#include "units/kelm_units.h"
#include "logdata/vlx_formatter.h"
#include "logdata/vlx_logdatarate.h"
#include "logdata/vlx_logdatasample.h"
#include "logdata/vlx_logsensorinfo.h"

#include <obsidia5/obsidia5.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace kelm {
class Archive;
}

namespace vlx {

class LogChannel;

// The adjustment filter of a channel; stored by the names of its name table.
enum class LogFilterKind : std::int32_t
{
    None = 0,
    Average = 1,
    Lowpass = 2,
    Highpass = 3,
    Bandpass = 4,
    Bandstop = 5,
    Gaussian = 6,   // stored as "Guassian", the spelling stored files hold
};

enum class LogDeclickKind : std::int32_t
{
    None = 0,
    Declick = 1,
};

// The stored names of the two kinds.
void fillEnumNames(kelm::EnumNameTable<LogFilterKind>& table);
void fillEnumNames(kelm::EnumNameTable<LogDeclickKind>& table);

// Published infos are not changed in place: a writer clones, changes the clone and gives it to
// the channel. Held through std::shared_ptr; lists of infos compare them by identity. An info
// holds the infos derived from it (setSourceChannel puts them there, deepClone makes them);
// its links to its sources are weak, so no cycle of owners can form.
class LogChannelInfo : public std::enable_shared_from_this<LogChannelInfo>
{
public:
    // Flag bits.
    static constexpr std::uint32_t RawSamples = 0x1;              // samples still raw (a root read from a file)
    static constexpr std::uint32_t OwnRate = 0x2;                 // rate is its own, not its source's
    static constexpr std::uint32_t Adjustment = 0x4;              // "is_adjustment": filtered by its adjustment settings
    static constexpr std::uint32_t Internal = 0x10;
    static constexpr std::uint32_t LoggerCreated = 0x20;          // made by a logger setup itself, with OwnRate
    static constexpr std::uint32_t SignedSamples = 0x80;
    static constexpr std::uint32_t BigEndianSamples = 0x100;
    static constexpr std::uint32_t CanInput = 0x200;              // read from a CAN message
    static constexpr std::uint32_t CcpInput = 0x400;              // read through a CCP command item
    static constexpr std::uint32_t XcpInput = 0x800;              // read through an XCP command item
    static constexpr std::uint32_t PullUpGroup1 = 0x1000;         // with either group the pull-up is stored
    static constexpr std::uint32_t PullUpGroup2 = 0x2000;
    static constexpr std::uint32_t Visible = 0x4000;              // VID_VISIBLE
    static constexpr std::uint32_t LimitsRequested = 0x8000;
    static constexpr std::uint32_t Enabled = 0x10000;             // "enabled": a candidate for a program's timing
    static constexpr std::uint32_t MathsAllowed = 0x20000;        // maths may run on this file's channels
    static constexpr std::uint32_t Distance = 0x40000;
    static constexpr std::uint32_t CacheAlways = 0x80000;         // maths results always go through the caches
    static constexpr std::uint32_t AutoRange = 0x100000;          // "auto_range"
    static constexpr std::uint32_t FixedOutputRate = 0x200000;    // "resample": maths runs at requestedPeriod
    static constexpr std::uint32_t RawLayout = 0x400000;          // raw layout fields shape the decoding
    static constexpr std::uint32_t Protected = 0x800000;          // a protected variant of a layout value was read
    // Bits 3, 6, 24 and 25 are kept as the readers and logger setups set them.
    static constexpr std::uint32_t DefaultFlags = 0x3534000;

    // Raw sample type codes.
    static constexpr std::int32_t RawReal64 = 0x48;
    // 0x8000 plus n: n raw bytes that need bit operations.
    static constexpr std::int32_t RawBytes = 0x8000;

    // Number kinds of the raw elements (0: not given).
    static constexpr std::int32_t UnsignedNumber = 1;
    static constexpr std::int32_t SignedNumber = 2;
    static constexpr std::int32_t RealNumber = 3;

    // Byte orders of the raw elements (0: not given).
    static constexpr std::int32_t LittleEndianOrder = 1;
    static constexpr std::int32_t BigEndianOrder = 2;

    // The defaults, a new identifier, the cache time now.
    LogChannelInfo();
    // Every setting, the identifier, the source link, the bound source channel and the further
    // sources; the copy is nobody's source yet, has no sensor information and no run-time
    // part (indexes -1, no derived infos, limits stamp -1, no storage item).
    LogChannelInfo(const LogChannelInfo& other);
    LogChannelInfo& operator=(const LogChannelInfo&) = delete;
    // Every derived info still alive loses its source link (it expires); a bound source
    // channel stays.
    ~LogChannelInfo();

    // The copy-on-write form: a new info with the settings of info and a clone of its sensor
    // information, derived from the same source (and on its list of derived infos).
    static std::shared_ptr<LogChannelInfo> clone(const LogChannelInfo& info);
    // A copy with a deep clone of each derived info, linked to the copy as its source, and a
    // clone of the sensor information: a new tree of infos with the same identifiers.
    static std::shared_ptr<LogChannelInfo> deepClone(const LogChannelInfo& info);
    // A copy without derived infos and without sensor information.
    static std::shared_ptr<LogChannelInfo> cloneBare(const LogChannelInfo& info);
    // A shared copy with a fresh run-time part (the same as cloneBare).
    static std::shared_ptr<LogChannelInfo> makeShared(const LogChannelInfo& info);

    // --- Source graph ---------------------------------------------------------------------
    // The source info: while a source channel is bound, the info that channel holds now;
    // else the source link, empty when it has expired or was never set.
    std::shared_ptr<LogChannelInfo> sourceChannel() const;
    // Makes this info (held by a std::shared_ptr) derived from source and puts it on the
    // source's derived infos; nothing when source is this info or derived from it.
    void setSourceChannel(const std::shared_ptr<LogChannelInfo>& source);
    // The first info up the source chain that has no source; empty without a source. A chain
    // that comes back round stops where it arrives again (this info, when the loop passes it).
    std::shared_ptr<LogChannelInfo> rootSource() const;
    // Walks the source chain from this info's source: true when it reaches other, false at a
    // root; a chain that comes back round throws kelm::InternalException "Cyclic channel
    // source graph detected.".
    bool checkSourceGraph(const std::shared_ptr<LogChannelInfo>& other) const;
    // Whether info is among the derived infos of this one, at any depth.
    bool hasDerived(const LogChannelInfo* info) const;
    // Nothing for this info or one derived from it; else a further source when there is a
    // source already, or the source (taking its sample format).
    void addSource(const std::shared_ptr<LogChannelInfo>& info);
    // Replaces the source unless info is the source already; empty clears it.
    void setSource(const std::shared_ptr<LogChannelInfo>& info);
    // Clears the source link and the bound source channel.
    void detachSource();
    // Binds the channel that supplies the source after loading. Throws kelm::Exception
    // "Invalid source info in channel fixup routine" without a live source link and "Invalid
    // source channel fixup" when the channel's identifier is not the source's; then nothing
    // is bound. The data source keeps the channel for as long as the binding.
    void bindSourceChannel(LogChannel& channel);
    // The source link's identifier; the null identifier without a live source link.
    kelm::Uuid sourceGuid() const;
    const std::vector<std::weak_ptr<LogChannelInfo>>& furtherSources() const noexcept { return m_furtherSources; }
    // Read it while no other thread changes the source graph.
    const std::vector<std::shared_ptr<LogChannelInfo>>& derivedInfos() const noexcept { return m_runtime.derived; }
    // Removes the derived info at that position; out of range: nothing.
    void removeDerived(std::size_t position);
    // This info, a copy of previous on the same source, took its place as a channel's
    // information: previous leaves the source's derived infos, so that a channel's every
    // change does not leave one more record there. Previous keeps its own link for the
    // readers that still hold it.
    void replaces(const LogChannelInfo& previous);

    // --- Rate and element format -------------------------------------------------------------
    // Its own rate when it carries one (OwnRate), else its source's, else its own.
    RateSpec rateSpec() const;
    // The nearest info up the source chain, from the source on, that carries its own rate.
    std::shared_ptr<LogChannelInfo> rateSource() const;
    bool hasRateSource() const { return rateSource() != nullptr; }
    bool isFixedRate() const { return rateSpec().kind == RateSpec::Fixed; }
    bool isVariableRate() const { return rateSpec().kind == RateSpec::Variable; }
    // One value for all time (see isConstantRate).
    bool isConstant() const { return isConstantRate(rateSpec(), sampleCount); }
    // The root source's element size, its own without a source.
    std::int32_t elementSize() const;
    // The input of the root source, its own without a source.
    bool isCanInput() const;
    bool isCcpInput() const;
    bool isXcpInput() const;
    // Whether a logger of that model can log the root source: models 25, 28, 30 and 31 only
    // analogue inputs (source kind 1), model 21 nothing, any other source kinds 4 and 5.
    bool acceptsLoggerModel(std::int32_t code) const;
    // With a source: its sample count, element size and raw type.
    void inheritSampleFormat();
    // Sets the count here and on every info derived from this one.
    void setSampleCount(std::int64_t count);

    // --- Units ---------------------------------------------------------------------------------
    // The unit its values are shown in: the override when it names anything, else its own.
    const kelm::units::UnitID& effectiveUnits() const noexcept
    {
        return unitsOverride.isEmpty() ? units : unitsOverride;
    }
    const kelm::units::UnitID& effectiveUnit() const noexcept { return effectiveUnits(); }
    // Whether anything changed. Clears the override; "unitless:" empties the units' unit and
    // quantity, anything else becomes the units.
    bool setUnits(const kelm::units::UnitID& unitId);
    // Whether the override changed.
    bool setUnitsOverride(const kelm::units::UnitID& unitId);
    // The three units records, then the scale and the offset, of other.
    void assignUnits(const LogChannelInfo& other);
    // The expression of a filtered channel from its adjustment settings: the quoted base
    // channel (plus the offset when one is set), through declick when that is on, then
    // through the filter of its kind. An empty base channel name gives an empty expression.
    void buildFilterExpression();

    // --- Sensor and formatter ---------------------------------------------------------------
    const kelm::RCPtr<LogSensorInfo>& sensorInfo() const noexcept { return m_runtime.sensorInfo; }
    // Then settles the raw-samples flag here and on the direct derived infos.
    void setSensorInfo(kelm::RCPtr<LogSensorInfo> sensor);
    // Creates the sensor information when there is none.
    LogSensorInfo& ensureSensorInfo();
    // The sensor's range, ordered, as this info's minimum and maximum.
    void limitsFromSensor();
    // With a source: RawSamples when the source has it, there is no sensor information and
    // the info carries no rate of its own. Without one the flag is left alone.
    void updateRawFlag();
    // A V1Formatter over a non-empty format text; none for an empty one.
    void updateFormatter();
    // The sample as a double by its type code, × scale + offset, as a 64-bit real.
    Sample scaledValue(const Sample& sample) const;
    // --- Decoding along the source chain ------------------------------------------------------
    // A root (its own rate, no source, or a source delivering raw samples) decodes the block
    // by its sensor, or without one writes the raw cells as they are; a derived info has its
    // source decode first (unless the source carries its own rate), then applies its sensor
    // to the decoded values.
    void decodeSamples(SampleBlock& block) const;
    // One raw value: the last info down the chain whose source has no sensor decodes it with
    // its sensor to a signed 64-bit integer (no conversion, no table); unchanged without one.
    kelm::NumberValue decodeValue(const kelm::NumberValue& raw) const;
    // Every sensor from this info down to the root, inverted, this info's first.
    kelm::NumberValue encodeValue(kelm::NumberValue value) const;
    // The element-format fields as the raw layout the decoding steps are built from.
    vlx::RawLayout rawLayout() const noexcept;
    // Adds this info's part to the decoding settings of a sample read, its sources' parts
    // first: the bit count and value class, the raw type and sizes under RawLayout, and the
    // step cutting its value out of its input unless that step is the identity. A step that
    // could not place a signed field marks the settings invalid.
    void buildDecodePlan(BitFieldExtractor& plan) const;

    // --- Settings ----------------------------------------------------------------------------
    // The display and adjustment settings through an archive, inside the element the caller
    // opened: attributes, the "script" and "comment" elements and, for an adjustment channel,
    // the "adjustment" element. Reading leaves a setting that is absent as it is, and an
    // archive that fails part-way (its exception passes) leaves every setting as it was. A
    // binary archive takes the same values in the same order, the kinds as numbers.
    void serializeSettings(kelm::Archive& archive);
    // The settings written into a fresh XML archive, its text's UTF-16 code units through the
    // 256-bit block digest, as the digest's text. Any change of a setting changes it.
    kelm::String settingsDigest() const;

    bool hasFlag(std::uint32_t flag) const noexcept { return (flags & flag) == flag; }
    // The run-time part.
    std::int32_t itemTypeId() const noexcept { return m_runtime.itemTypeId; }
    std::int32_t itemBookmark() const noexcept { return m_runtime.itemBookmark; }
    std::int32_t runtimeIndex() const noexcept { return m_runtime.index; }
    void setStorageItem(OB5_Item item, std::int32_t typeId, std::int32_t bookmark) noexcept;
    OB5_Item storageItem() const noexcept { return m_runtime.storageItem; }
    // Set to -1 whenever the computed limits change.
    std::atomic<std::int32_t>& limitsStamp() const noexcept { return m_runtime.limitsStamp; }

private:
    // Source links are weak: they never keep a source alive. The bound channel is the data
    // source's, which keeps it while its channels live.
    std::weak_ptr<LogChannelInfo> m_source;
    LogChannel* m_boundSource = nullptr;
    std::vector<std::weak_ptr<LogChannelInfo>> m_furtherSources;

public:
    kelm::String name;

    // Raw element format.
    std::int32_t rawType = 2;
    // Bytes of one raw element (with a byte mask, its number of set bits).
    std::int32_t sampleWidth = 2;
    // All ones: no shuffle.
    std::uint64_t byteShuffle = ~std::uint64_t{0};
    std::uint64_t bitMask = 0;
    std::int16_t bitShift = 0;
    std::uint16_t elementParameter = 0;
    std::uint8_t bitStart = 0;
    // 0: the element size in bits.
    std::uint8_t bitLength = 0;
    std::uint8_t byteMask = 0;
    // 0: the bit length in whole bytes.
    std::uint8_t byteCount = 0;
    std::int32_t byteOrder = 0;
    std::int32_t numberKind = 0;

    // Rate and input.
    RateSpec rate;
    std::int64_t rateExtra = 0;
    // FILETIME of the construction; a setting, so it takes part in the digest.
    std::uint64_t cacheTime = 0;
    // What the channel was logged from (the input type): 1 analogue, 2 speed, 3 CAN message,
    // 5 another input, 6 or 7 an ECU stream on CAN port 0 or 1, 8 GPS; 255 time channels.
    std::int32_t sourceKind = 0;
    std::int32_t idNumber = -1;
    std::uint32_t flags = DefaultFlags;
    std::uint8_t pullUp = 0;
    // 0 none, 1 linear, 2 cosine, 3 cubic; the setting in use and the stored one.
    std::int32_t interpolation = 0;
    std::int32_t storedInterpolation = 0;
    std::int16_t comCode = 0;
    std::int16_t outputKind = 0;
    std::int16_t position = 0;
    std::int32_t fileChannelIndex = -1;

    // Texts and adjustment settings.
    kelm::String canSpec;
    kelm::String comment;
    kelm::String errorText;
    // The last evaluation message.
    kelm::String messageText;
    kelm::String adjustmentBase;
    LogFilterKind filter = LogFilterKind::None;
    LogDeclickKind declick = LogDeclickKind::None;
    kelm::NumberValue adjustmentOffset = kelm::NumberValue::fromDouble(0.0);
    double filterHz1 = 10.0;
    double filterHz2 = 100.0;
    std::uint32_t filterTaps = 51;
    kelm::NumberValue declickThreshold = kelm::NumberValue::fromDouble(0.0);
    std::uint32_t declickMaxWidth = 2;
    std::int16_t zeroTriggerIndex = -1;
    std::int16_t zeroGroup = -1;

    // CAN, CCP and XCP addressing; bit 29 of an identifier marks an extended one.
    std::uint32_t canId = 0;
    std::uint32_t transmitId = 0;
    std::uint32_t ecuAddress = 0;
    std::uint32_t addressExtension = 0;
    std::uint32_t byteLength = 0;
    std::int16_t ccpIdNumber = 0;
    std::uint8_t canBus = 0;
    std::uint32_t canMask = 0;
    std::uint8_t gainByte = 0;

    kelm::String script;

    // The units block: compared and copied as a whole.
    kelm::units::UnitID units;
    kelm::units::UnitID unitsOverride;
    kelm::units::UnitID scaleUnits;
    // Engineering value = scale × stored value + offset.
    double scale = 1.0;
    double offset = 0.0;

    // Milliseconds between the samples of a resampled channel ("resample_ms").
    double requestedPeriod = 1.0;
    // Kept ordered: minimum not above maximum.
    double minimum = 0.0;
    double maximum = 0.0;
    // What the limits calculation found (made on a clone).
    double computedMinimum = 0.0;
    double computedMaximum = 0.0;
    double mean = 0.0;
    double deviation = -1.0;
    // The precision: -1 when not known.
    std::int32_t decimals = -1;

    kelm::RCPtr<Formatter> formatter;
    kelm::String formatText;
    std::int64_t sampleCount = 0;
    kelm::Uuid identifier;
    kelm::String idText;

    // The STF writer's rate record while it writes the file.
    std::int32_t rateBookmark = -1;
    OB5_Item rateItem = nullptr;
    std::int64_t lastWrite = 0;

private:
    // What belongs to one object, not to its settings: copies start without it.
    struct Runtime
    {
        Runtime() = default;
        Runtime(const Runtime&) noexcept {}
        Runtime& operator=(const Runtime&) = delete;

        std::int32_t itemTypeId = -1;
        std::int32_t itemBookmark = -1;
        std::int32_t index = -1;
        std::vector<std::shared_ptr<LogChannelInfo>> derived;
        mutable std::atomic<std::int32_t> limitsStamp{-1};
        OB5_Item storageItem = nullptr;
        kelm::RCPtr<LogSensorInfo> sensorInfo;
    };

    // Takes this info off its source's derived infos.
    void leaveSource();
    // serializeSettings in place, the one path of both directions.
    void transferSettings(kelm::Archive& archive);
    static std::shared_ptr<LogChannelInfo> deepCloneUnder(const LogChannelInfo& info,
                                                         const std::shared_ptr<LogChannelInfo>& parent);

    Runtime m_runtime;
};

} // namespace vlx
