// The setup-wide questions and small edits of a setup model: its name and version, the file
// extension it must have, unique names, look-ups by name, units texts, monitor entries, CAN
// port modes and the numbering of external equipment.
#include "model/setup_setupmodel.h"

#include "catalogue/setup_displayleds.h"
#include "catalogue/setup_regularledset.h"
#include "catalogue/setup_displaytypes.h"
#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_textread.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_fatalerror.h"
#include "document/setup_setupversion.h"
#include "document/setup_uniquename.h"

#include "storage_ids.h"

#include "base/kelm_logging.h"
#include "base/kelm_miscexceptions.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"
#include "system/kelm_path.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr int SetupPageNumber = 0;
// Without VID_SETUP_VER_MINOR a setup is at release R, number 0.
constexpr std::int32_t DefaultMinorVersion = std::int32_t{'R'} << 24;
constexpr std::int32_t MinorNumberMask = 0x3FF;
constexpr std::uint16_t MonitorGaugeKind = 10;
constexpr std::uint16_t InputReference = 66;
constexpr const char* EventManagerName = "EVENT MGR";

enum PortMode : int
{
    NoConnection = 0,
    CanPort = 1,
    ObdPort = 2,
};

// No stored text holds a NUL: a name with one names nothing.
bool hasNul(const kelm::String& text)
{
    return text.find(L'\0') != kelm::String::npos;
}

bool hasNul(const std::string& text)
{
    return text.find('\0') != std::string::npos;
}

kelm::String withLeadingDot(const kelm::String& extension)
{
    return extension.startsWith(L".") ? extension : kelm::String(L".") + extension;
}

} // namespace

// ---- name, version and file extension ----

std::string SetupModel::setupName() const
{
    const kelm::RCPtr<SetupItemImpl> setupPage = page(SetupPageNumber);
    if (!setupPage)
        return kelm::translate(L"Undefined").toUtf8();
    std::string name;
    setupPage->getUtf8(VID_SETUP_NAME, name);
    return name;
}

void SetupModel::setSetupName(const std::string& utf8Name)
{
    const std::string name(utf8Name.c_str());
    if (name == setupName())
        return;
    const kelm::SetupUndoScope scope(*this, kelm::translate(L"Set setup name"));
    if (const kelm::RCPtr<SetupItemImpl> setupPage = page(SetupPageNumber))
        setupPage->setUtf8(VID_SETUP_NAME, name.c_str());
}

std::string SetupModel::setupVersionText() const
{
    const kelm::RCPtr<SetupItemImpl> setupPage = page(SetupPageNumber);
    if (!setupPage)
        return kelm::translate(L"Unknown version").toUtf8();
    const auto major = setupPage->getValueOr<std::int32_t>(VID_SETUP_VER_MAJOR, 0);
    const auto minor = setupPage->getValueOr<std::int32_t>(VID_SETUP_VER_MINOR, DefaultMinorVersion);
    const auto letter = static_cast<char>(static_cast<std::uint32_t>(minor) >> 24);
    return formatSetupVersion(major, letter, minor & MinorNumberMask);
}

kelm::String SetupModel::expectedExtension() const
{
    return setupExtension(m_definition.displayTypeId);
}

kelm::String SetupModel::ensureExtension(const kelm::String& path) const
{
    if (!extensionMismatch(path))
        return path;
    return kelm::StripExtension(path) + withLeadingDot(expectedExtension());
}

// ---- units ----

const kelm::units::UnitID& SetupModel::readUnits(const kelm::RCPtr<SetupItem>& item, std::uint16_t vid) const
{
    // Absent and empty both read as no units. An open reads a units text for most channels:
    // a short one is looked up as it was read, without a String or a key made for it.
    if (!item)
        return m_noUnits;
    ShortTextBuffer buffer;
    if (const std::optional<std::wstring_view> text = readShortText(*item, vid, buffer))
        return text->empty() ? m_noUnits : cachedUnits(*text);
    return unitFromText(readText(*item, vid));
}

const kelm::units::UnitID& SetupModel::unitFromText(const kelm::String& text) const
{
    if (text.empty())
        return m_noUnits;
    return cachedUnits(text.toStdWString());
}

const kelm::units::UnitID& SetupModel::cachedUnits(std::wstring_view text) const
{
    const auto found = m_unitsByText.find(text);
    if (found != m_unitsByText.end())
        return found->second;
    std::wstring key(text);
    kelm::units::UnitID units{kelm::String(key)};
    return m_unitsByText.emplace(std::move(key), std::move(units)).first->second;
}

kelm::String SetupModel::unitsText(const kelm::units::UnitID& units) const
{
    if (units.isEmpty())
        return {};
    if (m_unitSystem && m_unitSystem->quantity(units.quantity))
        return m_unitSystem->symbolOf(units);
    return units.unit;
}

// ---- names and look-ups ----

kelm::String SetupModel::makeUniqueName(std::uint16_t typeId, const NamePattern& pattern) const
{
    return ::makeUniqueNameOfType(*this, m_rootItem, typeId, pattern);
}

kelm::String SetupModel::uniqueName(std::uint16_t typeId, const kelm::String& base) const
{
    NamePattern pattern;
    pattern.prefix = base.toUtf8() + ".";
    pattern.base = base;
    return makeUniqueName(typeId, pattern);
}

bool SetupModel::channelNameExists(const kelm::String& name) const
{
    return findNamedItem(TID_OUTPUT, name) != nullptr;
}

kelm::RCPtr<SetupItem> SetupModel::findNamedItem(std::uint16_t typeId, const kelm::String& name) const
{
    if (!m_rootItem || hasNul(name))
        return nullptr;
    return m_rootItem->findUtf8(typeId, VID_NAME, name.toUtf8().c_str());
}

bool SetupModel::hasNamedItem(std::uint16_t typeId, const kelm::String& name) const
{
    if (!m_rootItem || hasNul(name))
        return false;
    if (typeId == 0)
        return findNamedItem(typeId, name) != nullptr;
    return hasItemNamedOfType(*this, m_rootItem, typeId, name);
}

kelm::RCPtr<SetupItem> SetupModel::findChannelItemByName(const std::string& utf8Name) const
{
    if (hasNul(utf8Name))
        return nullptr;
    if (m_rootItem && m_rootItem->childCount(EQUIP_EMS) > 0) {
        const kelm::RCPtr<SetupItem> ems = m_rootItem->childAt(EQUIP_EMS, 0);
        if (kelm::RCPtr<SetupItem> channel = ems ? ems->findLocalUtf8(TID_OUTPUT, VID_NAME, utf8Name.c_str()) : nullptr)
            return channel;
    }
    return m_setupItem ? m_setupItem->findLocalUtf8(TID_OUTPUT, VID_NAME, utf8Name.c_str()) : nullptr;
}

kelm::RCPtr<SetupItem> SetupModel::eventManagerChannel() const
{
    return m_setupItem ? m_setupItem->findLocalUtf8(TID_OUTPUT, VID_NAME, EventManagerName) : nullptr;
}

kelm::RCPtr<SetupItem> SetupModel::menuChannelItem() const
{
    if (!m_setupItem || m_setupItem->childCount(TID_MENU_SSR) == 0)
        return nullptr;
    const kelm::RCPtr<SetupItem> menu = m_setupItem->childAt(TID_MENU_SSR, 0);
    if (!menu || !menu->isAttached())
        return nullptr;
    for (const kelm::RCPtr<SetupItem>& record : menu->collectDependents()) {
        kelm::RCPtr<SetupItem> owner = record->parentItem();
        if (owner && owner->typeId() == TID_OUTPUT)
            return owner;
    }
    return nullptr;
}

kelm::String SetupModel::pageName(int pageNumber) const
{
    const kelm::RCPtr<SetupItemImpl> item = m_screen ? m_screen->page(pageNumber) : nullptr;
    return item ? pageDisplayName(*item) : kelm::String();
}

kelm::String SetupModel::pageDisplayName(SetupItem& page) const
{
    return m_screen ? m_screen->pageDisplayName(page) : kelm::String();
}

// ---- monitor entries ----

void SetupModel::addMonitorChannel(const kelm::RCPtr<SetupItem>& channel)
{
    const kelm::SetupUndoScope scope(*this, kelm::translate(L"Add monitor channel"));
    std::string name;
    if (channel)
        channel->getUtf8(VID_NAME, name);
    const kelm::RCPtr<SetupItemImpl> setupPage = page(SetupPageNumber);
    if (!setupPage)
        return;
    const std::int32_t count = setupPage->childCount(TID_GAUGE);
    for (std::int32_t index = 0; index < count; ++index) {
        const kelm::RCPtr<SetupItem> gauge = setupPage->childAt(TID_GAUGE, index);
        if (gauge && gauge->findLocalUtf8(TID_REFERENCE, VID_NAME, name.c_str()))
            return;
    }
    const kelm::RCPtr<SetupItemImpl> gauge = setupPage->appendChild(TID_GAUGE);
    if (!gauge)
        return;
    gauge->insertValueT(VID_GAUGE, MonitorGaugeKind);
    gauge->setUtf8(VID_NAME, name.c_str());
    gauge->setAttributeReference(InputReference, channel.get());
}

// ---- CAN ports ----

int SetupModel::portMode(int port) const
{
    if (!m_setupItem || port < 0 || port >= m_setupItem->childCount(TID_CONNECTION))
        return NoConnection;
    const kelm::RCPtr<SetupItem> connection = m_setupItem->childAt(TID_CONNECTION, port);
    if (!connection)
        return NoConnection;
    return connection->hasValue(VID_OBDII_PID) ? ObdPort : CanPort;
}

void SetupModel::setPortMode(int port, int mode)
{
    const int current = portMode(port);
    if (current == NoConnection || mode == current)
        return;
    const kelm::RCPtr<SetupItem> connection = m_setupItem->childAt(TID_CONNECTION, port);
    switch (mode) {
    case CanPort:
        connection->deleteValue(VID_OBDII_PID);
        clearCanReceive(port);
        return;
    case ObdPort:
        clearCanReceive(port);
        connection->insertValueT(VID_OBDII_PID, std::uint8_t{1});
        return;
    default:
        throw kelm::InternalException(kelm::translate(L"Invalid port mode"));
    }
}

void SetupModel::clearCanReceive(int port)
{
    const kelm::RefCountedGuardedPtr<ChannelFilterModel> canChannels =
        channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::CanSource));
    if (!canChannels)
        return;
    // Collected first: every removal changes the list.
    std::vector<kelm::GuardedPtr<UnifiedChannel>> receive;
    for (int row = 0; row < canChannels->rowCount(); ++row) {
        kelm::GuardedPtr<UnifiedChannel> channel = canChannels->channelAt(row);
        if (channel && !channel->kindFlags().has(ChannelFilterFlag::Predefined) && channel->canPort() == port)
            receive.push_back(std::move(channel));
    }
    const kelm::SetupUndoScope scope(*this, kelm::translate(L"Clear CAN Receive on Port %0").arg(port + 1));
    for (const kelm::GuardedPtr<UnifiedChannel>& channel : receive) {
        // Removing one channel may take another with it.
        if (channel)
            channel->remove();
    }
}

// ---- external equipment ----

std::int16_t SetupModel::equipmentIndex(const SetupItem& item) const
{
    // A removed item keeps its old parent, but no equipment holds it any more.
    if (!item.isAttached())
        return -1;
    const kelm::RCPtr<SetupItem> parent = item.parentItem();
    if (!parent || !m_rootItem || parent->parentItem().get() != m_rootItem.get())
        return -1;
    std::int32_t number = 0;
    for (const std::uint16_t typeId : externalEquipmentTypes()) {
        if (typeId == parent->typeId()) {
            const std::int32_t index = parent->indexInGroup();
            return index < 0 ? std::int16_t{-1} : static_cast<std::int16_t>(number + index);
        }
        number += m_rootItem->childCount(typeId);
    }
    return -1;
}

kelm::RCPtr<SetupItem> SetupModel::equipmentItem(int index) const
{
    if (index < 0 || !m_rootItem)
        return nullptr;
    for (const std::uint16_t typeId : externalEquipmentTypes()) {
        const std::int32_t count = m_rootItem->childCount(typeId);
        if (index < count)
            return m_rootItem->childAt(typeId, index);
        index -= count;
    }
    return nullptr;
}

// ---- display capabilities ----

bool SetupModel::hasRegularLedSet() const
{
    return ::hasRegularLedSet(m_definition);
}

SetupItemWalk SetupModel::tagItemWalk() const
{
    return SetupItemWalk(m_rootItem, 0, VID_TAGS);
}

void Setup::showError(const kelm::String& message)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(kelm::logging::Level::Error, message.toUtf8());
    showSetupErrorMessage(message);
}

// ---- the channel look-ups the channel model answers ----

kelm::GuardedPtr<SetupChannel> SetupModel::channelOf(const kelm::RCPtr<SetupItem>& item) const
{
    if (!item)
        return {};
    // A cached channel that is gone reads null; the model's answer stands then.
    if (kelm::GuardedPtr<SetupChannel> bound = channelOfItem(item))
        return bound;
    UnifiedChannelModel* model = unifiedChannelModel();
    return model ? model->master().setupChannelOfItem(item) : nullptr;
}

kelm::String SetupModel::channelDisplayName(const kelm::String& name) const
{
    UnifiedChannelModel* model = unifiedChannelModel();
    return model ? model->displayNameOf(name) : kelm::String();
}

kelm::RefCountedGuardedPtr<ChannelFilterModel> SetupModel::channelFilterModel(ChannelFilterFlags filter) const
{
    UnifiedChannelModel* model = unifiedChannelModel();
    return model ? model->channelFilterModel(filter) : nullptr;
}

kelm::GuardedPtr<Channel> SetupModel::findChannel(const kelm::String& name, ChannelFilterFlags filter) const
{
    UnifiedChannelModel* model = unifiedChannelModel();
    return model ? model->findChannel(name, filter) : nullptr;
}

kelm::GuardedPtr<Channel> SetupModel::findChannelByName(const kelm::String& name, ChannelFilterFlags filter) const
{
    const kelm::GuardedPtr<Channel> found = findChannel(name, filter);
    return found ? found->asKind(filter) : nullptr;
}

kelm::GuardedPtr<UnifiedChannel> SetupModel::unifiedChannelOfItem(const kelm::RCPtr<SetupItem>& item) const
{
    const kelm::GuardedPtr<SetupChannel> channel = channelOf(item);
    return channel ? channel->unifiedChannel() : nullptr;
}

kelm::String SetupModel::unifiedChannelNameOfItem(const kelm::RCPtr<SetupItem>& item) const
{
    const kelm::GuardedPtr<UnifiedChannel> unified = unifiedChannelOfItem(item);
    return unified ? unified->name() : kelm::String();
}

kelm::GuardedPtr<SetupChannel> SetupModel::menuChannel() const
{
    return channelOf(menuChannelItem());
}
