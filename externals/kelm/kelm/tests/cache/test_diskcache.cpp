#include "cache/kelm_diskcache.h"

#include "system/kelm_path.h"
#include "system/kelm_sqlite.h"

#include "test_cachesupport.h"
#include "testsupport.h"
#include "testsupport_logging.h"
#include "testsupport_privileges.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;
using cachetest::Row;
using cachetest::rows;
using kelm::DiskCache;
using kelm::String;

namespace {

constexpr const char* AbcKey = "a9993e364706816aba3e25717850c26c9cd0d89d";     // SHA-1 of "abc"
constexpr const char* HelloKey = "aaf4c61ddcc5e8a2dabede0f3b482cd9aea9434d";   // SHA-1 of "hello"
constexpr const char* EmptyKey = "da39a3ee5e6b4b0d3255bfef95601890afd80709";   // SHA-1 of nothing
constexpr const char* CorruptionLine = "<Error> :Disk cache corrupted.  Erasing entire cache and recreating database: ";

String text(const fs::path& path)
{
    return String::fromUtf8(path.string());
}

class DiskCacheTest : public ::testing::Test
{
protected:
    // A file outside the cache, as a caller hands it to storeFile.
    String source(const std::string& name, const std::string& bytes) const
    {
        testsupport::writeFile(dir / name, bytes);
        return text(dir / name);
    }

    std::unique_ptr<DiskCache> open(const kelm::DiskCacheOptions& options = {}) const
    {
        return std::make_unique<DiskCache>(text(root), options);
    }

    // The level and text of every line logged so far: "<Info> :initDatabase".
    std::vector<std::string> logged() const
    {
        std::vector<std::string> result;
        for (const std::string& line : log->lines) {
            const auto end = line.find("> :");
            const auto start = end == std::string::npos ? end : line.rfind('<', end);
            result.push_back(start == std::string::npos ? line : line.substr(start));
        }
        return result;
    }

    bool wasLogged(const std::string& wanted) const
    {
        const auto lines = logged();
        return std::find(lines.begin(), lines.end(), wanted) != lines.end();
    }

    testsupport::TempDir dir;
    fs::path root = dir / "cache";
    std::shared_ptr<testsupport::RecordedLog> log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger logger{testsupport::recordingLogger(log)};
};

TEST(DiskCacheText, ParseCacheVersion)
{
    const struct
    {
        std::string bytes;
        std::optional<std::int64_t> want;
    } cases[] = {
        {"2", 2}, {"02", 2}, {" 2\r\n", 2}, {"1", 1}, {"", std::nullopt}, {"x", std::nullopt},
        {"2x", std::nullopt}, {"+2", std::nullopt}, {"-2", std::nullopt}, {"2 2", std::nullopt},
        {std::string("2\0", 2), std::nullopt}, {"999999999", 999999999}, {"9999999999", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::ParseCacheVersion(c.bytes), c.want) << '"' << c.bytes << '"';
}

TEST(DiskCacheText, OnlyFortyLowerCaseHexDigitsAreObjectKeys)
{
    const struct
    {
        std::string key;
        bool want;
    } cases[] = {
        {AbcKey, true},
        {"A9993E364706816ABA3E25717850C26C9CD0D89D", false},
        {std::string(AbcKey).substr(1), false},
        {std::string(AbcKey) + "0", false},
        {"../../../../../../../../../../etc/passwd", false},
        {"a9/../../../../../../../../../../../../x", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::IsObjectKey(c.key), c.want) << c.key;
}

TEST_F(DiskCacheTest, FreshCacheInTheUsersDataFolder)
{
    const testsupport::ScopedEnv data("XDG_DATA_HOME", (dir / "data").string());
    const String cacheRoot = kelm::CommonAppDataPath(L"cache", false);
    ASSERT_EQ(cacheRoot.Find(text(dir / "data")), 0) << cacheRoot;
    root = fs::path(cacheRoot.toUtf8());

    const auto cache = open();
    EXPECT_EQ(testsupport::readFile(root / "version"), "2");
    struct stat status{};
    ASSERT_EQ(::stat(root.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(testsupport::folderEntries(root), (std::vector<std::string>{"index.db", "objects", "temp", "version"}));
    // The lock of the folder's making lies beside it, since the folder may be deleted under it.
    EXPECT_TRUE(fs::is_regular_file(root.string() + ".lock"));
    EXPECT_EQ(logged(), (std::vector<std::string>{"<Info> :initDatabase", "<Info> :openDatabase",
                                                  "<Info> :ensureSchema", "<Info> :writeCacheVersion"}));

    auto schema = cachetest::openIndex(root)->prepare("SELECT type, name, sql FROM sqlite_master ORDER BY name");
    std::vector<std::string> entries;
    while (schema->step())
        entries.push_back(std::string(schema->columnBytes(0)) + " " + std::string(schema->columnBytes(1)) + ": " +
                          std::string(schema->columnBytes(2)));
    EXPECT_EQ(entries,
              (std::vector<std::string>{
                  "table kv: CREATE TABLE kv (key TEXT PRIMARY KEY, value TEXT, size INTEGER, clock INTEGER DEFAULT 0)",
                  "index kv_clock: CREATE INDEX kv_clock ON kv(clock)",
                  "index kv_index: CREATE INDEX kv_index ON kv(value)",
                  "index sqlite_autoindex_kv_1: ",
              }));
}

TEST_F(DiskCacheTest, StoredFilesAreKeyedByContentAndClocked)
{
    const auto cache = open();
    const String abc = source("a.bin", "abc");
    EXPECT_EQ(cache->storeFile(abc), AbcKey);
    EXPECT_EQ(cache->storeFile(source("h.bin", "hello")), HelloKey);
    EXPECT_FALSE(fs::exists(dir / "a.bin"));   // moved, not copied
    EXPECT_EQ(rows(root), (std::vector<Row>{{AbcKey, "", 3, 2}, {HelloKey, "", 5, 3}}));

    const fs::path object = root / "objects" / "a9" / "993e364706816aba3e25717850c26c9cd0d89d";
    EXPECT_EQ(cache->lookupPath(AbcKey), text(object));
    EXPECT_EQ(testsupport::readFile(object), "abc");
    EXPECT_EQ(rows(root), (std::vector<Row>{{HelloKey, "", 5, 3}, {AbcKey, "", 3, 4}}));

    // The same bytes again, from another file: one object file, one row, a later clock.
    EXPECT_EQ(cache->storeFile(source("again.bin", "abc")), AbcKey);
    EXPECT_EQ(testsupport::folderEntries(root / "objects" / "a9"), (std::vector<std::string>{"993e364706816aba3e25717850c26c9cd0d89d"}));
    EXPECT_EQ(rows(root), (std::vector<Row>{{HelloKey, "", 5, 3}, {AbcKey, "", 3, 5}}));
}

TEST_F(DiskCacheTest, StoreEdges)
{
    const auto cache = open();

    // An empty file is stored with size 0, which no path is given for; its row is touched.
    EXPECT_EQ(cache->storeFile(source("empty.bin", "")), EmptyKey);
    EXPECT_EQ(cache->lookupPath(EmptyKey), String());
    EXPECT_EQ(rows(root), (std::vector<Row>{{EmptyKey, "", 0, 3}}));

    // Keys and values are bound, never SQL: quotes and statements are plain bytes.
    const std::string key = "it's'; DROP TABLE kv; --";
    const std::string value = "x'); DELETE FROM kv; --\xc3\xa9";
    cache->putValue(key, value);
    EXPECT_EQ(cache->getValue(key), value);
    EXPECT_EQ(rows(root), (std::vector<Row>{{EmptyKey, "", 0, 3}, {key, value, std::int64_t(value.size()), 5}}));

    // An absent key reads empty and touches nothing.
    const auto before = rows(root);
    EXPECT_EQ(cache->getValue("absent"), "");
    EXPECT_EQ(cache->lookupPath("absent"), String());
    EXPECT_EQ(rows(root), before);

    // A value row never becomes a path, even with a size above 0.
    cache->putValue("../../outside", "something");
    EXPECT_EQ(cache->lookupPath("../../outside"), String());

    // remove drops the row and leaves the stored file.
    EXPECT_EQ(cache->storeFile(source("a.bin", "abc")), AbcKey);
    const String object = cache->lookupPath(AbcKey);
    cache->remove(AbcKey);
    EXPECT_EQ(cache->lookupPath(AbcKey), String());
    EXPECT_TRUE(fs::exists(object.toUtf8()));

    cache->putValue("k1", "shared");
    cache->putValue("k2", "shared");
    cache->removeByValue("shared");
    EXPECT_EQ(cache->getValue("k1"), "");
    EXPECT_EQ(cache->getValue("k2"), "");
    EXPECT_EQ(cache->getValue(key), value);
}

TEST_F(DiskCacheTest, MissingObjectFileIsNoticedOnlyByItsRecordedSize)
{
    const auto cache = open();
    EXPECT_EQ(cache->storeFile(source("a.bin", "abc")), AbcKey);
    const String object = cache->lookupPath(AbcKey);
    fs::remove(object.toUtf8());
    // The path still comes back; readers of it find no file (an empty bitmap for a loader).
    EXPECT_EQ(cache->lookupPath(AbcKey), object);

    // A file that cannot be read cannot be keyed.
    EXPECT_THROW(cache->storeFile(text(dir / "no-such-file")), kelm::Exception);
}

TEST_F(DiskCacheTest, FailedMoveRecordsSizeZero)
{
    const auto cache = open();
    // A file where the key's folder belongs makes the move fail.
    testsupport::writeFile(root / "objects" / "aa", "in the way");
    const String hello = source("h.bin", "hello");
    EXPECT_EQ(cache->storeFile(hello), HelloKey);
    EXPECT_TRUE(fs::exists(hello.toUtf8()));
    EXPECT_EQ(cache->lookupPath(HelloKey), String());
    EXPECT_EQ(rows(root), (std::vector<Row>{{HelloKey, "", 0, 3}}));
    EXPECT_TRUE(wasLogged("<Warning> :storeFile: cannot move " + hello.toUtf8() + " to " +
                          (root / "objects" / "aa" / "f4c61ddcc5e8a2dabede0f3b482cd9aea9434d").string()));
}

TEST_F(DiskCacheTest, VersionDecidesWhetherTheFolderSurvives)
{
    const struct
    {
        std::optional<std::string> version;   // nullopt: no "version" file
        bool kept;
        bool folder = false;                  // "version" is a folder holding a file of this text
    } cases[] = {{std::nullopt, false}, {"1", false}, {"x", false}, {"", false}, {"2", true}, {"2", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version.value_or("(none)") + (c.folder ? " in a folder" : ""));
        fs::remove_all(root);
        open()->putValue("key", "value");
        fs::remove(root / "version");
        if (c.folder) {
            fs::create_directories(root / "version");
            testsupport::writeFile(root / "version" / "2", *c.version);
        } else if (c.version)
            testsupport::writeFile(root / "version", *c.version);

        log->lines.clear();
        const auto cache = open();
        EXPECT_EQ(cache->getValue("key"), c.kept ? "value" : "");
        EXPECT_EQ(wasLogged("<Info> :deleteCacheFolder: " + root.string()), !c.kept);
        EXPECT_EQ(testsupport::readFile(root / "version"), "2");
    }
}

TEST_F(DiskCacheTest, CorruptOrForeignIndexLeavesAnEmptyWorkingCache)
{
    const auto foreign = [](const fs::path& file) {
        auto db = std::make_shared<kelm::SQLite::Db>(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        db->exec("CREATE TABLE kv (a INTEGER, b BLOB)");
        db->exec("INSERT INTO kv VALUES (1, x'00')");
    };
    const struct
    {
        const char* name;
        std::function<void(const fs::path&)> make;
    } cases[] = {
        {"garbage", [](const fs::path& file) { testsupport::writeFile(file, std::string(4096, 'x')); }},
        {"bad header", [](const fs::path& file) { testsupport::writeFile(file, std::string("SQLite format 3\0", 16) + std::string(200, '\xff')); }},
        {"foreign layout", foreign},
        {"a folder", [](const fs::path& file) { fs::create_directories(file / "inside"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(root);
        open()->putValue("key", "value");
        testsupport::writeFile(root / "objects" / "left-over", "x");
        fs::remove(root / "index.db");
        c.make(root / "index.db");

        log->lines.clear();
        const auto cache = open();
        EXPECT_TRUE(wasLogged(CorruptionLine + root.string()));
        EXPECT_FALSE(fs::exists(root / "objects" / "left-over"));
        EXPECT_EQ(cache->getValue("key"), "");
        cache->putValue("key", "new");
        EXPECT_EQ(cache->getValue("key"), "new");
        EXPECT_EQ(testsupport::readFile(root / "version"), "2");
    }
}

TEST_F(DiskCacheTest, SecondFailedOpeningPropagates)
{
    // Below a plain file no folder can be made: the retry after the erase fails too, and
    // that failure reaches the caller instead of another retry.
    testsupport::writeFile(dir / "plain", "x");
    root = dir / "plain" / "cache";
    EXPECT_THROW(open(), kelm::Exception);
    EXPECT_EQ(testsupport::readFile(dir / "plain"), "x");
}

TEST_F(DiskCacheTest, ReadOnlyIndexIsErased)
{
    if (testsupport::rerunUnprivileged())
        return;
    open()->putValue("key", "value");
    fs::permissions(root / "index.db", fs::perms::owner_read);
    const auto cache = open();
    EXPECT_TRUE(wasLogged(CorruptionLine + root.string()));
    EXPECT_EQ(cache->getValue("key"), "");
    cache->putValue("key", "new");
    EXPECT_EQ(cache->getValue("key"), "new");
}

TEST_F(DiskCacheTest, LockedDatabaseFailsAfterTheBusyTimeoutAndIsNotErased)
{
    // No wait, so the test does not sleep; the designer waits 2000 ms.
    const kelm::DiskCacheOptions noWait{std::chrono::milliseconds(0)};
    auto cache = open(noWait);
    cache->putValue("key", "value");

    auto other = cachetest::openIndex(root);
    other->exec("BEGIN EXCLUSIVE");
    try {
        cache->putValue("key", "changed");
        FAIL() << "no exception";
    } catch (const kelm::SQLite::DbException& e) {
        EXPECT_EQ(e.code(), SQLITE_BUSY);
    }
    EXPECT_THROW(cache->getValue("key"), kelm::SQLite::DbException);

    // Another designer holding the lock while this one starts: an error, not corruption.
    cache.reset();
    EXPECT_THROW(open(noWait), kelm::SQLite::DbException);
    EXPECT_FALSE(wasLogged(CorruptionLine + root.string()));

    // The statements were given back after the failures: all works once the lock goes.
    other->exec("COMMIT");
    cache = open(noWait);
    EXPECT_EQ(cache->getValue("key"), "value");
    cache->putValue("key", "changed");
    EXPECT_EQ(cache->getValue("key"), "changed");
}

TEST_F(DiskCacheTest, LockedDatabaseDuringUseRecoversInTheSameStore)
{
    auto cache = open(kelm::DiskCacheOptions{std::chrono::milliseconds(0)});
    cache->putValue("key", "value");
    {
        auto other = cachetest::openIndex(root);
        other->exec("BEGIN EXCLUSIVE");
        EXPECT_THROW(cache->touch("key"), kelm::SQLite::DbException);
        other->exec("COMMIT");
    }
    cache->touch("key");
    EXPECT_EQ(cache->getValue("key"), "value");
}

// Every statement is given back reset: a read that stopped at its row would otherwise hold
// a read lock on the shared file, and a write that failed would poison its next use.
TEST_F(DiskCacheTest, StatementsAreGivenBackAfterEveryUse)
{
    auto cache = open(kelm::DiskCacheOptions{std::chrono::milliseconds(0)});
    cache->putValue("key", "value");
    cache->putValue("gone", "by value");
    cache->putValue("dropped", "x");
    const struct
    {
        const char* name;
        std::function<void(DiskCache&)> use;
    } uses[] = {
        {"putValue", [](DiskCache& c) { c.putValue("new", "v"); }},
        {"getValue", [](DiskCache& c) { EXPECT_EQ(c.getValue("key"), "value"); }},
        {"lookupPath", [](DiskCache& c) { EXPECT_EQ(c.lookupPath(AbcKey), String()); }},
        {"touch", [](DiskCache& c) { c.touch("key"); }},
        {"remove", [](DiskCache& c) { c.remove("dropped"); }},
        {"removeByValue", [](DiskCache& c) { c.removeByValue("by value"); }},
        {"storeFile", [this](DiskCache& c) { EXPECT_EQ(c.storeFile(source("a.bin", "abc")), AbcKey); }},
    };
    auto other = cachetest::openIndex(root);
    other->setBusyTimeout(std::chrono::milliseconds(0));

    // Each statement fails while another designer holds the file...
    other->exec("BEGIN EXCLUSIVE");
    for (const auto& u : uses)
        EXPECT_THROW(u.use(*cache), kelm::SQLite::DbException) << u.name;
    other->exec("COMMIT");

    // ...then works, and leaves no lock behind: the other designer can write at once.
    for (const auto& u : uses) {
        SCOPED_TRACE(u.name);
        u.use(*cache);
        EXPECT_NO_THROW(other->exec("BEGIN EXCLUSIVE"));
        EXPECT_NO_THROW(other->exec("COMMIT"));
    }
    // A read that found its row, twice in a row through the same statement.
    EXPECT_NE(cache->lookupPath(AbcKey), String());
    EXPECT_NE(cache->lookupPath(AbcKey), String());
    EXPECT_NO_THROW(other->exec("BEGIN EXCLUSIVE"));
    EXPECT_NO_THROW(other->exec("COMMIT"));

    std::vector<std::string> keys;
    for (const Row& row : rows(root))
        keys.push_back(row.key);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{AbcKey, "key", "new"}));
}

TEST_F(DiskCacheTest, ClearTempDeletesOnlyFilesOlderThanAnHour)
{
    const auto cache = open();
    const fs::path temp = root / "temp";
    const auto now = fs::file_time_type::clock::now();
    const struct
    {
        const char* name;
        std::chrono::minutes age;
        bool kept;
    } cases[] = {{"OLD", std::chrono::minutes(24 * 60), false}, {"HOUR-AND-A-BIT", std::chrono::minutes(61), false},
                 {"ALMOST-HOUR", std::chrono::minutes(59), true}, {"FRESH", std::chrono::minutes(0), true}};
    for (const auto& c : cases) {
        testsupport::writeFile(temp / c.name, "x");
        fs::last_write_time(temp / c.name, now - c.age);
    }
    cache->clearTemp();
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(temp / c.name), c.kept) << c.name;
}

// Built next to the tests from testprograms/kelm_diskcachechild.cpp: a designer that opens
// the cache on a folder, records values under keys of its own and reads them back.
const char* const ChildPath = KELM_DISKCACHECHILD_PATH;

// Children started together: each waits until its standard input ends, and release ends the
// input of all of them at once.
class ChildGroup
{
public:
    ChildGroup()
    {
        if (::pipe2(m_release, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
    }
    ~ChildGroup()
    {
        release();
        ::close(m_release[0]);
        for (const pid_t pid : m_pids)
            ::waitpid(pid, nullptr, 0);
    }
    ChildGroup(const ChildGroup&) = delete;
    ChildGroup& operator=(const ChildGroup&) = delete;

    // Its standard error goes to errors.
    void start(const std::vector<std::string>& arguments, const fs::path& errors)
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, m_release[0], STDIN_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char*> argv{const_cast<char*>(ChildPath)};
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        pid_t pid = 0;
        const int error = ::posix_spawn(&pid, ChildPath, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0)
            throw std::runtime_error("posix_spawn");
        m_pids.push_back(pid);
    }

    void release()
    {
        if (m_release[1] >= 0)
            ::close(std::exchange(m_release[1], -1));
    }

    // The exit codes in the order of start (-1 for a child that did not exit).
    std::vector<int> wait()
    {
        release();
        std::vector<int> codes;
        for (const pid_t pid : m_pids) {
            int status = 0;
            const bool exited = ::waitpid(pid, &status, 0) == pid && WIFEXITED(status);
            codes.push_back(exited ? WEXITSTATUS(status) : -1);
        }
        m_pids.clear();
        return codes;
    }

private:
    int m_release[2] = {-1, -1};
    std::vector<pid_t> m_pids;
};

// Designers starting at the same moment, on a folder that does not exist yet or on a cache of
// an older format: none may take the folder another one is making or using for a stale cache
// and delete it, so every one starts and keeps what it recorded.
TEST_F(DiskCacheTest, DesignersStartingTogetherKeepEveryRecord)
{
    constexpr int Designers = 4;
    constexpr int Rounds = 3;
    constexpr int Records = 2;
    const struct
    {
        const char* name;
        bool stale;   // false: no folder, and no parent either, as on a first start
    } starts[] = {{"fresh folder", false}, {"older format", true}};
    for (const auto& start : starts) {
        for (int round = 0; round < Rounds; ++round) {
            SCOPED_TRACE(std::string(start.name) + ", round " + std::to_string(round));
            const fs::path base = dir / (std::string(start.name) + " " + std::to_string(round));
            root = base / "cache";
            if (start.stale) {
                open()->putValue("old", "format 1");
                testsupport::writeFile(root / "version", "1");
            }
            const auto errors = [&base](int designer) { return base.string() + ".errors-" + std::to_string(designer); };
            ChildGroup children;
            for (int designer = 0; designer < Designers; ++designer)
                children.start({root.string(), "d" + std::to_string(designer), std::to_string(Records)}, errors(designer));
            const std::vector<int> codes = children.wait();
            for (int designer = 0; designer < Designers; ++designer)
                EXPECT_EQ(codes[static_cast<std::size_t>(designer)], 0)
                    << "designer " << designer << ": " << testsupport::readFile(errors(designer));

            EXPECT_EQ(testsupport::readFile(root / "version"), "2");
            log->lines.clear();
            const auto cache = open();
            EXPECT_FALSE(wasLogged("<Info> :deleteCacheFolder: " + root.string()));
            EXPECT_EQ(cache->getValue("old"), "");
            for (int designer = 0; designer < Designers; ++designer) {
                const std::string name = "d" + std::to_string(designer);
                for (int record = 0; record < Records; ++record)
                    EXPECT_EQ(cache->getValue(name + "-" + std::to_string(record)), name) << name << "-" << record;
            }
        }
    }
}

} // namespace
