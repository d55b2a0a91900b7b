// The setup export on a user's file. With a first byte of 0x5A the rest is the file itself;
// otherwise the input builds a store item by item (pages, gauges, channels, bitmaps with
// image bytes, CAN sources, locked-setup items) that is saved and then exported. The export
// must end (every walk over references and chains), read nothing outside, leave the user's
// file as it was, and answer either a binary that the walker reads to its end or code 2
// with one of its stated texts; an exception may only be one of the stated refusals.
#include "fuzz_scratch.h"
#include "fuzz_support.h"

#include "document/setup_tempfolder.h"
#include "export/setup_binarywalker.h"
#include "export/setup_binarywriter.h"
#include "export/setup_exportpipeline.h"

#include "storage_ids.h"
#include "storage_session.h"

#include "base/kelm_exception.h"
#include "cache/kelm_pngfile.h"

#include <obsidia5/obsidia5.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzz::Bytes;

constexpr std::uint8_t RawFile = 0x5A;
constexpr std::size_t MaxItems = 160;
constexpr std::size_t MaxOperations = 300;

constexpr std::uint16_t Tids[] = {
    TID_SCREEN_PAGES, TID_GAUGE,  TID_GROUP,  TID_OUTPUT,        TID_SCALAR,     TID_MATHS,  TID_ALARM,
    TID_BITMAP,       TID_GRAPHIC_STREAM, TID_CONNECTION, TID_SOURCE, EQUIP_EXTERNAL, TID_A2D, TID_BITMAP_SEL,
    TID_KEYPAD_EVENT, TID_SETUP,  EQUIP_PX76, TID_COLOUR_GRADIENT,
};

constexpr std::uint16_t Vids[] = {
    VID_NAME,   VID_IDNUM,       VID_GAUGE,        VID_ENABLED,        VID_FONT,         VID_ANTI_ALIASED_FONT,
    VID_DATA,   VID_DATA_SIZE,   VID_SMOOTH,       VID_ITEM_IN_USE,    VID_CAN_OUTPUT,   VID_EXT_CAN_OUTPUT,
    VID_PREDEFINED, VID_DISPLAY_TYPE, VID_INVERT,  VID_MONITOR_ALL_USED_CAN, VID_TIMEOUT_MS_32, VID_ENABLE_AA_FONT,
    VID_SHAPE,  VID_ANGLE_DEGREES, VID_FORMAT,     VID_VARSTR,         VID_RAW_MD5,      VID_SHA_DIGEST,
    VID_RZ_MOD_TYPE, VID_AUTO,   VID_RT_X_CENTRE,  VID_RT_START_ANGLE, VID_UNITS,
};

constexpr std::uint16_t Roles[] = {1, 2, 3, 64, 65, 66, 69, 106, 107, 108, 2001};

// Texts that start every failure the export may answer or throw.
constexpr std::string_view Stated[] = {
    "Failed to open setup \"",
    "Failed to export setup to \"",
    "Failed to extract setup data from locked setup",
    "Setup contains CAN messages that are not valid for this display type.",
    "Could not open display root",
    "Invalid embedded font reference '",
    "Value of unexpected size: ",
    "Text too long for the display: ",
    "Too many items for the display: ",
    "File position truncation.",
    // The logger's record table and log setup file.
    "Could not find display node in setup",
    "Could not find screen 0 in setup",
    "Too many logged CAN messages for the logger: ",
    "Failed to save log setup to \"",
    "Failed to create session",
};

bool stated(const std::string& message)
{
    return std::any_of(std::begin(Stated), std::end(Stated),
                       [&](std::string_view text) { return message.starts_with(text); });
}

void build(fuzz::Input& input, std::vector<OB5_Item>& items)
{
    const OB5_Item root = items.front();
    for (std::size_t op = 0; op < MaxOperations && !input.empty(); ++op) {
        const OB5_Item item = items[input.below(items.size())];
        switch (input.below(5)) {
        case 0:
        case 1: {
            if (items.size() >= MaxItems)
                break;
            const std::uint16_t tid = Tids[input.below(std::size(Tids))];
            if (OB5_appendItems(item, tid, 1) == OB5_OK)
                items.push_back(OB5_getItem(item, tid, OB5_getItemCount(item, tid) - 1));
            break;
        }
        case 2: {
            const std::uint16_t vid = Vids[input.below(std::size(Vids))];
            std::size_t size = input.below(12);
            if (input.below(8) == 0)
                size = input.below(4096);
            const auto taken = input.take(size);
            Bytes bytes(taken.begin(), taken.end());
            OB5_setValue(item, vid, bytes.data(), bytes.size());
            break;
        }
        case 3: {
            const OB5_Item target = items[input.below(items.size())];
            OB5_createReference(item, Roles[input.below(std::size(Roles))], input.flag() ? VID_NAME : VID_IDNUM,
                                target);
            break;
        }
        default:
            if (item != root && input.below(4) == 0)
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

void writeFile(const std::filesystem::path& path, std::span<const std::uint8_t> bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

#define CHECK(condition, detail)                                  \
    do {                                                          \
        if (!(condition))                                         \
            fuzz::fail(__FILE__, __LINE__, #condition, (detail)); \
    } while (false)

const std::filesystem::path& setupFile()
{
    static const std::filesystem::path path = fuzz::scratchFolder("fuzz-export") / "setup.ksm";
    return path;
}

template <class T>
void put(OB5_Item item, std::uint16_t vid, T value)
{
    OB5_setValue(item, vid, &value, sizeof value);
}

// A setup as the tests make them: a page with a text gauge, a channel, a small bitmap; the
// unlocked one also a rotated round tacho, a rotated needle over the bitmap and a value
// gauge showing its channel's name.
Bytes savedSeed(bool locked)
{
    Obsidia5::Session session;
    const OB5_Item root = OB5_getRoot(session.handle());
    OB5_appendItems(root, locked ? TID_SETUP : EQUIP_PX76, 1);
    const OB5_Item setup = OB5_getItem(root, locked ? TID_SETUP : EQUIP_PX76, 0);
    OB5_appendItems(setup, TID_SCREEN_PAGES, 1);
    const OB5_Item page = OB5_getItem(setup, TID_SCREEN_PAGES, 0);
    const std::uint16_t one = 1;
    OB5_setValue(page, VID_IDNUM, &one, sizeof one);
    OB5_appendItems(page, TID_GAUGE, 1);
    const std::uint16_t text = 7;
    OB5_setValue(OB5_getItem(page, TID_GAUGE, 0), VID_GAUGE, &text, sizeof text);
    OB5_appendItems(setup, TID_BITMAP, 1);
    const OB5_Item bitmap = OB5_getItem(setup, TID_BITMAP, 0);
    const Bytes bmp = {'B', 'M', 0, 0, 0, 0, 0, 0};
    const std::uint32_t size = static_cast<std::uint32_t>(bmp.size());
    OB5_setValue(bitmap, VID_DATA, bmp.data(), bmp.size());
    OB5_setValue(bitmap, VID_DATA_SIZE, &size, sizeof size);
    if (!locked) {
        // Its eight bytes read as 2 x 2 raw pixels, so the needle has a picture to turn.
        OB5_setUtf8(bitmap, VID_FILE_NAME, "needle.bmp");
        put<std::uint16_t>(bitmap, VID_SIZEX, 2);
        put<std::uint16_t>(bitmap, VID_SIZEY, 2);
        OB5_appendItems(page, TID_GAUGE, 3);
        const OB5_Item tacho = OB5_getItem(page, TID_GAUGE, 1);
        put<std::uint16_t>(tacho, VID_GAUGE, 11);
        put<std::uint16_t>(tacho, VID_SIZEX, 40);
        put<std::uint16_t>(tacho, VID_SIZEY, 40);
        put<double>(tacho, VID_ANGLE_DEGREES, 30.0);
        const OB5_Item needle = OB5_getItem(page, TID_GAUGE, 2);
        put<std::uint16_t>(needle, VID_GAUGE, 28);
        put<double>(needle, VID_ANGLE_DEGREES, -45.0);
        OB5_createReference(needle, 69, VID_FILE_NAME, bitmap);
        OB5_appendItems(setup, TID_OUTPUT, 2);
        const OB5_Item passed = OB5_getItem(setup, TID_OUTPUT, 0);
        const OB5_Item shown = OB5_getItem(setup, TID_OUTPUT, 1);
        OB5_setUtf8(passed, VID_NAME, "Passed");
        OB5_setUtf8(shown, VID_NAME, "Shown");
        put<std::uint8_t>(passed, VID_RZ_MOD_TYPE, 2);
        OB5_createReference(passed, 1, VID_NAME, shown);
        const OB5_Item value = OB5_getItem(page, TID_GAUGE, 3);
        put<std::uint16_t>(value, VID_GAUGE, 6);
        OB5_setUtf8(value, VID_FORMAT, "@name");
        OB5_createReference(value, 66, VID_NAME, passed);
    }
    const std::filesystem::path path = fuzz::scratchFolder("fuzz-export") / "seed.ksm";
    session.saveToFile(path.wstring());
    Bytes out{RawFile};
    const Bytes saved = readFile(path);
    std::filesystem::remove(path);
    out.insert(out.end(), saved.begin(), saved.end());
    return out;
}

} // namespace

std::vector<Bytes> fuzz::seeds()
{
    // Each operation: the item's index (0 the root, 1 the setup item, then the items in the
    // order they were added), the operation, and its arguments.
    const Bytes simple = {
        1, 0, 0,                  // setup: a page (2)
        2, 0, 1,                  // page: a gauge (3)
        2, 2, 1, 2, 1, 0,         // page: VID_IDNUM 1
        3, 2, 2, 2, 7, 0,         // gauge: VID_GAUGE 7
        1, 0, 3,                  // setup: an output (4)
        1, 0, 5,                  // setup: a maths sensor (5)
        4, 3, 5, 4,               // output -> sensor, role 65
        5, 3, 4, 0,               // sensor -> output, role 1: a cycle
        3, 3, 4, 5,               // gauge -> output, role 66
    };
    return {simple, savedSeed(false), savedSeed(true), Bytes{RawFile}, Bytes(48, 0)};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool handlers = (kelm::EnsureImageHandlers(), true);
    (void)handlers;
    const std::filesystem::path& path = setupFile();
    if (size > 0 && data[0] == RawFile) {
        writeFile(path, std::span(data + 1, size - 1));
    } else {
        fuzz::Input input(data, size);
        Obsidia5::Session session;
        const OB5_Item root = OB5_getRoot(session.handle());
        std::vector<OB5_Item> items = {root};
        if (OB5_appendItems(root, EQUIP_PX76, 1) == OB5_OK)
            items.push_back(OB5_getItem(root, EQUIP_PX76, 0));
        build(input, items);
        if (session.saveToFile(path.wstring()) != 0)
            return 0;
    }
    const Bytes before = readFile(path);

    Display::ExportSetupParams params;
    params.path = kelm::String(path.wstring());
    params.reencodeGraphics = size % 2 == 0;
    params.withLogging = size % 3 == 0;
    params.targetFirmwareVersion = "02x00";
    kelm::String binaryPath;
    try {
        const auto [error, info] = Display::exportSetup(params);
        if (error.succeeded()) {
            binaryPath = info.binaryPath;
            const std::filesystem::path binary(info.binaryPath.toStdWString());
            const Bytes image = readFile(binary);
            std::filesystem::remove(binary);
            if (!info.loggerSetupPath.empty())
                std::filesystem::remove(info.loggerSetupPath.toStdWString());
            CHECK(info.binarySize == image.size(), "binary size");
            // A locked setup's stored bytes are the locked reader's business, not this walk's.
            SetupBinaryWalker walker(image);
            CHECK(walker.walk(), std::string(walker.error()) + " at " + std::to_string(walker.errorOffset()));
        } else {
            CHECK(error.code == Display::Error::Failed, std::to_string(error.code));
            CHECK(stated(error.message.toUtf8()), error.message.toUtf8());
            CHECK(info.binaryPath.empty() || !std::filesystem::exists(info.binaryPath.toStdWString()),
                  "a failed export left its binary");
        }
    } catch (const kelm::Exception& error) {
        CHECK(stated(error.message().toUtf8()), error.message().toUtf8());
    } catch (const std::domain_error& error) {
        CHECK(stated(error.what()), error.what());
    }
    CHECK(readFile(path) == before, "the export changed the user's file");
    return 0;
}
