// STF files built from any bytes through the test builder: an equipment kind, sources (with
// sub-sources, rates, sample types, byte masks) and their data with sizes that may lie,
// channels with references to anything and raw descriptions, sensors, time indices of any
// size, lap marks, trigger sets, access control and notes. The tree is saved into memory,
// opened and loaded; every channel is read through StfChannelReader. Checks: no crash, every
// delivered sample lies inside its source's data, the logger configuration and the notes
// read back as they were written, and the whole model written by the writer and saved opens
// again into the same model (compared once the first save has brought the file's values into
// the writer's own forms).
#include "fuzz_support.h"

#include "support/stfbuilder.h"

#include "logfiles/vlx_stffile.h"
#include "logfiles/vlx_stfreader.h"

#include "base/kelm_exception.h"
#include "core/kelm_rwmutex.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using stftest::StfBuilder;

namespace {

// Turns the input into an STF tree, loads it, reads its outputs and then sends it through two
// kinds of round trip. The first stores only logger configuration and notes and compares them
// after reopening; the second has the writer store the whole model twice and compares the two
// results. The choices are drawn from one input in a fixed order, so a draw added in the middle of
// build changes the meaning of the bytes behind it. A file that does not load ends the run without
// a failure.
constexpr std::array<std::uint16_t, 14> Kinds{EQUIP_ZQ9,  EQUIP_ZQ7,  EQUIP_ZQ8,  EQUIP_QUVEN8, EQUIP_ZQ11,
                                              EQUIP_ZQ11L7, EQUIP_ZQ11L9, EQUIP_PX76, EQUIP_WN95, EQUIP_ZQ81,
                                              EQUIP_WJ15, EQUIP_EXTERNAL, EQUIP_ECU_LOGGER, EQUIP_ZQ11P};
constexpr std::array<std::uint16_t, 6> SourceTypes{TID_SOURCE, TID_ZERO_SOURCE, TID_A2D, TID_SPEED_SSR,
                                                   TID_VIVUR_CAN_SOURCE, TID_UBLOX_GPS_SOURCE};
constexpr std::array<std::uint16_t, 24> Vids{
    VID_INPUT_TYPE, VID_CANCODE, VID_EXT_CAN_CODE, VID_BYTE_LENGTH, VID_BYTE_MASK, VID_SHUFFLE_VEC_64,
    VID_CAN_DBC_DATA_TYPE, VID_CAN_DBC_LENGTH, VID_CAN_DBC_START_BIT, VID_BITMASK_64, VID_BIT_SHIFT,
    VID_LITTLE_ENDIAN, VID_RATE_64, VID_RATE_MICROSEC, VID_ABS_RATE, VID_CAN_CHANNEL, VID_PULLUP,
    VID_CAN_PORT, VID_TIME_INDEX_TYPE, VID_MULTIPLIER_64, VID_DIVISOR_64, VID_VISIBLE, VID_MATH_FUNCTION,
    VID_PROTECTED_CAN_DBC_LENGTH};
constexpr std::array<std::uint16_t, 6> SensorTypes{TID_SCALAR, TID_BITMASK, TID_FUNCTION, TID_MATHS,
                                                   TID_BIT_STRING, TID_COMSTR};

// Few names on purpose: sources, data and outputs draw from the same five, so equal names and
// matches between them are frequent. The callers index with below(5), so that number has to follow
// the length of this array.
const char* const Names[] = {"A", "B", "C", "Speed", ""};

// Adds 0 to 3 values with ids from Vids. The length is drawn without regard to the id, so a reader
// may find fewer or more bytes than its type needs, and the same id may be drawn twice for one
// item.
void putValues(fuzz::Input& input, OB5_Item item)
{
    const std::size_t count = input.below(4);
    for (std::size_t i = 0; i < count; ++i)
    {
        const std::uint16_t vid = Vids[input.below(Vids.size())];
        // The only id of the table that is stored through setText; the others get raw bytes.
        if (vid == VID_MATH_FUNCTION)
        {
            StfBuilder::setText(item, vid, input.text(12));
            continue;
        }
        // At most 9, which stays inside the array of 10.
        const std::size_t length = input.below(10);
        std::array<std::uint8_t, 10> bytes{};
        for (std::size_t b = 0; b < length; ++b)
            bytes[b] = input.byte();
        StfBuilder::setBytes(item, vid, bytes.data(), length);
    }
}

// Any item of the tree so far, for references.
OB5_Item anyItem(fuzz::Input& input, const std::vector<OB5_Item>& items)
{
    // The empty case is handled first because below(0) would have no valid index to return.
    // Callers must expect null.
    return items.empty() ? nullptr : items[input.below(items.size())];
}

// Creates sources, data, sensors and outputs first and links them afterwards, so a reference can
// point forwards as well as backwards. Only sources, sensors and outputs enter the list of items;
// time indices, lap marks and lights can therefore never be the target of a reference.
void build(fuzz::Input& input, StfBuilder& builder)
{
    // Without a session item nothing is added, and the file is saved as the builder made it.
    OB5_Item session = builder.sessionItem();
    if (session == nullptr)
        return;
    if (input.flag())
        builder.setRunTime(input.value<std::uint32_t>());
    std::vector<OB5_Item> items;
    const std::size_t sources = input.below(5);
    for (std::size_t i = 0; i < sources; ++i)
    {
        OB5_Item parent = session;
        // Hangs the source under a further equipment item beside the session, either an external
        // one or one of the session's own type, so loading also meets sources outside the session.
        if (input.flag())
            parent = StfBuilder::append(builder.root(), input.flag() ? EQUIP_EXTERNAL : OB5_getTid(session, nullptr));
        OB5_Item source = builder.addSource(Names[input.below(5)], input.byte(),
                                            static_cast<std::int8_t>(input.byte()),
                                            SourceTypes[input.below(SourceTypes.size())], parent);
        putValues(input, source);
        items.push_back(source);
        // Adds 0 to 2 levels. Since source is reassigned, the second multiplex item goes under the
        // first and not beside it, and both can be referred to later.
        for (std::size_t depth = input.below(3); depth > 0; --depth)
        {
            source = builder.addSource(Names[input.below(5)], input.byte(), 1000, TID_MULTIPLEX, source);
            items.push_back(source);
        }
    }
    const std::size_t datas = input.below(5);
    for (std::size_t i = 0; i < datas; ++i)
    {
        const auto bytes = input.take(input.below(64));
        // The stated size is -1 or any value from 0 to 65535, while at most 63 bytes are attached.
        // A block of 8 bytes may thus claim 1000, and a reader that believed the claim would leave
        // the data.
        const std::int64_t stated = input.flag() ? -1 : static_cast<std::int64_t>(input.value<std::uint16_t>());
        builder.addData(Names[input.below(5)], std::vector<std::uint8_t>(bytes.begin(), bytes.end()), stated);
    }
    const std::size_t sensors = input.below(3);
    for (std::size_t i = 0; i < sensors; ++i)
    {
        OB5_Item sensor = StfBuilder::append(session, SensorTypes[input.below(SensorTypes.size())]);
        putValues(input, sensor);
        items.push_back(sensor);
    }
    const std::size_t outputs = input.below(6);
    for (std::size_t i = 0; i < outputs; ++i)
    {
        // Created without a linked item; what an output refers to comes from the reference loop
        // below.
        OB5_Item output = builder.addOutput(Names[input.below(5)], nullptr);
        items.push_back(output);
    }
    // References in any direction, to themselves included, once every item exists.
    for (std::size_t i = 0, n = input.below(10); i < n; ++i)
    {
        // Both ends are drawn independently from the same list, so an item may refer to itself and
        // two items may form a cycle. The reference id is 1 to 96.
        OB5_Item from = anyItem(input, items);
        OB5_Item to = anyItem(input, items);
        if (from != nullptr && to != nullptr)
            StfBuilder::reference(from, static_cast<std::uint16_t>(1 + input.below(96)), to);
    }
    for (std::size_t i = 0, n = input.below(3); i < n; ++i)
    {
        // 0 to 39 raw bytes, so the length need not be a whole number of index entries.
        const auto raw = input.take(input.below(40));
        // The draw is converted to int before the subtraction, so that 0 becomes -1 and does not
        // wrap round as an unsigned number. The resulting types run from -1 to 10.
        OB5_Item index = builder.addTimeIndex(Names[input.below(5)], static_cast<int>(input.below(12)) - 1,
                                              std::vector<std::uint8_t>(raw.begin(), raw.end()), anyItem(input, items));
        putValues(input, index);
        if (input.flag())
            putValues(input, StfBuilder::append(index, TID_TIME_BASE));
    }
    for (std::size_t i = 0, n = input.below(4); i < n; ++i)
        builder.addLapMark(input.value<std::uint16_t>(), input.byte());
    for (std::size_t i = 0, n = input.below(4); i < n; ++i)
    {
        // Up to three TID_LIGHTS items with 0 to 2 groups each, so sets with no condition at all
        // also reach the loader.
        OB5_Item lights = StfBuilder::append(session, TID_LIGHTS);
        for (std::size_t g = input.below(3); g > 0; --g)
        {
            OB5_Item group = StfBuilder::append(lights, TID_GROUP);
            StfBuilder::set<std::uint8_t>(group, VID_COMPARATOR, input.byte());
            // The threshold can be a NaN, which is one reason why checkSame compares bytes and not
            // values.
            StfBuilder::set<double>(group, VID_DOUBLE, input.value<double>());
            if (input.flag())
                StfBuilder::set<std::uint8_t>(group, VID_CHAN_INDEX, input.byte());
            // The target is drawn even when the flag then declines the reference. With no items
            // the target is null and the flag is not drawn at all.
            if (OB5_Item target = anyItem(input, items); target != nullptr && input.flag())
                StfBuilder::reference(group, 1, target);
        }
    }
    if (input.flag())
    {
        OB5_Item ecu = StfBuilder::append(session, TID_ECU_NAME);
        StfBuilder::setText(ecu, VID_LONG_VARSTR, input.text(24));
    }
    if (input.flag())
    {
        OB5_Item acl = StfBuilder::append(builder.root(), TID_ACL);
        StfBuilder::set<std::uint16_t>(acl, VID_MIN_API_VERSION, static_cast<std::uint16_t>(input.below(2)));
    }
    if (input.flag())
        builder.setNotes(input.text(16), input.text(120));
    // Comes last, so these values are added on top of what the builder and the steps above stored
    // in the session.
    putValues(input, session);
}

// Reads each output from two start indices and measures the result against the root source's own
// data. The pool is shared by all the readers, while the lock guard and the reader are made anew
// for each output.
void readEveryOutput(vlx::stf::File& file, bool withTimes)
{
    vlx::StfReaderPool pool;
    std::atomic<bool> streams{true};
    kelm::RwMutex mutex;
    for (std::size_t i = 0; i < file.outputCount(); ++i)
    {
        // Declared before the reader, which keeps a reference to it, so that it is destroyed after
        // the reader.
        kelm::RwMutexGuard hold(mutex, false);
        vlx::StfChannelReader reader(file, i, pool, hold, streams);
        vlx::stf::Source* root = file.outputAt(i).rootSource();
        // Index 0 covers the plain start; index 3 covers a start inside the data, or beyond it
        // when a source has three samples or fewer.
        for (std::int64_t first : {std::int64_t{0}, std::int64_t{3}})
        {
            vlx::SampleBlock block;
            block.startIndex = first;
            block.elementCount = 50;
            // Without times the vector stays empty, so the reader is run both with and without a
            // place to put them.
            if (withTimes)
                block.times.assign(50, 0);
            std::uint64_t next = 0;
            std::uint64_t delivered = 0;
            try
            {
                delivered = reader.read(block, next);
            }
            catch (const kelm::Exception&)
            {
                continue;   // "Invalid sample size" of a source whose size is no sample size
            }
            // Nothing delivered is a valid answer, for example for an output without a source, and
            // next is not checked then.
            if (delivered == 0)
                continue;
            FUZZ_CHECK(root != nullptr, "samples without a source");
            const std::uint64_t size = root->sampleSize();
            // The end of the last sample counts, not its start: with first 3, 5 delivered and a
            // sample size of 8, the data must hold (3 + 5) * 8 = 64 bytes. In the same case next
            // must be 8.
            FUZZ_CHECK((static_cast<std::uint64_t>(first) + delivered) * size <= root->dataSize,
                       "a sample beyond the source's data");
            FUZZ_CHECK(next == static_cast<std::uint64_t>(first) + delivered, "next index");
        }
    }
}

// Compares the bytes, so a NaN equals its own copy and 0.0 differs from -0.0. Meant for single
// fields: a struct with padding could differ in bytes that carry no value.
template <class T>
void checkSame(const T& a, const T& b, const char* what)
{
    FUZZ_CHECK(std::memcmp(&a, &b, sizeof(T)) == 0, what);
}

void checkConditionsSame(const vlx::StfTriggerCondition& a, const vlx::StfTriggerCondition& b)
{
    checkSame(a.comparison, b.comparison, "condition comparison");
    checkSame(a.value, b.value, "condition value");
    checkSame(a.mask, b.mask, "condition mask");
}

void checkSetsSame(const vlx::StfTriggerSet& a, const vlx::StfTriggerSet& b)
{
    checkSame(a.present, b.present, "set present");
    checkSame(a.combination, b.combination, "set combination");
    checkConditionsSame(a.first, b.first);
    checkConditionsSame(a.second, b.second);
}

// Goes field by field, so that a failure names the field and padding is never compared. A field
// added to StfLoggerConfig is not covered until it gets a line here.
void checkConfigsSame(const vlx::StfLoggerConfig& a, const vlx::StfLoggerConfig& b)
{
    checkSame(a.flag1, b.flag1, "flag 1");
    checkSame(a.flag2, b.flag2, "flag 2");
    checkSame(a.serialType, b.serialType, "serial type");
    checkSame(a.secondSerialCode, b.secondSerialCode, "second serial code");
    checkSame(a.telemetryBaud, b.telemetryBaud, "telemetry baud");
    checkSame(a.telemetrySize, b.telemetrySize, "telemetry size");
    checkSame(a.secondTelemetrySize, b.secondTelemetrySize, "second telemetry size");
    checkSame(a.canOutputId, b.canOutputId, "CAN output identifier");
    checkSame(a.can1Timing0, b.can1Timing0, "CAN 1 timing 0");
    checkSame(a.can1Timing1, b.can1Timing1, "CAN 1 timing 1");
    checkSame(a.can1RateCode, b.can1RateCode, "CAN 1 rate code");
    checkSame(a.can2Timing0, b.can2Timing0, "CAN 2 timing 0");
    checkSame(a.can2Timing1, b.can2Timing1, "CAN 2 timing 1");
    checkSame(a.can2RateCode, b.can2RateCode, "CAN 2 rate code");
    checkSame(a.bridgeModeLow, b.bridgeModeLow, "bridge low");
    checkSame(a.bridgeModeHigh, b.bridgeModeHigh, "bridge high");
    checkSame(a.canListenOnly, b.canListenOnly, "listen only");
    checkSame(a.can1LittleEndian, b.can1LittleEndian, "CAN 1 order");
    checkSame(a.can2LittleEndian, b.can2LittleEndian, "CAN 2 order");
    checkSame(a.canOutputInternals, b.canOutputInternals, "internals");
    checkSame(a.useAimBeacon, b.useAimBeacon, "aim beacon");
    checkSame(a.useGpsCanBeacon, b.useGpsCanBeacon, "gps beacon");
    checkSame(a.beaconMask, b.beaconMask, "beacon mask");
    checkSame(a.rateFlag, b.rateFlag, "rate flag");
    checkSame(a.optionBit0, b.optionBit0, "option 0");
    checkSame(a.optionBit1, b.optionBit1, "option 1");
    checkSame(a.optionBit2, b.optionBit2, "option 2");
    checkSame(a.optionBit3, b.optionBit3, "option 3");
    checkSame(a.optionBit4, b.optionBit4, "option 4");
    checkSame(a.optionBit5, b.optionBit5, "option 5");
    checkSame(a.can1Id, b.can1Id, "CAN 1 identifier");
    checkSame(a.can2Id, b.can2Id, "CAN 2 identifier");
    checkSetsSame(a.triggerSet1, b.triggerSet1);
    checkSetsSame(a.triggerSet2, b.triggerSet2);
    // Must come before the loop, which indexes b with the size of a.
    FUZZ_CHECK(a.triggerSets.size() == b.triggerSets.size(), "trigger set count");
    for (std::size_t i = 0; i < a.triggerSets.size(); ++i)
        checkSetsSame(a.triggerSets[i], b.triggerSets[i]);
    checkConditionsSame(a.zeroTrigger, b.zeroTrigger);
}

// Saves in two steps: the engine is asked for the size, then writes into a buffer of that size.
// The result is empty on failure, which openAndLoad turns into a refusal, so a failed save shows
// up in the caller's check on reopening.
std::vector<std::uint8_t> savedSession(const vlx::stf::File& file)
{
    OB5_Location location{};
    location.kind = OB5_LOCATION_MEMORY;
    std::vector<std::uint8_t> bytes(OB5_saveSize(file.sessionHandle(), &location));
    // Set only after the vector has its final size, since resizing it later would leave the
    // pointer dangling.
    location.size = bytes.size();
    location.pointer = bytes.data();
    const vlx::stf::FileOptions options = vlx::stf::FileOptions::forSave(0);
    if (bytes.empty() || OB5_save(file.sessionHandle(), &location, options.data(), options.size()) != OB5_OK)
        bytes.clear();
    return bytes;
}

// Opens and loads; false when the file is refused.
bool openAndLoad(vlx::stf::File& file, const std::vector<std::uint8_t>& bytes)
{
    if (bytes.empty() || !file.openStoreFromMemory(bytes.data(), bytes.size()))
        return false;
    try
    {
        file.load();
    }
    catch (const kelm::Exception&)
    {
        return false;   // "Unknown log rate %0"
    }
    // A store can open and load and still have no session item; the later steps work on the
    // session, so this counts as refused.
    return file.sessionItem() != nullptr;
}

std::string rateText(const vlx::RateSpec& rate)
{
    return std::to_string(rate.kind) + "/" + std::to_string(rate.value) + "/" + std::to_string(rate.unitsPerSecond);
}

// What the writer stores of the model, each kind sorted: reading may order channels by their
// links, which is not part of the model.
std::string describeModel(vlx::stf::File& file)
{
    // Sorts its own copy and keeps duplicates, so two equal channels that come back as one still
    // make the texts differ.
    auto sorted = [](std::vector<std::string> lines) {
        std::sort(lines.begin(), lines.end());
        std::string out;
        for (const std::string& line : lines)
            out += line + "\n";
        return out;
    };
    std::vector<std::string> outputs;
    for (std::size_t i = 0; i < file.outputCount(); ++i)
    {
        const vlx::LogChannelInfo& info = *file.outputAt(i).info();
        // A channel without sensor information is written as "-", which keeps the null pointer
        // from being read and the columns in place.
        outputs.push_back(info.name.toUtf8() + " " + rateText(info.rate) + " " + info.units.toString().toUtf8() + " " +
                          (info.sensorInfo() ? info.sensorInfo()->name.toUtf8() : "-") + " " +
                          std::to_string(info.byteMask) + " " + std::to_string(info.bitMask) + " " +
                          std::to_string(info.bitLength) + " " + info.script.toUtf8());
    }
    std::vector<std::string> sources;
    for (std::size_t i = 0; i < file.sourceCount(); ++i)
    {
        const vlx::LogChannelInfo& info = *file.sourceAt(i).info();
        sources.push_back(info.name.toUtf8() + " " + rateText(info.rate));
    }
    std::vector<std::string> sensors;
    for (std::size_t i = 0; i < file.sensorCount(); ++i)
        sensors.push_back(file.sensorAt(i).name.toUtf8() + " " + std::to_string(file.sensorAt(i).flags));
    std::vector<std::string> maths;
    for (std::size_t i = 0; i < file.mathsChannelCount(); ++i)
        maths.push_back(file.mathsChannelAt(i)->name.toUtf8() + " " + file.mathsChannelAt(i)->script.toUtf8());
    std::vector<std::string> marks;
    for (const vlx::stf::LapMarkRecord& mark : file.markerRecords())
        marks.push_back(std::to_string(mark.runTime) + " " + std::to_string(mark.code));
    // The section titles keep the sorted lists apart, so that an entry moving from one kind to
    // another changes the text. The whole is one string, so a mismatch can be printed as two
    // readable models.
    return "run " + std::to_string(file.runTimeMs()) + "\noutputs\n" + sorted(outputs) + "sources\n" +
           sorted(sources) + "sensors\n" + sorted(sensors) + "maths\n" + sorted(maths) + "marks\n" + sorted(marks) +
           "notes " + file.notesText().toUtf8() + " " + file.notes().value(L"notes/main/driver/name").toUtf8();
}

// The whole model written and saved into memory; empty when the writer refuses the model
// (a rate it cannot store).
std::vector<std::uint8_t> writtenWhole(vlx::stf::File& file)
{
    // Writes the model into the file's own session before saving, so the file passed in is changed
    // by the call. An exception from either step gives an empty result, never a partly filled
    // buffer.
    std::vector<std::uint8_t> bytes;
    try
    {
        file.writeModel();
        file.saveSessionToMemory(bytes);
    }
    catch (const kelm::Exception&)
    {
        bytes.clear();
    }
    return bytes;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        {0, 1, 0xE8, 3, 0, 7, 0xE8, 0, 0, 2, 0, 8, 1, 2, 3, 4, 5, 6, 7, 8, 1, 0, 1, 1, 3, 1, 0, 2, 3},
        {4, 1, 1, 0, 0, 2, 0x0A, 0x8D, 1, 0, 3, 1, 0, 0, 3, 2, 1, 1, 2, 0},
        {7, 0, 2, 0, 0, 1, 9, 0, 0, 1, 4, 0, 0, 0, 0, 0, 2},
        {0},
        // Logs whose second save read back with other source rates: a zero source of no rate
        // (read as Variable), and two sources of one name (both given the rate of one).
        {0x54, 0x00, 0x02, 0x00, 0x00, 0x01, 0x09, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
         0x00, 0x00, 0xff, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0xff, 0x00, 0x00, 0xff, 0x27},
        {0x00, 0x00, 0x01, 0x00, 0x7f, 0xfe, 0x6d, 0x5b, 0x40, 0xcc, 0xd8, 0x00, 0x01, 0x00,
         0x00, 0x0e, 0x00, 0x00, 0xfc, 0x2f},
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    StfBuilder builder(Kinds[input.below(Kinds.size())]);
    build(input, builder);
    // Drawn after build and before loading, so its place in the input does not depend on whether
    // the file is accepted.
    const bool withTimes = input.flag();

    vlx::stf::File file;
    if (openAndLoad(file, builder.saveToMemory()))
    {
        readEveryOutput(file, withTimes);

        // The writers' round trip: what the logger configuration and the notes store reads
        // back the same.
        file.writeLoggerConfig();
        file.writeNotes();
        // A copy taken after both writers have run; it is what the reopened file has to match.
        const vlx::StfLoggerConfig written = file.loggerConfig();
        kelm::String notes;
        file.notesDocumentText(notes);

        vlx::stf::File again;
        const bool reopened = openAndLoad(again, savedSession(file));
        FUZZ_CHECK(reopened, "a written file no longer opens");
        checkConfigsSame(written, again.loggerConfig());
        kelm::String notesAgain;
        again.notesDocumentText(notesAgain);
        FUZZ_CHECK(notes == notesAgain, notes.ToStdString() + " / " + notesAgain.ToStdString());

        // The writer's round trip: once saved by it, a file saves into the same model.
        const std::vector<std::uint8_t> first = writtenWhole(again);
        again.close();
        vlx::stf::File normal;
        // Empty means that the writer refused a rate taken from the input, which is allowed here.
        // Once a first save exists, the second one has no such excuse, and the check below demands
        // that it is not empty.
        if (!first.empty())
        {
            FUZZ_CHECK(openAndLoad(normal, first), "a file the writer saved no longer opens");
            const std::vector<std::uint8_t> second = writtenWhole(normal);
            // Taken after writtenWhole, so it describes the state from which the second save was
            // made. The comparison is between normal and back; the model before the first save is
            // left out of it.
            const std::string model = describeModel(normal);
            vlx::stf::File back;
            FUZZ_CHECK(!second.empty() && openAndLoad(back, second), "a second save no longer opens");
            const std::string modelBack = describeModel(back);
            FUZZ_CHECK(model == modelBack, model + "\n----\n" + modelBack);
            back.close();
        }
        normal.close();
    }
    // Also reached when the file was refused, just as normal is closed when there was no first
    // save, so close has to accept a File with nothing loaded.
    file.close();
    return 0;
}
