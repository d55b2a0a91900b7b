// Icon buttons: which bitmap each state shows, clicks and where they go, the held state of a
// momentary button and the steps of a toggle button.

#include "gui/buttons/kelm_gui_wx_bitmapbutton.h"

#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"
#include "test_gui_colours.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/dialogs/kelm_gui_wx_dialog.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include <wx/sizer.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace kelm::gui::wx;
using testgui::Owned;
using testgui::sendMouse;

namespace {

// 16 x 16, transparent but for an opaque 8 x 8 square in the middle.
Icon spotIcon(const wxColour& colour)
{
    // A new wxImage has no alpha channel, and SetAlpha() needs one, so InitAlpha() comes before
    // the loop.
    wxImage image(16, 16);
    image.InitAlpha();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            // The colour goes into the transparent pixels as well; only the alpha separates the
            // square from its surroundings.
            image.SetRGB(x, y, colour.Red(), colour.Green(), colour.Blue());
            // Opaque from 4 to 11 in both directions: (8, 8) lies in the square, while (0, 0), (2,
            // 2) and (15, 15) lie outside it. The tests below sample these points.
            image.SetAlpha(x, y, x >= 4 && x < 12 && y >= 4 && y < 12 ? 255 : 0);
        }
    return Icon(wxBitmap(image));
}

// Reads one pixel by way of a wxImage copy and leaves the alpha out. The bitmap has to be valid
// and the point inside it, so check IsOk() first where a bitmap may be missing.
wxColour pixel(const wxBitmap& bitmap, int x, int y)
{
    const wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// The click the platform button sends.
void nativeClick(wxWindow* button)
{
    // The event is handled before HandleWindowEvent() returns, so a test can check its counters on
    // the next line without running the event loop. As a command event it climbs to the parent
    // when the button does not handle it.
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->HandleWindowEvent(event);
}

// The dialog counts the button commands that climb up to it, so parentClicks tells a click that
// was passed on from one that a slot of the button has taken. The buttons are children of the
// dialog and go with it.
class IconButtonTest : public testgui::SystemColourTest
{
protected:
    IconButtonTest() : dialog(new Dialog(nullptr, L"Icon buttons"))
    {
        dialog->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ++parentClicks; });
    }

    Owned<Dialog> dialog;
    int parentClicks = 0;
};

// An icon that is not empty but renders nothing usable.
class BrokenSource final : public IconSource
{
public:
    // Gives an invalid bitmap at whatever scale, although an Icon holding this source does not
    // count as empty.
    wxBitmap bitmap(int /*scale*/) override { return {}; }
    wxBitmap scaledInside(const wxSize& /*size*/) override { return {}; }
    // Equality is identity. As brokenIcon() makes a new source on each call, icons from two calls
    // have unequal sources.
    bool equals(const IconSource& other) const override { return &other == this; }
};

Icon brokenIcon()
{
    return Icon(std::make_shared<BrokenSource>());
}

// Distinct colours, so that a state showing another state's icon fails the comparison.
const wxColour Red(200, 0, 0), Green(0, 200, 0), Blue(0, 0, 200), Grey(90, 90, 90);

TEST_F(IconButtonTest, StateBitmapsFollowTheIconsAfterEachUpdate)
{
    auto* const button = new BitmapButton(dialog.get(), spotIcon(Red));
    EXPECT_EQ(button->GetName(), L"button");
    EXPECT_TRUE(button->HasFlag(wxBORDER_NONE));
    EXPECT_EQ(button->GetBackgroundColour(), systemColour(wxSYS_COLOUR_BTNFACE));
    EXPECT_EQ(pixel(button->GetBitmapLabel(), 8, 8), Red);

    // The setters take effect at once; no updateBitmaps() is called before the checks.
    button->setHoverIcon(spotIcon(Green));
    button->setPressedIcon(spotIcon(Blue));
    EXPECT_EQ(pixel(button->GetBitmapCurrent(), 8, 8), Green);
    EXPECT_EQ(pixel(button->GetBitmapPressed(), 8, 8), Blue);

    // The fields are written directly here, so updateBitmaps() has to carry them over to the
    // bitmaps. Each state gets a colour it did not have before: normal goes from red to blue,
    // hover from green to red, pressed from blue to green.
    button->icon = spotIcon(Blue);
    button->hoverIcon = spotIcon(Red);
    button->pressedIcon = spotIcon(Green);
    button->disabledIcon = spotIcon(Grey);
    button->updateBitmaps();
    EXPECT_EQ(pixel(button->GetBitmapLabel(), 8, 8), Blue);
    EXPECT_EQ(pixel(button->GetBitmapCurrent(), 8, 8), Red);
    EXPECT_EQ(pixel(button->GetBitmapPressed(), 8, 8), Green);
    EXPECT_EQ(pixel(button->GetBitmapDisabled(), 8, 8), Grey);

    // An empty icon leaves no bitmap behind.
    button->setHoverIcon(Icon());
    EXPECT_FALSE(button->GetBitmapCurrent().IsOk());
}

TEST_F(IconButtonTest, AClickGoesToTheSignalOrOnToTheParent)
{
    auto* const button = new BitmapButton(dialog.get(), spotIcon(Red));
    // Nothing is connected to clicked yet, so the command climbs to the dialog and parentClicks
    // becomes 1.
    nativeClick(button);
    EXPECT_EQ(parentClicks, 1);
    int clicks = 0;
    // With a slot connected the button keeps the click: clicks goes to 1 and parentClicks stays at
    // 1.
    button->clicked.connect([&clicks] { ++clicks; });
    nativeClick(button);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(parentClicks, 1);
}

TEST_F(IconButtonTest, AClickWhoseOnlySlotsReceiverIsGoneGoesOnToTheParent)
{
    // Being a GuardedObject is what lets the signal notice that the receiver has gone.
    struct Receiver : kelm::GuardedObject
    {
    };
    auto* const button = new BitmapButton(dialog.get(), spotIcon(Red));
    int clicks = 0;
    {
        // The receiver lives for the first click and is destroyed at the closing brace. The slot
        // thus runs once, and the second click finds no live slot and goes to the dialog.
        Receiver receiver;
        button->clicked.connect(&receiver, [&clicks] { ++clicks; });
        nativeClick(button);
    }
    nativeClick(button);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(parentClicks, 1);
}

TEST_F(IconButtonTest, AMomentaryButtonReportsOnlyChangesOfItsHeldState)
{
    auto* const button = new MomentaryBitmapButton(dialog.get(), spotIcon(Red));
    std::vector<bool> reported;
    button->pressedChanged.connect([&reported](bool on) { reported.push_back(on); });
    sendMouse(button, wxEVT_LEFT_DOWN);
    EXPECT_TRUE(button->pressed);
    // Down, down, up, up: the second down and the second up change nothing, so four events give
    // two reports.
    sendMouse(button, wxEVT_LEFT_DOWN);
    sendMouse(button, wxEVT_LEFT_UP);
    sendMouse(button, wxEVT_LEFT_UP);
    EXPECT_EQ(reported, (std::vector<bool>{true, false}));
    EXPECT_FALSE(button->pressed);

    // The second press of a double click comes as a double-click event: still a press.
    reported.clear();
    sendMouse(button, wxEVT_LEFT_DOWN);
    sendMouse(button, wxEVT_LEFT_UP);
    sendMouse(button, wxEVT_LEFT_DCLICK);
    EXPECT_TRUE(button->pressed);
    sendMouse(button, wxEVT_LEFT_UP);
    EXPECT_EQ(reported, (std::vector<bool>{true, false, true, false}));

    // Disabled while held: no release will come, so it lets go at once.
    reported.clear();
    sendMouse(button, wxEVT_LEFT_DOWN);
    // Disabling reports the change to false by itself, before any release arrives.
    button->Disable();
    EXPECT_FALSE(button->pressed);
    button->Enable();
    // This late release finds the button already let go, so no second false is added.
    sendMouse(button, wxEVT_LEFT_UP);
    EXPECT_EQ(reported, (std::vector<bool>{true, false}));
}

TEST_F(IconButtonTest, AToggleButtonStepsThroughItsItemsAndWraps)
{
    auto* const button = new BitmapToggleButton(dialog.get());
    // With no items the selected value is -1.
    EXPECT_EQ(button->selectedValue(), -1);
    nativeClick(button);   // nothing to step through
    EXPECT_EQ(button->selectedValue(), -1);

    button->addItem(10, spotIcon(Red));
    button->addItem(20, spotIcon(Green), spotIcon(Blue));
    button->addItem(30, spotIcon(Blue));
    // The first item added is selected without a click. The slot is connected after this, so
    // values holds only what the clicks below report.
    EXPECT_EQ(button->selectedValue(), 10);
    std::vector<int> values;
    button->valueChanged.connect([&values](int value) { values.push_back(value); });
    // Both lists start with the state before the first click, which gives them four entries
    // against the three in values.
    std::vector<int> shown{button->currentIndex()};
    std::vector<wxColour> colours{pixel(button->GetBitmapLabel(), 8, 8)};
    // Three clicks on three items: the index goes 0, 1, 2 and back to 0, with 20, 30 and 10
    // reported on the way.
    for (int i = 0; i < 3; ++i) {
        nativeClick(button);
        shown.push_back(button->currentIndex());
        colours.push_back(pixel(button->GetBitmapLabel(), 8, 8));
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 0}));
    EXPECT_EQ(values, (std::vector<int>{20, 30, 10}));
    EXPECT_EQ(colours, (std::vector<wxColour>{Red, Green, Blue, Red}));
    EXPECT_EQ(parentClicks, 4);   // no slot on clicked, the empty button's click included

    // No item has the value 99, so the selection stays where the clicks left it, on 10.
    button->selectValue(99);
    EXPECT_EQ(button->selectedValue(), 10);
    button->selectValue(20);
    EXPECT_EQ(button->selectedValue(), 20);
    EXPECT_EQ(pixel(button->GetBitmapCurrent(), 8, 8), Blue);   // its own hover icon
    EXPECT_EQ(values.size(), 3u);                                // selecting emits nothing
}

TEST_F(IconButtonTest, AnItemWithoutHoverIconHoversOnAFramedLightBackground)
{
    auto* const button = new BitmapToggleButton(dialog.get());
    button->addItem(1, spotIcon(Red));
    // Without a hover icon of its own the item gets a composed one: frame, light fill and the
    // normal icon on top.
    const wxBitmap hover = button->GetBitmapCurrent();
    // An invalid bitmap would make the pixel() calls below meaningless, so the test stops here in
    // that case.
    ASSERT_TRUE(hover.IsOk());
    EXPECT_EQ(hover.GetSize(), wxSize(16, 16));
    // Opposite corners lie on the frame. (2, 2) is inside the frame but on a transparent part of
    // the icon, so the fill shows through, and (8, 8) is in the icon's square.
    EXPECT_EQ(pixel(hover, 0, 0), wxColour(L"#335EA8"));
    EXPECT_EQ(pixel(hover, 15, 15), wxColour(L"#335EA8"));
    EXPECT_EQ(pixel(hover, 2, 2), wxColour(L"#E2E5EE"));
    EXPECT_EQ(pixel(hover, 8, 8), Red);
}

} // namespace

namespace {

// Every widget that shows an icon takes one that renders an invalid bitmap without an
// assertion, and shows and paints as one without an icon.
TEST_F(IconButtonTest, IconsThatRenderNothingGiveWidgetsWithoutBitmaps)
{
    // Created before the widgets, so that assertions from their constructors are recorded along
    // with those from layout and painting.
    const testgui::AssertRecorder asserts;
    auto* const plain = new BitmapButton(dialog.get(), brokenIcon());
    plain->setHoverIcon(brokenIcon());
    plain->setPressedIcon(brokenIcon());
    plain->disabledIcon = brokenIcon();
    plain->updateBitmaps();
    auto* const momentary = new MomentaryBitmapButton(dialog.get(), brokenIcon());
    auto* const toggle = new BitmapToggleButton(dialog.get());
    toggle->addItem(1, brokenIcon());
    toggle->addItem(2, brokenIcon(), brokenIcon(), brokenIcon());
    // Stepping goes by the items and not by their bitmaps: the click moves from value 1 to 2
    // though neither item has anything to show.
    nativeClick(toggle);
    EXPECT_EQ(toggle->selectedValue(), 2);
    auto* const iconOnly = new Button(dialog.get(), brokenIcon(), L"");
    auto* const labelled = new Button(dialog.get(), brokenIcon(), L"Label");
    EXPECT_FALSE(labelled->GetBitmap().IsOk());
    // An icon without a bitmap takes no room: the size is that of a button made from the text
    // alone.
    EXPECT_EQ(labelled->GetBestSize(), (new Button(dialog.get(), L"Label"))->GetBestSize());
    // Replaces one broken icon by another, so that the setter is covered as well as the
    // constructor.
    labelled->setIcon(brokenIcon());
    auto* const image = new ImageWidget(dialog.get(), brokenIcon());
    EXPECT_FALSE(image->bitmap().IsOk());
    auto* const iconLabel = new IconLabel(dialog.get(), brokenIcon(), L"Text");

    auto* const column = new wxBoxSizer(wxVERTICAL);
    for (wxWindow* w : std::initializer_list<wxWindow*>{plain, momentary, toggle, iconOnly, labelled, image, iconLabel})
        column->Add(w);
    dialog->SetSizerAndFit(column);
    dialog->Show();
    // Painting needs a window on screen; the recorder can catch assertions from paint handlers
    // only after this.
    ASSERT_TRUE(testsupport::runEventLoopUntil([this] { return dialog->IsShownOnScreen(); }));
    // Repaints what is due now, and the pending events are run next, so that the list of
    // assertions is read after the painting.
    dialog->Update();
    testsupport::runPendingEvents();
    EXPECT_EQ(asserts.messages(), std::vector<std::string>{});
}

} // namespace
