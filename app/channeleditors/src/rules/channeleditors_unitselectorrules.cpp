/*
 * Turns unit ids, typed text and key codes into answers for the unit selector, reading the
 * UnitsModel passed in and keeping no state between calls. The look-ups rest on findUnit, where a
 * null result means an unknown unit and the function picks its own fallback. completionRows builds
 * the list's rows, and completionRowPasses then judges one row at a time against the typed text.
 * unitsOverviewHtml walks the same model and appends its HTML piece by piece, with names, ids and
 * colours going through escaped.
 */
#include "rules/channeleditors_unitselectorrules.h"

#include "base/kelm_stringarg.h"
#include "xml/kelm_xmlescape.h"

#include <wx/defs.h>

namespace vlx {

namespace {

using kelm::units::Unit;
using kelm::units::UnitID;
using kelm::units::UnitsModel;

// The apostrophe stays: the overview's attribute values are all in double quotes.
kelm::String escaped(const kelm::String& text)
{
    return kelm::xmlEscape(text, L"'");
}

// Lower-cases the text but not the prefix, so a prefix holding capitals would not match;
// completionRowPasses lowers it once before its three calls. The length test comes first and
// spares the conversion for texts that are too short.
bool startsWithNoCase(const kelm::String& text, const kelm::String& lowerPrefix)
{
    return lowerPrefix.size() <= text.size() && text.toLower().startsWith(lowerPrefix);
}

kelm::String attribute(const wchar_t* name, const kelm::String& value)
{
    // The leading space lets the result follow a tag name or another attribute directly.
    return kelm::String(L" ") + name + L"=\"" + escaped(value) + L"\"";
}

} // namespace

UnitID canonicalUnit(const UnitsModel& units, const UnitID& unit)
{
    const Unit* found = units.findUnit(unit);
    return found != nullptr ? found->id : unit;
}

kelm::String unitFieldText(const UnitsModel& units, const UnitID& unit)
{
    if (unit.isEmpty())
        return kelm::String();
    if (const Unit* found = units.findUnit(unit))
        return kelm::String(L"%0 [%1]").arg(found->name).arg(found->symbol);
    return unit.toString();
}

kelm::String unitToolTip(const UnitsModel& units, const UnitID& unit)
{
    if (unit.isEmpty())
        return kelm::translate(L"No Selection");
    // A null result is passed on as it is; unitDescription has to cope with an unknown unit.
    return unitDescription(units.findUnit(unit));
}

UnitID unitFromTypedText(const UnitsModel& units, const kelm::String& text, const UnitID& current, bool acceptUnknownUnits)
{
    if (text.empty())
        return UnitID();
    const UnitID typed(text);
    if (const Unit* found = units.findUnit(typed))
        return found->id;
    return acceptUnknownUnits ? typed : current;
}

std::vector<UnitsAutoCompleteModelItem> completionRows(const UnitsModel& units, const kelm::String& quantityFilter,
                                                       bool allowNoUnit)
{
    std::vector<UnitsAutoCompleteModelItem> rows;
    // A row without a unit stands for "no unit"; completionRowPasses knows it by its null pointer.
    if (allowNoUnit)
        rows.push_back(UnitsAutoCompleteModelItem{});
    for (const kelm::units::UnitQuantity* quantity : units) {
        if (!quantityFilter.empty() && quantity->id != quantityFilter)
            continue;
        // The rows hold the addresses of the model's own units, so the model must outlive them and
        // keep its units in place. Hence also the loop by reference: a copy would leave dangling
        // pointers.
        for (const Unit& unit : quantity->units)
            rows.push_back(UnitsAutoCompleteModelItem{&unit});
    }
    return rows;
}

bool completionRowPasses(const UnitsAutoCompleteModelItem& row, const kelm::String& typed)
{
    if (row.unit == nullptr || typed.empty())
        return true;
    const kelm::String prefix = typed.toLower();
    const Unit& unit = *row.unit;
    // The symbol is not compared, so a text that matches nothing but a unit's symbol drops the
    // row.
    return startsWithNoCase(unit.id.unit, prefix) || startsWithNoCase(unit.id.quantity, prefix) ||
           startsWithNoCase(unit.name, prefix);
}

TabNavigation tabNavigation(int keyCode, bool shift, bool otherModifiers)
{
    if (keyCode != WXK_TAB || otherModifiers)
        return TabNavigation::None;
    return shift ? TabNavigation::Backward : TabNavigation::Forward;
}

kelm::String unitsOverviewHtml(const UnitsModel& units, const kelm::String& applicationName,
                               const std::optional<UnitsOverviewColours>& colours)
{
    // The body tag stays open here, so that the colour attributes can still be added before its
    // closing bracket.
    kelm::String html(L"<html><body");
    if (colours)
        html += attribute(L"bgcolor", colours->background) + attribute(L"text", colours->text) +
                attribute(L"link", colours->link);
    html += L">";
    html += L"<h2>Units Overview</h2>";
    html += L"<h3>" + escaped(applicationName) + L"</h3>";
    for (const kelm::units::UnitQuantity* quantity : units) {
        html += L"<p><b>" + escaped(quantity->displayName()) + L" Units</b><br>";
        html += L"<table width=\"100%\" border=\"1\" cellpadding=\"5\" cellspacing=\"0\"";
        if (colours)
            html += attribute(L"bordercolor", colours->border) + attribute(L"bordercolorlight", colours->border) +
                    attribute(L"bordercolordark", colours->border);
        html += L">";
        html += L"<tr><th align=\"left\" width=\"50%\">Name</th><th align=\"left\" width=\"20%\">Unit</th>"
                L"<th align=\"left\" width=\"30%\">Math/Script Name</th></tr>";
        for (const Unit& unit : quantity->units) {
            // The third column joins both ids with a colon: quantity "speed" and unit "kph" would
            // read "speed:kph".
            html += L"<tr><td valign=\"top\">" + escaped(unit.name) + L"</td><td valign=\"top\">" +
                    escaped(unit.symbol) + L"</td><td valign=\"top\">" + escaped(quantity->id) + L":" +
                    escaped(unit.id.unit);
            if (!unit.aliases.empty()) {
                html += L"<br><br><i>Aliases:</i>";
                for (const kelm::String& alias : unit.aliases)
                    html += L"<br>" + escaped(alias);
            }
            html += L"</td></tr>";
        }
        html += L"</table></p><br><br>";
    }
    html += L"</body></html>";
    return html;
}

} // namespace vlx
