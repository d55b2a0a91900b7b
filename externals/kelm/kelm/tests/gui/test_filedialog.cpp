// The file dialog: which filter a given extension preselects and which pattern a chosen
// filter gives back, what runFileDialog writes into the options for a single and a multiple
// choice and leaves alone when cancelled (the runner seam stands in for the user), and the
// real dialog keeping the application's other windows disabled while it runs; the folder
// dialog's start folder and title, its answer and its cancel.
#include "gui/dialogs/kelm_gui_wx_filedialog.h"

#include "test_gui_app.h"

#include "testsupport_eventloop.h"

#include <wx/frame.h>
#include <wx/modalhook.h>

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <vector>

using kelm::String;
using namespace kelm::gui::wx;
using testgui::Owned;

namespace {

// Descriptions and patterns alternate, parted by bars: filter 0 gives "*.bin" and filter 1 gives
// "*". With three bars in the text, index 1 is the last that has a pattern.
constexpr const wchar_t* Firmware = L"Firmware Files (*.bin)|*.bin|All Files (*.*)|*";
constexpr const wchar_t* Three = L"A (*.a)|*.a|B (*.b)|*.b|C (*.c)|*.c";

// The search text is a bar followed by the extension; the bars in front of the hit, divided by
// two, are the index. In Three, "*.c" is hit at the fifth bar, four bars come before it, and 4 / 2
// = 2. An extension that is not found gives 0, the same answer as a hit on the first filter.
TEST(FileDialogFilterIndex, BarsBeforeTheFirstBarAndExtensionHalved)
{
    struct Case
    {
        const wchar_t* wildcard;
        const wchar_t* extension;
        int index;
    };
    // Letter case decides the row "Text|txt|Binary|bin": "|Binary" does not match "bin", so the
    // hit is the third bar and the two before it give 1. An empty extension leaves a bare bar to
    // look for, which is hit at once.
    const Case cases[] = {
        {Firmware, L"bin", 0},
        {Firmware, L"*.bin", 0},
        {L"All Files (*.*)|*|Firmware Files (*.bin)|*.bin", L"*.bin", 1},
        {L"Text|*.txt|Images|*.png;*.jpg|All|*.*", L"*.png", 1},
        {L"Text|*.txt|Images|*.png;*.jpg|All|*.*", L"*.*", 2},
        {L"Text|txt|Binary|bin", L"bin", 1},
        // The first match wins, prefix or not: "*" is found before "*.bin".
        {Firmware, L"*", 0},
        {L"Text|*.txt|Binary|*.bin", L"*.b", 1},
        // Not found: the first filter. A bare extension never follows a bar in a pattern
        // written "*.bin"; the text is compared as it stands.
        {L"All Files (*.*)|*|Firmware Files (*.bin)|*.bin", L"bin", 0},
        {L"Text|*.txt|Binary|*.bin", L"*.BIN", 0},
        {Firmware, L"*.hex", 0},
        {Firmware, L"", 0},
        {L"", L"*.bin", 0},
        {L"*.*", L"*.*", 0},
        {Three, L"*.a", 0},
        {Three, L"*.b", 1},
        {Three, L"*.c", 2},
        {Three, L"*.d", 0},
        {Three, L"*.B", 0},   // case counts
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileDialogFilterIndex(c.wildcard, c.extension), c.index) << c.wildcard << " / " << c.extension;
}

// Filter n's pattern starts after 2n + 1 bars and runs to the next bar or the end. For Firmware
// and index 1 three bars are skipped, which leaves "*".
TEST(FileDialogFilterPattern, TheFieldAfterTwiceTheIndexPlusOneBars)
{
    struct Case
    {
        const wchar_t* wildcard;
        int index;
        const wchar_t* pattern;
    };
    // An index that leads nowhere gives an empty string: -1, an index past the last filter, a
    // wildcard without a bar, or a field with nothing in it. "A|*.a|B" has a second description
    // but only two bars, while index 1 needs three.
    const Case cases[] = {
        {Firmware, 0, L"*.bin"},
        {Firmware, 1, L"*"},
        {Firmware, 2, L""},
        {Firmware, -1, L""},
        {L"Images|*.png;*.jpg", 0, L"*.png;*.jpg"},
        {L"*.*", 0, L""},
        {L"Empty|", 0, L""},
        {L"A|*.a|B", 1, L""},
        {Three, 2, L"*.c"},
        {Three, 3, L""},
        {Three, -1, L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fileDialogFilterPattern(c.wildcard, c.index), String(c.pattern)) << c.wildcard << " / " << c.index;
}

// What the runner saw of the prepared dialog.
struct Prepared
{
    String name;
    String title;
    String wildcard;
    long style = 0;
    // Starts at -1, a value no preselection here gives, so a runner that was never called cannot
    // pass for one that saw filter 0.
    int filterIndex = -1;
    String directory;
    // Stays empty for a dialog with wxFD_MULTIPLE, where the runner does not ask for a single
    // name.
    String file;
};

// Installs a runner that keeps what it saw and answers with answer; the previous one comes
// back with the scope.
class ScopedRunner
{
public:
    // The answer moves into the runner, but seen is held by reference and must outlive this
    // object; the tests declare it first for that reason. Installing happens in the initialiser
    // because setFileDialogRunner hands back the runner it replaces, which goes straight into
    // m_previous.
    ScopedRunner(FileDialogResult answer, Prepared& seen)
        : m_previous(setFileDialogRunner([answer = std::move(answer), &seen](FileDialog& dialog) {
              seen.name = dialog.GetName();
              seen.title = dialog.GetMessage();
              seen.wildcard = dialog.GetWildcard();
              seen.style = dialog.GetWindowStyleFlag();
              seen.filterIndex = dialog.GetFilterIndex();
              seen.directory = dialog.GetDirectory();
              // wxWidgets does not allow GetFilename on a dialog with wxFD_MULTIPLE, which has
              // GetFilenames instead.
              if (!dialog.HasFlag(wxFD_MULTIPLE))
                  seen.file = dialog.GetFilename();
              // Returned as a copy, so the runner gives the same answer however often it is
              // called.
              return answer;
          }))
    {
    }
    // Scopes nest: the inner one ends first and puts the outer runner back, then the outer one
    // puts back what was there before both.
    ~ScopedRunner() { setFileDialogRunner(std::move(m_previous)); }
    // A copy would put the previous runner back a second time, perhaps over one installed since.
    ScopedRunner(const ScopedRunner&) = delete;
    ScopedRunner& operator=(const ScopedRunner&) = delete;

private:
    FileDialogRunner m_previous;
};

// Options for a single existing file: the default file lies in the start folder, and the extension
// is bare, without "*.". Tests compare against these values or change single fields of their own
// copy.
FileDialogOptions firmwareOptions()
{
    FileDialogOptions options;
    options.title = L"Select Firmware";
    options.directory = L"/srv/firmware";
    options.path = L"/srv/firmware/old.bin";
    options.extension = L"bin";
    options.wildcard = Firmware;
    options.style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    return options;
}

TEST(RunFileDialog, PreselectsTheFilterAndReturnsThePickedOnesPattern)
{
    Prepared seen;
    // The answer reads: accepted, the chosen paths, the folder, the index of the picked filter.
    // Filter 1 is picked although 0 is preselected, so the extension given back must come from the
    // pick.
    const ScopedRunner runner({true, {L"/srv/firmware/new.hex"}, L"/srv/firmware", 1}, seen);
    FileDialogOptions options = firmwareOptions();
    ASSERT_TRUE(runFileDialog(options, nullptr));

    EXPECT_EQ(seen.name, L"filedlg");
    EXPECT_EQ(seen.title, L"Select Firmware");
    EXPECT_EQ(seen.wildcard, Firmware);
    // The bare "bin" never follows a bar in this wildcard, so 0 is the answer for "not found",
    // which here is the firmware filter as well.
    EXPECT_EQ(seen.filterIndex, 0) << "\"bin\" preselects the firmware filter";
    EXPECT_EQ(seen.directory, L"/srv/firmware");
    EXPECT_EQ(seen.file, L"old.bin");
    EXPECT_EQ(options.path, L"/srv/firmware/new.hex");
    EXPECT_EQ(options.paths, (std::vector<String>{L"/srv/firmware/new.hex"}));
    EXPECT_EQ(options.directory, L"/srv/firmware");
    EXPECT_EQ(options.extension, L"*") << "\"All Files\" was picked";

    // Run again with a pattern that picks the second filter: it is preselected.
    options.wildcard = L"All Files (*.*)|*|Firmware Files (*.bin)|*.bin";
    // The first run has overwritten the extension with "*", so it is set anew to ask for the
    // second filter.
    options.extension = L"*.bin";
    // Installed on top of the first runner and writing to the same seen, whose fields it
    // overwrites.
    const ScopedRunner again({true, {L"/srv/firmware/new.bin"}, L"/srv/firmware", 1}, seen);
    ASSERT_TRUE(runFileDialog(options, nullptr));
    EXPECT_EQ(seen.filterIndex, 1);
    EXPECT_EQ(options.extension, L"*.bin");
}

// A folder in the default path takes precedence over the directory option, and a relative one is
// joined to it: "/srv" with "firmware/old.bin" opens in "/srv/firmware" with the name "old.bin". A
// path without a folder leaves the directory as given.
TEST(RunFileDialog, ADefaultFileWithAFolderOpensInThatFolder)
{
    struct Case
    {
        const wchar_t* directory;
        const wchar_t* path;
        const wchar_t* openedIn;
        const wchar_t* name;
    };
    const Case cases[] = {
        {L"/srv", L"/opt/firmware/old.bin", L"/opt/firmware", L"old.bin"},
        {L"", L"/opt/firmware/old.bin", L"/opt/firmware", L"old.bin"},
        {L"/srv", L"firmware/old.bin", L"/srv/firmware", L"old.bin"},
        {L"/srv", L"old.bin", L"/srv", L"old.bin"},
        {L"/srv", L"", L"/srv", L""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.directory << " / " << c.path);
        Prepared seen;
        // A default answer counts as cancelled. That is enough here, since the runner records the
        // prepared dialog before it answers.
        const ScopedRunner runner({}, seen);
        FileDialogOptions options;
        options.directory = c.directory;
        options.path = c.path;
        options.style = wxFD_SAVE;
        EXPECT_FALSE(runFileDialog(options, nullptr));
        EXPECT_EQ(seen.directory, String(c.openedIn));
        EXPECT_EQ(seen.file, String(c.name));
    }
}

// The old path is set beforehand to show that it is cleared: after a multiple choice the files are
// found in paths alone, and a caller reading path must not get the default file back.
TEST(RunFileDialog, AMultipleChoiceFillsPathsAndEmptiesPath)
{
    Prepared seen;
    const ScopedRunner runner({true, {L"/data/a.png", L"/data/b.png"}, L"/data", 0}, seen);
    FileDialogOptions options;
    options.path = L"/data/old.png";
    options.wildcard = L"Images|*.png|All|*";
    options.style = wxFD_OPEN | wxFD_MULTIPLE;
    ASSERT_TRUE(runFileDialog(options, nullptr));
    EXPECT_NE(seen.style & wxFD_MULTIPLE, 0);
    EXPECT_EQ(options.paths, (std::vector<String>{L"/data/a.png", L"/data/b.png"}));
    EXPECT_TRUE(options.path.empty());
    EXPECT_EQ(options.directory, L"/data");
    EXPECT_EQ(options.extension, L"*.png");
}

// Accepting with no file still counts as success, so the caller has to check for an empty path.
// Both the default path and the stale entry in paths are cleared rather than kept.
TEST(RunFileDialog, ASingleChoiceWithoutAFileLeavesBothEmpty)
{
    Prepared seen;
    const ScopedRunner runner({true, {}, L"/data", 0}, seen);
    FileDialogOptions options = firmwareOptions();
    options.paths = {L"stale"};
    ASSERT_TRUE(runFileDialog(options, nullptr));
    EXPECT_TRUE(options.path.empty());
    EXPECT_TRUE(options.paths.empty());
}

TEST(RunFileDialog, ACancelledDialogChangesNothing)
{
    Prepared seen;
    // The refused answer carries a path, a folder and a filter that differ from the options, so
    // that any of them written back by mistake would show.
    const ScopedRunner runner({false, {L"/elsewhere/x.bin"}, L"/elsewhere", 1}, seen);
    FileDialogOptions options = firmwareOptions();
    options.paths = {L"/srv/firmware/old.bin"};
    EXPECT_FALSE(runFileDialog(options, nullptr));
    // Built afresh instead of copied from options, so the expected values do not depend on the
    // object that went through the call.
    const FileDialogOptions untouched = [] {
        FileDialogOptions o = firmwareOptions();
        o.paths = {L"/srv/firmware/old.bin"};
        return o;
    }();
    EXPECT_EQ(options.path, untouched.path);
    EXPECT_EQ(options.paths, untouched.paths);
    EXPECT_EQ(options.directory, untouched.directory);
    EXPECT_EQ(options.extension, untouched.extension);
    EXPECT_EQ(options.wildcard, untouched.wildcard);
    EXPECT_EQ(options.style, untouched.style);
}

TEST(RunFileDialog, InstallingARunnerGivesBackTheOneBefore)
{
    int calls = 0;
    // Counts in a local variable by reference, so this runner must be taken out again before the
    // test ends.
    const FileDialogRunner mine = [&calls](FileDialog&) {
        ++calls;
        return FileDialogResult{};
    };
    const FileDialogRunner before = setFileDialogRunner(mine);
    FileDialogOptions options;
    EXPECT_FALSE(runFileDialog(options, nullptr));
    EXPECT_EQ(calls, 1);
    // One call does two things: it restores the runner found at the start and hands back the one
    // under test.
    const FileDialogRunner back = setFileDialogRunner(before);
    ASSERT_TRUE(static_cast<bool>(back));
    FileDialog dialog(nullptr, L"", L"", L"", L"*.*", 0);
    // The returned runner is called directly, with a dialog that is never shown. A count of 2
    // shows that it is the same function and not an empty or default one.
    back(dialog);
    EXPECT_EQ(calls, 2) << "the runner handed back is the one installed";
}

// The extension is an input and an output: it selects the filter on the way in and holds the
// picked filter's pattern on the way out. Even when the preselected filter is kept the text can
// change, as from "bin" to "*.bin".
TEST(RunFileDialog, PreselectionAndTheChosenFilterComeBack)
{
    struct Case
    {
        const char* name;
        const wchar_t* wildcard;
        const wchar_t* extension;
        int preselected;
        int picked;
        const wchar_t* pattern;
    } cases[] = {
        {"bare extension", Firmware, L"bin", 0, 1, L"*"},
        {"bare extension kept", Firmware, L"bin", 0, 0, L"*.bin"},
        {"pattern of the third", Three, L"*.c", 2, 2, L"*.c"},
        {"pattern of the second, first picked", Three, L"*.b", 1, 0, L"*.a"},
    };
    for (const Case& c : cases) {
        Prepared seen;
        const ScopedRunner runner({true, {L"/chosen/file.bin"}, L"/chosen", c.picked}, seen);
        FileDialogOptions options;
        options.wildcard = c.wildcard;
        options.extension = c.extension;
        options.style = wxFD_OPEN;
        ASSERT_TRUE(runFileDialog(options, nullptr)) << c.name;
        EXPECT_EQ(seen.filterIndex, c.preselected) << c.name;
        EXPECT_EQ(options.extension, String(c.pattern)) << c.name;
        EXPECT_EQ(options.path, String(L"/chosen/file.bin")) << c.name;
        EXPECT_EQ(options.directory, String(L"/chosen")) << c.name;
    }
}

TEST(RunFileDialog, AMultipleChoiceOfOneOrTwoFillsPathsAndEmptiesPath)
{
    // The single-file choice matters: what decides between path and paths is the wxFD_MULTIPLE
    // style, not how many files were picked.
    const std::vector<String> choices[] = {{L"/d/one.ksm", L"/d/two.ksm"}, {L"/d/only.ksm"}};
    for (const std::vector<String>& chosen : choices) {
        Prepared seen;
        const ScopedRunner runner({true, chosen, L"/d", 0}, seen);
        FileDialogOptions options;
        options.path = L"/d/default.ksm";
        options.wildcard = L"Setups (*.ksm)|*.ksm";
        options.style = wxFD_OPEN | wxFD_MULTIPLE;
        ASSERT_TRUE(runFileDialog(options, nullptr));
        EXPECT_NE(seen.style & wxFD_MULTIPLE, 0);
        EXPECT_EQ(seen.name, String(L"filedlg"));
        EXPECT_EQ(options.paths, chosen);
        EXPECT_TRUE(options.path.empty()) << chosen.size() << " chosen";
    }
}

TEST(RunFileDialog, ACancelledDialogChangesNoOptionAndFillsNoPaths)
{
    Prepared seen;
    // Filter 1 would turn the extension into "*" if the answer were used, so an unchanged "*.ksm"
    // shows that it was dropped.
    const ScopedRunner runner({false, {L"/ignored"}, L"/ignored", 1}, seen);
    FileDialogOptions options;
    options.path = L"/d/default.ksm";
    options.directory = L"/d";
    options.extension = L"*.ksm";
    options.wildcard = L"Setups (*.ksm)|*.ksm|All Files (*.*)|*";
    options.style = wxFD_OPEN;
    EXPECT_FALSE(runFileDialog(options, nullptr));
    EXPECT_EQ(options.path, String(L"/d/default.ksm"));
    EXPECT_EQ(options.directory, String(L"/d"));
    EXPECT_EQ(options.extension, String(L"*.ksm"));
    EXPECT_TRUE(options.paths.empty());
}

// Ends every modal dialog at once, after looking at the windows while it would run.
class LookAtModal : public wxModalDialogHook
{
public:
    // The look is stored before Register, since the hook can be called as soon as it is
    // registered.
    explicit LookAtModal(std::function<void(wxDialog*)> look) : m_look(std::move(look)) { Register(); }
    ~LookAtModal() override { Unregister(); }
    // Any value but wxID_NONE makes wxWidgets skip showing the dialog and return that value from
    // ShowModal. wxID_CANCEL therefore reaches runFileDialog as a cancelled choice, and the test
    // needs no user.
    int Enter(wxDialog* dialog) override
    {
        ++entered;
        m_look(dialog);
        return wxID_CANCEL;
    }
    // Pure virtual in wxModalDialogHook, so it has to be defined even though there is nothing to
    // do.
    void Exit(wxDialog*) override {}
    int entered = 0;

private:
    std::function<void(wxDialog*)> m_look;
};

// No runner is installed here, so the call gets as far as a modal dialog and the hook can look at
// the frames at that moment.
TEST(FileDialogWindow, OtherWindowsAreDisabledWhileItRuns)
{
    Owned<wxFrame> parent(new wxFrame(nullptr, wxID_ANY, L"parent", wxPoint(20, 20), wxSize(300, 200)));
    Owned<wxFrame> floating(new wxFrame(nullptr, wxID_ANY, L"floating", wxPoint(400, 20), wxSize(200, 150)));
    Owned<wxFrame> disabled(new wxFrame(nullptr, wxID_ANY, L"disabled", wxPoint(20, 300), wxSize(200, 150)));
    for (wxFrame* frame : {parent.get(), floating.get(), disabled.get()})
        frame->Show();
    // Disabled before the call: enabling every window afterwards, instead of just those the call
    // had disabled, would be caught by the last check.
    disabled->Disable();

    // Empty until the hook runs, so a look that never took place is not mistaken for "disabled".
    std::optional<bool> floatingEnabled;
    std::optional<bool> parentEnabled;
    String name;
    LookAtModal hook([&](wxDialog* dialog) {
        name = dialog->GetName();
        floatingEnabled = floating->IsEnabled();
        parentEnabled = parent->IsEnabled();
    });
    FileDialogOptions options;
    options.title = L"Open";
    EXPECT_FALSE(runFileDialog(options, parent.get()));

    ASSERT_EQ(hook.entered, 1);
    EXPECT_EQ(name, L"filedlg");
    EXPECT_EQ(floatingEnabled, false) << "another top-level window";
    EXPECT_EQ(parentEnabled, true) << "the parent is the dialog's own to disable";
    EXPECT_TRUE(floating->IsEnabled()) << "enabled again afterwards";
    EXPECT_TRUE(parent->IsEnabled());
    EXPECT_FALSE(disabled->IsEnabled()) << "what was disabled before stays so";
}

TEST(RunFolderDialog, StartsAtTheFolderAndGivesBackTheChoiceOrNothing)
{
    struct Seen
    {
        String title;
        String start;
    };
    std::vector<Seen> seen;
    // The runner reads this through a reference, so changing it here changes the next reply. An
    // empty string stands for a cancelled dialog.
    String answer = L"/srv/export";
    const FolderDialogRunner before = setFolderDialogRunner([&](FolderDialog& dialog) {
        seen.push_back({dialog.GetMessage(), dialog.startFolder()});
        return answer;
    });

    String folder = L"/srv/images";
    EXPECT_TRUE(runFolderDialog(folder, L"Export here", nullptr));
    EXPECT_EQ(folder, String(L"/srv/export"));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, String(L"Export here"));
    EXPECT_EQ(seen[0].start, String(L"/srv/images"));

    answer.clear();
    EXPECT_FALSE(runFolderDialog(folder, L"Again", nullptr)) << "cancelled";
    EXPECT_EQ(folder, String(L"/srv/export")) << "the folder stays as it was";
    EXPECT_EQ(seen.size(), 2u);

    // The runner refers to locals of this test and must not stay installed once they are gone.
    setFolderDialogRunner(before);
}

} // namespace
