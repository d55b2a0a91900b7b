// The Images page over a setup of eight graphics (two unused, one used on pages 3 and 1 and by
// the channel "RPM"): the information pane for none, one and several selected graphics, the
// button states, and each command with its undo step, the file and folder dialogs and the
// conflict question answered by the test; the page as the configure tab builds it; the
// screenshots of one and of two selected graphics.
#include "install/images_install.h"
#include "library/images_bitmappanel.h"

#include "dialogs/images_imagefiledialogs.h"
#include "dialogs/images_pickerdialog.h"
#include "drawing/images_graphicgrid.h"

#include "test_imagesfixture.h"
#include "testsupport_showscreenshot.h"

#include "settings_usersettings.h"

#include "screens/setup_screen.h"
#include "tab/mainframe_configuretab.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/edits/kelm_gui_wx_richtextedit.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "gui/layout/kelm_gui_wx_splitter.h"
#include "gui/layout/kelm_gui_wx_zoomedbitmapview.h"
#include "data/kelm_settings.h"
#include "data/kelm_variant.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"
#include "text/kelm_valuetext.h"
#include "xml/kelm_settingsproperty.h"

#include <filesystem>
#include <set>

using namespace images;
namespace gui = kelm::gui::wx;

namespace {

// The reference through which a gauge or the channel names its graphic. The merge and delete tests
// read this one to see what is shown.
constexpr std::uint16_t GraphicReference = 69;
// Taken by showOn for a channel whose first reference is already set, so a further graphic does
// not displace the first.
constexpr std::uint16_t SecondReference = 70;

// Graphics of the fixture by row.
enum Row { Logo, Badge, Gear, Flag, SpareA, Arrow, SpareB, Wide };

// The details a detailed message shows below its text.
void collectDetails(wxWindow& window, std::vector<std::string>& texts)
{
    if (const auto* details = dynamic_cast<const gui::RichTextEdit*>(&window))
        texts.push_back(details->text().utf8_string());
    // The details control may sit inside nested panels, so the whole window tree is walked,
    // parents before children.
    for (wxWindow* child : window.GetChildren())
        collectDetails(*child, texts);
}

// Builds the setup, its graphics and their uses once per test and then shows the panel on them.
// Commands run against real setup items, while file, folder and message dialogs are answered
// through chosenFile, chosenFolder and answer. Tests compare the setup, the pane's texts and
// steps() afterwards.
class BitmapPanelTest : public ImagesTest
{
protected:
    BitmapPanelTest() : m_saved(setupCompanionFactories())
    {
        // The factories were copied into m_saved by the initialiser, before this call can change
        // them. The destructor puts that copy back.
        installScreenCompanion();
        useSetup(newSetupModel(DisplayType));
        // The runner stands in for the real folder dialog: it records title and start folder and
        // returns chosenFolder, where an empty string counts as a cancelled dialog. It captures
        // this, so the destructor has to put the previous runner back before the fixture is gone.
        m_previousFolderRunner = gui::setFolderDialogRunner([this](gui::FolderDialog& dialog) {
            folderDialogs.push_back({dialog.GetMessage().utf8_string(), dialog.startFolder().utf8_string()});
            return chosenFolder;
        });

        // The names stand in the order of Row, because sources is filled by this index and the
        // tests look graphics up by it.
        const char* names[] = {"logo.png", "badge.png", "gear.png", "flag.png", "spare-a.png", "arrow.png", "spare-b.png", "wide.png"};
        // Wide alone has another resolution, 64 x 32, for the test of differing sizes. The last
        // argument runs from 90 for Logo to 230 for Wide and so still fits an unsigned char.
        for (int row = 0; row < 8; ++row)
            sources.push_back(addBitmap(names[row], row == Wide ? 64 : 32, 32, static_cast<unsigned char>(90 + 20 * row)));
        // Page 3 is made before page 1, so a text that starts with "1: Race" proves sorting by
        // page number and not by creation.
        pit = page(3, L"Pit");
        race = page(1, L"Race");
        rpm = output("RPM");
        // SpareA and SpareB get no entry and stay unused. Logo is shown on both pages and by the
        // channel, and Gear twice on one page, so a page listed twice would be noticed.
        gauges[Logo] = {showOn(pit, Logo), showOn(race, Logo), showOn(rpm, Logo)};
        gauges[Badge] = {showOn(race, Badge)};
        gauges[Gear] = {showOn(pit, Gear), showOn(pit, Gear)};
        gauges[Flag] = {showOn(race, Flag)};
        gauges[Arrow] = {showOn(pit, Arrow)};
        gauges[Wide] = {showOn(race, Wide)};
        // Badge is the only graphic without dithering. Any selection that mixes it with another
        // one makes the check box undetermined.
        edit([&] { graphicOf(Badge).setDither(false); });
        // Drops the steps made by building the fixture. The size taken next is the mark from which
        // steps() counts.
        m_history.clearUndo();
        m_baseline = history().size();

        // The panel comes last, so it first meets the setup with all graphics and uses in place.
        panel = inFrame(new GraphicBitmapPanel(frame.get()), wxSize(620, 460));
        panel->setSetup(shared());
    }

    ~BitmapPanelTest() override
    {
        // The runner goes back first, since the installed one still points to this object.
        gui::setFolderDialogRunner(std::move(m_previousFolderRunner));
        setupCompanionFactories() = m_saved;
    }

    // Returns the page with this number and makes it only when the screen has none. The name is
    // set in both cases, so a second call for the same number renames the page.
    kelm::RCPtr<SetupItem> page(int number, const wchar_t* name)
    {
        Screen* const screen = screenOf(model());
        return edit([&] {
            kelm::RCPtr<SetupItem> item(screen->page(static_cast<std::uint16_t>(number)).get());
            if (!item)
                item = kelm::RCPtr<SetupItem>(screen->createPage(model(), number).get());
            item->setString(VID_NAME, name);
            return item;
        });
    }

    // The item that shows the row's graphic: a new gauge on a page, or the channel itself.
    kelm::RCPtr<SetupItem> showOn(const kelm::RCPtr<SetupItem>& holder, int row)
    {
        return edit([&] {
            // A channel refers to the graphic itself, so it is both holder and result. A page gets
            // a new gauge for each call.
            const bool channel = holder->typeId() == TID_OUTPUT;
            kelm::RCPtr<SetupItem> gauge = channel ? holder : holder->insertChild(TID_GAUGE, -1);
            const std::uint16_t reference = channel && gauge->getReference(GraphicReference) ? SecondReference : GraphicReference;
            EXPECT_TRUE(gauge->setReference(reference, VID_FILE_NAME, *graphicOf(row).item()));
            return gauge;
        });
    }

    // The undo steps since the fixture was made.
    std::vector<std::string> steps()
    {
        const std::vector<std::string> rows = history();
        // If the history is shorter than the baseline, the start is limited to its end. With a
        // baseline of 3 and 2 rows the result is empty instead of a range that begins past the
        // end.
        return std::vector<std::string>(rows.begin() + static_cast<std::ptrdiff_t>(std::min(m_baseline, rows.size())), rows.end());
    }

    // The index is the fixture's row, not the current row of the panel's list, which shifts after
    // a deletion. The graphic must still exist, so after a merge or delete only ask for rows that
    // were kept.
    Graphic& graphicOf(int row) { return *sources[row]->graphicAt(0); }
    kelm::RCPtr<SetupItem> itemOf(int row) { return sources[row]->item(); }
    // Reads the first reference only, which is the one showOn fills for gauges.
    kelm::RCPtr<SetupItem> shownBy(const kelm::RCPtr<SetupItem>& gauge) { return gauge->getReference(GraphicReference); }
    std::string value(gui::LabelSelectable* field) { return field->value().utf8_string(); }

    // The six states in one value, so that one expectation covers them all. The expected braces in
    // the tests follow this member order: delete, replace, merge, import, export, delete unused.
    struct Buttons
    {
        bool deleteGraphics, replace, merge, import, exportGraphics, deleteUnused;
        bool operator==(const Buttons&) const = default;
    };
    Buttons buttons()
    {
        return {panel->deleteButton()->IsEnabled(), panel->replaceButton()->IsEnabled(), panel->mergeButton()->IsEnabled(),
                panel->importButton()->IsEnabled(), panel->exportButton()->IsEnabled(),
                panel->deleteUnusedButton()->IsEnabled()};
    }

    // The texts of the boxes the commands show, in order, each answered with the button.
    std::vector<std::string> boxTexts;
    void answerBoxesWith(int id)
    {
        // Replaces the answer set before, while boxTexts keeps growing over several commands.
        // Tests that run more than one command therefore count the boxes in total.
        answer = [this, id](wxDialog& dialog) {
            std::vector<std::string> texts;
            collectTexts(dialog, texts);
            collectDetails(dialog, texts);
            // All texts of one box end up in one string, each followed by a bar: "a" and "b" give
            // "a|b|". A test can then search message and details alike.
            std::string joined;
            for (std::string text : texts) {
                std::replace(text.begin(), text.end(), '\n', ' ');   // the box wraps its message
                joined += text + "|";
            }
            boxTexts.push_back(joined);
            return id;
        };
    }
    bool boxSaid(std::size_t index, const std::string& text)
    {
        // An index past the last box gives false, so a box that never came fails the expectation
        // instead of reading outside the vector.
        return index < boxTexts.size() && boxTexts[index].find(text) != std::string::npos;
    }

    // Makes the folder below the test's own directory and also sets it as the answer of the folder
    // dialog. Exports of a single graphic ask for a file instead, so those tests set chosenFile
    // from the returned path.
    std::filesystem::path exportFolder()
    {
        const std::filesystem::path folder = m_files / "export";
        std::filesystem::create_directories(folder);
        chosenFolder = kelm::String::fromUtf8(folder.string());
        return folder;
    }

    struct FolderDialogSeen
    {
        std::string title;
        std::string start;
    };
    std::vector<FolderDialogSeen> folderDialogs;
    // Empty until a test sets it, which the export takes as a cancelled dialog.
    kelm::String chosenFolder;

    SetupCompanionFactories m_saved;
    // Indexed by Row.
    std::vector<kelm::GuardedPtr<GraphicSource>> sources;
    kelm::RCPtr<SetupItem> pit;
    kelm::RCPtr<SetupItem> race;
    kelm::RCPtr<SetupItem> rpm;
    // The items that show each row's graphic. For Logo the last entry is the channel itself, so
    // loops over this map cover it as well.
    std::map<int, std::vector<kelm::RCPtr<SetupItem>>> gauges;
    // A child window of the frame, not owned here. A test that destroys it has to store its
    // successor.
    GraphicBitmapPanel* panel = nullptr;
    // The history's size once the fixture is built; see steps().
    std::size_t m_baseline = 0;

private:
    gui::FolderDialogRunner m_previousFolderRunner;
};

} // namespace

TEST_F(BitmapPanelTest, NothingSelectedShowsEmptyTextsUnusedAndACheckedBox)
{
    ASSERT_EQ(panel->graphicList()->model(), &graphics());
    EXPECT_EQ(panel->GetName(), L"GraphicBitmapPanel");
    EXPECT_EQ(value(panel->fileNameValue()), "");
    EXPECT_EQ(value(panel->resolutionValue()), "");
    EXPECT_EQ(value(panel->sizeValue()), "");
    EXPECT_EQ(value(panel->whereUsedValue()), "[unused]");
    EXPECT_EQ(panel->ditherBox()->Get3StateValue(), wxCHK_CHECKED);
    // Only the two commands that need no selection are enabled. Delete unused is among them
    // because two spare graphics exist.
    EXPECT_EQ(buttons(), (Buttons{false, false, false, true, false, true}));
    EXPECT_FALSE(panel->previewWindow()->bitmap().IsOk());

    // Without a setup the list is empty: only Import stays.
    panel->setSetup(nullptr);
    EXPECT_EQ(panel->model(), nullptr);
    EXPECT_EQ(buttons(), (Buttons{false, false, false, true, false, false}));
    // The commands are called directly, past their disabled buttons, so they have to cope with a
    // missing model themselves.
    panel->deleteUnused();
    panel->deleteSelected();
    panel->applyDither();
    EXPECT_EQ(bitmapCount(), 8) << "commands without a model do nothing";
}

TEST_F(BitmapPanelTest, TheHelpIdsKeepTheirTrailingBlanks)
{
    EXPECT_EQ(gui::helpIdOf(panel->graphicList()), "GraphicBitmapPanel/graphicList");
    // The blank at the end belongs to the id and must match exactly; the other three ids checked
    // here have none.
    EXPECT_EQ(gui::helpIdOf(panel->mergeButton()), "GraphicBitmapPanel/mergeButton ");
    EXPECT_EQ(gui::helpIdOf(panel->fileNameValue()), "GraphicBitmapPanel/filename");
    EXPECT_EQ(gui::helpIdOf(panel->previewWindow()), "GraphicBitmapPanel/previewWindow");
}

TEST_F(BitmapPanelTest, OneUsedGraphicShowsItsFileSizeUsesAndPreview)
{
    panel->selectRows({Logo});
    EXPECT_EQ(value(panel->fileNameValue()), "logo.png") << "no file there: the name alone";
    EXPECT_EQ(value(panel->resolutionValue()), "32 x 32");
    EXPECT_EQ(panel->sizeValue()->value(), kelm::formatByteSize(graphicOf(Logo).storedDataSize()));
    EXPECT_EQ(value(panel->whereUsedValue()), "1: Race,3: Pit,RPM") << "page 1, page 3, then the channel";
    EXPECT_EQ(panel->ditherBox()->Get3StateValue(), wxCHK_CHECKED);
    // Merge is the only one disabled, as it needs at least two graphics, while Replace works on
    // exactly one.
    EXPECT_EQ(buttons(), (Buttons{true, true, false, true, true, true}));
    EXPECT_TRUE(panel->previewWindow()->bitmap().IsOk());
    EXPECT_EQ(panel->previewWindow()->bitmap().GetSize(), wxSize(32, 32));
    // Pending events and the repaint have to be done before the picture is taken, or it could show
    // an older state of the page.
    testsupport::runPendingEvents();
    frame->Update();
    testsupport::saveScreenshot(frame.get(), "images-page");

    // A file that exists is shown by its whole path.
    const kelm::String path = imageFile("on-disk.png", 12, 6);
    const kelm::GuardedPtr<GraphicSource> onDisk = edit([&] { return graphics().addGraphicFromFile(path, L""); });
    // The new graphic is not part of sources, so its row is asked from the model.
    panel->selectRows({graphics().indexOfSource(onDisk.get()).row()});
    EXPECT_EQ(panel->fileNameValue()->value(), path);
    EXPECT_EQ(value(panel->resolutionValue()), "12 x 6");
    EXPECT_EQ(value(panel->whereUsedValue()), "[unused]");
}

TEST_F(BitmapPanelTest, SeveralSelectedShowWhatTheyShareAndMultipleElsewhere)
{
    panel->selectRows({Logo, Badge});
    EXPECT_EQ(value(panel->fileNameValue()), "{Multiple}");
    EXPECT_EQ(value(panel->resolutionValue()), "32 x 32") << "equal resolutions once";
    EXPECT_EQ(value(panel->whereUsedValue()), "{Multiple}");
    EXPECT_EQ(panel->ditherBox()->Get3StateValue(), wxCHK_UNDETERMINED) << "one dithered, one not";
    // With two selected, Replace and Merge swap their states compared with a single selection.
    EXPECT_EQ(buttons(), (Buttons{true, false, true, true, true, true}));
    EXPECT_FALSE(panel->previewWindow()->bitmap().IsOk()) << "no preview for several";
    testsupport::runPendingEvents();
    frame->Update();
    testsupport::saveScreenshot(frame.get(), "images-page-multiple");

    panel->selectRows({Logo, Wide});
    EXPECT_EQ(value(panel->resolutionValue()), "{Multiple}");
    EXPECT_EQ(panel->ditherBox()->Get3StateValue(), wxCHK_CHECKED);

    // An unused graphic first takes the used one's text; used first, they differ.
    panel->selectRows({Badge, SpareA});
    // Badge gives "1: Race" and SpareA after it gives no use, which counts as a difference. In the
    // next pair SpareA comes first with nothing to compare, so Arrow's "3: Pit" stands for both.
    EXPECT_EQ(value(panel->whereUsedValue()), "{Multiple}");
    panel->selectRows({SpareA, Arrow});
    EXPECT_EQ(value(panel->whereUsedValue()), "3: Pit");
}

TEST_F(BitmapPanelTest, UncheckingDitherWritesBothSelectedInOneStepAndFillingWritesNothing)
{
    // The first selection turns the box undetermined, the second turns it back to checked. Both
    // changes come from filling the pane and must not be taken for a user's click.
    panel->selectRows({Logo, Badge});
    panel->selectRows({Logo, Gear});
    EXPECT_TRUE(steps().empty()) << "filling the pane, the undetermined box among it, writes nothing";

    panel->ditherBox()->Set3StateValue(wxCHK_UNCHECKED);
    // Setting the state from code sends no check box event, so the command is called by hand.
    panel->applyDither();
    EXPECT_FALSE(graphicOf(Logo).dither());
    EXPECT_FALSE(graphicOf(Gear).dither());
    EXPECT_TRUE(graphicOf(Flag).dither()) << "not selected";
    // Starts at 9, a value the setting never has here, so the 0 expected below must come from the
    // read. Reading the item directly shows that the change reached the setup and not just the
    // graphic object.
    std::uint8_t smooth = 9;
    ASSERT_TRUE(itemOf(Logo)->getValue(VID_SMOOTH, &smooth, sizeof smooth));
    EXPECT_EQ(smooth, 0);
    EXPECT_EQ(steps(), (std::vector<std::string>{"Set graphic dithering mode"}));

    // Undetermined counts as on.
    panel->selectRows({Logo, Badge, Gear});
    // The selection holds Badge, still undithered, beside two just switched off by the step above,
    // so all three are off before the command switches them on.
    panel->ditherBox()->Set3StateValue(wxCHK_UNDETERMINED);
    panel->applyDither();
    EXPECT_TRUE(graphicOf(Badge).dither());
    EXPECT_TRUE(graphicOf(Logo).dither());
}

TEST_F(BitmapPanelTest, MergingThreeIntoTheSecondRepointsTheirGaugesInOneStep)
{
    panel->selectRows({Logo, Badge, Gear});
    // Stands for the user's choice in the picker: Badge, the middle one of the three, is kept and
    // the other two go. Choosing neither the first nor the last shows that the choice counts and
    // not the position.
    answer = [&](wxDialog& dialog) {
        auto& picking = static_cast<GraphicPickerDialog&>(dialog);
        EXPECT_EQ(picking.shownModel()->rowCount(), 3) << "only the selected graphics";
        picking.selectSource(sources[Badge].get());
        picking.accept();
        return static_cast<int>(wxID_OK);
    };
    // Held before the merge, because Badge's row can change once Logo in front of it is removed.
    // The expected selection is therefore worked out from the item.
    const kelm::RCPtr<SetupItem> badge = itemOf(Badge);
    panel->mergeSelected();
    EXPECT_EQ(titles, (std::vector<std::string>{"Select Merge Graphic"}));
    EXPECT_EQ(bitmapCount(), 6);
    EXPECT_TRUE(badge->isAttached());
    for (int row : {Logo, Badge, Gear}) {
        for (const kelm::RCPtr<SetupItem>& gauge : gauges[row])
            EXPECT_EQ(shownBy(gauge), badge) << "a gauge of row " << row;
    }
    EXPECT_EQ(rpm->getReference(GraphicReference), badge) << "the channel too";
    EXPECT_EQ(panel->selectedRows(), (std::vector<int>{graphics().rowOfItem(badge)}));
    // The uses of all three come together, each page named once: Logo brings both pages and RPM,
    // Badge brings page 1, and Gear brings page 3 twice.
    EXPECT_EQ(value(panel->whereUsedValue()), "1: Race,3: Pit,RPM");
    EXPECT_EQ(steps(), (std::vector<std::string>{"Merge graphics"}));

    m_history.undo();
    EXPECT_EQ(bitmapCount(), 8);
    for (int row : {Logo, Gear}) {
        // Fetched from the setup by position and not through sources, so this also checks that
        // undo put the graphics back in their former places.
        const kelm::RCPtr<SetupItem> restored = setupItem().childAt(TID_BITMAP, row);
        for (const kelm::RCPtr<SetupItem>& gauge : gauges[row])
            EXPECT_EQ(shownBy(gauge), restored) << "row " << row << " shows its own graphic again";
    }
}

TEST_F(BitmapPanelTest, CancellingTheMergeChoiceChangesNothing)
{
    panel->selectRows({Logo, Badge});
    panel->mergeSelected();   // the dialog is answered with Cancel
    // One dialog did open, so the unchanged setup is the result of the cancelled choice and not of
    // a command that never started.
    EXPECT_EQ(titles.size(), 1u);
    EXPECT_EQ(bitmapCount(), 8);
    EXPECT_TRUE(steps().empty());
}

TEST_F(BitmapPanelTest, DeleteRemovesTheSelectedAndTheirReferencesInOneStep)
{
    panel->selectRows({Logo, Gear});
    panel->deleteSelected();
    EXPECT_EQ(bitmapCount(), 6);
    for (int row : {Logo, Gear}) {
        // For Logo this includes the channel, which must lose its reference too although it is not
        // a gauge.
        for (const kelm::RCPtr<SetupItem>& gauge : gauges[row])
            EXPECT_FALSE(gauge->getReference(GraphicReference)) << "row " << row;
    }
    EXPECT_TRUE(shownBy(gauges[Badge][0])) << "others keep theirs";
    EXPECT_EQ(steps(), (std::vector<std::string>{"Delete graphics"}));
    EXPECT_TRUE(panel->selectedRows().empty()) << "no vanished row stays selected";
    EXPECT_EQ(value(panel->whereUsedValue()), "[unused]");

    m_history.undo();
    EXPECT_EQ(bitmapCount(), 8);
    EXPECT_TRUE(gauges[Logo][0]->getReference(GraphicReference));
}

TEST_F(BitmapPanelTest, DeleteAllUnusedRemovesExactlyTheUnreferenced)
{
    // One selected graphic goes and one stays, so the test also shows that the selection keeps the
    // survivor and drops the other.
    panel->selectRows({Badge, SpareA});
    // Both items are held before the command, since afterwards their sources can no longer be
    // relied on to reach them.
    const kelm::RCPtr<SetupItem> spareA = itemOf(SpareA);
    const kelm::RCPtr<SetupItem> spareB = itemOf(SpareB);
    panel->deleteUnused();
    EXPECT_EQ(bitmapCount(), 6);
    EXPECT_FALSE(spareA->isAttached());
    EXPECT_FALSE(spareB->isAttached());
    EXPECT_EQ(steps(), (std::vector<std::string>{"Delete unused graphics"}));
    EXPECT_EQ(panel->selectedRows(), (std::vector<int>{graphics().rowOfItem(itemOf(Badge))}));

    // Everything left is used: nothing changes and no step is added.
    panel->deleteUnused();
    EXPECT_EQ(bitmapCount(), 6);
    // Still the one step of the first call: a command that finds nothing to delete must not leave
    // an empty entry in the history.
    EXPECT_EQ(steps().size(), 1u);
}

TEST_F(BitmapPanelTest, ImportReusesAHeldFileAndReportsAnUnreadableOne)
{
    const kelm::String path = imageFile("held.png", 10, 10, 40);
    const kelm::GuardedPtr<GraphicSource> held = edit([&] { return graphics().addGraphicFromFile(path, L""); });
    // Adding the graphic was a step of its own. Clearing it leaves only the import for steps() to
    // return.
    m_history.clearUndo();
    // Same path but another size, 20 x 5 instead of 10 x 10, so the size shows whether the file
    // was read again.
    imageFile("held.png", 20, 5, 90);   // the file changed since
    chosenFile = path;
    panel->importGraphic();
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_EQ(fileDialogs[0].title, "Select Image File");
    EXPECT_EQ(bitmapCount(), 9) << "no second graphic";
    EXPECT_EQ(held->graphicAt(0)->size(), wxSize(20, 5)) << "read again from its file";
    // Rows count from 0, so the ninth graphic, added after the fixture's eight, is row 8.
    EXPECT_EQ(panel->selectedRows(), (std::vector<int>{8}));
    EXPECT_EQ(steps(), (std::vector<std::string>{"Load graphic"}));

    const kelm::String fresh = imageFile("fresh.png", 8, 8);
    chosenFile = fresh;
    panel->importGraphic();
    EXPECT_EQ(bitmapCount(), 10);
    EXPECT_EQ(panel->selectedRows(), (std::vector<int>{9}));

    const std::filesystem::path bad = m_files / "notes.png";
    // The extension promises a picture but the content is plain text, so the failure comes from
    // reading the file and not from its name.
    testsupport::writeFile(bad, "these are not pixels");
    chosenFile = kelm::String::fromUtf8(bad.string());
    answerBoxesWith(wxID_OK);
    panel->importGraphic();
    ASSERT_EQ(boxTexts.size(), 1u);
    EXPECT_TRUE(boxSaid(0, "Failed to load image from file: " + bad.string())) << boxTexts[0];
    EXPECT_EQ(bitmapCount(), 10) << "nothing added";

    // Under automation the text becomes the last error.
    ++gui::msgbox::messageBoxSuppression();
    panel->importGraphic();
    --gui::msgbox::messageBoxSuppression();
    // Still the one box from before: while the counter is above zero the text is stored and no box
    // appears. The counter is lowered again at once, as it is shared by all message boxes.
    EXPECT_EQ(boxTexts.size(), 1u);
    EXPECT_EQ(gui::msgbox::lastErrorText().utf8_string(), "Failed to load image from file: " + bad.string());

    chosenFile.clear();
    panel->importGraphic();
    EXPECT_EQ(bitmapCount(), 10) << "a cancelled dialog adds nothing";
}

TEST_F(BitmapPanelTest, ReplaceLoadsTheNewPictureOrLetsTheFailurePassUnchanged)
{
    panel->selectRows({Logo});
    const std::filesystem::path bad = m_files / "broken.png";
    testsupport::writeFile(bad, "no picture");
    chosenFile = kelm::String::fromUtf8(bad.string());
    // Unlike an import, which shows a message, a failed replacement hands its exception to the
    // caller. Size, file name and history must then be as before.
    EXPECT_THROW(panel->replaceCurrent(), kelm::Exception);
    EXPECT_EQ(graphicOf(Logo).size(), wxSize(32, 32));
    EXPECT_EQ(graphicOf(Logo).file().path, L"logo.png");
    EXPECT_TRUE(steps().empty()) << "the step closed with nothing in it";

    const kelm::String path = imageFile("new-logo.png", 16, 8);
    chosenFile = path;
    panel->replaceCurrent();
    EXPECT_EQ(graphicOf(Logo).size(), wxSize(16, 8));
    // The picture is exchanged inside the existing item, so references to it stay valid and need
    // no repointing.
    EXPECT_EQ(shownBy(gauges[Logo][0]), itemOf(Logo)) << "its gauges still show it";
    EXPECT_EQ(steps(), (std::vector<std::string>{"Replace graphic"}));
    EXPECT_EQ(value(panel->resolutionValue()), "16 x 8");
}

TEST_F(BitmapPanelTest, ExportingOneToANameWithoutExtensionWritesPng)
{
    panel->selectRows({Logo});
    const std::filesystem::path folder = exportFolder();
    chosenFile = kelm::String::fromUtf8((folder / "logo").string());
    answerBoxesWith(wxID_OK);
    panel->exportSelected();
    ASSERT_EQ(fileDialogs.size(), 1u);
    EXPECT_EQ(fileDialogs[0].title, "Save Image File");
    EXPECT_EQ(fileDialogs[0].file, "logo.png") << "the graphic's name offered";
    EXPECT_TRUE(std::filesystem::exists(folder / "logo.png"));
    wxImage written;
    // Loaded explicitly as PNG, so the test checks the written format and not just the extension.
    ASSERT_TRUE(written.LoadFile((folder / "logo.png").string(), wxBITMAP_TYPE_PNG));
    EXPECT_EQ(written.GetSize(), wxSize(32, 32));
    ASSERT_EQ(boxTexts.size(), 1u);
    EXPECT_TRUE(boxSaid(0, "Export successful"));
    EXPECT_TRUE(steps().empty()) << "no undo step";

    // A bitmap file by its extension; a cancelled dialog ends silently.
    chosenFile = kelm::String::fromUtf8((folder / "logo.bmp").string());
    panel->exportSelected();
    ASSERT_TRUE(written.LoadFile((folder / "logo.bmp").string(), wxBITMAP_TYPE_BMP));
    chosenFile.clear();
    panel->exportSelected();
    // One box for the PNG and one for the BMP file; the cancelled export adds none.
    EXPECT_EQ(boxTexts.size(), 2u);
}

TEST_F(BitmapPanelTest, ExportingOneAsksBeforeTheAddedExtensionMeetsAFile)
{
    panel->selectRows({Badge});
    const std::filesystem::path folder = exportFolder();
    // The file dialog was given "logo" without extension, so it could not ask about "logo.png"
    // itself. The command has to ask once it has added the extension.
    testsupport::writeFile(folder / "logo.png", "kept");
    chosenFile = kelm::String::fromUtf8((folder / "logo").string());
    std::vector<int> conflicts;
    // The first conflict is cancelled and the second answered with "keep both", so one handler
    // serves both exports. Other boxes, such as the success message, get OK.
    answer = [&](wxDialog& dialog) {
        if (showsText(dialog, "already exists")) {
            conflicts.push_back(1);
            return static_cast<int>(conflicts.size() == 1 ? wxID_CANCEL : wxID_COPY);
        }
        return static_cast<int>(wxID_OK);
    };
    panel->exportSelected();
    EXPECT_EQ(conflicts.size(), 1u);
    EXPECT_EQ(testsupport::readFile(folder / "logo.png"), "kept") << "cancelled: nothing written";

    panel->exportSelected();
    EXPECT_EQ(conflicts.size(), 2u);
    EXPECT_EQ(testsupport::readFile(folder / "logo.png"), "kept") << "keep both";
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2u) << "the graphic beside the kept file";
}

TEST_F(BitmapPanelTest, ExportingSeveralAsksAboutEachExistingFileUnlessAppliedToAll)
{
    const std::filesystem::path folder = exportFolder();
    // The old files are 3 bytes long, so a size above 3 later proves that they were replaced.
    // Badge has no file yet and causes no question.
    testsupport::writeFile(folder / "logo.png", "old");
    testsupport::writeFile(folder / "gear.png", "old");
    UserSettings::instance().setValue(ImageFolderSetting, kelm::Variant(kelm::String::fromUtf8(m_files.path().string())));
    panel->selectRows({Logo, Badge, Gear});

    // Asked twice, replacing each time.
    int conflicts = 0;
    answer = [&](wxDialog& dialog) {
        if (dynamic_cast<gui::TaskDialog*>(&dialog) != nullptr && showsText(dialog, "already exists")) {
            if (++conflicts == 1) {
                testsupport::showAndSaveScreenshot(&dialog, "images-export-conflict");
                // Taking the screenshot shows the dialog, so it is hidden again before the answer
                // is returned.
                dialog.Hide();
            }
            return static_cast<int>(wxID_REPLACE);
        }
        return static_cast<int>(wxID_OK);
    };
    panel->exportSelected();
    ASSERT_EQ(folderDialogs.size(), 1u);
    EXPECT_EQ(folderDialogs[0].title, "Export multiple graphics to folder");
    EXPECT_EQ(folderDialogs[0].start, m_files.path().string());
    // One question each for logo.png and gear.png; badge.png was free.
    EXPECT_EQ(conflicts, 2);
    for (const char* name : {"logo.png", "badge.png", "gear.png"})
        EXPECT_GT(std::filesystem::file_size(folder / name), 3u) << name << " written";

    // With "Apply to all conflicts" ticked, asked once; "keep both" writes the proposed names.
    conflicts = 0;
    answer = [&](wxDialog& dialog) {
        // The check box exists only on the task dialog, hence the cast before the text is looked
        // at.
        if (auto* task = dynamic_cast<gui::TaskDialog*>(&dialog); task != nullptr && showsText(dialog, "already exists")) {
            ++conflicts;
            task->checkBox()->SetValue(true);
            return static_cast<int>(wxID_COPY);
        }
        return static_cast<int>(wxID_OK);
    };
    panel->exportSelected();
    EXPECT_EQ(conflicts, 1);
    std::set<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files.insert(entry.path().filename().string());
    EXPECT_EQ(files.size(), 6u) << "three kept beside the three written before";

    // Skip leaves a graphic out; cancel ends the export with what was written.
    std::filesystem::remove(folder / "badge.png");
    answer = [&](wxDialog& dialog) {
        return static_cast<int>(showsText(dialog, "already exists") ? wxID_CANCEL : wxID_OK);
    };
    panel->exportSelected();
    // Logo comes before Badge and its file exists, so the export ends there. A later graphic is
    // not written even though its name is free.
    EXPECT_FALSE(std::filesystem::exists(folder / "badge.png")) << "cancelled at the first conflict, before it";
}

TEST_F(BitmapPanelTest, ExportTargetsStayInTheChosenFolder)
{
    const std::filesystem::path folder = exportFolder();
    edit([&] {
        // Names stored in a setup may contain folder steps. Only the last part is used, giving
        // "evil.png", and ".." leaves no usable name, so "image.png" takes its place.
        itemOf(SpareA)->setString(VID_FILE_NAME, L"..\\..\\evil.png");
        itemOf(SpareB)->setString(VID_FILE_NAME, L"..");
    });
    // The names were changed on the items, so the graphics have to load them again before the
    // export uses them.
    graphicOf(SpareA).load();
    graphicOf(SpareB).load();
    answerBoxesWith(wxID_OK);
    panel->selectRows({SpareA, SpareB});
    panel->exportSelected();
    EXPECT_TRUE(std::filesystem::exists(folder / "evil.png"));
    EXPECT_TRUE(std::filesystem::exists(folder / "image.png"));
    // The parent of the export folder must stay free of the file.
    EXPECT_FALSE(std::filesystem::exists(m_files.path() / "evil.png"));
    ASSERT_EQ(boxTexts.size(), 1u);
    EXPECT_TRUE(boxSaid(0, "Export successful"));
}

TEST_F(BitmapPanelTest, FailedWritesAreReportedTogetherAndCancellingTheFolderDialogDoesNothing)
{
    panel->selectRows({Logo, Badge});
    chosenFolder.clear();
    answerBoxesWith(wxID_OK);
    panel->exportSelected();
    EXPECT_EQ(folderDialogs.size(), 1u);
    EXPECT_TRUE(boxTexts.empty()) << "nothing shown";

    // A folder that is not there: every write fails, and each is named.
    chosenFolder = kelm::String::fromUtf8((m_files / "missing" / "deeper").string());
    // One export shows two boxes: first that it failed, then a list with the name of each graphic
    // that could not be written.
    panel->exportSelected();
    ASSERT_EQ(boxTexts.size(), 2u);
    EXPECT_TRUE(boxSaid(0, "File export failed"));
    EXPECT_TRUE(boxSaid(1, "Graphic export failed:"));
    EXPECT_TRUE(boxSaid(1, "logo.png")) << boxTexts[1];
    EXPECT_TRUE(boxSaid(1, "badge.png")) << "the loop goes on after a failure";

    ++gui::msgbox::messageBoxSuppression();
    panel->exportSelected();
    --gui::msgbox::messageBoxSuppression();
    // The count is unchanged, as the suppressed message goes to the last error text instead.
    EXPECT_EQ(boxTexts.size(), 2u);
    EXPECT_NE(gui::msgbox::lastErrorText().find(L"Graphic export failed:"), kelm::String::npos);
}

TEST_F(BitmapPanelTest, ShowSetupItemSelectsTheRowAndAnswersFalse)
{
    // The answer is false even though the row was found and selected, so callers cannot read
    // success from it.
    EXPECT_FALSE(panel->showSetupItem(itemOf(Flag)));
    EXPECT_EQ(panel->selectedRows(), (std::vector<int>{Flag}));
    EXPECT_FALSE(panel->showSetupItem(rpm));
    EXPECT_EQ(panel->selectedRows(), (std::vector<int>{Flag})) << "an item that is no graphic changes nothing";
}

TEST_F(BitmapPanelTest, TheConfigureTabBuildsThePageForImages)
{
    // Must come before the tab selects the page, because this makes "images" known to it.
    installImagesArea();
    auto* tab = new ConfigureTab(frame.get(), nullptr);
    testsupport::showAloneInFrame(*frame, *tab, wxSize(900, 560), true);
    tab->setSetup(shared());
    ASSERT_TRUE(tab->selectPage(L"images"));
    auto* page = dynamic_cast<GraphicBitmapPanel*>(tab->currentPagePanel());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->model(), &graphics());
    page->selectRows({Logo});
    testsupport::runPendingEvents();
    frame->Update();
    testsupport::saveScreenshot(frame.get(), "images-page-in-configure-tab");
    // The registration is static and outlives this tab, so an empty one takes its place for the
    // tests that follow.
    ConfigureTab::registerPage(L"images", {});
}

TEST_F(BitmapPanelTest, TheSplitterIsWhereTheLastPanelLeftIt)
{
    kelm::ISettings* const store = kelm::applicationSettings();
    ASSERT_NE(store, nullptr);
    panel->splitter()->setSashPositions(210, -1);
    const kelm::String state = panel->splitter()->stateText();
    panel->Destroy();
    // Waits until the frame has no child left, since the state is written to the settings as the
    // panel goes away and is compared right after.
    testsupport::runEventLoopUntil([this] { return frame->GetChildren().empty(); });
    EXPECT_EQ(store->value(GraphicBitmapPanel::SplitterSetting, kelm::Variant()).toString(), state) << "saved";

    auto* next = new GraphicBitmapPanel(frame.get());
    EXPECT_EQ(next->splitter()->stateText(), state) << "loaded when built";
    EXPECT_EQ(next->splitter()->firstPosition(), 210);
    // The old panel is destroyed, so the fixture's pointer must move to the new one.
    panel = next;
    // The application settings are shared by the tests. Without this, panels built later would
    // start with the sash at 210.
    store->remove(GraphicBitmapPanel::SplitterSetting);
}
