// Text typed into the address bar, listed as its completions over a sandbox tree. Every text
// gives folders of one folder only (the one it names, or the one before its last component),
// a bare network prefix gives nothing here, and a text and its trimmed form list the same.
#include "fuzz_scratch.h"
#include "fuzz_support.h"

#include "filebrowser_addressbarthread.h"
#include "filebrowser_shellnamespace.h"

#include <algorithm>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using kelm::String;
using namespace kelm::gui::wx;

const fs::path& sandbox()
{
    static const fs::path folder = [] {
        const fs::path root = fuzz::scratchFolder("fuzz-addressbar");
        fs::create_directories(root / "a" / "b" / "one");
        fs::create_directories(root / "a" / "b" / "two");
        kelm::ShellEnvironment& env = kelm::shellEnvironment();
        env.mountTable = [] { return std::string("/dev/sda1 / ext4 rw 0 0\n"); };
        env.homeFolder = [root] { return String::fromUtf8(root.string()); };
        env.userFolder = [root](const char*, const wchar_t*) { return String::fromUtf8(root.string()); };
        return root;
    }();
    return folder;
}

FileAddressBarItems listed(const String& text)
{
    FileAddressBarRequest request;
    request.text = text;
    request.textMode = true;
    FileAddressBarItems items;
    FUZZ_CHECK(FileAddressBarThread::list(request, items), "an uncancelled listing finishes");
    return items;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const bool underSandbox = (input.byte() & 1) != 0;
    std::string bytes = fuzz::Input::asText(input.take(1024));
    if (underSandbox)
        bytes = sandbox().string() + "/" + bytes;
    else
        sandbox();
    const String text = kelm::decodeNameBytes(bytes);
    String trimmed = text;
    trimmed.trimBoth();
    const AddressTextKind kind = classifyAddressText(trimmed);
    FileAddressBarItems items = listed(text);
    if (kind == AddressTextKind::NetworkPrefix)
        FUZZ_CHECK(items.empty(), fuzz::hex(bytes));
    if (kind == AddressTextKind::Path && !items.empty()) {
        const kelm::IdList parent = kelm::idListCloneParent(items.front()->pidl());
        for (const auto& item : items)
            FUZZ_CHECK(kelm::idListCloneParent(item->pidl()) == parent, fuzz::hex(bytes));
    }
    // A text can reach past the sandbox (through "..", or by naming it) to a folder other
    // processes change meanwhile (the system's temporary folder, where the other harnesses make
    // theirs): the two listings are compared only for a folder inside the sandbox.
    // The address bar takes a backslash for a separator as well: the sandbox, "..", then a
    // backslash names the folder above the sandbox.
    std::string asTyped = trimmed.toUtf8();
    std::replace(asTyped.begin(), asTyped.end(), '\\', '/');
    std::error_code unresolved;
    const std::string folder = std::filesystem::weakly_canonical(std::filesystem::path(asTyped), unresolved).string();
    const bool insideSandbox = !unresolved && folder.rfind(sandbox().string(), 0) == 0;
    if (insideSandbox) {
        const std::size_t trimmedCount = listed(trimmed).size();
        if (trimmedCount != items.size())
            FUZZ_CHECK(listed(text).size() == trimmedCount, fuzz::hex(bytes));
    }
    return 0;
}

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        fuzz::selectedSeed(1, "a/b/unfinished"),
        fuzz::selectedSeed(1, "a/b"),
        fuzz::selectedSeed(1, "a/../a/b/"),
        fuzz::selectedSeed(0, "\\\\server"),
        fuzz::selectedSeed(0, "//server/share"),
        fuzz::selectedSeed(0, "   "),
        fuzz::selectedSeed(0, "relative\x01name"),
        fuzz::selectedSeed(1, "\xff\xfe/x"),
    };
}
