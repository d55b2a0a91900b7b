// Parameter: a typed value in the document's parameter list (log parameters and the entries of
// parameter tables), with the map it was derived from and its trim kind.
#pragma once

#include "model/kelmcom_comtype.h"

#include <cstdint>
#include <memory>

namespace kelmcom {

class KynArchive;

class Parameter : public ComType
{
public:
    std::unique_ptr<MetaObject> clone() const override { return std::make_unique<Parameter>(*this); }
    int kind() const override { return KindParameter; }

    // 1-based position in the document's maps; 0 for none.
    std::uint16_t mapRef = 0;
    // 1 fuel, 2 another map, 0 not derived.
    std::uint8_t trimKind = 0;

    // ComType record, u16 map reference, u8 trim kind, then the function table when announced.
    void serialize(KynArchive& archive);
    // Core, 3 zero bytes, u16 map reference, the user scalar sign-extended to 32 bits, table.
    void writeV306(KynArchive& archive) const;
    // The 124-byte record, u16 map reference, table.
    void writeV309(KynArchive& archive);
};

} // namespace kelmcom
