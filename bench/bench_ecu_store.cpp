// The store of installed definitions: a look-up in a manifest of 1 000 entries that did not
// change, which costs one SHA-1 of the file and a search of the list in memory. Goal: under
// 0.5 ms per look-up in a release build.
#include "identity/kelmcom_ecuidentity.h"
#include "store/kelmcom_ecuinstallation.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int EntryCount = 1000;

void BM_EcuStore_LookUpUnchangedManifest(benchmark::State& state)
{
    std::string pattern = (fs::temp_directory_path() / "bench_ecu_store_XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path folder(pattern);
    fs::create_directories(folder / "KYN");
    const fs::path manifest = folder / "ecu_installations.xml";
    {
        std::ofstream out(manifest);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<installations revision=\"00112233445566778899AABBCCDDEEFF\">\n";
        for (int i = 0; i < EntryCount; ++i)
            out << "<ecu name=\"ECU" << i << "\" version=\"1." << i << "\" filename=\"ecu" << i
                << ".kyn\" origpath=\"{&quot;Name&quot;:&quot;ECU" << i << "&quot;,&quot;Version&quot;:&quot;1." << i
                << "&quot;,&quot;OriginalPath&quot;:&quot;/src/ecu" << i << ".kyn&quot;}\" check_updates=\"1\"/>\n";
        out << "</installations>\n";
    }
    {
        kelmcom::EcuInstallHandler store(kelm::String(manifest.wstring()), kelm::String((folder / "KYN").wstring()));
        kelmcom::EcuIdentity query;
        query.parse(R"({"Name":"ECU777","Version":"1.777"})");
        if (!store.findInstallation(query))
            state.SkipWithError("the entry is not found");
        for (auto _ : state)
            benchmark::DoNotOptimize(store.findInstallation(query));
        if (store.readCount() != 1)
            state.SkipWithError("the unchanged manifest was read again");
    }
    fs::remove_all(folder);
}

} // namespace

BENCHMARK(BM_EcuStore_LookUpUnchangedManifest)->Unit(benchmark::kMicrosecond);
