// Frames between our record and the kernel's: kind 2 is an extended identifier
// (CAN_EFF_FLAG), kind 1 a remote frame (CAN_RTR_FLAG), the FD flag a canfd_frame and the
// bit-rate switch CANFD_BRS; and the kernel's error frames as status bits.
#pragma once

#include "can/display_canport.h"

#include <linux/can.h>

namespace kelm {

// The kernel's frame of ours; false for a length the frame cannot carry (above 8 without the
// FD flag, not a CAN FD size with it). A classic frame fills the can_frame part.
bool toKernelFrame(const CanPortFrame& frame, canfd_frame& kernel);
// Ours of a received frame: fd for a canfd_frame. The identifier is masked to its 11 or 29
// bits; a length beyond what the frame may carry is cut to 8 (classic) or rounded up to the
// next CAN FD size (FD).
CanPortFrame fromKernelFrame(const canfd_frame& kernel, bool fd);

// The status bits of an error frame (CAN_ERR_FLAG): bus-off BusOff, error-passive BusHeavy,
// warning BusLight, a controller overflow Overrun, any other protocol error IllData.
CanStatus statusOfErrorFrame(const can_frame& kernel);
// The controller is error-active again (restarted, or back below the warning level).
bool errorFrameEndsBusState(const can_frame& kernel);

} // namespace kelm
