// A thin layer over SQLite 3: a connection that hands out prepared statements which keep
// it open, and the exception carrying SQLite's message and codes.
#pragma once

#include "base/kelm_exception.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace kelm::SQLite {

class DbException : public Exception
{
public:
    // Extended code -1: the exception was made from a text.
    DbException(const String& message, int code, int extendedCode = -1);
    // The connection's current message, the code and the connection's extended code.
    DbException(sqlite3* db, int code);

    int code() const { return m_code; }
    int extendedCode() const { return m_extendedCode; }

private:
    int m_code = 0;
    int m_extendedCode = -1;
};

class Statement;

class Db : public std::enable_shared_from_this<Db>
{
public:
    // fileName in UTF-8; flags as for sqlite3_open_v2.
    Db(const std::string& fileName, int flags);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    // Runs one statement; the number of rows changed.
    int exec(const std::string& sql);
    // Throws std::bad_weak_ptr when this Db is not held by a shared pointer.
    std::shared_ptr<Statement> prepare(const std::string& sql);

    // A statement meeting another connection's lock retries for up to timeout before it
    // fails with SQLITE_BUSY; zero fails at once.
    void setBusyTimeout(std::chrono::milliseconds timeout);

    sqlite3* handle() const { return m_db; }
    const std::string& fileName() const { return m_fileName; }

private:
    sqlite3* m_db = nullptr;
    std::string m_fileName;
};

class Statement
{
public:
    Statement(std::shared_ptr<Db> db, const std::string& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Steps once for a statement without result rows; the number of rows changed.
    int exec();
    // Steps once: true on a row, false when done.
    bool step();
    void reset();
    void clearBindings();
    // Reset and clearBindings for the end of a use, also after a failed step: the error
    // that the reset repeats was already raised by the step, so nothing is thrown.
    void release() noexcept;

    // Parameters count from 1. Texts and blobs are not copied: the bytes must outlive
    // the execution.
    void bind(int index, std::string_view utf8);
    void bind(int index, std::int64_t value);
    void bindBlob(int index, const void* data, std::size_t size);

    int columnCount() const { return m_columnCount; }
    std::int64_t columnInt64(int column) const;
    // The column's bytes; valid until the next step, reset or finalisation.
    std::string_view columnBytes(int column) const;

    const std::string& sql() const { return m_sql; }
    int lastResult() const { return m_lastResult; }

private:
    void check(int result) const;

    sqlite3* m_dbHandle = nullptr;
    std::shared_ptr<Db> m_db;
    std::string m_sql;
    sqlite3_stmt* m_statement = nullptr;
    int m_columnCount = 0;
    int m_lastResult = 0;
};

} // namespace kelm::SQLite
