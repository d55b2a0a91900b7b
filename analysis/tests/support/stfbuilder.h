// Builds STF log files item by item through the engine, for tests, fuzz targets and
// benchmarks: a session item of an equipment kind with sources, their sample data, channels,
// references, time indices, lap marks and notes, saved with the file-key options into memory or
// a file. Plain engine calls only, so a fixture states exactly the tree a reader meets.
#pragma once

#include "logfiles/vlx_stfformat.h"

#include "storage_ids.h"
#include "storage_session.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace stftest {

class StfBuilder
{
public:
    explicit StfBuilder(std::uint16_t equipmentKind = EQUIP_ZQ9)
    {
        if (equipmentKind != 0)
            m_sessionItem = append(root(), equipmentKind);
    }

    OB5_Item root() const { return OB5_getRoot(m_session.handle()); }
    OB5_Item sessionItem() const { return m_sessionItem; }
    OB5_Session handle() const { return m_session.handle(); }

    static OB5_Item append(OB5_Item parent, std::uint16_t typeId)
    {
        if (OB5_appendItems(parent, typeId, 1) != OB5_OK)
            return nullptr;
        return OB5_getItem(parent, typeId, OB5_getItemCount(parent, typeId) - 1);
    }

    template <class T>
    static void set(OB5_Item item, std::uint16_t vid, T number)
    {
        OB5_setValue(item, vid, &number, sizeof number);
    }
    static void setText(OB5_Item item, std::uint16_t vid, const std::string& utf8)
    {
        OB5_setUtf8(item, vid, utf8.c_str());
    }
    static void setBytes(OB5_Item item, std::uint16_t vid, const void* bytes, std::size_t size)
    {
        OB5_setValue(item, vid, bytes, size);
    }

    void setRunTime(std::uint32_t ms) { set(m_sessionItem, VID_RUNTIME, ms); }

    // A TID_SOURCE (or another source type) with its name and sample type code; the rate as
    // VID_RATE_MICROSEC on a rate record of the same name (0: no rate record).
    OB5_Item addSource(const std::string& name, std::uint8_t typeCode, std::int32_t rateMicroseconds = 1000,
                       std::uint16_t typeId = TID_SOURCE, OB5_Item parent = nullptr)
    {
        OB5_Item source = append(parent != nullptr ? parent : m_sessionItem, typeId);
        setText(source, VID_NAME, name);
        set<std::uint8_t>(source, VID_DATA_TYPE, typeCode);
        if (rateMicroseconds != 0)
        {
            OB5_Item record = append(m_sessionItem, TID_ZQ11RECTAB);
            setText(record, VID_NAME, name);
            set<std::int32_t>(record, VID_RATE_MICROSEC, rateMicroseconds);
        }
        return source;
    }

    // A TID_DATA with the bytes; statedSize replaces VID_DATA_SIZE when not negative.
    OB5_Item addData(const std::string& name, const std::vector<std::uint8_t>& bytes, std::int64_t statedSize = -1,
                     OB5_Item parent = nullptr)
    {
        OB5_Item data = append(parent != nullptr ? parent : m_sessionItem, TID_DATA);
        if (!name.empty())
            setText(data, VID_NAME, name);
        OB5_Location block{};
        block.kind = OB5_LOCATION_MEMORY;
        block.size = bytes.size();
        block.pointer = bytes.data();
        if (!bytes.empty())
            OB5_insertData(data, &block, 0);
        if (statedSize >= 0)
            set<std::uint32_t>(data, VID_DATA_SIZE, static_cast<std::uint32_t>(statedSize));
        return data;
    }

    // A TID_OUTPUT named name whose reference 1 names input (a source or an output); none
    // when input is null.
    OB5_Item addOutput(const std::string& name, OB5_Item input)
    {
        OB5_Item output = append(m_sessionItem, TID_OUTPUT);
        setText(output, VID_NAME, name);
        if (input != nullptr)
            reference(output, 1, input);
        return output;
    }

    static void reference(OB5_Item item, std::uint16_t number, OB5_Item target)
    {
        OB5_createReference(item, number, VID_NAME, target);
    }

    // A time index under the session item, named, with raw times of byteLength bytes; the
    // source's reference 96 names it.
    OB5_Item addTimeIndex(const std::string& name, int byteLength, const std::vector<std::uint8_t>& raw,
                          OB5_Item source)
    {
        OB5_Item index = append(m_sessionItem, TID_MULTIPLEX_GROUP);
        setText(index, VID_NAME, name);
        if (byteLength >= 0)
            set<std::uint8_t>(index, VID_BYTE_LENGTH, static_cast<std::uint8_t>(byteLength));
        addData(std::string(), raw, static_cast<std::int64_t>(raw.size()), index);
        if (source != nullptr)
            reference(source, 96, index);
        return index;
    }

    OB5_Item addLapMark(std::uint32_t runTime, std::uint8_t code)
    {
        OB5_Item mark = append(m_sessionItem, TID_LAPMARK);
        set(mark, VID_RUNTIME, runTime);
        set(mark, VID_LMCODE, code);
        return mark;
    }

    // The root's notes items with the plain text and the document text (each when not empty).
    void setNotes(const std::string& text, const std::string& documentXml)
    {
        OB5_Item notes = append(root(), TID_NOTES);
        if (!text.empty())
            setText(notes, VID_LONG_VARSTR, text);
        OB5_Item document = append(notes, TID_NOTES);
        if (!documentXml.empty())
            setText(document, VID_LONG_VARSTR, documentXml);
    }

    std::vector<std::uint8_t> saveToMemory() const
    {
        const vlx::stf::FileOptions options = vlx::stf::FileOptions::forSave(0);
        OB5_Location location{};
        location.kind = OB5_LOCATION_MEMORY;
        const std::uint64_t size = OB5_saveSize(m_session.handle(), &location);
        std::vector<std::uint8_t> bytes(size);
        location.size = size;
        location.pointer = bytes.data();
        if (size == 0 || OB5_save(m_session.handle(), &location, options.data(), options.size()) != OB5_OK)
            bytes.clear();
        return bytes;
    }

    bool saveToFile(const std::filesystem::path& path) const
    {
        const vlx::stf::FileOptions options = vlx::stf::FileOptions::forSave(0);
        const std::wstring wide = path.wstring();
        OB5_Location location{};
        location.kind = OB5_LOCATION_FILE;
        location.pointer = wide.c_str();
        return OB5_save(m_session.handle(), &location, options.data(), options.size()) == OB5_OK;
    }

private:
    Obsidia5::Session m_session;
    OB5_Item m_sessionItem = nullptr;
};

// Little-endian bytes of the values, each of size bytes.
template <class T>
std::vector<std::uint8_t> bytesOf(const std::vector<T>& values, std::size_t size = sizeof(T))
{
    std::vector<std::uint8_t> out;
    for (const T& value : values)
    {
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&value);
        out.insert(out.end(), bytes, bytes + size);
    }
    return out;
}

} // namespace stftest
