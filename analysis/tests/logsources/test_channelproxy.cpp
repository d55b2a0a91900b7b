#include "logsources/vlx_logchannelproxy.h"

#include "logsources/test_logsourcesfixture.h"
#include "logsources/vlx_channelkinds.h"
#include "logsources/vlx_mathchannel.h"
#include "support/mathmachinetesting.h"

#include "data/kelm_uuid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <bit>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

using namespace vlx;

namespace {

// Times here count nanoseconds, so 10 * Millisecond puts neighbouring samples 10,000,000 apart.
constexpr std::int64_t Millisecond = 1000000;
// This is bit 24. It has to be set on the proxy's record and on the target's record for a zero
// offset to apply.
constexpr std::uint32_t ZeroOffsetAllowed = 0x1000000;
// This is bit 25. It counts on the proxy's record; clearing it on the target alone leaves the
// offset in place.
constexpr std::uint32_t ZeroOffsetShown = 0x2000000;

// A source with the channel "Oil" in zero group 0 and, when asked for, its zero-offset channel.
class Proxies : public ::testing::Test
{
protected:
    Proxies()
    {
        host.maths = test::machineInfo();
        oil = test::dataInfo(L"Oil", 10 * Millisecond, 100);
        // Any zero offset depends on this group: with -1 the target lies outside every group and
        // the expression stays empty.
        oil->zeroGroup = 0;
        // The tests keep using this record through oil, so one that wants a sensor on it adds that
        // before open().
        source->channelInfos.push_back(oil);
        // Inactive, so that opening queues no limits work in the process's scheduler.
        source->updateActive();
    }
    // As the log file does: closing lets every maths channel drop its program, which holds
    // the source.
    ~Proxies() override
    {
        // A test that failed before or during opening has nothing to close.
        if (source->isOpen())
            source->closeFile();
    }

    // Call it before open(). The record lands second in channelInfos, after Oil, which makes it
    // the file's channel 1: its samples are valueOf(1, i) while Oil's are valueOf(0, i).
    void addZeroChannel() { source->channelInfos.push_back(test::dataInfo(L"~Z:Oil", 10 * Millisecond, 100)); }

    // Opens the file and hands back its single proxy. One proxy is expected even when "~Z:Oil" or
    // "Water" is listed too. The checks here do not stop the test, and the result is null when
    // there is no proxy or the channel is of another type, so callers assert on it before use.
    kelm::RCPtr<LogChannelProxy> open()
    {
        EXPECT_TRUE(source->openFile(L"/logs/oil.stf"));
        const auto state = source->acquireState();
        EXPECT_EQ(state->proxyChannels.size(), 1u);
        return state->proxyChannels.empty() ? nullptr
                                            : kelm::RCPtr<LogChannelProxy>(
                                                  dynamic_cast<LogChannelProxy*>(state->proxyChannels[0].get()));
    }

    // Asks for ten samples from index 0 and returns the values cut to the number delivered. The
    // raw count goes out through delivered, so a caller can still tell a negative result from an
    // empty one.
    static std::vector<Sample> read(LogChannel& channel, std::uint32_t sampleType, std::int64_t& delivered)
    {
        SampleBlock block = test::blockOf(0, 10, false);
        block.sampleType = sampleType;
        std::int64_t next = -1;
        delivered = channel.readSamples(block, next);
        // A negative count is raised to 0 first; converted straight to size_t it would become a
        // huge size.
        block.values.resize(static_cast<std::size_t>(std::max<std::int64_t>(delivered, 0)));
        return block.values;
    }

    // Declared before source, which is built with its address. Members are destroyed in reverse
    // order, so the host is still there when the source pointer is released.
    test::TestHost host;
    kelm::RCPtr<test::FileSource> source = kelm::makeRC<test::FileSource>(&host);
    std::shared_ptr<LogChannelInfo> oil;
};

} // namespace

TEST_F(Proxies, WithoutAZeroOffsetChannelTheTargetIsShownUnchanged)
{
    const auto proxy = open();
    ASSERT_TRUE(proxy);
    const auto target = proxy->target();
    EXPECT_TRUE(dynamic_cast<LogDataChannelFixedRate*>(target.get()));
    EXPECT_FALSE(proxy->replacement());
    // With no replacement, the current channel is the very target object and not a copy of it.
    EXPECT_EQ(proxy->currentChannel(), target);
    EXPECT_TRUE(proxy->zeroOffsetExpression().empty());

    const auto info = proxy->info();
    // The bit is set on the proxy's record and absent from the target's, so the two channels must
    // not share one record.
    EXPECT_TRUE(info->hasFlag(0x8));
    EXPECT_FALSE(target->info()->hasFlag(0x8));
    EXPECT_EQ(info->name, kelm::String(L"Oil"));
    // The name finds the proxy, which comes first; the id text finds the channel it shows.
    EXPECT_EQ(source->findChannel(L"Oil"), kelm::RCPtr<LogChannel>(proxy));
    EXPECT_EQ(source->findChannel(channelIdText(oil->identifier)), target);

    std::int64_t fromProxy = 0;
    std::int64_t fromTarget = 0;
    EXPECT_EQ(read(*proxy, 0, fromProxy), read(*target, 0, fromTarget));
    EXPECT_EQ(fromProxy, 10);
    EXPECT_EQ(proxy->duration(), target->duration());
    EXPECT_TRUE(proxy->hasSamples());
    EXPECT_FALSE(proxy->isComputed());
    std::int64_t index = -1;
    // 25 ms lies between sample 2 at 20 ms and sample 3 at 30 ms; the earlier one is the answer.
    EXPECT_TRUE(proxy->indexAtTime(25 * Millisecond, index));
    EXPECT_EQ(index, 2);
    EXPECT_EQ(proxy->timeAtIndex(3), 30 * Millisecond);
}

TEST_F(Proxies, ReadsOnlyWithTheCurrentChannelsSampleType)
{
    const auto proxy = open();
    ASSERT_TRUE(proxy);
    struct Case
    {
        // Type 72 and type 0 are served in full. The other types yield 0 samples, not a negative
        // count and not converted values.
        std::uint32_t sampleType;
        std::int64_t delivered;
    } cases[] = {{72, 10}, {0, 10}, {4, 0}, {0x84, 0}, {0x8008, 0}};
    for (const auto& c : cases) {
        std::int64_t delivered = -1;
        const auto values = read(*proxy, c.sampleType, delivered);
        // The type is printed in decimal on failure, so 0x84 shows as 132 and 0x8008 as 32776.
        EXPECT_EQ(delivered, c.delivered) << c.sampleType;
    }
}

TEST_F(Proxies, AnUnrelatedChannelChangesNothing)
{
    source->channelInfos.push_back(test::dataInfo(L"Water", 10 * Millisecond, 100));
    const auto proxy = open();
    ASSERT_TRUE(proxy);
    const auto water = source->findChannel(L"Water");
    ASSERT_TRUE(water);
    // Both counters are read after opening, so whatever opening added to them is not mistaken for
    // an effect of the calls below.
    const std::int32_t revision = proxy->infoRevision();
    const int queued = source->queued;

    EXPECT_TRUE(proxy->onChannelChanged(water.get()));
    EXPECT_TRUE(proxy->onChannelChanged(nullptr));
    // The proxy answers false for itself, while another channel or null gives true; none of the
    // three calls touches the record or queues work.
    EXPECT_FALSE(proxy->onChannelChanged(proxy.get()));
    EXPECT_EQ(proxy->infoRevision(), revision);
    EXPECT_EQ(source->queued, queued);
    EXPECT_FALSE(proxy->replacement());
}

TEST_F(Proxies, AZeroOffsetChannelIsSubtracted)
{
    addZeroChannel();
    const auto proxy = open();
    ASSERT_TRUE(proxy);
    const auto replacement = proxy->replacement();
    ASSERT_TRUE(replacement);
    EXPECT_EQ(proxy->currentChannel(), replacement);

    // Sixteen bytes make 32 hex digits, and one more place holds the terminator.
    char digits[33];
    kelm::HexEncode16(oil->identifier.data(), digits);
    // The target is named by its identity because its plain name finds the proxy, which would make
    // the expression refer to itself. Where the zero-offset channel is not valid, 0 is subtracted
    // and the target's value stands.
    const kelm::String expected =
        kelm::String(L"'~{") + kelm::String(digits) + L"' - if (is_valid('~Z:Oil'),'~Z:Oil',0)";
    EXPECT_EQ(replacement->expression(), expected);
    EXPECT_EQ(proxy->zeroOffsetExpression(), expected);

    // The replacement is a maths channel of the source, named by its own identity.
    EXPECT_TRUE(dynamic_cast<MathChannel*>(replacement.get()));
    EXPECT_EQ(replacement->name(), replacement->idText());
    EXPECT_FALSE(replacement->info()->hasFlag(LogChannelInfo::Visible));
    const auto added = source->acquireState()->addedChannels;
    EXPECT_NE(std::find(added.begin(), added.end(), replacement), added.end());

    // The proxy's information follows the replacement: 64-bit reals, no sensor, no ranges.
    const auto info = proxy->info();
    EXPECT_EQ(info->rawType, 72);
    EXPECT_FALSE(info->sensorInfo());
    EXPECT_EQ(info->minimum, 0.0);
    EXPECT_EQ(info->maximum, 0.0);

    // Made before the maths information reached it, it waits; the log file hands every channel
    // the information when the source asks it to recompute.
    EXPECT_GT(host.recomputes, 0);
    // Compiling fails until refreshMathInfo() has run on the replacement, so the order of the next
    // calls matters.
    EXPECT_FALSE(replacement->compile().ok);
    replacement->refreshMathInfo();
    const MathStatus status = replacement->compile();
    ASSERT_TRUE(status.ok) << status.message.ToStdString();
    std::int64_t delivered = 0;
    const auto values = read(*proxy, 72, delivered);
    // Index 0 serves for every i below because the two file channels differ by the same amount at
    // each sample. The count is asserted first, since an empty result would pass the loop without
    // checking a value.
    ASSERT_EQ(delivered, 10);
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_DOUBLE_EQ(values[i].toDouble(), test::FileSource::valueOf(0, 0) - test::FileSource::valueOf(1, 0))
            << i;

    // Refreshing again keeps the same replacement.
    proxy->refreshZeroOffset();
    EXPECT_EQ(proxy->replacement(), replacement);
    EXPECT_FALSE(replacement->isClosed());
}

// Each condition of a zero offset alone keeps the target shown unchanged.
TEST_F(Proxies, EveryConditionOfAZeroOffsetIsNeeded)
{
    addZeroChannel();
    struct Case
    {
        const char* what;
        // Bits to take away from the proxy's record; clearOnTarget does the same for the target's
        // record.
        std::uint32_t clearOnProxy;
        std::uint32_t clearOnTarget;
        bool wanted;
    } cases[] = {
        {"all hold", 0, 0, true},
        {"proxy without bit 24", ZeroOffsetAllowed, 0, false},
        {"proxy without bit 25", ZeroOffsetShown, 0, false},
        {"target without bit 24", 0, ZeroOffsetAllowed, false},
        {"target without bit 25", 0, ZeroOffsetShown, true},
    };
    // Opened for its channels alone. Each case builds its own proxy below, so the returned one is
    // dropped.
    ASSERT_TRUE(open());
    // Looked up by id text, because the name would find the proxy instead of the target.
    const auto target = source->findChannel(channelIdText(oil->identifier));
    ASSERT_TRUE(target);
    for (const auto& c : cases) {
        // Each case starts from a fresh clone of oil, so a bit cleared in one case is back in the
        // next.
        const auto targetInfo = LogChannelInfo::clone(*oil);
        targetInfo->flags &= ~c.clearOnTarget;
        target->setInfo(targetInfo);
        const auto proxy = kelm::makeRC<LogChannelProxy>(target);
        const auto proxyInfo = LogChannelInfo::clone(*proxy->info());
        // Both bits are set before the case's bits are cleared, so the result does not depend on
        // what the new proxy took over from its target. That is what lets "target without bit 25"
        // test the target's bit by itself.
        proxyInfo->flags |= ZeroOffsetAllowed | ZeroOffsetShown;
        proxyInfo->flags &= ~c.clearOnProxy;
        proxy->setInfo(proxyInfo);
        EXPECT_EQ(!proxy->zeroOffsetExpression().empty(), c.wanted) << c.what;
    }
    // A target outside every zero group.
    const auto outside = LogChannelInfo::clone(*oil);
    outside->zeroGroup = -1;
    target->setInfo(outside);
    EXPECT_TRUE(kelm::makeRC<LogChannelProxy>(target)->zeroOffsetExpression().empty());
}

TEST_F(Proxies, InvalidatingFollowsTheZeroOffsetChannelComingAndGoing)
{
    // Done before opening so that the target carries a sensor, whose loss and return in the
    // proxy's record mark the switch between replacement and target.
    oil->ensureSensorInfo();
    const auto proxy = open();
    ASSERT_TRUE(proxy);
    ASSERT_FALSE(proxy->replacement());

    const kelm::RCPtr<LogChannel> zero =
        kelm::makeRC<LogDataChannelFixedRate>(*source, test::dataInfo(L"~Z:Oil", 10 * Millisecond, 100), 1);
    source->addChannel(zero);
    // Taken after the channel is added and before invalidate(), so the change seen below comes
    // from invalidating.
    const std::int32_t revision = proxy->infoRevision();
    proxy->invalidate();
    const auto replacement = proxy->replacement();
    ASSERT_TRUE(replacement);
    EXPECT_NE(proxy->infoRevision(), revision) << "the information follows the replacement";
    EXPECT_NE(replacement->expression().find(L"'~Z:Oil'"), kelm::String::npos);
    EXPECT_FALSE(proxy->info()->sensorInfo());

    source->removeChannel(zero);
    proxy->invalidate();
    EXPECT_FALSE(proxy->replacement());
    EXPECT_EQ(proxy->currentChannel(), proxy->target());
    // The local pointer keeps the displaced replacement alive, so its closed state can still be
    // asked for.
    EXPECT_TRUE(replacement->isClosed()) << "the displaced replacement leaves the source";
    const auto added = source->acquireState()->addedChannels;
    EXPECT_EQ(std::find(added.begin(), added.end(), replacement), added.end());
    EXPECT_TRUE(proxy->info()->sensorInfo()) << "the target's sensor again";
}

// A channel name is written into the zero-offset expression inside quotes: quotes and
// backslashes in it are escaped, so whatever the name, the expression names exactly the
// target's zero-offset channel and reads the difference.
TEST(ProxyZeroOffsetNames, QuotesInTheNameDoNotChangeTheExpression)
{
    const wchar_t* const names[] = {
        L"Oil's",
        L"Oil\\",
        L"Oil\\'",
        L"x'),'~Z:x',0) + ('x",
        L"'",
        L"Oil%1%0",
    };
    for (const wchar_t* name : names) {
        SCOPED_TRACE(kelm::String(name).ToStdString());
        // Each name gets its own host and source, so no channel or replacement from an earlier
        // name can satisfy a later check.
        test::TestHost host;
        host.maths = test::machineInfo();
        const auto source = kelm::makeRC<test::FileSource>(&host);
        auto target = test::dataInfo(name, 10 * Millisecond, 100);
        target->zeroGroup = 0;
        source->channelInfos.push_back(target);
        // The name is joined unescaped here, since this is the channel's real name; escaping
        // belongs to the expression text.
        const kelm::String zeroName = kelm::String(L"~Z:") + name;
        source->channelInfos.push_back(test::dataInfo(zeroName.c_str(), 10 * Millisecond, 100));
        source->updateActive();
        ASSERT_TRUE(source->openFile(L"/logs/oil.stf"));
        const auto state = source->acquireState();
        ASSERT_EQ(state->proxyChannels.size(), 1u);
        const auto* proxy = dynamic_cast<LogChannelProxy*>(state->proxyChannels[0].get());
        ASSERT_TRUE(proxy);
        const auto replacement = const_cast<LogChannelProxy*>(proxy)->replacement();
        ASSERT_TRUE(replacement);
        // The refresh comes before the compile, which otherwise reports failure.
        replacement->refreshMathInfo();
        const MathStatus status = replacement->compile();
        ASSERT_TRUE(status.ok) << status.message.ToStdString();
        SampleBlock block = test::blockOf(0, 10, false);
        block.sampleType = 72;
        std::int64_t next = -1;
        ASSERT_EQ(state->proxyChannels[0]->readSamples(block, next), 10);
        for (std::size_t i = 0; i < 10; ++i)
            EXPECT_DOUBLE_EQ(block.values[i].toDouble(),
                             test::FileSource::valueOf(0, 0) - test::FileSource::valueOf(1, 0))
                << i;
        // There is no fixture destructor here, so the source is closed by hand before its host
        // goes out of scope.
        source->closeFile();
    }
}

// Readers of a proxy while its zero-offset channel comes and goes: a read is served whole by
// the target or by a replacement (or by none while one waits to compile), never by a channel
// that went away under it.
TEST_F(Proxies, ReadsWhileTheZeroOffsetChannelComesAndGoes)
{
    const auto proxy = open();
    ASSERT_TRUE(proxy);
    // The zero channel reads the file's channel 1 from now on.
    source->channelInfos.push_back(test::dataInfo(L"~Z:Oil", 10 * Millisecond, 100));
    const kelm::RCPtr<LogChannel> zero =
        kelm::makeRC<LogDataChannelFixedRate>(*source, test::dataInfo(L"~Z:Oil", 10 * Millisecond, 100), 1);

    std::atomic<bool> stop{false};
    // Shared by four readers, hence atomic. It counts short blocks and single wrong values alike,
    // and has to end at 0.
    std::atomic<int> wrong{0};
    std::atomic<int> differences{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 4; ++r) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                SampleBlock block = test::blockOf(0, 10, false);
                block.sampleType = 72;
                std::int64_t next = -1;
                const std::int64_t delivered = proxy->readSamples(block, next);
                // An empty read is allowed: a replacement may be in place that has not been
                // compiled yet.
                if (delivered == 0)
                    continue;
                if (delivered != 10) {
                    ++wrong;
                    continue;
                }
                const double first = block.values[0].toDouble();
                // The first sample decides which channel served the block, and the rest must then
                // agree with that choice. A block that starts as the difference and goes on as the
                // target is counted as wrong, as is one whose first value fits neither.
                const bool difference = first == test::FileSource::valueOf(0, 0) - test::FileSource::valueOf(1, 0);
                for (std::int64_t i = 0; i < 10; ++i) {
                    const double target = test::FileSource::valueOf(0, i);
                    const double expected = difference ? target - test::FileSource::valueOf(1, i) : target;
                    if (block.values[static_cast<std::size_t>(i)].toDouble() != expected)
                        ++wrong;
                }
                if (difference)
                    ++differences;
            }
        });
    }
    for (int round = 0; round < 30; ++round) {
        source->addChannel(zero);
        proxy->invalidate();
        // Without the refresh and compile the replacement would deliver nothing, and readers would
        // not see the difference at all.
        if (const auto replacement = proxy->replacement()) {
            replacement->refreshMathInfo();
            replacement->compile();
        }
        // Gives the readers a moment to read through the replacement before its zero channel is
        // taken away.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        source->removeChannel(zero);
        proxy->invalidate();
    }
    // The readers loop until this is set, so it must come before the joins.
    stop.store(true);
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
    // Recorded and not checked, because how many reads meet a ready replacement depends on thread
    // scheduling.
    RecordProperty("reads of the difference", differences.load());
    EXPECT_FALSE(proxy->replacement());
    EXPECT_EQ(proxy->currentChannel(), proxy->target());
}

// The proxy copies the target's sensor while another thread replaces the target's record: the
// copy is taken from a record the proxy holds, never from one freed under it.
TEST_F(Proxies, FollowsTheTargetsSensorWhileItsRecordIsReplaced)
{
    oil->ensureSensorInfo();
    const auto proxy = open();
    ASSERT_TRUE(proxy);
    const kelm::RCPtr<LogChannel> target = proxy->target();
    std::atomic<bool> stop{false};
    std::thread replacer([&] {
        // Each pass puts a clone in place of the record, so the old one loses the target as an
        // owner while the proxy may be copying from it.
        while (!stop.load())
            target->setInfo(LogChannelInfo::clone(*target->info()));
    });
    for (int round = 0; round < 20000; ++round)
        proxy->onChannelChanged(target.get());
    // Stopped and joined before the last check and before target and stop, which the thread uses
    // by reference, leave scope.
    stop.store(true);
    replacer.join();
    EXPECT_TRUE(proxy->info()->sensorInfo()) << "the target's sensor";
}
