// The case channel's page over fixture channels: binding makes a case channel, Add takes the
// channels chosen in the selection dialog (which leaves out the case channel itself) as one
// step, and Remove and Up act on the grid's selection, each one step.
#include "test_channelcontrolsfixture.h"

#include "lists/channeleditors_channelpicker.h"
#include "lists/channeleditors_channelselectiondialog.h"
#include "pages/channeleditors_pagecase.h"

#include "gui/grid/kelm_gui_wx_genericmodeleditor.h"
#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "gui/edits/kelm_gui_wx_numberedit.h"
#include "model/kelm_modeleditorfactory.h"
#include "model/kelm_modelselection.h"

#include <algorithm>
#include <string>
#include <vector>

class PageCaseTest : public ChannelControlsTest
{
protected:
    PageCaseTest()
    {
        for (const char* name : {"Pit Lane", "Rain", "Launch", "Wet"})
            userChannel(name);
        channel = userChannel("Map Select");
        m_history.clearUndo();
        page = inFrame(new ChannelEditorPageCase(frame.get()), wxSize(560, 320));
        page->setChannel(kelm::GuardedPtr<Channel>(channel.get()));
        channels().applyPendingChanges();
    }

    std::vector<std::string> steps()
    {
        std::vector<std::string> rows = history();
        if (!rows.empty() && rows.front() == "Original State")
            rows.erase(rows.begin());
        return rows;
    }

    // The dialog answered with the channels of these names chosen.
    void addNamed(std::vector<std::string> names)
    {
        const controlstest::Presenter presenter([&](wxDialog& shown) {
            auto& dialog = dynamic_cast<ChannelSelectionDialog&>(shown);
            kelm::ModelSelection selection;
            for (int row = 0; row < dialog.grid()->model()->rowCount(); ++row) {
                const std::string text = dialog.grid()->cellText(row, 0).toUtf8();
                listed.push_back(text);
                if (std::find(names.begin(), names.end(), text) != names.end())
                    selection.add(kelm::ModelIndex(row, kelm::ModelIndex::AllColumns));
            }
            dialog.grid()->setSelection(selection);
            return dialog.okId();
        });
        page->addInputs();
    }

    std::vector<std::string> rows()
    {
        std::vector<std::string> out;
        CaseChannelModel& model = page->model();
        for (int row = 0; row < model.rowCount(kelm::ModelIndex()); ++row)
            out.push_back(model.displayText(kelm::ModelIndex(row, 0), 0).toUtf8() + "=" +
                          model.displayText(kelm::ModelIndex(row, 1), 0).toUtf8());
        return out;
    }

    kelm::GuardedPtr<UnifiedChannel> channel;
    ChannelEditorPageCase* page = nullptr;
    std::vector<std::string> listed;
};

TEST_F(PageCaseTest, AddTakesTheChosenChannelsAsOneStep)
{
    ASSERT_TRUE(page->sensorItem());
    EXPECT_EQ(page->sensorItem()->typeId(), TID_CASE);
    m_history.clearUndo();
    addNamed({"Pit Lane", "Rain", "Launch"});
    // In the dialog's order, which lists by name.
    EXPECT_EQ(rows(), (std::vector<std::string>{"Launch=0", "Pit Lane=1", "Rain=2"}));
    EXPECT_EQ(steps(), (std::vector<std::string>{"Add input(s) to Map Select"}));
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "Map Select"), 0) << "the case channel is not offered";
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "Rain"), 1);
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(frame.get(), "page-case");
}

TEST_F(PageCaseTest, RemoveAndMoveActOnTheSelectionEachAsOneStep)
{
    addNamed({"Pit Lane", "Rain", "Launch", "Wet"});
    m_history.clearUndo();
    auto* grid = page->editor().grid();
    kelm::ModelSelection middle;
    middle.add(kelm::ModelIndex(1, kelm::ModelIndex::AllColumns));
    middle.add(kelm::ModelIndex(2, kelm::ModelIndex::AllColumns));
    grid->setSelection(middle);
    page->moveInputs(-1);
    EXPECT_EQ(rows(), (std::vector<std::string>{"Pit Lane=1", "Rain=2", "Launch=0", "Wet=3"}));
    EXPECT_EQ(steps(), (std::vector<std::string>{"Move input(s) on Map Select"}));

    kelm::ModelSelection firstAndThird;
    firstAndThird.add(kelm::ModelIndex(0, kelm::ModelIndex::AllColumns));
    firstAndThird.add(kelm::ModelIndex(2, kelm::ModelIndex::AllColumns));
    grid->setSelection(firstAndThird);
    page->removeInputs();
    EXPECT_EQ(rows(), (std::vector<std::string>{"Rain=2", "Wet=3"}));
    EXPECT_EQ(steps().back(), "Remove input(s) from Map Select");
    m_history.undo();
    EXPECT_EQ(rows().size(), 4u);
}

TEST_F(PageCaseTest, TheCellEditorsWriteTheValueAndTheConditionEachAsOneStep)
{
    addNamed({"Rain"});
    m_history.clearUndo();
    CaseChannelModel& model = page->model();
    kelm::gui::wx::ModelEditorFactory* factory = page->editor().grid()->editorFactory();
    ASSERT_NE(factory, nullptr);

    wxWindow* valueEditor = factory->createEditor(frame.get(), model, model.index(0, 1, kelm::ModelIndex()),
                                                  kelm::gui::wx::ModelEditorStyle{}, nullptr);
    auto* number = dynamic_cast<kelm::gui::wx::DoubleEdit*>(valueEditor);
    ASSERT_NE(number, nullptr);
    number->SetFocus();
    number->SelectAll();
    number->WriteText(L"7.5");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, number->GetId());
    enter.SetEventObject(number);
    number->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(model.value(0), 7.5);
    EXPECT_EQ(steps(), (std::vector<std::string>{"Set case value on Map Select"}));
    valueEditor->Destroy();

    wxWindow* inputEditor = factory->createEditor(frame.get(), model, model.index(0, 0, kelm::ModelIndex()),
                                                  kelm::gui::wx::ModelEditorStyle{}, nullptr);
    auto* picker = dynamic_cast<ChannelPicker*>(inputEditor);
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->channel()->name(), kelm::String(L"Rain"));
    const kelm::GuardedPtr<Channel> wet(channels().findByName(kelm::String(L"Wet")).get());
    ASSERT_TRUE(wet);
    picker->channelChanged.emit(wet);
    EXPECT_EQ(model.displayText(model.index(0, 0, kelm::ModelIndex()), 0), kelm::String(L"Wet"));
    EXPECT_EQ(steps().back(), "Set case input on Map Select");
    inputEditor->Destroy();
    // No editor outside the rows.
    EXPECT_EQ(factory->createEditor(frame.get(), model, model.index(5, 1, kelm::ModelIndex()),
                                    kelm::gui::wx::ModelEditorStyle{}, nullptr),
              nullptr);
}
