// The channel-name clipboard object: its formats in order, the data it gives and takes per
// format, refused bytes, and one trip through the display's clipboard (no window of its own).
#include "dalink_namelistclipboarddata.h"
#include "dalink_namelistformat.h"

#include "data/kelm_archiveexception.h"

#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using kelm::String;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Names = std::vector<String>;

const Names SomeNames{String(L"RPM"), String(L"\u00D6l")};

std::vector<wxDataFormat> formatsOf(const wxDataObject& data, wxDataObject::Direction dir)
{
    std::vector<wxDataFormat> formats(data.GetFormatCount(dir));
    data.GetAllFormats(formats.data(), dir);
    return formats;
}

Bytes dataOf(const wxDataObject& data, const wxDataFormat& format)
{
    Bytes bytes(data.GetDataSize(format));
    if (!bytes.empty()) {
        EXPECT_TRUE(data.GetDataHere(format, bytes.data()));
    }
    return bytes;
}

Bytes utf8(const String& text)
{
    const std::string bytes = text.toUtf8();
    return Bytes(bytes.begin(), bytes.end());
}

TEST(NameListClipboardData, CustomFormatFirstThenTheToolkitsText)
{
    const NameListClipboardData data;
    EXPECT_EQ(data.customFormat().GetId(), L"KelmDataAnalysisNameList");
    EXPECT_EQ(NameListClipboardData().customFormat(), data.customFormat());
    const wxTextDataObject text;
    for (const auto dir : {wxDataObject::Get, wxDataObject::Set}) {
        EXPECT_EQ(data.GetPreferredFormat(dir), data.customFormat());
        std::vector<wxDataFormat> want{data.customFormat()};
        for (const wxDataFormat& format : formatsOf(text, dir))
            want.push_back(format);
        EXPECT_EQ(formatsOf(data, dir), want);
        EXPECT_TRUE(data.IsSupported(wxDF_UNICODETEXT, dir));
    }
}

TEST(NameListClipboardData, DataPerFormat)
{
    NameListClipboardData data;
    EXPECT_EQ(dataOf(data, data.customFormat()), Bytes(8, 0));
    EXPECT_EQ(data.text(), L"");

    data.setNames(SomeNames);
    EXPECT_EQ(data.text(), L"RPM\r\n\u00D6l");
    EXPECT_EQ(dataOf(data, data.customFormat()), dalink::nameListBytes(SomeNames));
    // On GTK the text travels as UTF-8, without a terminator.
    EXPECT_EQ(dataOf(data, wxDF_UNICODETEXT), utf8(L"RPM\r\n\u00D6l"));
    EXPECT_EQ(data.GetDataSize(wxDF_BITMAP), 0u);
    unsigned char untouched = 0x5A;
    EXPECT_FALSE(data.GetDataHere(wxDF_BITMAP, &untouched));
    EXPECT_EQ(untouched, 0x5A);

    // Names set after the bytes were first given replace them.
    data.setNames({String(L"Gear")});
    EXPECT_EQ(dataOf(data, data.customFormat()), dalink::nameListBytes({String(L"Gear")}));
}

TEST(NameListClipboardData, SetDataPerFormat)
{
    NameListClipboardData data;
    const Bytes custom = dalink::nameListBytes(SomeNames);
    EXPECT_TRUE(data.SetData(data.customFormat(), custom.size(), custom.data()));
    EXPECT_EQ(data.names(), SomeNames);
    EXPECT_EQ(dataOf(data, data.customFormat()), custom);

    const Bytes pasted = utf8(L"RPM, Speed\n\nGear\t");
    EXPECT_TRUE(data.SetData(wxDF_UNICODETEXT, pasted.size(), pasted.data()));
    const Names three{String(L"RPM"), String(L"Speed"), String(L"Gear")};
    EXPECT_EQ(data.names(), three);
    // The custom bytes follow the pasted names, not the bytes pasted before them.
    EXPECT_EQ(dataOf(data, data.customFormat()), dalink::nameListBytes(three));

    // Bytes that are not UTF-8 give no text and so no names.
    const unsigned char invalid[] = {'R', 0xFF, 'M'};
    EXPECT_TRUE(data.SetData(wxDF_UNICODETEXT, sizeof invalid, invalid));
    EXPECT_TRUE(data.names().empty());

    data.setNames(SomeNames);
    EXPECT_TRUE(data.SetData(wxDF_BITMAP, pasted.size(), pasted.data()));
    EXPECT_TRUE(data.names().empty());
    EXPECT_EQ(data.text(), L"");
}

TEST(NameListClipboardData, RefusedBytesKeepTheirErrorAndTheList)
{
    NameListClipboardData data;
    data.setNames(SomeNames);
    const Bytes before = dataOf(data, data.customFormat());
    // n = 0xFFFFFFFF with 8 bytes in all.
    const Bytes hostile{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_THROW(data.setCustomBytes(hostile), kelm::ArchiveReadFailException);
    EXPECT_EQ(data.names(), SomeNames);

    EXPECT_FALSE(data.SetData(data.customFormat(), hostile.size(), hostile.data()));
    EXPECT_EQ(data.names(), SomeNames);
    EXPECT_EQ(dataOf(data, data.customFormat()), before);
    EXPECT_THROW(data.throwReadError(), kelm::ArchiveReadFailException);

    // A later version is taken without an error, and leaves the list.
    const Bytes later{1, 0, 0, 0, 9, 9};
    EXPECT_TRUE(data.SetData(data.customFormat(), later.size(), later.data()));
    EXPECT_NO_THROW(data.throwReadError());
    EXPECT_EQ(data.names(), SomeNames);
    EXPECT_EQ(dataOf(data, data.customFormat()), before);
}

TEST(NameListClipboardData, AlwaysThreeFormats)
{
    NameListClipboardData data;
    for (const auto dir : {wxDataObject::Get, wxDataObject::Set}) {
        EXPECT_EQ(data.GetFormatCount(dir), 3u);
        EXPECT_EQ(formatsOf(data, dir).front(), data.customFormat());
        for (const wxDataFormat& format :
             {data.customFormat(), wxDataFormat(wxDF_TEXT), wxDataFormat(wxDF_UNICODETEXT)})
            EXPECT_TRUE(data.IsSupported(format, dir));
        EXPECT_FALSE(data.IsSupported(wxDF_BITMAP, dir));
    }
    // Names do not change what is offered.
    data.setNames(SomeNames);
    EXPECT_EQ(data.GetFormatCount(), 3u);
}

TEST(NameListClipboardData, EmptyListOffersEightZeroBytesAndNoText)
{
    NameListClipboardData data;
    data.setNames(SomeNames);
    data.setNames({});
    EXPECT_EQ(data.GetDataSize(data.customFormat()), 8u);
    EXPECT_EQ(dataOf(data, data.customFormat()), Bytes(8, 0));
    EXPECT_EQ(data.GetDataSize(wxDF_UNICODETEXT), 0u);
    EXPECT_EQ(data.GetDataSize(wxDF_TEXT), 0u);
}

// The bytes of a literal, NULs included, without its own terminator.
template <std::size_t N>
std::string literal(const char (&text)[N])
{
    return std::string(text, N - 1);
}

// A clipboard text is a terminated string: a NUL that ends it, counted in the bytes as
// Windows programs count theirs, and anything after it, gives no name.
TEST(NameListClipboardData, PastedTextEndsAtItsTerminator)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        Names want;
    } cases[] = {
        {"after a line break", literal("RPM\r\nSpeed\r\n\0"), {String(L"RPM"), String(L"Speed")}},
        {"after a tab", literal("RPM\tGear\t\0"), {String(L"RPM"), String(L"Gear")}},
        {"after a name", literal("RPM,Gear\0"), {String(L"RPM"), String(L"Gear")}},
        {"with stale bytes after it", literal("RPM\n\0\nOld,Older"), {String(L"RPM")}},
        {"only the terminator", literal("\0"), {}},
    };
    for (const wxDataFormat& format : {wxDataFormat(wxDF_UNICODETEXT), wxDataFormat(wxDF_TEXT)}) {
        for (const Case& c : cases) {
            NameListClipboardData data;
            EXPECT_TRUE(data.SetData(format, c.bytes.size(), c.bytes.data())) << c.what;
            EXPECT_EQ(data.names(), c.want) << c.what << ", " << format.GetId();
        }
    }
}

// Custom bytes another program pasted, narrow records among them, are the names the object
// then offers in every format.
TEST(NameListClipboardData, PastedCustomBytesAreOfferedAgain)
{
    // Version 0, two records: "Öl€" narrow in code page 1252, "Gear" wide.
    const Bytes pasted{0, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 0, 0xD6, 'l', 0x80,
                       4, 0, 0, 0, 1, 'G', 0, 'e', 0, 'a', 0, 'r', 0};
    NameListClipboardData data;
    data.setNames(SomeNames);
    ASSERT_TRUE(data.SetData(data.customFormat(), pasted.size(), pasted.data()));
    const Names want{String(L"\u00D6l\u20AC"), String(L"Gear")};
    EXPECT_EQ(data.names(), want);
    EXPECT_EQ(data.text(), L"\u00D6l\u20AC\r\nGear");
    EXPECT_EQ(dataOf(data, wxDF_UNICODETEXT), utf8(L"\u00D6l\u20AC\r\nGear"));
    Names back;
    ASSERT_TRUE(dalink::readNameList(dataOf(data, data.customFormat()), back));
    EXPECT_EQ(back, want);

    // A negative version is read like 0.
    const Bytes older{0xFF, 0xFF, 0xFF, 0xFF, 1, 0, 0, 0, 3, 0, 0, 0, 0, 'R', 'P', 'M'};
    ASSERT_TRUE(data.SetData(data.customFormat(), older.size(), older.data()));
    EXPECT_EQ(data.names(), Names{String(L"RPM")});
    EXPECT_EQ(dataOf(data, wxDF_UNICODETEXT), utf8(L"RPM"));
}

// Refused bytes leave the names, the text and the custom bytes as they were, and keep the
// archive's read error until the next SetData.
TEST(NameListClipboardData, RefusedBytesChangeNothing)
{
    struct Case
    {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"no bytes", {}},
        {"a cut version", {0, 0}},
        {"n = 0xFFFFFFFF with 8 bytes in all", {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"n = 2, one record", {0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 1}},
        {"L larger than the rest", {0, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 1, 'R', 0, 'P', 0, 'M', 0}},
        {"L = 0xFFFFFFFF, narrow", {0, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 'R', 'P', 'M'}},
    };
    for (const Case& c : cases) {
        NameListClipboardData data;
        data.setNames(SomeNames);
        const Bytes before = dataOf(data, data.customFormat());
        const Bytes textBefore = dataOf(data, wxDF_UNICODETEXT);
        EXPECT_FALSE(data.SetData(data.customFormat(), c.bytes.size(), c.bytes.data())) << c.what;
        EXPECT_THROW(data.throwReadError(), kelm::ArchiveReadFailException) << c.what;
        EXPECT_EQ(data.names(), SomeNames) << c.what;
        EXPECT_EQ(dataOf(data, data.customFormat()), before) << c.what;
        EXPECT_EQ(dataOf(data, wxDF_UNICODETEXT), textBefore) << c.what;
        // The error stays until the next paste, which clears it.
        EXPECT_THROW(data.throwReadError(), kelm::ArchiveReadFailException) << c.what;
        const Bytes good = dalink::nameListBytes({String(L"Gear")});
        EXPECT_TRUE(data.SetData(data.customFormat(), good.size(), good.data())) << c.what;
        EXPECT_NO_THROW(data.throwReadError()) << c.what;
        EXPECT_EQ(data.names(), Names{String(L"Gear")}) << c.what;
    }

    // A null buffer holds no bytes, whatever length comes with it.
    NameListClipboardData data;
    data.setNames(SomeNames);
    EXPECT_FALSE(data.SetData(data.customFormat(), 8, nullptr));
    EXPECT_THROW(data.throwReadError(), kelm::ArchiveReadFailException);
    EXPECT_EQ(data.names(), SomeNames);
}

// Text pasted in either text format replaces the names by its pieces; an empty or missing text
// leaves none.
TEST(NameListClipboardData, PastedTextPerTextFormat)
{
    const std::string pasted = "RPM, Speed\n\nGear\t";
    const Names three{String(L"RPM"), String(L"Speed"), String(L"Gear")};
    for (const wxDataFormat& format : {wxDataFormat(wxDF_UNICODETEXT), wxDataFormat(wxDF_TEXT)}) {
        NameListClipboardData data;
        data.setNames(SomeNames);
        EXPECT_TRUE(data.SetData(format, pasted.size(), pasted.data())) << format.GetId();
        EXPECT_EQ(data.names(), three) << format.GetId();
        EXPECT_EQ(data.text(), L"RPM\r\nSpeed\r\nGear") << format.GetId();
        EXPECT_EQ(dataOf(data, data.customFormat()), dalink::nameListBytes(three)) << format.GetId();

        EXPECT_TRUE(data.SetData(format, 0, "")) << format.GetId();
        EXPECT_TRUE(data.names().empty()) << format.GetId();

        data.setNames(SomeNames);
        EXPECT_TRUE(data.SetData(format, 4, nullptr)) << format.GetId();
        EXPECT_TRUE(data.names().empty()) << format.GetId();
        EXPECT_EQ(dataOf(data, data.customFormat()), Bytes(8, 0)) << format.GetId();
    }
}

// The clipboard is the display's: the object goes there and comes back through the custom
// format, its raw bytes and the text.
TEST(NameListClipboardData, ThroughTheClipboard)
{
    const Names list{String(L"RPM"), String(L"\u00D6l temp"), String(L"\U0001F600"), String(L"")};
    ASSERT_TRUE(wxTheClipboard->Open());
    auto offered = std::make_unique<NameListClipboardData>();
    offered->setNames(list);
    ASSERT_TRUE(wxTheClipboard->SetData(offered.release()));
    wxTheClipboard->Close();

    ASSERT_TRUE(wxTheClipboard->Open());
    const NameListClipboardData format;
    EXPECT_TRUE(wxTheClipboard->IsSupported(format.customFormat()));

    NameListClipboardData custom;
    ASSERT_TRUE(wxTheClipboard->GetData(custom));
    EXPECT_NO_THROW(custom.throwReadError());
    EXPECT_EQ(custom.names(), list);

    wxCustomDataObject raw(format.customFormat());
    ASSERT_TRUE(wxTheClipboard->GetData(raw));
    const auto* const rawBytes = static_cast<const std::uint8_t*>(raw.GetData());
    EXPECT_EQ(Bytes(rawBytes, rawBytes + raw.GetSize()), dalink::nameListBytes(list));

    wxTextDataObject text;
    ASSERT_TRUE(wxTheClipboard->GetData(text));
    EXPECT_EQ(text.GetText(), dalink::nameListText(list));
    NameListClipboardData fromText;
    fromText.setText(text.GetText());
    // The text form cannot carry an empty name: the line break around it is dropped.
    EXPECT_EQ(fromText.names(), Names(list.begin(), list.end() - 1));

    wxTheClipboard->Clear();
    wxTheClipboard->Close();
}

// Names with any characters, separators and line breaks among them, survive the custom
// format on the display's clipboard.
TEST(NameListClipboardData, AnyCharactersThroughTheClipboard)
{
    Names list{String(L"tab\tcomma,line\r\nbreak"), String(std::wstring(L"nul\0inside", 10)),
               String(L"\u03A9 \u0081 \uFFFD \U0010FFFF"), String(L"  blanks kept  "), String(L"")};
    list.emplace_back(std::wstring(70000, L'x'));
    ASSERT_TRUE(wxTheClipboard->Open());
    auto offered = std::make_unique<NameListClipboardData>();
    offered->setNames(list);
    ASSERT_TRUE(wxTheClipboard->SetData(offered.release()));
    wxTheClipboard->Close();

    ASSERT_TRUE(wxTheClipboard->Open());
    NameListClipboardData pasted;
    ASSERT_TRUE(wxTheClipboard->GetData(pasted));
    EXPECT_NO_THROW(pasted.throwReadError());
    EXPECT_EQ(pasted.names(), list);
    wxTheClipboard->Clear();
    wxTheClipboard->Close();
}

// Another program's hostile bytes in the custom format: the paste, which runs inside the
// windowing system's callback, keeps the names and hands the read error to the caller.
TEST(NameListClipboardData, HostileBytesFromTheClipboard)
{
    const NameListClipboardData format;
    const Bytes hostile{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_TRUE(wxTheClipboard->Open());
    auto offered = std::make_unique<wxCustomDataObject>(format.customFormat());
    offered->SetData(hostile.size(), hostile.data());
    ASSERT_TRUE(wxTheClipboard->SetData(offered.release()));
    wxTheClipboard->Close();

    ASSERT_TRUE(wxTheClipboard->Open());
    NameListClipboardData pasted;
    pasted.setNames(SomeNames);
    wxTheClipboard->GetData(pasted);
    EXPECT_THROW(pasted.throwReadError(), kelm::ArchiveReadFailException);
    EXPECT_EQ(pasted.names(), SomeNames);
    wxTheClipboard->Clear();
    wxTheClipboard->Close();
}

// Another program that offers only text: the names are pasted from it.
TEST(NameListClipboardData, PastedFromPlainText)
{
    ASSERT_TRUE(wxTheClipboard->Open());
    ASSERT_TRUE(wxTheClipboard->SetData(std::make_unique<wxTextDataObject>(L"RPM, Speed\n\nGear\t").release()));
    wxTheClipboard->Close();

    ASSERT_TRUE(wxTheClipboard->Open());
    NameListClipboardData pasted;
    pasted.setNames(SomeNames);
    ASSERT_TRUE(wxTheClipboard->GetData(pasted));
    EXPECT_EQ(pasted.names(), (Names{String(L"RPM"), String(L"Speed"), String(L"Gear")}));
    wxTheClipboard->Clear();
    wxTheClipboard->Close();
}

} // namespace
