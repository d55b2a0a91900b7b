// The hardware tables of a display definition: internal channels, the logic outputs that
// follow them, low-side driver outputs and push-buttons. Field names are also the keys of
// the capability dump.
#pragma once

#include "catalogue/setup_firmwarefeaturegate.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One internal channel: a hardware input of the display, scaled or looked up in a table.
struct ScaledAnalogue
{
    struct Scale
    {
        double m = 1.0;
        double c = 0.0;
    };

    std::int32_t analogue_channel = 0;
    std::string name;
    Scale scale;
    std::vector<double> function_raws;
    std::vector<double> function_reals;
    // Quantity and unit joined by a colon ("voltage:V"); empty for a plain number.
    std::string units;
    // 0 for a whole-value channel, else the single bit the channel reads.
    std::uint64_t bitMask = 0;
    std::vector<std::string> aliases;
    FirmwareFeatureGate availability = FirmwareFeatureGate::openAlways();
};

struct LogicCondition
{
    // The not-equal comparison ("<>").
    static constexpr std::int32_t NotEqual = 4;

    std::string channel;
    double value = 0.0;
    std::int32_t comparator = NotEqual;
    std::int32_t logic = 0;
};

// A logic output of the display, true while its internal channel is not 0.
struct LogicOutput
{
    std::string name;
    double timeDelayMs = 0.0;
    double longValue = 0.0;
    bool latch = false;
    std::string extraText;
    std::vector<LogicCondition> conditions;
};

// Owned logic outputs; a copy of the list copies the outputs.
class LogicOutputList
{
public:
    LogicOutputList() = default;
    LogicOutputList(const LogicOutputList& other);
    LogicOutputList& operator=(const LogicOutputList& other);
    LogicOutputList(LogicOutputList&&) noexcept = default;
    LogicOutputList& operator=(LogicOutputList&&) noexcept = default;

    LogicOutput& add(std::unique_ptr<LogicOutput> output);
    std::size_t size() const { return m_outputs.size(); }
    bool empty() const { return m_outputs.empty(); }
    const LogicOutput& operator[](std::size_t i) const { return *m_outputs[i]; }
    const std::vector<std::unique_ptr<LogicOutput>>& items() const { return m_outputs; }

private:
    std::vector<std::unique_ptr<LogicOutput>> m_outputs;
};

struct LowSideDriver
{
    // The gauge type of the setup item that carries an output's settings.
    static constexpr std::int32_t SettingsGaugeType = 26;

    std::uint16_t id = 0;
    std::string name;
    std::int32_t gaugeType = SettingsGaugeType;
};

struct DisplayButton
{
    std::uint16_t id = 0;
    std::string name;
    std::string output_name;
};
