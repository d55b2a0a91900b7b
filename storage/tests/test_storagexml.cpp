/*
 * Checks the XML form of a store in both directions: the exact text ObsidiaXmlExport writes, what
 * ObsidiaXmlImport builds from a text, and how names and values are converted. Many tests build
 * items under the fixture's root, write them, read the text into the root of a second session and
 * compare trees or stored bytes. Bad input falls into two groups: text that does not parse must
 * leave the target untouched, while an unknown name or a bad value stops the reading and keeps
 * what was added before. Writer and reader share a limit on nesting depth.
 */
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
#include <cstring>
#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace storetest;
using testsupport::thrownMessage;

namespace {

// Expected documents are this line followed by the element text. It ends in a line break, so the
// top element starts on a line of its own.
constexpr const wchar_t* Declaration = L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n";

void setText(OB5_Item item, std::uint16_t vid, const wchar_t* text)
{
    ASSERT_EQ(OB5_setUtf16(item, vid, text), OB5_OK);
}

void insertData(OB5_Item item, const std::vector<std::uint8_t>& bytes)
{
    // The location points straight into the vector. Callers pass temporaries, so the bytes can be
    // reached through it only during this call.
    OB5_Location block{};
    block.kind = OB5_LOCATION_MEMORY;
    block.size = bytes.size();
    block.pointer = bytes.data();
    ASSERT_EQ(OB5_insertData(item, &block, 0), OB5_OK);
}

// Equal values (the same value ids with the same bytes) and equal trees below.
bool sameContent(OB5_Item a, OB5_Item b)
{
    // itemsEqualDeep is asked both ways round, so that the answer does not rest on the comparison
    // being symmetric.
    return OB5_areValuesEqual(a, b) && Obsidia5::itemsEqualDeep(a, b) && Obsidia5::itemsEqualDeep(b, a);
}

std::uint16_t childCount(OB5_Item item, std::uint16_t tid)
{
    // The cast keeps the low 16 bits, which is plenty for the few children counted here.
    return static_cast<std::uint16_t>(OB5_getItemCount(item, tid));
}

// The little-endian bytes of a number as the engine stores it.
template <class T>
std::vector<std::uint8_t> bytesOf(T number)
{
    std::vector<std::uint8_t> bytes(sizeof(number));
    // The bytes are copied in the machine's own order, so they are little-endian only where the
    // platform is.
    std::memcpy(bytes.data(), &number, sizeof(number));
    return bytes;
}

// Unnamed identifiers that still have a value type: 6034 holds one byte, 8100 two.
constexpr std::uint16_t UnnamedByteVid = 6034;
constexpr std::uint16_t UnnamedWordVid = 8100;
// A type id without a name, so it appears in documents as _5000.
constexpr std::uint16_t UnnamedTid = 5000;

} // namespace

// Adds a second session, so that a document can be read into an empty root and compared with the
// tree it was written from.
class StorageXmlTest : public StoreTest
{
protected:
    // The document read into a fresh session's root; its root.
    OB5_Item readBack(const kelm::String& text)
    {
        // Reading adds to what is there: a second call in the same test would find the items of
        // the first still in m_copy.
        ObsidiaXmlImport::parse(OB5_getRoot(m_copy.handle()), text);
        return OB5_getRoot(m_copy.handle());
    }

    Obsidia5::Session m_copy;
};

TEST_F(StorageXmlTest, RootWithOneNamedScalarHasTheFixedLayout)
{
    setText(addChild(root(), TID_SCALAR), VID_NAME, L"Speed");
    // The root item is written as obsidia instead of a type name, and an element without content
    // closes itself.
    EXPECT_EQ(ObsidiaXmlExport::write(root()),
              kelm::String(Declaration) + L"<obsidia>\n\t<SCALAR NAME=\"Speed\"/>\n</obsidia>\n");
}

TEST_F(StorageXmlTest, ValuesComeInEngineOrderTheDataBlockFirstThenChildrenByTypeId)
{
    const OB5_Item sensor = addChild(root(), TID_SCALAR);
    setNumber<double>(sensor, VID_OFFSET, 0.5);
    setText(sensor, VID_NAME, L"a");
    // The bytes 0, 1, 2 are AAEC in Base64. DATA_SIZE="3" appears in the text although the test
    // never sets that value.
    insertData(sensor, {0, 1, 2});
    addChild(sensor, TID_GROUP);
    // Added between two groups yet written after both, because children come out type by type.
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
    // Holds runs of blanks, a tab, a line break and a trailing blank, which an XML reader may
    // normalise in attributes, then the markup characters, both quotes, and characters of two,
    // three and four UTF-8 bytes.
    setText(sensor, VID_NAME, L"Oil  pressure\t<&>\"' \u00e9\u20ac\U0001F600\nnext ");
    // An empty text is still a value and has to come back as one, not as an absent value.
    setText(sensor, VID_COMMENT, L"");
    setNumber<double>(sensor, VID_MULTIPLIER, -0.125);
    setNumber<double>(sensor, VID_CREATE_DATE, 45123.5);
    setNumber<std::uint8_t>(sensor, VID_SIGNED, 1);
    // This and the next three lines set the largest number of each unsigned width, so a signed or
    // narrower step on the way would show.
    setNumber<std::uint8_t>(sensor, VID_GAIN, 255);
    setNumber<std::uint16_t>(sensor, VID_BITMASK, 65535);
    setNumber<std::uint32_t>(sensor, VID_LONG_BITMASK, 4294967295u);
    setNumber<std::uint64_t>(sensor, VID_BITMASK_64, std::numeric_limits<std::uint64_t>::max());
    setNumber<std::uint64_t>(sensor, VID_SELF_TEST_DELAY, 1ull << 60);   // 8 bytes of the real type, read as integer
    setNumber<std::uint8_t>(sensor, UnnamedByteVid, 7);
    setBytes(sensor, VID_RECADDR, {0x01, 0x02, 0x03});
    // The zeros are padding. The written text stops at the first of them, so reading "1.2" has to
    // fill up to five bytes again for the trees to be equal.
    setBytes(sensor, VID_VERSION, {'1', '.', '2', 0, 0});
    // Each byte value occurs three times. 768 bytes divide evenly by 3, so the Base64 text is 1024
    // characters long and needs no padding.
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
    // The item lies two levels below the root. Written on its own it stands at the top under its
    // type name, and the reader makes it a direct child of the root it reads into.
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
    // The degree sign is written as a named entity, so the reader has to know that name too for
    // the round trip below.
    EXPECT_NE(bytes.str().find("NAME=\"&deg;C\""), std::string::npos);

    std::istringstream in(bytes.str());
    ObsidiaXmlImport::parse(OB5_getRoot(m_copy.handle()), in);
    EXPECT_TRUE(sameContent(root(), OB5_getRoot(m_copy.handle())));

    // A declared 8-bit encoding is honoured.
    std::istringstream latin("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><SCALAR NAME=\"\xb0" "F\"/>");
    // The byte 0xB0 alone is not valid UTF-8, so the degree sign comes out only if the declared
    // encoding is used. The target already holds one scalar, hence index 1 in the check.
    ObsidiaXmlImport::parse(root(), latin);
    EXPECT_EQ(Obsidia5::getUtf8String(OB5_getItem(root(), TID_SCALAR, 1), VID_NAME), L"\u00b0F");
}

TEST_F(StorageXmlTest, ShortNames)
{
    EXPECT_EQ(shortTidName(TID_SCALAR), L"SCALAR");
    // EQUIP_ names stay whole, whereas a TID_ or VID_ prefix is dropped.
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
        // What the name gives as a type and, in the next field, as a value; 0 stands for a name
        // that the lookup does not know.
        std::uint16_t tid;
        std::uint16_t vid;
    };
    // A number may have several names: 227 and 6048 are each reached by two. A name of an
    // underscore and digits is taken as the number itself, cut to 16 bits, so _70000 gives 70000 -
    // 65536 = 4464. Full prefixes, lower case and an underscore without digits find nothing.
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

// The value id decides how a text is stored. A version takes five bytes of an 8-bit code page:
// 2.34567 is cut to 2.345, 1.2 is filled up with zeros, and a character outside the page becomes a
// question mark. Reals keep all eight bytes but are written with six significant digits, so
// 3.14159265 is stored in full and comes back as 3.14159. For a boolean, a number other than 0 is
// stored as 1.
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
    // Numbers too large for their type lose their high bytes: 300 is 0x12C and keeps 0x2C, which
    // is 44, and 70000 is 0x11170 and keeps 0x1170, which is 4464. Negative numbers are stored in
    // two's complement and written unsigned, so -1 in one byte comes back as 255. RECADDR holds
    // three bytes: 197121 is 0x030201, stored low byte first.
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
        // Six significant digits, fixed or exponent form as a stream chooses.
        {VID_MULTIPLIER, L"0.00001", bytesOf(0.00001), L"1e-05"},
        {VID_MULTIPLIER, L"0.0001", bytesOf(0.0001), nullptr},
        {VID_MULTIPLIER, L"123456789", bytesOf(123456789.0), L"1.23457e+08"},
        {VID_MULTIPLIER, L"999999", bytesOf(999999.0), nullptr},
        {VID_MULTIPLIER, L"1000000", bytesOf(1000000.0), L"1e+06"},
        {VID_MULTIPLIER, L"-2.5", bytesOf(-2.5), nullptr},
        {VID_MULTIPLIER, L"-0", bytesOf(-0.0), nullptr},
        {VID_NAME, L"\u00e9", {0xC3, 0xA9, 0}, nullptr},
        {VID_VERSION, L"1.2", {'1', '.', '2', 0, 0}, nullptr},
        {VID_VERSION, L"2.34567", {'2', '.', '3', '4', '5'}, L"2.345"},
        {VID_VERSION, L"\u00e9\u20ac\u4e00", {0xE9, 0x80, '?', 0, 0}, L"\u00e9\u20ac?"},
        {VID_VERSION, L"", {0, 0, 0, 0, 0}, nullptr},
        // Every spelling of a boolean, and the identifiers typed boolean one by one.
        {VID_RZ10_MOD_MAP, L"true", {1}, L"1"},
        {VID_RZ10_MOD_MAP, L"t", {1}, L"1"},
        {VID_RZ10_MOD_MAP, L"y", {1}, L"1"},
        {VID_RZ10_MOD_MAP, L"false", {0}, L"0"},
        {VID_RZ10_MOD_MAP, L"no", {0}, L"0"},
        {VID_RZ10_MOD_MAP, L"n", {0}, L"0"},
        {VID_RZ10_MOD_MAP, L"-3", {1}, L"1"},
        // The blocks typed as a whole.
        {VID_DECIMAL_PLACES, L"256", {0}, L"0"},
        {VID_REF_INDEX, L"65537", {1, 0}, L"1"},
        {VID_CONVERSION_REF, L"-1", {0xFF, 0xFF, 0xFF, 0xFF}, L"4294967295"},
        {VID_DURATION, L"0.5", bytesOf(0.5), nullptr},
        {VID_REAL_VALUE_64, L"42", bytesOf<std::uint64_t>(42), nullptr},
        // A short text by name, yet typed as a 32-bit number.
        {VID_FIN_FILE, L"7", {7, 0, 0, 0}, nullptr},
        // Dates are reals.
        {VID_CREATE_DATE, L"45123.5", bytesOf(45123.5), nullptr},
        {1500, L"-0.25", bytesOf(-0.25), nullptr},
        // The one real-typed value among the 64-bit numbers holds an integer too.
        {VID_SELF_TEST_DELAY, L"1152921504606846977", bytesOf<std::uint64_t>((1ull << 60) + 1), nullptr},
        // Long texts.
        {VID_LONG_VARSTR, L"two\nlines", {'t', 'w', 'o', '\n', 'l', 'i', 'n', 'e', 's', 0}, nullptr},
        {VID_COMMENT, L"\u20ac", {0xE2, 0x82, 0xAC, 0}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // All cases share one item, so a repeated id also shows that the new bytes replace the old
        // ones.
        setValueFromText(item, c.vid, c.text);
        EXPECT_EQ(storedBytes(item, c.vid), c.stored);
        EXPECT_EQ(valueToText(item, c.vid), kelm::String(c.written ? c.written : c.text));
    }

    // pi reads back as what was written.
    setNumber<double>(item, VID_OFFSET, 3.14159265358979);
    EXPECT_EQ(valueToText(item, VID_OFFSET), L"3.14159");
    // Writing drops digits, so this stores 3.14159 and not the number set above.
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
        // Read into another id of the same type, so that a refused text cannot pass by leaving the
        // value just written in place.
        setValueFromText(item, VID_OFFSET, text);
        double back = 0;
        OB5_getValue(item, VID_OFFSET, &back, sizeof(back));
        // NaN never equals itself, so it needs a check of its own. The infinities must come back
        // with their sign.
        if (std::isnan(value))
            EXPECT_TRUE(std::isnan(back)) << text;
        else
            EXPECT_EQ(back, value) << text;
    }
}

TEST_F(StorageXmlTest, AbsentOrMisfitNumbersReadAsZero)
{
    const OB5_Item item = addChild(root(), TID_SCALAR);
    // Neither value has been set yet. An absent number gives 0, whereas the absent name further
    // down gives an empty text.
    EXPECT_EQ(valueToText(item, VID_MULTIPLIER), L"0");
    EXPECT_EQ(valueToText(item, VID_GAIN), L"0");
    // Four bytes where a real needs eight: the value counts as holding no number.
    setBytes(item, VID_MULTIPLIER, {1, 2, 3, 4});
    EXPECT_EQ(valueToText(item, VID_MULTIPLIER), L"0");
    EXPECT_EQ(valueToText(item, VID_NAME), L"");
    // A value type without a text form.
    EXPECT_EQ(valueToText(item, 1), L"");
}

TEST_F(StorageXmlTest, RefusedTextsWriteNothing)
{
    const OB5_Item item = addChild(root(), TID_SCALAR);
    // Set beforehand, so that the checks after the loop can tell a refused text from one that
    // overwrote the value with 0.
    setNumber<std::uint8_t>(item, VID_GAIN, 9);
    setNumber<double>(item, VID_MULTIPLIER, 2.0);
    struct Case
    {
        std::uint16_t vid;
        const wchar_t* text;
    };
    // 4294967296 is one past the largest unsigned 32-bit number and -2147483649 one below the
    // smallest signed one. GAIN accepts 300 by cutting it to one byte, but these are refused
    // because they do not fit the 32-bit range its text is read in. The last two ids take no text
    // at all.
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
    // A null handle means that no value was created for these ids, not even an empty one.
    EXPECT_EQ(OB5_valueHandle(item, VID_DEMO), nullptr);
    EXPECT_EQ(OB5_valueHandle(item, VID_DATA), nullptr);
}

TEST_F(StorageXmlTest, ValueElementsReadLikeAttributes)
{
    readBack(L"<obsidia><SCALAR NAME=\"Speed\" GAIN=\"3\"/></obsidia>");
    Obsidia5::Session other;
    // The same scalar with v: elements in place of attributes; both forms must end in the same
    // values.
    ObsidiaXmlImport::parse(OB5_getRoot(other.handle()),
                            kelm::String(L"<obsidia><SCALAR><v:NAME>Speed</v:NAME><v:GAIN>3</v:GAIN></SCALAR></obsidia>"));
    EXPECT_TRUE(sameContent(OB5_getRoot(m_copy.handle()), OB5_getRoot(other.handle())));

    // A value element at the top sets a value of the item read into.
    ObsidiaXmlImport::parse(root(), kelm::String(L"<v:NAME>top</v:NAME><obsidia UNITS=\"m\"/>"));
    // The obsidia element stands for the target itself, so its attribute lands on the same item as
    // the name given before it.
    EXPECT_EQ(Obsidia5::getUtf8String(root(), VID_NAME), L"top");
    EXPECT_EQ(Obsidia5::getUtf8String(root(), VID_UNITS), L"m");
}

TEST_F(StorageXmlTest, ReadingAddsAndReplacesButRemovesNothing)
{
    const OB5_Item kept = addChild(root(), TID_SCALAR);
    setText(kept, VID_NAME, L"old");
    setText(root(), VID_UNITS, L"kept");
    ObsidiaXmlImport::parse(root(), kelm::String(L"<obsidia NAME=\"r\" OUTPUT=\"2\"><SCALAR NAME=\"new\"/></obsidia>"));
    // Replaces NAME but leaves UNITS, which neither document mentions.
    ObsidiaXmlImport::parse(root(), kelm::String(L"<obsidia NAME=\"again\"/>"));
    EXPECT_EQ(Obsidia5::getUtf8String(root(), VID_NAME), L"again");
    EXPECT_EQ(Obsidia5::getUtf8String(root(), VID_UNITS), L"kept");
    // OUTPUT is a second name for the id behind VID_OUTPUT_TYPE. The value is two bytes wide, so 2
    // is stored as 2, 0.
    EXPECT_EQ(storedBytes(root(), VID_OUTPUT_TYPE), (std::vector<std::uint8_t>{2, 0}));
    // Elements are appended rather than matched with existing children: the old scalar stays at
    // index 0 and the new one follows at 1.
    ASSERT_EQ(childCount(root(), TID_SCALAR), 2);
    EXPECT_EQ(Obsidia5::getUtf8String(OB5_getItem(root(), TID_SCALAR, 0), VID_NAME), L"old");
    EXPECT_EQ(Obsidia5::getUtf8String(OB5_getItem(root(), TID_SCALAR, 1), VID_NAME), L"new");
}

TEST_F(StorageXmlTest, DataBlocks)
{
    const OB5_Item copy = readBack(L"<SCALAR><v:data><![CDATA[AAEC]]></v:data></SCALAR><GROUP><v:data><![CDATA[]]></v:data></GROUP>");
    const OB5_Item sensor = OB5_getItem(copy, TID_SCALAR, 0);
    EXPECT_EQ(storedBytes(sensor, VID_DATA), (std::vector<std::uint8_t>{0, 1, 2}));
    // The document gives no DATA_SIZE; the value comes with the block, as a 32-bit number.
    EXPECT_EQ(storedBytes(sensor, VID_DATA_SIZE), (std::vector<std::uint8_t>{3, 0, 0, 0}));
    // An empty CDATA section is accepted, but it makes neither a block nor a size.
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
        // A new session for each case, so that index 0 below is the item made from this document.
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
    // Each document has a good scalar A before the fault. EQUIP_NONE is a known name, but its
    // number is 0, the same answer as for an unknown one, so it cannot name an element. _1 passes
    // as a name and fails one step later, because value id 1 takes no text.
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
        // How many scalars exist depends on the fault: a bad element name stops the reading before
        // B, a bad value stops it inside B.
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
    // Several of these hold a complete scalar A, which must not appear in the target: the whole
    // text has to parse before the first item is made. A wrong name or value is different, as it
    // is found only while items are being added.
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
        // Runs once with a decoded string and once with a UTF-8 stream, since both forms of parse
        // must behave alike.
        for (const bool asBytes : {false, true}) {
            Obsidia5::Session session;
            const OB5_Item target = OB5_getRoot(session.handle());
            std::istringstream bytes(kelm::String(document).toUtf8());
            EXPECT_THROW(asBytes ? ObsidiaXmlImport::parse(target, bytes)
                                 : ObsidiaXmlImport::parse(target, kelm::String(document)),
                         kelm::DomXmlException)
                << document;
            EXPECT_TRUE(Obsidia5::getTypeList(target).empty()) << document;
            EXPECT_TRUE(Obsidia5::getValueList(target).empty()) << document;
        }
    }
}

TEST_F(StorageXmlTest, DeclaredEntitiesAreNeitherExpandedNorFetched)
{
    readBack(L"<?xml version=\"1.0\"?>\n<!DOCTYPE obsidia SYSTEM \"http://example.invalid/x.dtd\">\n"
             L"<obsidia NAME=\"&e;&amp;&#x41;&nbsp;\"/>");
    // The unknown entity stays in the value as the text &e;, while &amp; and the numeric &#x41;
    // are replaced by & and A, and &nbsp; is resolved by its name.
    EXPECT_EQ(Obsidia5::getUtf8String(OB5_getRoot(m_copy.handle()), VID_NAME), L"&e;&A ");

    // An internal subset is not read at all.
    EXPECT_THROW(ObsidiaXmlImport::parse(root(), kelm::String(L"<!DOCTYPE obsidia [<!ENTITY e SYSTEM "
                                                              L"\"file:///etc/passwd\">]><obsidia NAME=\"&e;\"/>")),
                 kelm::DomXmlException);
    // Nothing else is read into this root, so an empty list shows that the refused document set no
    // value.
    EXPECT_TRUE(Obsidia5::getValueList(root()).empty());
}

TEST_F(StorageXmlTest, NestingAsDeepAsTheReaderTakesRoundTrips)
{
    // The root's element and 1023 levels of items below it.
    OB5_Item item = root();
    // Counting starts at 1, because the root's element already takes one of the MaxMarkupDepth
    // levels.
    for (int level = 1; level < kelm::MaxMarkupDepth; ++level)
        item = addChild(item, TID_GROUP);
    setText(item, VID_NAME, L"deepest");
    const kelm::String text = ObsidiaXmlExport::write(root());
    EXPECT_TRUE(sameContent(root(), readBack(text)));

    // One data block more at the deepest level would be one element too many.
    insertData(item, {1});
    // The v:data element sits one level below its item and would pass the limit, so the writer
    // fails rather than produce a document its own reader refuses.
    EXPECT_EQ(thrownMessage([&] { ObsidiaXmlExport::write(root()); }), L"XML nesting too deep");
    std::ostringstream bytes;
    EXPECT_THROW(ObsidiaXmlExport::write(root(), bytes), kelm::Exception);
    // Nothing reached the stream before the failure, so the caller is not left with half a
    // document.
    EXPECT_TRUE(bytes.str().empty());

    // So would an item: such text is not read.
    const std::wstring deepest = L"<GROUP NAME=\"deepest\"/>";
    std::wstring deeper = text.ToStdWstring();
    // Only the deepest item has a name, so the search finds exactly that element, and the
    // replacement nests one more group in it.
    deeper.replace(deeper.find(deepest), deepest.size(), L"<GROUP NAME=\"deepest\"><GROUP/></GROUP>");
    Obsidia5::Session session;
    EXPECT_THROW(ObsidiaXmlImport::parse(OB5_getRoot(session.handle()), kelm::String(deeper)), kelm::DomXmlException);
    EXPECT_TRUE(Obsidia5::getTypeList(OB5_getRoot(session.handle())).empty());
}

TEST_F(StorageXmlTest, StoresFarDeeperThanTheReaderTakesFailCleanly)
{
    OB5_Item item = root();
    // Far past the limit. Code that followed the nesting by recursion without a bound could
    // exhaust the stack here instead of throwing.
    for (int level = 0; level < 100000; ++level)
        item = addChild(item, TID_GROUP);
    EXPECT_EQ(thrownMessage([&] { ObsidiaXmlExport::write(root()); }), L"XML nesting too deep");

    std::wstring text;
    // The tags are never closed, so the text is refused in any case; what matters is that this
    // ends in an exception with nothing added.
    for (int level = 0; level < 100000; ++level)
        text += L"<GROUP>";
    Obsidia5::Session session;
    EXPECT_THROW(ObsidiaXmlImport::parse(OB5_getRoot(session.handle()), kelm::String(text)), kelm::DomXmlException);
    EXPECT_TRUE(Obsidia5::getTypeList(OB5_getRoot(session.handle())).empty());
}

TEST_F(StorageXmlTest, NumbersAreReadAtTheirOwnWidth)
{
    const OB5_Item item = addChild(root(), TID_SCALAR);
    struct Case
    {
        std::uint16_t vid;
        std::vector<std::uint8_t> stored;
        const wchar_t* text;
    };
    // BITMASK takes the first two of the bytes 1, 2, 3, which is 1 + 2 * 256 = 513. With the
    // single byte 1 it gives 0 rather than 1, because a value that is too short is not filled up.
    const Case cases[] = {
        // Wider than the value type: its first bytes.
        {VID_GAIN, {5, 1}, L"5"},
        {VID_BITMASK, {1, 2, 3}, L"513"},
        {VID_LONG_BITMASK, {1, 0, 0, 0, 9}, L"1"},
        {VID_BITMASK_64, {2, 0, 0, 0, 0, 0, 0, 0, 7}, L"2"},
        {VID_DEMO, {2, 0}, L"1"},
        // Narrower: no number at all.
        {VID_BITMASK, {1}, L"0"},
        {VID_LONG_BITMASK, {1, 2}, L"0"},
        {VID_BITMASK_64, {1, 2, 3, 4}, L"0"},
        {VID_CREATE_DATE, {0, 0, 0, 0, 0, 0, 0xF0}, L"0"},
        // The version: up to its first NUL, however long it is stored.
        {VID_VERSION, {'1', '.', '2', '3', '4', '5', 0, '9'}, L"1.2345"},
        {VID_VERSION, {'7'}, L"7"},
        // A data block has no text form of its own.
        {VID_DATA, {0, 1, 2}, L""},
    };
    for (const Case& c : cases) {
        // Stores the bytes directly, since setValueFromText would have brought each value to the
        // width of its type.
        setBytes(item, c.vid, c.stored);
        EXPECT_EQ(valueToText(item, c.vid), c.text) << c.vid;
    }
}

TEST_F(StorageXmlTest, EveryIdentifierReadsBackFromItsShortName)
{
    // The counter is wider than the ids: a 16-bit one would wrap from 65535 to 0 and the loop
    // would never end.
    for (std::uint32_t id = 0; id <= 0xFFFF; ++id) {
        const auto number = static_cast<std::uint16_t>(id);
        // Number 0 passes as well, as a type through its name EQUIP_NONE and as a value through
        // _0.
        ASSERT_EQ(tidFromShortName(shortTidName(number)), number) << shortTidName(number);
        ASSERT_EQ(vidFromShortName(shortVidName(number)), number) << shortVidName(number);
    }

    struct Case
    {
        std::uint16_t id;
        const wchar_t* tidName;
        const wchar_t* vidName;
    };
    // Types and values are named independently of each other: 303 has a name only as a type, 1003
    // only as a value. Where there is no name, the underscore form takes its place.
    const Case names[] = {
        {0, L"EQUIP_NONE", L"_0"},
        {33, L"EQUIP_FQN_LOGGER", L"_33"},
        {34, L"_34", L"_34"},
        {99, L"_99", L"_99"},
        {303, L"FEATURE", L"_303"},
        {304, L"_304", L"_304"},
        {999, L"_999", L"_999"},
        {1003, L"_1003", L"VERSION"},
        {6048, L"_6048", L"LINE_HEIGHT"},
        {10030, L"_10030", L"CAN_DATA_TYPE"},
        {13531, L"_13531", L"LED_GROUP_MASK_3"},
        {65535, L"_65535", L"_65535"},
    };
    for (const Case& c : names) {
        EXPECT_EQ(shortTidName(c.id), c.tidName) << c.id;
        EXPECT_EQ(shortVidName(c.id), c.vidName) << c.id;
    }

    // Second names of shared numbers; numbers past 16 bits keep their low bits.
    struct Lookup
    {
        const wchar_t* name;
        std::uint16_t vid;
    };
    // 4294967297 is 2 to the power of 32 plus 1 and gives 1, so a number past 32 bits is cut to
    // its low 16 bits too. Names must match exactly: another case or a trailing blank finds
    // nothing.
    const Lookup lookups[] = {
        {L"COMCODE_EX", 10030}, {L"CAN_DATA_TYPE", 10030}, {L"_0", 0},    {L"_65536", 0},
        {L"_65537", 1},         {L"_4294967297", 1},      {L"Name", 0}, {L"NAME ", 0},
    };
    for (const Lookup& l : lookups)
        EXPECT_EQ(vidFromShortName(l.name), l.vid) << l.name;
    // 65637 - 65536 = 101, the number of TID_SCALAR.
    EXPECT_EQ(tidFromShortName(L"_65637"), TID_SCALAR);
}

TEST_F(StorageXmlTest, DocumentLayoutNestsOneTabPerLevel)
{
    // An empty root.
    EXPECT_EQ(ObsidiaXmlExport::write(root()), kelm::String(Declaration) + L"<obsidia/>\n");

    // The chain of output, function and pair reaches three tabs. An item that holds only values
    // closes itself, while one with children gets an end tag at its own depth.
    const OB5_Item channel = addChild(root(), TID_OUTPUT);
    const OB5_Item sensor = addChild(channel, TID_FUNCTION);
    setText(sensor, VID_NAME, L"f");
    setNumber<double>(addChild(sensor, TID_FT_IOPAIR), VID_FTI_DOUBLE, 1.5);
    addChild(root(), UnnamedTid);
    EXPECT_EQ(ObsidiaXmlExport::write(root()), kelm::String(Declaration) +
                                                   L"<obsidia>\n"
                                                   L"\t<OUTPUT>\n"
                                                   L"\t\t<FUNCTION NAME=\"f\">\n"
                                                   L"\t\t\t<FT_IOPAIR FTI_DOUBLE=\"1.5\"/>\n"
                                                   L"\t\t</FUNCTION>\n"
                                                   L"\t</OUTPUT>\n"
                                                   L"\t<_5000/>\n"
                                                   L"</obsidia>\n");
    // An unnamed type stands at the top as itself.
    EXPECT_EQ(ObsidiaXmlExport::write(OB5_getItem(root(), UnnamedTid, 0)), kelm::String(Declaration) + L"<_5000/>\n");
}

TEST_F(StorageXmlTest, OnlyElementsCarryContent)
{
    // The scalar inside the CDATA section is mere text, so only the element after it makes an
    // item. Stray text and comments are skipped without an error and set no value.
    const OB5_Item copy = readBack(L"<?xml version=\"1.0\"?>\n<!-- before -->\n<obsidia>stray<!-- c -->"
                                   L"<![CDATA[<SCALAR/>]]>\n\t<SCALAR NAME=\"a\"/>tail</obsidia>"
                                   L"<!-- after -->");
    EXPECT_TRUE(Obsidia5::getValueList(copy).empty());
    EXPECT_EQ(Obsidia5::getTypeList(copy), std::vector<std::uint16_t>{TID_SCALAR});
    EXPECT_EQ(childCount(copy, TID_SCALAR), 1);
}

TEST_F(StorageXmlTest, MoreRefusedNamesAndValues)
{
    struct Case
    {
        const wchar_t* document;
        const wchar_t* message;
    };
    // _0 and _65536 both come to 0 once cut to 16 bits, and 0 is the answer for an unknown name. A
    // bare v: gives an empty value name. DATA in capitals is a known value name, so it passes the
    // lookup and fails in the conversion; a block is read only from the lower-case v:data element.
    const Case cases[] = {
        // The root's name counts only at the top, and only in its own spelling.
        {L"<obsidia><obsidia/></obsidia>", L"Unrecognised type ID: obsidia"},
        {L"<Obsidia/>", L"Unrecognised type ID: Obsidia"},
        {L"<obsidia><_0/></obsidia>", L"Unrecognised type ID: _0"},
        {L"<obsidia><_65536/></obsidia>", L"Unrecognised type ID: _65536"},
        {L"<obsidia><TID_SCALAR/></obsidia>", L"Unrecognised type ID: TID_SCALAR"},
        {L"<obsidia><SCALAR><v:>1</v:></SCALAR></obsidia>", L"Unrecognised value ID: "},
        {L"<obsidia><SCALAR VID_NAME=\"x\"/></obsidia>", L"Unrecognised value ID: VID_NAME"},
        // A data block is no attribute.
        {L"<obsidia><SCALAR DATA=\"AAEC\"/></obsidia>", L"Type conversion error"},
        {L"<obsidia><SCALAR><v:DATA>AAEC</v:DATA></SCALAR></obsidia>", L"Type conversion error"},
        {L"<obsidia><SCALAR MULTIPLIER=\"one\"/></obsidia>", L"Type conversion error"},
        {L"<obsidia><SCALAR BITMASK_64=\"lots\"/></obsidia>", L"Type conversion error"},
        {L"<obsidia><SCALAR CREATE_DATE=\"\"/></obsidia>", L"Type conversion error"},
    };
    for (const Case& c : cases) {
        Obsidia5::Session session;
        EXPECT_EQ(thrownMessage([&] { ObsidiaXmlImport::parse(OB5_getRoot(session.handle()), kelm::String(c.document)); }),
                  c.message)
            << c.document;
    }
}

TEST_F(StorageXmlTest, AnErrorDeepInTheTreeKeepsAllThatWasReadBeforeIt)
{
    // In the second group NAME is stored, then the GAIN text x stops the reading. UNITS, the inner
    // group, the third group and scalar B are never reached.
    EXPECT_EQ(thrownMessage([&] {
                  readBack(L"<obsidia NAME=\"r\"><SCALAR NAME=\"A\"><GROUP GAIN=\"1\"/>"
                           L"<GROUP NAME=\"g\" GAIN=\"x\" UNITS=\"m\"><GROUP/></GROUP><GROUP/></SCALAR>"
                           L"<SCALAR NAME=\"B\"/></obsidia>");
              }),
              L"Type conversion error");
    // readBack threw before it could return the root, so it is fetched here.
    const OB5_Item copy = OB5_getRoot(m_copy.handle());
    EXPECT_EQ(Obsidia5::getUtf8String(copy, VID_NAME), L"r");
    ASSERT_EQ(childCount(copy, TID_SCALAR), 1);
    const OB5_Item sensor = OB5_getItem(copy, TID_SCALAR, 0);
    EXPECT_EQ(Obsidia5::getUtf8String(sensor, VID_NAME), L"A");
    // Two of the three groups exist, because the failing one was made before its values were read.
    ASSERT_EQ(childCount(sensor, TID_GROUP), 2);
    EXPECT_EQ(storedBytes(OB5_getItem(sensor, TID_GROUP, 0), VID_GAIN), std::vector<std::uint8_t>{1});
    // The failing item keeps the values before the bad one and nothing after it.
    const OB5_Item failed = OB5_getItem(sensor, TID_GROUP, 1);
    EXPECT_EQ(Obsidia5::getValueList(failed), std::vector<std::uint16_t>{VID_NAME});
    EXPECT_TRUE(Obsidia5::getTypeList(failed).empty());
}

TEST_F(StorageXmlTest, ItemsThatCannotTakeChildrenRefuseThem)
{
    // The item behind this handle has been deleted, so no child can be added to it.
    const OB5_Item gone = detachedItem(root());
    EXPECT_EQ(thrownMessage([&] { ObsidiaXmlImport::parse(gone, kelm::String(L"<SCALAR NAME=\"A\"/>")); }),
              L"Failed to insert item.");
    // The message speaks of inserting an item, so it is the group and not the NAME attribute that
    // stops the reading.
    EXPECT_EQ(thrownMessage([&] {
                  ObsidiaXmlImport::parse(gone, kelm::String(L"<obsidia NAME=\"x\"><GROUP/></obsidia>"));
              }),
              L"Failed to insert item.");
    // detachedItem deleted the child it had added, so an entry here could come only from the
    // import.
    EXPECT_TRUE(Obsidia5::getTypeList(root()).empty());
}

TEST_F(StorageXmlTest, LargeDataBlocksTravelWhole)
{
    // 1048576 bytes leave a remainder of 1 when divided by 3, so the Base64 text ends in padding,
    // unlike the 768-byte block in WholeStoreRoundTrips.
    std::vector<std::uint8_t> block(1 << 20);
    // A fixed start gives the same bytes on every run. The unsigned arithmetic wraps at 32 bits,
    // and the top byte is used because the low bits of such a generator repeat after a short
    // period.
    std::uint32_t state = 12345;
    for (std::uint8_t& byte : block) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    const OB5_Item sensor = addChild(root(), TID_BITMAP);
    insertData(sensor, block);
    std::ostringstream bytes;
    ObsidiaXmlExport::write(root(), bytes);
    std::istringstream in(bytes.str());
    ObsidiaXmlImport::parse(OB5_getRoot(m_copy.handle()), in);
    const OB5_Item copy = OB5_getItem(OB5_getRoot(m_copy.handle()), TID_BITMAP, 0);
    EXPECT_EQ(storedBytes(copy, VID_DATA), block);
    EXPECT_EQ(storedBytes(copy, VID_DATA_SIZE), bytesOf<std::uint32_t>(1 << 20));

    // The same length with one bad character at the end stores no block.
    std::wstring bad(4 << 18, L'A');
    // The text has 1048576 characters, a whole number of groups of four, so its length is not what
    // gets it refused.
    bad.back() = L'!';
    Obsidia5::Session session;
    EXPECT_EQ(thrownMessage([&] {
                  ObsidiaXmlImport::parse(OB5_getRoot(session.handle()),
                                          kelm::String(L"<BITMAP NAME=\"b\"><v:data><![CDATA[" + bad + L"]]></v:data></BITMAP>"));
              }),
              L"bad Base64 sequence");
    const OB5_Item kept = OB5_getItem(OB5_getRoot(session.handle()), TID_BITMAP, 0);
    ASSERT_NE(kept, nullptr);
    // NAME was set before the data element was read and stays; neither DATA nor DATA_SIZE may be
    // in the list.
    EXPECT_EQ(Obsidia5::getValueList(kept), std::vector<std::uint16_t>{VID_NAME});
}

TEST_F(StorageXmlTest, EveryCharacterOfATextAndEveryVersionByteTravels)
{
    // Every character a text can hold but NUL, a few at a time.
    std::vector<std::wstring> texts;
    // Sixteen texts of 128 characters cover 1 to 0x800. They include control characters, most of
    // which XML 1.0 does not allow, so writer and reader must agree on a form for them.
    for (wchar_t ch = 1; ch < 0x800; ch += 0x80) {
        std::wstring text;
        for (wchar_t c = ch; c < ch + 0x80; ++c)
            text += c;
        texts.push_back(text);
    }
    // A lone blank and blanks at both ends would be lost if attribute values were trimmed. The
    // last text adds noncharacters and the highest code point.
    texts.push_back(L" ");
    texts.push_back(L"  leading and trailing  ");
    texts.push_back(L"\uFFFD\uFFFF\uFFFE\U0010FFFF");
    // Every byte of the code page a version holds.
    std::vector<std::vector<std::uint8_t>> versions;
    // Steps of five fill a version exactly: 1 to 5, 6 to 10 and so on up to 251 to 255, which
    // makes 51 values. Zero is left out, because a version's text ends at its first NUL.
    for (unsigned byte = 1; byte < 256; byte += 5) {
        std::vector<std::uint8_t> version;
        for (unsigned b = byte; b < byte + 5 && b < 256; ++b)
            version.push_back(static_cast<std::uint8_t>(b));
        version.resize(5, 0);
        versions.push_back(version);
    }

    // Texts go into scalars and versions into groups, one item each, so an item's index in the
    // copy equals its index in the vector.
    for (const std::wstring& text : texts)
        setText(addChild(root(), TID_SCALAR), VID_NAME, text.c_str());
    for (const std::vector<std::uint8_t>& version : versions)
        setBytes(addChild(root(), TID_GROUP), VID_VERSION, version);
    const OB5_Item copy = readBack(ObsidiaXmlExport::write(root()));
    for (std::size_t i = 0; i < texts.size(); ++i) {
        std::wstring text;
        Obsidia5::getUtf16(OB5_getItem(copy, TID_SCALAR, static_cast<std::int32_t>(i)), VID_NAME, text);
        EXPECT_EQ(text, texts[i]) << i;
    }
    for (std::size_t i = 0; i < versions.size(); ++i)
        EXPECT_EQ(storedBytes(OB5_getItem(copy, TID_GROUP, static_cast<std::int32_t>(i)), VID_VERSION), versions[i]) << i;
}

TEST_F(StorageXmlTest, DecodedTextIgnoresTheEncodingItsDeclarationNames)
{
    // The text is decoded already, so the encoding it names no longer applies. ISO-8859-1 has no
    // euro sign, which would therefore be lost if the declaration were followed.
    readBack(L"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><obsidia NAME=\"\u00b0\u20ac\"/>");
    EXPECT_EQ(Obsidia5::getUtf8String(OB5_getRoot(m_copy.handle()), VID_NAME), L"\u00b0\u20ac");
}
