// The CAN ports of a setup: port n is item n of the TID_CONNECTION group of the channels
// item, and CanPortSettings reads and writes one port's bus settings through that item.
// A record holds nothing the setup does not hold, except the port's ViVuR M800 data-set
// manager once it has been asked for.
#pragma once

#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"

#include <cstdint>
#include <memory>
#include <vector>

class CanSetupSignal;
class Channel;
class Setup;
class VivurM800;

class CanPortSettings
{
public:
    // The transmit identifiers' "no identifier".
    static constexpr std::uint32_t NoCanId = 0xFFFFFFFF;

    CanPortSettings() = default;
    explicit CanPortSettings(kelm::RCPtr<SetupItem> item);

    const kelm::RCPtr<SetupItem>& item() const { return m_item; }
    // The item's index in its group: the port number channels and signals use; -1 without item.
    int portIndex() const;

    // VID_CONNECTION; 0 when absent.
    std::uint8_t bitRateCode() const;
    void setBitRateCode(std::uint8_t code);
    // Bit/s of the code; 0 for a code outside the table.
    std::uint32_t bitRate() const;
    // "1M", "500k", "250k", "160k", "125k", "100k"; any other code "?" and the code.
    kelm::String bitRateText() const;
    // Exactly one of the six words; any other text answers false and writes nothing.
    bool setBitRateText(const kelm::String& text);

    bool terminationResistor() const;
    void setTerminationResistor(bool on);
    // Data-phase bit rate in bit/s; 0 is CAN FD off.
    std::uint32_t dataBitRate() const;
    void setDataBitRate(std::uint32_t bitRate);
    // Receive timeout in milliseconds; 0 when absent, which means none.
    std::uint32_t noRxTimeoutMs() const;
    void setNoRxTimeoutMs(std::uint32_t milliseconds);
    bool hasNoRxTimeout() const;
    void clearNoRxTimeout();
    bool monitorAllUsed() const;
    void setMonitorAllUsed(bool on);
    bool monitorAny() const;
    void setMonitorAny(bool on);
    // Stored with bits 29 and 31 exchanged; NoCanId when absent, and writing it deletes.
    std::uint32_t statusTxId() const;
    void setStatusTxId(std::uint32_t identifier);
    // The same form as the status identifier.
    std::uint32_t debugTxId() const;
    void setDebugTxId(std::uint32_t identifier);
    // The port is in OBDII mode while its item holds VID_OBDII_PID.
    bool isObdiiMode() const;
    void setObdiiMode(bool on);

    // The receive signals of this port, in the order of the CAN channel list: of the
    // channels one CAN source feeds, the first the list holds.
    std::vector<kelm::GuardedPtr<Channel>> channels() const;
    // The receive signals of every port of the setup, in the same order.
    static std::vector<kelm::GuardedPtr<Channel>> receiveSignalChannels(Setup& setup);
    // Its root channel is alive and on this port, or its root channel is gone.
    bool ownsChannel(Channel& channel) const;
    // The receive signals of channels() that have a source, grouped by identifier word: the
    // groups in the order their identifiers first appear, each in channel order.
    std::vector<std::vector<CanSetupSignal>> receiveSignalsByCanId() const;

    // Per port what its channels() gives, from one walk of the CAN channel list that asks
    // each channel for its root once, however many ports there are.
    static std::vector<std::vector<kelm::GuardedPtr<Channel>>> channelsOfPorts(const std::vector<CanPortSettings>& ports);

    // Display type 8.
    bool hasM800DataSetSupport() const;
    // Made on first use and kept by the record (and its copies); null without support.
    VivurM800* m800DataSet();
    std::uint32_t m800CanId();
    std::int32_t m800DataSetNumber();
    void setM800DataSet(std::int32_t number, std::uint32_t identifier);

private:
    Setup* setup() const;

    kelm::RCPtr<SetupItem> m_item;
    std::shared_ptr<VivurM800> m_m800;
};

// A group of receiveSignalsByCanId is a CAN FD message: its first signal is CAN FD.
bool isCanFdGroup(const std::vector<CanSetupSignal>& group);

// Bit/s of a bit-rate code; 0 for a code outside the table.
std::uint32_t canBitRateOfCode(std::uint8_t code);
// The word of a bit-rate code, and the code of an exact word.
kelm::String canBitRateText(std::uint8_t code);
bool canBitRateCodeOf(const kelm::String& text, std::uint8_t& code);

// The TID_CONNECTION group of the channels item (made when missing): one record per item that
// holds VID_CAN_LOAD_ENABLED or whose VID_CONNECTION (0 when absent) is 1, 2, 4, 6, 7, 8 or 255.
std::vector<CanPortSettings> canPortsOfSetup(Setup& setup);
// Item n of that group; null when there is none.
kelm::RCPtr<SetupItem> canPortItem(Setup& setup, int n);
// An empty record when there is no such item.
CanPortSettings canPortSettings(Setup& setup, int n);
