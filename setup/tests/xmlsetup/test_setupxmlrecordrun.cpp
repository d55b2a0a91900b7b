// A run of channel records (the channel list, a CAN signal's value channel and filters) leaves
// its new channels to one flush of the channel model instead of one per record. The import of
// a run must end exactly where reading every record into the model at once ends: the same
// store, the same channels with their units, modes and chains, the same report entries on the
// same lines, the same file written back.
#include "xmlsetup/setup_setupxmlarchive.h"

#include "xmlsetup/test_setupxmlimportend.h"

#include "channels/setup_inputmodifierchain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace importend;

// Imports the same text twice, first as a run and then with the flush after each record, and
// compares the two ends. No expected values are written down: the slower path is the reference, so
// a case needs an input and nothing more. A fault common to both paths would go unnoticed here.
void expectSameEnd(const std::string& file)
{
    const ImportEnd run = importEnd(file);
    // The switch works by being in scope, so its place matters. Declared above the first import,
    // it would govern both imports and the comparison would hold trivially. It also needs a name,
    // since an unnamed temporary would be gone at the semicolon, before the second import starts.
    const SetupXmlArchive::PerRecordFlush perRecord;
    expectSameEnds(run, importEnd(file));
}

// A signal's own filter lists that repeat its channel record's are not read a second time;
// the import must end as reading them again ends.
void expectSameEndAsReadAgain(const std::string& file)
{
    // The default import has to finish before the object below exists, for the same reason as in
    // expectSameEnd: otherwise the lists would be read again in both imports and nothing would be
    // compared.
    const ImportEnd once = importEnd(file);
    const SetupXmlArchive::RereadRepeatedLists again;
    expectSameEnds(once, importEnd(file));
}

// The fixture adds no checks of its own. Googletest builds a new one for each test but not for
// each table entry, so the cases and rounds inside one test share the same companions.
class SetupXmlRecordRun : public ::testing::Test
{
protected:
    // Stands for the whole test body, so it is there before the first import and outlives the last
    // one.
    XmlSetupCompanions m_companions;
};

} // namespace

// Covers the channel list. Each entry puts a record where it depends on another one of the same
// run, because such a record shows whether channels still waiting for the flush are found as if
// they were already in the model.
TEST_F(SetupXmlRecordRun, ChannelListRecordsEndAsReadOneByOne)
{
    // Goes in front of the channel list in the two cases that use it, so the sensor S is defined
    // before a channel refers to it.
    const std::string shared = "<shared_sensors><sensor type=\"Maths\" name=\"S\" units=\"bar\"/></shared_sensors>";
    struct Case
    {
        const char* what;
        std::string body;
    };
    // The order of records within a body is part of the case. In the entry with M and N, M has its
    // own record before Owner and N has one after it, so Owner's filter list names one channel
    // already read and one still to come. Sorting or tidying the records would lose that
    // difference.
    const Case cases[] = {
        {"plain", "<channels><channel type=\"Maths\"><name>A</name></channel>"
                  "<channel type=\"Scalar\"><name>B</name><inputs><input id=\"1\">A</input></inputs></channel></channels>"},
        {"units and modes",
         "<channels><channel type=\"Maths\"><name>A</name><input_units>Temperature:degC</input_units>"
         "<output_units>Temperature:degF</output_units><display_units>Temperature:K</display_units>"
         "<units_mode>Override</units_mode></channel>"
         "<channel type=\"Maths\"><name>B</name><units_mode>MatchOutput</units_mode>"
         "<inputs><input id=\"1\">A</input></inputs>" + filters(filter("BF")) + "</channel>"
         "<channel type=\"Maths\"><name>C</name><units_mode>Disallowed</units_mode></channel></channels>"},
        {"predefined", "<channels><channel type=\"Maths\" predefined=\"1\"><name>Alarm Page Trigger</name>"
                       "<inputs><input id=\"1\">Logic</input></inputs><sensor type=\"Maths\" name=\"Alarm Page Math\"/>"
                       "</channel><channel type=\"Logic\"><name>Logic</name>" + filters(filter("LF")) +
                       "</channel></channels>"},
        {"shared sensor", shared + "<channels><channel type=\"Maths\"><name>A</name><sensor shared=\"S\" type=\"Maths\"/>"
                                   + filters(filter("AF")) + "</channel><channel type=\"Maths\"><name>B</name>"
                                   "<sensor shared=\"S\" type=\"Maths\"/></channel></channels>"},
        {"library sensor", shared + "<channels><channel type=\"Maths\"><name>L</name>"
                                    "<sensor shared=\"S\" type=\"Maths\" library=\"1\"/>" + filters(filter("LF")) +
                                    "</channel></channels>"},
        {"modifier shared by two inputs",
         "<channels><channel type=\"Maths\"><name>A</name>" + filters(filter("F")) + "</channel>"
         "<channel type=\"Maths\"><name>B</name>" + filters(filter("F")) + "</channel></channels>"},
        {"modifier standing as its own record, before and after",
         "<channels><channel type=\"RateFilter\"><name>M</name><modifier_type>1</modifier_type></channel>"
         "<channel type=\"Maths\"><name>Owner</name>" + filters(filter("M") + filter("N")) + "</channel>"
         "<channel type=\"RateFilter\"><name>N</name><modifier_type>1</modifier_type></channel></channels>"},
        {"names that begin with one another",
         "<channels><channel type=\"Maths\"><name>F</name>" + filters(filter("F1") + filter("F 2")) + "</channel>"
         "<channel type=\"Maths\"><name>F1 out</name>" + filters(filter("F1") + filter("F")) + "</channel>"
         "<channel type=\"Maths\"><name>F 2 (Text)</name></channel>"
         "<channel type=\"Maths\"><name>G</name>" + filters(filter("F 2")) + "</channel></channels>"},
        {"a channel shown under its name without a suffix, then a filter of that name",
         "<channels><channel type=\"Maths\"><name>V:Value</name></channel>"
         "<channel type=\"Maths\"><name>W</name>" + filters(filter("V") + filter("T")) + "</channel>"
         "<channel type=\"RateFilter\"><name>T_string</name><modifier_type>1</modifier_type></channel>"
         "<channel type=\"Maths\"><name>T</name></channel></channels>"},
        {"filters with inputs", "<channels><channel type=\"Maths\"><name>A</name></channel>"
                                "<channel type=\"Maths\"><name>B</name><inputs><input id=\"1\">A</input></inputs>" +
                                filters(filter("BF", "<inputs><input id=\"2\">A</input><input id=\"90\">A</input></inputs>")) +
                                "</channel></channels>"},
        {"unknown type and duplicate names",
         "<channels><channel type=\"Foo\"><name>X</name></channel>"
         "<channel type=\"Maths\"><name>Y</name>" + filters(filter("F") + "<filter type=\"Nope\"><name>G</name></filter>") +
         "</channel><channel type=\"Scalar\"><name>Y</name></channel>"
         "<channel type=\"Maths\"><name>F</name></channel>"
         "<channel type=\"Maths\"><name>Z</name>" + filters(filter("Y")) + "</channel>"
         "<channel type=\"Maths\" predefined=\"1\"><name>Nothing Like It</name></channel></channels>"},
        {"a filter named as a channel read later",
         "<channels><channel type=\"Maths\"><name>A</name>" + filters(filter("B")) + "</channel>"
         "<channel type=\"Maths\"><name>B</name></channel></channels>"},
        {"a circle through a shared filter ends the import",
         "<channels><channel type=\"Maths\"><name>A</name><inputs><input id=\"1\">B</input></inputs>" +
         filters(filter("F")) + "</channel><channel type=\"Maths\"><name>B</name>" + filters(filter("F")) +
         "</channel></channels>"},
    };
    for (const Case& c : cases) {
        // The comparison happens inside a helper, so a failure would point at the same source line
        // whichever case ran. The trace adds the label and lasts until the end of this iteration.
        SCOPED_TRACE(c.what);
        expectSameEnd(xmlFile(c.body));
    }
}

// Does the same for CAN signals, where a filter chain can stand in the signal's channel record,
// after it, or in both places. The second argument of signal() is the text inside the record, the
// third the text after it.
TEST_F(SetupXmlRecordRun, CanSignalRecordsEndAsReadOneByOne)
{
    struct Case
    {
        const char* what;
        std::string body;
    };
    // The modifier is named after signal One. Where signal Two is given this same chain, both
    // signals claim the modifier One:M, which is the sharing case.
    const std::string chain = filters(filter("One:M"));
    // The first three entries write the chain twice, only inside the record, and only after it.
    // The later ones let names collide: One carrying a filter called Two meets a signal Two read
    // afterwards, and One carrying a filter called One meets its own channel.
    const Case cases[] = {
        {"the chain twice, as written", port(signal("One", chain, chain) + signal("Two", filters(filter("Two:M")),
                                                                                  filters(filter("Two:M"))))},
        {"the chain once, in the output", port(signal("One", chain) + signal("Two", ""))},
        {"the chain once, after the output", port(signal("One", "", chain) + signal("Two", "", chain))},
        {"units on the signal and on its channel",
         port(signal("One", "<input_units>Pressure:kPa</input_units><units_mode>Override</units_mode>"
                            "<display_units>Pressure:bar</display_units>" + chain, chain, "<units>Pressure:kPa</units>") +
              signal("Two", "<units_mode>MatchOutput</units_mode>" + filters(filter("Two:M")), "",
                     "<units>Temperature:degC</units>"))},
        {"a modifier shared by two signals", port(signal("One", chain, chain) + signal("Two", chain))},
        {"a filter named as a signal", port(signal("One", filters(filter("Two")), "") + signal("Two", ""))},
        {"a filter named as its own signal", port(signal("One", filters(filter("One")), ""))},
        {"multiplexed", port(signal("Mux", chain, "", "<multiplex_mode>Multiplexor</multiplex_mode>") +
                             signal("Two", filters(filter("Two:M")), "",
                                    "<multiplex_mode>Index</multiplex_mode><multiplex_index>2</multiplex_index>"))},
        {"unknown filter type", port(signal("One", filters("<filter type=\"Nope\"><name>G</name></filter>"), ""))},
        {"signals and then the channel list naming their filters",
         port(signal("One", chain, chain)) + "<channels><channel type=\"Maths\"><name>A</name>" + chain +
             "</channel><channel type=\"Maths\"><name>One:M</name></channel></channels>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectSameEnd(xmlFile(c.body));
    }
}

// The unread channels are filed by name; a run whose names crowd together (prefixes, repeats,
// records read again) must still see every one of them, as the records read one by one do.
TEST_F(SetupXmlRecordRun, CrowdedNamesEndAsReadOneByOne)
{
    // The names differ by a suffix, an inner space or a trailing space, so a lookup that trims,
    // cuts at a colon or matches by prefix would confuse them. The trailing space in one of them
    // is intended.
    const char* const names[] = {"F", "F1", "F 1", "F1 ", "G", "F1:Value", "Fx", "F:Sensor", "G_string"};
    constexpr std::size_t NameCount = sizeof names / sizeof names[0];
    // A fixed seed makes a build draw the same channel lists on each run, so a failing round can
    // be repeated.
    std::uint32_t state = 12345;
    // A small linear congruential generator that relies on unsigned arithmetic wrapping at 32
    // bits. The result comes from the upper half of the state, as the low bits of such a generator
    // repeat quickly. From 12345 the first step gives 3554416254, whose upper half is 54236, so
    // next(9) returns 2. The bound must not be zero.
    const auto next = [&state](std::uint32_t below) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % below;
    };
    for (int round = 0; round < 10; ++round) {
        std::string channels = "<channels>";
        // Names are drawn with replacement, so eight records from nine names often repeat an
        // owner, or use one record's owner as another's filter.
        for (int record = 0; record < 8; ++record) {
            const std::string owner = std::string(names[next(NameCount)]) + (next(2) ? "" : " out");
            // About one record in four is a modifier in its own right and carries no filter list,
            // so a name may turn up both as a standalone modifier and inside another channel's
            // chain.
            if (next(4) == 0) {
                channels += "<channel type=\"RateFilter\"><name>" + owner + "</name><modifier_type>1</modifier_type></channel>";
                continue;
            }
            std::string list;
            // The count is drawn once, when the loop starts, and gives zero to two filters. The
            // same name may be drawn twice for one list.
            for (std::uint32_t count = next(3); count > 0; --count)
                list += filter(names[next(NameCount)]);
            // With no filters drawn, the list element is left out altogether instead of being
            // written empty.
            channels += "<channel type=\"Maths\"><name>" + owner + "</name>" + (list.empty() ? "" : filters(list)) +
                        "</channel>";
        }
        channels += "</channels>";
        // A random round has no label, so the trace carries the generated text itself, which can
        // be copied into a table case.
        SCOPED_TRACE(channels);
        expectSameEnd(xmlFile(channels));
    }
}

// Checks the shortcut for repeated lists from both sides: exact repeats, where skipping must
// change nothing, and near repeats, where skipping would lose something. A comparison of lists
// that is too loose fails on the second kind.
TEST_F(SetupXmlRecordRun, RepeatedCanFilterListsEndAsReadAgain)
{
    struct Case
    {
        const char* what;
        std::string body;
    };
    const std::string one = filters(filter("One:M"));
    const std::string three = filters(filter("One:A") + filter("One:B") + filter("One:C"));
    // The input refers to signal Two, so the case using this list writes Two ahead of One.
    const std::string withInputs = filters(filter("One:M", "<inputs><input id=\"2\">Two</input></inputs>"));
    // Pairs a filter of unknown type with a valid one. Report entries are part of the compared
    // end, so leaving out the second list must not leave out what reading it would have reported.
    const std::string unknown = filters("<filter type=\"Nope\"><name>G</name></filter>" + filter("One:M"));
    // The near repeats change one thing at a time: length, order, name, modifier type, sensor name
    // or input id. For example, A, B, C followed by C, A, B holds the same filters in another
    // order, so comparing the lists as sets would wrongly call them equal.
    const Case cases[] = {
        {"one filter", port(signal("One", one, one) + signal("Two", ""))},
        {"three filters", port(signal("One", three, three))},
        {"the list again with a filter fewer", port(signal("One", three, filters(filter("One:A") + filter("One:B"))))},
        {"the list again in another order",
         port(signal("One", three, filters(filter("One:C") + filter("One:A") + filter("One:B"))))},
        {"the list again with another filter", port(signal("One", one, filters(filter("One:N"))))},
        {"the list again with another modifier type",
         port(signal("One", one, filters("<filter type=\"RateFilter\" output_type=\"1\"><name>One:M</name>"
                                          "<modifier_type>2</modifier_type></filter>")))},
        {"the list again with its filter renaming its sensor",
         port(signal("One", one, filters(filter("One:M", "<sensor type=\"RateFilter\" name=\"Other\"/>"))))},
        {"the list again for another input", port(signal("One", one, one + "<filters id=\"2\">" + filter("One:M") +
                                                                      "</filters>"))},
        {"the list again and an empty list", port(signal("One", one, one + "<filters id=\"1\"/>"))},
        {"a modifier shared by two signals", port(signal("One", one, one) + signal("Two", one, one))},
        {"a filter named as a signal", port(signal("One", filters(filter("Two")), filters(filter("Two"))) +
                                            signal("Two", ""))},
        {"a filter named as its own signal", port(signal("One", filters(filter("One")), filters(filter("One"))))},
        {"a filter with inputs", port(signal("Two", "") + signal("One", withInputs, withInputs))},
        {"an unknown filter reported twice", port(signal("One", unknown, unknown))},
        {"units on the channel record",
         port(signal("One", "<input_units>Pressure:kPa</input_units><units_mode>Override</units_mode>"
                            "<display_units>Pressure:bar</display_units>" + one, one, "<units>Pressure:kPa</units>"))},
        {"signals and then the channel list naming their filters",
         port(signal("One", one, one)) + "<channels><channel type=\"Maths\"><name>A</name>" + one +
             "</channel><channel type=\"Maths\"><name>One:M</name></channel></channels>"},
        {"a channel list naming the filters first",
         "<channels><channel type=\"Maths\"><name>One:M</name></channel></channels>" + port(signal("One", one, one))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectSameEndAsReadAgain(xmlFile(c.body));
    }
}

// Random ports of signals whose own lists repeat their records' lists, or nearly do (a filter
// more or less, another order, another name, a name of another signal's filter or of a signal).
TEST_F(SetupXmlRecordRun, RandomRepeatedCanFilterListsEndAsReadAgain)
{
    std::uint32_t state = 20270101;
    const auto next = [&state](std::uint32_t below) {
        state = state * 1103515245u + 12345u;
        return (state >> 16) % below;
    };
    // S0 and S2 are also names of signals in each generated port, so a filter may collide with its
    // own signal, an earlier one or a later one. S1:M2 begins with S1:M, which tests matching by
    // prefix.
    const char* const names[] = {"S0:M", "S1:M", "S0", "S2", "F", "F1", "S1:M2"};
    constexpr std::size_t NameCount = sizeof names / sizeof names[0];
    for (int round = 0; round < 12; ++round) {
        std::string channels;
        for (int signalIndex = 0; signalIndex < 4; ++signalIndex) {
            std::vector<std::string> list;
            // Draws zero to three names, repeats allowed, so some signals have no list in their
            // record.
            for (std::uint32_t count = next(4); count > 0; --count)
                list.push_back(names[next(NameCount)]);
            std::vector<std::string> again = list;
            // Two draws in five leave the copy exact; the others append a name, drop the last or
            // reverse the order. From S0:M, F the results are S0:M, F plus one more, S0:M alone,
            // or F, S0:M. Reversing an empty or one-name list changes nothing, so exact repeats
            // are somewhat more frequent than that.
            switch (next(5)) {
            case 0: again.push_back(names[next(NameCount)]); break;
            case 1:
                // Calling pop_back on an empty vector is undefined, and an empty list is a regular
                // draw here.
                if (!again.empty())
                    again.pop_back();
                break;
            case 2: std::reverse(again.begin(), again.end()); break;
            default: break;
            }
            // Returns an empty string for no names, so a one-filter list that lost its last name
            // becomes a missing list, not an empty element.
            const auto joined = [](const std::vector<std::string>& filterNames) {
                std::string out;
                for (const std::string& name : filterNames)
                    out += filter(name);
                return out.empty() ? std::string() : filters(out);
            };
            channels += signal("S" + std::to_string(signalIndex), joined(list), joined(again));
        }
        // The four signals share one port, so names drawn for one signal can meet the filters and
        // channels of the others within a single import.
        const std::string body = port(channels);
        SCOPED_TRACE(body);
        expectSameEndAsReadAgain(xmlFile(body));
    }
}
