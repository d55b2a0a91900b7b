// The display plug-in's value formats on any format text and any value and clock time: the
// parse never reads past the text (given without a terminating zero, in a block of its own
// size), stops at a zero byte exactly as the C-string form does, and every text made from it,
// number, display-information or time, ends with its zero inside the 30 bytes it is given.
#include "fuzz_support.h"

#include "base/vzve9_clocktime.h"
#include "channels/vzve9_setupidentity.h"
#include "channels/vzve9_valueformat.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

using vzve9::ClockTime;
using vzve9::ValueFormat;

namespace {

constexpr std::size_t Limit = ValueFormat::TextBytes;
constexpr char Marker[] = "unchanged";

bool sameFields(const ValueFormat& a, const ValueFormat& b)
{
    return a.kind == b.kind && std::memcmp(&a.scale, &b.scale, sizeof a.scale) == 0 && a.decimalPoint == b.decimalPoint
           && a.plusSign == b.plusSign && a.width == b.width && a.decimals == b.decimals && a.step == b.step
           && a.integerDigits == b.integerDigits && a.timeFlags == b.timeFlags && a.labelType == b.labelType;
}

// A destination of exactly the limit, so that a write past it is a sanitizer report.
struct Destination
{
    Destination() : bytes(new char[Limit]) { std::memcpy(bytes.get(), Marker, sizeof Marker); }
    bool terminated() const { return std::memchr(bytes.get(), '\0', Limit) != nullptr; }
    std::string text() const { return std::string(bytes.get(), ::strnlen(bytes.get(), Limit)); }

    std::unique_ptr<char[]> bytes;
};

// The setup's identity with a full eight-byte name and no terminating zero after it.
void useIdentity(fuzz::Input& in)
{
    static std::unique_ptr<std::uint8_t[]> name(new std::uint8_t[8]);
    static std::string fileName;
    static std::uint32_t major = 0, minor = 0;
    for (std::size_t i = 0; i < 8; ++i)
        name[i] = in.byte();
    fileName = in.text(40);
    major = in.value<std::uint32_t>();
    minor = in.value<std::uint32_t>();
    vzve9::setChannelSetupIdentity({fileName.c_str(), name.get(), &major, &minor});
}

}   // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    const auto seed = [](double value, ClockTime time, std::string_view text) {
        // The setup name, an empty file name, the version words.
        fuzz::Bytes out(8 + 1 + 4 + 4, 'A');
        out[8] = 0;
        const auto* v = reinterpret_cast<const std::uint8_t*>(&value);
        out.insert(out.end(), v, v + sizeof value);
        const auto* t = reinterpret_cast<const std::uint8_t*>(&time);
        out.insert(out.end(), t, t + sizeof time);
        out.push_back(0);
        out.insert(out.end(), text.begin(), text.end());
        return out;
    };
    const ClockTime evening{5, 7, 34, 9, 31, 12, 26, 7};
    const ClockTime negative{59, 0xFF, 99, 59, 0, 13, 99, 9};
    return {
        seed(3.14159, evening, "###.##"), seed(1.28, evening, "#.#5"), seed(125, evening, "##0"),
        seed(7, evening, "999"),          seed(5, evening, "-##"),     seed(255, evening, "x"),
        seed(74565, evening, "X"),        seed(1, evening, "b"),       seed(0, evening, "HH:mm:ss.fff"),
        seed(0, negative, "-hh:mm y"),    seed(0, evening, "MS*z"),    seed(59.9, evening, "VA"),
        seed(0, evening, "VX"),           seed(0, evening, "VZ"),      seed(0, evening, "VC"),
        seed(1e300, evening, "#." + std::string(200, '#')),           seed(0, evening, "0."),
    };
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input in(data, size);
    useIdentity(in);
    const double value = in.value<double>();
    const ClockTime time = in.value<ClockTime>();
    // The label type an earlier text left, which a parse keeps.
    const std::uint8_t earlierLabel = in.byte();
    const std::span<const std::uint8_t> rest = in.rest();

    // The text alone in a block of its size, with no zero after it.
    std::unique_ptr<char[]> block(new char[rest.size() + 1]);
    std::memcpy(block.get(), rest.data(), rest.size());
    const std::string_view view(block.get(), rest.size());
    ValueFormat fromView;
    fromView.labelType = earlierLabel;
    const bool viewValid = fromView.parse(view);

    // The same bytes as a C string end at their first zero and must parse alike.
    block[rest.size()] = '\0';
    ValueFormat fromString;
    fromString.labelType = earlierLabel;
    const bool stringValid = fromString.parse(block.get());
    FUZZ_CHECK(viewValid == stringValid && sameFields(fromView, fromString),
               "the view and the C string parse apart: " + fuzz::hex(view));

    ValueFormat format;
    format.init(view);
    FUZZ_CHECK(format.labelType <= ValueFormat::SetupName, "a label type no letter gives: " + fuzz::hex(view));

    for (const ValueFormat* f : {&format, &fromView}) {
        Destination number;
        f->formatNumber(number.bytes.get(), value);
        FUZZ_CHECK(number.terminated(), "a number text without its zero in 30 bytes: " + fuzz::hex(view));
        Destination again;
        f->formatNumber(again.bytes.get(), value);
        FUZZ_CHECK(number.text() == again.text(), "two texts of one value differ: " + fuzz::hex(view));

        ClockTime record = time;
        Destination clock;
        f->formatTime(clock.bytes.get(), record);
        FUZZ_CHECK(clock.terminated(), "a time text without its zero in 30 bytes: " + fuzz::hex(view));
        if (f->kind == ValueFormat::Time) {
            FUZZ_CHECK((record.hours & 0x80) == 0, "a negative duration kept its sign bit: " + fuzz::hex(view));
            FUZZ_CHECK(((time.hours & 0x80) != 0) == (clock.text().rfind('-', 0) == 0),
                       "a minus sign that does not match the duration: " + fuzz::hex(view));
        } else {
            FUZZ_CHECK(record == time && clock.text() == Marker, "a time text of another kind: " + fuzz::hex(view));
        }
    }
    return 0;
}
