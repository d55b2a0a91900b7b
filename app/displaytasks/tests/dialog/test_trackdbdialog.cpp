// The track database dialog over a library of the test's own: the check box follows the
// check marks both ways, programming with nothing checked asks before it clears the display's
// database, conflicts are listed (nine names at most), a second operation while a task dialog
// is open is refused and raises that dialog, a read merges on every end, and the grid's
// current row opens its file. Screenshot "trackdb-dialog".
#include "dialog/displaytasks_trackdbdialog.h"
#include "progress/displaytasks_taskprogresspage.h"
#include "tracks/displaytasks_tracklibrary.h"

#include "dialog/displaytasks_dialogfixture.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/edits/kelm_gui_wx_richtextedit.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"
#include "model/kelm_modelselection.h"
#include "model/kelm_standarditemmodel.h"

#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using displaytasks::TrackDbDialog;
using displaytasks::TrackLibrary;

// Drives a TrackDbDialog through its own methods and signals against in-memory libraries, and
// reads the outcome from counters and vectors those libraries keep. The fixture's factory hands
// out the main library on its first call and a fresh empty one on later calls, so a test can tell
// the list on show from the list a read fills. A changed check mark reaches the dialog's check box
// through the changed signal, while changed rows need refresh, which rebuilds the model first.
// Prompts are answered by a presenter that has to be in scope before the call that opens them.
struct Track
{
    std::wstring name;
    bool selected = false;
    std::wstring file;
};

// The tracks vector is the source and the model holds only copies of the names, so a direct change
// to the vector does not show in the grid until refresh has run.
class TestLibrary final : public TrackLibrary
{
public:
    // Inside the initializer the moved tracks is the parameter, not the member. The body can fill
    // the model although it is declared later, because all members are constructed by then.
    explicit TestLibrary(std::vector<Track> tracks = {}) : tracks(std::move(tracks))
    {
        model.setColumnTitles({L"Track"});
        refresh();
    }

    kelm::Model& listModel() override { return model; }
    // Counts instead of stopping early, because the mixed state needs both ends. Zero is tested
    // before the comparison with the size: an empty library would otherwise give 0 == 0 and report
    // AllSelected. One checked track of two gives SomeSelected.
    SelectionState selectionState() const override
    {
        std::size_t on = 0;
        for (const Track& track : tracks)
            on += track.selected ? 1 : 0;
        if (on == 0)
            return NoneSelected;
        return on == tracks.size() ? AllSelected : SomeSelected;
    }
    // Emits once after the loop, so listeners see the final state and not the mixed states in
    // between.
    void setAllSelected(bool selected) override
    {
        for (Track& track : tracks)
            track.selected = selected;
        changed.emit();
    }
    std::vector<kelm::String> findConflicts() const override { return conflicts; }
    // The cast is unchecked and relies on the factory making nothing but TestLibrary objects. The
    // counter rises even when other is empty, which is how a test sees the merge after a failed
    // read. Tracks are appended without a check for duplicates.
    void mergeFrom(const TrackLibrary& other) override
    {
        ++merges;
        for (const Track& track : static_cast<const TestLibrary&>(other).tracks)
            tracks.push_back(track);
        refresh();
    }
    void startLoader() override { ++loaderStarts; }
    // The row counts in the order of the vector, not in the sorted order of the grid. A row out of
    // range, such as the -1 that stands for no current row, gives an empty path.
    kelm::String filePath(int row) const override
    {
        return row >= 0 && row < static_cast<int>(tracks.size()) ? kelm::String(tracks[row].file) : kelm::String();
    }
    // Replaces the tracks but neither rebuilds the model nor emits changed. What was read reaches
    // a visible list when another library merges this one.
    kelm::String readTrackDb(kelm::TStream&) override
    {
        tracks = {{L"From display", true, L""}};
        return L"01V00";
    }
    // Writes the marker and then a space and the name for each checked track, so one checked track
    // gives "TRACKS Anglesey". With nothing checked the six marker bytes still go out, which lets
    // a test see that the display was written to.
    void writeTrackDb(const kelm::String&, kelm::TStream& stream) override
    {
        std::string written = "TRACKS";
        for (const Track& track : tracks) {
            if (track.selected)
                written += " " + kelm::String(track.name).toUtf8();
        }
        stream.write(written.data(), written.size());
        ++writes;
    }

    // Stands in for a click on one check mark in the list. An index out of range throws from at()
    // and so fails the test.
    void check(std::size_t index, bool selected)
    {
        tracks.at(index).selected = selected;
        changed.emit();
    }
    // The reset goes out after the rows are complete, since a view may read the model again at
    // once. The changed signal comes last, so its listeners meet a list that matches the tracks.
    void refresh()
    {
        model.rows().clear();
        for (const Track& track : tracks)
            model.rows().push_back(kelm::makeRC<kelm::StandardModelItem>(kelm::String(track.name), 0x07));
        model.emitReset();
        changed.emit();
    }

    std::vector<Track> tracks;
    std::vector<kelm::String> conflicts;
    kelm::StandardItemModel model;
    int merges = 0;
    int loaderStarts = 0;
    int writes = 0;
};

class TrackDbDialogTest : public dialogtest::DialogFixture
{
protected:
    // The library and the factory are ready before the dialog is built, since the dialog already
    // takes its library and starts the loader without a further call from a test.
    void SetUp() override
    {
        DialogFixture::SetUp();
        // The names are out of alphabetical order on purpose: sorted, row 0 is Anglesey, which is
        // row 1 here. In sorted order a mix-up of the two row numbers would go unnoticed.
        library = std::make_shared<TestLibrary>(
            std::vector<Track>{{L"Brands Hatch", false, L"/tracks/brands.kml"}, {L"Anglesey", false, L"/tracks/anglesey.kml"}});
        // Captures this, so the factory is good only as long as the fixture lives. Call 1 gives
        // library, call 2 gives reads[0], call 3 gives reads[1].
        factory = [this]() -> displaytasks::TrackLibraryPtr {
            ++made;
            if (made == 1)
                return library;
            reads.push_back(std::make_shared<TestLibrary>());
            return reads.back();
        };
        dialog = new TrackDbDialog(nullptr, *controller, factory);
        dialog->Show();
    }
    void TearDown() override
    {
        // A top-level window is ended with Destroy and not with delete, as wxWidgets may still
        // have events queued for it. This comes before the base takes down what the dialog refers
        // to.
        dialog->Destroy();
        DialogFixture::TearDown();
    }

    // The prompts' headings, answered by answer.
    actions_test::PresenterScope answering(std::vector<std::string>& headings, std::vector<std::string>& texts,
                                          const std::function<int(const std::string&)>& answer)
    {
        // The two vectors are captured by reference and must outlive the returned scope; answer is
        // copied.
        return actions_test::PresenterScope([&headings, &texts, answer](wxDialog& shown) {
            auto* const prompt = dynamic_cast<kelm::gui::wx::TaskDialog*>(&shown);
            // Any other kind of dialog is cancelled without a record, so headings lists task
            // dialogs only.
            if (prompt == nullptr)
                return kelm::gui::wx::Dialog::CancelId;
            const std::string heading = prompt->headingLabel()->fullText().toUtf8();
            headings.push_back(heading);
            // A prompt without content adds an empty string, which keeps texts[i] beside
            // headings[i].
            texts.push_back(prompt->contentLabel() != nullptr ? prompt->contentLabel()->fullText().toUtf8() : std::string());
            return answer(heading);
        });
    }

    std::shared_ptr<TestLibrary> library;
    // One entry for each factory call after the first, so its size tells how many reads got as far
    // as asking for a library.
    std::vector<std::shared_ptr<TestLibrary>> reads;
    displaytasks::TrackLibraryFactory factory;
    int made = 0;
    TrackDbDialog* dialog = nullptr;
};

TEST_F(TrackDbDialogTest, TheCheckBoxFollowsTheCheckMarksBothWays)
{
    EXPECT_EQ(dialog->GetTitle(), L"Track Database");
    EXPECT_EQ(dialog->GetName(), L"TrackDbDialog");
    EXPECT_EQ(library->loaderStarts, 1);
    const struct
    {
        wxWindow* window;
        const char* id;
    } helpIds[] = {
        {dialog->grid(), "TrackDbDialog/grid"},
        {dialog->checkAll(), "TrackDbDialog/checkAll"},
        {dialog->openFileButton(), "TrackDbDialog/openFile"},
        {dialog->exploreButton(), "TrackDbDialog/explore"},
        {dialog->readButton(), "TrackDbDialog/readDisplay"},
        {dialog->programButton(), "TrackDbDialog/programDisplay"},
    };
    for (const auto& h : helpIds)
        EXPECT_EQ(kelm::gui::wx::helpIdOf(h.window), h.id);

    kelm::gui::wx::CheckBox* const box = dialog->checkAll();
    EXPECT_EQ(box->Get3StateValue(), wxCHK_UNCHECKED);
    // Setting the value in wxWidgets sends no event, so the signal is emitted by hand, as a click
    // would do.
    box->SetValue(true);
    box->toggled.emit(true);
    EXPECT_EQ(library->selectionState(), TrackLibrary::AllSelected);
    EXPECT_EQ(box->Get3StateValue(), wxCHK_CHECKED);
    // Now the other way: the library changes and the box has to follow through changed. One of two
    // tracks is left, hence the third state.
    library->check(0, false);
    EXPECT_EQ(box->Get3StateValue(), wxCHK_UNDETERMINED);
    library->check(0, true);
    EXPECT_EQ(box->Get3StateValue(), wxCHK_CHECKED);
    box->SetValue(false);
    box->toggled.emit(false);
    EXPECT_EQ(library->selectionState(), TrackLibrary::NoneSelected);
    EXPECT_EQ(box->Get3StateValue(), wxCHK_UNCHECKED);
    library->check(1, true);
    EXPECT_EQ(box->Get3StateValue(), wxCHK_UNDETERMINED);
    testsupport::saveScreenshot(dialog, "trackdb-dialog");
}

TEST_F(TrackDbDialogTest, ProgrammingNothingAsksBeforeItClearsTheDisplaysDatabase)
{
    displaytest::FakeDisplay display;
    // A firmware that keeps a track database.
    display.setFirmware("PX4-68", "16x00");
    listFakeDisplay(display);
    std::vector<std::string> headings;
    std::vector<std::string> texts;
    // The presenter's lambda holds this by reference, so assigning to it later changes the reply
    // to the next prompt.
    int answer = kelm::gui::wx::Dialog::CancelId;
    {
        const auto presenter = answering(headings, texts, [&answer](const std::string&) { return answer; });
        dialog->programDisplay();
        ASSERT_EQ(headings, (std::vector<std::string>{"Clear Track Database?"}));
        EXPECT_EQ(texts[0], "There are no tracks selected - this will clear the track database.");
        EXPECT_EQ(dialog->taskDialog(), nullptr);

        answer = TrackDbDialog::YesId;
        dialog->programDisplay();
    }
    displaytasks::DisplayTaskDialog* const task = dialog->taskDialog();
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(task->GetTitle(), L"Program Track Database");
    ASSERT_TRUE(task->startButton()->IsEnabled());
    task->onStart();
    // The dialog drops its task when the task has ended, so a null task is the sign that the log
    // is complete.
    ASSERT_TRUE(testsupport::runEventLoopUntil([task] { return task->task() == nullptr; }, 30s));
    const std::wstring log = task->progressPage()->logView()->GetValue().ToStdWstring();
    EXPECT_NE(log.find(L"completed successfully"), std::wstring::npos) << log;
    EXPECT_EQ(library->writes, 1);
    const std::vector<std::uint8_t> held = display.trackDb();
    EXPECT_EQ(std::string(held.begin(), held.end()).substr(0, 6), "TRACKS");
    // A checked Brands Hatch would have followed the marker, so its absence shows that an empty
    // list was written.
    EXPECT_EQ(std::string(held.begin(), held.end()).find("Brands"), std::string::npos);
}

TEST_F(TrackDbDialogTest, ConflictsAreListedNineAtMostAndOnlyContinueGoesOn)
{
    // With tracks checked, the question about clearing does not come up and the conflict prompt is
    // the only one.
    library->setAllSelected(true);
    for (int i = 1; i <= 12; ++i)
        library->conflicts.push_back(kelm::String(L"Track " + std::to_wstring(i)));
    std::vector<std::string> headings;
    std::vector<std::string> texts;
    const auto presenter = answering(headings, texts, [](const std::string&) { return kelm::gui::wx::Dialog::CancelId; });
    dialog->programDisplay();
    ASSERT_EQ(headings, (std::vector<std::string>{"Conflicting Items"}));
    std::string expected = "The following tracks conflict with each other either by name or location:\n\n";
    for (int i = 1; i <= 9; ++i)
        expected += "Track " + std::to_string(i) + "\n";
    // The dots follow the ninth name's line break and have none of their own; tracks 10 to 12 are
    // left out.
    expected += "...";
    EXPECT_EQ(texts[0], expected);
    EXPECT_EQ(dialog->taskDialog(), nullptr);

    // The prompt's configuration is built without showing it. Two names are below the limit, so
    // the text ends with the last name's line break and no dots.
    const auto config = TrackDbDialog::conflictPromptConfig(L"Caption", {L"A", L"B"});
    ASSERT_EQ(config.commandLinks.size(), 1u);
    EXPECT_EQ(config.commandLinks[0].id, 5117);
    EXPECT_EQ(config.commandLinks[0].label, kelm::String(L"Continue Anyway"));
    ASSERT_EQ(config.buttons.size(), 1u);
    EXPECT_EQ(config.buttons[0].id, 5101);
    EXPECT_EQ(config.content, kelm::String(L"The following tracks conflict with each other either by name or location:\n\nA\nB\n"));
}

TEST_F(TrackDbDialogTest, ASecondOperationWhileATaskDialogIsOpenIsRefusedAndRaisesIt)
{
    library->setAllSelected(true);
    dialog->programDisplay();
    displaytasks::DisplayTaskDialog* const open = dialog->taskDialog();
    ASSERT_NE(open, nullptr);
    open->Hide();
    open->Show();
    dialogtest::SuppressedBoxes boxes;
    dialog->readDisplay();
    EXPECT_EQ(boxes.last(), L"A display task is already running");
    EXPECT_EQ(dialog->taskDialog(), open);
    EXPECT_TRUE(open->IsShown());
    // The refusal comes before the factory is asked, so no library was made for the read that did
    // not happen.
    EXPECT_TRUE(reads.empty());
    // Emptied so that the next message can only come from programDisplay.
    boxes.clear();
    dialog->programDisplay();
    EXPECT_EQ(boxes.last(), L"A display task is already running");

    // Closed, it lets the next one open.
    open->Close();
    // The condition is never true, so the loop runs its full 20 ms and handles the events that
    // closing left behind. The result is of no interest.
    testsupport::runEventLoopUntil([] { return false; }, 20ms);
    EXPECT_EQ(dialog->taskDialog(), nullptr);
    dialog->readDisplay();
    EXPECT_NE(dialog->taskDialog(), nullptr);
    EXPECT_EQ(reads.size(), 1u);
}

TEST_F(TrackDbDialogTest, AReadMergesIntoTheListOnEveryEnd)
{
    displaytest::FakeDisplay display;
    display.setFirmware("PX4-68", "16x00");
    listFakeDisplay(display);
    // A display without a database: the read fails and still merges what it got (nothing).
    dialog->readDisplay();
    displaytasks::DisplayTaskDialog* const task = dialog->taskDialog();
    ASSERT_NE(task, nullptr);
    task->onStart();
    ASSERT_TRUE(testsupport::runEventLoopUntil([task] { return task->task() == nullptr; }, 30s));
    // The merge brings no tracks here, so only the counter can show that it took place.
    EXPECT_EQ(library->merges, 1);
    ASSERT_EQ(reads.size(), 1u);
    EXPECT_EQ(dialog->readLibrary(), reads[0]);
}

TEST_F(TrackDbDialogTest, OpenFileTakesTheLibrarysRowOfTheSortedGridsCurrentRow)
{
    dialogtest::SuppressedBoxes boxes;
    // With no current row there is nothing to open, and no message box appears either.
    dialog->openFile();
    EXPECT_EQ(boxes.last(), L"");
    // The grid sorts by name: its first row is Anglesey, the library's second.
    kelm::Model* const shown = dialog->grid()->model();
    const kelm::ModelIndex first = shown->index(0, 0, kelm::ModelIndex::invalid());
    EXPECT_EQ(shown->displayText(first, kelm::ValueRole::DisplayText), kelm::String(L"Anglesey"));
    EXPECT_EQ(dialog->currentLibraryRow(), -1);
    // The index belongs to the sorted model. The dialog has to translate sorted row 0 to library
    // row 1 before it asks for the path.
    dialog->grid()->setSelection(kelm::ModelSelection(first));
    EXPECT_EQ(dialog->currentLibraryRow(), 1);
    EXPECT_EQ(library->filePath(dialog->currentLibraryRow()), kelm::String(L"/tracks/anglesey.kml"));
}

} // namespace
