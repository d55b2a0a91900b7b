// A value interface over a storage item that counts reads and writes, to show what an
// operation did not do.
#pragma once

#include "storage_valueinterface.h"

class CountingValues : public StorageItemValues
{
public:
    using StorageItemValues::StorageItemValues;

    int reads = 0;
    int writes = 0;

    bool getValue(std::uint16_t vid, void* buffer, std::size_t size) override
    {
        ++reads;
        return StorageItemValues::getValue(vid, buffer, size);
    }
    bool setValue(std::uint16_t vid, const void* data, std::size_t size) override
    {
        ++writes;
        return StorageItemValues::setValue(vid, data, size);
    }
    bool setUtf16(std::uint16_t vid, const wchar_t* text) override
    {
        ++writes;
        return StorageItemValues::setUtf16(vid, text);
    }
};
