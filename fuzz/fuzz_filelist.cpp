// The file list's readers of typed text. The first byte chooses the route, the rest is the text.
// - 0: a filter choice text. Its pairs joined again give the text back (with the '|' an odd
//   last description lacks), and the default extension of any part holds no '*' or ';'.
// - 1: a name typed for a rename, of a file in a sandbox folder. A refused name renames
//   nothing; an accepted one moves the file within the folder, and renaming it back restores it.
// - 2: a name read from disk, as the listing reads a folder: the bytes up to the first 0 are a
//   file's name, the rest a filter. The folder lists that one file under its decoded name, its
//   parsing name is the file's path, "*" matches it and the filter's answer is that of its
//   patterns one by one.
#include "fuzz_scratch.h"
#include "fuzz_support.h"

#include "filebrowser_filelistmodel.h"
#include "filebrowser_filterspec.h"
#include "filebrowser_idlist.h"
#include "filebrowser_shellnamespace.h"
#include "filebrowser_shellnode.h"
#include "system/kelm_wildcardlist.h"

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;
using kelm::String;

const fs::path& sandbox()
{
    static const fs::path folder = [] {
        const fs::path root = fuzz::scratchFolder("fuzz-filelist");
        fs::create_directories(root / "list");
        std::ofstream(root / "list" / "f") << "x";
        kelm::ShellEnvironment& env = kelm::shellEnvironment();
        env.mountTable = [] { return std::string("/dev/sda1 / ext4 rw 0 0\n"); };
        env.homeFolder = [root] { return String::fromUtf8(root.string()); };
        env.userFolder = [root](const char*, const wchar_t*) { return String::fromUtf8(root.string()); };
        return root;
    }();
    return folder;
}

std::size_t entries(const fs::path& folder)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder))
        ++count;
    return count;
}

void filterRoute(const std::string& bytes)
{
    const String text = kelm::decodeNameBytes(bytes);
    kelm::gui::wx::FilterSpec spec;
    kelm::gui::wx::parseFilterSpec(text, spec);
    FUZZ_CHECK(!spec.empty(), fuzz::hex(bytes));
    String joined;
    for (std::size_t i = 0; i < spec.size(); ++i) {
        if (i > 0)
            joined += L"|";
        joined += spec[i].first + L"|" + spec[i].second;
    }
    FUZZ_CHECK(joined == text || joined == text + L"|", fuzz::hex(bytes));
    for (const auto& [description, patterns] : spec) {
        const String extension = kelm::gui::wx::defaultExtensionOf(patterns);
        FUZZ_CHECK(extension.find(L'*') == String::npos && extension.find(L';') == String::npos, fuzz::hex(bytes));
        if (!extension.empty())
            FUZZ_CHECK(kelm::gui::wx::defaultExtensionOf(L"*." + extension) == extension, fuzz::hex(bytes));
    }
}

void renameRoute(const std::string& bytes)
{
    const fs::path list = sandbox() / "list";
    const String name = kelm::decodeNameBytes(bytes);
    const kelm::IdList file = kelm::idListForPathBytes((list / "f").string());
    FUZZ_CHECK(file.has_value(), "sandbox file");
    const bool renamed = kelm::gui::wx::renameShellItem(file, name);
    FUZZ_CHECK(entries(list) == 1, fuzz::hex(bytes));
    if (!renamed) {
        FUZZ_CHECK(fs::exists(list / "f"), fuzz::hex(bytes));
        return;
    }
    FUZZ_CHECK(kelm::gui::wx::isValidRenameText(name), fuzz::hex(bytes));
    const fs::path moved = list / name.toUtf8();
    FUZZ_CHECK(fs::exists(fs::symlink_status(moved)), fuzz::hex(bytes));
    if (moved.filename() == "f")
        return;
    const kelm::IdList back = kelm::idListForPathBytes(moved.string());
    FUZZ_CHECK(back && kelm::gui::wx::renameShellItem(back, L"f"), fuzz::hex(bytes));
    FUZZ_CHECK(fs::exists(list / "f") && entries(list) == 1, fuzz::hex(bytes));
}

void listedNameRoute(const std::string& bytes)
{
    const std::size_t end = bytes.find('\0');
    const std::string name = bytes.substr(0, std::min<std::size_t>(end, 255));
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
        return;   // no file can have it
    const fs::path folder = sandbox() / "names";
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::ofstream(folder / name) << "x";
    const kelm::IdList list = kelm::idListForPathBytes(folder.string());
    FUZZ_CHECK(list.has_value(), "sandbox folder");
    const std::vector<kelm::IdList> children = kelm::listShellFolder(list);
    // Names starting with "." are hidden entries, left out of listings.
    if (name[0] == '.') {
        FUZZ_CHECK(children.empty(), fuzz::hex(bytes));
        return;
    }
    FUZZ_CHECK(children.size() == 1, fuzz::hex(bytes));
    const kelm::IdList relative = kelm::idListLast(children[0]);
    String shown;
    String parsing;
    FUZZ_CHECK(kelm::getItemDisplayName(list, relative, kelm::ShellNameForm::InFolder, shown), fuzz::hex(bytes));
    FUZZ_CHECK(kelm::getItemDisplayName(list, relative, kelm::ShellNameForm::ForParsing, parsing), fuzz::hex(bytes));
    FUZZ_CHECK(shown == kelm::decodeNameBytes(name), fuzz::hex(bytes));
    FUZZ_CHECK(parsing == kelm::decodeNameBytes((folder / name).string()), fuzz::hex(bytes));
    FUZZ_CHECK(kelm::WildcardList(L"*").matchesAny(parsing), fuzz::hex(bytes));
    if (end == std::string::npos)
        return;
    const String filter = kelm::decodeNameBytes(bytes.substr(end + 1));
    bool any = false;
    std::size_t start = 0;
    while (start <= filter.size()) {
        const std::size_t cut = std::min(filter.find(L';', start), filter.size());
        const String pattern = filter.substr(start, cut - start);
        if (!pattern.empty())
            any = any || kelm::WildcardMatch(pattern, parsing);
        start = cut + 1;
    }
    FUZZ_CHECK(kelm::WildcardList(filter).matchesAny(parsing) == any, fuzz::hex(bytes));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const int route = input.byte() % 3;
    const std::string text = fuzz::Input::asText(input.take(route == 1 ? 255 : 4096));
    if (route == 1)
        renameRoute(text);
    else if (route == 2)
        listedNameRoute(text);
    else
        filterRoute(text);
    return 0;
}

std::vector<fuzz::Bytes> fuzz::seeds()
{
    using namespace std::string_literals;
    return {
        fuzz::selectedSeed(0, "Setups|*.ksm|All files|*.*"),
        fuzz::selectedSeed(0, "Odd|*.a;*.b|Last"),
        fuzz::selectedSeed(0, "||*.tar.gz;*.|"),
        fuzz::selectedSeed(1, "renamed.txt"),
        fuzz::selectedSeed(1, ".."),
        fuzz::selectedSeed(1, "a/b"),
        fuzz::selectedSeed(1, "\xff\xfe"),
        fuzz::selectedSeed(2, "Report \xe9t\xe9.ksm\0*.KSM;*.txt"s),
        fuzz::selectedSeed(2, "a*b?\0a\\*;;?"s),
        fuzz::selectedSeed(2, ".hidden"),
    };
}
