#include "library/screens_screenlibrarycache.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "codec/kelm_digest.h"
#include "codec/kelm_filehash.h"
#include "data/kelm_archive.h"
#include "text/kelm_hex.h"
#include "xml/kelm_archivexml.h"

#include <algorithm>

namespace {

constexpr const wchar_t* RootName = L"MillSetupCacheData";
constexpr std::size_t ObjectIdLength = 40;

void serializeNarrowAttribute(kelm::Archive& archive, const wchar_t* name, std::string& value)
{
    const kelm::ArchiveAttributeScope scope(archive);
    if (archive.beginAttribute(name))
        archive.serializeValue(value);
}

bool allPicturesNamedByIds(const ScreenLibraryCacheData& data)
{
    return std::all_of(data.pages.begin(), data.pages.end(),
                       [](const ScreenInfo& info) { return info.imageHash.empty() || isCacheObjectId(info.imageHash); });
}

} // namespace

void ScreenLibraryCacheData::serialize(kelm::Archive& archive)
{
    const kelm::ArchiveElementScope root(archive, true);
    if (!archive.beginElement(RootName))
        return;
    archive.serializeAttribute(L"path", path);
    archive.serializeAttribute(L"modified", modified);
    serializeNarrowAttribute(archive, L"hash", hash);
    archive.serializeChild(L"notes", notes);
    {
        const kelm::ArchiveElementScope size(archive, true);
        if (archive.beginElement(L"screen_size")) {
            archive.serializeAttribute(L"width", screenWidth);
            archive.serializeAttribute(L"height", screenHeight);
        }
    }
    {
        const kelm::ArchiveElementScope list(archive, true);
        if (archive.beginElement(L"pages"))
            archive.serializeSequence(pages);
    }
    if (screenWidth == 0 || screenHeight == 0)
        throw kelm::Exception(kelm::translate(L"Invalid screen_size in cache file"));
}

kelm::String writeCacheDataText(ScreenLibraryCacheData data)
{
    kelm::ArchiveXml archive(kelm::Archive::Save);
    data.serialize(archive);
    kelm::String text;
    archive.toString(text, false);
    return text;
}

namespace {

std::shared_ptr<ScreenLibraryCacheData> readFrom(kelm::ArchiveXml& archive)
{
    auto data = std::make_shared<ScreenLibraryCacheData>();
    if (!archive.hasElement(RootName))
        return nullptr;
    data->serialize(archive);
    return allPicturesNamedByIds(*data) ? data : nullptr;
}

} // namespace

std::shared_ptr<ScreenLibraryCacheData> readCacheDataText(const kelm::String& text)
{
    try {
        kelm::ArchiveXml archive(kelm::Archive::Load);
        archive.parse(text);
        return readFrom(archive);
    } catch (const std::exception&) {
        return nullptr;
    }
}

std::shared_ptr<ScreenLibraryCacheData> readCacheDataFile(const kelm::String& path)
{
    try {
        kelm::ArchiveXml archive(path, kelm::Archive::Load);
        return readFrom(archive);
    } catch (const std::exception&) {
        return nullptr;
    }
}

void writeCacheDataFile(const ScreenLibraryCacheData& data, const kelm::String& path)
{
    kelm::ArchiveXml archive(path, kelm::Archive::Save);
    ScreenLibraryCacheData copy = data;
    copy.serialize(archive);
    archive.close();
}

std::string pathCacheKey(const kelm::String& path)
{
    const std::string utf8 = path.toUtf8();
    kelm::Sha1 digest;
    digest.update(utf8.data(), utf8.size());
    const kelm::Sha1::Digest bytes = digest.final();
    return kelm::BytesToHexString(bytes.data(), bytes.size());
}

std::string contentCacheKey(const kelm::String& path)
{
    const kelm::Sha1::Digest bytes = kelm::FileHash<kelm::Sha1>(path);
    return kelm::BytesToHexString(bytes.data(), bytes.size());
}

bool isCacheObjectId(const std::string& id)
{
    return id.size() == ObjectIdLength &&
           std::all_of(id.begin(), id.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); });
}
