#include "logdata/vlx_logdatasource.h"

#include "logdata/test_logdatafixture.h"

#include "base/kelm_exception.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

using test::MemoryChannel;
using test::reals;

namespace {

class RecordingHost : public vlx::LogDataSourceHost
{
public:
    kelm::RCPtr<vlx::MathInfo> getMathInfo() override { return nullptr; }
    void collectLogFiles(std::vector<vlx::stf::File*>&) override {}
    kelm::Signal<>& mathInfoChanged() override { return m_changed; }
    void requestMathsRecompute() override { ++recomputes; }
    void notifyChannelChanged(vlx::LogChannel*) override {}
    void notifyBaseUnitsChanged(vlx::LogChannel*) override {}
    void notifyLimitsChanged(vlx::LogChannel*) override { ++limits; }
    void notifyPeakDataChanged(vlx::LogChannel*) override {}
    kelm::RCPtr<vlx::LogDataLapInfo> lapInfo() override { return nullptr; }
    kelm::String filePath() override { return {}; }

    int recomputes = 0;
    int limits = 0;

private:
    kelm::Signal<> m_changed;
};

// A channel that counts the refresh questions of its source.
class RefreshCounting : public MemoryChannel
{
public:
    using MemoryChannel::MemoryChannel;
    bool needsRefresh() override
    {
        ++refreshes;
        return false;
    }
    int refreshes = 0;
};

// A source whose open puts the channels it was given into the state.
class TestSource : public vlx::LogDataSource
{
public:
    using vlx::LogDataSource::LogDataSource;

    kelm::RCPtr<MemoryChannel> add(const kelm::String& name, bool fixedRate = true)
    {
        auto channel = kelm::makeRC<RefreshCounting>(reals({1, 2, 3}), this, name);
        auto info = vlx::LogChannelInfo::clone(*channel->info());
        info->identifier = kelm::Uuid(kelm::Uuid::Create);
        if (fixedRate)
            info->flags |= vlx::LogChannelInfo::Enabled;
        else
            info->flags &= ~vlx::LogChannelInfo::Enabled;
        channel->setInfo(info);
        pending.push_back(channel);
        return channel;
    }

    std::vector<kelm::RCPtr<vlx::LogChannel>> pending;
    bool throwOnOpen = false;

protected:
    bool open(const kelm::String&, kelm::String*, vlx::ChannelsStateImpl& state) override
    {
        if (throwOnOpen)
            throw std::runtime_error("unreadable");
        state.dataChannels = pending;
        state.reindex();
        return true;
    }
};

} // namespace

TEST(LogDataSourceBase, NamesMapToTheFirstChannelAndIdsReachEveryOne)
{
    auto source = kelm::makeRC<TestSource>();
    auto first = source->add(L"Speed");
    auto second = source->add(L"Speed");
    ASSERT_TRUE(source->openFile(L"/logs/a.stf"));
    EXPECT_EQ(source->findChannel(L"Speed"), first);
    EXPECT_EQ(source->findChannel(second->idText()), second);
    EXPECT_EQ(source->findChannelById(second->identifier()), second);
    EXPECT_EQ(source->findChannelById(first->identifier()), first);
    EXPECT_EQ(source->filePath(), kelm::String(L"/logs/a.stf"));
}

TEST(LogDataSourceBase, MatchNameComparesWithoutCase)
{
    auto source = kelm::makeRC<TestSource>();
    auto ground = source->add(L"ground speed");
    ASSERT_TRUE(source->openFile(L"/logs/a.stf"));
    EXPECT_EQ(source->matchName({L"GPS Speed", L"Ground Speed"}), kelm::String(L"ground speed"));
    EXPECT_EQ(source->findFirstChannel({L"GPS Speed", L"Ground Speed"}), ground);
    EXPECT_EQ(source->matchName({L"Throttle"}), kelm::String());
    EXPECT_EQ(source->findFirstChannel({L"Throttle"}), nullptr);
}

TEST(LogDataSourceBase, TimingChannelIsTheShortestEnabledFixedRate)
{
    auto source = kelm::makeRC<TestSource>();
    source->add(L"Off", false);
    ASSERT_TRUE(source->openFile(L"/logs/a.stf"));
    const auto state = source->acquireState();
    EXPECT_EQ(state->timingChannel, nullptr);
    EXPECT_EQ(state->timingInterval, 1000000);

    auto timed = kelm::makeRC<TestSource>();
    auto on = timed->add(L"On");
    ASSERT_TRUE(timed->openFile(L"/logs/b.stf"));
    EXPECT_EQ(timed->acquireState()->timingChannel, on);
    EXPECT_EQ(timed->acquireState()->timingInterval, 1000);
}

TEST(LogDataSourceBase, AddAndRemoveChannels)
{
    RecordingHost host;
    auto source = kelm::makeRC<TestSource>(&host);
    auto extra = kelm::makeRC<MemoryChannel>(reals({1}), source.get(), L"Extra");
    source->addChannel(extra);
    const auto afterAdd = source->acquireState();
    EXPECT_EQ(source->findChannel(L"Extra"), extra);
    source->addChannel(extra);
    EXPECT_EQ(source->acquireState(), afterAdd) << "an added channel publishes nothing";
    EXPECT_EQ(host.recomputes, 2);

    auto stranger = kelm::makeRC<MemoryChannel>(reals({1}), source.get(), L"Stranger");
    source->removeChannel(stranger);
    EXPECT_TRUE(stranger->isClosed());
    EXPECT_EQ(source->acquireState(), afterAdd);
    EXPECT_EQ(host.recomputes, 3);

    source->removeChannel(extra);
    EXPECT_EQ(source->findChannel(L"Extra"), nullptr);
    EXPECT_TRUE(afterAdd->byName.count(L"Extra")) << "an earlier snapshot is unchanged";
    EXPECT_EQ(host.recomputes, 4);
}

TEST(LogDataSourceBase, OpeningTwiceAndFailingOpens)
{
    auto source = kelm::makeRC<TestSource>();
    ASSERT_TRUE(source->openFile(L"/logs/a.stf"));
    kelm::String error;
    EXPECT_FALSE(source->openFile(L"/logs/a.stf", &error));
    EXPECT_EQ(error, kelm::String(L"File is already open."));

    auto throwing = kelm::makeRC<TestSource>();
    throwing->throwOnOpen = true;
    EXPECT_THROW(throwing->openFile(L"/logs/b.stf"), std::runtime_error);
    EXPECT_FALSE(throwing->isOpen());
    EXPECT_FALSE(throwing->rwMutex().isHeldByCurrentThread());
    EXPECT_EQ(throwing->rwMutex().writerThread(), 0u);
    throwing->throwOnOpen = false;
    EXPECT_TRUE(throwing->openFile(L"/logs/b.stf"));
}

TEST(LogDataSourceBase, CloseCancelsEveryChannelAndKeepsTheLists)
{
    auto source = kelm::makeRC<TestSource>();
    auto speed = source->add(L"Speed");
    auto rpm = source->add(L"RPM");
    ASSERT_TRUE(source->openFile(L"/logs/a.stf"));
    source->closeFile();
    EXPECT_FALSE(source->isOpen());
    EXPECT_TRUE(speed->isClosed());
    EXPECT_TRUE(rpm->isClosed());
    EXPECT_EQ(source->acquireState()->allChannels.size(), 2u);
    EXPECT_EQ(source->findChannel(L"RPM"), rpm);
}

TEST(LogDataSourceBase, UpdateActiveWithNothingToChange)
{
    auto source = kelm::makeRC<TestSource>();
    source->setSuspended(false);
    ASSERT_TRUE(source->isActive());
    const auto before = source->acquireState();
    source->updateActive();
    EXPECT_TRUE(source->isActive());
    EXPECT_EQ(source->acquireState(), before);
    source->setSuspended(true);
    source->updateActive();
    EXPECT_FALSE(source->isActive());
}

TEST(LogDataSourceBase, EqualLapTablesPublishNothing)
{
    auto source = kelm::makeRC<TestSource>();
    auto speed = source->add(L"Speed");
    ASSERT_TRUE(source->openFile(L"/logs/a.stf"));
    auto* counting = static_cast<RefreshCounting*>(speed.get());
    const std::vector<vlx::LogDataLap> laps = {{10, 0, 10}, {20, 10, 30}};
    source->setLaps(laps);
    const auto table = source->lapInfoForChannels();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(counting->refreshes, 1);
    source->setLaps(laps);
    EXPECT_EQ(source->lapInfoForChannels(), table);
    EXPECT_EQ(counting->refreshes, 1);
}

TEST(LogDataSourceThread, ReadersAcquireWhileAWriterPublishes)
{
    auto source = kelm::makeRC<TestSource>();
    auto speed = kelm::makeRC<MemoryChannel>(reals({1}), source.get(), L"Speed");
    std::atomic<bool> done{false};
    std::vector<std::thread> readers;
    for (int r = 0; r < 8; ++r) {
        readers.emplace_back([&] {
            while (!done.load()) {
                const auto state = source->acquireState();
                // A published state never changes: its lists agree with each other.
                EXPECT_EQ(state->allChannels.size(), state->addedChannels.size());
                EXPECT_LE(state->names.size(), 2u);
            }
        });
    }
    for (int i = 0; i < 10000; ++i) {
        kelm::RwMutexGuard guard(source->rwMutex(), true);
        auto state = source->copyState();
        state->addedChannels.assign(static_cast<std::size_t>(i % 2), speed);
        state->reindex();
        source->publishState(std::move(state));
    }
    done.store(true);
    for (auto& reader : readers)
        reader.join();
}
