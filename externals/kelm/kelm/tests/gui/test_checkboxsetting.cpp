// The check-box setting as the signals see it, and saving a window's settings after its box
// went.
#include "gui/buttons/kelm_gui_wx_checkbox.h"

#include "test_gui_app.h"

#include "xml/kelm_settingsproperty.h"
#include "xml/kelm_settingsstore.h"

#include <wx/frame.h>
#include <wx/panel.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using kelm::String;
using kelm::Variant;
using namespace kelm::gui::wx;
using testgui::Owned;

namespace {

// Keeps a three-state box with both of its signals wired to one log. A "toggled" entry would show
// that applying a setting had been taken for a user's click, so the expected logs hold "value"
// entries only.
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
    // The panel owns the box. After a test destroys it, this pointer must not be used again.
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
    // The steps build on each other: each starts from the state the previous one left, so their
    // order matters. "true again" is silent only because the box is already checked. Going from 2
    // to 0 raises "value(off)" although both states count as off, because the signal follows a
    // change of state, not of the bool. The int64 and uint32 steps show that the integer's width
    // and sign don't matter.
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
        // Connections last for the whole test, so entries from the previous step have to go first.
        log.clear();
        setting->apply(step.applied);
        EXPECT_EQ(m_box->Get3StateValue(), step.state);
        EXPECT_EQ(log, step.log);
    }

    // Read back: undetermined as the integer 2, never a boolean; the others as booleans.
    m_box->Set3StateValue(wxCHK_UNDETERMINED);
    // The kind is checked separately, since a boolean here would lose the difference between
    // undetermined and checked.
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
    // Stores 2 while the box still exists, which gives the later save something it could wrongly
    // overwrite.
    m_box->Set3StateValue(wxCHK_UNDETERMINED);
    properties.save(store);
    EXPECT_EQ(store.value(L"grid", Variant()).toInt32(), 2);

    // A child window is deleted at once by Destroy, without waiting for the event loop, so the
    // next line already works on a setting without a box.
    m_box->Destroy();   // the setting's guard outlives the box
    properties.load(store);
    const std::shared_ptr<kelm::SettingsProperty>& setting = properties.properties().front();
    setting->apply(Variant(true));
    EXPECT_EQ(setting->value().kind(), kelm::VariantKind::Empty);
    properties.save(store);
    // The setting now reads as empty, and saving must skip it rather than replace the stored 2.
    // Closing a window before saving therefore keeps the user's last state.
    EXPECT_EQ(store.value(L"grid", Variant()), Variant(std::int32_t{2}));
}

// What is read goes through the store's file and comes back as the same state.
TEST_F(CheckBoxSettingTest, StatesSurviveTheStoreFile)
{
    auto* const plain = new CheckBox(m_panel, L"Snap");
    kelm::SettingsProperties properties;
    properties.add(checkBoxSetting(m_box, L"grid"));
    properties.add(checkBoxSetting(plain, L"snap"));
    // The process id keeps test programs running at the same time from sharing one file.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("checkboxsetting_" + std::to_string(::getpid()) + ".xml");
    const String path = String::fromUtf8(file.string());
    struct Case
    {
        wxCheckBoxState grid;
        bool snap;
    };
    for (const Case c : {Case{wxCHK_UNDETERMINED, true}, Case{wxCHK_CHECKED, false}, Case{wxCHK_UNCHECKED, true}}) {
        SCOPED_TRACE(static_cast<int>(c.grid));
        m_box->Set3StateValue(c.grid);
        plain->SetValue(c.snap);
        {
            // The inner block ends this store's life before the file is opened again, so the
            // values below can come only from the file.
            kelm::Settings store;
            properties.save(store);
            store.save(path);
        }
        // Moves both boxes away from the saved state; otherwise a load that did nothing would
        // pass. For example, a saved undetermined grid is set to checked first and must come back
        // as undetermined.
        m_box->Set3StateValue(c.grid == wxCHK_CHECKED ? wxCHK_UNCHECKED : wxCHK_CHECKED);
        plain->SetValue(!c.snap);
        kelm::Settings reopened(path);
        properties.load(reopened);
        EXPECT_EQ(m_box->Get3StateValue(), c.grid);
        EXPECT_EQ(plain->GetValue(), c.snap);
    }
    // Failed EXPECTs don't leave the loop, so the file is removed after them too.
    std::filesystem::remove(file);
}

// A two-state box has no third state to take: 2 leaves it alone, the others apply.
TEST_F(CheckBoxSettingTest, ATwoStateBoxIgnoresTheUndeterminedState)
{
    auto* const plain = new CheckBox(m_panel, L"Snap");
    plain->valueChanged.connect([this](bool on) { log.push_back(on ? "value(on)" : "value(off)"); });
    const auto setting = checkBoxSetting(plain, L"snap");
    // wx raises an assertion when the undetermined state is set on a two-state box, so the setting
    // has to turn 2 away before it gets there.
    setting->apply(Variant(std::int32_t{2}));
    EXPECT_EQ(plain->Get3StateValue(), wxCHK_UNCHECKED);
    EXPECT_TRUE(log.empty());
    // The earlier refusal must not block later values: 1 checks the box, raises one signal and
    // reads back as a boolean.
    setting->apply(Variant(std::int32_t{1}));
    EXPECT_TRUE(plain->GetValue());
    EXPECT_EQ(setting->value(), Variant(true));
    EXPECT_EQ(log, (std::vector<std::string>{"value(on)"}));
}

} // namespace
