// The shortcut dialogs held to their rules: the question about a shortcut in use and what each answer leaves, the scheme box's entries, what OK
// writes, and the scheme files' save, rename, delete, import and export with their questions,
// refusals and reports. A scheme name becomes a file name, so names that are not one path
// component must change nothing anywhere. Everything is written below temporary folders.
#include "dialogs/actions_actionconfigdialog.h"
#include "dialogs/actions_keycapturedialog.h"
#include "dialogs/actions_schemesconfigdialog.h"
#include "dialogs/actions_shortcutdecisions.h"
#include "registry/actions_registry.h"
#include "schemes/actions_groupmodel.h"
#include "schemes/actions_userfile.h"

#include "gui/commands/kelm_gui_wx_menu.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/edits/kelm_gui_wx_combobox.h"
#include "gui/app/kelm_gui_wx_frame.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "system/kelm_path.h"
#include "xml/kelm_settingsstore.h"

#include "support/actions_testkeys.h"
#include "support/actions_testresources.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"
#include "testsupport_xmltree.h"

#include <gtest/gtest.h>

#include <wx/defs.h>
#include <wx/event.h>
#include <wx/filedlg.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <stdexcept>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

using actions::ActionGroupModel;
using actions::ActionInfo;
using actions::ActionRegistry;
using actions::ActionScheme;
using actions::ActionSchemeList;
using actions::CapturedKeys;
using actions::ShortcutDecisions;

// Key flags are bit masks, so a combination such as Ctrl | Shift is one integer and fits the first
// half of a Keys pair. The key code goes in the second half and is kept apart from the flags.
constexpr int Alt = wxACCEL_ALT;
constexpr int Ctrl = wxACCEL_CTRL;
constexpr int Shift = wxACCEL_SHIFT;

// The tests compare the whole style mask for equality, so a box that gains or loses a single bit,
// for instance the default button on No, fails them. Questions that may replace another scheme's
// file or clear another action's shortcut carry the warning icon; saving or deleting the selected
// scheme carries the question icon.
constexpr long YesNoWarning = wxYES_NO | wxICON_WARNING | wxNO_DEFAULT;
constexpr long YesNoQuestion = wxYES_NO | wxICON_QUESTION | wxNO_DEFAULT;
constexpr long OkWarning = wxOK | wxICON_WARNING;
constexpr long OkInformation = wxOK | wxICON_INFORMATION;

using Keys = std::pair<int, int>;   // flags, key code
// A row without a shortcut reads as zero flags and key code zero. Clearing a row and loading a
// scheme entry with an empty accel both end in this value.
constexpr Keys NoKeys{0, 0};

// Paths go through wide strings in both directions, so str and pathOf undo each other and a
// temporary folder with characters outside ASCII in its name survives the round trip.
kelm::String str(const fs::path& path)
{
    return kelm::String(path.wstring());
}
fs::path pathOf(const kelm::String& text)
{
    return fs::path(text.toStdWString());
}

// Every file below root with its bytes: what an operation that must change nothing is
// compared against.
std::map<std::string, std::string> tree(const fs::path& root)
{
    // The map is sorted by relative path, so two snapshots compare equal whatever order the
    // directory iterator delivers the entries in. A root that does not exist gives the same empty
    // map as an empty root.
    std::map<std::string, std::string> files;
    if (!fs::exists(root))
        return files;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        // Folders are recorded with a marker instead of bytes. An operation that leaves nothing
        // behind but a new empty folder therefore still makes the snapshots differ.
        files[name] = entry.is_regular_file() ? testsupport::readFile(entry.path()) : std::string("<folder>");
    }
    return files;
}

// The name and the groups are pasted in as they are, without XML escaping, so callers have to pass
// text that is already valid there. The path-like names used below contain no character that XML
// reserves in an attribute.
std::string schemeText(const std::string& name, const std::string& groups)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<actions name=\"" + name + "\">" + groups + "</actions>\n";
}
// A scheme that gives Save Ctrl+Shift+F5 and takes Undo's shortcut away.
std::string trackScheme(const std::string& name)
{
    // Loading this on top of the defaults gives fileSave the keys {Ctrl | Shift, WXK_F5} and undo
    // {0, 0}. The two entries cover both kinds of change a scheme can make: another shortcut and
    // none at all.
    return schemeText(name, "<group name=\"File\"><action name=\"actions/fileSave\" accel=\"Ctrl+Shift+F5\"/></group>"
                            "<group name=\"Edit\"><action name=\"actions/undo\" accel=\"\"/></group>");
}

// The groups of a saved scheme whose shortcuts are all at their defaults, in the notation of
// describeXmlFile. The seven groups are written even when they hold nothing, and an action at its
// default gets no entry, so this text is how the tests recognise a file written from an untouched
// model.
const std::string SevenEmptyGroups = "group(name=File) group(name=Edit) group(name=View) group(name=Screen) "
                                     "group(name=Tools) group(name=Configure) group(name=Context Menu)";

using actions_test::PresenterScope;
using actions_test::pressThroughTheApplication;

// Every question, report, prompt and file dialog the decisions raise, answered from queues.
// A question or prompt that no answer was queued for fails the test and answers Cancel.
struct Recorder
{
    // Messages are kept as UTF-8 so the tests can compare them with plain string literals. The
    // flags are stored beside the text because the icon and the default button are part of what is
    // checked.
    struct Box
    {
        std::string message;
        long flags;
    };
    struct Prompt
    {
        std::string message;
        std::string caption;
        std::string value;
    };

    std::vector<Box> questions;
    std::vector<Box> reports;
    std::vector<Prompt> prompts;
    std::vector<actions::SchemeFileRequest> fileRequests;
    // Tests assign a new list before a step instead of appending to the queue, which also throws
    // away any answer an earlier step did not use.
    std::deque<int> replies;
    std::deque<kelm::String> texts;
    // A queued nullopt is a file dialog the user cancelled. That differs from an empty queue,
    // which means the test expected no dialog and fails.
    std::deque<std::optional<kelm::String>> files;

    // The callbacks hold a pointer to this recorder, so copies of the returned object share the
    // same queues and logs. The recorder must stay where it is and outlive whatever holds the
    // answers.
    actions::ShortcutAnswers answers()
    {
        actions::ShortcutAnswers made;
        made.ask = [this](const kelm::String& message, long flags) {
            // The question is logged before the queue is looked at, so one that no reply was
            // queued for still counts in questions.
            questions.push_back({message.toUtf8(), flags});
            if (replies.empty()) {
                ADD_FAILURE() << "unexpected question: " << message.toUtf8();
                // The conversion to int is needed because the lambda has no declared return type:
                // returning the enumerator here and an int below would give two different deduced
                // types, which does not compile.
                return int(wxID_CANCEL);
            }
            const int reply = replies.front();
            replies.pop_front();
            return reply;
        };
        made.report = [this](const kelm::String& message, long flags) { reports.push_back({message.toUtf8(), flags}); };
        made.askText = [this](const kelm::String& message, const kelm::String& caption, const kelm::String& value) {
            prompts.push_back({message.toUtf8(), caption.toUtf8(), value.toUtf8()});
            if (texts.empty()) {
                ADD_FAILURE() << "unexpected prompt: " << message.toUtf8();
                // An empty text is how the decisions see a cancelled prompt, so after the failure
                // is recorded the operation backs out instead of writing something.
                return kelm::String();
            }
            const kelm::String text = texts.front();
            texts.pop_front();
            return text;
        };
        // The return type is spelled out because one branch returns nullopt and the other an
        // optional string, and the compiler cannot deduce a common type from the two.
        made.chooseFile = [this](const actions::SchemeFileRequest& request) -> std::optional<kelm::String> {
            fileRequests.push_back(request);
            if (files.empty()) {
                ADD_FAILURE() << "unexpected file dialog: " << request.title.toUtf8();
                return std::nullopt;
            }
            const std::optional<kelm::String> file = files.front();
            files.pop_front();
            return file;
        };
        return made;
    }
};

// The per-user data folder and the documents folder moved into fresh temporary folders.
class FolderScope
{
public:
    // The old overrides are read in the initializer list and replaced in the body, so the values
    // put back later are those from before the sandbox. The temporary folders are declared first
    // and therefore exist by the time the body points the overrides at them.
    FolderScope() : m_previousData(kelm::AppDataFolderOverride()), m_previousDocuments(kelm::DocumentsFolderOverride())
    {
        kelm::AppDataFolderOverride() = str(m_data.path());
        kelm::DocumentsFolderOverride() = str(m_documents.path());
    }
    ~FolderScope()
    {
        // The destructor body runs before the members are destroyed. The overrides are thus back
        // at their old values before the temporary folders go away, and nothing is left pointing
        // at a deleted folder.
        kelm::AppDataFolderOverride() = m_previousData;
        kelm::DocumentsFolderOverride() = m_previousDocuments;
    }
    // Each object restores the overrides once when it ends. A copy would restore them a second
    // time, possibly while another scope is still in use.
    FolderScope(const FolderScope&) = delete;
    FolderScope& operator=(const FolderScope&) = delete;

    const fs::path& data() const { return m_data.path(); }
    const fs::path& documents() const { return m_documents.path(); }

private:
    testsupport::TempDir m_data;
    testsupport::TempDir m_documents;
    kelm::String m_previousData;
    kelm::String m_previousDocuments;
};

// The real registry over the shipped help texts, with the data folders in the sandbox.
class RegistryFixture : public ::testing::Test
{
protected:
    RegistryFixture() : frame(new kelm::gui::wx::Frame(nullptr, L"dialog rules"))
    {
        // The help is loaded before the registry is built over it. The folder override is already
        // in place here because folders is the first member, so the scheme folder asked for below
        // lies inside the sandbox.
        actions_test::loadShippedHelp();
        registry = std::make_unique<ActionRegistry>(*frame, handlers);
        schemeFolder = pathOf(actions::actionSchemesFolder());
    }
    ~RegistryFixture() override
    {
        // The registry was built with a reference to the frame, so it is released while the frame
        // still exists. Destroying a top-level window is deferred by the toolkit, and running the
        // pending events gives it the chance to go before the next test starts.
        registry.reset();
        frame->Destroy();
        testsupport::runPendingEvents();
    }

    // The search runs through the groups in order and returns a reference to the row inside the
    // model, so a test can change the working copy through the result. Identifiers are used
    // instead of positions to keep tests independent of the row order.
    static ActionInfo& row(ActionGroupModel& model, const char* identifier)
    {
        for (const actions::ActionGroupPtr& group : model.rows()) {
            for (ActionInfo& info : group->rows().rows()) {
                if (info.action->idText == kelm::String::fromUtf8(identifier))
                    return info;
            }
        }
        ADD_FAILURE() << "no row " << identifier;
        // The function returns a reference, so a miss needs an object that outlives the call. The
        // failure is already recorded; this empty row just lets the test run on to its end without
        // a dangling reference.
        static ActionInfo none;
        return none;
    }
    static Keys keys(const ActionInfo& info) { return {info.flags(), info.keyCode()}; }
    // The keys of the rows in group and row order, so comparing two results shows a change in any
    // row, not just the one a test is about. The scheme name is not part of it and is checked
    // separately.
    static std::vector<Keys> allKeys(const ActionGroupModel& model)
    {
        std::vector<Keys> all;
        for (const actions::ActionGroupPtr& group : model.rows()) {
            for (const ActionInfo& info : group->rows().rows())
                all.push_back(keys(info));
        }
        return all;
    }

    // The file name and the XML text are separate arguments because a scheme's file name and the
    // name in its root element may differ, and some tests depend on that difference.
    fs::path installScheme(const std::string& name, const std::string& text)
    {
        const fs::path path = schemeFolder / (name + ".kelmsmact");
        testsupport::writeFile(path, text);
        return path;
    }

    // The order of the members matters: folders is built first and destroyed last, so the registry
    // and the frame live entirely inside the sandbox, and handlers exists before the registry that
    // receives it.
    FolderScope folders;
    kelm::gui::wx::Frame* frame;   // a top-level window: destroyed through the toolkit
    actions::AppMainFrameHandlers handlers;
    std::unique_ptr<ActionRegistry> registry;
    fs::path schemeFolder;
};

// The plain decisions over a working copy, answered by a recorder, with a settings store of
// their own whose saves are counted.
class DecisionRules : public RegistryFixture
{
protected:
    // The settings are handed over as callbacks, so the store and the counter are looked up at the
    // moment of use. Recorder, store and counter are declared before decisions, which makes them
    // ready when it is built and keeps them alive until it is gone.
    DecisionRules()
        : model(*registry),
          decisions(model, recorder.answers(),
                    actions::SchemeSettings{[this] { return static_cast<kelm::ISettings*>(&store); }, [this] { ++saves; }})
    {
    }

    // A key that was never written falls back to an empty variant and so to an empty string. The
    // tests use that to tell that no folder was remembered.
    kelm::String storedFolder() { return store.value(actions::LastSchemeFolderKey, kelm::Variant()).toString(); }
    // Writes one file per name and adds the rows in the same order, so the position in the
    // argument is the row number: with Track and Race, row 0 is Track. The files hold shortcuts
    // that an untouched model would not write, so an overwrite is visible in the content.
    ActionSchemeList listOf(const std::vector<std::string>& names)
    {
        ActionSchemeList list;
        for (const std::string& name : names) {
            const fs::path path = installScheme(name, trackScheme(name));
            list.rows().push_back({kelm::String::fromUtf8(name), str(path)});
        }
        return list;
    }
    // Reduces the list to its names in row order, so one comparison covers the number of rows,
    // their order and their text.
    static std::vector<std::string> names(const ActionSchemeList& list)
    {
        std::vector<std::string> out;
        for (const ActionScheme& scheme : list.rows())
            out.push_back(scheme.name.toUtf8());
        return out;
    }

    // Members are built in this order whatever the initializer list says. The model and the
    // decisions come last because they are made from the recorder, the store and the counter above
    // them.
    Recorder recorder;
    kelm::Settings store;
    int saves = 0;
    ActionGroupModel model;
    ShortcutDecisions decisions;
};

// ---- Safe scheme names

// Names that climb out of the folder or only look like it.
TEST(SchemeNameRules, ClimbingNamesAreUnsafeDotsAloneAreNot)
{
    // Three dots and an inner dot are ordinary file names. The names x/.. and ./x would not leave
    // the folder when resolved, yet they have more than one component and are refused. The zero
    // character is given with an explicit length, since a plain literal would end at it and become
    // an empty name.
    const struct
    {
        kelm::String name;
        bool safe;
    } cases[] = {
        {L"...", true},      {L"a.b", true},   {L"../x", false}, {L"..\\x", false},
        {L"x/..", false},    {L"./x", false},  {kelm::String(L"\0", 1), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(actions::isSafeSchemeName(c.name), c.safe) << c.name.toUtf8();
}

// ---- The conflict question

class ShortcutConflict : public DecisionRules
{
protected:
    // The working copy starts under a scheme name so the tests can see both outcomes: an accepted
    // shortcut empties the name, a refused one leaves it.
    ShortcutConflict() { model.schemeName = L"Mine"; }
};

// Ctrl+C starts on Copy. After Yes the pair {Ctrl, 'C'} has moved to Select All and Copy holds {0,
// 0}, so the two rows never end up sharing it. The shortcuts are then no longer those of Mine, and
// the name is dropped.
TEST_F(ShortcutConflict, ShortcutOfAnotherRowAsksNamingItAndYesMovesIt)
{
    ActionInfo& selectAll = row(model, "actions/selectAll");
    ActionInfo& copy = row(model, "actions/editCopy");
    ASSERT_EQ(keys(copy), Keys(Ctrl, 'C'));

    recorder.replies = {wxID_YES};
    EXPECT_TRUE(decisions.assignShortcut(selectAll, CapturedKeys{Ctrl, 'C'}));

    ASSERT_EQ(recorder.questions.size(), 1u);
    EXPECT_EQ(recorder.questions[0].message,
              "The shortcut \"Ctrl+C\" is in use by the action: Edit > Copy.\n\n"
              "Clear the existing entry and set up this item?");
    EXPECT_EQ(recorder.questions[0].flags, YesNoWarning);
    EXPECT_EQ(keys(copy), NoKeys);
    EXPECT_EQ(keys(selectAll), Keys(Ctrl, 'C'));
    EXPECT_TRUE(model.schemeName.empty());
}

TEST_F(ShortcutConflict, AnyAnswerButYesChangesNothing)
{
    ActionInfo& selectAll = row(model, "actions/selectAll");
    const std::vector<Keys> before = allKeys(model);
    // OK is among the answers to show that acceptance means Yes and nothing else. A box closed in
    // some other way must not be read as consent.
    for (const int answer : {int(wxID_NO), int(wxID_CANCEL), int(wxID_OK)}) {
        recorder.replies = {answer};
        EXPECT_FALSE(decisions.assignShortcut(selectAll, CapturedKeys{Ctrl, 'C'})) << answer;
        EXPECT_EQ(allKeys(model), before) << answer;
        EXPECT_EQ(model.schemeName, kelm::String(L"Mine")) << answer;
    }
    // Three attempts gave three questions: a refusal is not remembered and the next attempt asks
    // again.
    EXPECT_EQ(recorder.questions.size(), 3u);
}

// The search for a holder does not leave out the row being set up, so giving Select All the Ctrl+A
// it already has raises the same question. No leaves the row and the scheme name as they were.
TEST_F(ShortcutConflict, TheRowsOwnShortcutAsksAboutItselfAndYesKeepsIt)
{
    ActionInfo& selectAll = row(model, "actions/selectAll");
    ASSERT_EQ(keys(selectAll), Keys(Ctrl, 'A'));

    recorder.replies = {wxID_NO};
    EXPECT_FALSE(decisions.assignShortcut(selectAll, CapturedKeys{Ctrl, 'A'}));
    EXPECT_EQ(keys(selectAll), Keys(Ctrl, 'A'));
    EXPECT_EQ(model.schemeName, kelm::String(L"Mine"));

    recorder.replies = {wxID_YES};
    // The return value is not checked here. What counts is that the row ends up with Ctrl+A again,
    // although the same row was cleared a moment before as the current holder.
    decisions.assignShortcut(selectAll, CapturedKeys{Ctrl, 'A'});
    ASSERT_EQ(recorder.questions.size(), 2u);
    for (const Recorder::Box& question : recorder.questions) {
        EXPECT_EQ(question.message, "The shortcut \"Ctrl+A\" is in use by the action: Edit > Select All.\n\n"
                                    "Clear the existing entry and set up this item?");
    }
    // Clearing the found row must not take the keys the row is given just after.
    EXPECT_EQ(keys(selectAll), Keys(Ctrl, 'A'));
}

TEST_F(ShortcutConflict, QuestionNamesTheGroupAndThePlainLabel)
{
    // Rows of later groups and labels with markers and shortcut texts of their own.
    struct Case
    {
        // The holder is the row that gets the keys first, the target is the row that asks for them
        // next, and named is the start of the text by which the question must identify the holder.
        const char* holder;
        Keys held;
        const char* target;
        const char* named;
    } cases[] = {
        {"actions/context/screenShot", {Ctrl | Shift, WXK_F5}, "actions/fileNew", "Context Menu > Take Screen Shot"},
        {"actions/fileSaveNewVersion", {Ctrl | Alt, 'S'}, "actions/redo", "File > Save New Version"},
        {"actions/toggleFullscreen", {Alt, WXK_F12}, "actions/programClock", "View > "},
    };
    // The shortcut is put on the holder directly, past the question, so the one question each pass
    // expects comes from the assignment to the target.
    for (const Case& c : cases) {
        row(model, c.holder).setShortcut(c.held.first, c.held.second);
        // The list of questions grows over the cases, so each pass compares with the count from
        // before its own assignment.
        const size_t before = recorder.questions.size();
        recorder.replies = {wxID_YES};
        decisions.assignShortcut(row(model, c.target), CapturedKeys{c.held.first, c.held.second});
        ASSERT_EQ(recorder.questions.size(), before + 1) << c.holder;
        const std::string& message = recorder.questions.back().message;
        // The shortcut as the menus show it.
        const std::string wantText =
            kelm::gui::wx::acceleratorDisplayText(wxAcceleratorEntry(c.held.first, c.held.second)).ToStdString();
        EXPECT_NE(message.find("\"" + wantText + "\""), std::string::npos) << message;
        // For the full screen action the expected text ends after the group, so that case pins the
        // group and leaves the label open. The other two pin the label as well.
        EXPECT_NE(message.find("in use by the action: " + std::string(c.named)), std::string::npos) << message;
        // A menu label may carry an ampersand that marks its access key and a tab in front of its
        // shortcut text. Neither belongs in a sentence, so the question has to use the label with
        // both taken out.
        EXPECT_EQ(message.find('&'), std::string::npos) << message;
        EXPECT_EQ(message.find('\t'), std::string::npos) << message;
        EXPECT_EQ(keys(row(model, c.holder)), NoKeys) << c.holder;
        EXPECT_EQ(keys(row(model, c.target)), c.held) << c.target;
    }
}

// Ctrl+Shift+F5 belongs to no row at the start, so the assignment goes through without a question.
// No reply is queued, which means a question would also fail the test by itself. The scheme name
// is dropped here as it is after a Yes.
TEST_F(ShortcutConflict, FreeKeysAskNothingAndEndTheScheme)
{
    ActionInfo& undo = row(model, "actions/undo");
    EXPECT_TRUE(decisions.assignShortcut(undo, CapturedKeys{Ctrl | Shift, WXK_F5}));
    EXPECT_TRUE(recorder.questions.empty());
    EXPECT_EQ(keys(undo), Keys(Ctrl | Shift, WXK_F5));
    EXPECT_TRUE(model.schemeName.empty());
}

// ---- The scheme box

TEST_F(DecisionRules, SchemeBoxEntryPrefersTheNameThenAChangeThenDefault)
{
    // The steps go through the order of precedence: no name and no change is Default, a cleared
    // Undo makes it Custom, and a name then wins over the change.
    EXPECT_EQ(actions::schemeBoxEntry(model), actions::SchemeBoxEntry::Default);
    row(model, "actions/undo").clearShortcut();
    EXPECT_EQ(actions::schemeBoxEntry(model), actions::SchemeBoxEntry::Custom);
    model.schemeName = L"Track";
    EXPECT_EQ(actions::schemeBoxEntry(model), actions::SchemeBoxEntry::Named);
    model.resetToDefaults();
    // The name is set again after the reset, so the check does not depend on what the reset does
    // to it. A model at its defaults that has a name is still shown under that name.
    model.schemeName = L"Track";
    EXPECT_EQ(actions::schemeBoxEntry(model), actions::SchemeBoxEntry::Named);
}

TEST_F(DecisionRules, ChoosingCustomDefaultOrASchemeEntry)
{
    // Entries 0 and 1 of the box are Custom and Default, and the schemes follow from entry 2. With
    // a single scheme in the list, entry 2 is therefore row 0, Track.
    ActionSchemeList list = listOf({"Track"});
    row(model, "actions/redo").clearShortcut();
    model.schemeName = L"Before";

    // Choosing Custom keeps whatever is in the working copy, the edits as well as the name. It
    // stands for the current state and loads nothing.
    const std::vector<Keys> edited = allKeys(model);
    decisions.chooseSchemeEntry(0, list);
    EXPECT_EQ(allKeys(model), edited);
    EXPECT_EQ(model.schemeName, kelm::String(L"Before"));

    decisions.chooseSchemeEntry(1, list);
    EXPECT_TRUE(model.isAllDefault());
    EXPECT_TRUE(model.schemeName.empty());

    // Entry 2 reads Track's file into the working copy: Save gets its new keys, Undo loses its
    // own, and the scheme becomes the active one.
    EXPECT_TRUE(decisions.chooseSchemeEntry(2, list));
    EXPECT_EQ(keys(row(model, "actions/fileSave")), Keys(Ctrl | Shift, WXK_F5));
    EXPECT_EQ(keys(row(model, "actions/undo")), NoKeys);
    EXPECT_EQ(model.schemeName, kelm::String(L"Track"));
}

TEST_F(DecisionRules, SchemeListHoldsTheSchemeFilesOfTheFolder)
{
    // The second file carries a different name in its root element, and the list is still expected
    // to call it Race day, so the name comes from the file. The text file, the name that goes on
    // after the extension and the scheme in a subfolder must all be left out.
    installScheme("Track", trackScheme("Track"));
    installScheme("Race day", trackScheme("whatever the root says"));
    testsupport::writeFile(schemeFolder / "notes.txt", "x");
    testsupport::writeFile(schemeFolder / "Track.kelmsmact.bak", "x");
    fs::create_directories(schemeFolder / "sub");
    testsupport::writeFile(schemeFolder / "sub" / "Deep.kelmsmact", trackScheme("Deep"));

    // The result is collected into a map because the order of the listing is not part of what is
    // tested.
    std::map<std::string, fs::path> found;
    for (const ActionScheme& scheme : actions::schemesInFolder(str(schemeFolder)))
        found[scheme.name.toUtf8()] = pathOf(scheme.path);
    const std::map<std::string, fs::path> want = {{"Race day", schemeFolder / "Race day.kelmsmact"},
                                                  {"Track", schemeFolder / "Track.kelmsmact"}};
    ASSERT_EQ(found.size(), want.size());
    for (const auto& [name, path] : want) {
        // The lookup is checked first, since indexing the map with an absent name would insert an
        // empty path and the comparison after it would be made with that.
        ASSERT_TRUE(found.count(name)) << name;
        EXPECT_TRUE(fs::equivalent(found[name], path)) << name;
    }
    // A folder that does not exist gives an empty list and not an error.
    EXPECT_TRUE(actions::schemesInFolder(str(schemeFolder / "missing")).empty());
}

TEST_F(DecisionRules, RowButtonsNeedASelectedRow)
{
    // The cases hold references to the two lists, so both have to be named objects that live as
    // long as the table.
    const ActionSchemeList none;
    const ActionSchemeList two = listOf({"A", "B"});
    const struct
    {
        const ActionSchemeList& list;
        int row;
        // The buttons are on for rows from 0 up to one less than the row count. With two rows that
        // is 0 and 1, while -1, meaning no selection, and 2 are off. With no rows even 0 is off.
        bool enabled;
    } cases[] = {
        {none, -1, false}, {none, 0, false}, {two, -1, false}, {two, 0, true}, {two, 1, true}, {two, 2, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(actions::schemeRowButtonsEnabled(c.list, c.row), c.enabled) << c.list.rowCount() << " " << c.row;
}

// ---- Scheme files: Save New, Save, Rename, Delete

TEST_F(DecisionRules, SaveNewWritesTheNamedFileAndAddsItsRow)
{
    ActionSchemeList list = listOf({"Other"});
    // One shortcut is changed, so the saved file must hold exactly one action entry and empty
    // groups otherwise. That shows the file is written from the working copy.
    row(model, "actions/fileSave").setShortcut(Ctrl | Shift, WXK_F5);
    model.schemeName = L"Kept";

    recorder.texts = {L"Track"};
    // The result is the row of the new scheme, or nothing when no scheme was saved. The dialog
    // needs the number to select that row.
    const std::optional<int> added = decisions.saveNew(list);

    ASSERT_EQ(recorder.prompts.size(), 1u);
    EXPECT_EQ(recorder.prompts[0].message, "Please provide a name for the new scheme");
    EXPECT_EQ(recorder.prompts[0].caption, "New Scheme");
    EXPECT_EQ(recorder.prompts[0].value, "");
    const fs::path file = schemeFolder / "Track.kelmsmact";
    ASSERT_TRUE(fs::is_regular_file(file));
    EXPECT_EQ(testsupport::describeXmlFile(file),
              "actions(name=Track)[group(name=File)[action(name=actions/fileSave,accel=Ctrl+Shift+F5)] "
              "group(name=Edit) group(name=View) group(name=Screen) group(name=Tools) group(name=Configure) "
              "group(name=Context Menu)]");
    ASSERT_TRUE(added.has_value());
    ASSERT_TRUE(list.isValidRow(*added));
    EXPECT_EQ(list.rowAt(*added).name, kelm::String(L"Track"));
    EXPECT_TRUE(fs::equivalent(pathOf(list.rowAt(*added).path), file));
    EXPECT_EQ(list.rowCount(), 2);
    // Save New stores the shortcuts under another name without making that scheme active, unlike
    // Save, which takes the name of the row it writes.
    EXPECT_EQ(model.schemeName, kelm::String(L"Kept"));
    EXPECT_TRUE(recorder.questions.empty());
}

// A save never replaces another scheme's file without a Yes; after one the file and its row
// are the new scheme's, and the list holds one row for it.
TEST_F(DecisionRules, SaveNewOverAnotherSchemeAsksFirst)
{
    ActionSchemeList list = listOf({"Track", "Race"});
    // The snapshot covers the whole data folder, so a refused save must not leave a partly written
    // or temporary file behind either.
    const auto before = tree(folders.data());
    for (const int answer : {int(wxID_NO), int(wxID_CANCEL)}) {
        recorder.texts = {L"Track"};
        recorder.replies = {answer};
        EXPECT_FALSE(decisions.saveNew(list).has_value());
        EXPECT_EQ(tree(folders.data()), before);
        EXPECT_EQ(names(list), (std::vector<std::string>{"Track", "Race"}));
    }
    ASSERT_EQ(recorder.questions.size(), 2u);
    EXPECT_EQ(recorder.questions[0].message, "A scheme called \"Track\" already exists.  Overwrite?");
    EXPECT_EQ(recorder.questions[0].flags, YesNoWarning);

    recorder.texts = {L"Track"};
    recorder.replies = {wxID_YES};
    // The result is 0 because the existing row for Track is used again instead of a second one
    // being added. The list keeps its two rows in their old order.
    EXPECT_EQ(decisions.saveNew(list), std::optional<int>(0));
    // The old file had entries for Save and Undo. The working copy is at its defaults, so empty
    // groups prove that the file was really replaced.
    EXPECT_EQ(testsupport::describeXmlFile(schemeFolder / "Track.kelmsmact"), "actions(name=Track)[" + SevenEmptyGroups + "]");
    EXPECT_EQ(names(list), (std::vector<std::string>{"Track", "Race"}));
}

// Two schemes whose names differ only in letter case are two files here: a save or rename of
// one onto the other's name asks, and No keeps both.
TEST_F(DecisionRules, ANameInOtherLetterCaseOfAnotherSchemeAsksFirst)
{
    ActionSchemeList list = listOf({"Track", "TRACK"});
    const std::string other = testsupport::readFile(schemeFolder / "TRACK.kelmsmact");
    const auto before = tree(folders.data());

    // The first attempt renames Track to TRACK, the second saves the working copy under TRACK.
    // Both meet a file that belongs to another row, so both must ask.
    recorder.texts = {L"TRACK"};
    recorder.replies = {wxID_NO};
    EXPECT_FALSE(decisions.rename(list, 0));
    recorder.texts = {L"TRACK"};
    recorder.replies = {wxID_NO};
    EXPECT_FALSE(decisions.saveNew(list).has_value());
    ASSERT_EQ(recorder.questions.size(), 2u);
    for (const auto& question : recorder.questions)
        EXPECT_EQ(question.message, "A scheme called \"TRACK\" already exists.  Overwrite?");
    EXPECT_EQ(tree(folders.data()), before);
    EXPECT_EQ(testsupport::readFile(schemeFolder / "TRACK.kelmsmact"), other);
    EXPECT_EQ(names(list), (std::vector<std::string>{"Track", "TRACK"}));

    // Yes: the renamed scheme takes the file, and the replaced one's row goes with its file.
    const std::string track = testsupport::readFile(schemeFolder / "Track.kelmsmact");
    recorder.texts = {L"TRACK"};
    recorder.replies = {wxID_YES};
    EXPECT_TRUE(decisions.rename(list, 0));
    EXPECT_EQ(testsupport::folderEntries(schemeFolder), std::vector<std::string>{"TRACK.kelmsmact"});
    // The bytes are those of the renamed file, so its root element still says Track. A rename
    // moves the file and does not rewrite the name stored inside it.
    EXPECT_EQ(testsupport::readFile(schemeFolder / "TRACK.kelmsmact"), track);
    EXPECT_EQ(names(list), std::vector<std::string>{"TRACK"});
}

// Where the file system takes both names for one file (a FAT stick; here a second link of the
// file), the rename is the scheme's own and asks nothing.
TEST_F(DecisionRules, ANameTheFileSystemTakesForTheSchemesOwnFileAsksNothing)
{
    ActionSchemeList list = listOf({"Track"});
    // With a hard link both paths lead to the same file, which is how a file system that ignores
    // letter case would present them. A check by path text or by mere existence would take the
    // second name for another scheme.
    fs::create_hard_link(schemeFolder / "Track.kelmsmact", schemeFolder / "TRACK.kelmsmact");
    recorder.texts = {L"TRACK"};
    EXPECT_TRUE(decisions.rename(list, 0));
    EXPECT_TRUE(recorder.questions.empty());
    EXPECT_EQ(names(list), std::vector<std::string>{"TRACK"});
    // Which of the two names remains on disk is left open. The row's path must lead to an existing
    // file in any case.
    EXPECT_TRUE(fs::exists(pathOf(list.rowAt(0).path)));
}

TEST_F(DecisionRules, SaveNewAnsweredEmptyDoesNothing)
{
    ActionSchemeList list = listOf({"Track"});
    const auto before = tree(folders.data());
    // An empty name is the same as a cancelled prompt: nothing is written, and no report about an
    // invalid name appears.
    recorder.texts = {L""};
    EXPECT_FALSE(decisions.saveNew(list).has_value());
    EXPECT_EQ(tree(folders.data()), before);
    EXPECT_EQ(names(list), std::vector<std::string>{"Track"});
    EXPECT_TRUE(recorder.reports.empty());
}

// The names typed into Save New or Rename that cannot be one file of the scheme folder.
const kelm::String UnsafeNames[] = {L"../x", L"a/b", L"a\\b", L".", L"..", L"../../escaped", kelm::String(L"x\0y", 3)};

TEST_F(DecisionRules, SaveNewRefusesNamesThatAreNotOneFileName)
{
    ActionSchemeList list = listOf({"Track"});
    // The snapshot starts one level above the data folder because a name that climbs could put its
    // file beside that folder, where a snapshot of the data folder alone would miss it.
    const auto data = tree(folders.data().parent_path());
    for (const kelm::String& name : UnsafeNames) {
        // Reports are cleared for each name so that the count of one below belongs to this name
        // and not to an earlier one.
        recorder.reports.clear();
        recorder.texts = {name};
        EXPECT_FALSE(decisions.saveNew(list).has_value()) << name.toUtf8();
        ASSERT_EQ(recorder.reports.size(), 1u) << name.toUtf8();
        EXPECT_EQ(recorder.reports[0].message, "Invalid scheme name");
        EXPECT_EQ(recorder.reports[0].flags, OkWarning);
        EXPECT_EQ(names(list), std::vector<std::string>{"Track"}) << name.toUtf8();
        EXPECT_EQ(tree(folders.data().parent_path()), data) << name.toUtf8();
    }
}

// One path component, but longer than a file name may be: the file system refuses it.
TEST_F(DecisionRules, ANameTheFileSystemRefusesChangesNothing)
{
    ActionSchemeList list = listOf({"Track"});
    model.schemeName = L"Track";
    // Common file systems allow at most 255 bytes or characters in one name. Three hundred letters
    // are past that limit even before the extension is added, while containing nothing that the
    // check for a single component would refuse.
    const kelm::String tooLong = kelm::String(std::wstring(300, L'n'));
    const auto before = tree(folders.data());

    recorder.texts = {tooLong};
    bool refused = false;
    try {
        // Two outcomes are accepted for the save, an empty result or an exception. Both count as
        // refused as long as no row and no file appears.
        refused = !decisions.saveNew(list).has_value();
    } catch (const std::exception&) {
        refused = true;   // the archive's error goes on to the toolkit's event handling
    }
    EXPECT_TRUE(refused);
    EXPECT_EQ(names(list), std::vector<std::string>{"Track"});
    EXPECT_EQ(tree(folders.data()), before);

    // The rename has no such choice: it is called outside a try block, so it has to return false
    // itself and leave the row's name, its path and the active scheme as they were.
    recorder.texts = {tooLong};
    EXPECT_FALSE(decisions.rename(list, 0));
    EXPECT_EQ(names(list), std::vector<std::string>{"Track"});
    EXPECT_TRUE(fs::equivalent(pathOf(list.rowAt(0).path), schemeFolder / "Track.kelmsmact"));
    EXPECT_EQ(model.schemeName, kelm::String(L"Track"));
    EXPECT_EQ(tree(folders.data()), before);
}

TEST_F(DecisionRules, SaveAsksAndOnYesWritesTheRowAndTakesItsName)
{
    ActionSchemeList list = listOf({"Track"});
    const fs::path file = schemeFolder / "Track.kelmsmact";
    const std::string before = testsupport::readFile(file);
    // The active name differs from the row's, so the test can tell whether saving changes it: it
    // stays Other after No and becomes Track after Yes.
    model.schemeName = L"Other";

    recorder.replies = {wxID_NO};
    EXPECT_FALSE(decisions.save(list, 0));
    ASSERT_EQ(recorder.questions.size(), 1u);
    EXPECT_EQ(recorder.questions[0].message, "Overwrite selected scheme?");
    EXPECT_EQ(recorder.questions[0].flags, YesNoQuestion);
    EXPECT_EQ(testsupport::readFile(file), before);
    EXPECT_EQ(model.schemeName, kelm::String(L"Other"));

    recorder.replies = {wxID_YES};
    EXPECT_TRUE(decisions.save(list, 0));
    // The file now describes the working copy, which is at its defaults, in place of the two
    // entries it had. Its root name is the row's name, not Other.
    EXPECT_EQ(testsupport::describeXmlFile(file), "actions(name=Track)[" + SevenEmptyGroups + "]");
    EXPECT_EQ(model.schemeName, kelm::String(L"Track"));
}

TEST_F(DecisionRules, RenameMovesTheFileAndFollowsTheActiveName)
{
    struct Case
    {
        // The three cases are an active scheme that is the renamed one, an active scheme that is
        // another one, and none at all. The name follows the rename in the first case alone.
        const char* active;
        const char* activeAfter;
    } cases[] = {{"Track", "Race"}, {"Other", "Other"}, {"", ""}};
    for (const Case& c : cases) {
        // The folder is emptied on each pass because the Race file left by the previous one would
        // make the rename ask for permission to overwrite.
        fs::remove_all(schemeFolder);
        fs::create_directories(schemeFolder);
        ActionSchemeList list = listOf({"First", "Track"});
        const std::string content = testsupport::readFile(schemeFolder / "Track.kelmsmact");
        model.schemeName = kelm::String::fromUtf8(c.active);
        recorder.prompts.clear();

        recorder.texts = {L"Race"};
        EXPECT_TRUE(decisions.rename(list, 1)) << c.active;
        ASSERT_EQ(recorder.prompts.size(), 1u);
        EXPECT_EQ(recorder.prompts[0].message, "Please provide a new name for the scheme");
        EXPECT_EQ(recorder.prompts[0].caption, "New Scheme");
        EXPECT_EQ(recorder.prompts[0].value, "Track");
        EXPECT_TRUE(recorder.questions.empty());
        EXPECT_FALSE(fs::exists(schemeFolder / "Track.kelmsmact")) << c.active;
        // The content is compared byte for byte: a rename leaves the file's text alone, including
        // the old name in its root element.
        EXPECT_EQ(testsupport::readFile(schemeFolder / "Race.kelmsmact"), content) << c.active;
        EXPECT_EQ(names(list), (std::vector<std::string>{"First", "Race"}));
        // The row's path has to move together with its name, because later operations on the row
        // work through the path.
        EXPECT_TRUE(fs::equivalent(pathOf(list.rowAt(1).path), schemeFolder / "Race.kelmsmact"));
        EXPECT_EQ(model.schemeName.toUtf8(), c.activeAfter);
    }
}

TEST_F(DecisionRules, RenameToTheSameNameOrNothingDoesNothing)
{
    ActionSchemeList list = listOf({"Track"});
    const auto before = tree(folders.data());
    // The empty text stands for a cancelled prompt, the second answer for the proposed name
    // confirmed unchanged. Both end quietly with false, and the unchanged name must not raise a
    // question about overwriting the scheme with itself.
    for (const kelm::String& answer : {kelm::String(L""), kelm::String(L"Track")}) {
        recorder.texts = {answer};
        EXPECT_FALSE(decisions.rename(list, 0)) << answer.toUtf8();
        EXPECT_EQ(tree(folders.data()), before);
        EXPECT_EQ(names(list), std::vector<std::string>{"Track"});
    }
    EXPECT_TRUE(recorder.questions.empty());
    EXPECT_TRUE(recorder.reports.empty());
}

TEST_F(DecisionRules, RenameInLetterCaseOnlyAsksNothing)
{
    ActionSchemeList list = listOf({"Track"});
    model.schemeName = L"Track";
    const std::string content = testsupport::readFile(schemeFolder / "Track.kelmsmact");

    recorder.texts = {L"track"};
    EXPECT_TRUE(decisions.rename(list, 0));
    EXPECT_TRUE(recorder.questions.empty());
    // The folder is listed because the listing gives the name as it is spelled on disk. On a file
    // system that ignores letter case, an existence check would succeed for the old spelling too.
    EXPECT_EQ(testsupport::folderEntries(schemeFolder), std::vector<std::string>{"track.kelmsmact"});
    EXPECT_EQ(testsupport::readFile(schemeFolder / "track.kelmsmact"), content);
    EXPECT_EQ(names(list), std::vector<std::string>{"track"});
    EXPECT_EQ(model.schemeName, kelm::String(L"track"));
}

TEST_F(DecisionRules, RenameOverAnotherSchemeAsksFirst)
{
    ActionSchemeList list = listOf({"Track", "Race"});
    const std::string track = testsupport::readFile(schemeFolder / "Track.kelmsmact");
    const auto before = tree(folders.data());

    // No and Cancel have to be equal in effect: both files, both rows and the order of the rows
    // stay as they were.
    for (const int answer : {int(wxID_NO), int(wxID_CANCEL)}) {
        recorder.texts = {L"Race"};
        recorder.replies = {answer};
        EXPECT_FALSE(decisions.rename(list, 0));
        EXPECT_EQ(tree(folders.data()), before);
        EXPECT_EQ(names(list), (std::vector<std::string>{"Track", "Race"}));
    }
    ASSERT_EQ(recorder.questions.size(), 2u);
    EXPECT_EQ(recorder.questions[0].message, "A scheme called \"Race\" already exists.  Overwrite?");
    EXPECT_EQ(recorder.questions[0].flags, YesNoWarning);

    recorder.texts = {L"Race"};
    recorder.replies = {wxID_YES};
    EXPECT_TRUE(decisions.rename(list, 0));
    // After Yes a single file is left. It has Race's name and Track's bytes, so the scheme that
    // used to be called Race is gone.
    EXPECT_EQ(testsupport::folderEntries(schemeFolder), std::vector<std::string>{"Race.kelmsmact"});
    EXPECT_EQ(testsupport::readFile(schemeFolder / "Race.kelmsmact"), track);
    EXPECT_EQ(list.rowAt(0).name, kelm::String(L"Race"));
}

TEST_F(DecisionRules, RenameRefusesNamesThatAreNotOneFileName)
{
    ActionSchemeList list = listOf({"Track"});
    model.schemeName = L"Track";
    const auto data = tree(folders.data().parent_path());
    for (const kelm::String& name : UnsafeNames) {
        recorder.reports.clear();
        recorder.texts = {name};
        EXPECT_FALSE(decisions.rename(list, 0)) << name.toUtf8();
        ASSERT_EQ(recorder.reports.size(), 1u) << name.toUtf8();
        EXPECT_EQ(recorder.reports[0].message, "Invalid scheme name");
        EXPECT_EQ(recorder.reports[0].flags, OkWarning);
        EXPECT_EQ(names(list), std::vector<std::string>{"Track"});
        EXPECT_EQ(model.schemeName, kelm::String(L"Track"));
        EXPECT_EQ(tree(folders.data().parent_path()), data) << name.toUtf8();
    }
    // A bad name is refused before the search for an existing scheme of that name, so the user
    // sees one report and no question.
    EXPECT_TRUE(recorder.questions.empty());
}

TEST_F(DecisionRules, DeleteAsksAndKeepsTheActiveName)
{
    ActionSchemeList list = listOf({"Track", "Race"});
    model.schemeName = L"Track";

    recorder.replies = {wxID_NO};
    EXPECT_FALSE(decisions.remove(list, 0));
    ASSERT_EQ(recorder.questions.size(), 1u);
    EXPECT_EQ(recorder.questions[0].message, "This will permanently delete the selected scheme.  Continue?");
    EXPECT_EQ(recorder.questions[0].flags, YesNoQuestion);
    EXPECT_TRUE(fs::exists(schemeFolder / "Track.kelmsmact"));
    EXPECT_EQ(names(list), (std::vector<std::string>{"Track", "Race"}));

    // Yes removes the file and its row together. The shortcuts in the working copy still came from
    // Track, so the active name stays even though the scheme can no longer be chosen.
    recorder.replies = {wxID_YES};
    EXPECT_TRUE(decisions.remove(list, 0));
    EXPECT_EQ(testsupport::folderEntries(schemeFolder), std::vector<std::string>{"Race.kelmsmact"});
    EXPECT_EQ(names(list), std::vector<std::string>{"Race"});
    EXPECT_EQ(model.schemeName, kelm::String(L"Track"));
    EXPECT_TRUE(recorder.reports.empty());
}

TEST_F(DecisionRules, DeleteThatFailsReportsAndKeepsTheRow)
{
    ActionSchemeList list = listOf({"Track"});
    // A folder where the file was: it cannot be deleted as a file.
    fs::remove(schemeFolder / "Track.kelmsmact");
    // The inner folder keeps the outer one from being empty. A remove call that also accepts empty
    // folders would otherwise succeed and the failure would not occur.
    fs::create_directories(schemeFolder / "Track.kelmsmact" / "inside");

    recorder.replies = {wxID_YES};
    EXPECT_FALSE(decisions.remove(list, 0));
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].message, "Failed to delete the scheme");
    EXPECT_EQ(recorder.reports[0].flags, OkWarning);
    EXPECT_EQ(names(list), std::vector<std::string>{"Track"});
}

// ---- Import and Export

class SchemeTransfer : public DecisionRules
{
protected:
    // Puts a file into a folder that is neither the data nor the documents folder, as a user's own
    // file would be. Its name is free and need not match the scheme name in the text.
    fs::path outside(const std::string& fileName, const std::string& text)
    {
        const fs::path path = elsewhere.path() / fileName;
        testsupport::writeFile(path, text);
        return path;
    }
    // Asking whether two paths are the same folder raises an error when one is missing, so an
    // empty or outdated value is sorted out first and simply counts as different. Comparing the
    // folders instead of the text allows for another spelling of the path.
    bool storedFolderIs(const fs::path& folder)
    {
        const kelm::String stored = storedFolder();
        return !stored.empty() && fs::exists(pathOf(stored)) && fs::equivalent(pathOf(stored), folder);
    }

    testsupport::TempDir elsewhere;
};

TEST_F(SchemeTransfer, ImportCopiesTheFileUnderItsRootName)
{
    // The file is called picked and its root element says Race, so the expected Race.kelmsmact
    // shows that the name is taken from inside the file.
    const std::string text = trackScheme("Race");
    const fs::path chosen = outside("picked.kelmsmact", text);
    recorder.files = {str(chosen)};
    // The start folder is read before the import because the import stores the chosen file's
    // folder, and the same call would return that one afterwards.
    const kelm::String start = decisions.startFolder();

    EXPECT_TRUE(decisions.importScheme());

    ASSERT_EQ(recorder.fileRequests.size(), 1u);
    EXPECT_EQ(recorder.fileRequests[0].title, kelm::String(L"Import Action Scheme"));
    EXPECT_FALSE(recorder.fileRequests[0].save);
    EXPECT_EQ(recorder.fileRequests[0].folder, start);
    // The installed file has to match the chosen one byte for byte, so the import copies it and
    // does not write it anew from the parsed shortcuts.
    EXPECT_EQ(testsupport::readFile(schemeFolder / "Race.kelmsmact"), text);
    EXPECT_EQ(testsupport::folderEntries(schemeFolder), std::vector<std::string>{"Race.kelmsmact"});
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].message, "Scheme has been imported.");
    EXPECT_EQ(recorder.reports[0].flags, OkInformation);
    EXPECT_TRUE(storedFolderIs(elsewhere.path()));
    EXPECT_EQ(saves, 1);
    // Importing makes no scheme active.
    EXPECT_TRUE(model.isAllDefault());
    EXPECT_TRUE(model.schemeName.empty());
}

TEST_F(SchemeTransfer, ImportOverAnInstalledSchemeAsksFirst)
{
    installScheme("Track", trackScheme("Track"));
    const std::string installed = testsupport::readFile(schemeFolder / "Track.kelmsmact");
    // The incoming scheme shares the root name Track but has other content, and its file name is
    // different. The clash is therefore found by root name, and the content tells which version is
    // installed.
    const std::string incoming = schemeText("Track", "<group name=\"View\"><action name=\"actions/setupCheck\" accel=\"F3\"/></group>");
    const fs::path chosen = outside("new track.kelmsmact", incoming);

    for (const int answer : {int(wxID_NO), int(wxID_CANCEL)}) {
        recorder.files = {str(chosen)};
        recorder.replies = {answer};
        EXPECT_FALSE(decisions.importScheme());
        EXPECT_EQ(testsupport::readFile(schemeFolder / "Track.kelmsmact"), installed);
    }
    ASSERT_EQ(recorder.questions.size(), 2u);
    EXPECT_EQ(recorder.questions[0].message, "A scheme with the same name is already installed.  Overwite?");
    EXPECT_EQ(recorder.questions[0].flags, YesNoWarning);
    // A refusal is the user's own choice, so it is followed neither by the message of success nor
    // by one of failure.
    EXPECT_TRUE(recorder.reports.empty());

    recorder.files = {str(chosen)};
    recorder.replies = {wxID_YES};
    EXPECT_TRUE(decisions.importScheme());
    EXPECT_EQ(testsupport::readFile(schemeFolder / "Track.kelmsmact"), incoming);
    EXPECT_EQ(testsupport::folderEntries(schemeFolder), std::vector<std::string>{"Track.kelmsmact"});
}

// The file dialog may be pointed at the scheme folder itself: a scheme copied onto its own
// file must come out whole.
TEST_F(SchemeTransfer, AFileCopiedOntoItselfStaysWhole)
{
    ActionSchemeList list = listOf({"Track"});
    const fs::path own = schemeFolder / "Track.kelmsmact";
    const std::string content = testsupport::readFile(own);

    // The import needs a Yes because the scheme it finds installed is the very file that was
    // chosen. A copy that opened the target for writing before reading the source would empty the
    // file here.
    recorder.files = {str(own)};
    recorder.replies = {wxID_YES};
    decisions.importScheme();
    EXPECT_EQ(testsupport::readFile(own), content);
    EXPECT_EQ(testsupport::folderEntries(schemeFolder), std::vector<std::string>{"Track.kelmsmact"});

    // No reply is queued for the export, so a question from it would fail the test. Its target was
    // picked in a save dialog, which asks about overwriting by itself.
    recorder.files = {str(own)};
    decisions.exportScheme(list, 0);
    EXPECT_EQ(testsupport::readFile(own), content);
    EXPECT_EQ(testsupport::folderEntries(schemeFolder), std::vector<std::string>{"Track.kelmsmact"});
}

// An empty root name does not count as unsafe, so it is not replaced by the name of the chosen
// file. Nothing plus the extension gives the file name .kelmsmact.
TEST_F(SchemeTransfer, ImportWithAnEmptyRootNameInstallsTheBareExtension)
{
    const std::string text = trackScheme("");
    recorder.files = {str(outside("nameless.kelmsmact", text))};
    EXPECT_TRUE(decisions.importScheme());
    EXPECT_EQ(testsupport::folderEntries(schemeFolder), std::vector<std::string>{".kelmsmact"});
    EXPECT_EQ(testsupport::readFile(schemeFolder / ".kelmsmact"), text);
}

TEST_F(SchemeTransfer, ImportOfAnUnsafeRootNameUsesTheFilesStem)
{
    // Each of these root names would lead out of the scheme folder, into a subfolder or to a
    // folder itself. The import still goes through and takes the chosen file's name without its
    // extension, so the scheme is not lost.
    const char* const rootNames[] = {"../x", "a/b", "a\\b", ".", "..", "../../../escaped"};
    for (const char* rootName : rootNames) {
        fs::remove_all(schemeFolder);
        fs::create_directories(schemeFolder);
        const std::string text = trackScheme(rootName);
        recorder.files = {str(outside("Picked Name.kelmsmact", text))};
        decisions.startFolder();   // the file dialog's start folder is made where it belongs
        const auto around = tree(folders.data().parent_path());

        EXPECT_TRUE(decisions.importScheme()) << rootName;
        EXPECT_EQ(testsupport::folderEntries(schemeFolder), std::vector<std::string>{"Picked Name.kelmsmact"}) << rootName;
        EXPECT_EQ(testsupport::readFile(schemeFolder / "Picked Name.kelmsmact"), text) << rootName;
        // Nothing else anywhere around the data folder.
        auto after = tree(folders.data().parent_path());
        // The key is built in the form tree uses, relative to the snapshot's root. Erasing it must
        // remove exactly one entry, and what is left must equal the snapshot from before the
        // import.
        const std::string added = (fs::relative(schemeFolder, folders.data().parent_path()) / "Picked Name.kelmsmact").string();
        EXPECT_EQ(after.erase(added), 1u) << rootName;
        EXPECT_EQ(after, around) << rootName;
    }
}

TEST_F(SchemeTransfer, ImportOfAFileThatIsNoSchemeReportsAndInstallsNothing)
{
    installScheme("Track", trackScheme("Track"));
    const struct
    {
        const char* what;
        // The cases are text that does not parse, a scheme that ends before its tags are closed,
        // and well-formed XML with a different root element. The last shows that parsing alone is
        // not enough to be accepted.
        std::string text;
    } cases[] = {
        {"not XML", "this is not a scheme <"},
        {"truncated", "<?xml version=\"1.0\"?>\n<actions name=\"Broken\"><group name=\"File\">"},
        {"another document", "<?xml version=\"1.0\"?>\n<settings name=\"Other\"/>"},
    };
    for (const auto& c : cases) {
        const auto before = tree(folders.data());
        recorder.reports.clear();
        recorder.files = {str(outside("bad.kelmsmact", c.text))};
        EXPECT_FALSE(decisions.importScheme()) << c.what;
        ASSERT_EQ(recorder.reports.size(), 1u) << c.what;
        // The wording of the parser's error is left open. The test checks the fixed beginning and
        // that some text follows it.
        const std::string prefix = "Failed to import scheme: ";
        EXPECT_EQ(recorder.reports[0].message.substr(0, prefix.size()), prefix) << c.what;
        EXPECT_GT(recorder.reports[0].message.size(), prefix.size()) << c.what << ": the error's text is missing";
        EXPECT_EQ(recorder.reports[0].flags, OkWarning) << c.what;
        EXPECT_EQ(tree(folders.data()), before) << c.what;
        EXPECT_TRUE(model.isAllDefault()) << c.what;
    }
    EXPECT_TRUE(recorder.questions.empty());
}

TEST_F(SchemeTransfer, ImportOfAFileThatIsGoneReports)
{
    const auto before = tree(folders.data());
    recorder.files = {str(elsewhere.path() / "gone.kelmsmact")};
    EXPECT_FALSE(decisions.importScheme());
    ASSERT_EQ(recorder.reports.size(), 1u);
    // A file that cannot be opened has a message of its own, apart from the one for a file that
    // opens but holds no scheme.
    EXPECT_EQ(recorder.reports[0].message, "Failed to open the file");
    EXPECT_EQ(recorder.reports[0].flags, OkWarning);
    EXPECT_EQ(tree(folders.data()), before);
}

TEST_F(SchemeTransfer, CancelledFileDialogsChangeNothing)
{
    ActionSchemeList list = listOf({"Track"});
    const auto before = tree(folders.data());
    // One empty answer for each of the two dialogs. Were one of the calls to open a second dialog,
    // the queue would run out and the test would fail.
    recorder.files = {std::nullopt, std::nullopt};
    EXPECT_FALSE(decisions.importScheme());
    EXPECT_FALSE(decisions.exportScheme(list, 0));
    EXPECT_EQ(tree(folders.data()), before);
    // The folder is remembered once a file has been chosen, not when the dialog is merely opened,
    // so a cancelled dialog neither changes nor saves the settings.
    EXPECT_TRUE(storedFolder().empty());
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(recorder.reports.empty());
}

TEST_F(SchemeTransfer, ExportCopiesTheSchemeAndRemembersTheFolder)
{
    ActionSchemeList list = listOf({"Track"});
    const fs::path target = elsewhere.path() / "shared.kelmsmact";
    recorder.files = {str(target)};

    decisions.exportScheme(list, 0);

    ASSERT_EQ(recorder.fileRequests.size(), 1u);
    EXPECT_EQ(recorder.fileRequests[0].title, kelm::String(L"Export Action Scheme"));
    EXPECT_TRUE(recorder.fileRequests[0].save);
    EXPECT_EQ(testsupport::readFile(target), testsupport::readFile(schemeFolder / "Track.kelmsmact"));
    EXPECT_TRUE(storedFolderIs(elsewhere.path()));
    EXPECT_EQ(saves, 1);
    // A successful export stays silent, unlike an import, which reports that the scheme has been
    // imported.
    EXPECT_TRUE(recorder.reports.empty());
}

TEST_F(SchemeTransfer, ExportOfARowWithoutAFileReports)
{
    ActionSchemeList list;
    // A row with a name and no path has no file to copy. The check comes before the file dialog,
    // so the user is not asked for a target first, and the log of requests stays empty.
    list.rows().push_back({L"Empty", L""});
    EXPECT_FALSE(decisions.exportScheme(list, 0));
    EXPECT_TRUE(recorder.fileRequests.empty());
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_EQ(recorder.reports[0].message, "The selected scheme is empty - nothing to export.");
    EXPECT_EQ(recorder.reports[0].flags, OkWarning);
}

TEST_F(SchemeTransfer, StartFolderIsTheRememberedFolderOnlyWhileItExists)
{
    const fs::path exportFolder = pathOf(kelm::DocumentsPath(L"export", false));
    testsupport::writeFile(elsewhere.path() / "a file", "x");
    const struct
    {
        const char* what;
        std::optional<fs::path> stored;
        fs::path want;
    } cases[] = {
        {"nothing stored", std::nullopt, exportFolder},
        {"an existing folder", elsewhere.path(), elsewhere.path()},
        {"a folder that is gone", elsewhere.path() / "gone", exportFolder},
        {"a file", elsewhere.path() / "a file", exportFolder},
    };
    for (const auto& c : cases) {
        // Each case sets or removes the key itself, so it does not depend on what the previous one
        // stored.
        if (c.stored)
            store.setValue(actions::LastSchemeFolderKey, kelm::Variant(str(*c.stored)));
        else
            store.remove(actions::LastSchemeFolderKey);
        const fs::path got = pathOf(decisions.startFolder());
        // The folder that comes back has to exist, including the fallback below the documents
        // folder. The assertion stands first because comparing with a missing folder would raise
        // an error.
        ASSERT_TRUE(fs::is_directory(got)) << c.what << ": " << got;
        EXPECT_TRUE(fs::equivalent(got, c.want)) << c.what << ": " << got;
    }
    // A reverse search limited to position 0 finds the text only at the very start, so this checks
    // that the export folder's path begins with the sandboxed documents folder.
    EXPECT_TRUE(exportFolder.string().rfind(folders.documents().string(), 0) == 0) << exportFolder;
}

// The real file dialog as the decisions ask for it, answered by the test.
TEST_F(SchemeTransfer, TheFileDialogIsTheNamedSchemeFilterInTheStartFolder)
{
    const actions::ShortcutAnswers real = actions::boxAnswers(frame);
    for (const bool save : {false, true}) {
        // The presenter stands in for showing the dialog modally, and the value it returns is
        // taken as the button pressed. The counter tells the first call from the second within
        // each mode.
        int shown = 0;
        PresenterScope presenter([&](wxDialog& dialog) {
            ++shown;
            auto* const files = dynamic_cast<wxFileDialog*>(&dialog);
            if (files == nullptr) {
                ADD_FAILURE() << "not a file dialog";
                return int(wxID_CANCEL);
            }
            EXPECT_EQ(files->GetName(), wxString(L"filedlg"));
            EXPECT_EQ(files->GetMessage(), wxString(save ? L"Export Action Scheme" : L"Import Action Scheme"));
            EXPECT_EQ(files->GetWildcard(), wxString(L"Action Schemes (*.kelmsmact)|*.kelmsmact"));
            EXPECT_EQ(files->GetFilename(), wxString());
            const long style = files->GetWindowStyleFlag();
            // A save dialog has to ask before an existing file is replaced, and an open dialog has
            // to insist on a file that exists. The export relies on the first, since it raises no
            // question of its own.
            if (save) {
                EXPECT_TRUE((style & wxFD_SAVE) && (style & wxFD_OVERWRITE_PROMPT)) << style;
            } else {
                EXPECT_TRUE((style & wxFD_OPEN) && (style & wxFD_FILE_MUST_EXIST)) << style;
            }
            EXPECT_TRUE(fs::equivalent(fs::path(files->GetDirectory().ToStdWstring()), elsewhere.path()));
            // The first showing is cancelled and must give no file, the second is confirmed and
            // must give one. The two calls after the presenter depend on this order.
            return shown == 1 ? int(wxID_CANCEL) : int(wxID_OK);
        });
        const actions::SchemeFileRequest request{save ? L"Export Action Scheme" : L"Import Action Scheme",
                                                 str(elsewhere.path()), save};
        EXPECT_FALSE(real.chooseFile(request).has_value()) << save << ": Cancel chose a file";
        EXPECT_TRUE(real.chooseFile(request).has_value()) << save << ": OK chose nothing";
        EXPECT_EQ(shown, 2);
    }
}

// ---- Suppressed boxes

class SuppressedBoxes : public SchemeTransfer
{
protected:
    SuppressedBoxes()
    {
        // The text is global state of the message boxes. It is emptied first so that a message
        // left over from an earlier test cannot satisfy a check.
        kelm::gui::wx::msgbox::setLastErrorText(L"");
        // The real boxes, but the file dialog answered here, so the steps after it are reached.
        actions::ShortcutAnswers real = actions::boxAnswers(frame);
        // One callback is exchanged in the set of real boxes. Questions, reports and prompts
        // therefore take the suppressed path, while the file choice still comes from the
        // recorder's queue.
        real.chooseFile = recorder.answers().chooseFile;
        decisions.answers() = real;
    }

    // As a member it is built before the constructor's body runs and lasts until the test is over,
    // so the boxes stay suppressed throughout.
    kelm::gui::wx::msgbox::AutomationScope automation;
};

TEST_F(SuppressedBoxes, BoxAnswersCancelAndKeepTheReport)
{
    actions::ShortcutAnswers answers = actions::boxAnswers(frame);
    // With boxes suppressed each kind of request gives the answer that does the least: a question
    // gives Cancel, a prompt an empty text and a file dialog no file. A report is not lost but
    // kept as the last error text.
    EXPECT_EQ(answers.ask(L"Overwrite selected scheme?", YesNoQuestion), wxID_CANCEL);
    answers.report(L"Scheme has been imported.", OkInformation);
    EXPECT_EQ(kelm::gui::wx::msgbox::lastErrorText(), kelm::String(L"Scheme has been imported."));
    EXPECT_TRUE(answers.askText(L"Please provide a name for the new scheme", L"New Scheme", L"").empty());
    EXPECT_FALSE(answers.chooseFile(actions::SchemeFileRequest{L"Import Action Scheme", str(elsewhere.path()), false}));
}

TEST_F(SuppressedBoxes, ASuppressedQuestionIsCancel)
{
    installScheme("Track", trackScheme("Track"));
    const std::string installed = testsupport::readFile(schemeFolder / "Track.kelmsmact");
    // The extra line break makes the incoming bytes differ from the installed ones, so an
    // overwrite without consent could not go unnoticed.
    recorder.files = {str(outside("t.kelmsmact", trackScheme("Track") + "\n"))};
    EXPECT_FALSE(decisions.importScheme());
    EXPECT_EQ(testsupport::readFile(schemeFolder / "Track.kelmsmact"), installed);

    model.schemeName = L"Mine";
    const std::vector<Keys> before = allKeys(model);
    // Ctrl+C belongs to Copy, so this needs a question. Its suppressed answer is Cancel, and
    // neither the rows nor the scheme name may change.
    EXPECT_FALSE(decisions.assignShortcut(row(model, "actions/selectAll"), CapturedKeys{Ctrl, 'C'}));
    EXPECT_EQ(allKeys(model), before);
    EXPECT_EQ(model.schemeName, kelm::String(L"Mine"));
}

TEST_F(SuppressedBoxes, ReportsBecomeTheLastErrorText)
{
    recorder.files = {str(outside("Race.kelmsmact", trackScheme("Race")))};
    EXPECT_TRUE(decisions.importScheme());
    // A message of success arrives in the same place as the errors, and each new report replaces
    // the one before it, as the next two steps show.
    EXPECT_EQ(kelm::gui::wx::msgbox::lastErrorText(), kelm::String(L"Scheme has been imported."));

    recorder.files = {str(elsewhere.path() / "gone.kelmsmact")};
    decisions.importScheme();
    EXPECT_EQ(kelm::gui::wx::msgbox::lastErrorText(), kelm::String(L"Failed to open the file"));

    ActionSchemeList list;
    list.rows().push_back({L"Empty", L""});
    decisions.exportScheme(list, 0);
    EXPECT_EQ(kelm::gui::wx::msgbox::lastErrorText(), kelm::String(L"The selected scheme is empty - nothing to export."));
}

// ---- The shortcut dialog

class ShortcutDialogRules : public RegistryFixture
{
protected:
    // The window is closed here, before the base class releases the registry and the frame it was
    // built on. The recorder, which its callbacks point to, is also still alive at this point.
    ~ShortcutDialogRules() override { close(); }

    // The guard empties itself when the toolkit deletes the window, while the plain pointer keeps
    // its old value. After a close it is therefore the guard that tells whether the dialog still
    // exists. The recorder's answers are put in before a test can trigger a box.
    actions::ActionConfigDialog& open()
    {
        dialog = new actions::ActionConfigDialog(frame, *registry);
        guard = kelm::GuardedPtr<actions::ActionConfigDialog>(dialog);
        dialog->decisions().answers() = recorder.answers();
        return *dialog;
    }
    void close()
    {
        // A dialog that is already gone leaves an empty guard, so closing twice or after OK does
        // nothing. The event loop is run because the toolkit deletes the window later, not within
        // the call to Destroy.
        if (guard) {
            guard->Destroy();
            testsupport::runEventLoopUntil([this] { return !guard; });
        }
    }
    bool gone() { return testsupport::runEventLoopUntil([this] { return !guard; }); }

    std::string shownScheme() const { return dialog->schemeBox()->GetValue().ToStdString(); }
    std::string actionCell(int row, int column) const { return dialog->actionGrid()->cellText(row, column).toUtf8(); }
    // Selecting from code is followed by a direct call of the handler. The group comes first
    // because its handler fills the action grid and selects that group's first row, which would
    // undo an action chosen earlier.
    void selectInGrids(int group, int action)
    {
        dialog->selectGroup(group);
        dialog->onGroupSelected();
        dialog->selectAction(action);
        dialog->onActionSelected();
    }

    Recorder recorder;
    actions::ActionConfigDialog* dialog = nullptr;   // a top-level window: destroyed through the toolkit
    kelm::GuardedPtr<actions::ActionConfigDialog> guard;
};

// Positions in the grids, counted from 0: Edit is the second group, Copy its fifth row and Select
// All its eighth. A new action placed above one of them shifts the numbers.
constexpr int EditGroup = 1;
constexpr int CopyRow = 4;
constexpr int SelectAllRow = 7;

TEST_F(ShortcutDialogRules, WindowAndItsControls)
{
    actions::ActionConfigDialog& d = open();
    EXPECT_EQ(d.GetTitle(), wxString(L"Configure Keyboard Shortcuts"));
    EXPECT_EQ(d.GetName(), wxString(L"ShortcutsDialog"));
    EXPECT_TRUE(d.HasFlag(wxRESIZE_BORDER));
    EXPECT_TRUE(d.HasFlag(wxCAPTION));
    EXPECT_TRUE(d.HasFlag(wxSYSTEM_MENU));
    EXPECT_TRUE(d.HasFlag(wxCLOSE_BOX));
    // Sizes are given in device-independent units and converted for the window, so the comparison
    // also holds on a scaled display.
    EXPECT_EQ(d.GetMinSize(), d.FromDIP(wxSize(300, 150)));
    EXPECT_EQ(d.GetSize(), d.FromDIP(wxSize(700, 600)));
    EXPECT_EQ(d.configureSchemesButton()->GetLabel(), wxString(L"Confi&gure Schemes..."));
    EXPECT_EQ(d.setupButton()->GetLabel(), wxString(L"&Setup..."));
    EXPECT_EQ(d.clearButton()->GetLabel(), wxString(L"C&lear"));
    EXPECT_EQ(d.customText(), kelm::String(L"Custom"));
    EXPECT_EQ(d.defaultText(), kelm::String(L"Default"));
    for (const auto& [id, label] : {std::pair{int(wxID_OK), L"&Ok"}, std::pair{int(wxID_CANCEL), L"&Cancel"}}) {
        wxWindow* button = d.FindWindow(id);
        ASSERT_NE(button, nullptr) << id;
        EXPECT_EQ(button->GetLabel(), wxString(label)) << id;
    }
    // The first group is shown.
    ASSERT_NE(d.selectedGroup(), nullptr);
    EXPECT_EQ(d.selectedGroup()->name(), kelm::String(L"File"));
    EXPECT_EQ(actionCell(0, 0), "New Setup...");
}

TEST_F(ShortcutDialogRules, SchemeBoxListsFixedItemsThenTheFolder)
{
    installScheme("Track", trackScheme("Track"));
    installScheme("Race", trackScheme("Race"));
    actions::ActionConfigDialog& d = open();
    // Two fixed items and two schemes make four. Item 2 + i has to be row i of the scheme list,
    // because the handler turns the box's entry back into a row by the same offset. The order of
    // the two schemes is left open.
    ASSERT_EQ(d.schemeBox()->count(), 4);
    EXPECT_EQ(d.schemeBox()->itemText(0), kelm::String(L"Custom"));
    EXPECT_EQ(d.schemeBox()->itemText(1), kelm::String(L"Default"));
    ASSERT_EQ(d.schemes().rowCount(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(d.schemeBox()->itemText(2 + i), d.schemes().rowAt(i).name) << i;
    EXPECT_EQ(shownScheme(), "Default");
}

TEST_F(ShortcutDialogRules, SchemeBoxShowsTheActiveSchemeReadAgain)
{
    installScheme("Track", trackScheme("Track"));
    // The name is set without touching the actions, so the registry itself still has Save on
    // Ctrl+S. The new keys in the working copy can therefore have come from nowhere but the
    // scheme's file.
    registry->schemeName = L"Track";
    actions::ActionConfigDialog& d = open();
    EXPECT_EQ(shownScheme(), "Track");
    // The scheme's file is read again: the working copy holds its shortcuts.
    EXPECT_EQ(keys(row(d.workingCopy(), "actions/fileSave")), Keys(Ctrl | Shift, WXK_F5));
    EXPECT_EQ(d.workingCopy().schemeName, kelm::String(L"Track"));
}

TEST_F(ShortcutDialogRules, SchemeBoxShowsCustomForEditsAndANameWithoutItsFile)
{
    // An edit without a scheme name gives Custom. After the second opening the same edit exists
    // under the name Gone, which has no file: the box shows that name as text with no row
    // selected, and the edited shortcut is kept.
    kelm::gui::wx::setActionAccelerator(registry->fileSave, Ctrl | Alt, 'Q');
    open();
    EXPECT_EQ(shownScheme(), "Custom");
    close();

    registry->schemeName = L"Gone";
    actions::ActionConfigDialog& d = open();
    EXPECT_EQ(shownScheme(), "Gone");
    EXPECT_EQ(d.schemeBox()->currentRow(), -1);
    EXPECT_EQ(keys(row(d.workingCopy(), "actions/fileSave")), Keys(Ctrl | Alt, 'Q'));
}

TEST_F(ShortcutDialogRules, SelectingRowsShowsTheShortcutAndEnablesSetupAndClear)
{
    actions::ActionConfigDialog& d = open();
    selectInGrids(EditGroup, CopyRow);
    EXPECT_EQ(d.shortcutLabel()->GetLabel(), wxString(L"Ctrl+C"));
    EXPECT_TRUE(d.setupButton()->IsEnabled());
    EXPECT_TRUE(d.clearButton()->IsEnabled());

    // A row without a shortcut: "Bring Forward".
    d.selectAction(11);
    // Comparing the action's address confirms that row 11 is the intended one, so a changed row
    // order fails here and not in a confusing way further down.
    ASSERT_EQ(d.selectedAction()->action, &registry->raise);
    d.onActionSelected();
    EXPECT_EQ(d.shortcutLabel()->GetLabel(), wxString());
    // Setup stays available for a row without a shortcut, because giving it one is what the button
    // is for. With no row selected both buttons are off.
    EXPECT_TRUE(d.setupButton()->IsEnabled());

    d.actionGrid()->clearSelection();
    d.onActionSelected();
    EXPECT_EQ(d.selectedAction(), nullptr);
    EXPECT_EQ(d.shortcutLabel()->GetLabel(), wxString());
    EXPECT_FALSE(d.setupButton()->IsEnabled());
    EXPECT_FALSE(d.clearButton()->IsEnabled());

    // Another group selects its first row.
    d.selectGroup(EditGroup);
    d.onGroupSelected();
    ASSERT_NE(d.selectedAction(), nullptr);
    EXPECT_EQ(d.selectedAction()->action, &registry->undo);
    EXPECT_EQ(d.shortcutLabel()->GetLabel(), wxString(L"Ctrl+Z"));
}

TEST_F(ShortcutDialogRules, TheSelectedRowAndItsLabelFollowAChosenEntry)
{
    installScheme("Track", trackScheme("Track"));
    actions::ActionConfigDialog& d = open();
    selectInGrids(0, 2);   // File > Save
    ASSERT_EQ(d.shortcutLabel()->GetLabel(), wxString(L"Ctrl+S"));

    const struct
    {
        int entry;
        // Entry 2 loads the scheme, entry 0 keeps what is there and entry 1 goes back to the
        // default Ctrl+S. The label uses the menus' order of modifiers, so the Ctrl+Shift+F5 of
        // the scheme file is shown as Shift+Ctrl+F5.
        const wchar_t* label;
    } steps[] = {{2, L"Shift+Ctrl+F5"}, {0, L"Shift+Ctrl+F5"}, {1, L"Ctrl+S"}};
    for (const auto& step : steps) {
        d.onSchemeSelected(step.entry);
        ASSERT_NE(d.selectedAction(), nullptr) << step.entry;
        EXPECT_EQ(d.selectedAction()->action, &registry->fileSave) << step.entry;
        EXPECT_EQ(d.shortcutLabel()->GetLabel(), wxString(step.label)) << step.entry;
        EXPECT_TRUE(d.setupButton()->IsEnabled()) << step.entry;
    }
}

TEST_F(ShortcutDialogRules, CtrlCForSelectAllTakesItFromCopyAndOkWritesBoth)
{
    actions::ActionConfigDialog& d = open();
    selectInGrids(EditGroup, SelectAllRow);
    ASSERT_EQ(d.selectedAction()->action, &registry->selectAll);
    // The callback takes the place of the window that waits for a key press, so the setup runs to
    // its end without any input.
    d.captureKeys = [] { return CapturedKeys{Ctrl, 'C'}; };

    recorder.replies = {wxID_YES};
    d.onSetup();

    ASSERT_EQ(recorder.questions.size(), 1u);
    EXPECT_EQ(recorder.questions[0].message,
              "The shortcut \"Ctrl+C\" is in use by the action: Edit > Copy.\n\n"
              "Clear the existing entry and set up this item?");
    EXPECT_EQ(actionCell(CopyRow, 1), "");
    EXPECT_EQ(actionCell(SelectAllRow, 1), "Ctrl+C");
    EXPECT_EQ(d.selectedAction()->action, &registry->selectAll);
    EXPECT_EQ(d.shortcutLabel()->GetLabel(), wxString(L"Ctrl+C"));
    EXPECT_EQ(shownScheme(), "Custom");
    EXPECT_TRUE(d.workingCopy().schemeName.empty());
    // Nothing reaches the actions before OK.
    EXPECT_EQ(registry->editCopy.accelerator.GetKeyCode(), 'C');

    d.onOk();
    EXPECT_TRUE(gone());
    // An action at its default gets no entry, so the shortcut taken from Copy has to be written as
    // an empty accel. Without that entry the file could not tell a cleared Copy from one that
    // still has Ctrl+C.
    EXPECT_EQ(testsupport::describeXmlFile(pathOf(actions::userActionsPath())),
              "actions(name=)[group(name=File) group(name=Edit)[action(name=actions/editCopy,accel=) "
              "action(name=actions/selectAll,accel=Ctrl+C)] group(name=View) group(name=Screen) group(name=Tools) "
              "group(name=Configure) group(name=Context Menu)]");
    EXPECT_EQ(Keys(registry->selectAll.accelerator.GetFlags(), registry->selectAll.accelerator.GetKeyCode()),
              Keys(Ctrl, 'C'));
    EXPECT_EQ(Keys(registry->editCopy.accelerator.GetFlags(), registry->editCopy.accelerator.GetKeyCode()), NoKeys);
}

TEST_F(ShortcutDialogRules, NoOrNoCaptureChangesNothing)
{
    installScheme("Track", trackScheme("Track"));
    registry->schemeName = L"Track";
    actions::ActionConfigDialog& d = open();
    selectInGrids(EditGroup, SelectAllRow);
    const std::vector<Keys> before = allKeys(d.workingCopy());

    d.captureKeys = [] { return CapturedKeys{Ctrl, 'C'}; };
    recorder.replies = {wxID_NO};
    d.onSetup();
    d.captureKeys = [] { return std::optional<CapturedKeys>(); };
    d.onSetup();

    // There were two setups and one question: the second ended without captured keys and never
    // reached the point of asking.
    EXPECT_EQ(recorder.questions.size(), 1u);
    EXPECT_EQ(allKeys(d.workingCopy()), before);
    EXPECT_EQ(shownScheme(), "Track");
    EXPECT_EQ(d.workingCopy().schemeName, kelm::String(L"Track"));

    // Without a selected row nothing is captured at all.
    bool captured = false;
    d.captureKeys = [&captured] {
        captured = true;
        return std::optional<CapturedKeys>(CapturedKeys{0, WXK_F5});
    };
    // The handler can be called with no row selected, so it has to check this itself, and it must
    // do so before opening the capture window.
    d.actionGrid()->clearSelection();
    d.onActionSelected();
    d.onSetup();
    EXPECT_FALSE(captured);
    EXPECT_EQ(allKeys(d.workingCopy()), before);
}

TEST_F(ShortcutDialogRules, DefaultThenOkWritesSevenEmptyGroupsAndNoName)
{
    kelm::gui::wx::setActionAccelerator(registry->fileSave, Ctrl | Alt, 'Q');
    kelm::gui::wx::setActionAccelerator(registry->undo, 0, 0);
    registry->schemeName = L"Mine";
    actions::ActionConfigDialog& d = open();

    // Entry 1 drops both edits and the name at once. The registry follows at OK, which is why Save
    // and Undo are back on S and Z at the end and the stored file has an empty name.
    d.onSchemeSelected(1);
    EXPECT_TRUE(d.workingCopy().isAllDefault());
    EXPECT_TRUE(d.workingCopy().schemeName.empty());
    EXPECT_EQ(actionCell(2, 1), "Ctrl+S");   // the shown File group is drawn again

    d.onOk();
    EXPECT_TRUE(gone());
    EXPECT_EQ(testsupport::describeXmlFile(pathOf(actions::userActionsPath())), "actions(name=)[" + SevenEmptyGroups + "]");
    EXPECT_TRUE(registry->schemeName.empty());
    EXPECT_EQ(registry->fileSave.accelerator.GetKeyCode(), 'S');
    EXPECT_EQ(registry->undo.accelerator.GetKeyCode(), 'Z');
}

TEST_F(ShortcutDialogRules, ClearAfterASchemeKeepsItsNameAndOkStoresIt)
{
    installScheme("Track", trackScheme("Track"));
    actions::ActionConfigDialog& d = open();
    ASSERT_EQ(d.schemes().rowCount(), 1);
    // The box is set to the entry as well, because the test selects it from code and calls the
    // handler itself.
    d.schemeBox()->selectRow(2);
    d.onSchemeSelected(2);
    ASSERT_EQ(d.workingCopy().schemeName, kelm::String(L"Track"));

    selectInGrids(0, 2);   // File > Save, Ctrl+Shift+F5 from the scheme
    ASSERT_EQ(d.selectedAction()->action, &registry->fileSave);
    EXPECT_EQ(d.shortcutLabel()->GetLabel(), wxString(L"Shift+Ctrl+F5"));
    // Clearing a row keeps the scheme name, whereas assigning a shortcut empties it. The box
    // therefore goes on showing Track although the working copy now differs from Track's file.
    d.onClear();
    EXPECT_EQ(keys(*d.selectedAction()), NoKeys);
    EXPECT_EQ(actionCell(2, 1), "");
    EXPECT_EQ(shownScheme(), "Track");
    EXPECT_EQ(d.workingCopy().schemeName, kelm::String(L"Track"));

    d.onOk();
    EXPECT_TRUE(gone());
    // Both empty entries are shortcuts taken away, Save's by the button and Undo's by the scheme.
    // The user file holds the resulting state itself and not merely a reference to the scheme.
    EXPECT_EQ(testsupport::describeXmlFile(pathOf(actions::userActionsPath())),
              "actions(name=Track)[group(name=File)[action(name=actions/fileSave,accel=)] "
              "group(name=Edit)[action(name=actions/undo,accel=)] group(name=View) group(name=Screen) "
              "group(name=Tools) group(name=Configure) group(name=Context Menu)]");
    EXPECT_EQ(registry->schemeName, kelm::String(L"Track"));
}

TEST_F(ShortcutDialogRules, CancelLeavesActionsAndFilesAlone)
{
    actions::ActionConfigDialog& d = open();
    selectInGrids(EditGroup, CopyRow);
    d.onClear();
    // After the cancel no user file may exist and Copy must keep its key in the registry, since
    // the clearing took place in the working copy.
    d.reject();
    close();
    EXPECT_FALSE(fs::exists(pathOf(actions::userActionsPath())));
    EXPECT_EQ(registry->editCopy.accelerator.GetKeyCode(), 'C');
}

TEST_F(ShortcutDialogRules, ASchemeFileThatDoesNotParseChangesNothing)
{
    installScheme("Broken", "<?xml version=\"1.0\"?>\n<actions name=\"Broken\"><group name=\"File\">");
    registry->schemeName = L"";
    actions::ActionConfigDialog& d = open();
    const std::vector<Keys> before = allKeys(d.workingCopy());
    ASSERT_EQ(d.schemes().rowCount(), 1);
    try {
        d.onSchemeSelected(2);
    } catch (const std::exception&) {
        // It may reach the toolkit's event handling; either way nothing changed.
    }
    // A broken file must be noticed before the working copy is touched. Had the shortcuts been
    // reset first, the comparison could still pass here since they start at their defaults, so the
    // scheme name is checked as well.
    EXPECT_EQ(allKeys(d.workingCopy()), before);
    EXPECT_TRUE(d.workingCopy().schemeName.empty());
    EXPECT_EQ(d.schemes().rowCount(), 1);
}

TEST_F(ShortcutDialogRules, SetupThroughTheCaptureWindowAsksAndMovesTheShortcut)
{
    actions::ActionConfigDialog& d = open();
    selectInGrids(EditGroup, SelectAllRow);
    // The capture callback is left as the dialog made it, so the real window opens and gets its
    // keys through the application. Ctrl is pressed on its own first and must not end the capture,
    // because the expected result is Ctrl+C.
    PresenterScope presenter([](wxDialog& dialog) {
        EXPECT_NE(dynamic_cast<actions::KeyCaptureDialog*>(&dialog), nullptr);
        pressThroughTheApplication(WXK_CONTROL, true, false);
        pressThroughTheApplication('C', true, false);
        return dialog.GetReturnCode();
    });
    recorder.replies = {wxID_YES};
    d.onSetup();
    ASSERT_EQ(recorder.questions.size(), 1u);
    EXPECT_EQ(keys(row(d.workingCopy(), "actions/selectAll")), Keys(Ctrl, 'C'));
    EXPECT_EQ(keys(row(d.workingCopy(), "actions/editCopy")), NoKeys);
}

TEST_F(ShortcutDialogRules, ASchemeDeletedInTheSchemesDialogStaysNamedWithoutAnEntry)
{
    installScheme("Track", trackScheme("Track"));
    installScheme("Race", trackScheme("Race"));
    registry->schemeName = L"Track";
    actions::ActionConfigDialog& d = open();
    ASSERT_EQ(shownScheme(), "Track");

    std::vector<std::string> copied;
    PresenterScope presenter([&](wxDialog& dialog) {
        auto* const schemes = dynamic_cast<actions::ActionSchemesConfigDialog*>(&dialog);
        if (schemes == nullptr) {
            ADD_FAILURE() << "another window";
            return int(wxID_CANCEL);
        }
        for (const ActionScheme& scheme : schemes->schemes().rows())
            copied.push_back(scheme.name.toUtf8());
        // The row is looked up by name, since the order in which the folder's files are listed is
        // not fixed.
        for (int row = 0; row < schemes->schemes().rowCount(); ++row) {
            if (schemes->schemes().rowAt(row).name == kelm::String(L"Track"))
                schemes->selectRow(row);
        }
        recorder.replies = {wxID_YES};
        schemes->onDelete();
        return int(wxID_OK);
    });
    d.onConfigureSchemes();

    std::sort(copied.begin(), copied.end());
    EXPECT_EQ(copied, (std::vector<std::string>{"Race", "Track"}));
    EXPECT_FALSE(fs::exists(schemeFolder / "Track.kelmsmact"));
    ASSERT_EQ(d.schemes().rowCount(), 1);
    EXPECT_EQ(d.schemes().rowAt(0).name, kelm::String(L"Race"));
    // Custom, Default and Race remain. The deleted scheme is still the active one, so its name is
    // shown as text while no entry is selected.
    EXPECT_EQ(d.schemeBox()->count(), 3);
    EXPECT_EQ(shownScheme(), "Track");
    EXPECT_EQ(d.schemeBox()->currentRow(), -1);
    EXPECT_EQ(d.workingCopy().schemeName, kelm::String(L"Track"));
}

TEST_F(ShortcutDialogRules, AnImportedSchemeIsListedButNotChosen)
{
    actions::ActionConfigDialog& d = open();
    ASSERT_EQ(shownScheme(), "Default");
    const testsupport::TempDir elsewhere;
    const fs::path chosen = elsewhere / "shared.kelmsmact";
    testsupport::writeFile(chosen, trackScheme("Shared"));
    d.decisions().settings() = actions::SchemeSettings{};   // keeps the run's user settings alone

    PresenterScope presenter([&](wxDialog& dialog) {
        auto* const schemes = dynamic_cast<actions::ActionSchemesConfigDialog*>(&dialog);
        if (schemes == nullptr)
            return int(wxID_CANCEL);
        // The import runs inside the schemes dialog, whose answers are those the recorder gave to
        // the shortcut dialog. The file is queued just before the call that asks for it.
        recorder.files = {str(chosen)};
        schemes->onImport();
        return int(wxID_OK);
    });
    d.onConfigureSchemes();

    ASSERT_EQ(d.schemes().rowCount(), 1);
    EXPECT_EQ(d.schemes().rowAt(0).name, kelm::String(L"Shared"));
    EXPECT_EQ(d.schemeBox()->itemText(2), kelm::String(L"Shared"));
    // The new entry appears in the box, but the selection, the shortcuts and the name stay as they
    // were. An import installs a scheme; activating it is a separate choice.
    EXPECT_EQ(shownScheme(), "Default");
    EXPECT_TRUE(d.workingCopy().isAllDefault());
    EXPECT_TRUE(d.workingCopy().schemeName.empty());
}

TEST_F(ShortcutDialogRules, AnActiveSchemeThatDoesNotParseLeavesNoWindowBehind)
{
    installScheme("Broken", "<?xml version=\"1.0\"?>\n<actions name=\"Broken\"><group name=\"File\">");
    registry->schemeName = L"Broken";
    // The number of top-level windows is taken before the dialog is made. It shows a window left
    // behind even when the constructor throws and no pointer to the window is ever returned.
    const std::size_t windowsBefore = wxTopLevelWindows.GetCount();
    try {
        open();
    } catch (const std::exception&) {
        // The toolkit's event handling reports it; the half-built window must go cleanly.
        dialog = nullptr;
    }
    testsupport::runPendingEvents();
    // The guard is set only when the dialog was built in full. In that case the name must have
    // been kept, and the window is closed in the usual way; after an exception there is nothing to
    // close, and the count below covers both outcomes.
    if (guard) {
        EXPECT_EQ(guard->workingCopy().schemeName, kelm::String(L"Broken"));
        close();
    }
    EXPECT_EQ(wxTopLevelWindows.GetCount(), windowsBefore);
}

// ---- The schemes dialog

class SchemesDialogRules : public DecisionRules
{
protected:
    ~SchemesDialogRules() override
    {
        // The dialog works through the decisions of the base fixture, so it has to be gone before
        // those are destroyed. The destructor of the derived class runs first, which makes this
        // the right place to wait for it.
        if (guard) {
            guard->Destroy();
            testsupport::runEventLoopUntil([this] { return !guard; });
        }
    }

    // The list is handed over as constant and the dialog works on rows of its own, so tests read
    // results from the dialog's schemes and not from the argument.
    actions::ActionSchemesConfigDialog& open(const ActionSchemeList& list)
    {
        dialog = new actions::ActionSchemesConfigDialog(frame, list, decisions);
        guard = kelm::GuardedPtr<actions::ActionSchemesConfigDialog>(dialog);
        return *dialog;
    }
    // Which of Save New, Save, Rename, Delete, Import and Export are enabled.
    std::vector<bool> enabled() const
    {
        // The order is the one the two expected vectors below use, so changing it here means
        // changing it there too.
        return {dialog->saveNewButton()->IsEnabled(), dialog->saveButton()->IsEnabled(),
                dialog->renameButton()->IsEnabled(),  dialog->deleteButton()->IsEnabled(),
                dialog->importButton()->IsEnabled(),  dialog->exportButton()->IsEnabled()};
    }

    actions::ActionSchemesConfigDialog* dialog = nullptr;   // a top-level window: destroyed through the toolkit
    kelm::GuardedPtr<actions::ActionSchemesConfigDialog> guard;
};

const std::vector<bool> RowButtonsOn{true, true, true, true, true, true};
// The first and the fifth value stay true because Save New and Import create a scheme and need no
// selected row. The other four act on a row and are off without one.
const std::vector<bool> RowButtonsOff{true, false, false, false, true, false};

TEST_F(SchemesDialogRules, WindowAndButtons)
{
    actions::ActionSchemesConfigDialog& d = open(listOf({"Track", "Race"}));
    EXPECT_EQ(d.GetTitle(), wxString(L"Configure Action Schemes"));
    EXPECT_EQ(d.GetSize(), d.FromDIP(wxSize(300, 300)));
    const std::pair<kelm::gui::wx::Button*, const wchar_t*> labels[] = {
        {d.saveNewButton(), L"Save New..."}, {d.saveButton(), L"Save"},         {d.renameButton(), L"Rename"},
        {d.deleteButton(), L"Delete"},       {d.importButton(), L"Import..."}, {d.exportButton(), L"Export..."},
    };
    // Starting at -1 lets the first button sit at the very top with y equal to 0. Each later
    // button must lie strictly below the one before it.
    int previousY = -1;
    for (const auto& [button, label] : labels) {
        EXPECT_EQ(button->GetLabel(), wxString(label));
        EXPECT_GT(button->GetPosition().y, previousY) << label << ": the buttons are stacked in order";
        previousY = button->GetPosition().y;
    }
    wxWindow* ok = d.FindWindow(wxID_OK);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->GetLabel(), wxString(L"&Ok"));
    EXPECT_EQ(d.grid()->model()->rowCount(kelm::ModelIndex::invalid()), 2);
}

TEST_F(SchemesDialogRules, RowButtonsFollowTheSelection)
{
    actions::ActionSchemesConfigDialog& d = open(listOf({"Track", "Race"}));
    d.selectRow(-1);
    EXPECT_EQ(enabled(), RowButtonsOff);
    d.selectRow(1);
    EXPECT_EQ(d.selectedRow(), 1);
    EXPECT_EQ(enabled(), RowButtonsOn);
    // The selection is taken away a second time to show that the buttons also go off again after
    // they have been on, not just when the dialog opens.
    d.selectRow(-1);
    EXPECT_EQ(enabled(), RowButtonsOff);
}

TEST_F(SchemesDialogRules, DeleteOfTheLastRowTurnsTheRowButtonsOff)
{
    actions::ActionSchemesConfigDialog& d = open(listOf({"Track"}));
    d.selectRow(0);
    recorder.replies = {wxID_YES};
    d.onDelete();
    EXPECT_EQ(d.schemes().rowCount(), 0);
    // With the last row deleted there is nothing to move the selection to, so it becomes -1 and
    // the row buttons have to be updated within the same call.
    EXPECT_EQ(d.selectedRow(), -1);
    EXPECT_EQ(enabled(), RowButtonsOff);
    EXPECT_FALSE(fs::exists(schemeFolder / "Track.kelmsmact"));
}

TEST_F(SchemesDialogRules, RowButtonsMatchTheSelectionAfterEveryDelete)
{
    actions::ActionSchemesConfigDialog& d = open(listOf({"A", "B", "C"}));
    // The rows deleted are B from A, B, C, then A from A, C, then C. That covers a row in the
    // middle, the first row and the last one left.
    for (const int row : {1, 0, 0}) {
        d.selectRow(row);
        recorder.replies = {wxID_YES};
        d.onDelete();
        // Whether a row is selected after a delete is left open. The buttons have to agree with
        // whichever state the dialog ends in.
        const bool selected = d.selectedRow() >= 0;
        EXPECT_EQ(enabled(), selected ? RowButtonsOn : RowButtonsOff) << d.schemes().rowCount();
    }
    EXPECT_EQ(d.schemes().rowCount(), 0);
    EXPECT_EQ(enabled(), RowButtonsOff);
    EXPECT_TRUE(testsupport::folderEntries(schemeFolder).empty());
}

TEST_F(SchemesDialogRules, TheGridShowsRenamedAndNewRows)
{
    actions::ActionSchemesConfigDialog& d = open(listOf({"Track"}));
    d.selectRow(0);
    recorder.texts = {L"Race"};
    d.onRename();
    // The cell text is read through the grid, so the test fails if the list changes and the view
    // is not told. The renamed scheme stays at row 0, and the new one is added below it at row 1.
    EXPECT_EQ(d.grid()->cellText(0, 0), kelm::String(L"Race"));
    recorder.texts = {L"Night"};
    d.onSaveNew();
    ASSERT_EQ(d.grid()->model()->rowCount(kelm::ModelIndex::invalid()), 2);
    EXPECT_EQ(d.grid()->cellText(1, 0), kelm::String(L"Night"));
}

TEST_F(SchemesDialogRules, SaveNewSelectsTheNewRowAndTheListIsTheDialogsOwn)
{
    const ActionSchemeList original = listOf({"Race"});
    actions::ActionSchemesConfigDialog& d = open(original);
    // The selection is removed first, so the row selected afterwards can have been chosen by
    // nothing but the save.
    d.selectRow(-1);
    recorder.texts = {L"Track"};
    d.onSaveNew();
    EXPECT_TRUE(fs::is_regular_file(schemeFolder / "Track.kelmsmact"));
    ASSERT_EQ(d.schemes().rowCount(), 2);
    ASSERT_GE(d.selectedRow(), 0);
    EXPECT_EQ(d.schemes().rowAt(d.selectedRow()).name, kelm::String(L"Track"));
    EXPECT_EQ(enabled(), RowButtonsOn);
    // The caller's list keeps its single row while the dialog has two, which shows that the dialog
    // took a copy.
    EXPECT_EQ(original.rowCount(), 1);
}

TEST_F(SchemesDialogRules, RowButtonsWithoutASelectionDoNothing)
{
    actions::ActionSchemesConfigDialog& d = open(listOf({"Track"}));
    d.selectRow(-1);
    const auto before = tree(folders.data());
    // The handlers are called directly, past the disabled buttons, so each has to check the
    // selection itself. No answers are queued either, and a box of any kind that asks for one
    // would fail the test.
    d.onSave();
    d.onRename();
    d.onDelete();
    d.onExport();
    EXPECT_TRUE(recorder.questions.empty());
    EXPECT_TRUE(recorder.prompts.empty());
    EXPECT_TRUE(recorder.fileRequests.empty());
    EXPECT_EQ(tree(folders.data()), before);
}

} // namespace
