// The single events channel: key input (the display's digital inputs, a CAN message of external
// buttons, event gauges) becomes short, long, repeated and triggered presses, matched against the
// keypad events of the loaded screens; a match switches screens or drives its channel. It also
// shows the splash page for the setup's time, steps screens from a CAN message, posts the first
// screen, and switches the backlight between day and night.
#pragma once

#include "channels/vzve9_channelcan.h"
#include "channels/vzve9_output.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vzve9 {

class EventMgr final : public Output
{
public:
    static constexpr std::uint16_t TypeCode = 39;
    static constexpr std::size_t QueueSize = 25;
    static constexpr std::size_t MaxRegistrations = 0x7FFF;
    static constexpr std::uint16_t ShortPress = 0;
    static constexpr std::uint16_t LongPress = 1;
    static constexpr std::uint16_t RepeatPress = 2;
    static constexpr std::uint16_t TriggerPress = 3;
    // CAN ports of the three messages.
    static constexpr std::uint16_t ButtonPort = 0;
    static constexpr std::uint16_t ExternalButtonPort = 1;
    static constexpr std::uint16_t SteeringPort = 2;

    struct Registration
    {
        Output* channel = nullptr;
        std::uint16_t eventType = 0;
        std::uint16_t keyId = 0;
        std::uint16_t press = 0;
        std::uint16_t screen = 0;
        std::uint16_t target = 0;
    };
    struct QueuedEvent
    {
        std::uint16_t keyId = 0;
        std::uint16_t press = 0;
    };
    struct Message
    {
        bool present = false;
        CanIdentifier id;
        bool registered = false;
    };

    explicit EventMgr(const char* name = "", std::uint16_t channelIndex = 0) noexcept;
    ~EventMgr() override;

    bool setRecord(std::uint16_t recordId, const void* payload) noexcept override;
    bool init() noexcept override;
    void setData(const void* data, std::uint32_t time, std::uint16_t port) noexcept override;
    void setValue(double value, std::uint32_t time, std::uint16_t port) noexcept override;
    bool calculate() noexcept override;
    void detach() noexcept override;

    void addChannelEvent(Output* channel, std::uint16_t keyId, std::uint16_t eventType, std::uint16_t press,
                         std::uint16_t screen) noexcept;
    void addScreenEvent(std::uint16_t keyId, std::uint16_t eventType, std::uint16_t press, std::uint16_t screen,
                        std::uint16_t target) noexcept;
    // Every registration of the screen goes, its channel released.
    void removeScreen(std::uint16_t screen) noexcept;
    // Dropped when 25 are waiting.
    void queueEvent(std::uint16_t keyId, std::uint16_t press) noexcept;
    void selectScreen(int index) noexcept;
    // 0 ends a splash being shown on the next pass.
    void setSplashTime(std::uint32_t milliseconds) noexcept { m_splashTime = milliseconds; }

    // One run of the key machine over the key state and hold time given.
    void keyInput(std::uint8_t keyState, std::uint16_t holdTime) noexcept;

    bool enabled() const noexcept { return m_enabled != 0; }
    const std::vector<Registration>& registrations() const noexcept { return m_registrations; }
    std::size_t queued() const noexcept { return m_count; }
    QueuedEvent queuedAt(std::size_t position) const noexcept { return m_queue[(m_head + position) % QueueSize]; }
    std::uint8_t bus() const noexcept { return m_bus; }
    std::uint32_t splashTime() const noexcept { return m_splashTime; }
    bool splashShown() const noexcept { return m_splashShown != 0; }
    int selection() const noexcept { return m_selection; }
    int previousScreen() const noexcept { return m_previous; }
    std::uint8_t option() const noexcept { return m_option; }
    int backlightMode() const noexcept { return m_backlightMode; }
    const Message& buttonMessage() const noexcept { return m_button; }
    const Message& externalButtonMessage() const noexcept { return m_external; }
    const Message& steeringMessage() const noexcept { return m_steering; }
    CanIdentifier steeringTransmit() const noexcept { return m_steeringTransmit; }

private:
    void append(const Registration& entry) noexcept;
    void unregister() noexcept;
    void runKeyMachine() noexcept;
    void queueRepeats(std::uint16_t hold) noexcept;
    void startPress(std::uint8_t key, std::uint16_t hold) noexcept;
    void digitalInputs(std::uint32_t time) noexcept;
    void post(int screen) noexcept;
    void dispatch(const QueuedEvent& event) noexcept;

    std::uint8_t m_enabled = 0;
    std::uint8_t m_calculating = 0;
    std::vector<Registration> m_registrations;
    std::array<QueuedEvent, QueueSize> m_queue{};
    std::size_t m_count = 0;
    std::size_t m_head = 0;
    std::size_t m_tail = 0;
    Message m_button;
    Message m_external;
    Message m_steering;
    CanIdentifier m_steeringTransmit;
    // 255 when the setup names no bus.
    std::uint8_t m_bus = 255;
    std::uint8_t m_option = 0;
    std::uint32_t m_splashTime = 0;
    std::uint8_t m_splashShown = 0;
    // The button message's last bytes.
    std::array<std::uint8_t, 8> m_canData{};
    std::uint32_t m_canTime = 0;
    bool m_canNew = false;
    bool m_canSeen = false;
    bool m_canProcessed = true;
    int m_lastCanScreen = -1;
    // Bit 7 pressed, bits 0 to 2 the key.
    std::uint8_t m_keyState = 0;
    std::uint16_t m_holdTime = 0;
    std::uint32_t m_holdStart = 0;
    std::uint8_t m_trackedKey = 0;
    std::uint16_t m_lastHold = 0;
    bool m_pressed = false;
    bool m_longDone = false;
    // An idle machine takes one short press per release report, not one per report of it.
    bool m_releaseTaken = false;
    std::uint16_t m_repeatInterval = 250;
    std::uint16_t m_repeatCount = 0;
    // The hold at which the last repeat (or the repeat region) began.
    std::uint32_t m_repeatMark = 1000;
    bool m_newKeyData = false;
    // 1-based screens, -1 for none.
    int m_selection = -1;
    int m_lastPosted = -1;
    int m_previous = -1;
    // 0 automatic, 256 day, 512 night; -1 before any was applied.
    int m_backlightMode = -1;
};

}   // namespace vzve9
