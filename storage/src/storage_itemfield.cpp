#include "storage_itemfield.h"

#include "xml/kelm_archivexmldoc.h"

#include <string>
#include <type_traits>

namespace {

template <class T>
bool readStored(ValueInterface& item, std::uint16_t vid, T& out)
{
    if constexpr (std::is_same_v<T, kelm::String>) {
        std::wstring text;
        if (!item.getUtf16(vid, text))
            return false;
        out = kelm::String(text);
        return true;
    } else {
        return item.getValueTP(vid, out);
    }
}

template <class T>
void writeStored(ValueInterface& item, std::uint16_t vid, const T& value)
{
    if constexpr (std::is_same_v<T, kelm::String>)
        item.setUtf16(vid, value.ToStdWstring().c_str());
    else
        item.insertValueT(vid, value);
}

} // namespace

template <class T, std::uint16_t Vid>
void ItemValueField<T, Vid>::store(ValueInterface& item, const T& requested)
{
    if (load(item) && value == requested)
        return;
    value = filter ? filter(requested) : requested;
    writeStored(item, Vid, value);
}

template <class T, std::uint16_t Vid>
bool ItemValueField<T, Vid>::load(ValueInterface& item)
{
    if (!item.hasValue(Vid))
        return false;
    T stored{};
    value = readStored(item, Vid, stored) ? stored : defaultValue;
    return true;
}

template <class T, std::uint16_t Vid>
void ItemFieldArchive::serialize(const wchar_t* elementName, ItemValueField<T, Vid>& field)
{
    if (!m_archive.isLoading()) {
        if (field.load(m_item))
            m_archive.serializeChild(elementName, field.value);
        return;
    }
    kelm::ArchiveElementScope scope(m_archive, true);
    if (!m_archive.beginElement(elementName))
        return;
    T loaded{};
    if constexpr (std::is_same_v<T, kelm::String>)
        m_archive.serializeText(loaded);
    else
        m_archive.serialize(loaded);
    field.store(m_item, loaded);
}

#define STORAGE_DEFINE_FIELD(T, vid)          \
    template struct ItemValueField<T, vid>; \
    template void ItemFieldArchive::serialize<T, vid>(const wchar_t*, ItemValueField<T, vid>&);
STORAGE_ITEM_VALUE_FIELDS(STORAGE_DEFINE_FIELD)
#undef STORAGE_DEFINE_FIELD
