// Locked setups: storing the binary of the large setup's export (xz preset 3, padding,
// AES-256-CBC, the digests) and taking it out again with every check, and one password key
// at the default iteration count, which is what a user waits for on each write and each
// read of an embedded source.
#include "bench_largesetup.h"

#include "export/setup_exportjobs.h"
#include "export/setup_exportpipeline.h"
#include "export/setup_lockedsetup.h"

#include "storage_session.h"

#include "cache/kelm_pngfile.h"
#include "codec/kelm_digest.h"

#include <benchmark/benchmark.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

class NullSink final : public ExportMessageSink
{
public:
    void report(kelm::logging::Level, const kelm::String&) override {}
};

// The stamped binary of the large setup's export, made once.
const std::vector<std::uint8_t>& largeBinary()
{
    static const std::vector<std::uint8_t> binary = [] {
        kelm::EnsureImageHandlers();
        Obsidia5::Session session;
        bench::fillLargeStore(OB5_getRoot(session.handle()));
        const auto path = std::filesystem::temp_directory_path() / ("bench-locked-" + std::to_string(::getpid()) + ".ksm");
        session.saveToFile(path.wstring());
        NullSink sink;
        Display::ExportSetupParams params;
        params.path = kelm::String(path.wstring());
        params.fontTableVariant = true;
        params.progress = &sink;
        const auto [error, info] = Display::exportSetup(params);
        std::filesystem::remove(path);
        std::vector<std::uint8_t> bytes;
        if (error.succeeded()) {
            std::ifstream in(std::filesystem::path(info.binaryPath.toStdWString()), std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            std::filesystem::remove(info.binaryPath.toStdWString());
        }
        stampBinaryLength(bytes);
        return bytes;
    }();
    return binary;
}

void LockedSetupWriteData(benchmark::State& state)
{
    const std::vector<std::uint8_t>& binary = largeBinary();
    if (binary.empty()) {
        state.SkipWithError("the export failed");
        return;
    }
    LockedSetup locked;
    locked.create();
    for (auto _ : state)
        locked.writeData(binary);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(binary.size()));
    state.counters["bytes"] = static_cast<double>(binary.size());
}
BENCHMARK(LockedSetupWriteData)->Unit(benchmark::kMillisecond);

void LockedSetupVerify(benchmark::State& state)
{
    const std::vector<std::uint8_t>& binary = largeBinary();
    if (binary.empty()) {
        state.SkipWithError("the export failed");
        return;
    }
    LockedSetup locked;
    locked.create();
    locked.writeData(binary);
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        locked.verify(out);
        benchmark::DoNotOptimize(out.data());
    }
    if (out != binary)
        state.SkipWithError("verify gave another binary");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(binary.size()));
}
BENCHMARK(LockedSetupVerify)->Unit(benchmark::kMillisecond);

// One key derivation at the stored default: the cost of each password operation.
void PasswordKeyAtDefaultCount(benchmark::State& state)
{
    const std::string password = "a typical password";
    const std::array<std::uint8_t, 16> salt{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    std::array<std::uint8_t, 32> key{};
    for (auto _ : state) {
        kelm::pbkdf2HmacSha256(std::span(reinterpret_cast<const std::uint8_t*>(password.data()), password.size()), salt,
                               lockedsetup::DefaultPasswordIterations, key);
        benchmark::DoNotOptimize(key.data());
    }
    state.counters["iterations"] = lockedsetup::DefaultPasswordIterations;
}
BENCHMARK(PasswordKeyAtDefaultCount)->Unit(benchmark::kMillisecond);

} // namespace
