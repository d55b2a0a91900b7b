// The storage engine's files. The input is a flag byte and a store image. The image is
// opened from memory (every check made) and streamed from a file; every value of what opened
// is walked through the C interface. When the full open succeeds the streamed one must too
// and give the same tree, a save must reopen to the same tree and save to the same bytes,
// and an image without blocks must save back to exactly its own bytes (the format is
// deterministic). A refused open must leave the session as it was.
//
// Every byte of an image is under a checksum, so the flags can repair the counts and sizes
// and reseal the checksums first: the mutations then reach the structure behind them.
#include "fuzz_support.h"

#include "ob5_image.h"

#include <obsidia5/obsidia5.h>

#include <xxhash.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

namespace {

using fuzz::Bytes;
namespace image = ob5::image;

// The flag byte in front of the image.
constexpr std::uint8_t RepairLayout = 1;    // item, value and block counts, sizes, block offsets
constexpr std::uint8_t Reseal = 2;          // block, structure and header checksums
constexpr std::uint8_t ByDescriptor = 4;    // the streamed open takes a descriptor, not the path
constexpr std::uint8_t MoveToRam = 8;       // the streamed session loads everything before the walk

// Keeps the walk of one input short whatever the image claims.
constexpr std::size_t MaxItemsWalked = 4096;
constexpr std::uint16_t TidReference = 112;
constexpr std::uint16_t VidReferenceId = 1052;

std::uint64_t get64(const Bytes& b, std::size_t at)
{
    std::uint64_t v = 0;
    std::memcpy(&v, b.data() + at, 8);
    return v;
}

void put64(Bytes& b, std::size_t at, std::uint64_t v)
{
    std::memcpy(b.data() + at, &v, 8);
}

std::uint32_t get32(const Bytes& b, std::size_t at)
{
    std::uint32_t v = 0;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

std::uint64_t hashOf(const Bytes& b, std::size_t at, std::size_t length)
{
    return XXH3_64bits(b.data() + at, length);
}

// Walks the structure records as far as they go and makes the header and the block
// references agree with them (RepairLayout), then recomputes every checksum (Reseal).
// Answers whether the image holds any block.
bool prepare(Bytes& bytes, std::uint8_t flags)
{
    if (bytes.size() < image::kHeaderSize + image::kChecksumSize)
        return false;
    std::uint64_t structureLength = get64(bytes, image::kStructureLengthOffset);
    const std::uint64_t room = bytes.size() - image::kHeaderSize;
    if ((flags & RepairLayout) != 0 && (structureLength > room || structureLength < image::kItemRecordSize + 8))
        structureLength = room;
    if (structureLength > room || structureLength < image::kChecksumSize)
        return false;

    const std::size_t begin = image::kHeaderSize;
    const std::size_t end = begin + structureLength - image::kChecksumSize;
    const std::uint64_t blockArea = begin + structureLength;
    std::uint64_t items = 0;
    std::uint64_t values = 0;
    std::vector<std::size_t> blockRefs; // where each reference's offset field lies
    std::uint64_t nextBlock = blockArea;
    for (std::size_t pos = begin; pos + image::kItemRecordSize <= end;) {
        const std::uint32_t valueCount = get32(bytes, pos + 6);
        pos += image::kItemRecordSize;
        ++items;
        for (std::uint32_t v = 0; v < valueCount && pos + image::kValueRecordSize <= end; ++v) {
            const std::uint8_t storage = bytes[pos + 2];
            const std::uint32_t size = get32(bytes, pos + 3);
            pos += image::kValueRecordSize;
            ++values;
            if (storage == image::kStorageBlock && pos + image::kBlockReferenceSize <= end) {
                if ((flags & RepairLayout) != 0)
                    put64(bytes, pos, nextBlock);
                nextBlock += size;
                blockRefs.push_back(pos);
                pos += image::kBlockReferenceSize;
            } else {
                pos += size;
            }
        }
    }

    if ((flags & RepairLayout) != 0) {
        put64(bytes, image::kFileSizeOffset, bytes.size());
        put64(bytes, image::kStructureOffsetOffset, image::kHeaderSize);
        put64(bytes, image::kStructureLengthOffset, structureLength);
        put64(bytes, image::kBlockAreaOffsetOffset, blockArea);
        put64(bytes, image::kBlockAreaLengthOffset, bytes.size() - blockArea);
        put64(bytes, image::kItemCountOffset, items);
        put64(bytes, image::kValueCountOffset, values);
        put64(bytes, image::kBlockCountOffset, blockRefs.size());
    }
    if ((flags & Reseal) != 0) {
        for (const std::size_t ref : blockRefs) {
            const std::uint64_t offset = get64(bytes, ref);
            const std::uint64_t size = get32(bytes, ref - 4);
            if (offset <= bytes.size() && size <= bytes.size() - offset)
                put64(bytes, ref + 8, hashOf(bytes, offset, size));
        }
        if (end <= bytes.size() - image::kChecksumSize)
            put64(bytes, end, hashOf(bytes, begin, end - begin));
        put64(bytes, image::kHeaderChecksumOffset, hashOf(bytes, 0, image::kHeaderChecksumOffset));
    }
    return !blockRefs.empty();
}

OB5_Location memoryLocation(const Bytes& bytes)
{
    OB5_Location location{};
    location.kind = OB5_LOCATION_MEMORY;
    location.size = bytes.size();
    location.pointer = bytes.data();
    return location;
}

// A session with one reference, released with the object.
class Session
{
public:
    Session() : m_session(OB5_newSession()) { OB5_addRefCount(m_session); }
    ~Session() { OB5_remRefCount(m_session); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    OB5_Session get() const { return m_session; }
    OB5_Item root() const { return OB5_getRoot(m_session); }

    std::int32_t open(const OB5_Location& location) { return OB5_open(m_session, &location, nullptr, 0); }

    // The saved image; nothing when the save fails.
    std::optional<Bytes> save() const
    {
        const OB5_Option type = {OB5_OPTION_FILE_TYPE, OB5_fileType(m_session) == 21 ? 1u : 0u, nullptr};
        Bytes out(OB5_saveSize(m_session, nullptr));
        const OB5_Location to = memoryLocation(out);
        if (out.empty() || OB5_save(m_session, &to, &type, 1) != 0)
            return std::nullopt;
        return out;
    }

private:
    OB5_Session m_session;
};

void appendNumber(std::string& out, std::uint64_t value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Every read of one value the interface offers; they must agree with each other.
void walkValue(OB5_Session session, OB5_Item item, std::uint16_t vid, std::string& dump)
{
    const std::uint32_t size = OB5_getValueSize(item, vid);
    Bytes bytes(size);
    const std::uint32_t copied = OB5_getValue(item, vid, bytes.data(), bytes.size());
    appendNumber(dump, vid);
    appendNumber(dump, size);
    if (copied != size) {
        // A streamed value whose block fails its checksum reads as nothing.
        dump += "unreadable";
        return;
    }
    dump.append(bytes.begin(), bytes.end());
    FUZZ_CHECK(OB5_getValueHash(item, vid) == XXH3_64bits(bytes.data(), bytes.size()),
               "the value's hash is not the hash of its bytes");

    const OB5_Value handle = OB5_valueHandle(item, vid);
    FUZZ_CHECK(handle != nullptr, "a listed value has no handle");
    if (size > 0) {
        std::uint8_t last = 0;
        FUZZ_CHECK(OB5_readValue(session, handle, size - 1, &last, 1) == 1 && last == bytes.back(),
                   "a read at an offset gives another byte");
    }
    const std::int32_t type = OB5_vidType(vid);
    if (type == 7 || type == 8) {
        const std::uint32_t length = OB5_getUtf8(item, vid, nullptr, 0);
        std::string utf8(length + 1, '\0');
        FUZZ_CHECK(OB5_getUtf8(item, vid, utf8.data(), utf8.size()) == length && utf8[length] == '\0',
                   "a text's length changes between two reads");
        const std::uint32_t units = OB5_getUtf16(item, vid, nullptr, 0);
        std::wstring wide(units + 1, L'\0');
        FUZZ_CHECK(OB5_getUtf16(item, vid, wide.data(), wide.size()) == units, "a text's length changes");
        // Both readings are one text: a wide unit for each character the UTF-8 one encodes.
        const auto characters = static_cast<std::uint32_t>(std::count_if(
            utf8.begin(), utf8.begin() + length, [](char ch) { return (static_cast<unsigned char>(ch) & 0xC0) != 0x80; }));
        FUZZ_CHECK(characters == units, "the wide and UTF-8 readings of a text differ in length");
        // No byte continues a character: all of them are ASCII, each its own unit.
        if (characters == length) {
            FUZZ_CHECK(std::equal(utf8.begin(), utf8.begin() + length, wide.begin(),
                                  [](char narrow, wchar_t unit) { return unit == static_cast<wchar_t>(narrow); }),
                       "an ASCII text reads otherwise when widened");
        }
        dump += utf8;
    }
}

// The tree in pre-order as plain bytes: type ids, child positions, values and what the
// references resolve to.
std::string walk(OB5_Session session)
{
    std::string dump;
    std::vector<std::pair<OB5_Item, std::uint32_t>> stack = {{OB5_getRoot(session), 0}};
    std::size_t visited = 0;
    std::vector<std::uint16_t> list;
    while (!stack.empty() && visited++ < MaxItemsWalked) {
        const auto [item, depth] = stack.back();
        stack.pop_back();
        std::int32_t index = -2;
        appendNumber(dump, OB5_getTid(item, &index));
        appendNumber(dump, static_cast<std::uint64_t>(index));
        appendNumber(dump, depth);

        list.assign(static_cast<std::size_t>(std::max(0, OB5_getValueList(item, nullptr, 0))), 0);
        OB5_getValueList(item, list.data(), static_cast<std::int32_t>(list.size()));
        for (const std::uint16_t vid : list)
            walkValue(session, item, vid, dump);

        list.assign(static_cast<std::size_t>(std::max(0, OB5_getTypeList(item, nullptr, 0))), 0);
        OB5_getTypeList(item, list.data(), static_cast<std::int32_t>(list.size()));
        // Children go on the stack last first, so they come off in order.
        for (auto tid = list.rbegin(); tid != list.rend(); ++tid) {
            const std::int32_t count = OB5_getItemCount(item, *tid);
            FUZZ_CHECK(count > 0, "a type in the type list has no children");
            for (std::int32_t i = count - 1; i >= 0; --i) {
                const OB5_Item child = OB5_getItem(item, *tid, i);
                FUZZ_CHECK(child != nullptr && OB5_getParent(child) == item, "a child is not where its parent says");
                stack.emplace_back(child, depth + 1);
            }
            if (*tid != TidReference)
                continue;
            for (std::int32_t i = 0; i < count; ++i) {
                std::uint16_t rid = 0;
                if (OB5_getValue(OB5_getItem(item, *tid, i), VidReferenceId, &rid, sizeof rid) != sizeof rid)
                    continue;
                const OB5_Item target = OB5_getReference(item, rid);
                appendNumber(dump, OB5_getReferenceVid(item, rid));
                if (target != nullptr) {
                    std::int32_t targetIndex = -2;
                    appendNumber(dump, OB5_getTid(target, &targetIndex));
                    appendNumber(dump, static_cast<std::uint64_t>(targetIndex));
                }
            }
        }
    }
    return dump;
}

// A private folder for the streamed file, removed when the run ends. In memory where the
// system offers it: a file on disk rewritten for every input waits for the disk.
const std::filesystem::path& scratchFile()
{
    static const std::filesystem::path file = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
        if (::access("/dev/shm", W_OK) == 0)
            base = "/dev/shm";
        std::string pattern = base + "/fuzz-store-XXXXXX";
        FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr, "no temporary folder");
        static const std::filesystem::path folder = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(folder, ignored);
        });
        return folder / "store.ob5";
    }();
    return file;
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd >= 0, "the scratch file cannot be written");
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    ::close(fd);
    FUZZ_CHECK(written == static_cast<ssize_t>(bytes.size()), "the scratch file was not written whole");
}

// Opens the bytes streamed from a file, by its path or through a descriptor that is closed
// again after the open (the engine keeps a duplicate of its own).
std::int32_t openStreamed(Session& session, const Bytes& bytes, bool byDescriptor)
{
    const std::filesystem::path& path = scratchFile();
    writeFile(path, bytes);
    OB5_Location location{};
    if (!byDescriptor) {
        const std::wstring wide = path.wstring();
        location.kind = OB5_LOCATION_FILE | OB5_LOCATION_STREAMED;
        location.pointer = wide.c_str();
        return session.open(location);
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    FUZZ_CHECK(fd >= 0, "the scratch file cannot be read");
    location.kind = OB5_LOCATION_DESCRIPTOR | OB5_LOCATION_STREAMED;
    location.handle = fd;
    const std::int32_t status = session.open(location);
    ::close(fd);
    return status;
}

// What a session holds before each open, so that a refused open can be seen to change nothing.
const Bytes& earlierImage()
{
    static const Bytes bytes = [] {
        Session source;
        OB5_appendItems(source.root(), 109, 1);
        OB5_setUtf8(OB5_getItem(source.root(), 109, 0), 1002, "earlier");
        return *source.save();
    }();
    return bytes;
}

void check(const Bytes& original, std::uint8_t flags)
{
    Bytes bytes = original;
    const bool hasBlocks = prepare(bytes, flags);

    Session full;
    FUZZ_CHECK(full.open(memoryLocation(earlierImage())) == 0, "the earlier image does not open");
    const std::string earlier = walk(full.get());
    const std::int32_t fullStatus = full.open(memoryLocation(bytes));
    if (fullStatus != 0) {
        FUZZ_CHECK(OB5_lastError(full.get()) == fullStatus && *OB5_lastErrorString(full.get()) != '\0',
                   "a refused open has no error");
        FUZZ_CHECK(walk(full.get()) == earlier, "a refused open changed the session");
    }

    Session streamed;
    const std::int32_t streamedStatus = openStreamed(streamed, bytes, (flags & ByDescriptor) != 0);
    if (streamedStatus == 0 && (flags & MoveToRam) != 0)
        OB5_moveToRam(streamed.get());
    const std::string streamedDump = streamedStatus == 0 ? walk(streamed.get()) : std::string();
    if (fullStatus != 0) {
        if (streamedStatus == 0)
            streamed.save(); // it may fail on a damaged block, but must not crash
        return;
    }
    FUZZ_CHECK(streamedStatus == 0, "the streamed open refused what the full open accepted");

    const std::string dump = walk(full.get());
    FUZZ_CHECK(streamedDump == dump, "the streamed session holds another tree");

    const std::optional<Bytes> saved = full.save();
    FUZZ_CHECK(saved.has_value(), "an opened store cannot be saved");
    if (!hasBlocks)
        FUZZ_CHECK(*saved == bytes, "a store without blocks does not save back to its own bytes");
    FUZZ_CHECK(streamed.save() == saved, "the streamed session saves other bytes");

    Session reopened;
    FUZZ_CHECK(reopened.open(memoryLocation(*saved)) == 0, "a saved store does not open");
    FUZZ_CHECK(walk(reopened.get()) == dump, "a saved store reopens as another tree");
    FUZZ_CHECK(reopened.save() == saved, "a saved store saves other bytes a second time");
}

// A tree for the image writer, so that a seed can hold values stored as blocks.
class SeedTree final : public image::TreeSource
{
public:
    struct Item
    {
        std::uint16_t tid;
        std::uint32_t depth;
        std::vector<std::pair<std::uint16_t, Bytes>> values;
    };

    explicit SeedTree(std::vector<Item> items) : m_items(std::move(items)) {}

    void rewind() override { m_next = 0; }
    std::optional<image::SourceItem> nextItem() override
    {
        if (m_next == m_items.size())
            return std::nullopt;
        m_current = &m_items[m_next++];
        return image::SourceItem{m_current->tid, m_current->depth, static_cast<std::uint32_t>(m_current->values.size())};
    }
    image::SourceValue value(std::uint32_t index) override
    {
        const auto& [vid, bytes] = m_current->values[index];
        return {vid, static_cast<std::uint32_t>(bytes.size()), bytes.data(), std::nullopt};
    }
    bool readValue(std::uint32_t, std::uint64_t, std::span<std::uint8_t>) override { return false; }

private:
    std::vector<Item> m_items;
    std::size_t m_next = 0;
    const Item* m_current = nullptr;
};

class VectorSink final : public image::ByteSink
{
public:
    image::Error write(std::span<const std::uint8_t> bytes) override
    {
        out.insert(out.end(), bytes.begin(), bytes.end());
        return {};
    }
    Bytes out;
};

Bytes withFlags(std::uint8_t flags, const Bytes& image)
{
    Bytes out{flags};
    out.insert(out.end(), image.begin(), image.end());
    return out;
}

Bytes richImage(bool type21)
{
    Session s;
    const OB5_Item root = s.root();
    OB5_appendItems(root, 110, 2);
    OB5_appendItems(root, 109, 3);
    const OB5_Item gauge = OB5_getItem(root, 109, 1);
    OB5_setUtf8(gauge, 1002, "speed \xc3\xa4");
    const std::uint8_t flag = 1;
    const std::uint8_t u8 = 200;
    const std::uint16_t u16 = 60000;
    const std::uint32_t u32 = 4000000000u;
    const double real = -2.5;
    const std::uint64_t u64 = 0x0123456789ABCDEFull;
    OB5_setValue(gauge, 1113, &flag, 0);
    OB5_setValue(gauge, 1008, &u8, 0);
    OB5_setValue(gauge, 1013, &u16, 0);
    OB5_setValue(gauge, 1018, &u32, 0);
    OB5_setValue(gauge, 1005, &real, 0);
    OB5_setValue(gauge, 13500, &u64, 0);
    OB5_setUtf16(gauge, 1135, L"long text \U0001F600");
    const std::uint8_t block[40] = {1, 2, 3, 4, 5};
    OB5_Location record{};
    record.kind = OB5_LOCATION_MEMORY;
    record.size = sizeof block;
    record.pointer = block;
    OB5_insertData(OB5_getItem(root, 109, 2), &record, 0);
    OB5_appendItems(gauge, 101, 2);
    OB5_appendItems(OB5_getItem(gauge, 101, 0), 105, 1);
    OB5_createReference(OB5_getItem(root, 110, 0), 1, 1002, gauge);
    Bytes out(OB5_saveSize(s.get(), nullptr));
    const OB5_Location to = memoryLocation(out);
    const OB5_Option type = {OB5_OPTION_FILE_TYPE, type21 ? 1u : 0u, nullptr};
    OB5_save(s.get(), &to, &type, 1);
    return out;
}

// A log setup file as users exchange them: a logger item (162) whose outputs (107) name a
// channel (1002, UTF-16) and carry a one-byte rate (1050); a rate may be missing or odd, a name
// may repeat, and a store may have no logger item at all.
Bytes logSetupImage(bool withLogger)
{
    Session s;
    const OB5_Item root = s.root();
    if (withLogger) {
        OB5_appendItems(root, 162, 1);
        const OB5_Item logger = OB5_getItem(root, 162, 0);
        OB5_appendItems(logger, 107, 4);
        const std::uint8_t rates[] = {3, 255, 200};
        const wchar_t* const names[] = {L"RPM", L"Speed", L"Oil Temp \u00e4", L"RPM"};
        for (int index = 0; index < 4; ++index) {
            const OB5_Item output = OB5_getItem(logger, 107, index);
            OB5_setUtf16(output, 1002, names[index]);
            if (index < 3)
                OB5_setValue(output, 1050, &rates[index], 0);
        }
    } else {
        OB5_appendItems(root, 107, 1);
        OB5_setUtf16(OB5_getItem(root, 107, 0), 1002, L"RPM");
    }
    Bytes out(OB5_saveSize(s.get(), nullptr));
    const OB5_Location to = memoryLocation(out);
    OB5_save(s.get(), &to, nullptr, 0);
    return out;
}

Bytes blockImage()
{
    SeedTree tree({{0, 0, {{1002, fuzz::bytesOf("root")}}},
                   {109, 1, {{1063, Bytes(40, 7)}, {1066, Bytes{40, 0, 0, 0}}}},
                   {101, 2, {{1005, Bytes(8, 1)}}},
                   {109, 1, {{1063, Bytes(24, 9)}}}});
    VectorSink sink;
    image::WriteOptions options;
    options.blockThreshold = 16;
    FUZZ_CHECK(image::writeImage(tree, sink, options).ok(), "the block seed cannot be written");
    return sink.out;
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    Session empty;
    const Bytes rich = richImage(false);
    return {withFlags(0, *empty.save()),
            withFlags(0, rich),
            withFlags(Reseal, rich),
            withFlags(RepairLayout | Reseal | MoveToRam, rich),
            withFlags(ByDescriptor, richImage(true)),
            withFlags(Reseal, blockImage()),
            withFlags(RepairLayout | Reseal | ByDescriptor, blockImage()),
            withFlags(0, logSetupImage(true)),
            withFlags(Reseal, logSetupImage(true)),
            withFlags(0, logSetupImage(false)),
            withFlags(0, bytesOf("OBSIDIA5 store\r\n"))};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    check(Bytes(data + 1, data + size), data[0]);
    return 0;
}
