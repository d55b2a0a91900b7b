// The functions of PEAK's PCAN-Basic library that the PEAK adapter calls, and the records
// and values they pass, declared here from what the adapter uses. Standard types only: the
// tests' stand-in library is built from this header too.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kelm {

using PcanHandle = std::uint16_t;
using PcanParameter = std::uint8_t;
using PcanResult = std::uint32_t;

// The values read and set through CAN_GetValue and CAN_SetValue.
struct PcanParameters
{
    // On Linux the library answers the receive event as a descriptor that becomes readable
    // when frames arrive (4 bytes, read only).
    static constexpr PcanParameter ReceiveEvent = 3;
    static constexpr PcanParameter MessageFilter = 4;
    static constexpr PcanParameter ApiVersion = 5;
    static constexpr PcanParameter ChannelVersion = 6;
    static constexpr PcanParameter BusOffAutoReset = 7;
    static constexpr PcanParameter ChannelCondition = 13;
    static constexpr PcanParameter HardwareName = 14;
    static constexpr PcanParameter ChannelFeatures = 22;
    static constexpr PcanParameter HardResetStatus = 46;
};

// Message type bits.
struct PcanMessageType
{
    static constexpr std::uint8_t Remote = 0x01;
    static constexpr std::uint8_t Extended = 0x02;
    static constexpr std::uint8_t Fd = 0x04;
    static constexpr std::uint8_t BitRateSwitch = 0x08;
};

inline constexpr std::uint32_t PcanFeatureFdCapable = 0x01;
inline constexpr std::uint32_t PcanMessageFilterOpen = 1;
inline constexpr std::size_t PcanVersionTextSize = 256;
inline constexpr std::size_t PcanHardwareNameSize = 32;

struct PcanMessage
{
    std::uint32_t id;
    std::uint8_t type;
    std::uint8_t length;
    std::uint8_t data[8];
};

struct PcanTimestamp
{
    std::uint32_t millis;
    std::uint16_t millisOverflow;
    std::uint16_t micros;
};

struct PcanMessageFd
{
    std::uint32_t id;
    std::uint8_t type;
    std::uint8_t dlc;
    std::uint8_t data[64];
};

// Microseconds.
using PcanTimestampFd = std::uint64_t;

static_assert(sizeof(PcanMessage) == 16 && sizeof(PcanTimestamp) == 8 && sizeof(PcanMessageFd) == 72);

// The functions, each under its library name.
struct PcanBasicFunctions
{
    // CAN_Initialize(channel, BTR0BTR1 code, hardware type, I/O port, interrupt)
    PcanResult (*initialize)(PcanHandle, std::uint16_t, std::uint8_t, std::uint32_t, std::uint16_t) = nullptr;
    // CAN_InitializeFD(channel, bit-rate text)
    PcanResult (*initializeFd)(PcanHandle, char*) = nullptr;
    PcanResult (*uninitialize)(PcanHandle) = nullptr;               // CAN_Uninitialize
    PcanResult (*reset)(PcanHandle) = nullptr;                      // CAN_Reset
    PcanResult (*getStatus)(PcanHandle) = nullptr;                  // CAN_GetStatus
    PcanResult (*read)(PcanHandle, PcanMessage*, PcanTimestamp*) = nullptr;       // CAN_Read
    PcanResult (*write)(PcanHandle, PcanMessage*) = nullptr;                      // CAN_Write
    PcanResult (*getValue)(PcanHandle, PcanParameter, void*, std::uint32_t) = nullptr;   // CAN_GetValue
    PcanResult (*setValue)(PcanHandle, PcanParameter, void*, std::uint32_t) = nullptr;   // CAN_SetValue
    PcanResult (*readFd)(PcanHandle, PcanMessageFd*, PcanTimestampFd*) = nullptr;  // CAN_ReadFD
    PcanResult (*writeFd)(PcanHandle, PcanMessageFd*) = nullptr;                   // CAN_WriteFD
};

} // namespace kelm
