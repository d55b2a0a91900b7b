#include "cache/kelm_diskcache.h"

#include "base/kelm_logging.h"
#include "codec/kelm_filehash.h"
#include "data/kelm_datetime.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_fileio.h"
#include "system/kelm_fileops.h"
#include "system/kelm_path.h"
#include "system/kelm_scanfolder.h"
#include "system/kelm_sqlite.h"
#include "text/kelm_hex.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

namespace kelm {

namespace {

constexpr const char* VersionFileName = "version";
constexpr const char* IndexFileName = "index.db";
constexpr const char* ObjectsFolderName = "objects";
constexpr const char* TempFolderName = "temp";

constexpr std::size_t ObjectKeyLength = 40;
constexpr std::size_t ObjectFolderDigits = 2;
// More digits than any version number needs; longer texts are refused, not overflowed.
constexpr std::size_t MaxVersionDigits = 9;

constexpr const char* Schema[] = {
    "CREATE TABLE IF NOT EXISTS kv (key TEXT PRIMARY KEY, value TEXT, size INTEGER, clock INTEGER DEFAULT 0)",
    "CREATE INDEX IF NOT EXISTS kv_index ON kv(value)",
    "CREATE INDEX IF NOT EXISTS kv_clock ON kv(clock)",
};

// In the order of DiskCache::StatementId.
constexpr const char* StatementTexts[] = {
    "INSERT OR REPLACE INTO kv(key, value, size, clock) VALUES (?1, ?2, ?3, (1 + (SELECT COALESCE(MAX(clock), 1) FROM kv)))",
    "SELECT value FROM kv WHERE key=?1",
    "SELECT size FROM kv WHERE key=?1",
    "DELETE FROM kv WHERE key=?",
    "DELETE FROM kv WHERE value=?1",
    "UPDATE kv SET clock=(1 + COALESCE((SELECT MAX(clock) FROM kv), 1)) WHERE key = ?1",
};

template <typename... Parts>
void logLine(logging::Level level, const Parts&... parts)
{
    if (const auto logger = logging::Logger::instance())
        logger->log(level, parts...);
}

// Another designer holding the database is no sign of corruption: erasing the shared
// folder then would destroy its work.
bool isLockError(const SQLite::DbException& e)
{
    const int primary = e.code() & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Held while the cache folder is checked, erased or made, so that a designer starting
// meanwhile waits instead of taking the half-made folder of another for a stale one and
// deleting it. The lock file lies beside the folder, since the folder itself is deleted
// while the lock is held. Without a lock file (nothing may be written beside the folder)
// the folder is made unguarded.
class FolderLock
{
public:
    explicit FolderLock(const String& root)
    {
        std::string path = systemPath(root);
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        path += ".lock";
        CreateDirectories(ParentFolder(pathFromSystem(path)));
        m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (m_fd >= 0 && lockExclusive(m_fd))
            return;
        const int error = errno;
        if (m_fd >= 0)
            ::close(std::exchange(m_fd, -1));
        logLine(logging::Level::Warning, "DiskCache: cannot lock ", pathFromSystem(path), ": ",
                String::fromUtf8(std::strerror(error)));
    }
    ~FolderLock()
    {
        // Closing gives the lock up.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    static bool lockExclusive(int fd)
    {
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR)
                return false;
        }
        return true;
    }

    int m_fd = -1;
};

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

} // namespace

std::optional<std::int64_t> ParseCacheVersion(std::string_view bytes)
{
    while (!bytes.empty() && isAsciiSpace(bytes.front()))
        bytes.remove_prefix(1);
    while (!bytes.empty() && isAsciiSpace(bytes.back()))
        bytes.remove_suffix(1);
    if (bytes.empty() || bytes.size() > MaxVersionDigits)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : bytes) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool IsObjectKey(std::string_view key)
{
    return key.size() == ObjectKeyLength && std::all_of(key.begin(), key.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// One use of a prepared statement: made on first use, reset with its bindings cleared when
// taken and again when given back, also when the use ends in an exception.
class DiskCache::Use
{
public:
    Use(DiskCache& cache, StatementId id) : m_statement(cache.acquire(id)) {}
    ~Use() { m_statement.release(); }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    SQLite::Statement* operator->() { return &m_statement; }

private:
    SQLite::Statement& m_statement;
};

DiskCache::DiskCache(const String& root, const DiskCacheOptions& options)
    : m_root(root),
      m_objects(JoinPath(root, ObjectsFolderName)),
      m_temp(JoinPath(root, TempFolderName)),
      m_options(options)
{
    const FolderLock lock(m_root);
    if (DirectoryExists(m_root)) {
        const std::string version = ReadFileBytes(JoinPath(m_root, VersionFileName));
        if (ParseCacheVersion(version) != Version)
            deleteCacheFolder();
    }
    initDatabase();
    writeCacheVersion();
}

DiskCache::~DiskCache() = default;

void DiskCache::clear()
{
    closeDatabase();
    const FolderLock lock(m_root);
    deleteCacheFolder();
    initDatabase();
    // Without it the next start would find no "version" and wipe the cache again.
    writeCacheVersion();
}

void DiskCache::initDatabase()
{
    logLine(logging::Level::Info, "initDatabase");
    openDatabase();
    logLine(logging::Level::Info, "ensureSchema");
    // A readable database of another layout (a table kv without these columns) fails here.
    recovering([this] {
        if (!m_db)
            connect();
        ensureSchema();
    });
}

void DiskCache::openDatabase()
{
    logLine(logging::Level::Info, "openDatabase");
    recovering([this] { connect(); });
}

void DiskCache::recovering(const std::function<void()>& attempt)
{
    try {
        attempt();
        return;
    } catch (const SQLite::DbException& e) {
        if (isLockError(e))
            throw;
    }
    eraseAfterCorruption();
    attempt();
}

void DiskCache::connect()
{
    closeDatabase();
    CreateDirectories(m_root);
    // The folder holds what the user worked on: private to the user.
    ::chmod(systemPath(m_root).c_str(), 0700);
    CreateDirectories(m_objects);
    CreateDirectories(m_temp);

    auto db = std::make_shared<SQLite::Db>(systemPath(JoinPath(m_root, IndexFileName)),
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (sqlite3_db_readonly(db->handle(), "main") != 0)
        throw SQLite::DbException(String::fromUtf8(sqlite3_errstr(SQLITE_READONLY)), SQLITE_READONLY);
    db->setBusyTimeout(m_options.busyTimeout);
    // Opening reads nothing: a file that is no database shows here, where it can be erased.
    db->prepare("SELECT count(*) FROM sqlite_master")->step();
    m_db = std::move(db);
}

void DiskCache::ensureSchema()
{
    for (const char* statement : Schema)
        m_db->exec(statement);
}

void DiskCache::eraseAfterCorruption()
{
    logLine(logging::Level::Error, "Disk cache corrupted.  Erasing entire cache and recreating database: ", m_root);
    closeDatabase();
    deleteCacheFolder();
}

void DiskCache::closeDatabase()
{
    if (!m_db)
        return;
    logLine(logging::Level::Info, "close disk cache DB");
    // Statements first: each keeps the connection open while it lives.
    for (auto& statement : m_statements)
        statement.reset();
    m_db.reset();
}

void DiskCache::deleteCacheFolder()
{
    logLine(logging::Level::Info, "deleteCacheFolder: ", m_root);
    DeletePath(m_root, false);
}

void DiskCache::writeCacheVersion()
{
    logLine(logging::Level::Info, "writeCacheVersion");
    const std::string text = std::to_string(Version);
    WriteWholeFile(JoinPath(m_root, VersionFileName), text.data(), text.size());
}

SQLite::Statement& DiskCache::acquire(StatementId id)
{
    if (!m_db)
        throw SQLite::DbException(L"Disk cache database is closed", SQLITE_MISUSE);
    std::shared_ptr<SQLite::Statement>& slot = m_statements[id];
    if (!slot)
        slot = m_db->prepare(StatementTexts[id]);
    slot->reset();
    slot->clearBindings();
    return *slot;
}

void DiskCache::insertOrReplace(const std::string& key, const std::string& value, std::int64_t size)
{
    Use insert(*this, InsertOrReplace);
    insert->bind(1, key);
    insert->bind(2, value);
    insert->bind(3, size);
    insert->exec();
}

void DiskCache::execute(StatementId id, const std::string& text)
{
    Use statement(*this, id);
    statement->bind(1, text);
    statement->exec();
}

std::string DiskCache::storeFile(const String& path)
{
    const auto digest = FileHash<Sha1>(path);
    const std::string key = BytesToHexString(digest.data(), digest.size());
    const String file = objectPath(key);
    CreateDirectories(ParentFolder(file));
    if (!FileMove(path, file, false))
        logLine(logging::Level::Warning, "storeFile: cannot move ", path, " to ", file);
    insertOrReplace(key, std::string(), static_cast<std::int64_t>(FileSizeOf(file)));
    return key;
}

String DiskCache::lookupPath(const std::string& key)
{
    std::int64_t size = 0;
    {
        Use query(*this, SizeQuery);
        query->bind(1, key);
        if (!query->step())
            return {};
        size = query->columnInt64(0);
    }
    touch(key);
    return size > 0 ? objectPath(key) : String();
}

String DiskCache::objectPath(std::string_view key) const
{
    if (!IsObjectKey(key))
        return {};
    const String folder = JoinPath(m_objects, String::fromUtf8(key.data(), ObjectFolderDigits));
    return JoinPath(folder, String::fromUtf8(key.data() + ObjectFolderDigits, key.size() - ObjectFolderDigits));
}

void DiskCache::putValue(const std::string& key, const std::string& value)
{
    insertOrReplace(key, value, static_cast<std::int64_t>(value.size()));
}

std::string DiskCache::getValue(const std::string& key)
{
    std::string value;
    {
        Use query(*this, ValueQuery);
        query->bind(1, key);
        if (!query->step())
            return {};
        value = std::string(query->columnBytes(0));
    }
    touch(key);
    return value;
}

void DiskCache::remove(const std::string& key)
{
    execute(DeleteByKey, key);
}

void DiskCache::removeByValue(const std::string& value)
{
    execute(DeleteByValue, value);
}

void DiskCache::touch(const std::string& key)
{
    execute(Touch, key);
}

void DiskCache::clearTemp()
{
    std::vector<String> files;
    findFiles(m_temp, L"*", files);
    const auto maxAge = std::chrono::duration_cast<std::chrono::seconds>(TempFileMaxAge).count();
    const std::int64_t oldest = nowFileTime() - maxAge * FileTimeUnitsPerSecond;
    for (const String& file : files) {
        if (static_cast<std::int64_t>(FileModifiedTime(file)) < oldest)
            FileDelete(file);
    }
}

} // namespace kelm
