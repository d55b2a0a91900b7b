#include "storage_valueinterface.h"

#include "storage_items.h"

bool ValueInterface::setStringIfChanged(std::uint16_t vid, const kelm::String& text)
{
    const std::wstring wanted = text.ToStdWstring();
    std::wstring stored;
    if (hasValue(vid) && getUtf16(vid, stored) && stored == wanted)
        return false;
    return setUtf16(vid, wanted.c_str());
}

bool StorageItemValues::getValue(std::uint16_t vid, void* buffer, std::size_t size)
{
    return Obsidia5::getValueExact(m_item, vid, buffer, size);
}

bool StorageItemValues::setValue(std::uint16_t vid, const void* data, std::size_t size)
{
    return OB5_setValue(m_item, vid, data, size) == OB5_OK;
}

bool StorageItemValues::hasValue(std::uint16_t vid)
{
    return OB5_valueHandle(m_item, vid) != nullptr;
}

std::uint32_t StorageItemValues::valueSize(std::uint16_t vid, int flag)
{
    return OB5_vidSize(vid, flag);
}

bool StorageItemValues::setUtf16(std::uint16_t vid, const wchar_t* text)
{
    return OB5_setUtf16(m_item, vid, text) == OB5_OK;
}

bool StorageItemValues::getUtf16(std::uint16_t vid, std::wstring& out)
{
    return Obsidia5::getUtf16(m_item, vid, out);
}
