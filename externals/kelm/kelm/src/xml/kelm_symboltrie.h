// A character trie for longest-match recognition of operators and keywords. Each node holds
// one byte (ordered as a signed char), a symbol (0 = none) and its children sorted by key; an
// entry ends in a child with key 0 that carries the entry's symbol. A table is filled once and
// only read afterwards, so lexers on several threads may share it.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

namespace kelm::parsers {

class SymbolTrie
{
public:
    // The root: its own key and symbol carry nothing.
    SymbolTrie() = default;
    // The entries inserted in the order given.
    SymbolTrie(std::initializer_list<std::pair<std::string_view, std::int32_t>> entries);

    void insert(std::string_view text, std::int32_t symbol);

    // The child of that key, created in key order when absent.
    SymbolTrie& child(char key);

    // The terminal node of the longest entry that is a prefix of [first, last), with the end
    // of that prefix; null and first when no entry is one. The caller compares the end with
    // last to know whether the whole text is an entry.
    std::pair<const SymbolTrie*, const char*> longestMatch(const char* first, const char* last) const;
    std::pair<const SymbolTrie*, const char*> longestMatch(std::string_view text) const
    {
        return longestMatch(text.data(), text.data() + text.size());
    }
    // Whether some entry continues beyond the text: a longer one than the text, which may be
    // an entry itself.
    bool isPrefix(std::string_view text) const;

    char key() const noexcept { return m_key; }
    std::int32_t symbol() const noexcept { return m_symbol; }

private:
    SymbolTrie(char key, std::int32_t symbol) : m_key(key), m_symbol(symbol) {}

    const SymbolTrie* find(char key) const;
    const SymbolTrie* terminal() const { return find('\0'); }

    char m_key = 0;
    std::int32_t m_symbol = 0;
    std::vector<SymbolTrie> m_children;
};

} // namespace kelm::parsers
