#include "system/vzve9_outputmgr.h"

#include "channels/vzve9_channelcan.h"
#include "channels/vzve9_output.h"
#include "system/vzve9_screenmgr.h"
#include "system/vzve9_setupreader.h"

#include "storage_ids.h"

#include <new>

namespace vzve9 {

namespace {

constexpr std::uint16_t ConnectionRecord = VID_CONNECTION;
constexpr std::uint16_t ExtendedMaskRecord = VID_CAN_MSG_EXT_MASK_BAD;
constexpr std::uint16_t LoadEnabledRecord = VID_CAN_LOAD_ENABLED;
constexpr std::uint16_t MessageMaskRecord = VID_CAN_MSG_MASK;

bool isCanConnection(std::uint32_t type) noexcept
{
    return type == 1 || type == 2 || type == 4 || type == 6 || type == 7 || type == 8;
}

}   // namespace

std::unique_ptr<OutputMgr> OutputMgr::create() noexcept
{
    std::unique_ptr<OutputMgr> manager(new (std::nothrow) OutputMgr);
    if (!manager)
        return nullptr;
    const std::uint8_t speed0 = manager->readBusSettings(0);
    const std::uint8_t speed1 = manager->readBusSettings(1);
    manager->m_canBusManager.reset(new (std::nothrow) CanBusManager(speed0, speed1, manager->canLoadEnabled[0],
                                                                     manager->canLoadEnabled[1]));
    if (!manager->m_canBusManager)
        return nullptr;
    setChannelCanBus(manager->m_canBusManager.get());
    manager->m_systemState.reset(new (std::nothrow) SystemState);
    if (!manager->m_systemState)
        return nullptr;
    manager->m_dataSource.reset(new (std::nothrow) SerialDataSource(
        manager->chooseDataSource(), manager->m_systemState->millisecondCounter));
    if (!manager->m_dataSource)
        return nullptr;
    manager->m_lapTimer.reset(new (std::nothrow) LapTimer(manager->m_systemState->millisecondCounter));
    if (!manager->m_lapTimer)
        return nullptr;
    return manager;
}

OutputMgr::~OutputMgr()
{
    // Consumers stand after their sources, so the list goes from its end.
    while (!m_channels.empty())
        m_channels.pop_back();
    m_lapTimer.reset();
    m_dataSource.reset();
    m_systemState.reset();
    if (channelCanBus() == m_canBusManager.get())
        setChannelCanBus(nullptr);
    m_canBusManager.reset();
}

std::uint8_t OutputMgr::readBusSettings(int bus) noexcept
{
    SetupFileReader reader;
    if (!reader.checkHeader())
        return 0;
    std::uint8_t buffer[256];
    // The type carries over to a following connection that names none.
    std::uint32_t type = 0;
    int ordinal = 0;
    std::uint16_t messageMask = 0xFFFF;
    std::uint32_t extendedMask = 0xFFFFFFFF;
    for (int connection = 0; reader.openConnectionSection(connection); ++connection) {
        SetupValue value;
        while (reader.nextValue(value, buffer, sizeof buffer)) {
            if (!value.fitted || value.length == 0 || !value.data)
                continue;
            switch (value.id) {
            case ConnectionRecord:
                type = value.word();
                break;
            case ExtendedMaskRecord:
                if (ordinal == bus)
                    extendedMask = value.word();
                break;
            case MessageMaskRecord:
                if (ordinal == bus)
                    messageMask = static_cast<std::uint16_t>(value.word());
                break;
            case LoadEnabledRecord:
                canLoadEnabled[bus] = value.data[0];
                break;
            default:
                break;
            }
        }
        if (!isCanConnection(type))
            continue;
        if (ordinal == bus) {
            canMessageMask[bus] = messageMask;
            canExtendedMask[bus] = extendedMask;
            return static_cast<std::uint8_t>(type);
        }
        ++ordinal;
    }
    return 0;
}

std::uint32_t OutputMgr::chooseDataSource() noexcept
{
    SetupFileReader reader;
    if (!reader.checkHeader())
        return 0;
    std::uint8_t buffer[256];
    std::uint32_t type = 0;
    for (int connection = 0; reader.openConnectionSection(connection); ++connection) {
        SetupValue value;
        while (reader.nextValue(value, buffer, sizeof buffer)) {
            if (value.id == ConnectionRecord && value.fitted && value.length == 1)
                type = value.data[0];
        }
        if (!isCanConnection(type))
            return static_cast<std::uint32_t>(connection) * 256 + type;
    }
    return 0;
}

bool OutputMgr::appendChannel(std::unique_ptr<Output> channel) noexcept
{
    if (!channel)
        return false;
    try {
        m_channels.push_back(std::move(channel));
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

void OutputMgr::channelPass(ScreenMgr* screens) noexcept
{
    for (const std::unique_ptr<Output>& channel : m_channels)
        channel->prepare();
    for (const std::unique_ptr<Output>& channel : m_channels) {
        channel->calculate();
        if (screens && screens->abortFlag) {
            screens->abortFlag = 0;
            return;
        }
    }
}

}   // namespace vzve9
