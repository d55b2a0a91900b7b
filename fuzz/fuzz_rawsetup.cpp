// A raw setup file as the user gives it to the upload: any bytes, written as the file, then the
// raw preparation alone. The answer is exactly one of: "no setup to send" (an empty file, or a
// store without an attached display item with a value), the file itself when it is no store,
// or a temporary binary holding the value of the store's first display item, read back here
// through the storage engine on its own.
#include "fuzz_support.h"

#include "tasks/display_rawsetup.h"

#include "document/setup_tempfolder.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_string.h"

#include <obsidia5/obsidia5.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include <unistd.h>

namespace {

const std::filesystem::path& scratchFolder()
{
    static const std::filesystem::path folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
        if (::access("/dev/shm", W_OK) == 0)
            base = "/dev/shm";
        std::string pattern = base + "/fuzz-rawsetup-XXXXXX";
        FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr, "no temporary folder");
        static const std::filesystem::path made = pattern;
        // The designer's temporary folder, where the extracted binaries go, inside it too.
        setConfiguredTempBaseFolderSetting(kelm::String::fromUtf8(made.string()));
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(made, ignored);
        });
        return made;
    }();
    return folder;
}

fuzz::Bytes readBack(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return fuzz::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// What the store holds for the upload: nothing when the bytes are no store; an empty value
// when the store has no attached display item with one.
std::optional<fuzz::Bytes> storedBinary(const std::filesystem::path& path)
{
    const OB5_Session session = OB5_newSession();
    OB5_addRefCount(session);
    const std::wstring file = path.wstring();
    OB5_Location location{};
    location.kind = OB5_LOCATION_FILE;
    location.pointer = file.c_str();
    std::optional<fuzz::Bytes> result;
    if (OB5_open(session, &location, nullptr, 0) == OB5_OK) {
        result.emplace();
        const OB5_Item item = OB5_getItem(OB5_getRoot(session), EQUIP_PX76, 0);
        if (item != nullptr && OB5_isItemDetached(item) == 0) {
            result->resize(OB5_getValueSize(item, VID_DATA));
            if (!result->empty())
                OB5_getValue(item, VID_DATA, result->data(), result->size());
        }
    }
    OB5_remRefCount(session);
    return result;
}

fuzz::Bytes storeWith(const std::vector<std::pair<std::uint16_t, fuzz::Bytes>>& items)
{
    const OB5_Session session = OB5_newSession();
    OB5_addRefCount(session);
    const OB5_Item root = OB5_getRoot(session);
    for (const auto& [tid, value] : items) {
        OB5_appendItems(root, tid, 1);
        const OB5_Item item = OB5_getItem(root, tid, OB5_getItemCount(root, tid) - 1);
        OB5_setValue(item, VID_DATA, value.data(), value.size());
    }
    const std::filesystem::path path = scratchFolder() / "seed.ksm";
    const std::wstring file = path.wstring();
    OB5_Location location{};
    location.kind = OB5_LOCATION_FILE;
    location.pointer = file.c_str();
    OB5_save(session, &location, nullptr, 0);
    OB5_remRefCount(session);
    return readBack(path);
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        fuzz::bytesOf("a setup binary as the export writes it"),
        storeWith({{EQUIP_PX76, fuzz::bytesOf("the locked binary")}}),
        storeWith({{105, fuzz::bytesOf("no display item")}}),
        storeWith({{EQUIP_PX76, {}}, {EQUIP_PX76, fuzz::bytesOf("second")}}),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::filesystem::path path = scratchFolder() / "raw.bin";
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const fuzz::Bytes input(data, data + size);
    const kelm::String pathText = kelm::String::fromUtf8(path.string());

    Display::RawSetup raw;
    try {
        raw = Display::prepareRawSetup(pathText);
    } catch (const kelm::Exception& e) {
        FUZZ_CHECK(false, "the preparation threw: " + e.message().toUtf8());
    }

    const std::optional<fuzz::Bytes> stored = input.empty() ? std::optional<fuzz::Bytes>(fuzz::Bytes{}) : storedBinary(path);
    switch (raw.kind) {
    case Display::RawSetup::Kind::Invalid:
        FUZZ_CHECK(stored && stored->empty(), "a file with something to send was refused: " + fuzz::hex(input));
        break;
    case Display::RawSetup::Kind::PlainBinary:
        FUZZ_CHECK(!stored, "a store was taken as a binary: " + fuzz::hex(input));
        FUZZ_CHECK(raw.binaryFile == pathText, "a plain binary is sent from another file");
        FUZZ_CHECK(readBack(path) == input, "the plain binary changed");
        break;
    case Display::RawSetup::Kind::Extracted: {
        FUZZ_CHECK(stored && !stored->empty(), "a binary was extracted from no display item: " + fuzz::hex(input));
        const std::filesystem::path extracted = raw.binaryFile.toUtf8();
        FUZZ_CHECK(extracted != path, "the extracted binary overwrote the user's file");
        FUZZ_CHECK(readBack(extracted) == *stored, "the extracted binary is not the stored value");
        std::error_code ignored;
        std::filesystem::remove(extracted, ignored);
        break;
    }
    }
    return 0;
}
