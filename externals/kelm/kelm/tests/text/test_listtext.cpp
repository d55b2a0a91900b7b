#include "text/kelm_listtext.h"

#include <gtest/gtest.h>

#include <vector>

using kelm::String;

TEST(ListText, SeparatorsComeBetweenItemsAndQuotesOnlyWhereNeeded)
{
    struct Case
    {
        std::vector<const wchar_t*> items;
        const wchar_t* separator;
        const wchar_t* want;
    } cases[] = {
        {{L"Pit"}, L",", L"Pit"},
        {{L"Pit", L"Race", L"RPM"}, L",", L"Pit,Race,RPM"},
        {{L"Main, left", L"RPM"}, L",", L"\"Main, left\",RPM"},
        {{L"say \"hi\""}, L",", L"\"say \"\"hi\"\"\""},
        {{L"\""}, L",", L"\"\"\"\""},
        {{L"", L"b"}, L",", L"b"},             // an empty first item leaves the list empty
        {{L"a", L""}, L",", L"a,"},
        {{L"a;b", L"c,d"}, L"; ", L"a;b; c,d"},      // only the separator given counts
        {{L"a; b"}, L"; ", L"\"a; b\""},
        {{L"a,b", L"c"}, L"", L"a,bc"},
    };
    for (const Case& c : cases) {
        String list;
        for (const wchar_t* item : c.items)
            kelm::appendListItem(list, item, c.separator);
        EXPECT_EQ(list, String(c.want)) << c.want;
    }
}

TEST(ListText, AppendsToAListThatHoldsItemsAlready)
{
    String list(L"\"x,y\"");
    kelm::appendListItem(list, L"z", L",");
    EXPECT_EQ(list, String(L"\"x,y\",z"));
}
