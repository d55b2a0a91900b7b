// The linear and function-table pages and the table editor over fixture channels: binding
// sets the type once and a refresh writes nothing; each value handler's step and the values
// written only when they change; the input range kept on the primary input; the calculator's
// result as one step; the chart's ranges; the table editor's typed cells, menu commands and
// paste refusals, and a table edit as one step of the page.
#include "test_channelcontrolsfixture.h"

#include "controls/channeleditors_calculatescalardialog.h"
#include "controls/channeleditors_functiontableeditor.h"
#include "pages/channeleditors_pagescaling.h"

#include "document/setup_setup.h"
#include "sensors/setup_functiontable.h"
#include "sensors/setup_sensoritems.h"

#include "data/kelm_numbervalue.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/charts/kelm_gui_wx_chart2dview.h"
#include "gui/edits/kelm_gui_wx_numberedit.h"
#include "gui/edits/kelm_gui_wx_textedit.h"

#include <wx/clipbrd.h>
#include <wx/dataobj.h>

#include <string>
#include <vector>

namespace gui = kelm::gui::wx;

namespace {

void typeInto(gui::TextEdit* edit, const wchar_t* text)
{
    edit->SetFocus();
    edit->SelectAll();
    edit->WriteText(text);
    wxCommandEvent enter(wxEVT_TEXT_ENTER, edit->GetId());
    enter.SetEventObject(edit);
    edit->GetEventHandler()->ProcessEvent(enter);
}

std::vector<std::pair<double, double>> entriesOf(const FunctionTable& table)
{
    std::vector<std::pair<double, double>> out;
    for (const FunctionTable::Entry& entry : table.entries)
        out.emplace_back(entry.raw.toDouble(), entry.real.toDouble());
    return out;
}

} // namespace

class PageScalingTest : public ChannelControlsTest
{
protected:
    PageScalingTest()
    {
        input = userChannel("Boost Sensor");
        channel = userChannel("Boost");
        channels().setPrimarySource(channel, kelm::GuardedPtr<Channel>(input.get()));
        channels().applyPendingChanges();
        m_history.clearUndo();
    }

    std::vector<std::string> steps()
    {
        std::vector<std::string> rows = history();
        if (!rows.empty() && rows.front() == "Original State")
            rows.erase(rows.begin());
        return rows;
    }

    template <class Page>
    Page* bound(Page* page)
    {
        inFrame(page, wxSize(640, 420));
        page->setChannel(kelm::GuardedPtr<Channel>(channel.get()));
        channels().applyPendingChanges();
        testsupport::runPendingEvents();
        return page;
    }

    kelm::GuardedPtr<UnifiedChannel> input;
    kelm::GuardedPtr<UnifiedChannel> channel;
};

TEST_F(PageScalingTest, TheLinearPageWritesEachValueAsOneStepAndOnlyWhenItChanges)
{
    input->setEditorRange({0.0, 5.0});
    auto* page = bound(new ChannelEditorPageLinear(frame.get()));
    ASSERT_TRUE(page->sensorItem());
    EXPECT_EQ(page->sensorItem()->typeId(), TID_SCALAR);
    m_history.clearUndo();
    const std::int64_t revision = model().revision();
    page->refresh();
    page->setChannel(kelm::GuardedPtr<Channel>(channel.get()));
    EXPECT_EQ(model().revision(), revision);
    EXPECT_TRUE(steps().empty());

    typeInto(page->scaleEdit(), L"2");
    typeInto(page->offsetEdit(), L"1");
    EXPECT_EQ(steps(), (std::vector<std::string>{"Change scale on Boost", "Change offset on Boost"}));
    EXPECT_EQ(channelMultiplier(page->sensorItem()), 2.0);
    EXPECT_EQ(channelOffset(page->sensorItem()), 1.0);

    // The stored gain typed again writes nothing.
    const std::int64_t stored = model().revision();
    page->onScaleChanged(2.0);
    EXPECT_EQ(model().revision(), stored);

    // Over 0 … 5 the line runs from 1 to 11, sampled at every whole input.
    const gui::ChartDataSet& data = page->chartData();
    EXPECT_EQ(data.columns[0].axis->range(), std::make_pair(0.0, 5.0));
    EXPECT_EQ(data.columns[1].axis->range(), std::make_pair(1.0, 11.0));
    EXPECT_EQ(data.step, 1.0);
    EXPECT_EQ(data.columns[1].axis->title, kelm::String(L"Boost"));
    EXPECT_DOUBLE_EQ(data.columns[1].value(4.0), 9.0);
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(frame.get(), "page-linear");

    page->reciprocalBox()->SetValue(true);
    page->onReciprocalChanged(true);
    page->signedBox()->SetValue(true);
    page->onSignedChanged(true);
    EXPECT_EQ(steps().size(), 4u);
    EXPECT_EQ(steps()[2], "Change reciprocal on Boost");
    EXPECT_EQ(steps()[3], "Change signed on Boost");
    EXPECT_TRUE(isReciprocal(page->sensorItem()));
    EXPECT_TRUE(isSigned(page->sensorItem()));
}

TEST_F(PageScalingTest, TheInputRangeIsOrderedAndKeptOnThePrimaryInput)
{
    auto* page = bound(new ChannelEditorPageLinear(frame.get()));
    typeInto(page->minimumEdit(), L"10");
    typeInto(page->maximumEdit(), L"0");
    EXPECT_EQ(page->inputRange(), std::make_pair(0.0, 10.0));
    EXPECT_EQ(input->editorRange(), std::make_pair(0.0, 10.0));
    EXPECT_EQ(page->chartData().columns[0].axis->range(), std::make_pair(0.0, 10.0));
}

TEST_F(PageScalingTest, TheCalculatorsResultIsOneStep)
{
    auto* page = bound(new ChannelEditorPageLinear(frame.get()));
    m_history.clearUndo();
    {
        const controlstest::Presenter presenter([](wxDialog& shown) {
            auto& dialog = dynamic_cast<CalculateScalarDialog&>(shown);
            typeInto(dialog.x2Edit(), L"10");
            typeInto(dialog.y1Edit(), L"1");
            typeInto(dialog.y2Edit(), L"6");
            dialog.accept();
            return wxID_OK;
        });
        page->onCalculateClicked();
    }
    EXPECT_EQ(steps(), (std::vector<std::string>{"Changed scaling on Boost"}));
    EXPECT_DOUBLE_EQ(channelMultiplier(page->sensorItem()), 0.5);
    EXPECT_DOUBLE_EQ(channelOffset(page->sensorItem()), 1.0);
    testsupport::runPendingEvents();
    EXPECT_DOUBLE_EQ(page->scaleEdit()->number(), 0.5);

    // Cancel writes nothing.
    {
        const controlstest::Presenter presenter([](wxDialog&) { return wxID_CANCEL; });
        page->onCalculateClicked();
    }
    EXPECT_EQ(steps().size(), 1u);
}

TEST_F(PageScalingTest, ATableEditIsOneStepAndLoadingItWritesNothing)
{
    auto* page = bound(new ChannelEditorPageNonLinear(frame.get()));
    ASSERT_TRUE(page->sensorItem());
    EXPECT_EQ(page->sensorItem()->typeId(), TID_FUNCTION);
    m_history.clearUndo();
    FunctionTableEditorPanel* editor = page->tableEditor();
    editor->interpolateBox()->SetValue(false);
    const controlstest::Suppressed boxes;
    EXPECT_TRUE(editor->pasteText(kelm::String(L"Raw\tReal\n0\t5\n10\t7\n20\t6\n")));
    EXPECT_EQ(steps(), (std::vector<std::string>{"Modified non-linear scale for 'Boost'"}));
    FunctionTable stored;
    stored.loadFromSetup(*page->sensorItem());
    EXPECT_EQ(entriesOf(stored), (std::vector<std::pair<double, double>>{{0, 5}, {10, 7}, {20, 6}}));

    const std::int64_t revision = model().revision();
    page->refresh();
    EXPECT_EQ(model().revision(), revision);
    EXPECT_EQ(steps().size(), 1u);

    // The chart: a margin of 2 on each side, steps without interpolation.
    EXPECT_EQ(page->chartData().columns[0].axis->range(), std::make_pair(-2.0, 22.0));
    EXPECT_EQ(page->chartData().columns[1].axis->range(), std::make_pair(5.0, 7.0));
    EXPECT_EQ(page->chartData().parameterStart, -1.0);
    EXPECT_EQ(page->chartData().parameterEnd, 3.0);
    EXPECT_FALSE(page->line().straightSegments());
    EXPECT_DOUBLE_EQ(page->chartData().columns[1].value(1.5), 6.0);
    EXPECT_DOUBLE_EQ(page->chartData().columns[1].value(1.4), 7.0);
    testsupport::runPendingEvents();
    testsupport::saveScreenshot(frame.get(), "page-nonlinear");
}

class FunctionTableEditorTest : public ChannelControlsTest
{
protected:
    FunctionTableEditorTest() { editor = inFrame(new FunctionTableEditorPanel(frame.get()), wxSize(300, 300)); }

    std::vector<std::pair<double, double>> rows()
    {
        std::vector<std::pair<double, double>> out;
        for (const FunctionTable::Entry& entry : editor->model().rows())
            out.emplace_back(entry.raw.toDouble(), entry.real.toDouble());
        return out;
    }

    FunctionTableEditorPanel* editor = nullptr;
};

TEST_F(FunctionTableEditorTest, TypedCellsAppendOrReplaceAndTheTableIsRebuiltWhenAskedFor)
{
    int changes = 0;
    editor->changed.connect(editor, [&changes] { ++changes; });
    // The empty last row takes even a text that is no number: the Input is the empty value.
    editor->commitCellText(0, 0, kelm::String(L"fast"));
    ASSERT_EQ(editor->model().rows().size(), 1u);
    EXPECT_EQ(editor->model().rows()[0].raw.type(), kelm::NumberValue::None);
    EXPECT_EQ(editor->model().rows()[0].real.type(), kelm::NumberValue::Double);
    editor->commitCellText(0, 0, kelm::String(L"30"));
    editor->commitCellText(1, 1, kelm::String(L"4"));
    editor->commitCellText(1, 0, kelm::String(L"-2"));
    EXPECT_EQ(rows(), (std::vector<std::pair<double, double>>{{30, 0}, {-2, 4}}));
    EXPECT_GE(changes, 4);
    EXPECT_EQ(editor->model().rows()[1].real.type(), kelm::NumberValue::Double);

    EXPECT_TRUE(editor->isModified());
    const kelm::RCPtr<FunctionTable> table = editor->table();
    EXPECT_FALSE(editor->isModified());
    EXPECT_EQ(entriesOf(*table), (std::vector<std::pair<double, double>>{{-2, 4}, {30, 0}}));
    EXPECT_EQ(table->lowRaw.toDouble(), -2.0);

    // Showing a table leaves the flag.
    editor->setTable(*table);
    EXPECT_FALSE(editor->isModified());
}

TEST_F(FunctionTableEditorTest, MenuCommandsInsertBeforeTheRowAndDeleteOnlyEntries)
{
    const controlstest::Suppressed boxes;
    ASSERT_TRUE(editor->pasteText(kelm::String(L"1\t10\n2\t20\n")));
    editor->runMenuCommand(FunctionTableEditorPanel::InsertId, 1);
    EXPECT_EQ(rows(), (std::vector<std::pair<double, double>>{{1, 10}, {0, 0}, {2, 20}}));
    editor->runMenuCommand(FunctionTableEditorPanel::InsertId, 9);
    EXPECT_EQ(rows().size(), 4u);
    editor->runMenuCommand(FunctionTableEditorPanel::DeleteId, 0);
    editor->runMenuCommand(FunctionTableEditorPanel::DeleteId, 7);
    EXPECT_EQ(rows(), (std::vector<std::pair<double, double>>{{0, 0}, {2, 20}, {0, 0}}));
}

TEST_F(FunctionTableEditorTest, APasteWithoutTwoNumbersPerLinePastesNothingAndSaysSo)
{
    const controlstest::Suppressed boxes;
    ASSERT_TRUE(editor->pasteText(kelm::String(L"1\t10\n")));
    EXPECT_FALSE(editor->pasteText(kelm::String(L"Raw\tReal\n1\t2\nx\t3\n")));
    EXPECT_EQ(controlstest::Suppressed::text(), "The clipboard does not appear to have compatible data");
    EXPECT_EQ(rows(), (std::vector<std::pair<double, double>>{{1, 10}}));
    EXPECT_FALSE(editor->pasteText(kelm::String()));
}

TEST_F(FunctionTableEditorTest, CopyAndPasteGoThroughTheClipboard)
{
    const controlstest::Suppressed boxes;
    ASSERT_TRUE(editor->pasteText(kelm::String(L"3\t7\n4.25\t8\n")));
    editor->copyToClipboard();
    {
        wxClipboardLocker locker;
        ASSERT_FALSE(!locker);
        wxTextDataObject data;
        ASSERT_TRUE(wxTheClipboard->GetData(data));
        EXPECT_EQ(data.GetText().ToStdString(), "Raw\tReal\n3\t7\n4.25\t8\n");
    }
    editor->runMenuCommand(FunctionTableEditorPanel::DeleteId, 0);
    editor->pasteFromClipboard();
    EXPECT_EQ(rows(), (std::vector<std::pair<double, double>>{{3, 7}, {4.25, 8}}));
}
