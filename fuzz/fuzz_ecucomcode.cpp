// ECU communication codes from every packed form and from data references. Each form reads
// back to the code it was packed from where it can hold it: the 13-bit form codes of 1 and 2
// bytes with addresses up to 0x1FFF and text codes; the 3-byte form codes without the text
// flag with 16-bit addresses; the 4-byte form the same with 24-bit addresses. NumberValue's
// code kinds convert as the codes do.
#include "fuzz_support.h"

#include "comms/kelmcom_ecucomcode.h"

#include "data/kelm_numbervalue.h"

#include <stdexcept>
#include <string>
#include <vector>

using kelmcom::DataRef;
using kelmcom::EcuComCode;

namespace {

std::string show(const EcuComCode& code)
{
    return std::to_string(code.address()) + "/" + std::to_string(code.flags());
}

// The code as the wide forms keep it: without the text flag and bit 7.
EcuComCode widePart(const EcuComCode& code, std::uint32_t addressMask)
{
    return EcuComCode(code.address() & addressMask, code.flags() & 0x3F);
}

void checkForms(const EcuComCode& code)
{
    const std::uint8_t flags = code.flags() & 0x3F;   // bits 6 and 7 the wide forms drop
    const EcuComCode wide(code.address(), flags);
    FUZZ_CHECK(EcuComCode::fromPacked24(code.packed24()) == widePart(wide, 0xFFFF), show(code));
    bool ok = false;
    const std::uint32_t packed = code.packed(&ok);
    FUZZ_CHECK(ok == (code.address() <= 0xFFFFFF), show(code));
    FUZZ_CHECK(EcuComCode::fromPacked(packed) == widePart(wide, 0xFFFFFF), show(code));

    bool ok13 = true;
    const std::uint16_t short13 = code.comCode13(&ok13);
    const EcuComCode back = EcuComCode::fromComCode13(short13);
    const std::uint32_t bytes = code.byteSize();
    if (code.isTextCode()) {
        FUZZ_CHECK(back == EcuComCode(code.address() & 0xFF, 0x41), show(code));
    } else if (bytes == 0) {
        FUZZ_CHECK(short13 == 0, show(code));
    } else {
        FUZZ_CHECK(ok13 == (bytes <= 2), show(code));
        // Lossless for 1 and 2 bytes at 13-bit addresses without further flags, except the
        // 1-byte code at address 0, which packs to 0, the empty code.
        if (bytes <= 2 && code.address() <= 0x1FFF && (code.flags() & 0xF8) == 0 && short13 != 0)
            FUZZ_CHECK(back == code, show(code) + " -> " + show(back));
    }

    const DataRef reference = code.toDataRef();
    if (!code.isTextCode() && reference.hasAddress()) {
        const EcuComCode fromRef = EcuComCode::fromDataRef(reference);
        FUZZ_CHECK(fromRef.address() == code.address() && fromRef.byteSize() == code.byteSize(), show(code));
    }
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        {0, 0x23, 0x01, 0, 0, 0, 0, 0, 0},
        {1, 0x05, 0x7F, 0, 0, 0, 0, 0, 0},
        {2, 0x23, 0x01, 0x2A, 0, 0, 0, 0, 0},
        {3, 0x56, 0x34, 0x12, 0xE5, 0, 0, 0, 0},
        {4, 0x10, 0, 0, 0, 7, 0, 0, 0},
        {4, 0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0},
        {5, 0x00, 0x01, 0x00, 0x01, 0x7F, 0, 0, 0},
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kelmcom::installCodeConversion();
    fuzz::Input input(data, size);
    const std::uint8_t route = input.byte();
    const auto word = input.value<std::uint32_t>();
    const auto extra = input.value<std::uint32_t>();

    EcuComCode code;
    switch (route % 6) {
    case 0:
        code = EcuComCode::fromComCode13(static_cast<std::uint16_t>(word));
        break;
    case 1:
        code = EcuComCode::fromComCode13(static_cast<std::uint16_t>(0x7F00 | (word & 0xFF)));
        FUZZ_CHECK(code.isTextCode() && code.comCode13() == (0x7F00 | (word & 0xFF)), show(code));
        break;
    case 2:
        code = EcuComCode::fromPacked24(word & 0xFFFFFF);
        FUZZ_CHECK(code.packed24() == (word & 0xE7FFFF), show(code));
        break;
    case 3:
        code = EcuComCode::fromPacked(word);
        FUZZ_CHECK(code.packed() == (word & 0xE7FFFFFF), show(code));
        break;
    case 4:
        try {
            code = EcuComCode::fromDataRef(DataRef{word, extra, static_cast<std::uint16_t>(extra >> 16)});
        } catch (const std::domain_error&) {
            bool ok = true;
            EcuComCode probe;
            probe.setByteSize(extra, &ok);
            FUZZ_CHECK(!ok && word != 0xFFFFFFFF, "a size with a code was refused: " + std::to_string(extra));
            return 0;
        }
        break;
    default:
        code = EcuComCode(word, static_cast<std::uint8_t>(extra));
        break;
    }
    checkForms(code);

    // The code kinds of NumberValue convert as the codes do.
    kelm::NumberValue value(code.packed(), kelm::NumberValue::Code32);
    value.convertTo(kelm::NumberValue::Code16);
    FUZZ_CHECK(value.payload() == EcuComCode::fromPacked(code.packed()).comCode13(), show(code));
    const auto as16 = static_cast<std::uint16_t>(value.payload());
    value.convertTo(kelm::NumberValue::Code24);
    FUZZ_CHECK(value.payload() == EcuComCode::fromComCode13(as16).packed24(), show(code));
    return 0;
}
