// Extension file sources: the file name is the last path component, the reading name the
// path when there is one.
#include "base/kelmcom_extensionfile.h"

#include <gtest/gtest.h>

TEST(ExtensionFileSource, Names)
{
    struct Case { const wchar_t* name; const wchar_t* fileName; } cases[] = {
        {L"/defs/ecu/extra.edx", L"extra.edx"}, {L"C:\\defs\\x.edx", L"x.edx"}, {L"plain.edx", L"plain.edx"},
    };
    for (const Case& c : cases)
    {
        const kelmcom::ExtensionFileSource source("<edx/>", c.name, "digest");
        EXPECT_EQ(source.fileName, c.fileName) << c.name;
        EXPECT_EQ(source.readingName(), c.name);
        EXPECT_EQ(source.data, "<edx/>");
    }
    kelmcom::ExtensionFileSource unnamed;
    unnamed.fileName = L"only.edx";
    EXPECT_EQ(unnamed.readingName(), L"only.edx");
}
