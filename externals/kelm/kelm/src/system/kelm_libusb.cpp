#include "system/kelm_libusb.h"

#include <usb.h>

namespace kelm {

void initialiseLibUsb()
{
    static std::once_flag once;
    std::call_once(once, [] { usb_init(); });
}

std::mutex& libUsbBusListLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace kelm
