// The XML form of a function table, read from any text into a table that already holds
// something. A read that fails leaves the table as it was. A table that was read answers
// its lookups and its bounds, sorts and recomputes them, and writes a text that reads back
// into a table of the same kinds and values (integers exactly, reals up to the archive's
// decimals); that text is then stable. Input holding a NUL byte is passed over.
#include "fuzz_support.h"

#include "model/kelmcom_functiontable.h"

#include "base/kelm_exception.h"
#include "data/kelm_numbervalue.h"
#include "xml/kelm_archivexmldoc.h"

#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

using kelm::NumberValue;
using kelmcom::FunctionTable;

namespace {

// The archive writes reals in fixed form with sixteen decimals.
constexpr double DecimalsError = 1.5e-16;

// The kind is printed beside the payload, so that two values with equal payloads but different
// kinds can be told apart in a failure message.
std::string show(const NumberValue& value)
{
    return std::to_string(value.type()) + ":" + std::to_string(value.payload());
}

std::string show(const FunctionTable& table)
{
    std::string text = "bounds " + show(table.lowRaw) + " " + show(table.highRaw) + " " + show(table.lowReal) + " "
                       + show(table.highReal) + (table.interpolate ? " interpolated" : "") + (table.isSigned ? " signed" : "");
    for (const FunctionTable::Entry& entry : table.entries)
        text += " " + show(entry.raw) + "->" + show(entry.real);
    return text;
}

// Allows no tolerance at all. It serves the two places where nothing may differ: the table after a
// refused read, and the second round trip through the text.
bool identical(const NumberValue& a, const NumberValue& b)
{
    return a.type() == b.type() && a.payload() == b.payload();
}

// Same kind; integers exactly, reals up to the written decimals (a NaN equals a NaN).
bool nearlyEqual(const NumberValue& a, const NumberValue& b)
{
    // Kinds come first, because an integer 1 and a real 1.0 would otherwise compare equal once
    // both are turned into doubles.
    if (a.type() != b.type())
        return false;
    // Integers must not go through double: 9223372036854775807 and 9223372036854775806 both round
    // to the same double there, and a change of one would pass unseen.
    if (!NumberValue::isFloatingType(a.type()))
        return a.payload() == b.payload();
    const double x = a.toDouble();
    const double y = b.toDouble();
    // A NaN is unequal even to itself, so it has to be settled before the comparisons below. A NaN
    // against a number is a difference.
    if (std::isnan(x) || std::isnan(y))
        return std::isnan(x) && std::isnan(y);
    // Equal infinities are accepted here; their difference is NaN and would fail the tolerance
    // test.
    if (x == y)
        return true;
    // The tolerance is absolute up to a magnitude of 1 and grows with x beyond it: 1.5e-16 for
    // 0.25, 1.5e-13 for 1000. The finiteness tests are needed because an infinite x makes both the
    // difference and the tolerance infinite, so any finite y would pass.
    return std::isfinite(x) && std::isfinite(y) && std::fabs(x - y) <= DecimalsError * std::max(1.0, std::fabs(x));
}

// The caller passes the value comparison, so one walk serves the exact and the tolerant check.
// Entries are matched by position, so a changed order counts as a difference.
template <class Same>
bool sameTable(const FunctionTable& a, const FunctionTable& b, Same same)
{
    // Comparing the entry counts here is what allows the loop below to index b by the size of a.
    if (a.interpolate != b.interpolate || a.isSigned != b.isSigned || a.entries.size() != b.entries.size()
        || !same(a.lowRaw, b.lowRaw) || !same(a.highRaw, b.highRaw) || !same(a.lowReal, b.lowReal)
        || !same(a.highReal, b.highReal))
        return false;
    for (std::size_t i = 0; i < a.entries.size(); ++i) {
        if (!same(a.entries[i].raw, b.entries[i].raw) || !same(a.entries[i].real, b.entries[i].real))
            return false;
    }
    return true;
}

// Takes the table by value because the same serialize call both loads and saves; the caller's
// const table is never handed to it.
std::string writeXml(FunctionTable table)
{
    kelm::ArchiveXmlDoc archive(kelm::Archive::Save);
    {
        // The inner braces end the lifetime of this element before the text is taken from the
        // archive.
        const kelm::ArchiveElement element(archive, L"table");
        table.serialize(archive);
    }
    std::string text;
    archive.toUtf8(text);
    return text;
}

// Into the first element of the text, whatever its name.
void readXml(std::string_view text, FunctionTable& table)
{
    kelm::ArchiveXmlDoc archive(kelm::Archive::Load);
    // Parsing gets both ends of the text, so the view needs no terminating zero. It also runs
    // before the table is handed on, so malformed XML is refused without touching it.
    archive.parse(text.data(), text.data() + text.size());
    // Children without a name are stepped over, and siblings after the first named element are not
    // read. If there is no named element, the function returns normally and the table keeps its
    // starting content.
    while (archive.enterNextChild()) {
        if (!archive.currentElementName().empty()) {
            table.serialize(archive);
            archive.endElement();
            return;
        }
        archive.endElement();
    }
}

// Reads over a copy of a filled table, so that anything the read fails to replace shows up as a
// difference. An exception is a failure here, unlike for raw input, since the program wrote this
// text itself.
FunctionTable readWritten(const std::string& text, const FunctionTable& start)
{
    FunctionTable table = start;
    try {
        readXml(text, table);
    } catch (const kelm::Exception& e) {
        FUZZ_CHECK(false, "a written table does not read: " + e.message().toUtf8() + "\n" + text);
    }
    return table;
}

// Every query of a table read from outside answers; the sorted copy is ordered.
void checkQueries(const FunctionTable& table)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The fixed probes are the awkward ones: a negative integer, a fraction, an infinity, a NaN
    // and the largest signed and unsigned 64-bit values. The table's own raws and reals join them,
    // and each is asked in both directions.
    std::vector<NumberValue> probes{NumberValue::fromInt64(-1, NumberValue::Int32), NumberValue::fromDouble(0.5),
                                    NumberValue::fromDouble(-inf), NumberValue::fromDouble(std::nan("")),
                                    NumberValue::fromInt64(std::numeric_limits<std::int64_t>::max()),
                                    NumberValue(~std::uint64_t{0}, NumberValue::UInt64)};
    for (const FunctionTable::Entry& entry : table.entries) {
        probes.push_back(entry.raw);
        probes.push_back(entry.real);
    }
    for (const NumberValue& probe : probes) {
        (void)table.realFromRaw(probe);
        (void)table.rawFromReal(probe);
    }
    (void)table.minimumReal();
    (void)table.maximumReal();
    // Index 65535 is the largest the type holds, and in an empty table even 0 lies past the end.
    for (const std::uint16_t index : {std::uint16_t{0}, std::uint16_t{1}, std::uint16_t{65535}}) {
        (void)table.rawAt(index);
        (void)table.realAt(index);
    }

    // Sorting works on a copy, because the caller goes on to write the table as it was read.
    FunctionTable sorted = table;
    sorted.rebuild();
    FUZZ_CHECK(sorted.entries.size() == table.entries.size(), "sorting lost entries: " + show(table));
    // This loop looks at where NaN raws stand: after the first one, each later raw must be NaN
    // too. Raws 1, NaN, 2 fail at i = 2. Tables with fewer than two entries skip it.
    for (std::size_t i = 1; i < sorted.entries.size(); ++i) {
        const NumberValue& before = sorted.entries[i - 1].raw;
        const NumberValue& after = sorted.entries[i].raw;
        const bool nanBefore = NumberValue::isFloatingType(before.type()) && std::isnan(before.toDouble());
        FUZZ_CHECK(!nanBefore || (NumberValue::isFloatingType(after.type()) && std::isnan(after.toDouble())),
                   "a NaN raw sorted before a number: " + show(sorted));
    }
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    // The seeds cover a full table with mixed kinds, one with attributes left out, one with
    // integer extremes, NaN and an infinity, and one with words in place of a flag and a number.
    return {bytesOf("<table lowreal_t=\"132\" lowreal=\"-2\" highreal_t=\"2\" highreal=\"9\" lowraw_t=\"72\" lowraw=\"0.25\""
                    " highraw_t=\"72\" highraw=\"4\" interpolate=\"0\" signed=\"1\"><map raw_t=\"132\" raw=\"-2\""
                    " real_t=\"72\" real=\"0.25\"/><map raw_t=\"2\" raw=\"9\" real_t=\"72\" real=\"4\"/></table>"),
            bytesOf("<table lowreal=\"-4\" highreal=\"12\" lowraw=\"2\" highraw=\"3.5\"><map real=\"1.5\"/>"
                    "<map raw=\"12\"/><map raw=\"-4\" real_t=\"68\" real=\"2.5\"/></table>"),
            bytesOf("<t><map raw_t=\"136\" raw=\"9223372036854775807\"/><map raw_t=\"8\" raw=\"18446744073709551615\""
                    " real=\"nan\"/><map raw_t=\"72\" raw=\"nan\" real=\"-inf\"/><map raw_t=\"34\" raw=\"7\"/></t>"),
            bytesOf("<table interpolate=\"maybe\"><map raw=\"x\"/></table>")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (text.find('\0') != std::string_view::npos)
        return 0;

    // The starting table is not empty, so a refused read that had already cleared or partly filled
    // it is caught by the comparison in the handler.
    FunctionTable before;
    before.entries = {{NumberValue::fromInt64(1, NumberValue::Int32), NumberValue::fromDouble(10.0)},
                      {NumberValue::fromInt64(5, NumberValue::Int32), NumberValue::fromDouble(-3.0)}};
    before.rebuild();
    before.interpolate = false;
    FunctionTable table = before;
    try {
        readXml(text, table);
    } catch (const kelm::Exception&) {
        FUZZ_CHECK(sameTable(table, before, identical), "a refused text changed the table: " + show(table));
        return 0;
    }
    checkQueries(table);

    // The first trip may lose digits beyond the written decimals, so it is compared with a
    // tolerance. The second starts from values that already came from such a text and must match
    // exactly. Both reads begin from the same table, so leftovers cannot differ between them.
    const std::string written = writeXml(table);
    const FunctionTable back = readWritten(written, before);
    FUZZ_CHECK(sameTable(back, table, nearlyEqual), "a table reads back changed: " + show(table) + "\n" + written);
    const std::string again = writeXml(back);
    FUZZ_CHECK(sameTable(readWritten(again, before), back, identical), "a written table is not stable: " + again);
    return 0;
}
