// Arbitrary bytes as a screen library description from the disk cache, read through the
// archive. A description that reads writes back and reads again to the same fields, and every
// picture id it hands out is a cache object id (40 hexadecimal digits) or empty: an id that
// could step out of the cache folder is never answered.
#include "fuzz_support.h"

#include "library/screens_screenlibrarycache.h"

#include "base/kelm_string.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {
        fuzz::bytesOf("<MillSetupCacheData path=\"/s/a.ksm\" modified=\"133\" hash=\"00\"><notes>n</notes>"
                      "<screen_size width=\"800\" height=\"480\"/><pages length=\"1\"><item page=\"1\" "
                      "image_hash=\"0123456789abcdef0123456789abcdef01234567\" name=\"A\" favourite=\"1\" "
                      "enabled=\"1\" used=\"0\" is_default=\"0\" has_events=\"1\"><comment>c</comment>"
                      "<tags>x;y</tags></item></pages></MillSetupCacheData>"),
        fuzz::bytesOf("<MillSetupCacheData><screen_size width=\"0\" height=\"480\"/></MillSetupCacheData>"),
        fuzz::bytesOf("<Other/>"),
        fuzz::bytesOf("<MillSetupCacheData><screen_size width=\"1\" height=\"1\"/><pages><item "
                      "image_hash=\"../../etc/passwd\"/></pages></MillSetupCacheData>"),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    kelm::String text;
    try {
        text = kelm::String::fromUtf8(reinterpret_cast<const char*>(data), size);
    } catch (const std::exception&) {
        return 0;
    }
    const std::shared_ptr<ScreenLibraryCacheData> read = readCacheDataText(text);
    if (!read)
        return 0;
    FUZZ_CHECK(read->screenWidth != 0 && read->screenHeight != 0, "a description without screen size read");
    for (const ScreenInfo& info : read->pages)
        FUZZ_CHECK(info.imageHash.empty() || isCacheObjectId(info.imageHash), "an id that is no object id: " + fuzz::hex(info.imageHash));
    const kelm::String written = writeCacheDataText(*read);
    const std::shared_ptr<ScreenLibraryCacheData> again = readCacheDataText(written);
    FUZZ_CHECK(again != nullptr, "a written description does not read");
    FUZZ_CHECK(*again == *read, "a description reads back otherwise than written");
    return 0;
}
