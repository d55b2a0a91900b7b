#include "gui/kelm_gui_wx_modelcombobox.h"

#include "gui/kelm_gui_wx_modelgrid.h"
#include "model/kelm_listmodel.h"
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using kelm::ModelIndex;
using kelm::String;
using kelm::gui::wx::ModelComboBox;

// Shows each text and answers it as the cell's value too.
struct TextTraits : kelm::ModelTraits<String>
{
    TextTraits()
    {
        auto& text = addColumn(L"Text");
        text.displayText = [](const String& row) { return row; };
        kelm::bindValue(text, kelm::ValueRole::Value, [](const String& row) { return row; });
    }
    String getDisplayText(const String& row, int) const override { return row; }
};

using Texts = kelm::DequeModel<String, TextTraits>;

class ModelComboBoxTest : public ::testing::Test
{
protected:
    ModelComboBoxTest() : frame(new wxFrame(nullptr, wxID_ANY, L"Combo", wxPoint(80, 80), wxSize(400, 300)))
    {
        for (const wchar_t* text : {L"Red", L"Green", L"Blue"})
            model->rows().push_back(text);
        auto* panel = new wxPanel(frame.get());
        combo = new ModelComboBox(panel, wxCB_READONLY);
        combo->SetSize(wxRect(10, 10, 200, 28));
        combo->setModel(model.get());
        combo->currentIndexChanged.connect([this](const ModelIndex& index) {
            reports.push_back("index " + std::to_string(index.row()));
        });
        combo->currentTextChanged.connect([this](const String& text) { reports.push_back("text " + text.ToStdString()); });
        combo->enterPressed.connect([this] { reports.push_back("enter"); });
        frame->Show();
        testsupport::runPendingEvents();
    }

    void key(int code)
    {
        wxKeyEvent e(wxEVT_KEY_DOWN);
        e.m_keyCode = code;
        e.SetEventObject(combo);
        combo->onKeyDown(e);
    }

    // Real desktop colours, so that the screenshot shows what a user sees.
    testgui::ScopedDesktopColours colours{false};
    std::unique_ptr<Texts> model = std::make_unique<Texts>();
    testgui::Owned<wxFrame> frame;
    ModelComboBox* combo = nullptr;
    std::vector<std::string> reports;
};

TEST_F(ModelComboBoxTest, ChoosingReportsEachChangeOnceIndexFirst)
{
    combo->gridPopup()->select(ModelIndex(1, 0));
    EXPECT_EQ(reports, (std::vector<std::string>{"index 1", "text Green"}));
    EXPECT_EQ(combo->currentText(), L"Green");
    reports.clear();
    combo->gridPopup()->select(ModelIndex(1, 0));
    combo->setCurrentIndex(ModelIndex(1, 0));
    EXPECT_TRUE(reports.empty()) << "the current row again";
}

TEST_F(ModelComboBoxTest, InvalidIndexClearsTheChoiceOnce)
{
    combo->setCurrentIndex(ModelIndex(2, 0));
    reports.clear();
    combo->setCurrentIndex(ModelIndex());
    combo->setCurrentIndex(ModelIndex());
    EXPECT_EQ(reports, (std::vector<std::string>{"index -1", "text "}));
    EXPECT_FALSE(combo->currentIndex().isValid());
    EXPECT_EQ(combo->GetValue(), L"");
}

TEST_F(ModelComboBoxTest, ArrowKeysStopAtTheEnds)
{
    combo->setCurrentIndex(ModelIndex(2, 0));
    reports.clear();
    key(WXK_DOWN);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(combo->currentIndex().row(), 2);
    key(WXK_UP);
    key(WXK_UP);
    key(WXK_UP);
    EXPECT_EQ(combo->currentIndex().row(), 0);
    combo->selectNextWrapping();
    EXPECT_EQ(combo->currentIndex().row(), 1);
    combo->setCurrentIndex(ModelIndex(2, 0));
    combo->selectNextWrapping();
    EXPECT_EQ(combo->currentIndex().row(), 0) << "wraps from the last row";
}

TEST_F(ModelComboBoxTest, EnterOnTheClosedComboCommitsAndReports)
{
    combo->setCurrentIndex(ModelIndex(0, 0));
    reports.clear();
    key(WXK_RETURN);
    EXPECT_EQ(reports, (std::vector<std::string>{"enter"}));
    EXPECT_EQ(combo->gridPopup()->committedIndex().row(), 0);
    key(WXK_NUMPAD_ENTER);
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(ModelComboBoxTest, EnterWhileOpenOnlyCommits)
{
    combo->setCurrentIndex(ModelIndex(1, 0));
    combo->Popup();
    testsupport::runPendingEvents();
    if (!combo->IsPopupShown())
        GTEST_SKIP() << "the drop-down did not open on this display";
    testsupport::saveScreenshot(combo->GetPopupWindow(), "modelcombobox-open");
    reports.clear();
    key(WXK_RETURN);
    EXPECT_TRUE(reports.empty());
    EXPECT_FALSE(combo->IsPopupShown());
    EXPECT_EQ(combo->gridPopup()->committedIndex().row(), 1);
}

TEST_F(ModelComboBoxTest, StringValuesFindRowsIgnoringCaseOnlyWhenTheTextDiffers)
{
    combo->setCurrentIndex(ModelIndex(1, 0));
    reports.clear();
    combo->gridPopup()->SetStringValue(L"GREEN");
    EXPECT_EQ(combo->currentIndex().row(), 1);
    combo->setValueText(L"bLUE");
    EXPECT_EQ(combo->currentIndex().row(), 2);
    EXPECT_EQ(reports, (std::vector<std::string>{"index 2", "text Blue"}));
    combo->setValueText(L"nothing like it");
    EXPECT_EQ(combo->currentIndex().row(), 2) << "an unknown text leaves the choice";
}

TEST_F(ModelComboBoxTest, PopupHeightFollowsTheGridAndTheLimits)
{
    auto* popup = combo->gridPopup();
    const wxSize open = popup->GetAdjustedSize(150, 10, 900);
    EXPECT_GE(open.x, 150);
    EXPECT_LT(open.y, 900);
    EXPECT_EQ(popup->GetAdjustedSize(150, 10, 20).y, 20);
    EXPECT_EQ(popup->GetAdjustedSize(150, 16, 900).y, 16);
}

TEST_F(ModelComboBoxTest, AGoneModelLeavesEmptyAnswers)
{
    combo->setCurrentIndex(ModelIndex(1, 0));
    model.reset();
    EXPECT_FALSE(combo->currentIndex().isValid());
    EXPECT_EQ(combo->currentText(), L"");
    EXPECT_EQ(combo->gridPopup()->GetStringValue(), L"");
    combo->setValueText(L"Red");
    key(WXK_DOWN);
    EXPECT_EQ(combo->maxRowTextWidth(), 0);
}

TEST_F(ModelComboBoxTest, WheelOnTheClosedComboMovesWholeNotchesOnly)
{
    combo->setCurrentIndex(ModelIndex(0, 0));
    auto wheel = [&](int rotation) {
        wxMouseEvent e(wxEVT_MOUSEWHEEL);
        e.m_wheelRotation = rotation;
        e.m_wheelDelta = 120;
        e.SetEventObject(combo);
        combo->onMouseWheel(e);
    };
    const int start = ModelComboBox::wheelRemainder();
    wheel(-60);
    EXPECT_EQ(combo->currentIndex().row(), 0) << "half a notch";
    EXPECT_EQ(ModelComboBox::wheelRemainder(), start - 60);
    wheel(-60 - start);
    EXPECT_EQ(combo->currentIndex().row(), 1) << "towards the user moves down";
    EXPECT_EQ(ModelComboBox::wheelRemainder(), 0);
    wheel(240);
    EXPECT_EQ(combo->currentIndex().row(), 0) << "clamped at the first row";
}

TEST_F(ModelComboBoxTest, EnterInTheTextFieldReportsOrMovesOn)
{
    auto* editable = new ModelComboBox(frame.get(), wxBORDER_SIMPLE);
    EXPECT_FALSE(editable->HasFlag(wxBORDER_SIMPLE)) << "border bits other than none are dropped";
    EXPECT_TRUE(editable->HasFlag(wxTE_PROCESS_ENTER));
    auto* bare = new ModelComboBox(frame.get(), wxBORDER_NONE);
    EXPECT_TRUE(bare->HasFlag(wxBORDER_NONE));
    int entered = 0;
    editable->enterPressed.connect([&] { ++entered; });
    wxCommandEvent enter(wxEVT_TEXT_ENTER);
    editable->onTextEnter(enter);
    EXPECT_EQ(entered, 1);
    bare->onTextEnter(enter);   // no listener: navigates on, nothing to see but no report
    EXPECT_EQ(entered, 1);
}

} // namespace
