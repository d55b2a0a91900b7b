// The parts of late binding that served objects share beyond the dispatch base: a table of
// properties that scripts add by name, and the readers that take a named setting out of any
// object a script passes as options.
#pragma once

#include "system/kelm_comobject.h"

#include "data/kelm_variant.h"

#include <cstdint>
#include <deque>
#include <vector>

namespace kelm {

// Properties added at run time, each with an id past the type library's. Ids follow
// creation order from firstId; names are found exactly (ordinal, with case).
class DispatchPropertyTable
{
public:
    static constexpr DISPID firstId = static_cast<DISPID>(0x80000000u);

    struct Entry
    {
        DISPID id = DISPID_UNKNOWN;
        BSTR name;
        VARIANT value;
    };

    Entry* find(const BSTR& name);
    // Raises narrow_cast_error when the ids would run past 32 bits.
    Entry& add(const BSTR& name, const VARIANT& value);
    Entry* at(DISPID id);
    std::size_t size() const { return m_entries.size(); }

private:
    // A deque keeps entries in place as the table grows.
    std::deque<Entry> m_entries;
    std::vector<std::size_t> m_byName;
};

// The object an options argument holds directly or by reference; null for anything else.
IDispatch* optionsObject(const VARIANT& options);

// The object's property of that name, read by late binding in the system locale. A failed
// look-up or read, or an object value, gives an empty value; nothing is reported.
Variant readOption(const String& name, IDispatch* object);
String readStringOption(const String& name, IDispatch* object, const String& fallback = String());
bool readBoolOption(const String& name, IDispatch* object, bool fallback);

} // namespace kelm
