// The CAN adapter channels of the PC as a list: one record per channel with the memento that
// names it again later, the list model the automation, the simulator's port dialog and the
// binding by identifier each refresh, and the one table through which the adapter families
// answer with their channels.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "data/kelm_portkind.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kelm {

class Archive;
class CanPort;

// One channel. The memento is the text scripts get back as the channel's identifier.
struct CanPortID
{
    String name;
    std::int32_t type = static_cast<std::int32_t>(PortKind::None);
    // PCAN: the channel handle; Kvaser and Vector: the channel index; Shiftec: the FTDI device
    // index; CAN over UDP: 0.
    std::int32_t dev = -1;
    // CAN over UDP only.
    std::string host;
    std::uint16_t remotePort = 0;
    std::uint16_t localPort = 0;
    std::string memento;

    // The invalid record: no kind, no device, empty texts.
    CanPortID() = default;
    CanPortID(const String& name, std::int32_t kind, std::int32_t dev);

    // The record as attributes of the archive's current element: "name", "type" by its kind
    // name, "dev", and for CAN over UDP "host", "remote_port", "local_port".
    void serialize(Archive& archive);
    // The memento: a document whose one element "port" holds the attributes.
    void updateMemento();

    // The record a memento names, its memento written again; the invalid record for text that
    // is not a "port" element of a kind the port-kind table knows.
    static CanPortID fromMemento(const std::string& text);

    bool valid() const { return type != static_cast<std::int32_t>(PortKind::None); }

    // The adapter port the record names, not opened: PCAN (its device number narrowed to 8
    // bits, kelm::narrow_cast_error when it does not fit) and CAN over UDP (the host, or
    // "localhost" when empty; the remote port, or 26384 when 0; the local port). Null for
    // any other kind.
    RefCountedGuardedPtr<CanPort> createPort() const;
    bool operator==(const CanPortID&) const = default;
};

// One column, "CAN Port", the record's name; not editable.
class CanPortIDTraits : public ModelTraits<CanPortID>
{
public:
    CanPortIDTraits();
    String getDisplayText(const CanPortID& row, int column) const override;
};

// One channel as an adapter family lists it.
struct CanAdapterChannel
{
    String name;
    // The family's own number of the channel: handle, index or device index.
    std::int32_t number = 0;
    // Kvaser: the family's virtual-channel test; Vector: the hardware type is virtual.
    bool isVirtual = false;
};

// The four adapter enumerations. Each one missing, or a family whose library is missing,
// answers no channels. The Shiftec one raises when the FTDI device list cannot be read.
struct CanAdapterListings
{
    using Listing = std::function<std::vector<CanAdapterChannel>()>;
    Listing pcan;      // the PCI and USB PCAN-Basic channels
    Listing kvaser;
    Listing vector;    // the channels with CAN capability
    Listing shiftec;
};

// The process-wide listings (none filled until the adapter libraries install theirs).
CanAdapterListings canAdapterListings();
// Installs listings; returns the ones they replace.
CanAdapterListings setCanAdapterListings(CanAdapterListings listings);

class CanPortIDModel : public VectorModel<CanPortID, CanPortIDTraits>
{
public:
    CanPortIDModel() = default;

    // Asks the families in the order PCAN, Kvaser, Vector, Shiftec, each when kinds is empty
    // or names it, then adds the CAN-over-UDP row when asked for; then replaces the rows:
    // rows-removed for the old ones, rows-inserted for the new ones, reset. A family that
    // raises ends it before anything is replaced.
    void refresh(const std::vector<PortKind>& kinds);

    // The row that is the record the text names as a memento (fromMemento): the same kind,
    // device, host and ports; the invalid record when no row is, or the text names none.
    CanPortID findByText(const std::string& text) const;

    // Stored and reported; the PCAN enumeration covers PCI and USB channels only, so it is
    // never consulted.
    bool excludePcanIsa = false;
    bool excludeKvaserVirtual = false;
    bool excludeVectorVirtual = false;
};

} // namespace kelm
