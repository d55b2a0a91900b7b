// The disk cache's outside bytes: the "version" file's text and the "index.db" another
// designer (or a damaged disk) left. The first byte chooses: even reads the rest as a
// version text (digits with white space around them only); odd opens a cache on the rest as
// "index.db" beside a valid "version", then runs a few operations with keys and values the
// input gives after the database. Opening must end in a working cache or a DbException; a
// working cache must give back what it was just given and never a path outside its objects.
#include "fuzz_support.h"

#include "base/kelm_exception.h"
#include "base/kelm_string.h"
#include "cache/kelm_diskcache.h"
#include "system/kelm_sqlite.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using kelm::DiskCache;
using kelm::String;

// A private folder, removed when the run ends. In memory where the system offers it: a
// database rewritten for every input would wait for the disk.
const std::filesystem::path& scratchFolder()
{
    static const std::filesystem::path folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string base = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
        if (::access("/dev/shm", W_OK) == 0)
            base = "/dev/shm";
        std::string pattern = base + "/fuzz-diskcache-XXXXXX";
        FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr, "no temporary folder");
        static const std::filesystem::path made = pattern;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(made, ignored);
        });
        return made;
    }();
    return folder;
}

void writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    FUZZ_CHECK(out.good(), "the scratch file was not written whole");
}

// A fresh cache folder holding the database bytes and the current version.
std::filesystem::path prepareFolder(std::string_view database)
{
    const std::filesystem::path root = scratchFolder() / "cache";
    std::filesystem::remove_all(root);
    std::filesystem::create_directory(root);
    writeFile(root / "index.db", database);
    writeFile(root / "version", "2");
    return root;
}

void checkVersion(const std::string& text)
{
    const std::optional<std::int64_t> version = kelm::ParseCacheVersion(text);
    if (!version)
        return;
    // What was read: the digits between the white space.
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    FUZZ_CHECK(first < last && std::all_of(first, last, [](char c) { return c >= '0' && c <= '9'; }),
               "a version text with other characters reads: " + fuzz::hex(text));
    unsigned __int128 digits = 0;
    for (auto c = first; c != last && digits <= INT64_MAX; ++c)
        digits = digits * 10 + static_cast<unsigned>(*c - '0');
    FUZZ_CHECK(digits == static_cast<unsigned __int128>(*version), "a version text reads as another number: " + fuzz::hex(text));
}

void checkCache(fuzz::Input& input)
{
    const std::size_t length = input.value<std::uint16_t>();
    const std::filesystem::path root = prepareFolder(fuzz::Input::asText(input.take(length)));
    kelm::DiskCacheOptions options;
    options.busyTimeout = std::chrono::milliseconds(0);
    const String rootText = String::fromUtf8(root.string());
    const std::string objects = (root / "objects").string() + "/";
    try {
        DiskCache cache(rootText, options);
        while (!input.empty()) {
            const std::string key = input.text(48);
            switch (input.below(5)) {
            case 0: cache.getValue(key); break;
            case 1: {
                const String path = cache.lookupPath(key);
                FUZZ_CHECK(path.empty() || (kelm::IsObjectKey(key) && path.toUtf8().rfind(objects, 0) == 0),
                           "a key leads outside the objects: " + fuzz::hex(key));
                break;
            }
            case 2: {
                const std::string value = input.text(64);
                cache.putValue(key, value);
                FUZZ_CHECK(cache.getValue(key) == value, "a value put reads back changed: " + fuzz::hex(key));
                break;
            }
            case 3: cache.touch(key); break;
            default:
                cache.remove(key);
                FUZZ_CHECK(cache.getValue(key).empty(), "a removed key still has a value: " + fuzz::hex(key));
                break;
            }
        }
    } catch (const kelm::SQLite::DbException&) {
        // a database that even a fresh start cannot open
    }
}

// The bytes of a database the cache itself wrote, with a few rows.
std::string validDatabase()
{
    const std::filesystem::path root = prepareFolder({});
    std::filesystem::remove(root / "index.db");
    {
        DiskCache cache(String::fromUtf8(root.string()));
        cache.putValue("layout", "v1");
        cache.putValue("0123456789abcdef0123456789abcdef01234567", "");
        cache.putValue("recent", std::string(40, 'x'));
    }
    std::ifstream in(root / "index.db", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    const auto version = [](std::string_view text) {
        Bytes out{0};
        out.insert(out.end(), text.begin(), text.end());
        return out;
    };
    // A database, then operations: a key (length and bytes), an operation, a value for puts.
    const auto cache = [](const std::string& database, std::string_view operations) {
        Bytes out{1, static_cast<std::uint8_t>(database.size()), static_cast<std::uint8_t>(database.size() >> 8)};
        out.insert(out.end(), database.begin(), database.end());
        out.insert(out.end(), operations.begin(), operations.end());
        return out;
    };
    const std::string database = validDatabase();
    const std::string ops = std::string("\x06layout\x00", 8) + std::string("\x06layout\x02\x02v2", 11)
                            + std::string("\x06recent\x04", 8)
                            + "\x28" "0123456789abcdef0123456789abcdef01234567\x01" + std::string("\x03../\x01", 5);
    return {version("2"),  version(" \t2\n"), version("0002"), version("-2"), version("99999999999999999999"),
            version(""),   cache(database, ops), cache(database.substr(0, 1000), ops),
            cache("SQLite format 3", ops), cache("", ops)};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    if (input.flag())
        checkCache(input);
    else
        checkVersion(fuzz::Input::asText(input.rest()));
    return 0;
}
