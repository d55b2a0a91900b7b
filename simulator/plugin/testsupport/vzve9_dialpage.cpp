/*
 * Builds a setup image in memory as a tree of sections. Small makers each return one gauge,
 * channel or page section, and image() joins them to a CAN connection and the bitmap, selector and
 * gradient channels before it has the whole serialised. Gauges and channels refer to channels by
 * number, so the order in which image() adds the channel sections has to follow the Channel
 * enumeration. Geometry and colours come from the header's constants, so a gauge and the pictures
 * made for it keep the same size.
 */
#include "vzve9_dialpage.h"

#include "vzve9_pngmake.h"

namespace dialpage {

namespace {

using setupimage::Section;

constexpr std::uint16_t ConnectionsKind = 143;
constexpr std::uint16_t PagesKind = 105;
constexpr std::uint16_t ChannelsKind = 107;
constexpr std::uint16_t GaugesKind = 109;
constexpr std::uint16_t FontPage = 32767;
constexpr std::uint16_t FontSubSection = 10;
constexpr std::uint16_t Can500k = 4;

constexpr std::uint16_t CanReceiveCode = 19;
constexpr std::uint16_t BitmapCode = 17;
constexpr std::uint16_t SelectorCode = 34;
constexpr std::uint16_t GradientCode = 242;

constexpr std::uint16_t RoundTachoCode = 11;
constexpr std::uint16_t NeedleCode = 28;
constexpr std::uint16_t BitmapGaugeCode = 9;
constexpr std::uint16_t ValueCode = 6;

// An 11-bit identifier is moved to the top of a 16-bit word and the two bytes are then swapped:
// 0x210 becomes 0x4200 and is stored as 0x0042, 0x211 becomes 0x4220 and is stored as 0x2042.
constexpr std::uint16_t storedStandard(std::uint32_t id)
{
    const std::uint32_t shifted = (id << 5) & 0xFFFF;
    return static_cast<std::uint16_t>((shifted >> 8) | ((shifted & 0xFF) << 8));
}

// Cuts the low bits of each part rather than rounding: 0x212021 gives 4, 8 and 4, packed as
// 0x2104.
constexpr std::uint16_t rgb565(std::uint32_t rgb)
{
    return static_cast<std::uint16_t>(((rgb >> 19) & 0x1F) << 11 | ((rgb >> 10) & 0x3F) << 5 | ((rgb >> 3) & 0x1F));
}

Section receive(std::uint32_t identifier)
{
    Section section = setupimage::channel(CanReceiveCode);
    section.value(1059, storedStandard(identifier)).value(1125, 1).value(1090, 1);
    return section;
}

// Adds one group of four records per input. The rid tells a gauge's inputs apart, so two inputs of
// one gauge need different ones.
void input(Section& gauge, std::uint16_t channel, std::uint16_t rid)
{
    gauge.text(1039, "in").value(8000, channel).value(1052, rid).value(1014, 0);
}

Section tacho()
{
    Section gauge;
    gauge.value(1020, RoundTachoCode)
        .text(1037, FontName)
        .value(6098, 1)
        .value(8001, 16)
        .value(1022, TachoBox.x)
        .value(1023, TachoBox.y)
        .value(1044, TachoBox.width)
        .real(1005, 0)
        .real(1006, TachoHighest)
        .real(1035, TachoStep)
        .value(1036, TachoLabelEvery)
        .value(1075, 1)
        .text(1016, "###")
        .value(1032, rgb565(RimColour))
        .value(1033, rgb565(DialColour))
        .value(1034, rgb565(NeedleColour))
        .value(1043, rgb565(LabelColour));
    input(gauge, ChannelA, 1);
    return gauge;
}

Section needle()
{
    Section gauge;
    // Record 1020 appears twice, first with the gauge's code and then with the box's width, so
    // only its place tells the two apart. The pivot is given inside the box, (100, 100) here, the
    // same centre that faceColour() draws its rings round.
    gauge.value(1020, NeedleCode)
        .value(1022, NeedleBox.x)
        .value(1023, NeedleBox.y)
        .value(1020, NeedleBox.width)
        .value(1021, NeedleBox.height)
        .value(8010, NeedleBox.width / 2)
        .value(8011, NeedleBox.height / 2)
        .value(8012, NeedleStart)
        .value(1044, NeedleLength)
        .value(8013, NeedleStartAngle)
        .value(8014, NeedleEndAngle)
        .real(1005, 0)
        .real(1006, NeedleHighest)
        .value(8022, 0xFFFF)   // the width from the picture: 200 / 30
        .value(6086, 1)
        .value(1032, rgb565(FaceNeedleColour));
    input(gauge, ChannelB, 1);
    input(gauge, ChannelFace, 69);
    return gauge;
}

Section picture()
{
    Section gauge;
    gauge.value(1020, BitmapGaugeCode)
        .value(1022, PictureBox.x)
        .value(1023, PictureBox.y)
        .value(1020, PictureBox.width)
        .value(1021, PictureBox.height);
    input(gauge, ChannelSelector, 1);
    return gauge;
}

Section value()
{
    Section gauge;
    // With 6013 set, the colour input takes a 16-bit colour code instead of an alarm flag, which
    // lets the gradient channel colour the digits.
    gauge.value(1020, ValueCode)
        .text(1037, FontName)
        .value(6098, 1)
        .value(8001, 32)
        .value(1022, ValueRight)
        .value(1023, ValueTop)
        .text(1016, "###")
        .value(1043, 0xFFFF)
        .value(6013, 1);
    input(gauge, ChannelA, 1);
    input(gauge, ChannelGradient, 2);
    return gauge;
}

Section pageZero()
{
    Section page;
    // The 4 matches the four sub() calls below; another gauge changes both.
    page.value(1029, 0).type(GaugesKind, 4);
    page.sub(tacho()).sub(needle()).sub(picture()).sub(value());
    return page;
}

Section fontPage(const setupimage::Bytes& face)
{
    Section sub;
    // The tacho and the value gauge name this same FontName in their record 1037, which ties their
    // text to the embedded face.
    sub.value(1020, FontSubSection).text(1037, FontName).data(face);
    Section page;
    page.value(1029, FontPage).type(GaugesKind, 1);
    page.sub(sub);
    return page;
}

}   // namespace

std::uint32_t faceColour(int x, int y)
{
    const int dx = x - NeedleBox.width / 2;
    const int dy = y - NeedleBox.height / 2;
    // The squared distance is divided by 20 squared, so the grey changes at radii 20, 28.3, 34.6,
    // 40 and so on, with rings getting thinner outwards. The centre gives ring 0, the darker grey;
    // 20 pixels to its right gives 400 / 400 = 1, the lighter one.
    const int ring = (dx * dx + dy * dy) / 400;
    return ring % 2 == 0 ? 0x303030u : 0x606060u;
}

setupimage::Bytes image(const setupimage::Bytes& face)
{
    Section connection;
    connection.value(1091, Can500k);

    Section faceChannel = setupimage::channel(BitmapCode);
    faceChannel.data(pngmake::rgb(NeedleBox.width, NeedleBox.height, faceColour));
    // The selector's first picture as raw 5-6-5 pixels, its second as a PNG.
    setupimage::Bytes raw;
    // Low byte first: 0x0000FF packs to 0x001F and is stored as 0x1F, 0x00. The picture takes 160
    // * 100 * 2 = 32000 bytes, with no header in front.
    for (int i = 0; i < PictureBox.width * PictureBox.height; ++i) {
        raw.push_back(static_cast<std::uint8_t>(rgb565(FirstPictureColour)));
        raw.push_back(static_cast<std::uint8_t>(rgb565(FirstPictureColour) >> 8));
    }
    Section first = setupimage::channel(BitmapCode);
    first.data(raw);
    Section second = setupimage::channel(BitmapCode);
    second.data(pngmake::rgb(PictureBox.width, PictureBox.height, [](int x, int) {
        return x < PictureBox.width / 2 ? SecondPictureLeft : SecondPictureRight;
    }));
    Section selector = setupimage::channel(SelectorCode);
    // Each 1056 begins one of the two choices, 0 for the first picture and 1 for the second. The
    // ids repeat, so the order of the records matters.
    selector.value(1041, 2).real(1056, 0).real(12000, 0).real(12001, 0).real(12002, 0).value(10050, 0)
        .real(13512, 0).real(1056, 1).real(12000, 0).real(12001, 0).real(12002, 0);
    selector.reference(ChannelC, 1, "C").reference(ChannelFirstPicture, 69, "first")
        .reference(ChannelSecondPicture, 1000, "second");
    Section gradient = setupimage::channel(GradientCode);
    // The range is the tacho's, so the colour reaches its end at the tacho's highest value.
    gradient.real(1005, 0).real(1006, TachoHighest).value(10045, GradientScheme);
    gradient.reference(ChannelA, 1, "A");

    setupimage::Image out;
    out.count(ConnectionsKind, 1).count(PagesKind, 2).count(ChannelsKind, ChannelCount);
    out.section(connection).section(pageZero()).section(fontPage(face));
    // The sections carry no channel number of their own; these two lines add them in the order of
    // the Channel enumeration, from ChannelA to ChannelGradient. A new channel needs its place in
    // both, before ChannelCount.
    out.section(receive(IdentifierA)).section(receive(IdentifierB)).section(receive(IdentifierC));
    out.section(faceChannel).section(first).section(second).section(selector).section(gradient);
    return out.build();
}

}   // namespace dialpage
