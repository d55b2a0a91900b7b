// Helpers for the tests of opening and saving sessions: saves and opens by path, descriptor
// and memory, whole-file reads and a store that holds one of everything a file must keep.
#pragma once

#include "test_ob5_fixture.h"

#include <obsidia5/obsidia5.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace ob5test {

constexpr uint16_t kTidData = 135;

constexpr size_t kMiB = 1024 * 1024;
constexpr uint32_t kStreamedFile = OB5_LOCATION_FILE | OB5_LOCATION_STREAMED;             // 0x22
constexpr uint32_t kStreamedDescriptor = OB5_LOCATION_DESCRIPTOR | OB5_LOCATION_STREAMED; // 0x24

inline Bytes fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Bytes that differ from block to block and from position to position.
inline Bytes patterned(size_t size, uint32_t seed)
{
    Bytes out(size);
    uint32_t x = seed * 2654435761u + 1;
    for (auto& b : out) {
        x = x * 1103515245u + 12345u;
        b = static_cast<uint8_t>(x >> 16);
    }
    return out;
}

// The store image as a memory save gives it; empty when the save fails.
inline Bytes savedImage(OB5_Session session, const OB5_Option* options = nullptr, uint32_t optionCount = 0)
{
    Bytes image(OB5_saveSize(session, nullptr));
    const OB5_Location to = memoryLocation(image.data(), image.size());
    if (image.empty() || OB5_save(session, &to, options, optionCount) != 0)
        return {};
    return image;
}

inline int32_t openImage(OB5_Session session, const Bytes& image)
{
    const OB5_Location from = memoryLocation(image.data(), image.size());
    return OB5_open(session, &from, nullptr, 0);
}

inline int32_t saveFile(OB5_Session session, const std::filesystem::path& file, const OB5_Option* options = nullptr,
                        uint32_t count = 0)
{
    const std::wstring wide = file.wstring();
    const OB5_Location to = fileLocation(wide);
    return OB5_save(session, &to, options, count);
}

inline int32_t openFile(OB5_Session session, const std::filesystem::path& file, uint32_t kind = OB5_LOCATION_FILE)
{
    const std::wstring wide = file.wstring();
    const OB5_Location from = fileLocation(wide, kind);
    return OB5_open(session, &from, nullptr, 0);
}

// Opens a descriptor of the file at its end and closes it as soon as the open returns.
inline int32_t openThroughDescriptor(OB5_Session into, const std::filesystem::path& file, uint32_t kind)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    ::lseek(fd, 0, SEEK_END);
    const OB5_Location from = descriptorLocation(fd, kind);
    const int32_t status = OB5_open(into, &from, nullptr, 0);
    ::close(fd);
    return status;
}

inline void setBytes(OB5_Item item, uint16_t vid, const Bytes& value)
{
    ASSERT_EQ(OB5_setValue(item, vid, value.data(), value.size()), 0);
}

inline void insertBlock(OB5_Item item, const Bytes& block)
{
    const OB5_Location record = memoryLocation(block.data(), block.size());
    ASSERT_EQ(OB5_insertData(item, &record, 0), 0);
}

// What a store keeps, one of each: children whose TIDs were first appended out of order
// and then moved, a value of every type code, texts set as UTF-16, a small data record and
// one large enough to be kept as a block, nesting, and a reference.
struct RichStore
{
    static constexpr uint16_t kVidBool = 1113;
    static constexpr uint16_t kVidU8 = 1008;
    static constexpr uint16_t kVidU16 = 1013;
    static constexpr uint16_t kVidU32 = 1018;
    static constexpr uint16_t kVidReal = 1005;
    static constexpr uint16_t kVidDate = 1000;
    static constexpr uint16_t kVidLongText = 1135;
    static constexpr uint16_t kVidAddress = 1028;
    static constexpr uint16_t kVidVersion = 1003;
    static constexpr uint16_t kVidU64 = 13500;

    Store store;
    Bytes block = patterned(kMiB + kMiB / 2, 7);
    Bytes small = patterned(300, 8);

    RichStore()
    {
        const OB5_Item root = store.root();
        OB5_Item first = appendNamed(root, kTidGauge, "first gauge");
        appendNamed(root, kTidScalar, "scalar");
        OB5_Item second = appendNamed(root, kTidGauge, "second gauge");
        appendNamed(root, kTidPages, "pages");
        OB5_moveItem(root, kTidGauge, 0, 1);

        const uint8_t raw[8] = {1, 2, 3, 4, 5, 6, 7, 8};
        for (const uint16_t vid : {kVidBool, kVidU8, kVidU16, kVidU32, kVidReal, kVidDate, kVidAddress,
                                   kVidVersion, kVidU64})
            OB5_setValue(first, vid, raw, 0);
        OB5_setUtf16(first, kVidName, L"Grüße");
        OB5_setUtf16(first, kVidLongText, L"Ein längerer Text \U0001F600");
        OB5_deleteValue(first, kVidU8);
        OB5_setValue(first, kVidU8, raw + 3, 0);

        OB5_Item data = append(second, kTidData);
        const OB5_Location blockRecord = memoryLocation(block.data(), block.size());
        OB5_insertData(data, &blockRecord, 0);
        OB5_Item group = appendNamed(second, kTidGroup, "group");
        OB5_Item inner = append(append(group, kTidGroup), kTidScalar);
        const OB5_Location smallRecord = memoryLocation(small.data(), small.size());
        OB5_insertData(inner, &smallRecord, 0);

        OB5_createReference(group, 3, kVidName, first);
    }

    // The reference's owner and target in a tree shaped like this one.
    static OB5_Item owner(OB5_Item root) { return OB5_getItem(OB5_getItem(root, kTidGauge, 0), kTidGroup, 0); }
    static OB5_Item target(OB5_Item root) { return OB5_getItem(root, kTidGauge, 1); }
    static OB5_Item dataItem(OB5_Item root) { return OB5_getItem(OB5_getItem(root, kTidGauge, 0), kTidData, 0); }
};

}
