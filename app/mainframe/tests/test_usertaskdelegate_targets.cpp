// The user-task delegate's saves at their edges: names the user types without the setup
// extension, the folders the dialogs open in and remember, and what an error leaves behind.
#include "support/mainframe_dialogscript.h"
#include "support/mainframe_setupfixture.h"

#include "usertask/mainframe_usertaskdelegate.h"
#include "usertask/mainframe_usertaskrules.h"

#include "options/automation_fileoptions.h"
#include "settings_appservices.h"
#include "settings_usersettings.h"

#include "catalogue/setup_displaytypes.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "system/kelm_path.h"

#include <gtest/gtest.h>

#include <wx/filedlg.h>
#include <wx/utils.h>

#include <filesystem>
#include <memory>
#include <string>

namespace fs = std::filesystem;
using mainframetest::DialogScript;
using mainframetest::FileChoiceScript;
using mainframetest::offeredType;
using mainframetest::pathOf;
using mainframetest::setupFileName;

namespace {

class DelegateTargets : public mainframetest::FrameTest
{
protected:
    // Takes the setup by value and moves it on, so a caller can pass a model it keeps using or {}
    // for no setup at all, as the report tests do.
    UserTaskContext context(const kelm::String& name, std::shared_ptr<::Setup> setup)
    {
        return UserTaskContext(m_frame, name, std::move(setup));
    }
    DefaultUserTaskDelegate m_delegate;
};

// Folders are compared as paths rather than as text, so a doubled or differently written separator
// does not fail a test.
fs::path pathIn(const kelm::String& text) { return fs::path(text.ToStdWstring()); }

} // namespace

TEST_F(DelegateTargets, SaveAsOpensBesideTheSetupUnderItsFixedNameAndRemembersTheFolderChosen)
{
    const fs::path old = m_dir / "old";
    const fs::path chosen = m_dir / "chosen";
    fs::create_directories(old);
    fs::create_directories(chosen);
    auto model = newSetupModel(offeredType());
    // The path gives the dialog both its folder and its name: old is where it must open, and
    // legacy.ksm must be offered as legacy with the extension of the setup's type.
    model->setFilePath(pathOf(old / "legacy.ksm"));   // an earlier per-model name

    DialogScript script;
    FileChoiceScript files({pathOf(chosen / setupFileName("fresh"))});
    EXPECT_EQ(m_delegate.saveSetupAs(context(L"Save Setup As", model)), UserTaskAnswer::Proceed);
    ASSERT_EQ(files.shown.size(), 1u);
    EXPECT_EQ(pathIn(files.shown[0].directory), old);
    EXPECT_EQ(files.shown[0].fileName, kelm::String(setupFileName("legacy")));
    EXPECT_TRUE(files.shown[0].style & wxFD_SAVE);
    EXPECT_EQ(pathIn(lastSetupFolder()), chosen);
    EXPECT_TRUE(fs::exists(chosen / setupFileName("fresh")));

    // A cancelled dialog remembers nothing.
    setLastSetupFolder(pathOf(old));
    // The save above left chosen as the remembered folder. It was set back to old just before, so
    // a cancelled dialog that still stored a folder would show up in the last check.
    FileChoiceScript cancelled;
    EXPECT_EQ(m_delegate.saveSetupAs(context(L"Save Setup As", model)), UserTaskAnswer::Cancel);
    EXPECT_EQ(pathIn(lastSetupFolder()), old);
}

TEST_F(DelegateTargets, AScreenPackageStartsInTheScreensFolderAndRemembersItsOwnFolder)
{
    const auto package = mainframetest::screenPackage();
    DialogScript script;
    const fs::path chosen = m_dir / "packages";
    fs::create_directories(chosen);
    const fs::path target = chosen / ("p." + screenPackageExtensionFor(offeredType()).toUtf8());
    // The two entries serve the two calls below in order: the first call ends in Cancel, the
    // second saves to target.
    FileChoiceScript files({L"", pathOf(target)});

    EXPECT_EQ(m_delegate.saveScreenPackage(context(L"Save Screen Package", package)), UserTaskAnswer::Cancel);
    ASSERT_EQ(files.shown.size(), 1u);
    EXPECT_EQ(pathIn(files.shown[0].directory), pathIn(kelm::DocumentsPath(L"Setups/Screens", false)));
    EXPECT_EQ(files.shown[0].wildcard, mainframe::screenPackageSaveWildcard(offeredType()));

    EXPECT_EQ(m_delegate.saveScreenPackage(context(L"Save Screen Package", package)), UserTaskAnswer::Proceed);
    EXPECT_TRUE(fs::exists(target));
    // The package folder is kept under its own settings key, so saving a package must not move the
    // folder that setup dialogs open in.
    EXPECT_EQ(pathIn(UserSettings::instance().getLastFolder(L"last_screen_pkg")), chosen);
    EXPECT_NE(pathIn(lastSetupFolder()), chosen) << "the setup folder is a folder of its own";
}

TEST_F(DelegateTargets, EveryFailedSaveEndsTheBusyCursor)
{
    DialogScript script({wxID_OK, wxID_OK, wxID_OK});
    const auto model = newSetupModel(offeredType());
    // The engine refuses the write; saveAs refuses the wrong extension by throwing.
    EXPECT_EQ(m_delegate.saveSetupTo(context(L"Save Setup", model), pathOf(m_dir / "missing" / setupFileName("a"))),
              UserTaskAnswer::Cancel);
    // Checked after each save, since wxWidgets counts busy cursors: one left over from the first
    // failure would also spoil the second check.
    EXPECT_FALSE(wxIsBusy());
    EXPECT_EQ(m_delegate.saveSetupTo(context(L"Save Setup", model), pathOf(m_dir / "a.txt")), UserTaskAnswer::Cancel);
    EXPECT_FALSE(wxIsBusy());
    ASSERT_EQ(script.shown.size(), 2u);
    EXPECT_FALSE(script.shown[0].text.empty()) << "the engine's reason";
    EXPECT_EQ(script.shown[1].text,
              L"File must be given the extension ." + setupExtension(offeredType()) + L".");
    // Neither failed save may leave its path on the model, or a later plain save would go to a
    // file that was never written.
    EXPECT_FALSE(model->hasFile());
}

TEST_F(DelegateTargets, ReportsNameTheOperation)
{
    mainframetest::SuppressedBoxes boxes;
    m_delegate.reportError(context(L"Upload setup", {}), L"no display");
    EXPECT_EQ(boxes.text(), L"Upload setup: no display");
    m_delegate.reportSetupNotOpen(context(L"Upload setup", {}));
    EXPECT_EQ(boxes.text(), L"Upload setup: Setup not open");
    // The previous report's text is cleared first, so the check after the call shows whether an
    // open setup caused a report of its own.
    kelm::gui::wx::msgbox::setLastErrorText({});
    EXPECT_EQ(m_delegate.requireOpenSetup(context(L"Upload setup", newSetupModel(offeredType()))),
              UserTaskAnswer::Proceed);
    EXPECT_EQ(boxes.text(), L"");
}

// The file dialog adds no extension of its own: a package named without one gets the display
// type's, or it could never be opened or imported again (its type is read from its name).
TEST_F(DelegateTargets, AScreenPackageNamedWithoutItsExtensionGetsIt)
{
    const std::uint16_t type = offeredType();
    const kelm::String extension = screenPackageExtensionFor(type);
    DialogScript script;
    FileChoiceScript files({pathOf(m_dir / "pkg")});
    EXPECT_EQ(m_delegate.saveScreenPackage(context(L"Save Screen Package", mainframetest::screenPackage(type))),
              UserTaskAnswer::Proceed);
    const fs::path written = m_dir / ("pkg." + extension.toUtf8());
    ASSERT_TRUE(fs::exists(written));
    EXPECT_FALSE(fs::exists(m_dir / "pkg"));
    // Opening the written file again proves that the completed name is enough for the type to be
    // read from it.
    EXPECT_EQ(openSetupModel(pathOf(written))->setupKind(), 1);

    // The question is about that name; an existing file chosen as it stands is taken as it is.
    DialogScript no({wxID_NO});
    FileChoiceScript again({pathOf(m_dir / "pkg")});
    EXPECT_EQ(m_delegate.saveScreenPackage(context(L"Save Screen Package", mainframetest::screenPackage(type))),
              UserTaskAnswer::Cancel);
    ASSERT_EQ(no.shown.size(), 1u);
    EXPECT_EQ(no.shown[0].text, L"\"pkg." + extension + L"\" already exists.  Overwrite?");
}

TEST(SaveTargetRules, AMissingExtensionIsAddedAndAPresentOneKept)
{
    // The whole two-part extension is compared, without regard to case: PKG.PX76.KSMP stays
    // exactly as typed, while my.pages ends in something else and becomes my.pages.px76.ksmp.
    struct Case { const wchar_t* chosen; const wchar_t* want; } cases[] = {
        {L"/s/pkg", L"/s/pkg.px76.ksmp"},
        {L"/s/pkg.px76.ksmp", L"/s/pkg.px76.ksmp"},
        {L"/s/PKG.PX76.KSMP", L"/s/PKG.PX76.KSMP"},
        {L"/s/my.pages", L"/s/my.pages.px76.ksmp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mainframe::withDefaultExtension(c.chosen, L"px76.ksmp"), kelm::String(c.want)) << c.chosen;
    EXPECT_EQ(mainframe::withDefaultExtension(L"/s/pkg", L""), L"/s/pkg");
}
