/*
 * Checks the CAN receive sources and ports of a setup and files warnings and errors in the check
 * model. run() takes the channels that carry the CanSource flag first, then the ports from 0 up to
 * the display's nCAN. For a source, an incomplete multiplex layout is repaired before its
 * identifier is tested against the limits of the display type; that repair is the one edit made
 * here. Each finding points at the item it concerns, so a source or port without an item is passed
 * over.
 */
#include "checks/setup_checkcan.h"

#include "can/setup_canportsettings.h"
#include "can/setup_cansetupsignal.h"
#include "checks/setup_checkchannels.h"
#include "checks/setup_checkvalues.h"
#include "document/setup_setupversion.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"
#include "text/kelm_texthelpers.h"

#include <string>

namespace {

constexpr std::uint16_t RegulatedDisplayType = 7;
// Bit 29 of a stored identifier marks an extended frame and the 29 bits below it are the number,
// so 0x20000103 is the extended identifier 0x103.
constexpr std::uint32_t ExtendedFrame = 0x20000000;
constexpr std::uint32_t IdentifierBits = 0x1FFFFFFF;
constexpr std::uint32_t RegulatedExtendedId = 0x103;
constexpr std::uint32_t RegulatedFirstStandardId = 0x400;
constexpr std::uint32_t RegulatedLastStandardId = 0x4FF;

kelm::String sourceName(SetupItem& item)
{
    std::string name;
    item.getUtf8(VID_NAME, name);
    return kelm::String::fromUtf8(name);
}

} // namespace

SetupCheckCan::SetupCheckCan(SetupCheckModel& model)
    : m_checkModel(&model), m_setup(dynamic_cast<SetupModel*>(model.setup()))
{
    // The cast gives null for a check model without a setup as well as for a setup of another
    // type. Throwing here lets the other methods use m_setup untested.
    if (!m_setup)
        throw kelm::InternalException(L"SetupCheckCan: the check model has no setup model");
}

SetupCheckCan::~SetupCheckCan() = default;

void SetupCheckCan::run()
{
    for (const kelm::GuardedPtr<Channel>& channel : checkchannels::modelChannels(*m_setup)) {
        if (!channel || !channel->kindFlags().has(ChannelFilterFlag::CanSource))
            continue;
        CanSetupSignal source(channel);
        checkCanSource(source);
    }
    const int ports = m_setup->displayDefinition().nCAN;
    for (int port = 0; port < ports; ++port)
        checkPort(port);
}

void SetupCheckCan::checkCanSource(CanSetupSignal& source)
{
    const kelm::RCPtr<SetupItem> at = source.sourceItem();
    if (!at)
        return;
    // The raw pointer is good for the whole method because the reference in at holds the item.
    SetupItem* item = at.get();
    if (source.isMultiplexorLayoutMissing()) {
        // The undo scope is opened inside the branch, so a source whose layout is complete opens
        // none.
        kelm::SetupUndoScope scope(*m_setup, kelm::SetupUndoScope::JoinPriorMode);
        source.fixMultiplex();
        m_checkModel->addWarning(kelm::translate(L"Fixed multiplex setup on CAN source '%0'").arg(sourceName(*item)),
                                 checkvalues::at(at), 1);
        scope.end();
    }
    const std::uint32_t id = source.canId();
    const std::uint32_t number = id & IdentifierBits;
    const bool extended = (id & ExtendedFrame) != 0;
    const DisplayDefinition& display = m_setup->displayDefinition();
    if (display.displayTypeId == RegulatedDisplayType) {
        // The regulations bind every source, predefined ones too.
        if (extended && number != RegulatedExtendedId)
            m_checkModel->addError(
                kelm::translate(L"CAN Source '%0' Extended CAN ID is not in the range 0x103-0x103 allowed by regulations.")
                    .arg(sourceName(*item)),
                checkvalues::at(at), 1);
        // Both bounds are allowed: standard 0x400 and 0x4FF pass, 0x3FF and 0x500 are reported.
        if (!extended && (number < RegulatedFirstStandardId || number > RegulatedLastStandardId))
            m_checkModel->addError(
                kelm::translate(L"CAN Source '%0' CAN ID is not in the range 0x400-0x4FF allowed by regulations.")
                    .arg(sourceName(*item)),
                checkvalues::at(at), 1);
        // On this display type the reserved ranges below are not consulted, and the exemption for
        // predefined sources is not reached.
        return;
    }
    if (source.isPredefined())
        return;
    // Standard entry 0x600 to 0x60F matches 0x605, while first 0x600 with last 0 matches 0x600
    // alone. An extended entry needs the frame bit in last too, or last falls below first and the
    // range shrinks to one identifier. The loop goes on after a match, so overlapping entries
    // report separately.
    for (const auto& [first, last] : display.reservedCanIdRanges) {
        if ((first & ExtendedFrame) != (id & ExtendedFrame))
            continue;
        // An entry whose last is not above its first is one identifier, frame kind included.
        const bool matches = last > first ? (first & IdentifierBits) <= number && number <= (last & IdentifierBits)
                                          : id == first;
        if (matches)
            m_checkModel->addError(kelm::translate(L"CAN Source '%0' CAN ID %1 may not be configured on this display.")
                                       .arg(sourceName(*item))
                                       .arg(kelm::formatCanId(id, canIdFormatFlags())),
                                   checkvalues::at(at), 1);
    }
}

void SetupCheckCan::checkPort(int port)
{
    if (!m_setup->displayDefinition().hasCANFD)
        return;
    const CanPortSettings settings = canPortSettings(*m_setup, port);
    if (!settings.item())
        return;
    const std::uint32_t dataBitRate = settings.dataBitRate();
    // A data bit rate of 0 is not compared, and equal rates pass: against a bit rate of 500000,
    // 250000 is reported. The message counts ports from 1, so port 0 reads as CAN Port 1.
    if (dataBitRate != 0 && dataBitRate < settings.bitRate())
        m_checkModel->addError(
            kelm::translate(L"CAN Port %0: Data Bit Rate should match or exceed Bit Rate.").arg(port + 1),
            checkvalues::at(settings.item()), 0);
}
