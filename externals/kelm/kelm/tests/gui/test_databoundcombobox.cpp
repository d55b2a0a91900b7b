// Combo boxes that carry values: the value signal after the base signals, selecting by
// value at the value type's width, and the enumeration combo.
#include "test_combosupport.h"
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"

#include "gui/edits/kelm_gui_wx_databoundcombobox.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "model/kelm_enumnames.h"

#include <wx/frame.h>
#include <wx/sizer.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace kelm::gui::wx;
using kelm::String;
using testgui::Events;
using testgui::Owned;
using testgui::SelectionJournal;

namespace {

// The selection signals, then the value signal.
template <class Combo>
struct Journal : SelectionJournal<Combo>
{
    explicit Journal(Combo& combo) : SelectionJournal<Combo>(combo)
    {
        combo.valueChanged.connect(
            [this](auto value) { this->events.push_back("value " + std::to_string(static_cast<long long>(value))); });
    }
};

} // namespace

TEST(DataBoundComboBox, SelectValue)
{
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Values"));
    auto* const combo = new DataBoundComboBox<int>(frame.get());
    EXPECT_FALSE(combo->selectValue(1));   // no rows
    combo->appendValue(L"one", 1);
    combo->appendValue(L"minus", -7);
    combo->appendValue(L"again", -7);
    Journal journal(*combo);

    EXPECT_TRUE(combo->selectValue(-7));
    EXPECT_EQ(combo->currentRow(), 1);   // the first of two rows with the value
    EXPECT_EQ(journal.take(), (Events{"index 1", "text minus", "item minus", "value -7"}));
    EXPECT_TRUE(combo->selectValue(-7));   // the current row has it: nothing more
    EXPECT_TRUE(journal.take().empty());
    EXPECT_FALSE(combo->selectValue(99));
    EXPECT_EQ(combo->currentRow(), 1);
    EXPECT_TRUE(journal.take().empty());

    combo->selectRow(-1);   // clearing: the base signals only
    EXPECT_EQ(journal.take(), (Events{"index -1", "text ", "item "}));
}

TEST(DataBoundComboBox, OneByteValuesCompareTheLowByte)
{
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Bytes"));
    auto* const combo = new DataBoundComboBox<unsigned char>(frame.get());
    combo->append(L"low", reinterpret_cast<void*>(std::uintptr_t{0x1205}));
    combo->append(L"other", reinterpret_cast<void*>(std::uintptr_t{0x06}));
    Journal journal(*combo);
    EXPECT_TRUE(combo->selectValue(static_cast<unsigned char>(0x06)));
    EXPECT_TRUE(combo->selectValue(static_cast<unsigned char>(0x05)));
    EXPECT_EQ(combo->currentRow(), 0);
    EXPECT_EQ(journal.take().back(), "value 5");
}

namespace {

// Rows carrying raw words; the value selected answers at T's width only.
template <class T>
int rowSelectedFor(T value)
{
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Widths"));
    auto* const combo = new DataBoundComboBox<T>(frame.get());
    for (const std::uintptr_t word : {std::uintptr_t{0x7}, std::uintptr_t{0xAB0001}, std::uintptr_t{0x1'0000'0002},
                                      std::uintptr_t{0x5'0000'0102}, std::uintptr_t{0x100}})
        combo->append(L"row", reinterpret_cast<void*>(word));
    std::vector<T> values;
    combo->valueChanged.connect([&values](T changed) { values.push_back(changed); });
    if (!combo->selectValue(value))
        return -1;
    EXPECT_EQ(values, std::vector<T>{value});
    return combo->currentRow();
}

} // namespace

TEST(DataBoundComboBox, ValuesCompareAtTheirWidth)
{
    EXPECT_EQ(rowSelectedFor<unsigned char>(0x01), 1);     // low byte of 0xAB0001
    EXPECT_EQ(rowSelectedFor<unsigned char>(0x00), 4);     // low byte of 0x100
    EXPECT_EQ(rowSelectedFor<bool>(false), 4);
    EXPECT_EQ(rowSelectedFor<bool>(true), 0);
    EXPECT_EQ(rowSelectedFor<unsigned short>(0x0001), 1);
    EXPECT_EQ(rowSelectedFor<unsigned short>(0x0102), 3);
    EXPECT_EQ(rowSelectedFor<unsigned short>(0x00AB), -1);
    EXPECT_EQ(rowSelectedFor<unsigned int>(0x2u), 2);       // bits above 32 are no part of the value
    EXPECT_EQ(rowSelectedFor<int>(0x102), 3);
    EXPECT_EQ(rowSelectedFor<unsigned int>(0xAB0001u), 1);
    EXPECT_EQ(rowSelectedFor<unsigned int>(0x1u), -1);
    EXPECT_EQ(rowSelectedFor<kelm::YesNoDefault>(static_cast<kelm::YesNoDefault>(7)), 0);
}

TEST(DataBoundComboBox, CurrentRowWinsOverAnEarlierEqualRow)
{
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Equal rows"));
    auto* const combo = new DataBoundComboBox<int>(frame.get());
    combo->appendValue(L"first", 3);
    combo->appendValue(L"second", 3);
    combo->appendValue(L"other", 4);
    combo->selectRow(1);
    Journal journal(*combo);
    EXPECT_TRUE(combo->selectValue(3));
    EXPECT_EQ(combo->currentRow(), 1);
    EXPECT_TRUE(journal.take().empty());
    EXPECT_TRUE(combo->selectValue(4));
    EXPECT_TRUE(combo->selectValue(4));
    EXPECT_EQ(journal.take(), (Events{"index 2", "text other", "item other", "value 4"}));
    // A row without client data reads as 0.
    combo->appendItems({L"plain"});
    EXPECT_TRUE(combo->selectValue(0));
    EXPECT_EQ(combo->currentRow(), 3);
}

TEST(DataBoundComboBox, DestroyedBySlotEmitsNoValue)
{
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Destroyed"));
    auto* const combo = new DataBoundComboBox<int>(frame.get());
    combo->appendValue(L"a", 1);
    int values = 0;
    combo->valueChanged.connect([&values](int) { ++values; });
    combo->currentIndexChanged.connect([combo](int) { delete combo; });
    EXPECT_TRUE(combo->selectValue(1));
    EXPECT_EQ(values, 0);
    EXPECT_EQ(frame->GetChildren().GetCount(), 0u);
}

TEST(DataBoundComboBox, NativeVariantReportsValues)
{
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Native values"));
    auto* const combo = new DataBoundComboBoxNative<unsigned int>(frame.get());
    combo->appendValue(L"ten", 10u);
    combo->appendValue(L"twenty", 20u);
    Journal journal(*combo);
    EXPECT_TRUE(combo->selectValue(20u));
    EXPECT_EQ(journal.take(), (Events{"index 1", "text twenty", "item twenty", "value 20"}));
    combo->selectRow(-1);
    EXPECT_EQ(journal.take(), (Events{"index -1", "text ", "item "}));
}

TEST(EnumComboBox, ListsTheNameTableAndStartsOnTheDefault)
{
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Enumeration"));
    auto* const combo = new EnumComboBox<kelm::YesNoDefault>(frame.get());
    ASSERT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->itemText(0), "Default");
    EXPECT_EQ(combo->itemText(1), "No");
    EXPECT_EQ(combo->itemText(2), "Yes");
    EXPECT_EQ(combo->currentValue(), kelm::YesNoDefault::Default);
    EXPECT_EQ(combo->GetValue(), "Default");
    EXPECT_EQ(combo->lastSelection(), 0);   // reported, so a later pick of row 0 sends nothing
    EXPECT_EQ(combo->value(2), kelm::YesNoDefault::Yes);
}

namespace {

void shootEnumCombo(bool dark)
{
    const testgui::ScopedDesktopColours colours(dark);
    const testgui::ScopedTheme scopedTheme(dark ? 1 : 0);
    Owned<wxFrame> frame(new wxFrame(nullptr, wxID_ANY, L"Enumeration combo"));
    frame->SetPosition(wxPoint(60, 60));
    frame->SetBackgroundColour(systemColour(15));
    auto* const combo = new EnumComboBox<kelm::YesNoDefault>(frame.get());
    auto* const column = new wxBoxSizer(wxVERTICAL);
    column->Add(combo, 0, wxEXPAND | wxALL, 8);
    column->AddSpacer(110);
    frame->SetSizer(column);
    frame->SetSize(wxSize(240, 180));
    frame->Layout();
    frame->Show();
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return frame->IsShownOnScreen(); }));
    combo->ShowPopup();
    testsupport::runEventLoopUntil([combo] { return combo->IsPopupShown(); });
    EXPECT_FALSE(testsupport::saveScreenshot(frame.get(), std::string("enumcombobox_") + (dark ? "dark" : "light")).empty());
    combo->HidePopup();
}

} // namespace

TEST(EnumComboScreenshots, Light)
{
    shootEnumCombo(false);
}

TEST(EnumComboScreenshots, Dark)
{
    shootEnumCombo(true);
}
