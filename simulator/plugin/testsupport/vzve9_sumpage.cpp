#include "vzve9_sumpage.h"

#include <fstream>
#include <iterator>

namespace sumpage {

namespace {

using setupimage::Section;

constexpr std::uint16_t ConnectionsKind = 143;
constexpr std::uint16_t PagesKind = 105;
constexpr std::uint16_t ChannelsKind = 107;
constexpr std::uint16_t GaugesKind = 109;
constexpr std::uint16_t FontPage = 32767;
constexpr std::uint16_t FontSubSection = 10;

// The connection type that is also the bus speed code: CAN at 500 kbit/s.
constexpr std::uint16_t Can500k = 4;

constexpr std::uint16_t MathsCode = 18;
constexpr std::uint16_t CanReceiveCode = 19;
constexpr std::uint16_t CanTransmitCode = 40;

// Maths term codes.
constexpr std::uint16_t TermInput = 0, TermPlus = 1, TermTimes = 3, TermOpen = 5, TermClose = 6;
// The transmit field encoding of a 16-bit little-endian integer, and the rate code of 100 ms.
constexpr std::uint16_t WordLittleEndian = 7;
constexpr std::uint8_t Every100Ms = 6;

// The register forms the setup stores: a standard identifier shifted left by 5, high byte
// first; an extended one shifted left by 3 with the bytes of each half swapped.
constexpr std::uint16_t storedStandard(std::uint32_t id)
{
    const std::uint32_t shifted = (id << 5) & 0xFFFF;
    return static_cast<std::uint16_t>((shifted >> 8) | ((shifted & 0xFF) << 8));
}

constexpr std::uint32_t storedExtended(std::uint32_t id)
{
    const std::uint32_t s = id << 3;
    return ((s >> 8) & 0xFF) | (s & 0xFF) << 8 | ((s >> 24) & 0xFF) << 16 | ((s >> 16) & 0xFF) << 24;
}

constexpr std::uint16_t rgb565(std::uint32_t rgb)
{
    return static_cast<std::uint16_t>(((rgb >> 19) & 0x1F) << 11 | ((rgb >> 10) & 0x3F) << 5 | ((rgb >> 3) & 0x1F));
}

constexpr std::uint16_t White = 0xFFFF;

// A gauge block: its type code first, then its rectangle (size before place: each checks
// the other against the panel).
Section gauge(std::uint16_t code, const Box& box)
{
    Section section;
    section.value(1020, code)
        .value(1020, static_cast<std::uint16_t>(box.width))
        .value(1021, static_cast<std::uint16_t>(box.height))
        .value(1022, static_cast<std::uint16_t>(box.x))
        .value(1023, static_cast<std::uint16_t>(box.y));
    return section;
}

// The anti-aliased embedded face at 24 px.
void font(Section& gauge)
{
    gauge.text(1037, FontName).value(6098, 1).value(8001, 24);
}

void input(Section& gauge, std::uint16_t channel, std::string_view name)
{
    gauge.text(1039, name).value(8000, channel).value(1052, 1).value(1014, 0);
}

// Channel sections carry no name: a 1039 record there opens a source reference.
Section receive(std::uint32_t identifier, bool extended)
{
    Section section = setupimage::channel(CanReceiveCode);
    if (extended)
        section.value(1143, storedExtended(identifier & 0x1FFFFFFF));
    else
        section.value(1059, storedStandard(identifier));
    // Bus 1 of the setup's numbering is port 0; mask 1 reads the whole first byte.
    section.value(1125, 1).value(1090, 1);
    return section;
}

Section pageZero()
{
    Section bar = gauge(SegmentBar, BarBox);
    bar.real(1005, 0).real(1006, BarEnd).real(1035, 1).value(6088, 1).value(1032, rgb565(Unlit))
        .value(1033, rgb565(Unlit)).value(1034, rgb565(Lit));
    input(bar, ChannelA, "A");

    Section value = gauge(Value, ValueBox);
    font(value);
    value.value(1022, ValueBox.x).value(1023, ValueBox.y + 18).text(1016, "###.#").value(1043, White);
    input(value, ChannelSum, "Sum");

    Section text = gauge(Text, TextBox);
    font(text);
    text.value(1022, TextBox.x).value(1023, TextBox.y + 8).text(1007, "Sum").value(1043, White);

    // Three round lamps as wide as the box is high, side by side.
    Section limiter;
    limiter.value(1020, Limiter)
        .value(1022, LimiterBox.x)
        .value(1023, LimiterBox.y)
        .value(1044, LimiterBox.height)
        .value(1041, LampCount)
        .real(1045, LampStart)
        .real(1046, LampStep)
        .value(6013, 1)
        .value(1032, rgb565(Unlit))
        .value(1033, rgb565(Unlit))
        .value(1034, rgb565(Lit));
    input(limiter, ChannelA, "A");

    Section warning = gauge(Warning, WarningBox);
    warning.value(1032, rgb565(Unlit)).value(1033, rgb565(Unlit)).value(1034, rgb565(WarningLit));
    input(warning, ChannelB, "B");

    Section monitor;
    monitor.value(1020, Hidden);
    input(monitor, ChannelTransmit, "Tx");

    Section page;
    page.value(1029, 0).type(GaugesKind, static_cast<std::uint16_t>(std::size(PageGauges)));
    page.sub(bar).sub(value).sub(text).sub(limiter).sub(warning).sub(monitor);
    return page;
}

Section fontPage(const setupimage::Bytes& face)
{
    Section sub;
    sub.value(1020, FontSubSection).text(1037, FontName).data(face);
    Section page;
    page.value(1029, FontPage).type(GaugesKind, 1);
    page.sub(sub);
    return page;
}

}   // namespace

setupimage::Bytes image(const setupimage::Bytes& face)
{
    Section connection;
    connection.value(1091, Can500k);

    // 'A' + ('B' * 2): the product grouped, so the left-to-right reading keeps its precedence.
    Section sum = setupimage::channel(MathsCode);
    sum.value(1041, 7);
    sum.value(1055, TermInput).value(1055, TermPlus).value(1055, TermOpen).value(1055, TermInput)
        .value(1055, TermTimes).real(1056, 2.0).value(1055, TermClose);
    sum.reference(ChannelA, 1, "A").reference(ChannelB, 2, "B");

    Section transmit = setupimage::channel(CanTransmitCode);
    transmit.value(1041, 1)
        .value(8004, WordLittleEndian)
        .value(8005, 0)
        .value(1124, storedStandard(IdentifierSum))
        .value(1125, 0)
        .value(1050, Every100Ms);
    transmit.reference(ChannelSum, 1, "Sum");

    setupimage::Image out;
    out.count(ConnectionsKind, 1).count(PagesKind, 2).count(ChannelsKind, ChannelCount);
    out.section(connection).section(pageZero()).section(fontPage(face));
    out.section(receive(IdentifierA, false)).section(receive(IdentifierB, true)).section(sum)
        .section(transmit);
    return out.build();
}

setupimage::Bytes readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return setupimage::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}   // namespace sumpage
