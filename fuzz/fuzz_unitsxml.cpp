// The units XML text of an ECU definition, read into a units model. A model that was read
// writes a text that reads back without an error into the same quantities and units: the
// same names, symbols, descriptions, aliases and attributes, and factors bit for bit; a NUL
// or any other control character read from the input comes back too.
#include "fuzz_support.h"
#include "fuzz_text.h"

#include "base/kelm_exception.h"
#include "base/kelm_string.h"
#include "units/kelm_units.h"
#include "units/kelm_unitsxml.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using kelm::String;
using kelm::units::Unit;
using kelm::units::UnitQuantity;
using kelm::units::UnitsModel;

bool sameFactor(double a, double b)
{
    // Every NaN is written "nan", so only its being a NaN survives.
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Only a relative unit writes its relative pair. A quantity id holding ':' makes the unit ids
// of its units ambiguous text, so ids are compared only without one.
bool sameUnit(const UnitQuantity& quantity, const Unit& a, const Unit& b)
{
    const bool relative = !a.rel.empty();
    const bool plainIds = quantity.id.find(L':') == String::npos;
    return a.name == b.name && a.symbol == b.symbol && a.rel == b.rel && a.aliases == b.aliases
           && a.attributes == b.attributes && a.description == b.description && a.isUser == b.isUser
           && sameFactor(a.m, b.m) && sameFactor(a.c, b.c)
           && (!relative || (sameFactor(a.rel_m, b.rel_m) && sameFactor(a.rel_c, b.rel_c)))
           && (!plainIds || a.id == b.id);
}

void checkSame(const UnitsModel& read, const UnitsModel& back, const String& text)
{
    FUZZ_CHECK(back.rowCount() == read.rowCount(), "quantities lost in writing: " + text.toUtf8());
    for (int row = 0; row < read.rowCount(); ++row) {
        const UnitQuantity& a = *read.quantityAt(row);
        const UnitQuantity& b = *back.quantityAt(row);
        FUZZ_CHECK(a.id == b.id && a.name == b.name && a.description == b.description && a.attributes == b.attributes,
                   "a quantity changed in writing: " + text.toUtf8());
        FUZZ_CHECK(a.units.size() == b.units.size(), "units lost in writing: " + text.toUtf8());
        for (std::size_t i = 0; i < a.units.size(); ++i)
            FUZZ_CHECK(sameUnit(a, a.units[i], b.units[i]), "a unit changed in writing: " + text.toUtf8());
    }
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    using namespace std::string_view_literals;
    return {bytesOf("<units><quantity id=\"speed\" name=\"Speed\" override=\"1\"><description><![CDATA[d]]>"
                    "</description><attributes><item><key>k</key><value>v</value></item></attributes>"
                    "<unit id=\"speed:km/h\" name=\"Kilometres / Hour\" unit=\"km/h\" m=\"1\" c=\"0\"/>"
                    "<unit id=\"mph\" long_name=\"Miles\" display_unit=\"mi\" m=\"0.621371192\" rel_m=\"1e-3\" "
                    "rel=\"speed:km/h\" user_src=\"km/h\"><aliases><item>MPH</item></aliases></unit></quantity>"
                    "</units>"),
            bytesOf("<units><quantity id=\"\"/><quantity id=\"d\"><unit id=\"d:ly\" m=\"1.05702341e-16\" c=\"-inf\"/>"
                    "</quantity><quantity id=\"d\"/></units>"),
            bytesOf("<units><quantity id=\"a:b\"><unit id=\"x:y:z\" m=\"nan\" rel=\"q:r\"/></quantity></units>"),
            bytesOf("<units><quantity id=\"q\" name=\"a\0b&#x0;&#xD800;\x01\">"
                    "<description><![CDATA[\0]]></description></quantity></units>"sv)};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const std::optional<std::wstring> text = fuzz::strictUtf8(bytes);
    if (!text)
        return 0;
    UnitsModel read;
    try {
        kelm::units::fromXml(read, String(*text));
    } catch (const kelm::Exception&) {
        // What was appended before the error stays and must write as well.
    }
    const String written = kelm::units::toXml(read);
    UnitsModel back;
    try {
        kelm::units::fromXml(back, written);
    } catch (const kelm::Exception& e) {
        FUZZ_CHECK(false, "a written units text does not read: " + e.message().toUtf8() + "\n" + written.toUtf8());
    }
    checkSame(read, back, written);
    return 0;
}
