// What the display type of a setup can do: screen, CAN and logging capabilities, supported
// item types and gauge kinds, internal channels, buttons, LEDs, low-side drivers, firmware
// feature gates and reserved channel names. Field names are also the keys of the
// capability dump.
#pragma once

#include "base/kelm_string.h"
#include "catalogue/setup_displayleds.h"
#include "catalogue/setup_displaytables.h"
#include "catalogue/setup_firmwarefeaturegate.h"
#include "catalogue/setup_predefinedchannels.h"

#include <array>
#include <map>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

// The setup features that only some firmware versions support.
enum class FirmwareFeature
{
    MarkerShape,
    ShapeAngle,
    MirroredHardwareLeds,
    GaugeVisibilityInput,
    OnScreenLedGauge,
    FlipXY,
    SmoothPosition,
    AntiAliasing,
    MonitorUsedCanChannels,
    MonitorAnyCanMessage,
    NoCanReceiveTimeout,
    PerformanceHudInput,
    BitmapSelectorGraphics,
};

struct AnalogueInput
{
    std::uint16_t number = 0;
    kelm::String name;
    bool enabled = true;
    FirmwareFeatureGate support;
};

class DisplayDefinition
{
public:
    static constexpr std::size_t PageSelectPoints = 34;
    using PageSelectRawTable = std::array<std::uint16_t, PageSelectPoints>;
    using PageSelectPageTable = std::array<double, PageSelectPoints>;
    // No event or alarm trigger index.
    static constexpr std::uint16_t NoTriggerIndex = 0xFFFF;

    std::uint32_t width = 320;
    std::uint32_t height = 240;
    bool flagA = false;
    std::uint32_t nSpeeds = 0;
    std::uint16_t nCAN = 1;
    std::uint32_t nScreens = 16;
    bool hasLogging = false;
    bool hasNoCANScreen = false;
    bool hasBrightnessInput = false;
    bool hasLapTime = false;
    bool hasCoDriver = false;
    bool hasEthernetStatusFlag = false;
    bool hasEthernet = false;
    bool hasTextMessage = false;
    bool hasPageSelectA2D = false;
    bool hasPageSelectLegacyCAN = false;
    bool hasButtonSourceCAN = false;
    bool hasUbloxGPS = false;
    bool may_support_vector_fonts = false;
    bool hasNightMode = false;
    bool hasOdometer = false;
    bool hasConfigurableEvents = true;
    bool hasGifSupport = false;
    bool hasGifRepeatCount = false;
    bool hasFileExplorerGauge = false;
    bool requiresBackgroundColour = false;
    bool hasDirectColourDriveOnTextGauges = false;
    bool hasObdiiMode = false;
    bool hasVivurCAN = false;
    bool hasCANAddressMask = false;
    bool hasUsbState = false;
    bool hasSDCardState = false;
    bool hasAudioControl = false;
    bool hasExportRawSetup = false;
    bool usesLegacySimulatorButtonMessages = false;
    bool hasCanTerminationResistor = true;
    bool hasCanRequest = true;
    bool hasCanTransmit = true;
    bool hasLatchableAlarms = false;
    bool hasCANFD = false;
    bool hasRestrictSetupToSerialNumber = false;
    bool hasEditableScreenSelector = true;
    // The display keeps the setup file it was programmed from, for a later download. Every
    // type known so far does.
    bool storesOriginalSetup = true;
    bool flagC = false;
    std::uint32_t rawSetupTypeIndex = 0;
    bool hasCamera = false;
    std::uint16_t cameraWidth = 0;
    std::uint16_t cameraHeight = 0;
    bool hasArcGauge = false;
    bool flagD = false;
    bool flagE = false;
    bool hasMenu = false;
    bool hasBitGauge = false;
    bool hasTextHistoryGauge = false;
    bool flagF = false;
    bool hasGraphGauge = true;
    bool flagG = true;
    bool flagH = true;
    bool hasIndexedColourLut = false;
    bool hasCanStatusTxId = false;
    bool hasCanDebugTxId = false;
    FirmwareFeatureGate gate1, gate2, gate3;
    bool flagK = false;
    bool flagL = false;
    std::string name = "UNKNOWN";
    const PageSelectRawTable* pageSelectRaw = &standardPageSelectRaw();
    const PageSelectPageTable* pageSelectPage = &standardPageSelectPage();
    std::uint32_t setupNameLength = 8;
    std::int16_t valueA = 0;
    std::uint16_t variableLEDBrightnessRID = 0;
    FirmwareFeatureGate gate4, gate5, gate6, gate7, gate8, gate9, gate10, gate11, gate12;
    bool flagM = false;
    FirmwareFeatureGate gate13, gate14;
    bool flagN = false;
    bool flagO = true;
    std::uint16_t displayTypeId = 0;
    std::int32_t frameBufferCount = 2;
    std::int32_t frameBufferBytes = 0;
    std::uint32_t memorySize = 2u << 20;
    std::uint32_t graphicsMemorySize = 24u << 20;
    // A firmware image for the type is logged with its checksum before it is programmed. No
    // type of the catalogue carries it yet.
    bool fiaChecksum = false;
    std::vector<std::uint16_t> supportedGaugeTypes;
    std::set<std::uint16_t> supportedGaugeTypeSet;
    std::set<std::uint16_t> supportedTypeIds;
    std::set<std::uint16_t> restrictedTypeIds;
    std::shared_ptr<const PredefinedChannels> predefinedChannels;
    std::vector<std::uint16_t> listA{0, 1, 2};
    std::set<std::uint8_t> eventButtons{1, 2, 4, 5};
    std::set<std::uint8_t> eventPressKinds{0, 1, 2};
    std::set<std::uint8_t> triggerButtons{1, 2, 4, 5};
    std::vector<kelm::String> typeNames;
    std::vector<std::uint16_t> analogues;
    std::vector<ScaledAnalogue> scaledAnalogues;
    LogicOutputList logicOutputs;
    std::vector<DisplayButton> buttons;
    std::vector<LowSideDriver> lowSideDrivers;
    std::shared_ptr<const DisplayLEDs> leds;
    std::int32_t thermocoupleAnalogue = -1;
    std::int32_t batteryAnalogue = -1;
    std::int32_t internalTempAnalogue = -1;
    double internalTempScale = 0.06262;
    double internalTempOffset = -20.51;
    kelm::String shortDescription;
    std::set<std::uint16_t> triggerSetA;
    std::set<std::uint16_t> triggerSetB;
    std::set<std::uint16_t> triggerSetC;
    bool hasPerScreenTimerTriggers = true;
    std::uint32_t newChannelCategory = 7;
    std::uint16_t defaultFilterTypeId = 116;
    bool flagP = false;
    // CAN identifiers the display uses itself: bit 29 marks an extended identifier.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> reservedCanIdRanges;

    // What the gauges offer and how they draw. setDisplayType grounds two of them in the firmware
    // gates (anti-aliasing settings exist only with gate 14, the On-Screen LED gauge with gate 8);
    // the catalogue gives the others no value yet, so they stay false on every type.
    bool supportsAntiAlias = false;
    bool defaultAntiAlias = false;
    bool hasGaugeVisibilityInputs = false;
    bool hasPcbSerial = false;
    bool hasSmoothPosition = false;
    bool hasAntiAliasedNeedle = false;
    bool hasSmoothBarPosition = false;
    bool hasBarFlip = false;
    bool hasOnScreenLedGauge = false;
    bool hasMirrorHwLeds = false;
    bool hasLimiterHideValues = false;
    bool hasShapeMarkers = false;
    bool hasRotatedShapes = false;
    // Whether images are dithered to the display's 16-bit colours when exported; no display
    // type sets it until the catalogue gives it a value.
    bool dithersImages = false;
    // Whether the display takes font tables (the export's font-table variant); no display type
    // sets it until the catalogue gives it a value.
    bool takesFontTables = false;
    // Firmware support of single analogue inputs by number; an input without an entry is
    // supported by every version.
    std::map<std::uint16_t, FirmwareFeatureGate> analogueSupport;

    DisplayDefinition() = default;

    // Back to the defaults, unless no display type was set yet.
    void reset();
    // Resets and fills the definition of the type; throws kelm::Exception when the type's
    // LED set is inconsistent.
    void setDisplayType(std::uint16_t typeId);
    void loadModelInfo(std::uint16_t typeId);

    void setAnalogueCount(unsigned count);
    void buildTypeIdSets();
    void addTypeIds(std::initializer_list<std::uint16_t> tids);
    void buildGaugeTypes();
    void applyTriggerSets();
    void createPredefinedChannels();

    // Internal channels and low-side drivers.
    void setInternalChannelsQMB095();
    void setInternalChannelsQMB255();
    void setWheelInternalChannels();
    void addRotarySwitchChannels();
    void setLowSideDrivers5();
    void setLowSideDrivers4();
    LogicOutput& addLogicOutput(const std::string& outputName, const std::string& channel);

    // Buttons: each replaces the whole list.
    void setResetSelectButtons();
    void setResetSelectUpDownButtons();
    void setWheelButtons();
    void setSpareInputButtons();

    // LED sets: each installs a new set in place of the previous one.
    static std::unique_ptr<DisplayLEDs> makeNumberedLeds(std::uint8_t count);
    void setLedsQMB095();
    void setLedGaugeDefaults();
    void setLedsPX4_68();
    void setLedsQMB255GT();
    void setLedsQMB255();
    void setLedsTorvelWheel();
    void setLedsTorvelFranceWheel();
    void setLedsJFT();
    void setLedsVQT9();
    void setLedsMonochrome();

    // Throws kelm::Exception at the first inconsistency of the installed LED set.
    void checkLeds() const;
    void setMemory2GiB();
    void setMemory512MiB();

    bool hasTypeId(std::uint16_t tid) const { return supportedTypeIds.count(tid) != 0; }
    bool hasTimers() const;
    bool isPredefinedChannelName(const std::string& channelName) const;
    // The firmware gate of a version-dependent feature. Features the catalogue gives no gate
    // answer an open one (no rules, supported), so they never add a requirement.
    const FirmwareFeatureGate& featureGate(FirmwareFeature feature) const;
    // The analogue inputs with the name of their A/D item and their firmware support.
    std::vector<AnalogueInput> analogueInputs() const;
    // The names of analogue n's items with the suffix (" A/D", " Raw"), in the order they are
    // looked up. Below 10 the one-digit form ("A5 Raw") comes first and the two-digit form
    // ("A05 Raw") last; items are made under the last form.
    static std::vector<std::string> analogueItemNames(std::int32_t analogue, const char* suffix);
    // Whether the CAN identifier falls into one of reservedCanIdRanges.
    bool isReservedCanId(std::uint32_t canId) const;
    // The channels of the unit's own device information, 0 to 10; empty for any other index.
    static std::string deviceInfoChannelName(unsigned index);

    std::uint16_t onChangeTriggerIndex() const { return isType8Family() ? 6 : NoTriggerIndex; }
    std::uint16_t alarmTriggerIndex() const { return isType8Family() ? 5 : NoTriggerIndex; }
    bool isType8Family() const { return displayTypeId == 8; }
    bool isType3Family() const { return displayTypeId == 3; }
    bool isType5() const { return displayTypeId == 5; }
    bool hasPx86Inputs() const { return displayTypeId == 4 || displayTypeId == 15; }
    bool hasVehicleInputs() const { return displayTypeId == 9 || displayTypeId == 14; }

    static const PageSelectRawTable& standardPageSelectRaw();
    static const PageSelectPageTable& standardPageSelectPage();

private:
    // The LED gauge base set that setLedGaugeDefaults installs and three sets complete.
    static std::unique_ptr<DisplayLEDs> makeLedGaugeDefaults();
    void installLeds(std::unique_ptr<DisplayLEDs> set);
    void setMemory(std::uint64_t bytes);
    void loadTypeEntry(std::uint16_t typeId);
};
