// Embedded font bytes through the registrar that offers them to the toolkit, with the offer
// recorded instead: a handle comes only for bytes FreeType counts a face in, with one file
// each holding exactly those bytes; giving every handle back leaves no live registration
// and no face name offered.
#include "fuzz_support.h"

#include "app_fontregistrar.h"

#include "fonts/setup_fontfaces.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>
#include <vector>

namespace {

std::vector<std::uint8_t> fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    std::vector<fuzz::Bytes> seeds{fuzz::bytesOf("not a font"), fuzz::bytesOf(std::string("\0\1\0\0\0\0\0\0", 8)),
                                   fuzz::bytesOf("ttcf\0\2\0\0")};
    const std::vector<std::uint8_t> sans = fileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    if (!sans.empty())
        seeds.emplace_back(sans.begin(), sans.end());
    return seeds;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::vector<std::string> offered;
    app::ToolkitFontRegistrar registrar([&](const kelm::String& path) { offered.push_back(path.toUtf8()); });
    const std::span<const std::uint8_t> bytes(data, size);
    const std::uint32_t faces = freeTypeFaceCount(bytes);

    // The same bytes twice: two registrations, or none.
    std::vector<FontRegistrationHandle> handles;
    for (int round = 0; round < 2; ++round) {
        const FontRegistration registration = registrar.registerFont(bytes);
        FUZZ_CHECK((registration.handle != 0) == (faces > 0), "a handle does not follow the face count: " + fuzz::hex(bytes));
        if (registration.handle == 0) {
            FUZZ_CHECK(registration.fontCount == 0, "a failed registration counts fonts");
            continue;
        }
        FUZZ_CHECK(registration.fontCount == faces, "the count is not FreeType's");
        handles.push_back(registration.handle);
    }

    const auto files = registrar.liveFiles();
    FUZZ_CHECK(files.size() == handles.size(), "not one file per handle");
    FUZZ_CHECK(offered.size() == handles.size(), "not one offer per handle");
    std::set<std::string> distinct;
    for (const auto& [handle, file] : files) {
        distinct.insert(file.toUtf8());
        FUZZ_CHECK(fileBytes(file.toUtf8()) == std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                   "a file does not hold the bytes");
    }
    FUZZ_CHECK(distinct.size() == files.size(), "two handles share a file");

    for (const FontRegistrationHandle handle : handles)
        registrar.unregisterFont(handle);
    FUZZ_CHECK(registrar.liveFiles().empty(), "a handle outlived its unregistration");
    FUZZ_CHECK(registrar.faceNames().empty(), "face names outlived their registrations");

    // The files stay for the process's toolkit; the harness alone removes them.
    for (const std::string& file : distinct) {
        std::error_code error;
        std::filesystem::remove(file, error);
    }
    return 0;
}
