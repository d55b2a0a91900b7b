#include "ports/display_libusbbackend.h"

#include "system/kelm_libusb.h"

#include <usb.h>

namespace kelm {

namespace {

class SystemLibUsbBackend final : public LibUsbBackend
{
public:
    bool isPresent() override { return true; }
    void initialise() override { initialiseLibUsb(); }
    int findBusses() override { return usb_find_busses(); }
    int findDevices() override { return usb_find_devices(); }
    usb_bus* busses() override { return usb_get_busses(); }

    usb_dev_handle* open(struct usb_device* device) override { return usb_open(device); }
    int close(usb_dev_handle* handle) override { return usb_close(handle); }
    int getStringDescriptor(usb_dev_handle* handle, int index, int language, void* buffer,
                            std::size_t size) override
    {
        return usb_get_string(handle, index, language, static_cast<char*>(buffer), size);
    }
    int setConfiguration(usb_dev_handle* handle, int configuration) override
    {
        return usb_set_configuration(handle, configuration);
    }
    int claimInterface(usb_dev_handle* handle, int interfaceNumber) override
    {
        return usb_claim_interface(handle, interfaceNumber);
    }
    int bulkRead(usb_dev_handle* handle, int endpoint, char* bytes, int size, int timeoutMs) override
    {
        return usb_bulk_read(handle, endpoint, bytes, size, timeoutMs);
    }
    int bulkWrite(usb_dev_handle* handle, int endpoint, const char* bytes, int size, int timeoutMs) override
    {
        return usb_bulk_write(handle, endpoint, bytes, size, timeoutMs);
    }
    int clearHalt(usb_dev_handle* handle, unsigned int endpoint) override { return usb_clear_halt(handle, endpoint); }
    std::string errorText() override
    {
        const char* text = usb_strerror();
        return text != nullptr ? text : "";
    }
};

} // namespace

LibUsbBackend& systemLibUsbBackend()
{
    static SystemLibUsbBackend backend;
    return backend;
}

} // namespace kelm
