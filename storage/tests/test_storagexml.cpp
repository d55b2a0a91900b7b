#include "storage_xml.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"
#include "storage_xmltext.h"
#include "test_storage_fixture.h"
#include "testsupport_kelm.h"

#include "base/kelm_miscexceptions.h"
#include "xml/kelm_markuptokenizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace storetest;
using testsupport::thrownMessage;

namespace {

constexpr const wchar_t* Declaration = L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n";

void setText(OB5_Item item, std::uint16_t vid, const wchar_t* text)
{
    ASSERT_EQ(OB5_setUtf16(item, vid, text), OB5_OK);
}

void insertData(OB5_Item item, const std::vector<std::uint8_t>& bytes)
{
    OB5_Location block{};
    block.kind = OB5_LOCATION_MEMORY;
    block.size = bytes.size();
    block.pointer = bytes.data();
    ASSERT_EQ(OB5_insertData(item, &block, 0), OB5_OK);
}

// Equal values (the same value ids with the same bytes) and equal trees below.
bool sameContent(OB5_Item a, OB5_Item b)
{
    return OB5_areValuesEqual(a, b) && Obsidia5::itemsEqualDeep(a, b) && Obsidia5::itemsEqualDeep(b, a);
}

std::uint16_t childCount(OB5_Item item, std::uint16_t tid)
{
    return static_cast<std::uint16_t>(OB5_getItemCount(item, tid));
}

// Unnamed identifiers that still have a value type: 6034 holds one byte, 8100 two.
constexpr std::uint16_t UnnamedByteVid = 6034;
constexpr std::uint16_t UnnamedWordVid = 8100;
constexpr std::uint16_t UnnamedTid = 5000;

} // namespace

class StorageXmlTest : public StoreTest
{
protected:
    // The document read into a fresh session's root; its root.
    OB5_Item readBack(const kelm::String& text)
    {
        ObsidiaXmlImport::parse(OB5_getRoot(m_copy.handle()), text);
        return OB5_getRoot(m_copy.handle());
    }

    Obsidia5::Session m_copy;
};

TEST_F(StorageXmlTest, RootWithOneNamedScalarHasTheFixedLayout)
{
    setText(addChild(root(), TID_SCALAR), VID_NAME, L"Speed");
    EXPECT_EQ(ObsidiaXmlExport::write(root()),
              kelm::String(Declaration) + L"<obsidia>\n\t<SCALAR NAME=\"Speed\"/>\n</obsidia>\n");
}

TEST_F(StorageXmlTest, ValuesComeInEngineOrderTheDataBlockFirstThenChildrenByTypeId)
{
    const OB5_Item sensor = addChild(root(), TID_SCALAR);
    setNumber<double>(sensor, VID_OFFSET, 0.5);
    setText(sensor, VID_NAME, L"a");
    insertData(sensor, {0, 1, 2});
    addChild(sensor, TID_GROUP);
    setText(addChild(sensor, TID_FT_IOPAIR), VID_NAME, L"p");
    addChild(sensor, TID_GROUP);

    EXPECT_EQ(ObsidiaXmlExport::write(sensor), kelm::String(Declaration) +
                                                   L"<SCALAR OFFSET=\"0.5\" NAME=\"a\" DATA_SIZE=\"3\">\n"
                                                   L"\t<v:data>\n<![CDATA[AAEC]]>\n\t</v:data>\n"
                                                   L"\t<GROUP/>\n\t<GROUP/>\n"
                                                   L"\t<FT_IOPAIR NAME=\"p\"/>\n"
                                                   L"</SCALAR>\n");
}

TEST_F(StorageXmlTest, WholeStoreRoundTrips)
{
    const OB5_Item sensor = addChild(root(), TID_SCALAR);
    setText(sensor, VID_NAME, L"Oil  pressure\t<&>\"' \u00e9\u20ac\U0001F600\nnext ");
    setText(sensor, VID_COMMENT, L"");
    setNumber<double>(sensor, VID_MULTIPLIER, -0.125);
    setNumber<double>(sensor, VID_CREATE_DATE, 45123.5);
    setNumber<std::uint8_t>(sensor, VID_SIGNED, 1);
    setNumber<std::uint8_t>(sensor, VID_GAIN, 255);
    setNumber<std::uint16_t>(sensor, VID_BITMASK, 65535);
    setNumber<std::uint32_t>(sensor, VID_LONG_BITMASK, 4294967295u);
    setNumber<std::uint64_t>(sensor, VID_BITMASK_64, std::numeric_limits<std::uint64_t>::max());
    setNumber<std::uint64_t>(sensor, VID_SELF_TEST_DELAY, 1ull << 60);   // 8 bytes of the real type, read as integer
    setNumber<std::uint8_t>(sensor, UnnamedByteVid, 7);
    setBytes(sensor, VID_RECADDR, {0x01, 0x02, 0x03});
    setBytes(sensor, VID_VERSION, {'1', '.', '2', 0, 0});
    std::vector<std::uint8_t> block(256 * 3);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<std::uint8_t>(i);
    insertData(sensor, block);
    for (int i = 0; i < 3; ++i)
        setNumber<double>(addChild(sensor, TID_FT_IOPAIR), VID_FTI_DOUBLE, i * 10.0);
    setNumber<std::uint16_t>(addChild(addChild(sensor, UnnamedTid), TID_GROUP), UnnamedWordVid, 4321);
    addChild(root(), TID_FUNCTION);

    const kelm::String text = ObsidiaXmlExport::write(root());
    EXPECT_NE(text.find(L"<_5000>"), kelm::String::npos);
    EXPECT_NE(text.find(L"_6034=\"7\""), kelm::String::npos);
    EXPECT_NE(text.find(L"_8100=\"4321\""), kelm::String::npos);
    EXPECT_NE(text.find(L"VERSION=\"1.2\""), kelm::String::npos);
    const OB5_Item copy = readBack(text);
    EXPECT_TRUE(sameContent(root(), copy));
    // Writing the copy again gives the same document.
    EXPECT_EQ(ObsidiaXmlExport::write(copy), text);
}

TEST_F(StorageXmlTest, ItemOtherThanARootBecomesAChildWhenReadBack)
{
    const OB5_Item sensor = addChild(addChild(root(), TID_OUTPUT), TID_FUNCTION);
    setText(sensor, VID_NAME, L"f");
    setNumber<double>(addChild(sensor, TID_FT_IOPAIR), VID_FTO_DOUBLE, 100);

    const OB5_Item copy = readBack(ObsidiaXmlExport::write(sensor));
    ASSERT_EQ(childCount(copy, TID_FUNCTION), 1);
    EXPECT_TRUE(sameContent(sensor, OB5_getItem(copy, TID_FUNCTION, 0)));
}

TEST_F(StorageXmlTest, StreamFormsCarryUtf8Bytes)
{
    setText(addChild(root(), TID_SCALAR), VID_NAME, L"\u00b0C");
    std::ostringstream bytes;
    ObsidiaXmlExport::write(root(), bytes);
    EXPECT_EQ(bytes.str(), ObsidiaXmlExport::write(root()).toUtf8());
    EXPECT_NE(bytes.str().find("NAME=\"&#xB0;C\""), std::string::npos);

    std::istringstream in(bytes.str());
    ObsidiaXmlImport::parse(OB5_getRoot(m_copy.handle()), in);
    EXPECT_TRUE(sameContent(root(), OB5_getRoot(m_copy.handle())));

    // A declared 8-bit encoding is honoured.
    std::istringstream latin("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><SCALAR NAME=\"\xb0" "F\"/>");
    ObsidiaXmlImport::parse(root(), latin);
    EXPECT_EQ(Obsidia5::getUtf8String(OB5_getItem(root(), TID_SCALAR, 1), VID_NAME), L"\u00b0F");
}

TEST_F(StorageXmlTest, ShortNames)
{
    EXPECT_EQ(shortTidName(TID_SCALAR), L"SCALAR");
    EXPECT_EQ(shortTidName(EQUIP_NONE), L"EQUIP_NONE");
    EXPECT_EQ(shortTidName(EQUIP_PX11), L"EQUIP_PX11");
    EXPECT_EQ(shortTidName(TID_TIMEOUT_SSR), L"TIMEOUT_SSR");   // 227's first name
    EXPECT_EQ(shortTidName(UnnamedTid), L"_5000");
    EXPECT_EQ(shortVidName(VID_NAME), L"NAME");
    EXPECT_EQ(shortVidName(VID_OUTPUT_TYPE), L"OUTPUT_TYPE");
    EXPECT_EQ(shortVidName(UnnamedByteVid), L"_6034");

    struct Case
    {
        const wchar_t* name;
        std::uint16_t tid;
        std::uint16_t vid;
    };
    const Case cases[] = {
        {L"SCALAR", TID_SCALAR, 0},      {L"TIMEOUT_SSR", 227, 0},   {L"APP_ACCESS", 227, 0},
        {L"EQUIP_ZQ05", EQUIP_ZQ05, 0},  {L"NAME", 0, VID_NAME},     {L"OUTPUT_TYPE", 0, 1040},
        {L"OUTPUT", TID_OUTPUT, 1040},   {L"IS_ECU_LOG", 0, 6048},   {L"LINE_HEIGHT", 0, 6048},
        {L"_5000", 5000, 5000},          {L"_101", 101, 101},        {L"_70000", 4464, 4464},
        {L"TID_SCALAR", 0, 0},           {L"VID_NAME", 0, 0},        {L"scalar", 0, 0},
        {L"_", 0, 0},                    {L"_x", 0, 0},              {L"", 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(tidFromShortName(c.name), c.tid) << c.name;
        EXPECT_EQ(vidFromShortName(c.name), c.vid) << c.name;
    }
}

TEST_F(StorageXmlTest, ValueTextsByValueType)
{
    const OB5_Item item = addChild(root(), TID_SCALAR);
    struct Case
    {
        std::uint16_t vid;
        const wchar_t* text;
        std::vector<std::uint8_t> stored;
        const wchar_t* written;   // null: the text itself
    };
    const Case cases[] = {
        {VID_DEMO, L"yes", {1}, L"1"},
        {VID_DEMO, L"F", {0}, L"0"},
        {VID_DEMO, L"0", {0}, nullptr},
        {VID_DEMO, L"12", {1}, L"1"},
        {VID_GAIN, L"300", {44}, L"44"},
        {VID_GAIN, L"-1", {255}, L"255"},
        {VID_BITMASK, L"70000", {0x70, 0x11}, L"4464"},
        {VID_LONG_BITMASK, L"4294967295", {0xFF, 0xFF, 0xFF, 0xFF}, nullptr},
        {VID_LONG_BITMASK, L"-2147483648", {0, 0, 0, 0x80}, L"2147483648"},
        {VID_RECADDR, L"197121", {0x01, 0x02, 0x03}, nullptr},
        {VID_BITMASK_64, L"18446744073709551615", std::vector<std::uint8_t>(8, 0xFF), nullptr},
        {VID_MULTIPLIER, L"3.14159265", {0xF1, 0xD4, 0xC8, 0x53, 0xFB, 0x21, 0x09, 0x40}, L"3.14159"},
        {VID_MULTIPLIER, L"1e300", {0x9C, 0x75, 0x00, 0x88, 0x3C, 0xE4, 0x37, 0x7E}, L"1e+300"},
        {VID_NAME, L"\u00e9", {0xC3, 0xA9, 0}, nullptr},
        {VID_VERSION, L"1.2", {'1', '.', '2', 0, 0}, nullptr},
        {VID_VERSION, L"2.34567", {'2', '.', '3', '4', '5'}, L"2.345"},
        {VID_VERSION, L"\u00e9\u20ac\u4e00", {0xE9, 0x80, '?', 0, 0}, L"\u00e9\u20ac?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        setValueFromText(item, c.vid, c.text);
        EXPECT_EQ(storedBytes(item, c.vid), c.stored);
        EXPECT_EQ(valueToText(item, c.vid), kelm::String(c.written ? c.written : c.text));
    }

    // pi reads back as what was written.
    setNumber<double>(item, VID_OFFSET, 3.14159265358979);
    EXPECT_EQ(valueToText(item, VID_OFFSET), L"3.14159");
    setValueFromText(item, VID_OFFSET, valueToText(item, VID_OFFSET));
    EXPECT_EQ(OB5_getValueSize(item, VID_OFFSET), 8u);
    double offset = 0;
    OB5_getValue(item, VID_OFFSET, &offset, sizeof(offset));
    EXPECT_EQ(offset, 3.14159);
}

TEST_F(StorageXmlTest, SpecialRealsReadBack)
{
    const OB5_Item item = addChild(root(), TID_SCALAR);
    for (const double value : {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN()}) {
        setNumber(item, VID_MULTIPLIER, value);
        const kelm::String text = valueToText(item, VID_MULTIPLIER);
        SCOPED_TRACE(text.toUtf8());
        setValueFromText(item, VID_OFFSET, text);
        double back = 0;
        OB5_getValue(item, VID_OFFSET, &back, sizeof(back));
        if (std::isnan(value))
            EXPECT_TRUE(std::isnan(back)) << text;
        else
            EXPECT_EQ(back, value) << text;
    }
}

TEST_F(StorageXmlTest, AbsentOrMisfitNumbersReadAsZero)
{
    const OB5_Item item = addChild(root(), TID_SCALAR);
    EXPECT_EQ(valueToText(item, VID_MULTIPLIER), L"0");
    EXPECT_EQ(valueToText(item, VID_GAIN), L"0");
    setBytes(item, VID_MULTIPLIER, {1, 2, 3, 4});
    EXPECT_EQ(valueToText(item, VID_MULTIPLIER), L"0");
    EXPECT_EQ(valueToText(item, VID_NAME), L"");
    // A value type without a text form.
    EXPECT_EQ(valueToText(item, 1), L"");
}

TEST_F(StorageXmlTest, RefusedTextsWriteNothing)
{
    const OB5_Item item = addChild(root(), TID_SCALAR);
    setNumber<std::uint8_t>(item, VID_GAIN, 9);
    setNumber<double>(item, VID_MULTIPLIER, 2.0);
    struct Case
    {
        std::uint16_t vid;
        const wchar_t* text;
    };
    const Case cases[] = {
        {VID_GAIN, L"abc"},         {VID_GAIN, L""},           {VID_GAIN, L"4294967296"},
        {VID_GAIN, L"-2147483649"}, {VID_DEMO, L"maybe"},      {VID_DEMO, L""},
        {VID_MULTIPLIER, L"x1"},    {VID_MULTIPLIER, L""},     {VID_BITMASK_64, L"many"},
        {VID_DATA, L"AAEC"},        {1, L"1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(thrownMessage([&] { setValueFromText(item, c.vid, c.text); }), L"Type conversion error") << c.text;
    EXPECT_EQ(storedBytes(item, VID_GAIN), std::vector<std::uint8_t>{9});
    EXPECT_EQ(valueToText(item, VID_MULTIPLIER), L"2");
    EXPECT_EQ(OB5_valueHandle(item, VID_DEMO), nullptr);
    EXPECT_EQ(OB5_valueHandle(item, VID_DATA), nullptr);
}

TEST_F(StorageXmlTest, ValueElementsReadLikeAttributes)
{
    readBack(L"<obsidia><SCALAR NAME=\"Speed\" GAIN=\"3\"/></obsidia>");
    Obsidia5::Session other;
    ObsidiaXmlImport::parse(OB5_getRoot(other.handle()),
                            kelm::String(L"<obsidia><SCALAR><v:NAME>Speed</v:NAME><v:GAIN>3</v:GAIN></SCALAR></obsidia>"));
    EXPECT_TRUE(sameContent(OB5_getRoot(m_copy.handle()), OB5_getRoot(other.handle())));

    // A value element at the top sets a value of the item read into.
    ObsidiaXmlImport::parse(root(), kelm::String(L"<v:NAME>top</v:NAME><obsidia UNITS=\"m\"/>"));
    EXPECT_EQ(Obsidia5::getUtf8String(root(), VID_NAME), L"top");
    EXPECT_EQ(Obsidia5::getUtf8String(root(), VID_UNITS), L"m");
}

TEST_F(StorageXmlTest, ReadingAddsAndReplacesButRemovesNothing)
{
    const OB5_Item kept = addChild(root(), TID_SCALAR);
    setText(kept, VID_NAME, L"old");
    setText(root(), VID_UNITS, L"kept");
    ObsidiaXmlImport::parse(root(), kelm::String(L"<obsidia NAME=\"r\" OUTPUT=\"2\"><SCALAR NAME=\"new\"/></obsidia>"));
    ObsidiaXmlImport::parse(root(), kelm::String(L"<obsidia NAME=\"again\"/>"));
    EXPECT_EQ(Obsidia5::getUtf8String(root(), VID_NAME), L"again");
    EXPECT_EQ(Obsidia5::getUtf8String(root(), VID_UNITS), L"kept");
    EXPECT_EQ(storedBytes(root(), VID_OUTPUT_TYPE), (std::vector<std::uint8_t>{2, 0}));
    ASSERT_EQ(childCount(root(), TID_SCALAR), 2);
    EXPECT_EQ(Obsidia5::getUtf8String(OB5_getItem(root(), TID_SCALAR, 0), VID_NAME), L"old");
    EXPECT_EQ(Obsidia5::getUtf8String(OB5_getItem(root(), TID_SCALAR, 1), VID_NAME), L"new");
}

TEST_F(StorageXmlTest, DataBlocks)
{
    const OB5_Item copy = readBack(L"<SCALAR><v:data><![CDATA[AAEC]]></v:data></SCALAR><GROUP><v:data><![CDATA[]]></v:data></GROUP>");
    const OB5_Item sensor = OB5_getItem(copy, TID_SCALAR, 0);
    EXPECT_EQ(storedBytes(sensor, VID_DATA), (std::vector<std::uint8_t>{0, 1, 2}));
    EXPECT_EQ(storedBytes(sensor, VID_DATA_SIZE), (std::vector<std::uint8_t>{3, 0, 0, 0}));
    EXPECT_TRUE(Obsidia5::getValueList(OB5_getItem(copy, TID_GROUP, 0)).empty());

    struct Case
    {
        const wchar_t* document;
        const wchar_t* message;
    };
    const Case cases[] = {
        {L"<SCALAR><v:data/></SCALAR>", L"Invalid data node"},
        {L"<SCALAR><v:data>AAEC</v:data></SCALAR>", L"Invalid data node (not CDATA)"},
        {L"<SCALAR><v:data><!--c--><![CDATA[AAEC]]></v:data></SCALAR>", L"Invalid data node (not CDATA)"},
        {L"<SCALAR><v:data><![CDATA[AAE]]></v:data></SCALAR>", L"bad Base64 sequence"},
        {L"<SCALAR><v:data><![CDATA[AA EC]]></v:data></SCALAR>", L"bad Base64 sequence"},
        {L"<SCALAR><v:data><![CDATA[\u00e9AAA]]></v:data></SCALAR>", L"bad Base64 sequence"},
    };
    for (const Case& c : cases) {
        Obsidia5::Session session;
        EXPECT_EQ(thrownMessage([&] { ObsidiaXmlImport::parse(OB5_getRoot(session.handle()), kelm::String(c.document)); }),
                  c.message)
            << c.document;
        // The item made before the error stays, without a block.
        const OB5_Item made = OB5_getItem(OB5_getRoot(session.handle()), TID_SCALAR, 0);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(OB5_valueHandle(made, VID_DATA), nullptr);
    }
}

TEST_F(StorageXmlTest, ContentErrorsStopTheReadingAndKeepWhatCameBefore)
{
    struct Case
    {
        const wchar_t* document;
        const wchar_t* message;
    };
    const Case cases[] = {
        {L"<obsidia><SCALAR NAME=\"A\"/><EQUIP_NONE/><SCALAR NAME=\"B\"/></obsidia>", L"Unrecognised type ID: EQUIP_NONE"},
        {L"<obsidia><SCALAR NAME=\"A\"/><SCALARS/><SCALAR NAME=\"B\"/></obsidia>", L"Unrecognised type ID: SCALARS"},
        {L"<obsidia><SCALAR NAME=\"A\"/><SCALAR NAME=\"B\" NAMES=\"x\"/></obsidia>", L"Unrecognised value ID: NAMES"},
        {L"<obsidia><SCALAR NAME=\"A\"/><SCALAR NAME=\"B\"><v:GAINS>1</v:GAINS></SCALAR></obsidia>",
         L"Unrecognised value ID: GAINS"},
        {L"<obsidia><SCALAR NAME=\"A\"/><SCALAR NAME=\"B\" GAIN=\"ten\"/></obsidia>", L"Type conversion error"},
        {L"<obsidia><SCALAR NAME=\"A\"/><SCALAR NAME=\"B\" _1=\"1\"/></obsidia>", L"Type conversion error"},
    };
    for (const Case& c : cases) {
        Obsidia5::Session session;
        const OB5_Item target = OB5_getRoot(session.handle());
        EXPECT_EQ(thrownMessage([&] { ObsidiaXmlImport::parse(target, kelm::String(c.document)); }), c.message)
            << c.document;
        ASSERT_GE(childCount(target, TID_SCALAR), 1) << c.document;
        EXPECT_EQ(Obsidia5::getUtf8String(OB5_getItem(target, TID_SCALAR, 0), VID_NAME), L"A");
        // A second item gets no further than the failing value.
        if (childCount(target, TID_SCALAR) == 2) {
            EXPECT_EQ(Obsidia5::getUtf8String(OB5_getItem(target, TID_SCALAR, 1), VID_NAME), L"B");
        }
    }
}

TEST_F(StorageXmlTest, TextThatDoesNotParseAddsNothing)
{
    const wchar_t* const documents[] = {
        L"<obsidia><SCALAR NAME=\"A\"/><SCALAR",
        L"<obsidia><SCALAR NAME=\"A\"/></GROUP></obsidia>",
        L"<obsidia><SCALAR NAME=\"A\"></obsidia>",
        L"<obsidia><SCALAR NAME=\"A\"/>",
        L"<obsidia NAME=\"x></obsidia>",
        L"<SCALAR NAME=\"A",
        L"<SCALAR NAME=\"A\"/><!--",
    };
    for (const wchar_t* document : documents) {
        Obsidia5::Session session;
        const OB5_Item target = OB5_getRoot(session.handle());
        EXPECT_THROW(ObsidiaXmlImport::parse(target, kelm::String(document)), kelm::DomXmlException) << document;
        EXPECT_TRUE(Obsidia5::getTypeList(target).empty()) << document;
        EXPECT_TRUE(Obsidia5::getValueList(target).empty()) << document;
    }
}

TEST_F(StorageXmlTest, DeclaredEntitiesAreNeitherExpandedNorFetched)
{
    readBack(L"<?xml version=\"1.0\"?>\n<!DOCTYPE obsidia SYSTEM \"http://example.invalid/x.dtd\">\n"
             L"<obsidia NAME=\"&e;&amp;&#x41;&nbsp;\"/>");
    EXPECT_EQ(Obsidia5::getUtf8String(OB5_getRoot(m_copy.handle()), VID_NAME), L"&e;&A ");

    // An internal subset is not read at all.
    EXPECT_THROW(ObsidiaXmlImport::parse(root(), kelm::String(L"<!DOCTYPE obsidia [<!ENTITY e SYSTEM "
                                                              L"\"file:///etc/passwd\">]><obsidia NAME=\"&e;\"/>")),
                 kelm::DomXmlException);
    EXPECT_TRUE(Obsidia5::getValueList(root()).empty());
}

TEST_F(StorageXmlTest, NestingAsDeepAsTheReaderTakesRoundTrips)
{
    // The root's element and 1023 levels of items below it.
    OB5_Item item = root();
    for (int level = 1; level < kelm::MaxMarkupDepth; ++level)
        item = addChild(item, TID_GROUP);
    setText(item, VID_NAME, L"deepest");
    const kelm::String text = ObsidiaXmlExport::write(root());
    EXPECT_TRUE(sameContent(root(), readBack(text)));

    // One data block more at the deepest level would be one element too many.
    insertData(item, {1});
    EXPECT_EQ(thrownMessage([&] { ObsidiaXmlExport::write(root()); }), L"XML nesting too deep");
    std::ostringstream bytes;
    EXPECT_THROW(ObsidiaXmlExport::write(root(), bytes), kelm::Exception);
    EXPECT_TRUE(bytes.str().empty());

    // So would an item: such text is not read.
    const std::wstring deepest = L"<GROUP NAME=\"deepest\"/>";
    std::wstring deeper = text.ToStdWstring();
    deeper.replace(deeper.find(deepest), deepest.size(), L"<GROUP NAME=\"deepest\"><GROUP/></GROUP>");
    Obsidia5::Session session;
    EXPECT_THROW(ObsidiaXmlImport::parse(OB5_getRoot(session.handle()), kelm::String(deeper)), kelm::DomXmlException);
    EXPECT_TRUE(Obsidia5::getTypeList(OB5_getRoot(session.handle())).empty());
}

TEST_F(StorageXmlTest, StoresFarDeeperThanTheReaderTakesFailCleanly)
{
    OB5_Item item = root();
    for (int level = 0; level < 100000; ++level)
        item = addChild(item, TID_GROUP);
    EXPECT_EQ(thrownMessage([&] { ObsidiaXmlExport::write(root()); }), L"XML nesting too deep");

    std::wstring text;
    for (int level = 0; level < 100000; ++level)
        text += L"<GROUP>";
    Obsidia5::Session session;
    EXPECT_THROW(ObsidiaXmlImport::parse(OB5_getRoot(session.handle()), kelm::String(text)), kelm::DomXmlException);
    EXPECT_TRUE(Obsidia5::getTypeList(OB5_getRoot(session.handle())).empty());
}
