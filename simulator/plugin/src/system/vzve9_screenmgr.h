// The screen manager decides what the display shows: it owns the gauges of the loaded screens,
// loads a screen page with its page values, gauges and keypad events, writes the loader's
// status texts, and runs the draw step that draws the gauges, composites the layers into the
// host's frame and exchanges the two dynamic layers. It is itself a gauge, so that screen
// loads and status texts are requested through the gauge operation `status`.
#pragma once

#include "channels/vzve9_gauge.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vzve9 {

class GaugeList;
class OutputMgr;
class SetupFileReader;
class SystemState;

constexpr std::uint16_t BaseScreen = 0;
constexpr std::uint16_t SplashScreen = 253;
constexpr std::uint16_t FontScreen = 32767;
// The kind of the font page's sub-sections that carry a TrueType font.
constexpr std::uint16_t FontSubSectionKind = 10;

// The clear colour of every layer and the colour key of layers 2 and 3 (0x00RRGGBB, 0 at
// load); the screen pages set it.
std::uint32_t backgroundColour() noexcept;
void setBackgroundColour(std::uint32_t colour) noexcept;

// A gauge that draws nothing and takes no records; what it does is its status operation.
class InfoGauge : public Gauge
{
public:
    using Gauge::Gauge;

    void drawStatic() noexcept override {}
    void drawDynamic() noexcept override {}
    void setValue(double, std::uint32_t, std::uint16_t) noexcept override {}
    int setRecord(std::uint16_t, const void*) noexcept override { return 0; }
    void status(std::int16_t code, std::int16_t kind) noexcept override = 0;
};

class ScreenMgr final : public InfoGauge
{
public:
    // Status codes of the loader and the screen request.
    enum StatusCode : std::int16_t
    {
        LoadScreen = 0,
        Quitting = 1,
        NoSetupFile = 2,
        NoScreen = 3,
        NoGaugeType = 4,
        CommsError = 5,
        CommsFailure = 6,
        BadMessage = 14,
        UnexpectedEnd = 15,
        RecordExpected = 16,
    };
    // The kinds of RecordExpected: which record of an input reference was missing.
    enum ExpectedRecord : std::int16_t
    {
        RateCodeExpected = 0,
        RidExpected = 1,
        RefIndexExpected = 2,
    };

    static constexpr std::size_t FileNameBytes = 256;
    static constexpr std::size_t SetupNameBytes = 8;
    static constexpr const char* DefaultFileName = "File name not set";
    // The letter in bits 24 to 31, the number in bits 0 to 9.
    static constexpr std::uint32_t DefaultMinorVersion = std::uint32_t{'R'} << 24;
    static constexpr std::uint16_t StatusRow = 64;
    static constexpr std::size_t StatusTextBytes = 32;

    // The boot's creation: the gauge list, the fonts, screen 0 loaded and the screen-request
    // latch enabled. Null when memory runs out.
    static std::unique_ptr<ScreenMgr> create(SystemState& state, OutputMgr& outputs) noexcept;
    // Leaves the current screen, then screen 0, then frees the gauge list.
    ~ScreenMgr() override;

    // Code 0 loads the screen numbered kind and raises the abort flag; the other codes draw
    // their status text, or nothing.
    void status(std::int16_t code, std::int16_t kind) noexcept override;
    // One step of the draw machine; once per update pass.
    void drawStep() noexcept;
    // A requested screen is taken once: the request is cleared and the screen loaded.
    void takeScreenRequest() noexcept;
    void leaveScreen(std::uint16_t screen) noexcept;
    // The TrueType fonts of the font page, each gauge sub-section of kind 10 one font, are
    // registered with the process-wide font manager in their order.
    void registerFonts() noexcept;

    GaugeList& gaugeList() noexcept { return *m_gauges; }
    // The screen manager whose screen load is under way, null outside a load: the gauges a
    // load creates configure it before the firmware hands it out (the base screen loads while
    // the screen manager is being made).
    static ScreenMgr* loading() noexcept;
    // The status text kept on layer 0 until the next screen load; empty when none.
    const char* statusText() const noexcept { return m_statusText; }
    std::uint32_t statusColour() const noexcept { return m_statusColour; }

    char fileName[FileNameBytes] = {};
    std::uint8_t setupName[SetupNameBytes] = {};
    std::uint32_t setupVersionMajor = 0;
    std::uint32_t setupVersionMinor = DefaultMinorVersion;
    std::uint8_t clearStatic = 1;
    std::uint16_t currentScreen = 0;
    std::uint8_t abortFlag = 0;
    std::uint16_t requestedScreen = 0;   // 0: none
    std::uint8_t fullRedraw = 1;
    int staticPass = 0;
    int drawState = 0;
    std::uint32_t framesPresented = 0;
    std::uint32_t framesCopy = 0;

private:
    ScreenMgr(SystemState& state, OutputMgr& outputs) noexcept;

    void loadScreen(std::uint16_t screen) noexcept;
    void readPageValues(SetupFileReader& reader, std::uint16_t screen) noexcept;
    // False when the load must stop; the status has been shown then.
    bool loadGauges(SetupFileReader& reader, std::uint16_t screen) noexcept;
    void loadKeypadEvents(SetupFileReader& reader, std::uint16_t screen) noexcept;
    void loadKeypadEvent(SetupFileReader& reader, std::uint16_t screen) noexcept;
    // The text on layer 0, the current layer kept.
    void drawStatusText() const noexcept;

    SystemState& m_state;
    OutputMgr& m_outputs;
    std::unique_ptr<GaugeList> m_gauges;
    char m_statusText[StatusTextBytes] = {};
    std::uint32_t m_statusColour = 0;
    // Setup records are read into this; long texts beyond it are passed over.
    std::uint8_t m_record[1024] = {};
};

}   // namespace vzve9
