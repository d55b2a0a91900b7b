#include "xml/kelm_symboltrie.h"

#include "xml/kelm_jsonparser.h"
#include "xml/kelm_versionrange.h"

#include <gtest/gtest.h>

#include <string_view>

using kelm::parsers::SymbolTrie;

namespace {

// The symbol of the longest entry at the start of text and how many bytes it covers.
std::pair<int, std::size_t> match(const SymbolTrie& trie, std::string_view text)
{
    const auto [entry, end] = trie.longestMatch(text);
    return {entry == nullptr ? 0 : entry->symbol(), static_cast<std::size_t>(end - text.data())};
}

} // namespace

TEST(SymbolTrie, FindsTheLongestEntry)
{
    const SymbolTrie trie{{"<", 1}, {"<<", 2}, {"<<=", 3}, {"=", 4}};
    struct Case
    {
        std::string_view text;
        int symbol;
        std::size_t length;
    } cases[] = {
        {"<<=", 3, 3}, {"<<x", 2, 2}, {"<", 1, 1}, {"<=", 1, 1}, {"x", 0, 0}, {"", 0, 0}, {"==", 4, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(match(trie, c.text), std::make_pair(c.symbol, c.length)) << c.text;

    EXPECT_TRUE(trie.isPrefix(""));
    EXPECT_TRUE(trie.isPrefix("<"));
    EXPECT_TRUE(trie.isPrefix("<<"));
    EXPECT_FALSE(trie.isPrefix("<<="));
    EXPECT_FALSE(trie.isPrefix("="));
    EXPECT_FALSE(trie.isPrefix("x"));
}

TEST(SymbolTrie, KeepsChildrenInSignedKeyOrder)
{
    SymbolTrie trie;
    trie.insert("\xE9", 1);
    trie.insert("a", 2);
    // A byte above 127 sorts before ASCII as a signed char; both stay reachable.
    EXPECT_EQ(match(trie, "\xE9").first, 1);
    EXPECT_EQ(match(trie, "a").first, 2);
    EXPECT_EQ(&trie.child('a'), &trie.child('a'));
    EXPECT_EQ(static_cast<signed char>(trie.child('\xE9').key()), static_cast<signed char>('\xE9'));
}

TEST(SymbolTrie, TokenTablesOfTheLanguages)
{
    namespace json = kelm::parsers::lang_jsonx;
    namespace range = kelm::parsers::lang_version_range;
    EXPECT_EQ(match(json::punctuation(), "{"), std::make_pair(8, std::size_t{1}));
    EXPECT_EQ(match(json::punctuation(), ":"), std::make_pair(13, std::size_t{1}));
    EXPECT_EQ(match(json::keywords(), "null"), std::make_pair(18, std::size_t{4}));
    // "tru" leads to a node, but no entry ends there.
    EXPECT_EQ(match(json::keywords(), "tru").first, 0);
    EXPECT_EQ(match(range::operators(), "<="), std::make_pair(12, std::size_t{2}));
    EXPECT_EQ(match(range::operators(), "< "), std::make_pair(15, std::size_t{1}));
    EXPECT_EQ(match(range::operators(), "|"), std::make_pair(9, std::size_t{1}));

    EXPECT_EQ(json::symbolName(json::StringLiteralOrObject), "StringLiteralOrObject");
    EXPECT_EQ(json::symbolName(json::LAST), "LAST");
    EXPECT_EQ(json::symbolName(static_cast<json::Symbol>(27)), "");
    EXPECT_EQ(range::symbolName(range::VersionMatcher), "VersionMatcher");
}
