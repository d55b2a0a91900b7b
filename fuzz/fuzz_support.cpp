#include "fuzz_support.h"

#include "testsupport_leaks.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fuzz {

namespace {

constexpr std::string_view SeedFlag = "-write_seeds=";

// Writes the harness's seeds into folder; false when a file cannot be written.
bool writeSeeds(const std::filesystem::path& folder)
{
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return false;
    const std::vector<Bytes> all = seeds();
    for (std::size_t i = 0; i < all.size(); ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "seed-%02zu", i);
        std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(all[i].data()), static_cast<std::streamsize>(all[i].size()));
        if (!out)
            return false;
    }
    std::printf("%zu seeds written to %s\n", all.size(), folder.c_str());
    return true;
}

} // namespace

std::string hex(std::span<const std::uint8_t> bytes)
{
    std::string out;
    char pair[4];
    for (std::size_t i = 0; i < std::min<std::size_t>(bytes.size(), 64); ++i) {
        std::snprintf(pair, sizeof pair, "%02X ", bytes[i]);
        out += pair;
    }
    return bytes.size() > 64 ? out + "..." : out;
}

std::string hex(std::string_view bytes)
{
    return hex(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string hex(std::wstring_view units)
{
    std::string out;
    char unit[12];
    for (std::size_t i = 0; i < std::min<std::size_t>(units.size(), 32); ++i) {
        std::snprintf(unit, sizeof unit, "%X ", static_cast<unsigned>(units[i]));
        out += unit;
    }
    return units.size() > 32 ? out + "..." : out;
}

void fail(const char* file, int line, const char* condition, const std::string& detail)
{
    std::fprintf(stderr, "\n==fuzz== check failed at %s:%d: %s\n==fuzz== ", file, line, condition);
    // By its length: the detail may quote an input that holds NUL bytes.
    std::fwrite(detail.data(), 1, detail.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
    std::abort();
}

std::uint8_t Input::byte()
{
    if (m_data.empty())
        return 0;
    const std::uint8_t b = m_data.front();
    m_data = m_data.subspan(1);
    return b;
}

std::size_t Input::below(std::size_t count)
{
    std::size_t number = byte();
    if (count > 256)
        number = number << 8 | byte();
    if (count > 65536)
        number = number << 16 | value<std::uint16_t>();
    return number % count;
}

std::span<const std::uint8_t> Input::take(std::size_t count)
{
    count = std::min(count, m_data.size());
    const std::span<const std::uint8_t> piece = m_data.first(count);
    m_data = m_data.subspan(count);
    return piece;
}

} // namespace fuzz

// libFuzzer calls this before it reads its own flags: the seed mode ends the run here.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    for (int i = 1; i < *argc; ++i) {
        const std::string_view argument((*argv)[i]);
        if (argument.substr(0, fuzz::SeedFlag.size()) == fuzz::SeedFlag)
            std::exit(fuzz::writeSeeds(std::string(argument.substr(fuzz::SeedFlag.size()))) ? 0 : 1);
    }
    return 0;
}

// Harnesses that draw or start the toolkit meet the system libraries' never-released caches,
// as the test programs do.
extern "C" const char* __lsan_default_suppressions()
{
    return SCREENMILL_SYSTEM_LIBRARY_LEAKS;
}
