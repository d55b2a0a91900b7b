#include "system/vzve9_menugauge.h"

#include "base/vzve9_numbers.h"
#include "channels/vzve9_output.h"
#include "lcd/vzve9_lcdlayers.h"
#include "system/vzve9_firmware.h"
#include "system/vzve9_gaugepayload.h"
#include "system/vzve9_screenmgr.h"
#include "system/vzve9_systemstate.h"
#include "text/vzve9_graphicscontext.h"

#include "storage_ids.h"

#include <agg_conv_stroke.h>
#include <agg_gamma_functions.h>
#include <agg_pixfmt_rgb.h>
#include <agg_rasterizer_scanline_aa.h>
#include <agg_renderer_base.h>
#include <agg_renderer_scanline.h>
#include <agg_rendering_buffer.h>
#include <agg_rounded_rect.h>
#include <agg_scanline_u.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace vzve9 {

const std::array<AggMenuGauge::Slot, AggMenuGauge::Slots> AggMenuGauge::SlotTable = {{
    {257, 392, 43, 0.6},
    {257, 348, 57, 0.7},
    {322, 280, 100, 1.0},
    {420, 234, 57, 0.7},
    {512, 198, 43, 0.6},
    {635, 170, 35, 0.3},
}};

namespace {

constexpr std::uint16_t KeyNext = 22;
constexpr std::uint16_t KeyPrevious = 23;
constexpr std::uint16_t KeyEnter = 24;
constexpr std::uint16_t ActivationRid = 100;
constexpr std::uint16_t FirstActionRid = 101;
constexpr std::uint16_t SelectedRid = 200;
constexpr std::uint16_t FirstValueRid = 301;
constexpr std::uint32_t ShadowColour = 0x3C3C3C;
constexpr std::size_t DisplayTextLength = ValueFormat::TextBytes - 1;
constexpr std::size_t ScreenWidth = 800;
constexpr std::size_t ScreenHeight = 480;
constexpr std::size_t PictureBytes = std::size_t{AggMenuGauge::PictureWidth} * AggMenuGauge::PictureHeight * 3;

agg::rgba8 rgb(std::uint32_t colour) noexcept
{
    return agg::rgba8((colour >> 16) & 0xFF, (colour >> 8) & 0xFF, colour & 0xFF);
}

}   // namespace

AggMenuGauge::AggMenuGauge(std::int16_t screen, std::int16_t typeCode) noexcept
    : Gauge(screen, typeCode), buttonColour(backgroundColour())
{
    m_slots.fill(-1);
    m_lastTime.seconds = 60;
}

int AggMenuGauge::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    if (font.setRecord(recordId, payload))
        return 0;
    switch (recordId) {
    case VID_POSX:
        x = std::clamp<std::int16_t>(payload::i16(payload), 0, 800);
        break;
    case VID_POSY:
        y = std::clamp<std::int16_t>(payload::i16(payload), 0, 480);
        break;
    case VID_SIZEX:
        width = std::clamp<std::int16_t>(payload::i16(payload), 50, 800);
        break;
    case VID_SIZEY:
        height = std::clamp<std::int16_t>(payload::i16(payload), 50, 480);
        break;
    case VID_BK_COLOUR:
        buttonColour = payload::colour(payload);
        break;
    case VID_LINE_COLOUR:
        borderColour = payload::colour(payload);
        break;
    case VID_TEXT_COLOUR:
        textColour = payload::colour(payload);
        break;
    case VID_WARNING_COLOUR:
        highlightColour = payload::colour(payload);
        break;
    case VID_COUNT: {
        const std::int16_t count = payload::i16(payload);
        if (count < 0 || count > MaxItems)
            break;
        std::vector<Item> items;
        try {
            items.resize(static_cast<std::size_t>(count));
        } catch (const std::bad_alloc&) {
            break;
        }
        m_items = std::move(items);
        m_count = count;
        m_texts = m_actions = m_selects = 0;
        m_slots.fill(-1);
        m_initialised = 0;
        break;
    }
    case VID_VARSTR:
        if (m_texts < static_cast<int>(m_items.size())) {
            const char* text = static_cast<const char*>(payload);
            try {
                m_items[static_cast<std::size_t>(m_texts)].text.assign(text, ::strnlen(text, DisplayTextLength));
            } catch (const std::bad_alloc&) {
            }
        }
        // Counted one past the items too, so that the format of a text beyond them is dropped.
        if (m_texts <= static_cast<int>(m_items.size()))
            ++m_texts;
        break;
    case VID_FORMAT:
        if (m_texts > 0 && m_texts <= static_cast<int>(m_items.size())) {
            std::unique_ptr<ValueFormat> format(new (std::nothrow) ValueFormat);
            if (format) {
                format->init(static_cast<const char*>(payload));
                m_items[static_cast<std::size_t>(m_texts - 1)].format = std::move(format);
            }
        }
        break;
    case VID_IDNUM:
        if (m_actions < static_cast<int>(m_items.size()))
            m_items[static_cast<std::size_t>(m_actions++)].action = payload::i16(payload);
        break;
    case VID_BOOL:
        if (m_selects < static_cast<int>(m_items.size()))
            m_items[static_cast<std::size_t>(m_selects++)].select = payload::u8(payload);
        break;
    case VID_LINE_HEIGHT:
        lineSpacing = payload::u8(payload);
        break;
    case VID_MENU_FLAT:
        flatList = payload::u8(payload);
        break;
    case VID_SET_IMMEDIATELY:
        setImmediately = payload::u8(payload);
        break;
    case VID_INVERT:
        invertLast = payload::u8(payload);
        break;
    case VID_RETURN_IMMEDIATELY:
        returnImmediately = payload::u8(payload);
        break;
    case VID_POS:
        activationValue = payload::i16(payload);
        m_active = 0;
        break;
    case VID_PAGE_REVERT:
        revertScreen = payload::i16(payload);
        break;
    case VID_MILLISECS:
        timeout = payload::u16(payload);
        break;
    case VID_COLUMN_COUNT:
        columns = static_cast<std::int32_t>(payload::u32(payload));
        break;
    default:
        break;
    }
    return 0;
}

void AggMenuGauge::tick(std::uint32_t now) noexcept
{
    m_now = now;
    if (m_lastKey == 0)
        m_lastKey = now;
}

std::string AggMenuGauge::itemText(std::size_t index) const
{
    const Item& item = m_items.at(index);
    const std::size_t marker = item.text.find('@');
    if (marker == std::string::npos)
        return item.text;
    char value[ValueFormat::TextBytes] = "-";
    const ValueFormat plain;
    const ValueFormat& format = item.format ? *item.format : plain;
    if (format.labelType != ValueFormat::NoLabel) {
        format.formatNumber(value, 0.0);
    } else if (item.hasValue && item.isTime) {
        ClockTime time = m_lastTime;
        format.formatTime(value, time);
    } else if (item.hasValue) {
        format.formatNumber(value, item.value);
    }
    value[ValueFormat::TextBytes - 1] = 0;
    std::string text = item.text.substr(0, marker) + value + item.text.substr(marker + 1);
    if (text.size() > DisplayTextLength)
        text.resize(DisplayTextLength);
    return text;
}

void AggMenuGauge::makePicture(std::size_t index) noexcept
{
    if (index >= m_items.size())
        return;
    Item& item = m_items[index];
    try {
        item.picture.assign(PictureBytes, 0);
    } catch (const std::bad_alloc&) {
        item.picture.clear();
        return;
    }
    agg::rendering_buffer rows(item.picture.data(), PictureWidth, PictureHeight, PictureWidth * 3);
    agg::pixfmt_bgr24 pixels(rows);
    agg::renderer_base<agg::pixfmt_bgr24> base(pixels);
    agg::rasterizer_scanline_aa<> rasterizer;
    rasterizer.gamma(agg::gamma_none());
    agg::scanline_u8 scanline;

    agg::rounded_rect shadow(0, 9, 286, 56, 6);
    rasterizer.add_path(shadow);
    agg::render_scanlines_aa_solid(rasterizer, scanline, base, rgb(ShadowColour));

    const bool inverted = invertLast && index + 1 == m_items.size();
    const std::uint32_t fill = inverted ? borderColour : buttonColour;
    const std::uint32_t border = inverted ? buttonColour : borderColour;
    agg::rounded_rect button(8, 2, 294, 47, 6);
    rasterizer.reset();
    rasterizer.add_path(button);
    agg::render_scanlines_aa_solid(rasterizer, scanline, base, rgb(fill));
    agg::conv_stroke<agg::rounded_rect> outline(button);
    outline.width(4.0);
    rasterizer.reset();
    rasterizer.add_path(outline);
    agg::render_scanlines_aa_solid(rasterizer, scanline, base, rgb(border));

    // Only TrueType text reaches a picture: the bitmap renderer draws into layers alone.
    GraphicsContext* context = graphicsContext();
    if (font.antiAliased && context) {
        std::string text;
        try {
            text = itemText(index);
        } catch (const std::bad_alloc&) {
        }
        const std::uint32_t colour = static_cast<int>(index) == m_selected ? highlightColour
                                     : inverted                           ? buttonColour
                                                                          : textColour;
        context->attachToBuffer(item.picture.data(), item.picture.data(), PictureWidth, PictureHeight,
                                PictureWidth * 3);
        if (context->selectFont(font.fontIndex, font.pointSize, font.faceIndex))
            context->drawText(text.c_str(), AlignCentre, 143.0 + font.offsetX, 10.0 + font.offsetY, colour);
        context->attachToLayer();
    }
    item.redraw = 0;
}

void AggMenuGauge::drawStatic() noexcept
{
    if (m_backgroundTaken)
        return;
    m_backgroundTaken = 1;
    try {
        m_background.assign(ScreenWidth * ScreenHeight * 3, 0);
    } catch (const std::bad_alloc&) {
        m_background.clear();
    }
    const LcdLayer& layer = lcd_current_layer();
    if (layer.buffer && !m_background.empty()) {
        const std::size_t rows = std::min<std::size_t>(layer.height, ScreenHeight);
        const std::size_t bytes = std::min<std::size_t>(layer.width, ScreenWidth) * 3;
        for (std::size_t row = 0; row < rows; ++row)
            std::memcpy(&m_background[row * ScreenWidth * 3], layer.buffer + row * layer.stride, bytes);
    }
    // The setup's last item is the enter action of a menu that applies what it scrolls to.
    if (setImmediately && m_count > 0)
        --m_count;
}

void AggMenuGauge::rotateDown() noexcept
{
    for (int& item : m_slots) {
        if (item >= 0)
            item = item == 0 ? m_count - 1 : item - 1;
    }
}

void AggMenuGauge::rotateUp() noexcept
{
    for (int& item : m_slots) {
        if (item >= 0)
            item = item + 1 >= m_count ? 0 : item + 1;
    }
}

void AggMenuGauge::rotateTo(int item) noexcept
{
    for (int step = 0; step < m_count && m_slots[CentreSlot] != item; ++step)
        rotateDown();
}

void AggMenuGauge::initCarousel() noexcept
{
    for (std::size_t i = 0; i < m_items.size(); ++i)
        makePicture(i);
    m_slots.fill(-1);
    const int first = m_count < Slots ? CentreSlot - (m_count - 1) / 2 : 0;
    for (int i = 0; i < m_count && first + i < Slots; ++i)
        m_slots[static_cast<std::size_t>(first + i)] = i;
    m_initialised = 1;
    rotateTo(m_selected >= 0 && m_selected < m_count ? m_selected : 0);
}

void AggMenuGauge::requestScreen(std::int16_t screenNumber) noexcept
{
    if (SystemState* state = firmwareSystemState())
        state->postedScreen = static_cast<std::uint16_t>(screenNumber);
}

void AggMenuGauge::writeAction(int item) noexcept
{
    if (item < 0 || item >= static_cast<int>(m_items.size()))
        return;
    const std::int16_t action = m_items[static_cast<std::size_t>(item)].action;
    if (action > 0)
        return;
    const int rid = FirstActionRid + item;
    for (std::size_t i = 0; i < inputs().size(); ++i) {
        if (rids()[i] == rid && inputs()[i]) {
            inputs()[i]->setValue(-static_cast<double>(action), m_now, 1);
            return;
        }
    }
}

void AggMenuGauge::enter() noexcept
{
    const int a = flatList ? m_cursor : m_slots[CentreSlot];
    if (a < 0 || a >= m_count)
        return;
    Item& item = m_items[static_cast<std::size_t>(a)];
    if (item.action > 0) {
        requestScreen(item.action);
        return;
    }
    if (item.select) {
        for (Item& each : m_items)
            each.redraw = 1;
        m_selected = a;
    }
    const int last = m_count - 1;
    if (!setImmediately) {
        if (!returnImmediately) {
            writeAction(a);
        } else {
            if (a != last)
                writeAction(a);
            writeAction(last);
        }
        return;
    }
    // The hidden item after the shown ones.
    const int hidden = m_count;
    if (hidden >= static_cast<int>(m_items.size()))
        return;
    const std::int16_t action = m_items[static_cast<std::size_t>(hidden)].action;
    if (action > 0)
        requestScreen(action);
    else
        writeAction(hidden);
}

void AggMenuGauge::setValue(double value, std::uint32_t, std::uint16_t rid) noexcept
{
    if (rid == ActivationRid) {
        if (activationValue < 0)
            return;
        if (truncateSaturating<int>(value) == activationValue) {
            if (!m_active) {
                m_active = 1;
                if (m_initialised && m_selected >= 0 && m_selected < m_count)
                    rotateTo(m_selected);
            }
        } else {
            m_active = 0;
        }
        return;
    }
    if (rid == SelectedRid) {
        m_selected = truncateSaturating<int>(value);
        return;
    }
    if (rid >= FirstValueRid) {
        const int i = rid - FirstValueRid;
        if (!m_active || i >= m_count || std::isnan(value))
            return;
        Item& item = m_items[static_cast<std::size_t>(i)];
        if (item.hasValue && item.value == value)
            return;
        item.value = value;
        item.hasValue = 1;
        item.redraw = 1;
        return;
    }
    if (rid >= ActivationRid)
        return;
    m_lastKey = m_now;
    if (!m_active)
        return;
    switch (rid) {
    case KeyNext:
        if (!m_next && !m_previous)
            m_next = 1;
        break;
    case KeyPrevious:
        if (!m_next && !m_previous)
            m_previous = 1;
        break;
    case KeyEnter:
        enter();
        break;
    default:
        break;
    }
}

void AggMenuGauge::setTime(const ClockTime* time, std::uint32_t, std::uint16_t rid) noexcept
{
    if (!time || time->seconds == m_lastTime.seconds)
        return;
    m_lastTime = *time;
    if (!m_active || rid < FirstValueRid)
        return;
    const int i = rid - FirstValueRid;
    if (i >= m_count)
        return;
    Item& item = m_items[static_cast<std::size_t>(i)];
    item.hasValue = 1;
    item.isTime = 1;
    item.redraw = 1;
}

void AggMenuGauge::drawFlat() noexcept
{
    m_initialised = 1;
    if (m_count <= 0)
        return;
    if (m_next)
        m_cursor = m_cursor >= m_count - 1 ? 0 : m_cursor + 1;
    if (m_previous)
        m_cursor = m_cursor <= 0 ? m_count - 1 : m_cursor - 1;
    m_next = m_previous = 0;
    const int perColumn = std::max(1, columns);
    // In 64 bits: a column count near the largest int would overflow the rounding up.
    const int lines = static_cast<int>((std::int64_t{m_count} + perColumn - 1) / perColumn);
    TextPen pen;
    pen.begin(font);
    const int lineHeight = font.lineHeight();
    int column = 0;
    for (int i = 0; i < m_count; ++i) {
        while (i >= (column + 1) * lines)
            ++column;
        std::string text;
        try {
            text = itemText(static_cast<std::size_t>(i));
        } catch (const std::bad_alloc&) {
        }
        const int px = x + static_cast<int>(std::int64_t{column} * width / perColumn);
        const int py = y + (i - column * lines) * (lineSpacing + lineHeight);
        pen.drawLeft(text.c_str(), px, py, i == m_cursor ? highlightColour : textColour);
    }
}

void AggMenuGauge::drawSlot(int item, int px, int py, int size, double blend) noexcept
{
    if (item < 0 || item >= static_cast<int>(m_items.size()))
        return;
    const std::vector<std::uint8_t>& picture = m_items[static_cast<std::size_t>(item)].picture;
    const LcdLayer& layer = lcd_current_layer();
    if (picture.size() != PictureBytes || !layer.buffer)
        return;
    const int w = size >= 100 ? PictureWidth : size * PictureWidth / 100;
    const int h = size >= 100 ? PictureHeight : size * PictureHeight / 100;
    if (w <= 0 || h <= 0)
        return;
    if (size < 100) {
        m_lastScaledWidth = w;
        m_lastScaledHeight = h;
    }
    const std::uint32_t rowStep = static_cast<std::uint32_t>(PictureHeight * 65536 / h) + 1;
    const std::uint32_t columnStep = static_cast<std::uint32_t>(PictureWidth * 65536 / w) + 1;
    const int right = std::min<int>({px + w, layer.width, static_cast<int>(ScreenWidth)});
    const int bottom = std::min<int>({py + h, layer.height, static_cast<int>(ScreenHeight)});
    for (int row = std::max(0, py); row < bottom; ++row) {
        const std::uint32_t sourceRow = std::min<std::uint32_t>((row - py) * rowStep >> 16, PictureHeight - 1);
        std::uint8_t* target = layer.buffer + std::size_t(row) * layer.stride;
        for (int column = std::max(0, px); column < right; ++column) {
            const std::uint32_t sourceColumn =
                std::min<std::uint32_t>((column - px) * columnStep >> 16, PictureWidth - 1);
            const std::uint8_t* source = &picture[(sourceRow * PictureWidth + sourceColumn) * 3];
            std::uint8_t* pixel = target + std::size_t(column) * 3;
            for (int c = 0; c < 3; ++c) {
                const std::uint8_t b = source[c];
                if (size >= 100 || b == 0 || m_background.empty()) {
                    pixel[c] = b;
                    continue;
                }
                const std::uint8_t g = m_background[(std::size_t(row) * ScreenWidth + std::size_t(column)) * 3 + c];
                pixel[c] = static_cast<std::uint8_t>(std::trunc((1 - blend) * g + b * blend));
            }
        }
    }
}

void AggMenuGauge::drawCarousel() noexcept
{
    if (!m_initialised)
        initCarousel();
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].redraw)
            makePicture(i);
    }
    if (m_next || m_previous) {
        m_progress = (m_now - m_lastKey) / 2 + 10;
        if (m_progress > 100) {
            m_progress = 0;
            if (m_next)
                rotateDown();
            else
                rotateUp();
            m_next = m_previous = 0;
            if (setImmediately && m_slots[CentreSlot] >= 0) {
                m_current = m_slots[CentreSlot];
                if (m_items[static_cast<std::size_t>(m_current)].select)
                    writeAction(m_current);
            }
        }
    }
    const int progress = static_cast<int>(std::min<std::uint32_t>(m_progress, 100));
    for (int i = 0; i < Slots; ++i) {
        const Slot& from = SlotTable[static_cast<std::size_t>(i)];
        int towards = i;
        if (m_next) {
            if (i == Slots - 1)
                continue;
            towards = i + 1;
        } else if (m_previous) {
            if (i == 0)
                continue;
            towards = i - 1;
        }
        const Slot& to = SlotTable[static_cast<std::size_t>(towards)];
        drawSlot(m_slots[static_cast<std::size_t>(i)], from.x + (to.x - from.x) * progress / 100,
                 from.y + (to.y - from.y) * progress / 100, from.size + (to.size - from.size) * progress / 100,
                 from.blend);
    }
}

void AggMenuGauge::drawDynamic() noexcept
{
    if (timeout != 0 && revertScreen > 0 && m_lastKey != 0 && m_now - m_lastKey > timeout) {
        if (ScreenMgr* screens = firmwareScreenMgr())
            screens->requestedScreen = static_cast<std::uint16_t>(revertScreen);
    }
    if (!m_active)
        return;
    if (flatList)
        drawFlat();
    else
        drawCarousel();
}

std::unique_ptr<Gauge> makeAggMenuGauge(std::int16_t screen, std::int16_t typeCode) noexcept
{
    return std::unique_ptr<Gauge>(new (std::nothrow) AggMenuGauge(screen, typeCode));
}

}   // namespace vzve9
