// What the library keeps of a setup file in the disk cache: a small XML description (the
// file's path, time and content key, its notes and screen size, one record per screen with a
// stored picture) and the keys it is found under. Descriptions are read from the cache folder,
// which is outside input: every reader here treats anything it cannot use as no description.
#pragma once

#include "library/screens_screenlibraryitem.h"

#include "base/kelm_string.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kelm {
class Archive;
}

struct ScreenLibraryCacheData
{
    kelm::String path;
    // FILETIME of the described file when it was described.
    std::uint64_t modified = 0;
    // 40 lower-case hexadecimal digits of the SHA-1 of the file's bytes.
    std::string hash;
    kelm::String notes;
    std::int32_t screenWidth = 0;
    std::int32_t screenHeight = 0;
    std::vector<ScreenInfo> pages;

    // The document form: root "MillSetupCacheData" with "path", "modified" and "hash", then
    // "notes", "screen_size" ("width", "height") and "pages" (one "item" per record). With the
    // root present, a zero width or height after the transfer throws kelm::Exception
    // "Invalid screen_size in cache file"; a document without the root reads as empty.
    void serialize(kelm::Archive& archive);

    bool operator==(const ScreenLibraryCacheData&) const = default;
};

// The XML text of a description.
kelm::String writeCacheDataText(ScreenLibraryCacheData data);
// The description in the text; null when the text does not parse, holds no root of that name
// (an empty description), has no usable screen size, or names a picture by an id that is not
// a cache object id (a record without picture id is kept: its tile stays blank).
std::shared_ptr<ScreenLibraryCacheData> readCacheDataText(const kelm::String& text);
// The same for a file; null also when the file cannot be read.
std::shared_ptr<ScreenLibraryCacheData> readCacheDataFile(const kelm::String& path);
// Writes the description to the file; the archive's exceptions pass.
void writeCacheDataFile(const ScreenLibraryCacheData& data, const kelm::String& path);

// Keys and ids of the cache are 40 lower-case hexadecimal digits of a SHA-1.
std::string pathCacheKey(const kelm::String& path);
std::string contentCacheKey(const kelm::String& path);
// Only such an id may become part of a path into the cache folder.
bool isCacheObjectId(const std::string& id);
