// A locked setup from outside: the input is a store file, opened and read as a locked setup
// (its binary verified, its requirements, whether it embeds a source, and the source read
// with a fixed password under a small iteration limit). Every refusal is one of the stated
// texts or a decompression failure; a refused read leaves no file; a verified binary matches
// its stored digest; a source that reads has the stored digest too.
#include "fuzz_scratch.h"
#include "fuzz_support.h"

#include "export/setup_lockedsetup.h"

#include "storage_ids.h"
#include "storage_session.h"

#include "base/kelm_exception.h"
#include "codec/kelm_digest.h"
#include "codec/kelm_lzma.h"
#include "text/kelm_hex.h"

#include <obsidia5/obsidia5.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace {

using fuzz::Bytes;

const std::string Password = "fuzz password";
constexpr std::uint32_t Iterations = 2;
// Above this a stored count is refused, so no input buys a slow derivation.
constexpr std::uint32_t MaxIterations = 16;

constexpr std::string_view Refusals[] = {
    "Could not verify setup data integrity (1).",
    "Could not verify setup data integrity (2).",
    "Invalid password.",
    "Could not read setup salt parameter.",
    "Locked setup does not contain an embedded source setup.",
    "Locked setup uses an unsupported protection scheme.",
    "File appears to be corrupted (verificaton failure).",
};

bool stated(const std::string& text)
{
    if (text.rfind("LZMA Error: ", 0) == 0)
        return true;
    return std::find(std::begin(Refusals), std::end(Refusals), text) != std::end(Refusals);
}

const std::filesystem::path& scratchFolder()
{
    return fuzz::scratchFolder("fuzz-lockedsetup");
}

Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string sha1Lower(const Bytes& bytes)
{
    kelm::Sha1 sha;
    sha.update(bytes.data(), bytes.size());
    const auto digest = sha.final();
    return kelm::BytesToHexString(digest.data(), digest.size());
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A seed: a locked setup as the exports write it, saved and read back as bytes.
Bytes lockedSeed(bool embed, bool requirements)
{
    LockedSetup locked;
    locked.create();
    Bytes binary = fuzz::bytesOf("PX11 v3.00");
    binary.resize(14, 0);
    for (int i = 0; i < 600; ++i)
        binary.push_back(static_cast<std::uint8_t>(i * 7));
    locked.setDisplayType(9);
    locked.writeData(binary);
    locked.setSetupName("Seed");
    if (requirements) {
        Display::ExportedSetupInfo info;
        Display::FeatureRequirement requirement;
        requirement.text = kelm::String(L"Feature");
        requirement.rules.push_back({kelm::VersionRangeExpr(">=2.0"), true});
        info.featureRequirements.push_back(requirement);
        locked.writeRequirements(info);
    }
    const std::filesystem::path source = scratchFolder() / "seed-source";
    writeFile(source, fuzz::bytesOf("a small source setup, repeated, repeated, repeated"));
    if (embed)
        locked.write(kelm::String(source.wstring()), Password, Iterations);
    else
        locked.writeSourceHashes(kelm::String(source.wstring()));
    const std::filesystem::path file = scratchFolder() / "seed.ksmp";
    if (locked.save(kelm::String(file.wstring())) != 0)
        return {};
    return readFile(file);
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {lockedSeed(true, true), lockedSeed(false, true), lockedSeed(true, false), bytesOf("OBSIDIA v")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Obsidia5::Session session;
    Obsidia5::StorageLocation location{};
    location.kind = OB5_LOCATION_MEMORY;
    location.size = size;
    location.pointer = data;
    if (session.open(location) != 0)
        return 0;
    const LockedSetup locked(session);

    Bytes binary;
    try {
        locked.verify(binary);
        if (!binary.empty())
            FUZZ_CHECK(lower(locked.binarySha()) == sha1Lower(binary), "verified binary differs from its digest");
    } catch (const kelm::Exception& error) {
        FUZZ_CHECK(stated(error.message().toUtf8()), error.message().toUtf8());
        FUZZ_CHECK(binary.empty(), "a refused verify left output");
    }

    (void)locked.readRequirements();
    const bool embedded = locked.hasEmbeddedSource();
    (void)locked.displayType();
    (void)locked.fileName();

    const std::filesystem::path target = scratchFolder() / "target";
    std::filesystem::remove(target);
    try {
        locked.read(kelm::String(target.wstring()), Password, MaxIterations);
        FUZZ_CHECK(embedded, "a source was read from a locked setup without one");
        FUZZ_CHECK(lower(locked.sourceSha()) == sha1Lower(readFile(target)), "read source differs from its digest");
    } catch (const kelm::Exception& error) {
        FUZZ_CHECK(stated(error.message().toUtf8()), error.message().toUtf8());
        FUZZ_CHECK(!std::filesystem::exists(target), "a refused read left a file");
    }
    // Nothing but the target may stay behind in the folder.
    for (const auto& entry : std::filesystem::directory_iterator(scratchFolder()))
        FUZZ_CHECK(entry.path().filename().string().rfind("ls", 0) != 0, "a temporary file stayed: " + entry.path().string());
    std::filesystem::remove(target);
    return 0;
}
