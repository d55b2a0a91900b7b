/*
 * Tests how opening a source turns its channel informations into channel objects, and how maths
 * sets are then laid over the open source. Opening sorts the informations into internal, file
 * maths, derived, data and proxy lists, which the tests read through an acquired state. Applying a
 * set compares a library of definitions with the channels that the set already has, keeps, edits,
 * creates or closes them, and reports whether anything changed. A change shows in a newly acquired
 * state, so the tests acquire one again after each application that should have an effect.
 */
#include "logsources/vlx_channelbuilding.h"

#include "logsources/test_logsourcesfixture.h"
#include "logsources/vlx_channelkinds.h"
#include "logsources/vlx_logchannelproxy.h"
#include "logsources/vlx_logdatasourceglobal.h"
#include "logsources/vlx_mathchannel.h"
#include "maths/machine/vlx_mathlibrary.h"
#include "support/mathmachinetesting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <typeinfo>
#include <vector>

using namespace vlx;

namespace {

// Times and intervals in these tests are in nanoseconds.
constexpr std::int64_t Millisecond = 1000000;

// Each call makes an information with an identity of its own, even for a repeated name. It is
// enabled unless the flag is cleared afterwards, and its samples are 8 bytes wide to match the raw
// type.
std::shared_ptr<LogChannelInfo> mathsInfo(const wchar_t* name, const wchar_t* expression)
{
    auto info = std::make_shared<LogChannelInfo>();
    info->name = name;
    info->script = expression;
    info->flags |= LogChannelInfo::OwnRate;
    info->rawType = LogChannelInfo::RawReal64;
    info->sampleWidth = 8;
    return info;
}

// Keeps the list order, so a comparison with the result checks the order of the channels as well
// as their names.
std::vector<kelm::String> namesOf(const ChannelList& channels)
{
    std::vector<kelm::String> out;
    for (const auto& channel : channels)
        out.push_back(channel->name());
    return out;
}

class ChannelBuilding : public ::testing::Test
{
protected:
    ChannelBuilding()
    {
        host.maths = test::machineInfo();
        source->duration = 10000 * Millisecond;
        // Inactive, so that opening queues no limits work in the process's scheduler.
        source->updateActive();
    }
    // As the log file does: closing lets every maths channel drop its program, which holds
    // the source.
    ~ChannelBuilding() override
    {
        // Some tests close the source themselves, so it is closed here only if it is still open.
        if (source->isOpen())
            source->closeFile();
    }

    kelm::RCPtr<ChannelsStateImpl> open()
    {
        // A function that returns a value cannot use the ASSERT macros, so a failed open is
        // recorded and the test goes on with whatever state there is.
        EXPECT_TRUE(source->openFile(L"/logs/a.stf"));
        return source->acquireState();
    }

    // The host has to be declared before the source, which is constructed with its address.
    // Members are destroyed in reverse order, so the host also outlives the source.
    test::TestHost host;
    kelm::RCPtr<test::FileSource> source = kelm::makeRC<test::FileSource>(&host);
};

// A maths set on a file source: one library of definitions.
class MathsSets : public ChannelBuilding
{
protected:
    // The source is already open when a test body starts, with RPM at index 0 as the only file
    // channel for expressions to read.
    MathsSets()
    {
        source->channelInfos.push_back(test::dataInfo(L"RPM", 10 * Millisecond, 100));
        open();
    }

    // The library holds the same object that is returned, so a test can hand it back to remove the
    // definition or clone it to make an edited version with the same identity.
    std::shared_ptr<LogChannelInfo> define(const wchar_t* name, const wchar_t* expression, bool enabled = true)
    {
        auto info = mathsInfo(name, expression);
        if (!enabled)
            info->flags &= ~LogChannelInfo::Enabled;
        library.addChannel(info);
        return info;
    }

    MathLibrary library;
};

} // namespace

// Nine file informations and one stored maths information cover each way of being sorted. Three of
// them must give no channel at all: the burst with a first value of 0, the undefined rate, and the
// fixed rate with a sample count of 0.
TEST_F(ChannelBuilding, OneChannelOfTheRightKindPerInformation)
{
    auto storedMaths = mathsInfo(L"FileMaths", L"'Fixed' * 2");
    auto derived = test::dataInfo(L"Derived", 0, 0);
    // Its source being a maths channel is what sends this one to the derived list and not to the
    // data list.
    derived->setSourceChannel(storedMaths);
    auto variable = test::dataInfo(L"Variable", 0, 40);
    variable->rate = RateSpec::ofKind(RateSpec::Variable);
    auto constant = test::dataInfo(L"Constant", 0, 1);
    constant->rate = RateSpec::ofKind(RateSpec::Constant);
    auto burst = test::dataInfo(L"Burst", 0, 40);
    burst->rate = RateSpec{RateSpec::Burst, 5, 1000};
    auto burstWithoutPeriod = test::dataInfo(L"BurstWithoutPeriod", 0, 40);
    burstWithoutPeriod->rate = RateSpec{RateSpec::Burst, 0, 1000};
    auto undefined = test::dataInfo(L"Undefined", 0, 40);
    undefined->rate = RateSpec::undefined();
    auto fixed = test::dataInfo(L"Fixed", 10 * Millisecond, 100);
    fixed->zeroGroup = 2;
    auto empty = test::dataInfo(L"Empty", 10 * Millisecond, 0);
    empty->zeroGroup = 0;
    // The position in this list is the index by which a data channel asks its source. Variable is
    // at 2 and Fixed at 7, counted over all entries, including those that get no channel.
    source->channelInfos = {storedMaths, derived, variable, constant, burst, burstWithoutPeriod, undefined, fixed, empty};
    source->mathsInfos = {mathsInfo(L"StoredMaths", L"'Fixed' + 1")};

    const auto state = open();
    EXPECT_EQ(namesOf(state->internalChannels), (std::vector<kelm::String>{L":Time", L":LapTime", L":Lap"}));
    // The exact type is compared because a cast could not tell the data channels apart: the
    // fixed-rate kind also passes a cast to LogDataChannel, as the index checks below show.
    EXPECT_EQ(typeid(*state->internalChannels[0]), typeid(InternalChannelTime));
    EXPECT_EQ(typeid(*state->internalChannels[1]), typeid(InternalChannelLapTime));
    EXPECT_EQ(typeid(*state->internalChannels[2]), typeid(InternalChannelLap));
    // A fresh state's timing interval, taken before the re-index finds the file's.
    EXPECT_EQ(state->internalChannels[0]->info()->rate.toNanoseconds(), ChannelsStateImpl::DefaultTimingInterval);
    // The source lasts 10000 ms, so 10000 samples correspond to an interval of 1 ms.
    EXPECT_EQ(state->internalChannels[0]->info()->sampleCount, 10000);

    // Maths found among the file's channels comes first, followed by the maths that the source
    // stores separately.
    EXPECT_EQ(namesOf(state->fileMathsChannels), (std::vector<kelm::String>{L"FileMaths", L"StoredMaths"}));
    for (const auto& channel : state->fileMathsChannels)
        EXPECT_EQ(typeid(*channel), typeid(MathChannel));
    EXPECT_EQ(namesOf(state->derivedChannels), (std::vector<kelm::String>{L"Derived"}));
    EXPECT_EQ(typeid(*state->derivedChannels[0]), typeid(DerivedMathChannel));
    EXPECT_EQ(namesOf(state->dataChannels),
              (std::vector<kelm::String>{L"Variable", L"Constant", L"Burst", L"Fixed"}));
    EXPECT_EQ(typeid(*state->dataChannels[0]), typeid(LogDataChannel));
    EXPECT_EQ(typeid(*state->dataChannels[2]), typeid(LogDataChannel));
    EXPECT_EQ(typeid(*state->dataChannels[3]), typeid(LogDataChannelFixedRate));
    // The file index each data channel reads by.
    EXPECT_EQ(dynamic_cast<LogDataChannel&>(*state->dataChannels[0]).channelIndex(), 2u);
    // Fixed is fourth among the data channels, but its index is its place in the source's list, 7.
    // Using the list position here would read another channel's samples.
    EXPECT_EQ(dynamic_cast<LogDataChannel&>(*state->dataChannels[3]).channelIndex(), 7u);

    // Only a channel that was made gets a proxy.
    ASSERT_EQ(state->proxyChannels.size(), 1u);
    EXPECT_EQ(dynamic_cast<LogChannelProxy&>(*state->proxyChannels[0]).target(), state->dataChannels[3]);
    // A look-up by name gives the proxy, not the data channel behind it.
    EXPECT_EQ(source->findChannel(L"Fixed"), state->proxyChannels[0]);
    EXPECT_FALSE(source->findChannel(L"Empty"));
    EXPECT_FALSE(source->findChannel(L"Undefined"));
    EXPECT_FALSE(source->findChannel(L"BurstWithoutPeriod"));
}

// The first state is kept while the source is opened again. Its channels therefore stay alive, and
// a different address in the second state really means a new object.
TEST_F(ChannelBuilding, OpeningAgainBuildsTheListsAfresh)
{
    auto fixed = test::dataInfo(L"Fixed", 10 * Millisecond, 100);
    fixed->zeroGroup = 0;
    source->channelInfos = {fixed};
    const auto first = open();
    source->closeFile();
    const auto second = open();
    EXPECT_EQ(second->internalChannels.size(), 3u);
    EXPECT_EQ(second->dataChannels.size(), 1u);
    EXPECT_EQ(second->proxyChannels.size(), 1u);
    EXPECT_NE(second->dataChannels[0], first->dataChannels[0]);
    // Three internal channels, one data channel and its proxy make five. A list that was not
    // emptied on reopening would hold more.
    EXPECT_EQ(second->allChannels.size(), 5u);
}

TEST_F(MathsSets, AppliedTwiceTheSecondTimeChangesNothing)
{
    define(L"Double", L"'RPM' * 2");
    ASSERT_TRUE(applyMathsSet1(*source, library, host.maths));
    const auto state = source->acquireState();
    ASSERT_EQ(namesOf(state->mathsSet1Channels), (std::vector<kelm::String>{L"Double"}));
    // A channel carries the identity of its definition, which is how a later application
    // recognises it.
    EXPECT_EQ(state->mathsSet1Channels[0]->identifier(), library.channelAt(0)->identifier);
    EXPECT_EQ(source->findChannel(L"Double"), state->mathsSet1Channels[0]);

    EXPECT_FALSE(applyMathsSet1(*source, library, host.maths));
    // The same state object is expected, not merely an equal one: an application that changes
    // nothing must not replace it.
    EXPECT_EQ(source->acquireState(), state) << "nothing is published";
}

// Set 1 is left alone on purpose, so that a definition landing in the wrong list shows up there.
TEST_F(MathsSets, EachSetHasItsOwnList)
{
    define(L"Double", L"'RPM' * 2");
    ASSERT_TRUE(applyMathsSet2(*source, library, host.maths));
    MathLibrary other;
    other.addChannel(mathsInfo(L"Half", L"'RPM' / 2"));
    ASSERT_TRUE(applyMathsSet3(*source, other, host.maths));
    const auto state = source->acquireState();
    EXPECT_TRUE(state->mathsSet1Channels.empty());
    EXPECT_EQ(namesOf(state->mathsSet2Channels), (std::vector<kelm::String>{L"Double"}));
    EXPECT_EQ(namesOf(state->mathsSet3Channels), (std::vector<kelm::String>{L"Half"}));
}

TEST_F(MathsSets, ADefinitionThatIsNotInUseGetsNoChannel)
{
    define(L"Used", L"'RPM' * 2");
    define(L"Unused", L"'RPM' * 3", false);
    ASSERT_TRUE(applyMathsSet1(*source, library, host.maths));
    EXPECT_EQ(namesOf(source->acquireState()->mathsSet1Channels), (std::vector<kelm::String>{L"Used"}));
    EXPECT_FALSE(source->findChannel(L"Unused"));
}

// A definition can leave a set in two ways, by being removed from the library or by being switched
// off. Both must close its channel, while a definition that stays keeps the very same channel
// object.
TEST_F(MathsSets, AChannelWhoseDefinitionLeftIsCancelled)
{
    const auto kept = define(L"Kept", L"'RPM' * 2");
    const auto dropped = define(L"Dropped", L"'RPM' * 3");
    ASSERT_TRUE(applyMathsSet1(*source, library, host.maths));
    // This copy of the list holds on to the channels, so a cancelled one can still be asked
    // whether it is closed after the set has let go of it.
    const auto before = source->acquireState()->mathsSet1Channels;
    ASSERT_EQ(before.size(), 2u);

    library.removeChannel(dropped);
    EXPECT_TRUE(applyMathsSet1(*source, library, host.maths));
    const auto after = source->acquireState()->mathsSet1Channels;
    ASSERT_EQ(after.size(), 1u);
    EXPECT_EQ(after[0], before[0]) << "the kept definition keeps its channel";
    EXPECT_FALSE(before[0]->isClosed());
    EXPECT_TRUE(before[1]->isClosed());
    EXPECT_FALSE(source->findChannel(L"Dropped"));

    // A definition switched off loses its channel the same way.
    const auto off = LogChannelInfo::clone(*kept);
    off->flags &= ~LogChannelInfo::Enabled;
    library.clearChannels();
    library.addChannel(off);
    EXPECT_TRUE(applyMathsSet1(*source, library, host.maths));
    EXPECT_TRUE(source->acquireState()->mathsSet1Channels.empty());
    EXPECT_TRUE(before[0]->isClosed());
}

// One library is applied to two kinds of source, and its definitions are split between them. The
// file source takes Plain and Broken, the global layer takes only Layered.
TEST_F(MathsSets, LayerMathsBelongsToTheGlobalLayerOnly)
{
    define(L"Layered", L"layer(1) 'RPM'");
    define(L"Plain", L"'RPM' * 2");
    define(L"Broken", L"'RPM' *");
    ASSERT_TRUE(applyMathsSet1(*source, library, host.maths));
    EXPECT_EQ(namesOf(source->acquireState()->mathsSet1Channels),
              (std::vector<kelm::String>{L"Plain", L"Broken"}))
        << "a text that does not parse counts as not using layers";

    test::TestHost globalHost;
    globalHost.maths = host.maths;
    const auto global = kelm::makeRC<LogDataSourceGlobal>(&globalHost);
    global->updateActive();
    ASSERT_TRUE(global->openFile(L"vlx:/global_layer"));
    ASSERT_TRUE(applyMathsSet1(*global, library, host.maths));
    EXPECT_EQ(namesOf(global->acquireState()->mathsSet1Channels), (std::vector<kelm::String>{L"Layered"}));
    // The fixture's destructor closes only its own source, so this one has to be closed here.
    global->closeFile();
}

// The edit is made on a clone with the same identity, and the library is refilled with it. The set
// must match it to the existing channel, hand over the new text and compile it, all within one
// application.
TEST_F(MathsSets, AnEditedDefinitionIsTakenByItsChannelWhichCompilesIt)
{
    const auto definition = define(L"Scaled", L"'RPM' * 2");
    ASSERT_TRUE(applyMathsSet1(*source, library, host.maths));
    const auto channel = source->acquireState()->mathsSet1Channels.at(0);
    // Compiled when applied: without the maths information yet, it waits for it.
    EXPECT_FALSE(dynamic_cast<MathChannel&>(*channel).status().ok);
    // Gives the channel the maths information it was waiting for; without it the compile after the
    // edit could not succeed either.
    channel->refreshMathInfo();

    const auto edited = LogChannelInfo::clone(*definition);
    edited->script = L"'RPM' * 3";
    library.clearChannels();
    library.addChannel(edited);
    ASSERT_TRUE(applyMathsSet1(*source, library, host.maths));
    ASSERT_EQ(source->acquireState()->mathsSet1Channels.at(0), channel) << "the same channel, edited";
    EXPECT_EQ(channel->expression(), kelm::String(L"'RPM' * 3"));
    const MathStatus status = dynamic_cast<MathChannel&>(*channel).status();
    ASSERT_TRUE(status.ok) << status.message.ToStdString();
    EXPECT_FALSE(channel->isStale()) << "compiled by the application";

    SampleBlock block = test::blockOf(4, 3, false);
    std::int64_t next = -1;
    ASSERT_EQ(channel->readSamples(block, next), 3);
    // The block starts at sample 4, so the results are three times the RPM values at 4, 5 and 6.
    // The factor 3 shows that the new text is running, as the old one would give twice the value.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(block.values[i].toDouble(), 3.0 * test::FileSource::valueOf(0, 4 + static_cast<std::int64_t>(i)));
}

// A source without informations, or whose informations are missing where its counts say there
// are some, gets its three internal channels and nothing else.
TEST_F(ChannelBuilding, NoOrMissingInformationsGiveOnlyTheInternalChannels)
{
    struct Case
    {
        const char* name;
        std::size_t channels;   // counted, each information missing
        std::size_t maths;
    } cases[] = {{"none", 0, 0}, {"missing file channels", 3, 0}, {"missing stored maths", 0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fills the list with null entries, so that the count promises informations which are not
        // there.
        source->channelInfos.assign(c.channels, nullptr);
        source->mathsInfos.assign(c.maths, nullptr);
        const auto state = open();
        EXPECT_EQ(namesOf(state->allChannels), (std::vector<kelm::String>{L":Time", L":LapTime", L":Lap"}));
        EXPECT_TRUE(state->dataChannels.empty());
        EXPECT_TRUE(state->proxyChannels.empty());
        EXPECT_TRUE(state->fileMathsChannels.empty());
        EXPECT_TRUE(state->derivedChannels.empty());
        // The same source serves every case, so it must be closed before the next case can open it
        // with other lists.
        source->closeFile();
    }
}

// Two definitions of one name are two channels; the name finds the first, and applying the
// same library again changes nothing.
TEST_F(MathsSets, DefinitionsOfOneNameEachGetAChannel)
{
    define(L"Twin", L"'RPM' * 2");
    define(L"Twin", L"'RPM' * 3");
    ASSERT_TRUE(applyMathsSet1(*source, library, host.maths));
    const auto state = source->acquireState();
    ASSERT_EQ(namesOf(state->mathsSet1Channels), (std::vector<kelm::String>{L"Twin", L"Twin"}));
    EXPECT_NE(state->mathsSet1Channels[0]->identifier(), state->mathsSet1Channels[1]->identifier());
    EXPECT_EQ(source->findChannel(L"Twin"), state->mathsSet1Channels[0]);
    EXPECT_FALSE(applyMathsSet1(*source, library, host.maths));
    EXPECT_EQ(source->acquireState(), state);
}

// A channel that reads one whose definition left the library no longer reads it: the set's
// compile finds no such channel any more.
TEST_F(MathsSets, AChannelReadingACancelledOneNoLongerReadsIt)
{
    const auto dropped = define(L"Dropped", L"'RPM' * 3");
    define(L"Reader", L"'Dropped' + 1");
    ASSERT_TRUE(applyMathsSet1(*source, library, host.maths));
    const auto before = source->acquireState()->mathsSet1Channels;
    ASSERT_EQ(before.size(), 2u);
    // Both channels need the maths information, because Reader can only compile against a Dropped
    // that is itself usable.
    for (const auto& channel : before)
        channel->refreshMathInfo();
    MathStatus status = dynamic_cast<MathChannel&>(*before[1]).compile();
    // Reader has to work while Dropped exists; otherwise its failure after the removal would prove
    // nothing.
    ASSERT_TRUE(status.ok) << status.message.ToStdString();

    library.removeChannel(dropped);
    ASSERT_TRUE(applyMathsSet1(*source, library, host.maths));
    EXPECT_TRUE(before[0]->isClosed());
    const auto reader = source->acquireState()->mathsSet1Channels;
    ASSERT_EQ(reader.size(), 1u);
    // Reader's own definition did not change, so it stays the same object. Its failed status below
    // therefore comes from compiling it again, not from making a new channel.
    ASSERT_EQ(reader[0], before[1]);
    status = dynamic_cast<MathChannel&>(*reader[0]).status();
    EXPECT_FALSE(status.ok) << "still compiled against the cancelled channel";
    SampleBlock block = test::blockOf(0, 3, false);
    std::int64_t next = -1;
    EXPECT_EQ(reader[0]->readSamples(block, next), 0);
}

// Two definitions with one identity (a library read from a damaged file) give one channel, of
// the first; the set stays settled instead of flipping between them on every application.
TEST_F(MathsSets, DefinitionsOfOneIdentityGiveOneChannel)
{
    const auto first = define(L"Same", L"'RPM' * 2");
    auto second = LogChannelInfo::clone(*first);
    second->script = L"'RPM' * 3";
    // The library accepts both definitions although they share an identity, so it is the
    // application of the set that has to settle on one.
    ASSERT_EQ(second->identifier, first->identifier);
    ASSERT_TRUE(library.addChannel(second));

    ASSERT_TRUE(applyMathsSet1(*source, library, host.maths));
    const auto state = source->acquireState();
    ASSERT_EQ(state->mathsSet1Channels.size(), 1u);
    EXPECT_EQ(state->mathsSet1Channels[0]->expression(), kelm::String(L"'RPM' * 2"));
    // Had each application moved on to the other definition, the first repeat would report a
    // change and the second would change it back.
    for (int again = 0; again < 2; ++again) {
        EXPECT_FALSE(applyMathsSet1(*source, library, host.maths)) << again;
        EXPECT_EQ(source->acquireState(), state);
    }
    EXPECT_EQ(state->mathsSet1Channels[0]->expression(), kelm::String(L"'RPM' * 2"));
}
