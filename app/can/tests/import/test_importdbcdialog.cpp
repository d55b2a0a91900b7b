// The DBC import dialog under the display: loading fills the tree, OK imports and ends the
// dialog, a failing OK shows the guard's text and leaves it open, a failing load leaves no
// model and openDbcImport no dialog. Screenshot "importdbcdialog" (toyota_adas.dbc loaded).
#include "import/can_importdbcdialog.h"
#include "import/test_importfixture.h"

#include "gui/grid/kelm_gui_wx_treegrid.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

namespace msgbox = kelm::gui::wx::msgbox;

class ImportDbcDialogTest : public ImportTest
{
protected:
    kelm::String toyota() { return kelm::String::fromUtf8(opendbcPath("dbc/toyota_adas.dbc")); }

    // Destroys the dialog when the test ends, however it ends.
    struct Owned
    {
        // The weak reference becomes null when the window is destroyed, so the destructor does not
        // touch a dialog that is already gone.
        wxWeakRef<ImportDbcDialog> dialog;
        ~Owned()
        {
            if (dialog)
                dialog->Destroy();
            // Destroying a top-level window in wxWidgets only schedules its deletion; handling the
            // pending events lets it happen before the next test.
            testsupport::runPendingEvents();
        }
    };
};

TEST_F(ImportDbcDialogTest, TitlesKeysAndModes)
{
    EXPECT_EQ(ImportDbcDialog::titleOfMode(0).toUtf8(), "Import CAN");
    EXPECT_EQ(ImportDbcDialog::titleOfMode(1).toUtf8(), "Replace CAN");
    EXPECT_EQ(ImportDbcDialog::geometryKeyOfMode(0).toUtf8(), "ImportDbcDialog/geometry");
    EXPECT_EQ(ImportDbcDialog::geometryKeyOfMode(1).toUtf8(), "ReplaceDbcDialog/geometry");
    try {
        // The constructor itself rejects an unknown mode, so no window is left to destroy and the
        // next line is reached only if it did not throw.
        ImportDbcDialog dialog(nullptr, 0, m_setup, 2);
        ADD_FAILURE() << "mode 2 made a dialog";
    } catch (const std::domain_error& error) {
        EXPECT_STREQ(error.what(), "Import DBC mode not handled");
    }
    Owned owned{new ImportDbcDialog(nullptr, 0, m_setup, 1)};
    EXPECT_EQ(owned.dialog->GetTitle(), "Replace CAN");
    EXPECT_EQ(owned.dialog->GetName(), "ImportDbcDialog");
    EXPECT_TRUE(owned.dialog->HasFlag(wxRESIZE_BORDER));
    // A new dialog has no model until loadFile succeeds.
    EXPECT_EQ(owned.dialog->model(), nullptr);
}

TEST_F(ImportDbcDialogTest, LoadingFillsTheTreeAndOkImportsAndEnds)
{
    Owned owned{new ImportDbcDialog(nullptr, 0, m_setup, 0)};
    ImportDbcDialog& dialog = *owned.dialog;
    dialog.loadFile(toyota());
    ASSERT_NE(dialog.model(), nullptr);
    EXPECT_EQ(dialog.tree()->model() != nullptr, true);
    EXPECT_GT(dialog.tree()->model()->rowCount(kelm::ModelIndex::invalid()), 0);
    dialog.Show();
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(&dialog, "importdbcdialog");

    int questions = 0;
    // Answers clashes within the file without opening the question dialog, which would wait for a
    // user.
    dialog.setDuplicateResolver([&questions](const DuplicatePrompt&) {
        ++questions;
        return DuplicateChoice{DuplicateChoice::Keep, true};
    });
    // Runs the import as a press on OK would, and ends the dialog only when it succeeds.
    dialog.accept();
    EXPECT_TRUE(dialog.hasEnded());
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    EXPECT_FALSE(sources().empty());
    // However many signals the file holds, the import is a single undo step.
    EXPECT_EQ(m_history.undoPosition(), 1u);
}

TEST_F(ImportDbcDialogTest, AFailingOkShowsTheErrorAndStaysOpen)
{
    // Port 7 is no port of the setup: as if it went while the dialog was open.
    Owned owned{new ImportDbcDialog(nullptr, 7, m_setup, 0)};
    owned.dialog->loadFile(toyota());
    owned.dialog->Show();
    // Error boxes do not wait for a user while this scope lives, and their text can be read
    // through lastErrorText.
    const msgbox::AutomationScope automation;
    owned.dialog->accept();
    EXPECT_FALSE(owned.dialog->hasEnded());
    EXPECT_FALSE(msgbox::lastErrorText().empty());
    EXPECT_EQ(m_history.undoPosition(), 0u) << "the failed run left nothing";
}

TEST_F(ImportDbcDialogTest, AFailedLoadLeavesNoModelAndNoDialog)
{
    Owned owned{new ImportDbcDialog(nullptr, 0, m_setup, 0)};
    // A good file is loaded first, so the checks below show that a failing load also drops the
    // model that was there.
    owned.dialog->loadFile(toyota());
    EXPECT_THROW(owned.dialog->loadFile(kelm::String(L"/no/such/file.dbc")), kelm::Exception);
    EXPECT_EQ(owned.dialog->model(), nullptr);
    // The grid keeps a model object after the failure, but one without rows, so it can still be
    // asked for its row count.
    EXPECT_EQ(owned.dialog->tree()->model()->rowCount(kelm::ModelIndex::invalid()), 0) << "the grid shows nothing";

    const std::filesystem::path empty = std::filesystem::temp_directory_path() / "importdbcdialog-nonet.dbc";
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the import opens the file.
    std::ofstream(empty) << "no network here\n";
    const msgbox::AutomationScope automation;
    // Unlike loadFile, which throws, this call shows the error itself and returns an empty
    // reference.
    const wxWeakRef<ImportDbcDialog> none = openDbcImport(nullptr, m_setup, 0, kelm::String(empty.wstring()), 0);
    EXPECT_FALSE(none);
    EXPECT_EQ(msgbox::lastErrorText().toUtf8(), "No CAN networks present in this file.");
    std::filesystem::remove(empty);

    const wxWeakRef<ImportDbcDialog> shown = openDbcImport(nullptr, m_setup, 0, toyota(), 1);
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->IsShown());
    EXPECT_EQ(shown->mode(), 1);
    // This dialog has no Owned around it, so the test destroys it itself and then lets the pending
    // events delete it.
    shown->Destroy();
    testsupport::runPendingEvents();
}

} // namespace
