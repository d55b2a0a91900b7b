/*
 * Opens SQLite connections, runs SQL on them and turns SQLite's failure codes into DbException.
 * One-off statements go through Db::exec, which prepares, steps and finalizes in a single call.
 * Reusable ones come from Db::prepare and cycle through bind, exec or step, column reads, then
 * reset or release. Each Statement shares ownership of its Db, so the connection closes only after
 * the last of them is gone.
 */
#include "system/kelm_sqlite.h"

#include "base/kelm_logging.h"

#include <sqlite3.h>

namespace kelm::SQLite {

DbException::DbException(const String& message, int code, int extendedCode)
    : Exception(message), m_code(code), m_extendedCode(extendedCode)
{
}

DbException::DbException(sqlite3* db, int code)
    : Exception(String::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(code))),
      m_code(code),
      m_extendedCode(db ? sqlite3_extended_errcode(db) : code)
{
}

Db::Db(const std::string& fileName, int flags) : m_fileName(fileName)
{
    const int result = sqlite3_open_v2(fileName.c_str(), &m_db, flags, nullptr);
    if (result == SQLITE_OK)
        return;
    // The text is fetched before the close, which frees the connection that holds it. Closing here
    // is necessary because a throwing constructor never reaches ~Db().
    const String message = String::fromUtf8(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(result));
    sqlite3_close(m_db);
    m_db = nullptr;
    throw DbException(message, result);
}

Db::~Db()
{
    // SQLite refuses to close while statements are unfinalized. Those from prepare() hold a
    // reference to this Db, so only one made directly on handle() can cause this.
    if (sqlite3_close(m_db) != SQLITE_OK)
    {
        if (const auto logger = logging::Logger::instance())
            logger->log(logging::Level::Warning,
                        "~SQLiteDB: database is locked; There are prepared statements that have not been finalized.");
    }
}

int Db::exec(const std::string& sql)
{
    // A temporary statement must not keep this Db alive nor need a shared pointer.
    sqlite3_stmt* statement = nullptr;
    const int prepared = sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr);
    if (prepared != SQLITE_OK)
        throw DbException(m_db, prepared);
    const int result = sqlite3_step(statement);
    // Finalized before any throw, so no path below leaks the statement.
    sqlite3_finalize(statement);
    if (result == SQLITE_ROW)
        throw DbException(String(L"exec() should not be used for queries that return a result set."), -1);
    if (result != SQLITE_DONE)
        throw DbException(m_db, result);
    // SQLite counts the latest INSERT, UPDATE or DELETE; other statements leave the previous count
    // in place.
    return sqlite3_changes(m_db);
}

std::shared_ptr<Statement> Db::prepare(const std::string& sql)
{
    return std::make_shared<Statement>(shared_from_this(), sql);
}

void Db::setBusyTimeout(std::chrono::milliseconds timeout)
{
    sqlite3_busy_timeout(m_db, static_cast<int>(timeout.count()));
}

// The handle is read before db is moved from; m_dbHandle is declared ahead of m_db, which fixes
// that order.
Statement::Statement(std::shared_ptr<Db> db, const std::string& sql)
    : m_dbHandle(db->handle()), m_db(std::move(db)), m_sql(sql)
{
    const int result = sqlite3_prepare_v2(m_dbHandle, m_sql.c_str(), static_cast<int>(m_sql.size()), &m_statement, nullptr);
    if (result != SQLITE_OK)
        throw DbException(m_dbHandle, result);
    m_columnCount = sqlite3_column_count(m_statement);
}

Statement::~Statement()
{
    // Runs before m_db is released, so the connection is still open here.
    sqlite3_finalize(m_statement);
}

void Statement::check(int result) const
{
    // Not for step results: SQLITE_ROW and SQLITE_DONE would throw too.
    if (result != SQLITE_OK)
        throw DbException(m_dbHandle, result);
}

int Statement::exec()
{
    // A finished statement needs reset() first, which sets m_lastResult back to SQLITE_OK; a
    // second exec() without it throws and runs nothing.
    if (m_lastResult == SQLITE_DONE)
        throw DbException(m_dbHandle, SQLITE_MISUSE);
    m_lastResult = sqlite3_step(m_statement);
    if (m_lastResult == SQLITE_DONE)
        return sqlite3_changes(m_dbHandle);
    if (m_lastResult == SQLITE_ROW)
        throw DbException(String(L"exec() should not be used for queries that return a result set."), -1);
    throw DbException(m_dbHandle, m_lastResult);
}

bool Statement::step()
{
    m_lastResult = sqlite3_step(m_statement);
    if (m_lastResult == SQLITE_ROW)
        return true;
    if (m_lastResult == SQLITE_DONE)
        return false;
    throw DbException(m_dbHandle, m_lastResult);
}

void Statement::reset()
{
    // After a failed step this returns that step's error again, so reset() throws then; release()
    // does not.
    m_lastResult = sqlite3_reset(m_statement);
    check(m_lastResult);
}

void Statement::clearBindings()
{
    check(sqlite3_clear_bindings(m_statement));
}

void Statement::release() noexcept
{
    m_lastResult = sqlite3_reset(m_statement);
    // Drops the pointers to caller-owned bytes, which may be freed after this use.
    sqlite3_clear_bindings(m_statement);
}

void Statement::bind(int index, std::string_view utf8)
{
    // A view with a null data pointer binds NULL, not empty text.
    check(sqlite3_bind_text64(m_statement, index, utf8.data(), utf8.size(), SQLITE_STATIC, SQLITE_UTF8));
}

void Statement::bind(int index, std::int64_t value)
{
    check(sqlite3_bind_int64(m_statement, index, value));
}

void Statement::bindBlob(int index, const void* data, std::size_t size)
{
    // A null pointer would bind NULL rather than an empty blob.
    static const char empty = 0;
    check(sqlite3_bind_blob64(m_statement, index, size ? data : &empty, size, SQLITE_STATIC));
}

std::int64_t Statement::columnInt64(int column) const
{
    // Columns count from 0, unlike parameters; a NULL value reads as 0.
    return sqlite3_column_int64(m_statement, column);
}

std::string_view Statement::columnBytes(int column) const
{
    // The blob call comes first because it may convert the value, and the size must match the
    // result. NULL and empty values both yield an empty view.
    const void* data = sqlite3_column_blob(m_statement, column);
    const int size = sqlite3_column_bytes(m_statement, column);
    if (!data || size <= 0)
        return {};
    return {static_cast<const char*>(data), static_cast<std::size_t>(size)};
}

} // namespace kelm::SQLite
