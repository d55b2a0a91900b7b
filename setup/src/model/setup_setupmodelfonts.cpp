// The setup model's embedded fonts: embedding, erasing and loading font files on the resource
// page, their faces, their registration with the system, and the texts a font must cover.
#include "model/setup_setupmodel.h"

#include "document/setup_tempfolder.h"
#include "fonts/setup_embeddedfonts.h"
#include "fonts/setup_fontfaces.h"
#include "fonts/setup_freetype.h"

#include "storage_ids.h"
#include "storage_items.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"
#include "system/kelm_fileio.h"
#include "system/kelm_fileops.h"
#include "system/kelm_path.h"

#include <limits>
#include <optional>
#include <vector>

namespace {

// Font names from a stored setup become part of a temporary file name: short, one name.
constexpr std::size_t TempStemLength = 64;

std::span<const std::uint8_t> bytesOf(const std::vector<char>& bytes)
{
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
}

kelm::Exception cannotLoad(const kelm::String& path)
{
    return kelm::Exception(kelm::translate(L"Could not load font file %0").arg(path));
}

// A stored font name as a file name stem: no folder separators, no NUL, bounded length.
kelm::String tempStemOf(const kelm::String& fontName)
{
    std::wstring stem = fontName.toStdWString().substr(0, TempStemLength);
    for (wchar_t& ch : stem) {
        if (ch == L'/' || ch == L'\\' || ch == L'\0')
            ch = L'_';
    }
    return stem.empty() ? kelm::String(L"font") : kelm::String(stem);
}

// Removes the file when the scope ends, also when an exception passes.
class TempFileRemoval
{
public:
    explicit TempFileRemoval(kelm::String path) : m_path(std::move(path)) {}
    ~TempFileRemoval() { kelm::FileDelete(m_path); }
    TempFileRemoval(const TempFileRemoval&) = delete;
    TempFileRemoval& operator=(const TempFileRemoval&) = delete;

private:
    kelm::String m_path;
};

// Every stored item below the root and the root itself, depth first, children in type list
// order; with a stack of its own, for stores nested deeper than the call stack allows.
template <class Visit>
void visitStoredItems(OB5_Item root, Visit visit)
{
    std::vector<OB5_Item> stack{root};
    std::vector<std::uint16_t> typeIds;
    while (!stack.empty()) {
        const OB5_Item item = stack.back();
        stack.pop_back();
        visit(item);
        Obsidia5::getTypeList(item, typeIds);
        for (auto tid = typeIds.rbegin(); tid != typeIds.rend(); ++tid) {
            for (std::int32_t index = OB5_getItemCount(item, *tid); index-- > 0;)
                stack.push_back(OB5_getItem(item, *tid, index));
        }
    }
}

bool isCollectedText(std::uint16_t vid)
{
    if (vid == VID_DATA || vid == VID_RAW_MD5 || vid == VID_SHA_DIGEST)
        return false;
    return OB5_isVariableSize(vid) != 0 || OB5_isLongVariableSize(vid) != 0;
}

} // namespace

kelm::RCPtr<SetupItem> SetupModel::embedFont(const kelm::String& path)
{
    std::vector<char> file;
    try {
        kelm::ReadWholeFile(path, file);
    } catch (const std::exception&) {
        throw cannotLoad(path);
    }
    // The data block's size is stored in 32 bits.
    if (file.empty() || file.size() > std::numeric_limits<std::uint32_t>::max())
        throw cannotLoad(path);
    const std::span<const std::uint8_t> bytes = bytesOf(file);
    const std::string hash = fontHash(bytes);
    const kelm::String identifier = fontIdentifier(path, hash);

    kelm::SetupUndoScope scope(*this, kelm::translate(L"Embed Font \"%0\"").arg(identifier));
    const kelm::RCPtr<SetupItemImpl> page = resourcePage();
    const kelm::RCPtr<SetupGroup> fonts = page ? page->childGroup(TID_GAUGE, true) : nullptr;
    if (!fonts)
        throw cannotLoad(path);
    for (std::int32_t index = 0; index < fonts->size(); ++index) {
        kelm::RCPtr<SetupItem> item = fonts->itemAt(index);
        std::string stored;
        if (item && item->getUtf8(VID_FONT_HASH, stored) && stored == hash)
            return item;
    }

    const std::optional<FontFileInfo> info = readFontFileInfo(bytes);
    const kelm::String comment = info ? fontComment(*info) : kelm::String();
    kelm::RCPtr<SetupItem> item = fonts->insertAt(-1);
    if (!item)
        throw cannotLoad(path);
    item->insertValueT<std::uint16_t>(VID_GAUGE, EmbeddedFontGaugeKind);
    item->setUtf16(VID_FONT, identifier.c_str());
    item->setData(static_cast<std::uint32_t>(bytes.size()), bytes.data());
    item->setUtf8(VID_FONT_HASH, hash.c_str());
    item->setUtf16(VID_FILE_NAME, kelm::FileNameOf(path).c_str());
    item->setUtf16(VID_COMMENT, comment.c_str());
    addFontFaces(*item, bytes);
    registerFontData(hash, bytes);
    scope.end();
    return item;
}

void SetupModel::eraseFont(const kelm::String& identifier)
{
    kelm::SetupUndoScope scope(*this, kelm::translate(L"Erase Font \"%0\"").arg(identifier));
    // The system registration of the bytes stays until the setup is destroyed.
    if (const kelm::RCPtr<SetupItemImpl> page = findResourcePage()) {
        const std::int32_t count = page->childCount(TID_GAUGE);
        for (std::int32_t index = 0; index < count; ++index) {
            kelm::RCPtr<SetupItem> item = page->childAt(TID_GAUGE, index);
            std::wstring name;
            if (item && item->getUtf16(VID_FONT, name) && name == identifier.toStdWString()) {
                item->removeFromParent();
                break;
            }
        }
    }
    scope.end();
}

void SetupModel::loadFonts()
{
    // Begun before the first write only: a setup whose fonts are complete records nothing.
    std::optional<kelm::SetupUndoScope> scope;
    const auto beforeWrite = [&] {
        if (!scope)
            scope.emplace(*this, std::make_unique<kelm::MacroCommand>());
    };
    const kelm::RCPtr<SetupItemImpl> page = findResourcePage();
    if (!page)
        return;
    const std::int32_t count = page->childCount(TID_GAUGE);
    for (std::int32_t index = 0; index < count; ++index) {
        kelm::RCPtr<SetupItem> item = page->childAt(TID_GAUGE, index);
        if (!item)
            continue;
        std::vector<std::uint8_t> data;
        item->getDataBlob(data);
        std::string hash;
        item->getUtf8(VID_FONT_HASH, hash);
        if (hash.empty() && !data.empty()) {
            hash = fontHash(data);
            beforeWrite();
            item->setUtf8(VID_FONT_HASH, hash.c_str());
        }
        if (data.empty())
            continue;
        if (item->childCount(TID_GROUP) == 0) {
            beforeWrite();
            addFontFacesThroughFile(*item, data);
        }
        registerFontData(hash, data);
    }
    if (scope)
        scope->end();
}

void SetupModel::addFontFacesThroughFile(SetupItem& item, std::span<const std::uint8_t> data)
{
    // The faces are read from a file, as from the file that was embedded. Without a
    // temporary file they are read from the bytes: a setup opens with its faces either way.
    std::optional<kelm::String> tempPath;
    try {
        tempPath = makeTempFileName(tempStemOf(item.getString(VID_FONT)));
    } catch (const kelm::Exception& e) {
        log(kelm::logging::Level::Warning, "SetupModel: no temporary font file: ", e.message().toUtf8());
    }
    if (tempPath) {
        const TempFileRemoval removal(*tempPath);
        if (kelm::WriteWholeFile(*tempPath, reinterpret_cast<const char*>(data.data()), data.size())) {
            addFontFaces(item, *tempPath);
            return;
        }
        log(kelm::logging::Level::Warning, "SetupModel: could not write temporary font file ", tempPath->toUtf8());
    }
    addFontFaces(item, data);
}

void SetupModel::addFontFaces(SetupItem& item, const kelm::String& path)
{
    std::vector<char> file;
    try {
        kelm::ReadWholeFile(path, file);
    } catch (const std::exception&) {
        file.clear();
    }
    addFontFaces(item, bytesOf(file));
}

void SetupModel::addFontFaces(SetupItem& item, std::span<const std::uint8_t> file)
{
    const FreeTypeLibrary library;
    const std::vector<FontFaceRow> rows =
        fontFaceRows(listFreeTypeFaces(library, file), listWindowsFaceNames(library, file));
    if (const kelm::RCPtr<SetupGroup> old = item.childGroup(TID_GROUP, false))
        old->removeAll();
    if (rows.empty())
        return;
    const kelm::RCPtr<SetupGroup> group = item.childGroup(TID_GROUP, true);
    for (const FontFaceRow& row : rows) {
        const kelm::RCPtr<SetupItem> face = group ? group->insertAt(-1) : nullptr;
        if (!face)
            return;
        face->setUtf8(VID_NAME, row.name.toUtf8().c_str());
        face->setUtf8(VID_FONT_FAMILY, row.family.c_str());
        face->setUtf8(VID_FONT_STYLE_NAME, row.style.c_str());
        face->insertValueT<std::uint16_t>(VID_FONT_FACE_INDEX, row.faceIndex);
        face->insertValueT<std::uint16_t>(VID_FONT_VARIATION_INDEX, row.variationIndex);
        face->insertValueT<std::uint32_t>(VID_FONT_FREETYPE_FACE_INDEX, row.freeTypeFaceIndex);
        face->insertValueT<std::uint32_t>(VID_FONT_STYLE, row.styleBits);
        face->setUtf16(VID_FONT_WINDOWS_NAME, row.windowsName.c_str());
    }
}

std::uint32_t SetupModel::registerFontData(const std::string& hash, std::span<const std::uint8_t> bytes)
{
    return m_embeddedFontHandles.registerOnce(hash, bytes);
}

void SetupModel::collectTextCharacters(const TextCollector& collector) const
{
    std::vector<std::uint16_t> vids;
    std::string text;
    visitStoredItems(storageRoot(), [&](OB5_Item item) {
        Obsidia5::getValueList(item, vids);
        for (std::uint16_t vid : vids) {
            if (isCollectedText(vid) && Obsidia5::getUtf8(item, vid, text))
                collector(text);
        }
    });
}
