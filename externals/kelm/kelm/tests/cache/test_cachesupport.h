// Helpers shared by the cache tests: reading the index database behind the store's back,
// holding a worker at a known point, and waiting for worker state without timing anything.
#pragma once

#include "system/kelm_sqlite.h"

#include "testsupport_eventloop.h"

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace cachetest {

struct Row
{
    std::string key;
    std::string value;
    std::int64_t size = 0;
    std::int64_t clock = 0;

    friend bool operator==(const Row&, const Row&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Row& row)
    {
        return out << "{" << row.key << ", \"" << row.value << "\", " << row.size << ", " << row.clock << "}";
    }
};

// A connection of its own to the cache's "index.db", as another designer would have. It
// waits for the workers' writes rather than failing beside them.
inline std::shared_ptr<kelm::SQLite::Db> openIndex(const std::filesystem::path& root)
{
    auto db = std::make_shared<kelm::SQLite::Db>((root / "index.db").string(), SQLITE_OPEN_READWRITE);
    db->setBusyTimeout(testsupport::DefaultLoopTimeout);
    return db;
}

// Every row of kv, oldest use first.
inline std::vector<Row> rows(const std::filesystem::path& root)
{
    auto query = openIndex(root)->prepare("SELECT key, value, size, clock FROM kv ORDER BY clock, key");
    std::vector<Row> result;
    while (query->step())
        result.push_back({std::string(query->columnBytes(0)), std::string(query->columnBytes(1)),
                          query->columnInt64(2), query->columnInt64(3)});
    return result;
}

// Keeps a worker inside a callback until the test opens it; bounded so that a broken test
// fails instead of hanging.
class Gate
{
public:
    void open() { m_open.set_value(); }
    bool wait() const { return m_opened.wait_for(testsupport::DefaultLoopTimeout) == std::future_status::ready; }

private:
    std::promise<void> m_open;
    std::shared_future<void> m_opened = m_open.get_future().share();
};

// Polls state that no event announces (what a worker did); the limit only stops a broken test.
inline bool eventually(const std::function<bool()>& condition)
{
    const auto giveUp = std::chrono::steady_clock::now() + testsupport::DefaultLoopTimeout;
    for (; !condition(); std::this_thread::yield()) {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;
    }
    return true;
}

} // namespace cachetest
