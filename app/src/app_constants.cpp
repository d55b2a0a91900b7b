#include "app_constants.h"

#include "screenmill_version.h"

namespace app {

namespace {

kelm::String versionText()
{
    namespace v = screenmill::version;
    return kelm::String::number(v::Major) + L"." + kelm::String::number(v::Minor) + L"." +
           kelm::String::number(v::Patch) + L"." + kelm::String::number(v::Build);
}

} // namespace

const kelm::String VersionText = versionText();
const kelm::String TitleWithVersion = kelm::String(L"KELM Screen Mill ") + VersionText;
const kelm::String WindowClassWord = L"KelmScreenMill";
const kelm::String AppDisplayName = L"KELM Screen Mill";
const kelm::String FolderName = L"Screen Mill";
const kelm::String VendorWord = L"KELM";
const kelm::String CompanySubFolder = L"KELM";
const kelm::String ProductSubFolder = L"ScreenMill";

const std::array<kelm::String, 6> ThemeColourNames = {
    kelm::String(L"KelmCharcoal"),      kelm::String(L"KelmCharcoalDark"),    kelm::String(L"KelmCharcoalBlend"),
    kelm::String(L"KelmYellow"),        kelm::String(L"KelmActiveCaption"), kelm::String(L"KelmInactiveCaption"),
};

} // namespace app
