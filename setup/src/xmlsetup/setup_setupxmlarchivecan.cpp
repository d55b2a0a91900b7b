// The CAN ports of the XML setup file: per port its bus settings, its OBDII mark, its ViVuR
// data set and its status identifier, then its receive signals in one of three forms (OBDII,
// protected, full). Import matches each port of the file to the new setup's port of the same
// index and creates the signals anew.
#include "xmlsetup/setup_setupxmlarchive.h"

#include "can/setup_canmultiplex.h"
#include "can/setup_canportsettings.h"
#include "can/setup_cansetupsignal.h"
#include "can/setup_canvalues.h"
#include "can/setup_vivurm800.h"
#include "catalogue/setup_displaydefinition.h"
#include "channels/setup_channelnames.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "base/kelm_stringarg.h"
#include "text/kelm_texthelpers.h"
#include "xml/kelm_archivexmldoc.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::uint16_t FirstInput = 1;
constexpr std::uint32_t ExtendedCanIdFlag = 0x20000000;

template <class T>
void writeChild(kelm::ArchiveXmlDoc& document, std::string_view name, T value)
{
    document.serializeChild(name, value);
}

// A text child as serializeChild writes it, from the text where it lies: the words and units
// a signal's form writes are read only, and a copy of each costs more than its writing.
void writeChild(kelm::ArchiveXmlDoc& document, std::string_view name, const kelm::String& text)
{
    kelm::ArchiveElementScope scope(document, true);
    document.beginElement(name);
    document.write(text);
}

void writeFlag(kelm::ArchiveXmlDoc& document, std::string_view name)
{
    bool flag = true;
    document.serializeChild(name, flag);
}

// Which of a record's child names are present, found in one pass over its children. A
// lookup of a name the record lacks reads every child after the last one entered, and a few
// of those make the cursor index the record: a signal's form names eighteen children, of
// which a record mostly holds six. Each child's name is taken once and compared byte for
// byte, as the cursor compares it.
template <std::size_t N>
class PresentChildren
{
public:
    PresentChildren(const kelm::ArchiveXmlDoc& archive, const std::string_view (&names)[N])
    {
        const kelm::XmlDoc& document = *archive.document();
        const kelm::XmlNodeIndex parent = archive.cursor().current();
        std::string pieces;
        for (kelm::XmlNodeIndex child = document.firstChild(parent); child != 0; child = document.nextSibling(child)) {
            if (document.kind(child) != kelm::XmlNodeKind::Element)
                continue;
            const std::string_view name = elementNameOf(document, child, pieces);
            for (std::size_t index = 0; index < N; ++index)
                if (names[index] == name)
                    m_present |= std::uint32_t{1} << index;
        }
    }

    bool has(std::size_t index) const { return (m_present >> index & 1) != 0; }

private:
    static_assert(N <= 32);
    std::uint32_t m_present = 0;
};

// The children of a signal's form, each named once.
enum SignalFormChild : std::size_t {
    FormCanFd,
    FormId,
    FormBit,
    FormLength,
    FormDbcType,
    FormEndian,
    FormSigned,
    FormFactor,
    FormOffset,
    FormReciprocal,
    FormUnits,
    FormComment,
    FormInitialValue,
    FormMultiplexMode,
    FormMultiplexIndex,
    FormCanMask,
    FormByteMask,
    FormComCode,
};
constexpr std::string_view SignalFormChildren[] = {
    "can_fd", "id", "bit", "length", "dbc_type", "endian", "signed", "factor", "offset", "reciprocal", "units",
    "comment", "initial_value", "multiplex_mode", "multiplex_index", "canmask", "bytemask", "comcodex",
};
static_assert(std::size(SignalFormChildren) == FormComCode + 1);

// The port number the user sees, for every index a file may hold.
std::uint64_t portNumber(std::uint32_t index)
{
    return std::uint64_t{index} + 1;
}

} // namespace

bool SetupXmlArchive::channelNameInUse(const kelm::String& name) const
{
    return static_cast<bool>(m_setup.findChannel(name, ChannelFilterFlags::fromWord(7)));
}

// ---- save ----

void SetupXmlArchive::saveCanPorts()
{
    kelm::ArchiveElementScope scope(m_document, true);
    m_document.beginElement("can_ports");
    // The export reads only: a setup without port items has no port group to make.
    const kelm::RCPtr<SetupItemImpl> channels = m_setup.setupItem();
    if (!channels || channels->childCount(TID_CONNECTION) == 0)
        return;
    std::vector<CanPortSettings> ports = canPortsOfSetup(m_setup);
    const std::vector<std::vector<kelm::GuardedPtr<Channel>>> signals = CanPortSettings::channelsOfPorts(ports);
    m_receiveSignals.emplace();
    for (const std::vector<kelm::GuardedPtr<Channel>>& portSignals : signals)
        for (const kelm::GuardedPtr<Channel>& channel : portSignals)
            m_receiveSignals->insert(channel.get());
    for (std::size_t index = 0; index < ports.size(); ++index) {
        kelm::ArchiveElementScope element(m_document, true);
        m_document.beginElement("can_port");
        saveCanPort(ports[index], static_cast<std::uint32_t>(index), signals[index]);
    }
}

void SetupXmlArchive::saveCanPort(CanPortSettings& port, std::uint32_t index,
                                  const std::vector<kelm::GuardedPtr<Channel>>& channels)
{
    const DisplayDefinition& definition = m_setup.displayDefinition();
    writeChild(m_document, "index", index);
    writeChild(m_document, "bitrate", port.bitRateText());
    writeChild(m_document, "termination_resistor", port.terminationResistor());
    if (definition.hasCANFD && port.dataBitRate() != 0)
        writeChild(m_document, "canfd_data_bitrate", port.dataBitRate());
    const bool obdii = definition.hasObdiiMode && port.isObdiiMode();
    if (obdii)
        writeFlag(m_document, "obdii");

    // Each signal is resolved once, for the test and for its record.
    std::vector<std::pair<kelm::GuardedPtr<Channel>, CanSetupSignal>> signals;
    for (const kelm::GuardedPtr<Channel>& channel : channels) {
        if (!channel)
            continue;
        CanSetupSignal signal(channel);
        if (!signal.isDataSetSignal())
            signals.emplace_back(channel, std::move(signal));
    }

    // Every port of a display with data sets has the settings; only one that carries a data
    // set is written as a ViVuR port, and it keeps its other signals.
    const std::int32_t dataSet = definition.hasVivurCAN ? port.m800DataSetNumber() : 0;
    if (dataSet != 0) {
        writeFlag(m_document, "vivur");
        writeChild(m_document, "vivur_can_id", kelm::canIdToText(port.m800CanId()));
        writeChild(m_document, "dataset", dataSet);
        if (signals.empty())
            return;
    } else if (definition.hasCanStatusTxId && port.statusTxId() != CanPortSettings::NoCanId) {
        writeChild(m_document, "can_status_tx_id", kelm::canIdToText(port.statusTxId()));
    }

    kelm::ArchiveElementScope list(m_document, true);
    m_document.beginElement("can_channels");
    for (const auto& [channel, signal] : signals) {
        kelm::ArchiveElementScope element(m_document, true);
        m_document.beginElement("can_channel");
        saveCanChannel(channel, signal, obdii);
    }
}

void SetupXmlArchive::saveCanChannel(const kelm::GuardedPtr<Channel>& channel, const CanSetupSignal& signal, bool obdii)
{
    kelm::String name = signal.sourceItem() ? signal.sourceItem()->getString(VID_NAME) : kelm::String();
    m_document.serializeChild("name", name);
    if (signal.isPredefined()) {
        bool flag = true;
        m_document.serializeAttribute("predefined", flag);
    }
    if (obdii) {
        writeChild(m_document, "mode", signal.obdiiMode());
        writeChild(m_document, "rate", signal.obdiiRequestRate());
        writeChild(m_document, "pid", signal.obdiiPid());
        writeChild(m_document, "size", signal.extendedObdiiSize());
        // The channel record leaves a signal's units to its form, as the full form does.
        if (const kelm::String units = signal.units().toString(); !units.empty())
            writeChild(m_document, "units", units);
    } else if (signal.isProtected()) {
        writeFlag(m_document, "protected");
        return;
    } else {
        saveCanSignalForm(signal);
    }
    m_recordFilters = {};
    {
        kelm::ArchiveElementScope output(m_document, true);
        m_document.beginElement("output");
        if (channel)
            saveChannelRecord(*channel, CanOutputOption);
    }
    const kelm::RCPtr<SetupItem>& item = signal.channelItem();
    if (!item)
        return;
    // The record ended with this item's list: the export reads only, so the list's second
    // writing would give the same elements again.
    if (m_recordFilters.item == item.get()) {
        if (m_recordFilters.element != 0)
            m_document.writeCopyOf(m_recordFilters.element);
        return;
    }
    saveFilterList(item, FirstInput);
}

void SetupXmlArchive::saveCanSignalForm(const CanSetupSignal& signal)
{
    SetupItem& source = *signal.sourceItem();
    writeChild(m_document, "id", kelm::canIdToText(signal.canId()));
    if (signal.isCanFd())
        writeFlag(m_document, "can_fd");
    writeChild(m_document, "bit", signal.startBit());
    writeChild(m_document, "length", signal.bitLength());
    const kelm::String* type = wordOf(m_dataTypeWords, signal.dataType());
    writeChild(m_document, "dbc_type", type ? *type : kelm::String());
    if (source.hasValue(VID_BOOL))
        writeChild(m_document, "endian", *wordOf(m_byteOrderWords, signal.isBigEndian() ? 1 : 0));
    if (signal.signedScaling())
        writeFlag(m_document, "signed");
    if (signal.multiplier() != 1.0)
        writeChild(m_document, "factor", signal.multiplier());
    if (signal.offset() != 0.0)
        writeChild(m_document, "offset", signal.offset());
    if (signal.reciprocalScaling())
        writeFlag(m_document, "reciprocal");
    const kelm::String units = signal.units().toString();
    if (!units.empty())
        writeChild(m_document, "units", units);
    const kelm::String comment = signal.comment();
    if (!comment.empty())
        writeChild(m_document, "comment", comment);
    if (const auto mask = canvalues::read<std::uint8_t>(&source, VID_CANMASK))
        writeChild(m_document, "canmask", *mask);
    if (const auto mask = canvalues::read<std::uint32_t>(&source, VID_BYTE_MASK))
        writeChild(m_document, "bytemask", *mask);
    if (const auto code = canvalues::read<std::uint32_t>(&source, VID_COMCODE_EX))
        writeChild(m_document, "comcodex", *code);
    if (const std::optional<double> initial = signal.initialValue())
        writeChild(m_document, "initial_value", *initial);
    const CanMultiplexor multiplexor = signal.multiplexor();
    if (multiplexor.mode != 0) {
        writeChild(m_document, "multiplex_mode", canMultiplexModeName(multiplexor.mode));
        writeChild(m_document, "multiplex_index", multiplexor.value);
    }
}

// ---- load ----

void SetupXmlArchive::loadCanPorts()
{
    kelm::ArchiveElementScope scope(m_document, true);
    if (!m_document.beginElement("can_ports"))
        return;
    checkChildNames({"can_port"});
    std::vector<CanPortSettings> ports = canPortsOfSetup(m_setup);
    const DisplayDefinition& definition = m_setup.displayDefinition();
    kelm::ArchiveXmlChildElementCursor cursor("can_port", m_document);
    while (cursor.nextChildElement()) {
        checkChildNames({"index", "bitrate", "termination_resistor", "canfd_data_bitrate", "obdii", "vivur",
                         "vivur_can_id", "dataset", "can_status_tx_id", "can_channels"});
        std::uint32_t index = 0;
        kelm::String bitrate;
        bool termination = true;
        m_document.serializeChild("index", index);
        m_document.serializeChild("bitrate", bitrate);
        m_document.serializeChild("termination_resistor", termination);
        if (index >= ports.size()) {
            addWarning(kelm::translate(L"CAN Port %0 does not exist").arg(portNumber(index)));
            continue;
        }
        CanPortSettings& port = ports[index];
        port.setTerminationResistor(termination);
        if (!port.setBitRateText(bitrate))
            addWarning(kelm::translate(L"Unrecognised bitrate on CAN Port %0").arg(portNumber(index)));
        std::uint32_t dataBitRate = 0;
        if (m_document.serializeChild("canfd_data_bitrate", dataBitRate) && definition.hasCANFD)
            port.setDataBitRate(dataBitRate);

        bool obdii = false;
        if (definition.hasObdiiMode) {
            m_document.serializeChild("obdii", obdii);
            // The mark alone: the port's other channels (the predefined ones among them) stay.
            port.setObdiiMode(obdii);
        }

        bool vivur = false;
        if (definition.hasVivurCAN) {
            kelm::String identifierText;
            std::int32_t dataSet = 0;
            m_document.serializeChild("vivur", vivur);
            m_document.serializeChild("vivur_can_id", identifierText);
            m_document.serializeChild("dataset", dataSet);
            if (vivur) {
                // The data set keeps its identifier in a 16-bit word of standard identifiers:
                // an extended one would come back as another identifier, so it is invalid.
                std::uint32_t identifier = 0;
                if (!kelm::canIdFromText(identifierText, identifier) || (identifier & ExtendedCanIdFlag) != 0)
                    identifier = 0;
                if (dataSet != 0 && dataSet != 1 && dataSet != 3)
                    addWarning(kelm::translate(L"CAN Port %0: Unknown ViVuR data set %1")
                                   .arg(portNumber(index))
                                   .arg(dataSet));
                else
                    port.setM800DataSet(dataSet, identifier);
            }
        }
        if (!vivur && definition.hasCanStatusTxId) {
            kelm::String text;
            std::uint32_t identifier = 0;
            if (m_document.serializeChild("can_status_tx_id", text) && !text.empty() &&
                kelm::canIdFromText(text, identifier))
                port.setStatusTxId(identifier);
        }
        loadCanChannels(port, obdii);
    }
}

void SetupXmlArchive::loadCanChannels(CanPortSettings& port, bool obdii)
{
    kelm::ArchiveElementScope scope(m_document, true);
    if (!m_document.beginElement("can_channels"))
        return;
    checkChildNames({"can_channel"});
    // Each multiplex setter would walk the whole port; one walk after the port's signals
    // leaves what the last of them would have left.
    CanSetupSignal last;
    {
        const CanSetupSignal::DeferredUpkeep deferred;
        // Loading a signal changes no source of the port but its own.
        CanSetupSignal::CreationRun run;
        kelm::ArchiveXmlChildElementCursor cursor("can_channel", m_document);
        while (cursor.nextChildElement())
            if (CanSetupSignal signal = loadCanChannel(port, obdii, run); signal.sourceItem() && !obdii)
                last = signal;
    }
    last.updateMultiplexedSignals();
}

CanSetupSignal SetupXmlArchive::loadCanChannel(CanPortSettings& port, bool obdii, CanSetupSignal::CreationRun& run)
{
    checkChildNames({"name", "protected", "mode", "rate", "pid", "size", "id", "can_fd", "bit", "length",
                     "dbc_type", "endian", "signed", "factor", "offset", "reciprocal", "units", "comment",
                     "canmask", "bytemask", "comcodex", "initial_value", "multiplex_mode", "multiplex_index",
                     "output", "filters"});
    kelm::String name;
    bool isProtected = false;
    bool predefined = false;
    readName("name", name);
    m_document.serializeChild("protected", isProtected);
    if (isProtected) {
        addWarning(kelm::translate(L"Skipped protected CAN channel %0").arg(name));
        return {};
    }
    m_document.serializeAttribute("predefined", predefined);
    // The file names the signal by its source; the channel takes that name without the
    // suffixes a source's name carries, so the source is named as in the file again.
    const kelm::String channelName =
        channelBaseName(name, ChannelFilterFlags(ChannelFilterFlag::Raw) | ChannelFilterFlag::CanSource);
    if (!channelName.empty() && channelNameInUse(channelName)) {
        if (!predefined)
            addError(kelm::translate(L"CAN Signal '%0': A channel with the same name already exists").arg(name));
        return {};
    }
    CanSetupSignal signal = channelName.empty()
                                ? CanSetupSignal::createNamed(m_setup, CanSetupSignal(), port.portIndex(), run)
                                : CanSetupSignal::createRenamedUnread(m_setup, port.portIndex(), channelName, run);
    if (!channelName.empty()) {
        if (const kelm::RCPtr<SetupItem>& source = signal.sourceItem())
            if (source->getString(VID_NAME) != name && !m_setup.findNamedItem(TID_SOURCE, name))
                renameWithDependents(*source, name);
    }
    if (obdii)
        loadObdiiSignal(signal, name);
    else
        loadCanSignalForm(signal, name);
    loadCanSignalRecords(signal);
    return signal;
}

void SetupXmlArchive::loadObdiiSignal(CanSetupSignal& signal, const kelm::String& name)
{
    std::uint8_t mode = 0;
    std::uint8_t rate = 0;
    std::uint16_t pid = 0;
    std::uint8_t size = 0;
    m_document.serializeChild("mode", mode);
    const bool hasRate = m_document.serializeChild("rate", rate);
    m_document.serializeChild("pid", pid);
    m_document.serializeChild("size", size);
    kelm::String units;
    if (m_document.serializeChild("units", units))
        signal.setUnits(m_setup.unitFromText(units));
    SetupItem* source = signal.sourceItem().get();
    if (!source)
        return;
    canvalues::write(*source, VID_OBDII_MODE, mode);
    if (hasRate)
        canvalues::write(*source, VID_REL_RATE, rate);
    if (mode == 1) {
        // An 8-bit PID: a wider one would be cut to another.
        if (pid > 0xFF)
            addWarning(kelm::translate(L"Invalid OBDII PID %0 on channel %1").arg(pid).arg(name));
        else
            canvalues::write(*source, VID_OBDII_PID, static_cast<std::uint8_t>(pid));
    } else {
        canvalues::write(*source, VID_EXTENDED_OBDII_PID, pid);
        canvalues::write(*source, VID_EXTENDED_OBDII_SIZE, size);
    }
}

void SetupXmlArchive::loadCanSignalForm(CanSetupSignal& signal, const kelm::String& name)
{
    // A child the record lacks is not looked up: its lookup would find nothing and change
    // nothing. The ones present are read in the order below, which is the order of the report
    // entries of a record with several bad values.
    const PresentChildren present(m_document, SignalFormChildren);
    const auto read = [this, &present](SignalFormChild child, auto& value) {
        return present.has(child) && m_document.serializeChild(SignalFormChildren[child], value);
    };
    // The protocol first: the layout values that follow are those of the signal's protocol.
    // Set both ways, since a new signal may have taken CAN FD from its message on the port.
    bool canFd = false;
    read(FormCanFd, canFd);
    signal.setCanFdMode(canFd);
    kelm::String idText;
    std::uint16_t startBit = 0;
    std::uint16_t length = 0;
    kelm::String typeWord;
    kelm::String endianWord;
    read(FormId, idText);
    read(FormBit, startBit);
    read(FormLength, length);
    read(FormDbcType, typeWord);
    const bool hasEndian = read(FormEndian, endianWord);
    bool signedScaling = false;
    read(FormSigned, signedScaling);
    double factor = 1.0;
    if (read(FormFactor, factor))
        signal.setMultiplier(factor);
    double offset = 0.0;
    if (read(FormOffset, offset))
        signal.setOffset(offset);
    bool reciprocal = false;
    const bool hasReciprocal = read(FormReciprocal, reciprocal);
    kelm::String units;
    read(FormUnits, units);
    kelm::String comment;
    if (read(FormComment, comment))
        signal.setComment(comment);
    double initial = 0.0;
    const bool hasInitial = read(FormInitialValue, initial);
    kelm::String multiplexWord = L"Off";
    std::uint32_t multiplexIndex = 0;
    read(FormMultiplexMode, multiplexWord);
    read(FormMultiplexIndex, multiplexIndex);
    SetupItem* source = signal.sourceItem().get();
    std::uint8_t canMask = 0;
    if (read(FormCanMask, canMask) && source)
        canvalues::write(*source, VID_CANMASK, canMask);
    std::uint32_t byteMask = 0;
    if (read(FormByteMask, byteMask) && source)
        canvalues::write(*source, VID_BYTE_MASK, byteMask);
    std::uint32_t comCode = 0;
    if (read(FormComCode, comCode) && source)
        canvalues::write(*source, VID_COMCODE_EX, comCode);

    std::uint32_t identifier = 0;
    if (!kelm::canIdFromText(idText, identifier)) {
        addWarning(kelm::translate(L"Invalid CAN ID %0 on channel %1").arg(idText).arg(name));
        identifier = 0;
    }
    const std::uint8_t type = static_cast<std::uint8_t>(codeOf(m_dataTypeWords, typeWord).value_or(1));

    // A signal without a byte order reads as big-endian: it keeps none.
    if (hasEndian)
        signal.setByteOrder(codeOf(m_byteOrderWords, endianWord).value_or(0) == 1);
    else if (source)
        canvalues::erase(*source, VID_BOOL);
    signal.setCanId(identifier);
    signal.setStartBit(startBit);
    signal.setBitLength(length);
    signal.setDataType(type);
    // After the value type, which sets the scaling's sign by itself.
    signal.setSignedScaling(signedScaling);
    if (hasReciprocal)
        signal.setReciprocalScaling(reciprocal);
    signal.setUnits(m_setup.unitFromText(units));
    if (hasInitial)
        signal.setInitialValue(initial);
    signal.setMultiplexMode(canMultiplexModeOf(multiplexWord), multiplexIndex);
}

void SetupXmlArchive::loadCanSignalRecords(CanSetupSignal& signal)
{
    const kelm::RCPtr<SetupItem> item = signal.channelItem();
    if (!item)
        return;
    // A new signal's source waits for the model with its channel: filed with the channels a
    // run leaves unread, the look-ups of names it could bear flush first.
    const kelm::RCPtr<SetupItem>& source = signal.sourceItem();
    const bool sourceUnread = source && source->isAttached() && !channelOfItem(source);
    {
        const RecordRun run(*this);
        if (sourceUnread)
            addUnread(source);
        {
            kelm::ArchiveElementScope output(m_document, true);
            if (m_document.beginElement("output"))
                loadChannelDetails(item);
        }
        // The full form carries the chain twice, the second time as the record wrote it.
        if (!repeatsLastFilterLists(*item))
            loadFilterLists(item);
    }
    // The next signal's name is asked of the channel model, and its creation reads the model
    // as current only with nothing pending. The source alone was left to a later flush before.
    if (m_unread.size() > 1 || (m_unread.size() == 1 && m_unread.begin()->second != source))
        flushRecords();
    else
        m_unread.clear();
}
