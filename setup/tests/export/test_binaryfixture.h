// Stores built item by item for the setup binary tests, the binary written from them, and
// the records of the image found again with the walker.
#pragma once

#include "export/setup_binarywalker.h"
#include "export/setup_binarywriter.h"

#include "storage_ids.h"
#include "storage_session.h"

#include "base/kelm_logging.h"
#include "base/kelm_string.h"

#include <obsidia5/obsidia5.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace binarytest {

using Bytes = std::vector<std::uint8_t>;

// Relies on appended items going to the end of their type's list, so the new item is the one at
// count minus 1. EXPECT stands here because a function that returns a value cannot hold gtest's
// ASSERT macros; a failed append is recorded and the test runs on.
inline OB5_Item add(OB5_Item parent, std::uint16_t tid)
{
    EXPECT_EQ(OB5_appendItems(parent, tid, 1), OB5_OK);
    return OB5_getItem(parent, tid, OB5_getItemCount(parent, tid) - 1);
}

// Stores the bytes as given, with no closing zero added and no check of the width, which lets a
// test store a value of a wrong size. A failed ASSERT leaves this helper, not the test that called
// it.
inline void setBytes(OB5_Item item, std::uint16_t vid, const Bytes& bytes)
{
    ASSERT_EQ(OB5_setValue(item, vid, bytes.data(), bytes.size()), OB5_OK);
}

// The stored width is the size of T, so callers name the type: as std::uint16_t a 1 takes two
// bytes, where a bare literal 1 would be stored as an int.
template <typename T>
void set(OB5_Item item, std::uint16_t vid, T value)
{
    ASSERT_EQ(OB5_setValue(item, vid, &value, sizeof value), OB5_OK);
}

inline void setText(OB5_Item item, std::uint16_t vid, const std::string& text)
{
    ASSERT_EQ(OB5_setUtf8(item, vid, text.c_str()), OB5_OK);
}

// The name set here is the key refer() uses, so a target needs it before anything refers to it.
inline OB5_Item addNamed(OB5_Item parent, std::uint16_t tid, const std::string& name)
{
    const OB5_Item item = add(parent, tid);
    setText(item, VID_NAME, name);
    return item;
}

// A reference of the role keyed by the target's name (the reference holds the name too).
inline OB5_Item refer(OB5_Item from, std::uint16_t role, OB5_Item to)
{
    // The new record is taken as the last reference of the item and handed back, so that a test
    // can overwrite its role or its text.
    EXPECT_EQ(OB5_createReference(from, role, VID_NAME, to), OB5_OK);
    return OB5_getItem(from, TID_REFERENCE, OB5_getItemCount(from, TID_REFERENCE) - 1);
}

// Low byte first: the bytes 0x23, 0x01 give 0x0123. The shift binds before the or, and at() throws
// when the offset runs past the end.
inline std::uint16_t u16(const Bytes& bytes, std::size_t offset)
{
    return static_cast<std::uint16_t>(bytes.at(offset) | bytes.at(offset + 1) << 8);
}

inline std::uint32_t u32(const Bytes& bytes, std::size_t offset)
{
    // The upper half is widened before the shift: the bytes 1, 2, 3, 4 give 0x0201 and 0x0403,
    // together 0x04030201.
    return static_cast<std::uint32_t>(u16(bytes, offset)) | static_cast<std::uint32_t>(u16(bytes, offset + 2)) << 16;
}

// The report lines an export gives.
class RecordingSink : public ExportMessageSink
{
public:
    void report(kelm::logging::Level level, const kelm::String& message) override
    {
        lines.emplace_back(level, message.toUtf8());
    }

    std::vector<std::pair<kelm::logging::Level, std::string>> lines;
};

// A scratch file path, removed with the fixture.
class ScratchPath
{
public:
    ScratchPath()
    {
        // The test info is null outside a running test, so a ScratchPath has to be made inside
        // one. Two of them alive in the same test would share one file.
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string("setupbinary-") + info->test_suite_name() + "-" + info->name() + "-" +
                           std::to_string(::getpid()) + ".bin";
        // The names of parameterised suites and tests hold slashes, which would otherwise be taken
        // as folders.
        std::replace(name.begin(), name.end(), '/', '_');
        m_path = std::filesystem::temp_directory_path() / name;
        // A file left over under the same name would make exists() answer true before the test has
        // written anything.
        std::filesystem::remove(m_path);
    }
    ~ScratchPath() { std::filesystem::remove(m_path); }
    ScratchPath(const ScratchPath&) = delete;
    ScratchPath& operator=(const ScratchPath&) = delete;

    kelm::String path() const { return kelm::String(m_path.wstring()); }
    bool exists() const { return std::filesystem::exists(m_path); }
    // A file that cannot be opened gives an empty list, since the stream then yields no
    // characters.
    Bytes read() const
    {
        std::ifstream in(m_path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path m_path;
};

// A store with a display root (the root's EQUIP_PX76 child).
class BinaryFixture : public ::testing::Test
{
protected:
    BinaryFixture() : m_root(OB5_getRoot(m_session.handle())), m_setup(add(m_root, EQUIP_PX76)) {}

    OB5_Item addPage(std::uint16_t number)
    {
        const OB5_Item page = add(m_setup, TID_SCREEN_PAGES);
        set<std::uint16_t>(page, VID_IDNUM, number);
        return page;
    }

    // An output whose sensor is a scalar of its own.
    OB5_Item addChannel(const std::string& name, std::uint16_t sensorTid = TID_SCALAR)
    {
        const OB5_Item output = addNamed(m_setup, TID_OUTPUT, name);
        // Role 65 leads from an output to its sensor; tests use the same role to get the sensor
        // back. The sensor's type decides the output type found in the image.
        refer(output, 65, addNamed(m_setup, sensorTid, name + " sensor"));
        return output;
    }

    Bytes write(ExportMessageSink* sink = nullptr)
    {
        // False becomes an empty image plus a recorded failure; a SetupBinaryError passes through
        // to the test.
        const bool written = writeSetupBinary(m_file.path(), m_session, sink);
        EXPECT_TRUE(written);
        return written ? m_file.read() : Bytes{};
    }

    // The image written and walked; the walk must succeed.
    SetupBinaryWalker walk(const Bytes& image)
    {
        SetupBinaryWalker walker(image);
        EXPECT_TRUE(walker.walk()) << walker.error() << " at " << walker.errorOffset();
        return walker;
    }

    // Declared before the items because members are built in this order: the root and the setup
    // item are taken from the session, which is also destroyed after them.
    Obsidia5::Session m_session;
    OB5_Item m_root;
    OB5_Item m_setup;
    ScratchPath m_file;
};

using Section = SetupBinaryWalker::Section;
using SectionKind = SetupBinaryWalker::SectionKind;

inline std::vector<Section> sectionsOf(const SetupBinaryWalker& walker, SectionKind kind)
{
    std::vector<Section> found;
    for (const Section& section : walker.sections()) {
        if (section.kind == kind)
            found.push_back(section);
    }
    return found;
}

// The payload of the first record of the id in the section (from the given record on).
inline std::optional<Bytes> payload(const Bytes& image, const Section& section, std::uint16_t id, std::size_t from = 0)
{
    // The start counts records, not bytes. No value means there is no such record, while a record
    // with an empty payload gives an empty list.
    for (std::size_t i = from; i < section.records.size(); ++i) {
        const auto& record = section.records[i];
        if (record.id == id)
            return Bytes(image.begin() + static_cast<std::ptrdiff_t>(record.payloadOffset),
                         image.begin() + static_cast<std::ptrdiff_t>(record.payloadOffset + record.payloadSize));
    }
    return std::nullopt;
}

inline std::vector<Bytes> payloads(const Bytes& image, const Section& section, std::uint16_t id)
{
    std::vector<Bytes> found;
    for (const auto& record : section.records) {
        if (record.id == id)
            found.emplace_back(image.begin() + static_cast<std::ptrdiff_t>(record.payloadOffset),
                               image.begin() + static_cast<std::ptrdiff_t>(record.payloadOffset + record.payloadSize));
    }
    return found;
}

inline std::vector<std::uint16_t> idsOf(const Section& section)
{
    std::vector<std::uint16_t> ids;
    for (const auto& record : section.records)
        ids.push_back(record.id);
    return ids;
}

} // namespace binarytest
