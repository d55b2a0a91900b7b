// The value gauge: the format setter and its refusal, the special formats a display offers, the
// value text from the preview, the device information and the channel placeholders, the setup
// check's format and time checks, the colour-mode input and the drawn text.
#include "gauges/setup_gaugevalue.h"

#include "gauges/test_gaugetextsupport.h"

#include "catalogue/setup_displaydefinition.h"
#include "document/setup_checkmodel.h"
#include "channels/setup_setupchannel.h"
#include "gauges/setup_numberformat.h"

#include "storage_ids.h"

#include "base/kelm_miscexceptions.h"
#include "model/kelm_propertyexception.h"
#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

std::vector<std::string> checkTexts(Gauge& gauge)
{
    PassiveSetupCheckModel checks;
    gauge.checkSetup(checks);
    std::vector<std::string> texts;
    for (const auto& message : checks.messages())
        texts.push_back(message.text.toUtf8());
    return texts;
}

bool anyContains(const std::vector<std::string>& texts, const std::string& part)
{
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

std::string storedFormat(const Gauge& gauge)
{
    std::string text;
    gauge.item()->getUtf8(VID_FORMAT, text);
    return text;
}

class ValueGaugeTest : public gaugetest::TextKindFixture
{
protected:
    std::shared_ptr<ValueGauge> newValue() { return added<ValueGauge>(ValueGauge::TypeCode, {{10, 10}, {100, 40}}); }
};

TEST_F(ValueGaugeTest, AFormatThatDoesNotParseIsRefusedAndNothingIsStored)
{
    const std::shared_ptr<ValueGauge> gauge = newValue();
    ASSERT_NE(gauge, nullptr);
    gauge->setFormatText(kelm::String(L"#.#"));
    EXPECT_EQ(storedFormat(*gauge), "#.#");
    const std::int32_t steps = m_history.undoPosition();
    const std::string error = NumberFormat("1", nullptr).errorText().toUtf8();
    ASSERT_FALSE(error.empty());
    try {
        gauge->setFormatText(kelm::String(L"1"));
        ADD_FAILURE() << "the format 1 was taken";
    } catch (const kelm::PropertyError& e) {
        EXPECT_EQ(kelm::String(e.message()).toUtf8(), "Invalid Format String\n\n" + error);
    }
    EXPECT_EQ(storedFormat(*gauge), "#.#");
    EXPECT_EQ(gauge->format().text().toUtf8(), "#.#");
    EXPECT_EQ(m_history.undoPosition(), steps);
}

TEST_F(ValueGaugeTest, TheSpecialFormatsFollowTheDisplaysCapabilities)
{
    const std::shared_ptr<ValueGauge> gauge = newValue();
    ASSERT_NE(gauge, nullptr);
    const std::vector<std::string> always{"None",         "Serial Number",   "Version Number", "Setup Name",
                                          "Log Support",  "Usage Hours",     "Reset Count",    "File Name",
                                          "Frame Rate",   "Processor Speed", "FRAM Size"};
    struct Case
    {
        bool pcbSerial;
        bool ethernet;
        std::vector<std::string> extra;
    };
    for (const Case& c : {Case{false, false, {}}, Case{true, false, {"PCB Serial"}},
                          Case{false, true, {"Network Status", "Network Client Status"}},
                          Case{true, true, {"PCB Serial", "Network Status", "Network Client Status"}}}) {
        definition().hasPcbSerial = c.pcbSerial;
        definition().hasEthernet = c.ethernet;
        std::vector<std::string> expected = always;
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        expected.insert(expected.end(), {"Channel Name", "Channel Units"});
        std::vector<std::string> labels;
        for (const auto& [code, label] : gauge->specialFormatChoices())
            labels.push_back(label.toUtf8());
        EXPECT_EQ(labels, expected) << c.pcbSerial << c.ethernet;
    }
    std::vector<std::string> codes;
    for (const auto& [code, label] : gauge->specialFormatChoices())
        codes.push_back(code.toUtf8());
    EXPECT_EQ(codes, (std::vector<std::string>{"#", "vs", "vv", "vz", "vl", "vu", "vr", "vc", "va", "vp", "vf", "vg",
                                               "vn", "vnc", "@name", "@units"}));
}

TEST_F(ValueGaugeTest, ChannelUnitsWithoutAnInputShowsQuestionMarksLeftJustified)
{
    const std::shared_ptr<ValueGauge> gauge = newValue();
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->justify(), kelm::GaugeJustify::Right);
    gauge->setSpecialFormat(kelm::String(L"@units"));
    EXPECT_EQ(storedFormat(*gauge), "@units");
    EXPECT_EQ(gauge->justify(), kelm::GaugeJustify::Left);
    EXPECT_EQ(gauge->valueText().toUtf8(), "???");
    // One step for the format and the justification.
    m_history.undo();
    EXPECT_EQ(storedFormat(*gauge), "#");
    EXPECT_EQ(gauge->justify(), kelm::GaugeJustify::Right);
}

TEST_F(ValueGaugeTest, TheSerialNumberNeedsNoInput)
{
    const std::shared_ptr<ValueGauge> gauge = newValue();
    ASSERT_NE(gauge, nullptr);
    EXPECT_TRUE(anyContains(checkTexts(*gauge), "Missing input"));
    gauge->setFormatText(kelm::String(L"vs"));
    EXPECT_FALSE(anyContains(checkTexts(*gauge), "Missing input"));
    EXPECT_EQ(gauge->valueText().toUtf8(), "Serial number 25xxx");
    const wxSize extent = measured(gauge->font(), gauge->valueText()).first;
    EXPECT_EQ(gauge->size(), (GaugeSize{extent.GetWidth(), extent.GetHeight()})) << "sized to the text";
    gauge->setPreviewValue(12.0);
    EXPECT_EQ(gauge->valueText().toUtf8(), "Serial number 25xxx") << "any value";
}

TEST_F(ValueGaugeTest, ThePreviewIsShownInTheFormat)
{
    const std::shared_ptr<ValueGauge> gauge = newValue();
    ASSERT_NE(gauge, nullptr);
    struct Case
    {
        const char* format;
        double preview;
        const char* shown;
    };
    for (const Case c : {Case{"#.##", 3.14159, "3.14"}, Case{"#", 3.7, "4"}, Case{"Hms", 3725.0, "01:02:05"},
                         Case{"#.#", NaN, "0.0"}, Case{"99", 7.0, "07"}}) {
        gauge->setFormatText(kelm::String::fromUtf8(c.format));
        gauge->setPreviewValue(c.preview);
        EXPECT_EQ(gauge->valueText().toUtf8(), c.shown) << c.format;
    }
}

TEST_F(ValueGaugeTest, AStoredFormatThatDoesNotParseShowsWholeNumbersAndIsReported)
{
    const std::shared_ptr<ValueGauge> gauge = newValue();
    ASSERT_NE(gauge, nullptr);
    gauge->item()->setString(VID_FORMAT, kelm::String(L"1"));
    const std::shared_ptr<ValueGauge> again = reloaded<ValueGauge>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->format().text().toUtf8(), "1");
    again->setPreviewValue(3.7);
    EXPECT_EQ(again->valueText().toUtf8(), "4");
    const std::string error = NumberFormat("1", nullptr).errorText().toUtf8();
    const std::vector<std::string> texts = checkTexts(*again);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Format Text: " + error), texts.end());
}

TEST_F(ValueGaugeTest, ANewGaugeIsCentredInItsRectangleAtSevenTenthsOfItsHeight)
{
    const GaugeRect drawnArea{{20, 30}, {300, 100}};
    const std::shared_ptr<ValueGauge> gauge = added<ValueGauge>(ValueGauge::TypeCode, drawnArea, true);
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->font().size, 70);
    EXPECT_EQ(gauge->justify(), kelm::GaugeJustify::Left);
    EXPECT_EQ(gauge->textColour(), (GaugeColour{0x66, 0x80, 0xFF, 0xFF}));
    kelm::GaugeFont font = gauge->font();
    const wxSize extent = measured(font, gauge->text()).first;
    const GaugeSize s = gauge->size();
    EXPECT_EQ(s, (GaugeSize{extent.GetWidth(), extent.GetHeight()}));
    EXPECT_EQ(gauge->rectangle().position, (GaugePoint{20 + (300 - s.width) / 2, 30 + (100 - s.height) / 2}));
    // What was made is what reloads.
    const std::shared_ptr<ValueGauge> again = reloaded<ValueGauge>();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->font().size, 70);
    EXPECT_EQ(again->justify(), kelm::GaugeJustify::Left);
    EXPECT_EQ(again->rectangle().position, gauge->rectangle().position);
}

TEST_F(ValueGaugeTest, TheSetupNameAndVersionFollowEditsOfTheSetupPage)
{
    const kelm::RCPtr<SetupItemImpl> setupPage = m_setup->page(0);
    ASSERT_TRUE(setupPage);
    setupPage->setUtf8(VID_SETUP_NAME, "Before");
    const std::shared_ptr<ValueGauge> gauge = newValue();
    ASSERT_NE(gauge, nullptr);
    ASSERT_EQ(m_setup->setupName(), "Before");
    gauge->setFormatText(kelm::String(L"vz"));
    EXPECT_EQ(gauge->valueText().toUtf8(), "Before");
    const GaugeSize before = gauge->size();
    setupPage->setUtf8(VID_SETUP_NAME, "A much longer setup name");
    EXPECT_EQ(gauge->valueText().toUtf8(), "A much longer setup name");
    EXPECT_GT(gauge->size().width, before.width) << "sized to the new text";

    gauge->setFormatText(kelm::String(L"vx"));
    const std::string version = m_setup->setupVersionText();
    EXPECT_EQ(gauge->valueText().toUtf8(), version);
    setupPage->insertValueT(VID_SETUP_VER_MAJOR, std::int32_t{42});
    ASSERT_NE(m_setup->setupVersionText(), version);
    EXPECT_EQ(gauge->valueText().toUtf8(), m_setup->setupVersionText());
}

TEST_F(ValueGaugeTest, AValueNarrowerThanTheSampleIsPlacedByTheJustification)
{
    const std::shared_ptr<ValueGauge> gauge = newValue();
    ASSERT_NE(gauge, nullptr);
    gauge->setFormatText(kelm::String(L"###.#"));
    gauge->setTextColour(gaugetest::White);
    gauge->setPreviewValue(3.7);
    // Sized to the format's sample, which is wider than the value.
    const GaugeSize s = gauge->size();
    EXPECT_EQ(s, (GaugeSize{measured(gauge->font(), gauge->text()).first.GetWidth(),
                            measured(gauge->font(), gauge->text()).first.GetHeight()}));
    const int valueWidth = measured(gauge->font(), gauge->valueText()).first.GetWidth();
    ASSERT_LT(valueWidth, s.width - 4) << gauge->valueText().toUtf8();

    struct Case
    {
        kelm::GaugeJustify justify;
        const char* name;
    };
    for (const Case c : {Case{kelm::GaugeJustify::Right, "right"}, Case{kelm::GaugeJustify::Left, "left"},
                         Case{kelm::GaugeJustify::Centre, "centre"}}) {
        gauge->setJustify(c.justify);
        const PixelBuffer buffer = drawnText(*gauge, s.width, s.height, {0, 0}, std::string("valuegauge-") + c.name);
        const rendertest::Pixels ink = rendertest::inked(buffer);
        ASSERT_FALSE(ink.empty()) << c.name;
        int left = s.width;
        int right = -1;
        for (const auto& [x, y] : ink) {
            left = std::min(left, x);
            right = std::max(right, x);
        }
        // Where the value's box starts, give or take the glyphs' side bearings.
        const int start = c.justify == kelm::GaugeJustify::Left    ? 0
                          : c.justify == kelm::GaugeJustify::Right ? s.width - valueWidth
                                                                   : (s.width - valueWidth) / 2;
        EXPECT_NEAR(left, start, 3) << c.name;
        EXPECT_LE(right, start + valueWidth) << c.name;
    }
}

class ValueGaugeInputTest : public ValueGaugeTest
{
protected:
    void SetUp() override
    {
        ValueGaugeTest::SetUp();
        speed = numericChannel("Speed");
        clock = numericChannel("Clock");
        ASSERT_NE(speed.get(), nullptr);
        ASSERT_NE(clock.get(), nullptr);
        SetupChannel* timed = clock->primaryChannel().get();
        ASSERT_NE(timed, nullptr);
        {
            const kelm::SetupUndoScope scope(*m_setup, kelm::String(L"fixture"));
            timed->setSensorType(TID_TIME_OF_DAY);
        }
        timed->refresh();
        ASSERT_TRUE(timed->isTimeChannel());
        gauge = newValue();
        ASSERT_NE(gauge, nullptr);
    }
    void TearDown() override
    {
        gauge.reset();
        ValueGaugeTest::TearDown();
    }

    kelm::GuardedPtr<Channel> speed, clock;
    std::shared_ptr<ValueGauge> gauge;
};

TEST_F(ValueGaugeInputTest, ATimeValuedInputNeedsATimeFormat)
{
    ASSERT_NE(gauge, nullptr);
    const std::string message = "Value gauge input \"Clock\" requires a time format (e.g. \"sff\").";
    gauge->setInput(clock);
    gauge->setFormatText(kelm::String(L"#.#"));
    EXPECT_TRUE(anyContains(checkTexts(*gauge), message));
    gauge->setFormatText(kelm::String(L"sff"));
    EXPECT_FALSE(anyContains(checkTexts(*gauge), "requires a time format"));
    // A plain channel takes any format.
    gauge->setInput(speed);
    gauge->setFormatText(kelm::String(L"#.#"));
    EXPECT_FALSE(anyContains(checkTexts(*gauge), "requires a time format"));
}

TEST_F(ValueGaugeInputTest, ChannelPlaceholdersShowTheInputsName)
{
    ASSERT_NE(gauge, nullptr);
    gauge->setFormatText(kelm::String(L"@name"));
    EXPECT_EQ(gauge->valueText().toUtf8(), "???");
    gauge->setInput(speed);
    gauge->updateValueText();
    EXPECT_EQ(gauge->valueText().toUtf8(), "Speed");
}

TEST_F(ValueGaugeInputTest, AnotherColourModeInputRemovesTheAlarmLimit)
{
    ASSERT_NE(gauge, nullptr);
    gauge->item()->insertValueT(VID_LIMITER_START, 50.0);
    gauge->setColourModeInput(speed);
    EXPECT_EQ(gauge->colourModeInput().get(), speed.get());
    EXPECT_FALSE(gauge->item()->hasValue(VID_LIMITER_START));
    // The same input again keeps a limit stored meanwhile.
    gauge->item()->insertValueT(VID_LIMITER_START, 20.0);
    gauge->setColourModeInput(speed);
    EXPECT_TRUE(gauge->item()->hasValue(VID_LIMITER_START));
}

TEST_F(ValueGaugeTest, ThePropertyRowsEditTheFormatAndItsSpecialChoice)
{
    const std::shared_ptr<ValueGauge> gauge = newValue();
    ASSERT_NE(gauge, nullptr);
    const auto rowNamed = [&](const char* name) -> kelm::RCPtr<kelm::Property> {
        kelm::FlatPropertyModel& list = gauge->properties().flatList();
        for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row) {
            if (list.rowAt(row)->property->name().toUtf8() == name)
                return list.rowAt(row)->property;
        }
        return {};
    };
    std::vector<std::string> names;
    {
        kelm::FlatPropertyModel& list = gauge->properties().flatList();
        for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row)
            names.push_back(list.rowAt(row)->property->name().toUtf8());
    }
    const std::vector<std::string> own{"gauge/input",     "gauge/inputFilter", "gauge/inputPreviewValue",
                                       "gauge/textColour", "gauge/font",        "gauge/textJustify",
                                       "gauge/formatString", "gauge/specialFormat", "gauge/colourMode"};
    std::vector<std::string> found;
    for (const std::string& name : names) {
        if (std::find(own.begin(), own.end(), name) != own.end())
            found.push_back(name);
    }
    EXPECT_EQ(found, own);
    EXPECT_EQ(std::count(names.begin(), names.end(), "gauge/backgroundColour"), 0) << "only where the display needs it";

    const kelm::RCPtr<kelm::Property> special = rowNamed("gauge/specialFormat");
    ASSERT_TRUE(special);
    EXPECT_EQ(special->valueText().toUtf8(), "None");
    special->setValueText(kelm::String(L"Serial Number"));
    EXPECT_EQ(storedFormat(*gauge), "vs");
    EXPECT_EQ(rowNamed("gauge/specialFormat")->valueText().toUtf8(), "Serial Number");
    rowNamed("gauge/specialFormat")->setValueText(kelm::String(L"No such choice"));
    EXPECT_EQ(storedFormat(*gauge), "vs");
    // A typed format that is no choice shows no label.
    const kelm::RCPtr<kelm::Property> format = rowNamed("gauge/formatString");
    ASSERT_TRUE(format);
    format->setValueText(kelm::String(L"#.##"));
    EXPECT_EQ(storedFormat(*gauge), "#.##");
    EXPECT_TRUE(rowNamed("gauge/specialFormat")->valueText().isEmpty());
    // A refused text reaches the property layer's reporter with the parse error; nothing changes.
    std::vector<std::string> reported;
    const kelm::PropertyExceptionReporter previous =
        kelm::setPropertyExceptionReporter([&reported](const std::exception& error) {
            const auto* refused = dynamic_cast<const kelm::PropertyError*>(&error);
            reported.push_back(refused != nullptr ? kelm::String(refused->message()).toUtf8() : error.what());
        });
    rowNamed("gauge/formatString")->setValueText(kelm::String(L"0.0"));
    kelm::setPropertyExceptionReporter(previous);
    EXPECT_EQ(reported, (std::vector<std::string>{
                            "Invalid Format String\n\nError at column 2: Rounding mode already specified before '.'."}));
    EXPECT_EQ(storedFormat(*gauge), "#.##");

    // An emptied preview field is NaN, and NaN shows as the empty field.
    const kelm::RCPtr<kelm::Property> preview = rowNamed("gauge/inputPreviewValue");
    ASSERT_TRUE(preview);
    preview->setValueText(kelm::String(L"2.5"));
    EXPECT_EQ(gauge->previewValue(), 2.5);
    preview->setValueText(kelm::String());
    EXPECT_TRUE(std::isnan(gauge->previewValue()));
    EXPECT_TRUE(rowNamed("gauge/inputPreviewValue")->valueText().isEmpty());
    EXPECT_EQ(gauge->valueText(), gauge->text()) << "the sample text without a preview";
}

} // namespace
