// Value formatters: the text of one sample value of a log channel, for lists, cursors and
// read-outs. Immutable after construction and shared by intrusive count, so loader threads
// and the GUI thread may format through one at the same time.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "data/kelm_numbervalue.h"
#include "logdata/vlx_labelformat.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace vlx {

class Formatter : public kelm::RCObject
{
public:
    ~Formatter() override = default;
    virtual kelm::String format(const kelm::NumberValue& value) const = 0;
};

// A picture format text ("99.9", "X", "HMS"); a text that does not parse writes "%.7g".
class V1Formatter : public Formatter
{
public:
    explicit V1Formatter(const kelm::String& text) : m_format(text.toUtf8()) {}
    kelm::String format(const kelm::NumberValue& value) const override;
    const LabelFormat& labelFormat() const noexcept { return m_format; }

private:
    const LabelFormat m_format;
};

// A printf-like text of conversions over the value as a double: "%.2v", "%H:%M", "%Y-%m-%d".
class V2Formatter : public Formatter
{
public:
    explicit V2Formatter(std::string utf8) : m_text(std::move(utf8)) {}
    kelm::String format(const kelm::NumberValue& value) const override;

private:
    const std::string m_text;
};

// "Lap ?" below 0, "Out Lap" for 0, "Lap n" above.
class LapFormatter : public Formatter
{
public:
    kelm::String format(const kelm::NumberValue& value) const override;
};

// Seconds as a time-span text with three decimals: "01:15.500", "1d1:00:00.000".
class TimeFormatter : public Formatter
{
public:
    kelm::String format(const kelm::NumberValue& value) const override;
};

// The longest output of the V2 engine in bytes.
inline constexpr std::size_t V2OutputLimit = 256;

// The V2 engine: "{" and "}" are dropped, "%" starts a conversion ("+", "<", "0", a width, "."
// and decimals, ":" and a field width, then one character), other bytes are copied. An
// unknown conversion letter writes "ERR"; any other byte where a conversion character belongs
// ends the output there. At most V2OutputLimit bytes.
std::string formatV2(std::string_view text, double value);

} // namespace vlx
