// The knob edits: text and knob following each other with and without a real-property target,
// and the spin form's steps.
#include "test_gui_app.h"
#include "test_gui_buttonsupport.h"

#include "gui/kelm_gui_wx_knobedit.h"
#include "gui/kelm_gui_wx_realpropertyeditortarget.h"
#include "gui/kelm_gui_wx_spinbox.h"
#include "model/kelm_property2.h"
#include "model/kelm_propertyaccessor.h"
#include "model/kelm_propertydescription.h"
#include "model/kelm_valuepolicies.h"
#include "testsupport_gui.h"
#include "testsupport_showscreenshot.h"

#include <wx/frame.h>
#include <wx/sizer.h>

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

using namespace kelm::gui::wx;
using testgui::Owned;

TEST(KnobEditRules, NumberTextsBothWays)
{
    struct Case { double value; const wchar_t* text; } texts[] = {
        {12.5, L"12.5"}, {0.125, L"0.125"}, {100, L"100"}, {1.0 / 3, L"0.333333"}, {1234567, L"1.23457e+06"},
        {-0.0001, L"-0.0001"},
    };
    for (const auto& c : texts)
        EXPECT_EQ(knobEditNumberText(c.value), c.text) << c.value;
    struct Parse { const wchar_t* text; bool ok; double want; } parses[] = {
        {L"12.5", true, 12.5}, {L"-inf", true, -std::numeric_limits<double>::infinity()},
        {L"+inf", true, std::numeric_limits<double>::infinity()}, {L"", false, 0}, {L"abc", false, 0},
        {L"nan", false, 0},
    };
    for (const auto& c : parses) {
        const auto number = knobEditParse(c.text);
        EXPECT_EQ(number.has_value(), c.ok) << c.text;
        if (number && c.ok)
            EXPECT_EQ(*number, c.want) << c.text;
    }
}

namespace {

template <class Edit>
struct EditFixture
{
    Owned<wxFrame> frame{new wxFrame(nullptr, wxID_ANY, L"Knob edit", wxPoint(300, 300), wxSize(300, 120))};
    Edit* edit = new Edit(frame.get());
    std::vector<double> values;

    EditFixture()
    {
        edit->setMinimum(0);
        edit->setSpan(100);
        edit->valueChanged.connect([this](double v) { values.push_back(v); });
    }
    void commit(const wchar_t* text)
    {
        edit->edit()->ChangeValue(text);
        edit->edit()->editingFinished.emit(text);
    }
};

struct KnobEditTest : ::testing::Test, EditFixture<KnobEdit> {};
struct SpinKnobEditTest : ::testing::Test, EditFixture<SpinKnobEdit> {};

} // namespace

TEST_F(KnobEditTest, Structure)
{
    EXPECT_EQ(edit->GetName(), "kelmpanel");
    EXPECT_EQ(edit->edit()->GetName(), "AbstractKnobEdit::edit_");
    EXPECT_TRUE(edit->edit()->HasFlag(wxWANTS_CHARS));
    EXPECT_EQ(edit->knob()->GetParent(), edit);
    EXPECT_EQ(edit->spinButton(), nullptr);
    const BuddyRange range = edit->buddyRange();
    EXPECT_EQ(range.minimum, std::numeric_limits<double>::lowest());
    EXPECT_EQ(range.maximum, std::numeric_limits<double>::max());
}

TEST_F(KnobEditTest, CommittedTextTurnsTheKnobAndIsAnnouncedTwice)
{
    commit(L"12.5");
    EXPECT_DOUBLE_EQ(edit->knob()->position(), 0.125);
    EXPECT_EQ(edit->GetValue(), L"12.5");
    EXPECT_EQ(values, (std::vector<double>{12.5, 12.5}));   // the knob's change, then the commit
    values.clear();
    for (const wchar_t* bad : {L"", L"twelve"}) {
        commit(bad);
        EXPECT_DOUBLE_EQ(edit->knob()->position(), 0.125) << bad;
    }
    EXPECT_TRUE(values.empty());
}

TEST_F(KnobEditTest, DraggingRewritesTheTextAtEveryStep)
{
    std::vector<kelm::String> texts;
    for (const int step : {1, 2, 3}) {
        edit->knob()->setPosition(step / 8.0);
        texts.push_back(edit->GetValue());
    }
    EXPECT_EQ(texts, (std::vector<kelm::String>{L"12.5", L"25", L"37.5"}));
    EXPECT_EQ(values, (std::vector<double>{12.5, 25, 37.5}));
}

TEST_F(KnobEditTest, SetValueByCodeIsQuietAndClamped)
{
    edit->setValue(40);
    ASSERT_EQ(edit->GetValue(), L"40");
    values.clear();
    edit->setValue(40);
    EXPECT_TRUE(values.empty());
    edit->setValue(250);
    EXPECT_DOUBLE_EQ(edit->value(), 100);
    EXPECT_EQ(edit->GetValue(), L"100");
    edit->setValue(-3);
    EXPECT_EQ(edit->GetValue(), L"0");
    edit->setText(L"75");
    EXPECT_DOUBLE_EQ(edit->knob()->position(), 0.75);
    // The buddy form announces even an unchanged value.
    values.clear();
    edit->setBuddyValue(75);
    EXPECT_EQ(values, (std::vector<double>{75}));
}

TEST_F(KnobEditTest, TargetDecidesTextPrecisionAndRange)
{
    struct Owner : kelm::GuardedObject
    {
        double v = 0;
        double value() const { return v; }
        void setValue(double x) { v = x; }
    };
    auto owner = std::make_unique<Owner>();
    kelm::RealPropertyPolicy policy;
    policy.decimals = 1;
    const kelm::RCPtr<kelm::Property> property = kelm::makePropertyMfn(
        owner.get(), &Owner::value, &Owner::setValue, kelm::makePropertyDescription(L"p", L"P", L""), policy);
    using Base = kelm::PropertyBase2<kelm::IntToType<1>, double, kelm::RealPropertyPolicy>;
    edit->setTarget(kelm::makeRC<kelm::RealPropertyEditorTarget<Base>>(dynamic_cast<Base*>(property.get()), 0,
                                                                        10, 1));
    EXPECT_EQ(edit->GetValue(), L"0");
    commit(L"2.46");
    EXPECT_DOUBLE_EQ(owner->v, 2.5);
    EXPECT_EQ(edit->GetValue(), L"2.5");
    EXPECT_DOUBLE_EQ(edit->knob()->position(), 0.25);
    EXPECT_EQ(values, (std::vector<double>{2.5}));
    edit->knob()->setPosition(0.123);
    EXPECT_DOUBLE_EQ(owner->v, 1.2);
    EXPECT_EQ(edit->GetValue(), L"1.2");
    EXPECT_DOUBLE_EQ(edit->buddyRange().maximum, 10);
    // Once the owner is gone the edit keeps working on nothing.
    owner.reset();
    values.clear();
    EXPECT_NO_THROW(commit(L"5"));
    EXPECT_DOUBLE_EQ(edit->value(), 0);
}

TEST_F(SpinKnobEditTest, EachSpinMovesOneKnobStep)
{
    ASSERT_NE(edit->spinButton(), nullptr);
    edit->spinButton()->spun.emit(+1);
    edit->spinButton()->spun.emit(+1);
    EXPECT_DOUBLE_EQ(edit->value(), 200.0 / 256);
    edit->spinButton()->spun.emit(-1);
    EXPECT_DOUBLE_EQ(edit->value(), 100.0 / 256);
    EXPECT_EQ(edit->GetValue(), knobEditNumberText(100.0 / 256));
    ASSERT_FALSE(values.empty());
    EXPECT_DOUBLE_EQ(values.back(), 100.0 / 256);
}

TEST(SpinKnobEditScreenshot, HalfWay)
{
    // Desktop colours before the edit exists: it takes its colours when it is made.
    testgui::ScopedDesktopColours colours(false);
    Owned<wxFrame> frame{new wxFrame(nullptr, wxID_ANY, L"Knob edit", wxPoint(300, 300), wxSize(300, 80))};
    auto* edit = new SpinKnobEdit(frame.get());
    edit->setMinimum(0);
    edit->setSpan(100);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(edit, 0, wxALL | wxEXPAND, 10);
    frame->SetSizer(sizer);
    edit->setValue(50);
    frame->Layout();
    EXPECT_FALSE(testsupport::showAndSaveScreenshot(frame.get(), "knobedit").empty());
    EXPECT_EQ(edit->knob()->GetSize().x, edit->knob()->GetSize().y);
    EXPECT_DOUBLE_EQ(edit->knob()->position(), 0.5);
}
