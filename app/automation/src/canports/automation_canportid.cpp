#include "canports/automation_canportid.h"

#include "base/kelm_stringarg.h"
#include "core/kelm_guardedobject.h"
#include "data/kelm_archive.h"
#include "data/kelm_archiveconvert.h"
#include "xml/kelm_archivexmldoc.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <utility>

namespace kelm {

namespace {

constexpr std::int32_t CanOverUdpKind = static_cast<std::int32_t>(PortKind::CanUdp);

std::mutex& listingsMutex()
{
    static std::mutex mutex;
    return mutex;
}

CanAdapterListings& storedListings()
{
    static CanAdapterListings listings;
    return listings;
}

void serializeKind(Archive& archive, std::int32_t& type)
{
    ArchiveAttributeScope scope(archive);
    if (!archive.beginAttribute(L"type"))
        return;
    PortKind kind = static_cast<PortKind>(type);
    serializeEnumByName(archive, kind);
    type = static_cast<std::int32_t>(kind);
}

void serializeNarrow(Archive& archive, const wchar_t* name, std::string& text)
{
    String wide = archive.isLoading() ? String() : String::fromUtf8(text);
    if (archive.serializeAttribute(name, wide) && archive.isLoading())
        text = wide.toUtf8();
}

bool wanted(const std::vector<PortKind>& kinds, PortKind kind)
{
    return kinds.empty() || std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

std::vector<CanAdapterChannel> channelsOf(const CanAdapterListings::Listing& listing)
{
    return listing ? listing() : std::vector<CanAdapterChannel>();
}

} // namespace

CanPortID::CanPortID(const String& name, std::int32_t kind, std::int32_t dev) : name(name), type(kind), dev(dev)
{
    updateMemento();
}

void CanPortID::serialize(Archive& archive)
{
    archive.serializeAttribute(L"name", name);
    serializeKind(archive, type);
    archive.serializeAttribute(L"dev", dev);
    if (type != CanOverUdpKind)
        return;
    serializeNarrow(archive, L"host", host);
    archive.serializeAttribute(L"remote_port", remotePort);
    archive.serializeAttribute(L"local_port", localPort);
}

void CanPortID::updateMemento()
{
    ArchiveXmlDoc archive(Archive::Save);
    {
        const kelm::ArchiveElement port(archive, L"port");
        serialize(archive);
    }
    archive.toUtf8(memento);
}

CanPortID CanPortID::fromMemento(const std::string& text)
{
    CanPortID record;
    try {
        ArchiveXmlDoc archive(Archive::Load);
        archive.parse(text.data(), text.data() + text.size());
        const kelm::ArchiveElement port(archive, L"port");
        if (!port.found())
            return CanPortID();
        record.serialize(archive);
    } catch (const std::exception&) {
        // Text that is no document, or a value that is no number of its field.
        return CanPortID();
    }
    if (!record.valid())
        return CanPortID();
    record.updateMemento();
    return record;
}

CanPortIDTraits::CanPortIDTraits()
{
    auto& port = addColumn(translate(L"CAN Port"));
    port.displayText = [](const CanPortID& row) { return row.name; };
    // A channel's name is the adapter's: the list only chooses, it never renames.
    port.flagsFunction = [](const CanPortID&) { return ModelFlag::Default & ~ModelFlag::Editable; };
}

String CanPortIDTraits::getDisplayText(const CanPortID& row, int /*column*/) const
{
    return row.name;
}

CanAdapterListings canAdapterListings()
{
    std::lock_guard lock(listingsMutex());
    return storedListings();
}

CanAdapterListings setCanAdapterListings(CanAdapterListings listings)
{
    std::lock_guard lock(listingsMutex());
    return std::exchange(storedListings(), std::move(listings));
}

void CanPortIDModel::refresh(const std::vector<PortKind>& kinds)
{
    const CanAdapterListings listings = canAdapterListings();
    std::vector<CanPortID> found;
    const auto add = [&found](const CanAdapterChannel& channel, PortKind kind) {
        found.emplace_back(channel.name, static_cast<std::int32_t>(kind), channel.number);
    };
    if (wanted(kinds, PortKind::PCan)) {
        for (const CanAdapterChannel& channel : channelsOf(listings.pcan))
            add(channel, PortKind::PCan);
    }
    if (wanted(kinds, PortKind::KvaserCan)) {
        for (const CanAdapterChannel& channel : channelsOf(listings.kvaser)) {
            if (!(excludeKvaserVirtual && channel.isVirtual))
                add(channel, PortKind::KvaserCan);
        }
    }
    if (wanted(kinds, PortKind::VectorCan)) {
        for (const CanAdapterChannel& channel : channelsOf(listings.vector)) {
            if (!(excludeVectorVirtual && channel.isVirtual))
                add(channel, PortKind::VectorCan);
        }
    }
    if (wanted(kinds, PortKind::ShiftecCan)) {
        for (const CanAdapterChannel& channel : channelsOf(listings.shiftec))
            add(channel, PortKind::ShiftecCan);
    }
    if (wanted(kinds, PortKind::CanUdp))
        found.emplace_back(translate(L"CAN over UDP"), CanOverUdpKind, 0);

    // A listener may drop the model while it is told.
    const GuardedPtr<const CanPortIDModel> self(this);
    const std::size_t oldCount = rows().size();
    rows().clear();
    if (oldCount > 0)
        rowsRemoved.emit(ModelIndex::invalid(), 0, static_cast<int>(oldCount - 1));
    if (!self)
        return;
    rows() = std::move(found);
    if (!rows().empty())
        rowsInserted.emit(ModelIndex::invalid(), 0, static_cast<int>(rows().size() - 1));
    if (self)
        emitReset();
}

CanPortID CanPortIDModel::findByText(const std::string& text) const
{
    const CanPortID wanted = CanPortID::fromMemento(text);
    if (!wanted.valid())
        return CanPortID();
    for (const CanPortID& row : rows()) {
        if (row.type == wanted.type && row.dev == wanted.dev && row.host == wanted.host &&
            row.remotePort == wanted.remotePort && row.localPort == wanted.localPort)
            return row;
    }
    return CanPortID();
}

} // namespace kelm
