/*
 * Types text into the integer and floating-point edits as a user would, then checks the text
 * shown, the number read from it and the values sent through valueChanged. The fixture owns a
 * frame with one panel, the parent of the edits, and record() gathers what an edit sends in a
 * vector. A typical case calls retype() to change the text and then enter() or loseFocus() to end
 * the edit. Enter sends the committed number, or the old one if the text was put back, while
 * losing the focus on a bad text puts the old one back and sends nothing.
 */
#include "gui/edits/kelm_gui_wx_numberedit.h"

#include "test_gui_app.h"

#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "xml/kelm_settingsproperty.h"
#include "test_editsupport.h"

#include <wx/frame.h>
#include <wx/panel.h>

#include <gtest/gtest.h>

#include <cfloat>
#include <clocale>
#include <cmath>
#include <locale>
#include <vector>

using kelm::String;
using namespace kelm::gui::wx;
using testgui::Owned;

namespace {

using testgui::retype;
using testgui::enter;
using testgui::loseFocus;

// Tests create their edits with a bare new and don't delete them: wxWidgets destroys child windows
// with their parent, so destroying the frame takes the panel and the edits along.
class NumberEditTest : public ::testing::Test
{
protected:
    NumberEditTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"numbers", wxPoint(50, 50), wxSize(300, 200)))
    {
        m_panel = new wxPanel(m_frame.get());
    }


    // Value is deduced from the vector, so the element type the caller picks is also the type the
    // slot receives. Connecting sends nothing by itself; the vector stays empty until the edit
    // commits.
    template <class Value, class Edit>
    static std::vector<Value>& record(Edit& edit, std::vector<Value>& values)
    {
        edit.valueChanged.connect([&values](Value v) { values.push_back(v); });
        return values;
    }

    Owned<wxFrame> m_frame;
    wxPanel* m_panel = nullptr;
};

TEST_F(NumberEditTest, IntEditRevertsRejectedText)
{
    auto* const edit = new IntEdit(m_panel, 50, 10);
    auto validator = kelm::makeRC<IntValidator>(10);
    // The range decides what may be typed. 101 is above the maximum and more digits can't bring it
    // down, so it is refused at once; a lone minus sign may still become -7, so it stays until the
    // edit ends.
    validator->minimum = -10;
    validator->maximum = 100;
    edit->setValidator(validator);
    std::vector<std::int64_t> values;
    record(*edit, values);

    retype(*edit, L"abc");
    EXPECT_EQ(edit->number(), 0);   // no number while only letters are there
    retype(*edit, L"12a");
    EXPECT_EQ(edit->value(), L"12a");
    // The text 12a is no number, so Enter first puts back 50 and then sends that. The leading 12
    // must not arrive.
    enter(*edit);
    EXPECT_EQ(edit->value(), L"50");
    EXPECT_EQ(values, (std::vector<std::int64_t>{50}));   // Enter sends the text put back
    values.clear();

    retype(*edit, L"101");          // refused at once
    EXPECT_EQ(edit->value(), L"50");
    retype(*edit, L"-");
    EXPECT_EQ(edit->value(), L"-");
    // Unlike Enter, leaving the field restores 50 silently, so values stays empty.
    loseFocus(*edit);
    EXPECT_EQ(edit->value(), L"50");
    EXPECT_TRUE(values.empty());

    retype(*edit, L"-7");
    enter(*edit);
    EXPECT_EQ(values, (std::vector<std::int64_t>{-7}));
    enter(*edit);                   // every Enter sends, changed or not
    EXPECT_EQ(values, (std::vector<std::int64_t>{-7, -7}));
}

// The conversions stop at the first stray character; a typed getter must not read the digits
// before it as the number.
TEST_F(NumberEditTest, TypedGettersReadZeroForTextsThatAreNotWhollyANumber)
{
    // Typed texts the validators let stand while typing.
    auto* const ints = new IntEdit(m_panel, 3, 10);
    // Reading up to the stray character would give 1 for 1-2 and 5 for 5_, where 0 is wanted; a
    // leading sign is part of the number. Only the first entry spells out the pair type, from
    // which the list's element type is deduced.
    for (const auto& [text, expected] : {std::pair<const wchar_t*, std::int64_t>{L"12a", 0}, {L"1-2", 0},
                                         {L"0x10", 0}, {L"5_", 0}, {L"+5", 5}, {L"-1", -1}}) {
        SCOPED_TRACE(String(text).ToStdString());
        retype(*ints, text);
        // Stops if typing changed or refused the text, since the getter would then be checked
        // against a different text.
        ASSERT_EQ(ints->value(), text);
        EXPECT_EQ(ints->number(), expected);
    }

    auto* const uints = new UIntEdit(m_panel, 3, 10);
    for (const auto& [text, expected] :
         {std::pair<const wchar_t*, std::uint64_t>{L"12a", 0}, {L"0x10", 0}, {L"42", 42}}) {
        SCOPED_TRACE(String(text).ToStdString());
        retype(*uints, text);
        ASSERT_EQ(uints->value(), text);
        EXPECT_EQ(uints->number(), expected);
    }

    // The typing goes to the inner edit(), the number is read from the outer control. With hex on,
    // a 0x prefix is accepted and 0x1A reads as 1 * 16 + 10 = 26, while g is no hex digit and
    // makes the whole text read as 0.
    auto* const hex = new UIntEditWithHexOption(m_panel, 26);
    hex->setHex(true);
    for (const auto& [text, expected] : {std::pair<const wchar_t*, std::uint64_t>{L"1g", 0}, {L"0x1A", 26}}) {
        SCOPED_TRACE(String(text).ToStdString());
        retype(*hex->edit(), text);
        ASSERT_EQ(hex->edit()->value(), text);
        EXPECT_EQ(hex->number(), expected);
    }
}

TEST_F(NumberEditTest, UIntEditBasesDigitsAndMinimum)
{
    // The base is the last argument: 255 in base 16 shows as FF, in capitals and without a prefix.
    // Typed input may have the prefix and small letters, so 0xfe gives 15 * 16 + 14 = 254.
    auto* const hex = new UIntEdit(m_panel, 255, 16);
    EXPECT_EQ(hex->value(), L"FF");
    std::vector<std::uint64_t> values;
    record(*hex, values);
    retype(*hex, L"0xfe");
    enter(*hex);
    EXPECT_EQ(values, (std::vector<std::uint64_t>{254}));
    EXPECT_EQ(hex->number(), 254u);

    // The 4 is the digit count the text is padded to. 7F grows to 007F when Enter commits it, and
    // the number stays 127.
    auto* const padded = new UIntEdit(m_panel, 0x10, 0, 0xFFFF, 4, 16);
    retype(*padded, L"7F");
    enter(*padded);
    EXPECT_EQ(padded->value(), L"007F");
    EXPECT_EQ(padded->number(), 0x7Fu);

    auto* const limited = new UIntEdit(m_panel, 20, 10, 999, 0, 10);
    std::vector<std::uint64_t> limitedValues;
    record(*limited, limitedValues);
    retype(*limited, L"5");
    EXPECT_EQ(limited->value(), L"5");   // may still grow to 50
    // The minimum of 10 is applied when the edit ends, because refusing the 5 at once would make
    // 50 impossible to type. Here the text is left at 5, so 20 returns and nothing is sent.
    loseFocus(*limited);
    EXPECT_EQ(limited->value(), L"20");
    EXPECT_TRUE(limitedValues.empty());

    // Above the signed range the unsigned value still arrives.
    auto* const wide = new UIntEdit(m_panel, 0, 10);
    std::vector<std::uint64_t> wideValues;
    record(*wide, wideValues);
    // This is 2^64 - 1, the largest value of the type. A detour through a signed 64-bit integer or
    // a double could not carry it exactly.
    retype(*wide, L"18446744073709551615");
    enter(*wide);
    EXPECT_EQ(wideValues, (std::vector<std::uint64_t>{UINT64_MAX}));
    retype(*wide, L"99999999999999999999");   // refused: overflows
    EXPECT_EQ(wide->value(), L"18446744073709551615");

    // An empty text is committed only where allowed, and reports no number; Enter on the text
    // put back sends that again.
    wide->Remove(0, -1);
    enter(*wide);
    EXPECT_EQ(wide->value(), L"18446744073709551615");
    EXPECT_EQ(wideValues, (std::vector<std::uint64_t>{UINT64_MAX, UINT64_MAX}));
    // From here Enter accepts the empty text but sends nothing, so the count stays at 2. number()
    // gives 0 for it, the same as for a typed 0; only the text tells them apart.
    wide->allowEmpty(true);
    wide->Remove(0, -1);
    enter(*wide);
    EXPECT_EQ(wide->value(), L"");
    EXPECT_EQ(wide->number(), 0u);
    EXPECT_EQ(wideValues.size(), 2u);
}

TEST_F(NumberEditTest, DoubleEditRoundingAndFormats)
{
    auto* const edit = new DoubleEdit(m_panel, 0);
    edit->setRoundDigits(3);
    struct Case
    {
        double in;
        double out;
    };
    // With three digits 1.23456 scales to 1234.56, rounds to 1235 and comes back as 1.235. Scaling
    // 1e306 by 1000 would give 1e309, beyond the largest double.
    for (const Case c : {Case{1.23456, 1.235}, Case{-1.0005, -1.001}, Case{-0.0001, 0.0}, Case{2.5, 2.5},
                       // Scaling by the rounding factor must not overflow a large value to infinity.
                       Case{1e306, 1e306}, Case{-DBL_MAX, -DBL_MAX}, Case{1e300, 1e300}}) {
        edit->setValue(c.in);
        EXPECT_DOUBLE_EQ(edit->number(), c.out) << c.in;
        // Minus zero compares equal to zero, so the check above can't see it; the sign bit has to
        // be tested as well.
        EXPECT_FALSE(std::signbit(edit->number()) && edit->number() == 0) << "minus zero from " << c.in;
    }

    // Typed decimals round as typed, halves away from zero, where the doubles they read as lie
    // just below the half; a value handed over rounds as its shortest text.
    edit->setRoundDigits(2);
    const std::pair<const wchar_t*, double> typed[] = {
        {L"1.005", 1.01}, {L"0.285", 0.29}, {L"-1.005", -1.01}, {L"2.675", 2.68}, {L"1.0049", 1.0}};
    // Multiplying the double 1.005 by 100 gives 100.49999999999999, which would round to 1.00;
    // getting 1.01 shows that the decimal digits were rounded. 1.0049 is the counter-case, truly
    // below the half.
    for (const auto& [text, want] : typed) {
        retype(*edit, text);
        enter(*edit);
        EXPECT_EQ(edit->number(), want) << String(text).ToStdString();
    }
    edit->setValue(1.005);
    EXPECT_EQ(edit->number(), 1.01);

    auto* const shown = new DoubleEdit(m_panel, 0);
    // A maximum drops trailing zeros, so 2.0 shows as 2. A value that rounds to nothing loses its
    // minus sign too: -0.0004999 shows as 0, but -0.0005 is a half and goes to -0.001.
    shown->setMaxDecimals(3);
    struct Text
    {
        double value;
        const wchar_t* text;
    };
    for (const Text t : {Text{2.5, L"2.5"}, Text{2.0, L"2"}, Text{0.1234, L"0.123"}, Text{100, L"100"},
                        Text{-0.0001, L"0"}, Text{-0.0004999, L"0"}, Text{-0.0005, L"-0.001"}, Text{-0.5, L"-0.5"}}) {
        shown->setValue(t.value);
        EXPECT_EQ(shown->value(), t.text) << t.value;
    }
    // A fixed count keeps the zeros and rewrites the text already shown, with no new setValue()
    // needed.
    shown->setDecimals(2);
    EXPECT_EQ(shown->value(), L"-0.50");
}

TEST_F(NumberEditTest, DoubleEditClampingAndEmptyValues)
{
    auto* const edit = new DoubleEdit(m_panel, 0);
    // Without limits clamp() returns its argument, negative or huge.
    for (const double v : {-1e300, 1e300, -3.0})
        EXPECT_EQ(edit->clamp(v), v);
    edit->setValue(-3);
    EXPECT_EQ(edit->number(), -3);
    // A new minimum also corrects the value already held: -3 becomes 0 at once, in the number and
    // in the text.
    edit->setMinimum(0);
    EXPECT_EQ(edit->number(), 0);
    EXPECT_EQ(edit->value(), L"0");
    EXPECT_EQ(edit->clamp(-3), 0);

    std::vector<double> values;
    record(*edit, values);
    edit->setAllowEmpty(true);
    edit->SelectAll();
    edit->WriteText(L"x");   // refused
    edit->Remove(0, -1);
    EXPECT_EQ(edit->value(), L"");
    enter(*edit);
    // An empty DoubleEdit does send on Enter, with NaN standing for no number. NaN is unequal even
    // to itself, so the vector can't be compared with an expected one, and the size is asserted
    // before the element is read.
    ASSERT_EQ(values.size(), 1u);
    EXPECT_TRUE(std::isnan(values[0]));
    // NaN must pass through unchanged; turned into the minimum 0, an empty field would become a
    // number.
    EXPECT_TRUE(std::isnan(edit->roundAndClamp(std::nan(""))));
    EXPECT_EQ(edit->value(), L"");

    // Unparsable text shows the old value again; Enter sends that, leaving nothing.
    edit->setAllowEmpty(false);
    edit->setValue(4.0);
    values.clear();
    // 1e may be the start of 1e5, so it can stand while typing.
    retype(*edit, L"1e");
    loseFocus(*edit);
    EXPECT_EQ(edit->value(), L"4");
    EXPECT_TRUE(values.empty());
    retype(*edit, L"1e");
    enter(*edit);
    EXPECT_EQ(edit->value(), L"4");
    EXPECT_EQ(values, (std::vector<double>{4}));
}

TEST_F(NumberEditTest, DoubleEditTextsIgnoreACommaLocale)
{
    std::locale old;
    try {
        // An unknown name throws in the std::locale constructor, before the global locale is
        // replaced, so the skip has nothing to restore.
        old = std::locale::global(std::locale("de_DE.UTF-8"));
    } catch (const std::runtime_error&) {
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    }
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    auto* const edit = new DoubleEdit(m_panel, 1.5);
    edit->setMaxDecimals(2);
    edit->setValue(2.25);
    // German writes a decimal comma, so locale-dependent code would show 2,25 and read 3.75 as 3.
    // Text and number are kept in locals and checked after the locale is back, so the checks run
    // under the normal one.
    const String text = edit->value();
    retype(*edit, L"3.75");
    enter(*edit);
    const double parsed = edit->number();
    std::locale::global(old);
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_EQ(text, L"2.25");
    EXPECT_EQ(parsed, 3.75);
}

TEST_F(NumberEditTest, ValueSettingReadsAndWritesTheText)
{
    auto* const edit = new DoubleEdit(m_panel, 1.5);
    const auto setting = edit->valueSetting(L"scale");
    EXPECT_EQ(setting->value().toString(), L"1.5");
    setting->apply(kelm::Variant(String(L"2.5")));
    EXPECT_EQ(edit->number(), 2.5);
    // A null variant carries no number and leaves 2.5 in place instead of resetting it to 0.
    setting->apply(kelm::Variant(nullptr));
    EXPECT_EQ(edit->number(), 2.5);
}

// A programmatic text that a slot answers by destroying the edit: the value is not read back
// from the dead control.
TEST_F(NumberEditTest, DoubleEditTextSetStopsWhenASlotDestroyedIt)
{
    auto* const edit = new DoubleEdit(m_panel, 1);
    // The slot runs inside setValue(), so the edit is gone before that call returns. There is
    // nothing left to compare: the test holds if neither the rest of setValue() nor a queued event
    // touches the freed control.
    edit->textChanged.connect([edit](const String&) { delete edit; });
    edit->setValue(String(L"2.5"));
    testsupport::runPendingEvents();
}

TEST_F(NumberEditTest, HexOptionKeepsTheNumber)
{
    auto* const edit = new UIntEditWithHexOption(m_panel, 26);
    std::vector<std::uint64_t> values;
    record(*edit, values);
    edit->setHex(true);
    EXPECT_EQ(edit->edit()->value(), L"1A");
    EXPECT_TRUE(edit->isHex());
    EXPECT_EQ(edit->number(), 26u);
    // Switching the base rewrites 1A as 26 but leaves the number alone, so no value is sent for
    // it.
    edit->setHex(false);
    EXPECT_EQ(edit->edit()->value(), L"26");
    EXPECT_TRUE(values.empty());

    edit->setHex(true);
    retype(*edit->edit(), L"ff");
    // Enter in the inner edit arrives as valueChanged of the outer control, where record() is
    // connected.
    enter(*edit->edit());
    EXPECT_EQ(values, (std::vector<std::uint64_t>{255}));
}

TEST_F(NumberEditTest, BuddyInterface)
{
    auto* const ints = new IntEdit(m_panel, 0);
    std::vector<std::int64_t> intValues;
    record(*ints, intValues);
    // The fraction is cut towards zero, giving -7 where rounding down would give -8. A value set
    // this way is sent like a typed one.
    ints->setBuddyValue(-7.9);
    EXPECT_EQ(ints->value(), L"-7");
    EXPECT_EQ(intValues, (std::vector<std::int64_t>{-7}));
    EXPECT_EQ(ints->buddyRange().step, 1);

    // 2^63 is the first value a signed 64-bit integer can't hold, so the conversion must not go
    // through one. Negative input ends at 0 and 12.7 loses its fraction.
    EXPECT_EQ(doubleToUInt64(9223372036854775808.0), std::uint64_t{1} << 63);
    EXPECT_EQ(doubleToUInt64(-1), 0u);
    EXPECT_EQ(doubleToUInt64(12.7), 12u);

    auto* const doubles = new DoubleEdit(m_panel, 1);
    std::vector<double> doubleValues;
    record(*doubles, doubleValues);
    // The edit already holds 1, so nothing is sent; the change to 2 is.
    doubles->setBuddyValue(1);
    EXPECT_TRUE(doubleValues.empty());
    doubles->setBuddyValue(2);
    EXPECT_EQ(doubleValues, (std::vector<double>{2}));
    EXPECT_DOUBLE_EQ(doubles->buddyRange().step, 0.1);
    // The step follows the rounding: three digits make it 10^-3, the smallest change that rounding
    // keeps.
    doubles->setRoundDigits(3);
    EXPECT_DOUBLE_EQ(doubles->buddyRange().step, 0.001);
}

} // namespace
