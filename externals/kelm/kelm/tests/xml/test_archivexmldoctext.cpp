// The text of an element or an attribute read as a String is the text its UTF-8 reading gives,
// whatever form the stored bytes have: the bytes taken as they stand and the decoded ones.
#include "xml/kelm_archivexmldoc.h"

#include <gtest/gtest.h>

#include <string>

using kelm::Archive;
using kelm::ArchiveXmlDoc;
using kelm::String;

namespace {

struct Read
{
    String text;
    std::string utf8;
    int line = 0;
};

// The element v's value (or its attribute a's) read as a String, as UTF-8 by another archive,
// and the line the String reading names as read.
Read readBoth(const std::string& body, bool attribute)
{
    const std::string text = "<r>\n" + body + "\n</r>";
    Read read;
    for (const bool wide : {true, false}) {
        ArchiveXmlDoc archive(Archive::Load);
        archive.parse(text.data(), text.data() + text.size());
        EXPECT_TRUE(archive.beginElement(std::string_view("r")));
        EXPECT_TRUE(archive.beginElement(std::string_view("v")));
        if (attribute) {
            EXPECT_TRUE(archive.beginAttribute(std::string_view("a")));
        }
        if (wide) {
            read.text = L"stale";
            archive.read(read.text);
            read.line = archive.lastReadLine();
        } else {
            archive.readUtf8(read.utf8);
        }
    }
    return read;
}

} // namespace

TEST(ArchiveXmlDocText, StringReadsGiveTheUtf8ReadingsText)
{
    const std::string longText(300, 'x');
    struct Case { std::string body; std::wstring want; } elements[] = {
        {"<v>plain</v>", L"plain"},
        {"<v>a b</v>", L"a b"},
        {"<v>a  b</v>", L"a b"},
        {"<v> lead</v>", L"lead"},
        {"<v>a&amp;b</v>", L"a&b"},
        {"<v>a&#x20;</v>", L"a "},
        {"<v>Gr\xC3\xB6\xC3\x9F" "e</v>", L"Gr\u00F6\u00DFe"},
        {"<v>\x7F</v>", L"\u007F"},
        {"<v>" + longText + "</v>", std::wstring(300, L'x')},
        {"<v>first<w/>second</v>", L"first"},
        {"<v><!--note-->text</v>", L"note"},
        {"<v><![CDATA[a<b]]></v>", L"a<b"},
        {"<v><w/></v>", L"w"},
        {"<v/>", L""},
    };
    for (const Case& c : elements) {
        SCOPED_TRACE(c.body);
        const Read read = readBoth(c.body, false);
        EXPECT_EQ(read.text, String(c.want));
        EXPECT_EQ(read.text, String::fromUtf8(read.utf8));
        EXPECT_EQ(read.line, 2);
    }
    Case attributes[] = {
        {"<v a=\"plain\"/>", L"plain"},
        {"<v a=\"a&quot;b\"/>", L"a\"b"},
        {"<v a=\"a  b\"/>", L"a b"},
        {"<v a=\"\xC3\xA9\"/>", L"\u00E9"},
        {"<v a=\"" + longText + "\"/>", std::wstring(300, L'x')},
        {"<v a=\"\"/>", L""},
    };
    for (const Case& c : attributes) {
        SCOPED_TRACE(c.body);
        const Read read = readBoth(c.body, true);
        EXPECT_EQ(read.text, String(c.want));
        EXPECT_EQ(read.text, String::fromUtf8(read.utf8));
        EXPECT_EQ(read.line, 2);
    }
}
