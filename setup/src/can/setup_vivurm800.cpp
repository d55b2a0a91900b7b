/*
 * Turns a data set type and a CAN identifier into items of a setup document, and finds,
 * re-addresses or removes them later. apply clears the port, picks a table whose order numbers the
 * values, and makes a raw source and a value channel for each entry. Bit and duty channels follow,
 * because they look up those items by name. Names are therefore the glue: table strings, port
 * suffix and the names of scalar and bitmask items must agree wherever they are built. The object
 * keeps its port, the last table and references to shared items; what a port carries is stored in
 * the document alone.
 */
#include "can/setup_vivurm800.h"

#include "can/setup_canvalues.h"
#include "document/setup_setup.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

namespace {

// Reference ids on an output item. appendOutput writes both; isDataSetOutput and removeDataSet
// read them back, so a changed value would leave channels of existing documents unrecognised and
// not removed.
constexpr std::uint16_t InputReference = 1;
constexpr std::uint16_t SensorReference = 65;
// Stands in for an absent VID_CAN_PORT, so an item without a port matches no real port index.
constexpr std::uint8_t NoPort = 255;

// Scaling records by their place in the list.
enum Record : std::size_t
{
    // These values index both m_scalings and the array from scalingRecords. The first seven must
    // keep the order of the factors listed there, for instance 4 for 0.390625 and 6 for 2.0.
    X1 = 0,
    X01 = 1,
    X001 = 2,
    X0001 = 3,
    XFuelCut = 4,
    XHalf = 5,
    X2 = 6,
    UpperByte = 7,
    LowerByte = 8,
};

// The name is the key by which scalingSensor finds a shared scalar and isDataSetOutput recognises
// one. %f prints six decimals, so 0.1 gives "Vivur x0.100000" and 0.390625 gives "Vivur
// x0.390625". Another format would miss the scalars already stored in documents and add a second
// set beside them.
std::string recordName(double factor)
{
    char text[64];
    std::snprintf(text, sizeof text, "Vivur x%f", factor);
    return text;
}

std::string numbered(const char* prefix, int number, const char* suffix = "")
{
    return prefix + std::to_string(number) + suffix;
}

// Both ends are included: first 1 and last 4 with the suffix " Speed" add "Digital Input 1 Speed"
// to "Digital Input 4 Speed", all with the same scaling record.
void appendRange(std::vector<VivurM800::Entry>& table, const char* prefix, int first, int last, std::size_t record,
                 const char* suffix = "")
{
    for (int number = first; number <= last; ++number)
        table.push_back({numbered(prefix, number, suffix), record});
}

// Entries 0 to 23, the same in both data sets.
void appendCommonHead(std::vector<VivurM800::Entry>& table)
{
    // The order is data: apply stores an entry's position as VID_IDNUM, so inserting or moving a
    // line renumbers everything after it. Here RPM is 0, Battery Voltage 22 and ECU Temperature
    // 23.
    table.push_back({"RPM", X1});
    for (const char* name : {"Throttle Position", "Manifold Pressure", "Air Temperature", "Engine Temperature"})
        table.push_back({name, X01});
    table.push_back({"Lambda 1", X0001});
    table.push_back({"Lambda 2", X0001});
    for (const char* name : {"Exhaust Manifold Pressure", "Mass Air Flow", "Fuel Temperature", "Fuel Pressure",
                             "Oil Temperature", "Oil Pressure"})
        table.push_back({name, X01});
    table.push_back({"Gear Voltage", X001});
    table.push_back({"Knock Voltage", X001});
    table.push_back({"Gear Shift Force", X01});
    table.push_back({"Exhaust Temperature 1", X1});
    table.push_back({"Exhaust Temperature 2", X1});
    appendRange(table, "User Channel ", 1, 4, X01);
    table.push_back({"Battery Voltage", X001});
    table.push_back({"ECU Temperature", X01});
}

// Entries 28 to 43, the same in both data sets.
void appendCommonMiddle(std::vector<VivurM800::Entry>& table)
{
    // Relies on the caller having added exactly four entries since the common head, which makes
    // Drive Speed number 28 and Efficiency Point number 43.
    for (const char* name : {"Drive Speed", "Ground Speed", "Slip", "Aim Slip"})
        table.push_back({name, X01});
    table.push_back({"Launch RPM", X1});
    for (const char* name : {"Lambda 1 Short Term Trim", "Lambda 2 Short Term Trim", "Lambda 1 Long Term Trim",
                             "Lambda 2 Long Term Trim"})
        table.push_back({name, X01});
    table.push_back({"Aim Lambda 1", X0001});
    table.push_back({"Aim Lambda 2", X0001});
    table.push_back({"Fuel Cut Level", XFuelCut});
    table.push_back({"Ignition Cut Level", XFuelCut});
    for (const char* name : {"Ignition Advance", "Load Point", "Efficiency Point"})
        table.push_back({name, X01});
}

// 84 entries. After the common part, Fuel Used is 44, the eight duty cycles are 45 to 52, the
// diagnostic groups 60 to 75 and the status groups 76 to 83. Each group has a word of its own
// here, so its bits start at bit 0.
std::vector<VivurM800::Entry> dataSet3Table()
{
    std::vector<VivurM800::Entry> table;
    appendCommonHead(table);
    appendRange(table, "Digital Input ", 1, 4, X01, " Speed");
    appendCommonMiddle(table);
    table.push_back({"Fuel Used", X1});
    appendRange(table, "Auxiliary O/P ", 1, 8, X1, " Duty Cycle");
    table.push_back({"Fuel Actual Pulse Width", X2});
    table.push_back({"Fuel Effective Pulse Width", X2});
    for (const char* name : {"Fuel Injector Duty Cycle", "Gear", "Sync Position", "Fuel Comp 1", "Fuel Comp 2"})
        table.push_back({name, X01});
    appendRange(table, "Diagnostic Error Group ", 1, 16, X1);
    appendRange(table, "Status Flags Group ", 1, 8, X1);
    return table;
}

// 70 entries. Duty cycles, diagnostic groups and status groups are packed two to a value, which is
// why addDutyOutputs and the joined bit lists exist. Fuel Used and Gear also scale differently
// from data set 3. addDiagOutputs and addStatusOutputs rebuild the paired group names, so a name
// changed here must change there too.
std::vector<VivurM800::Entry> dataSet1Table()
{
    std::vector<VivurM800::Entry> table;
    appendCommonHead(table);
    for (const char* name : {"Ground Speed Left", "Ground Speed Right", "Drive Speed Left", "Drive Speed Right"})
        table.push_back({name, X01});
    appendCommonMiddle(table);
    table.push_back({"Fuel Used", X001});
    for (const char* name : {"Auxiliary O/P 1-2 Duty Cycle", "Auxiliary O/P 3-4 Duty Cycle",
                             "Auxiliary O/P 5-6 Duty Cycle", "Auxiliary O/P 7-8 Duty Cycle"})
        table.push_back({name, X1});
    table.push_back({"Fuel Actual Pulse Width", X2});
    table.push_back({"Fuel Effective Pulse Width", X2});
    table.push_back({"Fuel Injector Duty Cycle", X01});
    table.push_back({"Gear", X1});
    for (const char* name : {"Sync Position", "Fuel Comp 1", "Fuel Comp 2"})
        table.push_back({name, X01});
    for (const char* name : {"Diagnostic Error Group 1-2", "Diagnostic Error Group 3-4", "Diagnostic Error Group 5-6",
                             "Diagnostic Error Group 7-8", "Diagnostic Error Group 9-10",
                             "Diagnostic Error Group 11-12", "Diagnostic Error Group 13-14",
                             "Diagnostic Error Group 15-16", "Diagnostic Error Group 17-18",
                             "Diagnostic Error Group 19-Status Flags 1", "Status Flags Group 2-3",
                             "Status Flags Group 4-5", "Status Flags Group 6-7", "Status Flags Group 8"})
        table.push_back({name, X1});
    return table;
}

// Bit 0 belongs to injector 1: the suffix "_ERR" gives "INJ1_ERR" at bit 0 up to "INJ8_ERR" at bit
// 7.
std::vector<std::string> injectorBits(const char* suffix)
{
    std::vector<std::string> bits;
    for (int injector = 1; injector <= 8; ++injector)
        bits.push_back(numbered("INJ", injector, suffix));
    return bits;
}

// Names of a group's bits, lowest bit first. The place in the list is the bit number, so "-" holds
// the place of a bit that gets no channel and must not be dropped. In group 9, for example,
// "RESET_HALTMON" is bit 4 only because of the "-" before it.
std::vector<std::string> diagGroup(int group)
{
    switch (group) {
    case 1:
        return {"TP_ERR", "MAP_ERR", "AT_ERR", "ER_ERR", "LA1_ERR", "LA2_ERR", "EMAP_ERR", "MAF_ERR"};
    case 2:
        return {"BARO_ERR", "FT_ERR", "FP_ERR", "OT_ERR", "OP_ERR", "LAT_G_ERR", "LONG_G_ERR", "SLIP_V_ERR"};
    case 3:
        return {"GEAR_V_ERR", "KNOCK_ERR", "EGT1_ERR", "EGT2_ERR", "USER1_ERR", "USER2_ERR", "USER3_ERR", "USER4_ERR"};
    case 4:
        return {"BATV_ERR", "ECUT_ERR", "VERT_G_ERR", "GEAR_FORCE_ERR", "DBW_CONT", "DBW_ERR", "DBW_AIM", "DBW_FB"};
    case 5:
        return {"TP2_ERR",        "TPD_ERR",           "TPD2_ERR",       "DCSERVO_POS_ER",
                "DCSERVO_CONT",   "STEP_SERV_POS_ERR", "STEP_SERV_CONT", "STEMP_OMP_CONT"};
    case 6:
        return {"LOW_BAT_ERR", "OVER_BOOST_ERR", "NO_SYNC_ERR",  "SYNC_ERR",
                "NO_REF_ERR",  "REF_ERR",        "RPM_OVER_ERR", "INJ_MAX_DTY_ERR"};
    case 7:
        return {"MEM_ERR",       "DELTA_BAT",     "LA1_HEATER_ERR", "LA2_HEATER_ERR",
                "LA1_OVER_TEMP", "LA2_OVER_TEMP", "LA1_SENS_ERR",   "LA2_SENS_ERR"};
    case 8:
        return {"USER5_ERR", "USER6_ERR", "USER7_ERR", "USER8_ERR", "EGT5_ERR", "EGT6_ERR", "EGT7_ERR", "EGT8_ERR"};
    case 9:
        return {"RESET_TESTMOD", "RESET_SYS", "RESET_NOXTAL", "-", "RESET_HALTMON", "-", "-", "RESET_EXT"};
    case 10:
        return injectorBits("_ERR");
    case 11:
        return injectorBits("_SHORT");
    case 12:
        return injectorBits("_OPEN");
    case 13:
        return injectorBits("_PEAK");
    case 14:
        return {"SYNC_LOW", "SYNC_RNT", "SYNC_TRIG", "SYNC_ARM", "REF_LOW", "REF_RNT", "REF_TRIG", "REF_ARM"};
    // Six placeholders keep the two names at bits 6 and 7, which use the masks 64 and 128.
    case 19:
        return {"-", "-", "-", "-", "-", "-", "EGT3_ERR", "EGT4_ERR"};
    // A group without a list gives no names, and addBitChannels then makes no channels; its value
    // channel is unaffected.
    default:
        return {};
    }
}

// Same convention as diagGroup: place in the list is bit number, "-" makes no channel, and an
// unknown group gives an empty list.
std::vector<std::string> statusGroup(int group)
{
    switch (group) {
    // Eight placeholders to put in front of group 1, whose flags sit in the upper half of a word
    // shared with diagnostic group 19.
    case 0:
        return std::vector<std::string>(8, "-");
    case 1:
        return {"RPM Limit Exceeded", "Launch Control",   "Gear Change Ign Cut", "REF/SYNC Synched",
                "Closed Loop La 1",   "Closed Loop La 2", "Lambda 1 Cold",       "Lambda 2 Cold"};
    case 2:
        return {"Overrun Boost", "Alternator Off", "Overrun Fuel Cut", "-", "-", "ORB Active", "ORB Table 2 Active"};
    case 3:
        return {"Digital Input 1", "Digital Input 2", "Digital Input 3", "Digital Input 4",
                "-",               "Nitrous",         "Air Con Request", "Dual RPM Limit"};
    case 4:
        return {"Traction Control Disable", "Clutch",       "Logging Enable",  "Beacon Mark",
                "ORB Enable",               "GCIC Request", "Ignition Switch", "Brake"};
    case 5:
        return {"Shift Down", "Shift Up",          "Aux Port/ Spray Bar", "OMP Status",
                "Spray bar",  "Telemetry Control", "Power Steer Ovld",    "Ground Speed Limit"};
    case 6: {
        std::vector<std::string> bits;
        for (int light = 1; light <= 5; ++light)
            bits.push_back(numbered("MDD Shift Light ", light));
        bits.push_back("MDD Status");
        bits.push_back("MDD Warn");
        return bits;
    }
    case 7: {
        std::vector<std::string> bits;
        for (int input = 1; input <= 6; ++input)
            bits.push_back(numbered("SW Input ", input));
        return bits;
    }
    case 8: {
        std::vector<std::string> bits;
        for (int input = 1; input <= 6; ++input)
            bits.push_back(numbered("Digital Input ", input));
        return bits;
    }
    default:
        return {};
    }
}

// Bit list of a word that carries two groups. The second list begins at bit first.size(), so eight
// entries in front put it in the upper byte: with diagnostic groups 1 and 2, "TP_ERR" is bit 0 and
// "BARO_ERR" bit 8.
std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

kelm::String wide(const std::string& utf8)
{
    return kelm::String::fromUtf8(utf8);
}

// apply lets only types 1 and 3 get this far, so this is reached only if a new type is given a
// table there but no branch in addDiagOutputs or addStatusOutputs.
[[noreturn]] void unhandledDataSet()
{
    throw kelm::InternalException(kelm::translate(L"addDiagOutputs: Unhandled data set type"));
}

} // namespace

namespace {

// Builds the records without sensors; scalingSensor fills those in on first use. The static copy
// in isDataSetOutput needs only the names.
std::array<VivurM800::Scaling, 9> scalingRecords()
{
    std::array<VivurM800::Scaling, 9> scalings;
    // Same order as the first seven values of Record, since the loop below assigns by position.
    const std::array<double, 7> factors{1.0, 0.1, 0.01, 0.001, 0.390625, 0.5, 2.0};
    for (std::size_t record = 0; record < factors.size(); ++record)
        scalings[record] = {factors[record], 0, recordName(factors[record]), {}};
    // The byte records share the factor 1.0 with X1 and differ from it in gain, so they need names
    // of their own; recordName would give all three the same one.
    scalings[UpperByte] = {1.0, 9, "Vivur x1.0 Upper Byte", {}};
    scalings[LowerByte] = {1.0, 1, "Vivur x1.0 Lower Byte", {}};
    return scalings;
}

} // namespace

// Keeps a reference to the setup, which must outlive this object. The document is not touched
// until a method is called.
VivurM800::VivurM800(Setup& setup, std::uint8_t portIndex) : m_setup(setup), m_port(portIndex), m_scalings(scalingRecords())
{
}

// Goes by structure and scaling name, not by the output's own name or port, so a renamed channel
// is still recognised. An output lacking either reference is never one of these.
bool VivurM800::isDataSetOutput(SetupItem& output)
{
    const kelm::RCPtr<SetupItem> input = output.getReference(InputReference);
    const kelm::RCPtr<SetupItem> sensor = output.getReference(SensorReference);
    if (!input || !sensor)
        return false;
    // A bit of a diagnostic or status word: a bitmask over the word's value channel.
    if (sensor->typeId() == TID_BITMASK && input->typeId() == TID_OUTPUT) {
        // One step further for a bit channel: "Diag_TP_ERR_M800_P1" reads the word channel
        // "Diagnostic Error Group 1_M800_P1", and that channel reads the source.
        const kelm::RCPtr<SetupItem> source = input->getReference(InputReference);
        return source && source->typeId() == TID_VIVUR_CAN_SOURCE;
    }
    if (input->typeId() != TID_VIVUR_CAN_SOURCE || sensor->typeId() != TID_SCALAR)
        return false;
    // Built once, on the first call that gets here. A scalar on an M800 source counts only if its
    // name equals one of the nine record names, so a channel given some other scalar is not taken
    // for one that apply would make again.
    static const std::array<Scaling, 9> scalings = scalingRecords();
    std::string name;
    sensor->getUtf8(VID_NAME, name);
    return std::any_of(scalings.begin(), scalings.end(), [&name](const Scaling& scaling) { return scaling.name == name; });
}

// Part of every source and channel name, and so of the lookups in addBitChannels and
// addDutyOutputs. Port index 0 gives "_M800_P1".
std::string VivurM800::suffix() const
{
    return "_M800_P" + std::to_string(m_port + 1);
}

// Bit 29 marks an extended identifier. A standard one, 0x118, times 32 is 0x2300, and with its
// bytes swapped the stored word is 0x0023.
std::uint16_t VivurM800::canCodeWord(std::uint32_t identifier)
{
    const std::uint32_t shifted = (identifier & 0x20000000) ? identifier * 8 : identifier * 32;
    const auto word = static_cast<std::uint16_t>(shifted & 0xFFFF);
    return static_cast<std::uint16_t>((word >> 8) | (word << 8));
}

// Undoes the standard form, times 32: 0x0023 swaps to 0x2300, and shifting right by 5 gives 0x118.
// Identifiers 0 to 2047 come back unchanged.
std::uint32_t VivurM800::identifierOfCodeWord(std::uint16_t word)
{
    const auto swapped = static_cast<std::uint16_t>((word >> 8) | (word << 8));
    return swapped >> 5;
}

bool VivurM800::isOnPort(SetupItem& item) const
{
    return item.storedValueTP<std::uint8_t>(VID_CAN_PORT).value_or(NoPort) == m_port;
}

// One source can speak for the whole port in canId and dataSetType, because apply writes the same
// code word and type to every source it makes and setCanId rewrites the word on all of them.
kelm::RCPtr<SetupItem> VivurM800::firstSource() const
{
    const kelm::RCPtr<SetupItemImpl> channels = m_setup.setupItem();
    return channels ? channels->findLocalUInt8(TID_VIVUR_CAN_SOURCE, VID_CAN_PORT, m_port) : nullptr;
}

std::uint32_t VivurM800::canId() const
{
    const kelm::RCPtr<SetupItem> source = firstSource();
    if (!source)
        return NoCanId;
    // A source without a stored code word reads as word 1: swapped that is 0x0100, which gives
    // identifier 8, not NoCanId.
    return identifierOfCodeWord(source->storedValueTP<std::uint16_t>(VID_CANCODE).value_or(1));
}

std::int32_t VivurM800::dataSetType() const
{
    const kelm::RCPtr<SetupItem> source = firstSource();
    return source ? source->storedValueTP<std::uint8_t>(VID_DATA_TYPE).value_or(0) : 0;
}

// Changes the code word in place, so the channels, their names and the references to them stay as
// they are. Sources of other ports are left alone, and a port without sources is not given any.
void VivurM800::setCanId(std::uint32_t identifier)
{
    const kelm::RCPtr<SetupItemImpl> channels = m_setup.setupItem();
    if (!channels)
        return;
    const std::uint16_t word = canCodeWord(identifier);
    const std::int32_t count = channels->childCount(TID_VIVUR_CAN_SOURCE);
    for (std::int32_t index = 0; index < count; ++index)
        if (const kelm::RCPtr<SetupItem> source = channels->childAt(TID_VIVUR_CAN_SOURCE, index))
            if (isOnPort(*source))
                canvalues::write(*source, VID_CANCODE, word);
}

// Works in two passes: first collect, then remove. Removing during the index loops would shift the
// remaining children, and the walk along the inputs needs every link still in place. The match is
// by source, not by name, so a hand-made output that reads this port's data, directly or through
// other items, goes too.
void VivurM800::removeDataSet()
{
    const kelm::RCPtr<SetupItemImpl> channels = m_setup.setupItem();
    if (!channels)
        return;
    std::vector<kelm::RCPtr<SetupItem>> sources;
    std::set<const SetupItem*> ours;
    const std::int32_t sourceCount = channels->childCount(TID_VIVUR_CAN_SOURCE);
    for (std::int32_t index = 0; index < sourceCount; ++index) {
        kelm::RCPtr<SetupItem> source = channels->childAt(TID_VIVUR_CAN_SOURCE, index);
        if (source && isOnPort(*source)) {
            // The raw pointer is taken before the move, which leaves source empty. The set owns
            // nothing; the sources vector keeps the items alive while the pointers are compared.
            ours.insert(source.get());
            sources.push_back(std::move(source));
        }
    }
    // Without sources on this port no output can depend on them, so the search through the outputs
    // is skipped.
    if (sources.empty())
        return;
    std::vector<kelm::RCPtr<SetupItem>> outputs;
    const std::int32_t outputCount = channels->childCount(TID_OUTPUT);
    for (std::int32_t index = 0; index < outputCount; ++index) {
        kelm::RCPtr<SetupItem> output = channels->childAt(TID_OUTPUT, index);
        if (!output)
            continue;
        // Inputs followed to the first M800 source or to an item without input; a chain that
        // runs in a circle ends where it meets an item again.
        kelm::RCPtr<SetupItem> at = output;
        // seen is made anew for each output. A bit channel takes two steps: to its word channel,
        // then to the source. In a circle the insert fails, the walk stops on an item that is no
        // source, and the output is kept.
        std::set<const SetupItem*> seen;
        while (at && at->typeId() != TID_VIVUR_CAN_SOURCE && seen.insert(at.get()).second)
            at = at->getReference(InputReference);
        // Reaching some M800 source is not enough: one of another port ends the walk as well but
        // is not in ours, so that port's channels stay.
        if (at && at->typeId() == TID_VIVUR_CAN_SOURCE && ours.contains(at.get()))
            outputs.push_back(std::move(output));
    }
    // Outputs go before the sources they read. An item that is no longer attached by its turn is
    // skipped.
    for (const kelm::RCPtr<SetupItem>& output : outputs)
        if (output->isAttached())
            output->removeFromParent();
    for (const kelm::RCPtr<SetupItem>& source : sources)
        if (source->isAttached())
            source->removeFromParent();
}

// Looks in three places in turn: the reference kept from an earlier call, if that item is still
// attached; a scalar of the same name in the document, perhaps made for another port; and last a
// newly inserted one. A scalar that is found is used as it stands, without rewriting its factor or
// gain. The result is null when there is no channel item or the insertion fails.
kelm::RCPtr<SetupItem> VivurM800::scalingSensor(std::size_t record)
{
    Scaling& scaling = m_scalings[record];
    if (scaling.sensor && scaling.sensor->isAttached())
        return scaling.sensor;
    const kelm::RCPtr<SetupItemImpl> channels = m_setup.setupItem();
    if (!channels)
        return {};
    scaling.sensor = channels->findLocalUtf16(TID_SCALAR, VID_NAME, wide(scaling.name).wc_str());
    if (!scaling.sensor) {
        scaling.sensor = channels->insertChild(TID_SCALAR, -1);
        if (scaling.sensor) {
            scaling.sensor->setString(VID_NAME, wide(scaling.name));
            scaling.sensor->insertValueT(VID_MULTIPLIER, scaling.factor);
            scaling.sensor->insertValueT(VID_GAIN, scaling.gain);
            scaling.sensor->insertValueT(VID_SIGNED, true);
        }
    }
    return scaling.sensor;
}

// Finds or makes sixteen items, "Vivur Bitmask 1" for bit 0 to "Vivur Bitmask 32768" for bit 15.
// apply calls this before any bit channel is made, and each time anew, so references to items
// deleted in the meantime are replaced.
void VivurM800::ensureBitmaskItems()
{
    const kelm::RCPtr<SetupItemImpl> channels = m_setup.setupItem();
    if (!channels)
        return;
    for (int bit = 0; bit < 16; ++bit) {
        const std::uint32_t mask = 1u << bit;
        const kelm::String name = wide("Vivur Bitmask " + std::to_string(mask));
        kelm::RCPtr<SetupItem> item = channels->findLocalUtf16(TID_BITMASK, VID_NAME, name.wc_str());
        if (!item) {
            item = channels->insertChild(TID_BITMASK, -1);
            if (item) {
                item->setString(VID_NAME, name);
                item->insertValueT(VID_LONG_BITMASK, mask);
            }
        }
        // Stored even when null, after a failed insertion; addBitChannels then leaves out that
        // bit.
        m_bitmasks[static_cast<std::size_t>(bit)] = item;
    }
}

// No range check: bit must be 0 to 15, which the loop in addBitChannels ensures.
kelm::RCPtr<SetupItem> VivurM800::bitmaskItem(int bit)
{
    return m_bitmasks[static_cast<std::size_t>(bit)];
}

kelm::RCPtr<SetupItem> VivurM800::findOutput(const std::string& name) const
{
    const kelm::RCPtr<SetupItemImpl> channels = m_setup.setupItem();
    if (!channels)
        return {};
    if (SetupGroupImpl* outputs = channels->findGroup(TID_OUTPUT))
        return outputs->firstItemNamed(wide(name).ToStdWstring());
    return {};
}

// Makes the channel and links it to what it reads and how it is scaled or masked. Gives null, with
// nothing linked, when there is no channel item or the insertion fails; the callers here carry on
// with the next channel.
kelm::RCPtr<SetupItem> VivurM800::appendOutput(const std::string& name, SetupItem& input, SetupItem& sensor)
{
    const kelm::RCPtr<SetupItemImpl> channels = m_setup.setupItem();
    kelm::RCPtr<SetupItem> output = channels ? channels->insertChild(TID_OUTPUT, -1) : nullptr;
    if (!output)
        return {};
    output->insertValueT(VID_OUTPUT_TYPE, std::uint16_t{1});
    output->setString(VID_NAME, wide(name));
    output->setReference(InputReference, VID_NAME, input);
    output->setReference(SensorReference, VID_NAME, sensor);
    return output;
}

// The old data set goes first, as the new one may use the same names and the lookups by name must
// not meet old items. An unexpected type therefore leaves the port empty, while m_table keeps its
// former contents.
void VivurM800::apply(std::int32_t type, std::uint32_t identifier)
{
    removeDataSet();
    if (type == 0) {
        m_table.clear();
        return;
    }
    if (type == 1)
        m_table = dataSet1Table();
    else if (type == 3)
        m_table = dataSet3Table();
    else
        throw kelm::InternalException(kelm::translate(L"VivurM800: Unexpected dataset type"));
    const kelm::RCPtr<SetupItemImpl> channels = m_setup.setupItem();
    if (!channels)
        return;
    ensureBitmaskItems();
    const std::string portSuffix = suffix();
    const std::uint16_t word = canCodeWord(identifier);
    for (std::size_t index = 0; index < m_table.size(); ++index) {
        const Entry& entry = m_table[index];
        const kelm::RCPtr<SetupItem> source = channels->insertChild(TID_VIVUR_CAN_SOURCE, -1);
        if (!source)
            continue;
        // The "_Raw" ending sets the source's name apart from its value channel. addDutyOutputs
        // looks for exactly this name.
        source->setString(VID_NAME, wide(entry.name + portSuffix + "_Raw"));
        // Type, port and code word are written in the same integer widths in which dataSetType,
        // isOnPort and canId read them.
        source->insertValueT(VID_DATA_TYPE, static_cast<std::uint8_t>(type));
        source->insertValueT(VID_CAN_PORT, m_port);
        source->insertValueT(VID_CANCODE, word);
        // The number comes from the table, not from a count of items made, so a source that could
        // not be inserted does not shift the later ones.
        source->insertValueT(VID_IDNUM, static_cast<std::uint16_t>(index));
        if (const kelm::RCPtr<SetupItem> sensor = scalingSensor(entry.scaling))
            appendOutput(entry.name + portSuffix, *source, *sensor);
    }
    // Only after the loop, since each bit channel reads a word channel that the loop makes.
    addDiagOutputs(type);
    addStatusOutputs(type);
    // Data set 3 has a table entry for each of the eight duty cycles. Data set 1 has only four
    // paired values, which are split here into channels of the same names.
    if (type == 1)
        addDutyOutputs();
}

// word must match the table entry's name to the letter, as the word channel is found by that name
// plus the port suffix; if it is not found, no bit channel is made. For data set 1 on port index
// 0, "BARO_ERR" is bit 8 of "Diagnostic Error Group 1-2" and becomes "Diag_BARO_ERR_M800_P1" with
// the mask 256.
void VivurM800::addBitChannels(const char* prefix, const std::string& word, const std::vector<std::string>& bits)
{
    const std::string portSuffix = suffix();
    const kelm::RCPtr<SetupItem> wordChannel = findOutput(word + portSuffix);
    if (!wordChannel)
        return;
    // Stops at sixteen bits even if the list is longer. A "-" is skipped but still counts, so the
    // names after it keep their bits.
    for (std::size_t bit = 0; bit < bits.size() && bit < m_bitmasks.size(); ++bit) {
        if (bits[bit] == "-")
            continue;
        if (const kelm::RCPtr<SetupItem> mask = bitmaskItem(static_cast<int>(bit)))
            appendOutput(prefix + bits[bit] + portSuffix, *wordChannel, *mask);
    }
}

void VivurM800::addDiagOutputs(std::int32_t type)
{
    if (type == 1) {
        // Takes 1, 3, 5 up to 13 and names the pair as the table does: group 3 gives "Diagnostic
        // Error Group 3-4". The temporary suffix string lives until the whole call is done, so its
        // c_str stays valid.
        for (int group = 1; group <= 13; group += 2)
            addBitChannels("Diag_", numbered("Diagnostic Error Group ", group, ("-" + std::to_string(group + 1)).c_str()),
                           joined(diagGroup(group), diagGroup(group + 1)));
        addBitChannels("Diag_", "Diagnostic Error Group 19-Status Flags 1", diagGroup(19));
    } else if (type == 3) {
        // A group that is not listed keeps just its value channel.
        for (int group : {1, 2, 3, 4, 6, 7, 9, 10, 11, 12, 13, 14})
            addBitChannels("Diag_", numbered("Diagnostic Error Group ", group), diagGroup(group));
    } else {
        unhandledDataSet();
    }
}

void VivurM800::addStatusOutputs(std::int32_t type)
{
    if (type == 1) {
        // The second use of this word: addDiagOutputs takes bits 6 and 7, and the eight
        // placeholders of group 0 move "RPM Limit Exceeded" to bit 8 and "Lambda 2 Cold" to bit
        // 15.
        addBitChannels("Stat_", "Diagnostic Error Group 19-Status Flags 1", joined(statusGroup(0), statusGroup(1)));
        for (int group = 2; group <= 6; group += 2)
            addBitChannels("Stat_", numbered("Status Flags Group ", group, ("-" + std::to_string(group + 1)).c_str()),
                           joined(statusGroup(group), statusGroup(group + 1)));
    } else if (type == 3) {
        for (int group : {1, 2, 3, 4, 5, 7})
            addBitChannels("Stat_", numbered("Status Flags Group ", group), statusGroup(group));
    } else {
        unhandledDataSet();
    }
}

// Each paired source feeds two channels through different byte scalings: the odd output uses
// UpperByte, the even one LowerByte. They read the raw source directly, since the pair's value
// channel is already scaled as one number.
void VivurM800::addDutyOutputs()
{
    const kelm::RCPtr<SetupItemImpl> channels = m_setup.setupItem();
    if (!channels)
        return;
    const std::string portSuffix = suffix();
    for (int output = 1; output <= 8; ++output) {
        // First number of the pair, by integer division: output 5 gives 6 / 2 * 2 - 1 = 5, and
        // output 6 gives 7 / 2 * 2 - 1 = 5, so both read "Auxiliary O/P 5-6 Duty Cycle".
        const int pair = (output + 1) / 2 * 2 - 1;
        const std::string sourceName =
            "Auxiliary O/P " + std::to_string(pair) + "-" + std::to_string(pair + 1) + " Duty Cycle" + portSuffix + "_Raw";
        const kelm::RCPtr<SetupItem> source =
            channels->findLocalUtf16(TID_VIVUR_CAN_SOURCE, VID_NAME, wide(sourceName).wc_str());
        if (!source)
            continue;
        const kelm::RCPtr<SetupItem> sensor = scalingSensor(output % 2 == 1 ? UpperByte : LowerByte);
        if (sensor)
            appendOutput(numbered("Auxiliary O/P ", output, " Duty Cycle") + portSuffix, *source, *sensor);
    }
}
