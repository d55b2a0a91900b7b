// The display setup binary. With a first byte of 0xA5 the rest is an image the walker reads
// (each refusal one of its stated texts). Otherwise the input builds a store item by item,
// which the binary writer writes and the walker reads back. The writer may refuse a store only with its stated
// texts and then leaves no file; it answers false only with no file; every image it finishes
// must walk to its end, the header counts matching the sections.
//
// The input is a list of operations: add a child of a TID (mostly the setup's own kinds), set
// a value (mostly the ids the writer treats specially, any size), make a reference between
// two items, delete an item.
#include "fuzz_support.h"

#include "export/setup_binarywalker.h"
#include "export/setup_binarywriter.h"

#include "storage_ids.h"
#include "storage_session.h"

#include <obsidia5/obsidia5.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzz::Bytes;

// A first byte that makes the rest an image for the walker alone.
constexpr std::uint8_t RawImage = 0xA5;
constexpr std::size_t MaxItems = 200;
constexpr std::size_t MaxOperations = 400;

constexpr std::uint16_t Tids[] = {
    TID_SCREEN_PAGES, TID_GAUGE,   TID_GROUP,  TID_KEYPAD_EVENT, TID_OUTPUT,     TID_SCALAR,      TID_FUNCTION,
    TID_FT_IOPAIR,    TID_BIT_STRING, TID_ERROR_STRING, TID_COMSTR, TID_MATHS,   TID_ALARM,       TID_BITMAP,
    TID_CONNECTION,   TID_BACKUP,  TID_SOURCE, TID_FLAGS,        TID_FONT_TABLE, EQUIP_EXTERNAL,  TID_REFERENCE,
    185,              186,         195,        203,              214,            242,
};

constexpr std::uint16_t Vids[] = {
    VID_NAME,        VID_IDNUM,       VID_GAUGE,        VID_REL_RATE,     VID_FONT_ADDR,    VID_TEXT_RGB,
    VID_BK_RGB,      VID_PRIORITY,    VID_CONNECTION,   VID_MONITOR_ANY_CAN, VID_MONITOR_ALL_USED_CAN,
    VID_CAN_OUTPUT,  VID_EXT_CAN_OUTPUT, VID_COMCODE,   VID_STATUS_FLAGS, VID_FTI_WORD,     VID_FTI_DOUBLE,
    VID_FTO_DOUBLE,  VID_VARSTR,      VID_FORMAT,       VID_BITMASK,      VID_LONG_BITMASK, VID_DOUBLE,
    VID_COLOUR_GRADIENT, VID_FILE_NAME, VID_DATA,       VID_DATA_SIZE,    VID_LONG_VARSTR,  VID_RID,
    VID_REF,         VID_COUNT,       1151,             2006,             4000,             4002,
    1500,            14000,           6000,             8001,             12000,
};

constexpr std::uint16_t Roles[] = {1, 2, 3, 65, 66, 70};

constexpr std::string_view Refusals[] = {
    "Value of unexpected size: ",
    "Text too long for the display: ",
    "Too many items for the display: ",
};

void build(fuzz::Input& input, OB5_Item root, std::vector<OB5_Item>& items)
{
    for (std::size_t op = 0; op < MaxOperations && !input.empty(); ++op) {
        OB5_Item item = items[input.below(items.size())];
        switch (input.below(5)) {
        case 0:
        case 1: {
            if (items.size() >= MaxItems)
                break;
            const std::uint16_t tid = input.flag() ? input.value<std::uint16_t>() : Tids[input.below(std::size(Tids))];
            if (tid != 0 && OB5_appendItems(item, tid, 1) == OB5_OK)
                items.push_back(OB5_getItem(item, tid, OB5_getItemCount(item, tid) - 1));
            break;
        }
        case 2: {
            const std::uint16_t vid = input.flag() ? input.value<std::uint16_t>() : Vids[input.below(std::size(Vids))];
            std::size_t size = input.below(24);
            if (input.below(16) == 0)
                size = input.value<std::uint16_t>() + input.below(2) * 0x10000;
            Bytes bytes(size);
            const auto taken = input.take(size);
            std::copy(taken.begin(), taken.end(), bytes.begin());
            OB5_setValue(item, vid, bytes.data(), bytes.size());
            break;
        }
        case 3: {
            const OB5_Item target = items[input.below(items.size())];
            const std::uint16_t role = input.flag() ? input.value<std::uint16_t>() : Roles[input.below(std::size(Roles))];
            OB5_createReference(item, role, input.flag() ? VID_NAME : VID_IDNUM, target);
            break;
        }
        default:
            if (item != root)
                OB5_deleteItem(item);
            break;
        }
    }
}

Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

#define CHECK(condition, detail)                                          \
    do {                                                                  \
        if (!(condition))                                                 \
            fuzz::fail(__FILE__, __LINE__, #condition, (detail));         \
    } while (false)

} // namespace

std::vector<Bytes> fuzz::seeds()
{
    // Each operation: the item's index (0 the root, 1 the display root, then the items in
    // the order they were added), the operation, and its arguments.
    const Bytes simple = {
        1, 0, 0, 0,                // display root: add a page (item 2)
        2, 0, 0, 1,                // page: add a gauge (3)
        1, 0, 0, 4,                // display root: add an output (4)
        1, 0, 0, 5,                // display root: add a scalar (5)
        4, 2, 0, 0, 2, 1, 'O', 0,  // output: VID_NAME "O"
        5, 2, 0, 0, 2, 1, 'S', 0,  // scalar: VID_NAME "S"
        3, 3, 4, 0, 0, 1,          // gauge -> output, role 1, keyed by name
        4, 3, 5, 0, 3, 1,          // output -> scalar, role 65
    };
    Bytes everything = simple;
    const Bytes more = {
        1, 0, 0, 14,                            // a connection (6)
        1, 0, 0, 18,                            // a font table (7)
        7, 2, 0, 25, 4, 1, 1, 2, 3, 4,          // its VID_DATA
        3, 2, 0, 4, 4, 1, 0, 0, 0, 0,           // gauge: VID_FONT_ADDR 0
        3, 2, 0, 6, 4, 1, 0x99, 0x66, 0x33, 0,  // gauge: VID_BK_RGB
        1, 0, 0, 15,                            // a backup (8)
        2, 0, 0, 3,                             // page: a keypad event (9)
        9, 3, 4, 0, 3, 1,                       // event -> output, role 65 (no row: 66 wanted)
        4, 2, 0, 11, 2, 1, 0x23, 0x01,          // output: VID_CAN_OUTPUT
    };
    everything.insert(everything.end(), more.begin(), more.end());
    // A minimal image: magic, main length, header, the default connection, an empty page.
    Bytes raw = {RawImage, 'P', 'X', '1', '1', ' ', 'v', '3', '.', '0', '0', ' ', 'f', 'i', 'l', 'e', 0x1A, 37, 0, 0, 0,
                 0x8F, 0, 1, 0, 0x69, 0, 1, 0, 0x6B, 0, 0, 0, 0, 0,
                 5, 0, 0, 0, 0x43, 0x04, 3, 0, 0,
                 10, 0, 0, 0, 0x6D, 0, 0, 0, 0x98, 0, 0, 0, 0, 0};
    return {simple, everything, raw, Bytes(64, 0), Bytes(64, 0xFF)};
}

constexpr std::string_view WalkerRefusals[] = {
    SetupBinaryWalker::NotASetupBinary, SetupBinaryWalker::MainLengthOutside, SetupBinaryWalker::BadHeaderRecord,
    SetupBinaryWalker::SectionOutside,  SetupBinaryWalker::RecordOutside,     SetupBinaryWalker::UnusedIdentifier,
    SetupBinaryWalker::DataWithoutSize, SetupBinaryWalker::EndOfDataInSection, SetupBinaryWalker::UnreadableText,
    SetupBinaryWalker::SectionNotConsumed, SetupBinaryWalker::MainNotConsumed,
};

void walkRaw(std::span<const std::uint8_t> image)
{
    SetupBinaryWalker walker(image);
    if (walker.walk()) {
        CHECK(walker.mainEnd() <= image.size(), "main length");
        return;
    }
    const bool stated = std::find(std::begin(WalkerRefusals), std::end(WalkerRefusals), walker.error()) !=
                        std::end(WalkerRefusals);
    CHECK(stated, std::string(walker.error()));
    CHECK(walker.errorOffset() <= image.size(), "refusal offset");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 0 && data[0] == RawImage) {
        walkRaw(std::span(data + 1, size - 1));
        return 0;
    }
    static const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("fuzz-setupbinary-" + std::to_string(::getpid()) + ".bin");
    fuzz::Input input(data, size);
    Obsidia5::Session session;
    const OB5_Item root = OB5_getRoot(session.handle());
    std::vector<OB5_Item> items = {root};
    if (OB5_appendItems(root, EQUIP_PX76, 1) == OB5_OK)
        items.push_back(OB5_getItem(root, EQUIP_PX76, 0));
    build(input, root, items);

    std::filesystem::remove(path);
    bool written = false;
    try {
        written = writeSetupBinary(kelm::String(path.wstring()), session);
    } catch (const SetupBinaryError& error) {
        const std::string message = error.message().toUtf8();
        bool stated = false;
        for (const std::string_view refusal : Refusals)
            stated = stated || message.starts_with(refusal);
        CHECK(stated, message);
        CHECK(!std::filesystem::exists(path), "a refused store left a file");
        return 0;
    }
    if (!written) {
        CHECK(!std::filesystem::exists(path), "false with a file");
        return 0;
    }
    const Bytes image = readFile(path);
    std::filesystem::remove(path);
    SetupBinaryWalker walker(image);
    CHECK(walker.walk(), std::string(walker.error()) + " at " + std::to_string(walker.errorOffset()));
    CHECK(walker.mainEnd() <= image.size(), "main length");
    return 0;
}
