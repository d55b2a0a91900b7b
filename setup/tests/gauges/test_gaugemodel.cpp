/*
 * Exercises a GaugeModel that stands directly on a ScreenPage and never loads a tree: the names it
 * records, the undo scope around property writes, the change reports of its gauges and the
 * selection. The fixture builds a chain before each test, from setup model to page to gauge model,
 * and each link is constructed from a reference to the one before it. Tests that need a gauge make
 * it by hand with the model's pointer and a null item, so no stored gauge takes part.
 */
#include "support/test_setupfixture.h"

#include "gauges/setup_gaugemodel.h"
#include "gauges/test_gaugefixture.h"
#include "screens/setup_screenpage.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

class GaugeModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The callback gives the setup item one page child. The ScreenPage below is built on child
        // 0 of that type, so it has to exist first.
        m_model = setuptest::modelOverStore(
            [](OB5_Item, OB5_Item setup) { setuptest::addChild(setup, TID_SCREEN_PAGES); }, m_history);
        m_page = std::make_unique<ScreenPage>(*m_model, m_model->setupItem()->implChildAt(TID_SCREEN_PAGES, 0));
        m_gauges = std::make_unique<GaugeModel>(*m_page);
    }
    void TearDown() override
    {
        // Teardown runs against the order of construction, since the gauge model refers to the
        // page and the page to the setup model. The undo handler is cleared last: m_history is
        // declared after m_model and so destroyed before it.
        m_gauges.reset();
        m_page.reset();
        m_model->setUndoHandler(nullptr);
    }

    std::shared_ptr<SetupModel> m_model;
    kelm::CommandHistory m_history;
    std::unique_ptr<ScreenPage> m_page;
    std::unique_ptr<GaugeModel> m_gauges;
};

TEST_F(GaugeModelTest, UniqueNamesAreRecordedSoTheNextOneMovesOn)
{
    EXPECT_EQ(m_gauges->uniqueName(kelm::String(L"Bar")).toUtf8(), "Bar");
    EXPECT_EQ(m_gauges->uniqueName(kelm::String(L"Bar")).toUtf8(), "Bar1");
    EXPECT_EQ(m_gauges->uniqueName(kelm::String(L"Bar")).toUtf8(), "Bar2");
    // Bar and Bar2 stay taken, so the search has to come back to the gap at 1 and not go on to
    // Bar3.
    m_gauges->releaseName(kelm::String(L"Bar1"));
    EXPECT_EQ(m_gauges->uniqueName(kelm::String(L"Bar")).toUtf8(), "Bar1") << "a released name is free again";
    EXPECT_EQ(&m_gauges->setup(), m_model.get());
}

// The model keeps where each base's search goes on; after any mix of names taken, given back
// and renamed it must still answer what a search from the base itself finds. The bases overlap
// ("Bar1" is a candidate of "Bar" and a base of its own) and some names only look like
// candidates ("Bar01", "Bar1a").
TEST_F(GaugeModelTest, UniqueNamesAgreeWithASearchFromTheStartAfterRandomEdits)
{
    const std::vector<std::wstring> bases{L"Bar", L"Bar1", L"Ba", L"X", L""};
    const std::vector<std::wstring> names{L"Bar",  L"Bar1", L"Bar2", L"Bar3",  L"Bar10", L"Bar01", L"Bar1a",
                                          L"Bar11", L"Bar12", L"Ba",  L"Ba1",  L"X",     L"X1",    L"X2",
                                          L"1",    L"2",    L""};
    // A fixed seed repeats the same edits on each run, so the step number in a failure message can
    // be reached again.
    std::mt19937 random(20261231);
    const auto pick = [&random](const std::vector<std::wstring>& from) {
        return kelm::String(from[std::uniform_int_distribution<std::size_t>(0, from.size() - 1)(random)]);
    };
    const auto used = [this](const kelm::String& name) { return m_gauges->isNameUsed(name); };
    for (int step = 0; step < 4000; ++step) {
        // Draws 3 and 4 both land in the default branch, so about two steps in five compare
        // answers.
        switch (std::uniform_int_distribution<int>(0, 4)(random)) {
        case 0:
            m_gauges->useName(pick(names));
            break;
        case 1:
            m_gauges->releaseName(pick(names));
            break;
        case 2:
            m_gauges->replaceName(pick(names), pick(names));
            break;
        default: {
            const kelm::String base = pick(bases);
            // This search must come before uniqueName, which records its answer. With Bar free
            // both give Bar; searched afterwards, Bar would be taken and the expectation would be
            // Bar1.
            const kelm::String expected = uniqueGaugeName(base, used);
            const kelm::String answer = m_gauges->uniqueName(base);
            ASSERT_EQ(answer.toUtf8(), expected.toUtf8()) << "step " << step << " base '" << base.toUtf8() << "'";
            ASSERT_TRUE(m_gauges->isNameUsed(answer));
            break;
        }
        }
    }
}

TEST_F(GaugeModelTest, ValueWritesInsideThePropertyScopeAreOneNamedStep)
{
    {
        // The scope has to end before the history is read, hence the inner braces; two writes then
        // count as one entry.
        const kelm::SetupUndoScope scope = m_gauges->propertyUndoScope();
        m_model->setupItem()->insertValueT(VID_COUNT, std::uint16_t{4});
        m_model->setupItem()->insertValueT(VID_RADIUS, std::uint16_t{5});
    }
    ASSERT_EQ(m_history.undoPosition(), 1U);
    ASSERT_NE(m_history.entryCommand(0), nullptr);
    EXPECT_EQ(m_history.entryCommand(0)->text().toUtf8(), "Gauge Property Change");
}

TEST_F(GaugeModelTest, ReportsAreAnnouncedExceptWhileTheSetupIsImported)
{
    auto gauge = std::make_shared<gaugetest::TestGauge>(m_gauges.get(), kelm::RCPtr<SetupItem>());
    std::vector<Gauge*> heard;
    m_gauges->gaugeChanged.connect([&](Gauge* changed) { heard.push_back(changed); });
    gauge->notifyChanged();
    EXPECT_EQ(heard, (std::vector<Gauge*>{gauge.get()}));
    m_model->setImportInProgress(true);
    gauge->notifyChanged();
    m_model->setImportInProgress(false);
    // The report made during the import is neither signalled nor counted.
    EXPECT_EQ(heard.size(), 1U);
    EXPECT_EQ(m_gauges->changeReports(), 1U);
}

TEST_F(GaugeModelTest, SelectionMembership)
{
    auto gauge = std::make_shared<gaugetest::TestGauge>(m_gauges.get(), kelm::RCPtr<SetupItem>());
    EXPECT_FALSE(gauge->isSelected());
    m_gauges->select(*gauge);
    EXPECT_TRUE(gauge->isSelected());
    m_gauges->deselect(*gauge);
    EXPECT_FALSE(gauge->isSelected());
}

} // namespace
