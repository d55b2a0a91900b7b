#include "defaults/setup_defaultsbuilder.h"

#include "defaults/setup_defaultsstorage.h"
#include "document/setup_checkmodel.h"
#include "document/setup_setup.h"

#include "storage_ids.h"
#include "storage_items.h"

#include <array>
#include <utility>

using defaults::isAlive;
using defaults::markPredefined;
using defaults::setName;
using defaults::setU16;

namespace {

constexpr std::uint16_t OutputTypeChannel = 1;
constexpr std::uint16_t EventManagerIdNumber = 1;
constexpr std::uint32_t EventManagerCanCode = 6145;
constexpr const char* EventManagerName = "EVENT MGR";
// The create pass names the event gauge without the blank; the ensure pass renames it after
// the output it refers to and finds it then.
constexpr const char* NewEventGaugeName = "EVENTMGR";
constexpr const char* LoggerGaugeName = "LOGGER";

using AuxiliaryItem = std::pair<std::uint16_t, const char*>;

constexpr AuxiliaryItem CreatedAuxiliaryItems[] = {
    {TID_IF_SENSOR, "If sensor"},
    {TID_CASE, "Case sensor"},
    {TID_HISTORY_STRING, "History string"},
};

constexpr AuxiliaryItem EnsuredAuxiliaryItems[] = {
    {TID_IF_SENSOR, "If sensor"},
    {TID_CASE, "Case sensor"},
    {TID_HISTORY_STRING, "History string"},
    {TID_TOGGLE_SSR, "TOGGLE_SENSOR"},
    {TID_VALUE_OUT_OF_RANGE, "Error Text"},
    {TID_COLOUR_GRADIENT, "Colour Map Operation"},
};

} // namespace

SetupDefaultsBuilder::SetupDefaultsBuilder(const Obsidia5::Session& session, std::uint16_t setupTypeId,
                                           const DisplayDefinition& display)
    : m_session(session), m_setupTypeId(setupTypeId), m_display(display)
{
}

void SetupDefaultsBuilder::setCheckModel(SetupCheckModel* checkModel, const Setup* nodes)
{
    m_checkModel = checkModel;
    m_nodes = nodes;
}

void SetupDefaultsBuilder::createDefaultSetup()
{
    // A second setup item would never be seen: everything looks at index 0.
    if (isAlive(setupItem()))
        return;
    const OB5_Item setup = Obsidia5::appendItem(OB5_getRoot(m_session.handle()), m_setupTypeId);
    setU16(setup, VID_DISPLAY_TYPE, m_display.displayTypeId);

    if (m_setupTypeId == ScreenPagesSetupTypeId)
        createPage(0);
    else
        ensurePages();
    ensureIntegrator();
    ensureAuxiliaryItems(CreatedAuxiliaryItems);
    if (m_display.hasLogging)
        ensureLoggerGauge();

    const OB5_Item manager = appendNamedItem(setup, TID_EVENT_MGR, EventManagerName);
    const OB5_Item output = appendOutput(setup, EventManagerName);
    setReference(output, ConversionReference, manager);
    const OB5_Item gauge = appendGauge(pageZero(), NewEventGaugeName, ChannelGaugeKind);
    setReference(gauge, SourceReference, output);

    if (!m_display.analogues.empty()) {
        ensureAnalogueInputs();
        ensureScreenSelector();
    }
}

void SetupDefaultsBuilder::ensureDefaults()
{
    if (m_setupTypeId == ScreenPagesSetupTypeId)
        return;
    ensurePages();
    pageZero();
    repairGaugeNames();
    if (m_display.hasLogging)
        ensureLoggerGauge();
    ensureEventManager();
    ensureIntegrator();
    ensureAuxiliaryItems(EnsuredAuxiliaryItems);
    ensureTimeoutItem();
    ensureEtaItem();
    if (m_display.displayTypeId == NoInputsDisplayType)
        ensureCanConnections();
    else
        ensureInputsAndStatus();
    repairGaugeValueOrder();
    markPredefinedChannels();
}

void SetupDefaultsBuilder::ensureInputsAndStatus()
{
    ensureAnalogueInputs();
    ensureSpeedInputs();
    ensureLapTiming();
    if (m_display.isType8Family())
        ensureType8Timers();
    else
        ensureTripComputer();
    ensureButtonInputs();
    ensureThermocouple();
    ensureInternalTemperature();
    ensureBatteryVoltage();
    ensureLoggerStatus();
    ensureCanConnections();
    checkSecondCanConnection();
    ensureTextMessage();
    ensureInterfaceStatus();
    ensureScreenSelector();
    ensureDisplayInfo();
    ensureGps();
    ensureLedDefaults();
    ensureAudioVolume();
    ensureLowSideDriverGauges();
    ensureMenuControl();
    ensurePredefinedLogicChannels();
    if (m_display.isType8Family())
        ensureType8Defaults();
}

void SetupDefaultsBuilder::ensureIntegrator()
{
    const Ensured integrator = ensurePredefinedItem(setupItem(), TID_INTEGRATOR, "Integrator");
    if (isAlive(integrator.item))
        Obsidia5::setU16IfChanged(integrator.item, VID_OUTPUT, 1);
}

void SetupDefaultsBuilder::ensureAuxiliaryItems(std::span<const AuxiliaryItem> items)
{
    const OB5_Item setup = setupItem();
    for (const auto& [typeId, name] : items)
        ensurePredefinedItem(setup, typeId, name);
}

void SetupDefaultsBuilder::ensureLoggerGauge()
{
    const OB5_Item page = pageZero();
    if (!defaults::findNamedChild(page, TID_GAUGE, LoggerGaugeName))
        ensureGauge(page, LoggerGaugeName, LoggerGaugeKind);
}

void SetupDefaultsBuilder::ensureEventManager()
{
    const OB5_Item manager = ensureNamedItem(TID_EVENT_MGR, EventManagerName).item;
    const OB5_Item output = ensureOutput(EventManagerName, OutputTypeChannel).item;
    if (!OB5_valueHandle(output, VID_IDNUM))
        setU16(output, VID_IDNUM, EventManagerIdNumber);
    if (!OB5_valueHandle(output, VID_EXT_CAN_CODE))
        OB5_setValue(output, VID_EXT_CAN_CODE, &EventManagerCanCode, sizeof(EventManagerCanCode));
    // Both references are written on every pass, so an edited one is put back.
    if (isAlive(manager))
        OB5_createReference(output, ConversionReference, VID_NAME, manager);
    const OB5_Item gauge = ensureGauge(pageZero(), EventManagerName, ChannelGaugeKind);
    if (isAlive(output))
        OB5_createReference(gauge, SourceReference, VID_NAME, output);
}

OB5_Item SetupDefaultsBuilder::setupItem() const
{
    return OB5_getItem(OB5_getRoot(m_session.handle()), m_setupTypeId, 0);
}

OB5_Item SetupDefaultsBuilder::pageZero()
{
    if (!isAlive(m_pageZero)) {
        const std::uint16_t zero = 0;
        m_pageZero = OB5_find(setupItem(), TID_SCREEN_PAGES, VID_IDNUM, &zero);
    }
    return m_pageZero;
}

SetupDefaultsBuilder::Ensured SetupDefaultsBuilder::ensureNamedItem(std::uint16_t typeId, const std::string& name)
{
    return ensureNamedItem(setupItem(), typeId, name);
}

SetupDefaultsBuilder::Ensured SetupDefaultsBuilder::ensureNamedItem(OB5_Item parent, std::uint16_t typeId,
                                                                    const std::string& name)
{
    if (const OB5_Item found = defaults::findNamedChild(parent, typeId, name))
        return {found, false};
    const OB5_Item item = appendNamedItem(parent, typeId, name);
    return {item, item != nullptr};
}

SetupDefaultsBuilder::Ensured SetupDefaultsBuilder::ensurePredefinedItem(OB5_Item parent, std::uint16_t typeId,
                                                                         const std::string& name)
{
    if (!m_display.hasTypeId(typeId))
        return {};
    return ensurePredefinedItemAnyDisplay(parent, typeId, name);
}

SetupDefaultsBuilder::Ensured SetupDefaultsBuilder::ensurePredefinedItemAnyDisplay(OB5_Item parent,
                                                                                   std::uint16_t typeId,
                                                                                   const std::string& name)
{
    Ensured result;
    const OB5_Item first = Obsidia5::firstChild(parent, typeId);
    if (isAlive(first)) {
        result.item = first;
    } else {
        result.item = appendNamedItem(parent, typeId, name);
        result.created = result.item != nullptr;
    }
    markPredefined(result.item);
    return result;
}

SetupDefaultsBuilder::Ensured SetupDefaultsBuilder::ensureOutput(const std::string& name, std::uint16_t outputType)
{
    const OB5_Item setup = setupItem();
    Ensured result{defaults::findNamedChild(setup, TID_OUTPUT, name), false};
    if (!result.item) {
        result.item = Obsidia5::appendItem(setup, TID_OUTPUT);
        result.created = result.item != nullptr;
        setU16(result.item, VID_OUTPUT_TYPE, outputType);
        setName(result.item, name);
    }
    markPredefined(result.item);
    return result;
}

SetupDefaultsBuilder::Ensured SetupDefaultsBuilder::ensureOutputWithConversion(const std::string& name,
                                                                               OB5_Item conversion)
{
    const Ensured output = ensureOutput(name, OutputTypeChannel);
    if (output.created)
        setReference(output.item, ConversionReference, conversion);
    return output;
}

SetupDefaultsBuilder::Ensured SetupDefaultsBuilder::ensureOutputWithSource(const std::string& name, OB5_Item source,
                                                                           OB5_Item conversion)
{
    const Ensured output = ensureOutputWithConversion(name, conversion);
    if (output.created)
        setReference(output.item, SourceReference, source);
    return output;
}

SetupDefaultsBuilder::Ensured SetupDefaultsBuilder::ensureOutputWithGauge(const std::string& name,
                                                                          OB5_Item conversion, OB5_Item source,
                                                                          OB5_Item secondSource)
{
    const Ensured output = ensureOutputWithConversion(name, conversion);
    if (output.created) {
        setReference(output.item, SourceReference, source);
        setReference(output.item, SecondSourceReference, secondSource);
        addChannelGauge(output.item);
    }
    return output;
}

void SetupDefaultsBuilder::addChannelGauge(OB5_Item channel)
{
    const OB5_Item gauge = appendGauge(pageZero(), defaults::nameOf(channel), ChannelGaugeKind);
    const std::uint8_t relative = 1;
    OB5_setValue(gauge, VID_REL_RATE, &relative, 1);
    setReference(gauge, ChannelReference, channel);
}

bool SetupDefaultsBuilder::setReference(OB5_Item item, std::uint16_t referenceId, OB5_Item target)
{
    if (!isAlive(target) || OB5_getReference(item, referenceId) == target)
        return false;
    return OB5_createReference(item, referenceId, VID_NAME, target) == OB5_OK;
}

OB5_Item SetupDefaultsBuilder::appendGauge(OB5_Item page, const std::string& name, std::uint16_t kind)
{
    const OB5_Item gauge = appendNamedItem(page, TID_GAUGE, name);
    setU16(gauge, VID_GAUGE, kind);
    return gauge;
}

OB5_Item SetupDefaultsBuilder::ensureGauge(OB5_Item page, const std::string& name, std::uint16_t kind)
{
    Obsidia5::ItemIterator gauges(page, TID_GAUGE);
    while (const OB5_Item gauge = gauges.next()) {
        std::uint16_t stored = 0;
        if (Obsidia5::getValueExact(gauge, VID_GAUGE, &stored, sizeof(stored)) && stored == kind &&
            defaults::nameOf(gauge) == name)
            return gauge;
    }
    return appendGauge(page, name, kind);
}

OB5_Item SetupDefaultsBuilder::appendNamedItem(OB5_Item parent, std::uint16_t typeId, const std::string& name)
{
    const OB5_Item item = Obsidia5::appendItem(parent, typeId);
    setName(item, name);
    return item;
}

OB5_Item SetupDefaultsBuilder::appendOutput(OB5_Item parent, const std::string& name)
{
    const OB5_Item output = Obsidia5::appendItem(parent, TID_OUTPUT);
    setU16(output, VID_OUTPUT_TYPE, OutputTypeChannel);
    setName(output, name);
    return output;
}

void SetupDefaultsBuilder::postInfo(OB5_Item item, const kelm::String& text)
{
    if (!m_checkModel)
        return;
    kelm::RCPtr<SetupItem> subject;
    if (m_nodes)
        subject = m_nodes->itemFor(item);
    m_checkModel->addAdhocInfo(text, subject);
}

std::string SetupDefaultsBuilder::displayName(const char* prefix) const
{
    return std::string(prefix) + " (" + m_display.name + ")";
}
