// The XML setup file as other programs and hand edits make it: any text through the import
// ends in the archive's parse error or in a report, never in a crash. When a setup comes back,
// exporting it and importing that file gives a setup without errors whose export is the same
// file again.
#include "fuzz_setupxml.h"

#include "can/setup_canportsettings.h"
#include "can/setup_cansetupsignal.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include <memory>
#include <string>

std::vector<fuzz::Bytes> fuzz::seeds()
{
    fuzz::installSetupXmlCompanions();
    std::vector<fuzz::Bytes> out;
    for (const std::uint16_t displayType : {std::uint16_t{3}, std::uint16_t{8}, std::uint16_t{9}}) {
        try {
            out.push_back(fuzz::bytesOf(fuzz::setupXmlText(*newSetupModel(displayType))));
        } catch (const kelm::Exception&) {
        }
    }
    const std::shared_ptr<SetupModel> small = newSetupModel(9);
    const kelm::RCPtr<SetupItem> a = small->addChannelWithTID(TID_MATHS, L"A");
    const kelm::RCPtr<SetupItem> b = small->addChannelWithTID(TID_MATHS, L"B");
    small->flushNodeEvents();
    small->setNotes(L"seed");
    out.push_back(fuzz::bytesOf(fuzz::setupXmlText(*small)));

    // Pages with a gauge of every kind, nested groups, keypad events and events.
    for (const std::uint16_t displayType : {std::uint16_t{9}, fuzz::widestGaugeDisplay()}) {
        try {
            const std::shared_ptr<SetupModel> paged = newSetupModel(displayType);
            fuzz::addPageSeedContent(*paged);
            out.push_back(fuzz::bytesOf(fuzz::setupXmlText(*paged)));
        } catch (const kelm::Exception&) {
        }
    }

    // CAN ports of every form: an OBDII port and a ViVuR port with a signal of its own, and a
    // CAN FD display with a multiplexed message.
    const std::shared_ptr<SetupModel> type8 = newSetupModel(8);
    std::vector<CanPortSettings> ports = canPortsOfSetup(*type8);
    if (ports.size() >= 2) {
        ports[0].setObdiiMode(true);
        CanSetupSignal obdii = CanSetupSignal::createNamed(*type8, CanSetupSignal(), 0);
        obdii.sourceItem()->insertValueT(VID_OBDII_PID, std::uint8_t{5});
        obdii.setMultiplier(0.5);
        ports[1].setM800DataSet(3, 0xE8);
        CanSetupSignal extra = CanSetupSignal::createNamed(*type8, CanSetupSignal(), 1);
        extra.setComment(L"seed");
        type8->flushNodeEvents();
        out.push_back(fuzz::bytesOf(fuzz::setupXmlText(*type8)));
    }
    const std::shared_ptr<SetupModel> canFd = newSetupModel(22);
    std::vector<CanPortSettings> fdPorts = canPortsOfSetup(*canFd);
    if (!fdPorts.empty()) {
        fdPorts[0].setDataBitRate(2000000);
        fdPorts[0].setStatusTxId(0x20000456);
        CanSetupSignal multiplexor = CanSetupSignal::createNamed(*canFd, CanSetupSignal(), 0);
        multiplexor.setMultiplexMode(1, 0);
        CanSetupSignal fd = CanSetupSignal::createNamed(*canFd, CanSetupSignal(), 0);
        fd.setCanFdMode(true);
        fd.setStartBit(100);
        fd.setDataType(3);
        fd.setMultiplexMode(2, 7);
        fd.setInitialValue(1.5);
        CanSetupSignal little = CanSetupSignal::createNamed(*canFd, CanSetupSignal(), 0);
        little.setByteOrder(false);
        little.setCanId(0x20000123);
        little.setDataType(0);
        canFd->flushNodeEvents();
        out.push_back(fuzz::bytesOf(fuzz::setupXmlText(*canFd)));
    }
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::installSetupXmlCompanions();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    fuzz::checkSetupXmlRoundTrip(text);
    return 0;
}
