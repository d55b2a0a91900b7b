// The logger configuration of a setup. It lives on one item, page 0's TID_GAUGE "LOGGER" of
// gauge type 30: log always, loop logging and the three trigger references. Log rates live on
// the source items that feed the channels, as one-byte codes (larger is slower, 255 is not
// logged). LoggerSetup and LoggerChannel read and change them; LoggerSetup::serialize is the
// form the XML setup file carries.
#pragma once

#include "channels/setup_channel.h"
#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class SetupModel;

namespace kelm {
class ArchiveXmlDoc;
}

using LogRate = std::uint8_t;

inline constexpr LogRate NotLogged = 255;
// The slowest code that has a text of its own ("5m").
inline constexpr LogRate SlowestLogRate = 16;

// "1kHz" ... "5m" for codes 0 to 16, "-" for any other.
kelm::String logRateText(int code);

struct LogRateEntry
{
    kelm::String text;
    int code = NotLogged;

    static LogRateEntry ofCode(int code) { return {logRateText(code), code}; }
};

struct LogRateChoices
{
    std::vector<LogRateEntry> entries;
    int defaultCode = 0;
};

// Codes 0 to 9, then 255: what the logger tab offers and the XML form writes.
const LogRateChoices& logRateChoices();
// The text of the first entry of the code; empty when the list has none.
kelm::String rateLabel(const LogRateChoices& choices, int code);

// Whether the item's sources can carry a log rate: a direct source, or a sensor that passes
// its inputs on (scalar, function, bit string, bitmask through input 1, maths through all its
// inputs). Reference loops end the walk as not loggable.
bool isLoggableItem(SetupItem& item);
// The slowest code over the sources the walk reaches; 255 when it reaches none.
LogRate effectiveLogRate(SetupItem& item);
// Writes the code on every source the walk reaches; 255 deletes the rate and the log index.
void setItemLogRate(SetupItem& item, LogRate code);

// One row of the logger: the channel and the item whose sources carry its rate.
class LoggerChannel
{
public:
    LoggerChannel() = default;

    // The channel's main channel's item when it is loggable; otherwise a row of neither.
    static LoggerChannel fromChannel(const kelm::GuardedPtr<Channel>& channel);

    const kelm::GuardedPtr<Channel>& channel() const { return m_channel; }
    const kelm::RCPtr<SetupItem>& item() const { return m_item; }

    LogRate rate() const;
    // One undo step "Set channel log rate"; a row without item changes nothing.
    void setRate(LogRate code) const;
    kelm::String name() const;
    // The name of the channel's numeric form when it has one: log setup files store it.
    kelm::String fileName() const;
    bool matchesName(const kelm::String& text) const;

private:
    kelm::GuardedPtr<Channel> m_channel;
    kelm::RCPtr<SetupItem> m_item;
};

class LoggerSetup
{
public:
    // Reference ids of the triggers on the logger item.
    static constexpr std::uint16_t SingleTrigger = 1;
    static constexpr std::uint16_t StartTrigger = 2;
    static constexpr std::uint16_t StopTrigger = 3;
    static constexpr std::uint16_t LoggerGaugeType = 30;

    using Warning = std::function<void(const kelm::String& text)>;

    LoggerSetup() = default;
    explicit LoggerSetup(std::shared_ptr<SetupModel> setup);

    // Binds to the setup, or to none, and forgets the cached item.
    void reset(std::shared_ptr<SetupModel> setup = {});
    const std::shared_ptr<SetupModel>& setup() const { return m_setup; }

    // Found, else made; its gauge type corrected to 30. Null unbound or without logging.
    kelm::RCPtr<SetupItem> loggerItem();
    // The same look-up without making or correcting anything.
    kelm::RCPtr<SetupItem> findLoggerItem() const;

    // The reads (logAlways, loopLogging, trigger) look the item up and make nothing; the
    // writes make it when it is missing.
    bool logAlways();
    // Either way the three triggers go.
    void setLogAlways(bool on);
    bool loopLogging();
    void setLoopLogging(bool on);

    kelm::RCPtr<SetupItem> trigger(std::uint16_t referenceId);
    // A null item clears the trigger. Any trigger clears log always; the on/off trigger clears
    // start and stop, and start or stop clears the on/off trigger.
    void setSingleTrigger(const kelm::RCPtr<SetupItem>& item) { setTrigger(SingleTrigger, item); }
    void setStartTrigger(const kelm::RCPtr<SetupItem>& item) { setTrigger(StartTrigger, item); }
    void setStopTrigger(const kelm::RCPtr<SetupItem>& item) { setTrigger(StopTrigger, item); }
    void setTrigger(std::uint16_t referenceId, const kelm::RCPtr<SetupItem>& item);

    // At the archive's current element, by its direction. kelm::Exception "LoggerSetup::serialize:
    // Setup not set" unbound; nothing without logging. Reading names what it could not place
    // to warning: an unknown rate text, a trigger or logged channel that is not there.
    void serialize(kelm::ArchiveXmlDoc& archive, const Warning& warning = {});

private:
    bool hasLogging() const;
    void save(kelm::ArchiveXmlDoc& archive);
    void load(kelm::ArchiveXmlDoc& archive, const Warning& warning);
    void loadChannels(kelm::ArchiveXmlDoc& archive, const Warning& warning);

    std::shared_ptr<SetupModel> m_setup;
    kelm::RCPtr<SetupItem> m_item;
};
