/*
 * Fills the tables of a DisplayDefinition: scaled channels, logic outputs, low-side drivers and
 * buttons. Small builders turn constant rows into entries, and the set functions replace the
 * channel, driver or button list outright. Logic outputs are only appended, so repeating a setter
 * that adds them adds them again. A channel is tied to its input by number, while a logic output
 * refers to its channel by name, so the two names must match exactly.
 */
#include "catalogue/setup_displaydefinition.h"

#include <array>
#include <string_view>
#include <utility>

LogicOutputList::LogicOutputList(const LogicOutputList& other)
{
    // The list owns its outputs through unique pointers, so a copy needs a new LogicOutput for
    // each entry. Entries must not be null, because each one is dereferenced.
    m_outputs.reserve(other.m_outputs.size());
    for (const auto& output : other.m_outputs)
        m_outputs.push_back(std::make_unique<LogicOutput>(*output));
}

LogicOutputList& LogicOutputList::operator=(const LogicOutputList& other)
{
    if (this != &other) {
        // The copy is finished before m_outputs changes, so an exception while copying leaves this
        // list as it was. The move then frees the old outputs, and references to them end there.
        LogicOutputList copy(other);
        m_outputs = std::move(copy.m_outputs);
    }
    return *this;
}

// output must not be null, since the result is a reference to it. That reference survives later
// additions, because the vector moves only the pointers and not the outputs they own.
LogicOutput& LogicOutputList::add(std::unique_ptr<LogicOutput> output)
{
    m_outputs.push_back(std::move(output));
    return *m_outputs.back();
}

namespace {

// The input whose value holds the marshalling lights and LEDs bit by bit.
constexpr std::int32_t BitChannelInput = 17;
constexpr std::uint16_t FirstButtonId = 1000;

ScaledAnalogue linear(std::int32_t input, std::string name, double m, double c, std::string units)
{
    ScaledAnalogue channel;
    channel.analogue_channel = input;
    channel.name = std::move(name);
    channel.scale = {m, c};
    channel.units = std::move(units);
    return channel;
}

ScaledAnalogue versioned(std::int32_t input, std::string name, double m, double c, std::string units,
                         std::string_view range)
{
    ScaledAnalogue channel = linear(input, std::move(name), m, c, std::move(units));
    // An empty range leaves availability at its default instead of being parsed.
    if (!range.empty())
        channel.availability = FirmwareFeatureGate::fromRange(range);
    return channel;
}

// raws and reals pair up by position, so they need equal lengths; nothing here checks that. The
// linear scale is left at its default.
ScaledAnalogue functionTable(std::int32_t input, std::string name, std::vector<double> raws,
                             std::vector<double> reals, std::string units)
{
    ScaledAnalogue channel;
    channel.analogue_channel = input;
    channel.name = std::move(name);
    channel.function_raws = std::move(raws);
    channel.function_reals = std::move(reals);
    channel.units = std::move(units);
    return channel;
}

// Channels built here share one input and differ only in their mask: n = 17 gives 1 << 17, which
// is 131072. The modulo keeps the shift within 0 to 31, so n = 32 would select bit 0 again.
ScaledAnalogue bit(std::string name, unsigned n)
{
    ScaledAnalogue channel;
    channel.analogue_channel = BitChannelInput;
    channel.name = std::move(name);
    channel.bitMask = std::uint64_t{1} << (n % 32);
    return channel;
}

// Replaces the alias list rather than adding to it. Returning the channel lets the call wrap
// linear() inside an initialiser list.
ScaledAnalogue withAliases(ScaledAnalogue channel, std::vector<std::string> aliases)
{
    channel.aliases = std::move(aliases);
    return channel;
}

constexpr const char* Volts = "voltage:V";
constexpr const char* Celsius = "temperature:C";
constexpr const char* None = "";

// The position in this array is the bit number, from "L1 R" at bit 0 to "R3 B" at bit 17, so
// reordering the names reassigns the bits. Each name must start with "Marshall LED ", which
// setInternalChannelsQMB095 cuts off.
constexpr std::array<const char*, 18> MarshallBits = {
    "Marshall LED L1 R", "Marshall LED L1 G", "Marshall LED L1 B", "Marshall LED L2 R", "Marshall LED L2 G",
    "Marshall LED L2 B", "Marshall LED L3 R", "Marshall LED L3 G", "Marshall LED L3 B", "Marshall LED R1 R",
    "Marshall LED R1 G", "Marshall LED R1 B", "Marshall LED R2 R", "Marshall LED R2 G", "Marshall LED R2 B",
    "Marshall LED R3 R", "Marshall LED R3 G", "Marshall LED R3 B",
};

// Order sets the input number: M1L is read from input 35 and M3R from 40.
constexpr std::array<const char*, 6> QMB095MarshallColours = {
    "LED Colour M1L", "LED Colour M2L", "LED Colour M3L", "LED Colour M1R", "LED Colour M2R", "LED Colour M3R",
};

struct LinearRow
{
    std::int32_t input;
    const char* name;
    double m;
    double c;
    const char* units;
};

// clang-format off
const LinearRow QMB255Base[] = {
    { 0, "Internal 1V8",         0.0017476,   0,   Volts},
    { 1, "Internal 3V3 SNVS",    0.00343,     0,   Volts},
    { 2, "Internal 3V3",         0.00343,     0,   Volts},
    { 3, "Internal 5V0",         0.00343,     0,   Volts},
    { 4, "Internal Temperature", 0.1,         -30, Celsius},
    { 5, "Supply Volts",         0.0083,      0,   Volts},
    { 6, "CPU Temperature",      0.1,         0,   Celsius},
    {13, "Accel X",              0.000091555, 0,   None},
    {14, "Accel Y",              0.000091555, 0,   None},
    {15, "Accel Z",              0.000091555, 0,   None},
    {16, "Gyro X",               0.06104,     0,   None},
    {17, "Gyro Y",               0.06104,     0,   None},
    {18, "Gyro Z",               0.06104,     0,   None},
    {19, "Marshall Amber L",     1,           0,   None},
    {20, "Marshall Amber R",     1,           0,   None},
    {21, "Marshall Red L",       1,           0,   None},
    {22, "Marshall Red R",       1,           0,   None},
    {23, "Marshall Blue L",      1,           0,   None},
    {24, "Marshall Blue R",      1,           0,   None},
};
// Inputs 0 to 6 of the table above also report their lifetime extremes.
constexpr std::size_t QMB255LifetimeSources = 7;

// A channel that depends on the firmware range. It has no scale columns, as the setter passes 1
// and 0.
struct VersionedRow
{
    std::int32_t input;
    const char* name;
    const char* units;
    const char* range;
};
const VersionedRow QMB255Ram[] = {
    {25, "RAM Size",     "data_size:B", ">= 01?23"},
    {26, "RAM Used",     "data_size:B", ">= 01?23"},
    {27, "RAM Percent",  "fraction:%",  ">= 01?23"},
    {28, "RAM Reserved", "data_size:B", ">= 01?23"},
};
constexpr const char* QMB255LifetimeRange = ">= 01?24";

// channel must repeat a name from QMB255Base letter for letter, as the condition holds only the
// name.
struct LogicRow
{
    const char* output;
    const char* channel;
};
const LogicRow QMB255Logic[] = {
    {"Marshall LED Logic Amber L", "Marshall Amber L"},
    {"Marshall LED Logic Amber R", "Marshall Amber R"},
    {"Marshall LED Logic Red L",   "Marshall Red L"},
    {"Marshall LED Logic Red R",   "Marshall Red R"},
    {"Marshall LED Logic Blue L",  "Marshall Blue L"},
    {"Marshall LED Logic Blue R",  "Marshall Blue R"},
};

// Each position owns the raw interval between its two breakpoints; the last ends at 4096.
const std::vector<double> RotaryRaws = {
    0, 477, 478, 790, 791, 1107, 1108, 1420, 1421, 1738, 1739, 2048,
    2049, 2366, 2367, 2678, 2679, 2988, 2989, 3308, 3309, 3623, 3624, 4096,
};
// Each value appears twice, once for each end of its raw interval, so the position stays constant
// across it: raw 500 lies between 478 and 790, and both give 11. Position numbers fall as the raw
// value rises.
const std::vector<double> RotaryReals = {
    12, 12, 11, 11, 10, 10, 9, 9, 8, 8, 7, 7, 6, 6, 5, 5, 4, 4, 3, 3, 2, 2, 1, 1,
};
const std::vector<double> InternalTempRaws = {
    0, 38, 49, 65, 86, 100, 117, 136, 160, 188, 222, 263, 313, 372, 444, 530, 633, 756, 902, 4095,
};
// Temperature falls as the raw value rises: raw 188 stands for 45 and raw 222 for 40. The last two
// entries are both 0, so raw values from 902 to 4095 stay flat at 0.
const std::vector<double> InternalTempReals = {
    130, 100, 90, 80, 70, 65, 60, 55, 50, 45, 40, 35, 30, 25, 20, 15, 10, 5, 0, 0,
};
// clang-format on

std::vector<DisplayButton> numberButtons(std::initializer_list<std::pair<const char*, const char*>> rows)
{
    std::vector<DisplayButton> buttons;
    // Ids follow row order from 1000, so inserting a row anywhere but at the end renumbers the
    // buttons after it.
    std::uint16_t id = FirstButtonId;
    for (const auto& [name, output] : rows)
        buttons.push_back({id++, name, output});
    return buttons;
}

// Ids count from 0 but names from 1, so id 0 is "LSD 1".
std::vector<LowSideDriver> numberedLowSideDrivers(std::uint16_t count)
{
    std::vector<LowSideDriver> drivers;
    for (std::uint16_t id = 0; id < count; ++id)
        drivers.push_back({id, "LSD " + std::to_string(id + 1), LowSideDriver::SettingsGaugeType});
    return drivers;
}

} // namespace

// Creates an output with a single condition on the named channel. The returned reference lets a
// caller extend it; the setters here ignore it.
LogicOutput& DisplayDefinition::addLogicOutput(const std::string& outputName, const std::string& channel)
{
    auto output = std::make_unique<LogicOutput>();
    output->name = outputName;
    output->conditions.push_back(LogicCondition{channel});
    return logicOutputs.add(std::move(output));
}

void DisplayDefinition::setInternalChannelsQMB095()
{
    scaledAnalogues = {
        linear(0, "Internal 1V8", 0.001221, 0, Volts),
        linear(1, "Internal 3V3", 0.001221, 0, Volts),
        withAliases(linear(2, "Internal 3V3 (SD)", 0.001221, 0, Volts), {"Internal SOM 3V3"}),
        withAliases(linear(3, "Internal 3V3 (SOM)", 0.001221, 0, Volts), {"Internal SD 3V3", "Internal PX 3V3"}),
        linear(4, "Internal 3V8", 0.00185638, 0, Volts),
        linear(5, "Internal 5V0", 0.002442, 0, Volts),
        linear(6, "Internal 12V0", 0.0058608, 0, Volts),
        linear(7, "PCB Temperature", 0.1, -30, Celsius),
        linear(8, "Display Temperature", 0.1, -30, Celsius),
        linear(9, "Backlight Supply", 0.01433, 0, Volts),
        linear(16, "CPU Temperature", 0.1, -30, Celsius),
        linear(17, "Marshall LEDs", 1, 0, None),
    };
    // Input 17 is also listed whole as "Marshall LEDs" above; these entries expose its bits 0 to
    // 17 one by one.
    for (unsigned n = 0; n < MarshallBits.size(); ++n)
        scaledAnalogues.push_back(bit(MarshallBits[n], n));
    scaledAnalogues.push_back(linear(18, "Millisecond Counter", 1, 0, "time:ms"));
    scaledAnalogues.push_back(linear(19, "LED State Revision", 1, 0, None));
    constexpr int ShiftColours = 15;
    // k starts at 1, so S1 is read from input 20 and S15 from 34. The marshalling colours start at
    // the literal 35, which has to move if ShiftColours changes.
    for (int k = 1; k <= ShiftColours; ++k)
        scaledAnalogues.push_back(linear(19 + k, "LED Colour S" + std::to_string(k), 1, 0, None));
    for (std::size_t k = 0; k < QMB095MarshallColours.size(); ++k)
        scaledAnalogues.push_back(
            linear(35 + static_cast<std::int32_t>(k), QMB095MarshallColours[k], 1, 0, None));

    static constexpr std::string_view Prefix = "Marshall LED ";
    for (const char* channel : MarshallBits) {
        const std::string channelName = channel;
        // Puts "Logic" after the prefix: "Marshall LED L1 R" gets the output "Marshall LED Logic
        // L1 R". substr would throw for a name shorter than the prefix.
        addLogicOutput(std::string(Prefix) + "Logic " + channelName.substr(Prefix.size()), channelName);
    }
}

void DisplayDefinition::setInternalChannelsQMB255()
{
    scaledAnalogues.clear();
    for (const LinearRow& row : QMB255Base)
        scaledAnalogues.push_back(linear(row.input, row.name, row.m, row.c, row.units));
    for (const VersionedRow& row : QMB255Ram)
        scaledAnalogues.push_back(versioned(row.input, row.name, 1, 0, row.units, row.range));
    for (const LogicRow& row : QMB255Logic)
        addLogicOutput(row.output, row.channel);
    // Lifetime inputs continue after the RAM channels at 25 to 28. Each source takes two, minimum
    // first: "Internal 1V8" gets 29 and 30, and "CPU Temperature" ends at 41 and 42.
    std::int32_t input = 29;
    for (std::size_t i = 0; i < QMB255LifetimeSources; ++i) {
        // Sources are picked by table position, so the first seven rows of QMB255Base must stay in
        // front. Their scale and units carry over to the extremes.
        const LinearRow& row = QMB255Base[i];
        for (const char* suffix : {" Lifetime Min", " Lifetime Max"})
            scaledAnalogues.push_back(
                versioned(input++, std::string(row.name) + suffix, row.m, row.c, row.units, QMB255LifetimeRange));
    }
}

void DisplayDefinition::setWheelInternalChannels()
{
    // Needed because addRotarySwitchChannels only appends. The rotaries take inputs 0 to 2, and
    // the channels below go on from 3.
    scaledAnalogues.clear();
    addRotarySwitchChannels();
    scaledAnalogues.push_back(linear(3, "5V_Switch_Supply", 0.0020305, 0, Volts));
    scaledAnalogues.push_back(linear(4, "12V_Power", 0.0071, 0, Volts));
    scaledAnalogues.push_back(functionTable(5, "Temperature (Internal)", InternalTempRaws, InternalTempReals, Celsius));
    scaledAnalogues.push_back(linear(6, "Analogue_1", 0.001225, 0, Volts));
    scaledAnalogues.push_back(linear(7, "Analogue_2", 0.001225, 0, Volts));
}

void DisplayDefinition::addRotarySwitchChannels()
{
    for (std::int32_t input = 0; input < 3; ++input)
        scaledAnalogues.push_back(
            functionTable(input, "Rotary " + std::to_string(input + 1), RotaryRaws, RotaryReals, None));
}

void DisplayDefinition::setLowSideDrivers5()
{
    lowSideDrivers = numberedLowSideDrivers(5);
}

void DisplayDefinition::setLowSideDrivers4()
{
    lowSideDrivers = numberedLowSideDrivers(4);
}

void DisplayDefinition::setResetSelectButtons()
{
    buttons = numberButtons({
        {"Reset Button", "Reset Button Status"},
        {"Select Button", "Select Button Status"},
    });
}

// Up and Down come last, so Reset and Select keep ids 1000 and 1001, as in the two-button set.
void DisplayDefinition::setResetSelectUpDownButtons()
{
    buttons = numberButtons({
        {"Reset Button", "Reset Button Status"},
        {"Select Button", "Select Button Status"},
        {"Up Button", "Up Button Status"},
        {"Down Button", "Down Button Status"},
    });
}

// Ten rows give ids 1000 to 1009, with the paddles at 1008 and 1009.
void DisplayDefinition::setWheelButtons()
{
    // The wheel reports each button under its own name.
    buttons = numberButtons({
        {"Button L1", "Button L1"},
        {"Button L2", "Button L2"},
        {"Button L3", "Button L3"},
        {"Button L4", "Button L4"},
        {"Button R1", "Button R1"},
        {"Button R2", "Button R2"},
        {"Button R3", "Button R3"},
        {"Button R4", "Button R4"},
        {"Paddle L", "Paddle L"},
        {"Paddle R", "Paddle R"},
    });
}

// Only Reset keeps the id it has in the Select sets; here 1001 is the night mode input.
void DisplayDefinition::setSpareInputButtons()
{
    buttons = numberButtons({
        {"Reset Button", "Reset Button Status"},
        {"Night Mode Input", "Night Mode Input Status"},
        {"Page Up", "Page Up Status"},
        {"Spare 1", "Spare 1 Status"},
        {"Spare 2", "Spare 2 Status"},
    });
}
