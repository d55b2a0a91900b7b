// The unit selector's window-free rules over the built-in units: the field's text and tool
// tip, what a committed text selects (also for text that is no unit at all), the completion
// rows and the row filter, the Tab keys, and the units overview in its coloured and plain
// forms over a small hand-made model.
#include "rules/channeleditors_unitselectorrules.h"

#include <gtest/gtest.h>

#include <wx/defs.h>

#include <string>
#include <vector>

using kelm::String;
using kelm::units::Unit;
using kelm::units::UnitID;
using kelm::units::UnitQuantity;
using kelm::units::UnitsModel;

namespace {

// Each call has to give the same model object: the completion tests take rows from one call and
// compare their unit addresses with those from another.
const UnitsModel& builtin()
{
    return kelm::units::builtinUnits();
}

std::size_t unitCount(const UnitsModel& units)
{
    std::size_t count = 0;
    for (const UnitQuantity* quantity : units)
        count += quantity->units.size();
    return count;
}

// Labels an id in failure messages and marks one that carries a qualifier.
std::string text(const UnitID& id)
{
    return id.toString().toUtf8() + (id.qualifier.empty() ? "" : " (qualified)");
}

} // namespace

TEST(UnitSelectorRules, FieldTextAndToolTipOfKnownUnknownAndNoUnit)
{
    struct Case
    {
        UnitID unit;
        const char* field;
        const char* tip;
    };
    // The tip is the identifier, then the symbol and the name in brackets. No unit and an unknown
    // unit are opposites here: no unit leaves the field empty but has a tip, while an unknown one
    // shows its own identifier and has no tip.
    const Case cases[] = {
        {UnitID(), "", "No Selection"},
        {UnitID(L"speed:km/h"), "Kilometres / Hour [km/h]", "speed:km/h [km/h, Kilometres / Hour]"},
        // Found by its alias, shown as the unit it is.
        {UnitID(L"kph"), "Kilometres / Hour [km/h]", "speed:km/h [km/h, Kilometres / Hour]"},
        {UnitID(L"furlongs"), "furlongs", ""},
        {UnitID(L"speed:warp"), "speed:warp", ""},
        {UnitID(L"warp", L""), "warp", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vlx::unitFieldText(builtin(), c.unit).toUtf8(), c.field) << text(c.unit);
        EXPECT_EQ(vlx::unitToolTip(builtin(), c.unit).toUtf8(), c.tip) << text(c.unit);
    }
}

TEST(UnitSelectorRules, CanonicalUnitIsTheFoundUnitsOwnIdentifier)
{
    EXPECT_EQ(vlx::canonicalUnit(builtin(), UnitID(L"kph")).toString(), L"speed:km/h");
    // The built-in unit lists both KPH and kph as aliases, as the last test's HTML shows, so this
    // pair does not prove that the look-up ignores case.
    EXPECT_EQ(vlx::canonicalUnit(builtin(), UnitID(L"KPH")).toString(), L"speed:km/h");
    EXPECT_EQ(vlx::canonicalUnit(builtin(), UnitID(L"speed:km/h:gps")).toString(), L"speed:km/h")
        << "the found unit's own identifier, whose qualifier is empty";
    EXPECT_EQ(vlx::canonicalUnit(builtin(), UnitID(L"speed:warp")).toString(), L"speed:warp") << "unknown: as given";
    EXPECT_TRUE(vlx::canonicalUnit(builtin(), UnitID()).isEmpty());
}

TEST(UnitSelectorRules, TypedTextSelectsTheFoundUnitElseTheTypedOneOnlyWhenAccepted)
{
    // None of the typed texts below names this unit, so a result of temperature:C can only be the
    // previous selection being kept.
    const UnitID current(L"temperature:C");
    struct Case
    {
        const wchar_t* typed;
        const char* strict;     // unknown units refused
        const char* accepting;  // unknown units kept as typed
    };
    // Empty text clears the selection in both modes; it does not count as an unknown unit. A
    // unit's name works as well as its identifier: "Kilometre" gives distance:km.
    const Case cases[] = {
        {L"", "", ""},
        {L"kph", "speed:km/h", "speed:km/h"},
        {L"speed:km/h", "speed:km/h", "speed:km/h"},
        {L"Kilometre", "distance:km", "distance:km"},
        {L"furlongs", "temperature:C", "furlongs"},
        {L"speed:warp", "temperature:C", "speed:warp"},
        // A found unit's quantity decides: km/h is no distance.
        {L"distance:km/h", "temperature:C", "distance:km/h"},
        {L"a:b:c:d", "temperature:C", "a:b:c:d"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vlx::unitFromTypedText(builtin(), String(c.typed), current, false).toString().toUtf8(), c.strict)
            << String(c.typed).toUtf8();
        EXPECT_EQ(vlx::unitFromTypedText(builtin(), String(c.typed), current, true).toString().toUtf8(), c.accepting)
            << String(c.typed).toUtf8();
    }
    // Only the first two colons split the text; what follows stays together in the qualifier,
    // further colons included.
    const UnitID split = vlx::unitFromTypedText(builtin(), String(L"a:b:c:d"), current, true);
    EXPECT_EQ(split.quantity, L"a");
    EXPECT_EQ(split.unit, L"b");
    EXPECT_EQ(split.qualifier, L"c:d");
}

TEST(UnitSelectorRules, AnyTypedTextGivesAUnitTheEmptyUnitOrThePreviousOne)
{
    const UnitID current(L"speed:km/h");
    // The explicit length of 4 keeps the null character inside the text; without it the string
    // would end at "km".
    const std::vector<String> texts = {String(20000, L'k'), String(L":::"), String(L":"), String(L"speed:"),
                                       String(L":km/h"), String(L"\U0001F600:\U0001F600"), String(L"\u00b0C"),
                                       String(L"km\u0000h", 4), String(L"<b>&amp;</b>")};
    for (const String& typed : texts) {
        for (const bool accept : {false, true}) {
            UnitID result;
            // The assignment sits inside the assertion so that the checks below can use the
            // result. A throw ends the test here.
            ASSERT_NO_THROW(result = vlx::unitFromTypedText(builtin(), typed, current, accept)) << typed.toUtf8();
            const bool known = builtin().findUnit(result) != nullptr;
            // The typed text is parsed by the same constructor for the comparison, so a text with
            // colons is compared part by part, not as one string.
            const bool asTyped = accept && result == UnitID(typed);
            EXPECT_TRUE(result.isEmpty() || result == current || known || asTyped) << typed.toUtf8();
            // With unknown units refused, the rule is tighter: neither the typed text nor an empty
            // unit will do. No text in the list is empty, so nothing here asks for the selection
            // to be cleared.
            if (!accept)
                EXPECT_TRUE(result == current || known) << typed.toUtf8();
        }
    }
}

TEST(UnitSelectorRules, CompletionRowsStartWithNoUnitThenFollowTheQuantities)
{
    const std::vector<vlx::UnitsAutoCompleteModelItem> all = vlx::completionRows(builtin(), String(), true);
    // The extra row is the no-unit row, which the last argument switches on. This check is an
    // ASSERT because front() needs at least one row.
    ASSERT_EQ(all.size(), 1 + unitCount(builtin()));
    EXPECT_EQ(all.front().unit, nullptr);
    // Row 0 is the no-unit row, so the units start at 1.
    std::size_t at = 1;
    for (const UnitQuantity* quantity : builtin()) {
        for (const Unit& unit : quantity->units) {
            ASSERT_LT(at, all.size());
            // Addresses are compared, not contents: a row points into the model and is usable only
            // while the model lives.
            EXPECT_EQ(all[at++].unit, &unit) << "rows are the model's own units, in its order";
        }
    }

    const std::vector<vlx::UnitsAutoCompleteModelItem> noNone = vlx::completionRows(builtin(), String(), false);
    ASSERT_EQ(noNone.size(), unitCount(builtin()));
    EXPECT_NE(noNone.front().unit, nullptr);

    // The second argument limits the rows to one quantity, by its id; an empty one, as above,
    // takes them all.
    const std::vector<vlx::UnitsAutoCompleteModelItem> speed = vlx::completionRows(builtin(), String(L"speed"), true);
    ASSERT_EQ(speed.size(), 1 + builtin().quantity(L"speed")->units.size());
    EXPECT_EQ(speed.front().unit, nullptr);
    for (std::size_t row = 1; row < speed.size(); ++row)
        EXPECT_EQ(speed[row].unit->id.quantity, L"speed");

    // An unknown quantity does not fall back to the full list. What remains is the no-unit row, or
    // nothing when that is switched off.
    EXPECT_EQ(vlx::completionRows(builtin(), String(L"no such quantity"), true).size(), 1u);
    EXPECT_TRUE(vlx::completionRows(builtin(), String(L"no such quantity"), false).empty());
}

TEST(UnitSelectorRules, RowFilterKeepsUnitsWhoseIdQuantityOrNameStartsWithTheTextInAnyCase)
{
    // The arguments are name, symbol and id, in that order. No model holds these two units, so
    // their quantity ids are set by hand.
    Unit unit(L"Kilometres / Hour", L"km/h", L"kph", 1, 0);
    unit.id.quantity = L"speed";
    Unit litres(L"Litres / Kilometre", L"L/km", L"L/km", 1, 0);
    litres.id.quantity = L"consumption";
    const vlx::UnitsAutoCompleteModelItem row{&unit};
    const vlx::UnitsAutoCompleteModelItem other{&litres};
    // Empty braces leave the unit pointer null, which is what marks the no-unit row.
    const vlx::UnitsAutoCompleteModelItem none{};
    struct Case
    {
        const wchar_t* typed;
        bool kept;
        bool otherKept;
    };
    // The typed text must be a prefix of a field, never the reverse: "litres / kilometre and more"
    // runs past the name and fails. It is not trimmed, so "kph " with its trailing space matches
    // nothing. "l/" finds the other unit by its id, L/km.
    const Case cases[] = {
        {L"", true, true},
        {L"kp", true, false},        // the unit id
        {L"KPH", true, false},
        {L"Spe", true, false},       // the quantity id
        {L"kilometres /", true, false}, // the name, whatever its case
        {L"kilometre", true, false},
        {L"km", false, false},       // in the symbol and inside an id, at the start of none
        {L"h", false, false},
        {L"kph ", false, false},
        {L"l/", false, true},
        {L"litres / kilometre and more", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vlx::completionRowPasses(row, String(c.typed)), c.kept) << String(c.typed).toUtf8();
        EXPECT_EQ(vlx::completionRowPasses(other, String(c.typed)), c.otherKept) << String(c.typed).toUtf8();
        EXPECT_TRUE(vlx::completionRowPasses(none, String(c.typed))) << "the no-unit row always stays";
    }
}

TEST(UnitSelectorRules, TypingKmKeepsEveryUnitStartingWithKmAndTheNoUnitRowFirst)
{
    const std::vector<vlx::UnitsAutoCompleteModelItem> rows = vlx::completionRows(builtin(), String(), true);
    std::vector<const Unit*> kept;
    bool noneFirst = false;
    for (std::size_t at = 0; at < rows.size(); ++at) {
        if (!vlx::completionRowPasses(rows[at], String(L"KM")))
            continue;
        if (rows[at].unit == nullptr)
            noneFirst = at == 0;
        else
            kept.push_back(rows[at].unit);
    }
    EXPECT_TRUE(noneFirst);
    // The expected number is worked out from the fields themselves, without calling the filter, so
    // that an error in the filter cannot hide in both counts.
    std::size_t expected = 0;
    for (const UnitQuantity* quantity : builtin()) {
        for (const Unit& unit : quantity->units) {
            const bool starts = unit.id.unit.toLower().startsWith(String(L"km")) ||
                                unit.id.quantity.toLower().startsWith(String(L"km")) ||
                                unit.name.toLower().startsWith(String(L"km"));
            expected += starts ? 1 : 0;
        }
    }
    EXPECT_EQ(kept.size(), expected);
    // Two counts of 0 would also be equal, so the list must hold something for the comparison to
    // mean anything.
    ASSERT_FALSE(kept.empty());
    bool sawKm = false;
    bool sawKmPerHour = false;
    for (const Unit* unit : kept) {
        // Both units looked for here pass by their unit ids, km and km/h. The name "Kilometres /
        // Hour" does not start with "km".
        sawKm = sawKm || unit->id.toString() == L"distance:km";
        sawKmPerHour = sawKmPerHour || unit->id.toString() == L"speed:km/h";
    }
    EXPECT_TRUE(sawKm);
    EXPECT_TRUE(sawKmPerHour);
}

TEST(UnitSelectorRules, TabAndShiftTabAloneNavigate)
{
    struct Case
    {
        int key;
        bool shift;
        bool other;
        vlx::TabNavigation want;
    };
    // Shift only picks the direction. The third value overrules it: once set, Tab gives None with
    // or without Shift. Shift has no effect on other keys either, as the 'a' row shows.
    const Case cases[] = {
        {WXK_TAB, false, false, vlx::TabNavigation::Forward},
        {WXK_TAB, true, false, vlx::TabNavigation::Backward},
        {WXK_TAB, false, true, vlx::TabNavigation::None},
        {WXK_TAB, true, true, vlx::TabNavigation::None},
        {WXK_RETURN, false, false, vlx::TabNavigation::None},
        {'a', true, false, vlx::TabNavigation::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(vlx::tabNavigation(c.key, c.shift, c.other), c.want) << c.key << " " << c.shift << " " << c.other;
}

namespace {

// Two quantities: one named, whose units carry markup, an apostrophe and aliases; one known
// by its id alone.
UnitsModel overviewModel()
{
    UnitsModel model;
    // Both the id and the name hold characters that HTML reserves, so a missed escape in either
    // the heading or the script name shows up.
    UnitQuantity* first = model.addQuantity(String(L"q<1>"), String(L"Q & A"));
    first->addUnit(Unit(String(L"<b>Bold</b>"), String(L"it's"), String(L"u1"), 1, 0));
    // The outer constructor takes a finished unit and adds its list of aliases.
    first->addUnit(Unit(Unit(String(L"Two"), String(L"2"), String(L"u2"), 2, 0), {String(L"two"), String(L"<ii>")}));
    // With an empty name, the heading has to fall back to the id and read "plain Units".
    UnitQuantity* second = model.addQuantity(String(L"plain"), String());
    second->addUnit(Unit(String(L"One"), String(L"1"), String(L"p"), 1, 0));
    return model;
}

const wchar_t* const Header = L"<tr><th align=\"left\" width=\"50%\">Name</th><th align=\"left\" width=\"20%\">Unit</th>"
                              L"<th align=\"left\" width=\"30%\">Math/Script Name</th></tr>";

} // namespace

TEST(UnitSelectorRules, PlainOverviewListsEveryQuantityAndUnitInOrderEscaped)
{
    // Passing no colours selects the plain form. The program name is escaped like the units'
    // texts.
    const String html = vlx::unitsOverviewHtml(overviewModel(), String(L"KELM <Screen> Mill"), std::nullopt);
    const String table = L"<table width=\"100%\" border=\"1\" cellpadding=\"5\" cellspacing=\"0\">";
    // The first literal is wrapped in String because two plain literals cannot be joined with +.
    // Of the reserved characters, &, < and > are replaced, while the apostrophe in "it's" stays as
    // it is. The alias block appears only for the unit that has aliases.
    const String expected =
        String(L"<html><body><h2>Units Overview</h2><h3>KELM &lt;Screen&gt; Mill</h3>") +
        L"<p><b>Q &amp; A Units</b><br>" + table + Header +
        L"<tr><td valign=\"top\">&lt;b&gt;Bold&lt;/b&gt;</td><td valign=\"top\">it's</td>"
        L"<td valign=\"top\">q&lt;1&gt;:u1</td></tr>"
        L"<tr><td valign=\"top\">Two</td><td valign=\"top\">2</td>"
        L"<td valign=\"top\">q&lt;1&gt;:u2<br><br><i>Aliases:</i><br>two<br>&lt;ii&gt;</td></tr>"
        L"</table></p><br><br>"
        L"<p><b>plain Units</b><br>" +
        table + Header + L"<tr><td valign=\"top\">One</td><td valign=\"top\">1</td><td valign=\"top\">plain:p</td></tr>" +
        L"</table></p><br><br></body></html>";
    EXPECT_EQ(html.toUtf8(), expected.toUtf8());
    EXPECT_EQ(html.find(L"color"), String::npos) << "the print form carries no colour";
}

TEST(UnitSelectorRules, ColouredOverviewPutsTheColoursOnTheBodyAndEveryTable)
{
    // The order is background, text, border, link. All four values differ, so a mix-up between
    // them would change the HTML.
    const vlx::UnitsOverviewColours colours{String(L"#FFFFFF"), String(L"#000000"), String(L"#A0A0A0"),
                                            String(L"#3399FF")};
    const String html = vlx::unitsOverviewHtml(overviewModel(), String(L"App"), colours);
    // Position 0 means that the document starts with exactly this text, not merely that it
    // contains it.
    EXPECT_EQ(html.find(L"<html><body bgcolor=\"#FFFFFF\" text=\"#000000\" link=\"#3399FF\"><h2>"), 0u);
    const String table = L"<table width=\"100%\" border=\"1\" cellpadding=\"5\" cellspacing=\"0\" "
                         L"bordercolor=\"#A0A0A0\" bordercolorlight=\"#A0A0A0\" bordercolordark=\"#A0A0A0\">";
    const std::size_t first = html.find(table);
    ASSERT_NE(first, String::npos);
    // The search resumes one character past the first hit; from the same place it would find the
    // first table again.
    EXPECT_NE(html.find(table, first + 1), String::npos) << "both quantities' tables";
    // Otherwise the same text as the plain form.
    String stripped = html;
    stripped.Replace(L" bgcolor=\"#FFFFFF\" text=\"#000000\" link=\"#3399FF\"", L"");
    // Both tables have to lose their border attributes here, or the comparison with the plain form
    // fails.
    stripped.Replace(L" bordercolor=\"#A0A0A0\" bordercolorlight=\"#A0A0A0\" bordercolordark=\"#A0A0A0\"", L"");
    EXPECT_EQ(stripped, vlx::unitsOverviewHtml(overviewModel(), String(L"App"), std::nullopt));
}

TEST(UnitSelectorRules, BuiltInOverviewShowsAUnitWithoutAliasesByItsScriptNameAlone)
{
    const String html = vlx::unitsOverviewHtml(builtin(), String(L"App"), std::nullopt);
    // The closing tag directly after the identifier proves that no alias block follows it.
    EXPECT_NE(html.find(L"<td valign=\"top\">distance:km</td>"), String::npos);
    EXPECT_NE(html.find(L"<td valign=\"top\">speed:km/h<br><br><i>Aliases:</i><br>KPH<br>kph</td>"), String::npos);
    std::size_t tables = 0;
    // Each search starts one past the last hit, so a table is counted once, and the loop ends when
    // nothing more is found.
    for (std::size_t at = html.find(L"<table"); at != String::npos; at = html.find(L"<table", at + 1))
        ++tables;
    // The model's rowCount() is its number of quantities, and each of them gets one table. It is
    // cast because the counter is unsigned.
    EXPECT_EQ(tables, static_cast<std::size_t>(builtin().rowCount()));
}
