/*
 * Stores a variant in one value of an item, choosing the conversion by the value type of the value
 * id and not by the kind the variant happens to have. Each numeric branch converts first and
 * writes after, and a conversion that clears the ok flag leaves the switch without touching the
 * item. Those exits meet at the last line, where the type code itself becomes the answer.
 */
#include "storage_variantwrite.h"

#include "storage_ids.h"

#include <string>

namespace {

// The size written is that of T, so the caller picks the stored width by the type of the variable
// it passes: a std::uint8_t writes one byte, a double eight.
template <class T>
std::int32_t writeNumber(OB5_Item item, std::uint16_t vid, T number)
{
    return OB5_setValue(item, vid, &number, sizeof(number));
}

} // namespace

std::int32_t writeVariantValue(OB5_Item item, std::uint16_t vid, const kelm::Variant& value)
{
    using kelm::VariantKind;
    if (value.kind() == VariantKind::Empty || value.kind() == VariantKind::Null)
        return OB5_deleteValue(item, vid);

    const int type = valueTypeOfVid(vid);
    // Stays false for a value without the asked form; nothing is written then.
    bool ok = false;
    switch (type) {
    case 1: {
        const std::uint8_t byte = value.toBool(&ok) ? 1 : 0;
        if (ok)
            return writeNumber(item, vid, byte);
        break;
    }
    case 2: {
        // The ok flag judges the 32-bit conversion, before the cast cuts it: 300 passes and is
        // stored as 44 (300 - 256).
        const auto byte = static_cast<std::uint8_t>(value.toUInt32(&ok));
        if (ok)
            return writeNumber(item, vid, byte);
        break;
    }
    case 3: {
        const auto word = static_cast<std::uint16_t>(value.toUInt32(&ok));
        if (ok)
            return writeNumber(item, vid, word);
        break;
    }
    case 4: {
        const std::uint32_t number = value.toUInt32(&ok);
        if (ok)
            return writeNumber(item, vid, number);
        break;
    }
    case 5:
    case 6: {
        const double number = value.toDouble(&ok);
        if (ok)
            return writeNumber(item, vid, number);
        break;
    }
    case 12: {
        const std::uint64_t number = value.toUInt64(&ok);
        if (ok)
            return writeNumber(item, vid, number);
        break;
    }
    case 7:
    case 8:
    case 10:
    case 11: {
        const std::wstring text = value.toString(&ok).ToStdWstring();
        if (ok)
            return OB5_setUtf16(item, vid, text.c_str());
        break;
    }
    case 9:
        if (value.kind() == VariantKind::Bytes) {
            // The block just points at these bytes, so the local has to live until OB5_insertData
            // returns.
            const kelm::VariantBytes bytes = value.toBytes();
            OB5_Location block{};
            block.kind = OB5_LOCATION_MEMORY;
            block.size = bytes.size();
            block.pointer = bytes.data();
            return OB5_insertData(item, &block, 0);
        }
        break;
    default:
        break;
    }
    // A value id without a type would answer 0, which reads as success.
    return type != 0 ? type : OB5_E_NOT_SUPPORTED;
}
