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

// Runs the gauge's check into a model that only collects, and returns the texts in the order
// reported. Severity and item are dropped; tests that need them read the messages themselves.
std::vector<std::string> checkTexts(Gauge& gauge)
{
    PassiveSetupCheckModel checks;
    gauge.checkSetup(checks);
    std::vector<std::string> texts;
    for (const auto& message : checks.messages())
        texts.push_back(message.text.toUtf8());
    return texts;
}

// Matches a part of a message, so a test can name the complaint without its full wording. Tests
// that care about the exact text use std::find on the list instead.
bool anyContains(const std::vector<std::string>& texts, const std::string& part)
{
    return std::any_of(texts.begin(), texts.end(),
                       [&](const std::string& t) { return t.find(part) != std::string::npos; });
}

// Reads the page's item and not the live gauge. Comparing this with gauge->format() tells whether
// an edit reached storage, the object or both.
std::string storedFormat(const Gauge& gauge)
{
    std::string text;
    gauge.item()->getUtf8(VID_FORMAT, text);
    return text;
}

class ValueGaugeTest : public gaugetest::TextKindFixture
{
protected:
    // A gauge made this way starts with the format # and right justification, which several tests
    // below take as their starting point and as the state that undo must return to.
    std::shared_ptr<ValueGauge> newValue() { return added<ValueGauge>(ValueGauge::TypeCode, {{10, 10}, {100, 40}}); }
};

TEST_F(ValueGaugeTest, AFormatThatDoesNotParseIsRefusedAndNothingIsStored)
{
    const std::shared_ptr<ValueGauge> gauge = newValue();
    ASSERT_NE(gauge, nullptr);
    // A valid format goes in first, so that the refusal below has a known text to leave in place.
    // Against an untouched gauge, a reset to the default would go unnoticed.
    gauge->setFormatText(kelm::String(L"#.#"));
    EXPECT_EQ(storedFormat(*gauge), "#.#");
    const std::int32_t steps = m_history.undoPosition();
    // The expected message is built from the parser's own error text, so this test checks that the
    // setter passes it on and does not pin its wording. The exact wordings are pinned in
    // RefusedFormatsChangeNeitherTheTextNorThePage.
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
    // The refusal must come before an undo step is recorded, or the user would get a step that
    // undoes nothing.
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
    // The two capabilities add their labels independently. A PCB serial adds one, Ethernet adds
    // two, and with both the serial comes first.
    for (const Case& c : {Case{false, false, {}}, Case{true, false, {"PCB Serial"}},
                          Case{false, true, {"Network Status", "Network Client Status"}},
                          Case{true, true, {"PCB Serial", "Network Status", "Network Client Status"}}}) {
        definition().hasPcbSerial = c.pcbSerial;
        definition().hasEthernet = c.ethernet;
        std::vector<std::string> expected = always;
        // The display's extras go between the fixed labels and the two channel labels, which stay
        // last. The comparison below is on the whole list, so the order counts as much as the
        // content.
        expected.insert(expected.end(), c.extra.begin(), c.extra.end());
        expected.insert(expected.end(), {"Channel Name", "Channel Units"});
        std::vector<std::string> labels;
        for (const auto& [code, label] : gauge->specialFormatChoices())
            labels.push_back(label.toUtf8());
        EXPECT_EQ(labels, expected) << c.pcbSerial << c.ethernet;
    }
    // The last round left both capabilities on, so this list is the longest one: 11 fixed codes, 1
    // for the PCB serial, 2 for the network and 2 for the channel, 16 in all. Codes and labels
    // pair up by position, so "Frame Rate" is va.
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
    // The single undo has to take back both values. If they were two steps, only one of them would
    // have returned here.
    EXPECT_EQ(storedFormat(*gauge), "#");
    EXPECT_EQ(gauge->justify(), kelm::GaugeJustify::Right);
}

TEST_F(ValueGaugeTest, TheSerialNumberNeedsNoInput)
{
    const std::shared_ptr<ValueGauge> gauge = newValue();
    ASSERT_NE(gauge, nullptr);
    // A new gauge has the number format #, which needs an input to show. The format vs takes its
    // text from the device, so the complaint must go away without an input being set.
    EXPECT_TRUE(anyContains(checkTexts(*gauge), "Missing input"));
    gauge->setFormatText(kelm::String(L"vs"));
    EXPECT_FALSE(anyContains(checkTexts(*gauge), "Missing input"));
    EXPECT_EQ(gauge->valueText().toUtf8(), "Serial number 25xxx");
    // The first part of what measured returns is the extent of the text in the gauge's font. The
    // gauge must have exactly that size, not the 100 by 40 it was created with.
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
    // 3.7 in the format # rounds to 4. 3725 seconds are 1 hour, 2 minutes and 5 seconds, hence
    // 01:02:05. NaN stands for no preview and shows the sample 0.0. The format 99 pads to two
    // digits, so 7 becomes 07.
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
    // Writing to the item goes past the setter, which would refuse this text. A stored setup can
    // hold such a format, so the gauge has to cope with it on load.
    gauge->item()->setString(VID_FORMAT, kelm::String(L"1"));
    const std::shared_ptr<ValueGauge> again = reloaded<ValueGauge>();
    ASSERT_NE(again, nullptr);
    // The bad text is kept as it was stored; only the display falls back to whole numbers, so 3.7
    // shows as 4. Replacing the text on load would change the setup without an edit.
    EXPECT_EQ(again->format().text().toUtf8(), "1");
    again->setPreviewValue(3.7);
    EXPECT_EQ(again->valueText().toUtf8(), "4");
    const std::string error = NumberFormat("1", nullptr).errorText().toUtf8();
    const std::vector<std::string> texts = checkTexts(*again);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Format Text: " + error), texts.end());
}

TEST_F(ValueGaugeTest, ANewGaugeTakesItsRectanglesCornerAtSevenTenthsOfItsHeight)
{
    const GaugeRect drawnArea{{20, 30}, {300, 100}};
    // The drawn area is 100 high, and seven tenths of that give the font size 70. Unlike the
    // gauges from newValue, this one starts left-justified.
    const std::shared_ptr<ValueGauge> gauge = added<ValueGauge>(ValueGauge::TypeCode, drawnArea, true);
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->font().size, 70);
    EXPECT_EQ(gauge->justify(), kelm::GaugeJustify::Left);
    EXPECT_EQ(gauge->textColour(), (GaugeColour{0x66, 0x80, 0xFF, 0xFF}));
    kelm::GaugeFont font = gauge->font();
    const wxSize extent = measured(font, gauge->text()).first;
    const GaugeSize s = gauge->size();
    // Only the corner (20, 30) of the drawn area is kept. Its 300 by 100 gives way to the measured
    // size of the text.
    EXPECT_EQ(s, (GaugeSize{extent.GetWidth(), extent.GetHeight()}));
    EXPECT_EQ(gauge->rectangle().position, drawnArea.position);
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
    // With vz the gauge shows the setup's name, which lives on page 0. The edit of that page
    // further down has to change text and size without a call to the gauge.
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
    // This guards the last check: if the new major number did not change the version text, a gauge
    // that had stopped following the page would still pass.
    ASSERT_NE(m_setup->setupVersionText(), version);
    EXPECT_EQ(gauge->valueText().toUtf8(), m_setup->setupVersionText());
}

TEST_F(ValueGaugeTest, AValueNarrowerThanTheSampleIsPlacedByTheJustification)
{
    const std::shared_ptr<ValueGauge> gauge = newValue();
    ASSERT_NE(gauge, nullptr);
    // The gauge is sized to the sample of ###.#, while 3.7 fills only a part of it. Without that
    // spare room the three justifications would put the value in the same place.
    gauge->setFormatText(kelm::String(L"###.#"));
    gauge->setTextColour(gaugetest::White);
    gauge->setPreviewValue(3.7);
    // Sized to the format's sample, which is wider than the value.
    const GaugeSize s = gauge->size();
    EXPECT_EQ(s, (GaugeSize{measured(gauge->font(), gauge->text()).first.GetWidth(),
                            measured(gauge->font(), gauge->text()).first.GetHeight()}));
    const int valueWidth = measured(gauge->font(), gauge->valueText()).first.GetWidth();
    // More than 4 pixels must be left over, so that a right-justified start lies beyond the
    // tolerance of 3 pixels used below and cannot pass for a left-justified one.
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
        // Both bounds start outside the buffer, so the first inked pixel replaces them. The empty
        // case has been ruled out above.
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
        // The right edge has no tolerance: ink beyond the value's own box would mean that the text
        // was placed or measured wrongly.
        EXPECT_LE(right, start + valueWidth) << c.name;
    }
}

// ---- the format's check, its placeholders and hostile previews ----

TEST_F(ValueGaugeTest, StoredFormatsAreCheckedAtTheGaugesItem)
{
    const std::shared_ptr<ValueGauge> gauge = newValue();
    ASSERT_NE(gauge, nullptr);
    struct Case
    {
        const char* stored;
        const char* reported;   // nullptr: nothing about the format
    };
    // Texts the parser can point into are reported with the column and its reason, after the
    // prefix "Format Text". The formats w and #x get the general message instead. A text that
    // starts with @ is a placeholder and is not checked as a number format.
    for (const Case c : {Case{"1", "Format Text: Error at column 1: Unexpected character '1'."},
                         Case{"w", "Invalid format text"}, Case{"#x", "Invalid format text"},
                         Case{"#-", "Format Text: Error at column 2: '-' may only be placed at the start of the "
                                    "format text."},
                         Case{"", nullptr}, Case{"@whatever", nullptr}, Case{"#.##", nullptr}}) {
        gauge->item()->setString(VID_FORMAT, kelm::String::fromUtf8(c.stored));
        // The item was written behind the gauge's back, so load has to bring the stored text into
        // the live object before the check runs.
        gauge->load();
        ASSERT_EQ(gauge->format().text().toUtf8(), c.stored);
        PassiveSetupCheckModel checks;
        gauge->checkSetup(checks);
        // These pointers refer to the messages held by checks, so they hold only while checks
        // lives and no further message is added.
        std::vector<const PassiveSetupCheckModel::Message*> aboutFormat;
        for (const auto& message : checks.messages()) {
            const std::string text = message.text.toUtf8();
            // rfind with position 0 can only match at the start, so this is a test for the prefix.
            if (text.rfind("Format Text", 0) == 0 || text == "Invalid format text")
                aboutFormat.push_back(&message);
        }
        if (c.reported == nullptr) {
            EXPECT_TRUE(aboutFormat.empty()) << c.stored;
            continue;
        }
        ASSERT_EQ(aboutFormat.size(), 1U) << c.stored;
        EXPECT_EQ(aboutFormat[0]->text.toUtf8(), c.reported);
        EXPECT_EQ(aboutFormat[0]->severity, PassiveSetupCheckModel::Error) << c.stored;
        // The message must name the gauge's own item, compared by address, so that a report can be
        // traced back to this gauge and not just to its page.
        EXPECT_EQ(aboutFormat[0]->item.get(), gauge->item().get()) << c.stored;
        // Left as it was, and previewed as a whole number.
        EXPECT_EQ(storedFormat(*gauge), c.stored);
        gauge->setPreviewValue(12.6);
        EXPECT_EQ(gauge->valueText().toUtf8(), "13") << c.stored;
    }
}

TEST_F(ValueGaugeTest, RefusedFormatsChangeNeitherTheTextNorThePage)
{
    const std::shared_ptr<ValueGauge> gauge = newValue();
    ASSERT_NE(gauge, nullptr);
    gauge->setFormatText(kelm::String(L"#.#"));
    // 2.25 in the format #.# rounds up to 2.3. The refused formats below would show another text
    // or the fallback, so this value gives away a partial change.
    gauge->setPreviewValue(2.25);
    ASSERT_EQ(gauge->valueText().toUtf8(), "2.3");
    // Undo position, change reports and size are noted before the loop and not inside it. A side
    // effect of one refusal is therefore also seen by the cases after it.
    const std::int32_t steps = m_history.undoPosition();
    const std::size_t reports = m_gauges->changeReports();
    const GaugeSize size = gauge->size();
    struct Case
    {
        const char* format;
        const char* error;
    };
    for (const Case c : {Case{"1", "Error at column 1: Unexpected character '1'."},
                         Case{"0.0", "Error at column 2: Rounding mode already specified before '.'."},
                         Case{"#.#.#", "Error at column 4: '.': floating point already specified earlier in the "
                                       "format text."},
                         Case{"#.5#", "Error at column 4: Rounding mode already specified before '#'."},
                         Case{"w", ""}, Case{"   ", "Error at column 1: Unexpected character ' '."}}) {
        try {
            // The setter for the special choices refuses the same way as setFormatText, with the
            // same message, so a caller has to be ready for the exception with either one.
            gauge->setSpecialFormat(kelm::String::fromUtf8(c.format));
            ADD_FAILURE() << "took " << c.format;
        } catch (const kelm::PropertyError& e) {
            EXPECT_EQ(kelm::String(e.message()).toUtf8(), std::string("Invalid Format String\n\n") + c.error);
        }
        EXPECT_EQ(storedFormat(*gauge), "#.#") << c.format;
        EXPECT_EQ(gauge->format().text().toUtf8(), "#.#") << c.format;
        EXPECT_EQ(gauge->valueText().toUtf8(), "2.3") << c.format;
        EXPECT_EQ(gauge->size(), size) << c.format;
        EXPECT_EQ(m_history.undoPosition(), steps) << c.format;
        EXPECT_EQ(m_gauges->changeReports(), reports) << c.format;
    }
    // The same text again is no change either.
    gauge->setFormatText(kelm::String(L"#.#"));
    EXPECT_EQ(m_history.undoPosition(), steps);
}

TEST_F(ValueGaugeTest, HostileFormatTextsNeverThrowAnythingButTheRefusal)
{
    const std::shared_ptr<ValueGauge> gauge = newValue();
    ASSERT_NE(gauge, nullptr);
    // The explicit length 3 keeps the zero byte inside the string; as a plain literal it would end
    // after the first #. The list also holds bytes that are no valid UTF-8 and formats thousands
    // of characters long.
    const std::vector<std::string> texts{"",
                                         "\t#\n",
                                         std::string("#\0#", 3),
                                         "\x01\x02\x7f",
                                         "#\xc3\xa9",
                                         "\xe2\x82\xac#.#",
                                         "\xff\xfe",
                                         std::string(3000, '#'),
                                         std::string(3000, '9'),
                                         "#." + std::string(40, '#'),
                                         "9." + std::string(40, '5'),
                                         std::string(500, '-'),
                                         std::string(400, 'f') + "Hmsyz",
                                         "vnc ",
                                         "v",
                                         "@",
                                         "b" + std::string(100, '\x01')};
    for (const std::string& text : texts) {
        const kelm::String format = kelm::String::fromUtf8(text);
        // Only PropertyError is caught. Any other exception leaves the test body and fails it,
        // which is the point of the test.
        try {
            gauge->setFormatText(format);
        } catch (const kelm::PropertyError&) {
            // A refused text leaves the format of an earlier round in place, so the previews would
            // test nothing new.
            continue;
        }
        // Zero, ordinary and huge numbers of both signs, the infinities, NaN and the smallest
        // positive double: a format that was taken has to give some text for each of them.
        for (const double value : {0.0, -1.5, 3.7, 1e12, -1e12, std::numeric_limits<double>::infinity(),
                                   -std::numeric_limits<double>::infinity(), NaN,
                                   std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min()}) {
            gauge->setPreviewValue(value);
            EXPECT_FALSE(gauge->valueText().isEmpty()) << text.substr(0, 20) << " " << value;
        }
        // Whatever the text, the size stays a 16-bit size.
        EXPECT_GE(gauge->size().width, 1) << text.substr(0, 20);
        // 32767 is the largest signed 16-bit number. A sample of 3000 digits can easily be wider
        // than that in pixels, so the width has to be limited before it is stored.
        EXPECT_LE(gauge->size().width, 32767) << text.substr(0, 20);
        EXPECT_GE(gauge->size().height, 1) << text.substr(0, 20);
    }
}

TEST_F(ValueGaugeTest, PreviewsBeyondThirtyTwoBitsAndInfinitiesAreClamped)
{
    const std::shared_ptr<ValueGauge> gauge = newValue();
    ASSERT_NE(gauge, nullptr);
    constexpr double Inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* format;
        double preview;
        const char* shown;
    };
    // Whole numbers stop at 2147483647 on either side of zero. 4294967296 is 2 to the power 32, so
    // a plain cut to 32 bits would show 0. A trailing 5 rounds to steps of 5, which turns 12 into
    // 10 and 13 into 15. Hexadecimal drops the fraction, 3.9 giving 0x3, where # would round up to
    // 4.
    for (const Case c : {Case{"#", 1e12, "2147483647"}, Case{"#", 4294967296.0, "2147483647"},
                         Case{"#", Inf, "2147483647"}, Case{"#", -Inf, "-2147483647"},
                         Case{"#", -1e12, "-2147483647"}, Case{"-#", 2147483647.0, "+2147483647"},
                         Case{"#", 2147483646.6, "2147483647"}, Case{"#.#", -0.01, "-0.0"},
                         Case{"#.#", -0.04, "-0.0"}, Case{"#5", 12.0, "10"}, Case{"#5", 13.0, "15"},
                         Case{"##0", 247.0, "250"}, Case{"#.5", 3.7, "3.5"}, Case{"#.#5", 3.66, "3.65"},
                         Case{"x", 255.0, "0xff"}, Case{"x#", 16.0, "0x10"},
                         Case{"x", 3.9, "0x3"}, Case{"x", -1.0, "0xffffffff"}, Case{"X", 0.0, "0x0"}, Case{"b", 3.0, "BINARY"},
                         Case{"", 3.7, "4"}, Case{"#", 3.7, "4"}, Case{"sff", 12.34, "12.34"},
                         Case{"H", 3725.0, "01:02"}, Case{"m", 3725.0, "62"}, Case{"sff", 83.47, "23.47"},
                         Case{"Hms", 90061.5, "01:01:01"}, Case{"sff", 1.9996, "02.00"},
                         Case{"vs", Inf, "Serial number 25xxx"}, Case{"vs", NaN, "Serial number 25xxx"}}) {
        // Time formats show the parts they name. 90061.5 seconds are one day, 1 hour, 1 minute and
        // 1.5 seconds, and Hms leaves out the day. 83.47 in sff shows 23.47 without its minute,
        // while m alone counts on past the hour and gives 62 for 3725 seconds.
        gauge->setFormatText(kelm::String::fromUtf8(c.format));
        gauge->setPreviewValue(c.preview);
        EXPECT_EQ(gauge->valueText().toUtf8(), c.shown) << c.format << " " << c.preview;
    }
    // The hexadecimal and time forms of huge values stay short.
    for (const char* format : {"x", "Hms", "sff", "Hmsfffyz", "mS"}) {
        // These formats work on numbers that have outgrown 32 bits or are infinite. The text is
        // only bounded here, not spelled out: it must be there and have at most 40 bytes.
        gauge->setFormatText(kelm::String::fromUtf8(format));
        for (const double value : {1e12, -1e12, Inf, -Inf, std::numeric_limits<double>::max(),
                                   -std::numeric_limits<double>::max()}) {
            gauge->setPreviewValue(value);
            const std::string shown = gauge->valueText().toUtf8();
            EXPECT_FALSE(shown.empty()) << format << " " << value;
            EXPECT_LE(shown.size(), 40U) << format << " " << value << ": " << shown;
        }
    }
}

TEST_F(ValueGaugeTest, NegativeTimePreviewsShowAMinus)
{
    const std::shared_ptr<ValueGauge> gauge = newValue();
    ASSERT_NE(gauge, nullptr);
    struct Case
    {
        const char* format;
        double preview;
        const char* shown;
    };
    // The sign stands once in front of the whole time, so -3725 gives -01:02:05. A leading minus
    // in the format asks for the sign on positive values as well. Negative zero shows no sign
    // here, whereas #.# shows -0.0 for a small negative number such as -0.01.
    for (const Case c : {Case{"sff", -12.34, "-12.34"}, Case{"Hms", -3725.0, "-01:02:05"},
                         Case{"-sff", 12.34, "+12.34"}, Case{"-sff", -12.34, "-12.34"}, Case{"sff", -0.0, "00.00"}}) {
        gauge->setFormatText(kelm::String::fromUtf8(c.format));
        gauge->setPreviewValue(c.preview);
        EXPECT_EQ(gauge->valueText().toUtf8(), c.shown) << c.format << " " << c.preview;
    }
}

TEST_F(ValueGaugeTest, ThePreviewReportsOnlyRealChangesAndSurvivesALoad)
{
    const std::shared_ptr<ValueGauge> gauge = newValue();
    ASSERT_NE(gauge, nullptr);
    gauge->setFormatText(kelm::String(L"#.#"));
    EXPECT_TRUE(std::isnan(gauge->previewValue())) << "NaN when made";
    // NaN is the mark for no preview. The gauge then shows its sample text, the same one that its
    // size is measured from.
    EXPECT_EQ(gauge->valueText(), gauge->text()) << "the sample without a preview";
    EXPECT_EQ(gauge->valueText().toUtf8(), "0.0");

    std::size_t reports = m_gauges->changeReports();
    gauge->setPreviewValue(2.5);
    EXPECT_EQ(gauge->valueText().toUtf8(), "2.5");
    // The count is only required to grow: one change may be reported more than once, so an exact
    // number would tie the test to how the gauge is built.
    EXPECT_GT(m_gauges->changeReports(), reports);
    reports = m_gauges->changeReports();
    gauge->setPreviewValue(2.5);
    EXPECT_EQ(m_gauges->changeReports(), reports) << "the same number is no change";
    gauge->setPreviewValue(NaN);
    EXPECT_GT(m_gauges->changeReports(), reports);
    reports = m_gauges->changeReports();
    // NaN compares unequal to itself, so a plain comparison of old and new value takes each NaN
    // for a change. Code that listens to reports must not conclude that the text differs.
    gauge->setPreviewValue(NaN);
    EXPECT_GT(m_gauges->changeReports(), reports) << "NaN always counts as a change";
    EXPECT_EQ(gauge->valueText().toUtf8(), "0.0");

    // The preview is never stored, and a load keeps it while taking the stored format.
    gauge->setPreviewValue(7.25);
    gauge->item()->setString(VID_FORMAT, kelm::String(L"#.##"));
    gauge->load();
    EXPECT_EQ(gauge->previewValue(), 7.25);
    EXPECT_EQ(gauge->format().text().toUtf8(), "#.##");
    EXPECT_EQ(gauge->valueText().toUtf8(), "7.25");
    // text() is the sample of the format and follows the newly loaded #.##, while valueText()
    // shows the preview that survived the load.
    EXPECT_EQ(gauge->text().toUtf8(), "0.00");
}

TEST_F(ValueGaugeTest, AChannelPlaceholderIsOneStepWithTheLeftJustification)
{
    const std::shared_ptr<ValueGauge> gauge = newValue();
    ASSERT_NE(gauge, nullptr);
    ASSERT_EQ(gauge->justify(), kelm::GaugeJustify::Right);
    const std::int32_t steps = m_history.undoPosition();
    gauge->setFormatText(kelm::String(L"@name"));
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    EXPECT_EQ(storedFormat(*gauge), "@name");
    EXPECT_EQ(gauge->justify(), kelm::GaugeJustify::Left);
    // The justification is read back from the item as a single byte. The live gauge alone would
    // not show that it was stored.
    EXPECT_EQ(gauge->item()->storedValueTP<std::uint8_t>(VID_JUSTIFY), static_cast<std::uint8_t>(kelm::GaugeJustify::Left));
    EXPECT_EQ(gauge->valueText().toUtf8(), "???");
    m_history.undo();
    EXPECT_EQ(storedFormat(*gauge), "#");
    // The live gauge has to follow the undo by itself: no load or reload is called between the
    // undo and these checks.
    EXPECT_EQ(gauge->format().text().toUtf8(), "#");
    EXPECT_EQ(gauge->justify(), kelm::GaugeJustify::Right);
    EXPECT_EQ(gauge->valueText().toUtf8(), "0") << "the sample of # again";
    m_history.redo();
    EXPECT_EQ(storedFormat(*gauge), "@name");
    EXPECT_EQ(gauge->justify(), kelm::GaugeJustify::Left);
    EXPECT_EQ(gauge->valueText().toUtf8(), "???");

    // A number format keeps the justification the user chose.
    gauge->setJustify(kelm::GaugeJustify::Centre);
    gauge->setFormatText(kelm::String(L"#.##"));
    EXPECT_EQ(gauge->justify(), kelm::GaugeJustify::Centre);
    // Any other "@" text is taken unparsed and left-justified too.
    gauge->setFormatText(kelm::String(L"@nonsense"));
    EXPECT_EQ(storedFormat(*gauge), "@nonsense");
    EXPECT_EQ(gauge->justify(), kelm::GaugeJustify::Left);
    EXPECT_EQ(gauge->valueText().toUtf8(), "???");
}

TEST_F(ValueGaugeTest, TheDeviceTextsStopFollowingThePageWithTheGauge)
{
    const kelm::RCPtr<SetupItemImpl> setupPage = m_setup->page(0);
    ASSERT_TRUE(setupPage);
    std::shared_ptr<ValueGauge> gauge = newValue();
    ASSERT_NE(gauge, nullptr);
    // The upper-case vZ shows the setup's name just as vz does in the test above.
    gauge->setFormatText(kelm::String(L"vZ"));
    setupPage->setUtf8(VID_SETUP_NAME, "First");
    EXPECT_EQ(gauge->valueText().toUtf8(), "First");
    // A reload of the page makes another gauge, which follows the page as well.
    gauge.reset();
    std::shared_ptr<ValueGauge> again = reloaded<ValueGauge>();
    ASSERT_NE(again, nullptr);
    const GaugeSize before = again->size();
    setupPage->setUtf8(VID_SETUP_NAME, "Second and longer");
    EXPECT_EQ(again->valueText().toUtf8(), "Second and longer");
    EXPECT_GT(again->size().width, before.width);
    // Once the gauges are gone, edits of the page reach nobody.
    again.reset();
    m_gauges.reset();
    // With gauge and model both released, a connection left behind would now call into freed
    // objects. The edit must go through and be seen by the setup alone.
    setupPage->setUtf8(VID_SETUP_NAME, "Third");
    EXPECT_EQ(m_setup->setupName(), "Third");
}

// A gauge someone still holds after its page's gauges went (a selection, a panel) no longer
// follows the first page: its reload would have gone through the freed model.
TEST_F(ValueGaugeTest, AGaugeHeldPastItsModelNoLongerFollowsThePage)
{
    const kelm::RCPtr<SetupItemImpl> setupPage = m_setup->page(0);
    ASSERT_TRUE(setupPage);
    std::shared_ptr<ValueGauge> kept = newValue();
    ASSERT_NE(kept, nullptr);
    kept->setFormatText(kelm::String(L"vZ"));
    setupPage->setUtf8(VID_SETUP_NAME, "First");
    ASSERT_EQ(kept->valueText().toUtf8(), "First");
    // The page is made to forget the model before the model is destroyed, so that it does not go
    // on pointing to it. Only kept still holds a gauge from that model.
    m_page->setGaugeModel(nullptr);
    m_gauges.reset();
    // A gauge can outlive its model, so its model pointer is cleared instead of left dangling.
    // Code that works on a held gauge has to expect null here.
    EXPECT_EQ(kept->model(), nullptr);
    setupPage->setUtf8(VID_SETUP_NAME, "Second");
    // The text stays at the last name seen while the model was alive. "Second" reaches the setup
    // but not this gauge.
    EXPECT_EQ(kept->valueText().toUtf8(), "First");
    EXPECT_EQ(m_setup->setupName(), "Second");
}

TEST_F(ValueGaugeTest, TheSpecialFormatRowOffersTheDisplaysChoicesAndSetsTheirCodes)
{
    // Set before the choices are read: without Ethernet the two network labels would not be
    // offered.
    definition().hasEthernet = true;
    const std::shared_ptr<ValueGauge> gauge = newValue();
    ASSERT_NE(gauge, nullptr);
    // The row is searched for anew on each call, so the test does not depend on a property object
    // surviving an edit. The return type is spelled out because the last return is only a pair of
    // braces.
    const auto special = [&]() -> kelm::RCPtr<kelm::Property> {
        kelm::FlatPropertyModel& list = gauge->properties().flatList();
        for (int row = 0; row < list.rowCount(kelm::ModelIndex()); ++row) {
            if (list.rowAt(row)->property->name().toUtf8() == "gauge/specialFormat")
                return list.rowAt(row)->property;
        }
        return {};
    };
    struct Case
    {
        const char* label;
        const char* code;
        kelm::GaugeJustify justify;
    };
    // The order of the rows matters, since the justification carries over. The gauge starts at
    // right and the network codes leave that alone, "Channel Name" turns it to left, and the later
    // two show left only because they do not touch it.
    for (const Case c : {Case{"Network Client Status", "vnc", kelm::GaugeJustify::Right},
                         Case{"Network Status", "vn", kelm::GaugeJustify::Right},
                         Case{"Channel Name", "@name", kelm::GaugeJustify::Left},
                         Case{"Frame Rate", "va", kelm::GaugeJustify::Left},
                         Case{"None", "#", kelm::GaugeJustify::Left}}) {
        const std::int32_t steps = m_history.undoPosition();
        ASSERT_TRUE(special()) << c.label;
        special()->setValueText(kelm::String::fromUtf8(c.label));
        EXPECT_EQ(storedFormat(*gauge), c.code) << c.label;
        EXPECT_EQ(gauge->justify(), c.justify) << c.label;
        EXPECT_EQ(m_history.undoPosition(), steps + 1) << c.label;
        EXPECT_EQ(special()->valueText().toUtf8(), c.label);
    }
    // "vnc" shows its sample, "vn" its own.
    gauge->setFormatText(kelm::String(L"vnc"));
    EXPECT_EQ(gauge->valueText().toUtf8(), "NET NO CLIENT");
    // Blanks around the code and upper case make no difference: the text is still taken for vn.
    // The unknown third letter in vnx further down falls back to the same sample.
    gauge->setFormatText(kelm::String(L" VN "));
    EXPECT_EQ(gauge->valueText().toUtf8(), "Network 255.255.255.255");
    gauge->setFormatText(kelm::String(L"vnx"));
    EXPECT_EQ(gauge->valueText().toUtf8(), "Network 255.255.255.255");
}

class ValueGaugeInputTest : public ValueGaugeTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the channels and the gauge are made in the setup
        // that it prepares.
        ValueGaugeTest::SetUp();
        speed = numericChannel("Speed");
        clock = numericChannel("Clock");
        ASSERT_NE(speed.get(), nullptr);
        ASSERT_NE(clock.get(), nullptr);
        SetupChannel* timed = clock->primaryChannel().get();
        ASSERT_NE(timed, nullptr);
        {
            // The change of sensor type gets a step of its own, and the braces close it before the
            // channel is refreshed. Refreshing comes next, and only then is the channel asked
            // whether it counts as a time channel.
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
        // Released in the reverse order of SetUp, so that the gauge does not outlive the model and
        // setup that the base fixture takes down.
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
    // The message carries the channel's name, "Clock", so it is matched in full here. The checks
    // that expect silence look only for the common part and would catch the complaint under any
    // name.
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
    // The input is set after the format here, and the test asks for the text to be worked out
    // again. In TheNameOfTheInputSizesTheGauge the format comes second and no such call is made.
    gauge->updateValueText();
    EXPECT_EQ(gauge->valueText().toUtf8(), "Speed");
}

TEST_F(ValueGaugeInputTest, AnotherColourModeInputRemovesTheAlarmLimit)
{
    ASSERT_NE(gauge, nullptr);
    // The limit is written straight to the item. It belongs to the input that chooses the colour,
    // so a value set for one channel must not stay on for another.
    gauge->item()->insertValueT(VID_LIMITER_START, 50.0);
    gauge->setColourModeInput(speed);
    EXPECT_EQ(gauge->colourModeInput().get(), speed.get());
    EXPECT_FALSE(gauge->item()->hasValue(VID_LIMITER_START));
    // The same input again keeps a limit stored meanwhile.
    gauge->item()->insertValueT(VID_LIMITER_START, 20.0);
    gauge->setColourModeInput(speed);
    EXPECT_TRUE(gauge->item()->hasValue(VID_LIMITER_START));
}

TEST_F(ValueGaugeInputTest, ALapTimeInputIsToldToUseAnIntermediateChannel)
{
    ASSERT_NE(gauge, nullptr);
    const kelm::GuardedPtr<Channel> lap = numericChannel("Lap");
    ASSERT_NE(lap.get(), nullptr);
    SetupChannel* lapChannel = lap->primaryChannel().get();
    ASSERT_NE(lapChannel, nullptr);
    {
        const kelm::SetupUndoScope scope(*m_setup, kelm::String(L"fixture"));
        lapChannel->setSensorType(TID_LAP_TIME_SSR);
    }
    lapChannel->refresh();
    // A lap time channel is a time channel as well, so both complaints could apply. The test
    // expects the one message with the added hint.
    ASSERT_TRUE(lapChannel->isLapTimeChannel());
    ASSERT_TRUE(lapChannel->isTimeChannel());
    gauge->setInput(lap);
    gauge->setFormatText(kelm::String(L"#.#"));
    PassiveSetupCheckModel checks;
    gauge->checkSetup(checks);
    const std::string expected = "Value gauge input \"Lap\" requires a time format (e.g. \"sff\").  For lap timing "
                                 "channels, using an intermediate channel will convert the time to seconds.";
    const auto found = std::find_if(checks.messages().begin(), checks.messages().end(),
                                    [&](const auto& m) { return m.text.toUtf8() == expected; });
    // Stops the test if the message is missing; the next lines would otherwise read through the
    // end iterator.
    ASSERT_NE(found, checks.messages().end());
    EXPECT_EQ(found->severity, PassiveSetupCheckModel::Error);
    EXPECT_EQ(found->item.get(), gauge->item().get());
    // A time format satisfies it; the exact time message of a plain time channel has no tail.
    gauge->setFormatText(kelm::String(L"Hms"));
    EXPECT_FALSE(anyContains(checkTexts(*gauge), "requires a time format"));
    gauge->setInput(clock);
    gauge->setFormatText(kelm::String(L"#.#"));
    const std::vector<std::string> texts = checkTexts(*gauge);
    EXPECT_NE(std::find(texts.begin(), texts.end(),
                        "Value gauge input \"Clock\" requires a time format (e.g. \"sff\")."),
              texts.end());
}

TEST_F(ValueGaugeInputTest, TheNameOfTheInputSizesTheGauge)
{
    ASSERT_NE(gauge, nullptr);
    gauge->setInput(speed);
    gauge->setFormatText(kelm::String(L"@name"));
    EXPECT_EQ(gauge->valueText().toUtf8(), "Speed");
    // For an ordinary format text() is a sample that does not depend on the input. For a
    // placeholder it is the channel's name, so the gauge's size follows the name.
    EXPECT_EQ(gauge->text().toUtf8(), "Speed") << "a placeholder's text is the sample";
    const wxSize extent = measured(gauge->font(), gauge->valueText()).first;
    EXPECT_EQ(gauge->size(), (GaugeSize{extent.GetWidth(), extent.GetHeight()}));
    // No "Missing input" with an input, whatever the format.
    EXPECT_FALSE(anyContains(checkTexts(*gauge), "Missing input"));
    // Another placeholder shows "!FORMAT" for a channel.
    gauge->setFormatText(kelm::String(L"@other"));
    EXPECT_EQ(gauge->valueText().toUtf8(), "!FORMAT");
    // A preview does not replace a placeholder.
    gauge->setFormatText(kelm::String(L"@name"));
    gauge->setPreviewValue(12.0);
    EXPECT_EQ(gauge->valueText().toUtf8(), "Speed");
}

TEST_F(ValueGaugeInputTest, TheColourModeInputAndTheLimitGoInOneStep)
{
    ASSERT_NE(gauge, nullptr);
    // The gauge first gets another input, so that undo has a real channel to return to and not
    // just an empty setting.
    gauge->setColourModeInput(clock);
    ASSERT_EQ(gauge->colourModeInput().get(), clock.get());
    // The limit goes in after the input, because setting an input removes it. The undo position is
    // read only after that, so this write is not counted.
    gauge->item()->insertValueT(VID_LIMITER_START, 50.0);
    const std::int32_t steps = m_history.undoPosition();
    const std::size_t reports = m_gauges->changeReports();
    gauge->setColourModeInput(speed);
    EXPECT_EQ(m_history.undoPosition(), steps + 1);
    EXPECT_GT(m_gauges->changeReports(), reports);
    EXPECT_EQ(gauge->colourModeInput().get(), speed.get());
    EXPECT_FALSE(gauge->item()->hasValue(VID_LIMITER_START));
    m_history.undo();
    // One undo brings back the input and the limit together. Had the limit been removed outside
    // the step, its 50.0 would be missing here.
    EXPECT_EQ(gauge->colourModeInput().get(), clock.get());
    EXPECT_EQ(gauge->item()->storedValueTP<double>(VID_LIMITER_START), 50.0);
    m_history.redo();
    EXPECT_EQ(gauge->colourModeInput().get(), speed.get());
    EXPECT_FALSE(gauge->item()->hasValue(VID_LIMITER_START));
    // The same input again: no step, no report.
    const std::int32_t after = m_history.undoPosition();
    const std::size_t reported = m_gauges->changeReports();
    gauge->setColourModeInput(speed);
    EXPECT_EQ(m_history.undoPosition(), after);
    EXPECT_EQ(m_gauges->changeReports(), reported);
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
    // The filter keeps the order of the panel and any repeats, so this comparison fails for a
    // missing row, a row listed twice or two rows that changed places.
    EXPECT_EQ(found, own);
    EXPECT_EQ(std::count(names.begin(), names.end(), "gauge/backgroundColour"), 0) << "only where the display needs it";

    const kelm::RCPtr<kelm::Property> special = rowNamed("gauge/specialFormat");
    ASSERT_TRUE(special);
    EXPECT_EQ(special->valueText().toUtf8(), "None");
    special->setValueText(kelm::String(L"Serial Number"));
    EXPECT_EQ(storedFormat(*gauge), "vs");
    // The row is looked up again by name after the edit, since special was fetched before the
    // format changed.
    EXPECT_EQ(rowNamed("gauge/specialFormat")->valueText().toUtf8(), "Serial Number");
    // A label that is not among the choices is ignored: the stored code stays vs, and no exception
    // reaches the caller.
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
    // Setting a property's text does not throw to the caller; the exception goes to this reporter.
    // The one installed before is kept and put back right after the edit, because the lambda
    // refers to a local vector that does not outlive the test.
    const kelm::PropertyExceptionReporter previous =
        kelm::setPropertyExceptionReporter([&reported](const std::exception& error) {
            // The cast to a pointer gives null for another exception type, whose what() is then
            // recorded. An unexpected error thus shows up in the comparison instead of being lost.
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
    // The row takes typed text, so 2.5 passes through the field's own conversion before it reaches
    // the gauge. That conversion is also where an emptied field becomes NaN.
    preview->setValueText(kelm::String(L"2.5"));
    EXPECT_EQ(gauge->previewValue(), 2.5);
    preview->setValueText(kelm::String());
    EXPECT_TRUE(std::isnan(gauge->previewValue()));
    EXPECT_TRUE(rowNamed("gauge/inputPreviewValue")->valueText().isEmpty());
    EXPECT_EQ(gauge->valueText(), gauge->text()) << "the sample text without a preview";
}

} // namespace
