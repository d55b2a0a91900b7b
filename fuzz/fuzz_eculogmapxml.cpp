// The "logmap" element of a calibration file, read from any text into a log map of a small
// document. A log map that was read writes its settings back; they read again into a fresh
// log map with the same settings (reals up to the archive's decimals), name and UUID, and
// written once more they read back equal. Input that is no valid UTF-8 or holds a NUL is
// passed over.
#include "fuzz_support.h"
#include "fuzz_text.h"

#include "model/kelmcom_kyn.h"
#include "model/kelmcom_logmap.h"
#include "model/kelmcom_parameter.h"
#include "model/kelmcom_table.h"

#include "base/kelm_exception.h"
#include "core/kelm_guardedobject.h"
#include "xml/kelm_archivexml.h"

#include <array>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

using kelmcom::Kyn;
using kelmcom::LogMap;

namespace {

// Reals are written fixed with fourteen decimals.
constexpr double DecimalsError = 1e-14;

// Parameters "Lambda", "Rpm" and "Load"; maps "Base" and "Wanted".
kelm::RefCountedGuardedPtr<Kyn> smallDocument()
{
    // The caller's counted pointer keeps this document alive; the log maps added to it later refer
    // to these parameters and maps.
    kelm::RefCountedGuardedPtr<Kyn> kyn{new Kyn};
    // The seeds spell some of these names in another letter case ("RPM", "LOAD", "WANTED") and
    // also use one that is absent here ("Nobody"), so the look-up meets exact, differing and
    // unknown names.
    for (const wchar_t* name : {L"Lambda", L"Rpm", L"Load"}) {
        auto parameter = std::make_unique<kelmcom::Parameter>();
        parameter->setName(name);
        parameter->setRef(kelmcom::DataRef{0x10, 1, 0});
        kyn->parameters.append(std::move(parameter));
    }
    for (const wchar_t* name : {L"Base", L"Wanted"}) {
        auto map = std::make_unique<kelmcom::Map>();
        map->setName(name);
        map->xAxis().count = 4;
        map->yAxis().count = 3;
        kyn->maps.append(std::move(map));
    }
    return kyn;
}

LogMap& newLogMap(Kyn& kyn)
{
    // The cast holds because the appended object is the LogMap made in this same expression. The
    // document takes ownership, so the reference must not outlive the document; the entry point
    // goes on using earlier log maps after it has appended further ones.
    return *static_cast<LogMap*>(kyn.logMaps.append(std::make_unique<LogMap>()));
}

std::string show(const LogMap& m)
{
    // This text serves failure messages only. std::to_string gives a double six decimals, so two
    // reals that differ by 1e-9 fail the comparison yet look alike here; the XML printed beside
    // them shows more digits.
    std::string text = "map " + std::to_string(m.mapBaseIndex()) + " log " + std::to_string(m.logParameterIndex())
                       + " times " + std::to_string(m.removeTime()) + "/" + std::to_string(m.weightTime()) + " sec "
                       + std::to_string(m.hasSecondary()) + ":" + std::to_string(m.secondaryIndex()) + " ["
                       + std::to_string(m.secondaryMinimum()) + "," + std::to_string(m.secondaryMaximum()) + "] ter "
                       + std::to_string(m.hasTertiary()) + ":" + std::to_string(m.tertiaryIndex()) + " ["
                       + std::to_string(m.tertiaryMinimum()) + "," + std::to_string(m.tertiaryMaximum()) + "] site "
                       + std::to_string(m.siteAccuracy()) + " w100 " + std::to_string(m.weightFor100Percent())
                       + " filter " + std::to_string(m.filterType()) + ":" + std::to_string(m.filterLimit()) + " mod "
                       + std::to_string(m.useModMap()) + " limits";
    for (const double limit : m.changeLimits())
        text += " " + std::to_string(limit);
    return text;
}

std::array<double, 8> reals(const LogMap& m)
{
    // The order carries no meaning, but sameSettings compares by position and holdsNaN scans the
    // same array. A further real setting has to be added here, with the array size, or both will
    // pass over it.
    const auto& limits = m.changeLimits();
    return {m.secondaryMinimum(), m.secondaryMaximum(), m.tertiaryMinimum(), m.tertiaryMaximum(),
            limits[0],            limits[1],            limits[2],           limits[3]};
}

bool nearlyEqual(double x, double y)
{
    // NaN has to be dealt with first, since every later comparison with it is false.
    if (std::isnan(x) || std::isnan(y))
        return std::isnan(x) && std::isnan(y);
    // Equal infinities must be accepted here: their difference is NaN, and the finite test below
    // would turn them down.
    if (x == y)
        return true;
    // The tolerance is absolute up to a magnitude of 1 and grows with x beyond it: 1e-14 for 0.5,
    // 1e-12 for 100. A fixed 1e-14 would be too strict for large values, as neighbouring doubles
    // near 100 already lie about 1.4e-14 apart.
    return std::isfinite(x) && std::isfinite(y) && std::fabs(x - y) <= DecimalsError * std::max(1.0, std::fabs(x));
}

// The settings operator== compares, with reals up to the written decimals and NaN equal to
// NaN (operator== never takes a NaN for equal).
bool sameSettings(const LogMap& a, const LogMap& b)
{
    const auto x = reals(a);
    const auto y = reals(b);
    for (std::size_t i = 0; i < x.size(); ++i)
        if (!nearlyEqual(x[i], y[i]))
            return false;
    // Whole numbers, flags and indexes must match exactly. Comparing indexes makes sense only for
    // log maps of the same document. Name and UUID are left to the caller.
    return a.mapBaseIndex() == b.mapBaseIndex() && a.logParameterIndex() == b.logParameterIndex()
           && a.removeTime() == b.removeTime() && a.weightTime() == b.weightTime()
           && a.hasSecondary() == b.hasSecondary() && a.secondaryIndex() == b.secondaryIndex()
           && a.hasTertiary() == b.hasTertiary() && a.tertiaryIndex() == b.tertiaryIndex()
           && a.siteAccuracy() == b.siteAccuracy() && a.weightFor100Percent() == b.weightFor100Percent()
           && a.filterType() == b.filterType() && a.filterLimit() == b.filterLimit()
           && a.useModMap() == b.useModMap();
}

bool holdsNaN(const LogMap& m)
{
    for (const double value : reals(m))
        if (std::isnan(value))
            return true;
    return false;
}

kelm::String writeXml(LogMap& m)
{
    // The same serializeArchive call serves writing and reading, with the archive's mode giving
    // the direction; this is why the log map is taken by non-const reference even though it is
    // being saved.
    kelm::ArchiveXml archive(kelm::Archive::Save);
    archive.beginElement(L"logmap");
    m.serializeArchive(archive);
    archive.endElement();
    kelm::String text;
    archive.toString(text, false);
    return text;
}

// Into the "logmap" element; false when the text holds none.
bool readXml(const kelm::String& text, LogMap& m)
{
    kelm::ArchiveXml archive(kelm::Archive::Load);
    archive.parse(text);
    // Without the element the log map has not been touched yet. An exception from
    // serializeArchive, in contrast, can leave it partly filled.
    if (!archive.beginElement(L"logmap"))
        return false;
    m.serializeArchive(archive);
    archive.endElement();
    return true;
}

void readWritten(const kelm::String& text, LogMap& m)
{
    bool found = false;
    try {
        found = readXml(text, m);
    } catch (const kelm::Exception& e) {
        // For fuzzed input an exception is an acceptable outcome, but this text came from
        // writeXml, so here it counts as a failure.
        FUZZ_CHECK(false, "a written log map does not read: " + e.message().toUtf8() + "\n" + text.toUtf8());
    }
    FUZZ_CHECK(found, "a written log map has no element: " + text.toUtf8());
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    return {bytesOf("<logmap name=\"Lambda learn\" uuidstr=\"0f8fad5b-d9cb-469f-a165-70867728950e\""
                    " remove_time_ms=\"150\" weight_time_ms=\"300\" secondary_param_min=\"-1.5\""
                    " secondary_param_max=\"2.25\" tertiary_param_min=\"0\" tertiary_param_max=\"100\""
                    " site_accuracy_percent=\"60\" weight_100_percent=\"30\" filter_limit=\"12\""
                    " filter_type=\"Bell Shaped\" use_mod_map=\"1\" max_absolute_change=\"10\""
                    " max_percent_change=\"50\" max_absolute_change_neg=\"10\" max_percent_change_neg=\"50\""
                    " map_base=\"Base\" log_param=\"Lambda\" secondary_param=\"RPM\" tertiary_param=\"LOAD\"/>"),
            bytesOf("<logmap filter_type=\"bell shaped\" map_base=\"Nobody\" log_param=\"\"/>"),
            bytesOf("<logmap remove_time_ms=\"-7\" site_accuracy_percent=\"65535\" max_percent_change=\"nan\""
                    " secondary_param_min=\"1e300\" tertiary_param_max=\"-inf\" filter_type=\"Gaussian\"/>"),
            bytesOf("<calibration><logmap name=\"a &amp; b\" weight_time_ms=\"x\"/></calibration>"),
            bytesOf("<logmap name=\"\" uuidstr=\"\" use_mod_map=\"maybe\" map_base=\"WANTED\"/>")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (bytes.find('\0') != std::string_view::npos)
        return 0;
    const std::optional<std::wstring> text = fuzz::strictUtf8(bytes);
    if (!text)
        return 0;

    // All three log maps live in one document, so a name resolves against the same parameters and
    // maps on each reading.
    const kelm::RefCountedGuardedPtr<Kyn> kyn = smallDocument();
    LogMap& read = newLogMap(*kyn);
    // The later log maps are not given this name. If the input leaves it in place, "Before" can
    // reach them only through the written text, which the name check below then proves.
    read.setName(L"Before");
    try {
        if (!readXml(kelm::String(*text), read))
            return 0;
    } catch (const kelm::Exception&) {
        // The log map read half-way is the caller's to discard.
        return 0;
    }
    (void)read.mapBase();
    (void)read.logParameter();
    (void)read.secondaryParameter();
    (void)read.tertiaryParameter();

    const kelm::String written = writeXml(read);
    LogMap& back = newLogMap(*kyn);
    readWritten(written, back);
    // Rounding is allowed on this first trip because the input may carry more decimals than are
    // written: 1e-15 is written as zero, and the difference of 1e-15 is within the tolerance.
    FUZZ_CHECK(sameSettings(back, read), "settings read back changed:\n" + show(read) + "\n" + show(back) + "\n"
                                             + written.toUtf8());
    FUZZ_CHECK(back.name() == read.name(), "the name read back changed: " + written.toUtf8());
    FUZZ_CHECK(back.uuid() == read.uuid(), "the UUID read back changed: " + written.toUtf8());

    // The reals in back already come from text with the written decimals, so a second trip should
    // lose nothing more, and exact equality is asked for unless a NaN rules it out.
    const kelm::String again = writeXml(back);
    LogMap& third = newLogMap(*kyn);
    readWritten(again, third);
    if (holdsNaN(back))
        FUZZ_CHECK(sameSettings(third, back), "settings written twice changed: " + again.toUtf8());
    else
        FUZZ_CHECK(third == back, "settings written twice are unequal:\n" + show(back) + "\n" + show(third) + "\n"
                                      + again.toUtf8());
    return 0;
}
