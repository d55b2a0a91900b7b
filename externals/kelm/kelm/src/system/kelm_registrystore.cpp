/*
 * Stores a registry-like tree of keys and values in one SQLite file. The public operations turn
 * their text into UTF-8 and hand a lambda to guarded, which takes the store's mutex, opens the
 * database on first use and turns a database exception into a status code. The private helpers
 * keyId, hasSubKeys and insertKey rely on that: they expect m_db to be open and the mutex held. A
 * separate global mutex covers the shared instance and the settings it is built from.
 */
#include "system/kelm_registrystore.h"

#include "system/kelm_sqlite.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

#include <sys/stat.h>

namespace kelm {

namespace {

// How long a statement waits for another connection's lock before SQLite gives up and the caller
// gets ERROR_BUSY.
constexpr std::chrono::milliseconds BusyTimeout{2000};

// The root key itself is the row with the empty path and no parent.
constexpr const char* Schema[] = {
    "CREATE TABLE IF NOT EXISTS keys ("
    " id INTEGER PRIMARY KEY,"
    " root INTEGER NOT NULL,"
    " path TEXT NOT NULL COLLATE NOCASE,"
    " parent TEXT COLLATE NOCASE,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " UNIQUE (root, path))",
    "CREATE INDEX IF NOT EXISTS keys_parent ON keys (root, parent)",
    "CREATE TABLE IF NOT EXISTS \"values\" ("
    " key INTEGER NOT NULL REFERENCES keys (id) ON DELETE CASCADE,"
    " name TEXT NOT NULL COLLATE NOCASE,"
    " type INTEGER NOT NULL,"
    " data BLOB NOT NULL,"
    " PRIMARY KEY (key, name))",
};

std::mutex g_instanceMutex;
std::unique_ptr<RegistryStore> g_instance;
// Empty means the default file; read when instance() next builds a store.
std::optional<std::string> g_fileName;
bool g_readOnly = false;

// Extended SQLite codes carry the primary code in their low byte, so the mask lets both kinds
// match: SQLITE_BUSY_SNAPSHOT is 517, and 517 & 0xFF is 5, SQLITE_BUSY. Codes without a case of
// their own, such as a full disk, end as ERROR_BADDB.
RegistryStatus statusOf(int sqliteCode)
{
    switch (sqliteCode & 0xFF) {
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return ERROR_ACCESS_DENIED;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ERROR_BUSY;
    default:
        return ERROR_BADDB;
    }
}

// "A\B\C" gives "A\B"; a path without a backslash gives "", the path of the root row.
std::string parentOf(const std::string& path)
{
    const auto slash = path.rfind('\\');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::string leafOf(const std::string& path)
{
    const auto slash = path.rfind('\\');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A statement for one use. It has to outlive any view of its column bytes, so results are copied
// out before the Query leaves scope.
class Query
{
public:
    Query(const std::shared_ptr<SQLite::Db>& db, const char* sql) : m_statement(db->prepare(sql)) {}
    SQLite::Statement* operator->() { return m_statement.get(); }

private:
    std::shared_ptr<SQLite::Statement> m_statement;
};

} // namespace

// Building the store does not touch the database; the first operation opens it. The reference is
// good only until the next reset().
RegistryStore& RegistryStore::instance()
{
    std::lock_guard lock(g_instanceMutex);
    if (!g_instance)
        g_instance = std::make_unique<RegistryStore>(g_fileName ? *g_fileName : defaultFileName(), g_readOnly);
    return *g_instance;
}

void RegistryStore::reset(const std::optional<std::string>& fileName, bool readOnly)
{
    std::lock_guard lock(g_instanceMutex);
    g_instance.reset();
    g_fileName = fileName;
    g_readOnly = readOnly;
}

std::string RegistryStore::defaultFileName()
{
    namespace fs = std::filesystem;
    const char* config = std::getenv("XDG_CONFIG_HOME");
    fs::path base;
    // An empty XDG_CONFIG_HOME counts as unset.
    if (config && *config)
        base = config;
    else if (const char* home = std::getenv("HOME"))
        base = fs::path(home) / ".config";
    const fs::path folder = base / "KELM";
    std::error_code error;
    // Errors are dropped here: if the folder cannot be made, opening the database fails later and
    // gives the status. Only a folder made by this mkdir gets its mode set; an existing one keeps
    // what it has.
    fs::create_directories(base, error);
    if (::mkdir(folder.c_str(), 0700) == 0)
        ::chmod(folder.c_str(), 0700);   // mkdir honours the umask
    return (folder / "registry.db").string();
}

RegistryStore::RegistryStore(std::string fileName, bool readOnly) : m_fileName(std::move(fileName)), m_readOnly(readOnly)
{
}

RegistryStore::~RegistryStore() = default;

RegistryStatus RegistryStore::ensureOpen()
{
    if (m_db)
        return ERROR_SUCCESS;
    try {
        const int flags = m_readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        auto db = std::make_shared<SQLite::Db>(m_fileName, flags | SQLITE_OPEN_FULLMUTEX);
        db->setBusyTimeout(BusyTimeout);
        // SQLite keeps this setting per connection. Without it ON DELETE CASCADE does nothing, and
        // deleteKey would leave the key's values behind.
        db->exec("PRAGMA foreign_keys = ON");
        if (m_readOnly)
            Query(db, "SELECT count(*) FROM keys")->step();   // reads the file once: a bad file shows now
        else
            for (const char* statement : Schema)
                db->exec(statement);
        m_db = std::move(db);
        return ERROR_SUCCESS;
    } catch (const SQLite::DbException& e) {
        return e.code() == SQLITE_CANTOPEN ? ERROR_BADDB : statusOf(e.code());
    }
}

// The mutex is not recursive, so a body may use the private helpers but must not call another
// public operation. ERROR_SUCCESS is zero, which is why a plain test of the status finds a failed
// open.
template <typename F> RegistryStatus RegistryStore::guarded(F&& body)
{
    std::lock_guard lock(m_mutex);
    if (const RegistryStatus status = ensureOpen())
        return status;
    try {
        return body();
    } catch (const SQLite::DbException& e) {
        return statusOf(e.code());
    }
}

std::optional<std::int64_t> RegistryStore::keyId(RegistryRoot root, const std::string& path)
{
    Query q(m_db, "SELECT id FROM keys WHERE root = ?1 AND path = ?2");
    q->bind(1, std::int64_t{root});
    q->bind(2, path);
    if (!q->step())
        return std::nullopt;
    return q->columnInt64(0);
}

// Looking at direct children is enough, since insertKey never adds a key without its ancestors.
bool RegistryStore::hasSubKeys(RegistryRoot root, const std::string& path)
{
    Query q(m_db, "SELECT 1 FROM keys WHERE root = ?1 AND parent = ?2 LIMIT 1");
    q->bind(1, std::int64_t{root});
    q->bind(2, path);
    return q->step();
}

// Returns the id of an existing key, or adds the key after its missing ancestors. For "A\B" in an
// empty store it recurses to "A" and then "", and the rows go in as "", "A", "A\B". That can be
// several inserts, so createKey wraps the call in a transaction.
std::int64_t RegistryStore::insertKey(RegistryRoot root, const std::string& path)
{
    if (const auto id = keyId(root, path))
        return *id;
    // The NULL parent keeps the root row out of its own listing: enumKey asks for parent = '',
    // which NULL does not match.
    if (path.empty()) {
        Query q(m_db, "INSERT INTO keys (root, path, parent, name) VALUES (?1, '', NULL, '')");
        q->bind(1, std::int64_t{root});
        q->exec();
        // The id column is SQLite's rowid. The held mutex keeps another thread's insert on this
        // connection from getting in between.
        return sqlite3_last_insert_rowid(m_db->handle());
    }
    const std::string parent = parentOf(path);
    const std::string leaf = leafOf(path);
    insertKey(root, parent);
    Query q(m_db, "INSERT INTO keys (root, path, parent, name) VALUES (?1, ?2, ?3, ?4)");
    q->bind(1, std::int64_t{root});
    q->bind(2, path);
    q->bind(3, parent);
    q->bind(4, leaf);
    q->exec();
    return sqlite3_last_insert_rowid(m_db->handle());
}

// A root always opens, even before it has a row.
RegistryStatus RegistryStore::openKey(RegistryRoot root, const String& path)
{
    const std::string utf8 = path.toUtf8();
    return guarded([&] {
        if (utf8.empty())
            return ERROR_SUCCESS;
        return keyId(root, utf8) ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    });
}

// An existing key is a success even in a read-only store; only a real insert is refused.
RegistryStatus RegistryStore::createKey(RegistryRoot root, const String& path)
{
    const std::string utf8 = path.toUtf8();
    return guarded([&] {
        if (utf8.empty())
            return ERROR_SUCCESS;
        if (keyId(root, utf8))
            return ERROR_SUCCESS;
        if (m_readOnly)
            return ERROR_ACCESS_DENIED;
        // IMMEDIATE takes the write lock at once, so any waiting happens here and not halfway
        // through. insertKey looks the key up again inside the transaction and so finds one that
        // another process added since the check above.
        m_db->exec("BEGIN IMMEDIATE");
        try {
            insertKey(root, utf8);
            m_db->exec("COMMIT");
        } catch (...) {
            // The plain C call reports failure by its result, which is ignored, so the first
            // exception is the one that reaches guarded.
            sqlite3_exec(m_db->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        return ERROR_SUCCESS;
    });
}

RegistryStatus RegistryStore::deleteKey(RegistryRoot root, const String& path)
{
    const std::string utf8 = path.toUtf8();
    return guarded([&] {
        // A root key cannot be deleted.
        if (utf8.empty())
            return ERROR_ACCESS_DENIED;
        if (!keyId(root, utf8))
            return ERROR_FILE_NOT_FOUND;
        // Checked after existence, so a missing key answers ERROR_FILE_NOT_FOUND in a read-only
        // store too.
        if (hasSubKeys(root, utf8) || m_readOnly)
            return ERROR_ACCESS_DENIED;
        Query q(m_db, "DELETE FROM keys WHERE root = ?1 AND path = ?2");
        q->bind(1, std::int64_t{root});
        q->bind(2, utf8);
        q->exec();
        return ERROR_SUCCESS;
    });
}

// The index counts from 0 in name order, and each call queries afresh. Changes between calls shift
// the rest: with children a, b, c, deleting a after reading index 0 makes index 1 answer c and
// skips b.
RegistryStatus RegistryStore::enumKey(RegistryRoot root, const String& path, std::size_t index, String& name)
{
    const std::string utf8 = path.toUtf8();
    return guarded([&] {
        if (!utf8.empty() && !keyId(root, utf8))
            return ERROR_FILE_NOT_FOUND;
        Query q(m_db, "SELECT name FROM keys WHERE root = ?1 AND parent = ?2 ORDER BY name LIMIT 1 OFFSET ?3");
        q->bind(1, std::int64_t{root});
        q->bind(2, utf8);
        q->bind(3, static_cast<std::int64_t>(index));
        if (!q->step())
            return ERROR_NO_MORE_ITEMS;
        const std::string_view bytes = q->columnBytes(0);
        name = String::fromUtf8(bytes.data(), bytes.size());
        return ERROR_SUCCESS;
    });
}

// A missing key and a missing value give the same answer, and value is left as it was in both
// cases.
RegistryStatus RegistryStore::queryValue(RegistryRoot root, const String& path, const String& name, RegistryValue& value)
{
    const std::string utf8 = path.toUtf8();
    const std::string valueName = name.toUtf8();
    return guarded([&] {
        Query q(m_db,
                "SELECT v.type, v.data FROM \"values\" v JOIN keys k ON k.id = v.key"
                " WHERE k.root = ?1 AND k.path = ?2 AND v.name = ?3");
        q->bind(1, std::int64_t{root});
        q->bind(2, utf8);
        q->bind(3, valueName);
        if (!q->step())
            return ERROR_FILE_NOT_FOUND;
        const std::string_view bytes = q->columnBytes(1);
        value.type = static_cast<std::uint32_t>(q->columnInt64(0));
        value.data.assign(bytes.begin(), bytes.end());
        return ERROR_SUCCESS;
    });
}

RegistryStatus RegistryStore::setValue(RegistryRoot root, const String& path, const String& name, const RegistryValue& value)
{
    const std::string utf8 = path.toUtf8();
    const std::string valueName = name.toUtf8();
    return guarded([&] {
        std::optional<std::int64_t> id = keyId(root, utf8);
        if (!id && !utf8.empty())
            return ERROR_FILE_NOT_FOUND;
        if (m_readOnly)
            return ERROR_ACCESS_DENIED;
        // Only a root gets this far without an id; its row is added when its first value is set.
        // That is a single insert and needs no transaction.
        if (!id)
            id = insertKey(root, utf8);
        // The first spelling of a name stays, as on Windows.
        Query q(m_db,
                "INSERT INTO \"values\" (key, name, type, data) VALUES (?1, ?2, ?3, ?4)"
                " ON CONFLICT (key, name) DO UPDATE SET type = excluded.type, data = excluded.data");
        q->bind(1, *id);
        q->bind(2, valueName);
        q->bind(3, std::int64_t{value.type});
        q->bindBlob(4, value.data.data(), value.data.size());
        q->exec();
        return ERROR_SUCCESS;
    });
}

} // namespace kelm
