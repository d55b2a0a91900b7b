/*
 * Moves an ECU text through the value-object record of older KYN versions. A temporary carrier is
 * filled from the text, serialized and, when reading, copied back into the text. The length
 * follows the record from LengthAfterRecord on; before that it travels in the record's enumeration
 * field.
 */
#include "model/kelmcom_comstring.h"

#include "archive/kelmcom_kynarchive.h"
#include "model/kelmcom_ecufixed.h"

#include "core/kelm_visitor.h"

namespace kelmcom {

namespace legacy {

void ComString::accept(kelm::Visitor& visitor)
{
    if (!kelm::visitAs<ComString>(visitor, *this))
        KynItem::accept(visitor);
}

} // namespace legacy

namespace {

// From this index on (the missing V3.14 included) the length follows the record.
constexpr int LengthAfterRecord = 15;

} // namespace

void EcuString::serializeLegacy(KynArchive& archive)
{
    const bool reading = archive.isReading();
    legacy::ComString carrier;
    carrier.setDocument(document());
    // Only these two flags cross over; reading leaves the text's other flags as they were.
    constexpr std::uint32_t KeptFlags = FlagSigned | FlagReadOnly;
    if (!reading) {
        carrier.setName(displayName(nullptr));
        carrier.setRef(ref());
        carrier.setFlags(flags() & KeptFlags);
        carrier.length = length();
    }
    if (archive.version() >= LengthAfterRecord) {
        carrier.serialize(archive);
        archive.transfer16(carrier.length);
    } else if (!reading) {
        // The field has 16 bits, so a length of 40000 is stored as -25536, and the cast when
        // reading turns it back into 40000.
        carrier.setEnumerationRef(static_cast<std::int16_t>(carrier.length));
        carrier.serialize(archive);
    } else {
        carrier.serialize(archive);
        carrier.length = static_cast<std::uint16_t>(carrier.enumerationRef());
        carrier.setEnumerationRef(-1);
        carrier.setUserScalarRef(-1);
    }
    if (reading) {
        setName(carrier.name());
        setRef(carrier.ref());
        setFlags((flags() & ~KeptFlags) | (carrier.flags() & KeptFlags));
        setLength(carrier.length);
    }
}

} // namespace kelmcom
