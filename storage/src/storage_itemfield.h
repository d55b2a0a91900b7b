// ItemValueField: a cached copy of one value of an item, with a default and an optional
// filter; ItemFieldArchive moves such fields between an item and the elements of an XML
// document archive. Channel settings such as a toggle channel's "initial_state" are kept so.
#pragma once

#include "storage_ids.h"
#include "storage_valueinterface.h"

#include "base/kelm_string.h"

#include <cstdint>
#include <functional>

namespace kelm {
class ArchiveXmlDoc;
}

// The fields the designer keeps, each fixing the value type and the value id. Numbers are
// stored with the value id's declared size (a bool as one byte, 0 or 1), texts as UTF-16.
// Only these pairs are instantiated: another pair does not link.
#define STORAGE_ITEM_VALUE_FIELDS(X)                                                                  \
    X(bool, VID_BOOL) X(bool, VID_RECIPROCAL) X(bool, VID_SIGNED) X(bool, VID_WRAP_AROUND)             \
    X(bool, VID_ALWAYS_USE_DEFAULT) X(bool, VID_COMPARATOR) X(bool, VID_LAP_PREDICT_MODE)              \
    X(std::uint16_t, VID_COUNT) X(std::uint16_t, VID_MILLISECS) X(std::uint16_t, VID_TIME_DELAY_MS)   \
    X(std::uint32_t, VID_TYPE) X(std::uint32_t, VID_TRACK_WIDTH_M)                                    \
    X(double, VID_RESOLUTION) X(double, VID_MAX) X(double, VID_MIN) X(double, VID_RESET_VALUE)         \
    X(double, VID_OFFSET) X(double, VID_MULTIPLIER) X(double, VID_DOUBLE)                             \
    X(kelm::String, VID_VARSTR)

template <class T, std::uint16_t Vid>
struct ItemValueField
{
    using Filter = std::function<T(const T&)>;

    T value{};          // the last value read or written
    T defaultValue{};   // when the item holds the value id but it cannot be read
    Filter filter;      // applied to a new value before it is stored; may be empty

    // Brings requested into the item. When the item holds the value and its present value
    // (or defaultValue when unreadable) equals requested, nothing is written and the filter
    // is not called; otherwise the filtered value is written and kept in value.
    void store(ValueInterface& item, const T& requested);

    // When the item holds the value: value becomes the stored one, or defaultValue when it
    // cannot be read, and true. False otherwise, value untouched.
    bool load(ValueInterface& item);
};

#define STORAGE_DECLARE_FIELD(T, vid) extern template struct ItemValueField<T, vid>;
STORAGE_ITEM_VALUE_FIELDS(STORAGE_DECLARE_FIELD)
#undef STORAGE_DECLARE_FIELD

// An XML document archive and the item whose values it carries, both borrowed for one
// serialisation.
class ItemFieldArchive
{
public:
    ItemFieldArchive(kelm::ArchiveXmlDoc& archive, ValueInterface& item) : m_archive(archive), m_item(item) {}

    // Loading: the element's value, when the element is there, is stored in the item through
    // the field. Saving: the element is written only when the item holds the value. The
    // element is left also when the archive throws; the exception propagates.
    template <class T, std::uint16_t Vid>
    void serialize(const wchar_t* elementName, ItemValueField<T, Vid>& field);

private:
    kelm::ArchiveXmlDoc& m_archive;
    ValueInterface& m_item;
};

#define STORAGE_DECLARE_FIELD_SERIALIZE(T, vid) \
    extern template void ItemFieldArchive::serialize<T, vid>(const wchar_t*, ItemValueField<T, vid>&);
STORAGE_ITEM_VALUE_FIELDS(STORAGE_DECLARE_FIELD_SERIALIZE)
#undef STORAGE_DECLARE_FIELD_SERIALIZE
