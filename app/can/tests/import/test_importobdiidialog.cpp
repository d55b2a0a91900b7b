// The OBDII import dialog under the display: its title and form, OK importing and ending, the
// refusals that keep it open (another port in OBDII mode, the removal question declined), a
// cancelled identifier prompt that rolls back and still closes. Screenshot "importobdiidialog"
// (a two-port scan log loaded).
#include "import/can_importobdiidialog.h"
#include "import/test_obdiifixture.h"
#include "widgets/can_caniddialog.h"

#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/edits/kelm_gui_wx_canidedit.h"
#include "gui/grid/kelm_gui_wx_treegrid.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/modalhook.h>

#include <functional>

namespace {

namespace msgbox = kelm::gui::wx::msgbox;

// Answers every modal dialog of its life without showing it.
class ModalAnswer : public wxModalDialogHook
{
public:
    // Registering makes wxWidgets call Enter for each modal dialog from here on, until the
    // destructor unregisters. Tests therefore keep the object in a small block around the call
    // that asks.
    explicit ModalAnswer(std::function<int(wxDialog&)> answer) : m_answer(std::move(answer)) { Register(); }
    ~ModalAnswer() override { Unregister(); }
    // A result other than wxID_NONE becomes the return value of ShowModal at once, and the dialog
    // never appears. The title is noted before the answer, so the size of the list is the number
    // of questions asked.
    int Enter(wxDialog* dialog) override
    {
        titles.push_back(dialog->GetTitle().ToStdString());
        return m_answer(*dialog);
    }
    void Exit(wxDialog*) override {}
    std::vector<std::string> titles;

private:
    std::function<int(wxDialog&)> m_answer;
};

class ImportObdiiDialogTest : public ObdiiImportTest
{
protected:
    // Destroys the dialog when the test body ends, even after a failed assertion. The weak
    // reference turns null if the window has already gone, so it is not destroyed twice.
    struct Owned
    {
        wxWeakRef<ImportObdiiDialog> dialog;
        ~Owned()
        {
            if (dialog)
                dialog->Destroy();
            // Destroy only schedules the deletion of a top-level window, so the event loop has to
            // run for it to happen within the test.
            testsupport::runPendingEvents();
        }
    };

    // The returned reference is valid only as long as owned lives. Ports count from 0 here, and
    // the dialog's texts count from 1.
    ImportObdiiDialog& open(Owned& owned, std::unique_ptr<ImportObdiiModel> model, int onPort = 0)
    {
        owned.dialog = new ImportObdiiDialog(nullptr, onPort, m_setup);
        owned.dialog->setModel(std::move(model));
        owned.dialog->Show();
        return *owned.dialog;
    }
};

TEST_F(ImportObdiiDialogTest, TitleFormAndAScanLogShown)
{
    Owned owned;
    ImportObdiiDialog& dialog =
        open(owned, scanModel({port(500, {ecu(0x7E8, {12, 13, 28}), ecu(0x7E9, {12})}), port(250, {ecu(0x7EA, {13})})}, 1),
             1);
    EXPECT_EQ(dialog.GetTitle(), "Import OBDII on Port 2");
    EXPECT_EQ(dialog.GetName(), "ImportObdiiDialog");
    for (const long flag : {wxRESIZE_BORDER, wxMINIMIZE_BOX, wxCLOSE_BOX, wxSYSTEM_MENU, wxCAPTION})
        EXPECT_TRUE(dialog.HasFlag(flag)) << flag;
    // Every row starts expanded: the grid shows all ten.
    EXPECT_EQ(dialog.model()->root().childCount(), 2);
    // Two ports, three ECUs and 3 + 1 + 1 PIDs make the ten rows.
    EXPECT_EQ(dialog.tree()->model()->rowCount(kelm::ModelIndex::invalid()), 10);
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(&dialog, "importobdiidialog");

    // A second model replaces the first.
    dialog.setModel(scanModel({port(500, {ecu(0x7E8, {12})})}));
    // One port, one ECU and one PID: the rows of the first model are gone and not added to.
    EXPECT_EQ(dialog.tree()->model()->rowCount(kelm::ModelIndex::invalid()), 3);
}

TEST_F(ImportObdiiDialogTest, OkImportsAndEnds)
{
    Owned owned;
    ImportObdiiDialog& dialog = open(owned, scanModel({port(500, {ecu(0x7E8, {12})})}));
    // The dialog is shown without a modal loop, so accept() returns here, and the end of the
    // dialog has to be read from hasEnded() and the return code.
    dialog.accept();
    EXPECT_TRUE(dialog.hasEnded());
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    EXPECT_EQ(sourceNames(), (std::vector<std::string>{"EngineRpm"}));

    Owned empty;
    // Never shown and given no model: execImport still reports success, so a caller may close the
    // dialog.
    empty.dialog = new ImportObdiiDialog(nullptr, 0, m_setup);
    EXPECT_TRUE(empty.dialog->execImport()) << "no model: nothing to do";
}

TEST_F(ImportObdiiDialogTest, AnotherPortInObdiiModeRefusesAndChangesNothing)
{
    // Four ports, the fourth in OBDII mode.
    SetupItemImpl& channelsItem = *m_setup->setupItem();
    {
        const kelm::SetupUndoScope scope(*m_setup, kelm::String(L"More ports"));
        // Fills up to four connections, however many the display type starts with, so that index 3
        // exists for the next line.
        while (channelsItem.childCount(TID_CONNECTION) < 4)
            channelsItem.insertChild(TID_CONNECTION, -1)->insertValueT(VID_CONNECTION, std::uint8_t{4});
        channelsItem.childAt(TID_CONNECTION, 3)->insertValueT(VID_OBDII_PID, std::uint8_t{1});
    }
    // The result is an index from 0, so 3 here is the "Port 4" of the message below, and the
    // dialog's own port 1 is its "Port 2".
    EXPECT_EQ(obdiiPortConflict(*m_setup, 1), 3);
    EXPECT_EQ(obdiiPortConflict(*m_setup, 3), std::nullopt) << "its own port is no conflict";
    const std::vector<std::uint8_t> before = storeBytes();
    Owned owned;
    ImportObdiiDialog& dialog = open(owned, scanModel({port(500, {ecu(0x7E8, {12})})}, 1), 1);
    // Keeps the message box from appearing and waiting for a click; its text is read as the last
    // error instead.
    const msgbox::AutomationScope automation;
    dialog.accept();
    EXPECT_FALSE(dialog.hasEnded());
    EXPECT_EQ(msgbox::lastErrorText().toUtf8(),
              "Only one CAN port can be set to OBDII mode.\n\nPort 4 is currently in OBDII mode and must be set to "
              "normal mode before Port 2 can be set to OBDII mode.");
    EXPECT_EQ(storeBytes(), before);
}

TEST_F(ImportObdiiDialogTest, TheRemovalQuestionDeclinedChangesNothing)
{
    // The signal already on the port is what the removal question is about.
    existingSignal("Old");
    const std::vector<std::uint8_t> before = storeBytes();
    Owned owned;
    ImportObdiiDialog& dialog = open(owned, scanModel({port(500, {ecu(0x7E8, {12})})}));
    {
        // This answer must end with its block, before the second accept() asks again and needs the
        // other one.
        const ModalAnswer no([](wxDialog&) { return wxID_NO; });
        dialog.accept();
        EXPECT_EQ(no.titles.size(), 1u);
    }
    EXPECT_FALSE(dialog.hasEnded());
    EXPECT_EQ(storeBytes(), before);
    {
        const ModalAnswer yes([](wxDialog&) { return wxID_YES; });
        // The same dialog is accepted a second time, which shows that the refusal left it open and
        // its model usable.
        dialog.accept();
    }
    EXPECT_TRUE(dialog.hasEnded());
    EXPECT_EQ(sourceNames(), (std::vector<std::string>{"EngineRpm"}));
}

TEST_F(ImportObdiiDialogTest, TheIdentifierPromptAnsweredOrCancelled)
{
    Owned owned;
    ImportObdiiDialog& dialog = open(owned, scanModel({port(500, {ecu(0, {12, 13})})}));
    const std::vector<std::uint8_t> before = storeBytes();
    {
        std::vector<std::string> prompts;
        const ModalAnswer cancel([&prompts](wxDialog& shown) {
            // Records the prompts of the identifier dialog alone; any other modal dialog would be
            // cancelled too but would not show up in the list.
            if (auto* ask = dynamic_cast<CanIdDialog*>(&shown))
                prompts.push_back(ask->promptLabel()->GetLabel().ToStdString());
            return wxID_CANCEL;
        });
        dialog.accept();
        // Two PIDs of the unknown ECU lead to one question.
        EXPECT_EQ(prompts, (std::vector<std::string>{"Enter CAN ID for ECU ID 0x000"}));
    }
    EXPECT_TRUE(dialog.hasEnded()) << "a cancelled prompt still closes the dialog";
    EXPECT_EQ(storeBytes(), before);

    // The first dialog has ended, so the answered prompt needs a new one. Both windows live until
    // the test ends.
    Owned again;
    ImportObdiiDialog& second = open(again, scanModel({port(500, {ecu(0, {12, 13})})}));
    {
        const ModalAnswer enter([](wxDialog& shown) {
            auto* ask = dynamic_cast<CanIdDialog*>(&shown);
            if (ask == nullptr)
                return wxID_CANCEL;
            // The dialog is never shown, so the identifier must be put into its edit before OK is
            // returned; the caller finds it there afterwards.
            ask->canIdEdit()->setCanId(kelm::CanId::standard(0x7E0));
            return wxID_OK;
        });
        second.accept();
    }
    EXPECT_TRUE(second.hasEnded());
    for (const char* name : {"EngineRpm", "VehicleSpeed"})
        EXPECT_EQ(valueOf<std::uint16_t>(source(name), VID_CAN_OUTPUT), 0x7E0 << 5) << name;
}

// Answers the modal dialogs of its life.
class IdAnswer : public wxModalDialogHook
{
public:
    // Works like ModalAnswer, but hands over the identifier dialog already cast, for tests that
    // call the prompt directly.
    explicit IdAnswer(std::function<int(CanIdDialog&)> answer) : m_answer(std::move(answer)) { Register(); }
    ~IdAnswer() override { Unregister(); }
    int Enter(wxDialog* dialog) override
    {
        auto* ask = dynamic_cast<CanIdDialog*>(dialog);
        // Any other dialog is cancelled, so an unexpected one cannot block the test.
        return ask != nullptr ? m_answer(*ask) : wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}

private:
    std::function<int(CanIdDialog&)> m_answer;
};

TEST_F(ImportObdiiDialogTest, TheIdentifierIsCopiedOnlyOnOk)
{
    // The dialog serves only as the owner of the prompt and is never shown. No Owned guards it, so
    // the test destroys it itself at the end.
    wxWeakRef<ImportObdiiDialog> owner(new ImportObdiiDialog(nullptr, 0, m_setup));
    kelm::CanId id(0x123);
    {
        const IdAnswer cancel([](CanIdDialog& ask) {
            // The edit is changed before the cancel, so the test would catch a prompt that wrote
            // to the caller's identifier without OK.
            ask.canIdEdit()->setCanId(kelm::CanId::standard(0x456));
            return CanIdDialog::CancelId;
        });
        EXPECT_FALSE(owner->getCanIdFromUser(kelm::String(L"ECU 1"), id));
    }
    EXPECT_EQ(id, kelm::CanId(0x123)) << "the caller's identifier as it was";
    {
        const IdAnswer ok([](CanIdDialog& ask) {
            EXPECT_EQ(ask.promptLabel()->GetLabel(), "Enter CAN ID for ECU 2");
            // An extended identifier replaces a standard one, so the comparison below also shows
            // that the kind is copied and not just the number.
            ask.canIdEdit()->setCanId(kelm::CanId::extended(0x18DAF110));
            return CanIdDialog::OkId;
        });
        EXPECT_TRUE(owner->getCanIdFromUser(kelm::String(L"ECU 2"), id));
    }
    EXPECT_EQ(id, kelm::CanId::extended(0x18DAF110));
    owner->Destroy();
    // Lets the scheduled deletion take place before the fixture drops the setup.
    testsupport::runPendingEvents();
}

} // namespace
