// The outcome of one export or import of the XML setup file: its errors and warnings in the
// order in which they arose, each with the line of the element it is about. A hostile file
// cannot grow the report without bound: past MaxEntries one closing entry counts the rest.
#pragma once

#include "base/kelm_string.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class SetupModel;

struct SetupXmlReportEntry
{
    std::int32_t level = 0;
    kelm::String text;
    // The line of the element the entry is about; 0 when none is known.
    int line = 0;

    // "line %0: %1" when the line is known, else the text: the form the log and the message
    // list show.
    kelm::String displayText() const;
};

class SetupXmlReport
{
public:
    static constexpr std::int32_t Error = 1;
    static constexpr std::int32_t Warning = 2;
    static constexpr std::int32_t Info = 3;
    static constexpr std::int32_t Debug = 4;
    static constexpr std::size_t MaxEntries = 10000;

    void add(std::int32_t level, const kelm::String& text, int line = 0);
    void addError(const kelm::String& text, int line = 0) { add(Error, text, line); }
    void addWarning(const kelm::String& text, int line = 0) { add(Warning, text, line); }

    // At most MaxEntries, then the closing warning "%0 further messages were left out".
    const std::vector<SetupXmlReportEntry>& entries() const { return m_entries; }
    bool empty() const { return m_entries.empty(); }
    std::size_t size() const { return m_entries.size(); }
    // Every entry added, those left out too: it grows with each add.
    std::size_t addedCount() const { return m_entries.size() + m_leftOut; }
    std::size_t countOf(std::int32_t level) const;
    bool hasErrors() const { return countOf(Error) != 0; }

private:
    std::vector<SetupXmlReportEntry> m_entries;
    std::size_t m_leftOut = 0;
};

struct SetupXmlImportResult
{
    // Empty when the import failed.
    std::shared_ptr<SetupModel> setup;
    SetupXmlReport report;
};
