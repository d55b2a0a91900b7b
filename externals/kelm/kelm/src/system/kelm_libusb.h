// The one process-wide setup of libusb-0.1. The library keeps its bus list in globals:
// usb_find_busses and usb_find_devices rebuild it and free the entries of devices that went
// away, so two threads refreshing it at once free entries under each other, and a walk of the
// list while another thread refreshes it reads freed memory. Every user in the process (the
// device arrival scan, the display USB link) initialises through here and holds this one lock
// for as long as it refreshes, walks or opens entries of the list.
#pragma once

#include <mutex>

namespace kelm {

// usb_init, exactly once per process, whichever thread asks first.
void initialiseLibUsb();

// Held around every refresh and walk of the bus list, and around opening one of its devices.
std::mutex& libUsbBusListLock();

} // namespace kelm
