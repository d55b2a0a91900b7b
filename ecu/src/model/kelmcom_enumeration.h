// Enumeration: the named values of a definition (value and text pairs) with the text shown for
// a value that has none, and its records: the legacy form below V3.18 and ours from V3.18.
#pragma once

#include "model/kelmcom_kynitem.h"

#include "base/kelm_string.h"
#include "data/kelm_numbervalue.h"

#include <memory>
#include <vector>

namespace kelmcom {

class KynArchive;

class Enumeration : public KynItem
{
public:
    struct Entry
    {
        kelm::NumberValue value;
        kelm::String text;
        bool operator==(const Entry&) const = default;
    };

    std::unique_ptr<MetaObject> clone() const override { return std::make_unique<Enumeration>(*this); }
    int kind() const override { return KindEnumeration; }

    std::vector<Entry> entries;
    kelm::String invalidText = L"-";

    // The index of the entry with the value, or -1.
    int indexOf(const kelm::NumberValue& value) const;
    // The entry's text, else the invalid-value text.
    kelm::String textOf(const kelm::NumberValue& value) const;
    // The value of the first entry whose text matches without regard to case.
    bool valueOf(const kelm::String& text, kelm::NumberValue& value) const;

    // Below V3.18: i16 entry count, then per entry the value's low 16 bits as i16, an i16
    // text length and the text's OEM bytes without terminator.
    void write(KynArchive& archive) const;
    // The same form; a negative length throws "Enumeration: Invalid length value", a negative
    // count ArchiveReadFailException.
    void read(KynArchive& archive);
    // From V3.18: name (20-byte OEM text before V3.23, else KYN string), invalid-value text,
    // u32 entry count, each entry a NumberValue record and a KYN string, the extended fields.
    void serialize(KynArchive& archive);
};

} // namespace kelmcom
