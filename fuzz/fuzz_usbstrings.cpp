// String descriptors as a USB device may return them: any bytes and any returned count,
// through the scripted libusb table's string reads. A descriptor is valid when at least three
// bytes came back, no more than the buffer holds, its type byte is 3 and its length byte is no
// larger than the count; a valid product descriptor gives a text of (count rounded down to
// even) / 2 - 1 UTF-16 units, an invalid one leaves the device out. AddressSanitizer watches
// that no read leaves the descriptor buffer.
#include "fuzz_support.h"

#include "display_fakelibusb.h"
#include "ports/display_libusbport.h"

#include "base/kelm_codepage.h"

#include <string>

namespace {

constexpr std::size_t BufferSize = 255;

struct Scripted
{
    displaytest::FakeStringDescriptor descriptor;
    bool valid = false;
    std::size_t units = 0;
};

Scripted scripted(fuzz::Input& input)
{
    Scripted result;
    const std::size_t length = input.below(300);
    const std::span<const std::uint8_t> bytes = input.take(length);
    result.descriptor.bytes.assign(bytes.begin(), bytes.end());
    // The count the device claims: mostly near what it put there, sometimes anything.
    const int claimed = input.flag() ? static_cast<int>(bytes.size()) + static_cast<int>(input.below(5)) - 2
                                     : static_cast<int>(input.value<std::int16_t>());
    result.descriptor.returned = claimed;
    const std::vector<std::uint8_t>& put = result.descriptor.bytes;
    result.valid = claimed >= 3 && claimed <= static_cast<int>(BufferSize) && put.size() >= 2 && put[1] == 3 &&
                   put[0] <= claimed;
    if (result.valid)
        result.units = static_cast<std::size_t>(claimed) / 2 - 1;
    return result;
}

std::size_t utf16Length(const kelm::String& text)
{
    std::size_t units = 0;
    for (const wchar_t ch : text)
        units += static_cast<std::size_t>(kelm::utf16Units(ch).count);
    return units;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    auto seed = [](std::uint8_t vendorChoice, const displaytest::FakeStringDescriptor& product,
                   const displaytest::FakeStringDescriptor& manufacturer) {
        fuzz::Bytes out{vendorChoice};
        for (const auto* descriptor : {&product, &manufacturer}) {
            // The length as Input::below reads it for counts above 256: high byte first.
            out.push_back(static_cast<std::uint8_t>(descriptor->bytes.size() >> 8));
            out.push_back(static_cast<std::uint8_t>(descriptor->bytes.size()));
            out.insert(out.end(), descriptor->bytes.begin(), descriptor->bytes.end());
            // The count claimed is the count put there.
            out.push_back(1);
            out.push_back(2);
        }
        return out;
    };
    return {seed(0, displaytest::textDescriptor(u"PX4-68"), displaytest::textDescriptor(u"KELM Ltd.")),
            seed(1, displaytest::textDescriptor(u"PX2"), displaytest::textDescriptor(u"KELM Ltd.")),
            seed(1, displaytest::textDescriptor(u"PX2"), displaytest::textDescriptor(u"KELM Ltd")),
            seed(0, {{7, 3, 'P', 0, 'X', 0, '4'}, 7}, displaytest::textDescriptor(u"")),
            seed(0, {{255, 3}, 2}, {{8, 2, 'K', 0, 'E', 0, 'L', 0}, 8})};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const bool otherVendor = input.flag();
    const Scripted product = scripted(input);
    const Scripted manufacturer = scripted(input);
    const Scripted serial = scripted(input);

    displaytest::FakeLibUsb usb;
    displaytest::FakeUsbDeviceScript script;
    script.vendorId = otherVendor ? 0x0403 : kelm::LibUsbDisplayVendorId;
    script.strings[0] = displaytest::languageList();
    script.strings[script.productIndex] = product.descriptor;
    script.strings[script.manufacturerIndex] = manufacturer.descriptor;
    script.strings[script.serialIndex] = serial.descriptor;
    usb.addDevice(script);

    const std::vector<kelm::LibUsbDeviceRecord> found = kelm::LibUsbPort::enumerate(usb);

    FUZZ_CHECK(usb.openHandles == 0, "a handle of the enumeration stayed open");
    bool manufacturerAccepted = manufacturer.valid;
    if (otherVendor && manufacturer.valid) {
        // Only the exact text names a display of another vendor.
        const std::vector<std::uint8_t> want = displaytest::textDescriptor(u"KELM Ltd.").bytes;
        const std::vector<std::uint8_t>& got = manufacturer.descriptor.bytes;
        const std::size_t textBytes = manufacturer.units * 2;
        manufacturerAccepted = textBytes == want.size() - 2 && got.size() >= 2 + textBytes &&
                               std::equal(want.begin() + 2, want.end(), got.begin() + 2);
    }
    const bool listed = manufacturerAccepted && product.valid;
    FUZZ_CHECK(found.size() == (listed ? 1u : 0u), "listed against the descriptors' validity");
    if (!listed)
        return 0;
    FUZZ_CHECK(utf16Length(found[0].product) == product.units,
               "the product text has another length than its count gives: " + fuzz::hex(found[0].product.toStdWString()));
    FUZZ_CHECK(utf16Length(found[0].serial) == (serial.valid ? serial.units : 0),
               "the serial text has another length than its count gives");
    return 0;
}
