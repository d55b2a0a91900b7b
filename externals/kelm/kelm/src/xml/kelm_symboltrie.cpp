/*
 * Builds and walks a byte trie in which an entry's text is a path of nodes and a child with key 0
 * at its end holds the symbol. insert descends through child, which creates the nodes it needs;
 * longestMatch and isPrefix descend through find, which creates none. child and find search by
 * bisection, so both depend on the children staying in keyBefore's order.
 */
#include "xml/kelm_symboltrie.h"

#include <algorithm>

namespace kelm::parsers {

namespace {

// Keys compare as signed chars whatever the platform's char is.
bool keyBefore(const SymbolTrie& node, char key)
{
    return static_cast<signed char>(node.key()) < static_cast<signed char>(key);
}

} // namespace

SymbolTrie::SymbolTrie(std::initializer_list<std::pair<std::string_view, std::int32_t>> entries)
{
    for (const auto& [text, symbol] : entries)
        insert(text, symbol);
}

void SymbolTrie::insert(std::string_view text, std::int32_t symbol)
{
    SymbolTrie* node = this;
    for (const char ch : text)
        node = &node->child(ch);
    // Inserting a text again overwrites its symbol.
    node->child('\0').m_symbol = symbol;
}

SymbolTrie& SymbolTrie::child(char key)
{
    const auto at = std::lower_bound(m_children.begin(), m_children.end(), key, keyBefore);
    if (at != m_children.end() && at->m_key == key)
        return *at;
    // The insertion can move the siblings, so references to them taken earlier do not survive it.
    return *m_children.insert(at, SymbolTrie(key, 0));
}

const SymbolTrie* SymbolTrie::find(char key) const
{
    const auto at = std::lower_bound(m_children.begin(), m_children.end(), key, keyBefore);
    return at != m_children.end() && at->m_key == key ? &*at : nullptr;
}

std::pair<const SymbolTrie*, const char*> SymbolTrie::longestMatch(const char* first, const char* last) const
{
    std::pair<const SymbolTrie*, const char*> best{nullptr, first};
    const SymbolTrie* node = this;
    for (const char* at = first; at != last; ++at) {
        node = node->find(*at);
        if (node == nullptr)
            break;
        // With "<" and "<=" entered, "<=5" first records "<", then replaces it with "<=".
        if (const SymbolTrie* end = node->terminal())
            best = {end, at + 1};
    }
    return best;
}

bool SymbolTrie::isPrefix(std::string_view text) const
{
    const SymbolTrie* node = this;
    for (const char ch : text) {
        node = node->find(ch);
        if (node == nullptr)
            return false;
    }
    return std::any_of(node->m_children.begin(), node->m_children.end(),
                       [](const SymbolTrie& next) { return next.m_key != '\0'; });
}

} // namespace kelm::parsers
