// The about box: its version text (from the build and from hand-made version records), its
// controls top to bottom, the licence folder it opens (and that a failure to open it is not
// told), the box without a logo, and the logo filed for a test without taking the run's other
// pictures with it. The screenshot "aboutbox" shows it as a user sees it.
#include "dialogs/mainframe_aboutbox.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/app/kelm_gui_wx_imageresources.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "system/kelm_path.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"
#include "testsupport_logging.h"

#include <boost/version.hpp>
#include <wx/app.h>
#include <wx/modalhook.h>
#include <wx/utils.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

using kelm::String;
namespace gui = kelm::gui::wx;
namespace fs = std::filesystem;

namespace {

TEST(AboutVersionText, NamesTheBuildTheEngineAndTheLibrariesItWasBuiltWith)
{
    const String text = aboutVersionText();
    EXPECT_TRUE(text.startsWith(L"Version 2.4.2 build 522\nBuilt On ")) << text;
    // The build's date and time in UTC, as the build configuration stamped it.
    EXPECT_TRUE(text.Contains(L" UTC\nObsidia Version: 5.0.0\n")) << text;
    // The toolkit library the program runs with is the one its headers came from.
    const wxVersionInfo wx = wxGetLibraryVersionInfo();
    EXPECT_TRUE(text.Contains(String(L"\nwxWidgets Version: %0.%1.%2\n")
                                  .arg(wx.GetMajor())
                                  .arg(wx.GetMinor())
                                  .arg(wx.GetMicro())))
        << text;
    // BOOST_LIB_VERSION is "1_74" for Boost 1.74.0.
    String boost = String::fromUtf8(BOOST_LIB_VERSION);
    boost.Replace(L"_", L".");
    EXPECT_TRUE(text.Contains(L"\nBoost Library Version: " + boost + L".")) << text;
    EXPECT_FALSE(text.EndsWith(L"\n"));
}

TEST(AboutVersionText, FromAHandMadeRecord)
{
    struct Case
    {
        const char* what;
        AboutVersions versions;
        const wchar_t* text;
    };
    AboutVersions full;
    full.program = {2, 4, 2, 522};
    full.buildDateTime = L"2026-12-21 22:00:00 UTC";
    full.storageEngine = {5, 0, 1};
    full.wxWidgets = {3, 2, 2};
    full.boost = {1, 74, 0};
    AboutVersions undated = full;
    undated.buildDateTime.clear();
    const Case cases[] = {
        {"whole", full,
         L"Version 2.4.2 build 522\nBuilt On 2026-12-21 22:00:00 UTC\nObsidia Version: 5.0.1\n"
         L"wxWidgets Version: 3.2.2\nBoost Library Version: 1.74.0"},
        {"a build without a date", undated,
         L"Version 2.4.2 build 522\nBuilt On \nObsidia Version: 5.0.1\nwxWidgets Version: 3.2.2\n"
         L"Boost Library Version: 1.74.0"},
        // No version record and no engine: every number 0, no failure.
        {"nothing known", AboutVersions{},
         L"Version 0.0.0 build 0\nBuilt On \nObsidia Version: 0.0.0\nwxWidgets Version: 0.0.0\n"
         L"Boost Library Version: 0.0.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(aboutVersionText(c.versions), String(c.text)) << c.what;
}

// Counts the modal dialogs that start meanwhile and ends each at once.
class CountModals : public wxModalDialogHook
{
public:
    CountModals() { Register(); }
    ~CountModals() override { Unregister(); }
    int Enter(wxDialog*) override
    {
        ++count;
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
    int count = 0;
};

// The program's logo filed in the test application's pictures for the life of the object. The
// pictures are the run's: the program's icons, filed once for every later test, come back with
// the others as they were.
class FiledLogo
{
public:
    FiledLogo() : m_before(testsupport::testApp().imageResources())
    {
        std::ifstream in(SCREENMILL_LOGO_PNG, std::ios::binary);
        m_bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        testsupport::testApp().imageResources().add(
            {"png", "kelm_logo_150.png", 100,
             std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(m_bytes.data()), m_bytes.size())});
    }
    ~FiledLogo() { testsupport::testApp().imageResources() = m_before; }
    FiledLogo(const FiledLogo&) = delete;
    FiledLogo& operator=(const FiledLogo&) = delete;
    bool loaded() const { return !m_bytes.empty(); }

private:
    const kelm::gui::wx::ImageResourceCollection m_before;
    std::vector<char> m_bytes;
};

class AboutBoxTest : public testing::Test
{
protected:
    AboutBoxTest() : m_displayName(wxTheApp->GetAppDisplayName()) { wxTheApp->SetAppDisplayName(L"KELM Screen Mill"); }
    ~AboutBoxTest() override { wxTheApp->SetAppDisplayName(m_displayName); }

    // The box as its opener makes it; destroyed with the test.
    struct Owned
    {
        explicit Owned(AboutBox* made) : box(made) {}
        ~Owned() { box->Destroy(); }
        AboutBox* operator->() const { return box; }
        AboutBox* box;
    };

    std::shared_ptr<testsupport::RecordedLog> log = std::make_shared<testsupport::RecordedLog>();
    testsupport::ScopedLogger logger{testsupport::recordingLogger(log)};

private:
    wxString m_displayName;
};

// The logo's filing ends with the run's pictures as they were: the program's icons, filed once
// at the run's start for every test, are still found; the logo is not.
TEST_F(AboutBoxTest, FilingTheLogoLeavesTheRunsOtherPictures)
{
    const gui::ImageResourceCollection& images = testsupport::testApp().imageResources();
    ASSERT_NE(images.find("svg", "new.png"), nullptr);
    {
        const FiledLogo logo;
        ASSERT_NE(images.find("png", "kelm_logo_150.png"), nullptr);
    }
    EXPECT_NE(images.find("svg", "new.png"), nullptr);
    EXPECT_NE(images.find("svg", "dark-new.png"), nullptr);
    EXPECT_EQ(images.find("png", "kelm_logo_150.png"), nullptr);
}

TEST_F(AboutBoxTest, ShowsTheLogoNameNoticeVersionsAndTheButtonTopToBottom)
{
    const FiledLogo logo;
    ASSERT_TRUE(logo.loaded()) << SCREENMILL_LOGO_PNG;
    const Owned box(new AboutBox(nullptr));
    EXPECT_EQ(box->GetTitle(), L"About KELM Screen Mill");
    // Caption, system menu and close box; not resizable.
    EXPECT_EQ(box->GetWindowStyleFlag() & (wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER),
              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);

    ASSERT_TRUE(box->logo()->bitmap().IsOk());
    EXPECT_EQ(box->logo()->bitmap().GetWidth(), box->FromDIP(150));
    EXPECT_EQ(box->nameLabel()->GetLabel(), L"KELM Screen Mill");
    EXPECT_EQ(box->legalLabel()->GetLabel(), L"Copyright (C) KELM. All rights reserved.");
    for (const gui::Label* bold : {box->nameLabel(), box->legalLabel()})
        EXPECT_EQ(bold->GetFont().GetWeight(), wxFONTWEIGHT_BOLD) << bold->GetLabel();
    EXPECT_EQ(box->versionLabel()->fullText(), aboutVersionText());
    EXPECT_EQ(box->licensesButton()->GetLabel(), L"View Licenses");
    ASSERT_EQ(box->dividers().size(), 3u);
    for (const gui::LabelDivider* divider : box->dividers())
        EXPECT_TRUE(divider->fullText().empty());

    // Top to bottom, each below the one before: logo, name, divider, notice, divider,
    // versions, divider, button; the 10-pixel border inside the box all round.
    const std::vector<wxWindow*> order = {box->logo(),        box->nameLabel(),    box->dividers()[0],
                                          box->legalLabel(),  box->dividers()[1],  box->versionLabel(),
                                          box->dividers()[2], box->licensesButton()};
    const int border = box->FromDIP(10);
    EXPECT_EQ(box->logo()->GetPosition().y, 2 * border) << "the border and the spacer above the logo";
    for (std::size_t i = 1; i < order.size(); ++i)
        EXPECT_GE(order[i]->GetPosition().y, order[i - 1]->GetRect().GetBottom()) << i;
    const wxSize client = box->GetClientSize();
    EXPECT_EQ(box->licensesButton()->GetRect().GetBottom() + 1 + border, client.y);
    for (const wxWindow* centred : {static_cast<wxWindow*>(box->logo()), static_cast<wxWindow*>(box->nameLabel()),
                                    static_cast<wxWindow*>(box->licensesButton())}) {
        const wxRect r = centred->GetRect();
        EXPECT_LE(std::abs(r.x + r.width / 2 - client.x / 2), 1) << centred->GetName();
    }
    for (const gui::LabelDivider* divider : box->dividers()) {
        EXPECT_EQ(divider->GetPosition().x, border);
        EXPECT_EQ(divider->GetSize().x, client.x - 2 * border);
    }
    // The versions keep 10 pixels from the sides.
    EXPECT_GE(box->versionLabel()->GetPosition().x, 2 * border);
    // Fitted to its content.
    EXPECT_EQ(client, box->GetSizer()->GetMinSize());

    box->Show();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return box->IsShownOnScreen(); }));
    testsupport::runPendingEvents();
    EXPECT_FALSE(testsupport::saveScreenshot(box.box, "aboutbox").empty());
}

TEST_F(AboutBoxTest, WithoutItsLogoTheBoxIsStillWhole)
{
    const Owned box(new AboutBox(nullptr));
    EXPECT_FALSE(box->logo()->bitmap().IsOk());
    EXPECT_EQ(box->versionLabel()->fullText(), aboutVersionText());
    EXPECT_EQ(box->dividers().size(), 3u);
}

// A stand-in for xdg-open first on PATH that writes its arguments to a file.
class FakeOpener
{
public:
    FakeOpener() : m_path("PATH", (m_dir / "bin").string() + ":" + currentPath())
    {
        fs::create_directories(m_dir / "bin");
        const fs::path script = m_dir / "bin" / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << (m_dir / "record.tmp").string()
                              << "\"\nmv \"" << (m_dir / "record.tmp").string() << "\" \"" << record().string()
                              << "\"\n";
        fs::permissions(script, fs::perms::owner_all);
    }

    fs::path record() const { return m_dir / "record"; }

    // What the opener was started with, once it has written it (published by a rename).
    std::string arguments() const
    {
        const auto until = std::chrono::steady_clock::now() + testsupport::DefaultLoopTimeout;
        while (!fs::exists(record()) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(record());
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    static std::string currentPath()
    {
        const char* path = std::getenv("PATH");
        return path != nullptr ? path : "";
    }

    testsupport::TempDir m_dir;
    testsupport::ScopedEnv m_path;
};

TEST_F(AboutBoxTest, ViewLicensesOpensTheLicencesFolderOfTheProgram)
{
    EXPECT_EQ(licensesFolder(), kelm::JoinPath(kelm::DefaultFolder(), L"licenses"));
    const FakeOpener opener;
    const Owned box(new AboutBox(nullptr));
    const CountModals modals;
    box->onViewLicenses();
    EXPECT_EQ(opener.arguments(), licensesFolder().toUtf8() + "\n");
    EXPECT_EQ(modals.count, 0);
}

TEST_F(AboutBoxTest, AFolderThatCannotBeOpenedIsNotReported)
{
    // No file manager to start, and no licence folder either.
    const testsupport::TempDir emptyBin;
    const testsupport::ScopedEnv path("PATH", emptyBin.path().string());
    ASSERT_FALSE(fs::exists(fs::path(licensesFolder().toUtf8())));
    const Owned box(new AboutBox(nullptr));
    const CountModals modals;
    EXPECT_NO_THROW(box->onViewLicenses());
    EXPECT_EQ(modals.count, 0);
    // Only the shell's own warning line tells of it.
    bool warned = false;
    for (const std::string& line : log->lines)
        warned = warned || (line.find("<Warning>") != std::string::npos && line.find("OpenInExplorer") != std::string::npos);
    EXPECT_TRUE(warned);
}

} // namespace
