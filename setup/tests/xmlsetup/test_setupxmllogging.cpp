// The logging of the XML setup file: the logger's values and triggers, the logged channels
// with their rates as the second root-level "channels", and what an import cannot place.
#include "xmlsetup/setup_setupxmlfile.h"

#include "xmlsetup/test_setupxmlfixture.h"

#include "catalogue/setup_displaydefinition.h"
#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_unifiedchannel.h"
#include "logging/setup_loggersetup.h"

#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The first display type with a logger.
std::uint16_t loggingDisplayType()
{
    // Table order decides which display the tests run on: the loop stops at the first entry whose
    // definition reports logging, so reordering the table can change the default setup under test.
    for (const DisplayTypeEntry& entry : displayTypeTable()) {
        DisplayDefinition definition;
        definition.setDisplayType(static_cast<std::uint16_t>(entry.id));
        if (definition.hasLogging)
            return static_cast<std::uint16_t>(entry.id);
    }
    // Zero stands for no display with logging. The fixture's constructor and import() both pass
    // the result on unchecked, so the tests rely on the table holding at least one such entry.
    return 0;
}

// Counts by prefix: "<channels" matches an opening tag with or without attributes as well as an
// empty "<channels/>", but not the closing tag, so each list in a well-formed export counts once.
std::size_t occurrences(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// Log always, loop logging and the set triggers by channel name, as one line.
std::string loggerValues(const std::shared_ptr<SetupModel>& setup)
{
    // Built afresh from the given setup for each call, so the line shows what the setup stores and
    // not what an earlier LoggerSetup object was told.
    LoggerSetup logger(setup);
    std::string line = std::string("always ") + (logger.logAlways() ? "1" : "0") + " loop " +
                       (logger.loopLogging() ? "1" : "0");
    // An unset trigger adds nothing, so a line that ends after the loop digit also states that no
    // trigger is set. The three ids print as 1 for on/off, 2 for start and 3 for stop: "2=Trig A
    // 3=Trig B".
    for (const std::uint16_t id : {LoggerSetup::SingleTrigger, LoggerSetup::StartTrigger, LoggerSetup::StopTrigger})
        if (const kelm::RCPtr<SetupItem> trigger = logger.trigger(id))
            line += " " + std::to_string(id) + "=" + nameOfItem(trigger);
    return line;
}

// Holds one setup of a logging display that the tests change and send through importBack().
// import() is the other way in: it reads hand-written elements into a setup of the same display
// type and leaves m_setup untouched.
class SetupXmlLogging : public ::testing::Test
{
protected:
    SetupXmlLogging() : m_setup(newSetupModel(loggingDisplayType())) {}

    // Adds a maths channel of this name and returns the item of its primary channel, which is what
    // the logger's trigger setters are given. The item first returned by the model serves just to
    // find that channel, after the pending node events are flushed.
    kelm::RCPtr<SetupItem> triggerItem(const wchar_t* name)
    {
        const kelm::RCPtr<SetupItem> item = m_setup->addChannelWithTID(TID_MATHS, name);
        m_setup->flushNodeEvents();
        return channelOfItem(item)->primaryChannel()->item();
    }

    // A channel of the logger's list whose rate can be set.
    kelm::GuardedPtr<UnifiedChannel> loggableChannel()
    {
        const kelm::RefCountedGuardedPtr<ChannelFilterModel> outputs =
            m_setup->channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::Output));
        // The null test on the model sits in the loop condition, so a missing model ends in the
        // same null result as a list without a fitting channel. Callers assert on the result
        // before using it.
        for (int row = 0; outputs && row < outputs->rowCount(); ++row) {
            const kelm::GuardedPtr<UnifiedChannel> channel = outputs->channelAt(row);
            // canBeLogged() alone is not enough: the rate tests write through LoggerChannel, so
            // the channel must have an item there too.
            if (channel && channel->canBeLogged() && LoggerChannel::fromChannel(channel).item())
                return channel;
        }
        return nullptr;
    }

    // Sends m_setup through export and import and expects a silent report and a second export
    // equal to the first, character for character. The checks are EXPECT_ because ASSERT_ cannot
    // be used in a function that returns a value, so callers still have to assert that a setup
    // came back.
    SetupXmlImportResult importBack()
    {
        const std::string first = exported(*m_setup);
        SetupXmlImportResult result = setupxml::importSetupXmlText(first);
        EXPECT_TRUE(result.setup);
        if (result.setup) {
            // front() is safe on this list because gtest evaluates the streamed message only when
            // the expectation fails, and then the report has an entry.
            EXPECT_TRUE(result.report.empty()) << displayTextsOf(result.report).front();
            EXPECT_EQ(exported(*result.setup), first);
        }
        return result;
    }

    static SetupXmlImportResult import(const std::string& body)
    {
        return setupxml::importSetupXmlText(xmlFile(body, loggingDisplayType()));
    }

    // Declared before m_setup so that it is constructed first and destroyed last; the setup lives
    // entirely within its lifetime.
    XmlSetupCompanions m_companions;
    std::shared_ptr<SetupModel> m_setup;
};

} // namespace

TEST_F(SetupXmlLogging, LoggerValuesAndTriggersComeBack)
{
    // Two different channels, so that start and stop swapped on the way would show up in the
    // values line.
    const kelm::RCPtr<SetupItem> a = triggerItem(L"Trig A");
    const kelm::RCPtr<SetupItem> b = triggerItem(L"Trig B");
    struct Case
    {
        const char* label;
        std::function<void(LoggerSetup&)> set;
        std::string values;
    } cases[] = {
        {"log always", [](LoggerSetup& l) { l.setLogAlways(true); }, "always 1 loop 0"},
        {"on/off", [&](LoggerSetup& l) { l.setSingleTrigger(a); }, "always 0 loop 0 1=Trig A"},
        {"start and stop, loop", [&](LoggerSetup& l) { l.setStartTrigger(a); l.setStopTrigger(b); l.setLoopLogging(true); },
         "always 0 loop 1 2=Trig A 3=Trig B"},
    };
    // The cases share one setup and so run on what the case before left. The third expects no "1="
    // although nothing here clears the on/off trigger by name: setting the later values has to
    // displace it.
    for (const Case& c : cases) {
        {
            // The inner block closes the undo scope before the values are read and the setup is
            // exported.
            const kelm::SetupUndoScope scope(*m_setup, kelm::String(L"logger"));
            LoggerSetup logger(m_setup);
            logger.setLogAlways(false);
            logger.setLoopLogging(false);
            c.set(logger);
        }
        // Checked on the source setup first, so a setter that misbehaves is not mistaken for a
        // loss in the file.
        EXPECT_EQ(loggerValues(m_setup), c.values) << c.label;
        const SetupXmlImportResult back = importBack();
        ASSERT_TRUE(back.setup) << c.label;
        EXPECT_EQ(loggerValues(back.setup), c.values) << c.label;
    }
    // The setup still holds the last case here: start, stop and loop logging. Log always is off,
    // and a value that is off is left out of the file rather than written as 0.
    const std::string text = exported(*m_setup);
    EXPECT_NE(text.find("<loop_logging>1</loop_logging>"), std::string::npos);
    EXPECT_NE(text.find("<start_trigger>Trig A</start_trigger>"), std::string::npos);
    EXPECT_EQ(text.find("log_always"), std::string::npos);
}

// The file's triggers are set in the order on/off, start, stop, each with the exclusions.
TEST_F(SetupXmlLogging, TriggersOfAFileAreSetInTheirOrderAndMissingOnesAreNamed)
{
    const std::string channels = "<channels><channel type=\"Maths\"><name>A</name></channel>"
                                 "<channel type=\"Maths\"><name>B</name></channel></channels>\n";
    const SetupXmlImportResult all = import(channels + "<log_always>1</log_always><single_trigger>A</single_trigger>"
                                                       "<start_trigger>A</start_trigger><stop_trigger>B</stop_trigger>");
    ASSERT_TRUE(all.setup);
    EXPECT_TRUE(all.report.empty()) << displayTextsOf(all.report).front();
    // Log always is read as on but ends off once triggers are set, and on/off trigger A gives way
    // to start trigger A. Stop trigger B leaves the start trigger in place, hence 2=A 3=B.
    EXPECT_EQ(loggerValues(all.setup), "always 0 loop 0 2=A 3=B");

    const SetupXmlImportResult missing =
        import(channels + "<log_always>1</log_always>\n<single_trigger></single_trigger>\n"
                          "<start_trigger>Nope</start_trigger>\n<loop_logging>1</loop_logging>");
    ASSERT_TRUE(missing.setup);
    EXPECT_EQ(displayTextsOf(missing.report),
              (std::vector<std::string>{"line 6: start_trigger: Trigger channel not found: Nope"}));
    // A start trigger that is not found is not set, so it does not switch log always off as a
    // found one would.
    EXPECT_EQ(loggerValues(missing.setup), "always 1 loop 1");
}

TEST_F(SetupXmlLogging, RatesTravelByTheirTextsAndOddOnesAreNamed)
{
    const kelm::GuardedPtr<UnifiedChannel> channel = loggableChannel();
    ASSERT_TRUE(channel);
    const std::string name = channel->name().toUtf8();
    // Code 6 is written as "10Hz" and must come back as 6; the file carries the text, not the
    // code.
    LoggerChannel::fromChannel(channel).setRate(6);
    const std::string text = exported(*m_setup);
    EXPECT_NE(text.find("<name>" + name + "</name>\n\t\t\t<rate>10Hz</rate>"), std::string::npos);
    {
        const SetupXmlImportResult back = importBack();
        ASSERT_TRUE(back.setup);
        EXPECT_EQ(LoggerChannel::fromChannel(back.setup->findChannel(channel->name(), ChannelFilterFlag::Output)).rate(), 6);
    }

    // Every text of the rate table reads as its code, "-" as not logged; others leave the rate.
    struct Case
    {
        const char* rate;
        int code;
        std::vector<std::string> report;
    } cases[] = {
        {"2s", 10, {}},
        {"5m", 16, {}},
        {"1kHz", 0, {}},
        {"-", NotLogged, {}},
        {"fast", 6, {"line 7: " + name + ": Unknown log rate \"fast\""}},
        {"10hz", 6, {"line 7: " + name + ": Unknown log rate \"10hz\""}},
    };
    // The channel is listed twice, first with 10Hz and then with the rate of the case. A text that
    // is not understood therefore leaves code 6 behind, which tells "left alone" from "reset to
    // the default".
    for (const Case& c : cases) {
        const SetupXmlImportResult result =
            import("<channels/>\n<channels><channel><name>" + name + "</name>\n<rate>10Hz</rate></channel>\n"
                   "<channel><name>" + name + "</name>\n<rate>" + c.rate +
                   "</rate></channel>\n<channel><name>Nope</name><rate>1Hz</rate></channel></channels>");
        ASSERT_TRUE(result.setup) << c.rate;
        std::vector<std::string> expected = c.report;
        // The unknown channel at the end proves that a bad rate does not stop the reading of the
        // list: its warning must follow the one for the rate.
        expected.push_back("line 8: Logged channel not found: Nope");
        EXPECT_EQ(displayTextsOf(result.report), expected) << c.rate;
        const kelm::GuardedPtr<Channel> back = result.setup->findChannel(channel->name(), ChannelFilterFlag::Output);
        EXPECT_EQ(LoggerChannel::fromChannel(back).rate(), c.code) << c.rate;
    }

    // A slow rate has no choice and is not written.
    LoggerChannel::fromChannel(channel).setRate(10);
    // Code 10 is what "2s" was read as above, so the import knows a rate here that the export
    // leaves out. The search wants the rate directly behind the name, so another channel's rate
    // cannot match.
    EXPECT_EQ(exported(*m_setup).find("<name>" + name + "</name>\n\t\t\t<rate>"), std::string::npos);
}

TEST_F(SetupXmlLogging, AnExportNeitherMakesNorCorrectsTheLoggerItem)
{
    const kelm::RCPtr<SetupItemImpl> page = m_setup->page(0);
    // The logger is a gauge item on page 0 found by its name. It is made here if the setup has
    // none, so the test does not depend on what a new setup contains.
    kelm::RCPtr<SetupItem> item = page->findLocalUtf8(TID_GAUGE, VID_NAME, "LOGGER");
    {
        const kelm::SetupUndoScope scope(*m_setup, kelm::String(L"type 21"));
        if (!item) {
            item = page->insertChild(TID_GAUGE, -1);
            item->setString(VID_NAME, L"LOGGER");
        }
        item->insertValueT(VID_GAUGE, std::uint16_t{21});
    }
    // Taken after the scope has closed, so the test's own edit is not counted. The export that
    // follows is called for its side effects alone and must leave both the revision and the odd
    // type 21 as they are.
    std::int64_t revision = m_setup->revision();
    exported(*m_setup);
    EXPECT_EQ(storedValue<std::uint16_t>(*item, VID_GAUGE, 0), 21);
    EXPECT_EQ(m_setup->revision(), revision);

    {
        const kelm::SetupUndoScope scope(*m_setup, kelm::String(L"no logger"));
        item->removeFromParent();
    }
    // Read again because removing the item was itself a change.
    revision = m_setup->revision();
    const std::string text = exported(*m_setup);
    EXPECT_EQ(m_setup->revision(), revision);
    EXPECT_FALSE(page->findLocalUtf8(TID_GAUGE, VID_NAME, "LOGGER"));
    // Even without a logger item the second list is written: what counts is that the display has
    // logging.
    EXPECT_EQ(occurrences(text, "<channels"), 2u);
}

TEST_F(SetupXmlLogging, OnlyADisplayWithLoggingWritesASecondChannelList)
{
    // Counts the displays without logging, so that the test cannot pass on a table where the
    // one-list case never came up.
    int without = 0;
    for (const DisplayTypeEntry& entry : displayTypeTable()) {
        std::shared_ptr<SetupModel> setup;
        try {
            setup = newSetupModel(static_cast<std::uint16_t>(entry.id));
        } catch (const kelm::Exception&) {
            // Display types for which no setup can be made are skipped. The try block covers
            // nothing else, so an exception from the export still fails the test.
            continue;
        }
        const bool logging = setup->displayDefinition().hasLogging;
        without += logging ? 0 : 1;
        EXPECT_EQ(occurrences(exported(*setup), "<channels"), logging ? 2u : 1u) << entry.model.toUtf8();
    }
    EXPECT_GT(without, 0);
}

TEST_F(SetupXmlLogging, UnknownElementsOfTheLoggersListAreNamed)
{
    const SetupXmlImportResult result =
        import("<channels/>\n<channels>\n<x/>\n<channel>\n<name>Nope</name>\n<y/>\n</channel>\n</channels>");
    ASSERT_TRUE(result.setup);
    EXPECT_EQ(displayTextsOf(result.report),
              (std::vector<std::string>{"line 5: Unknown element \"x\" in \"channels\"",
                                        "line 8: Unknown element \"y\" in \"channel\"",
                                        "line 7: Logged channel not found: Nope"}));
}

// A logger with everything off writes no value; the imported one must not take any value the
// new setup's default logger holds.
TEST_F(SetupXmlLogging, ALoggerWithEverythingOffComesBackOff)
{
    const kelm::RCPtr<SetupItem> a = triggerItem(L"Trig A");
    const struct
    {
        const char* label;
        std::function<void(LoggerSetup&)> set;
        std::string values;
    } cases[] = {
        {"all off", [](LoggerSetup&) {}, "always 0 loop 0"},
        {"log always and loop", [](LoggerSetup& l) { l.setLogAlways(true); l.setLoopLogging(true); }, "always 1 loop 1"},
        {"stop only", [&](LoggerSetup& l) { l.setStopTrigger(a); }, "always 0 loop 0 3=Trig A"},
    };
    // An empty setter leaves the two resets below as the whole case. The values are compared on
    // the imported setup, where anything left over from its own default logger would appear.
    for (const auto& c : cases) {
        {
            const kelm::SetupUndoScope scope(*m_setup, kelm::String(L"logger"));
            LoggerSetup logger(m_setup);
            logger.setLogAlways(false);
            logger.setLoopLogging(false);
            c.set(logger);
        }
        const SetupXmlImportResult back = importBack();
        ASSERT_TRUE(back.setup) << c.label;
        EXPECT_EQ(loggerValues(back.setup), c.values) << c.label;
    }
}

// Whatever the spelling, a rate text is a code of the table, "-", or a warning that leaves the
// channel's rate alone; a long list is read through.
TEST_F(SetupXmlLogging, RateTextsInAnySpellingAndLongListsAreReadSafely)
{
    const kelm::GuardedPtr<UnifiedChannel> channel = loggableChannel();
    ASSERT_TRUE(channel);
    const std::string name = channel->name().toUtf8();
    const std::string longText(5000, 'z');
    struct Case
    {
        std::string rate;
        bool known;
    } cases[] = {
        {"", false}, {"6", false}, {"255", false}, {"10 Hz", false}, {"1KHZ", false},
        {"5M", false}, {"--", false}, {"10Hz\xc2\xa0", false}, {longText, false}, {"1Hz", true},
        // Element text comes trimmed.
        {" 10Hz\n", true},
    };
    // The empty first list stands for the channel definitions; the root-level "channels" after it
    // is the one read as the logger's.
    std::string body = "<channels/>\n<channels>";
    for (const Case& c : cases)
        body += "<channel><name>" + name + "</name><rate>10Hz</rate></channel><channel><name>" + name + "</name><rate>" +
                c.rate + "</rate></channel>\n";
    // A rate element without text, and none at all, are unknown texts too.
    body += "<channel><name>" + name + "</name><rate/></channel><channel><name>" + name + "</name></channel>\n";
    // Odd turns write 2Hz and even ones "nope", which gives 500 unknown texts; the last turn is
    // 999, so 2Hz, code 8, is also the final entry of the list.
    for (int i = 0; i < 1000; ++i)
        body += "<channel><name>" + name + "</name><rate>" + (i % 2 ? "2Hz" : "nope") + "</rate></channel>";
    body += "</channels>";
    const SetupXmlImportResult result = import(body);
    ASSERT_TRUE(result.setup);
    std::size_t unknown = 0;
    for (const std::string& text : textsOf(result.report))
        unknown += text.rfind(name + ": Unknown log rate \"", 0) == 0 ? 1 : 0;
    // Equal counts mean that the report holds nothing but rate warnings for this channel.
    EXPECT_EQ(unknown, result.report.size());
    // 11 cases less the 2 known ones, plus the 2 entries without a text, plus 500 times "nope":
    // 511 warnings.
    EXPECT_EQ(unknown, std::size(cases) - 2 + 2 + 500);
    // The last known text stands: "2Hz" then "nope".
    EXPECT_EQ(LoggerChannel::fromChannel(result.setup->findChannel(channel->name(), ChannelFilterFlag::Output)).rate(), 8);
}

// The LED rules model and the logger are built for the export too: on no display type may that
// change the setup.
TEST_F(SetupXmlLogging, AnExportChangesNoDisplayTypesSetup)
{
    for (const DisplayTypeEntry& entry : displayTypeTable()) {
        std::shared_ptr<SetupModel> setup;
        try {
            setup = newSetupModel(static_cast<std::uint16_t>(entry.id));
        } catch (const kelm::Exception&) {
            continue;
        }
        // Pending node events are handled before the revision is taken, so that work left from
        // making the setup is not blamed on the export.
        setup->flushNodeEvents();
        const std::int64_t revision = setup->revision();
        const std::string first = exported(*setup);
        EXPECT_EQ(setup->revision(), revision) << entry.model.toUtf8();
        // A second export equal to the first also catches a change that would not move the
        // revision.
        EXPECT_EQ(exported(*setup), first) << entry.model.toUtf8();
    }
}
