// Date texts: what the ISO, day-first and month-first readers accept is a valid date that,
// written back in the reader's own form, reads as the same instant; the ISO reader answers
// the same with and without its flag, and file times carry the instant unchanged.
#include "fuzz_support.h"

#include "base/kelm_string.h"
#include "data/kelm_datetime.h"

#include <optional>
#include <stdexcept>

namespace {

using kelm::DateTime;

std::string describe(const DateTime& value)
{
    return "day " + std::to_string(value.day) + " time " + std::to_string(value.timeOfDay);
}

void checkWrittenBack(const DateTime& value, const char* pattern, DateTime (*parse)(const kelm::String&, bool*),
                      const std::string& source)
{
    FUZZ_CHECK(value.hasValidDay() && value.timeOfDay >= 0 && value.timeOfDay < 86400LL * 1000000000,
               "the reader accepted " + source + " as " + describe(value));
    const kelm::String written = kelm::FormatDateTime(value, pattern);
    bool ok = false;
    const DateTime back = parse(written, &ok);
    FUZZ_CHECK(ok && back == value, source + " read as " + describe(value) + ", written as " + written.toUtf8()
                                        + ", reads back as " + describe(back));
    FUZZ_CHECK(kelm::fromFileTime(kelm::toFileTime(value)) == value, "the file time of " + describe(value)
                                                                          + " is another instant");
}

void checkIso(const kelm::String& text)
{
    bool ok = true;
    const DateTime flagged = kelm::parseIsoDateTime(text, &ok);
    std::optional<DateTime> thrown;
    try {
        thrown = kelm::parseIsoDateTime(text);
    } catch (const std::exception&) {
    }
    FUZZ_CHECK(ok == thrown.has_value(), "the ISO reader with and without its flag disagree on " + text.toUtf8());
    if (!ok) {
        FUZZ_CHECK(flagged.isEmpty(), "a refused ISO text gave a value");
        return;
    }
    FUZZ_CHECK(flagged == *thrown, "the ISO reader with and without its flag read other values");
    checkWrittenBack(flagged, "yyyy-MM-dd hh:mm:ss.ffffff", kelm::parseIsoDateTime, text.toUtf8());
}

void checkNamed(const kelm::String& text, DateTime (*parse)(const kelm::String&, bool*), const char* pattern)
{
    bool ok = true;
    const DateTime value = parse(text, &ok);
    if (!ok) {
        FUZZ_CHECK(value.isEmpty(), "a refused text gave a value");
        return;
    }
    checkWrittenBack(value, pattern, parse, text.toUtf8());
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    // The first byte is the length of a format pattern that follows, then a file time to
    // format; the rest is the text.
    const auto seed = [](std::string_view pattern, std::string_view text) {
        Bytes out{static_cast<std::uint8_t>(pattern.size())};
        out.insert(out.end(), pattern.begin(), pattern.end());
        const std::uint64_t fileTime = 133500000000000000;
        for (int shift = 0; shift < 64; shift += 8)
            out.push_back(static_cast<std::uint8_t>(fileTime >> shift));
        out.insert(out.end(), text.begin(), text.end());
        return out;
    };
    return {seed("yyyy-MM-dd", "2024-03-15 14:30:05.250"), seed("d MMM", "15 March 2024 14:30"),
            seed("MMMM d, y", "March 15, 2024 14:30:05"), seed("hh:mm:ss.ff", "31 Dec 2024 24:00"),
            seed("", "1400-01-01 00:00:00"), seed("f", "9999-12-31 23:59:59.999999"), seed("MMMMM", "29 Feb 2023"),
            seed("ddd", "2024-02-30 10:00:00")};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const std::string pattern = fuzz::Input::asText(input.take(input.below(24)));
    const auto fileTime = input.value<std::int64_t>();
    const std::span<const std::uint8_t> rest = input.rest();
    const kelm::String text = kelm::String::fromUtf8(reinterpret_cast<const char*>(rest.data()), rest.size());

    checkIso(text);
    checkNamed(text, kelm::parseDayMonthYear, "d MMMM yyyy hh:mm:ss");
    checkNamed(text, kelm::parseMonthDayYear, "MMMM d, yyyy hh:mm:ss");

    // Any pattern over any instant a file time can name.
    const DateTime instant = kelm::fromFileTime(fileTime);
    kelm::FormatDateTime(instant, pattern.c_str());
    kelm::timestampText(instant);
    return 0;
}
