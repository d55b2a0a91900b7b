/*
 * Feeds small EDX texts and files to the reader and checks which records, ECU families and errors
 * result. Records and errors collect in doc.extension over successive reads of one document, so
 * tests usually start with a fresh EdxDocument, or clear its reporter before counting errors
 * again. Family names act as markers: one placed before, inside or after a construct shows how far
 * reading got. Include tests write real files into temporary folders and name the permitted one
 * with setDefinitionsFolder before they read. Problems mostly make read() return false, while a
 * few texts throw kelm::Exception instead.
 */
#include "edx/kelmcom_edxextension.h"

#include "edx/test_edxdocument.h"

#include "base/kelm_exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include <sys/stat.h>

using namespace kelmcom;
using namespace kelmcom::testing;

namespace {

// Drops the result of read() on purpose, since the callers judge a text only by the families it
// leaves. The set is returned as a copy.
std::set<std::string> familiesAfter(const std::string& text, EdxDocument& doc)
{
    doc.read(text);
    return doc.extension->ecuFamilies;
}

} // namespace

TEST(EdxReader, RecordsWithTheSameIdAreMerged)
{
    EdxDocument doc;
    // P1 appears twice with P2 in between, and its second record gives the id after the comment,
    // so merging may rely neither on neighbouring records nor on the id coming first.
    ASSERT_TRUE(doc.read(R"({connectors: {id: "C", sections: {id: "S", pins: [
        {id: "P1", comment: "first", func: "f", used_if: {func: "a"}},
        {id: "P2"},
        {comment: "second", id: "P1", used_if: [{func: "b"}]}
    ]}}})"));
    // A second source adds to the same records.
    ASSERT_TRUE(doc.read(R"({connectors: {id: "C", part: "X", sections: {id: "S", pins: {id: "P1", mux: "m"}}}})"));
    ASSERT_EQ(doc.extension->connectors.size(), 1U);
    const auto& connector = *doc.extension->connectors[0];
    EXPECT_EQ(connector.part, "X");
    ASSERT_EQ(connector.sections.size(), 1U);
    const auto& pins = connector.sections[0]->pins;
    // Three records with two distinct ids leave two pins, P1 keeping the position of its first
    // appearance.
    ASSERT_EQ(pins.size(), 2U);
    const auto& pin = *pins[0];
    EXPECT_EQ(pin.id, "P1");
    // A plain field takes the newest value given and otherwise keeps the old one: the comment
    // changes from "first" to "second", while func "f" survives two later records that omit it.
    EXPECT_EQ(pin.comment, "second");
    EXPECT_EQ(pin.func, "f");
    EXPECT_EQ(pin.mux, "m");
    // Unlike the plain fields, used_if accumulates: the single object adds "a" and the array in
    // the later record appends "b", in reading order.
    ASSERT_EQ(pin.usedIf.size(), 2U);
    EXPECT_EQ(pin.usedIf[0].func, "a");
    EXPECT_EQ(pin.usedIf[1].func, "b");
}

TEST(EdxReader, IntegerIdsMergeByValue)
{
    EdxDocument doc;
    // The ids 3, 3.0 and "3" all come to the integer 3, so one timer remains. Its name goes from
    // "a" to "b", and the comment "c" from the middle record stays.
    ASSERT_TRUE(doc.read(R"({timers: [{id: 3, name: "a"}, {id: 3.0, comment: "c"}, {id: "3", name: "b"}], switches: {id: 1}})"));
    ASSERT_EQ(doc.extension->timers.size(), 1U);
    EXPECT_EQ(doc.extension->timers[0]->name, "b");
    EXPECT_EQ(doc.extension->timers[0]->comment, "c");
}

TEST(EdxReader, ConditionalChainsChooseOneBlockEach)
{
    struct Case
    {
        const char* conditional;
        std::set<std::string> families;
    };
    // A flat array is one chain, and an array of arrays holds several. Each chain takes its first
    // block that holds, and a block with no criteria holds. In the third row the first chain takes
    // A and never reaches B, while the second independently takes C.
    const Case cases[] = {
        {R"([{condition: "0", value: {ecu_family: "A"}}, {value: {ecu_family: "B"}}])", {"B"}},
        {R"([{condition: "1", value: {ecu_family: "A"}}, {value: {ecu_family: "B"}}])", {"A"}},
        {R"([[{value: {ecu_family: "A"}}, {value: {ecu_family: "B"}}], [{value: {ecu_family: "C"}}]])", {"A", "C"}},
        {R"([[{condition: "0", value: {ecu_family: "A"}}, {value: {ecu_family: "B"}}], [{condition: "0", value: {ecu_family: "C"}}]])",
         {"B"}},
        // A version that does not match keeps a true condition from choosing the block.
        {R"([{version: "> 9", condition: "1", value: {ecu_family: "A"}}, {value: {ecu_family: "B"}}])", {"B"}},
        {R"([{version: "< 9", condition: "1", value: {ecu_family: "A"}}])", {"A"}},
        {R"([{version_raw: "= 02.50", value: {ecu_family: "A"}}])", {"A"}},
        {R"([{epk: "= 7", value: {ecu_family: "A"}}, {value: {ecu_family: "B"}}])", {"B"}},
        // NaN holds; a condition that does not compile does not.
        {R"([{condition: "0/0", value: {ecu_family: "A"}}])", {"A"}},
        // Elements that are no objects are skipped; a chosen block's value may nest further.
        {R"([1, "x", {value: {conditional: [{value: {ecu_family: "N"}}]}}])", {"N"}},
    };
    for (const Case& c : cases) {
        EdxDocument doc;
        // Both versions set here lie below 9, so "> 9" fails and "< 9" holds whichever of them is
        // compared. The version_raw row needs exactly this 02.50.
        doc.document->setEcuVersion(L"02.50");
        doc.document->identity.setMember("Version", "1.0");
        // Every text names "end" after the conditional, so the expected set is the row's families
        // plus "end". That also proves reading continues behind the chain, even when no block was
        // chosen.
        EXPECT_EQ(familiesAfter(std::string("{conditional: ") + c.conditional + ", ecu_family: \"end\"}", doc),
                  [&] {
                      auto all = c.families;
                      all.insert("end");
                      return all;
                  }())
            << c.conditional << "\n"
            << doc.messages();
    }
    EdxDocument doc;
    // A condition that does not compile is reported, hence the false result, but it only loses its
    // block: the source is read on to "end".
    EXPECT_FALSE(doc.read(R"({conditional: [{condition: "nope(", value: {ecu_family: "A"}}], ecu_family: "end"})"));
    EXPECT_EQ(doc.extension->ecuFamilies, std::set<std::string>{"end"});
}

TEST(EdxReader, VersionCriteriaThatCannotHoldChooseNothing)
{
    struct Case
    {
        const char* block;
        bool errors;   // the range itself is reported
    };
    // Each block is followed by an unconditional one that names B. Getting B alone therefore means
    // the block under test was passed over, not that the whole chain was lost.
    const Case cases[] = {
        {R"({version: "((", value: {ecu_family: "A"}})", true},
        {R"({epk: "", condition: "1", value: {ecu_family: "A"}})", false},
    };
    for (const Case& c : cases) {
        EdxDocument doc;
        doc.read(std::string("{conditional: [") + c.block + ", {value: {ecu_family: \"B\"}}]}");
        EXPECT_EQ(doc.extension->ecuFamilies, std::set<std::string>{"B"}) << c.block << "\n" << doc.messages();
        // An unreadable range counts as an error, while an empty epk just fails to match without a
        // report, even though its condition "1" is true.
        EXPECT_EQ(doc.extension->reporter.errors().empty(), !c.errors) << c.block << "\n" << doc.messages();
    }
    // Without its definition no version criterion holds; a condition alone still may.
    auto orphan = EcuDefExtension::create(nullptr);
    // The first chain falls through to B because even "> 0" has no version to be compared with.
    // The second asks only for 2 > 1, which needs no definition, and so yields C.
    orphan->readSource(R"({conditional: [[{version_raw: "> 0", value: {ecu_family: "A"}}, {value: {ecu_family: "B"}}],
                                          [{condition: "2 > 1", value: {ecu_family: "C"}}]]})",
                       L"orphan.edx");
    EXPECT_EQ(orphan->ecuFamilies, (std::set<std::string>{"B", "C"}));
}

TEST(EdxReader, AChosenBlockWithoutValueEndsTheSource)
{
    EdxDocument doc;
    // Condition "1" selects the block, and only then does the reader find no object to enter. What
    // was read before stays, but the rest of the source is given up, so "after" never arrives.
    EXPECT_FALSE(doc.read(R"({ecu_family: "before", conditional: [{condition: "1"}], ecu_family: "after"})"));
    EXPECT_EQ(doc.extension->ecuFamilies, std::set<std::string>{"before"});
    // Asserted, not just expected, because the next lines index the first error.
    ASSERT_FALSE(doc.extension->reporter.errors().empty());
    EXPECT_EQ(doc.extension->reporter.errors()[0].code, 1001);
    EXPECT_NE(doc.extension->reporter.errors()[0].message.find("BeginObject"), std::string::npos);
    // The next source is read again.
    doc.read(R"({ecu_family: "next"})");
    // Looks for the one name instead of comparing the set, since "before" is still held from the
    // first source.
    EXPECT_EQ(doc.extension->ecuFamilies.count("next"), 1U);
}

TEST(EdxReader, IncludesAreReadInPlaceFromAllowedFolders)
{
    TempFolder definitions;
    // The child lies in sub, so "../sibling.edx" must lead to the file directly in the definitions
    // folder. Resolved against any other folder it would miss it.
    const auto child = definitions.write("sub/child.edx", R"({ecu_family: "child", includes: "../sibling.edx"})");
    definitions.write("sibling.edx", R"({ecu_family: "sibling"})");
    EdxDocument doc;
    doc.extension->setDefinitionsFolder(definitions.text());
    // Absolute includes from memory; relative ones resolve against the including file.
    ASSERT_TRUE(doc.read("{includes: [\"" + child.string() + "\"], ecu_family: \"outer\"}")) << doc.messages();
    EXPECT_EQ(doc.extension->ecuFamilies, (std::set<std::string>{"child", "sibling", "outer"}));
    // Only included files are listed, in the order they were opened: the child, then its sibling.
    // The outer text came from memory and adds no entry.
    ASSERT_EQ(doc.extension->files.size(), 2U);
    EXPECT_EQ(doc.extension->files[0], TempFolder::text(child));
    // Each include has to take itself off the stack when it ends, or later relative paths would
    // resolve against the wrong file.
    EXPECT_TRUE(doc.extension->includeStack.empty());
}

TEST(EdxReader, IncludeProblemsAreReportedAndSkipped)
{
    TempFolder definitions;
    TempFolder elsewhere;
    const auto outside = elsewhere.write("secret.edx", R"({ecu_family: "secret"})");
    definitions.write("ok.edx", R"({ecu_family: "ok"})");
    definitions.write("inner/a.edx", "{includes: [\"missing.edx\", \"b.edx\"]}");
    definitions.write("inner/b.edx", R"({ecu_family: "b"})");
    const auto a = definitions.path / "inner" / "a.edx";
    // This path begins inside the definitions folder, but its two ".." steps climb out and down
    // into the other temporary folder. Comparing only the start of the unresolved path would let
    // it through.
    const std::string escape = (definitions.path / "inner" / ".." / ".." / elsewhere.path.filename() / "secret.edx").string();

    EdxDocument doc;
    doc.extension->setDefinitionsFolder(definitions.text());
    // The name "plain.edx" carries no folder, so there is nothing to resolve "ok.edx" against,
    // although that file exists in the definitions folder.
    EXPECT_FALSE(doc.read(R"({includes: "ok.edx"})", L"plain.edx"));
    EXPECT_TRUE(doc.reported("EDX include: parent file is not on disk")) << doc.messages();

    // Clears the error of the first read so that the exact count below covers the second read
    // alone.
    doc.extension->reporter.clear();
    // The two forbidden includes come first and a.edx last, so finding family "b" later also
    // proves that a refused include does not end the list.
    EXPECT_FALSE(doc.read("{includes: [\"" + outside.string() + "\", \"" + escape + "\", \"" + a.string() + "\"]}"));
    // Exactly two refusals are due, for the plain outside path and for the ".." path. The missing
    // file inside the folder gets another message and must not be counted here.
    EXPECT_EQ(std::count_if(doc.extension->reporter.errors().begin(), doc.extension->reporter.errors().end(),
                            [](const auto& e) { return e.code == 1 && e.message.starts_with("EDX include outside the definition folders: "); }),
              2)
        << doc.messages();
    EXPECT_EQ(doc.extension->ecuFamilies.count("secret"), 0U);
    // The include that cannot be opened leaves the folder of a.edx for the next one.
    EXPECT_TRUE(doc.reported("Failed to open file " + (definitions.path / "inner" / "missing.edx").string())) << doc.messages();
    EXPECT_EQ(doc.extension->ecuFamilies.count("b"), 1U);
    // A refused file must not be among the kept sources either, not merely yield no family. Empty
    // sources are passed over because they have no first entry to take a file name from.
    for (const auto& source : doc.extension->sources)
        if (source->size() > 0) {
            EXPECT_EQ(source->at(0).name().find(elsewhere.path.string()), std::string::npos);
        }
}

TEST(EdxReader, AFileReadFromDiskMayIncludeFromItsOwnFolder)
{
    TempFolder definitions;
    TempFolder project;
    const auto root = project.write("root.edx", R"({includes: ["parts/part.edx"]})");
    project.write("parts/part.edx", R"({ecu_family: "part"})");
    EdxDocument doc;
    doc.extension->setDefinitionsFolder(definitions.text());
    // The definitions folder is a different one, so the relative include is permitted solely
    // because readFile took root.edx from the project folder on disk.
    EXPECT_TRUE(doc.extension->readFile(TempFolder::text(root))) << doc.messages();
    EXPECT_EQ(doc.extension->ecuFamilies, std::set<std::string>{"part"});
    // The same text from memory may not.
    EXPECT_FALSE(doc.read(R"({includes: ["parts/part.edx"]})", TempFolder::text(root)));
}

TEST(EdxReader, IncludeChainsAreBounded)
{
    TempFolder definitions;
    // level n includes level n + 1; the last level names a family.
    const auto chain = [&](int levels) {
        // Writes levels + 1 files. With levels = 2, l0 includes l1, l1 includes l2, and l2 holds
        // the family.
        for (int i = 0; i < levels; ++i)
            definitions.write("l" + std::to_string(i) + ".edx", "{includes: \"l" + std::to_string(i + 1) + ".edx\"}");
        definitions.write("l" + std::to_string(levels) + ".edx", R"({ecu_family: "deep"})");
    };
    // Gives the files l0 to l254, which is 255 includes and exactly the limit.
    chain(254);
    {
        // The source itself and 255 includes: l0 to l254.
        EdxDocument doc;
        doc.extension->setDefinitionsFolder(definitions.text());
        EXPECT_TRUE(doc.read("{includes: \"" + (definitions.path / "l0.edx").string() + "\"}")) << doc.messages();
        EXPECT_EQ(doc.extension->ecuFamilies.count("deep"), 1U);
    }
    // Overwrites l254.edx, which now includes l255.edx, so "deep" moves one step further and needs
    // a 256th include.
    chain(255);
    EdxDocument doc;
    doc.extension->setDefinitionsFolder(definitions.text());
    EXPECT_FALSE(doc.read("{includes: \"" + (definitions.path / "l0.edx").string() + "\"}"));
    EXPECT_TRUE(doc.reported("EDX include recursion limit reached (255)"));
    // The include beyond the limit is not read at all, so the family in the last file stays
    // unknown.
    EXPECT_EQ(doc.extension->ecuFamilies.count("deep"), 0U);
}

TEST(EdxReader, IncludesThatFanOutAreBoundedInNumber)
{
    // Each level includes the next twice: shallow, and without a cycle, but 2^40 reads.
    TempFolder definitions;
    // Forty levels stay far below the depth limit of 255, so only the limit on the number of
    // includes can stop this read.
    const int levels = 40;
    for (int i = 0; i < levels; ++i) {
        const std::string next = "\"l" + std::to_string(i + 1) + ".edx\"";
        definitions.write("l" + std::to_string(i) + ".edx", "{includes: [" + next + ", " + next + "]}");
    }
    definitions.write("l" + std::to_string(levels) + ".edx", R"({ecu_family: "leaf"})");
    EdxDocument doc;
    doc.extension->setDefinitionsFolder(definitions.text());
    EXPECT_FALSE(doc.read("{includes: \"" + (definitions.path / "l0.edx").string() + "\", ecu_family: \"after\"}"));
    // Once the limit is hit, many pending includes are refused while the nesting unwinds, yet the
    // error may appear only once.
    EXPECT_EQ(std::count_if(doc.extension->reporter.errors().begin(), doc.extension->reporter.errors().end(),
                            [](const auto& e) { return e.message == "EDX include limit reached (1000 files, 256 MiB)"; }),
              1)
        << doc.messages();
    // Includes are read in place, depth first, so the first descent reaches l40.edx after 41
    // files, well before the limit. The outer source is still read to its end, which gives
    // "after".
    EXPECT_EQ(doc.extension->ecuFamilies, (std::set<std::string>{"leaf", "after"}));
    // A loose bound is enough here, because an unbounded read would run towards 2^40 files.
    EXPECT_LE(doc.extension->files.size(), 2 * EcuDefExtension::MaxIncludes);
    // The count starts again with the next read.
    doc.extension->reporter.clear();
    // This needs three includes, l39.edx once and l40.edx twice, and would fail at once if the
    // earlier count still applied.
    EXPECT_TRUE(doc.read("{includes: \"" + (definitions.path / "l39.edx").string() + "\"}")) << doc.messages();
}

TEST(EdxReader, PinAndA2dShareOnePullup)
{
    EdxDocument doc;
    // Pins refer to an a2d by id, and a pullup given on the pin replaces the one of its a2d. P
    // puts an expression in place of 4700, Q turns 1000 into 470, and R gives none and so takes
    // over -220 from a2d 4.
    ASSERT_TRUE(doc.read(R"({a2ds: [{id: 2, pullup: 4700}, {id: 3, pullup: 1000}, {id: 4, pullup: -220}],
        connectors: {id: "C", sections: {id: "S", pins: [
            {id: "P", a2d: 2, pullup: "x + 1"}, {id: "Q", a2d: 3, pullup: 470}, {id: "R", a2d: 4}]}}})"));
    const auto& a2ds = doc.extension->a2ds;
    const auto& pins = doc.extension->connectors[0]->sections[0]->pins;
    EXPECT_EQ(a2ds[0]->pullupExpression, "x + 1");
    // Number and expression exclude each other: storing "x + 1" resets the 4700 to 0, and the pin
    // sees the same 0.
    EXPECT_EQ(a2ds[0]->pullup, 0.0);
    EXPECT_EQ(pins[0]->pullup, 0.0);
    EXPECT_EQ(a2ds[1]->pullup, 470.0);
    EXPECT_EQ(pins[2]->pullup, -220.0);
}

TEST(EdxReader, TemplatesMakeTheFunctionsThatAreListed)
{
    EdxDocument doc;
    // Listing inj_12 matches the first template with $1 = 12, and the new function lists trim_12,
    // which the second template then makes. The name inj_x makes nothing because $N takes digits
    // only, and "all" already exists, so three functions result.
    ASSERT_TRUE(doc.read(R"({
        function_templates: [
            {id: "inj_$N", name: "Injector $1", options: ["Inj $1 on"], functions: ["trim_$1"],
             enable_if: {option: "Inj $1", exclude: {options: ["$1"]}}},
            {id: "trim_$N", name: "Trim $1 of $&"}],
        functions: [{id: "all", functions: ["inj_12", "inj_x", "all"]}]
    })")) << doc.messages();
    const auto& functions = doc.extension->allFunctions;
    ASSERT_EQ(functions.size(), 3U);
    EXPECT_EQ(functions[0]->id, "all");
    EXPECT_EQ(functions[1]->id, "inj_12");
    EXPECT_EQ(functions[1]->name, "Injector 12");
    EXPECT_EQ(functions[1]->options, std::vector<std::string>{"Inj 12 on"});
    EXPECT_EQ(functions[1]->enableIf.option, "Inj 12");
    // Placeholders inside exclude are not filled in, so "$1" stays as written, although the option
    // beside it became "Inj 12".
    EXPECT_EQ(functions[1]->enableIf.exclude.options, std::vector<std::string>{"$1"});
    EXPECT_EQ(functions[2]->id, "trim_12");
    // $1 gives the digits, while $& gives the whole matched name, trim_12.
    EXPECT_EQ(functions[2]->name, "Trim 12 of trim_12");
    EXPECT_TRUE(doc.extension->templateMatched);
}

TEST(EdxReader, TemplateBoundsAreReported)
{
    EdxDocument doc;
    // Nine $N wildcards are too many, so that template is dropped. The second one never ends by
    // itself: "f$10" is $1 followed by a 0, so f1 asks for f10 and f11, f10 for f100 and f101, and
    // so on.
    EXPECT_FALSE(doc.read(R"({
        function_templates: [{id: "$N$N$N$N$N$N$N$N$N", name: "nine"}, {id: "f$N", functions: ["f$10", "f$11"]}],
        functions: {id: "root", functions: ["123456789", "f1"]}
    })"));
    EXPECT_TRUE(doc.reported("EDX function template id has too many wildcards: $N$N$N$N$N$N$N$N$N")) << doc.messages();
    EXPECT_TRUE(doc.reported("EDX function template instantiation limit reached (10000)")) << doc.messages();
    const auto& functions = doc.extension->allFunctions;
    // The written root function comes on top of the instances, hence the extra 1.
    EXPECT_EQ(functions.size(), 1U + EcuDefExtension::MaxTemplateInstances);
    // With one digit for each wildcard, 123456789 would fit the dropped template, so its absence
    // proves that the template is not used.
    EXPECT_TRUE(std::none_of(functions.begin(), functions.end(), [](const auto& f) { return f->id == "123456789"; }));
}

TEST(EdxReader, LongTemplateIdsAreJudgedByTheNamesTheyMatch)
{
    // 140 "$$" pairs are 280 characters of id, and match a 142-byte name.
    std::string dollars;
    for (int i = 0; i < 140; ++i)
        dollars += "$$";
    EdxDocument doc;
    // Each "$$" matches one "$", and $N takes the 7, which gives "n7". The id has 283 characters,
    // so a limit on its raw length would drop a template that serves a name of only 142.
    ASSERT_TRUE(doc.read("{function_templates: {id: '" + dollars + "_$N', name: 'n$1'}, functions: {id: 'r', functions: '" +
                         std::string(140, '$') + "_7'}}"))
        << doc.messages();
    ASSERT_EQ(doc.extension->allFunctions.size(), 2U);
    EXPECT_EQ(doc.extension->allFunctions[1]->name, "n7");

    // An id too long to serve any name still has its escapes checked.
    EdxDocument bad;
    try {
        // The faulty "$x" follows 300 ordinary characters, so skipping an overlong id before
        // checking its escapes would miss it.
        bad.read("{function_templates: {id: '" + std::string(300, 'a') + "$x'}}");
        ADD_FAILURE() << "no exception";
    } catch (const kelm::Exception& failure) {
        EXPECT_EQ(failure.message(), kelm::String(L"Unexpected character after '$' (x)"));
    }
}

TEST(EdxReader, TemplatesServeNamesWithLineBreaks)
{
    // Each name would cost the expression a search over every split of it if it disagreed
    // with the matcher about line breaks.
    std::string names;
    // The doubled backslash leaves an escape in the EDX text, which the reader turns into a real
    // line break between the a's and the b's.
    for (int i = 0; i < 40; ++i)
        names += "\"" + std::string(120, 'a') + std::to_string(i) + "\\n" + std::string(120, 'b') + "\", ";
    EdxDocument doc;
    // Every name is followed by a comma, so the list ends in a trailing one, which the reader
    // accepts.
    ASSERT_TRUE(doc.read("{function_templates: {id: '$+$+$+', name: '$3'}, functions: {id: 'root', functions: [" + names +
                         "]}}"))
        << doc.messages();
    ASSERT_EQ(doc.extension->allFunctions.size(), 41U);
    // The first two wildcards take as much as they can, across the line break too, and leave the
    // third a single "b".
    EXPECT_EQ(doc.extension->allFunctions[1]->name, "b");
    EXPECT_NE(doc.extension->allFunctions[1]->id.find('\n'), std::string::npos);
}

TEST(EdxReader, ThreeTextsEndTheWholeRead)
{
    struct Case
    {
        const char* text;
        const char* message;
    };
    // Each row names "kept" before the offending value, so the checks after the throw can tell
    // what had already been stored.
    const Case cases[] = {
        {R"({ecu_family: "kept", connectors: {id: "C", sections: {id: "S", pins: {id: "P", dir: "X"}}}})",
         "Unknown pin direction X"},
        {R"({ecu_family: "kept", connectors: {id: "C", sections: {id: "S", pins: {id: "P", wire: {pattern: "zigzag"}}}}})",
         "Unknown wire pattern zigzag"},
        {R"({ecu_family: "kept", function_templates: {id: "a$x"}})", "Unexpected character after '$' (x)"},
    };
    for (const Case& c : cases) {
        EdxDocument doc;
        try {
            doc.read(c.text);
            ADD_FAILURE() << "no exception: " << c.text;
        } catch (const kelm::Exception& failure) {
            EXPECT_EQ(failure.message(), kelm::String::fromUtf8(c.message));
        }
        // The exception undoes nothing: a family read before it stays in the extension.
        EXPECT_EQ(doc.extension->ecuFamilies, std::set<std::string>{"kept"});
        EXPECT_TRUE(doc.extension->includeStack.empty());
    }
}

TEST(EdxReader, AnExceptionInAnIncludedFileLeavesTheReaderClean)
{
    TempFolder definitions;
    TempFolder project;
    // "root" stands before the include and "lost" after it, which shows that the exception also
    // ends the file that included bad.edx.
    const auto root = project.write("root.edx", R"({ecu_family: "root", includes: "bad.edx", ecu_family: "lost"})");
    project.write("bad.edx", R"({ecu_family: "bad", connectors: {id: "C", sections: {id: "S", pins: {id: "P", dir: "Q"}}}})");
    project.write("other.edx", R"({ecu_family: "other"})");
    EdxDocument doc;
    // An empty folder separate from the project, so project files can be included only while a
    // file read from disk opens their folder.
    doc.extension->setDefinitionsFolder(definitions.text());
    EXPECT_THROW(doc.extension->readFile(TempFolder::text(root)), kelm::Exception);
    EXPECT_EQ(doc.extension->ecuFamilies, (std::set<std::string>{"root", "bad"}));
    EXPECT_TRUE(doc.extension->includeStack.empty());
    // The folder of the file that threw is no longer open to sources read from memory.
    EXPECT_FALSE(doc.read(R"({includes: "other.edx"})", TempFolder::text(project.path / "memory.edx")));
    EXPECT_EQ(doc.extension->ecuFamilies.count("other"), 0U) << doc.messages();
}

TEST(EdxReader, BadInputEndsTheSourceWithAnError)
{
    struct Case
    {
        const char* text;
        int code;
        const char* message;   // null: any
    };
    // Most rows put "kept" before the fault and "lost" after it: the first must survive and the
    // second must never be read. In this table 1001 goes with a value of another kind than wanted,
    // or with text that ends where a value is due.
    const Case cases[] = {
        {"[1, 2]", 1, "Expected object at root of file"},
        {"", 1, "Expected object at root of file"},
        {R"({ecu_family: "kept", timers: {name: "no id"}, ecu_family: "lost"})", 3005, "\"id\" key not found in object"},
        {R"({ecu_family: "kept", connectors: [1], ecu_family: "lost"})", 1001, nullptr},
        {R"({ecu_family: "kept", connectors: {id: "C", pos: "here"}, ecu_family: "lost"})", 1001, nullptr},
        {R"({ecu_family: "kept", connectors: {id: "C", pos: ["a", 1]}, ecu_family: "lost"})", 1001, nullptr},
        {R"({ecu_family: "kept", connectors: {id: "C", size: [1, 2, 3, :]}, ecu_family: "lost"})", 1000, "Expected value"},
        {R"({ecu_family: "kept", connectors: {id: "C", sections: {id: "S", pins: {id: "P", pullup: [1]}}}, ecu_family: "lost"})",
         1001, nullptr},
        {R"({ecu_family: "kept", conditional: {value: {}}, ecu_family: "lost"})", 1001, nullptr},
        {R"({ecu_family: "kept", conditional: [[{value: {}}], 1], ecu_family: "lost"})", 1001, nullptr},
        {R"({ecu_family: "kept", ecu_family: )", 1001, nullptr},
        {R"({ecu_family: "kept", "unterminated)", 0, nullptr},
    };
    for (const Case& c : cases) {
        EdxDocument doc;
        EXPECT_FALSE(doc.read(c.text)) << c.text;
        ASSERT_FALSE(doc.extension->reporter.errors().empty()) << c.text;
        // Only the first error is compared, since it is the one that ended the source.
        const auto& error = doc.extension->reporter.errors().front();
        // Code 0 in a row means that any code will do.
        if (c.code != 0) {
            EXPECT_EQ(error.code, c.code) << c.text << "\n" << doc.messages();
        }
        if (c.message != nullptr) {
            EXPECT_EQ(error.message, c.message) << c.text;
        }
        EXPECT_EQ(doc.extension->ecuFamilies.count("lost"), 0U) << c.text;
        // The first two rows have no object at their root, hence no "kept" to look for.
        if (std::string_view(c.text).starts_with("{ecu")) {
            EXPECT_EQ(doc.extension->ecuFamilies.count("kept"), 1U) << c.text;
        }
    }
}

TEST(EdxReader, DeeplyNestedBlocksAreBounded)
{
    std::string text;
    const int levels = 200;
    // Each level opens an object, an array and a block, so 200 levels and the innermost object
    // nest 601 deep.
    for (int i = 0; i < levels; ++i)
        text += "{conditional: [{value: ";
    text += "{ecu_family: \"deep\"}";
    for (int i = 0; i < levels; ++i)
        text += "}]}";
    EdxDocument doc;
    EXPECT_FALSE(doc.read(text));   // the JSON depth stops it first
    EXPECT_EQ(doc.extension->ecuFamilies.count("deep"), 0U);
}

TEST(EdxReader, IncludesFollowLinksAndTakeOnlyRegularFiles)
{
    TempFolder definitions;
    TempFolder elsewhere;
    elsewhere.write("secret.edx", R"({ecu_family: "secret"})");
    elsewhere.write("nested/inner.edx", R"({ecu_family: "inner"})");
    definitions.write("real.edx", R"({ecu_family: "real"})");
    definitions.write("folder/x.edx", "{}");
    // Two links lead out of the definitions folder, one to a file and one to a directory, and the
    // third stays inside. The target decides, not where the link lies.
    std::filesystem::create_symlink(elsewhere.path / "secret.edx", definitions.path / "out.edx");
    std::filesystem::create_directory_symlink(elsewhere.path / "nested", definitions.path / "linked");
    std::filesystem::create_symlink(definitions.path / "real.edx", definitions.path / "alias.edx");
    // Asserted because without the pipe its row would merely test a missing file.
    ASSERT_EQ(::mkfifo((definitions.path / "pipe.edx").c_str(), 0600), 0);

    struct Case
    {
        std::string include;
        const char* family;   // read when allowed, null when the include must be refused
    };
    const Case cases[] = {
        {"out.edx", nullptr},
        {"linked/inner.edx", nullptr},
        {"alias.edx", "real"},
        // Neither a folder nor a pipe is read: a pipe would block the read forever.
        {"folder", nullptr},
        {"pipe.edx", nullptr},
        {".", nullptr},
    };
    for (const Case& c : cases) {
        EdxDocument doc;
        doc.extension->setDefinitionsFolder(definitions.text());
        // No outer.edx is written. The name only supplies the folder against which the relative
        // includes are resolved.
        const std::string outer = (definitions.path / "outer.edx").string();
        const bool ok = doc.read("{includes: \"" + c.include + "\", ecu_family: \"after\"}", kelm::String::fromUtf8(outer));
        EXPECT_EQ(ok, c.family != nullptr) << c.include << "\n" << doc.messages();
        // A refused include makes read() return false but does not end the source, so "after" must
        // be found in every row.
        EXPECT_EQ(doc.extension->ecuFamilies.count("after"), 1U) << c.include;
        EXPECT_EQ(doc.extension->ecuFamilies.count("secret") + doc.extension->ecuFamilies.count("inner"), 0U) << c.include;
        if (c.family != nullptr) {
            EXPECT_EQ(doc.extension->ecuFamilies.count(c.family), 1U) << c.include;
        }
    }
}

TEST(EdxReader, AMemorySourceNamedOutsideTheFoldersIncludesNothingBesideIt)
{
    TempFolder definitions;
    TempFolder elsewhere;
    elsewhere.write("beside.edx", R"({ecu_family: "beside"})");
    EdxDocument doc;
    doc.extension->setDefinitionsFolder(definitions.text());
    // No such file is written: the name serves to resolve the include but, unlike readFile, does
    // not open its folder.
    const auto name = TempFolder::text(elsewhere.path / "named.edx");
    EXPECT_FALSE(doc.read(R"({includes: "beside.edx"})", name));
    // The message carries the resolved path, which shows that the include was placed beside the
    // named source before it was refused.
    EXPECT_TRUE(doc.reported("EDX include outside the definition folders: " + (elsewhere.path / "beside.edx").string()))
        << doc.messages();
    EXPECT_TRUE(doc.extension->ecuFamilies.empty());
}
