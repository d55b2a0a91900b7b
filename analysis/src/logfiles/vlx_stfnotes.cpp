/*
 * Keeps a log's notes in a DOM tree and reads and writes them as XML. One table of keys drives
 * build, which shapes the tree and caches pointers into it; parse fills a fresh tree, trims it and
 * then builds. A setter changes only an element that is already there, so build or a successful
 * parse has to come first. The clock behind the modified date is shared by all documents under its
 * own mutex, while the documents themselves take no lock.
 */
#include "logfiles/vlx_stfnotes.h"

#include "logdata/vlx_labelformat.h"

#include "base/kelm_stringarg.h"
#include "xml/kelm_xmlcodec.h"

#include <array>
#include <mutex>
#include <string>
#include <utility>

namespace vlx {

namespace {

struct NotesKey
{
    const wchar_t* path;
    const wchar_t* displayName;
    // The weather quantities carry a quantity and a unit, the conditions an enumeration.
    const wchar_t* quantity = nullptr;
    // Goes with quantity: build tests quantity alone and then writes both, so a row that sets one
    // must set the other.
    const wchar_t* unit = nullptr;
    const wchar_t* enumeration = nullptr;
};

// In the order of a new document.
const NotesKey NotesKeys[] = {
    {L"notes/main/dates", L"Dates"},
    {L"notes/main/dates/logged", L"Logged"},
    {L"notes/main/dates/created", L"Downloaded"},
    {L"notes/main/dates/modified", L"Modified"},
    {L"notes/main/details", L"Details"},
    {L"notes/main/details/team", L"Team"},
    {L"notes/main/details/driver", L"Driver"},
    {L"notes/main/details/car", L"Car"},
    {L"notes/main/details/track", L"Track"},
    {L"notes/main/details/country", L"Country"},
    {L"notes/main/details/season", L"Season"},
    {L"notes/main/details/session", L"Session"},
    {L"notes/main/details/outing", L"Outing"},
    {L"notes/main/details/tyre_type", L"Tyre Type"},
    {L"notes/main/details/engine", L"Engine"},
    {L"notes/main/details/lap", L"Lap"},
    {L"notes/main/details/type", L"Type"},
    {L"notes/main/details/other", L"Other"},
    {L"notes/main/weather", L"Weather"},
    {L"notes/main/weather/conditions", L"Conditions", nullptr, nullptr, L"WeatherConditions"},
    {L"notes/main/weather/air_temp", L"Air Temperature", L"temperature", L"C"},
    {L"notes/main/weather/track_temp", L"Track Temperature", L"temperature", L"C"},
    {L"notes/main/weather/baro", L"Barometric Pressure", L"pressure", L"kPa"},
    {L"notes/main/weather/humidity", L"Relative Humidity", L"fraction", L"%"},
    {L"notes/main/weather/wind_speed", L"Wind Speed", L"speed", L"km/h"},
    {L"notes/main/weather/wind_direction", L"Wind Direction", L"angle", L"deg"},
    {L"notes/main/weather/altitude", L"Altitude", L"distance", L"m"},
    {L"notes/main/weather/other", L"Other"},
    {L"notes/main/logger", L"Logger"},
    {L"notes/main/logger/type", L"Type"},
    {L"notes/main/logger/name", L"Name"},
    {L"notes/main/logger/serial", L"Serial"},
    {L"notes/main/logger/version", L"Version"},
    {L"notes/main/logger/life_timer", L"Life Timer"},
    {L"notes/main/logger/odometer_km", L"Odometer [km]"},
    {L"notes/main/logger/boot_version", L"Boot Version"},
    {L"notes/main/log", L"Log"},
    {L"notes/main/log/run_time", L"Run Time"},
    {L"notes/main/log/total_samples", L"Total Samples"},
    {L"notes/main/application", L"Application"},
    {L"notes/main/application/name", L"Name"},
    {L"notes/main/application/version", L"Version"},
    {L"notes/main/user", L"User"},
};

const kelm::String ValueAttribute = L"value";
const kelm::String NameAttribute = L"name";

bool hasAttribute(const kelm::DomElement& element, const kelm::String& name)
{
    // The flag tells an absent attribute from one that is present but empty, which the returned
    // text cannot; build thus leaves an empty one as it is.
    bool found = false;
    element.attribute(name, &found);
    return found;
}

// The notes keep their values in attributes; text between elements is only carried along.
// Written with indentation it comes back with the indentation around it, so it is kept
// trimmed, and whitespace alone is dropped: a text read back is then the text written.
void trimTexts(kelm::DomComposite& parent)
{
    auto& children = parent.children();
    // Advances at the bottom only: erase already gives the position after the removed node, and a
    // second step would skip a sibling.
    for (auto it = children.begin(); it != children.end();)
    {
        kelm::DomNode& node = **it;
        if (kelm::DomText* text = node.asText())
        {
            kelm::String trimmed = text->text();
            trimmed.Trim(true).Trim(false);
            if (trimmed.empty())
            {
                it = children.erase(it);
                continue;
            }
            text->setText(trimmed);
        }
        else if (kelm::DomComposite* composite = node.asComposite())
            trimTexts(*composite);
        ++it;
    }
}

} // namespace

kelm::String equipmentDisplayName(std::uint16_t code)
{
    // The code is the index, so the order must stay: codes run from 0 to 33, and 34 fails the test
    // below. "WN95" stands at both 23 and 26, so a name does not lead back to one code.
    static const std::array<const wchar_t*, 34> names = {
        L"",             L"ZQ05 logger",   L"ZQ12 logger",  L"ZQ11 logger",  L"ZQ84 display",
        L"PX11 display", L"HVT",           L"ZQ16 logger",  L"Benchrecorder", L"External",
        L"ZQ81 logger",  L"ZQ81 display",  L"ZQ11-L7",      L"ZQ83 display", L"ZQ13 logger",
        L"ZQ11-L9",      L"ZQ11S",         L"ZQ84 TAVR",    L"PXN",          L"TWYN",
        L"PX78 display", L"ZQ45",          L"ZQ11P",        L"WN95",         L"ZQ82 display",
        L"ZQ9",          L"WN95",          L"",             L"ZQ7",          L"WJ15",
        L"ZQ8",          L"QUVEN8",        L"ECU logger",   L"FQN logger"};
    if (code >= names.size())
        return {};
    return names[code];
}

// The tree exists from the start and is never null afterwards, which dom() relies on; it has no
// keys until build or parse.
NotesDocument::NotesDocument() : m_dom(kelm::makeRC<kelm::Dom>()) {}

void NotesDocument::build()
{
    kelm::DomRoot& root = m_dom->document();
    m_notes = root.ensurePath(L"notes");
    m_main = root.ensurePath(L"notes/main");
    for (const NotesKey& key : NotesKeys)
    {
        kelm::DomElement* element = root.ensurePath(key.path);
        // Overwrites the name found in a file, so that a document read back shows the names of the
        // current translation.
        element->setAttribute(NameAttribute, kelm::translate(key.displayName));
        // An element that already names a quantity keeps its unit as well: writing "C" over a unit
        // read from a file would change what its value means.
        if (key.quantity != nullptr && !hasAttribute(*element, L"quantity"))
        {
            element->setAttribute(L"quantity", key.quantity);
            element->setAttribute(L"unit", key.unit);
        }
        if (key.enumeration != nullptr && !hasAttribute(*element, L"enum"))
            element->setAttribute(L"enum", key.enumeration);
    }
    m_user = root.findPath(L"notes/main/user");
    m_details = root.findPath(L"notes/main/details");
}

kelm::String NotesDocument::value(const kelm::String& path) const
{
    const kelm::DomElement* element = m_dom->document().findPath(path);
    if (element == nullptr)
        return {};
    return element->attribute(ValueAttribute);
}

bool NotesDocument::setValue(const kelm::String& path, const kelm::String& text)
{
    // Looks up with findPath, not ensurePath, so that an unknown path does not grow the tree. The
    // named setters further down drop the result.
    kelm::DomElement* element = m_dom->document().findPath(path);
    if (element == nullptr)
        return false;
    element->setAttribute(ValueAttribute, text);
    return true;
}

kelm::DateTime NotesDocument::dateValue(const kelm::String& path) const
{
    if (m_dom->document().findPath(path) == nullptr)
        return {};
    const kelm::String text = value(path);
    // Each attempt sets ok anew, and the first form that reads wins, so the order decides for a
    // text that more than one form accepts.
    bool ok = false;
    kelm::DateTime date = kelm::parseDayMonthYear(text, &ok);
    if (ok)
        return date;
    date = kelm::parseMonthDayYear(text, &ok);
    if (ok)
        return date;
    date = kelm::parseIsoDateTime(text, &ok);
    return ok ? date : kelm::DateTime{};
}

void NotesDocument::clear()
{
    m_dom->clear();
    // The cached elements belonged to the tree just emptied, so they must not outlive it; a null
    // m_main is also what isBuilt reports.
    m_notes = m_main = m_user = m_details = nullptr;
}

bool NotesDocument::parse(const kelm::String& xml)
{
    // Clearing first means that each early return below leaves an empty document, not the earlier
    // notes.
    clear();
    auto parsed = kelm::makeRC<kelm::Dom>();
    try
    {
        kelm::XmlCodec codec;
        codec.setThrowOnError(false);
        if (!codec.parseString(*parsed, xml).ok)
            return false;
    }
    catch (const std::exception&)
    {
        return false;
    }
    // Asked before build, which would make the path itself and let any well-formed XML pass as
    // notes.
    if (parsed->document().findPath(L"notes/main") == nullptr)
        return false;
    trimTexts(parsed->document());
    clear();
    m_dom = std::move(parsed);
    build();
    return true;
}

void NotesDocument::toXml(kelm::String& out) const
{
    kelm::XmlCodec codec;
    codec.setDeclaration(true);
    // The line breaks and indentation written here are what trimTexts takes off on reading;
    // without that, texts could grow with each save and load.
    codec.setNewlines(true);
    codec.setUseTabs(false);
    codec.setIndentStep(2);
    codec.writeToString(*m_dom, out);
}

kelm::String NotesDocument::toXml() const
{
    kelm::String out;
    toXml(out);
    return out;
}

void NotesDocument::swap(NotesDocument& other) noexcept
{
    // The tree and the pointers into it have to move together; a new cached pointer needs a line
    // here and in clear.
    std::swap(m_dom, other.m_dom);
    std::swap(m_notes, other.m_notes);
    std::swap(m_main, other.m_main);
    std::swap(m_user, other.m_user);
    std::swap(m_details, other.m_details);
}

void NotesDocument::setLoggerSerial(const kelm::String& text) { setValue(L"notes/main/logger/serial", text); }
kelm::String NotesDocument::loggerVersion() const { return value(L"notes/main/logger/version"); }
void NotesDocument::setLoggerVersion(const kelm::String& text) { setValue(L"notes/main/logger/version", text); }
kelm::String NotesDocument::loggerName() const { return value(L"notes/main/logger/name"); }
void NotesDocument::setLoggerName(const kelm::String& text) { setValue(L"notes/main/logger/name", text); }
void NotesDocument::setLoggerType(const kelm::String& text) { setValue(L"notes/main/logger/type", text); }
void NotesDocument::setLoggerTypeCode(std::uint16_t equipmentCode)
{
    // A code without a name stores the empty text over any earlier type: 9 gives "External", 27
    // and 34 give nothing.
    setLoggerType(equipmentDisplayName(equipmentCode));
}

void NotesDocument::setTotalSamples(std::uint64_t count)
{
    setValue(L"notes/main/log/total_samples", kelm::String(std::to_wstring(count)));
}

void NotesDocument::setRunTime(std::int64_t nanoseconds)
{
    setValue(L"notes/main/log/run_time", timeSpanText(nanoseconds, -1));
}

namespace {

std::mutex& clockLock()
{
    static std::mutex lock;
    return lock;
}

// Hands out a reference to the shared clock, so the caller holds clockLock for as long as it uses
// it.
NotesClock& installedClock()
{
    static NotesClock clock;
    return clock;
}

kelm::DateTime notesNow()
{
    // The clock is copied under the lock and called after its release: one that itself calls
    // setNotesClock does not deadlock, and a slow one holds nobody up.
    NotesClock clock;
    {
        const std::lock_guard lock(clockLock());
        clock = installedClock();
    }
    return clock ? clock() : kelm::nowLocal();
}

} // namespace

void setNotesClock(NotesClock clock)
{
    const std::lock_guard lock(clockLock());
    installedClock() = std::move(clock);
}

void NotesDocument::setModifiedNow() { setValue(L"notes/main/dates/modified", kelm::FormatDateTime(notesNow())); }
kelm::DateTime NotesDocument::loggedDate() const { return dateValue(L"notes/main/dates/logged"); }
kelm::DateTime NotesDocument::createdDate() const { return dateValue(L"notes/main/dates/created"); }

} // namespace vlx
