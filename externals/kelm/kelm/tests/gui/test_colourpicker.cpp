/*
 * These tests drive a colour picker made of a text field, a swatch, a completion list and a modal
 * dialog. The first ones check its free functions: which action a key means, which colour a pick
 * becomes and what text it shows. The fixture's tests then put a live picker in a frame and call
 * its handlers directly or send it events. A typed, set or dialog-confirmed colour is resolved to
 * a named one where the bytes match, then reported, added to the recent colours and written to the
 * field. The recent colours and the remembered dialog size are shared by all pickers, so each
 * fixture test starts and ends with them reset.
 */
#include "gui/colours/kelm_gui_wx_colourpicker.h"

#include "gui/colours/kelm_gui_colourmodels.h"
#include "gui/colours/kelm_gui_colourpickerlogic.h"
#include "gui/choosers/kelm_gui_wx_autocompletehandler.h"
#include "gui/theme/kelm_gui_wx_colourgroup.h"
#include "gui/colours/kelm_gui_wx_colourpickerdialog.h"
#include "gui/theme/kelm_gui_wx_coloursourcekinds.h"
#include "gui/theme/kelm_gui_wx_colourtext.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/app/kelm_gui_wx_transientwindow.h"

#include "test_drawnimage.h"
#include "test_gui_buttonsupport.h"
#include "test_colourchoice.h"
#include "test_gui_colours.h"
#include "test_modalanswer.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/display.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/tooltip.h>

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using kelm::ModelIndex;
using kelm::String;
using kelm::gui::wx::ColourModelGroupRecent;
using kelm::gui::wx::ColourPicker;
using kelm::gui::wx::ColourPickerDialog;
using kelm::gui::wx::ColourPickerKey;
using kelm::gui::wx::invalidColourSource;
using kelm::gui::wx::Rgba;
using kelm::gui::wx::SmartColour;

using testgui::named;
using testgui::fixed;
using testgui::recentTexts;

namespace {

TEST(ColourPickerKeys, TheKeyTable)
{
    // The rows pin an order of precedence: Escape reverts even with the popup open, then an open
    // popup takes the key, and only then do the picker's own keys count. So Alt+Up goes to the
    // popup while it is open and opens the dialog once it is closed.
    struct Case
    {
        int key;
        bool alt;
        bool popup;
        // Whether Tab navigation is on. Without it Tab is skipped like an ordinary key instead of
        // being passed on.
        bool tab;
        ColourPickerKey want;
    } cases[] = {
        {WXK_ESCAPE, false, false, true, ColourPickerKey::Revert},
        {WXK_ESCAPE, false, true, true, ColourPickerKey::Revert},   // before the popup's keys
        {WXK_DOWN, false, true, true, ColourPickerKey::ToPopup},
        {WXK_UP, true, true, true, ColourPickerKey::ToPopup},
        {'a', false, true, true, ColourPickerKey::ToPopup},
        {WXK_UP, true, false, true, ColourPickerKey::OpenDialog},
        {WXK_DOWN, true, false, true, ColourPickerKey::OpenDialog},
        {WXK_UP, false, false, true, ColourPickerKey::Consume},
        {WXK_DOWN, false, false, true, ColourPickerKey::Consume},
        {WXK_F2, false, false, true, ColourPickerKey::OpenDialog},
        {WXK_F4, false, false, true, ColourPickerKey::OpenDialog},
        {WXK_F3, false, false, true, ColourPickerKey::Skip},
        {WXK_TAB, false, false, true, ColourPickerKey::PassTab},
        {WXK_TAB, false, false, false, ColourPickerKey::Skip},
        {WXK_RETURN, false, false, true, ColourPickerKey::Skip},
        {'a', true, false, true, ColourPickerKey::Skip},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kelm::gui::wx::colourPickerKey(c.key, c.alt, c.popup, c.tab), c.want)
            << c.key << " alt " << c.alt << " popup " << c.popup << " tab " << c.tab;
}

// A fixed colour becomes one that follows a named colour only when all four bytes match. FF D7 00
// at full alpha turns into Gold, while the same bytes with alpha 128 stay fixed. Where two names
// share the bytes, the first one wins.
TEST(ColourPickerLogic, APickFollowsTheNamedColourOfItsBytes)
{
    struct Case
    {
        const char* what;
        SmartColour given;
        const wchar_t* followed;   // null: stays as given
    } cases[] = {
        {"Gold's bytes", fixed(0xFF, 0xD7, 0x00), L"Gold"},
        {"the first of two names for one colour", fixed(0, 0xFF, 0xFF), L"Aqua"},
        {"bytes no named colour has", fixed(1, 2, 3), nullptr},
        {"Gold's colour, another alpha", fixed(0xFF, 0xD7, 0x00, 128), nullptr},
        {"already following", SmartColour(15), nullptr},
    };
    for (const Case& c : cases) {
        SmartColour given = c.given;
        // The default source is a second, separate part of the colour. It is set before the pick
        // so that the last check can show it survives the switch to a named colour.
        given.setDefaultSource(kelm::gui::wx::systemColourGroup().at(5));
        const SmartColour picked = kelm::gui::wx::pickedColour(given);
        EXPECT_EQ(picked, c.followed != nullptr ? named(c.followed) : given) << c.what;
        EXPECT_EQ(picked.defaultSource(), kelm::gui::wx::systemColourGroup().at(5)) << c.what;
    }
}

TEST(ColourPickerLogic, TextIsTheNameOrInHexModeTheHexText)
{
    // A preference is a source with a name of its own that takes its colour from another source.
    // Its text is therefore Accent, not Gold, while hex mode shows the bytes that come through
    // from Gold.
    kelm::gui::wx::ColourSourcePreference preference(named(L"Gold").source(), L"Accent");
    // Hex text leaves out a full alpha and puts any other in front: 1, 2, 3 gives #010203, and the
    // same with alpha 4 gives #04010203. A fixed colour without a name shows hex text in either
    // mode.
    struct Case
    {
        SmartColour colour;
        bool hex;
        const char* want;
    } cases[] = {
        {named(L"Gold"), false, "Gold"},
        {named(L"Gold"), true, "#FFD700"},
        {SmartColour(preference), false, "Accent"},
        {SmartColour(preference), true, "#FFD700"},
        {fixed(1, 2, 3), false, "#010203"},
        {fixed(1, 2, 3, 4), true, "#04010203"},
        {SmartColour(), false, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kelm::gui::wx::colourPickerText(c.colour, c.hex).ToStdString(), c.want) << c.want;
}

wxKeyEvent keyEvent(int code, bool alt = false)
{
    wxKeyEvent event(wxEVT_KEY_DOWN);
    // wxKeyEvent has no setter for the key code, so its public member is written.
    event.m_keyCode = code;
    event.SetAltDown(alt);
    return event;
}

// Shows one picker in a frame and records what it reports. The base class supplies the theme
// colours that the named ones are tested beside.
class ColourPickerTest : public testgui::SystemColourTest
{
protected:
    ColourPickerTest() : frame(new wxFrame(nullptr, wxID_ANY, L"Picker", wxPoint(180, 160), wxSize(360, 240)))
    {
        // The recent colours and the dialog size outlive a picker, so they are cleared before it
        // is made, or an earlier test's picks would show up in this one.
        ColourModelGroupRecent::clear();
        ColourPicker::setRememberedDialogSize(wxSize(-1, -1));
        panel = new wxPanel(frame);
        picker = new ColourPicker(panel);
        // Only the width is forced; the height stays the one the picker chose for itself.
        picker->SetSize(wxRect(20, 20, 220, picker->GetSize().y));
        // Records the name of each reported colour in order, so a test can check both what was
        // reported and how often. Connected first, it also runs before handlers that a test adds
        // later.
        picker->colourChanged.connect([this](const SmartColour& colour) { changes.push_back(colour.name().ToStdString()); });
        frame->Show();
        testsupport::runPendingEvents();
    }
    ~ColourPickerTest() override
    {
        // Destroying a top-level window only queues its deletion. The pending events are run so
        // that the frame, the panel and any picker left are gone before the shared state is reset.
        frame->Destroy();
        testsupport::runPendingEvents();
        ColourModelGroupRecent::clear();
        ColourPicker::setRememberedDialogSize(wxSize(-1, -1));
    }

    String text() const { return picker->textEdit()->GetValue(); }

    // The frame owns the panel and the panel owns the picker, as wx parents delete their children;
    // the pointers here own nothing. A test that destroys the picker itself sets that pointer to
    // null.
    wxFrame* frame;
    wxPanel* panel = nullptr;
    ColourPicker* picker = nullptr;
    std::vector<std::string> changes;
};

TEST_F(ColourPickerTest, StartsUnsetWithAnEmptyField)
{
    // An unset colour has this special source. It differs from a null source, which marks a fixed
    // colour that follows nothing.
    EXPECT_EQ(picker->colour().source(), invalidColourSource());
    EXPECT_EQ(text(), L"");
    EXPECT_TRUE(recentTexts().empty());
}

// One setColour with Gold's bytes must end in the named colour, its name in the field, one recent
// entry and one report. The recent list and the report carry the resolved colour, not the bytes as
// given.
TEST_F(ColourPickerTest, AFixedColourWithANamedColoursBytesFollowsIt)
{
    SmartColour given = fixed(0xFF, 0xD7, 0x00);
    given.setDefaultSource(kelm::gui::wx::systemColourGroup().at(15));
    picker->setColour(given);
    EXPECT_EQ(picker->colour(), named(L"Gold"));
    EXPECT_EQ(text(), L"Gold");
    EXPECT_EQ(recentTexts(), std::vector<std::string>{"Gold"});
    EXPECT_EQ(changes, std::vector<std::string>{"Gold"});
    // setColour takes the default pair too and selects the whole text.
    EXPECT_EQ(picker->colour().defaultSource(), kelm::gui::wx::systemColourGroup().at(15));
    long from = 0;
    long to = 0;
    picker->textEdit()->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    // The selection's end is exclusive, so 0 to 4 covers the four letters of Gold.
    EXPECT_EQ(to, 4);
}

TEST_F(ColourPickerTest, TheColourItHasChangesNothingButTheText)
{
    picker->setColour(named(L"Gold"));
    // Red is added behind the picker's back so that the recent list reads Red, Gold with the
    // newest first. Were the same colour recorded again, Gold would move to the front and the
    // check below would fail.
    ColourModelGroupRecent::add(named(L"Red"));
    picker->textEdit()->ChangeValue(L"typed");
    changes.clear();

    // Gold's plain bytes count as the same colour too, so they have to be resolved to the named
    // one before the comparison. Only the typed text is replaced.
    for (const SmartColour& same : {named(L"Gold"), fixed(0xFF, 0xD7, 0x00)}) {
        picker->applyColour(same);
        EXPECT_TRUE(changes.empty());
        EXPECT_EQ(recentTexts(), (std::vector<std::string>{"Red", "Gold"}));
        EXPECT_EQ(text(), L"Gold");
    }
}

TEST_F(ColourPickerTest, HexModeShowsHexTextEvenForAPreference)
{
    kelm::gui::wx::ColourSourcePreference preference(named(L"Gold").source(), L"Accent");
    picker->setColour(SmartColour(preference));
    EXPECT_EQ(text(), L"Accent");
    // Switching to hex text rewrites the field at once, without waiting for the next colour.
    picker->setHexText();
    EXPECT_TRUE(picker->hexText());
    EXPECT_EQ(text(), L"#FFD700");
    picker->setColour(fixed(1, 2, 3, 4));
    EXPECT_EQ(text(), L"#04010203");
}

TEST_F(ColourPickerTest, CommittedTextIsParsedAndAppliedOnce)
{
    // Typing is imitated by filling the field and then calling the handler. The text names a group
    // and a colour, and case does not matter: named/gold gives Gold, shown without its group.
    picker->textEdit()->ChangeValue(L"named/gold");
    picker->onTextCommitted(L"named/gold");
    EXPECT_EQ(changes, std::vector<std::string>{"Gold"});
    EXPECT_EQ(picker->colour(), named(L"Gold"));
    EXPECT_EQ(text(), L"Gold");
    // The field now shows Gold, so committing it again brings no second report.
    picker->onTextCommitted(L"Gold");
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(ColourPickerTest, TextThatParsesToNothingLeavesADefaultColour)
{
    // Too short, incomplete, with too many parts or thousands of characters long: the parser has
    // to return for each of these without throwing.
    const String texts[] = {L"nonsense", L"#12", L"Named/", L"/", L"a/b/c", String(std::wstring(5000, L'x')),
                            String(std::wstring(3000, L'#')), L"#FFD7001234"};
    for (const String& typed : texts) {
        // Back to Red before every text, so that an unset colour can only come from the text just
        // committed and not from the one before it.
        picker->setColour(named(L"Red"));
        EXPECT_NO_THROW(picker->onTextCommitted(typed)) << typed.size();
        // The pairs read are FF, D7, 00 and 12. They form a valid colour that matches no name, so
        // it stays fixed with a null source instead of becoming unset.
        if (typed == L"#FFD7001234")
            EXPECT_EQ(picker->colour().source(), nullptr);   // four pairs read, the rest ignored
        else
            EXPECT_EQ(picker->colour().source(), invalidColourSource()) << typed.substr(0, 20);
    }
}

TEST_F(ColourPickerTest, EscapeRewritesTheTextAndSelectsIt)
{
    picker->setColour(named(L"Gold"));
    picker->textEdit()->ChangeValue(L"Gol");
    // With the caret at the end nothing is selected, so the selection found afterwards must come
    // from Escape.
    picker->textEdit()->SetInsertionPointEnd();
    wxKeyEvent escape = keyEvent(WXK_ESCAPE);
    picker->onKeyDown(escape);
    EXPECT_EQ(text(), L"Gold");
    long from = -1;
    long to = -1;
    picker->textEdit()->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 4);
    // The single report is the one from setColour; reverting the text is no change of colour.
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(ColourPickerTest, KeysOpenTheDialogPassTabOnceOrAreConsumed)
{
    // While it lives, this answers each modal dialog with Cancel and counts them, so openDialog
    // returns without a user.
    const testgui::ModalAnswer cancel([](wxDialog&) { return wxID_CANCEL; });
    int parentTabs = 0;
    // Counts the Tab keys that reach the parent. A picker that handed Tab on twice would make this
    // 2 and move the focus two steps.
    panel->Bind(wxEVT_KEY_DOWN, [&](wxKeyEvent& event) {
        parentTabs += event.GetKeyCode() == WXK_TAB ? 1 : 0;
        event.Skip();
    });
    struct Case
    {
        int key;
        bool alt;
        int dialogs;
        bool skipped;
        int tabs;
    } cases[] = {
        {WXK_F2, false, 1, false, 0},   {WXK_F4, false, 1, false, 0}, {WXK_UP, true, 1, false, 0},
        {WXK_DOWN, false, 0, false, 0}, {WXK_TAB, false, 0, true, 1}, {'q', false, 0, true, 0},
    };
    for (const Case& c : cases) {
        // The call count runs on over the cases, so each one compares with the count before its
        // own key.
        const int before = cancel.calls();
        parentTabs = 0;
        wxKeyEvent key = keyEvent(c.key, c.alt);
        picker->onKeyDown(key);
        EXPECT_EQ(cancel.calls() - before, c.dialogs) << c.key;
        EXPECT_EQ(key.GetSkipped(), c.skipped) << c.key;
        EXPECT_EQ(parentTabs, c.tabs) << c.key;
    }
    // With Tab navigation off the parent must not see the key at all.
    picker->setTabNavigation(false);
    wxKeyEvent tab = keyEvent(WXK_TAB);
    parentTabs = 0;
    picker->onKeyDown(tab);
    EXPECT_EQ(parentTabs, 0);
}

TEST_F(ColourPickerTest, KeysOfTheFieldReachThePickerFirst)
{
    picker->setColour(named(L"Gold"));
    picker->textEdit()->ChangeValue(L"Go");
    const testgui::ModalAnswer cancel([](wxDialog&) { return wxID_CANCEL; });
    for (int code : {WXK_F2, WXK_ESCAPE}) {
        wxKeyEvent key = keyEvent(code);
        // The key is sent through the field's own handler, as real typing would be. F2 must open
        // the dialog once and Escape must turn Go back into Gold, which shows that the picker sees
        // the field's keys.
        key.SetEventObject(picker->textEdit());
        picker->textEdit()->GetEventHandler()->ProcessEvent(key);
    }
    EXPECT_EQ(cancel.calls(), 1);
    EXPECT_EQ(text(), L"Gold");
    EXPECT_EQ(picker->colour(), named(L"Gold"));
}

TEST_F(ColourPickerTest, TheDialogOpensWithThePickersColourAndTheSizeLastConfirmed)
{
    picker->setColour(named(L"Gold"));
    picker->setDialogTitle(L"Needle");
    // Copied while the dialog is shown, since the dialog may be gone when openDialog returns.
    struct Seen
    {
        String title;
        SmartColour colour;
        wxRect rect;
    } seen;
    const auto look = [&](wxDialog& shown) {
        auto& dialog = dynamic_cast<ColourPickerDialog&>(shown);
        seen = {dialog.GetTitle(), dialog.colour(), dialog.GetScreenRect()};
    };
    {
        // Changes both colour and size and then cancels, so that the checks below prove neither
        // was taken over. The block ends this answer before the next one is set up.
        const testgui::ModalAnswer cancel([&](wxDialog& shown) {
            look(shown);
            shown.SetSize(wxSize(700, 650));
            dynamic_cast<ColourPickerDialog&>(shown).setColour(named(L"Red"));
            return wxID_CANCEL;
        });
        picker->openDialog();
    }
    EXPECT_EQ(seen.title, L"Needle");
    EXPECT_EQ(seen.colour, named(L"Gold"));
    EXPECT_EQ(picker->colour(), named(L"Gold"));
    EXPECT_EQ(ColourPicker::rememberedDialogSize(), wxSize(-1, -1));

    picker->setDialogTitle(String());
    {
        const testgui::ModalAnswer ok([&](wxDialog& shown) {
            look(shown);
            shown.SetSize(wxSize(640, 700));
            dynamic_cast<ColourPickerDialog&>(shown).setColour(named(L"Red"));
            return wxID_OK;
        });
        picker->openDialog();
    }
    EXPECT_EQ(seen.title, L"Pick Colour");
    EXPECT_EQ(picker->colour(), named(L"Red"));
    EXPECT_EQ(changes.back(), "Red");
    // Only a confirmed dialog leaves its size behind, and the third opening has to start with it.
    EXPECT_EQ(ColourPicker::rememberedDialogSize(), wxSize(640, 700));

    {
        const testgui::ModalAnswer cancel([&](wxDialog& shown) {
            look(shown);
            return wxID_CANCEL;
        });
        picker->openDialog();
    }
    EXPECT_EQ(seen.rect.GetSize(), wxSize(640, 700));
    const wxRect over = picker->GetScreenRect();
    const wxPoint centre(over.x + over.width / 2, over.y + over.height / 2);
    const wxPoint dialogCentre(seen.rect.x + seen.rect.width / 2, seen.rect.y + seen.rect.height / 2);
    // Centred unless the display's edge moved it.
    const wxRect area = wxDisplay(wxDisplay::GetFromWindow(frame)).GetClientArea();
    // 320 by 350 is half the dialog's 640 by 700. The centre is checked only where the whole
    // centred rectangle fits on the display, and one pixel of tolerance covers the halving of odd
    // sizes.
    if (area.Contains(wxRect(centre - wxSize(320, 350), wxSize(640, 700)))) {
        EXPECT_NEAR(dialogCentre.x, centre.x, 1);
        EXPECT_NEAR(dialogCentre.y, centre.y, 1);
    }
}

// The swatch's outline, its inside and the rest of the picker as drawn, once GTK has laid
// the window out.
struct SwatchPixels
{
    wxColour top;
    wxColour left;
    wxColour right;
    wxColour inside;
};

SwatchPixels drawnSwatch(ColourPicker& picker)
{
    const wxImage image = testgui::drawnImage(picker.swatch());
    const wxSize size = picker.swatch()->GetClientSize();
    // Before the swatch is laid out and drawn there is nothing to sample. The result then holds
    // invalid colours, which equal no real one, so callers can keep polling until the paint
    // arrives.
    if (!image.IsOk() || image.GetWidth() < size.x || size.x < 5 || size.y < 5)
        return {};
    const auto at = [&](int x, int y) { return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)); };
    // Samples the middle of the top, left and right edges and the centre, staying clear of the
    // corners.
    return {at(size.x / 2, 0), at(0, size.y / 2), at(size.x - 1, size.y / 2), at(size.x / 2, size.y / 2)};
}

TEST_F(ColourPickerTest, AnUnsetColourPaintsAnOutlineOnly)
{
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return picker->IsShownOnScreen(); }));
    const wxColour background = picker->swatch()->backgroundColour();
    // Rebuilt from red, green and blue alone, because the sampled pixels have no alpha and a
    // translucent background would never compare equal.
    const wxColour inside(background.Red(), background.Green(), background.Blue());
    // The outline is black; on a black background it could not be told from the inside.
    ASSERT_NE(inside, *wxBLACK);
    struct Case
    {
        const char* what;
        SmartColour colour;
        wxColour inside;
    } cases[] = {
        {"unset", SmartColour(), inside},
        {"red", named(L"Red"), wxColour(255, 0, 0)},
        {"unset again", SmartColour(), inside},
    };
    for (const Case& c : cases) {
        picker->setColour(c.colour);
        SwatchPixels drawn;
        // Painting happens later than setColour, so the swatch is drawn again until the expected
        // inside appears. The second unset case shows that the red is really wiped.
        EXPECT_TRUE(testsupport::runEventLoopUntil([&] {
            drawn = drawnSwatch(*picker);
            return drawn.inside == c.inside;
        })) << c.what << ": " << drawn.inside.GetAsString(wxC2S_HTML_SYNTAX);
        for (const wxColour& edge : {drawn.top, drawn.left, drawn.right})
            EXPECT_EQ(edge.GetAsString(wxC2S_HTML_SYNTAX), L"#000000") << c.what;
    }
}

TEST_F(ColourPickerTest, AChangeOfTheFollowedSourceRepaintsAndKeepsTheText)
{
    // Held by pointer so that the test can destroy the source while the picker still follows it.
    auto preference = std::make_unique<kelm::gui::wx::ColourSourcePreference>(named(L"Red").source(), L"Accent");
    picker->setColour(SmartColour(*preference));
    picker->textEdit()->ChangeValue(L"typed");
    changes.clear();

    // The picker follows Accent, which now follows Blue instead of Red. The new bytes must come
    // through two links, without a report and without touching half-typed text.
    preference->smartColour().setSource(named(L"Blue").source());
    EXPECT_EQ(picker->colour().colour(), (Rgba{0, 0, 0xFF, 0xFF}));
    EXPECT_EQ(text(), L"typed");
    EXPECT_TRUE(changes.empty());
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return picker->IsShownOnScreen(); }));
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return drawnSwatch(*picker).inside == wxColour(0, 0, 255); }));

    // The source goes while shown: the picker keeps the colour and follows nothing.
    preference.reset();
    // The colour has become a fixed one with Blue's last bytes.
    EXPECT_EQ(picker->colour().source(), nullptr);
    EXPECT_EQ(picker->colour().colour(), (Rgba{0, 0, 0xFF, 0xFF}));
    EXPECT_TRUE(testsupport::runEventLoopUntil([&] { return drawnSwatch(*picker).inside == wxColour(0, 0, 255); }));
    const testgui::ModalAnswer ok([](wxDialog&) { return wxID_OK; });
    picker->openDialog();
    EXPECT_EQ(picker->colour(), named(L"Blue"));   // the dialog's colour is the bytes' named one
}

TEST_F(ColourPickerTest, TypingCompletesFromEveryColourButTheRecentOnes)
{
    picker->setColour(named(L"Gold"));   // Gold is recent now
    picker->textEdit()->ChangeValue(L"Gol");
    // The caret is put inside the word to show that completing does not move it.
    picker->textEdit()->SetInsertionPoint(2);
    picker->onTextEdited(L"Gol");
    kelm::gui::wx::AutoCompleteHandler* completion = picker->completion();
    ASSERT_TRUE(completion->isPopupShown());
    EXPECT_EQ(picker->textEdit()->GetInsertionPoint(), 2);
    kelm::gui::wx::ModelGrid* list = completion->listGrid();
    const int rows = list->rowAxis().count();
    int golds = 0;
    int goldenRod = -1;
    for (int row = 0; row < rows; ++row) {
        // The grid's rows are the filtered ones, so each is mapped back to its row in the model
        // before asking whether it belongs to the recent colours.
        EXPECT_FALSE(picker->completionModel()->isRecentRow(list->rootIndexOf(row, 0).row())) << row;
        const String shown = list->cellText(row, 0);
        // A match may sit anywhere in the name and ignores case.
        EXPECT_NE(shown.Lower().Find(L"gol"), wxNOT_FOUND) << shown;
        golds += shown == L"Gold" ? 1 : 0;
        if (shown == L"GoldenRod")
            goldenRod = row;
    }
    EXPECT_EQ(golds, 1);   // Named's Gold; not the recent one again
    ASSERT_GE(goldenRod, 0);

    // The wheel scrolls the list by whole notches only.
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    // A notch is 120, so -60 is half of one and is kept as a remainder. The second half makes
    // -120, a whole notch, and the remainder returns to 0.
    wheel.m_wheelRotation = -60;
    wheel.m_wheelDelta = 120;
    picker->onWheel(wheel);
    EXPECT_EQ(picker->wheelRemainder(), -60);
    picker->onWheel(wheel);
    EXPECT_EQ(picker->wheelRemainder(), 0);

    changes.clear();
    // Stands in for choosing a row in the list; the handler expects the model's index, not the
    // grid's row.
    completion->accepted.emit(list->rootIndexOf(goldenRod, 0));
    EXPECT_EQ(changes, std::vector<std::string>{"GoldenRod"});
    EXPECT_EQ(text(), L"GoldenRod");

    // A chosen row without a colour does nothing.
    completion->accepted.emit(ModelIndex(100000, 0));
    EXPECT_EQ(changes.size(), 1u);
}

TEST_F(ColourPickerTest, ToolTipsGoToEveryPart)
{
    picker->SetToolTip(L"The needle's colour");
    // Child windows receive the mouse themselves, so a tip set on the picker alone would not
    // appear over its field or swatch.
    for (wxWindow* part : {static_cast<wxWindow*>(picker), static_cast<wxWindow*>(picker->textEdit()),
                           static_cast<wxWindow*>(picker->swatch())}) {
        ASSERT_NE(part->GetToolTip(), nullptr);
        EXPECT_EQ(part->GetToolTip()->GetTip(), L"The needle's colour");
    }
}

TEST_F(ColourPickerTest, Screenshot)
{
    // Real desktop colours for the picture a person looks at.
    const testgui::ScopedDesktopColours colours(false);
    frame->SetSize(wxRect(220, 200, 360, 320));
    picker->Hide();   // made with the tests' own theme colours
    // A second picker is made here so that it takes up the desktop colours set just above.
    auto* shown = new ColourPicker(panel);
    shown->SetSize(wxRect(20, 20, 220, shown->GetSize().y));
    shown->setColour(named(L"Gold"));
    // As after a click into the frame: without a window manager the frame's first focus raises
    // it above every window shown before, the popup included.
    shown->textEdit()->SetFocus();
    // Waits at most a second and ignores the result, as a display without a window manager may
    // never make the frame active.
    testsupport::runEventLoopUntil([&] { return frame->IsActive(); }, std::chrono::milliseconds(1000));
    shown->textEdit()->SetInsertionPointEnd();
    shown->onTextEdited(L"Gold");
    if (!shown->completion()->isPopupShown())
        GTEST_SKIP() << "the completion did not open on this display";
    testsupport::runEventLoopUntil([&] { return shown->completion()->popup()->IsShownOnScreen(); },
                                   std::chrono::milliseconds(1000));
    testsupport::runPendingEvents();
    // Asked before the capture: a window another test process shows meanwhile may close it.
    EXPECT_TRUE(shown->completion()->isPopupShown());
    EXPECT_FALSE(testsupport::saveScreenshot(frame, "colourpicker").empty());
}

} // namespace

namespace {

TEST_F(ColourPickerTest, TheWheelScrollsTheOpenListByMinusItsNotches)
{
    wxMouseEvent half(wxEVT_MOUSEWHEEL);
    half.m_wheelRotation = -60;
    half.m_wheelDelta = 120;
    // Closed: the rotation still adds up, and the field may have the event.
    picker->onWheel(half);
    EXPECT_EQ(picker->wheelRemainder(), -60);
    EXPECT_TRUE(half.GetSkipped());

    picker->textEdit()->ChangeValue(L"a");
    picker->onTextEdited(L"a");
    kelm::gui::wx::AutoCompleteHandler* completion = picker->completion();
    if (!completion->isPopupShown())
        GTEST_SKIP() << "the completion did not open on this display";
    kelm::gui::wx::ModelGrid* list = completion->listGrid();
    // Needs more than two full lists of rows, so that scrolling down three rows cannot be stopped
    // by the end of the list.
    ASSERT_GT(list->rowAxis().count(), 2 * kelm::gui::wx::AutoCompleteHandler::DefaultMaxRows);
    testsupport::runPendingEvents();
    const auto firstVisible = [&] {
        int first = -1;
        list->visibleRows(&first, nullptr);
        return first;
    };
    ASSERT_EQ(firstVisible(), 0);

    // The rows depend on their order, as remainder and position carry over. -60 and -300 make
    // -360, three notches and row 3; then -60 is only kept; then 180 less 60 leaves 120, one notch
    // back to row 2.
    struct Case
    {
        int rotation;
        int remainder;
        int first;
    } cases[] = {
        {-300, 0, 3},    // with the -60 kept: three notches towards the user, three rows down
        {-60, -60, 3},   // half a notch moves nothing
        {180, 0, 2},     // the half back plus one notch up
    };
    for (const Case& c : cases) {
        wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
        wheel.m_wheelRotation = c.rotation;
        wheel.m_wheelDelta = 120;
        picker->onWheel(wheel);
        EXPECT_EQ(picker->wheelRemainder(), c.remainder) << c.rotation;
        EXPECT_EQ(firstVisible(), c.first) << c.rotation;
    }
}

TEST_F(ColourPickerTest, TypingThatMatchesNothingClosesTheList)
{
    const String texts[] = {L"zzqq", String(std::wstring(4000, L'g')), String(std::wstring(3000, L'/'))};
    for (const String& typed : texts) {
        // Opens the list again for each text, so that finding it closed is the work of the text
        // that matches nothing. No report may come either, as typing alone does not set the
        // colour.
        picker->textEdit()->ChangeValue(L"Gol");
        picker->onTextEdited(L"Gol");
        picker->textEdit()->ChangeValue(typed);
        EXPECT_NO_THROW(picker->onTextEdited(typed)) << typed.size();
        EXPECT_FALSE(picker->completion()->isPopupShown()) << typed.size();
        EXPECT_TRUE(changes.empty()) << typed.size();
    }
}

TEST_F(ColourPickerTest, GoingWithItsListOpenTakesTheListAlong)
{
    picker->setColour(named(L"Gold"));
    picker->textEdit()->ChangeValue(L"Gol");
    picker->onTextEdited(L"Gol");
    if (!picker->completion()->isPopupShown())
        GTEST_SKIP() << "the completion did not open on this display";
    // A weak reference turns null when the window is deleted, where a plain pointer would dangle
    // and could not be tested.
    const wxWeakRef<wxWindow> popup(picker->completion()->popup());
    ASSERT_TRUE(popup);
    picker->Destroy();
    picker = nullptr;
    testsupport::runPendingEvents();
    EXPECT_FALSE(popup);
    // The recent colours belong to no single picker and stay after it has gone.
    EXPECT_EQ(recentTexts(), std::vector<std::string>{"Gold"});
}

TEST_F(ColourPickerTest, GoingWhileItsDialogIsOpenChangesNothing)
{
    picker->setColour(named(L"Gold"));
    changes.clear();
    ColourPicker* doomed = picker;
    // Cleared first, since the picker is deleted inside the dialog's answer and the fixture must
    // not keep a dangling pointer.
    picker = nullptr;
    wxWeakRef<ColourPickerDialog> seen;
    const testgui::ModalAnswer ok([&](wxDialog& shown) {
        auto& dialog = dynamic_cast<ColourPickerDialog&>(shown);
        seen = &dialog;
        dialog.setColour(named(L"Red"));
        dialog.SetSize(wxSize(600, 640));
        doomed->Destroy();   // its dialog goes with it
        return wxID_OK;
    });
    // The picker is deleted while this call is still waiting for its dialog. Although the answer
    // is OK, Red must not be reported or recorded, nor the 600 by 640 size remembered.
    doomed->openDialog();
    EXPECT_EQ(ok.calls(), 1);
    EXPECT_FALSE(seen);
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(recentTexts(), std::vector<std::string>{"Gold"});
    EXPECT_EQ(ColourPicker::rememberedDialogSize(), wxSize(-1, -1));
}

TEST_F(ColourPickerTest, AReportThatDestroysThePickerEndsTheDialogSafely)
{
    picker->setColour(named(L"Gold"));
    // Connected after Gold is set, or that first report would already destroy the picker. The
    // pointer is nulled before Destroy, so a further report would find nothing to destroy.
    picker->colourChanged.connect([this](const SmartColour&) {
        if (picker != nullptr)
            std::exchange(picker, nullptr)->Destroy();
    });
    const testgui::ModalAnswer ok([](wxDialog& shown) {
        dynamic_cast<ColourPickerDialog&>(shown).setColour(named(L"Red"));
        shown.SetSize(wxSize(610, 650));
        return wxID_OK;
    });
    ColourPicker* doomed = picker;
    doomed->openDialog();
    EXPECT_EQ(picker, nullptr);
    EXPECT_EQ(changes.back(), "Red");
    // Red is already in the recent list although the picker went during its report, so recording
    // does not depend on the picker outliving its handlers.
    EXPECT_EQ(recentTexts(), (std::vector<std::string>{"Red", "Gold"}));
    testsupport::runPendingEvents();
}

TEST_F(ColourPickerTest, CancellingKeepsTheSizeLastConfirmed)
{
    // Opens the dialog once with the given answer and size; the answer object ends with each call,
    // so the two openings do not overlap.
    const auto open = [&](int code, wxSize size) {
        const testgui::ModalAnswer answer([&](wxDialog& shown) {
            shown.SetSize(size);
            dynamic_cast<ColourPickerDialog&>(shown).setColour(named(L"Blue"));
            return code;
        });
        picker->openDialog();
    };
    open(wxID_OK, wxSize(620, 680));
    changes.clear();
    open(wxID_CANCEL, wxSize(800, 800));
    EXPECT_EQ(ColourPicker::rememberedDialogSize(), wxSize(620, 680));
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(picker->colour(), named(L"Blue"));
}

} // namespace

namespace {

TEST_F(ColourPickerTest, CommittingTheShownTextKeepsWhatTheColourFollows)
{
    // Neither shown text could lead back to this preference by parsing: Accent is in no group, and
    // #FFD700 would give Named/Gold. Committing text that equals what is shown must therefore
    // leave the colour alone.
    kelm::gui::wx::ColourSourcePreference preference(named(L"Gold").source(), L"Accent");
    struct Case
    {
        const char* what;
        bool hex;
        const wchar_t* shown;
    } cases[] = {
        {"a name no group knows", false, L"Accent"},
        {"hex text of a followed colour", true, L"#FFD700"},
    };
    for (const Case& c : cases) {
        // Hex mode stays on once set, so the hex case has to come last.
        if (c.hex)
            picker->setHexText();
        picker->setColour(SmartColour(preference));
        ASSERT_EQ(text(), c.shown) << c.what;
        changes.clear();
        picker->onTextCommitted(text());   // Enter without an edit
        // Compares addresses, as Gold has the same bytes and only the source tells the two apart.
        EXPECT_EQ(picker->colour().source(), &preference) << c.what;
        EXPECT_TRUE(changes.empty()) << c.what;
        EXPECT_EQ(text(), c.shown) << c.what;
    }
    // A text of its own is still read: here Gold's hex text, which is Named/Gold.
    picker->onTextCommitted(L"#FFD700 ");
    // The trailing space makes the text differ from the shown one, so it is parsed, and the
    // preference is replaced by the named colour with one report.
    EXPECT_EQ(picker->colour(), named(L"Gold"));
    EXPECT_EQ(changes, std::vector<std::string>{"Gold"});
}

} // namespace
