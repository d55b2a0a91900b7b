// One message the designer shows the user about a problem it met: its level, the local time it
// was made and its text; and the three columns (Time, Type, Message) a grid shows such
// messages in. The application's message list and the XML transfer log both hold these.
#pragma once

#include "base/kelm_string.h"
#include "data/kelm_datetime.h"
#include "model/kelm_fieldtraits.h"

#include <cstdint>

class AppLogMessage
{
public:
    static constexpr std::int32_t Error = 1;
    static constexpr std::int32_t Warning = 2;
    static constexpr std::int32_t Info = 3;
    static constexpr std::int32_t Debug = 4;

    // Level 0, empty text, the empty time.
    AppLogMessage() = default;
    // The time is taken now.
    AppLogMessage(std::int32_t level, kelm::String text);
    AppLogMessage(std::int32_t level, kelm::String text, const kelm::DateTime& time);
    static AppLogMessage warning(kelm::String text) { return {Warning, std::move(text)}; }
    static AppLogMessage error(kelm::String text) { return {Error, std::move(text)}; }

    std::int32_t level() const noexcept { return m_level; }
    const kelm::DateTime& time() const noexcept { return m_time; }
    const kelm::String& text() const noexcept { return m_text; }

    // "Error", "Warning", "Info", "Debug" for levels 1 to 4; empty for any other level.
    kelm::String levelName() const;
    // The time in FormatDateTime's default pattern.
    kelm::String timeText() const;
    // "<time>: <level name>: <text>".
    kelm::String toString() const;

private:
    std::int32_t m_level = 0;
    kelm::DateTime m_time;
    kelm::String m_text;
};

// Read-only columns: nothing in a message is edited where it is shown.
class AppLogMessageTraits : public kelm::ModelTraits<AppLogMessage>
{
public:
    static constexpr int columnTime = 0;
    static constexpr int columnType = 1;
    static constexpr int columnMessage = 2;

    AppLogMessageTraits();

    kelm::String getDisplayText(const AppLogMessage& row, int column) const override;
};
