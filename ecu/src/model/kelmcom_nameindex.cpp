/*
 * Finds definition items by name through hash tables that are filled only when a search needs
 * them. KynItemList owns the items and marks its index stale on each change; the next find
 * rebuilds the index from the whole list and then searches it. A search tries names shown through
 * an option first, then proper names, then alternative names. The index holds plain pointers into
 * the list, so it must not be searched after a change without that rebuild.
 */
#include "model/kelmcom_nameindex.h"

#include "model/kelmcom_kyn.h"

#include "base/kelm_hash.h"

namespace kelmcom {

namespace {

// Compares without building lowered copies. Folding never changes the byte count, so texts of
// different length can be told apart at once.
bool equalFolded(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

} // namespace

void foldAscii(std::string& key)
{
    for (char& ch : key)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
}

void NameHashTable::clear()
{
    for (auto& bucket : m_buckets)
        bucket.clear();
}

std::uint32_t NameHashTable::hashOf(std::string_view key)
{
    return kelm::HashBytes32(key.data(), key.size(), 0);
}

void NameHashTable::insert(const std::string& key, KynItem* item)
{
    if (key.empty())
        return;
    const std::uint32_t hash = hashOf(key);
    // BucketCount is a power of two, so the mask keeps the low ten bits: hash 0x1403 lands in
    // bucket 3.
    auto& bucket = m_buckets[hash & (BucketCount - 1)];
    for (Entry& entry : bucket)
        if (entry.hash == hash && entry.key == key)
        {
            // With duplicate names the item inserted last is the one found.
            entry.item = item;
            return;
        }
    bucket.push_back(Entry{hash, key, item});
}

KynItem* NameHashTable::find(std::string_view key) const
{
    if (key.empty())
        return nullptr;
    const std::uint32_t hash = hashOf(key);
    for (const Entry& entry : m_buckets[hash & (BucketCount - 1)])
        if (entry.hash == hash && entry.key == key)
            return entry.item;
    return nullptr;
}

void ItemNameIndex::clear()
{
    m_exactNames.clear();
    m_foldedNames.clear();
    m_exactAliases.clear();
    m_foldedAliases.clear();
    m_dynamicItems.clear();
}

void ItemNameIndex::insert(KynItem* item)
{
    std::string key = item->name().toUtf8();
    m_exactNames.insert(key, item);
    // Folds the key in place, so the exact table has to be filled before this step.
    foldAscii(key);
    m_foldedNames.insert(key, item);
    for (const kelm::String& alias : item->alternativeNames())
    {
        key = alias.toUtf8();
        m_exactAliases.insert(key, item);
        foldAscii(key);
        m_foldedAliases.insert(key, item);
    }
    if (item->dynamicNameOption() >= 0)
        m_dynamicItems.push_back(item);
}

KynItem* ItemNameIndex::find(const kelm::String& name, MatchOptions options, bool dynamicNames) const
{
    if (name.empty())
        return nullptr;
    // ASCII, the usual name, is its own UTF-8: written into the scratch key without a new
    // allocation.
    const wchar_t* units = name.wc_str();
    const std::size_t length = name.length();
    m_scratch.resize(length);
    std::size_t i = 0;
    for (; i < length && static_cast<std::uint32_t>(units[i]) < 0x80; ++i)
        m_scratch[i] = static_cast<char>(units[i]);
    // The loop stopped at a non-ASCII unit, so the partly filled key is replaced by the full UTF-8
    // form.
    if (i < length)
        m_scratch = name.toUtf8();
    // Shown names can't be hashed ahead, as they are asked for afresh at each search. They are
    // compared one by one in list order, and the first match wins even over an item whose proper
    // name is equal.
    if (dynamicNames)
        for (KynItem* item : m_dynamicItems)
        {
            const std::string shown = item->displayName(nullptr).toUtf8();
            if (options.caseSensitive ? shown == m_scratch : equalFolded(shown, m_scratch))
                return item;
        }
    // The folded tables hold lowered keys only, so an unfolded "Rpm" would miss the stored "rpm".
    if (!options.caseSensitive)
        foldAscii(m_scratch);
    const NameHashTable& names = options.caseSensitive ? m_exactNames : m_foldedNames;
    // Proper names go before aliases, so an alias of one item can't hide the name of another.
    if (KynItem* item = names.find(m_scratch))
        return item;
    if (!options.includeAliases)
        return nullptr;
    return (options.caseSensitive ? m_exactAliases : m_foldedAliases).find(m_scratch);
}

KynItem* KynItemList::at(int index) const noexcept
{
    if (index < 0 || index >= size())
        return nullptr;
    return m_items[static_cast<std::size_t>(index)].get();
}

KynItem* KynItemList::append(std::unique_ptr<KynItem> item)
{
    // Taken before the push, size() is the index the item is about to get: the third item gets 2.
    item->setPosition(size());
    if (m_document)
        item->setDocument(m_document);
    m_items.push_back(std::move(item));
    m_stale = true;
    if (m_document)
        m_document->addressesChanged();
    return m_items.back().get();
}

void KynItemList::clear()
{
    m_items.clear();
    // The index still points to the destroyed items; the flag makes the next find empty it before
    // use.
    m_stale = true;
    if (m_document)
        m_document->addressesChanged();
}

KynItem* KynItemList::find(const kelm::String& name, MatchOptions options) const
{
    // Rebuilding here rather than in append lets a long run of appends cost a single rebuild.
    if (m_stale)
    {
        m_index.clear();
        for (const auto& item : m_items)
            m_index.insert(item.get());
        m_stale = false;
    }
    return m_index.find(name, options, m_document && m_document->dynamicNames);
}

} // namespace kelmcom
