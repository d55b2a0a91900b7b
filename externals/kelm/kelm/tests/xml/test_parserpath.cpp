/*
 * Checks how an include name is resolved against a folder and how paths are split, joined and
 * classified. All of it is string work on both Windows and POSIX forms, and the folder's form
 * decides the separator of the result.
 */
#include "xml/kelm_parserpath.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kelm::parsers;

TEST(ParserPath, ResolvesAgainstTheIncludingFolder)
{
    struct Case
    {
        const char* name;
        const char* base;
        const char* want;
    } cases[] = {
        {"../lib/common.inc", R"(C:\setups\maths)", R"(C:\setups\lib\common.inc)"},
        {"../../a", R"(C:\b)", R"(C:\a)"},
        {"./a/./b", "d", R"(d\a\b)"},
        {"D:x", R"(C:\b)", "D:x"},
        {R"(\\srv\share\x)", R"(C:\b)", R"(\\srv\share\x)"},
        // A leading "/" alone does not make a name absolute against a Windows folder.
        {"/x", R"(C:\b)", R"(C:\b\x)"},
        {"a/b", "", R"(a\b)"},
        // A POSIX folder keeps its root and joins with "/"; ".." stops at the root.
        {"../lib/x.inc", "/home/u/maths", "/home/u/lib/x.inc"},
        {"../../../../x", "/home/u", "/x"},
        {"./a\\b", "/home", "/home/a/b"},
        {"/etc/x.inc", "/home/u", "/etc/x.inc"},
        {"/etc/x.inc", "", "/etc/x.inc"},
    };
    // For "../../../../x" against "/home/u", two ".." steps remove "u" and "home" and the other
    // two find nothing left, giving "/x". In the same way "C:" survives a surplus ".." in the
    // second case.
    for (const Case& c : cases)
        EXPECT_EQ(resolvePath(c.name, c.base), c.want) << c.name << " against " << c.base;
}

TEST(ParserPath, TakesPathsApart)
{
    // A run of separators counts as one cut, but a trailing separator still yields an empty last
    // part.
    EXPECT_EQ(splitPath("a//b/", "/"), (std::vector<std::string>{"a", "b", ""}));
    EXPECT_EQ(splitPath(R"(C:\x/y)", "\\/"), (std::vector<std::string>{"C:", "x", "y"}));
    EXPECT_EQ(splitPath("", "/"), (std::vector<std::string>{""}));
    // Leading empty parts vanish, so no separator starts the result.
    EXPECT_EQ(joinPath({"", "", "a", "b"}), R"(a\b)");

    EXPECT_EQ(directoryOf(R"(C:\a\b.inc)"), R"(C:\a)");
    EXPECT_EQ(directoryOf("/home/u/b.inc"), "/home/u");
    EXPECT_EQ(directoryOf("b.inc"), "");

    struct Case
    {
        const char* path;
        bool absolute;
    } cases[] = {
        {R"(\\srv\x)", true}, {R"(C:\x)", true}, {"D:x", true}, {R"(a\b:c)", false}, {"/x", false}, {"x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isAbsolutePath(c.path), c.absolute) << c.path;
}
