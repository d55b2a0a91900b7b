// Channels that a CAN signal's source feeds besides the signal, through a filter they share
// with it or straight: the ports list each source once, as the first channel of the CAN list
// it feeds, the file writes that one under its port and every other one in the channel list
// with its route, and the file reads back to itself with every channel still fed by the
// signal's source.
#include "xmlsetup/test_setupxmlimportend.h"

#include "can/setup_canportsettings.h"
#include "can/setup_cansetupsignal.h"
#include "channels/setup_inputmodifierchain.h"
#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_setupchannel.h"
#include "document/setup_channelfilterflags.h"

#include "storage_ids.h"
#include "storage_items.h"

#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace importend;

// Moves on by one character after a hit, so overlapping occurrences count too: "aa" is found twice
// in "aaa". The tags counted here cannot overlap.
std::size_t countOf(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

// The file without its layout, so that a part can be looked for whole.
std::string flat(std::string text)
{
    // Spaces stay, because they can be part of a channel's name, as in "Engine
    // Temperature_M800_P1", and separate a tag from its attributes.
    std::erase_if(text, [](char ch) { return ch == '\n' || ch == '\t' || ch == '\r'; });
    return text;
}

// Per port the names of the value channels its signals are, as the export's port sections
// name them: a can_channel's output name.
std::vector<std::vector<std::string>> writtenSignals(const std::string& text)
{
    // A port without signals still adds an empty list, so the index in the result is the place of
    // the port section in the file. expectRoundOfSharers() relies on that when it compares the
    // result with portLists().
    std::vector<std::vector<std::string>> ports;
    const std::string body = flat(text);
    for (std::size_t at = body.find("<can_port>"); at != std::string::npos; at = body.find("<can_port>", at + 1)) {
        const std::size_t end = body.find("</can_port>", at);
        std::vector<std::string> names;
        // The bound at the end of the port matters: the search runs through the rest of the file
        // and would otherwise count the signals of the next port, or outputs beyond the ports, as
        // this port's.
        for (std::size_t output = body.find("<output type=", at); output != std::string::npos && output < end;
             output = body.find("<output type=", output + 1)) {
            // The 6 is the length of "<name>", so the text taken starts right after the tag: from
            // "<name>One</name>" it is "One".
            const std::size_t name = body.find("<name>", output) + 6;
            names.push_back(body.substr(name, body.find("</name>", name) - name));
        }
        ports.push_back(std::move(names));
    }
    return ports;
}

std::string channelName(const kelm::GuardedPtr<Channel>& channel)
{
    // Gives a channel that no longer exists a visible name, so that lists keep their length and a
    // failure shows the place.
    return channel ? channel->name().toUtf8() : std::string("<gone>");
}

std::vector<std::string> namesOf(const std::vector<kelm::GuardedPtr<Channel>>& channels)
{
    std::vector<std::string> names;
    for (const kelm::GuardedPtr<Channel>& channel : channels)
        names.push_back(channelName(channel));
    return names;
}

std::string sourceNameOf(SetupModel& setup, const std::string& channel)
{
    return nameOfItem(CanSetupSignal(mainItem(setup, channel)).sourceItem());
}

// What the ports list: per port its channels(), which the one walk and the setup-wide list
// agree with; each source is listed once, and the setup-wide list holds every port's in order.
// Without the data sets' signals when asked: the file leaves those to the data sets.
std::vector<std::vector<std::string>> portLists(SetupModel& setup, bool dataSets = true)
{
    // Asks for the same lists in three ways, port by port, in one walk over the ports and as one
    // list for the setup, and records a failure where they differ. A caller thus gets these checks
    // along with the lists.
    const std::vector<CanPortSettings> ports = canPortsOfSetup(setup);
    const std::vector<std::vector<kelm::GuardedPtr<Channel>>> walked = CanPortSettings::channelsOfPorts(ports);
    const std::vector<kelm::GuardedPtr<Channel>> all = CanPortSettings::receiveSignalChannels(setup);
    std::vector<std::vector<std::string>> lists;
    EXPECT_EQ(walked.size(), ports.size());
    // Collects the channels by address over all ports. If the setup-wide list holds a channel that
    // no port lists, it is longer than this set, and the comparison after the loop fails.
    std::set<const Channel*> listed;
    for (std::size_t port = 0; port < ports.size(); ++port) {
        const std::vector<kelm::GuardedPtr<Channel>> own = ports[port].channels();
        EXPECT_EQ(namesOf(walked[port]), namesOf(own)) << "port " << port;
        // The port's share of the setup-wide list, in its order.
        std::vector<kelm::GuardedPtr<Channel>> share;
        // Filtering keeps the order of the setup-wide list, so comparing it with the port's own
        // list checks the order too.
        for (const kelm::GuardedPtr<Channel>& channel : all)
            if (channel && ports[port].ownsChannel(*channel))
                share.push_back(channel);
        EXPECT_EQ(namesOf(share), namesOf(own)) << "port " << port;
        for (const kelm::GuardedPtr<Channel>& channel : own)
            listed.insert(channel.get());
        // Works on a copy and after the comparisons, so signals of a data set are checked like the
        // others even when they are left out of the result.
        std::vector<kelm::GuardedPtr<Channel>> kept = own;
        if (!dataSets)
            std::erase_if(kept, [](const kelm::GuardedPtr<Channel>& channel) {
                return CanSetupSignal(channel).isDataSetSignal();
            });
        lists.push_back(namesOf(kept));
    }
    EXPECT_EQ(listed.size(), all.size()) << ::testing::PrintToString(namesOf(all));
    // insert() reports false in second for a name that is already there, which is how a source
    // listed for two channels is found. Sources are told apart by name here.
    std::set<std::string> sources;
    for (const kelm::GuardedPtr<Channel>& channel : all)
        EXPECT_TRUE(sources.insert(nameOfItem(CanSetupSignal(channel).sourceItem())).second)
            << "source listed twice: " << nameOfItem(CanSetupSignal(channel).sourceItem());
    return lists;
}

// A channel that must come back: its chain on input 1 and the source feeding it.
struct Fed
{
    // The name identifies the channel before and after the import, so names within one setup must
    // differ for these records to mean anything.
    std::string name;
    Names chain;
    std::string source;

    // Compares the three members, the chain with its order, so filters that change places make two
    // records unequal.
    bool operator==(const Fed&) const = default;
};

// GoogleTest finds this through the namespace of Fed, so it has to stay beside the type. A failing
// comparison then names the channel, its filters and its source instead of printing raw bytes.
void PrintTo(const Fed& fed, std::ostream* out)
{
    *out << fed.name << " <-" << ::testing::PrintToString(fed.chain) << " from " << fed.source;
}

// A name without a channel still gives a record, with "<no channel>" as its chain. The result
// keeps the length and order of the names, and a lost channel shows up as a difference at its
// place.
std::vector<Fed> fedOf(SetupModel& setup, const std::vector<std::string>& names)
{
    std::vector<Fed> fed;
    for (const std::string& name : names) {
        const kelm::RCPtr<SetupItem> item = mainItem(setup, name);
        fed.push_back({name, item ? chainNames(item) : Names{"<no channel>"}, nameOfItem(CanSetupSignal(item).sourceItem())});
    }
    return fed;
}

// The whole round: the ports list each source once and the export agrees with them, the file
// reads back with nothing reported, writes itself again, and every named channel comes back
// with its chain and is fed by the same source as before, which is its signal's.
void expectRoundOfSharers(SetupModel& setup, const std::vector<std::string>& names)
{
    // The lists and records are taken before the export, so they describe the setup as it was
    // built. The names given should cover the signals as well as their sharers, since the checks
    // on sources and chains look at these channels alone.
    const std::vector<std::vector<std::string>> lists = portLists(setup);
    const std::vector<Fed> before = fedOf(setup, names);
    // A channel that had no source to begin with would match itself after the import. It is ruled
    // out first, so the later comparison means something.
    for (const Fed& fed : before)
        EXPECT_NE(fed.source, "<none>") << fed.name;

    const std::string first = exported(setup);
    std::vector<std::vector<std::string>> written = writtenSignals(first);
    // Pads the result with empty lists up to the number of ports, so a port without a section in
    // the file compares equal to one that lists no signal.
    written.resize(lists.size());
    // Leaves out the signals of data sets, because the file does not write them under the ports.
    // The comparison after the import uses the full lists again.
    EXPECT_EQ(written, portLists(setup, false)) << first;
    // Each source is one can_channel.
    std::set<std::string> sources;
    // Channels fed by the same source add one name to the set: with One, A and B all on One:Source
    // the file is searched once, and must hold exactly one can_channel for it. Neither none nor
    // two will do.
    for (const Fed& fed : before)
        sources.insert(fed.source);
    for (const std::string& source : sources)
        EXPECT_EQ(countOf(flat(first), "<can_channel><name>" + source + "</name>"), 1u) << source << "\n" << first;

    const SetupXmlImportResult back = setupxml::importSetupXmlText(first);
    // An ASSERT leaves this function only, not the test that called it, and can be used here
    // because the function returns nothing. It must come before the first use of the setup.
    ASSERT_TRUE(back.setup) << ::testing::PrintToString(entriesOf(back.report));
    EXPECT_TRUE(back.report.empty()) << ::testing::PrintToString(entriesOf(back.report)) << "\n" << first;
    // Takes the records of the same names from the imported setup. Name, chain and source have to
    // agree, so a channel that is fed by the right source but lost a filter fails too.
    EXPECT_EQ(fedOf(*back.setup, names), before) << first;
    EXPECT_EQ(portLists(*back.setup), lists);
    // The channels sharing a source share one source item.
    std::map<std::string, kelm::RCPtr<SetupItem>> items;
    for (const std::string& name : names) {
        const kelm::RCPtr<SetupItem> source = CanSetupSignal(mainItem(*back.setup, name)).sourceItem();
        const auto [at, added] = items.emplace(nameOfItem(source), source);
        EXPECT_EQ(at->second, source) << name;
    }
    EXPECT_EQ(exported(*back.setup), first);
}

// A setup of the test's own with an undo history, made after the companions.
class SetupXmlSharedSource : public ::testing::Test
{
public:
    // The body runs once the members exist, so the companions and the history are there before the
    // setup is made and use() connects them.
    SetupXmlSharedSource() { use(newSetupModel(XmlTestDisplay)); }
    ~SetupXmlSharedSource() override
    {
        // The setup lets go of the history before it is released, and m_history is still alive at
        // this point because members are destroyed after this body.
        if (m_setup)
            m_setup->setUndoHandler(nullptr);
        m_setup.reset();
        // This flag is not part of the fixture and would keep its value into the next test, so it
        // is cleared here.
        kelm::SetupUndoScope::nameNextUndoMacro() = false;
    }

    // Replaces the setup within a test, for loops that start each case afresh. The old setup is
    // disconnected first, while it is still held. The history is emptied last, so that an undo()
    // cannot reach back to steps made on the former setup. The argument must not be null.
    void use(std::shared_ptr<SetupModel> setup)
    {
        if (m_setup)
            m_setup->setUndoHandler(nullptr);
        m_setup = std::move(setup);
        m_setup->setUndoHandler(&m_history);
        m_history.clearUndo();
    }

    SetupModel& setup() { return *m_setup; }

    template <class Edit>
    auto edit(Edit&& change)
    {
        // Gives each change an undo scope of its own, which ends when the function returns. The
        // tests count on that: one undo() takes back one such edit.
        const kelm::SetupUndoScope scope(setup(), kelm::String(L"fixture"));
        // The result is stored in a variable, so the change has to return something. Lambdas with
        // nothing to give back end with "return 0;" for this reason.
        auto result = change();
        return result;
    }

    // A signal of the name on the port (without a name, the one it is made with), with filters
    // on its value channel.
    CanSetupSignal newSignal(const wchar_t* name, int port = 0, int filterCount = 0)
    {
        // Making the signal and adding its filters are separate edits: a signal with two filters
        // takes three, and a single undo() takes back no more than the last filter. The events are
        // flushed after the signal is made, before its value channel gets filters, and once more
        // at the end.
        CanSetupSignal made = edit([&] {
            CanSetupSignal created = CanSetupSignal::createNamed(setup(), CanSetupSignal(), port);
            // Without a name the signal keeps the one it was made with, such as CAN1.1 for the
            // first one on port 0.
            if (name)
                created.setName(name);
            return created;
        });
        setup().flushNodeEvents();
        for (int i = 0; i < filterCount; ++i)
            edit([&] {
                return InputModifierChain(made.channelItem(), 1).addNewChannel(InputModifierChain::FilterKind, nullptr);
            });
        setup().flushNodeEvents();
        return made;
    }

    // A channel of the setup whose input 1 takes the item: a modifier of a signal's chain or
    // a raw source.
    kelm::RCPtr<SetupItem> sharer(const char* name, const kelm::RCPtr<SetupItem>& feed, bool maths = true)
    {
        // Making the channel and connecting its input happen in one edit, so a single undo()
        // removes the channel altogether. A null feed leaves the input unconnected; tests use this
        // to have a channel that is older than the signal it will share with.
        const kelm::RCPtr<SetupItem> item = edit([&] {
            kelm::RCPtr<SetupItem> made(maths ? setup().addChannelWithTID(TID_MATHS, kelm::String::fromUtf8(name)).get()
                                              : setup().addChannel(6, kelm::String::fromUtf8(name)).get());
            setItemSource(*made, feed.get());
            return made;
        });
        setup().flushNodeEvents();
        return item;
    }

    static kelm::RCPtr<SetupItem> modifierOf(const CanSetupSignal& signal, std::size_t place = 0)
    {
        // A place beyond the end of the chain gives null instead of failing, so callers can ask
        // for a second filter without knowing whether there is one.
        const InputModifierChain::Items items = InputModifierChain(signal.channelItem(), 1).items();
        return place < items.size() ? items[place] : kelm::RCPtr<SetupItem>();
    }

    // Members are destroyed in reverse order, so the companions, declared first, outlast both the
    // history and the setup. Moving this declaration down would end them earlier.
    XmlSetupCompanions m_companions;
    kelm::CommandHistory m_history;
    std::shared_ptr<SetupModel> m_setup;
};

} // namespace

// Files with channels fed by a signal's source besides the signal read without a word, in
// either order of the channel list and the ports, and what they write reads back to itself.
TEST_F(SetupXmlSharedSource, FilesWithChannelsSharingASourceReadBackInEitherSectionOrder)
{
    // Describes the file in two parts, the ports and the records of the channel list, so that the
    // test can join them in either order. The last field holds the records expected after reading,
    // written out by hand.
    struct Case
    {
        const char* what;
        std::string ports;
        std::string listed;
        std::vector<Fed> fed;
    };
    const auto record = [](const std::string& type, const std::string& name, const std::string& body) {
        return "<channel type=\"" + type + "\"><name>" + name + "</name>" + body + "</channel>";
    };
    // Writes the filters in the order given, the one nearest the channel first and the one nearest
    // the source last.
    const auto chain = [](const Names& names) {
        std::string list;
        for (const std::string& name : names)
            list += filter(name);
        return filters(list);
    };
    // The attribute source="1" goes with the name of a CAN source. An input that names an ordinary
    // channel goes without it, as the one of channel C that takes A does.
    const auto straight = [](const std::string& source) {
        return "<inputs><input id=\"1\" source=\"1\">" + source + "</input></inputs>";
    };
    const auto twoPorts = [](const std::string& first, const std::string& second) {
        return "<can_ports><can_port><index>0</index><bitrate>500k</bitrate><can_channels>" + first +
               "</can_channels></can_port><can_port><index>1</index><bitrate>500k</bitrate><can_channels>" + second +
               "</can_channels></can_port></can_ports>";
    };
    const std::string oneM = chain({"One:M"});
    const std::string override = "<display_units>Pressure:bar</display_units><units_mode>Override</units_mode>";
    // In the expected records a channel that takes the source straight has an empty chain. One
    // that joins partway has the filters from there on: sharing the middle of One:A, One:B and
    // One:C gives One:B and One:C. A channel fed by a sharer, like C on A, has no filter of its
    // own, yet its source is still One:Source.
    const Case cases[] = {
        {"two sources, each with a channel through its filter and one straight",
         port(signal("One", oneM, oneM) + signal("Two", chain({"Two:M"}))),
         record("Maths", "A", oneM) + record("Scalar", "B", straight("One:Source")) +
             record("Maths", "C", chain({"Two:M"})) + record("Scalar", "D", straight("Two:Source")),
         {{"One", {"One:M"}, "One:Source"}, {"A", {"One:M"}, "One:Source"}, {"B", {}, "One:Source"},
          {"Two", {"Two:M"}, "Two:Source"}, {"C", {"Two:M"}, "Two:Source"}, {"D", {}, "Two:Source"}}},
        {"a scalar channel through the signal's filter", port(signal("One", oneM, oneM)), record("Scalar", "A", oneM),
         {{"One", {"One:M"}, "One:Source"}, {"A", {"One:M"}, "One:Source"}}},
        {"two channels through the signal's filter", port(signal("One", oneM, oneM)),
         record("Maths", "A", oneM) + record("Scalar", "B", oneM),
         {{"One", {"One:M"}, "One:Source"}, {"A", {"One:M"}, "One:Source"}, {"B", {"One:M"}, "One:Source"}}},
        {"signals on both ports, each with a channel through its filter",
         twoPorts(signal("One", oneM), signal("Two", chain({"Two:M"}))),
         record("Maths", "A", oneM) + record("Maths", "C", chain({"Two:M"})) + record("Scalar", "D", straight("Two:Source")),
         {{"One", {"One:M"}, "One:Source"}, {"A", {"One:M"}, "One:Source"}, {"Two", {"Two:M"}, "Two:Source"},
          {"C", {"Two:M"}, "Two:Source"}, {"D", {}, "Two:Source"}}},
        {"sharing the first of two filters, so the whole chain",
         port(signal("One", chain({"One:A", "One:B"}))), record("Maths", "A", chain({"One:A", "One:B"})),
         {{"One", {"One:A", "One:B"}, "One:Source"}, {"A", {"One:A", "One:B"}, "One:Source"}}},
        {"sharing the middle of three filters",
         port(signal("One", chain({"One:A", "One:B", "One:C"}))), record("Maths", "A", chain({"One:B", "One:C"})),
         {{"One", {"One:A", "One:B", "One:C"}, "One:Source"}, {"A", {"One:B", "One:C"}, "One:Source"}}},
        {"a filter of the channel's own in front of the shared one", port(signal("One", oneM)),
         record("Maths", "A", chain({"A:X", "One:M"})),
         {{"One", {"One:M"}, "One:Source"}, {"A", {"A:X", "One:M"}, "One:Source"}}},
        {"a channel fed by a channel that shares the filter", port(signal("One", oneM)),
         record("Maths", "A", oneM) + record("Scalar", "C", "<inputs><input id=\"1\">A</input></inputs>"),
         {{"One", {"One:M"}, "One:Source"}, {"A", {"One:M"}, "One:Source"}, {"C", {}, "One:Source"}}},
        {"a channel taking the source straight with a filter of its own", port(signal("One", oneM)),
         record("Scalar", "B", straight("One:Source") + chain({"B:M"})),
         {{"One", {"One:M"}, "One:Source"}, {"B", {"B:M"}, "One:Source"}}},
        {"the signal's display units overridden", port(signal("One", oneM, "", "", override)),
         record("Maths", "A", oneM) + record("Scalar", "B", straight("One:Source")),
         {{"One", {"One:M"}, "One:Source"}, {"A", {"One:M"}, "One:Source"}, {"B", {}, "One:Source"}}},
        {"the sharer's display units overridden", port(signal("One", oneM)),
         record("Scalar", "A", override + oneM) + record("Scalar", "B", override + straight("One:Source")),
         {{"One", {"One:M"}, "One:Source"}, {"A", {"One:M"}, "One:Source"}, {"B", {}, "One:Source"}}},
        {"a multiplexor with a channel through its filter",
         port(signal("Mux", chain({"Mux:M"}), "", "<multiplex_mode>Multiplexor</multiplex_mode>") +
              signal("Two", "", "", "<multiplex_mode>Index</multiplex_mode><multiplex_index>2</multiplex_index>")),
         record("Maths", "A", chain({"Mux:M"})),
         {{"Mux", {"Mux:M"}, "Mux:Source"}, {"A", {"Mux:M"}, "Mux:Source"}, {"Two", {}, "Two:Source"}}},
    };
    for (const Case& c : cases) {
        // With the channel list first, its records name filters and sources that the file
        // describes only later, in the ports. Both orders must give the same setup.
        for (const bool listFirst : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (listFirst ? ", the channel list first" : ", the ports first"));
            const std::string list = "<channels>" + c.listed + "</channels>";
            const SetupXmlImportResult result =
                setupxml::importSetupXmlText(xmlFile(listFirst ? list + c.ports : c.ports + list));
            ASSERT_TRUE(result.setup) << ::testing::PrintToString(entriesOf(result.report));
            // The import may not report anything, not even a warning, about a filter or source
            // that is named more than once.
            EXPECT_TRUE(result.report.empty()) << ::testing::PrintToString(entriesOf(result.report));
            std::vector<std::string> names;
            for (const Fed& fed : c.fed)
                names.push_back(fed.name);
            // Checks the setup against the records written by hand. The round below compares a
            // setup only with its own copy, so it could not notice a file that was read wrongly
            // the same way twice.
            EXPECT_EQ(fedOf(*result.setup, names), c.fed);
            expectRoundOfSharers(*result.setup, names);
        }
    }
}

// Channels made in the designer that a signal's source feeds besides the signal: the ports
// list the first channel of the CAN list each source feeds, the file writes that one under its
// port, and everything reads back fed as before.
TEST_F(SetupXmlSharedSource, ChannelsMadeInTheDesignerReadBackFedByTheSameSource)
{
    // The build function makes its channels through the fixture it is given and returns the names
    // to follow. The expected lists have one entry per port, and an empty one stands for a port
    // without signals.
    struct Case
    {
        const char* what;
        // Builds the setup and names the channels to follow.
        std::function<std::vector<std::string>(SetupXmlSharedSource&)> build;
        // Per port, the signals it lists.
        std::vector<std::vector<std::string>> lists;
    };
    using Self = SetupXmlSharedSource;
    const Case cases[] = {
        {"a maths channel taking the signal's filter",
         [](Self& t) {
             const CanSetupSignal one = t.newSignal(L"One", 0, 1);
             t.sharer("A", modifierOf(one));
             return std::vector<std::string>{"One", "A"};
         },
         {{"One"}, {}}},
        {"a scalar channel taking the source straight, on the second port",
         [](Self& t) {
             const CanSetupSignal one = t.newSignal(L"One", 1);
             t.sharer("B", one.sourceItem(), false);
             return std::vector<std::string>{"One", "B"};
         },
         {{}, {"One"}}},
        {"signals on both ports, each with both kinds of sharer",
         [](Self& t) {
             const CanSetupSignal one = t.newSignal(L"One", 0, 1);
             const CanSetupSignal two = t.newSignal(L"Two", 1, 1);
             t.sharer("A", modifierOf(one));
             t.sharer("B", one.sourceItem(), false);
             t.sharer("C", modifierOf(two));
             t.sharer("D", two.sourceItem(), false);
             return std::vector<std::string>{"One", "Two", "A", "B", "C", "D"};
         },
         {{"One"}, {"Two"}}},
        {"three sources on one port, each with sharers",
         [](Self& t) {
             // Two has a pair of filters. B takes the second and C the first, so both places of
             // one chain are shared, while Three has no filter and can be taken straight only.
             const CanSetupSignal one = t.newSignal(L"One", 0, 1);
             const CanSetupSignal two = t.newSignal(L"Two", 0, 2);
             const CanSetupSignal three = t.newSignal(L"Three", 0);
             t.sharer("A", modifierOf(one));
             t.sharer("B", modifierOf(two, 1));
             t.sharer("C", modifierOf(two));
             t.sharer("D", three.sourceItem(), false);
             t.sharer("E", one.sourceItem(), false);
             return std::vector<std::string>{"One", "Two", "Three", "A", "B", "C", "D", "E"};
         },
         {{"One", "Two", "Three"}, {}}},
        {"a sharer with a filter of its own in front of the shared one",
         [](Self& t) {
             const CanSetupSignal one = t.newSignal(L"One", 0, 1);
             const kelm::RCPtr<SetupItem> a = t.sharer("A", modifierOf(one));
             // The new filter goes into the chain of A in front of the one it shares with One. The
             // shared filter stays where it is, so One must come back with its single filter.
             t.edit([&] { return InputModifierChain(a, 1).addNewChannel(InputModifierChain::FilterKind, modifierOf(one)); });
             t.setup().flushNodeEvents();
             return std::vector<std::string>{"One", "A"};
         },
         {{"One"}, {}}},
        {"a channel fed by a sharer",
         [](Self& t) {
             const CanSetupSignal one = t.newSignal(L"One", 0, 1);
             const kelm::RCPtr<SetupItem> a = t.sharer("A", modifierOf(one));
             // Takes the channel A itself as its feed, so C reaches the source of One through
             // another channel.
             t.sharer("C", a, false);
             return std::vector<std::string>{"One", "A", "C"};
         },
         {{"One"}, {}}},
        {"the sharer made before the signal, so first in the list",
         [](Self& t) {
             // Made without a feed and connected once the signal exists, which puts Z ahead of One
             // in the CAN list. The port then lists Z in place of One, and One is written with the
             // other channels.
             const kelm::RCPtr<SetupItem> z = t.sharer("Z", nullptr);
             const CanSetupSignal one = t.newSignal(L"One", 0, 1);
             t.edit([&] { setItemSource(*z, modifierOf(one).get()); return 0; });
             t.setup().flushNodeEvents();
             return std::vector<std::string>{"One", "Z"};
         },
         {{"Z"}, {}}},
        {"a straight sharer made before the signal",
         [](Self& t) {
             // Z was never given a port. It is expected on the second one because One:Source,
             // which it takes, belongs to the signal made there.
             const kelm::RCPtr<SetupItem> z = t.sharer("Z", nullptr, false);
             const CanSetupSignal one = t.newSignal(L"One", 1, 1);
             t.edit([&] { setItemSource(*z, one.sourceItem().get()); return 0; });
             t.setup().flushNodeEvents();
             return std::vector<std::string>{"One", "Z"};
         },
         {{}, {"Z"}}},
        {"signals keeping the names they were made with, which their sources bear too",
         [](Self& t) {
             // Two signals without a name of their own: the one on port 0 is expected as CAN1.1
             // and the one on port 1 as CAN2.1, so the number in the name is one more than the
             // port index.
             const CanSetupSignal first = t.newSignal(nullptr, 0, 1);
             const CanSetupSignal second = t.newSignal(nullptr, 1);
             t.sharer("A", modifierOf(first));
             t.sharer("B", first.sourceItem(), false);
             t.sharer("C", second.sourceItem(), false);
             return std::vector<std::string>{"CAN1.1", "CAN2.1", "A", "B", "C"};
         },
         {{"CAN1.1"}, {"CAN2.1"}}},
        {"the signal renamed after its sharers took its source",
         [](Self& t) {
             CanSetupSignal one = t.newSignal(L"One", 0, 1);
             t.sharer("A", modifierOf(one));
             t.sharer("B", one.sourceItem(), false);
             // Renames the signal when A and B are connected already. They must stay with their
             // source, so the names to follow start with the new name.
             t.edit([&] { one.setName(L"Renamed"); return 0; });
             t.setup().flushNodeEvents();
             return std::vector<std::string>{"Renamed", "A", "B"};
         },
         {{"Renamed"}, {}}},
        {"a sharer with a filter of its own, made before the signal",
         [](Self& t) {
             const kelm::RCPtr<SetupItem> z = t.sharer("Z", nullptr);
             const CanSetupSignal one = t.newSignal(L"One", 0, 1);
             t.edit([&] { setItemSource(*z, modifierOf(one).get()); return 0; });
             // Inserts a filter of its own into the chain of Z after Z was connected to the shared
             // one, so the channel written under the port has two filters and One has one.
             t.edit([&] { return InputModifierChain(z, 1).addNewChannel(InputModifierChain::FilterKind, modifierOf(one)); });
             t.setup().flushNodeEvents();
             return std::vector<std::string>{"One", "Z"};
         },
         {{"Z"}, {}}},
        {"the signal renamed while a channel made before it is first",
         [](Self& t) {
             const kelm::RCPtr<SetupItem> z = t.sharer("Z", nullptr);
             CanSetupSignal one = t.newSignal(L"One", 0, 1);
             t.edit([&] { setItemSource(*z, modifierOf(one).get()); return 0; });
             t.sharer("B", one.sourceItem(), false);
             // The port lists Z, not the signal, so the new name has to come back through the
             // channel list.
             t.edit([&] { one.setName(L"Renamed"); return 0; });
             t.setup().flushNodeEvents();
             return std::vector<std::string>{"Renamed", "Z", "B"};
         },
         {{"Z"}, {}}},
        {"a multiplexor and a multiplexed signal, each with a sharer",
         [](Self& t) {
             CanSetupSignal mux = t.newSignal(L"Mux", 0, 1);
             CanSetupSignal two = t.newSignal(L"Two", 0);
             // Mode 1 makes Mux the multiplexor, and mode 2 lets Two apply for the value 3. Each
             // has a source of its own, so the port lists both.
             mux.setMultiplexMode(1, 0);
             two.setMultiplexMode(2, 3);
             t.setup().flushNodeEvents();
             t.sharer("A", modifierOf(mux));
             t.sharer("B", two.sourceItem(), false);
             return std::vector<std::string>{"Mux", "Two", "A", "B"};
         },
         {{"Mux", "Two"}, {}}},
        {"the signal's display units overridden",
         [](Self& t) {
             const CanSetupSignal one = t.newSignal(L"One", 0, 1);
             const kelm::GuardedPtr<UnifiedChannel> unified = t.setup().unifiedChannelOfItem(one.channelItem());
             // ASSERT_TRUE cannot be used here: it returns without a value, and this lambda has to
             // return names. Hence the EXPECT together with the if.
             EXPECT_TRUE(unified);
             if (unified) {
                 unified->setInputUnits(kelm::units::UnitID(L"Pressure:kPa"));
                 unified->setUnits(kelm::units::UnitID(L"Pressure:psi"));
                 unified->setUnitsIfAllowed(kelm::units::UnitID(L"Pressure:bar"));
                 unified->setUnitsMode(1);
             }
             t.setup().flushNodeEvents();
             t.sharer("A", modifierOf(one));
             t.sharer("B", one.sourceItem(), false);
             return std::vector<std::string>{"One", "A", "B"};
         },
         {{"One"}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Gives the case an empty setup and an empty history, so names such as One and A can be
        // used again.
        use(newSetupModel(XmlTestDisplay));
        const std::vector<std::string> names = c.build(*this);
        // Compares with lists written by hand before the round trip, which for its part only
        // checks that the lists do not change.
        EXPECT_EQ(portLists(setup()), c.lists);
        expectRoundOfSharers(setup(), names);
    }
}

// Removing the signal takes its source; what the sharers keep still reads back to itself,
// and undoing the removal, or a sharer, brings back the ports' lists as they were.
TEST_F(SetupXmlSharedSource, RemovingTheSignalOrUndoingASharerKeepsTheFileReadable)
{
    // Runs the same edits twice, once with the port listing the signal itself and once with it
    // listing Z, which was made earlier and shares the signal's filter.
    for (const bool sharerFirst : {false, true}) {
        SCOPED_TRACE(sharerFirst ? "the sharer first in the list" : "the signal first in the list");
        use(newSetupModel(XmlTestDisplay));
        const kelm::RCPtr<SetupItem> early = sharerFirst ? sharer("Z", nullptr) : kelm::RCPtr<SetupItem>();
        const CanSetupSignal one = newSignal(L"One", 0, 1);
        const CanSetupSignal two = newSignal(L"Two", 0, 1);
        if (early) {
            // Connects Z after both signals were made. It is older than they are and so comes
            // first among the channels of One:Source.
            edit([&] { setItemSource(*early, modifierOf(one).get()); return 0; });
            setup().flushNodeEvents();
        }
        const std::string first = sharerFirst ? "Z" : "One";
        const std::vector<std::vector<std::string>> withoutSharers = portLists(setup());
        // One is absent from the list when Z takes its place, since a source is listed once. Two
        // has no older sharer and is listed in both runs.
        EXPECT_EQ(withoutSharers, (std::vector<std::vector<std::string>>{{first, "Two"}, {}}));
        // Kept for the last check of the loop, when the undo steps have led back to this state.
        const std::string beforeSharers = exported(setup());

        // Three edits and so three undo steps, with C on top. The undo() below therefore removes C
        // and leaves A and B.
        sharer("A", modifierOf(one));
        sharer("B", one.sourceItem(), false);
        sharer("C", modifierOf(two));
        std::vector<std::string> names{"One", "Two", "A", "B", "C"};
        if (early)
            names.push_back("Z");
        // The sharers were made after the signals, so they come later in the CAN list and do not
        // take the place of One, Z or Two.
        EXPECT_EQ(portLists(setup()), withoutSharers);
        expectRoundOfSharers(setup(), names);
        const std::string withSharers = exported(setup());

        // Undoing the last sharer leaves the rest as the ports list them.
        m_history.undo();
        setup().flushNodeEvents();
        EXPECT_FALSE(mainItem(setup(), "C"));
        EXPECT_EQ(portLists(setup()), withoutSharers);
        // Puts C back, which restores the three steps on the undo stack. The undo loop at the end
        // of the test needs them all.
        m_history.redo();
        setup().flushNodeEvents();
        EXPECT_EQ(exported(setup()), withSharers);

        // A single edit, so one undo() brings the signal back. It is the removal through the item;
        // the next test also removes through the channel.
        edit([&] { removeChannelItem(*one.channelItem()); return 0; });
        setup().flushNodeEvents();
        // There is no list written by hand here. The lists after the removal are kept to compare
        // with those of the imported setup.
        const std::vector<std::vector<std::string>> afterRemoval = portLists(setup());
        const std::string removed = exported(setup());
        const SetupXmlImportResult back = setupxml::importSetupXmlText(removed);
        ASSERT_TRUE(back.setup);
        EXPECT_TRUE(back.report.empty()) << ::testing::PrintToString(entriesOf(back.report)) << "\n" << removed;
        EXPECT_EQ(exported(*back.setup), removed);
        EXPECT_EQ(portLists(*back.setup), afterRemoval);
        for (const char* name : {"A", "B", "C"})
            EXPECT_TRUE(mainItem(*back.setup, name)) << name;
        EXPECT_EQ(chainNames(mainItem(*back.setup, "A")), chainNames(mainItem(setup(), "A")));

        // Takes back the removal alone. The lists, the file and the full round must be as before,
        // which shows that the sharers are connected to the signal's source and filters again.
        m_history.undo();
        setup().flushNodeEvents();
        EXPECT_EQ(portLists(setup()), withoutSharers);
        EXPECT_EQ(exported(setup()), withSharers);
        expectRoundOfSharers(setup(), names);

        // Every sharer undone: the file is the one before them.
        for (int step = 0; step < 3; ++step)
            m_history.undo();
        // The three steps taken back are C, B and A in this order. Z and the two signals were made
        // before them and stay, as in the file kept above.
        setup().flushNodeEvents();
        EXPECT_EQ(exported(setup()), beforeSharers);
    }
}

// Removing the signal leaves its source to the channels that still take it, through the filter
// they shared with the signal or straight: the first of them is then the port's signal, and
// the file reads back with them fed by that source. Undoing the removal brings the signal back.
TEST_F(SetupXmlSharedSource, RemovingTheSignalLeavesItsSourceToTheChannelsStillTakingIt)
{
    struct Case
    {
        const char* what;
        // Each of these two flags adds a sharer made after the signal: A through the filter, B
        // straight from the source.
        bool throughFilter;
        bool straight;
        bool madeBefore; // a channel through the filter, made before the signal
        // The channels that remain on the source, in the order of the CAN list. The first is the
        // one the port must list once the signal is gone.
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"a channel through the filter", true, false, false, {"A"}},
        {"a channel taking the source straight", false, true, false, {"B"}},
        {"one of each", true, true, false, {"A", "B"}},
        {"a channel through the filter, made before the signal", false, false, true, {"Z"}},
    };
    for (const Case& c : cases) {
        // Removes the signal by either of two functions, one taking the pointer to the item and
        // the other a reference to it. Both must leave the source to its sharers.
        for (const bool throughChannel : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (throughChannel ? ", removed through its channel" : ", removed as an item"));
            use(newSetupModel(XmlTestDisplay));
            const kelm::RCPtr<SetupItem> early = c.madeBefore ? sharer("Z", nullptr) : kelm::RCPtr<SetupItem>();
            const CanSetupSignal one = newSignal(L"One", 0, 1);
            if (c.throughFilter)
                sharer("A", modifierOf(one));
            if (c.straight)
                sharer("B", one.sourceItem(), false);
            if (early) {
                edit([&] { setItemSource(*early, modifierOf(one).get()); return 0; });
                setup().flushNodeEvents();
            }
            // Taken before the removal, to compare with after the undo. In the case with Z the
            // port already lists Z here, not One.
            const std::vector<std::vector<std::string>> before = portLists(setup());
            const std::string written = exported(setup());

            edit([&] {
                if (throughChannel)
                    removeChannel(one.channelItem());
                else
                    removeChannelItem(*one.channelItem());
                return 0;
            });
            setup().flushNodeEvents();
            // The signal object still refers to its items after the removal, so the source can be
            // asked whether it is part of the setup.
            EXPECT_TRUE(one.sourceItem()->isAttached());
            for (const std::string& name : c.left)
                EXPECT_EQ(sourceNameOf(setup(), name), "One:Source") << name;
            // With one of each left, A and B, the port lists A alone, because a source is listed
            // once. The second port stays empty throughout.
            EXPECT_EQ(portLists(setup()), (std::vector<std::vector<std::string>>{{c.left.front()}, {}}));
            // Follows the remaining channels only; One no longer exists and would come out as a
            // channel without a source.
            expectRoundOfSharers(setup(), c.left);

            m_history.undo();
            setup().flushNodeEvents();
            EXPECT_EQ(portLists(setup()), before);
            EXPECT_EQ(exported(setup()), written);
        }
    }
}

// The channels of a port's ViVuR data set are written by neither list, the port's data set
// making them again; a signal of the port's own and its sharers are written as anywhere else.
TEST_F(SetupXmlSharedSource, ViVuRDataSetChannelsAreWrittenByNeitherList)
{
    use(newSetupModel(8));
    CanPortSettings port = canPortsOfSetup(setup()).front();
    // Set before the test's own signal is made, so the channels of the data set and that signal
    // are on the same port when the file is written.
    port.setM800DataSet(3, 0xE8);
    setup().flushNodeEvents();
    const CanSetupSignal own = newSignal(L"Own", 0, 1);
    sharer("A", modifierOf(own));
    sharer("B", own.sourceItem(), false);
    const std::string text = exported(setup());
    const std::string body = flat(text);
    // One can_channel for the whole file: the one of Own. Its sharers are in the channel list and
    // add none.
    EXPECT_EQ(countOf(body, "<can_channel>"), 1u);
    // The closing tag is part of the search, so this counts the value channels. The raw ones end
    // in _Raw and are looked for separately in the next line.
    EXPECT_EQ(countOf(body, "_M800_P1</name>"), 0u) << text;
    EXPECT_EQ(countOf(body, "_M800_P1_Raw</name>"), 0u) << text;
    EXPECT_EQ(writtenSignals(text).front(), (std::vector<std::string>{"Own"}));
    expectRoundOfSharers(setup(), {"Own", "A", "B"});

}

// A channel of the user's fed by a data set's source, straight or through the data set's value
// channel, is no channel of the data set, which never makes it again: the file keeps it.
TEST_F(SetupXmlSharedSource, AUsersChannelFedByADataSetsSourceIsWritten)
{
    use(newSetupModel(8));
    // Made before the data set, so that it comes first among the channels of its source.
    const kelm::RCPtr<SetupItem> early = sharer("Early", nullptr);
    CanPortSettings port = canPortsOfSetup(setup()).front();
    port.setM800DataSet(3, 0xE8);
    setup().flushNodeEvents();
    // The feed is looked up by type and name together: the raw source and the value channel of a
    // data set are items of different types.
    struct Case
    {
        const char* name;
        const wchar_t* feed;
        std::uint16_t feedType;
    };
    const Case cases[] = {
        {"Straight", L"Engine Temperature_M800_P1_Raw", TID_VIVUR_CAN_SOURCE},
        {"Through", L"Engine Temperature_M800_P1", TID_OUTPUT},
        {"Early", L"Oil Pressure_M800_P1_Raw", TID_VIVUR_CAN_SOURCE},
    };
    for (const Case& c : cases) {
        const kelm::RCPtr<SetupItem> feed = setup().setupItem()->findLocalUtf16(c.feedType, VID_NAME, c.feed);
        // Stops before a missing feed is used. A null feed would merely leave the channel
        // unconnected, and the cause would be harder to find.
        ASSERT_TRUE(feed) << c.name;
        // Early exists already and is only connected here. Making it a std::string compares the
        // characters; two plain pointers would be compared by address.
        if (std::string(c.name) == "Early") {
            edit([&] { setItemSource(*early, feed.get()); return 0; });
            setup().flushNodeEvents();
        } else {
            sharer(c.name, feed, false);
        }
    }
    const std::string text = exported(setup());
    const SetupXmlImportResult back = setupxml::importSetupXmlText(text);
    ASSERT_TRUE(back.setup);
    EXPECT_TRUE(back.report.empty()) << ::testing::PrintToString(entriesOf(back.report));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Looks for the name anywhere in the file, in a port or in the channel list, since which
        // of them holds the channel depends on its place among those of its source.
        EXPECT_NE(flat(text).find(std::string("<name>") + c.name + "</name>"), std::string::npos);
        // Compares with the setup that was exported, so the source has to be the one of the data
        // set, which the imported port made anew.
        EXPECT_EQ(nameOfItem(CanSetupSignal(mainItem(*back.setup, c.name)).sourceItem()),
                  nameOfItem(CanSetupSignal(mainItem(setup(), c.name)).sourceItem()));
    }
    EXPECT_EQ(exported(*back.setup), text);
}

// Edits in any order leave a setup whose file reads back to itself: signals on both ports,
// channels taking a signal's filter or its source straight, now or after later signals, moves
// between the ports, removals and undos.
TEST_F(SetupXmlSharedSource, EditsInAnyOrderLeaveAFileThatReadsBackToItself)
{
    std::vector<CanSetupSignal> signals;
    // Channels made without a feed, to be connected to a signal that may be younger than they are.
    // The last one added is taken first.
    std::vector<kelm::RCPtr<SetupItem>> waiting;
    // A fixed seed repeats the same edits on each run, so a failure can be reproduced.
    std::mt19937 engine(5);
    int made = 0;
    for (int step = 0; step < 60; ++step) {
        // An earlier step may have removed a signal, or undone the making of one, while it is
        // still remembered here. Picking it would edit items that are no longer part of the setup.
        std::erase_if(signals, [](const CanSetupSignal& s) {
            return !s.channelItem() || !s.channelItem()->isAttached() || !s.sourceItem() || !s.sourceItem()->isAttached();
        });
        // Below three signals the step makes a new one, so the modulo that picks a signal further
        // down does not divide by zero. From three on the number is 0 to 6: 0 makes a signal, 1
        // and 2 a sharer, and 3 to 6 one kind of edit each.
        const unsigned choice = signals.size() < 3 ? 0 : engine() % 7;
        std::string what;
        if (choice == 0) {
            const std::wstring name = L"S" + std::to_wstring(++made);
            // Picks port 0 or 1 and none, one or two filters.
            signals.push_back(newSignal(name.c_str(), static_cast<int>(engine() % 2), static_cast<int>(engine() % 3)));
            what = "signal";
        } else {
            const CanSetupSignal picked = signals[engine() % signals.size()];
            // Asks for the first or second filter. This is null if the chain is shorter, and the
            // sharer then takes the source straight.
            const kelm::RCPtr<SetupItem> modifier = modifierOf(picked, engine() % 2);
            // Signals and other channels draw on one counter, so a number is not used twice: S3
            // may be followed by F4. Steps that make no channel use up a number too.
            const std::string name = "F" + std::to_string(++made);
            if (choice <= 2) {
                sharer(name.c_str(), modifier ? modifier : picked.sourceItem(), engine() % 2 == 0);
                what = "sharer";
            } else if (choice == 3) {
                // An undo may have taken the waiting channel out of the setup. Such a channel is
                // not connected; a new one is made instead.
                if (!waiting.empty() && waiting.back()->isAttached()) {
                    edit([&] { setItemSource(*waiting.back(), picked.sourceItem().get()); return 0; });
                    waiting.pop_back();
                    what = "late sharer";
                } else {
                    waiting.push_back(sharer(name.c_str(), nullptr));
                    what = "waiting channel";
                }
            } else if (choice == 4) {
                edit([&] {
                    // Moves the signal by writing the port on its source item, so channels sharing
                    // that source move along. The port drawn can be the one it is on already.
                    picked.sourceItem()->insertValueT(VID_CAN_PORT, static_cast<std::uint8_t>(engine() % 2));
                    return 0;
                });
                what = "move";
            } else if (choice == 5) {
                edit([&] { removeChannelItem(*picked.channelItem()); return 0; });
                what = "remove";
            } else {
                // Takes back the last edit, whichever kind it was. For a signal with two filters
                // that is the second filter, so the signal itself stays.
                m_history.undo();
                what = "undo";
            }
        }
        setup().flushNodeEvents();
        // Checks at steps 5, 11 and so on up to 59, ten times in all, since a full round after
        // each edit would cost much more time.
        if (step % 6 != 5)
            continue;
        SCOPED_TRACE("step " + std::to_string(step) + ": " + what);
        // Every channel the CAN channel list holds comes back fed by its source.
        std::vector<std::string> names;
        // Asks for the list anew at each check, because the edits in between add, remove and
        // reorder channels. Sharers made straight or through a filter are followed along with the
        // signals.
        const kelm::RefCountedGuardedPtr<ChannelFilterModel> list =
            setup().channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::CanSource));
        ASSERT_TRUE(list);
        for (int row = 0; row < list->rowCount(); ++row)
            if (const kelm::GuardedPtr<UnifiedChannel> channel = list->channelAt(row))
                names.push_back(channel->name().toUtf8());
        expectRoundOfSharers(setup(), names);
        // Ends the test at the first check that fails. The trace then names the step and its last
        // edit, and later checks do not bury it under failures that follow from the same state.
        if (::testing::Test::HasFailure())
            return;
    }
}
