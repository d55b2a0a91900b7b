// Filter texts of the file list: pairs of description and patterns, and default extensions.
#include "filebrowser_filterspec.h"

#include <gtest/gtest.h>

namespace {

using kelm::String;
using kelm::gui::wx::FilterSpec;

TEST(FilterSpec, PartsPairInOrderKeepingEmptyOnes)
{
    // Parts are paired from the left and an odd one out gets an empty pattern. A trailing bar
    // opens a further, empty part, so "||" has three parts and gives two pairs, and even an empty
    // text gives one.
    struct Case { const wchar_t* text; FilterSpec want; } cases[] = {
        {L"Setups|*.ksm|All|*.*", {{L"Setups", L"*.ksm"}, {L"All", L"*.*"}}},
        {L"Setups|*.ksm|", {{L"Setups", L"*.ksm"}, {L"", L""}}},
        {L"Odd|*.a|Last", {{L"Odd", L"*.a"}, {L"Last", L""}}},
        {L"", {{L"", L""}}},
        {L"||", {{L"", L""}, {L"", L""}}},
        {L"A|*.a;*.b", {{L"A", L"*.a;*.b"}}},
    };
    for (const auto& c : cases) {
        // Filled beforehand to show that parsing replaces the old content and does not append to
        // it.
        FilterSpec got{{L"stale", L"stale"}};
        kelm::gui::wx::parseFilterSpec(c.text, got);
        EXPECT_EQ(got, c.want) << String(c.text).toUtf8();
    }
}

TEST(FilterSpec, DefaultExtensionIsTheFirstWithoutAStar)
{
    // An extension is what follows the first dot of a pattern, hence tar.gz. Patterns with no dot,
    // nothing after it or a star there are passed over: in "a.b*;c.d" the first gives b*, so d is
    // taken.
    struct Case { const wchar_t* filter; const wchar_t* want; } cases[] = {
        {L"*.ksm", L"ksm"}, {L"*.*", L""}, {L"*.*;*.ksm", L"ksm"}, {L"name;*.tar.gz", L"tar.gz"},
        {L"*.", L""}, {L"", L""}, {L"*", L""}, {L"a.b*;c.d", L"d"}, {L";;*.x", L"x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kelm::gui::wx::defaultExtensionOf(c.filter), c.want) << String(c.filter).toUtf8();
}

} // namespace
