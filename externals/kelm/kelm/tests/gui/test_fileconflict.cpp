// The file confirmations: the conflict record and its copy name, the conflict dialog's
// choices, notes, check box and answer, and the overwrite check under automation options;
// neither ever writes a file.

#include "gui/messages/kelm_gui_wx_fileconflict.h"

#include "test_dialogsupport.h"
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/buttons/kelm_gui_wx_taskbutton.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"
#include "system/kelm_filename.h"
#include "testsupport.h"

#include <wx/frame.h>
#include <wx/msgdlg.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace kelm::gui::wx;
using namespace kelm::gui::wx::msgbox;
using kelm::String;
using testgui::Owned;
using testgui::ScopedPresenter;

namespace {

namespace fs = std::filesystem;

// Creates the file with one character in it, or cuts an existing one down to that. The folder must
// already exist.
void touch(const fs::path& path)
{
    std::ofstream(path) << "x";
}

String pathText(const fs::path& path)
{
    return String::fromUtf8(path.string());
}

// Gives the bare names directly inside the folder, without descending. A set is sorted, so two
// listings compare equal whatever order the file system reports, and a link counts under its own
// name even if its target is gone.
std::set<std::string> listing(const fs::path& folder)
{
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// Puts a wrapped note back into one line for comparison: "a" and "b" give "a b", and no lines give
// an empty text.
String joined(const std::vector<String>& lines)
{
    String text;
    for (const String& line : lines)
        text += (text.empty() ? L"" : L" ") + line;
    return text;
}

TEST(FileConflictRecord, FieldsAndCopyNames)
{
    const testgui::ScopedApplicationTitle title(L"KELM Screen Mill");
    const testsupport::TempDir dir;
    for (const char* name : {"data.tar.gz", "data (1).tar.gz", "report (3).pdf", "noext", ".bashrc", "a.b.c"})
        touch(dir / name);
    // The number goes before the first dot, and a leading dot starts no extension. For data.tar.gz
    // the (1) is taken, so (2) is next; report (3).pdf counts on from its own number to (4)
    // instead of becoming "report (3) (1).pdf"; noext and .bashrc get the number at the end.
    const struct
    {
        const char* name;
        const char* copy;
    } cases[] = {
        {"data.tar.gz", "data (2).tar.gz"}, {"report (3).pdf", "report (4).pdf"}, {"noext", "noext (1)"},
        {".bashrc", ".bashrc (1)"},         {"a.b.c", "a (1).b.c"},
    };
    for (const auto& c : cases) {
        const FileConflict conflict(pathText(dir / c.name));
        EXPECT_EQ(conflict.path, pathText(dir / c.name));
        EXPECT_EQ(conflict.copyPath, pathText(dir / c.copy)) << c.name;
        EXPECT_EQ(conflict.content, String::fromUtf8(c.name));
        EXPECT_EQ(conflict.title, String(L"KELM Screen Mill"));
        EXPECT_EQ(conflict.heading, String(L"The destination file already exists"));
        EXPECT_EQ(conflict.allowSkip, 1);
        EXPECT_TRUE(conflict.dialogIcon.isEmpty());
    }
}

// What the presenter saw of a conflict dialog.
struct SeenConflict
{
    std::vector<int> links;
    std::vector<String> notes;
    std::vector<int> pushButtons;
    bool hasCheckBox = false;
    String checkBoxText;
    String heading;
    String content;
    String title;
    // Stays wxID_NONE when the dialog has no default item, which keeps that case apart from a real
    // button.
    int defaultId = wxID_NONE;
};

// Copies out what the tests compare, because the dialog is only at hand while the presenter runs.
// The cast is to a reference, so a dialog of another kind throws instead of giving an empty
// record.
SeenConflict look(wxDialog& dialog)
{
    SeenConflict seen;
    auto& task = dynamic_cast<TaskDialog&>(dialog);
    for (TaskButton* link : testgui::windowsOf<TaskButton>(task.contentPanel())) {
        seen.links.push_back(link->GetId());
        seen.notes.push_back(joined(link->noteLines()));
    }
    // A dialog without a footer leaves pushButtons empty.
    if (task.footerPanel() != nullptr)
        for (kelm::gui::wx::Button* button : testgui::windowsOf<kelm::gui::wx::Button>(task.footerPanel()))
            seen.pushButtons.push_back(button->GetId());
    seen.hasCheckBox = task.checkBox() != nullptr;
    if (seen.hasCheckBox)
        seen.checkBoxText = task.checkBox()->GetLabel();
    seen.heading = task.headingLabel()->GetLabelText();
    seen.content = task.contentLabel()->GetLabelText();
    seen.title = task.GetTitle();
    if (wxWindow* const item = task.GetDefaultItem())
        seen.defaultId = item->GetId();
    return seen;
}

class ConflictDialog : public testing::Test
{
protected:
    // With data.tar.gz and its (1) copy in place, the next free copy name is data (2).tar.gz. The
    // listing is taken after both exist, so a later comparison shows whether a dialog added or
    // removed a file.
    void SetUp() override
    {
        touch(dir / "data.tar.gz");
        touch(dir / "data (1).tar.gz");
        before = listing(dir.path());
    }

    const testgui::ScopedApplicationTitle title{L"KELM Screen Mill"};
    const testsupport::TempDir dir;
    std::set<std::string> before;
    Owned<wxFrame> frame{new wxFrame(nullptr, wxID_ANY, L"owner")};
};

TEST_F(ConflictDialog, OffersReplaceKeepBothSkipAndCancel)
{
    SeenConflict seen;
    const ScopedPresenter presenter = testgui::answerAfterLooking(seen, look, wxID_COPY);
    const FileConflict conflict(pathText(dir / "data.tar.gz"));
    // The answer is keep both, and still the folder stays as it was: the function returns the
    // choice and leaves acting on it to the caller.
    EXPECT_EQ(askFileConflict(conflict, frame.get()), wxID_COPY);
    EXPECT_EQ(seen.links, (std::vector<int>{wxID_REPLACE, wxID_COPY, wxID_IGNORE}));
    ASSERT_EQ(seen.notes.size(), 3u);
    EXPECT_EQ(seen.notes[0], String(L"The existing file will be overwritten."));
    EXPECT_EQ(seen.notes[1], String(L"The copied file will be called \"data (2).tar.gz\"."));
    EXPECT_TRUE(seen.notes[2].empty());
    EXPECT_EQ(seen.pushButtons, (std::vector<int>{wxID_CANCEL}));
    // No applyToAll pointer was passed, and that pointer is what brings the check box.
    EXPECT_FALSE(seen.hasCheckBox);
    EXPECT_EQ(seen.heading, String(L"The destination file already exists"));
    EXPECT_EQ(seen.content, String(L"data.tar.gz"));
    EXPECT_EQ(seen.title, String(L"KELM Screen Mill"));
    EXPECT_EQ(listing(dir.path()), before);
}

TEST_F(ConflictDialog, SkipOnlyWhenAllowedAndTheCheckBoxOnlyWhenAsked)
{
    FileConflict conflict(pathText(dir / "data.tar.gz"));
    conflict.allowSkip = 0;
    SeenConflict seen;
    for (const bool tick : {true, false}) {
        const ScopedPresenter presenter([&seen, tick](wxDialog& dialog) {
            seen = look(dialog);
            dynamic_cast<TaskDialog&>(dialog).checkBox()->SetValue(tick);
            return wxID_REPLACE;
        });
        // Starts as the opposite of the tick, so the check after the call passes only if the
        // answer was really written back, for true and for false alike.
        bool applyToAll = !tick;
        EXPECT_EQ(askFileConflict(conflict, frame.get(), &applyToAll), wxID_REPLACE);
        EXPECT_EQ(applyToAll, tick);
        EXPECT_EQ(seen.links, (std::vector<int>{wxID_REPLACE, wxID_COPY}));
        EXPECT_TRUE(seen.hasCheckBox);
        EXPECT_EQ(seen.checkBoxText, L"Apply to all conflicts");
        EXPECT_EQ(seen.defaultId, wxID_REPLACE);
    }
    EXPECT_EQ(listing(dir.path()), before);
}

// Replace and skip both ask to be the default; the one built last, skip, is it when offered:
// pressing Enter writes nothing.
TEST_F(ConflictDialog, SkipIsTheDefaultWhenOfferedElseReplace)
{
    // Any nonzero value offers skip: 1 and 7 make wxID_IGNORE the default, while 0 leaves
    // wxID_REPLACE.
    for (const int allowSkip : {1, 0, 7}) {
        SCOPED_TRACE(allowSkip);
        FileConflict conflict(pathText(dir / "data.tar.gz"));
        conflict.allowSkip = allowSkip;
        SeenConflict seen;
        const ScopedPresenter presenter = testgui::answerAfterLooking(seen, look, wxID_CANCEL);
        EXPECT_EQ(askFileConflict(conflict, frame.get()), wxID_CANCEL);
        EXPECT_EQ(seen.defaultId, allowSkip != 0 ? wxID_IGNORE : wxID_REPLACE);
    }
}

// Uses no presenter, so the dialog runs its own modal loop. The click has to be queued before
// askFileConflict is called, because that call blocks until the dialog ends.
TEST_F(ConflictDialog, RealDialogEndsWithTheClickedChoice)
{
    frame->Show();
    const FileConflict conflict(pathText(dir / "data.tar.gz"));
    for (const int choice : {wxID_REPLACE, wxID_COPY, wxID_IGNORE, wxID_CANCEL}) {
        SCOPED_TRACE(choice);
        // Clicked once the modal loop runs.
        wxTheApp->CallAfter([choice] {
            // The test never gets a pointer to the dialog, so it searches the top-level windows
            // for the task dialog that is modal now and clicks the control whose id is the choice,
            // be it a link or the cancel button.
            for (wxWindow* window : wxTopLevelWindows)
                if (auto* const task = dynamic_cast<TaskDialog*>(window); task != nullptr && task->IsModal())
                    testgui::click(testgui::windowWithId<wxWindow>(task, choice));
        });
        EXPECT_EQ(askFileConflict(conflict, frame.get()), choice);
    }
    EXPECT_EQ(listing(dir.path()), before);
}

// Walks the decision in order. Outside automation, or with nothing at the path, the answer is yes
// without a question. Otherwise a missing allow flag refuses, whether or not the silent flag is
// set; both flags together pass silently; allow alone asks, and of the answers tried only wxID_YES
// passes, so closing the box counts as no.
TEST(CheckFileOverwrite, FollowsTheFileOptionsUnderAutomation)
{
    const testsupport::TempDir dir;
    touch(dir / "project.smp");
    const String existing = pathText(dir / "project.smp");
    const String missing = pathText(dir / "new.smp");
    const String refused =
        String(L"File already exists and overwrites are not allowed by the file options (OverwriteAllow == false).\n") +
        existing;
    const String declined = L"User did not allow file overwrite.";
    const int none = -1;   // the presenter is not asked
    const struct
    {
        const char* what;
        bool automation;
        String path;
        int options;
        int answer;
        // Stands in the last error before the call. A declined question sets its own text only if
        // none is there: "earlier" survives, while an empty one becomes the declined message.
        String earlierError;
        bool expected;
        String error;
        int asked;
    } cases[] = {
        {"outside automation", false, existing, 0, none, {}, true, {}, 0},
        {"nothing there", true, missing, 0, none, {}, true, {}, 0},
        {"not allowed", true, existing, 0, none, {}, false, refused, 0},
        {"silent alone is not allowed", true, existing, silentFileOverwrite, none, {}, false, refused, 0},
        {"allowed and silent", true, existing, allowFileOverwrite | silentFileOverwrite, none, {}, true, {}, 0},
        {"asked, yes", true, existing, allowFileOverwrite, wxID_YES, {}, true, {}, 1},
        {"asked, no", true, existing, allowFileOverwrite, wxID_NO, {}, false, declined, 1},
        {"asked, no, earlier error kept", true, existing, allowFileOverwrite, wxID_NO, L"earlier", false, L"earlier", 1},
        {"asked, closed", true, existing, allowFileOverwrite, wxID_CANCEL, {}, false, declined, 1},
    };
    const testgui::ScopedTheme theme(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        int asked = 0;
        String question;
        const ScopedPresenter presenter([&](wxDialog& dialog) {
            ++asked;
            // The question is kept only from a wxMessageDialog, so comparing it below also checks
            // which kind of box was shown.
            if (auto* const box = dynamic_cast<wxMessageDialog*>(&dialog))
                question = box->GetMessage();
            return c.answer;
        });
        // Held by pointer because only some cases want automation; it ends with the pass, so the
        // next case starts without it.
        std::unique_ptr<AutomationScope> scope;
        if (c.automation)
            scope = std::make_unique<AutomationScope>();
        // The last error outlives a call, so it is set for each case, to empty as well; otherwise
        // the text of the case before could be taken for this one's.
        setLastErrorText(c.earlierError);
        EXPECT_EQ(checkFileOverwrite(c.path, c.options), c.expected);
        EXPECT_EQ(lastErrorText(), c.error);
        EXPECT_EQ(asked, c.asked);
        if (c.asked != 0) {
            EXPECT_EQ(question, String(L"Save Project: Overwrite file?\n") + existing);
        }
    }
    // The missing path was approved, yet new.smp is not there: the check creates nothing.
    EXPECT_EQ(listing(dir.path()), (std::set<std::string>{"project.smp"}));
}

TEST(CheckFileOverwrite, OddPathsGiveDefinedAnswers)
{
    const testsupport::TempDir dir;
    fs::create_directory(dir / "locked");
    touch(dir / "locked" / "inside.smp");
    // Locked only after the file inside was made. Whether that file can still be seen depends on
    // the rights of the user running the test, so the loop checks that answer and error text agree
    // instead of fixing the answer.
    fs::permissions(dir / "locked", fs::perms::none);
    const AutomationScope scope;
    // The paths are empty, the root, a file in a locked folder, a name of 5000 characters and a
    // folder. Options are 0, so no question can come up and no presenter is needed.
    for (const String& path : {String(), String(L"/"), pathText(dir / "locked" / "inside.smp"), String(5000, L'p'),
                               pathText(dir.path())}) {
        setLastErrorText(String());
        const bool allowed = checkFileOverwrite(path, 0);
        // Refused exactly when something is there, and then with the path named.
        EXPECT_EQ(!allowed, lastErrorText().EndsWith(path) && !lastErrorText().empty()) << path;
    }
    // Gives the rights back so that the temporary folder can be cleared away.
    fs::permissions(dir / "locked", fs::perms::owner_all);
}

// Names with placeholders, mnemonics and markup are shown as written, in the note too.
TEST_F(ConflictDialog, OddNamesAreShownAsWritten)
{
    const struct
    {
        const char* name;
        const char* copy;
    } cases[] = {
        {"%0.txt", "%0 (1).txt"},
        {"50% off %1 %2.log", "50% off %1 %2 (1).log"},
        {"R&D <b>notes<i>.md", "R&D <b>notes<i> (1).md"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        touch(dir / c.name);
        SeenConflict seen;
        const ScopedPresenter presenter = testgui::answerAfterLooking(seen, look, wxID_CANCEL);
        EXPECT_EQ(askFileConflict(FileConflict(pathText(dir / c.name)), frame.get()), wxID_CANCEL);
        // Stops the test here if a note is missing, since the next line reads the second one.
        ASSERT_EQ(seen.notes.size(), 3u);
        EXPECT_EQ(seen.notes[1], String(L"The copied file will be called \"") + String::fromUtf8(c.copy) + L"\".");
        EXPECT_EQ(seen.content, String::fromUtf8(c.name));
        // The name was offered in the note, but no copy was made.
        EXPECT_FALSE(fs::exists(dir / c.copy));
    }
}

TEST(CheckFileOverwrite, NamesOddPathsAsWritten)
{
    const testsupport::TempDir dir;
    const testgui::ScopedTheme theme(0);
    const AutomationScope scope;
    for (const char* name : {"%0.smp", "%1 and %2.smp", "a&b <i>.smp", "tab\there.smp"}) {
        SCOPED_TRACE(name);
        touch(dir / name);
        const String path = pathText(dir / name);
        String question;
        const ScopedPresenter presenter([&question](wxDialog& dialog) {
            if (auto* const box = dynamic_cast<wxMessageDialog*>(&dialog))
                question = box->GetMessage();
            return wxID_NO;
        });
        setLastErrorText(String());
        EXPECT_FALSE(checkFileOverwrite(path, allowFileOverwrite));
        EXPECT_EQ(question, String(L"Save Project: Overwrite file?\n") + path);
        // Emptied again between the two calls, so the text compared below comes from the refusal
        // and not from the declined question before it.
        setLastErrorText(String());
        EXPECT_FALSE(checkFileOverwrite(path, 0));
        EXPECT_EQ(lastErrorText(),
                  String(L"File already exists and overwrites are not allowed by the file options "
                         L"(OverwriteAllow == false).\n") +
                      path);
    }
}

// The overwrite check looks at the path itself: "*" and "?" are ordinary characters of a
// name, and a link is something there even when it points nowhere (writing through it
// would create its target).
TEST(CheckFileOverwrite, LooksAtThePathItselfNotAPatternOrALinksTarget)
{
    const testsupport::TempDir dir;
    touch(dir / "abc.smp");
    touch(dir / "q1.smp");
    // A file whose real name contains the star, to set against the patterns below that merely look
    // like names.
    touch(dir / "star*.smp");
    // The target gone.smp is never created, so following this link finds nothing although the link
    // itself is there.
    fs::create_symlink(dir / "gone.smp", dir / "dangling.smp");
    fs::create_symlink(dir / "abc.smp", dir / "link.smp");
    const auto before = listing(dir.path());
    // As patterns, a*.smp would match abc.smp, q?.smp would match q1.smp and * would match the
    // lot; as plain names they are free, so the check must allow them. The name star*.smp is taken
    // because a file is called exactly that, and both links are taken whatever they point to.
    const struct
    {
        const char* name;
        bool taken;
    } cases[] = {
        {"a*.smp", false},   {"q?.smp", false},   {"*", false},          {"star*.smp", true},
        {"dangling.smp", true}, {"link.smp", true}, {"abc.smp", true},
    };
    const AutomationScope scope;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const String path = pathText(dir / c.name);
        setLastErrorText(String());
        // With options 0 a taken name is refused with an error text, and a free one is allowed
        // with the text left empty.
        EXPECT_EQ(checkFileOverwrite(path, 0), !c.taken);
        EXPECT_EQ(lastErrorText().empty(), !c.taken);
    }
    EXPECT_EQ(listing(dir.path()), before);
}

// Takes one picture of the dialog in each theme, with the desktop colours set to match before the
// theme is applied. Passing applyToAll puts the check box into the picture, and the dialog has no
// owner here.
TEST_F(ConflictDialog, Screenshots)
{
    for (const int theme : {0, 1}) {
        const testgui::ScopedDesktopColours colours(theme == 1);
        const testgui::ScopedTheme scoped(theme);
        const testgui::ScreenshotPresenter shot(std::string("fileconflict_") + (theme == 1 ? "dark" : "light"),
                                                wxID_CANCEL);
        bool applyToAll = false;
        EXPECT_EQ(askFileConflict(FileConflict(pathText(dir / "data.tar.gz")), nullptr, &applyToAll), wxID_CANCEL);
        EXPECT_TRUE(shot.saved);
    }
}

} // namespace
