// The CAN port memento scripts hand back as a port identifier: any text reads as a valid
// record or as the invalid one, never anything between. A valid record's kind is in the
// port-kind table, only CAN over UDP carries a host and ports, and its memento reads back as
// the same record.
#include "fuzz_support.h"

#include "canports/automation_canportid.h"

#include "data/kelm_enumnametable.h"

#include <string>

std::vector<fuzz::Bytes> fuzz::seeds()
{
    std::vector<fuzz::Bytes> out;
    const auto add = [&out](const kelm::CanPortID& port) { out.push_back(fuzz::bytesOf(port.memento)); };
    add(kelm::CanPortID(L"PCAN-USB 1", static_cast<std::int32_t>(kelm::PortKind::PCan), 0x51));
    add(kelm::CanPortID(L"Kvaser Leaf Light #0", static_cast<std::int32_t>(kelm::PortKind::KvaserCan), 0));
    add(kelm::CanPortID(L"VN1610 Channel 1", static_cast<std::int32_t>(kelm::PortKind::VectorCan), 1));
    add(kelm::CanPortID(L"Shiftec USB-CAN", static_cast<std::int32_t>(kelm::PortKind::ShiftecCan), 3));
    add(kelm::CanPortID(L"Debug <&> \"port\"", static_cast<std::int32_t>(kelm::PortKind::DebugCan), -7));
    kelm::CanPortID udp(L"CAN over UDP", static_cast<std::int32_t>(kelm::PortKind::CanUdp), 0);
    udp.host = "10.0.0.7";
    udp.remotePort = 20001;
    udp.localPort = 65535;
    udp.updateMemento();
    add(udp);
    out.push_back(fuzz::bytesOf("<port name=\"x\" type=\"Foo\" dev=\"1\"/>"));
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const kelm::CanPortID read = kelm::CanPortID::fromMemento(text);
    if (!read.valid()) {
        FUZZ_CHECK(read == kelm::CanPortID(), fuzz::hex(text));
        return 0;
    }
    const auto kind = static_cast<kelm::PortKind>(read.type);
    FUZZ_CHECK(!kelm::EnumNameTable<kelm::PortKind>::instance().nameOf(kind).empty(), fuzz::hex(text));
    if (kind != kelm::PortKind::CanUdp)
        FUZZ_CHECK(read.host.empty() && read.remotePort == 0 && read.localPort == 0, fuzz::hex(text));
    FUZZ_CHECK(!read.memento.empty(), fuzz::hex(text));
    FUZZ_CHECK(kelm::CanPortID::fromMemento(read.memento) == read, fuzz::hex(read.memento));
    return 0;
}
