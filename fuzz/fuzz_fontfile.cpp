// Font files as the designer embeds them: any bytes either give a font's name-table texts,
// faces and face rows, or nothing at all; FreeType's errors are results, never crashes. The
// face rows of a setup's font item are those the file's faces give.
#include "fuzz_support.h"

#include "fonts/setup_fontfaces.h"
#include "fonts/setup_fontfileinfo.h"
#include "fonts/setup_freetype.h"
#include "model/setup_setupmodel.h"
#include "document/setup_tempfolder.h"

#include "storage_ids.h"

#include "model/kelm_setupundoscope.h"
#include "system/kelm_fileio.h"
#include "system/kelm_fileops.h"

#include <obsidia5/obsidia5.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

namespace {

const char* const FontFiles[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSerif-BoldItalic.ttf",
};
// The front of a font holds its table directory and, in these files, most of the tables
// FreeType reads first; short seeds keep the runs quick.
constexpr std::size_t ShortSeed = 4096;

// One setup with one font item for the whole run, and the file its faces are read from.
struct FontItemTarget
{
    SetupModel model{storeWithSetupItem()};
    kelm::RCPtr<SetupItemImpl> item;
    kelm::String path = makeTempFileName(L"fuzz-font");

    FontItemTarget()
    {
        kelm::SetupUndoScope scope(model, kelm::String(L"Font item"));
        item = model.setupItem()->appendChild(TID_GAUGE);
        scope.end();
    }
    ~FontItemTarget() { kelm::FileDelete(path); }

    static std::unique_ptr<ObsidiaUndoProxy> storeWithSetupItem()
    {
        auto storage = std::make_unique<ObsidiaUndoProxy>();
        OB5_appendItems(OB5_getRoot(storage->session().handle()), 23, 1);
        return storage;
    }
};

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    std::vector<fuzz::Bytes> out;
    for (const char* path : FontFiles) {
        std::vector<char> bytes;
        try {
            kelm::ReadWholeFile(kelm::String::fromUtf8(path), bytes);
        } catch (const std::exception&) {
            continue;
        }
        out.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), ShortSeed)));
        out.emplace_back(bytes.begin(), bytes.end());
    }
    out.push_back(bytesOf(std::string("\x00\x01\x00\x00\x00\x01\x00\x10\x00\x01\x00\x00", 12) + "name"));
    out.push_back(bytesOf("OTTO"));
    out.push_back(bytesOf("ttcf\x00\x01\x00\x00\x00\x00\x00\x02"));
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> file(data, size);
    // The texts have no rule to check beyond being read without a fault.
    static_cast<void>(readFontFileInfo(file));

    const FreeTypeLibrary library;
    const std::vector<FreeTypeFaceEntry> faces = listFreeTypeFaces(library, file);
    const std::vector<kelm::String> names = listWindowsFaceNames(library, file);
    const std::vector<FontFaceRow> rows = fontFaceRows(faces, names);
    FUZZ_CHECK(rows.size() <= faces.size(), "more rows than faces");
    FUZZ_CHECK(faces.empty() || freeTypeFaceCount(file) > 0, "faces listed in no font");
    FUZZ_CHECK(std::set<kelm::String>(names.begin(), names.end()).size() == names.size(), "a name listed twice");
    std::set<kelm::String> keys;
    for (const FontFaceRow& row : rows) {
        FUZZ_CHECK(keys.insert(row.name).second, "a face row repeated: " + row.name.toUtf8());
        FUZZ_CHECK(row.styleBits <= (FontStyleBold | FontStyleItalic), "style bits beyond bold and italic");
        FUZZ_CHECK(row.freeTypeFaceIndex == ((std::uint32_t{row.variationIndex} << 16) | row.faceIndex),
                   "face index form does not match its parts");
        FUZZ_CHECK(row.windowsName == row.name
                       || row.windowsName.startsWith(kelm::String::fromUtf8(row.family)),
                   "system name neither the full name nor of the family");
    }

    static FontItemTarget target;
    if (!kelm::WriteWholeFile(target.path, reinterpret_cast<const char*>(data), size))
        return 0;
    kelm::SetupUndoScope scope(target.model, kelm::String(L"Faces"));
    target.model.addFontFaces(*target.item, target.path);
    scope.end();
    FUZZ_CHECK(target.item->childCount(TID_GROUP) == static_cast<std::int32_t>(rows.size()),
               "the font item's rows are not those of its faces");
    return 0;
}
