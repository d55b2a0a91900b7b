#include "sensors/setup_functiontableclipboard.h"

#include "base/kelm_stringarg.h"
#include "data/kelm_numbervalue.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace {

// The shortest general form of ten significant digits, or of as many as the value needs.
void appendNumber(std::string& out, double value)
{
    char buffer[64];
    auto written = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::general, 10);
    double back = 0;
    const auto read = std::from_chars(buffer, written.ptr, back);
    if (read.ec != std::errc() || !(back == value) || std::signbit(back) != std::signbit(value))
        written = std::to_chars(buffer, buffer + sizeof(buffer), value);
    out.append(buffer, written.ptr);
}

bool isSeparator(char c)
{
    return c == '\t' || c == ' ' || c == ',';
}

// The whole field as a finite number; a leading '+' is allowed.
std::optional<double> numberOf(std::string_view field)
{
    if (field.size() > 1 && field.front() == '+' && field[1] != '-' && field[1] != '+')
        field.remove_prefix(1);
    double value = 0;
    const char* const end = field.data() + field.size();
    const auto [ptr, ec] = std::from_chars(field.data(), end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The first two fields of a line.
struct Fields
{
    std::string_view first;
    std::string_view second;
    int count = 0;
};

Fields fieldsOf(std::string_view line)
{
    Fields fields;
    std::size_t at = 0;
    while (at < line.size() && fields.count < 2) {
        while (at < line.size() && isSeparator(line[at]))
            ++at;
        const std::size_t start = at;
        while (at < line.size() && !isSeparator(line[at]))
            ++at;
        if (at > start) {
            (fields.count == 0 ? fields.first : fields.second) = line.substr(start, at - start);
            ++fields.count;
        }
    }
    return fields;
}

kelm::NumberValue rawValue(double raw)
{
    constexpr double low = std::numeric_limits<std::int32_t>::min();
    constexpr double high = std::numeric_limits<std::int32_t>::max();
    if (raw >= low && raw <= high && std::trunc(raw) == raw)
        return kelm::NumberValue::fromInt64(static_cast<std::int64_t>(raw), kelm::NumberValue::Int32);
    return kelm::NumberValue::fromDouble(raw);
}

bool isBlank(std::string_view line)
{
    for (const char c : line)
        if (!isSeparator(c))
            return false;
    return true;
}

} // namespace

kelm::String functionTableClipboardRefusal()
{
    return kelm::translate(L"The clipboard does not appear to have compatible data");
}

kelm::String functionTableClipboardText(const std::vector<FunctionTable::Entry>& entries)
{
    std::string text;
    text.reserve((entries.size() + 1) * 16);
    text += "Raw\tReal\n";
    for (const FunctionTable::Entry& entry : entries) {
        appendNumber(text, entry.raw.toDouble());
        text += '\t';
        appendNumber(text, entry.real.toDouble());
        text += '\n';
    }
    return kelm::String::fromUtf8(text);
}

std::vector<FunctionTable::Entry> functionTableFromClipboardText(const kelm::String& text)
{
    const std::string utf8 = text.toUtf8();
    const std::string_view all(utf8);
    std::vector<FunctionTable::Entry> entries;
    std::size_t lines = 0;
    bool first = true;
    std::size_t at = 0;
    while (at < all.size()) {
        const std::size_t end = all.find_first_of("\r\n", at);
        const std::string_view line = all.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
        at = end == std::string_view::npos ? all.size() : end + 1;
        if (isBlank(line))
            continue;
        if (++lines > FunctionTableClipboardMaxLines)
            return {};
        const Fields fields = fieldsOf(line);
        const std::optional<double> raw = numberOf(fields.first);
        const bool header = first && !raw;
        first = false;
        if (header)
            continue;
        const std::optional<double> real = fields.count >= 2 ? numberOf(fields.second) : std::nullopt;
        if (!raw || !real)
            return {};
        entries.push_back({rawValue(*raw), kelm::NumberValue::fromDouble(*real)});
    }
    return entries;
}
