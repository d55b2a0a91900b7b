// The file browser's namespace readers. The first byte chooses the route, the rest is the input.
// - 0: arbitrary bytes as an item list. The walk never reads past the end; a list it accepts
//   has a size within the bytes, a clone of that size, and its records rebuild the same list.
// - 1: typed text parsed as a path (a sandbox folder of a few entries in the file system).
//   Whatever parses resolves, and parsing its own path again gives the same list.
// - 2: the bytes as a favourite link file. Loading never throws; a link that loads has a
//   target with a file-system path.
#include "fuzz_scratch.h"
#include "fuzz_support.h"

#include "filebrowser_favourites.h"
#include "filebrowser_shellnamespace.h"

#include <filesystem>
#include <fstream>

namespace {

const std::filesystem::path& sandbox()
{
    static const std::filesystem::path folder = [] {
        const std::filesystem::path root = fuzz::scratchFolder("fuzz-shell");
        std::filesystem::create_directories(root / "a" / "b");
        std::ofstream(root / "a" / "file.txt") << "x";
        std::error_code ec;
        std::filesystem::create_symlink(root / "a", root / "link", ec);
        std::filesystem::create_symlink(root / "loop", root / "loop", ec);
        kelm::ShellEnvironment& env = kelm::shellEnvironment();
        env.mountTable = [] { return std::string("/dev/sda1 / ext4 rw 0 0\n"); };
        env.homeFolder = [root] { return kelm::String::fromUtf8(root.string()); };
        env.userFolder = [root](const char*, const wchar_t*) { return kelm::String::fromUtf8((root / "a").string()); };
        return root;
    }();
    return folder;
}

void listRoute(std::span<const std::uint8_t> bytes)
{
    const std::size_t size = kelm::idListSize(bytes);
    const std::size_t count = kelm::idListCount(bytes);
    FUZZ_CHECK(size <= bytes.size(), fuzz::hex(bytes));
    for (std::size_t offset = 0; auto next = kelm::idListNext(bytes, offset);)
        offset = *next;
    if (size == 0)
        return;
    const kelm::IdList list = kelm::IdListBytes(bytes.begin(), bytes.end());
    const kelm::IdList clone = kelm::idListClone(list);
    FUZZ_CHECK(clone && clone->size() == size, fuzz::hex(bytes));
    const auto records = kelm::idListRecords(list);
    FUZZ_CHECK(records && records->size() == count, fuzz::hex(bytes));
    FUZZ_CHECK(kelm::idListFromRecords(*records) == clone, fuzz::hex(bytes));
    FUZZ_CHECK(kelm::idListCount(kelm::idListCloneParent(list)) == (count == 0 ? 0 : count - 1), fuzz::hex(bytes));
    FUZZ_CHECK(kelm::idListSize(kelm::idListCombine(list, list)) == 2 * size - 2, fuzz::hex(bytes));
    (void)kelm::resolveIdList(list);
}

void parseRoute(std::span<const std::uint8_t> bytes)
{
    const std::string text(bytes.begin(), bytes.end());
    const kelm::String typed = kelm::String::fromUtf8(text);
    for (const kelm::String& candidate : {typed, kelm::String::fromUtf8(sandbox().string()) + L"/" + typed}) {
        const kelm::IdList list = kelm::idListForPath(candidate);
        if (!list)
            continue;
        const auto item = kelm::resolveIdList(list);
        FUZZ_CHECK(item && !item->path.empty(), text);
        FUZZ_CHECK(kelm::idListForPath(kelm::String::fromUtf8(item->path)) == list, text);
    }
}

void linkRoute(std::span<const std::uint8_t> bytes)
{
    const std::filesystem::path file = sandbox() / "fuzz.desktop";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    kelm::ShellLink link;
    if (link.load(kelm::String::fromUtf8(file.string())))
        FUZZ_CHECK(!link.target().getFileSystemPath().empty(), fuzz::hex(bytes));
    (void)kelm::resolveShortcutPath(kelm::String::fromUtf8(file.string()));
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        // Three records and the terminator.
        {0, 4, 0, 3, 'a', 5, 0, 2, '/', 'b', 4, 0, 1, 'x', 0, 0},
        // A record claiming 40 bytes in a short list.
        {0, 40, 0, 3, 'a', 0, 0},
        fuzz::selectedSeed(1, "a/b"),
        fuzz::selectedSeed(1, "  file:///tmp\\a "),
        fuzz::selectedSeed(1, "link/../loop/x"),
        fuzz::selectedSeed(2, "[Desktop Entry]\nType=Link\nName=Folder\nURL=file:///tmp\n"),
        fuzz::selectedSeed(2, "[Desktop Entry]\nType=Link\nName[de]=Ordner\nURL=relative\n"),
        fuzz::selectedSeed(2, "[Desktop Entry]\nType=Application\nExec=x\n"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    switch (input.byte() % 3) {
    case 0: listRoute(input.rest()); break;
    case 1: parseRoute(input.rest()); break;
    default: linkRoute(input.rest()); break;
    }
    return 0;
}
