// The boundary between the simulator host program and a display plug-in, the one header both
// sides build against. Standard library only.
//
// Both interfaces are plain C tables: an object's first word points to a table of function
// pointers in slot order, and every entry takes the object pointer first. The host finds the
// plug-in through the two exported plain functions below; the plug-in calls the host only
// through the `RigHost` object it was given.
//
// No operation of either table lets an exception out: a failure is the operation's neutral
// answer (false, null, 0). Every call comes on the host's one thread.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "the register block and the frame pixels are little-endian on both sides");

extern "C" {

// --- The register and query block -----------------------------------------------------------
//
//   offset  field          meaning
//        0  i32 op         IoctlOpRead: the plug-in fills the value; IoctlOpWrite: the host
//                          supplies it
//        4  i32 code       what is asked (the IOCTL_ codes below)
//        8  u64 value[0]   answer or argument; a code carrying a pointer uses the whole word;
//                          some use only its low part: u32 (register value, panel size),
//                          u16 (key code)
//       16  u64 value[1]   second answer or argument; its low byte is a key's state
struct IoctlRequest
{
    std::int32_t op;
    std::int32_t code;
    std::uint64_t value[2];
};

static_assert(sizeof(IoctlRequest) == 24);
static_assert(offsetof(IoctlRequest, op) == 0);
static_assert(offsetof(IoctlRequest, code) == 4);
static_assert(offsetof(IoctlRequest, value) == 8);
static_assert(offsetof(IoctlRequest, value) + sizeof(std::uint64_t) == 16);

constexpr std::int32_t IoctlOpWrite = 2;
constexpr std::int32_t IoctlOpRead = 3;

constexpr std::int32_t IOCTL_PAGE_SIZE = 8000;
constexpr std::int32_t IOCTL_LOGGING_VERSION = 8001;
constexpr std::int32_t IOCTL_ECC_SIZE = 8002;
constexpr std::int32_t IOCTL_STARTUP_JSON = 8003;    // pointer to an extra JSON text
constexpr std::int32_t IOCTL_SET_FSROOT = 8004;      // pointer to the file-system root text
constexpr std::int32_t IOCTL_SETUP_PATH = 8005;      // pointer to the setup file's path
constexpr std::int32_t IOCTL_CAN_ISR_MODE = 8006;    // refused or 0: frames come through can_rx_isr
constexpr std::int32_t IOCTL_REGISTER_BASE = 9000;   // 9000 + n: plug-in register n
constexpr std::int32_t IOCTL_MEMORY_SIZE = 10000;
constexpr std::int32_t IOCTL_SETUP_OFFSET = 10003;
constexpr std::int32_t IOCTL_KEY_EVENT = 20001;
constexpr std::int32_t IOCTL_PANEL_SIZE = 20002;     // u32: width in the low 16 bits, height in the high

// --- The plug-in ------------------------------------------------------------------------------

struct SimPlugin;

struct SimPluginVtbl
{
    std::int32_t (*get_api_version)(SimPlugin* self);
    std::int32_t (*reserved_1)(SimPlugin* self, std::int32_t argument);
    const char* (*get_name)(SimPlugin* self);
    const char* (*get_version)(SimPlugin* self);
    const char* (*get_shell_name)(SimPlugin* self);   // null: no shell library
    void (*lap_beacon)(SimPlugin* self);
    std::int32_t (*can_rx_isr)(SimPlugin* self, std::uint16_t bus, std::uint32_t frameWord);
    void (*serial_rx_isr)(SimPlugin* self, std::int32_t port);
    std::int32_t (*tick)(SimPlugin* self);
    bool (*start)(SimPlugin* self);
    void (*update)(SimPlugin* self);
    void (*close)(SimPlugin* self);
    const std::uint32_t* (*reserved_12)(SimPlugin* self);
    bool (*ioctl)(SimPlugin* self, IoctlRequest* request);
    void (*destroy)(SimPlugin* self);   // the deleting destructor; the host never calls it
};

struct SimPlugin
{
    const SimPluginVtbl* vtbl;
};

constexpr std::size_t SimPluginSlotCount = 15;
static_assert(sizeof(SimPluginVtbl) == SimPluginSlotCount * sizeof(void*));
static_assert(offsetof(SimPluginVtbl, get_api_version) == 0 * sizeof(void*));
static_assert(offsetof(SimPluginVtbl, reserved_1) == 1 * sizeof(void*));
static_assert(offsetof(SimPluginVtbl, get_name) == 2 * sizeof(void*));
static_assert(offsetof(SimPluginVtbl, get_version) == 3 * sizeof(void*));
static_assert(offsetof(SimPluginVtbl, get_shell_name) == 4 * sizeof(void*));
static_assert(offsetof(SimPluginVtbl, lap_beacon) == 5 * sizeof(void*));
static_assert(offsetof(SimPluginVtbl, can_rx_isr) == 6 * sizeof(void*));
static_assert(offsetof(SimPluginVtbl, serial_rx_isr) == 7 * sizeof(void*));
static_assert(offsetof(SimPluginVtbl, tick) == 8 * sizeof(void*));
static_assert(offsetof(SimPluginVtbl, start) == 9 * sizeof(void*));
static_assert(offsetof(SimPluginVtbl, update) == 10 * sizeof(void*));
static_assert(offsetof(SimPluginVtbl, close) == 11 * sizeof(void*));
static_assert(offsetof(SimPluginVtbl, reserved_12) == 12 * sizeof(void*));
static_assert(offsetof(SimPluginVtbl, ioctl) == 13 * sizeof(void*));
static_assert(offsetof(SimPluginVtbl, destroy) == 14 * sizeof(void*));
static_assert(offsetof(SimPlugin, vtbl) == 0);

// --- The host ---------------------------------------------------------------------------------

struct RigHost;

// The two-word request of can_control; code 8 sets the bit rate, value the rate index.
struct CanControlRequest
{
    std::uint32_t code;
    std::uint32_t value;
};
static_assert(sizeof(CanControlRequest) == 8);

// Filled by can_rx_pop_frame. Byte 7 is left as it was.
struct CanPopRecord
{
    std::uint32_t identifier;
    std::uint16_t bus;
    std::uint8_t length;
    std::uint8_t unchanged;
    std::uint8_t data[8];
};
static_assert(sizeof(CanPopRecord) == 16);
static_assert(offsetof(CanPopRecord, identifier) == 0);
static_assert(offsetof(CanPopRecord, bus) == 4);
static_assert(offsetof(CanPopRecord, length) == 6);
static_assert(offsetof(CanPopRecord, unchanged) == 7);
static_assert(offsetof(CanPopRecord, data) == 8);

// 34 operations and no destructor: the host owns its object, the plug-in never frees it.
struct RigHostVtbl
{
    std::int32_t (*get_api_version)(RigHost* self);
    std::uint32_t (*reserved_1)(RigHost* self, std::uint32_t argument);
    bool (*reserved_2)(RigHost* self, std::uint32_t argument);
    void (*reserved_3)(RigHost* self);
    std::uint32_t (*reserved_4)(RigHost* self, std::uint32_t argument);
    bool (*reserved_5)(RigHost* self, std::uint32_t argument);
    void (*reserved_6)(RigHost* self, std::uint32_t first, std::uint32_t second);
    std::uint16_t (*serial_rx_count)(RigHost* self, std::uint32_t port);
    void (*serial_rx_read)(RigHost* self, std::uint32_t port, std::uint8_t* destination, std::uint16_t maximum);
    void (*serial_tx)(RigHost* self, std::uint8_t port, const std::uint8_t* data, std::uint16_t length);
    void (*can_control)(RigHost* self, std::uint16_t bus, const CanControlRequest* request);
    void (*can_tx)(RigHost* self, std::uint8_t bus, std::uint32_t identifier, const std::uint8_t* data,
                   std::uint8_t length);
    void (*can_rx_read)(RigHost* self, std::uint16_t bus, std::uint8_t* data, std::uint8_t* length);
    bool (*can_bus_ok)(RigHost* self, std::uint32_t bus);
    std::uint8_t (*can_rx_pending)(RigHost* self, std::uint16_t bus);
    void (*output_set_double)(RigHost* self, std::uint32_t output, double value);
    void (*reserved_16)(RigHost* self, std::uint32_t argument);
    void (*reserved_17)(RigHost* self);
    void (*reserved_18)(RigHost* self);
    void (*output_set_int)(RigHost* self, std::uint32_t output, std::int32_t colourWord);
    // The first pixel of the display area (at least 800 x 480 pixels of 0xAARRGGBB); the row
    // stride in pixels goes to *stride.
    std::uint32_t* (*lcd_get_frame_buffer)(RigHost* self, std::uint32_t* stride);
    void (*lcd_present)(RigHost* self);
    void (*reserved_22)(RigHost* self, std::uint32_t first, std::uint32_t second);
    void (*reserved_23)(RigHost* self);
    void (*reserved_24)(RigHost* self);
    void (*mem_create)(RigHost* self, std::uint32_t region, std::uint32_t size);
    void (*mem_write)(RigHost* self, std::uint32_t region, std::uint32_t offset, const void* source,
                      std::uint32_t length);
    void (*mem_read)(RigHost* self, std::uint32_t region, std::uint32_t offset, void* destination,
                     std::uint32_t length);
    void (*mem_set)(RigHost* self, std::uint32_t region, std::uint32_t offset, std::uint32_t byteValue,
                    std::uint32_t length);
    std::uint8_t* (*mem_pointer)(RigHost* self, std::uint32_t region);
    void (*reserved_30)(RigHost* self, std::uint32_t a, std::uint32_t b, std::uint32_t c, std::uint32_t d);
    bool (*can_rx_pop_frame)(RigHost* self, CanPopRecord* record);
    void (*can_rx_read_fd)(RigHost* self, std::uint16_t bus, std::uint8_t* destination, std::uint8_t* length,
                           std::uint8_t maximum);
    void (*can_tx_fd)(RigHost* self, std::uint8_t bus, std::uint32_t identifier, const std::uint8_t* data,
                      std::uint8_t length, std::uint8_t flags);
};

struct RigHost
{
    const RigHostVtbl* vtbl;
};

constexpr std::size_t RigHostSlotCount = 34;
static_assert(sizeof(RigHostVtbl) == RigHostSlotCount * sizeof(void*));
static_assert(offsetof(RigHostVtbl, get_api_version) == 0 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, reserved_1) == 1 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, reserved_2) == 2 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, reserved_3) == 3 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, reserved_4) == 4 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, reserved_5) == 5 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, reserved_6) == 6 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, serial_rx_count) == 7 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, serial_rx_read) == 8 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, serial_tx) == 9 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, can_control) == 10 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, can_tx) == 11 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, can_rx_read) == 12 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, can_bus_ok) == 13 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, can_rx_pending) == 14 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, output_set_double) == 15 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, reserved_16) == 16 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, reserved_17) == 17 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, reserved_18) == 18 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, output_set_int) == 19 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, lcd_get_frame_buffer) == 20 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, lcd_present) == 21 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, reserved_22) == 22 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, reserved_23) == 23 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, reserved_24) == 24 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, mem_create) == 25 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, mem_write) == 26 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, mem_read) == 27 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, mem_set) == 28 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, mem_pointer) == 29 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, reserved_30) == 30 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, can_rx_pop_frame) == 31 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, can_rx_read_fd) == 32 * sizeof(void*));
static_assert(offsetof(RigHostVtbl, can_tx_fd) == 33 * sizeof(void*));
static_assert(offsetof(RigHost, vtbl) == 0);

// --- The exports ------------------------------------------------------------------------------

// Registers the host and answers the plug-in's one object; null while a host is registered.
SimPlugin* SIM_simulator_init(RigHost* host);
// Runs the plug-in's close and forgets the host, so that a later init succeeds again.
void SIM_simulator_close();

using SimSimulatorInitFunction = SimPlugin* (*)(RigHost* host);
using SimSimulatorCloseFunction = void (*)();

constexpr const char* SimSimulatorInitSymbol = "SIM_simulator_init";
constexpr const char* SimSimulatorCloseSymbol = "SIM_simulator_close";

}   // extern "C"
