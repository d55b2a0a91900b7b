// The column editor slot against its rules: for every form of edit control (spin box while
// spinning and on commit, committed values, choices, identifier edits while changing and on
// Enter, a committed Variant) which steps run and in which order, what the traits' updating
// flag reads meanwhile and after, and how a setter that throws, a grid without a host and
// traits that do not close on commit change that.

#include "gui/grid/kelm_gui_wx_columneditorslot.h"

#include "data/kelm_canid.h"
#include "data/kelm_variant.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/edits/kelm_gui_wx_canidedit.h"
#include "gui/edits/kelm_gui_wx_spinbox.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"
#include "model/kelm_modelselection.h"

#include "test_gui_app.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <functional>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using kelm::ModelIndex;
using kelm::String;
using kelm::Variant;
namespace gui = kelm::gui::wx;

namespace {

struct Row
{
    int value = 0;
};

class RowTraits : public kelm::ModelTraits<Row>
{
public:
    RowTraits() { addColumn(L"Value"); }
};

using RowModel = kelm::DequeModel<Row, RowTraits>;

// What happened, in order, with the traits' updating flag as each step saw it.
struct Step
{
    std::string what;
    bool updating;
    friend bool operator==(const Step&, const Step&) = default;
};

std::ostream& operator<<(std::ostream& out, const Step& step)
{
    return out << step.what << (step.updating ? "(updating)" : "");
}

class RecordingHost : public kelm::ModelEditorHost
{
public:
    explicit RecordingHost(std::function<void(kelm::CloseEditorAction)> onClose) : m_onClose(std::move(onClose)) {}
    void closeEditor(kelm::CloseEditorAction action) override { m_onClose(action); }

private:
    std::function<void(kelm::CloseEditorAction)> m_onClose;
};

// How an edit control hands a value to the slot: by one of its signals.
enum class Form
{
    SpinValueChanged,
    SpinCommitted,
    CommittedValue,
    Choice,
    IdentifierChanged,
    IdentifierCommitted,
    CommittedVariant,
};

const char* formName(Form form)
{
    switch (form) {
    case Form::SpinValueChanged: return "spin value changed";
    case Form::SpinCommitted: return "spin committed";
    case Form::CommittedValue: return "committed value";
    case Form::Choice: return "choice";
    case Form::IdentifierChanged: return "identifier changed";
    case Form::IdentifierCommitted: return "identifier committed";
    case Form::CommittedVariant: return "committed Variant";
    }
    return "?";
}

class ColumnEditorSlotRules : public testing::Test
{
protected:
    ColumnEditorSlotRules()
        : m_frame(new wxFrame(nullptr, wxID_ANY, L"editors")),
          m_host([this](kelm::CloseEditorAction action) {
              m_steps.push_back({action == kelm::CloseEditorAction::Commit ? "close with transfer" : "close, dropped",
                                 traits().updating()});
          })
    {
        m_model.rows().assign(3, Row{});
        m_model.notifyReset();
        m_model.changed.connect([this](const kelm::ModelSelection& cells, const kelm::Model* sender) {
            m_steps.push_back({"changed", traits().updating()});
            m_changedCells.push_back(cells);
            m_changedSenders.push_back(sender);
        });
        m_params.model = &m_model;
        m_params.index = ModelIndex(1, 0);
        m_params.host = &m_host;
    }

    kelm::ModelTraitsFlags& traits() { return m_model.traits(); }

    // The setter of the column: writes into the row copy, or refuses by throwing.
    auto setter()
    {
        return [this](const auto& value) {
            m_steps.push_back({"write", traits().updating()});
            m_written.push_back(describe(value));
            if (m_setterThrows)
                throw std::runtime_error("value refused");
        };
    }

    static std::string describe(int value) { return std::to_string(value); }
    static std::string describe(const String& value) { return value.toUtf8(); }
    static std::string describe(const kelm::CanId& value) { return std::to_string(std::uint32_t(value)); }

    // Runs form once through the slot as a control of that form wires it.
    void run(Form form, const gui::ColumnEditorSlot& slot)
    {
        try {
            switch (form) {
            case Form::SpinValueChanged:
            case Form::SpinCommitted: {
                auto* const box = new gui::SpinBox(m_frame.get(), 0, 100, 5);
                gui::connectSpinBox(*box, slot, setter());
                if (form == Form::SpinValueChanged)
                    box->valueChanged.emit(7);
                else
                    box->entered.emit(8);
                box->Destroy();
                break;
            }
            case Form::CommittedValue:
                slot.committer(setter())(String(L"Engine"));
                break;
            case Form::Choice:
                slot.writer(setter())(2);
                break;
            case Form::IdentifierChanged:
            case Form::IdentifierCommitted: {
                auto* const edit = new gui::CanIdEdit(m_frame.get(), kelm::CanId(0x100), 0);
                gui::connectIdentifierEdit(*edit, slot, setter());
                if (form == Form::IdentifierChanged)
                    edit->canIdChanged.emit(kelm::CanId(0x1AB));
                else
                    edit->enterPressed.emit(kelm::CanId(0x1AB));
                edit->Destroy();
                break;
            }
            case Form::CommittedVariant: {
                kelm::Signal<Variant> committed;
                committed.connect(slot.closer());
                committed.emit(Variant(String(L"mode 2, value 3")));
                break;
            }
            }
        } catch (const std::runtime_error&) {
            // A refused value leaves through the slot; what it left behind is asserted.
        }
        testsupport::runPendingEvents();
    }

    void clear()
    {
        m_steps.clear();
        m_written.clear();
        m_changedCells.clear();
        m_changedSenders.clear();
    }

    testgui::Owned<wxFrame> m_frame;
    RecordingHost m_host;
    RowModel m_model;
    kelm::FieldTraitsEditorParams m_params;
    bool m_setterThrows = false;
    std::vector<Step> m_steps;
    std::vector<std::string> m_written;
    std::vector<kelm::ModelSelection> m_changedCells;
    std::vector<const kelm::Model*> m_changedSenders;
};

// Whether a form writes and whether it closes (when it may).
struct FormRule
{
    Form form;
    bool writes;
    bool closes;
    const char* value;   // what it writes
};

constexpr FormRule Forms[] = {
    {Form::SpinValueChanged, true, false, "7"},
    {Form::SpinCommitted, true, true, "8"},
    {Form::CommittedValue, true, true, "Engine"},
    {Form::Choice, true, false, "2"},
    {Form::IdentifierChanged, true, false, "427"},
    {Form::IdentifierCommitted, false, true, nullptr},
    {Form::CommittedVariant, false, true, nullptr},
};

} // namespace

TEST_F(ColumnEditorSlotRules, FlagsStartFalse)
{
    const RowTraits fresh;
    EXPECT_FALSE(fresh.updating());
    EXPECT_FALSE(fresh.closeOnCommit());
}

TEST_F(ColumnEditorSlotRules, EveryFormWritesReportsAndClosesInOrderWhileUpdating)
{
    traits().setCloseOnCommit(true);
    for (const bool before : {false, true}) {
        for (const FormRule& rule : Forms) {
            clear();
            traits().setUpdating(before);
            run(rule.form, gui::ColumnEditorSlot(traits(), m_params));

            // Write and report inside the flag; closing after a write too. Closing alone
            // touches no flag.
            std::vector<Step> want;
            if (rule.writes)
                want = {{"write", true}, {"changed", true}};
            if (rule.closes)
                want.push_back({"close with transfer", rule.writes || before});
            EXPECT_EQ(m_steps, want) << formName(rule.form) << ", updating before " << before;
            EXPECT_EQ(traits().updating(), before) << formName(rule.form);
            if (rule.writes) {
                EXPECT_EQ(m_written, std::vector<std::string>{rule.value}) << formName(rule.form);
                ASSERT_EQ(m_changedCells.size(), 1u) << formName(rule.form);
                EXPECT_EQ(m_changedCells[0].size(), 1u);
                EXPECT_EQ(m_changedCells[0].at(0), ModelIndex(1, 0));
                EXPECT_EQ(m_changedSenders[0], &m_model);
            } else {
                EXPECT_TRUE(m_written.empty()) << formName(rule.form);
            }
        }
    }
}

TEST_F(ColumnEditorSlotRules, NothingClosesWithoutAHostOrWithoutCloseOnCommit)
{
    struct Condition
    {
        const char* what;
        bool hasHost;
        bool closeOnCommit;
    } conditions[] = {
        {"no host", false, true},
        {"close on commit off", true, false},
        {"neither", false, false},
    };
    for (const Condition& condition : conditions) {
        traits().setCloseOnCommit(condition.closeOnCommit);
        m_params.host = condition.hasHost ? &m_host : nullptr;
        for (const FormRule& rule : Forms) {
            clear();
            run(rule.form, gui::ColumnEditorSlot(traits(), m_params));
            std::vector<Step> want;
            if (rule.writes)
                want = {{"write", true}, {"changed", true}};
            EXPECT_EQ(m_steps, want) << formName(rule.form) << ", " << condition.what;
            EXPECT_FALSE(traits().updating());
        }
    }
}

TEST_F(ColumnEditorSlotRules, ARefusedValueRestoresTheFlagAndReportsAndClosesNothing)
{
    traits().setCloseOnCommit(true);
    m_setterThrows = true;
    for (const bool before : {false, true}) {
        for (const FormRule& rule : Forms) {
            clear();
            traits().setUpdating(before);
            run(rule.form, gui::ColumnEditorSlot(traits(), m_params));
            // The forms that only close have no setter to refuse.
            const std::vector<Step> want = rule.writes ? std::vector<Step>{{"write", true}}
                                                       : std::vector<Step>{{"close with transfer", before}};
            EXPECT_EQ(m_steps, want) << formName(rule.form) << ", updating before " << before;
            EXPECT_TRUE(m_changedCells.empty()) << formName(rule.form);
            EXPECT_EQ(traits().updating(), before) << formName(rule.form);
        }
    }
}

TEST_F(ColumnEditorSlotRules, TheSlotKeepsTheCellAndHostItWasMadeFor)
{
    traits().setCloseOnCommit(true);
    const gui::ColumnEditorSlot slot(traits(), m_params);
    // The grid reuses its parameters for the next editor; this one's slot must not follow.
    m_params.index = ModelIndex(2, 0);
    m_params.host = nullptr;
    run(Form::CommittedValue, slot);
    ASSERT_EQ(m_changedCells.size(), 1u);
    EXPECT_EQ(m_changedCells[0].at(0), ModelIndex(1, 0));
    ASSERT_FALSE(m_steps.empty());
    EXPECT_EQ(m_steps.back(), (Step{"close with transfer", true}));
}
