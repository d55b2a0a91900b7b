// An on-screen menu driven by the menu keys: a carousel of item buttons sliding between six
// slots, or a flat list of text lines. Each item has a text that may show a live value, and an
// action: go to a screen, or write a value into the item's channel.
#pragma once

#include "base/vzve9_clocktime.h"
#include "channels/vzve9_gauge.h"
#include "channels/vzve9_valueformat.h"
#include "text/vzve9_textfont.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vzve9 {

class AggMenuGauge final : public Gauge
{
public:
    static constexpr std::int16_t TypeCode = 31;
    static constexpr int PictureWidth = 296;
    static constexpr int PictureHeight = 57;
    static constexpr int Slots = 6;
    static constexpr int CentreSlot = 2;
    static constexpr std::int16_t MaxItems = 255;

    struct Slot
    {
        int x, y, size;
        double blend;
    };
    static const std::array<Slot, Slots> SlotTable;

    struct Item
    {
        std::string text;
        std::unique_ptr<ValueFormat> format;
        std::int16_t action = 0;
        std::uint8_t select = 0;
        double value = 0.0;
        std::uint8_t hasValue = 0;
        std::uint8_t isTime = 0;
        std::uint8_t redraw = 1;
        // PictureWidth x PictureHeight pixels of 3 bytes, blue first; empty until made.
        std::vector<std::uint8_t> picture;
    };

    AggMenuGauge(std::int16_t screen, std::int16_t typeCode) noexcept;

    void drawStatic() noexcept override;
    void drawDynamic() noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept override;
    void setTime(const ClockTime* time, std::uint32_t ms, std::uint16_t rid) noexcept override;
    int setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    void tick(std::uint32_t now) noexcept override;
    bool wantsTick() noexcept override { return true; }

    // The item's text with its value in place of the marker, at most 29 characters.
    std::string itemText(std::size_t item) const;
    // Draws the item's button picture afresh.
    void makePicture(std::size_t item) noexcept;

    const std::vector<Item>& items() const noexcept { return m_items; }
    int itemCount() const noexcept { return m_count; }
    const std::array<int, Slots>& slotMap() const noexcept { return m_slots; }
    bool active() const noexcept { return m_active != 0; }
    int selected() const noexcept { return m_selected; }
    int cursor() const noexcept { return m_cursor; }
    // The last slot drawn at a size below 100 %: its scaled picture's size.
    int lastScaledWidth() const noexcept { return m_lastScaledWidth; }
    int lastScaledHeight() const noexcept { return m_lastScaledHeight; }

    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t width = 100;
    std::int16_t height = 100;
    std::uint32_t buttonColour = 0;
    std::uint32_t borderColour = 0xFFFFFF;
    std::uint32_t textColour = 0xFFFFFF;
    std::uint32_t highlightColour = 0xFFFF00;
    TextFont font;
    std::uint8_t lineSpacing = 2;
    std::uint8_t flatList = 0;
    std::uint8_t setImmediately = 0;
    std::uint8_t invertLast = 0;
    std::uint8_t returnImmediately = 0;
    std::int16_t activationValue = -1;
    std::int16_t revertScreen = 1;
    std::uint16_t timeout = 0;
    std::int32_t columns = 1;

private:
    void initCarousel() noexcept;
    void rotateDown() noexcept;
    void rotateUp() noexcept;
    void rotateTo(int item) noexcept;
    void enter() noexcept;
    void writeAction(int item) noexcept;
    void requestScreen(std::int16_t screen) noexcept;
    void drawFlat() noexcept;
    void drawCarousel() noexcept;
    void drawSlot(int item, int px, int py, int size, double blend) noexcept;

    std::vector<Item> m_items;
    int m_count = 0;
    int m_texts = 0;
    int m_actions = 0;
    int m_selects = 0;
    ClockTime m_lastTime;
    std::array<int, Slots> m_slots;
    int m_selected = -1;
    int m_current = 0;
    int m_cursor = 0;
    std::uint8_t m_active = 1;
    std::uint8_t m_initialised = 0;
    std::uint8_t m_next = 0;
    std::uint8_t m_previous = 0;
    std::uint32_t m_progress = 0;
    std::uint32_t m_now = 0;
    std::uint32_t m_lastKey = 0;
    std::uint8_t m_backgroundTaken = 0;
    std::vector<std::uint8_t> m_background;
    int m_lastScaledWidth = 0;
    int m_lastScaledHeight = 0;
};

std::unique_ptr<Gauge> makeAggMenuGauge(std::int16_t screen, std::int16_t typeCode) noexcept;

}   // namespace vzve9
