// The display definition of every display type: one table row per type, the types each
// flag differs from its default for, and the values a few types set on their own.
#include "catalogue/setup_displaydefinition.h"

#include "base/kelm_stringarg.h"

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace {

using D = DisplayDefinition;
using TableBuilder = void (D::*)();

// A row's analogue inputs: a count for setAnalogueCount, or none.
constexpr int NoAnalogues = -1;
constexpr std::uint16_t NoBase = 0;
constexpr std::uint16_t TestType = 65535;

struct TypeRow
{
    std::uint16_t type;
    // Loaded first; the row then sets only its name, description and (when given) size.
    std::uint16_t base;
    const char* name;
    const wchar_t* shortDescription;
    std::uint32_t width, height;
    std::uint32_t speeds;
    std::uint16_t can;
    std::uint32_t screens;
    int analogues;
    std::initializer_list<TableBuilder> tables;
};

// clang-format off
const TypeRow TypeRows[] = {
//   type  base  name          shortDescription                        size         speeds CAN screens analogues    tables
    { 1, NoBase, "PX76",       L"Driver / Co-Driver Display",          640, 480,    4, 1, 16,  8,           {&D::setResetSelectButtons}},
    { 2, NoBase, "PX70",       L"Driver / Co-Driver Display",          320, 240,    4, 1, 16,  8,           {&D::setResetSelectUpDownButtons}},
    { 3, NoBase, "VRQ6",       L"Driver Dash Display",                 480, 272,    2, 1, 100, 8,           {}},
    { 4, NoBase, "PX86",       L"Driver / Co-Driver Display",          800, 480,    4, 2, 100, 16,          {&D::setResetSelectUpDownButtons}},
    { 5, NoBase, "PX80",       L"Driver / Co-Driver Display",          640, 480,    4, 1, 24,  16,          {&D::setResetSelectUpDownButtons}},
    { 6, NoBase, "QMB3",       L"Display Module",                      480, 272,    2, 1, 100, NoAnalogues, {}},
    { 7, NoBase, "QMB3D",      L"Display Module",                      480, 272,    0, 1, 100, NoAnalogues, {}},
    { 8, NoBase, "JQV PX2",    L"Dash Display",                        800, 480,    0, 2, 6,   NoAnalogues, {&D::setLedsMonochrome, &D::setSpareInputButtons}},
    { 9, NoBase, "PX87",       L"Driver / Co-Driver Display",          800, 480,    0, 2, 100, NoAnalogues, {&D::setResetSelectUpDownButtons}},
    {10, NoBase, "WN95",       L"Driver Display Logger",               640, 480,    0, 1, 16,  NoAnalogues, {&D::setResetSelectUpDownButtons}},
    {11, NoBase, "PX78",       L"Dash Display",                        640, 480,    0, 1, 16,  NoAnalogues, {}},
    {12, NoBase, "VQT9",       L"Driver Display",                      480, 320,    0, 1, 100, NoAnalogues, {&D::setLedsVQT9}},
    {13, NoBase, "QMB3E",      L"Display Module",                      480, 272,    0, 1, 100, NoAnalogues, {}},
    {14, 9,      "Calbry PX9", L"Dash Display",                        0, 0,        0, 0, 0,   NoAnalogues, {}},
    {15, 9,      "VZVE9",      L"Driver / Co-Driver Display",          0, 0,        0, 0, 0,   NoAnalogues, {}},
    {16, NoBase, "VQT7",       L"Driver Display",                      480, 320,    0, 1, 100, NoAnalogues, {}},
    {17, NoBase, "VZVE6",      L"Driver / Co-Driver Display",          1280, 720,   0, 2, 100, NoAnalogues, {}},
    {18, NoBase, "VRQ80",      L"Compact Display",                     320, 480,    0, 1, 100, NoAnalogues, {}},
    {19, NoBase, "VRQ80_L",    L"Compact Display (Landscape)",         480, 320,    0, 1, 100, NoAnalogues, {}},
    {20, NoBase, "KTR-68",     L"KELM/Torvel Wheel",                   800, 480,    0, 1, 100, 8,           {&D::setWheelInternalChannels, &D::setWheelButtons, &D::setLedsTorvelWheel, &D::setLowSideDrivers4}},
    {21, NoBase, "PX4-68",     L"Dash Display",                        800, 480,    4, 2, 100, 28,          {&D::setLedsPX4_68, &D::setLowSideDrivers5}},
    {22, NoBase, "QMB-255",    L"Display Module",                      800, 480,    0, 1, 100, 43,          {&D::setInternalChannelsQMB255, &D::setLedsQMB255}},
    {23, NoBase, "QMB-255GT",  L"Display Module",                      800, 480,    0, 2, 100, 43,          {&D::setInternalChannelsQMB255, &D::setLedsQMB255GT}},
    {24, NoBase, "QMB-095",    L"Display Module",                      1920, 720,   0, 2, 100, 41,          {&D::setInternalChannelsQMB095, &D::setLedsQMB095}},
    {26, NoBase, "TQNK-68",    L"Torvel France Wheel",                 800, 480,    0, 1, 100, 8,           {&D::setWheelInternalChannels, &D::setWheelButtons, &D::setLedsTorvelFranceWheel, &D::setLowSideDrivers4}},
    {27, NoBase, "JFT-L",      L"Jovra Display Unit (Landscape)",      480, 320,    0, 1, 100, NoAnalogues, {&D::setLedsJFT}},
    {28, 27,     "JFT-P",      L"Jovra Display Unit (Portrait)",       320, 480,    0, 0, 0,   NoAnalogues, {}},
    {TestType, NoBase, "TEST", nullptr,                                800, 480,    0, 2, 2,   NoAnalogues, {}},
};

// The types for which a flag differs from its default.
struct FlagTypes
{
    bool D::*flag;
    bool byDefault;
    std::initializer_list<std::uint16_t> types;
    // The list names the types with an entry for which the flag keeps its default.
    bool allExcept = false;
};

constexpr bool AllExcept = true;

const FlagTypes FlagLists[] = {
    {&D::flagA,                            false, {3, 6, 7, 8, 12, 13, 16, 18, 19, 20, 26, 27, 28}},
    {&D::hasLogging,                       false, {3, 4, 5, 8, 14, 20, 21, 26}},
    {&D::hasNoCANScreen,                   false, {6, 7, 13, 22, 23, 24}},
    {&D::hasBrightnessInput,               false, {3, 6, 7, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 26, 27, 28}},
    {&D::hasLapTime,                       false, {1, 2, 3, 5, 8, 9, 10, 14, 15, 17, 20, 21, 24, 26, 27, 28}},
    {&D::hasCoDriver,                      false, {1, 2, 3, 4, 5, 9, 13, 14, 15, 17, 20, 21, 23, 24, 26, 27, 28}},
    {&D::hasEthernetStatusFlag,            false, {4}},
    {&D::hasEthernet,                      false, {21, 23, 24}},
    {&D::hasTextMessage,                   false, {1, 2, 3, 4, 5, 9, 10, 11, 14, 15, 17, 20, 21, 26}},
    {&D::hasPageSelectA2D,                 false, {2, 4, 9, 14, 15}},
    {&D::hasPageSelectLegacyCAN,           false, {2, 4, 5, 9, 14, 15}},
    {&D::hasButtonSourceCAN,               false, {2, 4, 5, 9, 14, 15, 17, 24}},
    {&D::hasUbloxGPS,                      false, {8}},
    {&D::hasNightMode,                     false, {8}},
    {&D::hasObdiiMode,                     false, {8}},
    {&D::hasVivurCAN,                      false, {8}},
    {&D::hasCANAddressMask,                false, {8}},
    {&D::usesLegacySimulatorButtonMessages, false, {8}},
    {&D::may_support_vector_fonts,         false, {4, 9, 14, 15, 17, 22, 23, 24}},
    {&D::hasOdometer,                      false, {1, 2, 3, 4, 5, 8, 9, 10, 11, 14, 15, 17, 20, 21, 23, 24, 26, 27, 28}},
    {&D::hasConfigurableEvents,            true,  {6, 7, 8, 22}},
    {&D::hasGifSupport,                    false, {4, 9, 14, 15, 17, 21, 23, 24}},
    {&D::hasGifRepeatCount,                false, {17, 21, 23, 24}},
    {&D::hasFileExplorerGauge,             false, {17}},
    {&D::hasUsbState,                      false, {17}},
    {&D::hasAudioControl,                  false, {17}},
    {&D::hasDirectColourDriveOnTextGauges, false, {4, 9, 14, 15, 16, 17, 21, 22, 23, 24, 27, 28}},
    {&D::hasSDCardState,                   false, {17, 24}},
    {&D::hasExportRawSetup,                false, {12, 15, 16, 27, 28}},
    {&D::hasCanTerminationResistor,        true,  {6, 7, 13, 22, 23, 24}},
    {&D::hasCanRequest,                    true,  {6, 7, 13, 22, 23, 24}},
    {&D::hasCanTransmit,                   true,  {22}},
    {&D::hasLatchableAlarms,               false, {3, 5, 8, 16, 17, 18, 19, 20, 21, 23, 24, 26, 27, 28}},
    {&D::hasCANFD,                         false, {21, 22, 23, 24}},
    {&D::hasRestrictSetupToSerialNumber,   false, {16, 17, 24, 27, 28}},
    {&D::hasEditableScreenSelector,        true,  {8}},
    {&D::flagC,                            false, {21, 22, 23, 24}},
    {&D::hasCamera,                        false, {9, 14, 15, 24}},
    {&D::hasArcGauge,                      false, {3, 8, 17, 20, 21, 22, 23, 24, 26}},
    {&D::flagD,                            false, {17, 22, 23, 24}},
    {&D::flagE,                            false, {17, 22, 23, 24}},
    {&D::hasMenu,                          false, {7, 8, 13, 22}, AllExcept},
    {&D::hasBitGauge,                      false, {7, 8, 13}, AllExcept},
    {&D::flagF,                            false, {7, 22}},
    {&D::hasGraphGauge,                    true,  {12, 16, 18, 19, 22, 27, 28}},
    {&D::flagG,                            true,  {22}},
    {&D::hasIndexedColourLut,              false, {22, 23}},
    {&D::hasCanStatusTxId,                 false, {22}},
    {&D::hasCanDebugTxId,                  false, {22}},
    {&D::flagK,                            false, {17, 24}},
    {&D::flagL,                            false, {1, 2, 3, 4, 5, 8, 9, 10, 11, 12, 14, 15, 16, 18, 19, 20, 21, 26, 27, 28}},
    {&D::flagM,                            false, {22, 23}},
    {&D::flagP,                            false, {6, 7}},
};

struct TypeNames
{
    std::uint16_t type;
    std::initializer_list<const wchar_t*> names;
};

const TypeNames TypeNameLists[] = {
    { 3, {L"VRQ6", L"VRQ6v3"}},
    { 7, {L"QMB3D"}},
    { 8, {L"JQV_PX"}},
    {12, {L"VQT9"}},
    {13, {L"QMB3E"}},
    {14, {L"PX9"}},
    {15, {L"VZVE9"}},
    {16, {L"VQT7"}},
    {17, {L"VZVE6"}},
    {20, {L"WHEEL", L"KTR-68"}},
    {21, {L"PX4-68"}},
    {22, {L"QMB255"}},
    {23, {L"QMB255GT"}},
    {24, {L"QMB095"}},
    {26, {L"WHEEL", L"KTR-68"}},
    {27, {L"JFT_L"}},
    {28, {L"JFT_P"}},
};

// Type 3's own analogue page table; raw values of 12 bits never reach the breakpoints from
// 4096 on.
constexpr D::PageSelectRawTable VRQ6PageSelectRaw = {
    0,    234,  235,  653,  654,  969,  970,  1217, 1218, 1418, 1419, 1583,
    1584, 1721, 1722, 1838, 1839, 1940, 1941, 2029, 2030, 2200, 4096, 4096,
    2907, 2975, 2976, 3037, 3038, 3092, 3093, 3142, 3165, 4095,
};
// clang-format on

constexpr std::uint32_t MiB = 1u << 20;
constexpr std::uint16_t PAL_Width = 720, PAL_Height = 576;
constexpr std::uint16_t HD_Width = 1280, HD_Height = 720;
// The standard identifier 0x7FF.
constexpr std::uint32_t HighestStandardCanId = 2047;

const TypeRow* findRow(std::uint16_t type)
{
    for (const TypeRow& row : TypeRows)
        if (row.type == type)
            return &row;
    return nullptr;
}

bool listed(std::initializer_list<std::uint16_t> types, std::uint16_t type)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

void applyRow(D& d, const TypeRow& row)
{
    d.name = row.name;
    d.shortDescription = row.shortDescription ? kelm::translate(row.shortDescription) : kelm::String();
    if (row.base != NoBase && row.width == 0)
        return;
    d.width = row.width;
    d.height = row.height;
    if (row.base != NoBase)
        return;
    d.nSpeeds = row.speeds;
    d.nCAN = row.can;
    d.nScreens = row.screens;
    if (row.analogues != NoAnalogues)
        d.setAnalogueCount(static_cast<unsigned>(row.analogues));
    for (const TableBuilder build : row.tables)
        (d.*build)();
}

void applyOtherValues(D& d, std::uint16_t type)
{
    if (listed({12, 15, 16, 27, 28}, type))
        d.rawSetupTypeIndex = 1;
    if (type == 4 || type == 5) {
        d.thermocoupleAnalogue = 12;
        d.internalTempAnalogue = 13;
        d.batteryAnalogue = 14;
    }
    if (type == 17) {
        d.analogues = {1};
        d.internalTempAnalogue = 1;
        d.listA = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    }
    if (type == 17 || type == 24) {
        d.internalTempScale = 1.0;
        d.internalTempOffset = 0.0;
    }
    if (listed({20, 21, 22, 23, 24}, type))
        d.variableLEDBrightnessRID = 2;
    if (type == 26)
        d.variableLEDBrightnessRID = 14;
    if (listed({7, 13, 22, 23, 24}, type))
        d.newChannelCategory = 6;

    if (listed({9, 14, 15}, type)) {
        d.cameraWidth = PAL_Width;
        d.cameraHeight = PAL_Height;
    }
    if (type == 24) {
        d.cameraWidth = HD_Width;
        d.cameraHeight = HD_Height;
    }

    if (listed({4, 9, 14, 15}, type)) {
        d.frameBufferCount = 4;
        d.graphicsMemorySize = 64 * MiB;
    }
    if (type == 17) {
        d.memorySize = 32 * MiB;
        d.frameBufferCount = 16;
        d.graphicsMemorySize = 128 * MiB;
    }
    if (listed({21, 22, 23}, type))
        d.setMemory512MiB();
    if (type == 24)
        d.setMemory2GiB();
    if (listed({12, 16, 18, 19, 27, 28}, type))
        d.memorySize = 1 * MiB;

    if (type == 3)
        d.pageSelectRaw = &VRQ6PageSelectRaw;
    if (type == 8) {
        d.eventPressKinds = {0, 1, 2, 4};
        d.triggerButtons = {1};
    }
    if (type == 24)
        d.reservedCanIdRanges = {{HighestStandardCanId, HighestStandardCanId}};
}

void applyGates(D& d, std::uint16_t type)
{
    const FirmwareFeatureGate always = FirmwareFeatureGate::openAlways();
    switch (type) {
    case 16:
    case 20:
    case 26:
        d.gate12 = FirmwareFeatureGate::fromRange(">=25?30");
        break;
    case 17:
        d.gate1 = d.gate2 = always;
        break;
    case 22:
        d.gate2 = d.gate3 = d.gate11 = d.gate13 = d.gate14 = FirmwareFeatureGate::fromRange(">=01?30");
        d.gate9 = d.gate10 = FirmwareFeatureGate::fromRange(">=01?22");
        break;
    case 23:
        d.gate2 = d.gate9 = d.gate10 = d.gate11 = d.gate13 = d.gate14 = always;
        d.gate3 = FirmwareFeatureGate::fromRange(">=01?30");
        break;
    case 24:
        d.gate1 = d.gate2 = always;
        d.gate4 = d.gate5 = d.gate6 = d.gate7 = FirmwareFeatureGate::fromRange(">=03?32");
        d.gate8 = FirmwareFeatureGate::fromRange(">=03?33");
        break;
    case 27:
    case 28:
        d.gate12 = always;
        break;
    default:
        break;
    }
}

} // namespace

void DisplayDefinition::loadModelInfo(std::uint16_t typeId)
{
    if (const TypeRow* row = findRow(typeId)) {
        if (row->base != NoBase)
            applyRow(*this, *findRow(row->base));
        applyRow(*this, *row);
        for (const FlagTypes& list : FlagLists) {
            const bool differs = listed(list.types, typeId) != list.allExcept;
            this->*list.flag = differs ? !list.byDefault : list.byDefault;
        }
        applyOtherValues(*this, typeId);
        applyGates(*this, typeId);
        for (const TypeNames& entry : TypeNameLists)
            if (entry.type == typeId)
                for (const wchar_t* typeName : entry.names)
                    typeNames.emplace_back(typeName);
    }
    checkLeds();
}
