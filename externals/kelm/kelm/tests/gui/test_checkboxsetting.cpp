// The check-box setting as the signals see it, and saving a window's settings after its box
// went.
#include "gui/kelm_gui_wx_checkbox.h"

#include "test_gui_app.h"

#include "xml/kelm_settingsproperty.h"
#include "xml/kelm_settingsstore.h"

#include <wx/frame.h>
#include <wx/panel.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using kelm::String;
using kelm::Variant;
using namespace kelm::gui::wx;
using testgui::Owned;

namespace {

class CheckBoxSettingTest : public ::testing::Test
{
protected:
    CheckBoxSettingTest() : m_frame(new wxFrame(nullptr, wxID_ANY, L"setting", wxPoint(50, 50), wxSize(300, 200)))
    {
        m_panel = new wxPanel(m_frame.get());
        m_box = new CheckBox(m_panel, L"Show grid", wxCHK_3STATE);
        m_box->toggled.connect([this](bool on) { log.push_back(on ? "toggled(on)" : "toggled(off)"); });
        m_box->valueChanged.connect([this](bool on) { log.push_back(on ? "value(on)" : "value(off)"); });
    }

    Owned<wxFrame> m_frame;
    wxPanel* m_panel = nullptr;
    CheckBox* m_box = nullptr;
    std::vector<std::string> log;
};

TEST_F(CheckBoxSettingTest, ApplyingSignalsOnlyAChangeSetByCode)
{
    const auto setting = checkBoxSetting(m_box, L"grid");
    struct Step
    {
        const char* what;
        Variant applied;
        wxCheckBoxState state;
        std::vector<std::string> log;
    };
    const Step steps[] = {
        {"true to unchecked", Variant(true), wxCHK_CHECKED, {"value(on)"}},
        {"true again", Variant(true), wxCHK_CHECKED, {}},
        {"5", Variant(std::int32_t{5}), wxCHK_CHECKED, {}},
        {"empty", Variant(), wxCHK_CHECKED, {}},
        {"2", Variant(std::int32_t{2}), wxCHK_UNDETERMINED, {"value(off)"}},
        {"2 as int64", Variant(std::int64_t{2}), wxCHK_UNDETERMINED, {}},
        {"0", Variant(std::int32_t{0}), wxCHK_UNCHECKED, {"value(off)"}},
        {"1", Variant(std::uint32_t{1}), wxCHK_CHECKED, {"value(on)"}},
        {"false", Variant(false), wxCHK_UNCHECKED, {"value(off)"}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        log.clear();
        setting->apply(step.applied);
        EXPECT_EQ(m_box->Get3StateValue(), step.state);
        EXPECT_EQ(log, step.log);
    }

    // Read back: undetermined as the integer 2, never a boolean; the others as booleans.
    m_box->Set3StateValue(wxCHK_UNDETERMINED);
    EXPECT_EQ(setting->value().kind(), kelm::VariantKind::Int32);
    EXPECT_EQ(setting->value().toInt32(), 2);
    m_box->Set3StateValue(wxCHK_UNCHECKED);
    EXPECT_EQ(setting->value(), Variant(false));
}

TEST_F(CheckBoxSettingTest, AGoneBoxAppliesNothingAndSavesNothing)
{
    kelm::SettingsProperties properties;
    properties.add(checkBoxSetting(m_box, L"grid"));
    kelm::Settings store;
    m_box->Set3StateValue(wxCHK_UNDETERMINED);
    properties.save(store);
    EXPECT_EQ(store.value(L"grid", Variant()).toInt32(), 2);

    m_box->Destroy();   // the setting's guard outlives the box
    properties.load(store);
    const std::shared_ptr<kelm::SettingsProperty>& setting = properties.properties().front();
    setting->apply(Variant(true));
    EXPECT_EQ(setting->value().kind(), kelm::VariantKind::Empty);
    properties.save(store);
    EXPECT_EQ(store.value(L"grid", Variant()), Variant(std::int32_t{2}));
}

} // namespace
