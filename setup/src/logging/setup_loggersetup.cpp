#include "logging/setup_loggersetup.h"

#include "catalogue/setup_displaydefinition.h"
#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"
#include "xml/kelm_archivexmldoc.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace {

constexpr const char* LoggerName = "LOGGER";
constexpr std::uint16_t SensorReference = 65;
constexpr std::uint16_t FirstInput = 1;
constexpr std::uint16_t LastInput = 64;
// Chains of channels are a few links long; a stored loop or a hostile file must not take the
// walk through the stack.
constexpr int MaxWalkDepth = 256;

const std::array<const wchar_t*, SlowestLogRate + 1> RateTexts = {
    L"1kHz", L"500Hz", L"200Hz", L"100Hz", L"50Hz", L"20Hz", L"10Hz", L"5Hz", L"2Hz",
    L"1Hz", L"2s", L"5s", L"10s", L"30s", L"1m", L"2m", L"5m",
};

struct TriggerElement
{
    std::uint16_t referenceId;
    const wchar_t* name;
};

constexpr TriggerElement TriggerElements[] = {
    {LoggerSetup::SingleTrigger, L"single_trigger"},
    {LoggerSetup::StartTrigger, L"start_trigger"},
    {LoggerSetup::StopTrigger, L"stop_trigger"},
};

bool isDirectSource(std::uint16_t typeId)
{
    return typeId == TID_SOURCE || typeId == TID_A2D || typeId == TID_SPEED_SSR || typeId == TID_VIVUR_CAN_SOURCE ||
           typeId == TID_UBLOX_GPS_SOURCE;
}

bool passesInputOne(std::uint16_t sensorTypeId)
{
    return sensorTypeId == TID_SCALAR || sensorTypeId == TID_FUNCTION || sensorTypeId == TID_BIT_STRING ||
           sensorTypeId == TID_BITMASK;
}

// The inputs a sensor of the item takes its rate from: input 1, or every input of a maths
// sensor up to the first missing one; none for any other sensor.
std::vector<kelm::RCPtr<SetupItem>> rateInputsOf(SetupItem& item)
{
    std::vector<kelm::RCPtr<SetupItem>> inputs;
    const kelm::RCPtr<SetupItem> sensor = item.getReference(SensorReference);
    if (!sensor)
        return inputs;
    const std::uint16_t kind = sensor->typeId();
    if (passesInputOne(kind)) {
        if (kelm::RCPtr<SetupItem> input = item.getReference(FirstInput))
            inputs.push_back(std::move(input));
    } else if (kind == TID_MATHS) {
        for (std::uint16_t id = FirstInput; id <= LastInput; ++id) {
            kelm::RCPtr<SetupItem> input = item.getReference(id);
            if (!input)
                break;
            inputs.push_back(std::move(input));
        }
    }
    return inputs;
}

bool isMaths(SetupItem& item)
{
    const kelm::RCPtr<SetupItem> sensor = item.getReference(SensorReference);
    return sensor && sensor->typeId() == TID_MATHS;
}

// What one walk found loggable. A channel's walk meets a few items, and a hash map made for
// each of a thousand channels costs more than the walk: the first answers sit in a short list,
// and a walk that meets more items moves them into a map.
class LoggableAnswers
{
public:
    std::optional<bool> find(const SetupItem* item) const
    {
        if (m_many.empty()) {
            for (const auto& [known, answer] : m_few)
                if (known == item)
                    return answer;
            return std::nullopt;
        }
        const auto known = m_many.find(item);
        return known != m_many.end() ? std::optional<bool>(known->second) : std::nullopt;
    }

    void set(const SetupItem* item, bool answer)
    {
        if (m_many.empty()) {
            for (auto& [known, value] : m_few) {
                if (known == item) {
                    value = answer;
                    return;
                }
            }
            if (m_few.size() < FewItems) {
                m_few.emplace_back(item, answer);
                return;
            }
            m_many.insert(m_few.begin(), m_few.end());
            m_few.clear();
        }
        m_many[item] = answer;
    }

private:
    static constexpr std::size_t FewItems = 16;
    std::vector<std::pair<const SetupItem*, bool>> m_few;
    std::unordered_map<const SetupItem*, bool> m_many;
};

// One walk over the sources of an item. Items shared by several inputs are visited once, and
// an item met again while its own walk runs is not loggable.
class SourceWalk
{
public:
    bool loggable(SetupItem& item, int depth = 0)
    {
        if (isDirectSource(item.typeId()))
            return true;
        if (const std::optional<bool> known = m_loggable.find(&item))
            return *known;
        if (depth >= MaxWalkDepth)
            return false;
        m_loggable.set(&item, false);
        const std::vector<kelm::RCPtr<SetupItem>> inputs = rateInputsOf(item);
        const bool result = !inputs.empty() && std::all_of(inputs.begin(), inputs.end(), [&](const auto& input) {
            return loggable(*input, depth + 1);
        });
        m_loggable.set(&item, result);
        return result;
    }

    // The slowest code of the sources reached; nothing when none is.
    std::optional<int> rate(SetupItem& item, int depth = 0)
    {
        if (isDirectSource(item.typeId()))
            return item.storedValueTP<std::uint8_t>(VID_ABS_RATE).value_or(NotLogged);
        if (depth >= MaxWalkDepth || !m_visited.insert(&item).second)
            return std::nullopt;
        std::optional<int> slowest;
        for (const kelm::RCPtr<SetupItem>& input : rateInputsOf(item))
            if (const std::optional<int> code = rate(*input, depth + 1))
                slowest = std::max(slowest.value_or(0), *code);
        return slowest;
    }

    void write(SetupItem& item, LogRate code, int depth = 0)
    {
        if (isDirectSource(item.typeId())) {
            if (!m_visited.insert(&item).second)
                return;
            if (code == NotLogged) {
                item.deleteValue(VID_ABS_RATE);
                item.deleteValue(VID_LOG_INDEX);
            } else if (item.storedValueTP<std::uint8_t>(VID_ABS_RATE) != code) {
                item.insertValueT(VID_ABS_RATE, code);
            }
            return;
        }
        if (depth >= MaxWalkDepth || !m_visited.insert(&item).second)
            return;
        const bool maths = isMaths(item);
        for (const kelm::RCPtr<SetupItem>& input : rateInputsOf(item)) {
            if (maths && !loggable(*input))
                break;
            write(*input, code, depth + 1);
        }
    }

private:
    LoggableAnswers m_loggable;
    std::unordered_set<const SetupItem*> m_visited;
};

std::optional<int> rateCodeOf(const kelm::String& text)
{
    for (int code = 0; code <= SlowestLogRate; ++code)
        if (text == RateTexts[static_cast<std::size_t>(code)])
            return code;
    if (text == L"-")
        return NotLogged;
    return std::nullopt;
}

void warn(const LoggerSetup::Warning& warning, const kelm::String& text)
{
    if (warning)
        warning(text);
}

} // namespace

kelm::String logRateText(int code)
{
    if (code < 0 || code > SlowestLogRate)
        return L"-";
    return RateTexts[static_cast<std::size_t>(code)];
}

const LogRateChoices& logRateChoices()
{
    static const LogRateChoices choices = [] {
        LogRateChoices list;
        for (int code = 0; code <= 9; ++code)
            list.entries.push_back(LogRateEntry::ofCode(code));
        list.entries.push_back(LogRateEntry::ofCode(NotLogged));
        return list;
    }();
    return choices;
}

kelm::String rateLabel(const LogRateChoices& choices, int code)
{
    for (const LogRateEntry& entry : choices.entries)
        if (entry.code == code)
            return entry.text;
    return {};
}

bool isLoggableItem(SetupItem& item)
{
    return SourceWalk().loggable(item);
}

LogRate effectiveLogRate(SetupItem& item)
{
    return static_cast<LogRate>(SourceWalk().rate(item).value_or(NotLogged));
}

void setItemLogRate(SetupItem& item, LogRate code)
{
    SourceWalk().write(item, code);
}

// ---- LoggerChannel ----

LoggerChannel LoggerChannel::fromChannel(const kelm::GuardedPtr<Channel>& channel)
{
    LoggerChannel row;
    if (!channel)
        return row;
    const kelm::GuardedPtr<SetupChannel> main = channel->mainChannel();
    if (!main || !main->item() || !isLoggableItem(*main->item()))
        return row;
    row.m_channel = channel;
    row.m_item = main->item();
    return row;
}

LogRate LoggerChannel::rate() const
{
    return m_item ? effectiveLogRate(*m_item) : NotLogged;
}

void LoggerChannel::setRate(LogRate code) const
{
    if (!m_item || !m_item->setup())
        return;
    const kelm::SetupUndoScope scope(*m_item->setup(), kelm::translate(L"Set channel log rate"));
    setItemLogRate(*m_item, code);
}

kelm::String LoggerChannel::name() const
{
    return m_channel ? m_channel->name() : kelm::String();
}

kelm::String LoggerChannel::fileName() const
{
    if (!m_channel)
        return {};
    if (const kelm::GuardedPtr<Channel> numeric = m_channel->asKind(ChannelFilterFlags(ChannelFilterFlag::NumericOutput)))
        return numeric->name();
    return m_channel->name();
}

bool LoggerChannel::matchesName(const kelm::String& text) const
{
    return m_channel && (text == fileName() || text == name());
}

// ---- LoggerSetup ----

LoggerSetup::LoggerSetup(std::shared_ptr<SetupModel> setup) : m_setup(std::move(setup)) {}

void LoggerSetup::reset(std::shared_ptr<SetupModel> setup)
{
    m_setup = std::move(setup);
    m_item = nullptr;
}

bool LoggerSetup::hasLogging() const
{
    return m_setup && m_setup->displayDefinition().hasLogging;
}

kelm::RCPtr<SetupItem> LoggerSetup::findLoggerItem() const
{
    if (!hasLogging())
        return {};
    if (m_item && m_item->isAttached())
        return m_item;
    const kelm::RCPtr<SetupItemImpl> page = m_setup->page(0);
    return page ? page->findLocalUtf8(TID_GAUGE, VID_NAME, LoggerName) : nullptr;
}

kelm::RCPtr<SetupItem> LoggerSetup::loggerItem()
{
    if (!hasLogging())
        return {};
    if (m_item && m_item->isAttached())
        return m_item;
    m_item = nullptr;
    const kelm::SetupUndoScope scope(*m_setup, kelm::SetupUndoScope::JoinPriorMode);
    const kelm::RCPtr<SetupItemImpl> page = m_setup->page(0);
    if (!page)
        return {};
    kelm::RCPtr<SetupItem> item = page->findLocalUtf8(TID_GAUGE, VID_NAME, LoggerName);
    if (!item) {
        item = page->insertChild(TID_GAUGE, -1);
        item->setString(VID_NAME, kelm::String::fromUtf8(LoggerName));
    }
    m_item = item;
    if (item->storedValueTP<std::uint16_t>(VID_GAUGE) != LoggerGaugeType)
        item->insertValueT(VID_GAUGE, LoggerGaugeType);
    return item;
}

bool LoggerSetup::logAlways()
{
    // Reading makes nothing: an untouched setup stays unmodified.
    const kelm::RCPtr<SetupItem> item = findLoggerItem();
    return item && item->storedValueTP<bool>(VID_BOOL).value_or(false);
}

void LoggerSetup::setLogAlways(bool on)
{
    const kelm::RCPtr<SetupItem> item = loggerItem();
    if (!item)
        return;
    if (on)
        item->insertValueT(VID_BOOL, true);
    else
        item->deleteValue(VID_BOOL);
    for (const std::uint16_t id : {StartTrigger, StopTrigger, SingleTrigger})
        item->removeReference(id);
}

bool LoggerSetup::loopLogging()
{
    const kelm::RCPtr<SetupItem> item = findLoggerItem();
    return item && item->storedValueTP<bool>(VID_LOOP_LOG_ENABLED).value_or(false);
}

void LoggerSetup::setLoopLogging(bool on)
{
    if (const kelm::RCPtr<SetupItem> item = loggerItem())
        item->insertValueT(VID_LOOP_LOG_ENABLED, on);
}

kelm::RCPtr<SetupItem> LoggerSetup::trigger(std::uint16_t referenceId)
{
    const kelm::RCPtr<SetupItem> item = findLoggerItem();
    return item ? item->getReference(referenceId) : nullptr;
}

void LoggerSetup::setTrigger(std::uint16_t referenceId, const kelm::RCPtr<SetupItem>& target)
{
    const kelm::RCPtr<SetupItem> item = loggerItem();
    if (!item)
        return;
    item->deleteValue(VID_BOOL);
    if (target) {
        if (!item->setReference(referenceId, VID_NAME, *target))
            throw kelm::Exception(kelm::translate(L"Could not create reference"));
    } else {
        item->removeReference(referenceId);
    }
    if (referenceId == SingleTrigger) {
        item->removeReference(StartTrigger);
        item->removeReference(StopTrigger);
    } else if (referenceId == StartTrigger || referenceId == StopTrigger) {
        item->removeReference(SingleTrigger);
    }
}

void LoggerSetup::serialize(kelm::ArchiveXmlDoc& archive, const Warning& warning)
{
    if (!m_setup)
        throw kelm::Exception(kelm::translate(L"LoggerSetup::serialize: Setup not set"));
    if (!hasLogging())
        return;
    if (archive.isLoading())
        load(archive, warning);
    else
        save(archive);
}

// Writing never makes the logger item nor corrects it: an export leaves the setup as it was.
void LoggerSetup::save(kelm::ArchiveXmlDoc& archive)
{
    if (const kelm::RCPtr<SetupItem> item = findLoggerItem()) {
        if (item->hasValue(VID_BOOL)) {
            bool on = item->storedValueTP<bool>(VID_BOOL).value_or(false);
            archive.serializeChild(L"log_always", on);
        }
        if (item->hasValue(VID_LOOP_LOG_ENABLED)) {
            bool on = item->storedValueTP<bool>(VID_LOOP_LOG_ENABLED).value_or(false);
            archive.serializeChild(L"loop_logging", on);
        }
        for (const TriggerElement& trigger : TriggerElements) {
            if (const kelm::RCPtr<SetupItem> target = item->getReference(trigger.referenceId)) {
                kelm::String name = target->getString(VID_NAME);
                archive.serializeChild(trigger.name, name);
            }
        }
    }

    kelm::ArchiveElementScope scope(archive, true);
    archive.beginElement(L"channels");
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> channels =
        m_setup->channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::Output));
    if (!channels)
        return;
    for (int row = 0; row < channels->rowCount(); ++row) {
        const kelm::GuardedPtr<UnifiedChannel> channel = channels->channelAt(row);
        if (!channel || !channel->canBeLogged())
            continue;
        // Codes without an entry (the slow ones) give no text and are not written.
        kelm::String rate = rateLabel(logRateChoices(), LoggerChannel::fromChannel(channel).rate());
        if (rate.empty() || rate == L"-")
            continue;
        kelm::ArchiveElementScope element(archive, true);
        archive.beginElement(L"channel");
        kelm::String name = channel->name();
        archive.serializeChild(L"name", name);
        archive.serializeChild(L"rate", rate);
    }
}

void LoggerSetup::load(kelm::ArchiveXmlDoc& archive, const Warning& warning)
{
    const kelm::RCPtr<SetupItem> item = loggerItem();
    if (!item)
        return;

    // A file's "0" turns a stored log always off; off is then the absence of the value.
    bool logAlways = false;
    if (archive.serializeChild(L"log_always", logAlways) && item->storedValueTP<bool>(VID_BOOL) != logAlways)
        item->insertValueT(VID_BOOL, logAlways);
    if (item->hasValue(VID_BOOL) && !item->storedValueTP<bool>(VID_BOOL).value_or(false))
        item->deleteValue(VID_BOOL);

    bool loop = false;
    if (archive.serializeChild(L"loop_logging", loop)) {
        const std::optional<bool> stored =
            item->hasValue(VID_LOOP_LOG_ENABLED)
                ? std::optional<bool>(item->storedValueTP<bool>(VID_LOOP_LOG_ENABLED).value_or(false))
                : std::nullopt;
        if (stored != loop)
            item->insertValueT(VID_LOOP_LOG_ENABLED, loop);
    }

    for (const TriggerElement& trigger : TriggerElements) {
        kelm::String name;
        if (!archive.serializeChild(trigger.name, name) || name.empty())
            continue;
        const kelm::GuardedPtr<Channel> channel = m_setup->findChannel(name, ChannelFilterFlags(ChannelFilterFlag::Output));
        const kelm::GuardedPtr<SetupChannel> primary = channel ? channel->primaryChannel() : nullptr;
        const kelm::RCPtr<SetupItem> target = primary ? primary->item() : nullptr;
        if (!target) {
            warn(warning, kelm::translate(L"%0: Trigger channel not found: %1").arg(trigger.name).arg(name));
            continue;
        }
        setTrigger(trigger.referenceId, target);
    }
    loadChannels(archive, warning);
}

void LoggerSetup::loadChannels(kelm::ArchiveXmlDoc& archive, const Warning& warning)
{
    kelm::ArchiveElementScope scope(archive, true);
    if (!archive.beginElement(L"channels"))
        return;
    kelm::ArchiveChildElementCursor cursor(L"channel", archive);
    while (cursor.nextChildElement()) {
        kelm::String name;
        kelm::String rate;
        archive.serializeChild(L"name", name);
        archive.serializeChild(L"rate", rate);
        const kelm::GuardedPtr<Channel> channel = m_setup->findChannel(name, ChannelFilterFlags(ChannelFilterFlag::Output));
        if (!channel) {
            warn(warning, kelm::translate(L"Logged channel not found: %0").arg(name));
            continue;
        }
        // A slow or misspelt text must not become the fastest rate.
        const std::optional<int> code = rateCodeOf(rate);
        if (!code) {
            warn(warning, kelm::translate(L"%0: Unknown log rate \"%1\"").arg(name).arg(rate));
            continue;
        }
        LoggerChannel::fromChannel(channel).setRate(static_cast<LogRate>(*code));
    }
}
