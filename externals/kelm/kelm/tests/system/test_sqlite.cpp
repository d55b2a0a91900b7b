/*
 * Runs the SQLite wrapper on real database files in temporary folders and checks the values, row
 * counts and result codes it gives back. A Db lives in a shared_ptr because each prepared
 * statement shares ownership of its connection. A statement is bound, run with exec() or step(),
 * and reset before it runs again. SQLite's errors arrive as DbException with the library's code,
 * while the wrapper's own rule against queries in exec() uses -1.
 */
#include "system/kelm_sqlite.h"

#include "testsupport.h"
#include "testsupport_kelm.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <string>

using kelm::SQLite::Db;
using kelm::SQLite::DbException;

namespace {

std::shared_ptr<Db> openDb(const std::filesystem::path& file)
{
    return std::make_shared<Db>(file.string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

} // namespace

TEST(SQLiteDb, ExecPrepareBindAndReadBack)
{
    testsupport::TempDir dir;
    auto db = openDb(dir / "t.db");
    EXPECT_EQ(db->exec("CREATE TABLE t (id INTEGER, text TEXT, data BLOB)"), 0);

    // Quotes and semicolons travel as bound bytes, never as SQL.
    const std::string text = "it's; DROP TABLE t; --";
    // The explicit length is needed: without it the string would end at the leading NUL and be
    // empty.
    const std::string blob("\x00\x01\xff", 3);
    auto insert = db->prepare("INSERT INTO t VALUES (?1, ?2, ?3)");
    // 2^40 does not fit into 32 bits, so a narrowing on the way in or out would show. Parameters
    // are numbered from 1, the columns read below from 0.
    insert->bind(1, std::int64_t{1} << 40);
    insert->bind(2, text);
    insert->bindBlob(3, blob.data(), blob.size());
    EXPECT_EQ(insert->exec(), 1);

    auto select = db->prepare("SELECT id, text, data FROM t");
    EXPECT_EQ(select->columnCount(), 3);
    ASSERT_TRUE(select->step());
    EXPECT_EQ(select->columnInt64(0), std::int64_t{1} << 40);
    EXPECT_EQ(select->columnBytes(1), text);
    EXPECT_EQ(select->columnBytes(2), blob);
    EXPECT_FALSE(select->step());
}

TEST(SQLiteDb, ExecRules)
{
    testsupport::TempDir dir;
    auto db = openDb(dir / "t.db");
    db->exec("CREATE TABLE t (x INTEGER)");
    db->exec("INSERT INTO t VALUES (1)");

    // A query through exec: the fixed text and code -1.
    auto query = db->prepare("SELECT x FROM t");
    try {
        query->exec();
        FAIL() << "no exception";
    } catch (const DbException& e) {
        EXPECT_EQ(e.message(), L"exec() should not be used for queries that return a result set.");
        EXPECT_EQ(e.code(), -1);
        EXPECT_EQ(e.extendedCode(), -1);
    }
    EXPECT_THROW(db->exec("SELECT x FROM t"), DbException);

    // A finished statement must be reset before it runs again.
    auto insert = db->prepare("INSERT INTO t VALUES (2)");
    EXPECT_EQ(insert->exec(), 1);
    try {
        insert->exec();
        FAIL() << "no exception";
    } catch (const DbException& e) {
        EXPECT_EQ(e.code(), SQLITE_MISUSE);
    }
    insert->reset();
    EXPECT_EQ(insert->exec(), 1);
    // The rows are 1, 2 and 2: the run refused with SQLITE_MISUSE added none, and exec returns the
    // number of rows changed.
    EXPECT_EQ(db->exec("DELETE FROM t"), 3);
}

TEST(SQLiteDb, Failures)
{
    testsupport::TempDir dir;
    auto db = openDb(dir / "t.db");
    try {
        db->prepare("SELEKT nothing");
        FAIL() << "no exception";
    } catch (const DbException& e) {
        EXPECT_EQ(e.code(), SQLITE_ERROR);
        EXPECT_EQ(e.extendedCode(), SQLITE_ERROR);
        EXPECT_NE(e.message().Find(L"syntax error"), wxNOT_FOUND) << e.message();
    }

    // prepare hands out shared references to itself, so it needs a shared owner.
    Db unshared((dir / "u.db").string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    EXPECT_THROW(unshared.prepare("SELECT 1"), std::bad_weak_ptr);

    try {
        // SQLITE_OPEN_CREATE creates a missing file but not the folders above it.
        Db missing((dir / "no" / "such" / "folder.db").string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        FAIL() << "no exception";
    } catch (const DbException& e) {
        EXPECT_EQ(e.code(), SQLITE_CANTOPEN);
    }

    const auto junk = dir / "junk.db";
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before it is opened. Opening succeeds because SQLite reads the header only when it first
    // needs the database, which here is in exec.
    std::ofstream(junk) << std::string(4096, 'x');
    auto notADb = openDb(junk);
    try {
        notADb->exec("CREATE TABLE t (x)");
        FAIL() << "no exception";
    } catch (const DbException& e) {
        EXPECT_EQ(e.code(), SQLITE_NOTADB);
    }
}

TEST(SQLiteDb, StatementKeepsTheConnectionOpen)
{
    testsupport::TempDir dir;
    auto db = openDb(dir / "t.db");
    db->exec("CREATE TABLE t (x INTEGER)");
    auto insert = db->prepare("INSERT INTO t VALUES (?1)");
    // Drops only the test's own reference; the statement's share keeps the connection usable for
    // the bind and the insert.
    db.reset();
    insert->bind(1, std::int64_t{5});
    EXPECT_EQ(insert->exec(), 1);
}

TEST(SQLiteDb, BusyTimeoutAndReleaseAfterAFailedStep)
{
    testsupport::TempDir dir;
    auto db = openDb(dir / "t.db");
    db->exec("CREATE TABLE t (x INTEGER)");

    const auto busyTimeout = [&db] {
        auto query = db->prepare("PRAGMA busy_timeout");
        query->step();
        return query->columnInt64(0);
    };
    db->setBusyTimeout(std::chrono::milliseconds(2000));
    EXPECT_EQ(busyTimeout(), 2000);
    db->setBusyTimeout(std::chrono::milliseconds(0));
    EXPECT_EQ(busyTimeout(), 0);

    // Another connection holds the write lock: with no wait the insert fails at once.
    auto other = openDb(dir / "t.db");
    other->exec("BEGIN EXCLUSIVE");
    auto insert = db->prepare("INSERT INTO t VALUES (?1)");
    const std::string bound = "kept";
    insert->bind(1, bound);
    EXPECT_EQ(testsupport::thrownMessage([&insert] { insert->exec(); }), L"database is locked");
    // release() neither throws the step's error again nor keeps the binding.
    insert->release();
    EXPECT_EQ(insert->lastResult(), SQLITE_BUSY);
    // The exclusive lock has to go first, or the second run would fail as busy again.
    other->exec("COMMIT");
    insert->reset();
    EXPECT_EQ(insert->exec(), 1);
    // The insert ran with ?1 unbound, which SQLite stores as NULL, so this yields 1. Had "kept"
    // survived release(), it would yield 0.
    auto check = db->prepare("SELECT x IS NULL FROM t");
    ASSERT_TRUE(check->step());
    EXPECT_EQ(check->columnInt64(0), 1);
}
