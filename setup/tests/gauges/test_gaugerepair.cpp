// The setup side of the gauges' load-time repairs: what a kind writes while it loads outside
// the model's opening records no undo step and leaves the modified state as it was.
#include "support/test_setupfixture.h"

#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace {

// Pairs a setup model with the history its steps go to, so a test can write to the root item and
// then compare the stored value, the modified state and the undo steps.
class GaugeRepairTest : public ::testing::Test
{
protected:
    void SetUp() override { m_model = setuptest::modelOverStore({}, m_history); }
    // Members are destroyed in reverse order, so m_history goes before m_model. Taking the handler
    // off here keeps the model from reaching a history that is gone.
    void TearDown() override { m_model->setUndoHandler(nullptr); }

    SetupItemImpl& setup() { return *m_model->setupItem(); }

    std::shared_ptr<SetupModel> m_model;
    kelm::CommandHistory m_history;
};

TEST_F(GaugeRepairTest, AnUnmodifiedSetupStaysUnmodifiedAndNoStepIsRecorded)
{
    ASSERT_FALSE(m_model->isModified());
    m_model->repairWithoutHistory([&] { setup().insertValueT(VID_COUNT, std::uint16_t{7}); });
    std::uint16_t stored = 0;
    EXPECT_TRUE(setup().getValue(VID_COUNT, &stored, sizeof stored));
    EXPECT_EQ(stored, 7);
    EXPECT_FALSE(m_model->isModified());
    EXPECT_FALSE(m_history.canUndo());
    EXPECT_FALSE(m_model->isUndoExecuting()) << "the suspension is ended";
}

TEST_F(GaugeRepairTest, AModifiedSetupStaysModified)
{
    // The macro gives the setup a recorded edit first; a repair that simply cleared the modified
    // state at its end would pass the test above and fail here.
    m_model->beginUndoMacro(kelm::String(L"edit"));
    setup().insertValueT(VID_COUNT, std::uint16_t{1});
    m_model->endUndoMacro();
    ASSERT_TRUE(m_model->isModified());
    m_model->repairWithoutHistory([&] { setup().insertValueT(VID_RADIUS, std::uint16_t{3}); });
    EXPECT_TRUE(m_model->isModified());
}

TEST_F(GaugeRepairTest, AFailingRepairLeavesTheSuspensionBalanced)
{
    // The exception leaves through repairWithoutHistory(), so the suspension has to end on that
    // path as well.
    EXPECT_THROW(m_model->repairWithoutHistory([] { throw std::runtime_error("bad"); }), std::runtime_error);
    EXPECT_FALSE(m_model->isUndoExecuting());
    EXPECT_FALSE(m_model->isModified());
}

} // namespace
