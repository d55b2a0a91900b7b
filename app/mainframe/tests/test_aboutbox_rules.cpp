// The about box: its version text line by line from hand-made records and from this build,
// the box's controls top to bottom inside their borders, and "View Licenses" handing the
// licence folder to the file manager, or failing to, without telling the user.

#include "dialogs/mainframe_aboutbox.h"

#include "base/kelm_string.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/app/kelm_gui_wx_dpi.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "system/kelm_path.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <boost/version.hpp>
#include <wx/app.h>
#include <wx/version.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using kelm::String;
namespace gui = kelm::gui::wx;

namespace {

// A text always gives one string more than it has line breaks. "a\nb" gives two, an empty text
// gives one empty string, and a break at the very end adds an empty last string.
std::vector<String> lines(const String& text)
{
    // Starting with one empty string keeps out.back() valid for the first character.
    std::vector<String> out(1);
    for (const wchar_t c : text.toStdWString()) {
        if (c == L'\n')
            out.emplace_back();
        else
            out.back() += c;
    }
    return out;
}

// Boost's own text of its version, "1_74" or "1_74_1", in the form the box shows.
String boostVersionFromItsHeader()
{
    String text(BOOST_LIB_VERSION);
    text.Replace(L"_", L".");
    // The header leaves the patch number out when it is 0. "1_74" has become "1.74" with a single
    // dot and gets ".0", while "1_74_1" has become "1.74.1" with two dots and stays as it is.
    if (text.Freq(L'.') == 1)
        text += L".0";
    return text;
}

} // namespace

TEST(AboutVersionTextRules, LinesFromHandMadeRecords)
{
    struct Case
    {
        const char* what;
        // The rows below fill this by position: program version with its build number, date text,
        // Obsidia, wxWidgets, Boost. A change in the order of the members would move the numbers
        // to other lines of the text.
        AboutVersions versions;
        const wchar_t* want;
    } cases[] = {
        {"every field",
         {{1, 2, 3, 456}, L"2026-12-21 22:49:42", {5, 0, 0}, {3, 2, 2}, {1, 74, 0}},
         L"Version 1.2.3 build 456\nBuilt On 2026-12-21 22:49:42\nObsidia Version: 5.0.0\n"
         L"wxWidgets Version: 3.2.2\nBoost Library Version: 1.74.0"},
        {"no build date",
         {{2, 4, 2, 522}, L"", {5, 1, 7}, {3, 2, 8}, {1, 89, 0}},
         L"Version 2.4.2 build 522\nBuilt On \nObsidia Version: 5.1.7\n"
         L"wxWidgets Version: 3.2.8\nBoost Library Version: 1.89.0"},
        {"nothing known",
         {},
         L"Version 0.0.0 build 0\nBuilt On \nObsidia Version: 0.0.0\n"
         L"wxWidgets Version: 0.0.0\nBoost Library Version: 0.0.0"},
        // The widest numbers a version record holds, in plain decimal without grouping.
        {"widest numbers",
         {{65535, 65535, 65535, 65535}, L"x", {10, 200, 3000}, {3, 10, 12}, {10, 100, 99}},
         L"Version 65535.65535.65535 build 65535\nBuilt On x\nObsidia Version: 10.200.3000\n"
         L"wxWidgets Version: 3.10.12\nBoost Library Version: 10.100.99"},
        // A date text is shown as it is, markers included.
        {"markers in the date",
         {{1, 0, 0, 1}, L"%1 %2 100%", {}, {}, {}},
         L"Version 1.0.0 build 1\nBuilt On %1 %2 100%\nObsidia Version: 0.0.0\n"
         L"wxWidgets Version: 0.0.0\nBoost Library Version: 0.0.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(aboutVersionText(c.versions), String(c.want)) << c.what;
}

TEST(AboutVersionTextRules, ThisBuildNamesItsOwnVersionsInFiveLines)
{
    const String text = aboutVersionText();
    // The program's version and build are written out here, so raising either means changing this
    // line too.
    EXPECT_TRUE(text.StartsWith(L"Version 2.4.2 build 522\nBuilt On ")) << text;
    EXPECT_FALSE(text.EndsWith(L"\n"));
    const std::vector<String> parts = lines(text);
    // The elements up to parts[4] are read below, so a wrong count has to end the test here. Five
    // lines mean exactly four line breaks.
    ASSERT_EQ(parts.size(), 5u) << text;
    EXPECT_EQ(parts[2], String(L"Obsidia Version: 5.0.0"));
    // This text comes from the headers the test was compiled with, as does the Boost text below,
    // so neither needs a change when a library is updated.
    EXPECT_EQ(parts[3], String(L"wxWidgets Version: ") + String(wxVERSION_NUM_DOT_STRING));
    EXPECT_EQ(parts[4], String(L"Boost Library Version: ") + boostVersionFromItsHeader());
}

// Each test gets a box of its own, built but not shown, so positions and sizes are those its
// constructor left.
class AboutBoxRules : public testing::Test
{
protected:
    AboutBoxRules() : m_box(new AboutBox(nullptr)) {}
    ~AboutBoxRules() override
    {
        // Destroy() puts a dialog on a list for later deletion instead of deleting it on the spot.
        // Pending events are run afterwards so that nothing of this box is left waiting for the
        // next test.
        m_box->Destroy();
        testsupport::runPendingEvents();
    }

    // With no parent to destroy it, the box is the fixture's to end, through Destroy() and not
    // delete.
    AboutBox* m_box;
};

TEST_F(AboutBoxRules, TitleStyleAndTexts)
{
    const String name(wxTheApp->GetAppDisplayName());
    EXPECT_EQ(String(m_box->GetTitle()), String(L"About ") + name);
    // The style holds further bits, so both checks mask out just the ones they are about.
    const long style = m_box->GetWindowStyleFlag();
    EXPECT_EQ(style & wxRESIZE_BORDER, 0);
    EXPECT_EQ(style & (wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX), wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);

    // These pointers are followed below. A missing control should end this test, not crash the
    // whole run.
    ASSERT_NE(m_box->nameLabel(), nullptr);
    ASSERT_NE(m_box->legalLabel(), nullptr);
    ASSERT_NE(m_box->versionLabel(), nullptr);
    ASSERT_NE(m_box->licensesButton(), nullptr);
    EXPECT_EQ(m_box->nameLabel()->fullText(), name);
    EXPECT_EQ(m_box->nameLabel()->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    // The notice is compared with the program's version record, so a new wording there needs no
    // change here.
    EXPECT_EQ(m_box->legalLabel()->fullText(), gui::FileVersionInfo::forThisProgram()->legalCopyright());
    EXPECT_EQ(m_box->legalLabel()->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(m_box->versionLabel()->fullText(), aboutVersionText());
    EXPECT_NE(m_box->versionLabel()->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(String(m_box->licensesButton()->GetLabel()), String(L"View Licenses"));
    // Without the count, an empty list would let the loop below pass with nothing checked.
    ASSERT_EQ(m_box->dividers().size(), 3u);
    for (const gui::LabelDivider* divider : m_box->dividers())
        EXPECT_TRUE(divider->fullText().empty());
}

TEST_F(AboutBoxRules, ControlsStackTopToBottomInsideTheBorderCentred)
{
    // Layout distances are 10 pixels scaled to the display of the box, so the checks hold at any
    // scaling.
    const int gap = gui::dpiScale(m_box, 10);
    const wxSize client = m_box->GetClientSize();
    ASSERT_NE(m_box->logo(), nullptr);
    ASSERT_EQ(m_box->dividers().size(), 3u);
    const std::vector<wxWindow*> column = {m_box->logo(),         m_box->nameLabel(),   m_box->dividers()[0],
                                           m_box->legalLabel(),   m_box->dividers()[1], m_box->versionLabel(),
                                           m_box->dividers()[2],  m_box->licensesButton()};
    // GetBottom() is the last row inside a rectangle. A control at y 20 that is 150 high ends at
    // row 169, and one placed directly below it starts at 170.
    for (std::size_t i = 1; i < column.size(); ++i)
        EXPECT_GE(column[i]->GetRect().y, column[i - 1]->GetRect().GetBottom()) << "control " << i;

    // The border, then a spacer above the logo and one below it.
    EXPECT_GE(m_box->logo()->GetRect().y, 2 * gap);
    EXPECT_GE(m_box->nameLabel()->GetRect().y, m_box->logo()->GetRect().GetBottom() + gap);
    const wxRect button = m_box->licensesButton()->GetRect();
    // The 1 turns the last row into the edge just past it. With a gap of 10 and a client height of
    // 400, the button may end at row 389 at the latest.
    EXPECT_LE(button.GetBottom() + 1 + gap, client.y);
    // The version text keeps a spacer on either side inside the border.
    EXPECT_GE(m_box->versionLabel()->GetRect().x, 2 * gap);
    // From the right, the same two gaps count: the border of the box and the spacer beside the
    // text.
    EXPECT_LE(m_box->versionLabel()->GetRect().GetRight() + 1 + 2 * gap, client.x);
    for (wxWindow* const window : column) {
        EXPECT_GE(window->GetRect().x, gap);
        EXPECT_LE(window->GetRect().GetRight() + 1 + gap, client.x);
    }
    // The casts give the list one element type, since the controls are of different classes. The
    // dividers are left out of it.
    for (wxWindow* const centred :
         {static_cast<wxWindow*>(m_box->logo()), static_cast<wxWindow*>(m_box->nameLabel()),
          static_cast<wxWindow*>(m_box->legalLabel()), static_cast<wxWindow*>(m_box->versionLabel()),
          static_cast<wxWindow*>(m_box->licensesButton())}) {
        const wxRect r = centred->GetRect();
        // Halves are taken as doubles and one pixel is allowed for rounding. In a client 301 wide,
        // a control 100 wide at x 100 has its centre at 150 against 150.5.
        EXPECT_NEAR(r.x + r.width / 2.0, client.x / 2.0, 1.0) << String(centred->GetName());
    }
    // Fitted: the box is as small as its contents allow.
    EXPECT_EQ(client, m_box->GetSizer()->GetMinSize());
}

TEST_F(AboutBoxRules, ViewLicensesHandsTheLicenceFolderToTheFileManager)
{
    const testsupport::TempDir bin;
    const testsupport::TempDir program;
    const std::filesystem::path seen = bin / "seen.txt";
    {
        // The block closes the stream before the script is started. Until then its text may still
        // be buffered, and Linux refuses to execute a file that is open for writing.
        std::ofstream script(bin / "xdg-open");
        // The argument goes to a second file that is then renamed, so once seen.txt exists it is
        // complete. printf adds no line break, which lets the test compare the exact path.
        script << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << (bin / "seen.part").string() << "\"\nmv \""
               << (bin / "seen.part").string() << "\" \"" << seen.string() << "\"\n";
    }
    std::filesystem::permissions(bin / "xdg-open", std::filesystem::perms::owner_all);
    // The fake opener's folder comes first so that it is found before an installed one. The system
    // folders stay because the script needs mv.
    const testsupport::ScopedEnv path("PATH", bin.path().string() + ":/usr/bin:/bin");
    const String before = kelm::DefaultFolder();
    kelm::setDefaultFolder(String(program.path().wstring()));

    EXPECT_EQ(licensesFolder(), String((program.path() / "licenses").wstring()));
    // The folder does not exist: the file manager is asked anyway and says what it finds.
    m_box->onViewLicenses();
    // The opener runs as a process of its own, so its file can appear some time after
    // onViewLicenses() has returned.
    const bool opened = testsupport::runEventLoopUntil([&] { return std::filesystem::exists(seen); });
    // The default folder is put back before the assertion, because a failing ASSERT leaves the
    // test at once and later tests would then inherit the temporary folder.
    kelm::setDefaultFolder(before);
    ASSERT_TRUE(opened);
    std::ifstream in(seen);
    // The extra parentheses keep the compiler from reading this line as the declaration of a
    // function.
    const std::string argument((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(argument, (program.path() / "licenses").string());
}

TEST_F(AboutBoxRules, ViewLicensesWithoutAFileManagerTellsTheUserNothing)
{
    const testsupport::TempDir empty;
    // The only folder on PATH is empty, so no xdg-open can be found.
    const testsupport::ScopedEnv path("PATH", empty.path().string());
    const auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    int boxes = 0;
    // A dialog shown through the presenter would be counted and answered at once, so the test
    // cannot hang on it.
    const gui::ModalPresenter previous = gui::setModalPresenter([&](wxDialog&) {
        ++boxes;
        return wxID_OK;
    });
    EXPECT_NO_THROW(m_box->onViewLicenses());
    // A dialog put off to the event queue would come up here, while the counting presenter is
    // still in place.
    testsupport::runPendingEvents();
    // The presenter refers to the local boxes, so it must be taken out before the test ends.
    gui::setModalPresenter(previous);
    EXPECT_EQ(boxes, 0);
    // Only the log knows.
    ASSERT_EQ(log->lines.size(), 1u);
    EXPECT_NE(log->lines[0].find("OpenInExplorer"), std::string::npos) << log->lines[0];
}
