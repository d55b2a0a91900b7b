/*
 * Turns numbers and status words into texts. For the bit string and error channels a count record
 * sizes two tables, the records after it fill them slot by slot, and init must run before values
 * are taken. From then on setValue and setTime only note what arrived; calculate has evaluate
 * choose and build the text in the channel's own buffer and publishes that buffer. The flag
 * channel has no inputs: it polls a status word and sends a text to its gauges when the word has
 * changed.
 */
#include "channels/vzve9_textchannels.h"

#include "base/vzve9_numbers.h"
#include "base/vzve9_payload.h"
#include "channels/vzve9_channelcan.h"
#include "channels/vzve9_channelclock.h"
#include "channels/vzve9_channelsystem.h"
#include "channels/vzve9_gauge.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>

namespace vzve9 {

namespace {

// The view points into the payload, so the text must be copied before the payload goes away. A
// null payload gives an empty text.
std::string_view recordText(const void* payload) noexcept
{
    if (!payload)
        return {};
    const auto* text = static_cast<const char*>(payload);
    return {text, strnlen(text, MaxRecordText)};
}

// Both tables sized to the count, or, without the memory, both empty and the count 0.
template <typename A, typename B>
std::uint16_t sizeTables(std::uint16_t count, A& first, B& second) noexcept
{
    // The callers are noexcept, so an exception let through here would end the program. Equal
    // sizes let m_count alone bound the indexes into both tables.
    try {
        first.assign(count, {});
        second.assign(count, {});
        return count;
    } catch (const std::bad_alloc&) {
        first.clear();
        second.clear();
        return 0;
    }
}

// False when the memory runs out. Callers advance their read counter only on true, so a text that
// was not stored is not counted.
bool storeText(std::string& slot, std::string_view text) noexcept
{
    try {
        slot.assign(text);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Whole milliseconds of a real record, saturating.
std::uint32_t milliseconds(const void* payload) noexcept
{
    return truncateSaturating<std::uint32_t>(loadReal(payload));
}

}   // namespace

// ---- bit string

bool BitStringOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    switch (recordId) {
    case CountRecord:
        // The count has to come before the texts and masks: while it is 0, those are accepted and
        // dropped, as are records beyond the count. A second count record starts both tables
        // afresh.
        m_count = sizeTables(loadU16(payload), m_texts, m_masks);
        m_textsRead = 0;
        m_masksRead = 0;
        return true;
    case TextRecord:
        if (m_textsRead < m_count && storeText(m_texts[m_textsRead], recordText(payload)))
            ++m_textsRead;
        return true;
    case MaskRecord:
        if (m_masksRead < m_count)
            m_masks[m_masksRead++] = loadU16(payload);
        return true;
    case LongMaskRecord:
        // Short and long masks share one index, so a setup may mix them and their order alone
        // decides which text each belongs to.
        if (m_masksRead < m_count)
            m_masks[m_masksRead++] = loadU32(payload);
        return true;
    default:
        return false;
    }
}

// Sizes the output buffer once, from the longest text, so the text records must all be in before
// it. With a longest text of 5 characters it takes 7 bytes, and evaluate copies at most 6
// including the terminator.
bool BitStringOutput::init() noexcept
{
    if (m_started)
        return true;
    m_computed = 0;
    std::size_t longest = 0;
    for (std::size_t i = 0; i < m_textsRead; ++i)
        longest = std::max(longest, m_texts[i].size());
    m_output.reset(new (std::nothrow) char[longest + 2]);
    if (!m_output)
        return false;
    m_output[0] = 0;
    m_started = 1;
    return true;
}

void BitStringOutput::setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept
{
    if (m_started)
        takeSingleInput(value, time, rid);
}

bool BitStringOutput::evaluate() noexcept
{
    const std::int16_t at = findSourceByPort(1);
    if (at < 0 || !m_output)
        return false;
    const SourceEntry& entry = m_sources[static_cast<std::size_t>(at)];
    if (!entry.hasValue)
        return false;
    // Negative values keep their two's complement bits, as the display's integer does.
    const auto bits = static_cast<std::uint32_t>(truncateSaturating<std::int64_t>(entry.value));
    // Cleared first, so a value that matches no mask publishes an empty text instead of the
    // previous one.
    m_output[0] = 0;
    // An entry takes part only once both its text and its mask have been read.
    const std::size_t entries = std::min<std::size_t>(m_textsRead, m_masksRead);
    for (std::size_t i = 0; i < entries; ++i) {
        // All bits of the mask must be set; further bits in the value do not matter. The first
        // match wins, so with masks 1 and 3 in that order the value 3 shows the text of mask 1. A
        // mask of 0 matches every value and hides the entries behind it.
        if ((bits & m_masks[i]) == m_masks[i]) {
            std::memcpy(m_output.get(), m_texts[i].c_str(), m_texts[i].size() + 1);
            break;
        }
    }
    m_time = entry.time;
    m_computed = 1;
    return true;
}

bool BitStringOutput::calculate() noexcept
{
    if (!evaluate())
        return false;
    publishData(m_output.get(), m_time);
    return true;
}

// ---- error messages

bool ErrorOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    switch (recordId) {
    case CountRecord:
        m_count = sizeTables(loadU16(payload), m_messages, m_formats);
        m_messagesRead = 0;
        m_formatsRead = 0;
        return true;
    case MessageRecord:
        if (m_messagesRead < m_count && storeText(m_messages[m_messagesRead], recordText(payload)))
            ++m_messagesRead;
        return true;
    case FormatRecord:
        // A text the parser refuses keeps what it set before the fault, as gauges do.
        if (m_formatsRead < m_count)
            m_formats[m_formatsRead++].init(recordText(payload));
        return true;
    case OnTimeRecord:
        m_onTime = milliseconds(payload);
        return true;
    case OffTimeRecord:
        m_offTime = milliseconds(payload);
        return true;
    case HoldTimeRecord:
        m_holdTime = milliseconds(payload);
        return true;
    default:
        return false;
    }
}

bool ErrorOutput::init() noexcept
{
    m_computed = 0;
    // An index into m_sources, not a message number. At -1 the search in evaluate starts with
    // source 0.
    m_current = -1;
    m_displayed[0] = 0;
    m_started = 1;
    return true;
}

void ErrorOutput::setValue(double value, std::uint32_t time, std::uint16_t rid) noexcept
{
    if (!m_started)
        return;
    const std::int16_t at = findSourceByPort(rid);
    if (at < 0)
        return;
    SourceEntry& entry = m_sources[static_cast<std::size_t>(at)];
    // A value on RID 3 belongs to message 2, whose condition is on RID 70, that is 3 + 67.
    if (rid <= LastValueRid) {
        // Only the value of the message on show changes what is shown.
        const bool shown = m_current >= 0 && static_cast<std::size_t>(m_current) < m_sources.size()
                           && m_sources[static_cast<std::size_t>(m_current)].rid == rid + LastValueRid;
        if ((!entry.hasValue || entry.value != value) && shown)
            m_computed = 0;
        entry.hasValue = 1;
        entry.value = value;
        entry.time = time;
        return;
    }
    // A repeated condition only refreshes the time. The first one counts as a change whatever its
    // value, because there is nothing yet to compare it with.
    if (entry.hasValue) {
        entry.time = time;
        if (entry.value == value)
            return;
    } else {
        entry.time = time;
        entry.hasValue = 1;
    }
    entry.value = value;
    m_computed = 0;
}

void ErrorOutput::setTime(const ClockTime* clock, std::uint32_t time, std::uint16_t) noexcept
{
    if (!clock)
        return;
    m_timeOfDay = *clock;
    m_time = time;
    m_computed = 0;
}

// Writes the message into m_displayed with its first '@' replaced by the formatted value; any
// further '@' stays as text. A message that was never read leaves the display text empty.
void ErrorOutput::build(std::size_t message) noexcept
{
    m_displayed[0] = 0;
    if (message >= m_messagesRead)
        return;
    const std::string& text = m_messages[message];
    const std::size_t mark = text.find('@');
    const std::size_t room = DisplayBytes - 1;
    if (mark == std::string::npos) {
        const std::size_t n = std::min(text.size(), room);
        std::memcpy(m_displayed, text.data(), n);
        m_displayed[n] = 0;
        return;
    }
    // The dash stands in for a number that has not arrived yet.
    char value[ValueFormat::TextBytes] = "-";
    const ValueFormat format = message < m_formatsRead ? m_formats[message] : ValueFormat{};
    if (format.kind == ValueFormat::Time) {
        ClockTime time = m_timeOfDay;
        format.formatTime(value, time);
    } else {
        // Message 67 would look for its value on RID 68, which is already the first condition, so
        // messages from 67 on have no value lookup.
        const std::int16_t at = message + 1 <= LastValueRid ? findSourceByPort(static_cast<std::uint16_t>(message + 1))
                                                            : std::int16_t{-1};
        if (at >= 0 && m_sources[static_cast<std::size_t>(at)].hasValue)
            format.formatNumber(value, m_sources[static_cast<std::size_t>(at)].value);
    }
    value[ValueFormat::TextBytes - 1] = 0;
    // Cut at the display's 63 characters: a longer message cannot be shown whole anyway.
    std::string_view parts[] = {std::string_view(text).substr(0, mark), value,
                                std::string_view(text).substr(mark + 1)};
    std::size_t n = 0;
    for (const std::string_view part : parts) {
        // Each part gets only what the ones before it left: with 60 characters written, a value of
        // 5 keeps its first 3. The last byte stays free for the terminator.
        const std::size_t take = std::min(part.size(), room - n);
        std::memcpy(m_displayed + n, part.data(), take);
        n += take;
    }
    m_displayed[n] = 0;
}

bool ErrorOutput::evaluate() noexcept
{
    // Leaving here also keeps the modulo below from dividing by 0 and guarantees calculate a first
    // source.
    const std::size_t count = m_sources.size();
    if (count == 0)
        return false;
    const std::uint32_t now = channelClockNow();
    // Unsigned, so the age survives a wrap of the clock: stamp 0xFFFFFFF0 and now 0x10 give 32 ms.
    const std::uint32_t since = now - m_stamp;
    for (std::size_t i = 1; i <= count; ++i) {
        // The search starts behind the current source and reaches that one last, so active
        // messages take turns. With 4 sources and m_current 1 the order is 2, 3, 0, 1.
        const std::size_t p = (static_cast<std::size_t>(m_current + 1) + i - 1) % count;
        const SourceEntry& entry = m_sources[p];
        if (entry.rid < FirstConditionRid || !entry.hasValue || entry.value == 0.0)
            continue;
        // The message on show keeps its minimum time even if another condition is waiting; until
        // then nothing is published.
        if (since < m_onTime)
            return false;
        // Only a message with no active rival gets here as the current one, and it blinks. With
        // 1000 ms on and 500 ms off it is blank from 1000 to 1499 and is built again at 1500. The
        // sum is taken in 64 bits so that long times cannot wrap.
        if (static_cast<std::int64_t>(p) == m_current
            && static_cast<std::uint64_t>(since) < std::uint64_t{m_onTime} + m_offTime) {
            m_displayed[0] = 0;
            m_computed = 1;
            return true;
        }
        build(entry.rid - FirstConditionRid);
        m_current = static_cast<std::int16_t>(p);
        m_computed = 1;
        m_stamp = now;
        return true;
    }
    // No condition is active. The last message stays until the hold time has passed since it was
    // last built, not since its condition ended.
    m_current = -1;
    if (since >= m_holdTime)
        m_displayed[0] = 0;
    m_computed = 1;
    return true;
}

bool ErrorOutput::calculate() noexcept
{
    if (!evaluate())
        return false;
    publishData(m_displayed, m_sources.front().time);
    return true;
}

// ---- status flags

const char* logStatusText(std::uint32_t flags) noexcept
{
    // The first condition that holds names the state.
    if (flags & 0x001)
        return "LOG MEMORY ERROR";
    if (flags & 0x002)
        return "LOG SETUP ERROR";
    if (flags & 0x100)
        return "UNRECOGNISED FLASH PART";
    if (flags & 0x008)
        return "Log memory full";
    if (flags & 0x040)
        return "Log initialising";
    // While this flag is set the more specific states go first: 0x014 reads as space low. Worn
    // memory and stopped logging, tested further down, can only show when it is clear.
    if (flags & 0x004) {
        if (flags & 0x200)
            return "LOG OVERRUN";
        if (flags & 0x010)
            return "Log memory space low";
        if (flags & 0x020)
            return "Log looped";
        return "Logging running";
    }
    if (flags & 0x080)
        return "Log memory worn";
    if (flags & 0x400)
        return "Logging stopped";
    return "Unknown logging Status!";
}

bool FlagOutput::setRecord(std::uint16_t recordId, const void* payload) noexcept
{
    if (recordId != KindRecord)
        return false;
    m_kind = loadU16(payload);
    return true;
}

bool FlagOutput::init() noexcept
{
    // Records only whether a CAN bus existed at init, for every kind. calculate does not depend on
    // it and looks up its source on each pass.
    if (channelCanBus())
        m_started = 1;
    return true;
}

void FlagOutput::send(const char* text) noexcept
{
    const std::uint32_t now = channelClockNow();
    for (const GaugeEntry& gauge : gauges())
        gauge.gauge->setData(text, now);
}

bool FlagOutput::calculate() noexcept
{
    std::uint16_t status = 0;
    if (m_kind <= 1) {
        const CanChannelBus* bus = channelCanBus();
        if (!bus)
            return false;
        status = bus->statusWord(static_cast<std::uint8_t>(m_kind));
    } else if (m_kind == LogKind) {
        ChannelSystem* system = channelSystem();
        const LogMemoryFigures* log = system ? system->logMemory() : nullptr;
        if (!log || !log->present())
            return false;
        // The flags that logStatusText tests end at 0x400, so the cut to 16 bits loses none of
        // them.
        status = static_cast<std::uint16_t>(log->statusWord());
    } else if (m_kind == EthernetKind) {
        // Leaves before the comparison below, so this text goes out on every pass.
        send("ETH Not supported (SW)");
        return true;
    } else {
        return false;
    }
    // m_lastStatus starts at 0xFFFF, so a first status of 0 still counts as a change and is sent.
    if (status == m_lastStatus)
        return false;
    m_lastStatus = status;
    if (m_kind == LogKind) {
        send(logStatusText(status));
    } else {
        char text[TextBytes];
        canStatusText(text, sizeof text, static_cast<std::uint8_t>(m_kind), status);
        send(text);
    }
    return true;
}

}   // namespace vzve9
