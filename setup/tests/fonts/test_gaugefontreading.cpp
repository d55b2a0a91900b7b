/*
 * Checks that a GaugeFont survives being stored and is read alike by the different readers. The
 * fixture keeps two items side by side, one in the setup model, written inside an undo macro, and
 * a bare one in a scratch session, and readAll fetches both through adaptor, setup item and
 * storage access. Other tests put raw bytes into fresh items to pin down defaults, flag values,
 * odd widths and detached items, with the expected font built up from a known base. Two tests
 * leave storage aside and look at a font offered as a property: its text, its refusals and the
 * comparison of several values.
 */
#include "fonts/setup_fonts.h"

#include "fonts/setup_gaugefontvalues.h"
#include "support/test_setupfixture.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_miscexceptions.h"
#include "core/kelm_guardedobject.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_property2.h"
#include "model/kelm_propertydescription.h"
#include "model/kelm_undopropertypolicy.h"
#include "testsupport_kelm.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

using kelm::GaugeFont;
using setuptest::addChild;

namespace {

// The assertion returns from this helper alone: a failed store marks the test as failed, but the
// caller carries on with its next step.
void putByte(OB5_Item item, std::uint16_t vid, std::uint8_t byte)
{
    ASSERT_EQ(OB5_setValue(item, vid, &byte, 1), OB5_OK);
}

} // namespace

// Provides one item inside the setup model and one outside it, so that the same font can be
// written and read with and without the model.
class GaugeFontReadingTest : public SetupModelTest
{
protected:
    void SetUp() override
    {
        // The writes to the model's item are grouped into undo macros, and this is the history
        // that takes them.
        model().setUndoHandler(&m_history);
        m_node = channel(0);
        // Lives in a session of its own and is reached with storage calls, without the model or
        // its undo handling.
        m_bare = addChild(OB5_getRoot(m_scratch.handle()), TID_GAUGE);
    }
    // The history is a member here and is destroyed before the base class, so the model has to let
    // go of it first.
    void TearDown() override { model().setUndoHandler(nullptr); }

    // Writes the font onto the setup item, as a gauge does, and onto the bare item.
    void writeBoth(const GaugeFont& font)
    {
        // The model's item is written between the two macro calls; the bare item below needs no
        // such bracket.
        model().beginUndoMacro(L"Font");
        toItem(font, *m_node);
        model().endUndoMacro();
        toStorageItem(font, m_bare);
    }

    // The three ways of reading the setup item, and the bare item's.
    struct Reads
    {
        // All four members have the same type, so a changed order here or in readAll would compile
        // and merely swap the results.
        GaugeFont adaptor;
        GaugeFont setupItem;
        GaugeFont bareAdaptor;
        GaugeFont bareStored;
    };
    Reads readAll()
    {
        // Two readers take each item: the adaptor, which wraps either kind, and the direct one
        // made for that kind.
        return {fromItem(SetupItemAdaptor(m_node)), fromSetupItem(*m_node), fromItem(SetupItemAdaptor(m_bare)),
                fromStorageItem(m_bare)};
    }

    kelm::CommandHistory m_history;
    kelm::RCPtr<SetupItemImpl> m_node;
    Obsidia5::Session m_scratch;
    // A handle into m_scratch, which holds the item itself.
    OB5_Item m_bare = nullptr;
};

// Gauges read through their adaptor; the export, the setup check and the font lists read the
// stored item, where an old setup without a size means 14.
TEST_F(GaugeFontReadingTest, AMissingSizeReads18ThroughAnAdaptorAnd14FromTheItem)
{
    model().beginUndoMacro(L"Font");
    // Only the face name is stored, so whatever size comes back is the reader's own default.
    m_node->setString(VID_FONT, L"Arial");
    model().endUndoMacro();
    OB5_setUtf16(m_bare, VID_FONT, L"Arial");
    const Reads reads = readAll();
    EXPECT_EQ(reads.adaptor, GaugeFont(L"Arial", 18));
    EXPECT_EQ(reads.bareAdaptor, GaugeFont(L"Arial", 18));
    EXPECT_EQ(reads.setupItem, GaugeFont(L"Arial", 14));
    EXPECT_EQ(reads.bareStored, GaugeFont(L"Arial", 14));

    // Nothing at all: no face, and the size of each path.
    EXPECT_EQ(fromItem(SetupItemAdaptor()), GaugeFont(L"", 18));
    // A null item is accepted and reads like one without values: an empty name and the size 14 of
    // this path.
    EXPECT_EQ(fromStorageItem(nullptr), GaugeFont(L"", 14));
}

// Each row differs from the base in one field: it reads back as written by both writers and
// through every reader, and it is not equal to the base.
TEST_F(GaugeFontReadingTest, EverySingleFieldDifferenceReadsBackAndIsUnequal)
{
    GaugeFont base(L"Roboto.ttf", 12);
    base.embedded = true;   // so that the display name and both indexes are written

    // Several rows sit at the edge of a range: -32768 is the lowest signed 16-bit value, 65535 the
    // highest unsigned one, and 0x10002 needs more than 16 bits and would come back as 2 if cut.
    // The two name rows demand an exact comparison, with case and trailing space.
    const std::pair<const char*, std::function<void(GaugeFont&)>> changes[] = {
        {"face name case", [](GaugeFont& f) { f.name = L"roboto.ttf"; }},
        {"face name trailing space", [](GaugeFont& f) { f.name = L"Roboto.ttf "; }},
        {"size", [](GaugeFont& f) { f.size = 13; }},
        {"bold", [](GaugeFont& f) { f.style = GaugeFont::Bold; }},
        {"italic", [](GaugeFont& f) { f.style = GaugeFont::Italic; }},
        {"underline", [](GaugeFont& f) { f.style = GaugeFont::Underline; }},
        {"offset X", [](GaugeFont& f) { f.offsetX = -1; }},
        {"offset Y", [](GaugeFont& f) { f.offsetY = -1; }},
        {"crop width", [](GaugeFont& f) { f.cropX = 300; }},
        {"crop height", [](GaugeFont& f) { f.cropY = -32768; }},
        {"threshold", [](GaugeFont& f) { f.grayThreshold = 255; }},
        {"legacy mapping off", [](GaugeFont& f) { f.useLogFont = false; }},
        {"ClearType", [](GaugeFont& f) { f.useClearType = true; }},
        {"bitmap", [](GaugeFont& f) { f.embedded = false; }},
        {"anti-aliasing off", [](GaugeFont& f) { f.antiAliasing = GaugeFont::AntiAliasingOff; }},
        {"anti-aliasing on", [](GaugeFont& f) { f.antiAliasing = GaugeFont::AntiAliasingOn; }},
        {"display name", [](GaugeFont& f) { f.embeddedDisplayName = L"Roboto \u00C9"; }},
        {"reference index", [](GaugeFont& f) { f.embeddedRefIndex = 65535; }},
        {"face index", [](GaugeFont& f) { f.freetypeFaceIndex = 0x10002; }},
    };
    for (const auto& [what, change] : changes) {
        GaugeFont font = base;
        change(font);
        // Comes first because an equality that overlooked the field would let the comparisons
        // below pass for nothing.
        EXPECT_NE(font, base) << what;
        // The same two items are reused row after row, so a writer also has to undo what the row
        // before left behind. After the row with anti-aliasing on, for example, the display name
        // row must read back with the default setting again.
        writeBoth(font);
        const Reads reads = readAll();
        for (const GaugeFont& read : {reads.adaptor, reads.setupItem, reads.bareAdaptor, reads.bareStored}) {
            EXPECT_EQ(read, font) << what;
            // Catches a reader that drops the field and returns the base value.
            EXPECT_NE(read, base) << what;
        }
    }
}

TEST_F(GaugeFontReadingTest, ByteRules)
{
    // The anti-aliasing byte has three outcomes: missing keeps the default, 0 is off and anything
    // else is on. The threshold row uses 0x81, which must read as 129 and not as a negative
    // number.
    struct Case
    {
        const char* what;
        // Puts raw bytes into an item that already has the name Face and the size 9; the other
        // function applies the matching change to the expected font.
        std::function<void(OB5_Item)> store;
        std::function<void(GaugeFont&)> expect;
    } cases[] = {
        {"any non-zero byte is set",
         [](OB5_Item item) {
             // The expectation below does not mention this flag, as it is on by default and a 2
             // leaves it on.
             putByte(item, VID_FONT_USE_LOGFONT, 2);
             putByte(item, VID_FONT_CLEARTYPE, 0x80);
             putByte(item, VID_ANTI_ALIASED_FONT, 7);
         },
         [](GaugeFont& f) {
             f.useClearType = true;
             f.embedded = true;
         }},
        {"flags stored as 0",
         [](OB5_Item item) {
             // Of the three zeros this is the one that changes the font, since the other two flags
             // are off by default.
             putByte(item, VID_FONT_USE_LOGFONT, 0);
             putByte(item, VID_FONT_CLEARTYPE, 0);
             putByte(item, VID_ANTI_ALIASED_FONT, 0);
         },
         [](GaugeFont& f) { f.useLogFont = false; }},
        {"anti-aliasing: any non-zero byte is on", [](OB5_Item item) { putByte(item, VID_ENABLE_AA_FONT, 2); },
         [](GaugeFont& f) { f.antiAliasing = GaugeFont::AntiAliasingOn; }},
        {"anti-aliasing: 0 is off", [](OB5_Item item) { putByte(item, VID_ENABLE_AA_FONT, 0); },
         [](GaugeFont& f) { f.antiAliasing = GaugeFont::AntiAliasingOff; }},
        {"the threshold is its byte", [](OB5_Item item) { putByte(item, VID_FONT_GRAY_THRESHOLD, 0x81); },
         [](GaugeFont& f) { f.grayThreshold = 0x81; }},
        // Left over from a vector font whose flag is gone: still read, as written they would be.
        {"vector values without the vector flag",
         [](OB5_Item item) {
             OB5_setUtf16(item, VID_FONT_DISPLAY_NAME, L"Shown");
             const std::uint16_t ref = 2;
             OB5_setValue(item, VID_FONT_REF_INDEX, &ref, 2);
             const std::uint32_t face = 3;
             OB5_setValue(item, VID_FONT_FREETYPE_FACE_INDEX, &face, 4);
         },
         [](GaugeFont& f) {
             f.embeddedDisplayName = L"Shown";
             f.embeddedRefIndex = 2;
             f.freetypeFaceIndex = 3;
         }},
    };
    for (const Case& c : cases) {
        // A new item for each row, so no byte of an earlier row can be picked up.
        const OB5_Item item = addChild(OB5_getRoot(m_scratch.handle()), TID_GAUGE);
        OB5_setUtf16(item, VID_FONT, L"Face");
        // The size is stored because the two readers below have different defaults for a missing
        // one and could not share an expected font.
        const std::uint16_t size = 9;
        OB5_setValue(item, VID_FONT_POINT_SIZE, &size, 2);
        c.store(item);
        GaugeFont expected(L"Face", 9);
        c.expect(expected);
        EXPECT_EQ(fromStorageItem(item), expected) << c.what;
        // The same bytes go through the adaptor as well, which has to follow the same rules.
        EXPECT_EQ(fromItem(SetupItemAdaptor(item)), expected) << c.what;
    }
}

namespace {

// A minimal object for a property to read from and write to.
class FontOwner : public kelm::GuardedObject
{
public:
    GaugeFont font() const { return m_font; }
    void setFont(const GaugeFont& font) { m_font = font; }

private:
    // Two new owners hold equal fonts, which the test of several values starts from.
    GaugeFont m_font{L"Arial", 14};
};

using FontPolicy = kelm::UndoPropertyPolicy<GaugeFontPropertyPolicy>;

kelm::RCPtr<kelm::Property> fontProperty(FontOwner& owner)
{
    // The property reaches the font through the owner's getter and setter, so a font set directly
    // on the owner shows up in it as well.
    return kelm::makePropertyMfn(&owner, &FontOwner::font, &FontOwner::setFont,
                                 kelm::makePropertyDescription(L"font", L"Font", L""), FontPolicy());
}

} // namespace

TEST(GaugeFontProperty, ShowsTheDisplayTextAndHasNoTextOrVariantInput)
{
    FontOwner owner;
    GaugeFont font(L"Arial", 14);
    font.style = GaugeFont::Bold;
    owner.setFont(font);
    const kelm::RCPtr<kelm::Property> property = fontProperty(owner);
    // The shown text names the style, whereas the key text below has the name and size alone.
    EXPECT_EQ(property->valueText(), L"Arial, 14pt Bold");
    EXPECT_EQ(font.keyText(), L"Arial,14") << "the key text is the font's own";

    // A font is never typed in: text input fails, and a variant is refused both ways.
    EXPECT_EQ(testsupport::thrownMessage([&] { property->setValueText(L"Arial,14"); }),
              L"Unexpected GaugeFontPropertyPolicy::setStringValue");
    EXPECT_THROW(property->setValueText(L"Times,12"), kelm::InternalException);
    EXPECT_THROW((void)property->toVariant(), kelm::PropertyError);
    EXPECT_EQ(testsupport::thrownMessage([&] { (void)property->toVariant(); }),
              L"Gauge Font: Property not convertable to variant");
    EXPECT_THROW(property->setFromVariant(kelm::Variant(kelm::String(L"Times,12"))), kelm::PropertyError);
    EXPECT_EQ(testsupport::thrownMessage([&] { property->setFromVariant(kelm::Variant(kelm::String(L"Times,12"))); }),
              L"Gauge Font: Property not convertable from variant");
    // None of the refused inputs may have changed the font on its way to failing.
    EXPECT_EQ(owner.font(), font);

    // Once detached, text input is ignored like every other store.
    property->detach();
    // The same call threw while the property was attached; now it returns quietly.
    EXPECT_NO_THROW(property->setValueText(L"Times,12"));
}

TEST(GaugeFontProperty, FontsThatDifferOnlyInSizeHaveNoCommonValue)
{
    FontOwner first;
    FontOwner second;
    const kelm::RCPtr<kelm::Property> a = fontProperty(first);
    const kelm::RCPtr<kelm::Property> b = fontProperty(second);
    // Plain pointers; the two reference-counted pointers above keep the properties alive.
    const std::array<kelm::Property*, 2> both{a.get(), b.get()};
    // Both owners still have their initial Arial at 14.
    EXPECT_TRUE(a->makeMultiProperty(both)->isValueUniform());
    // Name and style stay equal, so the size alone has to make the difference. The combined
    // property is built anew for the second check.
    second.setFont(GaugeFont(L"Arial", 15));
    EXPECT_FALSE(a->makeMultiProperty(both)->isValueUniform());
}

// The setup item path reads raw bytes by the same rules as the stored item; a size stored as
// 0 is present, so it is not replaced by either default.
TEST_F(GaugeFontReadingTest, RawBytesReadAlikeOnEveryPath)
{
    // Chosen because it equals neither default, 18 or 14: a reader that took 0 for missing would
    // give itself away.
    const std::uint16_t zeroSize = 0;
    const std::int16_t offsetY = -1;
    // The flag bytes differ on purpose, 0x40, 0xFF, 1 and 0x10: a test for the value 1 or for the
    // lowest bit would miss some of them.
    const std::uint8_t legacy = 0x40;
    const std::uint8_t clearType = 0xFF;
    const std::uint8_t vector = 1;
    const std::uint8_t aa = 0x10;
    const std::uint8_t threshold = 0xFE;
    model().beginUndoMacro(L"Font");
    m_node->setString(VID_FONT, L"Face");
    m_node->setValue(VID_FONT_POINT_SIZE, &zeroSize, 2);
    m_node->setValue(VID_FONT_OFFSET_Y, &offsetY, 2);
    m_node->setValue(VID_FONT_USE_LOGFONT, &legacy, 1);
    m_node->setValue(VID_FONT_CLEARTYPE, &clearType, 1);
    m_node->setValue(VID_ANTI_ALIASED_FONT, &vector, 1);
    m_node->setValue(VID_ENABLE_AA_FONT, &aa, 1);
    m_node->setValue(VID_FONT_GRAY_THRESHOLD, &threshold, 1);
    model().endUndoMacro();
    OB5_setUtf16(m_bare, VID_FONT, L"Face");
    // Repeats on the bare item what the model's item was given above, from the same variables, so
    // that all four reads can share one expected font.
    for (auto [vid, data, size] : {std::tuple<std::uint16_t, const void*, std::size_t>{VID_FONT_POINT_SIZE, &zeroSize, 2},
                                   {VID_FONT_OFFSET_Y, &offsetY, 2},
                                   {VID_FONT_USE_LOGFONT, &legacy, 1},
                                   {VID_FONT_CLEARTYPE, &clearType, 1},
                                   {VID_ANTI_ALIASED_FONT, &vector, 1},
                                   {VID_ENABLE_AA_FONT, &aa, 1},
                                   {VID_FONT_GRAY_THRESHOLD, &threshold, 1}})
        ASSERT_EQ(OB5_setValue(m_bare, vid, data, static_cast<std::uint32_t>(size)), OB5_OK);

    // The legacy flag is not set here, as 0x40 counts as on and that is already its default.
    GaugeFont expected(L"Face", 0);
    expected.offsetY = -1;
    expected.useClearType = true;
    expected.embedded = true;
    expected.antiAliasing = GaugeFont::AntiAliasingOn;
    expected.grayThreshold = 0xFE;
    const Reads reads = readAll();
    EXPECT_EQ(reads.adaptor, expected);
    EXPECT_EQ(reads.setupItem, expected);
    EXPECT_EQ(reads.bareAdaptor, expected);
    EXPECT_EQ(reads.bareStored, expected);
    // The zero size is read faithfully, but such a font does not count as valid.
    EXPECT_FALSE(reads.setupItem.isValid());
}

// A stored item is read as a copy of each value's leading bytes: a value narrower than its
// field reads as missing, a wider one by its first bytes, an empty text as empty.
TEST_F(GaugeFontReadingTest, ValuesStoredAtAnotherWidthReadByTheirLeadingBytes)
{
    struct Case
    {
        const char* what;
        std::uint16_t vid;
        // Numbers are stored with the low byte first: FE FF is 0xFFFE, which is -2 as a signed
        // 16-bit value, and sixteen bytes of 1 give 0x0101 from the first two.
        std::vector<std::uint8_t> bytes;
        // An empty function means that the base font is expected unchanged, either because the
        // value counts as missing or because its leading bytes give the base value, as 9, 0 does
        // for the size.
        std::function<void(GaugeFont&)> expect;
    } cases[] = {
        {"size in one byte is missing", VID_FONT_POINT_SIZE, {9}, [](GaugeFont& f) { f.size = 14; }},
        {"size in four bytes", VID_FONT_POINT_SIZE, {9, 0, 0xFF, 0xFF}, [](GaugeFont&) {}},
        {"style in two bytes is missing", VID_FONT_STYLE, {1, 0}, [](GaugeFont&) {}},
        {"style in eight bytes", VID_FONT_STYLE, {2, 0, 0, 0, 7, 7, 7, 7}, [](GaugeFont& f) { f.style = 2; }},
        {"negative offset", VID_FONT_OFFSET_X, {0xFE, 0xFF}, [](GaugeFont& f) { f.offsetX = -2; }},
        {"crop in one byte is missing", VID_FONT_CROP_Y, {3}, [](GaugeFont&) {}},
        {"flag in two bytes reads its first", VID_FONT_CLEARTYPE, {1, 0}, [](GaugeFont& f) { f.useClearType = true; }},
        {"legacy flag 0 in three bytes", VID_FONT_USE_LOGFONT, {0, 1, 1}, [](GaugeFont& f) { f.useLogFont = false; }},
        {"face index in long bytes", VID_FONT_FREETYPE_FACE_INDEX, {5, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8},
         [](GaugeFont& f) { f.freetypeFaceIndex = 5; }},
        {"ref index of sixteen bytes", VID_FONT_REF_INDEX, std::vector<std::uint8_t>(16, 1),
         [](GaugeFont& f) { f.embeddedRefIndex = 0x0101; }},
    };
    for (const Case& c : cases) {
        const OB5_Item item = addChild(OB5_getRoot(m_scratch.handle()), TID_GAUGE);
        OB5_setUtf16(item, VID_FONT, L"Face");
        const std::uint16_t size = 9;
        // The size rows replace this value further down. With the one-byte size the expected 14 is
        // the default, so the 9 in that byte was not used.
        OB5_setValue(item, VID_FONT_POINT_SIZE, &size, 2);
        // Values no font reads, around the ones it does.
        OB5_setUtf8(item, VID_NAME, "Gauge");
        putByte(item, VID_ENABLED, 0);
        ASSERT_EQ(OB5_setValue(item, c.vid, c.bytes.data(), c.bytes.size()), OB5_OK) << c.what;
        // Confirms that the store kept the unusual width; had it adjusted the value, the row would
        // test nothing.
        ASSERT_EQ(OB5_getValueSize(item, c.vid), c.bytes.size()) << c.what;
        GaugeFont expected(L"Face", 9);
        c.expect(expected);
        EXPECT_EQ(fromStorageItem(item), expected) << c.what;
    }

    // Texts as the store decodes them; a detached item holds nothing to read, as a null one.
    const OB5_Item item = addChild(OB5_getRoot(m_scratch.handle()), TID_GAUGE);
    // The é is two bytes here, C3 A9, stored as UTF-8 text.
    OB5_setUtf8(item, VID_FONT, "Caf\xC3\xA9");
    // Here it is the single byte E9, stored raw without a terminator. That is not valid UTF-8, yet
    // the same name is expected back.
    OB5_setValue(item, VID_FONT_DISPLAY_NAME, "Caf\xE9", 4);
    const GaugeFont read = fromStorageItem(item);
    EXPECT_EQ(read.name, kelm::String(L"Caf\u00E9"));
    EXPECT_EQ(read.embeddedDisplayName, kelm::String(L"Caf\u00E9"));
    const OB5_Item parent = addChild(OB5_getRoot(m_scratch.handle()), TID_GROUP);
    const OB5_Item held = addChild(parent, TID_GAUGE);
    OB5_setUtf8(held, VID_FONT, "Held");
    // Shows that the item was readable beforehand, so the empty font further down comes from the
    // detaching.
    ASSERT_EQ(fromStorageItem(held).name, kelm::String(L"Held"));
    // Deleting the parent takes the child out of the tree while its handle is still held here.
    OB5_deleteItem(parent);
    ASSERT_TRUE(OB5_isItemDetached(held));
    EXPECT_EQ(fromStorageItem(held), GaugeFont(L"", 14)) << "detached";
}

// The one-visit read gives the plain read's font and the presence of the asked value, whatever
// else the item holds and whether the asked value is one the font reads itself.
TEST_F(GaugeFontReadingTest, AFontReadWithAValuesPresenceAgreesWithTheTwoReads)
{
    const OB5_Item root = OB5_getRoot(m_scratch.handle());
    struct Case
    {
        const char* what;
        // The value whose presence is asked for, not read; some rows ask for one that the font
        // reads as well.
        std::uint16_t asked;
        std::function<void(OB5_Item)> fill;
    } cases[] = {
        {"no values at all", VID_FONT_ADDR, [](OB5_Item) {}},
        {"address without a font", VID_FONT_ADDR,
         [](OB5_Item item) {
             const std::uint32_t address = 3;
             OB5_setValue(item, VID_FONT_ADDR, &address, sizeof address);
         }},
        {"font without an address", VID_FONT_ADDR,
         [](OB5_Item item) {
             OB5_setUtf16(item, VID_FONT, L"Face");
             OB5_setUtf8(item, VID_NAME, "Gauge");
         }},
        {"font, address and neighbours", VID_FONT_ADDR,
         [](OB5_Item item) {
             OB5_setUtf8(item, VID_NAME, "Gauge");
             OB5_setUtf16(item, VID_FONT, L"Face");
             // An address of 0 still has to count as held: the question is whether the value
             // exists, not what it contains.
             const std::uint32_t address = 0;
             OB5_setValue(item, VID_FONT_ADDR, &address, sizeof address);
             putByte(item, VID_ANTI_ALIASED_FONT, 1);
             putByte(item, VID_ENABLED, 0);
         }},
        {"address in one byte", VID_FONT_ADDR, [](OB5_Item item) { putByte(item, VID_FONT_ADDR, 0); }},
        {"asked value is a font value", VID_FONT_POINT_SIZE,
         [](OB5_Item item) {
             OB5_setUtf16(item, VID_FONT, L"Face");
             const std::uint16_t size = 11;
             OB5_setValue(item, VID_FONT_POINT_SIZE, &size, sizeof size);
         }},
        {"asked font value missing", VID_FONT_POINT_SIZE, [](OB5_Item item) { OB5_setUtf16(item, VID_FONT, L"Face"); }},
    };
    std::vector<OB5_Item> items;
    for (const Case& c : cases) {
        const OB5_Item item = addChild(root, TID_GAUGE);
        c.fill(item);
        // Gives the font and the presence together, and each half is compared with the separate
        // call that answers the same question.
        const StoredFont read = fromStorageItemHolding(item, c.asked);
        EXPECT_EQ(read.font, fromStorageItem(item)) << c.what;
        // The storage gives a null handle for a value that the item does not have, which makes it
        // the independent answer here.
        EXPECT_EQ(read.holds, OB5_valueHandle(item, c.asked) != nullptr) << c.what;
        // Kept in table order for the checks below: item 1 has an address and no font, 2 the
        // reverse, 5 has the size that is asked for and 6 lacks it. Inserting a row shifts these
        // indexes.
        items.push_back(item);
    }
    // The table holds both answers, or it would prove nothing about them.
    EXPECT_TRUE(fromStorageItemHolding(items[1], VID_FONT_ADDR).holds);
    EXPECT_FALSE(fromStorageItemHolding(items[2], VID_FONT_ADDR).holds);
    EXPECT_TRUE(fromStorageItemHolding(items[5], VID_FONT_POINT_SIZE).holds);
    EXPECT_FALSE(fromStorageItemHolding(items[6], VID_FONT_POINT_SIZE).holds);

    // A detached item and a null one hold nothing.
    const OB5_Item parent = addChild(root, TID_GROUP);
    const OB5_Item held = addChild(parent, TID_GAUGE);
    OB5_setUtf16(held, VID_FONT, L"Held");
    // The item really has the asked value before it is detached, so the later answer of not held
    // is due to the detaching.
    putByte(held, VID_FONT_ADDR, 1);
    OB5_deleteItem(parent);
    ASSERT_TRUE(OB5_isItemDetached(held));
    // The cast gives both entries the same type, which the braced list needs.
    for (const OB5_Item item : {held, static_cast<OB5_Item>(nullptr)}) {
        const StoredFont read = fromStorageItemHolding(item, VID_FONT_ADDR);
        EXPECT_EQ(read.font, GaugeFont(L"", 14));
        EXPECT_FALSE(read.holds);
    }
}
