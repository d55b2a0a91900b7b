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

constexpr const wchar_t* ScreenPackageExtension = L"ksmp";

constexpr std::array<int, 10> BaseOfferedTypes = {4, 3, 9, 18, 19, 21, 20, 26, 27, 28};
constexpr std::array<int, 8> FurtherOfferedTypes = {12, 16, 15, 17, 13, 22, 23, 24};

template <class Match>
const DisplayTypeEntry* findFirst(const std::vector<DisplayTypeEntry>& table, Match match)
{
    const auto found = std::find_if(table.begin(), table.end(), match);
    return found == table.end() ? nullptr : &*found;
}

const DisplayTypeEntry* findById(const std::vector<DisplayTypeEntry>& table, int id)
{
    return findFirst(table, [id](const DisplayTypeEntry& entry) { return entry.id == id; });
}

const DisplayTypeEntry* findByExtension(const std::vector<DisplayTypeEntry>& table, const kelm::String& extension)
{
    const kelm::String wanted = extension.toLower();
    return findFirst(table, [&wanted](const DisplayTypeEntry& entry) { return entry.folder.toLower() == wanted; });
}

// The type's word, ".", and the base; the base alone for a type without a word or whose
// word is the base itself.
kelm::String withTypeWord(const std::vector<DisplayTypeEntry>& table, int type, const kelm::String& base)
{
    const DisplayTypeEntry* entry = findById(table, type);
    if (!entry || entry->folder.empty() || entry->folder == base)
        return base;
    return entry->folder + L"." + base;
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
    return findById(displayTypeTable(), id);
}

const DisplayTypeEntry* findDisplayTypeByExtension(const kelm::String& extension)
{
    return findByExtension(displayTypeTable(), extension);
}

const DisplayTypeEntry* findDisplayTypeByModel(const kelm::String& model)
{
    const kelm::String wanted = cutAndTrimmed(model).toLower();
    return findFirst(displayTypeTable(), [&wanted](const DisplayTypeEntry& entry) {
        return cutAndTrimmed(entry.model).toLower() == wanted;
    });
}

int displayTypeOfFileNameIn(const std::vector<DisplayTypeEntry>& table, const kelm::String& path)
{
    const kelm::String name = kelm::FileNameOf(path);
    kelm::String word;
    for (const kelm::String suffix : {L".vqt", L".ksm"}) {
        if (name.endsWith(suffix)) {
            word = kelm::FileExtension(name.mid(0, name.size() - suffix.size()));
            break;
        }
    }
    if (word.empty())
        word = kelm::FileExtension(name);
    const DisplayTypeEntry* entry = word.empty() ? nullptr : findByExtension(table, word);
    return entry ? entry->id : 0;
}

int displayTypeOfFileName(const kelm::String& path)
{
    return displayTypeOfFileNameIn(displayTypeTable(), path);
}

kelm::String setupExtensionIn(const std::vector<DisplayTypeEntry>& table, int type)
{
    return withTypeWord(table, type, usesVqtExtension(type) ? VqtSetupExtension : PlainSetupExtension);
}

kelm::String setupExtension(int type)
{
    return setupExtensionIn(displayTypeTable(), type);
}

kelm::String setupPattern(int type)
{
    return L"*." + setupExtension(type);
}

kelm::String screenPackageExtensionForIn(const std::vector<DisplayTypeEntry>& table, int type)
{
    return withTypeWord(table, type, ScreenPackageExtension);
}

kelm::String screenPackageExtensionFor(int type)
{
    return screenPackageExtensionForIn(displayTypeTable(), type);
}

kelm::String screenPackagePattern(int type)
{
    return L"*." + screenPackageExtensionFor(type);
}

kelm::String screenPackageExtension()
{
    return ScreenPackageExtension;
}

kelm::String singleScreenExtension()
{
    return L"ksmscreen";
}

kelm::String dbcPattern()
{
    return L"*.dbc";
}

kelm::String loggerSetupExtension()
{
    return L"stu";
}

kelm::String rawSetupExtension()
{
    return L"rawsetup";
}

kelm::String setupOpenFilter()
{
    return L"*.ksm;*.px87;*.px86;*.px80;*.px76;*.px70;*.vrq6;*.pxr;*.qmb3;*.jqvpx2;*.vqt;*.vqt9;*.vqt7;*.vzve9;*.ksmp";
}

kelm::String setupOrBinaryOpenFilter()
{
    return setupOpenFilter() + L";*.bin;*." + rawSetupExtension();
}

std::vector<int> offeredDisplayTypesIn(const std::vector<DisplayTypeEntry>& table, bool helpGeneration)
{
    std::vector<int> offered(BaseOfferedTypes.begin(), BaseOfferedTypes.end());
    if (!helpGeneration)
        offered.insert(offered.end(), FurtherOfferedTypes.begin(), FurtherOfferedTypes.end());
    std::erase_if(offered, [&table](int type) { return findById(table, type) == nullptr; });
    return offered;
}

const std::vector<int>& offeredDisplayTypes(bool helpGeneration)
{
    static const std::vector<int> offered = offeredDisplayTypesIn(displayTypeTable(), helpGeneration);
    return offered;
}
