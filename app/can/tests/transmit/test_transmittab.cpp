// The CAN transmit page in a test frame over new setups: the message columns following the
// port kind, the hexadecimal identifiers, the commands with predefined messages among the
// rows, adding signals through the dialog (driven by a modal presenter), the selection kept
// by deletions, showing an item of another port, the layout message, the GPS presets button
// and the export dialog's preselection. Screenshots "cantransmittab-fd" and
// "cantransmittab-gps".
#include "transmit/can_transmittab.h"

#include "transmit/test_transmitfixture.h"

#include "dbc/can_exportcandialog.h"
#include "layout/can_messageview.h"
#include "ports/can_portpanel.h"
#include "transmit/can_addtransmitsignaldialog.h"
#include "transmit/can_gpspresets.h"

#include "settings_usersettings.h"

#include "can/setup_candbcexport.h"
#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_setupchannel.h"

#include "storage_ids.h"

#include "sdb_database.h"

#include "core/kelm_command.h"
#include "gui/app/kelm_gui_wx_settingsevent.h"
#include "gui/buttons/kelm_gui_wx_button.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/edits/kelm_gui_wx_databoundcombobox.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "model/kelm_modelselection.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>

#include <functional>
#include <string>
#include <vector>

using kelm::ModelIndex;
using kelm::String;
namespace gui = kelm::gui::wx;

namespace {

class ScopedPresenter
{
public:
    explicit ScopedPresenter(gui::ModalPresenter presenter) : m_previous(gui::setModalPresenter(std::move(presenter))) {}
    ~ScopedPresenter() { gui::setModalPresenter(std::move(m_previous)); }
    ScopedPresenter(const ScopedPresenter&) = delete;
    ScopedPresenter& operator=(const ScopedPresenter&) = delete;

private:
    gui::ModalPresenter m_previous;
};

class CanTransmitTabTest : public CanTransmitFixture
{
protected:
    CanTransmitTabTest()
    {
        UserSettings::instance().setValue(L"app/hex_can_ids", kelm::Variant(true));
        m_tab = new CanTransmitTab(&frame());
        testsupport::showAloneInFrame(frame(), *m_tab, wxSize(1500, 700), true);
    }

    ~CanTransmitTabTest() override
    {
        if (m_tab) {
            m_tab->setSetup(nullptr);
            m_tab->Destroy();
        }
        testsupport::runPendingEvents();
        UserSettings::instance().remove(L"app/hex_can_ids");
    }

    void bind() { m_tab->setSetup(m_model); }

    // The setup's changes carried to the page as the idle pass does.
    void idle()
    {
        model().flushNodeEvents();
        m_tab->refresh();
    }

    void makeFd(int port)
    {
        edit([&] {
            canPortSettings(model(), port).setDataBitRate(2000000);
            return 0;
        });
        model().flushNodeEvents();
    }

    int messageRow() { return m_tab->messageGrid()->rootSelection().current().row(); }
    int signalRow() { return m_tab->signalGrid()->rootSelection().current().row(); }

    void selectMessageRows(const std::vector<int>& rows)
    {
        kelm::ModelSelection selection;
        for (const int row : rows)
            selection.select(ModelIndex(row, 0));
        m_tab->messageGrid()->setSelectionFromModel(selection, &m_tab->messageModel());
    }

    void currentSignal(int row)
    {
        if (row < 0)
            m_tab->signalGrid()->clearSelection();
        else
            m_tab->signalGrid()->setSelectionFromModel(kelm::ModelSelection(ModelIndex(row, 0)), &m_tab->signalModel());
    }

    std::vector<std::string> messageNames()
    {
        std::vector<std::string> names;
        for (const CanTransmitMsg& row : m_tab->messageModel().rows())
            names.push_back(row.name().toUtf8());
        return names;
    }

    CanTransmitTab* m_tab = nullptr;
};

} // namespace

TEST_F(CanTransmitTabTest, TheMessageColumnsFollowThePortKindAndKeepTheirState)
{
    makeFd(1);
    bind();
    EXPECT_EQ(titles(m_tab->messageModel()), (Titles{"Tx", "Message", "Rate", "ID", "Length", "Wait For All"}));
    // A width the user gave survives the switch of the column set.
    m_tab->messageGrid()->resizeColumnFromHeader(1, 333.0f);
    m_tab->messageEditor().captureColumnWidths();
    m_tab->portPanel()->selectPort(1);
    EXPECT_EQ(titles(m_tab->messageModel()),
              (Titles{"Tx", "Message", "Rate", "ID", "FD", "BRS", "Length", "Wait For All"}));
    EXPECT_FLOAT_EQ(m_tab->messageGrid()->colAxis().size(1), 333.0f);

    // A port in OBDII mode leaves the columns as they were.
    edit([&] {
        canPortSettings(model(), 0).setObdiiMode(true);
        return 0;
    });
    model().flushNodeEvents();
    m_tab->portPanel()->selectPort(0);
    EXPECT_EQ(m_tab->portPanel()->portKind(), CanPortPanel::ObdiiPort);
    EXPECT_EQ(titles(m_tab->messageModel()).size(), 8u);
}

TEST_F(CanTransmitTabTest, IdentifiersFollowTheHexadecimalSettingThroughTheBroadcast)
{
    bind();
    const CanTransmitMsg extended = message(0, "Extended");
    const CanTransmitMsg standard = message(0, "Standard");
    setCanTransmitMessageId(extended, 0x200A0000);
    idle();
    ASSERT_EQ(m_tab->messageModel().rowCount(), 2);
    EXPECT_TRUE(m_tab->hexCheckBox()->GetValue());
    EXPECT_EQ(text(m_tab->messageModel(), 0, "ID"), "0x000A0000");
    EXPECT_EQ(text(m_tab->messageModel(), 1, "ID"), "0x100");

    UserSettings::instance().setValue(L"app/hex_can_ids", kelm::Variant(false));
    gui::SettingsChangedEvent::broadcast();
    testsupport::runPendingEvents();
    EXPECT_FALSE(m_tab->hexCheckBox()->GetValue());
    EXPECT_EQ(text(m_tab->messageModel(), 0, "ID"), "655360");
    EXPECT_EQ(text(m_tab->messageModel(), 1, "ID"), "256");
    (void)standard;
}

TEST_F(CanTransmitTabTest, PredefinedMessagesStayOnRemoveAndClear)
{
    bind();
    message(0, "First");
    const CanTransmitMsg generated = message(0, "Generated");
    message(0, "Third");
    message(0, "Fourth");
    edit([&] {
        setCanTransmitMessagePredefined(generated);
        return 0;
    });
    message(1, "Other port");
    idle();
    ASSERT_EQ(messageNames(), (std::vector<std::string>{"First", "Generated", "Third", "Fourth"}));

    // Remove on rows 1 and 2: the generated one stays, the current row number is kept.
    selectMessageRows({1, 2});
    ASSERT_EQ(messageRow(), 2);
    m_history.clearUndo();
    m_tab->deleteMessages();
    EXPECT_EQ(messageNames(), (std::vector<std::string>{"First", "Generated", "Fourth"}));
    EXPECT_EQ(m_history.entryCommand(0)->text().toUtf8(), "Delete CAN transmit messages");
    EXPECT_EQ(messageRow(), 2);

    m_tab->clearPort();
    EXPECT_EQ(messageNames(), (std::vector<std::string>{"Generated"}));
    EXPECT_EQ(m_history.entryCommand(1)->text().toUtf8(), "Clear CAN transmit items on Port 1");
    m_tab->portPanel()->selectPort(1);
    EXPECT_EQ(messageNames(), (std::vector<std::string>{"Other port"})) << "other ports untouched";

    // Its signals stay as well.
    m_tab->portPanel()->selectPort(0);
    signal(generated, 11, 0);
    idle();
    ASSERT_TRUE(m_tab->selectMessage(generated));
    currentSignal(0);
    m_tab->deleteSignals();
    EXPECT_EQ(generated.signalCount(), 1);
}

TEST_F(CanTransmitTabTest, AddedMessagesBecomeCurrentAndCommandsNeedASetup)
{
    m_tab->addMessage();
    m_tab->clearPort();
    m_tab->addSignal();
    m_tab->deleteMessages();
    m_tab->addGpsPreset();
    EXPECT_EQ(m_tab->messageModel().rowCount(), 0) << "nothing without a setup";

    bind();
    m_tab->addMessage();
    m_tab->addMessage();
    ASSERT_EQ(m_tab->messageModel().rowCount(), 2);
    EXPECT_EQ(messageRow(), 1);
    EXPECT_EQ(m_tab->currentMessage().name().toUtf8(), "CAN Tx1-2");
}

TEST_F(CanTransmitTabTest, AddingSignalsInsertsAfterTheCurrentRowAndSelectsTheNewOne)
{
    bind();
    const CanTransmitMsg owner = message(0, "Frame");
    idle();
    ASSERT_TRUE(m_tab->selectMessage(owner));
    const kelm::GuardedPtr<Channel> source = channelNamed("A0 Raw") ? channelNamed("A0 Raw") : channelNamed("Time");
    std::function<void(AddCanTransmitSignalDialog&)> choose;
    int shown = 0;
    const ScopedPresenter presenter([&](wxDialog& dialog) {
        ++shown;
        auto* add = dynamic_cast<AddCanTransmitSignalDialog*>(&dialog);
        if (add == nullptr || !choose)
            return int(wxID_CANCEL);
        choose(*add);
        return add->okButton()->IsEnabled() ? int(AddCanTransmitSignalDialog::OkId) : int(wxID_CANCEL);
    });
    const auto special = [](std::uint16_t code) {
        return [code](AddCanTransmitSignalDialog& dialog) {
            dialog.specialTypeList()->selectValue(code);
            dialog.onSpecialTypeSelected(code);
        };
    };

    choose = special(12);   // "Hour"
    currentSignal(-1);
    m_tab->addSignal();
    ASSERT_EQ(owner.signalCount(), 1);
    EXPECT_EQ(signalRow(), 0) << "appended, row 0 selected";
    for (std::uint16_t code : {13, 14, 36}) {
        choose = special(code);
        currentSignal(-1);
        m_tab->addSignal();
    }
    ASSERT_EQ(owner.signalCount(), 4);

    choose = special(38);   // "Year"
    currentSignal(2);
    m_tab->addSignal();
    ASSERT_EQ(owner.signalCount(), 5);
    EXPECT_EQ(signalRow(), 3);
    const CanTransmitSignal year = owner.signalAt(3);
    EXPECT_EQ(canTransmitSignalType(year), 38);
    EXPECT_EQ(m_history.entryCommand(m_history.undoPosition() - 1)->text().toUtf8(), "Add CAN transmit signal on Port 1");
    // The special value's carrier: "Time", else "A0 Raw", else "A00 Raw", else the first one.
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> predefined =
        model().channelFilterModel(ChannelFilterFlags::fromWord(0x500));
    ASSERT_TRUE(predefined);
    std::string expected;
    for (const wchar_t* name : {L"Time", L"A0 Raw", L"A00 Raw"})
        if (expected.empty() && predefined->findByName(String(name)))
            expected = String(name).toUtf8();
    ASSERT_FALSE(expected.empty()) << "a new setup lists one of them";
    EXPECT_EQ(canTransmitSignalSourceName(year).toUtf8().rfind(expected, 0), 0u) << expected;

    // A channel chosen in the grid becomes the source.
    choose = [&](AddCanTransmitSignalDialog& dialog) {
        dialog.selectChannel(source);
        dialog.onGridSelectionChanged();
        EXPECT_FALSE(dialog.isSpecialTypeChosen());
    };
    currentSignal(-1);
    m_tab->addSignal();
    ASSERT_EQ(owner.signalCount(), 6);
    EXPECT_EQ(canTransmitSignalSource(owner.signalAt(5))->primaryChannel().get(), source->primaryChannel().get());

    // Cancel, and "Special Type" without an entry, change nothing.
    const std::uint32_t steps = m_history.undoPosition();
    choose = [](AddCanTransmitSignalDialog&) {};
    m_tab->addSignal();
    choose = [](AddCanTransmitSignalDialog& dialog) { dialog.onSpecialRadio(); };
    m_tab->addSignal();
    EXPECT_EQ(owner.signalCount(), 6);
    EXPECT_EQ(m_history.undoPosition(), steps);
    EXPECT_EQ(m_tab->openDialog(), nullptr) << "each dialog destroyed";

    // Deleting signals keeps the message current.
    const int messageBefore = messageRow();
    currentSignal(1);
    m_tab->deleteSignals();
    EXPECT_EQ(owner.signalCount(), 5);
    EXPECT_EQ(messageRow(), messageBefore);
    EXPECT_EQ(m_tab->currentMessage(), owner);
    EXPECT_EQ(m_tab->signalModel().rowCount(ModelIndex::invalid()), 5);
}

TEST_F(CanTransmitTabTest, ShowSetupItemSwitchesThePortAndSelectsMessageThenSignal)
{
    bind();
    message(0, "Port one");
    message(1, "Port two first");
    const CanTransmitMsg target = message(1, "Port two second");
    signal(target, 11, 0);
    const CanTransmitSignal wanted = signal(target, 11, 1);
    idle();
    ASSERT_EQ(m_tab->portPanel()->currentPort(), 0);

    EXPECT_FALSE(m_tab->showSetupItem(setupItem().childAt(TID_CONNECTION, 0)))
        << "neither message nor signal";
    EXPECT_EQ(m_tab->portPanel()->currentPort(), 0);

    EXPECT_TRUE(m_tab->showSetupItem(wanted.item()));
    EXPECT_EQ(m_tab->portPanel()->currentPort(), 1);
    EXPECT_EQ(m_tab->currentMessage(), target);
    EXPECT_EQ(signalRow(), 1);
    EXPECT_EQ(m_tab->messageView()->selectedIndex(), 1);

    EXPECT_TRUE(m_tab->showSetupItem(m_tab->messageModel().rowAt(0).item()));
    EXPECT_EQ(messageRow(), 0);
}

TEST_F(CanTransmitTabTest, TheLayoutMessageOfACanFdMessage)
{
    makeFd(0);
    bind();
    const CanTransmitMsg owner = message(0, "Wide");
    setCanTransmitMessageFd(owner, true);
    setCanTransmitMessageDlc(owner, 64);
    signal(owner, 8, 2);   // "Signed Int16 BE"
    const CanTransmitSignal late = signal(owner, 7, 6);   // "Unsigned Int16 LE"
    const CanTransmitSignal beyond = signal(owner, 21, 60);   // 8 bytes from 60: beyond 64
    idle();
    ASSERT_TRUE(m_tab->selectMessage(owner));

    const sdb::dbc::Message* built = m_tab->layoutMessage();
    ASSERT_NE(built, nullptr);
    EXPECT_TRUE(sdb::dbc::frameFormat(built->attributes()));
    const sdb::dbc::AttributeDef* format = m_tab->layoutMessage()->network()->database()->findAttributeDef("VFrameFormat");
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->objectType, sdb::dbc::ObjectType::Message);
    EXPECT_EQ(built->dlc(), 64);
    ASSERT_EQ(built->signalCount(), 3u);
    const sdb::dbc::SignalInfo& first = built->signalAt(0).info();
    EXPECT_TRUE(first.bigEndian);
    EXPECT_EQ(first.length, 16);
    EXPECT_EQ(first.startBit, 23);
    EXPECT_EQ(built->signalAt(1).info().startBit, 48) << "little-endian: 8 x position";
    EXPECT_TRUE(m_tab->messageView()->isCanFd());
    EXPECT_EQ(m_tab->messageView()->dataLength(), 64);

    currentSignal(2);
    EXPECT_EQ(m_tab->messageView()->selectedIndex(), 2);
    EXPECT_TRUE(m_tab->signalModel().attribute(m_tab->signalModel().index(2, 2, ModelIndex::invalid()),
                                               kelm::ValueRole::BackgroundColour)
                    .has_value());
    (void)late;
    (void)beyond;
    m_tab->Layout();
    testsupport::saveScreenshot(&frame(), "cantransmittab-fd");

    // A classic message is laid out as a classic frame.
    const CanTransmitMsg classic = message(0, "Classic");
    idle();
    ASSERT_TRUE(m_tab->selectMessage(classic));
    EXPECT_FALSE(sdb::dbc::frameFormat(m_tab->layoutMessage()->attributes()));
    EXPECT_FALSE(m_tab->messageView()->isCanFd());
}

TEST_F(CanTransmitTabTest, TheGpsButtonFollowsTheDisplayAndAddsThePresets)
{
    bind();
    EXPECT_FALSE(model().displayDefinition().hasUbloxGPS);
    EXPECT_FALSE(m_tab->addGpsButton()->IsShown());
    EXPECT_FALSE(m_tab->addGpsButton()->IsEnabled());

    useDisplayWithPorts(GpsDisplay);
    bind();
    EXPECT_TRUE(m_tab->addGpsButton()->IsShown());
    EXPECT_TRUE(m_tab->addGpsButton()->IsEnabled());
    m_tab->portPanel()->selectPort(1);
    m_tab->addGpsPreset();
    EXPECT_EQ(messageNames(),
              (std::vector<std::string>{"GPSi Position Tx2", "GPSi Orientation Tx2", "GPSi Date Time Tx2"}));
    ASSERT_TRUE(m_tab->selectMessage(m_tab->messageModel().rowAt(2)));
    m_tab->Layout();
    testsupport::saveScreenshot(&frame(), "cantransmittab-gps");

    // A second press warns and adds nothing.
    const std::uint32_t steps = m_history.undoPosition();
    ++gui::msgbox::messageBoxSuppression();
    gui::msgbox::setLastErrorText(String());
    m_tab->addGpsPreset();
    --gui::msgbox::messageBoxSuppression();
    EXPECT_EQ(gui::msgbox::lastErrorText().toUtf8(), "\"GPSi Position Tx2\" already exists");
    EXPECT_EQ(m_history.undoPosition(), steps);
    EXPECT_EQ(m_tab->messageModel().rowCount(), 3);
}

TEST_F(CanTransmitTabTest, ExportPreselectsTheCurrentPortAndTransmit)
{
    bind();
    m_tab->portPanel()->selectPort(1);
    ExportCANSelection seen;
    bool opened = false;
    const ScopedPresenter presenter([&](wxDialog& dialog) {
        if (auto* exporting = dynamic_cast<gui::ExportCANDialog*>(&dialog)) {
            opened = true;
            seen = exporting->selection();
        }
        return int(wxID_CANCEL);
    });
    m_tab->exportDbc();
    ASSERT_TRUE(opened);
    EXPECT_EQ(seen.port, 1u);
    EXPECT_EQ(seen.direction, ExportCANSelection::Transmit);
}

TEST_F(CanTransmitTabTest, ThePageReleasedUnderTheDialogTakesTheDialogDown)
{
    bind();
    const CanTransmitMsg owner = message(0, "Frame");
    idle();
    ASSERT_TRUE(m_tab->selectMessage(owner));
    wxWeakRef<wxDialog> open;
    const ScopedPresenter presenter([&](wxDialog& dialog) {
        open = &dialog;
        // The setup closed by automation: the page goes while its dialog is up.
        m_tab->setSetup(nullptr);
        delete m_tab;
        m_tab = nullptr;
        return int(AddCanTransmitSignalDialog::OkId);
    });
    CanTransmitTab* const tab = m_tab;
    tab->addSignal();
    testsupport::runPendingEvents();
    wxTheApp->ProcessIdle();
    EXPECT_FALSE(open) << "destroyed";
    EXPECT_EQ(owner.signalCount(), 0);
}

TEST_F(CanTransmitTabTest, SetupEventsOnlyMarkWorkThatTheUpdateUiPassDoes)
{
    bind();
    const CanTransmitMsg owner = message(0, "Frame");
    wxUpdateUIEvent pass(m_tab->GetId());
    m_tab->onUpdateUI(pass);
    ASSERT_EQ(m_tab->messageModel().rowCount(), 1);
    EXPECT_FALSE(m_tab->updatePending());
    EXPECT_FALSE(m_tab->rebuildPending());

    // A value written: the rows stay, the cells are read again.
    setCanTransmitMessageName(owner, String(L"Renamed"));
    model().flushNodeEvents();
    EXPECT_TRUE(m_tab->updatePending());
    EXPECT_FALSE(m_tab->rebuildPending());
    EXPECT_EQ(text(m_tab->messageModel(), 0, "Message"), "Renamed") << "read from the item";

    // A message added elsewhere: the rows are collected again at the next pass.
    createCanTransmitMessage(model(), CanTransmitMsg(), 0);
    model().flushNodeEvents();
    EXPECT_TRUE(m_tab->rebuildPending());
    EXPECT_EQ(m_tab->messageModel().rowCount(), 1);
    m_tab->onUpdateUI(pass);
    EXPECT_FALSE(m_tab->rebuildPending());
    EXPECT_EQ(m_tab->messageModel().rowCount(), 2);
}
