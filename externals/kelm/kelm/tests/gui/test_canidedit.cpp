// The CAN identifier edit: its window-free state first (texts, reading typed numbers, the
// form choice, the S/E toggle, clearing), then the window for what only the window does.
#include "test_editsupport.h"
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"

#include "gui/edits/kelm_gui_canidlogic.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/edits/kelm_gui_wx_canidedit.h"
#include "gui/app/kelm_gui_wx_settingsevent.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "gui/edits/kelm_gui_wx_textedit.h"

#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <gtest/gtest.h>

#include <vector>

#include <cstdint>
#include <optional>

using kelm::CanId;
using kelm::String;
using namespace kelm::gui::wx;
using testgui::Owned;

namespace {

// Hexadecimal is the absence of both flags, so it cannot be combined with another form; Decimal
// and Register can be set together, and decimal wins.
constexpr unsigned Hex = 0;
constexpr unsigned Register = CanIdRegisterForm;
constexpr unsigned Decimal = CanIdDecimal;

// GoogleTest compares and prints the texts as UTF-8.
std::string narrow(const String& text)
{
    return text.toUtf8();
}

} // namespace

// The word holds the identifier in its low bits, the extended marker in bit 29 and two flags above
// it. The register form shifts a standard identifier left by 5 and an extended one by 3: 0x7FF
// becomes 0xFFE0, and 1 with the marker becomes 8. The marker itself does not appear in any text;
// it shows only in the number of digits and in the shift.
TEST(CanIdText, FormatsEachDisplayForm)
{
    struct Case { std::uint32_t id; unsigned flags; const char* want; } cases[] = {
        {0x123, Hex, "0x123"},
        {0x00A, Hex, "0x00A"},
        {0x2000ABCD, Hex, "0x0000ABCD"},            // eight upper-case digits, leading zeros
        {0x3FFFFFFF, Hex, "0x1FFFFFFF"},
        {0xC0000123, Hex, "0x123"},                  // the top flags are not shown
        {0x7FF, Register, "0xFFE0"},                 // standard: bits 5-15
        {0x001, Register, "0x0020"},
        {0x20000001, Register, "0x00000008"},        // extended: bits 3-31
        {0x3FFFFFFF, Register, "0xFFFFFFF8"},
        {291, Decimal, "291"},
        {0x20000000 | 70000, Decimal, "70000"},
        {0x7FF, Decimal | Register, "2047"},         // decimal wins over the register form
        // A word whose identifier is wider than its form: every digit shown, never cut to the
        // field width (a cut text taken over again would be another identifier).
        {0x1234, Hex, "0x1234"},
        {0x1234, Register, "0x24680"},
        {0xC0012345, Hex, "0x12345"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(narrow(formatCanId(CanId(c.id), c.flags)), c.want) << std::hex << c.id << " flags " << c.flags;
}

// A prefix or a trailing h beats the flags; without one, the flags choose the radix, so 10 is 16
// or 10. A leading b means binary only in decimal mode, because b is a digit in hexadecimal.
// Anything that does not fit 32 bits is refused, not wrapped. Whether a number is a valid
// identifier is not decided here: FFFFFFFF passes.
TEST(CanIdText, ReadsTypedNumbers)
{
    struct Case { const wchar_t* text; unsigned flags; std::optional<std::uint32_t> want; } cases[] = {
        {L"10", Hex, 16},
        {L"10", Decimal, 10},
        {L"0x10", Decimal, 16},
        {L"0X1f", Decimal, 31},
        {L"$1F", Decimal, 31},
        {L"0b101", Decimal, 5},
        {L"b11", Decimal, 3},
        {L"B1", Hex, 0xB1},                          // hexadecimal digits stay hexadecimal
        {L"0x7ff", Hex, 0x7FF},
        {L"  123 ", Decimal, 123},
        {L"1Fh", Decimal, 0x1F},
        {L"FFFFFFFF", Hex, 0xFFFFFFFF},
        {L"4294967295", Decimal, 0xFFFFFFFF},
        // Junk.
        {L"0x12G", Hex, std::nullopt},
        {L"0x12G", Decimal, std::nullopt},
        {L"0x", Hex, std::nullopt},
        {L"-5", Decimal, std::nullopt},
        {L"-5", Hex, std::nullopt},
        {L"", Hex, std::nullopt},
        {L"   ", Decimal, std::nullopt},
        {L"12 34", Decimal, std::nullopt},
        {L"1A", Decimal, std::nullopt},
        {L"100000000", Hex, std::nullopt},             // 33 bits
        {L"4294967296", Decimal, std::nullopt},
        {L"1234567890123456789012345678901234567890", Decimal, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseCanIdNumber(c.text, c.flags), c.want) << narrow(c.text) << " flags " << c.flags;
}

// These functions take the number already read and undo the register shift. 0xFFE0 >> 5 is 0x7FF,
// while 0x10000 >> 5 would be 0x800, one more than 11 bits hold. The extended reader sets the
// marker itself, so 5 and 0x20000005 give the same identifier.
TEST(CanIdText, ValuesInEachForm)
{
    EXPECT_EQ(parseStandardCanId(0x7FF, Hex), CanId(0x7FF));
    EXPECT_EQ(parseStandardCanId(0x800, Hex), std::nullopt);        // refused, not cut to 0
    EXPECT_EQ(parseStandardCanId(0xFFE0, Register), CanId(0x7FF));
    EXPECT_EQ(parseStandardCanId(0x10000, Register), std::nullopt);
    EXPECT_EQ(parseExtendedCanId(5, Hex), CanId(0x20000005));
    EXPECT_EQ(parseExtendedCanId(0x20000005, Hex), CanId(0x20000005));   // the marker may be typed
    EXPECT_EQ(parseExtendedCanId(0x40000005, Hex), std::nullopt);        // bit 30 is no identifier bit
    EXPECT_EQ(parseExtendedCanId(0xFFFFFFF8, Register), CanId(0x3FFFFFFF));
    EXPECT_EQ(parseStandardCanId(291, Decimal | Register), CanId(291));
}

// A number typed into a standard field stays standard if it fits and becomes extended otherwise.
// An extended field keeps its form even for small numbers, so 5 gives 0x20000005. In the register
// form, 10000 is too wide for the standard shift and is read as extended: 0x10000 >> 3 = 0x2000.
TEST(CanIdEditState, TypedTextChoosesTheForm)
{
    struct Case { std::uint32_t start; unsigned flags; const wchar_t* text; std::uint32_t want; } cases[] = {
        {0x100, Hex, L"7FF", 0x7FF},
        {0x100, Hex, L"800", 0x20000800},            // 2048 or more: extended
        {0x100, Decimal, L"2048", 0x20000800},
        {0x100, Decimal, L"2047", 0x7FF},
        {0x100, Hex, L"20000005", 0x20000005},       // the extended marker typed
        {0x20000100, Hex, L"5", 0x20000005},          // an extended identifier stays extended
        {0xFFFFFFFF, Hex, L"123", 0x123},             // from none (clearable, below)
        {0x100, Register, L"FFE0", 0x7FF},            // the shown register text reads back standard
        {0x100, Register, L"10000", 0x20002000},      // beyond bits 5-15: extended, >> 3
        {0x20000001, Register, L"8", 0x20000001},
        {0x100, Decimal | Register, L"291", 291},     // decimal shows and reads plain identifiers
        {0x20000100, Decimal | Register, L"70000", 0x20000000 | 70000},
    };
    for (const auto& c : cases) {
        CanIdEditState state(CanId(c.start), c.flags);
        // Lets the field hold none, the start of the 0xFFFFFFFF row. No row types an empty text,
        // so nothing is cleared here.
        state.setClearable();
        const bool changed = state.parseText(c.text);
        EXPECT_EQ(state.canId(), CanId(c.want)) << narrow(c.text) << " from " << std::hex << c.start;
        // The result tells whether the identifier changed, not whether the text was valid: 8 typed
        // over 0x20000001 in the register form is accepted and still returns false.
        EXPECT_EQ(changed, c.want != c.start) << narrow(c.text);
    }
}

// Walks both limits: 7FF and 800 around the standard range, 1FFFFFFF and 40000000 around the
// extended one. Standard-only rows refuse what would otherwise switch the form.
TEST(CanIdEditState, TwentyNineBitEdges)
{
    // A mark for the table only, replaced by the row's start before the comparison; no row may
    // want it as a real result.
    constexpr std::uint32_t Refused = 0xDEADBEEF;   // the start identifier stays
    struct Case { std::uint32_t start; unsigned flags; bool standardOnly; const wchar_t* text; std::uint32_t want; } cases[] = {
        {0x100, Hex, false, L"7FF", 0x7FF},
        {0x100, Hex, false, L"800", 0x20000800},
        {0x100, Hex, false, L"1FFFFFFF", 0x3FFFFFFF},
        {0x100, Hex, false, L"20000000", 0x20000000},   // the marker alone: extended 0
        {0x100, Hex, false, L"3FFFFFFF", 0x3FFFFFFF},
        {0x100, Hex, false, L"40000000", Refused},
        {0x100, Hex, false, L"FFFFFFFF", Refused},      // not a way to type none
        {0x20000100, Hex, false, L"7FF", 0x200007FF},
        {0x20000100, Hex, false, L"1FFFFFFF", 0x3FFFFFFF},
        {0x20000100, Hex, false, L"20000000", 0x20000000},
        {0x20000100, Hex, false, L"40000000", Refused},
        {0x100, Decimal, false, L"536870911", 0x3FFFFFFF},
        {0x100, Decimal, false, L"2047", 0x7FF},
        {0x100, Register, false, L"FFE0", 0x7FF},
        {0x100, Register, false, L"10000", 0x20002000},
        {0x100, Register, false, L"FFFFFFF8", 0x3FFFFFFF},
        {0x100, Hex, true, L"7FF", 0x7FF},
        {0x100, Hex, true, L"800", Refused},
        {0x100, Hex, true, L"1FFFFFFF", Refused},
        {0x100, Hex, true, L"20000000", Refused},
        {0x100, Register, true, L"FFE0", 0x7FF},
        {0x100, Register, true, L"10000", Refused},
        {0x100, Decimal, true, L"2048", Refused},
    };
    for (const auto& c : cases) {
        CanIdEditState state(CanId(c.start), c.flags);
        // Every standard-only row starts at 0x100, which already fits, so this call does not
        // change the start that the checks compare with.
        if (c.standardOnly)
            state.setStandardOnly();
        const bool changed = state.parseText(c.text);
        const std::uint32_t want = c.want == Refused ? c.start : c.want;
        EXPECT_EQ(state.canId(), CanId(want)) << narrow(c.text) << " from " << std::hex << c.start;
        EXPECT_EQ(changed, want != c.start) << narrow(c.text);
    }
}

// Bits 30 and 31 are no part of the shown text: taking over what the field shows changes
// nothing, and a typed number keeps them as the S/E toggle does.
TEST(CanIdEditState, ShownTextTakesOverAsTheSameIdentifier)
{
    for (const std::uint32_t id : {0x123u, 0x7FFu, 0x20000000u, 0x3FFFFFFFu, 0xC0000123u, 0x40000005u, 0xE0000123u,
                                   0xBFFFFFFFu, 0x800007FFu}) {
        // For example, 0x20000000 shows as eight zeros and reads back as 0. It stays extended only
        // because the field was extended before, so parsing has to take the current identifier
        // into account.
        for (const unsigned flags : {Hex, Register, Decimal, Decimal | Register}) {
            CanIdEditState state(CanId(id), flags);
            const String shownText = state.displayText();
            EXPECT_FALSE(state.parseText(shownText)) << narrow(shownText) << " of " << std::hex << id;
            EXPECT_EQ(state.canId(), CanId(id)) << narrow(shownText) << " flags " << flags;
        }
    }
}

// The new identifier is joined with bits 30 and 31 of the old one. 800 typed over 0x40000123 gives
// 0x40000000 + 0x20000000 + 0x800 = 0x60000800. In the last row, 10 is a hexadecimal register
// value, and 0x10 >> 3 = 2.
TEST(CanIdEditState, TypedNumbersKeepTheTopFlags)
{
    struct Case { std::uint32_t start; unsigned flags; const wchar_t* text; std::uint32_t want; } cases[] = {
        {0xC0000123, Hex, L"456", 0xC0000456},
        {0x40000123, Hex, L"800", 0x60000800},          // switched to extended, flag kept
        {0xE0000123, Hex, L"5", 0xE0000005},
        {0x80000123, Decimal, L"2047", 0x800007FF},
        {0xA0000001, Register, L"10", 0xA0000002},
    };
    for (const auto& c : cases) {
        CanIdEditState state(CanId(c.start), c.flags);
        EXPECT_TRUE(state.parseText(c.text)) << narrow(c.text);
        EXPECT_EQ(state.canId(), CanId(c.want)) << narrow(c.text) << " from " << std::hex << c.start;
    }
}

// The empty text belongs to the refused ones because this field is not clearable.
TEST(CanIdEditState, RefusedTextsChangeNothing)
{
    for (const wchar_t* text : {L"0x12G", L"0x", L"-5", L"1234567890123456789012345678901234567890", L"40000000", L""}) {
        CanIdEditState state(CanId(0x20000123), Hex);
        EXPECT_FALSE(state.parseText(text)) << narrow(text);
        EXPECT_EQ(state.canId(), CanId(0x20000123)) << narrow(text);
    }
}

TEST(CanIdEditState, EmptyTextClearsOnlyAClearableField)
{
    CanIdEditState fixed(CanId(0x123), Hex);
    EXPECT_FALSE(fixed.parseText(L""));
    EXPECT_EQ(fixed.canId(), CanId(0x123));

    CanIdEditState clearable(CanId(0x123), Hex);
    clearable.setClearable();
    // Empty text now means none: the field shows nothing and the marker is a dash, neither S nor
    // E.
    EXPECT_TRUE(clearable.parseText(L""));
    EXPECT_TRUE(clearable.canId().isNone());
    EXPECT_EQ(narrow(clearable.displayText()), "");
    EXPECT_EQ(narrow(clearable.markerText()), " - ");
    EXPECT_FALSE(clearable.clear());   // already none
}

// Code and typing are treated differently. An identifier set by code is cut to 11 bits: 0xABC &
// 0x7FF = 0x2BC. A typed one that does not fit is refused, so a user's number is not silently
// turned into another.
TEST(CanIdEditState, StandardOnlyRefusesWhatDoesNotFit)
{
    CanIdEditState state(CanId(0xE0000ABC), Hex);
    EXPECT_TRUE(state.setStandardOnly());
    EXPECT_EQ(state.canId(), CanId(0xC0000ABC & 0xC00007FF));   // code keeps the low 11 bits and the flags
    EXPECT_FALSE(state.parseText(L"0x800"));
    EXPECT_EQ(state.canId(), CanId(0xC00002BC));
    EXPECT_TRUE(state.parseText(L"0x7FF"));
    EXPECT_EQ(state.canId(), CanId(0xC00007FF));   // the typed identifier keeps the top flags
    // Code may still hand it an extended identifier: it takes the standard form.
    EXPECT_TRUE(state.setCanId(CanId(0x20012345)));
    EXPECT_EQ(state.canId(), CanId(0x345));
    // The field is not clearable, so none turns into identifier 0.
    EXPECT_TRUE(state.setCanId(CanId::none()));
    EXPECT_EQ(state.canId(), CanId(0));
}

// The clear button of a standard-only field clears it: none is no standard identifier, but
// it is no extended one either.
TEST(CanIdEditState, StandardOnlyClearableFieldTakesNone)
{
    CanIdEditState state(CanId(0x20000456), Hex);
    state.setClearable();
    EXPECT_TRUE(state.setStandardOnly());
    EXPECT_EQ(state.canId(), CanId(0x456));
    EXPECT_TRUE(state.clear());
    EXPECT_TRUE(state.canId().isNone());
    EXPECT_EQ(narrow(state.markerText()), " - ");
    // A new number has to go in first: emptying the text of a field that is already none would
    // report no change.
    EXPECT_TRUE(state.parseText(L"12"));
    EXPECT_TRUE(state.parseText(L""));
    EXPECT_TRUE(state.canId().isNone());
    EXPECT_FALSE(state.setStandardOnly());   // again: none stays
    EXPECT_TRUE(state.canId().isNone());
}

// Without setClearable() the field has no way to show none, so it takes standard 0 and marks it S.
TEST(CanIdEditState, NoneWithoutClearableIsZero)
{
    CanIdEditState state(CanId(0x55), Hex);
    EXPECT_TRUE(state.setCanId(CanId::none()));
    EXPECT_EQ(state.canId(), CanId(0));
    EXPECT_EQ(narrow(state.markerText()), " S ");
}

// Switching to standard keeps the low 11 bits, 0xE12 & 0x7FF = 0x612, and remembers the full
// identifier. Switching back restores it while those bits still match.
TEST(CanIdEditState, ToggleKeepsTheExtendedIdentifier)
{
    CanIdEditState state(CanId(0x2ABCDE12), Hex);
    EXPECT_EQ(narrow(state.markerText()), " E ");
    EXPECT_TRUE(state.toggleExtended());
    EXPECT_EQ(state.canId(), CanId(0x612));
    EXPECT_EQ(narrow(state.markerText()), " S ");
    EXPECT_TRUE(state.toggleExtended());
    EXPECT_EQ(state.canId(), CanId(0x2ABCDE12));

    // A standard identifier whose low bits left the remembered one's becomes extended as is.
    EXPECT_TRUE(state.toggleExtended());
    // 0x123 no longer matches the remembered 0x612, so the old upper bits must not come back.
    EXPECT_TRUE(state.parseText(L"123"));
    EXPECT_TRUE(state.toggleExtended());
    EXPECT_EQ(state.canId(), CanId(0x20000123));
}

// None has no form to switch, so the first toggle gives standard 0 and only the second one sets
// the marker.
TEST(CanIdEditState, ToggleFromNoneGivesStandardZero)
{
    CanIdEditState state(CanId::none(), Hex);
    state.setClearable();
    EXPECT_EQ(narrow(state.markerText()), " - ");
    EXPECT_TRUE(state.toggleExtended());
    EXPECT_EQ(state.canId(), CanId(0));
    EXPECT_TRUE(state.toggleExtended());
    EXPECT_EQ(state.canId(), CanId(0x20000000));
}

TEST(CanIdEditState, DisplayFlagsChangeOnlyOnTheirBits)
{
    CanIdEditState state(CanId(0x123), Hex);
    // 0x80 is no display flag; it is ignored, and the call reports no change.
    EXPECT_FALSE(state.setDisplayFlags(Hex | 0x80));
    EXPECT_TRUE(state.setDisplayFlags(Decimal));
    EXPECT_EQ(narrow(state.displayText()), "291");
    // The display flags also decide how typed text is read: 10 is now ten, while the 0x prefix
    // still gives 16.
    EXPECT_TRUE(state.parseText(L"0x10"));
    EXPECT_EQ(state.canId(), CanId(16));
    EXPECT_TRUE(state.parseText(L"10"));
    EXPECT_EQ(state.canId(), CanId(10));
}

namespace {

// Builds edits in a frame that is never shown. The tests type through the inner text field and
// emit button signals directly, so no mouse or event loop is needed.
struct CanIdEditFixture : ::testing::Test
{
    Owned<wxFrame> frame{new wxFrame(nullptr, wxID_ANY, L"CAN identifier")};
    // Every identifier reported by canIdChanged, in order, for all edits that make() created in
    // this test.
    std::vector<std::uint32_t> changes;

    // The setting belongs to the application all tests share. Removing it here also covers a test
    // that failed halfway, so the next one starts with the default.
    ~CanIdEditFixture() override { testsupport::testApp().userSettings().remove(L"app/hex_can_ids"); }

    // The frame is the parent and destroys the edit. An edit created without this function does
    // not report into changes.
    CanIdEdit* make(std::uint32_t id, unsigned flags = Hex)
    {
        auto* const edit = new CanIdEdit(frame.get(), CanId(id), flags);
        edit->canIdChanged.connect([this](CanId changed) { changes.push_back(changed.value()); });
        return edit;
    }
    // Types like a user and ends with Enter, because the field takes a number over on Enter and
    // not with each key.
    static void type(CanIdEdit* edit, const String& text)
    {
        TextEdit& field = *edit->edit();
        if (text.empty())
            field.Remove(0, field.GetLastPosition());   // the user deletes everything
        else
            testgui::retype(field, text);
        testgui::enter(field);
    }
    static std::string shown(const CanIdEdit* edit) { return narrow(edit->edit()->value()); }
    static std::string marker(const CanIdEdit* edit) { return narrow(edit->markerButton()->GetLabel()); }
    // Asks the sizer item for its own state; the frame is hidden, so a check for visibility on
    // screen would always fail. The child must sit directly in the edit's sizer, since GetItem()
    // does not search nested sizers here.
    static bool shownInSizer(const CanIdEdit* edit, wxWindow* child)
    {
        return edit->GetSizer()->GetItem(child)->IsShown();
    }
};

} // namespace

TEST_F(CanIdEditFixture, ShowsEachDisplayForm)
{
    struct Case { std::uint32_t id; unsigned flags; const char* text; const char* marker; } cases[] = {
        {0x123, Hex, "0x123", " S "},
        {0x2000ABCD, Hex, "0x0000ABCD", " E "},
        {0x7FF, Register, "0xFFE0", " S "},
        {291, Decimal, "291", " S "},
    };
    for (const auto& c : cases) {
        CanIdEdit* const edit = make(c.id, c.flags);
        EXPECT_EQ(shown(edit), c.text);
        EXPECT_EQ(marker(edit), c.marker);
    }
}

// 800 does not fit 11 bits and turns the field extended; the 5 typed next stays extended. After
// Enter the field shows the full form of what it took over, not the typed text.
TEST_F(CanIdEditFixture, TypedNumbersAreTakenOverOnEnter)
{
    CanIdEdit* const edit = make(0x123);
    std::vector<std::uint32_t> entered;
    edit->enterPressed.connect([&entered](CanId id) { entered.push_back(id.value()); });
    type(edit, L"800");
    EXPECT_EQ(edit->canId(), CanId(0x20000800));
    EXPECT_EQ(shown(edit), "0x00000800");
    EXPECT_EQ(marker(edit), " E ");
    type(edit, L"5");
    EXPECT_EQ(edit->canId(), CanId(0x20000005));
    EXPECT_EQ(changes, (std::vector<std::uint32_t>{0x20000800, 0x20000005}));
    EXPECT_EQ(entered.back(), 0x20000005u);
}

// Enter is reported even when nothing changed, but canIdChanged is not. The field shows only the
// identifier part of 0xE0000123, and reading that back must not lose the top flags.
TEST_F(CanIdEditFixture, EnterOnTheShownTextReportsNothing)
{
    CanIdEdit* const flagged = make(0xE0000123);
    std::vector<std::uint32_t> entered;
    flagged->enterPressed.connect([&entered](CanId id) { entered.push_back(id.value()); });
    testgui::enter(*flagged->edit());
    EXPECT_EQ(flagged->canId(), CanId(0xE0000123));
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(entered, (std::vector<std::uint32_t>{0xE0000123}));
}

TEST_F(CanIdEditFixture, JunkRevertsAndReportsNothing)
{
    CanIdEdit* const edit = make(0x123);
    // The empty text counts as junk here because the field is not clearable. The field returns to
    // the last valid text after each Enter.
    for (const wchar_t* junk : {L"0x12G", L"0x", L"-5", L"1234567890123456789012345678901234567890", L""}) {
        type(edit, junk);
        EXPECT_EQ(shown(edit), "0x123") << narrow(junk);
    }
    EXPECT_EQ(edit->canId(), CanId(0x123));
    EXPECT_TRUE(changes.empty());
}

TEST_F(CanIdEditFixture, ClearableFieldTakesNone)
{
    CanIdEdit* const edit = make(0x123);
    // Until setClearable() the button is both hidden and disabled.
    EXPECT_FALSE(shownInSizer(edit, edit->clearButton()));
    EXPECT_FALSE(edit->clearButton()->IsEnabled());
    edit->setClearable();
    EXPECT_TRUE(shownInSizer(edit, edit->clearButton()));
    EXPECT_TRUE(edit->clearButton()->IsEnabled());
    type(edit, L"");
    EXPECT_TRUE(edit->canId().isNone());
    EXPECT_EQ(shown(edit), "");
    EXPECT_EQ(marker(edit), " - ");
    // Gives the button something to clear; a click on a field that is already none would change
    // nothing and report nothing.
    edit->setCanId(CanId(0x55));
    edit->clearButton()->clicked.emit();
    EXPECT_TRUE(edit->canId().isNone());
    EXPECT_EQ(changes, (std::vector<std::uint32_t>{0xFFFFFFFF, 0xFFFFFFFF}));   // setCanId reported nothing
}

TEST_F(CanIdEditFixture, StandardOnlyHidesTheToggleAndRefusesWideNumbers)
{
    CanIdEdit* const edit = make(0x20000456);
    // Cuts 0x20000456 to 0x456 without a report, as it is a change made by code. The marker button
    // goes away, since there is no second form to switch to.
    edit->setStandardOnly();
    EXPECT_FALSE(shownInSizer(edit, edit->markerButton()));
    EXPECT_EQ(edit->canId(), CanId(0x456));
    EXPECT_TRUE(changes.empty());
    type(edit, L"0x800");
    EXPECT_EQ(edit->canId(), CanId(0x456));
    EXPECT_EQ(shown(edit), "0x456");
    EXPECT_TRUE(changes.empty());
}

// Unlike setCanId(), the button acts for the user, so both switches are reported. The second one
// restores the full identifier and not just 0x612.
TEST_F(CanIdEditFixture, ToggleButtonSwitchesTheForm)
{
    CanIdEdit* const edit = make(0x2ABCDE12);
    edit->markerButton()->clicked.emit();
    EXPECT_EQ(shown(edit), "0x612");
    edit->markerButton()->clicked.emit();
    EXPECT_EQ(shown(edit), "0x0ABCDE12");
    EXPECT_EQ(changes, (std::vector<std::uint32_t>{0x612, 0x2ABCDE12}));
}

TEST_F(CanIdEditFixture, ReadOnlyEditDisablesTheToggle)
{
    auto* const edit = new CanIdEdit(frame.get(), CanId(0x10), Hex, wxTE_READONLY);
    EXPECT_FALSE(edit->markerButton()->IsEnabled());
}

TEST_F(CanIdEditFixture, SettingsChangeRedrawsInTheOtherRadix)
{
    kelm::ISettings& settings = testsupport::testApp().userSettings();
    CanIdEdit* const hex = make(291);
    CanIdEdit* const registerForm = make(0x7FF, Register);
    // With no value stored, the default is hexadecimal.
    EXPECT_EQ(CanIdEdit::defaultDisplayFlags(), Hex);

    settings.setValue(L"app/hex_can_ids", kelm::Variant(false));
    EXPECT_EQ(CanIdEdit::defaultDisplayFlags(), Decimal);
    // The edits read the setting again when this event reaches them, so storing the value alone
    // does not redraw them.
    SettingsChangedEvent event;
    sendToWindowTree(frame.get(), event);
    EXPECT_EQ(shown(hex), "291");
    // Decimal wins over the register form, so the plain identifier 0x7FF is shown and not its
    // shifted value.
    EXPECT_EQ(shown(registerForm), "2047");
    EXPECT_EQ(registerForm->displayFlags(), Decimal | Register);   // the field keeps its register form

    // A value of another kind is no answer: the edits stay as they are.
    settings.setValue(L"app/hex_can_ids", kelm::Variant(String(L"no")));
    // The two answers differ on purpose of the check: the default falls back to hexadecimal, but
    // edits that already exist keep showing decimal.
    EXPECT_EQ(CanIdEdit::defaultDisplayFlags(), Hex);
    SettingsChangedEvent ignored;
    sendToWindowTree(frame.get(), ignored);
    EXPECT_EQ(shown(hex), "291");

    settings.setValue(L"app/hex_can_ids", kelm::Variant(true));
    SettingsChangedEvent back;
    sendToWindowTree(frame.get(), back);
    EXPECT_EQ(shown(hex), "0x123");
    EXPECT_EQ(shown(registerForm), "0xFFE0");
    // Redrawing in another radix leaves the identifiers alone, so no change may be reported.
    EXPECT_TRUE(changes.empty());
}

TEST_F(CanIdEditFixture, ToolTipReachesTheText)
{
    CanIdEdit* const edit = make(0x10);
    edit->SetToolTip(L"Identifier");
    EXPECT_EQ(edit->edit()->GetToolTipText(), "Identifier");
    edit->UnsetToolTip();
    EXPECT_EQ(edit->edit()->GetToolTip(), nullptr);
    // Blanks the text only. The identifier stays, so an empty field does not have to mean none.
    edit->showMultipleValues();
    EXPECT_EQ(shown(edit), "");
    EXPECT_EQ(edit->canId(), CanId(0x10));
}

namespace {

// One labelled row for each form the edit can take, saved as a picture under a name ending in dark
// or light.
void shootCanIdEdits(bool dark)
{
    // Both must exist before the frame and its colours are set up, and they outlive it.
    const testgui::ScopedDesktopColours colours(dark);
    const testgui::ScopedTheme scopedTheme(dark ? 1 : 0);
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"CAN identifiers"));
    frame->SetPosition(wxPoint(60, 60));
    frame->SetBackgroundColour(systemColour(15));
    auto* const rows = new wxFlexGridSizer(2, 6, 12);
    // The label column keeps its width and the edits share what is left.
    rows->AddGrowableCol(1);
    // The grid fills row by row, so the label has to be added before its edit.
    const auto add = [&](const wchar_t* label, CanIdEdit* edit) {
        auto* const text = new wxStaticText(frame.get(), wxID_ANY, label);
        text->SetForegroundColour(systemColour(18));
        rows->Add(text, 0, wxALIGN_CENTER_VERTICAL);
        rows->Add(edit, 1, wxEXPAND);
    };
    add(L"Standard", new CanIdEdit(frame.get(), CanId(0x123), Hex));
    add(L"Extended", new CanIdEdit(frame.get(), CanId(0x2000ABCD), Hex));
    add(L"Register", new CanIdEdit(frame.get(), CanId(0x7FF), Register));
    add(L"Decimal", new CanIdEdit(frame.get(), CanId(291), Decimal));
    auto* const none = new CanIdEdit(frame.get(), CanId::none(), Hex);
    none->setClearable();
    // Must follow setClearable(): a field that is not clearable would turn none into 0 and show S.
    none->setCanId(CanId::none());
    add(L"Clearable", none);
    auto* const standard = new CanIdEdit(frame.get(), CanId(0x456), Hex);
    standard->setStandardOnly();
    add(L"Standard only", standard);
    auto* const column = new wxBoxSizer(wxVERTICAL);
    column->Add(rows, 1, wxEXPAND | wxALL, 12);
    frame->SetSizer(column);
    frame->SetSize(wxSize(360, 280));
    frame->Layout();
    frame->Show();
    // The picture needs a frame that is really on the screen, which takes some turns of the event
    // loop.
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return frame->IsShownOnScreen(); }));
    EXPECT_FALSE(testsupport::saveScreenshot(frame.get(), std::string("canidedit_") + (dark ? "dark" : "light")).empty());
}

} // namespace

TEST(CanIdEditScreenshots, Light)
{
    shootCanIdEdits(false);
}

TEST(CanIdEditScreenshots, Dark)
{
    shootCanIdEdits(true);
}
