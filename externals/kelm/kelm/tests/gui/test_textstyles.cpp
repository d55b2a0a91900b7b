// The heading font and colour of task and message dialogs.

#include "gui/paint/kelm_gui_wx_textstyles.h"

#include "test_gui_app.h"

#include <wx/frame.h>

#include <gtest/gtest.h>

using namespace kelm::gui::wx;

namespace {

TEST(MainInstructionFont, TwelvePointsWhateverTheFallback)
{
    testgui::Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Heading"));
    // Each fallback would leak something visible: the second its 30 points, italic and bold, and
    // the last is an invalid font, so a valid result has to be built without it.
    const wxFont fallbacks[] = {*wxNORMAL_FONT, wxFont(30, wxFONTFAMILY_ROMAN, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_BOLD),
                                wxFont()};
    for (const wxFont& fallback : fallbacks) {
        // The null window checks that a font comes back even with no window to take one from. The
        // casts give both list elements one type.
        for (wxWindow* window : {static_cast<wxWindow*>(frame.get()), static_cast<wxWindow*>(nullptr)}) {
            const wxFont font = mainInstructionFont(window, fallback);
            ASSERT_TRUE(font.IsOk());
            EXPECT_EQ(font.GetPointSize(), 12);
            EXPECT_EQ(font.GetStyle(), wxFONTSTYLE_NORMAL);
            EXPECT_EQ(font.GetWeight(), wxFONTWEIGHT_NORMAL);
            EXPECT_FALSE(font.GetUnderlined());
        }
    }
}

TEST(MainInstructionColour, FollowsTheThemeAtTheTimeOfTheCall)
{
    struct Case
    {
        int theme;
        wxColour expected;
    };
    // Only exactly 1 is the dark heading; other non-zero themes keep the light blue.
    const Case cases[] = {{0, wxColour(0, 51, 153)}, {1, wxColour(122, 192, 255)}, {2, wxColour(0, 51, 153)},
                          {1, wxColour(122, 192, 255)}, {0, wxColour(0, 51, 153)}};
    // The themes run 0, 1, 2, 1, 0, so a colour cached at the first call would already fail on the
    // second row.
    for (const Case& c : cases) {
        const testgui::ScopedTheme theme(c.theme);
        const wxColour colour = mainInstructionColour();
        EXPECT_EQ(colour, c.expected) << "theme " << c.theme;
        EXPECT_EQ(colour.Alpha(), 255);
    }
    // Taken before a change, a colour keeps its value.
    wxColour taken;
    {
        // The inner scope ends before the checks below, so the dark theme is gone when the taken
        // colour is compared and a new one is asked for.
        const testgui::ScopedTheme dark(1);
        taken = mainInstructionColour();
    }
    EXPECT_EQ(taken, wxColour(122, 192, 255));
    EXPECT_EQ(mainInstructionColour(), wxColour(0, 51, 153));
}

} // namespace
