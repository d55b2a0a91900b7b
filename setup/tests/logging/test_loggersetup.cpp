// The logger setup: the logger item and its exclusions, the log-rate texts, the rate walk over
// a channel's sources, and the XML form's guard.
#include "logging/setup_loggersetup.h"

#include "xmlsetup/test_setupxmlfixture.h"

#include "catalogue/setup_displaydefinition.h"
#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"

#include "model/kelm_setupundoscope.h"
#include "xml/kelm_archivexmldoc.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The first display type with a logger.
std::uint16_t loggingDisplayType()
{
    for (const DisplayTypeEntry& entry : displayTypeTable()) {
        DisplayDefinition definition;
        definition.setDisplayType(static_cast<std::uint16_t>(entry.id));
        if (definition.hasLogging)
            return static_cast<std::uint16_t>(entry.id);
    }
    return 0;
}

// Collects the triggers that are set in the fixed order single (1), start (2), stop (3), so tests
// can compare whole sets: {2, 3} means start and stop and also proves that single is empty.
std::vector<std::uint16_t> triggersOf(LoggerSetup& logger)
{
    std::vector<std::uint16_t> set;
    for (const std::uint16_t id : {LoggerSetup::SingleTrigger, LoggerSetup::StartTrigger, LoggerSetup::StopTrigger})
        if (logger.trigger(id))
            set.push_back(id);
    return set;
}

class LoggerSetupTest : public ::testing::Test
{
protected:
    LoggerSetupTest() : m_setup(newSetupModel(loggingDisplayType())), m_logger(m_setup) {}

    // Flushes pending node events after adding the item, so the channel belonging to it can be
    // looked up right away.
    kelm::RCPtr<SetupItem> channelItem(const wchar_t* name)
    {
        const kelm::RCPtr<SetupItem> item = m_setup->addChannelWithTID(TID_MATHS, name);
        m_setup->flushNodeEvents();
        return item;
    }

    // The raw channels whose item is a direct source: what rates are stored on.
    std::vector<kelm::GuardedPtr<UnifiedChannel>> sourceChannels()
    {
        std::vector<kelm::GuardedPtr<UnifiedChannel>> sources;
        const kelm::RefCountedGuardedPtr<ChannelFilterModel> raw = m_setup->channelFilterModel(ChannelFilterFlag::Raw);
        for (int row = 0; raw && row < raw->rowCount(); ++row) {
            const kelm::GuardedPtr<UnifiedChannel> channel = raw->channelAt(row);
            const kelm::GuardedPtr<SetupChannel> main = channel ? channel->mainChannel() : nullptr;
            if (main && main->item() && main->item()->typeId() == TID_A2D)
                sources.push_back(channel);
        }
        return sources;
    }

    // Declared before the setup, so it is constructed first and destroyed last. The logger
    // likewise has to follow m_setup, from which it is constructed.
    XmlSetupCompanions m_companions;
    std::shared_ptr<SetupModel> m_setup;
    LoggerSetup m_logger;
};

} // namespace

TEST(LogRates, TextsAndChoices)
{
    // Codes 0 to 9 are rates and 10 to 16 are intervals, so a larger code means slower logging.
    // The codes tried outside that range, 17, 255 and -1, read "-".
    const std::vector<std::pair<int, const char*>> texts{
        {0, "1kHz"}, {1, "500Hz"}, {2, "200Hz"}, {3, "100Hz"}, {4, "50Hz"}, {5, "20Hz"}, {6, "10Hz"},
        {7, "5Hz"},  {8, "2Hz"},   {9, "1Hz"},   {10, "2s"},   {11, "5s"},  {12, "10s"}, {13, "30s"},
        {14, "1m"},  {15, "2m"},   {16, "5m"},   {17, "-"},    {255, "-"},  {-1, "-"},
    };
    for (const auto& [code, text] : texts)
        EXPECT_EQ(logRateText(code).toUtf8(), text) << code;

    const LogRateChoices& choices = logRateChoices();
    std::vector<int> codes;
    for (const LogRateEntry& entry : choices.entries)
        codes.push_back(entry.code);
    EXPECT_EQ(codes, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 255}));
    EXPECT_EQ(choices.defaultCode, 0);
    EXPECT_EQ(rateLabel(choices, 9).toUtf8(), "1Hz");
    EXPECT_EQ(rateLabel(choices, 255).toUtf8(), "-");
    // The slow codes have texts but no choice: the XML form writes nothing for them.
    EXPECT_TRUE(rateLabel(choices, 10).empty());
}

TEST_F(LoggerSetupTest, TheLoggerItemIsMadeOnceAndItsGaugeTypeCorrected)
{
    const kelm::RCPtr<SetupItemImpl> page = m_setup->page(0);
    {
        const kelm::SetupUndoScope scope(*m_setup, kelm::String(L"odd type"));
        if (const kelm::RCPtr<SetupItem> item = page->findLocalUtf8(TID_GAUGE, VID_NAME, "LOGGER"))
            item->insertValueT(VID_GAUGE, std::uint16_t{21});
    }
    // This call only looks: a wrong type 21 planted above stays. loggerItem below is the one that
    // corrects the type or makes the item. The checks are conditional because a new setup need not
    // hold a logger item yet.
    const kelm::RCPtr<SetupItem> found = m_logger.findLoggerItem();
    if (found) {
        EXPECT_EQ(storedValue<std::uint16_t>(*found, VID_GAUGE, 0), 21);
    }
    const kelm::RCPtr<SetupItem> item = m_logger.loggerItem();
    ASSERT_TRUE(item);
    EXPECT_EQ(storedValue<std::uint16_t>(*item, VID_GAUGE, 0), LoggerSetup::LoggerGaugeType);

    // Gone (as an undo may take it), it is made again with the type.
    {
        const kelm::SetupUndoScope scope(*m_setup, kelm::String(L"remove"));
        item->removeFromParent();
    }
    // The removal has to show: neither call may hand back the detached item, so loggerItem has to
    // make a new one that is attached to the setup.
    EXPECT_FALSE(m_logger.findLoggerItem());
    const kelm::RCPtr<SetupItem> again = m_logger.loggerItem();
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->isAttached());
    EXPECT_EQ(again->getString(VID_NAME), L"LOGGER");
    EXPECT_EQ(storedValue<std::uint16_t>(*again, VID_GAUGE, 0), LoggerSetup::LoggerGaugeType);
    EXPECT_EQ(m_logger.loggerItem().get(), again.get());
}

TEST_F(LoggerSetupTest, TriggersAndLogAlwaysExcludeEachOther)
{
    const kelm::RCPtr<SetupItem> a = channelItem(L"Trigger A");
    const kelm::RCPtr<SetupItem> b = channelItem(L"Trigger B");
    const kelm::SetupUndoScope scope(*m_setup, kelm::String(L"triggers"));
    m_logger.setLogAlways(true);
    EXPECT_TRUE(m_logger.logAlways());
    // Log always and the triggers exclude each other, and so do single and the start/stop pair;
    // only start and stop may be set together. Setting the start trigger here, after log always,
    // switches log always off.
    m_logger.setStartTrigger(a);
    m_logger.setStopTrigger(b);
    EXPECT_FALSE(m_logger.logAlways());
    EXPECT_EQ(triggersOf(m_logger), (std::vector<std::uint16_t>{2, 3}));
    EXPECT_EQ(m_logger.trigger(LoggerSetup::StopTrigger).get(), b.get());

    m_logger.setSingleTrigger(a);
    EXPECT_EQ(triggersOf(m_logger), (std::vector<std::uint16_t>{1}));
    m_logger.setStartTrigger(b);
    EXPECT_EQ(triggersOf(m_logger), (std::vector<std::uint16_t>{2}));
    m_logger.setStartTrigger(nullptr);
    EXPECT_TRUE(triggersOf(m_logger).empty());

    m_logger.setStartTrigger(a);
    m_logger.setStopTrigger(b);
    // Turning log always off clears the triggers as well, even though it was already off. Off is
    // stored as a missing VID_BOOL, not as a zero.
    m_logger.setLogAlways(false);
    EXPECT_TRUE(triggersOf(m_logger).empty());
    EXPECT_FALSE(m_logger.loggerItem()->hasValue(VID_BOOL));

    m_logger.setLoopLogging(true);
    EXPECT_TRUE(m_logger.loopLogging());
    m_logger.setLoopLogging(false);
    EXPECT_FALSE(m_logger.loopLogging());
}

TEST_F(LoggerSetupTest, ADisplayWithoutLoggingHasNoLoggerAndGainsNothing)
{
    std::uint16_t type = 0;
    for (const DisplayTypeEntry& entry : displayTypeTable()) {
        DisplayDefinition definition;
        definition.setDisplayType(static_cast<std::uint16_t>(entry.id));
        if (!definition.hasLogging) {
            type = static_cast<std::uint16_t>(entry.id);
            break;
        }
    }
    ASSERT_NE(type, 0);
    const std::shared_ptr<SetupModel> setup = newSetupModel(type);
    // Taken before the logger is constructed, so an unchanged number at the end shows that neither
    // the constructor nor the refused setters wrote anything.
    const std::int64_t revision = setup->revision();
    LoggerSetup logger(setup);
    EXPECT_FALSE(logger.loggerItem());
    logger.setLogAlways(true);
    logger.setLoopLogging(true);
    EXPECT_FALSE(logger.logAlways());
    EXPECT_EQ(setup->revision(), revision);

    kelm::ArchiveXmlDoc archive(kelm::Archive::Save);
    archive.beginElement(L"root");
    logger.serialize(archive);
    archive.endElement();
    std::string text;
    archive.toUtf8(text);
    // Serializing such a logger is allowed, unlike one with no setup at all; it just writes no
    // "channels".
    EXPECT_EQ(text.find("channels"), std::string::npos) << text;
}

TEST_F(LoggerSetupTest, AnUnboundLoggerCannotSerialize)
{
    LoggerSetup unbound;
    kelm::ArchiveXmlDoc archive(kelm::Archive::Save);
    // Caught by hand because the message is checked too; ADD_FAILURE covers the case where nothing
    // is thrown.
    try {
        unbound.serialize(archive);
        ADD_FAILURE() << "no exception";
    } catch (const kelm::Exception& e) {
        EXPECT_EQ(e.message(), L"LoggerSetup::serialize: Setup not set");
    }
    unbound.reset(m_setup);
    EXPECT_TRUE(unbound.loggerItem());
}

// A maths channel is as fast as its slowest input; one unlogged input leaves it unlogged.
TEST_F(LoggerSetupTest, TheRateOfADerivedChannelIsItsSlowestSource)
{
    const std::vector<kelm::GuardedPtr<UnifiedChannel>> sources = sourceChannels();
    ASSERT_GE(sources.size(), 2u);
    const kelm::RCPtr<SetupItem> sum = channelItem(L"Sum");
    const kelm::GuardedPtr<SetupChannel> channel = channelOfItem(sum);
    channel->setSource(1, sources[0]);
    channel->setSource(2, sources[1]);
    m_setup->flushNodeEvents();
    ASSERT_TRUE(isLoggableItem(*sum));

    const LoggerChannel row = LoggerChannel::fromChannel(channel);
    ASSERT_TRUE(row.item());
    const LoggerChannel first = LoggerChannel::fromChannel(sources[0]);
    const LoggerChannel second = LoggerChannel::fromChannel(sources[1]);
    first.setRate(3);
    second.setRate(6);
    // Larger codes are slower: of 3 (100Hz) and 6 (10Hz) the walk returns 6. NotLogged outranks
    // both, so one unlogged source is enough.
    EXPECT_EQ(row.rate(), 6);
    second.setRate(NotLogged);
    EXPECT_EQ(row.rate(), NotLogged);

    // Setting the derived channel's rate reaches through to its inputs: 4 is written to both
    // sources, replacing the different rates they had.
    row.setRate(4);
    EXPECT_EQ(first.rate(), 4);
    EXPECT_EQ(second.rate(), 4);
    {
        const kelm::SetupUndoScope scope(*m_setup, kelm::String(L"index"));
        // Planted by hand so the next call has something to clear: NotLogged removes the rate and
        // the index from both sources instead of storing a value.
        first.item()->insertValueT(VID_LOG_INDEX, std::uint8_t{7});
    }
    row.setRate(NotLogged);
    for (const LoggerChannel& source : {first, second}) {
        EXPECT_FALSE(source.item()->hasValue(VID_ABS_RATE));
        EXPECT_FALSE(source.item()->hasValue(VID_LOG_INDEX));
    }
    EXPECT_EQ(row.name(), L"Sum");
    EXPECT_TRUE(row.matchesName(L"Sum"));
    EXPECT_FALSE(row.matchesName(L"sum"));
}

// A maths channel that reads itself ends the walk instead of the stack.
TEST_F(LoggerSetupTest, AReferenceLoopIsNotLoggable)
{
    const kelm::RCPtr<SetupItem> a = channelItem(L"Loop A");
    const kelm::RCPtr<SetupItem> b = channelItem(L"Loop B");
    {
        const kelm::SetupUndoScope scope(*m_setup, kelm::String(L"loop"));
        // The two items read each other, so following input 1 leads from A to B and back to A
        // without ever reaching a source.
        a->setReference(1, VID_NAME, *b);
        b->setReference(1, VID_NAME, *a);
    }
    EXPECT_FALSE(isLoggableItem(*a));
    EXPECT_EQ(effectiveLogRate(*a), NotLogged);
    // This has to return and not recurse without end; there is no source to write the rate to.
    setItemLogRate(*a, 3);
    // An item that is not loggable gives an empty LoggerChannel, so callers test item() before
    // using it.
    EXPECT_FALSE(LoggerChannel::fromChannel(channelOfItem(a)).item());
}

// Chains of maths channels around the length where the walk's answers move from its short list
// into its map: a chain ending at a source is loggable, one whose end reads an earlier link is
// not, and the end met again through each link's second input keeps its answer.
TEST_F(LoggerSetupTest, LongChainsKeepTheirAnswersAcrossTheWalk)
{
    const std::vector<kelm::GuardedPtr<UnifiedChannel>> sources = sourceChannels();
    ASSERT_GE(sources.size(), 1u);
    struct Case
    {
        int links;
        // Counted from 0 along the chain. With 17 links, 16 makes the last link read itself and 0
        // closes the whole chain into a loop; with 40 links, 30 leaves links 0 to 29 leading into
        // a loop of ten.
        int endReads; // the link the last one reads; -1: the source
        bool loggable;
    } cases[] = {
        {1, -1, true},  {15, -1, true}, {16, -1, true}, {17, -1, true}, {40, -1, true},
        {2, 0, false},  {17, 0, false}, {17, 16, false}, {40, 3, false}, {40, 30, false},
    };
    // Counts across all cases, so each link gets a name of its own; the links of earlier cases
    // stay in the setup.
    int made = 0;
    for (const Case& c : cases) {
        std::vector<kelm::RCPtr<SetupItem>> links;
        for (int index = 0; index < c.links; ++index)
            links.push_back(channelItem(kelm::String(L"Link " + std::to_wstring(made++)).c_str()));
        {
            const kelm::SetupUndoScope scope(*m_setup, kelm::String(L"chain"));
            // Input 1 of each link reads the next one. In a chain of three that ends at a source,
            // link 0 reads 1 and, through its second input, also 2, so the end is met twice; link
            // 1 already reads 2 and needs no second input.
            for (std::size_t index = 0; index + 1 < links.size(); ++index) {
                links[index]->setReference(1, VID_NAME, *links[index + 1]);
                // A second input that meets the chain's end again.
                if (c.endReads < 0 && index + 2 < links.size())
                    links[index]->setReference(2, VID_NAME, *links.back());
            }
        }
        if (c.endReads < 0) {
            channelOfItem(links.back())->setSource(1, sources[0]);
        } else {
            const kelm::SetupUndoScope scope(*m_setup, kelm::String(L"loop"));
            links.back()->setReference(1, VID_NAME, *links[static_cast<std::size_t>(c.endReads)]);
        }
        m_setup->flushNodeEvents();
        const std::string label = std::to_string(c.links) + " links, end reads " + std::to_string(c.endReads);
        // Asked from both ends: the last link of a looping chain is itself on the loop, so it gets
        // the same answer as the first.
        EXPECT_EQ(isLoggableItem(*links.front()), c.loggable) << label;
        EXPECT_EQ(isLoggableItem(*links.back()), c.loggable) << label;
        EXPECT_EQ(static_cast<bool>(LoggerChannel::fromChannel(channelOfItem(links.front())).item()), c.loggable)
            << label;
    }
}

// Reading the XML form onto a logger that already holds values: the file's elements apply
// with the exclusions, in the order on/off, start, stop.
TEST_F(LoggerSetupTest, ReadingOntoASetLoggerAppliesTheFilesValues)
{
    channelItem(L"A");
    channelItem(L"B");
    struct Case
    {
        const char* label;
        // Puts the logger into the state that the element text is then read onto; the fields after
        // body hold what is expected afterwards.
        std::function<void(LoggerSetup&)> before;
        std::string body;
        bool logAlways;
        bool loop;
        std::vector<std::uint16_t> triggers;
    } cases[] = {
        {"on/off after start and stop",
         [&](LoggerSetup& l) {
             l.setStartTrigger(m_setup->findChannel(L"A", ChannelFilterFlag::Output)->primaryChannel()->item());
             l.setStopTrigger(m_setup->findChannel(L"B", ChannelFilterFlag::Output)->primaryChannel()->item());
         },
         "<single_trigger>B</single_trigger>", false, false, {1}},
        {"log always turned off", [](LoggerSetup& l) { l.setLogAlways(true); }, "<log_always>0</log_always>", false, false, {}},
        {"log always kept when the file is silent", [](LoggerSetup& l) { l.setLogAlways(true); }, "", true, false, {}},
        {"loop logging turned off", [](LoggerSetup& l) { l.setLoopLogging(true); }, "<loop_logging>0</loop_logging>", false,
         false, {}},
        {"log always on, then a trigger clears it", [](LoggerSetup&) {},
         "<log_always>1</log_always><start_trigger>A</start_trigger>", false, false, {2}},
        {"an empty trigger changes nothing", [](LoggerSetup& l) { l.setLogAlways(true); },
         "<single_trigger></single_trigger><loop_logging>1</loop_logging>", true, true, {}},
    };
    for (const Case& c : cases) {
        const kelm::SetupUndoScope scope(*m_setup, kelm::String(L"read"));
        // The cases share one logger. This call clears the triggers along with log always, so only
        // loop logging needs its own reset.
        m_logger.setLogAlways(false);
        m_logger.setLoopLogging(false);
        c.before(m_logger);
        const std::string file = "<?xml version=\"1.0\"?><display_setup>" + c.body + "</display_setup>";
        kelm::ArchiveXmlDoc archive(kelm::Archive::Load);
        archive.parse(file.data(), file.data() + file.size());
        ASSERT_TRUE(archive.beginElement(L"display_setup"));
        std::vector<std::string> warnings;
        m_logger.serialize(archive, [&](const kelm::String& text) { warnings.push_back(text.toUtf8()); });
        archive.endElement();
        // The streamed text is evaluated only when the check fails, so front() is not called on an
        // empty vector.
        EXPECT_TRUE(warnings.empty()) << c.label << ": " << warnings.front();
        EXPECT_EQ(m_logger.logAlways(), c.logAlways) << c.label;
        EXPECT_EQ(m_logger.loopLogging(), c.loop) << c.label;
        // Where the text holds both, log_always sets the flag and start_trigger, read after it,
        // clears it again, which leaves {2}. In the first case the single trigger likewise
        // displaces start and stop, leaving {1}.
        EXPECT_EQ(triggersOf(m_logger), c.triggers) << c.label;
        // Log always off must leave no stored value at all, whether it was switched off, cleared
        // by a trigger or never on.
        if (!c.logAlways) {
            EXPECT_FALSE(m_logger.loggerItem()->hasValue(VID_BOOL)) << c.label;
        }
    }
}
