// The notes of an STF log file: an XML document of keys addressed by slash paths
// ("notes/main/logger/serial"), each holding its text in a "value" attribute, and the display
// names of the equipment kinds shown in it.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "data/kelm_datetime.h"
#include "xml/kelm_dom.h"

#include <cstdint>
#include <functional>

namespace vlx {

// The local time a save stamps as the modified date; tests install a fixed one so that two
// saves give the same bytes. An empty function restores the system clock.
using NotesClock = std::function<kelm::DateTime()>;
void setNotesClock(NotesClock clock);

// The empty text for 0, 27 and every code the table does not list.
kelm::String equipmentDisplayName(std::uint16_t code);

class NotesDocument : public kelm::RCObject
{
public:
    NotesDocument();
    NotesDocument(const NotesDocument&) = delete;
    NotesDocument& operator=(const NotesDocument&) = delete;

    // Makes every key element that is missing, sets each display name again, and gives the
    // weather quantities and the conditions their extra attributes only when they have none.
    void build();
    // The empty text when the element or its value is missing.
    kelm::String value(const kelm::String& path) const;
    // False, nothing added, when the element is missing.
    bool setValue(const kelm::String& path, const kelm::String& text);
    // Day first with a month name, month name first, then the numeric form; the empty value
    // when unset or unreadable.
    kelm::DateTime dateValue(const kelm::String& path) const;
    void clear();
    // True when the text reads and holds "notes/main"; the document is then built. Otherwise
    // it stays empty and the answer is false.
    bool parse(const kelm::String& xml);
    // UTF-8 declaration, a line break after it, indent 2.
    void toXml(kelm::String& out) const;
    kelm::String toXml() const;
    void swap(NotesDocument& other) noexcept;

    // True after build until clear.
    bool isBuilt() const noexcept { return m_main != nullptr; }

    void setLoggerSerial(const kelm::String& text);
    kelm::String loggerVersion() const;
    void setLoggerVersion(const kelm::String& text);
    kelm::String loggerName() const;
    void setLoggerName(const kelm::String& text);
    void setLoggerType(const kelm::String& text);
    void setLoggerTypeCode(std::uint16_t equipmentCode);
    void setTotalSamples(std::uint64_t count);
    void setRunTime(std::int64_t nanoseconds);
    void setModifiedNow();
    kelm::DateTime loggedDate() const;
    kelm::DateTime createdDate() const;

    const kelm::Dom& dom() const noexcept { return *m_dom; }

private:
    kelm::RCPtr<kelm::Dom> m_dom;
    kelm::DomElement* m_notes = nullptr;
    kelm::DomElement* m_main = nullptr;
    kelm::DomElement* m_user = nullptr;
    kelm::DomElement* m_details = nullptr;
};

} // namespace vlx
