// The disk store of the cache: files kept under the SHA-1 of their bytes and short key and
// value records, indexed by one SQLite database in the cache folder.
//
// Layout of the cache folder (mode 0700):
//   "version"   the format version as decimal digits without a line end: "2";
//   "index.db"  table kv (key, value, size, clock): one row per stored file (empty value,
//               size in bytes) and one per value record (size = the value's byte length);
//               clock orders rows by last use;
//   "objects"   stored files at objects/<first 2 key digits>/<other 38 digits>;
//   "temp"      temporary files named by 32 upper-case hex digits.
//
// Not thread-safe: its owner serialises every call (the cache context's store lock).
// Several running designers of one user share the folder; the database arbitrates.
// Database failures are kelm::SQLite::DbException; only opening recovers from them.
#pragma once

#include "base/kelm_string.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kelm {

namespace SQLite {
class Db;
class Statement;
} // namespace SQLite

// The number a "version" file holds: optional ASCII white space around decimal digits;
// nullopt for anything else (empty, signs, other characters, too many digits).
std::optional<std::int64_t> ParseCacheVersion(std::string_view bytes);

// Whether key names a stored file: exactly 40 lower-case hexadecimal digits. No other key
// ever becomes part of a path.
bool IsObjectKey(std::string_view key);

struct DiskCacheOptions
{
    // Several designers share "index.db": a statement meeting another's lock retries this
    // long before it fails with SQLITE_BUSY.
    std::chrono::milliseconds busyTimeout{2000};
};

class DiskCache
{
public:
    static constexpr std::int64_t Version = 2;
    // Temporary files younger than this may belong to another running designer.
    static constexpr std::chrono::hours TempFileMaxAge{1};

    // Deletes a folder whose "version" is missing or is not 2, opens (recovering a corrupt
    // database by starting empty) and writes "version". Throws DbException when even a
    // fresh database cannot be opened or is locked by another designer.
    // The folder is checked and made under a lock file beside it ("<root>.lock"), so that
    // designers starting together never delete the folder one of them has just made.
    explicit DiskCache(const String& root, const DiskCacheOptions& options = {});
    ~DiskCache();
    DiskCache(const DiskCache&) = delete;
    DiskCache& operator=(const DiskCache&) = delete;

    const String& root() const { return m_root; }
    const String& objectsFolder() const { return m_objects; }
    const String& tempFolder() const { return m_temp; }

    // Moves the file into the store under the lower-case hex SHA-1 of its bytes, replacing
    // a stored file of that key, records it and returns the key. When the move fails the
    // row still gets the size of whatever file the key has (0 without one).
    std::string storeFile(const String& path);
    // The stored file of key (touched when its row exists); empty when the key has no row,
    // its size is 0, or it is no object key.
    String lookupPath(const std::string& key);
    // objects/<2>/<38> of an object key, empty for any other key. Needs no database.
    String objectPath(std::string_view key) const;

    void putValue(const std::string& key, const std::string& value);
    // The value, touched; empty when the key has no row (nothing is touched then).
    std::string getValue(const std::string& key);
    // Remove rows only: stored files stay in "objects".
    void remove(const std::string& key);
    void removeByValue(const std::string& value);
    // Marks the key as just used.
    void touch(const std::string& key);

    // Deletes the files of "temp" older than TempFileMaxAge; younger ones may belong to
    // another running designer and stay.
    void clearTemp();

    // Empties the cache: closes the database, then under the folder lock deletes the folder,
    // makes it afresh and writes "version".
    void clear();
    // initDatabase: open (recovering from corruption), then the schema. The folder
    // operations below take no lock: clear and the constructor hold it around them.
    void initDatabase();
    void openDatabase();
    // Releases the statements, then the connection.
    void closeDatabase();
    // Deletes the whole cache folder.
    void deleteCacheFolder();
    // Writes "version" as exactly the digits of Version.
    void writeCacheVersion();

private:
    enum StatementId
    {
        InsertOrReplace,
        ValueQuery,
        SizeQuery,
        DeleteByKey,
        DeleteByValue,
        Touch,
        StatementCount
    };
    class Use;

    void connect();
    void ensureSchema();
    // Runs attempt; after a database error other than another designer's lock it erases
    // the cache (closing the database) and runs it once more, whose failure propagates.
    void recovering(const std::function<void()>& attempt);
    void eraseAfterCorruption();
    SQLite::Statement& acquire(StatementId id);
    void insertOrReplace(const std::string& key, const std::string& value, std::int64_t size);
    void execute(StatementId id, const std::string& text);

    String m_root;
    String m_objects;
    String m_temp;
    DiskCacheOptions m_options;
    std::shared_ptr<SQLite::Db> m_db;
    // Declared after the Db: destroyed first, so the connection closes cleanly.
    std::array<std::shared_ptr<SQLite::Statement>, StatementCount> m_statements;
};

} // namespace kelm
