// Exports the large setup of the export benchmark a given number of times and keeps the last
// binary: for instruction counts under perf or callgrind, and for comparing the bytes of one
// build against another's.
//   export_largesetup <exports> [<binary out>]
#include "bench_exportsetup.h"

#include "export/setup_exportpipeline.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

class NullSink final : public ExportMessageSink
{
public:
    void report(kelm::logging::Level, const kelm::String&) override {}
};

} // namespace

int main(int argc, char** argv)
{
    const int exports = argc > 1 ? std::atoi(argv[1]) : 1;
    const std::filesystem::path path = bench::savedExportSetup(0);
    NullSink sink;
    Display::ExportSetupParams params;
    params.path = kelm::String(path.wstring());
    params.fontTableVariant = true;
    params.reencodeGraphics = true;
    params.progress = &sink;
    int status = 0;
    for (int i = 0; i < exports; ++i) {
        const auto [error, info] = Display::exportSetup(params);
        if (!error.succeeded()) {
            std::fprintf(stderr, "%s\n", error.text().toUtf8().c_str());
            status = 1;
            break;
        }
        const std::filesystem::path binary = info.binaryPath.toStdWString();
        std::error_code ignored;
        if (i + 1 == exports && argc > 2)
            std::filesystem::copy_file(binary, argv[2], std::filesystem::copy_options::overwrite_existing, ignored);
        std::filesystem::remove(binary, ignored);
    }
    std::filesystem::remove(path);
    return status;
}
