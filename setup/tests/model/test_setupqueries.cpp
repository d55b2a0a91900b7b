// The setup-wide questions and small edits of a setup model: unique names, name and version
// texts, file extensions, units texts, look-ups by name, monitor entries, port modes and the
// numbering of external equipment.
#include "document/setup_companions.h"
#include "document/setup_fatalerror.h"
#include "document/setup_setupversion.h"
#include "document/setup_uniquename.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "support/test_setupfixture.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_undoproxy.h"

#include "testsupport_kelm.h"
#include "testsupport_logging.h"

#include "base/kelm_miscexceptions.h"
#include "data/kelm_settings.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"
#include "xml/kelm_settingsproperty.h"

#include <obsidia5/obsidia5.h>

#include <gmock/gmock.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using setuptest::addChild;
using setuptest::historyRows;
using setuptest::nameOf;
using setuptest::number16;
using ::testing::ElementsAre;

namespace {

// Names are stored as UTF-8, and the new item is returned so that a fill function can hang further
// items below it or refer to it. Children are made in call order, which the tests rely on when
// they later ask for childAt(type, index).
OB5_Item addNamed(OB5_Item parent, std::uint16_t typeId, const char* utf8Name)
{
    const OB5_Item item = addChild(parent, typeId);
    OB5_setUtf8(item, VID_NAME, utf8Name);
    return item;
}

// The stored width is that of T, so the argument's type matters: std::uint16_t{0} writes two
// bytes, std::uint8_t{1} writes one. ASSERT_EQ needs a function returning void, and a failure
// leaves this helper alone; the caller carries on.
template <class T>
void setNumber(OB5_Item item, std::uint16_t vid, T value)
{
    ASSERT_EQ(OB5_setValue(item, vid, &value, sizeof value), OB5_OK);
}

// The setup's page 0, as a setup without a screen model finds it.
OB5_Item addSetupPage(OB5_Item setup)
{
    // The page is known by the number in VID_IDNUM, not by its place among the children, so the
    // zero is written explicitly.
    const OB5_Item page = addChild(setup, TID_SCREEN_PAGES);
    setNumber(page, VID_IDNUM, std::uint16_t{0});
    return page;
}


// A settings store in memory.
class MemorySettings : public kelm::ISettings
{
public:
    bool setValue(const kelm::String& key, const kelm::Variant& value) override
    {
        // A second value for the same key replaces the first, which lets a test switch one setting
        // on and off again.
        m_values[key.toStdWString()] = value;
        return true;
    }
    // A key that was not set gives the caller's default. The look-up goes through find() rather
    // than the index operator, which would insert an empty value and hide the default from the
    // next reader.
    kelm::Variant value(const kelm::String& key, const kelm::Variant& defaultValue) override
    {
        const auto found = m_values.find(key.toStdWString());
        return found == m_values.end() ? defaultValue : found->second;
    }
    void remove(const kelm::String& key) override { m_values.erase(key.toStdWString()); }

private:
    std::map<std::wstring, kelm::Variant> m_values;
};

} // namespace

// Runs the questions against a model laid over a store that each test fills itself. The fill
// function gets the store's root and setup items, makeModel() builds the model on the result and
// connects it to m_history, and the test then compares answers, undo rows or the saved bytes of
// the whole store.
class SetupQueriesTest : public ::testing::Test
{
protected:
    // Members are destroyed in reverse order of declaration, so m_history goes before m_model.
    // Taking the undo handler away here keeps the model from reaching a history that is already
    // gone. The check is for tests that build their models with newSetupModel() and leave m_model
    // null.
    void TearDown() override
    {
        if (m_model)
            m_model->setUndoHandler(nullptr);
    }

    // Can be called several times in one test. Each call replaces m_model, so references taken
    // from the earlier model, such as units identifiers or setup(), must not be used afterwards.
    // Without an argument the test adds nothing to the store, which serves the cases where
    // everything is missing.
    SetupModel& makeModel(const std::function<void(OB5_Item root, OB5_Item setup)>& fill = {})
    {
        m_model = setuptest::modelOverStore(fill, m_history);
        return *m_model;
    }

    // Dereferences without a check: makeModel() has to run first. The same holds for setup() and
    // setupPage().
    SetupModel& model() { return *m_model; }
    SetupItemImpl& setup() { return *m_model->setupItem(); }
    kelm::RCPtr<SetupItemImpl> setupPage() { return m_model->page(0); }

    std::shared_ptr<SetupModel> m_model;
    kelm::CommandHistory m_history;
};

// ---- unique names ----

TEST_F(SetupQueriesTest, UniqueNamesTakeTheSmallestFreeNumberOfTheFamily)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> existing;
        NamePattern pattern;
        const char* expected;
    };
    // A pattern is a prefix, a suffix and an optional base name. With no base name the result
    // carries a number even when nothing is taken, so an empty setup gives "Pump1".
    const NamePattern pump{"Pump", "", {}};
    // Here the base name is the first candidate and the numbers follow it: "Pump", then "Pump.1",
    // then "Pump.2". A used number makes the base name unavailable too, so "Pump.2" alone leads to
    // "Pump.1" and not to "Pump".
    const NamePattern pumpBase{"Pump.", "", L"Pump"};
    const NamePattern bracketed{"Pump (", ")", {}};
    const NamePattern digits{"", "", {}};
    // A name takes a number when it is the prefix, a number and then exactly the suffix. "Pump 2"
    // and "Pump+3" read as 2 and 3, so together with "Pump1" they lead to "Pump4"; "Pump1x" leaves
    // an x behind and takes nothing. With n names the smallest free number is at most n + 1, which
    // is why 1000 among three names cannot affect the answer.
    const Case cases[] = {
        {"none", {}, pump, "Pump1"},
        {"a gap", {"Pump1", "Pump3"}, pump, "Pump2"},
        {"one above the first", {"Pump2"}, pump, "Pump1"},
        {"a full run", {"Pump1", "Pump2", "Pump3"}, pump, "Pump4"},
        {"other names", {"Pumps", "Pump1x", "Fan1"}, pump, "Pump1"},
        {"blanks and a sign as strtoul reads them", {"Pump1", "Pump 2", "Pump+3"}, pump, "Pump4"},
        {"no digits read as 0", {"Pump"}, pump, "Pump1"},
        {"numbers far beyond the count", {"Pump1", "Pump99999999999999999999"}, pump, "Pump2"},
        {"base name free", {}, pumpBase, "Pump"},
        {"base name taken", {"Pump"}, pumpBase, "Pump.1"},
        {"family used, base free", {"Pump.2"}, pumpBase, "Pump.1"},
        {"base name and first taken", {"Pump", "Pump.1"}, pumpBase, "Pump.2"},
        {"suffix must follow exactly", {"Pump (1)", "Pump (2) old", "Pump (3)"}, bracketed, "Pump (2)"},
        {"empty prefix: every all-digit name", {"1", "2", "x3", "3y"}, digits, "3"},
        {"UTF-8 family", {"\xC3\x96l1"}, NamePattern{"\xC3\x96l", "", {}}, "\xC3\x96l2"},
        {"leading zeros", {"Pump1", "Pump02"}, pump, "Pump3"},
        {"blanks after the number, or no digits before them", {"Pump 1 ", "Pump "}, pump, "Pump1"},
        {"a negative number reads as a huge one", {"Pump-1"}, pump, "Pump1"},
        {"position 0 always counts as taken", {"Pump0"}, pump, "Pump1"},
        {"the prefix alone reads as 0", {"Pump"}, NamePattern{"Pump", "", L"Pump"}, "Pump1"},
        {"a far number takes nothing", {"Pump1", "Pump2", "Pump1000"}, pump, "Pump3"},
        {"an unclosed suffix", {"Pump (1"}, bracketed, "Pump (1)"},
    };
    // Each row gets a fresh store, so names of one case cannot take numbers in the next. EXPECT_EQ
    // lets the remaining rows run after a failure, and the row's text tells which one failed.
    for (const Case& c : cases) {
        makeModel([&](OB5_Item, OB5_Item setup) {
            for (const char* name : c.existing)
                addNamed(setup, TID_OUTPUT, name);
        });
        EXPECT_EQ(model().makeUniqueName(TID_OUTPUT, c.pattern).toUtf8(), c.expected) << c.what;
    }
}

// The outputs hold 1, 2 and 3 at three different places in the tree, one of them outside the setup
// item, while 4 belongs to a scalar. An output therefore gets 4, a scalar gets 1, and with all
// types counted the next number is 5.
TEST_F(SetupQueriesTest, UniqueNamesLookAtItemsOfTheTypeAtAnyDepth)
{
    makeModel([](OB5_Item root, OB5_Item setup) {
        addNamed(setup, TID_OUTPUT, "Pump1");
        // Nested inside an item of another type.
        addNamed(addChild(addChild(setup, TID_GAUGE), TID_GROUP), TID_OUTPUT, "Pump2");
        // Outside the setup item, below the root.
        addNamed(addChild(root, EQUIP_EMS), TID_OUTPUT, "Pump3");
        // Another type, and an item without a name.
        addNamed(setup, TID_SCALAR, "Pump4");
        addChild(setup, TID_OUTPUT);
    });
    const NamePattern pump{"Pump", "", {}};
    EXPECT_EQ(model().makeUniqueName(TID_OUTPUT, pump), kelm::String(L"Pump4"));
    EXPECT_EQ(model().makeUniqueName(TID_SCALAR, pump), kelm::String(L"Pump1"));
    // Type id 0: every type counts.
    EXPECT_EQ(model().makeUniqueName(0, pump), kelm::String(L"Pump5"));

    // uniqueName() starts from a wanted name instead of a pattern. A free name comes back
    // unchanged; a taken one is continued with a full stop and a number.
    EXPECT_EQ(model().uniqueName(TID_SCALAR, L"Oil"), kelm::String(L"Oil"));
    EXPECT_EQ(model().uniqueName(TID_OUTPUT, L"Pump1"), kelm::String(L"Pump1.1"));
}

// ---- name, version and extension ----

TEST_F(SetupQueriesTest, VersionTextsShowMajorLetterAndNumber)
{
    // The letter sits in the top byte and the number in the low bits: 'R' is 0x52, so release 7 is
    // 0x52000007. The helper is meant for ASCII letters, since a byte above 0x7F would not fit the
    // shift into a signed 32-bit value; that row spells out its constant instead.
    const auto minorOf = [](char letter, std::int32_t number) { return (std::int32_t{letter} << 24) | number; };
    struct Case
    {
        const char* what;
        // An empty optional means the value is not stored at all, which is a different case from a
        // stored 0.
        std::optional<std::int32_t> major;
        std::optional<std::int32_t> minor;
        const char* expected;
    };
    // A missing major reads as 0 and a missing minor as letter R with number 0. The number is the
    // low ten bits: 0x400 | 5 leaves 5, and 1023 is the largest that fits. A minor of 9 has a zero
    // top byte, so no letter appears between "2" and "009".
    const Case cases[] = {
        {"release 7", 5, minorOf('R', 7), "5R007"},
        {"two-digit major", 10, minorOf('R', 0), "10R000"},
        {"neither value", {}, {}, "0R000"},
        {"no minor value", 3, {}, "3R000"},
        {"another letter, largest number", 2, minorOf('B', 1023), "2B1023"},
        {"bits between letter and number ignored", 1, minorOf('R', 0x400 | 5), "1R005"},
        {"no letter", 2, 9, "2009"},
        {"a code page 1252 letter comes out as UTF-8", 3, static_cast<std::int32_t>(0xC4000005u), "3\xC3\x84" "005"},
    };
    for (const Case& c : cases) {
        makeModel([&](OB5_Item, OB5_Item setup) {
            // Both version values belong to page 0, not to the setup item, so the page exists in
            // every row, even in the one that stores neither value.
            const OB5_Item page = addSetupPage(setup);
            if (c.major)
                setNumber(page, VID_SETUP_VER_MAJOR, *c.major);
            if (c.minor)
                setNumber(page, VID_SETUP_VER_MINOR, *c.minor);
        });
        EXPECT_EQ(model().setupVersionText(), c.expected) << c.what;
    }
    // No page 0 is told apart from a page without version values: the first gives this fixed text,
    // the second gave "0R000" above.
    makeModel();
    EXPECT_EQ(model().setupVersionText(), "Unknown version");
}

TEST_F(SetupQueriesTest, SetupNameIsUtf8AndAnEqualNameRecordsNothing)
{
    makeModel([](OB5_Item, OB5_Item setup) { OB5_setUtf8(addSetupPage(setup), VID_SETUP_NAME, "M\xC3\xBCller"); });
    EXPECT_EQ(model().setupName(), "M\xC3\xBCller");
    EXPECT_EQ(kelm::String::fromUtf8(model().setupName()), kelm::String(L"M\u00FCller"));

    // Writing the name the setup already has must not add an undo step, so the history still shows
    // its first row alone.
    model().setSetupName("M\xC3\xBCller");
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State"));
    // A text cut at its NUL is the same name.
    model().setSetupName(std::string("M\xC3\xBCller\0x", 9));
    // The length 9 covers the seven bytes of the name, the NUL and the x, so the NUL really
    // reaches the call. Cut there, the text equals the current name and again no row is added.
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State"));

    model().setSetupName("Race");
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State", "Set setup name"));
    EXPECT_EQ(model().setupName(), "Race");
    // A new name is written up to its first NUL.
    model().setSetupName(std::string("Ab\0cd", 5));
    EXPECT_EQ(model().setupName(), "Ab");
    // Two steps back, one for "Ab" and one for "Race": each accepted name was a step of its own,
    // and the original text returns byte for byte.
    m_history.undo();
    m_history.undo();
    EXPECT_EQ(model().setupName(), "M\xC3\xBCller");

    // Without page 0: "Undefined", and nothing to write.
    makeModel();
    EXPECT_EQ(model().setupName(), "Undefined");
    // Saving the whole store before and after catches a write to any item, not just to the one the
    // test would think of looking at.
    const std::vector<std::uint8_t> before = setuptest::memorySave(model().session().handle());
    model().setSetupName("Race");
    EXPECT_EQ(setuptest::memorySave(model().session().handle()), before);
    // The call that found no page must not leave a macro open, or later edits would be gathered
    // into it.
    EXPECT_FALSE(m_history.isInUndoMacro());
}

TEST_F(SetupQueriesTest, EnsureExtensionGivesThePathTheDisplayTypesExtension)
{
    struct Case
    {
        std::uint16_t displayType;
        const wchar_t* path;
        const wchar_t* expected;
    };
    // The expected extension may have two parts. For type 1 "Test.ksm" lacks the first part, so
    // its ending is replaced and "Test.px76.ksm" results. An ending that differs just in case is
    // kept as written, and the dot in the folder "b.c" does not count as the start of an
    // extension.
    const Case cases[] = {
        {7, L"Test.txt", L"Test.ksm"},
        {7, L"Test.KSM", L"Test.KSM"},
        {7, L"/a/b.c/Test", L"/a/b.c/Test.ksm"},
        {7, L"/a/b/Test.txt", L"/a/b/Test.ksm"},
        {1, L"/a/Test.ksm", L"/a/Test.px76.ksm"},
        {1, L"/a/Test.PX76.KSM", L"/a/Test.PX76.KSM"},
        {12, L"Dash.ksm", L"Dash.vqt9.vqt"},
    };
    for (const Case& c : cases) {
        const std::shared_ptr<SetupModel> typed = newSetupModel(c.displayType);
        EXPECT_EQ(typed->ensureExtension(c.path), kelm::String(c.expected)) << kelm::String(c.path).toUtf8();
        // What ensureExtension gives never mismatches.
        EXPECT_FALSE(typed->extensionMismatch(typed->ensureExtension(c.path))) << kelm::String(c.path).toUtf8();
    }
    const std::shared_ptr<SetupModel> type7 = newSetupModel(7);
    // The extension is given without its leading dot.
    EXPECT_EQ(type7->expectedExtension(), kelm::String(L"ksm"));
    EXPECT_FALSE(type7->extensionMismatch(L"Test.KSM"));
}

// ---- units ----

TEST_F(SetupQueriesTest, UnitsAreReadOnceAndLiveWithTheModel)
{
    makeModel([](OB5_Item, OB5_Item setup) {
        OB5_setUtf16(addNamed(setup, TID_OUTPUT, "Water"), VID_UNITS, L"temperature:C");
        OB5_setUtf16(addNamed(setup, TID_OUTPUT, "Coolant"), VID_UNITS, L"temperature:C");
        addNamed(setup, TID_OUTPUT, "Plain");
    });
    const kelm::RCPtr<SetupItem> water = model().findNamedItem(TID_OUTPUT, L"Water");
    // The result is a reference to an identifier the model holds, so the address itself can be
    // compared below. It must not outlive the model.
    const kelm::units::UnitID& units = model().readUnits(water, VID_UNITS);
    EXPECT_EQ(units.quantity, kelm::String(L"temperature"));
    EXPECT_EQ(units.unit, kelm::String(L"C"));
    // One parsed identifier per text, whoever holds it.
    EXPECT_EQ(&model().readUnits(model().findNamedItem(TID_OUTPUT, L"Coolant"), VID_UNITS), &units);
    // Looking the text up directly leads to the same object as reading it from an item, so both
    // ways share one set of identifiers.
    EXPECT_EQ(&model().unitFromText(L"temperature:C"), &units);
    // No value, no item: the empty units.
    const kelm::units::UnitID& none = model().readUnits(model().findNamedItem(TID_OUTPUT, L"Plain"), VID_UNITS);
    EXPECT_TRUE(none.isEmpty());
    // A null item is a permitted argument. It gives the very object that an item without the value
    // gives, and so does an empty text on the next line.
    EXPECT_EQ(&model().readUnits(nullptr, VID_UNITS), &none);
    EXPECT_EQ(&model().unitFromText(L""), &none);

    // A known unit is shown with its symbol, so "C" becomes the degree sign and C. For an unknown
    // one the part after the colon is shown as it stands: "flux:wobble" gives "wobble".
    EXPECT_EQ(model().unitsText(units), kelm::String(L"\u00B0C"));
    EXPECT_EQ(model().unitsText(model().unitFromText(L"flux:wobble")), kelm::String(L"wobble"));
    EXPECT_EQ(model().unitsText(none), kelm::String());
}

// Units texts of every length read as the full text would: the same identifier for the
// same text, cut at a stored NUL, and long texts (which no buffer on the stack holds) too.
TEST_F(SetupQueriesTest, UnitsReadAsTheirWholeText)
{
    const std::wstring longUnit = L"flux:" + std::wstring(300, L'w');
    // Five characters of "flux:" and 123 letters make 128. The rows below cut this to 127, use it
    // whole and extend it to 129, to test both sides of the length at which the reading changes
    // its buffer.
    const std::wstring edgeUnit = L"flux:" + std::wstring(123, L'e');
    struct Case
    {
        const char* what;
        // A vector of bytes rather than a C string, because the last two rows need the bytes
        // behind a NUL to reach the store.
        std::vector<char> stored;   // the raw UTF-8 bytes of VID_UNITS; none: absent
        std::wstring text;          // the units text they read as
    };
    const auto utf8 = [](const std::wstring& text) {
        const std::string bytes = kelm::String(text).toUtf8();
        return std::vector<char>(bytes.begin(), bytes.end());
    };
    const std::vector<Case> cases = {
        {"absent", {}, L""},
        {"short", utf8(L"pressure:bar"), L"pressure:bar"},
        {"beyond ASCII", utf8(L"temperature:°F"), L"temperature:°F"},
        {"one under the buffer", utf8(edgeUnit.substr(0, 127)), edgeUnit.substr(0, 127)},
        {"the buffer's length", utf8(edgeUnit), edgeUnit},
        {"one over the buffer", utf8(edgeUnit + L"e"), edgeUnit + L"e"},
        {"long", utf8(longUnit), longUnit},
        {"a NUL ends it", {'s', 'p', 'e', 'e', 'd', ':', 'k', 'm', '\0', 'h'}, L"speed:km"},
        {"a NUL first", {'\0', 'b', 'a', 'r'}, L""},
    };
    makeModel([&cases](OB5_Item, OB5_Item setup) {
        for (const Case& c : cases) {
            // The row's description doubles as the item's name, so the loop below can find the
            // item again; the descriptions must therefore stay distinct.
            const OB5_Item item = addNamed(setup, TID_OUTPUT, c.what);
            if (!c.stored.empty()) {
                // Written as raw bytes with an explicit size. A call taking a C string would end
                // at the first NUL, and the rows that contain one would not test what they say.
                ASSERT_EQ(OB5_setValue(item, VID_UNITS, c.stored.data(), c.stored.size()), OB5_OK);
            }
        }
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const kelm::RCPtr<SetupItem> item = model().findNamedItem(TID_OUTPUT, kelm::String::fromUtf8(c.what));
        ASSERT_TRUE(item);
        const kelm::units::UnitID& units = model().readUnits(item, VID_UNITS);
        // First equality of content with an identifier parsed from the full text, then identity:
        // the text look-up and a second read must both lead to the same object, whichever buffer
        // the read used.
        EXPECT_EQ(units, kelm::units::UnitID(kelm::String(c.text)));
        EXPECT_EQ(&units, &model().unitFromText(kelm::String(c.text)));
        EXPECT_EQ(&model().readUnits(item, VID_UNITS), &units);
    }
}

// ---- look-ups ----

TEST_F(SetupQueriesTest, LookUpsByName)
{
    makeModel([](OB5_Item root, OB5_Item setup) {
        addNamed(addChild(root, EQUIP_EMS), TID_OUTPUT, "RPM");
        addNamed(setup, TID_OUTPUT, "RPM");
        addNamed(setup, TID_OUTPUT, "Oil");
        addNamed(setup, TID_OUTPUT, "EVENT MGR");
        addNamed(addChild(setup, TID_GAUGE), TID_SCALAR, "Deep");
    });
    // Two channels are called "RPM", one in the EMS item and one in the setup item.
    // findChannelItemByName() prefers the EMS one, while findNamedItem() further down returns the
    // setup item's, so the two look-ups are not interchangeable.
    const kelm::RCPtr<SetupItem> emsRpm = model().rootItem()->childAt(EQUIP_EMS, 0)->childAt(TID_OUTPUT, 0);
    EXPECT_EQ(model().findChannelItemByName("RPM").get(), emsRpm.get());
    // The index counts children of the given type: the setup item's outputs are "RPM" at 0, "Oil"
    // at 1 and "EVENT MGR" at 2.
    EXPECT_EQ(model().findChannelItemByName("Oil").get(), setup().childAt(TID_OUTPUT, 1).get());
    EXPECT_FALSE(model().findChannelItemByName("Water"));
    EXPECT_EQ(model().eventManagerChannel().get(), setup().childAt(TID_OUTPUT, 2).get());

    EXPECT_TRUE(model().channelNameExists(L"Oil"));
    // Names are compared with their case, so "oil" is not "Oil".
    EXPECT_FALSE(model().channelNameExists(L"oil"));
    EXPECT_FALSE(model().channelNameExists(L""));
    // No stored name holds a NUL.
    EXPECT_FALSE(model().channelNameExists(kelm::String(L"Oil\0x", 5)));
    EXPECT_FALSE(model().findChannelItemByName(std::string("Oil\0x", 5)));
    // The first in pre-order from the root: the setup item was made before the EMS item.
    EXPECT_EQ(model().findNamedItem(TID_OUTPUT, L"RPM").get(), setup().childAt(TID_OUTPUT, 0).get());
    // This look-up goes below the setup item's own children and finds the scalar inside a gauge,
    // but the type must match too: asked for as an output, the same name gives null.
    EXPECT_EQ(nameOf(*model().findNamedItem(TID_SCALAR, L"Deep")), "Deep");
    EXPECT_FALSE(model().findNamedItem(TID_OUTPUT, L"Deep"));

    makeModel();
    EXPECT_FALSE(model().eventManagerChannel());
    EXPECT_FALSE(model().findChannelItemByName("RPM"));
}

TEST_F(SetupQueriesTest, MenuChannelIsTheFirstChannelOfTheMenuSensor)
{
    makeModel([](OB5_Item, OB5_Item setup) {
        const OB5_Item menu = addNamed(setup, TID_MENU_SSR, "Menu");
        // This channel carries the same reference id but points at a scalar. It comes first, so a
        // look-up that did not compare the target would return it instead of "Menu Out".
        OB5_createReference(addNamed(setup, TID_OUTPUT, "Plain"), 65, VID_NAME, addNamed(setup, TID_SCALAR, "x1"));
        OB5_createReference(addNamed(setup, TID_OUTPUT, "Menu Out"), 65, VID_NAME, menu);
        OB5_createReference(addNamed(setup, TID_OUTPUT, "Menu Copy"), 65, VID_NAME, menu);
    });
    EXPECT_EQ(nameOf(*model().menuChannelItem()), "Menu Out");

    // A menu sensor that no channel refers to gives null, just like a setup without a menu sensor.
    makeModel([](OB5_Item, OB5_Item setup) { addNamed(setup, TID_MENU_SSR, "Menu"); });
    EXPECT_FALSE(model().menuChannelItem());
    makeModel();
    EXPECT_FALSE(model().menuChannelItem());
}

TEST_F(SetupQueriesTest, PageNamesComeFromTheScreen)
{
    // A screen that finds the setup's pages by number.
    class PageScreen : public SetupScreen
    {
    public:
        explicit PageScreen(::Setup& model) : m_model(model) {}
        void loadPages() override {}
        // Walks the setup item's pages in order and returns the first with the wanted number, or
        // null. Without a setup item the loop condition fails at once and the answer is null as
        // well.
        kelm::RCPtr<SetupItemImpl> page(int number) const override
        {
            const kelm::RCPtr<SetupItemImpl> setup = m_model.setupItem();
            for (std::int32_t i = 0; setup && i < setup->childCount(TID_SCREEN_PAGES); ++i) {
                const kelm::RCPtr<SetupItemImpl> page = setup->implChildAt(TID_SCREEN_PAGES, i);
                std::uint16_t id = 0;
                // The read has to succeed before the number is compared. id starts at 0, so
                // without that check a page that stores no number would pass for page 0.
                if (page->getValue(VID_IDNUM, &id, sizeof id) && id == number)
                    return page;
            }
            return nullptr;
        }

    private:
        ::Setup& m_model;
    };
    // The factories are shared by the whole process. They are copied, changed for the making of
    // one model and put back directly afterwards, before any assertion could end the test, so
    // other tests do not get this screen.
    const SetupCompanionFactories saved = setupCompanionFactories();
    setupCompanionFactories().screen = [](::Setup& model) { return std::make_unique<PageScreen>(model); };
    const std::shared_ptr<SetupModel> withScreen = newSetupModel(1);
    setupCompanionFactories() = saved;

    SetupItemImpl& setupItem = *withScreen->setupItem();
    withScreen->beginUndoMacro(kelm::String(L"pages"));
    for (const std::int32_t number : {40, 41}) {
        const kelm::RCPtr<SetupItemImpl> page = setupItem.appendChild(TID_SCREEN_PAGES);
        // Stored as 16 bits, the width that PageScreen::page() reads back.
        page->insertValueT(VID_IDNUM, static_cast<std::uint16_t>(number));
        if (number == 40)
            page->setString(VID_NAME, L"Race");
    }
    withScreen->endUndoMacro();
    // Page 40 has a name of its own. Page 41 exists without one and gets a text made from its
    // number, and 42 does not exist, which gives an empty text.
    EXPECT_EQ(withScreen->pageName(40), kelm::String(L"Race"));
    EXPECT_EQ(withScreen->pageName(41), kelm::String(L"Screen 41"));
    EXPECT_EQ(withScreen->pageName(42), kelm::String());

    // Without a screen model there are no page names.
    makeModel([](OB5_Item, OB5_Item setup) { OB5_setUtf8(addSetupPage(setup), VID_NAME, "All"); });
    // The store does hold a page 0 named "All", so the empty answer comes from the missing screen
    // and not from a missing page.
    EXPECT_EQ(model().pageName(0), kelm::String());
}

// ---- monitor entries ----

// ---- CAN ports and equipment ----

TEST_F(SetupQueriesTest, PortModesFollowTheConnectionItems)
{
    makeModel([](OB5_Item, OB5_Item setup) {
        addChild(setup, TID_CONNECTION);
        setNumber(addChild(setup, TID_CONNECTION), VID_OBDII_PID, std::uint8_t{1});
    });
    // A port is the connection item at that position. Without the value the mode is 1, with 1
    // stored it is 2, and a position without an item, negative ones included, reads as 0.
    EXPECT_EQ(model().portMode(0), 1);
    EXPECT_EQ(model().portMode(1), 2);
    EXPECT_EQ(model().portMode(2), 0);
    EXPECT_EQ(model().portMode(-1), 0);

    model().beginUndoMacro(kelm::String(L"Switch"));
    model().setPortMode(0, 2);
    model().endUndoMacro();
    EXPECT_EQ(model().portMode(0), 2);
    // Mode 2 is stored as a single byte with the value 1, not as the mode number.
    EXPECT_EQ(setup().childAt(TID_CONNECTION, 0)->getValueOr<std::uint8_t>(VID_OBDII_PID, 0), 1);
    model().beginUndoMacro(kelm::String(L"Switch back"));
    model().setPortMode(0, 1);
    model().endUndoMacro();
    EXPECT_EQ(model().portMode(0), 1);
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State", "Switch", "Switch back"));

    // The current mode, or a port without connection, changes nothing.
    const std::vector<std::uint8_t> before = setuptest::memorySave(model().session().handle());
    // Both calls are made outside a macro on purpose: a request that changes nothing must not need
    // one, nor touch the store.
    model().setPortMode(0, 1);
    model().setPortMode(2, 2);
    EXPECT_EQ(setuptest::memorySave(model().session().handle()), before);

    // Other modes are refused before anything is written; a port without connection item
    // takes no mode at all.
    model().setPortMode(5, 7);
    // Mode 0 is what portMode() answers for a missing connection, but it cannot be set. The flag
    // is raised for the expected message alone; an exception of another type would leave the loop
    // and fail the test.
    for (const int mode : {0, 3, -1}) {
        bool refused = false;
        try {
            model().setPortMode(0, mode);
        } catch (const kelm::InternalException& e) {
            refused = e.message() == kelm::String(L"Invalid port mode");
        }
        EXPECT_TRUE(refused) << mode;
        EXPECT_EQ(setuptest::memorySave(model().session().handle()), before) << mode;
    }
    EXPECT_FALSE(m_history.isInUndoMacro());
    EXPECT_EQ(model().portMode(0), 1);

    // From OBDII back to CAN the value goes.
    model().beginUndoMacro(kelm::String(L"To CAN"));
    model().setPortMode(1, 1);
    model().endUndoMacro();
    // Going back to mode 1 removes the value instead of storing a 0, so the item looks like one
    // that was in mode 1 from the start.
    EXPECT_FALSE(setup().childAt(TID_CONNECTION, 1)->hasValue(VID_OBDII_PID));
}

TEST_F(SetupQueriesTest, ExternalEquipmentIsNumberedAcrossTypesInTheRootsOrder)
{
    makeModel([](OB5_Item root, OB5_Item setup) {
        addChild(addChild(root, 3), TID_SOURCE);
        addChild(addChild(root, 3), TID_SOURCE);
        // Not equipment.
        addChild(addChild(root, 4), TID_SOURCE);
        // Types 3 and 6 count as equipment and type 4 does not. The two items of type 3 take 0 and
        // 1, the item of type 4 is passed over, and this one becomes 2. Its second source lies in
        // a group, one level too deep to be numbered.
        const OB5_Item third = addChild(root, 6);
        addChild(third, TID_SOURCE);
        addChild(addChild(third, TID_GROUP), TID_SOURCE);
        addChild(setup, TID_SOURCE);
    });
    // Each type is listed once, although two items of type 3 exist.
    EXPECT_EQ(model().externalEquipmentTypes(), (std::vector<std::uint16_t>{3, 6}));
    SetupItemImpl& root = *model().rootItem();
    const auto sourceOf = [](const kelm::RCPtr<SetupItem>& equipment) { return equipment->childAt(TID_SOURCE, 0); };
    EXPECT_EQ(model().equipmentIndex(*sourceOf(root.childAt(3, 0))), 0);
    EXPECT_EQ(model().equipmentIndex(*sourceOf(root.childAt(3, 1))), 1);
    EXPECT_EQ(model().equipmentIndex(*sourceOf(root.childAt(6, 0))), 2);
    // Only children of an equipment item are numbered.
    EXPECT_EQ(model().equipmentIndex(*sourceOf(root.childAt(6, 0)->childAt(TID_GROUP, 0))), -1);
    EXPECT_EQ(model().equipmentIndex(*setup().childAt(TID_SOURCE, 0)), -1);
    EXPECT_EQ(model().equipmentIndex(*sourceOf(root.childAt(4, 0))), -1);
    EXPECT_EQ(model().equipmentIndex(root), -1);

    // equipmentItem() is the way back from a number to the item. Numbers outside 0 to 2 give null,
    // matching the -1 that equipmentIndex() gives for what is not numbered.
    EXPECT_EQ(model().equipmentItem(0).get(), root.childAt(3, 0).get());
    EXPECT_EQ(model().equipmentItem(2).get(), root.childAt(6, 0).get());
    EXPECT_FALSE(model().equipmentItem(3));
    EXPECT_FALSE(model().equipmentItem(-1));
}

// ---- display capabilities, tags, errors and options ----

TEST_F(SetupQueriesTest, DisplayCapabilitiesComeFromTheDefinition)
{
    const std::shared_ptr<SetupModel> type9 = newSetupModel(9);
    EXPECT_TRUE(type9->isPredefinedChannelName(L"CalibFactor"));
    EXPECT_FALSE(type9->isPredefinedChannelName(L"calibfactor"));
    // The 13 characters are the eleven of the name, a NUL and an x. The comparison covers the
    // whole text, so the part before the NUL is not enough.
    EXPECT_FALSE(type9->isPredefinedChannelName(kelm::String(L"CalibFactor\0x", 13)));
    EXPECT_TRUE(type9->supportsTypeId(TID_FUNCTION));
    // Display type 7 takes only a short list of sensor types.
    const std::shared_ptr<SetupModel> type7 = newSetupModel(7);
    EXPECT_TRUE(type7->supportsTypeId(TID_SCALAR));
    EXPECT_FALSE(type7->supportsTypeId(TID_FUNCTION));

    EXPECT_TRUE(newSetupModel(12)->hasRegularLedSet());
    // Alarm LEDs are driven by channels, not configured.
    EXPECT_FALSE(newSetupModel(8)->hasRegularLedSet());
    // The fixture's model answers no to both questions, even for the name that display type 9
    // knows.
    makeModel();
    EXPECT_FALSE(model().hasRegularLedSet());
    EXPECT_FALSE(model().isPredefinedChannelName(L"CalibFactor"));
}

TEST_F(SetupQueriesTest, TagWalkReportsEveryTaggedItem)
{
    makeModel([](OB5_Item, OB5_Item setup) {
        OB5_setUtf8(addNamed(setup, TID_OUTPUT, "Oil"), VID_TAGS, "engine");
        addNamed(setup, TID_OUTPUT, "Plain");
        OB5_setUtf8(addNamed(addChild(setup, TID_GAUGE), TID_GROUP, "Deep"), VID_TAGS, "x");
    });
    std::vector<std::string> tagged;
    // The walk passes over "Plain", which has no tags, and still goes into the untagged gauge to
    // reach "Deep". The items arrive in tree order.
    model().tagItemWalk().run([&](const kelm::RCPtr<SetupItem>& item) { tagged.push_back(nameOf(*item)); });
    EXPECT_THAT(tagged, ElementsAre("Oil", "Deep"));
}

TEST(SetupModelShowError, LogsThenTellsTheUser)
{
    const auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    std::vector<std::string> shown;
    // The setter hands back the function it replaces, which is needed for the restore. This lambda
    // refers to the local list of shown texts and must not stay installed after the test.
    const SetupErrorMessage previous =
        setSetupErrorMessage([&](const kelm::String& text) { shown.push_back(text.toUtf8()); });
    SetupModel::showError(L"Name in use");
    // Put back before the ASSERT below, which could end the test early.
    setSetupErrorMessage(previous);
    EXPECT_THAT(shown, ElementsAre("Name in use"));
    ASSERT_FALSE(log->lines.empty());
    EXPECT_NE(log->lines.back().find("<Error> :Name in use"), std::string::npos) << log->lines.back();

    // Without a message function the log line is all.
    setSetupErrorMessage({});
    SetupModel::showError(L"Again");
    setSetupErrorMessage(previous);
    EXPECT_NE(log->lines.back().find("Again"), std::string::npos);
}

TEST(CanIdFormatFlags, DecimalUnlessTheUserAsksForHexadecimal)
{
    // The settings pointer is global. It is kept here and restored on the last line, because the
    // settings object used in between lives on this test's stack.
    kelm::ISettings* const previous = kelm::applicationSettings();
    // With no settings at all, and later with settings that lack the key, the answer is the
    // decimal flag 2. A stored true turns it to 0 and a stored false brings 2 back.
    kelm::setApplicationSettings(nullptr);
    EXPECT_EQ(canIdFormatFlags(), 2u);
    MemorySettings settings;
    kelm::setApplicationSettings(&settings);
    EXPECT_EQ(canIdFormatFlags(), 2u);
    settings.setValue(L"app/hex_can_ids", kelm::Variant(true));
    EXPECT_EQ(canIdFormatFlags(), 0u);
    settings.setValue(L"app/hex_can_ids", kelm::Variant(false));
    EXPECT_EQ(canIdFormatFlags(), 2u);
    kelm::setApplicationSettings(previous);
}

// ---- unique names: the family walk and the number reading ----

TEST_F(SetupQueriesTest, UniqueNamesWalkTheWholeSetupForItemsOfTheType)
{
    makeModel([](OB5_Item root, OB5_Item setup) {
        // Nested inside items of other types, at any depth; under the root too.
        addNamed(addChild(addChild(setup, TID_OUTPUT), TID_GROUP), TID_GAUGE, "Pump1");
        addNamed(root, TID_GAUGE, "Pump2");
        // Other types count only for type id 0.
        addNamed(setup, TID_SCALAR, "Pump3");
        // Items without a name are passed over, their children are not.
        addNamed(addChild(setup, TID_GAUGE), TID_GAUGE, "Pump4");
    });
    // Gauges hold 1, 2 and 4; the 3 belongs to a scalar and is free for a gauge. With type id 0 it
    // counts, 1 to 4 are taken and 5 is next.
    EXPECT_EQ(model().makeUniqueName(TID_GAUGE, {"Pump", "", {}}), L"Pump3");
    EXPECT_EQ(model().makeUniqueName(0, {"Pump", "", {}}), L"Pump5");
    // The walk reads the tree as it is now.
    {
        // The scope ends with the block, so the removal is finished before the next name is asked
        // for. The number 1 it frees is then given out again, which a remembered list of names
        // would miss.
        const kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(model(), L"Remove");
        model().findNamedItem(TID_GAUGE, L"Pump1")->removeFromParent();
    }
    EXPECT_EQ(model().makeUniqueName(TID_GAUGE, {"Pump", "", {}}), L"Pump1");
}

TEST_F(SetupQueriesTest, UniqueNamesOfABaseCountOnWithFullStops)
{
    struct Case
    {
        std::vector<const char*> names;
        const char* expected;
    };
    // "Oil.2" alone gives "Oil.1": a numbered member already marks the family as used, so the
    // plain name is not offered. "Oil temp" and "Oil2" lack the full stop after "Oil", belong to
    // no such family and leave "Oil" free.
    const Case cases[] = {
        {{}, "Oil"},
        {{"Oil"}, "Oil.1"},
        {{"Oil", "Oil.1"}, "Oil.2"},
        {{"Oil.2"}, "Oil.1"},
        {{"Oil", "Oil.1", "Oil.3"}, "Oil.2"},
        {{"Oil temp", "Oil2"}, "Oil"},
    };
    for (const Case& c : cases) {
        makeModel([&](OB5_Item, OB5_Item setup) {
            for (const char* name : c.names)
                addNamed(setup, TID_OUTPUT, name);
        });
        EXPECT_EQ(model().uniqueName(TID_OUTPUT, L"Oil").toUtf8(), c.expected) << c.names.size();
        // Other types do not take the name.
        EXPECT_EQ(model().uniqueName(TID_SCALAR, L"Oil"), L"Oil");
    }
}

// ---- version and name texts ----

TEST(FormatSetupVersion, MajorSeparatorAndThreeDigitMinor)
{
    struct Case
    {
        std::int32_t major;
        char separator;
        std::int32_t minor;
        const char* expected;
    };
    // Three digits are a minimum: 7 becomes "007" and 1023 stays whole. Byte 0x80 is the euro sign
    // in code page 1252 and takes three bytes in UTF-8. Some literals are split in two because a
    // hexadecimal escape would otherwise swallow the digits that follow it.
    const Case cases[] = {
        {5, 'R', 7, "5R007"},   {10, 'R', 0, "10R000"}, {3, 'R', 1023, "3R1023"},
        {0, 'B', 12, "0B012"},  {-2, 'R', 5, "-2R005"}, {-1, 'A', 1234, "-1A1234"},
        // A NUL letter would cut the text for every C reader: it is left out.
        {7, '\0', 7, "7007"},
        // A letter byte above 0x7F is a code page 1252 letter, given in UTF-8 like every text.
        {5, '\xC4', 7, "5\xC3\x84" "007"}, {5, '\x80', 7, "5\xE2\x82\xAC" "007"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatSetupVersion(c.major, c.separator, c.minor), c.expected) << c.expected;
}

// ---- look-ups ----

TEST_F(SetupQueriesTest, NamedLookUpsAnswerNullForWhatIsMissing)
{
    makeModel([](OB5_Item root, OB5_Item setup) {
        addNamed(setup, TID_OUTPUT, "Oil");
        addNamed(setup, TID_OUTPUT, "Setup only");
        addNamed(setup, TID_GAUGE, "Gauge");
        const OB5_Item ems = addChild(root, EQUIP_EMS);
        addNamed(ems, TID_OUTPUT, "Oil");
        addNamed(addChild(root, EQUIP_EMS), TID_OUTPUT, "Second EMS");
        addNamed(addChild(setup, TID_GROUP), TID_OUTPUT, "Deep");
    });
    const kelm::RCPtr<SetupItem> emsOil = model().findChannelItemByName("Oil");
    ASSERT_TRUE(emsOil);
    // Both the EMS item and the setup item have an "Oil"; the parent's type shows which one was
    // returned.
    EXPECT_EQ(emsOil->parentItem()->typeId(), EQUIP_EMS);
    ASSERT_TRUE(model().findChannelItemByName("Setup only"));
    EXPECT_EQ(model().findChannelItemByName("Setup only")->parentItem().get(), &setup());
    // Only the first EMS item and the setup item's own channels are searched.
    EXPECT_FALSE(model().findChannelItemByName("Second EMS"));
    EXPECT_FALSE(model().findChannelItemByName("Deep"));
    EXPECT_FALSE(model().findChannelItemByName("Gauge"));
    EXPECT_FALSE(model().findChannelItemByName(""));
    EXPECT_FALSE(model().findChannelItemByName(std::string("Oil\0x", 5)));

    // This question is wider than the look-up by name: it accepts channels in the second EMS item
    // and inside a group, which findChannelItemByName() did not find. A gauge's name still does
    // not count as a channel name.
    EXPECT_TRUE(model().channelNameExists(L"Deep"));
    EXPECT_TRUE(model().channelNameExists(L"Second EMS"));
    EXPECT_FALSE(model().channelNameExists(L"Gauge"));
    EXPECT_FALSE(model().channelNameExists(L""));

    // The first in pre-order: the setup item's channel before the EMS one.
    const kelm::RCPtr<SetupItem> first = model().findNamedItem(TID_OUTPUT, L"Oil");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->parentItem().get(), &setup());
    EXPECT_FALSE(model().findNamedItem(TID_GAUGE, L"Oil"));
    EXPECT_FALSE(model().findNamedItem(TID_OUTPUT, L"Missing"));
    EXPECT_FALSE(model().eventManagerChannel());
    EXPECT_FALSE(model().menuChannelItem());
}

TEST_F(SetupQueriesTest, EventManagerAndMenuChannelsAreTheSetupItemsOwn)
{
    makeModel([](OB5_Item root, OB5_Item setup) {
        // A channel of the same name in the EMS item, which must not be taken for the event
        // manager's. It is placed under the root, so the parent check below can tell the two
        // apart.
        addNamed(addChild(root, EQUIP_EMS), TID_OUTPUT, "EVENT MGR");
        addNamed(setup, TID_OUTPUT, "EVENT MGR");
        addNamed(setup, TID_MENU_SSR, "Menu");
        addNamed(setup, TID_OUTPUT, "Other");
        addNamed(setup, TID_OUTPUT, "Menu A");
        addNamed(setup, TID_OUTPUT, "Menu B");
    });
    const kelm::RCPtr<SetupItem> events = model().eventManagerChannel();
    ASSERT_TRUE(events);
    EXPECT_EQ(events->parentItem().get(), &setup());
    // The names of "Menu A" and "Menu B" do not link them to the sensor; without a reference there
    // is no menu channel.
    EXPECT_FALSE(model().menuChannelItem());
    {
        const kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(model(), L"Link");
        const kelm::RCPtr<SetupItem> menu = setup().childAt(TID_MENU_SSR, 0);
        // "Menu B" is linked first, yet "Menu A" is the answer below: the order of the channels in
        // the setup item decides, not the order in which the references were made.
        ASSERT_TRUE(model().findNamedItem(TID_OUTPUT, L"Menu B")->setReference(65, VID_NAME, *menu));
        ASSERT_TRUE(model().findNamedItem(TID_OUTPUT, L"Menu A")->setReference(65, VID_NAME, *menu));
    }
    EXPECT_EQ(model().menuChannelItem(), model().findNamedItem(TID_OUTPUT, L"Menu A"));
}

// ---- units ----

// ---- monitor entries ----

TEST_F(SetupQueriesTest, MonitorEntriesAreMadeOnPageZeroOnly)
{
    makeModel([](OB5_Item, OB5_Item setup) {
        addSetupPage(setup);
        addNamed(setup, TID_OUTPUT, "Oil");
        addNamed(setup, TID_OUTPUT, "Water");
    });
    const kelm::RCPtr<SetupItem> oil = model().findNamedItem(TID_OUTPUT, L"Oil");
    model().addMonitorChannel(oil);
    ASSERT_EQ(setupPage()->childCount(TID_GAUGE), 1);
    const kelm::RCPtr<SetupItem> entry = setupPage()->childAt(TID_GAUGE, 0);
    // The entry is a gauge item on page 0, marked by the value 10, with the channel's name and a
    // reference to the channel under id 66.
    EXPECT_EQ(number16(*entry, VID_GAUGE), 10);
    EXPECT_EQ(nameOf(*entry), "Oil");
    EXPECT_EQ(entry->getReference(66), oil);
    // The new item, its values and its reference form one undo step.
    EXPECT_THAT(historyRows(m_history), ElementsAre("Original State", "Add monitor channel"));

    // Once shown, a channel is not added again.
    const std::vector<std::uint8_t> shown = setuptest::memorySave(model().session().handle());
    // Adding the same channel again must leave the store byte for byte as it was and open no
    // macro.
    model().addMonitorChannel(oil);
    EXPECT_EQ(setuptest::memorySave(model().session().handle()), shown);
    EXPECT_FALSE(m_history.isInUndoMacro());
    model().addMonitorChannel(model().findNamedItem(TID_OUTPUT, L"Water"));
    EXPECT_EQ(setupPage()->childCount(TID_GAUGE), 2);
    // A single undo takes the whole "Water" entry away and brings back exactly the state saved
    // while "Oil" alone was shown.
    m_history.undo();
    EXPECT_EQ(setuptest::memorySave(model().session().handle()), shown);

    // Without page 0 nothing is added.
    makeModel([](OB5_Item, OB5_Item setup) { addNamed(setup, TID_OUTPUT, "Oil"); });
    const std::vector<std::uint8_t> bare = setuptest::memorySave(model().session().handle());
    model().addMonitorChannel(model().findNamedItem(TID_OUTPUT, L"Oil"));
    EXPECT_EQ(setuptest::memorySave(model().session().handle()), bare);
}

// ---- ports ----

// ---- equipment ----

TEST_F(SetupQueriesTest, EquipmentIndexNeedsAnEquipmentParentUnderTheRoot)
{
    makeModel([](OB5_Item root, OB5_Item setup) {
        addNamed(addChild(root, 3), TID_SOURCE, "a");
        addNamed(addChild(root, 3), TID_SOURCE, "b");
        const OB5_Item source = addNamed(addChild(root, 12), TID_SOURCE, "c");
        addNamed(source, TID_GROUP, "below c");
        // The parent has an equipment type but lies in the setup item and not under the root, so
        // its source gets no number.
        addNamed(addChild(setup, 3), TID_SOURCE, "nested");
        addNamed(setup, TID_SOURCE, "own");
    });
    // Finds the item by type and name and dereferences the result at once, so the name must exist
    // in the store, and it must be unique within its type for the right item to be asked about.
    const auto index = [&](std::uint16_t type, const wchar_t* name) {
        return model().equipmentIndex(*model().findNamedItem(type, name));
    };
    EXPECT_EQ(index(TID_SOURCE, L"a"), 0);
    EXPECT_EQ(index(TID_SOURCE, L"b"), 1);
    EXPECT_EQ(index(TID_SOURCE, L"c"), 2);
    EXPECT_EQ(index(TID_GROUP, L"below c"), -1);
    EXPECT_EQ(index(TID_SOURCE, L"nested"), -1);
    EXPECT_EQ(index(TID_SOURCE, L"own"), -1);
    EXPECT_EQ(model().equipmentIndex(*model().rootItem()), -1);
    EXPECT_EQ(model().equipmentIndex(setup()), -1);
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(model().equipmentItem(i)) << i;
        EXPECT_EQ(model().equipmentItem(i)->parentItem(), model().rootItem());
    }
    EXPECT_EQ(model().equipmentItem(2)->typeId(), 12);
    EXPECT_FALSE(model().equipmentItem(3));
    EXPECT_FALSE(model().equipmentItem(-1));

    // A removed source keeps its old parent, but no equipment holds it any more.
    const kelm::RCPtr<SetupItem> removed = model().findNamedItem(TID_SOURCE, L"a");
    {
        const kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(model(), L"Remove");
        // The pointer held by the test keeps the removed item alive, so it can still be passed to
        // equipmentIndex().
        removed->removeFromParent();
    }
    EXPECT_EQ(model().equipmentIndex(*removed), -1);
    // Just the source was removed. Its equipment item is still under the root and keeps number 0,
    // so "b" stays at 1.
    EXPECT_EQ(index(TID_SOURCE, L"b"), 1);
}
