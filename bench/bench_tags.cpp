// Tags: rebuilding the merged definitions of 2 000 names spread over the all-users file, the
// per-user file and the setup (it runs after every definition and every undo; target under
// 5 ms), counting 10 000 library entries of up to 10 tags each into a filter model and copying
// the counts into the selector's (under 20 ms), and matching those entries against a filter
// (under 2 ms: the screen library filters as the user clicks).
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_tagdefinitions.h"
#include "screens/setup_tagfilter.h"

#include "storage_ids.h"

#include "model/kelm_setupundoscope.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr int Definitions = 2000;
constexpr int Entries = 10000;

std::string tagName(int number)
{
    return "Tag " + std::to_string(number);
}

// A third of the names in each source, with a quarter of them in two sources.
struct DefinitionsFixture
{
    DefinitionsFixture()
    {
        std::string pattern = (fs::temp_directory_path() / "bench_tags_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        folder = pattern;
        std::ofstream common(folder / "common.xml");
        std::ofstream user(folder / "user.xml");
        common << "<tags>";
        user << "<tags>";
        setup = newSetupModel(9);
        SetupTagDefinitionsModel setupTags(setup->rootItem()->childGroup(TID_TAG, true));
        const kelm::SetupUndoScope scope(*setup, kelm::String(L"fill"));
        for (int i = 0; i < Definitions; ++i) {
            const std::string name = tagName(i);
            if (i % 3 == 0 || i % 4 == 0)
                common << "<tag name=\"" << name << "\"/>";
            if (i % 3 == 1 || i % 4 == 1)
                user << "<tag name=\"" << name << "\"/>";
            if (i % 3 == 2)
                setupTags.defineTag(kelm::String::fromUtf8(name));
        }
        common << "</tags>";
        user << "</tags>";
    }
    ~DefinitionsFixture()
    {
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    fs::path folder;
    std::shared_ptr<SetupModel> setup;
};

void UpdateTagDefinitionList(benchmark::State& state)
{
    DefinitionsFixture fixture;
    TagDefinitionsModel model(*fixture.setup, kelm::String((fixture.folder / "common.xml").wstring()),
                              kelm::String((fixture.folder / "user.xml").wstring()));
    for (auto _ : state)
        model.updateList();
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(UpdateTagDefinitionList)->Unit(benchmark::kMillisecond);

struct LibraryEntry
{
    kelm::String tags;
    bool favourite;
};

const std::vector<LibraryEntry>& libraryEntries()
{
    static const std::vector<LibraryEntry> entries = [] {
        std::vector<LibraryEntry> made;
        unsigned seed = 7;
        for (int i = 0; i < Entries; ++i) {
            seed = seed * 1103515245u + 12345u;
            const int count = static_cast<int>((seed >> 8) % 11);
            std::string tags;
            for (int t = 0; t < count; ++t) {
                seed = seed * 1103515245u + 12345u;
                tags += (t ? ";" : "") + tagName(static_cast<int>((seed >> 8) % 300));
            }
            made.push_back({kelm::String::fromUtf8(tags), i % 7 == 0});
        }
        return made;
    }();
    return entries;
}

void CountLibraryEntries(benchmark::State& state)
{
    const std::vector<LibraryEntry>& entries = libraryEntries();
    TagFilterModel shown;
    for (auto _ : state) {
        TagFilterModel counts;
        for (const LibraryEntry& entry : entries)
            counts.countEntry(entry.tags, entry.favourite);
        shown.copyCountsFrom(counts);
    }
    state.counters["rows"] = shown.rowCount();
}
BENCHMARK(CountLibraryEntries)->Unit(benchmark::kMillisecond);

void MatchLibraryEntries(benchmark::State& state)
{
    const std::vector<LibraryEntry>& entries = libraryEntries();
    TagFilter filter;
    filter.enabled = true;
    filter.untagged = false;
    filter.mode = state.range(0) == 0 ? TagFilterMode::Any : TagFilterMode::All;
    for (int t = 0; t < 5; ++t)
        filter.tags.insert(kelm::String::fromUtf8(tagName(t * 37)));
    int passed = 0;
    for (auto _ : state) {
        passed = 0;
        for (const LibraryEntry& entry : entries)
            passed += filter.matches(entry.tags, entry.favourite) ? 1 : 0;
        benchmark::DoNotOptimize(passed);
    }
    state.counters["passed"] = passed;
}
BENCHMARK(MatchLibraryEntries)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
