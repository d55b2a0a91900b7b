// Option: a typed value whose value selects behaviour elsewhere: it governs items, chooses
// names, feeds user scalars and selects axis inputs.
#pragma once

#include "model/kelmcom_comtype.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kelmcom {

class KynArchive;

class Option : public ComType
{
public:
    std::unique_ptr<MetaObject> clone() const override { return std::make_unique<Option>(*this); }
    int kind() const override { return KindOption; }
    Option* asOption() override { return this; }

    // Set after loading when some item takes its display name from this option.
    bool governsNames = false;
    // The raw bytes the option starts from; empty when none is known.
    std::vector<std::uint8_t> defaultRaw;

    // ComType record, then the function table when announced.
    void serialize(KynArchive& archive);
    // Core, 3 zero bytes, the user scalar sign-extended to 32 bits, then the table.
    void writeV306(KynArchive& archive) const;
};

} // namespace kelmcom
