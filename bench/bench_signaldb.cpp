// The signal database on the largest real DBC file of the tests (ford_lincoln_base_pt.dbc,
// 807 KB, 331 messages, 2150 signals): reading it from memory as the import reads it (Latin-1
// into UTF-8), and rendering plus writing it as the DBC export does (Latin-1 lines into memory).
// The read is also timed with Debian's canmatrix (python3-canmatrix on /usr/bin/python3) reading
// the same bytes from memory; the read row carries our time as a multiple of canmatrix's
// (vs_canmatrix: below 1 is faster). Targets: the read under 10 ms, the write under 5 ms, and
// vs_canmatrix below 0.1.
#include "sdb_dbcreader.h"
#include "sdb_dbcwriter.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace {

// Times reads and writes of one DBC text held in memory. sample() loads the file on its first call
// and runs the Python script once, then hands the same cached Sample to each benchmark. The read
// benchmark first checks its counts with checkCounts, then times readSample and sets its mean
// beside the cached canmatrix time. A failed Python run costs only that comparison and the
// canmatrix row, while an unreadable file skips all three rows.
constexpr const char* Python = "/usr/bin/python3";
const std::filesystem::path File = std::filesystem::path(SIGNALDB_OPENDBC_DIR) / "dbc/ford_lincoln_base_pt.dbc";
// Both counts belong to this one file. They check our read and canmatrix's alike, and checkCounts
// repeats them in its message texts, so another file means changing all of these together.
constexpr std::size_t Messages = 331;
constexpr std::size_t Signals = 2150;

// canmatrix's best of five reads of the file's bytes from memory, in seconds.
constexpr const char* Script = R"py(
import io, sys, time, warnings
warnings.filterwarnings("ignore")
import canmatrix.formats
data = open(sys.argv[1], "rb").read()
best = float("inf")
for _ in range(5):
    start = time.perf_counter()
    matrix = canmatrix.formats.load_flat(io.BytesIO(data), import_type="dbc")
    best = min(best, time.perf_counter() - start)
print(len(matrix.frames), sum(len(frame.signals) for frame in matrix.frames), repr(best))
)py";

struct Sample
{
    std::string bytes;
    std::string error;
    // Stays negative until a run with matching counts is parsed; the benchmarks test the sign to
    // see whether there is a time to compare with.
    double canmatrixSeconds = -1.0;
    std::string canmatrixError;
};

const Sample& sample()
{
    // A function-local static: the framework may call a benchmark function several times while it
    // settles the iteration count, and the Python run must not be repeated each time.
    static const Sample made = [] {
        Sample s;
        std::ifstream in(File, std::ios::binary);
        if (!in) {
            s.error = "cannot read " + File.string() + " (set SCREENMILL_SHARED_DIR to the folder holding testdata/)";
            return s;
        }
        s.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        // The process id in the name keeps two runs at the same time from overwriting each other's
        // script.
        const std::filesystem::path script =
            std::filesystem::temp_directory_path() / ("screenmill_bench_signaldb_" + std::to_string(::getpid()) + ".py");
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the script before Python opens it.
        std::ofstream(script) << Script;
        FILE* pipe = ::popen((std::string(Python) + " '" + script.string() + "' '" + File.string() + "' 2>/dev/null").c_str(), "r");
        std::string output;
        if (pipe) {
            std::array<char, 512> buffer{};
            // fgets returns at most 511 characters at a time, so a longer line arrives in pieces
            // that are joined here.
            while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe))
                output += buffer.data();
            // pclose waits for Python to end, so the script may be removed only after it.
            if (::pclose(pipe) != 0)
                s.canmatrixError = "python3 with canmatrix failed: " + output;
        } else {
            s.canmatrixError = std::string("cannot start ") + Python;
        }
        std::filesystem::remove(script);
        std::istringstream fields(output);
        std::size_t messages = 0;
        std::size_t signals = 0;
        double seconds = 0.0;
        // The script prints one line such as "331 2150 0.25": frames, signals, seconds. A time
        // counts only when both numbers match, since a parse of other content would be no fair
        // comparison.
        if (fields >> messages >> signals >> seconds) {
            if (messages == Messages && signals == Signals)
                s.canmatrixSeconds = seconds;
            else
                s.canmatrixError = "canmatrix read other counts: " + output;
        } else if (s.canmatrixError.empty()) {
            // Reached only if no earlier error was stored, so the more exact message about a
            // failed start or exit is kept.
            s.canmatrixError = "no timing from canmatrix: " + output;
        }
        return s;
    }();
    return made;
}

bool readSample(sdb::dbc::Database& db, const std::string& bytes)
{
    return sdb::dbc::readDatabase(db, bytes.data(), bytes.size(), "ford_lincoln_base_pt.dbc",
                                  {sdb::dbc::Encoding::Latin1, sdb::dbc::Encoding::Utf8});
}

std::string checkCounts(const sdb::dbc::Database& db)
{
    // The network count is tested first, so networkAt(0) is reached only when there is exactly one
    // network.
    if (db.networkCount() != 1 || db.networkAt(0).messageCount() != Messages)
        return "the read gave other messages than the 331 of the file";
    std::size_t signals = 0;
    for (std::size_t i = 0; i < db.networkAt(0).messageCount(); ++i)
        signals += db.networkAt(0).messageAt(i).signalCount();
    return signals == Signals ? "" : "the read gave other signals than the 2150 of the file";
}

void BM_SignalDbRead(benchmark::State& state)
{
    const Sample& s = sample();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    {
        // This untimed read has its own scope, so its database is gone before the timing starts.
        // An empty text in wrong means success.
        sdb::dbc::Database db;
        const std::string wrong = readSample(db, s.bytes) ? checkCounts(db) : "the read failed";
        if (!wrong.empty()) {
            state.SkipWithError(wrong.c_str());
            return;
        }
    }
    double elapsed = 0.0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        sdb::dbc::Database db;
        benchmark::DoNotOptimize(readSample(db, s.bytes));
        // This clock stops before db is destroyed, whereas the framework's own row time includes
        // the destruction.
        elapsed += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(s.bytes.size()));
    // Mean seconds per read over canmatrix's best: 5 ms against 0.25 s gives 0.02. Without a
    // canmatrix time the counter is left out and the row still stands.
    if (s.canmatrixSeconds > 0.0)
        state.counters["vs_canmatrix"] = elapsed / static_cast<double>(state.iterations()) / s.canmatrixSeconds;
}
BENCHMARK(BM_SignalDbRead)->Unit(benchmark::kMillisecond);

void BM_SignalDbWrite(benchmark::State& state)
{
    const Sample& s = sample();
    if (!s.error.empty()) {
        state.SkipWithError(s.error.c_str());
        return;
    }
    // Read once outside the loop; the iterations all export this same database, each with a fresh
    // ExportText and stream.
    sdb::dbc::Database db;
    readSample(db, s.bytes);
    std::size_t written = 0;
    for (auto _ : state) {
        sdb::dbc::ExportText text;
        text.utf8 = false;
        db.createForExport(text);
        std::ostringstream out;
        benchmark::DoNotOptimize(db.write(text, out));
        written = out.str().size();
    }
    state.counters["bytes_written"] = static_cast<double>(written);
}
BENCHMARK(BM_SignalDbWrite)->Unit(benchmark::kMillisecond);

// canmatrix is timed by python: this row reports its best time.
void BM_SignalDbCanmatrixRead(benchmark::State& state)
{
    const Sample& s = sample();
    if (s.canmatrixSeconds < 0.0) {
        state.SkipWithError((s.error.empty() ? s.canmatrixError : s.error).c_str());
        return;
    }
    for (auto _ : state)
        state.SetIterationTime(s.canmatrixSeconds);
}
// The loop only hands over a stored time, so one iteration is enough; UseManualTime makes the row
// show that time instead of the loop's own.
BENCHMARK(BM_SignalDbCanmatrixRead)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
