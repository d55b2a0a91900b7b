// The path edit: setting a path shows it without telling anyone, a committed text, a browse
// and a drop each change the path and tell pathChanged once (a path it took itself is not told
// again by Enter or focus loss), a committed text chooses the folder the next browse opens in, a
// cancelled browse changes nothing, an edit destroyed under its dialog is left alone, and its
// drop target answers links and takes only the first of the files dropped.
#include "gui/edits/kelm_gui_wx_filebrowseedit.h"

#include "test_editsupport.h"
#include "test_gui_app.h"

#include "system/kelm_path.h"

#include "testsupport.h"

#include <wx/frame.h>
#include <wx/tooltip.h>
#include <wx/weakref.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>
#include <vector>

using kelm::String;
using namespace kelm::gui::wx;
using testgui::Owned;

namespace {

String toolTipOf(wxWindow* window)
{
    const wxToolTip* tip = window->GetToolTip();
    return tip != nullptr ? String(tip->GetTip()) : String();
}

// Answers every file dialog of the scope with answer and counts the runs.
class ScopedAnswer
{
public:
    explicit ScopedAnswer(FileDialogResult answer)
        : m_previous(setFileDialogRunner([this, answer = std::move(answer)](FileDialog& dialog) {
              ++runs;
              filterIndex = dialog.GetFilterIndex();
              parent = dialog.GetParent();
              directory = dialog.GetDirectory();
              return answer;
          }))
    {
    }
    ~ScopedAnswer() { setFileDialogRunner(std::move(m_previous)); }
    ScopedAnswer(const ScopedAnswer&) = delete;
    ScopedAnswer& operator=(const ScopedAnswer&) = delete;

    int runs = 0;
    int filterIndex = -1;
    wxWindow* parent = nullptr;
    String directory;

private:
    FileDialogRunner m_previous;
};

class FileBrowseEditTest : public testing::Test
{
protected:
    FileBrowseEditTest()
    {
        edit = new FileBrowseEdit(frame.get(), L"...");
        // A modal dialog takes a hidden window for no parent.
        frame->Show();
        edit->pathChanged.connect([this](const String& path) { changes.push_back(path); });
    }

    Owned<wxFrame> frame{new wxFrame(nullptr, wxID_ANY, L"path edit", wxDefaultPosition, wxSize(400, 100))};
    FileBrowseEdit* edit = nullptr;
    std::vector<String> changes;
};

TEST_F(FileBrowseEditTest, StartsEmptyForAnyFile)
{
    EXPECT_TRUE(edit->path().empty());
    EXPECT_TRUE(edit->text().empty());
    EXPECT_EQ(edit->button->GetLabel(), L"...");
    EXPECT_EQ(edit->options.wildcard, L"*.*");
    EXPECT_EQ(edit->options.style, 0);
    EXPECT_EQ(edit->edit->GetDropTarget(), edit->dropTarget()) << "files are dropped on the field";
}

TEST_F(FileBrowseEditTest, SetPathShowsThePathWithoutTellingAnyone)
{
    struct Case
    {
        const wchar_t* path;
    };
    for (const Case c : {Case{L"/srv/firmware/v2.bin"}, Case{L"relative/name.txt"}, Case{L""}}) {
        SCOPED_TRACE(String(c.path));
        edit->setPath(c.path);
        EXPECT_EQ(edit->path(), String(c.path));
        EXPECT_EQ(edit->text(), String(c.path));
        EXPECT_EQ(toolTipOf(edit->edit), String(c.path));
    }
    EXPECT_TRUE(changes.empty());
    edit->emitPathChanged();
    EXPECT_EQ(changes, (std::vector<String>{L""}));
}

TEST_F(FileBrowseEditTest, ACommittedTextIsThePathAndPicksTheNextFolder)
{
    const testsupport::TempDir dir;
    const String folder = kelm::pathFromFs(dir.path());
    const String file = kelm::pathFromFs(dir / "setup.ksm");
    std::ofstream(dir / "setup.ksm") << "x";
    struct Case
    {
        const char* what;
        String typed;
        String directory;
    };
    const Case cases[] = {
        {"an existing file: its folder", file, folder},
        {"an existing folder: the folder itself", folder, folder},
        {"a file not there yet: its folder", kelm::JoinPath(folder, L"new.ksm"), folder},
        {"a bare name: no folder", L"name.ksm", L""},
    };
    edit->options.directory = L"/somewhere/else";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        changes.clear();
        testgui::retype(*edit->edit, c.typed);
        testgui::enter(*edit->edit);
        EXPECT_EQ(edit->path(), c.typed);
        EXPECT_EQ(edit->options.directory, c.directory);
        EXPECT_EQ(changes, (std::vector<String>{c.typed}));
    }
    // The same text committed again is no change.
    changes.clear();
    testgui::enter(*edit->edit);
    EXPECT_TRUE(changes.empty());
}

TEST_F(FileBrowseEditTest, BrowseTakesTheChosenFileAndCommitsIt)
{
    ScopedAnswer answer({true, {L"/srv/firmware/v3.bin"}, L"/srv/firmware", 1});
    edit->options.wildcard = L"Firmware Files (*.bin)|*.bin|All Files (*.*)|*";
    edit->options.extension = L"bin";
    std::vector<String> committed;
    edit->edit->valueChanged.connect([&committed](const String& text) { committed.push_back(text); });

    // The button's click browses.
    wxCommandEvent click(wxEVT_BUTTON, edit->button->GetId());
    click.SetEventObject(edit->button);
    edit->button->GetEventHandler()->ProcessEvent(click);

    EXPECT_EQ(answer.runs, 1);
    EXPECT_EQ(answer.parent, frame.get()) << "the edit's window is the dialog's parent";
    EXPECT_EQ(answer.filterIndex, 0);
    EXPECT_EQ(edit->path(), L"/srv/firmware/v3.bin");
    EXPECT_EQ(edit->text(), L"/srv/firmware/v3.bin");
    EXPECT_EQ(toolTipOf(edit->edit), L"/srv/firmware/v3.bin");
    EXPECT_EQ(edit->options.directory, L"/srv/firmware");
    EXPECT_EQ(edit->options.extension, L"*");
    EXPECT_EQ(changes, (std::vector<String>{L"/srv/firmware/v3.bin"}));
    EXPECT_EQ(committed, (std::vector<String>{L"/srv/firmware/v3.bin"})) << "bindings of the field see it";

    // The next browse opens in the folder the user ended in.
    EXPECT_TRUE(edit->browse());
    EXPECT_EQ(answer.directory, L"/srv/firmware");
}

TEST_F(FileBrowseEditTest, ACancelledBrowseChangesNothing)
{
    edit->setPath(L"/keep/this.bin");
    edit->options.directory = L"/keep";
    ScopedAnswer answer({false, {L"/other/that.bin"}, L"/other", 0});
    EXPECT_FALSE(edit->browse());
    EXPECT_EQ(answer.runs, 1);
    EXPECT_EQ(edit->path(), L"/keep/this.bin");
    EXPECT_EQ(edit->text(), L"/keep/this.bin");
    EXPECT_EQ(edit->options.directory, L"/keep");
    EXPECT_TRUE(changes.empty());
}

TEST_F(FileBrowseEditTest, DropsAreLinksAndOnlyTheFirstFileCounts)
{
    FileBrowseEditDropTarget* const target = edit->dropTarget();
    ASSERT_NE(target, nullptr);
    for (const wxDragResult suggested : {wxDragCopy, wxDragMove, wxDragLink, wxDragNone})
        EXPECT_EQ(target->OnDragOver(5, 5, suggested), wxDragLink) << static_cast<int>(suggested);

    wxArrayString none;
    EXPECT_TRUE(target->OnDropFiles(5, 5, none));
    EXPECT_TRUE(changes.empty()) << "an empty drop does nothing";
    EXPECT_TRUE(edit->path().empty());

    wxArrayString three;
    for (const wchar_t* name : {L"/drop/first.bin", L"/drop/second.bin", L"/drop/third.bin"})
        three.Add(name);
    EXPECT_TRUE(target->OnDropFiles(5, 5, three));
    EXPECT_EQ(edit->path(), L"/drop/first.bin");
    EXPECT_EQ(edit->text(), L"/drop/first.bin");
    EXPECT_EQ(toolTipOf(edit->edit), L"/drop/first.bin");
    EXPECT_EQ(changes, (std::vector<String>{L"/drop/first.bin"}));
}

// A path the edit took itself (set, dropped, browsed) is no edit of the user's: pressing
// Enter or leaving the field afterwards announces nothing again.
TEST_F(FileBrowseEditTest, APathTakenWithoutTypingIsNotAnnouncedAgainOnEnterOrFocusLoss)
{
    auto pressEnter = [this] {
        wxCommandEvent enter(wxEVT_TEXT_ENTER, edit->edit->GetId());
        enter.SetEventObject(edit->edit);
        edit->edit->GetEventHandler()->ProcessEvent(enter);
    };
    auto leave = [this] {
        wxFocusEvent focus(wxEVT_KILL_FOCUS, edit->edit->GetId());
        focus.SetEventObject(edit->edit);
        edit->edit->GetEventHandler()->ProcessEvent(focus);
    };

    edit->setPath(L"/set/by/owner.bin");
    pressEnter();
    leave();
    EXPECT_TRUE(changes.empty());

    wxArrayString dropped;
    dropped.Add(L"/d/dropped.bin");
    EXPECT_TRUE(edit->dropTarget()->OnDropFiles(5, 5, dropped));
    pressEnter();
    leave();
    EXPECT_EQ(changes, std::vector<String>{L"/d/dropped.bin"});

    const ScopedAnswer answer({true, {L"/fw/browsed.bin"}, L"/fw", 0});
    EXPECT_TRUE(edit->browse());
    pressEnter();
    leave();
    EXPECT_EQ(changes, (std::vector<String>{L"/d/dropped.bin", L"/fw/browsed.bin"}));
    EXPECT_EQ(edit->options.directory, L"/fw");
}

// Events run on under the file dialog: an edit destroyed meanwhile is left alone when it ends.
TEST_F(FileBrowseEditTest, AnEditDestroyedWhileItsDialogIsUpIsLeftAlone)
{
    const wxWeakRef<FileBrowseEdit> watched(edit);
    FileDialogRunner previous = setFileDialogRunner([&watched](FileDialog&) {
        delete watched.get();
        return FileDialogResult{true, {L"/fw/late.bin"}, L"/fw", 0};
    });
    FileBrowseEdit* const browsing = edit;
    edit = nullptr;
    EXPECT_FALSE(browsing->browse());
    setFileDialogRunner(std::move(previous));
    EXPECT_FALSE(watched);
    EXPECT_TRUE(changes.empty());
}

} // namespace
