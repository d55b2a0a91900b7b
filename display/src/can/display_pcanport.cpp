/*
 * Serves one PEAK channel by passing its bus calls to a back end, and lists the PEAK channels that
 * exist. The constructor picks the back end once, PCAN-Basic if it loads and SocketCAN otherwise,
 * and the port keeps it for life; the enumeration makes the same choice afresh on each call.
 * Received and sent frames pass through read and write here, so traffic is recorded in one place
 * whichever back end runs.
 */
#include "can/display_pcanport.h"

#include "can/display_pcanbackends.h"
#include "can/display_socketcansystem.h"

#include "base/kelm_codepage.h"
#include "base/kelm_stringarg.h"

#include <array>
#include <cstring>

namespace kelm {

namespace {

// The codes for 83 333 and 33 333 bit/s are these, not the library's constants for 83.3 and
// 33.3 kbit/s.
constexpr std::array<CanRateRow, 14> BitRates = {{
    {0x0014, 1000000},
    {0x0016, 800000},
    {0x001C, 500000},
    {0x011C, 250000},
    {0x031C, 125000},
    {0x432F, 100000},
    {0xC34E, 95238},
    {0x4B14, 83333},
    {0x472F, 50000},
    {0x1414, 47619},
    {0x1D14, 33333},
    {0x532F, 20000},
    {0x672F, 10000},
    {0x7F7F, 5000},
}};

// The sixteen handles in the order the enumeration tries them.
std::array<std::uint8_t, 2 * PcanChannelsPerBus> allHandles()
{
    // PCI handles fill places 0 to 7 and USB handles places 8 to 15: i = 2 puts 0x43 at place 2
    // and 0x53 at place 10.
    std::array<std::uint8_t, 2 * PcanChannelsPerBus> handles{};
    for (std::uint8_t i = 0; i < PcanChannelsPerBus; ++i) {
        handles[i] = static_cast<std::uint8_t>(PcanPciFirstHandle + i);
        handles[PcanChannelsPerBus + i] = static_cast<std::uint8_t>(PcanUsbFirstHandle + i);
    }
    return handles;
}

std::vector<PcanChannelInfo> libraryChannels(const PcanBasicLibrary& library)
{
    std::vector<PcanChannelInfo> channels;
    const PcanBasicFunctions& pcan = library.functions;
    for (const std::uint8_t handle : allHandles()) {
        std::uint32_t condition = 0;
        // A handle whose query fails is skipped like one with condition 0; any other condition
        // lists it, whatever the value.
        if (pcan.getValue(handle, PcanParameters::ChannelCondition, &condition, sizeof condition) != 0 || condition == 0)
            continue;
        char name[PcanHardwareNameSize] = {};
        // The result is not checked: the buffer starts zeroed, so if nothing is written the text
        // stays empty and the standard name is used.
        pcan.getValue(handle, PcanParameters::HardwareName, name, sizeof name);
        // strnlen bounds the length in case the name fills the buffer without a terminating zero.
        String text(AnsiToWide(name, strnlen(name, sizeof name)));
        channels.push_back({handle, text.empty() ? pcanStandardChannelName(handle) : text});
    }
    return channels;
}

std::vector<PcanChannelInfo> socketCanChannels()
{
    std::vector<PcanChannelInfo> channels;
    if (!socketCanSystem().hasCanProtocol())
        return channels;
    // Handles follow the position in the list, so the second peak_usb interface becomes 0x52, and
    // a handle may move when an interface comes or goes. The cap of eight keeps positions inside
    // the bus's own range.
    const auto add = [&channels](std::uint8_t first, std::initializer_list<std::string_view> drivers) {
        const std::vector<SocketCanInterface> found = socketCanInterfacesOf(drivers);
        for (std::size_t i = 0; i < found.size() && i < PcanChannelsPerBus; ++i)
            channels.push_back({static_cast<std::uint8_t>(first + i), String::fromUtf8(found[i].name)});
    };
    // Both PCI drivers go into one call so that their interfaces share a single numbering in index
    // order; two calls would give out 0x41 twice.
    add(PcanPciFirstHandle, {"peak_pci", "peak_pciefd"});
    add(PcanUsbFirstHandle, {"peak_usb"});
    return channels;
}

} // namespace

std::span<const CanRateRow> pcanBitRates()
{
    return BitRates;
}

String pcanStandardChannelName(std::uint8_t handle)
{
    if (handle >= PcanPciFirstHandle && handle < PcanPciFirstHandle + PcanChannelsPerBus)
        return translate(L"PCAN-PCI interface, channel %0").arg(handle - PcanPciFirstHandle + 1);
    if (handle >= PcanUsbFirstHandle && handle < PcanUsbFirstHandle + PcanChannelsPerBus)
        return translate(L"PCAN-USB interface, channel %0").arg(handle - PcanUsbFirstHandle + 1);
    return String();
}

std::vector<PcanChannelInfo> enumeratePcanChannels()
{
    // A library that loads but reports no channel gives an empty list; SocketCAN is asked only
    // when the library is absent.
    if (const std::shared_ptr<const PcanBasicLibrary> library = loadPcanBasicLibrary())
        return libraryChannels(*library);
    return socketCanChannels();
}

struct PCanPort::State
{
    std::unique_ptr<Backend> backend;
    // Where read puts a frame it is given no place for.
    CanPortFrame spareFrame;
};

// Masking leaves 0x151 as 0x51, while -1 is kept as it is so that it cannot turn into the
// valid-looking 0xFF.
PCanPort::PCanPort(int channel, ClockSource& clock)
    : CanPort(clock), m_channel(channel < 0 ? channel : channel & 0xFF), m_state(std::make_unique<State>())
{
    if (std::shared_ptr<const PcanBasicLibrary> library = loadPcanBasicLibrary())
        m_state->backend = makePcanLibraryBackend(std::move(library), m_channel, *this);
    else
        m_state->backend = makePcanSocketCanBackend(m_channel, *this);
}

PCanPort::~PCanPort()
{
    // Runs while m_state still exists, since members are destroyed only after this body.
    close();
}

bool PCanPort::isOpen() const
{
    return m_state->backend->isOpen();
}

bool PCanPort::usesLibrary() const noexcept
{
    return m_state->backend->usesLibrary();
}

CanBitTiming PCanPort::bitTiming(const CanBitTiming& requested) const
{
    // A request for 490000 bit/s comes back as 500000, the rate of the nearest row.
    return CanBitTiming::classic(nearestRate(pcanBitRates(), requested.nominalBitRate).bitRate);
}

CanStatus PCanPort::open(CanBitTiming timing)
{
    return m_state->backend->open(timing);
}

void PCanPort::close()
{
    m_state->backend->close();
}

CanStatus PCanPort::flush()
{
    return m_state->backend->flush();
}

CanStatus PCanPort::status()
{
    return m_state->backend->status();
}

CanStatus PCanPort::read(CanPortFrame* frame, std::uint64_t* timestamp, int timeoutMs)
{
    // The back end needs a place to write to even when the caller wants no frame, and the frame is
    // still recorded below.
    CanPortFrame& target = frame != nullptr ? *frame : m_state->spareFrame;
    std::uint64_t time = 0;
    const CanStatus result = m_state->backend->read(target, time, timeoutMs);
    if (result != PcanStatus::Ok) {
        // An empty queue is the normal outcome of polling and leaves no entry; other failures are
        // recorded without data.
        if (result != PcanStatus::QrcvEmpty)
            recordTraffic(PortDirection::Received, nullptr, 0, result);
        return result;
    }
    // The caller's time is written only on success, so it keeps its old value after a failure.
    if (timestamp != nullptr)
        *timestamp = time;
    recordCanFrame(target, PortDirection::Received, PcanStatus::Ok);
    return PcanStatus::Ok;
}

CanStatus PCanPort::write(const CanPortFrame& frame)
{
    const CanStatus result = m_state->backend->write(frame);
    // Recorded whatever the result, so a refused frame appears with its error status.
    recordCanFrame(frame, PortDirection::Sent, result);
    return result;
}

CanStatus PCanPort::resetBus()
{
    return m_state->backend->resetBus();
}

void PCanPort::wakeReader()
{
    m_state->backend->wakeReader();
}

bool PCanPort::isBusOk()
{
    return m_state->backend->isBusOk();
}

} // namespace kelm
