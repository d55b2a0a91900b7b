// Our store against SQLite on the work a design tool does: build a document and save it,
// open it and read every value, open it only, and the memory an opened document takes.
//
// The document: items/100 parents of TID 100, each with 100 children spread over TIDs 101
// to 107, every child holding 10 short texts "value-<i>-<v>" (VIDs 2000 to 2009). SQLite
// keeps the same rows in items(id, parent, tid, idx) and vals(item, vid, data), written in
// one transaction with WAL and synchronous NORMAL. Each benchmark runs both engines in
// turn and reports the medians of its rounds: ours_ms, sqlite_ms and ratio (ours /
// SQLite's, below 1 means we are faster). The reported time is ours.
//
// The shape series (one item with children of many TIDs, many children of one TID, a deep
// chain) times our engine alone; per_item_ns staying flat as the count grows shows that
// every operation is linear.
#include "bench_obsidia5.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <malloc.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

using benchob5::fileLocation;
using benchob5::Store;
using benchob5::TempFolder;
using Clock = std::chrono::steady_clock;

constexpr uint16_t kParentTid = 100;
constexpr uint16_t kFirstChildTid = 101;
constexpr uint16_t kChildTids = 7;
constexpr int32_t kChildrenPerParent = 100;
constexpr uint16_t kFirstVid = 2000; // short texts
constexpr uint16_t kValuesPerItem = 10;

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// "value-<i>-<v>" with its NUL; the length counts the NUL. Written by hand: snprintf
// would cost more than either engine spends on the value.
int valueText(char (&buffer)[32], int64_t item, int v)
{
    static constexpr char kPrefix[] = "value-";
    std::memcpy(buffer, kPrefix, sizeof kPrefix - 1);
    int n = sizeof kPrefix - 1;
    char digits[20];
    int d = 0;
    do {
        digits[d++] = static_cast<char>('0' + item % 10);
        item /= 10;
    } while (item > 0);
    while (d > 0)
        buffer[n++] = digits[--d];
    buffer[n++] = '-';
    buffer[n++] = static_cast<char>('0' + v);
    buffer[n++] = '\0';
    return n;
}

// The texts of one item's values: only the last digit differs, so the rest is written once
// per item. Making the texts is no engine's work, and so costs next to nothing in the
// timed loops of either.
class ValueTexts
{
public:
    void startItem(int64_t item) { m_length = valueText(m_text, item, 0); }
    // The text of value v (0 to 9) of the item; its length counts the NUL.
    const char* text(int v)
    {
        m_text[m_length - 2] = static_cast<char>('0' + v);
        return m_text;
    }
    int length() const { return m_length; }

private:
    char m_text[32];
    int m_length = 0;
};

// Which of the parent's children (0 to 99) go to which TID: 15, 15, 14, ... in TID order.
int32_t childrenOfTid(int t)
{
    return kChildrenPerParent / kChildTids + (t < kChildrenPerParent % kChildTids ? 1 : 0);
}

// ---- our engine ----

void buildDocument(const Store& session, int64_t items)
{
    const auto parents = static_cast<int32_t>(items / kChildrenPerParent);
    OB5_appendItems(session.root(), kParentTid, parents);
    int64_t serial = 0;
    ValueTexts texts;
    for (int32_t p = 0; p < parents; ++p) {
        const OB5_Item parent = OB5_getItem(session.root(), kParentTid, p);
        for (int t = 0; t < kChildTids; ++t) {
            const auto tid = static_cast<uint16_t>(kFirstChildTid + t);
            const int32_t count = childrenOfTid(t);
            OB5_appendItems(parent, tid, count);
            for (int32_t c = 0; c < count; ++c, ++serial) {
                const OB5_Item child = OB5_getItem(parent, tid, c);
                texts.startItem(serial);
                for (int v = 0; v < kValuesPerItem; ++v)
                    OB5_setValue(child, static_cast<uint16_t>(kFirstVid + v), texts.text(v), texts.length());
            }
        }
    }
}

// Reads every value of the item's subtree as a client would; the sum keeps the reads.
uint64_t readAll(OB5_Item start)
{
    uint64_t sum = 0;
    std::vector<OB5_Item> stack{start};
    std::vector<uint16_t> tids(65536);
    std::vector<uint16_t> vids(65536);
    char buffer[256];
    while (!stack.empty()) {
        const OB5_Item item = stack.back();
        stack.pop_back();
        const int32_t valueCount = OB5_getValueList(item, vids.data(), static_cast<int32_t>(vids.size()));
        for (int32_t v = 0; v < valueCount; ++v)
            sum += OB5_getValue(item, vids[static_cast<size_t>(v)], buffer, sizeof buffer) + uint8_t(buffer[0]);
        const int32_t tidCount = OB5_getTypeList(item, tids.data(), static_cast<int32_t>(tids.size()));
        // Pushed in reverse so the walk visits children in order.
        for (int32_t t = tidCount - 1; t >= 0; --t) {
            const uint16_t tid = tids[static_cast<size_t>(t)];
            for (int32_t i = OB5_getItemCount(item, tid) - 1; i >= 0; --i)
                stack.push_back(OB5_getItem(item, tid, i));
        }
    }
    return sum;
}

bool ob5Open(const Store& session, const std::wstring& path)
{
    const OB5_Location from = fileLocation(path);
    return OB5_open(session.session(), &from, nullptr, 0) == 0;
}

bool ob5Save(const Store& session, const std::wstring& path)
{
    const OB5_Location to = fileLocation(path);
    return OB5_save(session.session(), &to, nullptr, 0) == 0;
}

// ---- SQLite ----

class Db
{
public:
    explicit Db(const std::string& path)
    {
        if (sqlite3_open(path.c_str(), &m_db) != SQLITE_OK)
            fail("open");
    }
    ~Db() { sqlite3_close(m_db); }
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    sqlite3* get() const { return m_db; }
    void exec(const char* sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql);
    }
    sqlite3_stmt* prepare(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) != SQLITE_OK)
            fail(sql);
        return statement;
    }
    [[noreturn]] void fail(const std::string& what) const
    {
        std::fprintf(stderr, "SQLite: %s: %s\n", what.c_str(), sqlite3_errmsg(m_db));
        std::abort();
    }

private:
    sqlite3* m_db = nullptr;
};

void removeDatabase(const std::string& path)
{
    for (const char* suffix : {"", "-wal", "-shm"})
        std::remove((path + suffix).c_str());
}

void sqliteSave(const std::string& path, int64_t items)
{
    removeDatabase(path);
    Db db(path);
    db.exec("PRAGMA journal_mode=WAL");
    db.exec("PRAGMA synchronous=NORMAL");
    db.exec("CREATE TABLE items(id INTEGER PRIMARY KEY, parent INTEGER, tid INTEGER, idx INTEGER)");
    db.exec("CREATE TABLE vals(item INTEGER, vid INTEGER, data BLOB)");
    db.exec("BEGIN");
    sqlite3_stmt* item = db.prepare("INSERT INTO items(id, parent, tid, idx) VALUES(?, ?, ?, ?)");
    sqlite3_stmt* val = db.prepare("INSERT INTO vals(item, vid, data) VALUES(?, ?, ?)");
    const auto insertItem = [&](int64_t id, int64_t parent, int tid, int idx) {
        sqlite3_bind_int64(item, 1, id);
        sqlite3_bind_int64(item, 2, parent);
        sqlite3_bind_int(item, 3, tid);
        sqlite3_bind_int(item, 4, idx);
        if (sqlite3_step(item) != SQLITE_DONE)
            db.fail("insert item");
        sqlite3_reset(item);
    };
    const auto parents = static_cast<int32_t>(items / kChildrenPerParent);
    int64_t nextId = 1;
    int64_t serial = 0;
    ValueTexts texts;
    for (int32_t p = 0; p < parents; ++p) {
        const int64_t parentId = nextId++;
        insertItem(parentId, 0, kParentTid, p);
        for (int t = 0; t < kChildTids; ++t) {
            for (int32_t c = 0; c < childrenOfTid(t); ++c, ++serial) {
                const int64_t childId = nextId++;
                insertItem(childId, parentId, kFirstChildTid + t, c);
                texts.startItem(serial);
                for (int v = 0; v < kValuesPerItem; ++v) {
                    sqlite3_bind_int64(val, 1, childId);
                    sqlite3_bind_int(val, 2, kFirstVid + v);
                    sqlite3_bind_blob(val, 3, texts.text(v), texts.length(), SQLITE_STATIC);
                    if (sqlite3_step(val) != SQLITE_DONE)
                        db.fail("insert value");
                    sqlite3_reset(val);
                }
            }
        }
    }
    sqlite3_finalize(item);
    sqlite3_finalize(val);
    db.exec("COMMIT");
}

// Opens the database and, when `scan`, steps through every value.
uint64_t sqliteOpen(const std::string& path, bool scan)
{
    Db db(path);
    sqlite3_stmt* statement = db.prepare("SELECT item, vid, data FROM vals");
    uint64_t sum = 0;
    while (scan && sqlite3_step(statement) == SQLITE_ROW) {
        const auto* data = static_cast<const uint8_t*>(sqlite3_column_blob(statement, 2));
        sum += static_cast<uint64_t>(sqlite3_column_int64(statement, 0) + sqlite3_column_int(statement, 1)
                                     + sqlite3_column_bytes(statement, 2) + (data ? data[0] : 0));
    }
    sqlite3_finalize(statement);
    return sum;
}

// ---- the comparison ----

// One document in both forms, made once per size.
struct Files
{
    TempFolder folder;
    std::wstring ours;
    std::string sqlite;

    explicit Files(int64_t items)
    {
        ours = (folder / "doc.ob5").wstring();
        sqlite = (folder / "doc.db").string();
        const Store session;
        buildDocument(session, items);
        ob5Save(session, ours);
        sqliteSave(sqlite, items);
    }
};

// Runs both sides once per round, alternating, and reports the medians.
void compare(benchmark::State& state, const std::function<double()>& ours, const std::function<double()>& sqlite)
{
    std::vector<double> oursMs;
    std::vector<double> sqliteMs;
    for (auto _ : state) {
        oursMs.push_back(ours());
        sqliteMs.push_back(sqlite());
        state.SetIterationTime(oursMs.back() / 1000);
    }
    const double o = median(oursMs);
    const double s = median(sqliteMs);
    state.counters["ours_ms"] = o;
    state.counters["sqlite_ms"] = s;
    state.counters["ratio"] = s > 0 ? o / s : 0;
}

// Build the tree in memory and save it to a file, against inserting the rows.
void CompareSave(benchmark::State& state)
{
    const int64_t items = state.range(0);
    const TempFolder folder;
    const std::wstring ours = (folder / "doc.ob5").wstring();
    const std::string sqlite = (folder / "doc.db").string();
    compare(
        state,
        [&] {
            const Store session;
            const auto start = Clock::now();
            buildDocument(session, items);
            if (!ob5Save(session, ours))
                state.SkipWithError(OB5_lastErrorString(session.session()));
            return msSince(start);
        },
        [&] {
            const auto start = Clock::now();
            sqliteSave(sqlite, items);
            return msSince(start);
        });
}

// Open the file into a new session, read every value, let the session go; against
// opening the database and stepping through every value.
void CompareOpenReadAll(benchmark::State& state)
{
    const Files files(state.range(0));
    compare(
        state,
        [&] {
            const auto start = Clock::now();
            {
                const Store session;
                if (!ob5Open(session, files.ours))
                    state.SkipWithError(OB5_lastErrorString(session.session()));
                benchmark::DoNotOptimize(readAll(session.root()));
            }
            return msSince(start);
        },
        [&] {
            const auto start = Clock::now();
            benchmark::DoNotOptimize(sqliteOpen(files.sqlite, true));
            return msSince(start);
        });
}

// Open alone. SQLite reads only its schema here: its rows wait on disk until asked for.
void CompareOpenOnly(benchmark::State& state)
{
    const Files files(state.range(0));
    compare(
        state,
        [&] {
            const auto start = Clock::now();
            {
                const Store session;
                if (!ob5Open(session, files.ours))
                    state.SkipWithError(OB5_lastErrorString(session.session()));
            }
            return msSince(start);
        },
        [&] {
            const auto start = Clock::now();
            benchmark::DoNotOptimize(sqliteOpen(files.sqlite, false));
            return msSince(start);
        });
}

long statusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const size_t length = std::strlen(field);
    while (std::getline(status, line)) {
        if (line.compare(0, length, field) == 0)
            return std::strtol(line.c_str() + length + 1, nullptr, 10);
    }
    return -1;
}

// The memory `work` adds at its peak, measured in a child process so that neither the
// benchmark's own allocations nor the other engine's count: freed heap is handed back and
// the peak reset before the work starts.
double peakKb(const std::function<void()>& work)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = statusKb("VmRSS:");
        work();
        const double grown = static_cast<double>(statusKb("VmHWM:") - before);
        [[maybe_unused]] const auto written = ::write(pipeFds[1], &grown, sizeof grown);
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    double grown = -1;
    if (::read(pipeFds[0], &grown, sizeof grown) != sizeof grown)
        grown = -1;
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
    return grown;
}

// Peak memory of an opened store (ours: open alone, which loads everything; SQLite: open
// and read every value, which is when its cache fills). Reported in MB and as ratios to
// SQLite's peak and to our file's size.
void ComparePeakMemory(benchmark::State& state)
{
    const Files files(state.range(0));
    double ours = 0;
    double sqlite = 0;
    for (auto _ : state) {
        ours = peakKb([&] {
            const Store session;
            ob5Open(session, files.ours);
        });
        sqlite = peakKb([&] { sqliteOpen(files.sqlite, true); });
        state.SetIterationTime(1e-3);
    }
    const double fileKb = static_cast<double>(std::filesystem::file_size(files.ours)) / 1024;
    state.counters["ours_MB"] = ours / 1024;
    state.counters["sqlite_MB"] = sqlite / 1024;
    state.counters["file_MB"] = fileKb / 1024;
    state.counters["ratio"] = sqlite > 0 ? ours / sqlite : 0;
    state.counters["per_file_size"] = ours / fileKb;
}

void scale(benchmark::internal::Benchmark* b)
{
    b->UseManualTime()->Unit(benchmark::kMillisecond);
    b->Arg(10000)->Arg(100000)->Arg(1000000);
}

BENCHMARK(CompareSave)->Apply(scale)->Iterations(5);
BENCHMARK(CompareOpenReadAll)->Apply(scale)->Iterations(5);
BENCHMARK(CompareOpenOnly)->Apply(scale)->Iterations(5);
BENCHMARK(ComparePeakMemory)->Apply(scale)->Iterations(1);

// ---- shapes that once hid quadratic costs ----

enum Shape { kManyTids, kManyItems, kDeepChain };

// Every item holds one 8-byte value; `count` items below the root.
void buildShape(const Store& session, Shape shape, int32_t count)
{
    const uint64_t value = 42;
    switch (shape) {
    case kManyTids:
        for (int32_t i = 0; i < count; ++i) {
            const auto tid = static_cast<uint16_t>(i + 1);
            OB5_appendItems(session.root(), tid, 1);
            OB5_setValue(OB5_getItem(session.root(), tid, 0), 13500, &value, 8);
        }
        return;
    case kManyItems:
        OB5_appendItems(session.root(), 101, count);
        for (int32_t i = 0; i < count; ++i)
            OB5_setValue(OB5_getItem(session.root(), 101, i), 13500, &value, 8);
        return;
    case kDeepChain: {
        OB5_Item item = session.root();
        for (int32_t i = 0; i < count; ++i) {
            OB5_appendItems(item, 101, 1);
            item = OB5_getItem(item, 101, 0);
            OB5_setValue(item, 13500, &value, 8);
        }
        return;
    }
    }
}

// Save, open, walk, copy and release, each timed.
void Ob5Shape(benchmark::State& state)
{
    const auto shape = static_cast<Shape>(state.range(0));
    const auto count = static_cast<int32_t>(state.range(1));
    const TempFolder folder;
    const std::wstring path = (folder / "shape.ob5").wstring();
    const Store source;
    buildShape(source, shape, count);
    std::vector<double> save, open, walk, copy, release, total;
    for (auto _ : state) {
        auto start = Clock::now();
        ob5Save(source, path);
        save.push_back(msSince(start));
        auto session = std::make_unique<Store>();
        start = Clock::now();
        ob5Open(*session, path);
        open.push_back(msSince(start));
        start = Clock::now();
        benchmark::DoNotOptimize(readAll(session->root()));
        walk.push_back(msSince(start));
        auto target = std::make_unique<Store>();
        start = Clock::now();
        OB5_copyItem(session->root(), target->root());
        copy.push_back(msSince(start));
        start = Clock::now();
        session.reset();
        target.reset();
        release.push_back(msSince(start));
        total.push_back(save.back() + open.back() + walk.back() + copy.back() + release.back());
        state.SetIterationTime(total.back() / 1000);
    }
    state.counters["save_ms"] = median(save);
    state.counters["open_ms"] = median(open);
    state.counters["walk_ms"] = median(walk);
    state.counters["copy_ms"] = median(copy);
    state.counters["release_ms"] = median(release);
    state.counters["per_item_ns"] = median(total) * 1e6 / count;
}

BENCHMARK(Ob5Shape)
    ->ArgNames({"shape", "items"})
    ->ArgsProduct({{kManyTids}, {4096, 16384, 65535}})
    ->ArgsProduct({{kManyItems, kDeepChain}, {10000, 100000, 1000000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace
