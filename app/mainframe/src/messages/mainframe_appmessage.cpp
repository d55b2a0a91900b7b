#include "messages/mainframe_appmessage.h"

#include "base/kelm_stringarg.h"

#include <utility>

AppLogMessage::AppLogMessage(std::int32_t level, kelm::String text) :
    AppLogMessage(level, std::move(text), kelm::nowLocal())
{
}

AppLogMessage::AppLogMessage(std::int32_t level, kelm::String text, const kelm::DateTime& time) :
    m_level(level), m_time(time), m_text(std::move(text))
{
}

kelm::String AppLogMessage::levelName() const
{
    switch (m_level) {
    case Error: return L"Error";
    case Warning: return L"Warning";
    case Info: return L"Info";
    case Debug: return L"Debug";
    default: return {};
    }
}

kelm::String AppLogMessage::timeText() const
{
    return kelm::FormatDateTime(m_time);
}

kelm::String AppLogMessage::toString() const
{
    return kelm::String(L"%0: %1: %2").arg(timeText()).arg(levelName()).arg(m_text);
}

AppLogMessageTraits::AppLogMessageTraits()
{
    auto& time = addColumn(kelm::String());
    time.titleFunction = [] { return kelm::translate(L"Time"); };
    time.displayText = [](const AppLogMessage& row) { return row.timeText(); };

    auto& type = addColumn(kelm::String());
    type.titleFunction = [] { return kelm::translate(L"Type"); };
    type.displayText = [](const AppLogMessage& row) { return row.levelName(); };

    auto& message = addColumn(kelm::String());
    message.titleFunction = [] { return kelm::translate(L"Message"); };
    message.displayText = [](const AppLogMessage& row) { return row.text(); };
}

kelm::String AppLogMessageTraits::getDisplayText(const AppLogMessage& row, int column) const
{
    switch (column) {
    case columnTime: return row.timeText();
    case columnType: return row.levelName();
    case columnMessage: return row.text();
    default: return {};
    }
}
