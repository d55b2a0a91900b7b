// The DBC export command: the dialog's entries, preselection and selection, and the command
// through a file-dialog runner (what Cancel and OK write, and the folder remembered).
// Screenshot "exportcandialog".
#include "dbc/can_exportcandialog.h"

#include "support/actions_testresources.h"
#include "support/test_channelcompanionfixture.h"

#include "settings_usersettings.h"

#include "can/setup_cantransmit.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/dialogs/kelm_gui_wx_filedialog.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace gui = kelm::gui::wx;

namespace {

// Display type 9 has two CAN buses.
constexpr std::uint16_t TwoPortDisplay = 9;

// The texts in row order, so a comparison checks the order of the entries as well as their
// wording.
std::vector<std::string> entries(const gui::DataBoundComboBox<std::uint32_t>& combo)
{
    std::vector<std::string> texts;
    for (int row = 0; row < combo.count(); ++row)
        texts.push_back(combo.itemText(row).toUtf8());
    return texts;
}

// Answers modal dialogs through a function for the length of a scope. The presenter found at the
// start is put back at the end, even when a failed assertion leaves the test early.
class ScopedPresenter
{
public:
    explicit ScopedPresenter(gui::ModalPresenter presenter) : m_previous(gui::setModalPresenter(std::move(presenter))) {}
    ~ScopedPresenter() { gui::setModalPresenter(std::move(m_previous)); }
    // A copy would put the previous presenter back a second time.
    ScopedPresenter(const ScopedPresenter&) = delete;
    ScopedPresenter& operator=(const ScopedPresenter&) = delete;

private:
    gui::ModalPresenter m_previous;
};

// Does for file dialogs what ScopedPresenter does for modal ones.
class ScopedFileRunner
{
public:
    explicit ScopedFileRunner(gui::FileDialogRunner runner) : m_previous(gui::setFileDialogRunner(std::move(runner))) {}
    ~ScopedFileRunner() { gui::setFileDialogRunner(std::move(m_previous)); }
    ScopedFileRunner(const ScopedFileRunner&) = delete;
    ScopedFileRunner& operator=(const ScopedFileRunner&) = delete;

private:
    gui::FileDialogRunner m_previous;
};

// Gives each test a setup for two ports with a transmit message on the second, a parent frame and
// two temporary folders. The user's remembered "dbc" folder is replaced for the test and restored
// afterwards.
class ExportCanDialogTest : public ::testing::Test
{
protected:
    ExportCanDialogTest()
    {
        actions_test::loadShippedIcons();
        frame->Show();
        // Has to be read before the next line overwrites it.
        m_savedFolder = UserSettings::instance().getLastFolder(L"dbc");
        UserSettings::instance().setLastFolder(L"dbc", kelm::String(m_remembered.path().wstring()));
        // Ports count from 0, so 1 is the port the dialog lists as "CAN 2".
        createCanTransmitMessage(*setup, {}, 1);
        testsupport::runPendingEvents();
    }

    ~ExportCanDialogTest() override
    {
        // Runs while the temporary folders still exist, as members are destroyed only after this
        // body.
        UserSettings::instance().setLastFolder(L"dbc", m_savedFolder);
        // release() empties the pointer, so FrameDeleter does not destroy the frame a second time.
        frame.release()->Destroy();
        // Destroy() only queues a top-level window for deletion. Running the events here deletes
        // the frame and its dialogs before the setup they were given goes away.
        testsupport::runPendingEvents();
        setup.reset();
    }

    std::string rememberedFolder() { return UserSettings::instance().getLastFolder(L"dbc").toUtf8(); }

    ScopedChannelCompanion m_companion;
    std::shared_ptr<SetupModel> setup = newSetupModel(TwoPortDisplay);
    testsupport::TempDir m_remembered;
    testsupport::TempDir m_target;
    // Covers a constructor that throws after the frame was made. wxWidgets wants top-level windows
    // ended with Destroy() rather than delete, as events for them may still be waiting.
    struct FrameDeleter
    {
        void operator()(wxFrame* window) const
        {
            if (window != nullptr)
                window->Destroy();
        }
    };
    std::unique_ptr<wxFrame, FrameDeleter> frame{new wxFrame(nullptr, wxID_ANY, L"Export", wxPoint(40, 40))};

private:
    kelm::String m_savedFolder;
};

} // namespace

TEST_F(ExportCanDialogTest, ListsThePortsAndDirectionsAndPreselectsTheChoice)
{
    // The entries and rows below hold only for a display with two ports, so the test stops here
    // otherwise.
    ASSERT_EQ(setup->displayDefinition().nCAN, 2);
    auto* dialog = new gui::ExportCANDialog(frame.get(), *setup, {1, ExportCANSelection::Transmit});
    EXPECT_EQ(dialog->GetTitle().ToStdString(), "Export CAN Signal Database");
    EXPECT_TRUE(dialog->HasFlag(wxRESIZE_BORDER));
    EXPECT_EQ(entries(*dialog->portCombo()), (std::vector<std::string>{"CAN 1", "CAN 2"}));
    EXPECT_EQ(entries(*dialog->directionCombo()), (std::vector<std::string>{"All", "Receive (Rx)", "Transmit (Tx)"}));
    EXPECT_EQ(dialog->selection(), (ExportCANSelection{1, ExportCANSelection::Transmit}));

    // Row 1 is "Receive (Rx)" and row 0 is "CAN 1". Both differ from the preselection, so the next
    // check shows that selection() follows the combos and not the constructor's argument.
    dialog->directionCombo()->selectRow(1);
    dialog->portCombo()->selectRow(0);
    EXPECT_EQ(dialog->selection(), (ExportCANSelection{0, ExportCANSelection::Receive}));
    dialog->Show();
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(dialog, "exportcandialog");
    dialog->Destroy();

    // A choice no entry carries leaves the combo without a selection, which reads 0.
    auto* unmatched = new gui::ExportCANDialog(frame.get(), *setup, {7, ExportCANSelection::Receive});
    EXPECT_EQ(unmatched->portCombo()->currentRow(), -1);
    EXPECT_EQ(unmatched->selection(), (ExportCANSelection{0, ExportCANSelection::Receive}));
    unmatched->Destroy();
    testsupport::runPendingEvents();
}

// Runs the command three times: the export dialog cancelled, then accepted with the file dialog
// cancelled, then both accepted. Only the last may write the file and change the remembered
// folder.
TEST_F(ExportCanDialogTest, CancelWritesNothingAndOkWritesTheFileAndRemembersItsFolder)
{
    const std::filesystem::path target = m_target / "port.dbc";
    const std::string remembered = rememberedFolder();
    int fileDialogs = 0;
    // Captured by reference like ending below, so changing either between calls changes what the
    // next run is answered. Both are declared before the scoped objects and so outlive the
    // functions that use them.
    gui::FileDialogResult answer;
    ScopedFileRunner files([&](gui::FileDialog& dialog) {
        ++fileDialogs;
        EXPECT_EQ(dialog.GetMessage().ToStdString(), "Export CAN");
        EXPECT_EQ(dialog.GetWildcard().ToStdString(), "Signal Database Files (*.dbc)|*.dbc");
        EXPECT_TRUE(dialog.HasFlag(wxFD_SAVE) && dialog.HasFlag(wxFD_OVERWRITE_PROMPT));
        EXPECT_EQ(dialog.GetDirectory().ToStdString(), remembered);
        return answer;
    });
    int ending = gui::Dialog::CancelId;
    ExportCANSelection shownWith;
    ScopedPresenter presenter([&](wxDialog& shown) {
        auto& dialog = dynamic_cast<gui::ExportCANDialog&>(shown);
        // Taken before the direction is changed, so it records what the command preselected.
        shownWith = dialog.selection();
        // Row 2 is Transmit, while each call asks for Receive. The file can therefore show whether
        // the dialog's choice or the argument was exported.
        dialog.directionCombo()->selectRow(2);
        return ending;
    });

    gui::exportCanSignalDatabase(frame.get(), *setup, {1, ExportCANSelection::Receive});
    EXPECT_EQ(shownWith, (ExportCANSelection{1, ExportCANSelection::Receive}));
    // After Cancel the command must not go on to ask for a file.
    EXPECT_EQ(fileDialogs, 0);

    // The answer is still not accepted, so this run reaches the file dialog and ends there.
    ending = gui::Dialog::OkId;
    gui::exportCanSignalDatabase(frame.get(), *setup, {1, ExportCANSelection::Receive});
    EXPECT_EQ(fileDialogs, 1);
    EXPECT_EQ(rememberedFolder(), remembered);
    EXPECT_FALSE(std::filesystem::exists(target));

    answer.accepted = true;
    answer.paths = {kelm::String(target.wstring())};
    answer.directory = kelm::String(m_target.path().wstring());
    gui::exportCanSignalDatabase(frame.get(), *setup, {1, ExportCANSelection::Receive});
    EXPECT_EQ(rememberedFolder(), m_target.path().string());
    std::ifstream file(target);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A DBC file writes identifiers in decimal, so 256 is 0x100. The name belongs to the transmit
    // message the fixture made on port index 1.
    EXPECT_NE(text.find("BO_ 256 CAN_Tx2_1"), std::string::npos) << "the dialog's direction, Transmit";
    testsupport::runPendingEvents();
    int dialogs = 0;
    // wxTopLevelWindows can still list a window that is waiting for deletion, so those in
    // wxPendingDelete are not counted.
    for (wxWindow* window : wxTopLevelWindows)
        dialogs += dynamic_cast<gui::ExportCANDialog*>(window) != nullptr && !wxPendingDelete.Member(window);
    EXPECT_EQ(dialogs, 0) << "every dialog is destroyed";
}

TEST_F(ExportCanDialogTest, AFailedWriteIsReportedAndLeavesNoFile)
{
    ScopedPresenter presenter([](wxDialog&) { return gui::Dialog::OkId; });
    // The folder "none" is never created, so the file cannot be opened for writing.
    const std::filesystem::path missing = m_target / "none" / "port.dbc";
    ScopedFileRunner files([&](gui::FileDialog&) {
        gui::FileDialogResult answer;
        answer.accepted = true;
        answer.paths = {kelm::String(missing.wstring())};
        // Names a folder that exists, so only the path of the file is at fault.
        answer.directory = kelm::String(m_target.path().wstring());
        return answer;
    });
    // Lives to the end of the test, so the error text is read while the scope is still active.
    const gui::msgbox::AutomationScope quiet;
    gui::exportCanSignalDatabase(frame.get(), *setup, {1, ExportCANSelection::All});
    // Checking the folder covers the file too, and shows that the export did not create the folder
    // to make room for it.
    EXPECT_FALSE(std::filesystem::exists(missing.parent_path()));
    EXPECT_NE(gui::msgbox::lastErrorText().toUtf8().find("could not be written"), std::string::npos);
}
