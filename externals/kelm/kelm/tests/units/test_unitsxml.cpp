/*
 * Checks that a units model survives the trip to XML text and back, and pins down both the exact
 * text written and the rules for reading. sampleModel() supplies the common fixture, read() loads
 * a text into a fresh model, and sameBits() compares factors by representation, because they must
 * come back bit for bit and not merely close. The tests go from the exact layout through reading
 * rules, warnings and errors to difficult numbers, difficult texts and hand-written input.
 */
#include "units/kelm_unitsxml.h"

#include "base/kelm_exception.h"
#include "base/kelm_string.h"
#include "data/kelm_archiveexception.h"
#include "units/kelm_units.h"
#include "xml/kelm_archivexml.h"
#include "xml/kelm_xmlescape.h"
#include "testsupport_kelm.h"
#include "testsupport_logging.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using kelm::String;
using kelm::units::Unit;
using kelm::units::UnitQuantity;
using kelm::units::UnitsModel;

namespace {

// Starts the expected output of toXml. Reading does not depend on it: the indented text further
// down leaves out "standalone", and the short snippets have no declaration.
constexpr const wchar_t* Declaration = L"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>";

bool sameBits(double a, double b)
{
    // == would take 0.0 and -0.0 as equal and let a lost sign through. Comparing the bytes tells
    // them apart, which the "-0" factor needs.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Two quantities: a root with a relative user unit carrying every optional child, and a
// factor the archive's 14-decimal text would lose.
UnitsModel sampleModel()
{
    UnitsModel model;
    UnitQuantity* speed = model.addQuantity(L"speed", L"Speed");
    speed->description = L"Road speed";
    speed->attributes = {{L"kind", L"motion"}};
    // Set so that the layout test shows the flag missing from the text and the read-back test
    // shows it returning as false.
    speed->override = true;
    speed->addUnit(Unit(L"Kilometres / Hour", L"km/h", L"km/h", 1, 0));
    // rel_m and rel_c are not assigned for this unit, yet the layout test expects them written as
    // 0.621371192 and 0, the same as m and c.
    Unit mph(L"Miles / Hour", L"mph", L"mph", 0.621371192, 0);
    mph.rel = L"km/h";
    mph.isUser = true;
    mph.aliases = {L"MPH", L"mi/h"};
    // Set with b before a, while the expected text lists a first: the attributes come out in key
    // order.
    mph.attributes = {{L"b", L"2"}, {L"a", L"1"}};
    mph.description = L"UK";
    speed->addUnit(mph);
    UnitQuantity* distance = model.addQuantity(L"distance", L"");
    // With 14 decimals this factor would be written as 0.00000000000000 and read back as zero.
    distance->addUnit(Unit(L"Light Year", L"ly", L"ly", 1.05702341e-16, 0));
    return model;
}

UnitsModel read(const String& unitsElement)
{
    UnitsModel model;
    // fromXml appends to the model it is given, so a fresh one holds just what the text holds. An
    // exception passes through and the half-filled model is lost with it, so the error test calls
    // fromXml directly instead.
    kelm::units::fromXml(model, unitsElement);
    return model;
}

} // namespace

TEST(UnitsXml, WritesTheExactLayout)
{
    // The whole text is compared, so the order of elements and attributes and the lack of
    // whitespace are part of what is fixed here. km/h and ly have no optional children and close
    // with "/>". The relative pair appears for mph, whose rel is set, and not for the other two.
    EXPECT_EQ(kelm::units::toXml(sampleModel()),
              String(Declaration)
                  + L"<units>"
                    L"<quantity id=\"speed\" name=\"Speed\">"
                    L"<description><![CDATA[Road speed]]></description>"
                    L"<attributes><item><key>kind</key><value>motion</value></item></attributes>"
                    L"<unit id=\"speed:km/h\" name=\"Kilometres / Hour\" unit=\"km/h\" m=\"1\" c=\"0\"/>"
                    L"<unit id=\"speed:mph\" name=\"Miles / Hour\" unit=\"mph\" m=\"0.621371192\" c=\"0\""
                    L" rel_m=\"0.621371192\" rel_c=\"0\" rel=\"km/h\">"
                    L"<description><![CDATA[UK]]></description>"
                    L"<attributes><item><key>a</key><value>1</value></item>"
                    L"<item><key>b</key><value>2</value></item></attributes>"
                    L"<aliases><item>MPH</item><item>mi/h</item></aliases>"
                    L"</unit>"
                    L"</quantity>"
                    L"<quantity id=\"distance\" name=\"\">"
                    L"<unit id=\"distance:ly\" name=\"Light Year\" unit=\"ly\" m=\"1.05702341e-16\" c=\"0\"/>"
                    L"</quantity>"
                    L"</units>");
}

// What comes back differs only where the layout says: every unit is a user unit, no
// quantity overrides, and a unit without "rel" has no relative pair (0).
TEST(UnitsXml, ReadsBackWhatItWrote)
{
    const UnitsModel sample = sampleModel();
    // Pointers keep the list from copying the models. The sample makes sure that a relative unit,
    // aliases, attributes and a set override flag are among the things tried.
    for (const UnitsModel* written : {&kelm::units::builtinUnits(), &sample}) {
        const UnitsModel back = read(kelm::units::toXml(*written));
        // This has to stop the test on failure: the loop indexes back by the rows of written, and
        // a shorter model would be read past its end.
        ASSERT_EQ(back.rowCount(), written->rowCount());
        for (int row = 0; row < written->rowCount(); ++row) {
            const UnitQuantity& want = *written->quantityAt(row);
            const UnitQuantity& got = *back.quantityAt(row);
            SCOPED_TRACE(want.id.toUtf8());
            EXPECT_EQ(got.id, want.id);
            EXPECT_EQ(got.name, want.name);
            EXPECT_EQ(got.description, want.description);
            EXPECT_EQ(got.attributes, want.attributes);
            EXPECT_FALSE(got.override);
            ASSERT_EQ(got.units.size(), want.units.size());
            for (std::size_t i = 0; i < want.units.size(); ++i) {
                const Unit& w = want.units[i];
                const Unit& g = got.units[i];
                SCOPED_TRACE(w.id.toString().toUtf8());
                EXPECT_TRUE(g.id == w.id);
                EXPECT_EQ(g.name, w.name);
                EXPECT_EQ(g.symbol, w.symbol);
                EXPECT_TRUE(sameBits(g.m, w.m)) << g.m;
                EXPECT_TRUE(sameBits(g.c, w.c)) << g.c;
                EXPECT_EQ(g.rel, w.rel);
                // In the sample, mph has rel "km/h" and must return 0.621371192, while km/h has no
                // rel, so no rel_m is written and 0 comes back whatever the source unit held.
                EXPECT_TRUE(sameBits(g.rel_m, w.rel.empty() ? 0.0 : w.rel_m)) << g.rel_m;
                EXPECT_TRUE(sameBits(g.rel_c, w.rel.empty() ? 0.0 : w.rel_c)) << g.rel_c;
                EXPECT_EQ(g.aliases, w.aliases);
                EXPECT_EQ(g.attributes, w.attributes);
                EXPECT_EQ(g.description, w.description);
                EXPECT_TRUE(g.isUser);
            }
        }
    }
}

// The reading rules, one unit element each, read inside a "speed" quantity.
TEST(UnitsXml, ReadsEachUnitByTheRules)
{
    // The rows show who wins. The enclosing quantity beats a prefix in the id, so "other:mph"
    // becomes "speed:mph". "name" and "unit" beat "long_name" and "display_unit", and "user_src"
    // beats "rel". A "speed:" prefix is cut from rel. A third part such as ":gps" stays in an id
    // but is dropped from rel, so "speed:km/h:gps" becomes "km/h".
    const struct Case {
        const wchar_t* unit;
        const wchar_t* id;      // text form after reading
        const wchar_t* name;
        const wchar_t* symbol;
        const wchar_t* rel;
        double m;
        double relM;
    } cases[] = {
        {L"<unit id=\"km/h\"/>", L"speed:km/h", L"", L"", L"", 0, 0},   // factors not given stay 0
        {L"<unit id=\"other:mph\" m=\"1e3\" rel_m=\"-2.5\"/>", L"speed:mph", L"", L"", L"", 1000, -2.5},
        {L"<unit id=\"speed:mph\" long_name=\"Old\" display_unit=\"o\"/>", L"speed:mph", L"Old", L"o", L"", 0, 0},
        {L"<unit id=\"speed:mph\" long_name=\"Old\" name=\"New\" unit=\"n\" display_unit=\"o\"/>", L"speed:mph",
         L"New", L"n", L"", 0, 0},
        {L"<unit id=\"speed:mph\" rel=\"a\" user_src=\"b\"/>", L"speed:mph", L"", L"", L"b", 0, 0},
        {L"<unit id=\"speed:mph\" rel=\"speed:km/h\"/>", L"speed:mph", L"", L"", L"km/h", 0, 0},
        {L"<unit id=\"speed:mph:gps\" rel=\"km/h\"/>", L"speed:mph:gps", L"", L"", L"km/h", 0, 0},
        {L"<unit id=\"speed:mph\" rel=\"speed:km/h:gps\"/>", L"speed:mph", L"", L"", L"km/h", 0, 0},
        // "user_src" wins before the ':' rule looks at the text.
        {L"<unit id=\"speed:mph\" rel=\"distance:m\" user_src=\"b\"/>", L"speed:mph", L"", L"", L"b", 0, 0},
        {L"<unit id=\"speed:mph\" rel=\"a\" user_src=\"speed:km/h\"/>", L"speed:mph", L"", L"", L"km/h", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(String(c.unit).toUtf8());
        const UnitsModel model = read(String(L"<units><quantity id=\"speed\">") + c.unit + L"</quantity></units>");
        ASSERT_EQ(model.rowCount(), 1);
        ASSERT_EQ(model.quantityAt(0)->units.size(), 1u);
        const Unit& unit = model.quantityAt(0)->units[0];
        EXPECT_EQ(unit.id.toString(), c.id);
        EXPECT_EQ(unit.name, c.name);
        EXPECT_EQ(unit.symbol, c.symbol);
        EXPECT_EQ(unit.rel, c.rel);
        // Plain equality is enough here, since 1000, -2.5 and 0 are exact doubles.
        EXPECT_EQ(unit.m, c.m);
        EXPECT_EQ(unit.rel_m, c.relM);
        // No row gives "c" or "rel_c", so both must stay 0 even where m or rel_m is given.
        EXPECT_EQ(unit.c, 0.0);
        EXPECT_EQ(unit.rel_c, 0.0);
        EXPECT_TRUE(unit.isUser);
    }
}

TEST(UnitsXml, QuantitiesAreAppendedInOrderAndOnlyOverrideIsReadNotWritten)
{
    UnitsModel model = sampleModel();
    // Repeated ids are not merged: two rows of the sample plus two read here make four, three of
    // them called "speed". The first new one sets override with "1"; the second leaves the
    // attribute out and gets false.
    kelm::units::fromXml(model, L"<units><quantity id=\"speed\" name=\"Again\" override=\"1\"/>"
                                L"<quantity id=\"speed\"/></units>");
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.quantityAt(2)->name, L"Again");
    EXPECT_TRUE(model.quantityAt(2)->override);
    EXPECT_FALSE(model.quantityAt(3)->override);
    // Rows 0 and 2 have the flag set at this point, and no name or id in the model contains the
    // word, so finding it would mean the flag was written.
    EXPECT_EQ(kelm::units::toXml(model).find(L"override"), String::npos);

    // Well-formed text with another outer element is not an error: the call returns normally and
    // the rows already present stay.
    kelm::units::fromXml(model, L"<other><quantity id=\"x\"/></other>");
    EXPECT_EQ(model.rowCount(), 4) << "no \"units\" element, nothing read";
}

TEST(UnitsXml, AQuantityWithoutIdIsSkippedWithAWarning)
{
    const auto log = std::make_shared<testsupport::RecordedLog>();
    const testsupport::ScopedLogger logger(testsupport::recordingLogger(log));
    // One quantity has no id attribute and one has an empty id, and both count as missing. The
    // first also holds a unit, which must vanish with it and not end up in "time".
    const UnitsModel model = read(L"<units><quantity name=\"No id\"><unit id=\"a\"/></quantity>"
                                  L"<quantity id=\"\"/><quantity id=\"time\"><unit id=\"s\"/></quantity></units>");
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(model.quantityAt(0)->id, L"time");
    ASSERT_EQ(model.quantityAt(0)->units.size(), 1u);
    EXPECT_EQ(model.quantityAt(0)->units[0].id.toString(), L"time:s");
    int warnings = 0;
    for (const std::string& line : log->lines)
        if (line.find("<Warning> :Loading units: Ignored 'quantity' with empty 'id' attribute") != std::string::npos)
            ++warnings;
    // Counted before the second half begins, so the warning raised through the archive below
    // cannot add to this number.
    EXPECT_EQ(warnings, 2);

    // Through an archive of the caller's, the warning reaches the archive's signal.
    kelm::ArchiveXml archive(kelm::Archive::Load);
    archive.parse(L"<units><quantity/></units>");
    std::vector<String> heard;
    // Connecting after parse() is early enough, because the expected warning is raised while
    // serializeUnits walks the elements.
    archive.warningSignal().connect([&heard](const String& text) { heard.push_back(text); });
    UnitsModel target;
    // The caller enters "units" and leaves it afterwards; serializeUnits works on the element that
    // is open.
    archive.beginElement(L"units");
    kelm::units::serializeUnits(archive, target);
    archive.endElement();
    // Comparing the whole vector also checks that the warning is sent once. The "<Warning> :" in
    // front of the recorded log lines is not part of the signal's text.
    EXPECT_EQ(heard, std::vector<String>{L"Loading units: Ignored 'quantity' with empty 'id' attribute"});
}

// Reading stops at the first error; what was appended before it stays.
TEST(UnitsXml, ErrorsStopReadingAndKeepWhatWasRead)
{
    // The quantity in "rel" is compared with the one written in the unit's own id, not with the
    // enclosing quantity: id "b" with rel "speed:a" fails although it stands inside "speed". An
    // empty quantity, as in ":a", counts as a different one, and the check applies to "user_src"
    // as well.
    const struct Case {
        const wchar_t* text;
        const wchar_t* message;
        int units;   // of the second quantity when the error came
    } cases[] = {
        {L"<unit id=\"speed:a\"/><unit id=\"speed:b\" rel=\"distance:m\"/>",
         L"relative unit quanitity does not match unit ID", 1},
        {L"<unit id=\"b\" rel=\"speed:a\"/>", L"relative unit quanitity does not match unit ID", 0},
        {L"<unit id=\"speed:b\" rel=\":a\"/>", L"relative unit quanitity does not match unit ID", 0},
        {L"<unit id=\"speed:b\" rel=\"a\" user_src=\"distance:m\"/>", L"relative unit quanitity does not match unit ID",
         0},
        {L"<unit id=\"speed:a\"/><unit id=\"speed:b\" m=\"fast\"/>", L"Converting: \"fast\" to type: double", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(String(c.text).toUtf8());
        UnitsModel model;
        const String text =
            String(L"<units><quantity id=\"time\"/><quantity id=\"speed\">") + c.text + L"</quantity></units>";
        EXPECT_EQ(testsupport::thrownMessage([&] { kelm::units::fromXml(model, text); }), c.message);
        // Two rows, because a quantity is already in the model while its units are being read. The
        // failing unit is not: a good "speed:a" followed by a bad "speed:b" leaves one unit.
        ASSERT_EQ(model.rowCount(), 2);
        EXPECT_EQ(static_cast<int>(model.quantityAt(1)->units.size()), c.units);
    }

    UnitsModel model = sampleModel();
    // This text is not well formed, and here nothing is appended, not even the quantity "a" that
    // comes before the mismatched tag. The count stays at the sample's two.
    EXPECT_THROW(kelm::units::fromXml(model, L"<units><quantity id=\"a\"></units>"), kelm::ArchiveCorruptedException);
    EXPECT_EQ(model.rowCount(), 2);
}

// Each factor is written as the shortest text of its double and read back bit for bit; the
// relative pair of a relative unit as well.
TEST(UnitsXml, FactorsReadBackBitForBit)
{
    // 0.1 + 0.2 needs 17 digits to stay distinct from 0.3, 5e-324 is the smallest positive double
    // and needs just one digit, and -0 must keep its sign. 123456789012345680 is written out in
    // full, while 1e23 gets an exponent.
    const struct Case { double value; const wchar_t* text; } cases[] = {
        {1.05702341e-16, L"1.05702341e-16"},
        {0.1 + 0.2, L"0.30000000000000004"},
        {1.0 / 3.0, L"0.3333333333333333"},
        {-273.15, L"-273.15"},
        {1e23, L"1e+23"},
        {15850.323120000001, L"15850.323120000001"},
        {9.53674316406251e-07, L"9.53674316406251e-07"},
        {4.9406564584124654e-324, L"5e-324"},
        {2.2250738585072014e-308, L"2.2250738585072014e-308"},
        {1.7976931348623157e308, L"1.7976931348623157e+308"},
        {-0.0, L"-0"},
        {123456789012345680.0, L"123456789012345680"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(String(c.text).toUtf8());
        UnitsModel model;
        UnitQuantity* quantity = model.addQuantity(L"q", L"Q");
        // The offset is the negated factor, so each row tries both signs. In the -0.0 row c is
        // +0.0, and a mix-up of the two shows up only in the bits.
        Unit unit(L"U", L"u", L"u", c.value, -c.value);
        // Without a rel the relative pair would not be written. "r" names no unit of this
        // quantity, so neither writing nor reading may insist on finding it.
        unit.rel = L"r";
        // Half of the smallest double rounds to 0. The check below uses the same expression, so
        // its expectation follows.
        unit.rel_m = c.value / 2;
        unit.rel_c = c.value;
        quantity->addUnit(unit);
        const String text = kelm::units::toXml(model);
        // The leading blank matters: " m=" cannot match inside " rel_m=", so it is the absolute
        // factor that is found. The closing quote keeps a longer number from passing.
        EXPECT_NE(text.find(String(L" m=\"") + c.text + L"\""), String::npos) << text.toUtf8();
        EXPECT_NE(text.find(String(L" rel_c=\"") + c.text + L"\""), String::npos) << text.toUtf8();

        const UnitsModel back = read(text);
        ASSERT_EQ(back.rowCount(), 1);
        ASSERT_EQ(back.quantityAt(0)->units.size(), 1u);
        const Unit& got = back.quantityAt(0)->units[0];
        EXPECT_TRUE(sameBits(got.m, c.value)) << got.m;
        EXPECT_TRUE(sameBits(got.c, -c.value)) << got.c;
        EXPECT_TRUE(sameBits(got.rel_m, c.value / 2)) << got.rel_m;
        EXPECT_TRUE(sameBits(got.rel_c, c.value)) << got.rel_c;
    }
}

// Texts that need escaping in elements, attributes and CDATA come back as they were.
TEST(UnitsXml, TextsNeedingEscapesReadBack)
{
    UnitsModel model;
    UnitQuantity* quantity = model.addQuantity(L"q<&>\"'", L"Name \"quoted\" & <angled>");
    // "]]>" ends a CDATA section, so written as it stands it would cut the description short and
    // leave " early" outside.
    quantity->description = L"ends ]]> early";
    // Blanks at the ends of a key or value belong to the text and must not be trimmed. The last
    // character of the first value lies beyond 16 bits and takes two units where wchar_t is that
    // narrow.
    quantity->attributes = {{L"k<&>", L"v\u00E9\U0001F600"}, {L" lead", L"trail "}};
    Unit unit(L"\u00B5 name", L"\u00B0C", L"id&<>", 2, 0);
    unit.aliases = {L"a&b", L" spaced ", L"]]>"};
    unit.description = L"]]>";
    unit.attributes = {{L"", L""}};
    quantity->addUnit(unit);

    const UnitsModel back = read(kelm::units::toXml(model));
    ASSERT_EQ(back.rowCount(), 1);
    const UnitQuantity& q = *back.quantityAt(0);
    EXPECT_EQ(q.id, quantity->id);
    EXPECT_EQ(q.name, quantity->name);
    EXPECT_EQ(q.description, quantity->description);
    EXPECT_EQ(q.attributes, quantity->attributes);
    ASSERT_EQ(q.units.size(), 1u);
    EXPECT_EQ(q.units[0].id.unit, L"id&<>");
    EXPECT_EQ(q.units[0].name, unit.name);
    EXPECT_EQ(q.units[0].symbol, unit.symbol);
    EXPECT_EQ(q.units[0].aliases, unit.aliases);
    EXPECT_EQ(q.units[0].description, unit.description);
    EXPECT_EQ(q.units[0].attributes, unit.attributes);
}

// Every text a user can type or a file can carry, in each place a text goes: attributes,
// element texts and sections. A character no XML reference may name (0, a surrogate) is
// written as its number and reads back as that text, never as the
// character, outside the sections, which carry it as it stands.
TEST(UnitsXml, TextsXmlCannotCarryAsTheyStandReadBack)
{
    // Works out what a name, symbol, attribute or alias should read back as. Characters a
    // reference may name, and tab, line feed and carriage return, stay as they are; others become
    // the text of their reference. 'a', 0, 'b' thus becomes "a&#x0;b".
    const auto readBack = [](const String& text) {
        std::wstring out;
        for (const wchar_t c : text.ToStdWstring()) {
            if (kelm::isReferableCharacter(static_cast<char32_t>(c)) || c == L'\t' || c == L'\n' || c == L'\r') {
                out += c;
                continue;
            }
            // Room for the longest result: "&#x", eight hex digits, ";" and the terminator make
            // 13. %X takes an unsigned int, hence the cast.
            wchar_t reference[16];
            std::swprintf(reference, std::size(reference), L"&#x%X;", static_cast<unsigned>(c));
            out += reference;
        }
        return String(out);
    };
    // The 31 characters from 1 to 0x1F. Zero has rows of its own below.
    std::wstring controls;
    for (wchar_t c = 1; c < 0x20; ++c)
        controls += c;
    // Strings with a zero are built from a count or a list, since a plain literal would end at it.
    // 0xDFFF before 0xDBFF is low before high, so the two form no surrogate pair. The last four
    // rows are ordinary text that looks like references: "&amp;" must come back as those five
    // characters, not as "&".
    const String texts[] = {
        String(controls),
        String(std::wstring(1, L'\0')),
        String(std::wstring{L'a', 0, L'b'}),
        String(std::wstring{L' ', 0, L' ', L'\t', 0}),
        L"\uFFFE\uFFFF",
        String(std::wstring{L'\xD800'}),
        String(std::wstring{L'x', L'\xDFFF', L'\xDBFF'}),
        L"&#x0;",
        L"&#0;&#xD800;&#x110000;",
        L"&amp;",
        L"&amp;#x0;",
    };
    for (const String& text : texts) {
        UnitsModel model;
        UnitQuantity* quantity = model.addQuantity(L"q", text);
        quantity->description = text;
        quantity->attributes = {{text, text}};
        Unit unit(text, text, L"u", 2, 0);
        unit.aliases = {text};
        unit.description = text;
        quantity->addUnit(unit);

        const String xml = kelm::units::toXml(model);
        const UnitsModel back = read(xml);
        ASSERT_EQ(back.rowCount(), 1) << xml;
        const UnitQuantity& q = *back.quantityAt(0);
        // Hides the function read() for the rest of the loop body, so the model has to be read
        // before this line.
        const String read = readBack(text);
        EXPECT_EQ(q.name, read) << xml;
        // Compared with the raw text: in a section a 0 comes back as 0, while in the name it comes
        // back as "&#x0;".
        EXPECT_EQ(q.description, text) << xml;
        // The outer parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        EXPECT_EQ(q.attributes, (decltype(q.attributes){{read, read}})) << xml;
        ASSERT_EQ(q.units.size(), 1u) << xml;
        EXPECT_EQ(q.units[0].name, read) << xml;
        EXPECT_EQ(q.units[0].symbol, read) << xml;
        EXPECT_EQ(q.units[0].aliases, std::vector<String>{read}) << xml;
        EXPECT_EQ(q.units[0].description, text) << xml;
    }
}

// Definition files are written by hand too: blanks, line breaks and comments between the
// elements change nothing.
TEST(UnitsXml, IndentedTextReadsLikeTheCompactOne)
{
    const String compact = kelm::units::toXml(sampleModel());
    // The item texts themselves get no added blanks, since those would count as content. The line
    // breaks inside the second unit's tag stand between attributes, where XML allows them.
    const String indented =
        L"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        L"<units>\n"
        L"  <!-- road -->\n"
        L"  <quantity id=\"speed\" name=\"Speed\">\n"
        L"    <description><![CDATA[Road speed]]></description>\n"
        L"    <attributes>\n"
        L"      <item>\n        <key>kind</key>\n        <value>motion</value>\n      </item>\n"
        L"    </attributes>\n"
        L"    <unit id=\"speed:km/h\" name=\"Kilometres / Hour\" unit=\"km/h\" m=\"1\" c=\"0\"/>\n"
        L"    <unit\n      id=\"speed:mph\" name=\"Miles / Hour\" unit=\"mph\" m=\"0.621371192\" c=\"0\"\n"
        L"      rel_m=\"0.621371192\" rel_c=\"0\" rel=\"km/h\">\n"
        L"      <description><![CDATA[UK]]></description>\n"
        L"      <attributes>\n"
        L"        <item><key>a</key><value>1</value></item>\n"
        L"        <item><key>b</key><value>2</value></item>\n"
        L"      </attributes>\n"
        L"      <aliases>\n        <item>MPH</item>\n        <item>mi/h</item>\n      </aliases>\n"
        L"    </unit>\n"
        L"  </quantity>\n"
        L"  <quantity id=\"distance\" name=\"\">\n"
        L"    <unit id=\"distance:ly\" name=\"Light Year\" unit=\"ly\" m=\"1.05702341e-16\" c=\"0\"/>\n"
        L"  </quantity>\n"
        L"</units>\n";
    // Writing the model again and comparing the texts covers each written field at once.
    EXPECT_EQ(kelm::units::toXml(read(indented)), compact);
}

// A description written by hand as plain text, or in sections with blanks around them, reads
// as the text it holds.
TEST(UnitsXml, DescriptionsReadFromTextOrSections)
{
    // Three spellings of "R&d". Plain text needs "&amp;", while a section holds the ampersand as
    // it is. Blanks outside a section are dropped, and neighbouring sections are joined, here "R&"
    // and "d".
    for (const wchar_t* description :
         {L"<description>R&amp;d</description>", L"<description>\n  <![CDATA[R&d]]>\n</description>",
          L"<description><![CDATA[R&]]><![CDATA[d]]></description>"}) {
        SCOPED_TRACE(String(description).toUtf8());
        // The same element goes into the quantity and into its unit, so both are held to the same
        // rule.
        const UnitsModel model = read(String(L"<units><quantity id=\"q\">") + description + L"<unit id=\"u\">"
                                      + description + L"</unit></quantity></units>");
        ASSERT_EQ(model.rowCount(), 1);
        EXPECT_EQ(model.quantityAt(0)->description, L"R&d");
        ASSERT_EQ(model.quantityAt(0)->units.size(), 1u);
        EXPECT_EQ(model.quantityAt(0)->units[0].description, L"R&d");
    }
}
