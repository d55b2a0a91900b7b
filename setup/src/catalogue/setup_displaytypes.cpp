#include "catalogue/setup_displaytypes.h"

#include "system/kelm_path.h"

#include <algorithm>
#include <array>

namespace {

constexpr const wchar_t* PlainSetupExtension = L"ksm";
constexpr const wchar_t* VqtSetupExtension = L"vqt";

constexpr std::array<int, 4> VqtDisplayTypes = {12, 15, 16, 17};

bool usesVqtExtension(int id)
{
    return std::find(VqtDisplayTypes.begin(), VqtDisplayTypes.end(), id) != VqtDisplayTypes.end();
}

kelm::String cutAndTrimmed(const kelm::String& text)
{
    kelm::String cut = text.mid(0, text.find(L'\0'));
    cut.trimBoth();
    return cut;
}

template <class Match>
const DisplayTypeEntry* findFirst(Match match)
{
    const std::vector<DisplayTypeEntry>& table = displayTypeTable();
    const auto found = std::find_if(table.begin(), table.end(), match);
    return found == table.end() ? nullptr : &*found;
}

} // namespace

const std::vector<DisplayTypeEntry>& displayTypeTable()
{
    static const std::vector<DisplayTypeEntry> table = {
        {1, L"PX76", L"px76"},         {2, L"PX70", L"px70"},         {3, L"VRQ6", L"vrq6"},
        {9, L"PX87", L"px87"},         {4, L"PX86", L"px86"},         {5, L"PX80", L"px80"},
        {6, L"QMB3", L"qmb3"},         {13, L"QMB3E", L"qmb3e"},      {22, L"QMB255", L"qmb255"},
        {23, L"QMB255GT", L"qmb255GT"}, {24, L"QMB095", L"qmb095"},   {10, L"WN95", L"wn95"},
        {11, L"PX78", L"px78"},        {18, L"VRQ80", L"vrq80"},      {19, L"VRQ80_L", L"VRQ80_L"},
        {21, L"PX4-68", L"px4-68"},    {20, L"KTR-68", L"ktr68"},     {26, L"TQNK-68", L"tqnk68"},
        {27, L"JFT-L", L"jft-l"},      {28, L"JFT-P", L"jft-p"},      {12, L"VQT9", L"vqt9"},
        {16, L"VQT7", L"vqt7"},        {15, L"VZVE9", L"vzve9"},      {17, L"VZVE6", L"vzve6"},
        {8, L"JQV PX2", L"jqvpx2"},    {8, L"QUORIN", L"qv0cf"},
    };
    return table;
}

const DisplayTypeEntry* findDisplayType(int id)
{
    return findFirst([id](const DisplayTypeEntry& entry) { return entry.id == id; });
}

const DisplayTypeEntry* findDisplayTypeByExtension(const kelm::String& extension)
{
    const kelm::String wanted = extension.toLower();
    return findFirst([&wanted](const DisplayTypeEntry& entry) { return entry.folder.toLower() == wanted; });
}

const DisplayTypeEntry* findDisplayTypeByModel(const kelm::String& model)
{
    const kelm::String wanted = cutAndTrimmed(model).toLower();
    return findFirst(
        [&wanted](const DisplayTypeEntry& entry) { return cutAndTrimmed(entry.model).toLower() == wanted; });
}

int displayTypeFromPath(const kelm::String& path)
{
    kelm::String name = kelm::FileNameOf(path);
    if (kelm::HasExtension(name, PlainSetupExtension) || kelm::HasExtension(name, VqtSetupExtension))
        name = kelm::FileStem(name);
    const kelm::String extension = kelm::FileExtension(name);
    const DisplayTypeEntry* entry = extension.empty() ? nullptr : findDisplayTypeByExtension(extension);
    return entry ? entry->id : 0;
}

kelm::String setupExtensionForDisplayType(int id)
{
    const kelm::String extension = usesVqtExtension(id) ? VqtSetupExtension : PlainSetupExtension;
    const DisplayTypeEntry* entry = findDisplayType(id);
    if (!entry || entry->folder == extension)
        return extension;
    return entry->folder + L"." + extension;
}
