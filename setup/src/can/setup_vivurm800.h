// VivurM800: the data set of a ViVuR M800 ECU on one CAN port. The ECU sends a fixed stream
// of values on one identifier in one of two layouts (data sets 1 and 3; 0 is none); applying a
// data set makes one M800 CAN source per value with its value channel, one channel per bit of
// the diagnostic and status words and, for data set 1, the auxiliary output duty channels.
// The scaling sensors and bitmask items are shared by every port and never removed. What a
// port carries is read back from its M800 sources.
#pragma once

#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class Setup;

class VivurM800
{
public:
    static constexpr std::uint32_t NoCanId = 256;

    struct Scaling
    {
        double factor = 1.0;
        std::uint8_t gain = 0;
        std::string name;
        kelm::RCPtr<SetupItem> sensor;
    };
    struct Entry
    {
        std::string name;
        std::size_t scaling = 0;
    };

    VivurM800(Setup& setup, std::uint8_t portIndex);

    std::uint8_t portIndex() const { return m_port; }
    void setPortIndex(std::uint8_t portIndex) { m_port = portIndex; }

    // Replaces the port's data set; type 0 only removes it. kelm::InternalException
    // "VivurM800: Unexpected dataset type" for another type, after the old set is removed.
    void apply(std::int32_t type, std::uint32_t identifier);
    // The port's M800 sources and every channel they feed.
    void removeDataSet();
    // The new code word on every M800 source of the port.
    void setCanId(std::uint32_t identifier);
    // That of the port's first M800 source; NoCanId without one.
    std::uint32_t canId() const;
    // 0 without an M800 source.
    std::int32_t dataSetType() const;
    // VID_CAN_PORT (255 when absent) is this port.
    bool isOnPort(SetupItem& item) const;

    // A channel apply makes and would make again: a value or duty channel (fed straight by
    // an M800 source through one of the shared scaling sensors) or a bit channel (a bitmask
    // over the value channel of an M800 source).
    static bool isDataSetOutput(SetupItem& output);
    // "_M800_P" and the port number counted from 1.
    std::string suffix() const;
    const std::vector<Entry>& table() const { return m_table; }
    const std::array<Scaling, 9>& scalings() const { return m_scalings; }

    // The stored form of an identifier: times 8 (extended) or 32, low 16 bits, bytes swapped.
    static std::uint16_t canCodeWord(std::uint32_t identifier);
    static std::uint32_t identifierOfCodeWord(std::uint16_t word);

private:
    kelm::RCPtr<SetupItem> scalingSensor(std::size_t record);
    kelm::RCPtr<SetupItem> bitmaskItem(int bit);
    void ensureBitmaskItems();
    kelm::RCPtr<SetupItem> findOutput(const std::string& name) const;
    kelm::RCPtr<SetupItem> appendOutput(const std::string& name, SetupItem& input, SetupItem& sensor);
    void addBitChannels(const char* prefix, const std::string& word, const std::vector<std::string>& bits);
    void addDiagOutputs(std::int32_t type);
    void addStatusOutputs(std::int32_t type);
    void addDutyOutputs();
    kelm::RCPtr<SetupItem> firstSource() const;

    Setup& m_setup;
    std::uint8_t m_port = 0;
    std::array<Scaling, 9> m_scalings;
    std::vector<Entry> m_table;
    std::array<kelm::RCPtr<SetupItem>, 16> m_bitmasks;
};
