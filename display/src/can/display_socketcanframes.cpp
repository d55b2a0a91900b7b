/*
 * Converts frames between the port's record and the kernel's layout, and reads the kernel's error
 * frames. The functions keep no state: toKernelFrame refuses a bad length, whereas fromKernelFrame
 * adjusts one so that a received frame always gives a usable record. For error frames, one
 * function gives the status bits to report and the other says whether an earlier bus state is
 * over.
 */
#include "can/display_socketcanframes.h"

#include "data/kelm_canbits.h"

#include <algorithm>
#include <cstring>

#include <linux/can/error.h>

namespace kelm {

namespace {

// Error classes with no status bit of their own; they are all reported as IllData.
constexpr std::uint32_t OtherErrors =
    CAN_ERR_TX_TIMEOUT | CAN_ERR_LOSTARB | CAN_ERR_PROT | CAN_ERR_TRX | CAN_ERR_ACK | CAN_ERR_BUSERROR;
constexpr std::uint8_t PassiveBits = CAN_ERR_CRTL_RX_PASSIVE | CAN_ERR_CRTL_TX_PASSIVE;
constexpr std::uint8_t WarningBits = CAN_ERR_CRTL_RX_WARNING | CAN_ERR_CRTL_TX_WARNING;
constexpr std::uint8_t OverflowBits = CAN_ERR_CRTL_RX_OVERFLOW | CAN_ERR_CRTL_TX_OVERFLOW;

// The smallest CAN FD size that holds length bytes.
std::uint8_t fdLengthHolding(unsigned length)
{
    // Zero is taken out first because the search below starts from length - 1.
    if (length == 0)
        return 0;
    // Searching above length - 1 lets an exact size stay as it is: 8 looks above 7 and gives 8, 9
    // looks above 8 and gives 12, and 70 is first cut to 64.
    return nextCanFdLength(static_cast<int>(std::min(length, 64u)) - 1);
}

} // namespace

bool toKernelFrame(const CanPortFrame& frame, canfd_frame& kernel)
{
    kernel = canfd_frame{};
    // This check also bounds the copy at the end. An FD length of 12 passes and 13 fails; a
    // classic length passes up to 8.
    if (frame.isFd() ? !canFdDlc(frame.length) : frame.length > CanClassicMaxLength)
        return false;
    // The Remote kind does not say which identifier format is meant, so the value decides: 0x123
    // goes out with 11 bits, 0x800 no longer fits them and gets the extended flag.
    if (frame.kind == CanFrameKind::Extended)
        kernel.can_id = (frame.id & CAN_EFF_MASK) | CAN_EFF_FLAG;
    else if (frame.kind == CanFrameKind::Remote)
        kernel.can_id = (frame.id & CAN_EFF_MASK) > CAN_SFF_MASK ? (frame.id & CAN_EFF_MASK) | CAN_EFF_FLAG | CAN_RTR_FLAG
                                                                  : (frame.id & CAN_SFF_MASK) | CAN_RTR_FLAG;
    else
        kernel.can_id = frame.id & CAN_SFF_MASK;
    kernel.len = frame.length;
    if (frame.isFd() && (frame.flags & CanFrameFlags::BitRateSwitch) != 0)
        kernel.flags = CANFD_BRS;
    std::copy_n(frame.data.begin(), frame.length, kernel.data);
    return true;
}

CanPortFrame fromKernelFrame(const canfd_frame& kernel, bool fd)
{
    CanPortFrame frame;
    const bool extended = (kernel.can_id & CAN_EFF_FLAG) != 0;
    // The mask removes the flag bits that share the word with the identifier.
    frame.id = kernel.can_id & (extended ? CAN_EFF_MASK : CAN_SFF_MASK);
    // Remote is tested first, so a remote frame with a 29-bit identifier is Remote, not Extended.
    if ((kernel.can_id & CAN_RTR_FLAG) != 0)
        frame.kind = CanFrameKind::Remote;
    else
        frame.kind = extended ? CanFrameKind::Extended : CanFrameKind::Standard;
    if (fd) {
        frame.flags = CanFrameFlags::Fd;
        if ((kernel.flags & CANFD_BRS) != 0)
            frame.flags |= CanFrameFlags::BitRateSwitch;
        frame.length = fdLengthHolding(kernel.len);
    } else {
        frame.length = std::min<std::uint8_t>(kernel.len, CanClassicMaxLength);
    }
    // A remote frame carries no data, whatever length it asks for.
    if (frame.kind != CanFrameKind::Remote)
        std::copy_n(kernel.data, std::min<std::size_t>(frame.length, sizeof kernel.data), frame.data.begin());
    return frame;
}

CanStatus statusOfErrorFrame(const can_frame& kernel)
{
    const std::uint32_t classes = kernel.can_id & CAN_ERR_MASK;
    CanStatus status = PcanStatus::Ok;
    if ((classes & CAN_ERR_BUSOFF) != 0)
        status |= PcanStatus::BusOff;
    if ((classes & CAN_ERR_CRTL) != 0) {
        // The controller details in byte 1 have a meaning only when the CAN_ERR_CRTL class is set.
        const std::uint8_t controller = kernel.data[1];
        if ((controller & PassiveBits) != 0)
            status |= PcanStatus::BusHeavy;
        if ((controller & WarningBits) != 0)
            status |= PcanStatus::BusLight;
        if ((controller & OverflowBits) != 0)
            status |= PcanStatus::Overrun;
    }
    if ((classes & OtherErrors) != 0)
        status |= PcanStatus::IllData;
    // Stays Ok for a frame with none of these bits, such as a mere restart notice, which lets the
    // reader pass over it.
    return status;
}

bool errorFrameEndsBusState(const can_frame& kernel)
{
    const std::uint32_t classes = kernel.can_id & CAN_ERR_MASK;
    return (classes & CAN_ERR_RESTARTED) != 0 ||
           ((classes & CAN_ERR_CRTL) != 0 && (kernel.data[1] & CAN_ERR_CRTL_ACTIVE) != 0);
}

} // namespace kelm
