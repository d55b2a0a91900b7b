// FunctionTable: the (raw, real) breakpoint table through which a function-table channel, a
// palette or a logged sensor turns its raw input into its value. It holds typed numbers, so a
// table keeps the kinds its user typed (a 64-bit integer raw stays exact), looks values up in
// both directions, and is stored in two forms: the TID_FT_IOPAIR children of its sensor item
// and the "table" element of an XML archive.
#pragma once

#include "core/kelm_rcobject.h"
#include "data/kelm_numbervalue.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <vector>

class ValueInterface;

namespace kelm {
class Archive;
}

namespace kelmcom {

class KynArchive;

class FunctionTable : public kelm::RCObject
{
public:
    struct Entry
    {
        kelm::NumberValue raw;    // the input ("Input" column)
        kelm::NumberValue real;   // the output in the channel's units ("Output" column)
    };

    // Sorted ascending by raw after every rebuild (order among equal raws is unspecified).
    // XML loading keeps the stored order.
    std::vector<Entry> entries;
    // The extremes of each column (NumberValue ordering); empty values (kind 0) without entries.
    kelm::NumberValue lowReal;
    kelm::NumberValue highReal;
    kelm::NumberValue lowRaw;
    kelm::NumberValue highRaw;
    // Lookups interpolate between neighbouring entries; when false they take the nearer one.
    bool interpolate = true;
    // The channel's raw input is signed; stored and archived, not used by the lookups.
    bool isSigned = false;

    FunctionTable() = default;
    FunctionTable(const FunctionTable&) = default;
    FunctionTable& operator=(const FunctionTable&) = default;

    // The entry an editor inserts and the start of XML loading: raw 0 as signed 32-bit, real
    // 0.0 as float64.
    static Entry defaultEntry();

    // Forward lookup: no entries give 0.0 (float64); a raw outside the bounds is clamped.
    kelm::NumberValue realFromRaw(const kelm::NumberValue& raw) const;
    // Inverse lookup: no entries give 0 (signed 32-bit); a real outside every pair is taken
    // between the first and the last entry, clamped.
    kelm::NumberValue rawFromReal(const kelm::NumberValue& real) const;
    // The names the conversions of the definition model call the two lookups by.
    kelm::NumberValue evaluate(const kelm::NumberValue& x) const { return realFromRaw(x); }
    kelm::NumberValue evaluateInverse(const kelm::NumberValue& y) const { return rawFromReal(y); }
    // The smaller (larger) of lowReal and highReal, then lowered (raised) by every real.
    kelm::NumberValue minimumReal() const;
    kelm::NumberValue maximumReal() const;
    // The entry's raw (real); an index at or past the end gives highRaw (highReal).
    kelm::NumberValue rawAt(std::uint16_t index) const;
    kelm::NumberValue realAt(std::uint16_t index) const;

    // Recomputes the four bounds from the entries.
    void updateBounds();
    // Sorts the entries by raw and recomputes the bounds.
    void rebuild();

    // Storage form on a TID_FUNCTION sensor (or palette) item: VID_INTERPOLATE (absent: true)
    // and VID_SIGNED (absent: false), one TID_FT_IOPAIR child per entry. Reading takes the
    // raw from VID_FTI_WORD (an older 16-bit form), VID_FTI_DOUBLE, or VID_RAW_DATA_TYPE with
    // VID_RAW_VALUE_64, the last present winning, and the real from VID_FTO_DOUBLE; the
    // entries are then sorted and the bounds recomputed. A null item clears the entries.
    void loadFromStorage(OB5_Item sensor);
    // Writing reuses the pair children in order, appends what is missing and removes the
    // rest; each pair loses VID_FTI_WORD and gets raw and real as doubles, and a typed raw it
    // holds is replaced by the entry's. Null does nothing. The write goes to the engine
    // directly, without undo.
    void saveToStorage(OB5_Item sensor) const;

    // XML form: on the current element the attribute pairs "lowreal_t"/"lowreal",
    // "highreal_t"/"highreal", "lowraw_t"/"lowraw", "highraw_t"/"highraw", then "interpolate"
    // and "signed", then one "map" element per entry with "raw_t"/"raw" and "real_t"/"real".
    // The bound names are crossed: "lowreal" holds lowRaw, "highreal" highRaw, "lowraw"
    // lowReal and "highraw" highReal. Archives written since the names were chosen depend on
    // that pairing, so both directions keep it. Loading takes the bounds as stored (neither
    // sorting nor recomputing), starts the first "map" from defaultEntry() and lets a later
    // one keep the previous one's value for a missing attribute; an error while reading
    // leaves the table as it was.
    void serialize(kelm::Archive& archive);

    // KYN record: u16 entry count, u8 interpolate, u8 signed, then each entry as two NumberValue
    // records, raw then real, each keeping its kind. Reading refuses more than MaxKynEntries
    // or an entry without a kind ("Archive appears to be corrupted"), changes the table only when the whole record read,
    // and rebuilds it (sorted, bounds recomputed). Writing more entries fails with
    // ArchiveWriteFailException.
    static constexpr std::size_t MaxKynEntries = 4096;
    void transferKyn(KynArchive& archive);

protected:
    // One pair child's values as saveToStorage writes them, for writers of other item kinds.
    static void writePair(ValueInterface& pair, const Entry& entry);
};

} // namespace kelmcom
