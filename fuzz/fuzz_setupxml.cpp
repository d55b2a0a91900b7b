// The XML setup file as other programs and hand edits make it: any text through the import
// ends in the archive's parse error or in a report, never in a crash. When a setup comes back,
// exporting it and importing that file gives a setup without errors whose export is the same
// file again.
#include "fuzz_support.h"

#include "can/setup_canportsettings.h"
#include "can/setup_cansetupsignal.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "data/kelm_archiveexception.h"
#include "graphics/setup_graphicmodels.h"
#include "leds/setup_ledsetup.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "xmlsetup/setup_setupxmlfile.h"

#include "storage_ids.h"

#include <wx/image.h>

#include <memory>
#include <string>

namespace {

void installCompanions()
{
    static const bool installed = [] {
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr)
            wxInitAllImageHandlers();
        installUnifiedChannelModelCompanion();
        installGraphicModelCompanions();
        installLedSetupCompanion();
        return true;
    }();
    static_cast<void>(installed);
}

std::string exportText(SetupModel& setup)
{
    std::string text;
    setupxml::exportSetupXmlText(setup, text);
    return text;
}

std::string firstError(const SetupXmlReport& report)
{
    for (const SetupXmlReportEntry& entry : report.entries())
        if (entry.level == SetupXmlReport::Error)
            return entry.displayText().toUtf8();
    return {};
}

} // namespace

std::vector<fuzz::Bytes> fuzz::seeds()
{
    installCompanions();
    std::vector<fuzz::Bytes> out;
    for (const std::uint16_t displayType : {std::uint16_t{3}, std::uint16_t{8}, std::uint16_t{9}}) {
        try {
            out.push_back(fuzz::bytesOf(exportText(*newSetupModel(displayType))));
        } catch (const kelm::Exception&) {
        }
    }
    const std::shared_ptr<SetupModel> small = newSetupModel(9);
    const kelm::RCPtr<SetupItem> a = small->addChannelWithTID(TID_MATHS, L"A");
    const kelm::RCPtr<SetupItem> b = small->addChannelWithTID(TID_MATHS, L"B");
    small->flushNodeEvents();
    small->setNotes(L"seed");
    out.push_back(fuzz::bytesOf(exportText(*small)));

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
        out.push_back(fuzz::bytesOf(exportText(*type8)));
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
        out.push_back(fuzz::bytesOf(exportText(*canFd)));
    }
    return out;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    installCompanions();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    SetupXmlImportResult first;
    try {
        first = setupxml::importSetupXmlText(text);
    } catch (const kelm::ArchiveCorruptedException&) {
        return 0;
    }
    FUZZ_CHECK(first.report.size() <= SetupXmlReport::MaxEntries + 1, "the report grew past its limit");
    if (!first.setup)
        return 0;
    const std::string x1 = exportText(*first.setup);
    SetupXmlImportResult second;
    try {
        second = setupxml::importSetupXmlText(x1);
    } catch (const kelm::ArchiveCorruptedException& e) {
        FUZZ_CHECK(false, "the export does not parse: " + e.message().toUtf8());
    }
    FUZZ_CHECK(second.setup, "the export does not import: " + firstError(second.report));
    FUZZ_CHECK(!second.report.hasErrors(), "the export imports with errors: " + firstError(second.report));
    const std::string x2 = exportText(*second.setup);
    FUZZ_CHECK(x2 == x1, "the export of the export differs:\n" + x1 + "\n----\n" + x2);
    return 0;
}
