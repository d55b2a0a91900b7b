#include "gui/choosers/kelm_gui_wx_modelcombobox.h"

#include "gui/grid/kelm_gui_wx_modelgrid.h"
#include "model/kelm_listmodel.h"
#include "model/kelm_modelproxysort.h"
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"
#include "test_drawnimage.h"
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

namespace {

// Fills what it is asked to draw in one colour and records the request.
class FillRenderer : public kelm::gui::wx::IGridCellRenderer
{
public:
    void draw(kelm::gui::wx::GridCellRenderInfo& info) override { drawParts(info, 6); }
    int preferredHeight(wxWindow*) override { return 18; }
    int preferredWidth(kelm::gui::wx::GridCellRenderInfo&) override { return 40; }
    wxRect contentRect(kelm::gui::wx::GridCellRenderInfo& info) override { return info.contentRect; }
    wxSize preferredSize(kelm::gui::wx::GridCellRenderInfo&) override { return wxSize(40, 18); }
    void drawParts(kelm::gui::wx::GridCellRenderInfo& info, int parts) override
    {
        ++calls;
        lastParts = parts;
        lastText = info.text;
        lastRow = info.row;
        cell = info.cellRect;
        content = info.contentRect;
        background = info.backgroundColour;
        info.dc->SetBrush(wxBrush(wxColour(0, 200, 0)));
        info.dc->SetPen(*wxTRANSPARENT_PEN);
        // Far wider than the cell: the clip keeps it inside.
        info.dc->DrawRectangle(info.cellRect.x - 50, info.cellRect.y - 50, info.cellRect.width + 100,
                               info.cellRect.height + 100);
    }

    int calls = 0;
    int lastParts = 0;
    int lastRow = -2;
    String lastText;
    wxRect cell;
    wxRect content;
    wxColour background;
};

bool isGreen(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) == 0 && image.GetGreen(x, y) == 200 && image.GetBlue(x, y) == 0;
}

} // namespace

TEST(ModelComboBoxDark, FaceThenTheRendererDrawsTheCurrentRowInsideTheTextArea)
{
    const testgui::ScopedDesktopColours colours(true);
    const testgui::ScopedTheme theme(1);
    Texts model;
    for (const wchar_t* text : {L"Red", L"Green", L"Blue"})
        model.rows().push_back(text);
    testgui::Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Dark combo", wxPoint(90, 90), wxSize(300, 120)));
    auto* plain = new ModelComboBox(frame.get(), wxCB_READONLY);
    auto* drawn = new ModelComboBox(frame.get(), wxCB_READONLY);
    for (ModelComboBox* combo : {plain, drawn}) {
        combo->setModel(&model);
        combo->setCurrentIndex(ModelIndex(1, 0));
    }
    plain->SetSize(wxRect(10, 10, 200, 28));
    drawn->SetSize(wxRect(10, 50, 200, 28));
    FillRenderer renderer;
    renderer.addRef();   // lives on the stack; the grid holds it by plain pointer
    drawn->setCellRenderer(&renderer);
    frame->Show();
    testsupport::runPendingEvents();

    const wxImage face = testgui::drawnImage(plain);
    ASSERT_TRUE(face.IsOk());
    const int button = plain->GetButtonSize().x;
    const wxSize size = plain->GetClientSize();
    for (int x : {4, size.x / 2, size.x - button - 4})
        EXPECT_FALSE(isGreen(face, x, size.y / 2)) << "no renderer, no row: " << x;

    const int before = renderer.calls;
    const wxImage row = testgui::drawnImage(drawn);
    ASSERT_TRUE(row.IsOk());
    ASSERT_GT(renderer.calls, before) << "the dark paint asks the renderer";
    EXPECT_EQ(renderer.lastParts, 14);
    EXPECT_EQ(renderer.lastText, L"Green");
    EXPECT_EQ(renderer.lastRow, 1);
    // The client rectangle without the button, 1 px in for the border, 2 px right, 3 narrower.
    const wxSize client = drawn->GetClientSize();
    const int buttonWidth = drawn->GetButtonSize().x;
    EXPECT_EQ(renderer.cell, wxRect(3, 1, client.x - buttonWidth - 2 - 3, client.y - 2));
    EXPECT_EQ(renderer.content.x, renderer.cell.x);
    EXPECT_EQ(renderer.content.width, renderer.cell.width);
    EXPECT_LT(renderer.content.height, renderer.cell.height);
    EXPECT_NEAR(renderer.content.y - renderer.cell.y, renderer.cell.GetBottom() - renderer.content.GetBottom(), 1);
    EXPECT_TRUE(isGreen(row, renderer.cell.x + 1, client.y / 2));
    EXPECT_TRUE(isGreen(row, renderer.cell.GetRight() - 1, client.y / 2));
    EXPECT_FALSE(isGreen(row, renderer.cell.x - 1, client.y / 2)) << "clipped at the left";
    EXPECT_FALSE(isGreen(row, client.x - buttonWidth / 2, client.y / 2)) << "the button stays the face's";
    EXPECT_FALSE(isGreen(row, client.x / 2, 0)) << "the border stays the face's";
    testsupport::saveScreenshot(frame.get(), "modelcombobox-dark");
    drawn->setCellRenderer(static_cast<kelm::gui::wx::IGridCellRenderer*>(nullptr));
}

TEST(ModelComboBoxDark, TheRendererDrawsTheGridRowOfTheChoice)
{
    const testgui::ScopedDesktopColours colours(true);
    const testgui::ScopedTheme theme(1);
    Texts model;
    for (const wchar_t* text : {L"Red", L"Green", L"Blue"})
        model.rows().push_back(text);
    kelm::ModelProxySort sorted;
    sorted.setSourceModel(&model);
    sorted.setSort(0, kelm::ModelSortMode::Ascending);   // Blue, Green, Red
    testgui::Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Dark combo", wxPoint(90, 90), wxSize(300, 120)));
    auto* combo = new ModelComboBox(frame.get(), wxCB_READONLY);
    combo->SetSize(wxRect(10, 10, 200, 28));
    combo->setModel(&sorted);
    FillRenderer renderer;
    renderer.addRef();
    combo->setCellRenderer(&renderer);
    frame->Show();
    testsupport::runPendingEvents();

    struct Case
    {
        int rootRow;   // -1: no choice
        int drawnRow;
        const wchar_t* text;
    } cases[] = {{0, 2, L"Red"}, {2, 0, L"Blue"}, {1, 1, L"Green"}, {-1, -1, L""}};
    for (const Case& c : cases) {
        combo->setCurrentIndex(c.rootRow >= 0 ? ModelIndex(c.rootRow, 0) : ModelIndex());
        ASSERT_EQ(combo->currentIndex().isValid() ? combo->currentIndex().row() : -1, c.rootRow);
        const int before = renderer.calls;
        ASSERT_TRUE(testgui::drawnImage(combo).IsOk());
        ASSERT_GT(renderer.calls, before) << c.rootRow;
        EXPECT_EQ(renderer.lastRow, c.drawnRow) << "root row " << c.rootRow;
        EXPECT_EQ(renderer.lastText, String(c.text)) << "root row " << c.rootRow;
    }
    combo->setModel(nullptr);
    combo->setCellRenderer(static_cast<kelm::gui::wx::IGridCellRenderer*>(nullptr));
}
