// The file name a display reports for the setup it keeps, made into the save dialog's
// suggestion. Whatever the name: the suggestion is the name itself only when it is an
// absolute path of this system without ".." steps whose folder exists here; otherwise it lies
// directly in the last setup folder, under a last component that is neither empty, "." nor
// "..", and holds no separator of either system.
#include "fuzz_support.h"

#include "dialog/displaytasks_downloadsetupdialog.h"

#include "base/kelm_string.h"
#include "system/kelm_path.h"

#include <string>

namespace {

using kelm::String;

const String LastFolder = L"/last";

bool hasParentStep(const std::wstring& name)
{
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = name.find_first_of(L"/\\", start);
        if (name.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start) == L"..")
            return true;
        if (end == std::wstring::npos)
            return false;
        start = end + 1;
    }
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {fuzz::selectedSeed(1, "/home/user/Setups/dash.px4-68.ksm"),
            fuzz::selectedSeed(0, "/gone/away/dash.ksm"),
            fuzz::selectedSeed(1, "C:\\Users\\racer\\dash.ksm"),
            fuzz::selectedSeed(1, "/home/user/Setups/../../etc/passwd"),
            fuzz::selectedSeed(0, ".."),
            fuzz::selectedSeed(0, "")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    // Whether every folder counts as existing, or none does.
    const bool everyFolderExists = input.flag();
    const std::string bytes = fuzz::Input::asText(input.rest());
    const String stored = String::fromUtf8(bytes);
    const std::uint16_t type = static_cast<std::uint16_t>(bytes.size() % 40);
    const String suggested = displaytasks::suggestedDownloadPath(
        stored, type, LastFolder, [everyFolderExists](const String&) { return everyFolderExists; });

    const std::wstring result = suggested.toStdWString();
    if (suggested == stored) {
        FUZZ_CHECK(everyFolderExists, "a name is kept only when its folder exists");
        FUZZ_CHECK(kelm::IsAbsolutePath(stored), "a kept name is absolute");
        FUZZ_CHECK(!hasParentStep(result), "a kept name has no parent steps");
        FUZZ_CHECK(result.find(L'\\') == std::wstring::npos, "a kept name is one of this system");
        return 0;
    }
    FUZZ_CHECK(kelm::ParentFolder(suggested) == LastFolder, "a moved name lies in the last setup folder");
    const std::wstring name = kelm::FileNameOf(suggested).toStdWString();
    FUZZ_CHECK(!name.empty() && name != L"." && name != L"..", "a moved name has a real last component");
    FUZZ_CHECK(name.find_first_of(L"/\\") == std::wstring::npos, "a moved name holds no separator");
    return 0;
}
