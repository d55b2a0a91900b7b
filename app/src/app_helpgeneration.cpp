#include "app_helpgeneration.h"

#include "app_constants.h"

#include "system/kelm_fileinfo.h"
#include "system/kelm_path.h"

#include <utility>

namespace app {

namespace {

kelm::String& fakeProfileBaseSlot()
{
    static kelm::String base = L"/home";
    return base;
}

} // namespace

kelm::String setFakeProfileBase(const kelm::String& base)
{
    return std::exchange(fakeProfileBaseSlot(), base);
}

kelm::String fakeProfileFolder()
{
    return kelm::JoinPath(fakeProfileBaseSlot(), VendorWord);
}

kelm::String useFakeProfile()
{
    const kelm::String folder = fakeProfileFolder();
    if (!kelm::DirectoryExists(folder)) {
        return kelm::translate(L"Helpgen: Fake user folder does not exist, it must be created by administrator with "
                               L"full read/write permissions\n") +
               folder;
    }
    kelm::AppDataFolderOverride() = kelm::JoinPath(folder, L".config");
    kelm::DocumentsFolderOverride() = kelm::JoinPath(folder, L"Documents");
    return {};
}

} // namespace app
