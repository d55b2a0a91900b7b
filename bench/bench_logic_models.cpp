// The logic editor's models over a large logic channel and a large notification channel:
// binding the conditions grid to a channel of 64 conditions and reading every cell, removing
// 32 of the 64 rows as one step with the inputs renumbered, and validating 200 messages whose
// link items arrive shuffled with gaps. Each runs on every node event of the sensor, so each
// should fit well inside one 60 Hz frame (16 ms): under 2 ms, 10 ms and 20 ms. The logic
// editor's window-free rules (the page chosen by kind, the name row, the channel page's rows
// from the display) run at every binding too: 1000 bind-and-choose cycles under 1 ms.
#include "editor/logic_editorrules.h"

#include "channels/setup_channel.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_companions.h"
#include "logic/setup_alarmconditionlist.h"
#include "logic/setup_logicchannelinfo.h"
#include "logic/setup_logicconditionmodel.h"
#include "logic/setup_notificationmessages.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int Conditions = 64;
constexpr int Messages = 200;

struct Fixture
{
    Fixture()
    {
        const SetupCompanionFactories saved = setupCompanionFactories();
        installUnifiedChannelModelCompanion();
        setup = newSetupModel(8);
        setupCompanionFactories() = saved;
        std::vector<kelm::RCPtr<SetupItem>> inputs;
        for (int n = 0; n < Conditions; ++n)
            inputs.emplace_back(setup->addChannel(6, kelm::String::fromUtf8("In " + std::to_string(n))).get());
        logic = kelm::RCPtr<SetupItem>(setup->addChannel(8, kelm::String(L"Logic")).get());
        notification = kelm::RCPtr<SetupItem>(setup->addChannel(9, kelm::String(L"Note")).get());
        {
            const kelm::SetupUndoScope scope(*setup, kelm::String(L"fill"));
            AlarmConditionList rows(info());
            for (int n = 0; n < Conditions; ++n) {
                if (n > 0)
                    rows.add();
                rows.setInput(n, kelm::GuardedPtr<Channel>(setup->channelOf(inputs[static_cast<std::size_t>(n)]).get()));
                rows.setLimit(n, 1000.0 * n + 0.125);
            }
            NotificationMessages messages = notificationMessages();
            while (messages.messageCount() < Messages)
                messages.addMessage();
        }
        setup->setUndoHandler(&history);
    }

    LogicChannelInfo info() const
    {
        return LogicChannelInfo(kelm::GuardedPtr<Channel>(setup->unifiedChannelOfItem(logic).get()));
    }
    NotificationMessages notificationMessages() const
    {
        return NotificationMessages::forChannel(kelm::GuardedPtr<Channel>(setup->unifiedChannelOfItem(notification).get()));
    }

    std::shared_ptr<SetupModel> setup;
    kelm::RCPtr<SetupItem> logic;
    kelm::RCPtr<SetupItem> notification;
    kelm::CommandHistory history;
};

Fixture& fixture()
{
    static Fixture* const made = new Fixture();   // kept for the run
    return *made;
}

void BindConditionGridAndReadEveryCell(benchmark::State& state)
{
    Fixture& f = fixture();
    const LogicChannelInfo info = f.info();
    std::size_t characters = 0;
    for (auto _ : state) {
        LogicConditionModel grid;
        grid.setChannelInfo(info);
        grid.traits().logicChannel = kelm::GuardedPtr<Channel>(f.setup->channelOf(f.logic).get());
        const int rows = grid.rowCount();
        const int columns = grid.columnCount(kelm::ModelIndex::invalid());
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column)
                characters += grid.displayText(kelm::ModelIndex(row, column), kelm::ValueRole::DisplayText).length();
    }
    benchmark::DoNotOptimize(characters);
    state.SetItemsProcessed(state.iterations() * Conditions * LogicConditionTraits::ColumnCount);
}
BENCHMARK(BindConditionGridAndReadEveryCell)->Unit(benchmark::kMillisecond);

void RemoveHalfOfSixtyFourRows(benchmark::State& state)
{
    Fixture& f = fixture();
    std::vector<int> rows;
    for (int row = 0; row < Conditions; row += 2)
        rows.push_back(row);
    for (auto _ : state) {
        AlarmConditionList list(f.info());
        list.removeRows(rows);
        state.PauseTiming();
        if (list.count() != Conditions / 2)
            state.SkipWithError("rows not removed");
        f.history.undo();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Conditions / 2);
}
BENCHMARK(RemoveHalfOfSixtyFourRows)->Unit(benchmark::kMillisecond);

void ValidateShuffledMessageLinks(benchmark::State& state)
{
    Fixture& f = fixture();
    std::mt19937 random(40);
    std::vector<std::uint16_t> ids(Messages);
    std::iota(ids.begin(), ids.end(), std::uint16_t{0});
    for (auto _ : state) {
        state.PauseTiming();
        std::shuffle(ids.begin(), ids.end(), random);
        {
            const kelm::SetupUndoScope scope(*f.setup, kelm::String(L"links"));
            const kelm::RCPtr<SetupGroup> links = f.notification->childGroup(TID_GROUP, true);
            links->removeAll();
            // Every tenth link missing, and one past the messages.
            for (std::size_t i = 0; i < ids.size(); ++i) {
                if (i % 10 == 3)
                    continue;
                links->insertAt(-1)->insertValueT(VID_IDNUM, ids[i]);
            }
            links->insertAt(-1)->insertValueT(VID_IDNUM, std::uint16_t{Messages + 5});
        }
        state.ResumeTiming();
        {
            const kelm::SetupUndoScope scope(*f.setup, kelm::String(L"validate"));
            f.notificationMessages().validateMessages();
        }
        state.PauseTiming();
        if (f.notification->childCount(TID_GROUP) != Messages)
            state.SkipWithError("links not restored");
        f.history.undo();
        f.history.undo();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Messages);
}
BENCHMARK(ValidateShuffledMessageLinks)->Unit(benchmark::kMillisecond);

void ThousandBindAndChooseCycles(benchmark::State& state)
{
    Fixture& f = fixture();
    const kelm::GuardedPtr<Channel> logicChannel(f.setup->unifiedChannelOfItem(f.logic).get());
    const kelm::GuardedPtr<Channel> noteChannel(f.setup->unifiedChannelOfItem(f.notification).get());
    const DisplayDefinition& definition = f.setup->displayDefinition();
    int pages = 0;
    for (auto _ : state) {
        for (int cycle = 0; cycle < 1000; ++cycle) {
            const Channel* bound = (cycle & 1) != 0 ? logicChannel.get() : noteChannel.get();
            const logic::EditorView view = logic::editorView(bound);
            const logic::ChannelPageView rows = logic::channelPageView(&definition, bound->kindFlags());
            pages += static_cast<int>(view.page) + (rows.latchable ? 1 : 0) + (view.nameEnabled ? 1 : 0);
        }
    }
    benchmark::DoNotOptimize(pages);
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(ThousandBindAndChooseCycles)->Unit(benchmark::kMicrosecond);

} // namespace
