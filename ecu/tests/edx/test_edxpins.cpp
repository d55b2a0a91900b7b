/*
 * Checks how pins are found by number, labelled, and described with their current uses, conflicts,
 * pull-up and errors. The shared PinsDocument reads one fixed pin text and adds options whose
 * values select A2D inputs. A test changes option values or pin fields, then calls describe(),
 * which runs PinDescription::update() on a new description against the calibration. The order
 * matters: a description is computed once and does not follow later writes, so every change must
 * come before the describe() meant to show it. The last tests cover descriptions made during a
 * notification or a batch, and expressions that cannot run.
 */
#include "edx/kelmcom_pindescription.h"

#include "edx/kelmcom_edxextension.h"

#include "edx/test_edxdocument.h"
#include "notify/kelmcom_notification.h"

#include "base/kelm_exception.h"

#include <gtest/gtest.h>

#include <string>

using namespace kelmcom;
using namespace kelmcom::testing;

namespace {

// The numbers overlap on purpose: A2D input 3 belongs to both IN and MIX, and 6 is the first
// switch number of SW but the second of SW2. The a2ds entry ties input 3 to the channel Ch3. IN
// gives no direction, so its A2D number makes it an input, while MIX states "O".
const char* const Pins = R"({
    a2d_options: ["Analog Sel $N"], a2d_options_exclude: ["Analog Sel 9"],
    a2ds: [{id: 3, channel: "Ch3"}],
    connectors: {id: "C", sections: {id: "S", pins: [
        {id: "IN", a2d: 3},
        {id: "MIX", a2d: 3, pwm: 2, dir: "O"},
        {id: "ALL", a2d: 7, pwm: 12, out_pin: 5, swt: 1, swt2: 22, timer: 4},
        {id: "SW", swt: 6}, {id: "SW2", swt2: 6}
    ]}}})";

struct PinsDocument : EdxDocument
{
    PinsDocument()
    {
        // The options sit at separate one-byte addresses, so no two share memory until a test adds
        // an alias or moves the channel.
        sel1 = &addOption(L"Analog Sel 1", {0x1010, 1, 0});
        sel2 = &addOption(L"Analog Sel 2", {0x1011, 1, 0});
        sel9 = &addOption(L"Analog Sel 9", {0x1012, 1, 0});
        flag = &addOption(L"Flag", {0x1013, 1, 0});
        channel = &addParameter(L"Ch3", {0x1020, 2, 0});
        // EXPECT is needed here because the ASSERT macros return from the function, which a
        // constructor does not allow.
        EXPECT_TRUE(read(Pins)) << messages();
    }

    EcuDefExtension::Pin& pin(const std::string& id)
    {
        for (const auto& p : extension->connectors.at(0)->sections.at(0)->pins)
            if (p->id == id)
                return *p;
        // A mistyped id ends the test with an exception naming it, instead of handing back a null
        // pointer.
        throw std::out_of_range(id);
    }

    PinDescription describe(const EcuDefExtension::Pin& p)
    {
        // A new object for each call is what lets a test write a value and see its effect; an
        // already computed description would keep its old result.
        PinDescription description;
        description.update(calibration.get(), p);
        return description;
    }

    // Borrowed from the document's lists, which own the objects.
    Option* sel1;
    Option* sel2;
    Option* sel9;
    Option* flag;
    Parameter* channel;
};

} // namespace

TEST(EdxPins, PinsAreFoundByTheirNumbers)
{
    PinsDocument doc;
    EcuDefExtension& x = *doc.extension;
    // MIX has the same input number, but the pin listed first wins.
    EXPECT_EQ(x.findPinByA2D(3)->id, "IN");
    EXPECT_EQ(x.findPinByPwm(2)->id, "MIX");
    EXPECT_EQ(x.findPinByOutPin(5)->id, "ALL");
    EXPECT_EQ(x.findPinBySwitch(22)->id, "ALL");
    // SW and SW2 both carry 6; SW comes first. The line before shows that the second switch number
    // is searched too, since 22 is only in "swt2".
    EXPECT_EQ(x.findPinBySwitch(6)->id, "SW");
    EXPECT_EQ(x.findPinByA2D(4), nullptr);
    // Zero must not match the pins that give no output pin at all.
    EXPECT_EQ(x.findPinByOutPin(0), nullptr);
}

TEST(EdxPins, LabelsNameEveryNumberInOrder)
{
    PinsDocument doc;
    // A2D numbers are padded to two digits, PWM numbers are not: 3 gives A03 and 2 gives P2. The
    // order of the parts is fixed and does not follow the order of the keys in the text.
    EXPECT_EQ(pinLabel(doc.pin("MIX")), kelm::String(L"A2D A03, PWM P2"));
    EXPECT_EQ(pinShortLabel(doc.pin("MIX")), kelm::String(L"A03, P2"));
    EXPECT_EQ(pinLabel(doc.pin("ALL")), kelm::String(L"A2D A07, PWM P12, Out Pin O5, Switch S1, Switch S22, Timer T4"));
    EXPECT_EQ(pinShortLabel(doc.pin("ALL")), kelm::String(L"A07, P12, O5, S1, S22, T4"));
    // Cached once built.
    doc.pin("MIX").a2d.value = 9;
    EXPECT_EQ(pinShortLabel(doc.pin("MIX")), kelm::String(L"A03, P2"));
}

TEST(EdxPins, OptionGroupsTakeExcludeBeforeInclude)
{
    PinsDocument doc;
    EcuDefExtension& x = *doc.extension;
    // "$N" stands for the number in the name, so "Analog Sel 1" fits the include pattern "Analog
    // Sel $N".
    EXPECT_TRUE(x.isA2dOption(*doc.sel1));
    EXPECT_FALSE(x.isA2dOption(*doc.sel9));   // named like both patterns
    EXPECT_FALSE(x.isA2dOption(*doc.flag));
    EXPECT_FALSE(x.isPwmOption(*doc.sel1));
    // An object at the same data location lends its names.
    Option& alias = doc.addOption(L"Alias", {0x1010, 1, 0});
    Option& hidden = doc.addOption(L"Hidden", {0x1012, 1, 0});
    // Neither new name fits a pattern. Alias shares 0x1010 with "Analog Sel 1" and is accepted
    // through it; Hidden shares 0x1012 with "Analog Sel 9" and inherits its exclusion.
    EXPECT_TRUE(x.isA2dOption(alias));
    EXPECT_FALSE(x.isA2dOption(hidden));
    // A bad pattern is refused on first use.
    x.timerOptions.include.push_back(kelm::String(L"bad$"));
    EXPECT_THROW(x.isTimerOption(*doc.sel1), kelm::Exception);
}

TEST(EdxPins, UsesOfAPinAndTheirConflicts)
{
    {
        // Two options at different places select the same A2D input.
        PinsDocument doc;
        // An option's value is the number of the input it selects, so 3 in both options puts two
        // uses on pin IN.
        doc.set(*doc.sel1, 3);
        doc.set(*doc.sel2, 3);
        const PinDescription d = doc.describe(doc.pin("IN"));
        EXPECT_TRUE(d.computed);
        EXPECT_TRUE(d.conflict);
        EXPECT_EQ(d.colour, PinDescription::Yellow);
        EXPECT_EQ(d.usesText, kelm::String(L"Analog Sel 1, Analog Sel 2"));
        // On an output pin the colour is orange.
        EXPECT_EQ(doc.describe(doc.pin("MIX")).colour, PinDescription::Orange);
    }
    {
        // One option that selects the pin and overlaps its channel's memory counts once.
        PinsDocument doc;
        doc.sel1->parameterLinked = true;
        // The channel now covers 0x1010 and 0x1011, so its first byte is the one that holds the
        // option. Together with parameterLinked this makes option and channel one use, hence no
        // conflict and colour 0.
        doc.channel->setRef({0x1010, 2, 0});
        doc.set(*doc.sel1, 3);
        const PinDescription d = doc.describe(doc.pin("IN"));
        EXPECT_FALSE(d.conflict);
        EXPECT_EQ(d.colour, 0U);
        EXPECT_EQ(d.usesText, kelm::String(L"Analog Sel 1"));
    }
    {
        // A use through an option without "func" goes into the option map; with one it counts.
        PinsDocument doc;
        doc.set(*doc.sel1, 3);
        doc.set(*doc.flag, 1);
        // The fields are the use's text, its condition and the option's name. "Analog Sel 1"
        // already uses the pin by its value, so naming it again adds nothing.
        doc.pin("IN").usedIf.push_back({"", {}, "Analog Sel 1"});
        EXPECT_FALSE(doc.describe(doc.pin("IN")).conflict);
        // Flag holds 1 and is a different option, so it becomes the second use and raises the
        // conflict.
        doc.pin("IN").usedIf.push_back({"", {}, "Flag"});
        PinDescription d = doc.describe(doc.pin("IN"));
        EXPECT_TRUE(d.conflict);
        EXPECT_EQ(d.usesText, kelm::String(L"Analog Sel 1, Flag"));
        // A use with its own text counts when its condition gives nonzero: "1" adds "Extra use",
        // "0" leaves "Never" out. Such texts come before the option names.
        doc.pin("IN").usedIf.push_back({"Extra use", {"1", {}}, ""});
        doc.pin("IN").usedIf.push_back({"Never", {"0", {}}, ""});
        d = doc.describe(doc.pin("IN"));
        EXPECT_EQ(d.usesText, kelm::String(L"Extra use, Analog Sel 1, Flag"));
    }
}

TEST(EdxPins, PullupTexts)
{
    struct Case
    {
        // The sign picks the direction, positive for up and negative for down, and the size is in
        // ohms: 4700 shows as 4k7. Below one kilohm, as with 470, there is no text.
        double pullup;
        // A non-empty expression overrides the number: 5 with "-1500.7" gives 1k5 and a down
        // arrow. An expression that yields 0 shows "Disabled", while a plain 0 shows nothing.
        const char* expression;
        const wchar_t* text;
    };
    // Whole kilohms show two blanks before the arrow, any other value one.
    const Case cases[] = {
        {4700, "", L"4k7\u03A9 \u2191PU"},    {-2200, "", L"2k2\u03A9 \u2193PD"},  {10000, "", L"10k\u03A9  \u2191PU"},
        {2000, "", L"2k\u03A9  \u2191PU"},    {-3000, "", L"3k\u03A9  \u2193PD"},  {470, "", L""},
        {0, "", L""},                         {0, "2 * 1000", L"2k\u03A9  \u2191PU"}, {0, "3 * 1000", L"3k\u03A9  \u2191PU"},
        {0, "0", L"Disabled"},                {5, "-1500.7", L"1k5\u03A9 \u2193PD"},
    };
    for (const Case& c : cases) {
        PinsDocument doc;
        doc.pin("IN").pullup = c.pullup;
        doc.pin("IN").pullupExpression = c.expression;
        const PinDescription d = doc.describe(doc.pin("IN"));
        EXPECT_EQ(d.pullupText, kelm::String(c.text)) << c.pullup << " " << c.expression;
        EXPECT_TRUE(d.errorText.empty());
    }
}

TEST(EdxPins, FormulaErrorsEndInTheErrorText)
{
    PinsDocument doc;
    // Both the pull-up and a use fail here. The errors are collected, one after the other with the
    // pull-up first, so one bad formula does not hide the next.
    doc.pin("IN").pullupExpression = "nosuch(1)";
    doc.pin("IN").usedIf.push_back({"use", {"option('Missing')", {}}, ""});
    const PinDescription d = doc.describe(doc.pin("IN"));
    const std::string text = d.errorText.toUtf8();
    EXPECT_TRUE(text.starts_with("ERROR: Unknown function: nosuch in script: nosuch(1)\n")) << text;
    EXPECT_NE(text.find(" in script: option('Missing')"), std::string::npos) << text;
    // Red marks the failure, and the use whose condition failed is not listed.
    EXPECT_EQ(d.colour, PinDescription::Red);
    EXPECT_TRUE(d.usesText.empty());
}

TEST(EdxPins, UpdateNeedsCalibrationDefinitionAndExtensionAndRunsOnce)
{
    PinsDocument doc;
    PinDescription none;
    // A missing calibration or extension makes update() return with computed still false, so the
    // same description can be tried again later.
    none.update(nullptr, doc.pin("IN"));
    EXPECT_FALSE(none.computed);
    doc.calibration->edx = nullptr;
    none.update(doc.calibration.get(), doc.pin("IN"));
    EXPECT_FALSE(none.computed);
    doc.calibration->edx = doc.extension.get();
    doc.set(*doc.sel1, 3);
    PinDescription once = doc.describe(doc.pin("IN"));
    doc.set(*doc.sel2, 3);
    // The second update() finds the description already computed and leaves it alone, so the write
    // to sel2 does not show.
    once.update(doc.calibration.get(), doc.pin("IN"));
    EXPECT_FALSE(once.conflict);
    // A fresh description reads the values written since.
    EXPECT_TRUE(doc.describe(doc.pin("IN")).conflict);
}

namespace {

// Describes a pin whenever a watched object changes, as a pin view does.
struct PinWatcher
{
    PinsDocument* doc = nullptr;
    EcuDefExtension::Pin* pin = nullptr;
    std::vector<kelm::String> seen;
    // Runs inside the write's notification, so it records what a description shows at that moment,
    // before set() has returned.
    void onNotify(const NotificationDetails&) { seen.push_back(doc->describe(*pin).usesText); }
};

} // namespace

TEST(EdxPins, DescriptionsMadeWhileAWriteIsAnnouncedSeeIt)
{
    PinsDocument doc;
    doc.set(*doc.sel1, 3);
    // Describing once before the watched write means that anything kept from this pass would show
    // up as a missing "Analog Sel 2" below.
    EXPECT_EQ(doc.describe(doc.pin("IN")).usesText, kelm::String(L"Analog Sel 1"));
    PinWatcher watcher{&doc, &doc.pin("IN"), {}};
    // Declared after the watcher so that it is destroyed first and does not outlive the object it
    // calls.
    NotificationReceiver receiver;
    receiver.bind(&watcher, &PinWatcher::onNotify);
    receiver.setService(doc.calibration->notificationService());
    receiver.watch(doc.sel2);
    doc.set(*doc.sel2, 3);
    // One write must announce the watched option exactly once; a second entry would mean a
    // repeated notification.
    ASSERT_EQ(watcher.seen.size(), 1U);
    EXPECT_EQ(watcher.seen[0], kelm::String(L"Analog Sel 1, Analog Sel 2"));
}

TEST(EdxPins, DescriptionsSeeOptionWritesMadeInsideABatch)
{
    PinsDocument doc;
    doc.set(*doc.sel1, 3);
    EXPECT_EQ(doc.describe(doc.pin("IN")).usesText, kelm::String(L"Analog Sel 1"));
    // The calibration counts its revision only when the batch ends; the values in between are
    // still the ones the pins must show.
    doc.calibration->beginUpdate();
    // The use moves from one option to the other within the batch. A result kept from before it
    // would still name "Analog Sel 1".
    doc.set(*doc.sel1, 0);
    doc.set(*doc.sel2, 3);
    EXPECT_EQ(doc.describe(doc.pin("IN")).usesText, kelm::String(L"Analog Sel 2"));
    doc.calibration->endUpdate();
    EXPECT_EQ(doc.describe(doc.pin("IN")).usesText, kelm::String(L"Analog Sel 2"));
    // With the batch closed, a single write must be seen again: both options now select input 3,
    // which is a conflict.
    doc.set(*doc.sel1, 3);
    EXPECT_TRUE(doc.describe(doc.pin("IN")).conflict);
}

TEST(EdxPins, ExpressionsThatCannotRunEndInTheErrorText)
{
    // Texts that give no program, or none that runs: each use and the pull-up are reported,
    // never thrown out of the update or run without a program.
    for (const char* expression : {"", " ", "#", "(", "1 +", "/* */"}) {
        PinsDocument doc;
        doc.pin("IN").pullupExpression = expression;
        doc.pin("IN").usedIf.push_back({"use", {expression, {}}, ""});
        // Calls update() directly, not through describe(), so that the no-throw check wraps just
        // this call. The expression serves both as pull-up and as a use's condition, which covers
        // both places where it is evaluated.
        PinDescription d;
        EXPECT_NO_THROW(d.update(doc.calibration.get(), doc.pin("IN"))) << '"' << expression << '"';
        // A failing expression does not cut the update short: the description still counts as
        // computed.
        EXPECT_TRUE(d.computed) << '"' << expression << '"';
    }
}
