// The name look-up of a definition list: hash tables from the UTF-8 bytes of a name (exact and
// ASCII-lowered) to the item, and KynItemList, which owns one kind of item in file order and
// rebuilds its index when marked stale.
#pragma once

#include "model/kelmcom_kynitem.h"

#include "base/kelm_string.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelmcom {

struct MatchOptions
{
    bool caseSensitive = false;
    bool includeAliases = true;
};

// ASCII letters lowered byte by byte; every other byte, UTF-8 units included, stays.
void foldAscii(std::string& key);

// Keys of UTF-8 bytes in 1 024 buckets; a later insert of a key replaces the earlier one.
class NameHashTable
{
public:
    static constexpr std::size_t BucketCount = 1024;

    void clear();
    // An empty key is never stored.
    void insert(const std::string& key, KynItem* item);
    KynItem* find(std::string_view key) const;

private:
    // The whole hash is kept beside each key: a chain is walked by comparing hashes, and only
    // an equal hash reads the key's bytes.
    struct Entry
    {
        std::uint32_t hash;
        std::string key;
        KynItem* item;
    };
    static std::uint32_t hashOf(std::string_view key);
    std::array<std::vector<Entry>, BucketCount> m_buckets;
};

// Names and alternative names of one list, each exact and folded, and the items named by an
// option. A search writes a scratch key: one thread at a time.
class ItemNameIndex
{
public:
    void clear();
    void insert(KynItem* item);
    KynItem* find(const kelm::String& name, MatchOptions options, bool dynamicNames) const;

private:
    NameHashTable m_exactNames;
    NameHashTable m_foldedNames;
    NameHashTable m_exactAliases;
    NameHashTable m_foldedAliases;
    std::vector<KynItem*> m_dynamicItems;
    mutable std::string m_scratch;
};

// Owns the items of one kind through their base, in file order; each item knows its position.
class KynItemList
{
public:
    explicit KynItemList(Kyn* document = nullptr) : m_document(document) {}
    KynItemList(const KynItemList&) = delete;
    KynItemList& operator=(const KynItemList&) = delete;

    void setDocument(Kyn* document) noexcept { m_document = document; }

    int size() const noexcept { return static_cast<int>(m_items.size()); }
    bool empty() const noexcept { return m_items.empty(); }
    // Null outside 0..size-1.
    KynItem* at(int index) const noexcept;
    // Takes the item, gives it its position and the list's document.
    KynItem* append(std::unique_ptr<KynItem> item);
    void clear();

    KynItem* find(const kelm::String& name, MatchOptions options = {}) const;
    void markStale() noexcept { m_stale = true; }

    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    Kyn* m_document;
    std::vector<std::unique_ptr<KynItem>> m_items;
    mutable ItemNameIndex m_index;
    mutable bool m_stale = true;
};

} // namespace kelmcom
