// The XML setup file as other programs and hand edits make it: any text through the import
// ends in the archive's parse error or in a report, never in a crash. When a setup comes back,
// exporting it and importing that file gives a setup without errors whose export is the same
// file again.
#include "fuzz_setupxml.h"

#include "can/setup_canportsettings.h"
#include "can/setup_cansetupsignal.h"
#include "catalogue/setup_displaydefinition.h"
#include "catalogue/setup_displaytypes.h"
#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_inputmodifierchain.h"
#include "channels/setup_setupchannel.h"
#include "logging/setup_loggersetup.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "model/kelm_setupundoscope.h"

#include <memory>
#include <string>

// Builds the fuzzer's starting corpus and runs each input the fuzzer makes from it. Every seed
// takes the same path: a setup model is created in memory for one display type, filled through the
// setup's own classes, and exported to XML text, so the corpus starts from files the exporter
// really writes. The entry point below hands raw bytes to the shared round trip check. Both
// functions install the companions first, because the models they create or import depend on them;
// the install runs once per process.
std::vector<fuzz::Bytes> fuzz::seeds()
{
    fuzz::installSetupXmlCompanions();
    std::vector<fuzz::Bytes> out;
    for (const std::uint16_t displayType : {std::uint16_t{3}, std::uint16_t{8}, std::uint16_t{9}}) {
        // A display type whose model or export throws a kelm::Exception adds no seed, and the loop
        // goes on with the next type.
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
            // The widest gauge display falls back to 9 and is replaced only by a type with
            // strictly more named kinds, so both rounds can use the same display. If page 1 or its
            // gauge model is absent, the content step returns early and the plain setup is
            // exported.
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
    // Ports 0 and 1 are both indexed below, so a setup with fewer than two gives no seed here.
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
        // Bit 100 lies in byte 12 (100 / 8), past the 64 bits a classic CAN frame holds, so this
        // position needs the CAN FD mode set just above.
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

    // A signal whose source feeds two channels more: one through the signal's filter, one
    // straight.
    {
        const std::shared_ptr<SetupModel> shared = newSetupModel(9);
        CanSetupSignal signal = CanSetupSignal::createNamed(*shared, CanSetupSignal(), 0);
        shared->flushNodeEvents();
        // This one filter item ends up in two chains: it is created in the signal's own chain and
        // later appended to that of "Through".
        const kelm::RCPtr<SetupItem> filter =
            InputModifierChain(signal.channelItem(), 1).addNewChannel(InputModifierChain::FilterKind, nullptr);
        const kelm::RCPtr<SetupItem> through = shared->addChannelWithTID(TID_MATHS, L"Through");
        const kelm::RCPtr<SetupItem> straight = shared->addChannelWithTID(TID_SCALAR, L"Straight");
        shared->flushNodeEvents();
        if (filter && through)
            InputModifierChain(through, 1).appendListed(filter);
        // "Straight" takes the signal's source item rather than its channel item, which bypasses
        // the filter.
        if (const kelm::GuardedPtr<SetupChannel> channel = channelOfItem(straight))
            channel->setSource(1, channelOfItem(signal.sourceItem()));
        shared->flushNodeEvents();
        out.push_back(fuzz::bytesOf(fuzz::setupXmlText(*shared)));
    }

    // LED assignments with two rule groups on the first display type with LED rules, and the
    // logger with triggers and rates on a display with logging.
    for (const DisplayTypeEntry& entry : displayTypeTable()) {
        // The table entry gives only an id; the definition has to be loaded with it before its LED
        // data can be read, and that pointer is null for a display without any.
        DisplayDefinition definition;
        definition.setDisplayType(static_cast<std::uint16_t>(entry.id));
        if (!definition.leds || !definition.leds->supports_led_rules)
            continue;
        const std::shared_ptr<SetupModel> leds = newSetupModel(static_cast<std::uint16_t>(entry.id));
        const kelm::RCPtr<SetupItem> source = leds->addChannelWithTID(TID_MATHS, L"Led source");
        leds->flushNodeEvents();
        {
            // The scope covers all the LED edits and closes at the end of this block, before the
            // export.
            const kelm::SetupUndoScope scope(*leds, kelm::String(L"seed"));
            // Casting the address makes a different type come back as null instead of throwing.
            // The references are then skipped, while the groups and rules below are still added.
            if (auto* ledSetup = dynamic_cast<LEDSetup*>(&leds->ledSetup()); ledSetup && ledSetup->ledGauge()) {
                ledSetup->ledGauge()->setReference(1, VID_NAME, *source);
                ledSetup->ledGauge()->setReference(2, VID_NAME, *source);
            }
            const kelm::RCPtr<SetupItemImpl> channels = leds->setupItem();
            const kelm::RCPtr<SetupItem> group = channels->insertChild(TID_LED_GROUP, -1);
            group->setString(VID_NAME, L"Pits");
            group->setUtf8(VID_CONNECTOR_JSON, "{\"pages\":[1,2]}");
            // Each of the two groups gets one rule: the setup's first group and the one just
            // inserted.
            for (const kelm::RCPtr<SetupItem>& owner : {channels->childAt(TID_LED_GROUP, 0), group}) {
                const kelm::RCPtr<SetupItem> rule = owner->insertChild(TID_LED_RULE, -1);
                rule->setString(VID_NAME, L"Rule");
                rule->insertValueT(VID_PRIORITY, std::uint16_t{2});
                // Bits 63 and 0 are both set. A conversion through a double would lose the low
                // bit, and one through a signed 64-bit number would turn the value negative, so
                // the round trip has to keep the full unsigned width.
                rule->insertValueT(VID_BITMASK_64, std::uint64_t{0x8000000000000001});
            }
        }
        out.push_back(fuzz::bytesOf(fuzz::setupXmlText(*leds)));
        break;
    }
    // Type 3 stays in use if no table entry has logging, so this seed is built either way.
    std::uint16_t loggingType = 3;
    for (const DisplayTypeEntry& entry : displayTypeTable()) {
        DisplayDefinition definition;
        definition.setDisplayType(static_cast<std::uint16_t>(entry.id));
        if (definition.hasLogging) {
            loggingType = static_cast<std::uint16_t>(entry.id);
            break;
        }
    }
    const std::shared_ptr<SetupModel> logged = newSetupModel(loggingType);
    const kelm::RCPtr<SetupItem> start = logged->addChannelWithTID(TID_MATHS, L"Start");
    const kelm::RCPtr<SetupItem> stop = logged->addChannelWithTID(TID_MATHS, L"Stop");
    logged->flushNodeEvents();
    {
        const kelm::SetupUndoScope scope(*logged, kelm::String(L"seed"));
        LoggerSetup logger(logged);
        logger.setLoopLogging(true);
        logger.setStartTrigger(start);
        logger.setStopTrigger(stop);
        const kelm::RefCountedGuardedPtr<ChannelFilterModel> outputs =
            logged->channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::Output));
        LogRate rate = 0;
        // Rates 0 to 9 go to the first ten rows that have a logger item. A row without one uses up
        // no rate: if row 0 has none, row 1 gets rate 0. A null model ends the loop before its row
        // count is asked for.
        for (int row = 0; outputs && row < outputs->rowCount() && rate < 10; ++row)
            if (const LoggerChannel channel = LoggerChannel::fromChannel(outputs->channelAt(row)); channel.item())
                channel.setRate(rate++);
    }
    out.push_back(fuzz::bytesOf(fuzz::setupXmlText(*logged)));
    return out;
}

// libFuzzer finds this function by its unmangled name, hence the C linkage.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::installSetupXmlCompanions();
    // The view carries its length, so zero bytes inside the input stay part of the text and no
    // terminator is needed.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Only the archive's parse error is caught inside; any other exception leaves this function
    // and counts as a crash.
    fuzz::checkSetupXmlRoundTrip(text);
    return 0;
}
