// Any file may be handed to detection: the input is put in place as a file (its first byte
// chooses the extension) and its kind told. Checks that it never crashes, answers a kind of
// the table, and fails only with the stream's error for a file shorter than 64 bytes.
#include "fuzz_scratch.h"
#include "fuzz_support.h"

#include "logfiles/vlx_logfiledetect.h"

#include "base/kelm_exception.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path& folder()
{
    return fuzz::scratchFolder("fuzz-logfilekind");
}

constexpr std::array<const char*, 4> Extensions = {"input.itlog", "input.JQVVLOG", "input.bxqpclog", "input.stf"};
constexpr std::array<std::uint32_t, 10> Kinds = {0, 2, 3, 4, 5, 9, 11, 12, 15, 16};

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    Bytes compound(80, 0);
    const std::string magic = "KELM COMPOUND FILE";
    std::copy(magic.begin(), magic.end(), compound.begin() + 37);
    compound[0] = 1;
    std::string csv(1, '\0');
    for (int i = 0; i < 140; ++i)
        csv += "1,2,3\n";
    return {selectedSeed(0, "L-LE" + std::string(70, 'x')), selectedSeed(0, "EL-L" + std::string(70, 'x')), compound,
            bytesOf(csv), selectedSeed(3, "OBSIDIA v1" + std::string(80, '\0'))};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const fs::path path = folder() / Extensions[data[0] % Extensions.size()];
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    try {
        const vlx::LogFileKind kind = vlx::detectLogFileKind(kelm::String::fromUtf8(path.string()));
        FUZZ_CHECK(std::find(Kinds.begin(), Kinds.end(), kind.kind) != Kinds.end(),
                   "kind " + std::to_string(kind.kind) + " is not in the table");
        FUZZ_CHECK(size - 1 >= 64, "a file shorter than 64 bytes was told");
    } catch (const kelm::Exception& error) {
        FUZZ_CHECK(size - 1 < 64, "a file of 64 bytes or more failed: " + error.message().toUtf8());
    }
    std::error_code ignored;
    fs::remove(path, ignored);
    return 0;
}
