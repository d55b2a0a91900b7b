// Gauges that follow their items through many events of one delivery: after steps that
// change many values and children at once are undone and redone, and after a flush inside a
// bracket the model was made in, every gauge shows what a model made afresh from storage
// shows, and what the model announces is read from gauges that followed already.
#include "gauges/setup_gaugemodel.h"

#include "gauges/test_gaugetree.h"

#include "base/kelm_exception.h"
#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using gaugetest::GaugeTreeFixture;
using gaugetest::SwatchGauge;

std::string stateOf(const Gauge& gauge)
{
    std::string text = gauge.name().toUtf8();
    const GaugeRect r = gauge.rectangle();
    text += " " + std::to_string(r.position.x) + "," + std::to_string(r.position.y) + " " +
            std::to_string(r.size.width) + "x" + std::to_string(r.size.height);
    if (const auto* swatch = dynamic_cast<const SwatchGauge*>(&gauge)) {
        const auto& b = swatch->background.value;
        text += " bk" + std::to_string(b.red) + "." + std::to_string(b.green) + "." + std::to_string(b.blue);
        const auto& l = swatch->line.value;
        text += " ln" + std::to_string(l.red) + "." + std::to_string(l.green) + "." + std::to_string(l.blue);
    }
    return text;
}

// The top-level gauges' states by row.
std::vector<std::string> statesOf(const GaugeModel& model)
{
    std::vector<std::string> states;
    for (int row = 0; row < model.root().childCount(); ++row)
        states.push_back(stateOf(*model.root().childAt(row)));
    return states;
}

// What the model's change announcements let a view read: each announced gauge's state at the
// moment it was announced, the last one kept.
class AnnouncedStates
{
public:
    explicit AnnouncedStates(GaugeModel& model) : m_model(model)
    {
        m_connection = model.changed.connect([this](const kelm::ModelSelection& rows, const kelm::Model*) {
            if (rows.isEmpty()) {
                for (int row = 0; row < m_model.root().childCount(); ++row)
                    heard[m_model.root().childAt(row).get()] = stateOf(*m_model.root().childAt(row));
                return;
            }
            for (const kelm::ModelIndex& index : rows) {
                if (Gauge* const gauge = m_model.gaugeAt(index).get())
                    heard[gauge] = stateOf(*gauge);
            }
        });
    }
    AnnouncedStates(const AnnouncedStates&) = delete;
    AnnouncedStates& operator=(const AnnouncedStates&) = delete;
    ~AnnouncedStates() { m_connection.disconnect(); }

    std::map<const Gauge*, std::string> heard;

private:
    GaugeModel& m_model;
    kelm::SignalConnection m_connection;
};

class GaugeReloads : public GaugeTreeFixture
{
protected:
    static constexpr int Gauges = 5;

    void page()
    {
        for (int i = 0; i < Gauges; ++i)
            m_items.push_back(
                addItem(SwatchGauge::Code, ("S" + std::to_string(i)).c_str(), {{10 * i, 5 * i}, {20, 20}}));
    }

    // The gauges keep the items' order: nothing here moves them.
    const kelm::RCPtr<SetupItemImpl>& itemOf(int row) const { return m_items[static_cast<std::size_t>(row)]; }

    // What the action did to the gauges matches a model made afresh, and every gauge the
    // action changed was announced with the state it ended in.
    template <class Action>
    void expectGaugesFollow(const char* what, Action action)
    {
        const std::vector<std::string> before = statesOf(*m_gauges);
        AnnouncedStates announced(*m_gauges);
        action();
        const std::vector<std::string> after = statesOf(*m_gauges);
        GaugeModel fresh(*m_page);
        fresh.reload();
        ASSERT_EQ(after, statesOf(fresh)) << what;
        for (int row = 0; row < root().childCount(); ++row) {
            const Gauge* const gauge = top(row).get();
            const auto found = announced.heard.find(gauge);
            if (found != announced.heard.end())
                EXPECT_EQ(found->second, after[row]) << what << ": row " << row << " announced before it followed";
            else
                EXPECT_EQ(before[row], after[row]) << what << ": row " << row << " changed unannounced";
        }
    }

    // An edit of one gauge as another writer makes it: children of the gauge's item first, then
    // values of the item itself (a gauge takes the events of its own item as the echo of its
    // own writes, but follows its children). Each child reaches the gauge with an event of its
    // own, and the item's event comes last, so that the model announces the gauge after it.
    void writeSomething(std::mt19937& random, int row)
    {
        const kelm::RCPtr<SetupItemImpl>& item = itemOf(row);
        for (int children = 1 + static_cast<int>(random() % 3); children > 0; --children)
            item->appendChild(TID_GROUP)->insertValueT(VID_COUNT, static_cast<std::uint16_t>(random() % 50));
        for (int values = 1 + static_cast<int>(random() % 3); values > 0; --values) {
            const auto v = static_cast<std::int16_t>(random() % 200);
            switch (random() % 5) {
            case 0:
                item->insertValueT(VID_POSX, v);
                break;
            case 1:
                item->insertValueT(VID_POSY, v);
                break;
            case 2:
                item->insertValueT(VID_SIZEX, static_cast<std::int16_t>(v + 1));
                break;
            case 3:
                item->insertValueT(VID_BK_RGB, static_cast<std::uint32_t>(random() & 0xFFFFFFu));
                break;
            default:
                item->insertValueT(VID_LINE_RGB, static_cast<std::uint32_t>(random() & 0xFFFFFFu));
                break;
            }
        }
    }
    // Some of the gauges, each once.
    void writeSome(std::mt19937& random)
    {
        for (int row = 0; row < Gauges; ++row) {
            if (random() % 2 == 0)
                writeSomething(random, row);
        }
    }

    std::vector<kelm::RCPtr<SetupItemImpl>> m_items;
};

TEST_F(GaugeReloads, UndoneAndRedoneStepsOfManyEditsLeaveGaugesAsStorageHoldsThem)
{
    page();
    makeModel();
    const std::uint32_t start = m_history.undoPosition();
    std::mt19937 random(180);
    for (int round = 0; round < 40; ++round) {
        const int edits = 2 + static_cast<int>(random() % 8);
        // The gauge's own writes are echoes it skips until a replay brings other values back.
        const bool own = random() % 2 == 0;
        expectGaugesFollow("edit", [&] {
            const kelm::SetupUndoScope step(*m_setup, kelm::String(L"Edits"));
            for (int i = 0; i < edits; ++i) {
                if (own || i > 0) {
                    const std::shared_ptr<Gauge> gauge = top(static_cast<int>(random() % Gauges));
                    gauge->setWidth(5 + static_cast<int>(random() % 90));
                    gauge->setHeight(5 + static_cast<int>(random() % 90));
                    gauge->setLeft(static_cast<int>(random() % 300));
                } else {
                    writeSome(random);
                }
            }
        });
        if (HasFatalFailure())
            return;
        const int undos = static_cast<int>(random() % 3);
        for (int i = 0; i < undos && m_history.undoPosition() > start; ++i) {
            expectGaugesFollow("undo", [&] { m_history.undo(); });
            if (HasFatalFailure())
                return;
        }
        for (int i = 0; i < undos && m_history.canRedo() && random() % 2 == 0; ++i) {
            expectGaugesFollow("redo", [&] { m_history.redo(); });
            if (HasFatalFailure())
                return;
        }
    }
    while (m_history.undoPosition() > start) {
        expectGaugesFollow("undo to the start", [&] { m_history.undo(); });
        if (HasFatalFailure())
            return;
    }
}

// As in an import: the model is made inside a bracket that stays open around the flush, so
// that only the delivery's own bracket holds what the model announces.
TEST_F(GaugeReloads, AFlushInsideTheBracketTheModelWasMadeInLeavesGaugesFollowingTheirItems)
{
    page();
    m_setup->beginInsert();
    makeModel();
    std::mt19937 random(7);
    for (int round = 0; round < 10; ++round) {
        expectGaugesFollow("flush", [&] {
            writeSome(random);
            m_setup->flushNodeEvents();
        });
        if (HasFatalFailure())
            break;
    }
    m_setup->endInsert();
}

// A gauge whose load fails takes nothing from the gauges the same delivery reaches later.
TEST_F(GaugeReloads, AFailingReloadLeavesTheOtherGaugesOfTheDeliveryTheirs)
{
    page();
    makeModel();
    m_setup->beginInsert();
    itemOf(0)->insertValueT(VID_POSX, std::int16_t{101});
    itemOf(1)->insertValueT(VID_BOOL, std::uint8_t{1});
    itemOf(2)->insertValueT(VID_POSX, std::int16_t{102});
    itemOf(3)->insertValueT(VID_POSY, std::int16_t{103});
    // Two children of the last one: its reload runs once, after the failing one.
    for (int row : {0, 1, 2, 3, 3})
        itemOf(row)->appendChild(TID_GROUP)->insertValueT(VID_COUNT, std::uint16_t{1});
    EXPECT_THROW(m_setup->endInsert(), kelm::Exception);
    EXPECT_EQ(top(0)->storedPosition().x, 101);
    EXPECT_EQ(top(2)->storedPosition().x, 102);
    EXPECT_EQ(top(3)->storedPosition().y, 103);
}

} // namespace
