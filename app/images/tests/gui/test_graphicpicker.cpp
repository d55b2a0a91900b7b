// The pickers over a setup on an 800 x 480 display: loading files (one the setup holds, one
// larger than the screen, one that fits, one that is no image), reloading from the source
// file, clearing, following a rename, the choice dialog's size filter and its OK button, and
// the image file dialogs' start folder.
#include "dialogs/images_graphicload.h"
#include "dialogs/images_imagefiledialogs.h"
#include "dialogs/images_pickerdialog.h"
#include "dialogs/images_resizedialog.h"
#include "pickers/images_graphicpicker.h"

#include "test_imagesfixture.h"

#include "settings_usersettings.h"

#include "data/kelm_variant.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/edits/kelm_gui_wx_buttonedit.h"
#include "gui/grid/kelm_gui_wx_reflowgrid.h"

#include <algorithm>

using namespace images;
namespace gui = kelm::gui::wx;

namespace {

// Tests drive one picker over a fresh setup and look at four things afterwards: the sources its
// changed signal delivered, its text, the setup's bitmap count and the undo history. Modal dialogs
// and file dialogs never wait for a user, because the base fixture answers them through answer and
// chosenFile and records them in titles and fileDialogs.
class GraphicPickerTest : public ImagesTest
{
protected:
    GraphicPickerTest()
    {
        // The frame is the picker's wx parent and destroys it, so the fixture keeps a plain
        // pointer and must not delete it.
        picker = inFrame(new GraphicPicker(frame.get()), wxSize(360, 80), false);
        // The setup is bound before the signal is connected, so emitted starts empty whatever
        // binding does.
        picker->setSetup(shared(), nullptr);
        picker->changed.connect(picker, [this](const kelm::GuardedPtr<GraphicSource>& source) { emitted.push_back(source); });
    }

    // Valid until the base destructor destroys the frame.
    GraphicPicker* picker = nullptr;
    // One entry for each emission, in order, so its size shows a missing signal as well as a
    // doubled one.
    std::vector<kelm::GuardedPtr<GraphicSource>> emitted;
};

} // namespace

TEST_F(GraphicPickerTest, APathAGraphicIsStoredUnderSelectsItAndAddsNothing)
{
    const kelm::String path = imageFile("logo.png", 40, 20);
    const kelm::GuardedPtr<GraphicSource> held = edit([&] { return graphics().addGraphicFromFile(path, L""); });
    ASSERT_TRUE(held);
    // Adding the graphic was itself an undoable edit. Clearing it and taking the size afterwards
    // leaves loadFile as the only thing the later comparison can measure.
    m_history.clearUndo();
    const std::size_t steps = history().size();
    picker->loadFile(path);
    // A second copy under the same path would make this 2.
    EXPECT_EQ(bitmapCount(), 1);
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_EQ(emitted[0].get(), held.get());
    // The graphic is stored under its full path, but the picker shows the file name alone.
    EXPECT_EQ(picker->text(), L"logo.png");
    EXPECT_TRUE(titles.empty()) << "no dialog";
    EXPECT_EQ(history().size(), steps) << "nothing added";
}

TEST_F(GraphicPickerTest, APictureLargerThanTheScreenIsOfferedRescaledToTheScreen)
{
    // Only the width exceeds the 800 x 480 display, 300 being less than 480, so one side that is
    // too long is enough to bring up the offer.
    const kelm::String path = imageFile("wide.png", 1000, 300);
    wxSize target;
    // The proposed size is read while the dialog is being answered, as the test has no hold on the
    // dialog once loadFile returns. The cast relies on the resize dialog being the one presented,
    // which the title check confirms.
    answer = [&](wxDialog& dialog) {
        target = wxSize(static_cast<GraphicResizeDialog&>(dialog).settings().width,
                        static_cast<GraphicResizeDialog&>(dialog).settings().height);
        return static_cast<int>(wxID_CANCEL);
    };
    picker->loadFile(path);
    EXPECT_EQ(titles, (std::vector<std::string>{"Resize to fit screen"}));
    // The proposal is the whole screen, not a proportional fit: keeping the shape of 1000 x 300
    // would give 800 x 240.
    EXPECT_EQ(target, wxSize(800, 480));
    EXPECT_EQ(bitmapCount(), 0) << "Cancel adds nothing";
    EXPECT_TRUE(emitted.empty()) << "and changes nothing";
    // The null source is one shared object, so an empty picker is recognised by comparing
    // pointers.
    EXPECT_EQ(picker->source().get(), GraphicSource::nullSource().get());

    // Answering OK without touching the dialog accepts the proposed 800 x 480.
    answer = [](wxDialog&) { return static_cast<int>(wxID_OK); };
    picker->loadFile(path);
    ASSERT_EQ(bitmapCount(), 1) << "one rescaled copy, the temporary picture itself not added";
    ASSERT_EQ(emitted.size(), 1u);
    const kelm::GuardedPtr<Graphic> copy = emitted[0]->graphicAt(0);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->size(), wxSize(800, 480));
    // The copy's name is the file's base name with the new size added before the extension.
    EXPECT_EQ(picker->text(), L"wide-800x480.png");
    EXPECT_EQ(copy->sourceFileName(), path) << "it remembers its source file";
}

TEST_F(GraphicPickerTest, APictureThatFitsIsAddedAsItIsInOneStep)
{
    // Exactly the display's size, the largest picture that still counts as fitting.
    const kelm::String path = imageFile("screen.png", 800, 480);
    const std::size_t steps = history().size();
    picker->loadFile(path);
    EXPECT_TRUE(titles.empty());
    ASSERT_EQ(bitmapCount(), 1);
    // The call is not wrapped in edit, so the undo step counted here is one that loading opens
    // itself.
    EXPECT_EQ(history().size(), steps + 1);
    EXPECT_EQ(history().back(), "Add Graphic");
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_EQ(emitted[0]->graphicAt(0)->size(), wxSize(800, 480));
    EXPECT_EQ(emitted[0]->fullName(), path);
}

TEST_F(GraphicPickerTest, AFileThatIsNoImageIsReportedAndChangesNothing)
{
    // The name ends in .png but the content is plain text, so the failure has to come from reading
    // the file and not from its extension.
    const std::filesystem::path bad = m_files / "notes.png";
    testsupport::writeFile(bad, "these are not pixels");
    const kelm::String path = kelm::String::fromUtf8(bad.string());
    const kelm::GuardedPtr<GraphicSource> before = addBitmap("kept.png");
    // Setting a source from code emits nothing, so emitted is still empty when the failed load is
    // checked.
    picker->setSource(before);
    const std::string message = "Failed to load image from file: " + bad.string();

    bool shown = false;
    // The box's text is inspected while it is being presented; showsText undoes the line wrapping
    // before it searches.
    answer = [&](wxDialog& dialog) {
        shown = showsText(dialog, message);
        return static_cast<int>(wxID_OK);
    };
    // A non-empty chosenFile makes the file dialog accept with this path, so openFile goes on to
    // load it.
    chosenFile = path;
    picker->openFile();
    // File dialogs are recorded in fileDialogs, not in titles, so the single title belongs to the
    // error box.
    EXPECT_EQ(titles.size(), 1u) << "an error box";
    EXPECT_TRUE(shown) << "naming the file";
    EXPECT_EQ(bitmapCount(), 1);
    EXPECT_TRUE(emitted.empty());
    EXPECT_EQ(picker->source().get(), before.get());

    // Under automation no window appears: the text becomes the last error.
    titles.clear();
    // Suppression is a counter shared beyond this test, so each increment needs its decrement, or
    // later boxes would stay hidden too. The last error is emptied first so that the text found
    // afterwards comes from this call.
    ++gui::msgbox::messageBoxSuppression();
    gui::msgbox::setLastErrorText(L"");
    picker->openFile();
    --gui::msgbox::messageBoxSuppression();
    EXPECT_TRUE(titles.empty());
    EXPECT_EQ(gui::msgbox::lastErrorText().toUtf8(), message);
    EXPECT_EQ(bitmapCount(), 1);
}

TEST_F(GraphicPickerTest, ReloadReadsTheSourceFileAgainOrWarnsWhenItIsGone)
{
    const kelm::String path = imageFile("gauge.png", 20, 10, 200);
    const kelm::GuardedPtr<GraphicSource> source = edit([&] { return graphics().addGraphicFromFile(path, L""); });
    const kelm::GuardedPtr<Graphic> graphic = source->graphicAt(0);
    ASSERT_TRUE(graphic);

    // Rewritten: the thumbnail shows the new picture.
    imageFile("gauge.png", 20, 10, 30);
    // The rewritten file has the same name and size, so only the red value, 200 before and 30 now,
    // tells the pictures apart. PNG is lossless and the thumbnail is asked for at the picture's
    // own 20 x 10, so the value can be compared exactly.
    EXPECT_TRUE(reloadGraphicFromSource(*graphic, picker));
    EXPECT_EQ(graphic->thumbnail(wxSize(20, 10)).ConvertToImage().GetRed(3, 3), 30);

    // Deleted: the warning, and the picture stays.
    std::filesystem::remove(std::filesystem::path(path.toUtf8()));
    bool shown = false;
    answer = [&](wxDialog& dialog) {
        shown = showsText(dialog, "Source file could not be found: " + path.toUtf8());
        return static_cast<int>(wxID_OK);
    };
    // reloadGraphic works on the source the picker shows, so that has to be set first.
    picker->setSource(source);
    picker->reloadGraphic();
    EXPECT_TRUE(shown);
    EXPECT_EQ(graphic->size(), wxSize(20, 10));
    // Still 30, the value from the successful reload: a failed one leaves the loaded pixels alone.
    EXPECT_EQ(graphic->bitmap().ConvertToImage().GetRed(3, 3), 30);
    EXPECT_TRUE(emitted.empty());

    ++gui::msgbox::messageBoxSuppression();
    // Without a parent window the outcome is the same: false is returned and the warning becomes
    // the last error.
    EXPECT_FALSE(reloadGraphicFromSource(*graphic, nullptr));
    --gui::msgbox::messageBoxSuppression();
    EXPECT_EQ(gui::msgbox::lastErrorText(), L"Source file could not be found: " + path);
}

TEST_F(GraphicPickerTest, LoadingAFileTheSetupHoldsRefreshesItInsteadOfAddingIt)
{
    const kelm::String path = imageFile("held.png", 8, 8, 200);
    const kelm::GuardedPtr<GraphicSource> held = edit([&] { return graphics().addGraphicFromFile(path, L""); });
    // Same path and size with new pixels, so a refresh shows up as red 40 instead of 200.
    imageFile("held.png", 8, 8, 40);
    const kelm::GuardedPtr<GraphicSource> again = edit([&] { return loadGraphicFile(path, model(), nullptr); });
    EXPECT_EQ(again.get(), held.get());
    EXPECT_EQ(bitmapCount(), 1);
    EXPECT_EQ(held->graphicAt(0)->bitmap().ConvertToImage().GetRed(1, 1), 40);
    // An empty path yields a null pointer, not the null source.
    EXPECT_FALSE(loadGraphicFile(L"", model(), nullptr));
}

TEST_F(GraphicPickerTest, ClearEmitsOnlyWhenSomethingWasShownAndButtonsNeedAModel)
{
    // The picker already shows the null source, so clearing changes nothing and stays silent.
    picker->clearSource();
    EXPECT_TRUE(emitted.empty());
    picker->setSource(addBitmap("a.png"));
    EXPECT_TRUE(emitted.empty()) << "code setting the source emits nothing";
    picker->clearSource();
    ASSERT_EQ(emitted.size(), 1u);
    // Listeners receive the null source object rather than a null pointer.
    EXPECT_EQ(emitted[0].get(), GraphicSource::nullSource().get());
    EXPECT_EQ(picker->text(), L"");

    // The clear button stays enabled with nothing shown; what switches the buttons and the edit
    // off is the loss of the setup.
    EXPECT_TRUE(picker->clearButton()->IsEnabled());
    picker->setSetup(nullptr, nullptr);
    EXPECT_FALSE(picker->reloadButton()->IsEnabled());
    EXPECT_FALSE(picker->openButton()->IsEnabled());
    EXPECT_FALSE(picker->clearButton()->IsEnabled());
    EXPECT_FALSE(picker->edit()->IsEnabled());
}

TEST_F(GraphicPickerTest, ARenameShowsWithoutEmitting)
{
    const kelm::GuardedPtr<GraphicSource> source = addBitmap("before.png");
    picker->setGraphic(source->graphicAt(0));
    EXPECT_EQ(picker->text(), L"before.png");
    const kelm::String renamed = imageFile("after.png", 32, 32);
    // Nothing is called on the picker between the two text checks, so the new name reaches it
    // through the graphic's own change.
    edit([&] { source->graphicAt(0)->replace(renamed); });
    EXPECT_EQ(picker->text(), L"after.png");
    EXPECT_TRUE(emitted.empty());
}

TEST_F(GraphicPickerTest, TheChoiceDialogFiltersBySizeAndChoosesTheActivatedThumbnail)
{
    // The decoys share one side with the filter, or swap both: 64 x 64 and 32 x 64 must fail
    // against 64 x 32, which leaves two of four, in the order they were added.
    addBitmap("big.png", 64, 64);
    const kelm::GuardedPtr<GraphicSource> first = addBitmap("first.png", 64, 32);
    addBitmap("tall.png", 32, 64);
    const kelm::GuardedPtr<GraphicSource> second = addBitmap("second.png", 64, 32);

    GraphicPickerDialog dialog(frame.get(), graphics(), L"Select Graphic", wxSize(64, 32));
    ASSERT_NE(dialog.filterBox(), nullptr);
    EXPECT_EQ(dialog.filterBox()->GetLabel(), L"Show 64x32 only");
    EXPECT_TRUE(dialog.filterBox()->GetValue());
    GraphicSourceModel* shown = dialog.shownModel();
    ASSERT_EQ(shown->rowCount(), 2);
    EXPECT_EQ(shown->sourceAt(0).get(), first.get());
    EXPECT_EQ(shown->sourceAt(1).get(), second.get());
    EXPECT_FALSE(dialog.okButton()->IsEnabled()) << "no row selected yet";

    // Unchecked: every graphic; checked again: the same list, filled once.
    dialog.filterBox()->SetValue(false);
    // The signal is emitted by hand after the box's state is set, so a handler finds the same
    // value in the box and in the argument.
    dialog.filterBox()->toggled.emit(false);
    EXPECT_EQ(dialog.shownModel()->rowCount(), 4);
    dialog.filterBox()->SetValue(true);
    dialog.filterBox()->toggled.emit(true);
    EXPECT_EQ(dialog.shownModel()->rowCount(), 2) << "no duplicates";

    dialog.selectSource(second.get());
    EXPECT_TRUE(dialog.okButton()->IsEnabled());
    dialog.Show();
    testsupport::runPendingEvents();
    // The selected thumbnail is row 1 of the filtered list, while second was the fourth graphic
    // added. Getting second back shows that the row is looked up in the shown model and not in the
    // full one.
    dialog.grid()->activated.emit(dialog.grid()->selection().at(0));
    EXPECT_EQ(dialog.chosenSource().get(), second.get());
    dialog.Hide();
}

TEST_F(GraphicPickerTest, WithoutAGraphicOfTheFilterSizeNothingCanBeChosen)
{
    addBitmap("a.png", 10, 10);
    GraphicPickerDialog dialog(frame.get(), graphics(), L"Select Graphic", wxSize(64, 32));
    EXPECT_EQ(dialog.shownModel()->rowCount(), 0);
    EXPECT_FALSE(dialog.okButton()->IsEnabled());
    // Called directly, past the disabled OK button: accepting without a selection leaves the
    // chosen source null.
    dialog.accept();
    EXPECT_FALSE(dialog.chosenSource());

    // A size of 0 x 0 means no filter: there is no check box, and the dialog shows the model it
    // was given rather than a filtered one.
    GraphicPickerDialog unfiltered(frame.get(), graphics(), L"Select Graphic", wxSize(0, 0));
    EXPECT_EQ(unfiltered.filterBox(), nullptr);
    EXPECT_EQ(unfiltered.shownModel(), &graphics());
}

TEST_F(GraphicPickerTest, TheDotsButtonChoosesFromTheDialog)
{
    addBitmap("a.png");
    const kelm::GuardedPtr<GraphicSource> b = addBitmap("b.png");
    // Selecting and accepting stand in for the user, and the returned wxID_OK tells the picker to
    // take the chosen source.
    answer = [&](wxDialog& dialog) {
        auto& picking = static_cast<GraphicPickerDialog&>(dialog);
        picking.selectSource(b.get());
        picking.accept();
        return static_cast<int>(wxID_OK);
    };
    picker->edit()->button->clicked.emit();
    EXPECT_EQ(titles, (std::vector<std::string>{"Select Graphic"}));
    // Unlike setSource, a choice made in the dialog is announced, once.
    ASSERT_EQ(emitted.size(), 1u);
    EXPECT_EQ(emitted[0].get(), b.get());
    EXPECT_EQ(picker->text(), L"b.png");
}

TEST_F(GraphicPickerTest, TheFileDialogsStartWhereTheLastChosenFileWas)
{
    const std::filesystem::path folder = m_files / "chosen";
    std::filesystem::create_directories(folder);
    // pic.png is never written; only its folder has to exist, as that is what is remembered.
    chosenFile = kelm::String::fromUtf8((folder / "pic.png").string());
    EXPECT_EQ(openImageFileDialog(L"", frame.get()), chosenFile);
    EXPECT_EQ(UserSettings::instance().value(ImageFolderSetting, kelm::Variant()).toString(),
              kelm::String::fromUtf8(folder.string()));

    // An empty chosenFile cancels the dialog, so the save call returns an empty path.
    chosenFile.clear();
    // The folder "gone" is never created, so the dialog starts in the remembered one but still
    // proposes the name x.png.
    EXPECT_EQ(saveImageFileDialog(kelm::String::fromUtf8((m_files / "gone" / "x.png").string()), frame.get()), L"");
    ASSERT_EQ(fileDialogs.size(), 2u);
    EXPECT_EQ(fileDialogs[0].title, "Select Image File");
    EXPECT_NE(fileDialogs[0].style & wxFD_FILE_MUST_EXIST, 0);
    EXPECT_NE(fileDialogs[0].wildcard.find("*.jpeg"), std::string::npos);
    EXPECT_EQ(fileDialogs[1].title, "Save Image File");
    EXPECT_NE(fileDialogs[1].style & wxFD_OVERWRITE_PROMPT, 0);
    EXPECT_EQ(fileDialogs[1].directory, folder.string()) << "the initial folder does not exist";
    EXPECT_EQ(fileDialogs[1].file, "x.png");
}
