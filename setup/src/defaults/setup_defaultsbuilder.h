// The content a display type demands of every setup: screen pages, the event manager, the
// auxiliary items the display's calculated channels expect, the channels of its inputs and
// status values with their conversions, and repairs of what older versions stored.
//
// The builder writes bare storage items, never setup nodes, and records no undo of its own:
// whoever runs it decides whether its writes are recorded. A new setup gets the create pass
// and then the ensure pass; an opened one gets the ensure pass, which is repeatable: run on its
// own result it writes no different value and reports nothing. For that, values it owns are
// written only when absent or different, and every search treats a detached item as missing.
//
// A builder lives for one call sequence on the caller's stack. Storage results are not
// checked: an append that fails yields no item and the writes that follow go nowhere. Two
// faults of the display definition leave the builder, with the storage as far as the pass
// got: kelm::narrow_cast_error for an internal input whose analogue number does not fit in
// 8 bits, and kelm::InternalException for function table lists of different lengths.
#pragma once

#include "catalogue/setup_displaydefinition.h"

#include "storage_session.h"

#include "base/kelm_string.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

class Setup;
class SetupCheckModel;

class SetupDefaultsBuilder
{
public:
    // An item found or made by an ensure operation; created tells which.
    struct Ensured
    {
        OB5_Item item = nullptr;
        bool created = false;
    };

    // Reference ids the builder sets.
    static constexpr std::uint16_t SourceReference = 1;
    static constexpr std::uint16_t SecondSourceReference = 2;
    static constexpr std::uint16_t ConversionReference = 65;
    static constexpr std::uint16_t ChannelReference = 66;
    // Gauge kinds of the items on page 0 that stand for a channel, an event and the logger.
    static constexpr std::uint16_t ChannelGaugeKind = 10;
    static constexpr std::uint16_t EventGaugeKind = 16;
    static constexpr std::uint16_t LoggerGaugeKind = 21;
    static constexpr std::uint16_t TextGaugeKind = 7;
    // The type id of the setup item that holds screen pages only; the ensure pass leaves it.
    static constexpr std::uint16_t ScreenPagesSetupTypeId = 105;
    // The display type without inputs: its ensure pass makes only the CAN connections.
    static constexpr std::uint16_t NoInputsDisplayType = 0xFFFF;
    // The root item that holds the CAN signal items of one CAN bus.
    static constexpr std::uint16_t CanBusTypeId = 9;

    // The session's root holds (or, for the create pass, will hold) the setup item of the
    // type id. The builder keeps its own reference to the session.
    SetupDefaultsBuilder(const Obsidia5::Session& session, std::uint16_t setupTypeId, const DisplayDefinition& display);
    SetupDefaultsBuilder(const SetupDefaultsBuilder&) = delete;
    SetupDefaultsBuilder& operator=(const SetupDefaultsBuilder&) = delete;

    // Information messages about changed predefined items go to checkModel, with the node of
    // the item as subject when nodes are given; null check model: no messages.
    void setCheckModel(SetupCheckModel* checkModel, const Setup* nodes = nullptr);
    // New pages get their colours and font but no label gauges (setups imported from XML).
    void setNoPageLabels(bool noLabels) { m_noPageLabels = noLabels; }

    // The create pass, for a root that holds no setup item yet (one that does is left alone).
    void createDefaultSetup();
    // The ensure pass; nothing for a screen-pages setup.
    void ensureDefaults();

    // Building blocks.
    // Index 0 of the setup type id under the root.
    OB5_Item setupItem() const;
    // Page 0, looked up again whenever the cached one is missing or detached.
    OB5_Item pageZero();
    // The child of the type id named so (VID_NAME, UTF-8), appended and named when missing.
    Ensured ensureNamedItem(std::uint16_t typeId, const std::string& name);
    Ensured ensureNamedItem(OB5_Item parent, std::uint16_t typeId, const std::string& name);
    // The first child of the type id whatever its name, appended and named when missing,
    // marked predefined; nothing at all when the display does not support the type id.
    Ensured ensurePredefinedItem(OB5_Item parent, std::uint16_t typeId, const std::string& name);
    // The same without asking the display.
    Ensured ensurePredefinedItemAnyDisplay(OB5_Item parent, std::uint16_t typeId, const std::string& name);
    // The output channel of that name, appended with the output type when missing, marked
    // predefined. One that exists keeps its output type and references.
    Ensured ensureOutput(const std::string& name, std::uint16_t outputType);
    // ensureOutput of type 1; a created output gets the conversion (reference 65) when alive.
    Ensured ensureOutputWithConversion(const std::string& name, OB5_Item conversion);
    // The previous; a created output also gets the source (reference 1).
    Ensured ensureOutputWithSource(const std::string& name, OB5_Item source, OB5_Item conversion);
    // ensureOutputWithConversion; a created output also gets its sources (references 1, 2)
    // and a channel gauge on page 0.
    Ensured ensureOutputWithGauge(const std::string& name, OB5_Item conversion, OB5_Item source = nullptr,
                                  OB5_Item secondSource = nullptr);
    // A gauge of kind 10 on page 0 named like the channel, with VID_REL_RATE 1 and reference
    // 66 to the channel.
    void addChannelGauge(OB5_Item channel);
    // Makes the reference name the target by VID_NAME unless it resolves to it already; true
    // when it wrote. A target that is not alive is never written.
    bool setReference(OB5_Item item, std::uint16_t referenceId, OB5_Item target);
    OB5_Item appendGauge(OB5_Item page, const std::string& name, std::uint16_t kind);
    // The page's first gauge whose name (byte for byte) and kind match, appended when none
    // does; the search ends at the first detached gauge.
    OB5_Item ensureGauge(OB5_Item page, const std::string& name, std::uint16_t kind);
    OB5_Item appendNamedItem(OB5_Item parent, std::uint16_t typeId, const std::string& name);
    // An output of type 1.
    OB5_Item appendOutput(OB5_Item parent, const std::string& name);

    // Screen pages.
    // Pages 0 to the display's screen count, the splash page 253, and the no-CAN page 252 on
    // displays that have one.
    void ensurePages();
    // The page of that number among the setup item's children, created when none is alive.
    OB5_Item ensurePage(std::uint16_t number);
    // A new page item of that number, without looking for one.
    OB5_Item appendPage(std::uint16_t number);
    // appendPage with the default colours, font and labels.
    OB5_Item createPage(std::uint16_t number);
    void decoratePage(OB5_Item page, std::uint16_t number);

    // Inputs.
    void ensureAnalogueInputs();
    void ensureSpeedInputs();
    void ensureButtonInputs();
    // The raw output of the analogue under either name form; null when there is none (and
    // for a negative number).
    OB5_Item findRawOutput(std::int32_t analogue);
    Ensured ensureRawOutput(std::int32_t analogue);
    // The shared identity conversion "x1 scalar".
    OB5_Item x1Scalar();
    // The scalar of that name with the multiplier and offset; the second form also sets
    // VID_SIGNED (1 for a signed input). A scalar that existed and changed is reported.
    OB5_Item ensureScaling(const std::string& name, double m, double c);
    OB5_Item ensureScaling(const std::string& name, double m, double c, bool isUnsigned);
    OB5_Item ensureBitmask(const std::string& name, std::uint32_t mask);
    // Makes the function item hold exactly one pair per input. Double inputs go to
    // VID_FTI_DOUBLE (the word form is removed) and mark the function predefined; the word form
    // writes VID_FTI_WORD. Lists of different length: kelm::InternalException.
    void setFunctionTable(OB5_Item function, std::span<const double> inputs, std::span<const double> outputs);
    void setFunctionTable(OB5_Item function, std::span<const std::uint16_t> inputs, std::span<const double> outputs);

    // Internal sensors and display information.
    void ensureThermocouple();
    void ensureInternalTemperature();
    void ensureBatteryVoltage();
    void ensureDisplayInfo();

    // Repairs and renames.
    void repairGaugeNames();
    void repairGaugeValueOrder();
    void markPredefinedChannels();
    // Below start, every reference record naming an item of the type id by the old name
    // (byte for byte) names it by the new one.
    void renameReferences(OB5_Item start, std::uint16_t typeId, const std::string& oldName,
                          const std::string& newName);
    // The parent's child of the type id named old takes the new name, and so does every
    // reference in the session that named it.
    void renameItem(OB5_Item parent, std::uint16_t typeId, const std::string& oldName, const std::string& newName);
    // One predefined item of the type id under the new name, taken over from the old name
    // when only that exists; an old one beside a new one is deleted and its references follow.
    OB5_Item migrateName(OB5_Item parent, std::uint16_t typeId, const std::string& newName,
                         const std::string& oldName);

    // Status, timing and system outputs.
    void ensureLapTiming();
    void ensureTripComputer();
    void ensureLoggerStatus();
    void ensureCanConnections();
    void checkSecondCanConnection();
    void ensureTextMessage();
    void ensureInterfaceStatus();
    void ensureScreenSelector();
    void ensureGps();
    void ensureAudioVolume();
    void ensureLowSideDriverGauges();
    void ensureMenuControl();
    void ensureEtaItem();
    void ensureTimeoutItem();
    // The root's first CAN bus item; the CAN connections are ensured once when it is missing.
    OB5_Item canBusContainer();

    // Predefined logic channels and LED defaults.
    void ensurePredefinedLogicChannels();
    void ensureLedDefaults();
    // The drive and flash signals of one LED, bound to the LED gauge.
    void ensureLedSignals(OB5_Item ledGauge, const DisplayLED& led);
    // The reference record of the id names the output of that name (target type TID_OUTPUT),
    // appended when missing; true when it wrote.
    bool setNamedReference(OB5_Item item, std::uint16_t referenceId, const std::string& name);
    // Deletes the input references (ids up to 64) above the limit; true when it deleted one.
    bool pruneInputReferences(OB5_Item item, std::uint16_t limit);
    // Exactly count group children: missing ones appended, surplus ones deleted from the last.
    void resizeGroups(OB5_Item item, std::size_t count);

    // Display type 8: its own defaults in their order, and the timer step that also stands
    // in for the trip computer.
    void ensureType8Defaults();
    void ensureType8Timers();
    void ensureTimeOutput();
    void ensurePageKeypadEvents();
    // The family-8 keypad events of one page, the page given by its item and number (a page
    // whose content was replaced gets back the events its number needs).
    void ensurePageKeypadEvents(OB5_Item page, std::uint16_t number);
    void ensureStatisticsItems();
    // True when the timers are not to be rebuilt.
    bool checkTimerEvents();
    void ensureTimers();
    // A keypad event with the priority 0; the count is kept for event type 6 only.
    OB5_Item appendKeypadEvent(OB5_Item page, std::uint8_t keyId, std::uint16_t idNumber, std::uint8_t eventType,
                               std::uint16_t count);
    // The page's keypad event at the position when there is one, else a new one.
    Ensured ensureKeypadEvent(OB5_Item page, std::int32_t position, std::uint8_t keyId, std::uint16_t idNumber,
                              std::uint8_t eventType, std::uint16_t count);
    void ensureInternalBattery();
    void ensurePduItems();

    const DisplayDefinition& display() const { return m_display; }
    std::uint16_t setupTypeId() const { return m_setupTypeId; }

private:
    void ensureIntegrator();
    void ensureAuxiliaryItems(std::span<const std::pair<std::uint16_t, const char*>> items);
    void ensureLoggerGauge();
    void ensureEventManager();
    void ensureInputsAndStatus();
    void ensureScaledAnalogues();
    void appendLabel(OB5_Item page, const std::string& name, std::int32_t x, std::int32_t y, std::uint32_t colour,
                     const std::string& text, std::uint16_t pointSize);
    void renameX1ScalarOnce();
    // The scalar with its values; VID_SIGNED too when the sign is given.
    OB5_Item ensureScalar(const std::string& name, double m, double c, std::optional<bool> isSigned);
    // Reports a change of a predefined item that existed before the pass.
    void postInfo(OB5_Item item, const kelm::String& text);
    std::string displayName(const char* prefix) const;
    // A text row of a bit-string table.
    static void appendTextRow(OB5_Item table, const std::string& text, std::uint16_t priority, std::uint32_t mask);
    void ensureLedGauge(OB5_Item ledGauge);
    void ensureLedBrightness(OB5_Item ledGauge);
    OB5_Item ensureCanSignal(OB5_Item bus, const std::string& name, const LedCanSignal& entry);

    Obsidia5::Session m_session;
    std::uint16_t m_setupTypeId;
    const DisplayDefinition& m_display;
    OB5_Item m_pageZero = nullptr;
    bool m_scalarRenameDone = false;
    bool m_noPageLabels = false;
    SetupCheckModel* m_checkModel = nullptr;
    const Setup* m_nodes = nullptr;
};
