// Pin models: the rows each model builds from the definition, value texts and their reading
// back, cell texts and conflict colours, and rows that recompute after data changes.
#include "calibration/kelmcom_pinmodel.h"

#include "calibration/kelmcom_calibration.h"
#include "model/kelmcom_option.h"
#include "model/kelmcom_parameter.h"

#include "calibration/test_calibrationdocument.h"
#include "edx/test_edxdocument.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using kelmcom::A2DPinModel;
using kelmcom::Calibration;
using kelmcom::DataRef;
using kelmcom::ExtensionFileSource;
using kelmcom::OutPinModel;
using kelmcom::PinModel;
using kelmcom::PinModelEntry;
using kelmcom::PwmPinModel;
using kelmcom::SwitchModel;
using kelm::ModelColour;
using kelm::ModelIndex;
using kelm::NumberValue;
namespace Role = kelm::ValueRole;

namespace {

// Test document with one region and helpers for building options and an active calibration. A
// test's own calibration pointer is declared after the document, so it is released first; the
// destructor then clears the document's active calibration while the base class is still whole.
struct PinDocument : kelmcom::testing::CalibrationDocument
{
    // One region covers 0x1000 to 0x1FFF, so the addresses the tests use, such as 0x1100 and
    // 0x1200, lie inside it.
    PinDocument() { addRegion({.start = 0x1000, .size = 0x1000}); }

    // The document's option list takes ownership, so the returned reference stays usable as long
    // as the list holds the option. The flag is or-ed in, which keeps whatever flags a new option
    // starts with.
    kelmcom::Option& addOption(const kelm::String& name, DataRef ref)
    {
        auto option = std::make_unique<kelmcom::Option>();
        option->setName(name);
        option->setRef(ref);
        option->setFlags(option->flags() | kelmcom::EcuObject::FlagInCalibration);
        return *static_cast<kelmcom::Option*>(document->options.append(std::move(option)));
    }

    // Tests add their parameters and options first and call this afterwards, so the calibration
    // meets a complete definition. The caller keeps the returned pointer for as long as it uses
    // the calibration or its models.
    kelm::RefCountedGuardedPtr<Calibration> active()
    {
        auto calibration = calibrate();
        document->setActiveCalibration(calibration.get());
        return calibration;
    }
    ~PinDocument() { document->setActiveCalibration(nullptr); }
};

// Reads each row through entryAt, in row order, and converts to standard strings so that a whole
// model can be compared with one expected list.
std::vector<std::wstring> texts(const PinModel& model)
{
    std::vector<std::wstring> all;
    for (int row = 0; row < model.entryCount(); ++row)
        all.push_back(model.entryAt(row)->text.toStdWString());
    return all;
}

// Channels are looked up by numbered name, starting at 00, and the search ends at the first gap:
// 04 is missing, so 05 gives no row although it is defined.
TEST(PinModels, AnalogRowsStopAtTheFirstMissingChannel)
{
    PinDocument d;
    // The lower-case "analog 02" is still found, and its row reads "A2: Analog 02", so the text
    // does not copy the parameter's own spelling. All five share one address, so only the names
    // can tell them apart.
    for (const wchar_t* name : {L"Analog 00", L"Analog 01", L"analog 02", L"Analog 03", L"Analog 05"})
        d.addParameter(name, DataRef{0x1000, 1, 0});
    // An input_name replaces the channel name after the "A1: " prefix; the prefix itself stays.
    d.document->parameterAt(1)->setProperty(L"input_name", L"Coolant");
    auto calibration = d.active();
    A2DPinModel& model = *calibration->a2dPinModel();
    EXPECT_EQ(texts(model), (std::vector<std::wstring>{L"A0: Analog 00", L"A1: Coolant", L"A2: Analog 02",
                                                       L"A3: Analog 03"}));
    // The value range is fixed at 0 to 127 and does not shrink to the four rows found.
    EXPECT_EQ(model.lowestValue(), 0);
    EXPECT_EQ(model.highestValue(), 127);
    EXPECT_EQ(model.columnTitle(0, ModelIndex()), kelm::String(L"Analog Channel"));
    // Analog values are never inverted.
    EXPECT_EQ(model.textForValue(-2), kelm::String(L"-2"));
    EXPECT_EQ(model.textForValue(-5), kelm::String(L"-5"));
    EXPECT_EQ(model.textForValue(1), kelm::String(L"A1: Coolant"));
    // The model is made once.
    EXPECT_EQ(calibration->a2dPinModel(), &model);
}

// The fixed output rows need no parameters, so the document stays empty. The texts must survive a
// round trip: what textForValue writes, valueForText has to read back to the same value.
TEST(PinModels, OutputTextsAndTheirReadingBack)
{
    PinDocument d;
    auto calibration = d.active();
    OutPinModel& model = *calibration->outPinModel();
    // The 127 rows are Unassigned for 0 and O1 to O126. The highest value, 127, therefore has no
    // row, and "O127" is not found below.
    EXPECT_EQ(model.rowCount(ModelIndex()), 127);
    EXPECT_EQ(model.lowestValue(), -128);
    EXPECT_EQ(model.highestValue(), 127);
    EXPECT_EQ(model.textForValue(-3), kelm::String(L"!O3 (Inverted)"));
    EXPECT_EQ(model.textForValue(0), kelm::String(L"Unassigned"));
    // A value without a row falls back to its plain number, so data outside the range still shows
    // something exact.
    EXPECT_EQ(model.textForValue(200), kelm::String(L"200"));
    EXPECT_TRUE(model.isInverted(-3));
    EXPECT_FALSE(model.isInverted(3));

    struct Case
    {
        const wchar_t* text;
        // A text that is not found also gives 0, which is the value of Unassigned as well, so only
        // the found flag tells the two apart.
        std::int32_t value;
        bool found;
    };
    for (const Case c : {
             // Reading ignores case. The ending " (Inverted)" is 11 characters long with its
             // space, and only that length counts: " whatever!!" has 11 too and reads as -3.
             Case{L"!o3 (inverted)", -3, true},
             Case{L"o126", 126, true},
             Case{L"!O3 whatever!!", -3, true},     // any 11 characters after the row text
             Case{L"!O3", 0, false},                 // fewer than 11 characters after "!"
             Case{L"!", 0, false},
             Case{L"O127", 0, false},
             Case{L"", 0, false},
         }) {
        SCOPED_TRACE(std::wstring(c.text));
        // Starts as the opposite of the expected answer, so a call that leaves the flag untouched
        // fails the test.
        bool found = !c.found;
        EXPECT_EQ(model.valueForText(c.text, &found), c.value);
        EXPECT_EQ(found, c.found);
    }
}

// PWM4 is missing, so the rows end at PWM3 and PWM5 is left out, as with the analog channels. "PWM
// 2" is accepted too, but its row text is written without the space.
TEST(PinModels, PwmRowsFollowTheOptionsWithAndWithoutSpace)
{
    PinDocument d;
    d.addOption(L"PWM1", DataRef{0x1000, 1, 0});
    d.addOption(L"PWM 2", DataRef{0x1001, 1, 0});
    d.addOption(L"PWM3", DataRef{0x1002, 1, 0});
    d.addOption(L"PWM5", DataRef{0x1003, 1, 0});
    auto calibration = d.active();
    PwmPinModel& model = *calibration->pwmPinModel();
    EXPECT_EQ(texts(model), (std::vector<std::wstring>{L"Unassigned", L"Out PWM1", L"Out PWM2", L"Out PWM3"}));
    // Here the limits follow the rows: with channels 1 to 3 present, values run from -3 to 3, the
    // negative ones being the inverted outputs.
    EXPECT_EQ(model.highestValue(), 3);
    EXPECT_EQ(model.lowestValue(), -3);
    // Only the option without the space routes the channel.
    EXPECT_EQ(model.entryAt(1)->routingObject, d.document->optionAt(0));
    EXPECT_EQ(model.entryAt(2)->routingObject, nullptr);
    EXPECT_EQ(model.textForValue(-2), kelm::String(L"!Out PWM2 (Inverted)"));
}

// Each bit of a switch group becomes a numbered switch, and other parameters at the same address
// supply its name. A single-bit object goes before a whole-byte one: bit 3 is called Clutch, while
// bit 0, which has no object of its own, falls back to "Switch inputs, Bit 0".
TEST(PinModels, SwitchRowsNumberTheGroupBits)
{
    PinDocument d;
    // Two bytes make 16 switches, and the one-byte second group adds eight more, 17 to 24.
    d.addParameter(L"Switches#1", DataRef{0x1100, 2, 0});
    d.addParameter(L"Switches#2", DataRef{0x1200, 1, 0});
    // Bit 3 of the first group: a whole-byte "Switch" object and a single-bit object.
    d.addParameter(L"Switch inputs", DataRef{0x1100, 1, 0});
    d.addParameter(L"Clutch", DataRef{0x1100, 1, 0}).setBitMask(0x08);
    // A single-bit object of another bit offers nothing for bit 3.
    d.addParameter(L"Brake", DataRef{0x1100, 1, 0}).setBitMask(0x10);
    auto calibration = d.active();
    SwitchModel& model = *calibration->switchModel();

    // -128 has a fixed text of its own. It is negative but must not count as an inverted switch,
    // since there is no switch 128 behind it here.
    EXPECT_EQ(model.textForValue(-128), kelm::String(L"Always ON"));
    EXPECT_FALSE(model.isInverted(-128));
    EXPECT_EQ(model.textForValue(0), kelm::String(L"Always OFF"));
    EXPECT_EQ(model.entryAt(1)->stateText, kelm::String(L"ON"));
    EXPECT_EQ(model.textForValue(-200), kelm::String(L"-200"));

    // Two bytes give switches 1 to 16; the second group continues at 17.
    const PinModelEntry* fourth = model.entryAt(2 + 3);
    // Two fixed rows come before the switches, so switch n sits at row 2 + (n - 1). Row 5 is
    // switch 4, which is bit 3 of the group and so has the mask 1 << 3 = 0x08.
    EXPECT_EQ(fourth->value, 4);
    EXPECT_EQ(fourth->text, kelm::String(L"S4: Clutch"));
    EXPECT_EQ(fourth->nameMask, 0x08u);
    EXPECT_EQ(fourth->sourceBit, 0x08u);
    EXPECT_EQ(fourth->sourceObject, d.document->parameterAt(0));
    EXPECT_EQ(model.entryAt(2 + 4)->text, kelm::String(L"S5: Brake"));
    EXPECT_EQ(model.entryAt(2 + 0)->text, kelm::String(L"S1: Switch inputs, Bit 0"));
    // The source bit counts across the whole group and not within a byte: switch 16 is bit 15 of
    // the two-byte parameter.
    const PinModelEntry* sixteenth = model.entryAt(2 + 15);
    EXPECT_EQ(sixteenth->sourceBit, std::uint64_t{1} << 15);
    EXPECT_EQ(sixteenth->sourceObject, d.document->parameterAt(0));
    // The switch number runs on from the first group, but the bit starts again at 0 in the second
    // group's parameter.
    const PinModelEntry* seventeenth = model.entryAt(2 + 16);
    EXPECT_EQ(seventeenth->value, 17);
    EXPECT_EQ(seventeenth->sourceObject, d.document->parameterAt(1));
    EXPECT_EQ(seventeenth->sourceBit, 1u);
    // Switches past the groups keep their plain texts.
    EXPECT_EQ(model.entryAt(2 + 30)->text, kelm::String(L"S31"));
    EXPECT_EQ(model.textForValue(-4), kelm::String(L"!S4: Clutch (Inverted)"));
}

// Nine bytes give 72 switches, more than a 64-bit mask can hold. Switch 65 is bit 64, so it has
// the source bit 0 and keeps its plain text. Were the bit to wrap round to bit 0, S65 would
// wrongly take the name "Any bit" from switch 1.
TEST(PinModels, AWideGroupsHighBitsTakeNoSingleBitNames)
{
    PinDocument d;
    d.addParameter(L"Switches group 1", DataRef{0x1100, 9, 0});
    d.addParameter(L"Any bit", DataRef{0x1100, 9, 0}).setBitMask(1);
    auto calibration = d.active();
    SwitchModel& model = *calibration->switchModel();
    EXPECT_EQ(model.entryAt(2 + 0)->text, kelm::String(L"S1: Any bit"));
    const PinModelEntry* high = model.entryAt(2 + 64);
    EXPECT_EQ(high->value, 65);
    EXPECT_EQ(high->sourceBit, 0u);
    EXPECT_EQ(high->text, kelm::String(L"S65"));
}

// The row texts come from the definition alone, while routing, pins and colours need the
// extension. Without one, those cells are empty and the row is never marked as computed, even
// after it has been read.
TEST(PinModels, WithoutAnExtensionTheGridShowsOnlyTheTexts)
{
    kelmcom::testing::EdxDocument d;
    d.addParameter(L"Analog 00", DataRef{0x1000, 1, 0});
    // Cleared before the model is built, so the model meets no extension from its first row on.
    d.calibration->edx = nullptr;
    A2DPinModel model(d.calibration.get());
    ASSERT_EQ(model.rowCount(ModelIndex()), 1);
    EXPECT_EQ(model.columnCount(ModelIndex()), 4);
    EXPECT_EQ(model.displayText(ModelIndex(0, 0), Role::DisplayText), kelm::String(L"A0: Analog 00"));
    EXPECT_EQ(model.displayText(ModelIndex(0, 1), Role::DisplayText), kelm::String());
    EXPECT_EQ(model.displayText(ModelIndex(0, 3), Role::DisplayText), kelm::String());
    // Row 1 is one past the end and gives an empty text.
    EXPECT_EQ(model.displayText(ModelIndex(1, 0), Role::DisplayText), kelm::String());
    EXPECT_FALSE(model.entryAt(0)->description.computed);
    EXPECT_FALSE(model.attribute(ModelIndex(0, 0), Role::BackgroundColour).has_value());
    std::vector<std::wstring> titles;
    // Goes one past the last of the four columns on purpose: the title there must be empty.
    for (int column = 0; column <= 4; ++column)
        titles.push_back(model.columnTitle(column, ModelIndex()).toStdWString());
    EXPECT_EQ(titles, (std::vector<std::wstring>{L"Analog Channel", L"Routing", L"PU / PD", L"Connector Pin", L""}));
}

// The extension's a2d number links a connector pin to the analog row of that value, whatever the
// order in the source: pin 8 is listed second but belongs to row 0.
TEST(PinModels, ConnectorPinsAndUsesComeFromTheExtension)
{
    PinDocument d;
    for (const wchar_t* name : {L"Analog 00", L"Analog 01"})
        d.addParameter(name, DataRef{0x1000, 1, 0});
    auto calibration = d.active();
    calibration->setExtensionFiles({std::make_shared<ExtensionFileSource>(
        R"({connectors: {id: "C", sections: {id: "S", pins: [
              {id: "7", a2d: 1, used_if: [{func: "Knock", expr: "1"}, {func: "Boost", expr: "1"}]},
              {id: "8", a2d: 0}]}}})",
        L"pins.edx", "")});
    // Setting the sources is followed by a rebuild here and in the other extension tests, before
    // any result is read.
    calibration->rebuildExtension();
    A2DPinModel& model = *calibration->a2dPinModel();
    // rfind with position 0 tests for a prefix, so the label that may follow the pin number is
    // left open.
    EXPECT_EQ(model.displayText(ModelIndex(0, 3), Role::DisplayText).toStdWString().rfind(L"Pin 8", 0), 0u);
    // Both expressions are the constant 1, so both uses hold; they are joined in the order they
    // are written.
    EXPECT_EQ(model.displayText(ModelIndex(1, 1), Role::DisplayText), kelm::String(L"Knock, Boost"));
    // Two uses of an input collide: yellow, which is bright, so the text is black.
    EXPECT_EQ(model.attribute(ModelIndex(1, 2), Role::BackgroundColour), (ModelColour{255, 255, 0, 255}));
    EXPECT_EQ(model.attribute(ModelIndex(1, 2), Role::TextColour), (ModelColour{0, 0, 0, 255}));
    // A row without a collision returns no colour at all, which leaves the choice to the view.
    EXPECT_FALSE(model.attribute(ModelIndex(0, 2), Role::TextColour).has_value());
}

// Rows whose details are set by hand and counted.
class FixedModel : public PinModel
{
public:
    // The members' initialisers have run by the time the constructor body starts, and the virtual
    // call reaches this class's own rebuild.
    explicit FixedModel(kelmcom::ICalibration* calibration) : PinModel(calibration) { rebuild(); }
    void rebuild() override
    {
        // Old rows go first, so a second rebuild does not double them. Values equal row numbers,
        // which lets computeEntry use them as indexes. The index is rebuilt last, once the rows
        // are complete.
        entries().clear();
        for (int v = 0; v < 3; ++v)
            entries().emplace_back(v, kelm::String::number(v));
        rebuildIndex(false);
    }
    // One word per row, with red in the lowest byte, then green, blue and alpha: 0xFF00FFFF is red
    // 255, green 255, blue 0, which is yellow.
    std::vector<std::uint32_t> colours{0xFF00FFFFU, 0xFF0000FFU, 0xFF7F7F7FU};
    std::vector<kelm::String> errors{L"", L"bad rule", L""};
    // Mutable because computeEntry is const but has to count its calls.
    mutable int computed = 0;

protected:
    // Stands in for the real lookup with fixed details that need no extension. Setting computed is
    // part of the job: it marks the row's details as filled in.
    void computeEntry(PinModelEntry& entry) const override
    {
        ++computed;
        entry.description.computed = true;
        entry.description.conflict = true;
        entry.description.colour = colours[static_cast<std::size_t>(entry.value)];
        entry.description.usesText = L"a, b";
        entry.description.errorText = errors[static_cast<std::size_t>(entry.value)];
        entry.connectorPin = L"X";
        entry.shortLabel = L"s";
        entry.longLabel = L"long";
    }
};

// All three rows carry the same uses and labels and differ only in colour and error, so a
// difference between cells comes from those two or from the column and role asked for.
TEST(PinModels, ConflictColoursAndTexts)
{
    PinDocument d;
    auto calibration = d.calibrate();
    FixedModel model(calibration.get());
    struct Case
    {
        int row;
        ModelColour background;
        ModelColour text;
    };
    // Yellow is bright and gets black text; red and grey (luminance 127) get white.
    for (const Case c : {Case{0, {255, 255, 0, 255}, {0, 0, 0, 255}}, Case{1, {255, 0, 0, 255}, {255, 255, 255, 255}},
                         Case{2, {127, 127, 127, 255}, {255, 255, 255, 255}}}) {
        SCOPED_TRACE(c.row);
        // The background is read in column 0 and the text colour in column 3: a conflict colours
        // the whole row, not one cell.
        EXPECT_EQ(model.attribute(ModelIndex(c.row, 0), Role::BackgroundColour), c.background);
        EXPECT_EQ(model.attribute(ModelIndex(c.row, 3), Role::TextColour), c.text);
        EXPECT_FALSE(model.attribute(ModelIndex(c.row, 0), Role::DisplayText).has_value());
    }
    // The pin column shows the short label in the cell and the long one as its second text.
    EXPECT_EQ(model.displayText(ModelIndex(0, 3), Role::DisplayText), kelm::String(L"Pin X [s]"));
    EXPECT_EQ(model.displayText(ModelIndex(0, 3), Role::EditText), kelm::String(L"Pin X [long]"));
    // The second text of the other columns is the error, else the uses.
    EXPECT_EQ(model.displayText(ModelIndex(0, 0), Role::EditText), kelm::String(L"a, b"));
    EXPECT_EQ(model.displayText(ModelIndex(1, 2), Role::EditText), kelm::String(L"bad rule"));
    EXPECT_EQ(model.displayText(ModelIndex(1, 1), Role::DisplayText), kelm::String(L"a, b"));
    EXPECT_EQ(model.displayText(ModelIndex(1, 0), Role::DisplayText), kelm::String(L"1"));
}

// Marking and computing are separate steps. A data change only marks rows, and the cost of
// recomputing is paid row by row when one is read, which the counter makes visible.
TEST(PinModels, RegionChangesMarkTheRowsWhichRecomputeWhenRead)
{
    PinDocument d;
    auto calibration = d.calibrate();
    FixedModel model(calibration.get());
    for (int row = 0; row < 3; ++row)
        model.entryAt(row);
    EXPECT_EQ(model.computed, 3);
    EXPECT_FALSE(model.isInvalidated());

    // Both writes sit inside one update, and the marking is checked after endUpdate. The counter
    // is still 3 then, so the change itself recomputed nothing.
    calibration->beginUpdate();
    const std::uint8_t bytes[] = {1, 2};
    calibration->writeBytes(DataRef{0x1000, 1, 0}, bytes, kelmcom::KeepState);
    calibration->writeBytes(DataRef{0x1001, 1, 0}, bytes + 1, kelmcom::KeepState);
    calibration->endUpdate();
    EXPECT_TRUE(model.isInvalidated());
    EXPECT_EQ(model.computed, 3);
    // The labels stay; the pin goes until the row is read again.
    EXPECT_EQ(model.displayText(ModelIndex(2, 3), Role::DisplayText), kelm::String(L"Pin X [s]"));
    EXPECT_EQ(model.computed, 4);
    EXPECT_FALSE(model.isInvalidated());

    // A rebuilt extension rebuilds the rows.
    model.colours[0] = 0xFF000000U;
    calibration->rebuildExtension();
    EXPECT_EQ(model.attribute(ModelIndex(0, 0), Role::BackgroundColour), (ModelColour{0, 0, 0, 255}));
}

TEST(PinModels, OptionsOfAnExtensionGroupShowTheRowTexts)
{
    PinDocument d;
    // Channels 00 to 05 must all exist: a gap would end the rows early and value 5 would have no
    // text.
    for (int i = 0; i <= 5; ++i)
        d.addParameter(kelm::String(L"Analog 0") + kelm::String::number(i), DataRef{0x1000, 1, 0});
    d.document->parameterAt(5)->setProperty(L"input_name", L"MAP");
    kelmcom::Option& option = d.addOption(L"Map sensor input", DataRef{0x1010, 1, 0});
    kelmcom::Option& other = d.addOption(L"Fan", DataRef{0x1011, 1, 0});
    auto calibration = d.active();
    calibration->setExtensionFiles(
        {std::make_shared<ExtensionFileSource>(R"({a2d_options: ["Map sensor input"]})", L"groups.edx", "")});
    calibration->rebuildExtension();
    EXPECT_EQ(option.pinKind(), kelmcom::PinKind::A2d);
    // Value 5 takes the text of analog row 5, input_name included, and reading it back ignores
    // case.
    EXPECT_EQ(option.valueToText(NumberValue(5, NumberValue::UInt8)), kelm::String(L"A5: MAP"));
    bool ok = false;
    EXPECT_EQ(option.textToValue(L"a5: map", &ok).toDouble(), 5.0);
    EXPECT_TRUE(ok);
    // ok is still true from the call before, so a text without a row must actively clear it.
    option.textToValue(L"nothing", &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(other.pinKind(), kelmcom::PinKind::None);
    // The answers are kept per option until the extension is read again.
    calibration->setExtensionFiles({});
    calibration->rebuildExtension();
    EXPECT_EQ(option.pinKind(), kelmcom::PinKind::None);
}

} // namespace
