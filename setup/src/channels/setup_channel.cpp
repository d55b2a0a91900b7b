/*
 * Decides which channels a filter admits and which sources can be logged, and builds the channel
 * labels with units. The two label texts are cached in the channel, filled on first use and
 * emptied by clearCachedTexts, which implementations must call whenever names or units are
 * reloaded.
 */
#include "channels/setup_channel.h"

#include "channels/setup_unifiedchannel.h"

#include "storage_ids.h"

#include "units/kelm_units.h"
#include "units/kelm_unitsystem.h"

namespace {

// The bits that steer a filter rather than name kinds.
constexpr unsigned int FilterControlBits = 0xFFu;

// The highest id number whose analogue input the display can log without a log index.
constexpr std::uint16_t LastLoggableIdNumber = 255;

} // namespace

bool channelFilterRejects(ChannelFilterFlags filter, ChannelFilterFlags kindFlags)
{
    using enum ChannelFilterFlag;
    if (!filter.has(Hidden) && kindFlags.has(Hidden))
        return true;
    if (filter.has(NoPredefined) && kindFlags.has(Predefined))
        return true;
    if (filter.has(GeneralOnly) && !kindFlags.has(General))
        return true;
    // Raw together with Output skips both kind tests, so either kind passes to the mask below.
    if (filter.has(Raw)) {
        if (!filter.has(Output) && !kindFlags.has(Raw))
            return true;
    } else if (!kindFlags.has(Output)) {
        return true;
    }
    // With the low eight bits removed, a filter word of 0x300 asks for a channel that has 0x100 or
    // 0x200; one of them is enough.
    const ChannelFilterFlags mask = filter & ~ChannelFilterFlags::fromWord(FilterControlBits);
    return !mask.isEmpty() && !kindFlags.hasAny(mask);
}

bool isLoggableSource(SetupItem* item)
{
    if (item == nullptr)
        return false;
    if (item->typeId() != TID_A2D || item->hasValue(VID_LOG_INDEX))
        return true;
    std::uint16_t idNumber = 0;
    // An analogue input whose id number cannot be read counts as not loggable.
    return item->getValueTP(VID_IDNUM, idNumber) && idNumber <= LastLoggableIdNumber;
}

Channel::~Channel()
{
    // Another handle of the signal may outlive the channel; its slots must not.
    removed.disconnectAll();
}

const kelm::String& Channel::nameWithUnits() const
{
    // Empty stands for not built yet.
    if (!m_nameWithUnits.empty())
        return m_nameWithUnits;
    return cachedWithUnits(m_nameWithUnits, name());
}

const kelm::String& Channel::unifiedNameWithUnits() const
{
    if (!m_unifiedNameWithUnits.empty())
        return m_unifiedNameWithUnits;
    if (const kelm::GuardedPtr<UnifiedChannel> owner = unifiedChannel())
        return cachedWithUnits(m_unifiedNameWithUnits, owner->name());
    return cachedWithUnits(m_unifiedNameWithUnits, displayName());
}

// References handed out earlier point at these strings and read empty until the next build.
void Channel::clearCachedTexts() noexcept
{
    m_nameWithUnits.clear();
    m_unifiedNameWithUnits.clear();
}

kelm::String Channel::unitsText() const
{
    const std::shared_ptr<kelm::units::UnitSystem> system = unitSystem();
    return system ? system->symbolOf(effectiveUnits()) : kelm::String();
}

const kelm::String& Channel::cachedWithUnits(kelm::String& cache, const kelm::String& name) const
{
    const kelm::String text = unitsText();
    cache = text.empty() ? name : name + L" [" + text + L"]";
    // The cache is returned, not name, because the caller may have passed a temporary such as
    // displayName().
    return cache;
}
