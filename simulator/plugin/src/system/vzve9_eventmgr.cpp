/*
 * Turns button messages, key states and selector values into screen changes and actions on
 * channels. setData() and setValue() mostly leave their input in fields, and calculate() works it
 * off in a fixed order: splash screen, button message, key machine, start-up screen, queued
 * events. The key machine reduces press and hold times to short, long and repeat presses, which
 * dispatch() matches against the registrations made as screens load. A screen change is only
 * posted to the system state, while other actions drive the registered channel directly.
 * Registrations hold plain channel pointers, so removeScreen() must run before a screen's channels
 * may go.
 */
#include "system/vzve9_eventmgr.h"

#include "base/vzve9_numbers.h"
#include "base/vzve9_payload.h"
#include "system/vzve9_backlight.h"
#include "system/vzve9_datamgr.h"
#include "system/vzve9_firmware.h"
#include "system/vzve9_outputmgr.h"
#include "system/vzve9_screenmgr.h"
#include "system/vzve9_systemstate.h"

#include "storage_ids.h"

#include <algorithm>
#include <new>

namespace vzve9 {

namespace {

constexpr std::uint16_t ButtonIdRecord = VID_CANCODE;
constexpr std::uint16_t ButtonExtIdRecord = VID_EXT_CAN_CODE;
constexpr std::uint16_t BusRecord = VID_CAN_PORT;
constexpr std::uint16_t SplashRecord = VID_MILLISECS;
constexpr std::uint16_t OptionRecord = VID_BOOL;
constexpr std::uint16_t ExternalIdRecord = VID_EXTERNAL_BUTTONS;
constexpr std::uint16_t ExternalExtIdRecord = VID_EXT_EXTERNAL_BUTTONS;
constexpr std::uint16_t SteeringIdRecord = VID_CAN_SMS_ID;
constexpr std::uint16_t SteeringExtIdRecord = VID_CAN_SMS_ID_EXT;
constexpr std::uint16_t SteeringTxIdRecord = VID_CAN_SMS_TX_ID;
constexpr std::uint16_t SteeringTxExtIdRecord = VID_CAN_SMS_TX_ID_EXT;

constexpr std::uint16_t LevelPort = 3;
constexpr std::uint16_t NightModePort = 2;
constexpr std::uint16_t InputPort = 1;

// Hold times of the key machine. A press released below 1000 is short, 1500 adds one long press,
// and the first repeat is due at 1000 + 250 = 1250.
constexpr std::uint16_t RepeatStart = 1000;
constexpr std::uint16_t LongHold = 1500;
constexpr std::uint16_t FirstInterval = 250;
constexpr std::uint16_t IntervalStep = 20;
constexpr std::uint16_t RepeatsPerStep = 5;
constexpr std::uint16_t ReleaseMinimum = 20;
constexpr std::uint8_t PressedBit = 0x80;
constexpr std::uint8_t KeyBits = 0x07;

constexpr int FirstScreen = 1;
constexpr int LastSteppedScreen = 16;
constexpr std::uint32_t StartupTime = 2000;

constexpr std::uint16_t GoToSelected = 5;
constexpr std::uint16_t GoToScreen = 6;
constexpr std::uint16_t GoBack = 29;
constexpr std::uint16_t LastEventType = 33;

constexpr int DayMode = 256;
constexpr int AutomaticMode = 0;
constexpr int NightMode = 512;

// The display's four buttons in the switch word the data manager samples, by priority.
struct KeyBit
{
    std::uint32_t bit;
    std::uint8_t key;
};
constexpr KeyBit KeyBitsByPriority[] = {{0x4000000, 5}, {0x8000000, 4}, {0x1000000, 1}, {0x2000000, 2}};
constexpr std::uint32_t DayBit = 0x100;
constexpr std::uint32_t AutomaticBit = 0x200;

// Registrations of types 18 and 25 to 28 are skipped by dispatch() even when they name a channel;
// 24 and 29 are not among them.
bool doesNothing(std::uint16_t type) noexcept
{
    return type == 18 || (type >= 25 && type <= 28);
}

}   // namespace

EventMgr::EventMgr(const char* name, std::uint16_t channelIndex) noexcept : Output(name, channelIndex)
{
}

// The bus holds this object's pointer for each registered message. After detach() the registered
// flags are already clear and this does nothing more.
EventMgr::~EventMgr()
{
    unregister();
}

// The two-byte and four-byte forms of an identifier write the same field, so the later record
// wins. Records only store values; the messages are registered by init().
bool EventMgr::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    switch (recordId) {
    case ButtonIdRecord:
        m_button.present = true;
        m_button.id = {true, loadU16(payload)};
        return true;
    case ButtonExtIdRecord:
        m_button.present = true;
        m_button.id = {false, loadU32(payload)};
        return true;
    case BusRecord:
        // The setup numbers the buses from 1; 0 names none, and 255 is a bus no message takes.
        m_bus = static_cast<std::uint8_t>(loadByte(payload) - 1);
        return true;
    case SplashRecord:
        m_splashTime = loadU16(payload);
        return true;
    case OptionRecord:
        m_option = loadByte(payload);
        return true;
    case ExternalIdRecord:
        m_external.present = true;
        m_external.id = {true, loadU16(payload)};
        return true;
    case ExternalExtIdRecord:
        m_external.present = true;
        m_external.id = {false, loadU32(payload)};
        return true;
    case SteeringIdRecord:
        m_steering.present = true;
        m_steering.id = {true, loadU16(payload)};
        return true;
    case SteeringExtIdRecord:
        m_steering.present = true;
        m_steering.id = {false, loadU32(payload)};
        return true;
    case SteeringTxIdRecord:
        m_steeringTransmit = {true, loadU16(payload)};
        return true;
    case SteeringTxExtIdRecord:
        m_steeringTransmit = {false, loadU32(payload)};
        return true;
    default:
        return false;
    }
}

bool EventMgr::init() noexcept
{
    // Runs for the channel's own build and again from the screen manager: a message already
    // registered is not registered twice, or each frame would arrive twice.
    if (CanChannelBus* can = channelCanBus()) {
        const std::pair<Message*, std::uint16_t> messages[] = {
            {&m_button, ButtonPort}, {&m_external, ExternalButtonPort}, {&m_steering, SteeringPort}};
        for (const auto& [message, port] : messages) {
            // A registration that fails leaves the flag false, so the next init() tries it again.
            if (message->present && !message->registered)
                message->registered = can->addReceiver(this, message->id, m_bus, port);
        }
    }
    // calculate() does nothing until this is set, and it is set even when there is no bus.
    m_enabled = 1;
    return true;
}

// Removal names the same identifier and bus as the registration did, so neither may change in
// between.
void EventMgr::unregister() noexcept
{
    CanChannelBus* can = channelCanBus();
    for (Message* message : {&m_button, &m_external, &m_steering}) {
        if (message->registered && can)
            can->removeReceiver(this, message->id, m_bus);
        message->registered = false;
    }
}

void EventMgr::detach() noexcept
{
    unregister();
    Output::detach();
}

void EventMgr::setData(const void* data, std::uint32_t time, std::uint16_t port) noexcept
{
    if (!data)
        return;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    if (port == ButtonPort) {
        // The message must carry at least as many bytes as m_canData holds, since no length comes
        // with it.
        std::copy_n(bytes, m_canData.size(), m_canData.begin());
        m_canNew = true;
        // The first message counts whatever its time, 0 included.
        if (!m_canSeen || time != m_canTime)
            m_canProcessed = false;
        m_canSeen = true;
        m_canTime = time;
    } else if (port == ExternalButtonPort) {
        // Byte 0 is the key state, with the pressed bit on top and the key number in the low three
        // bits; bytes 1 and 2 are the hold time. The key machine takes them in the next
        // calculate().
        m_keyState = bytes[0];
        m_holdTime = loadU16(bytes + 1);
        m_newKeyData = true;
    }
}

void EventMgr::setValue(double value, std::uint32_t time, std::uint16_t port) noexcept
{
    switch (port) {
    case LevelPort:
        if (Backlight* light = firmwareBacklight())
            light->setLevel(value);
        break;
    case NightModePort: {
        // Zero, negative values and NaN all switch night mode off.
        const int on = value > 0 ? 1 : 0;
        if (Backlight* light = firmwareBacklight())
            light->setMode(on);
        if (RgbLedController* leds = firmwareRgbLeds())
            leds->setNightMode(on);
        break;
    }
    case InputPort: {
        // When an external button message is set up, it alone supplies the key state; reading the
        // switches as well would overwrite it.
        if (!m_external.present)
            digitalInputs(time);
        // The value comes from the setup's screen selector over an analogue input; nothing
        // samples the inputs in this build, so an unsampled word would pick a screen nobody chose.
        const DataMgr* data = firmwareDataMgr();
        const std::int32_t index = truncateSaturating<std::int32_t>(value);
        // -1 stands for no choice. Otherwise the low byte is a zero-based screen: 2 selects screen
        // 3, and 256 selects screen 1.
        if (index != -1 && data && data->switchesSampled)
            selectScreen(index & 0xFF);
        break;
    }
    default:
        break;
    }
}

void EventMgr::digitalInputs(std::uint32_t time) noexcept
{
    const DataMgr* data = firmwareDataMgr();
    // Until something samples the switches their words are 0, which inverted would read as
    // every key held from boot: no key and no mode is taken from them.
    if (!data || data->inputRecord.stamp == 0 || !data->switchesSampled)
        return;
    std::uint32_t bits = data->switchRecord[1];
    // With inversion on, a 0 bit in the record counts as active.
    if (data->invertedSwitches)
        bits = ~bits;
    // With no key down, the last key number stays and only the pressed bit goes, so a release
    // still names its key: 0x84 becomes 0x04. When several keys are down, the first match in the
    // table wins.
    std::uint8_t state = static_cast<std::uint8_t>(m_keyState & KeyBits);
    for (const KeyBit& key : KeyBitsByPriority) {
        if (bits & key.bit) {
            state = static_cast<std::uint8_t>(PressedBit | key.key);
            break;
        }
    }
    // Every change of state restarts the hold time. An unchanged pressed key is still reported on
    // each pass, so the machine sees its hold grow; an unchanged release is not.
    if (state != m_keyState) {
        m_keyState = state;
        m_holdStart = time;
        m_newKeyData = true;
    } else if (state & PressedBit) {
        m_newKeyData = true;
    }
    // The unsigned difference stays right when the millisecond count wraps. The cap keeps a very
    // long hold at 65535 instead of starting again from 0.
    const std::uint32_t held = time - m_holdStart;
    m_holdTime = static_cast<std::uint16_t>(std::min<std::uint32_t>(held, 0xFFFF));

    // No light sensor here: automatic is applied as day.
    const int mode = !(bits & DayBit) ? DayMode : (bits & AutomaticBit) ? AutomaticMode : NightMode;
    // The mode is applied only when it changes, so a night-mode value a channel delivers on its
    // own port is not overwritten on every pass.
    if (mode != m_backlightMode) {
        m_backlightMode = mode;
        const int night = mode == NightMode ? 1 : 0;
        if (Backlight* light = firmwareBacklight())
            light->setMode(night);
        if (RgbLedController* leds = firmwareRgbLeds())
            leds->setNightMode(night);
    }
}

// An entry is dropped without notice when the table is full or memory runs out; an exception
// leaving this noexcept method would end the program.
void EventMgr::append(const Registration& entry) noexcept
{
    if (m_registrations.size() >= MaxRegistrations)
        return;
    try {
        m_registrations.push_back(entry);
    } catch (const std::bad_alloc&) {
    }
}

void EventMgr::addChannelEvent(Output* channel, std::uint16_t keyId, std::uint16_t eventType, std::uint16_t press,
                               std::uint16_t screen) noexcept
{
    append({channel, eventType, keyId, press, screen, 0});
}

// The null channel marks an entry that only changes screens; target is read for type 6 alone.
void EventMgr::addScreenEvent(std::uint16_t keyId, std::uint16_t eventType, std::uint16_t press,
                              std::uint16_t screen, std::uint16_t target) noexcept
{
    append({nullptr, eventType, keyId, press, screen, target});
}

void EventMgr::removeScreen(std::uint16_t screen) noexcept
{
    OutputMgr* outputs = firmwareOutputMgr();
    std::size_t at = 0;
    while (at < m_registrations.size()) {
        if (m_registrations[at].screen != screen) {
            ++at;
            continue;
        }
        Output* channel = m_registrations[at].channel;
        // The last entry fills the gap, and the position stays put so that this entry is checked
        // too. The registration leaves the table before its channel is released, because the
        // release may destroy the channel.
        m_registrations[at] = m_registrations.back();
        m_registrations.pop_back();
        if (channel && outputs)
            outputs->releaseEventChannel(channel);
    }
}

// A ring buffer emptied by calculate(). When it is full the new event is lost and the older ones
// stay.
void EventMgr::queueEvent(std::uint16_t keyId, std::uint16_t press) noexcept
{
    if (m_count >= QueueSize)
        return;
    m_queue[m_tail] = {keyId, press};
    m_tail = (m_tail + 1) % QueueSize;
    ++m_count;
}

// Leaves a request only; a second post before it is taken replaces the first.
void EventMgr::post(int screen) noexcept
{
    if (SystemState* state = firmwareSystemState())
        state->postedScreen = static_cast<std::uint16_t>(screen);
}

// Takes a zero-based index, so 0 posts screen 1. The same selection is posted once, so an input
// that keeps repeating its value does not undo a screen change made by a key.
void EventMgr::selectScreen(int index) noexcept
{
    const int selection = index + 1;
    m_selection = selection;
    if (selection == m_lastPosted)
        return;
    m_lastPosted = selection;
    post(selection);
}

// The repeat mark starts at 1000 whatever the hold is; queueRepeats() then catches up with a hold
// that is already longer.
void EventMgr::startPress(std::uint8_t key, std::uint16_t hold) noexcept
{
    m_trackedKey = key;
    m_pressed = true;
    m_lastHold = hold;
    m_longDone = false;
    m_releaseTaken = false;
    m_repeatCount = 0;
    m_repeatInterval = FirstInterval;
    m_repeatMark = RepeatStart;
}

// Queues everything that fell due since the last report. If the hold jumps from 1200 to 1800, the
// long press comes first, then the repeats due at 1250, 1500 and 1750. After five repeats the
// interval drops from 250 to 230, so 2250 is followed by 2480. Steps are taken while the interval
// is above 20, so it ends at 10.
void EventMgr::queueRepeats(std::uint16_t hold) noexcept
{
    if (!m_longDone && hold >= LongHold) {
        m_longDone = true;
        queueEvent(m_trackedKey, LongPress);
    }
    while (hold >= m_repeatMark + m_repeatInterval) {
        m_repeatMark += m_repeatInterval;
        queueEvent(m_trackedKey, RepeatPress);
        ++m_repeatCount;
        if (m_repeatCount % RepeatsPerStep == 0 && m_repeatInterval > IntervalStep)
            m_repeatInterval = static_cast<std::uint16_t>(m_repeatInterval - IntervalStep);
    }
}

// Feeds the machine at once instead of on the next pass; the events it queues still wait for
// calculate().
void EventMgr::keyInput(std::uint8_t keyState, std::uint16_t holdTime) noexcept
{
    m_keyState = keyState;
    m_holdTime = holdTime;
    runKeyMachine();
}

void EventMgr::runKeyMachine() noexcept
{
    m_newKeyData = false;
    const bool down = (m_keyState & PressedBit) != 0;
    const auto key = static_cast<std::uint8_t>(m_keyState & KeyBits);
    const std::uint16_t hold = m_holdTime;
    if (!m_pressed) {
        if (down) {
            // A press may arrive with its hold already counted (an external-button message).
            startPress(key, hold);
            queueRepeats(hold);
        } else if (hold >= ReleaseMinimum && !m_releaseTaken) {
            // A release whose press was not seen counts as a short press if its hold reached 20.
            // The flag then stops the same release from counting again.
            m_trackedKey = key;
            m_releaseTaken = true;
            queueEvent(key, ShortPress);
        }
        return;
    }
    if (!down) {
        // The report of a release may carry the final hold, or (the digital inputs) restart it.
        if (std::max(m_lastHold, hold) < RepeatStart)
            queueEvent(m_trackedKey, ShortPress);
        m_pressed = false;
        m_releaseTaken = true;
        return;
    }
    // A change of key without a release in between ends the old press. Only m_lastHold decides
    // whether it was short, since the new hold belongs to the new key.
    if (key != m_trackedKey) {
        if (m_lastHold < RepeatStart)
            queueEvent(m_trackedKey, ShortPress);
        startPress(key, hold);
        queueRepeats(hold);
        return;
    }
    m_lastHold = hold;
    queueRepeats(hold);
}

void EventMgr::dispatch(const QueuedEvent& event) noexcept
{
    SystemState* state = firmwareSystemState();
    // The position is re-read against the table's length after every action: a channel's
    // update may reach code that changes the table.
    for (std::size_t at = 0; at < m_registrations.size(); ++at) {
        // Works on a copy, because the table may move or shrink while the action runs.
        const Registration entry = m_registrations[at];
        if (entry.keyId != event.keyId || entry.press != event.press)
            continue;
        // The latched word is read as signed, so 0xFFFF means -1, the same as having no system
        // state.
        const int shown = state ? static_cast<std::int16_t>(state->latchedScreen) : -1;
        switch (entry.eventType) {
        case GoToScreen:
            m_previous = shown;
            post(entry.target);
            continue;
        case GoToSelected:
        case GoBack: {
            // Going back records the screen being left, so repeating it alternates: from 7 back to
            // 3, then from 3 to 7. A target below 1 or already on display does nothing.
            const int target = entry.eventType == GoToSelected ? m_selection : m_previous;
            if (target < 1 || target == shown)
                continue;
            m_previous = shown;
            post(target);
            continue;
        }
        default:
            break;
        }
        if (doesNothing(entry.eventType) || entry.eventType > LastEventType || !entry.channel)
            continue;
        // A keypad event may name a channel of a kind that takes no events; it is not one to drive.
        auto* target = dynamic_cast<EventOutput*>(entry.channel);
        if (!target)
            continue;
        // The event is noted first, then the update carries it out and passes the result on.
        target->onEvent(static_cast<std::int16_t>(entry.eventType));
        target->updateNow();
    }
}

bool EventMgr::calculate() noexcept
{
    // A channel driven from here may reach this channel again through its consumers.
    if (!m_enabled || m_calculating)
        return false;
    // Set until the end of the pass; there is no return in between that would leave it set and
    // block every later pass.
    m_calculating = 1;
    SystemState* state = firmwareSystemState();
    const std::uint32_t now = state ? state->millisecondCounter : 0;

    if (m_splashTime != 0 && !m_splashShown) {
        if (ScreenMgr* screens = firmwareScreenMgr())
            screens->requestedScreen = SplashScreen;
        if (state)
            state->latchInhibited = 1;
        // The splash time is compared with the running counter, not with the moment the splash
        // appeared: a time of 3000 ends it on the first pass that reads 3001 or more. Clearing the
        // time keeps it from starting again.
        m_splashShown = 1;
    } else if (m_splashShown && now > m_splashTime) {
        if (state)
            state->latchInhibited = 0;
        m_splashTime = 0;
        m_splashShown = 0;
        if (m_selection < 1)
            post(FirstScreen);
    }

    if (m_canNew && !m_canProcessed) {
        // Byte 4 is the command: 1 steps forward, 2 steps back, 0 selects the screen in byte 3.
        // Stepping wraps within 1 to 16, so 16 goes on to 1, and 1 goes back to 16. The final
        // subtraction suits the zero-based index of selectScreen().
        switch (m_canData[4]) {
        case 1:
            selectScreen((m_selection >= LastSteppedScreen || m_selection < 1 ? FirstScreen : m_selection + 1) - 1);
            break;
        case 2:
            selectScreen((m_selection < 2 ? LastSteppedScreen : m_selection - 1) - 1);
            break;
        case 0: {
            const int screen = m_canData[3] + 1;
            // A message repeating the same absolute screen is taken once, so steps made since then
            // are kept.
            if (screen != m_lastCanScreen) {
                m_lastCanScreen = screen;
                selectScreen(m_canData[3]);
            }
            break;
        }
        default:
            break;
        }
        m_canProcessed = true;
        m_canNew = false;
    }

    // Runs before the queue is emptied, so a key press acts in the same pass.
    if (m_newKeyData)
        runKeyMachine();

    // Without a splash, the first screen is posted from 2000 on, and again on each pass until a
    // screen is latched or selected.
    if (m_splashTime == 0 && !m_splashShown && m_selection < 1 && now >= StartupTime && state
        && static_cast<std::int16_t>(state->latchedScreen) < 1)
        post(FirstScreen);

    while (m_count > 0) {
        const QueuedEvent event = m_queue[m_head];
        dispatch(event);
        // The slot is freed only after its event has run, so events queued meanwhile cannot
        // overwrite it; this loop handles them as well.
        m_head = (m_head + 1) % QueueSize;
        --m_count;
    }
    m_calculating = 0;
    return true;
}

}   // namespace vzve9
