/*
 * Loads numbered screen pages from the setup file and shows them through a draw machine that moves
 * on a little with each call. A load leaves the previous screen, then takes one reader through
 * page values, gauge sections and keypad events; the first two steps put the reader back where
 * they found it, so the next can start from the page. Records are read through the one buffer
 * m_record, so values are copied into locals or members as they arrive. A load only marks the
 * redraw with fullRedraw; drawStep does the drawing when it next reaches state 0. Loader failures
 * become text on layer 0.
 */
#include "system/vzve9_screenmgr.h"

#include "base/vzve9_colour.h"
#include "lcd/vzve9_lcddraw.h"
#include "lcd/vzve9_lcdlayers.h"
#include "system/vzve9_gaugelist.h"
#include "system/vzve9_outputmgr.h"
#include "system/vzve9_setupreader.h"
#include "system/vzve9_systemstate.h"
#include "text/vzve9_fontmanager.h"

#include "storage_ids.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string_view>

namespace vzve9 {

namespace {

// Set only while loadScreen runs. The guard there puts the former value back, so a load started
// inside another load does not leave this null too early.
ScreenMgr* g_loading = nullptr;

constexpr std::uint32_t Yellow = 0xFFFF00;
constexpr std::uint32_t White = 0xFFFFFF;
constexpr std::uint32_t Red = 0xFF0000;
constexpr std::uint32_t FullMask = 0xFFFFFF;

constexpr std::uint16_t ScreenColourRecord = VID_SCREEN_COLOUR;
constexpr std::uint16_t LocalFileNameRecord = VID_LOCAL_FILENAME;
constexpr std::uint16_t SetupNameRecord = VID_SETUP_NAME;
constexpr std::uint16_t VersionMajorRecord = VID_SETUP_VER_MAJOR;
constexpr std::uint16_t VersionMinorRecord = VID_SETUP_VER_MINOR;
constexpr std::uint16_t ReferenceRecord = VID_STR_REF;
constexpr std::uint16_t ReferenceIndexRecord = VID_REF_INDEX;
constexpr std::uint16_t IdNumRecord = VID_IDNUM;
constexpr std::uint16_t CountRecord = VID_COUNT;
constexpr std::uint16_t EventTypeRecord = VID_EVENT_TYPE;
constexpr std::uint16_t KeyIdRecord = VID_KEY_ID;
constexpr std::uint16_t FontNameRecord = VID_FONT;
constexpr std::uint16_t DataSizeRecord = VID_DATA_SIZE;
constexpr std::uint16_t DataRecord = VID_DATA;
// Key ids from this one up are held keys: the press kind becomes 3 unless a later record
// gives it.
constexpr std::uint8_t FirstHeldKey = 4;
constexpr std::uint16_t HeldPress = 3;

// Outlives a screen change: a page without a colour record keeps the colour that was set before
// it.
std::uint32_t g_background = 0;

// Reads a little-endian number of up to four bytes: the bytes 34 12 (hex) give 0x1234. Bytes after
// the fourth are ignored, and a record that did not fit the buffer or has no data reads as 0, so
// callers cannot tell it from a real 0.
std::uint32_t loadUnsigned(const SetupValue& value) noexcept
{
    if (!value.fitted || !value.data)
        return 0;
    std::uint32_t out = 0;
    const std::uint32_t bytes = std::min<std::uint32_t>(value.length, 4);
    for (std::uint32_t i = 0; i < bytes; ++i)
        out |= std::uint32_t{value.data[i]} << (8 * i);
    return out;
}

// Keeps the low 16 bits of a longer record: 0x00012345 becomes 0x2345.
std::uint16_t loadU16(const SetupValue& value) noexcept
{
    return static_cast<std::uint16_t>(loadUnsigned(value));
}

std::uint8_t loadU8(const SetupValue& value) noexcept
{
    return static_cast<std::uint8_t>(loadUnsigned(value));
}

// Layer 2 shows while the flip flag is 0, layer 3 while it is 1.
std::uint8_t frontLayer() noexcept
{
    return lcd_flip_flag() == 0 ? 2 : 3;
}

// The other one of layers 2 and 3. Both functions read the flip flag at each call, so changing the
// flag exchanges the two roles at once.
std::uint8_t backLayer() noexcept
{
    return lcd_flip_flag() == 0 ? 3 : 2;
}

// The reader's position saved for a step and restored on every way out of it.
class SavedPosition
{
public:
    explicit SavedPosition(SetupFileReader& reader) noexcept : m_reader(reader), m_saved(reader.pushPosition()) {}
    ~SavedPosition()
    {
        // A failed push left nothing to take back; popping anyway would remove a position saved by
        // someone else.
        if (m_saved)
            m_reader.popPosition();
    }
    // A copy would pop the same saved position a second time.
    SavedPosition(const SavedPosition&) = delete;
    SavedPosition& operator=(const SavedPosition&) = delete;
    bool saved() const noexcept { return m_saved; }

private:
    SetupFileReader& m_reader;
    bool m_saved;
};

// The channels of keypad events are built through the screen loader's reader.
class ReaderLoan
{
public:
    // The output manager keeps a pointer to a reader that lives on loadScreen's stack, so the loan
    // has to end before that reader does. Declaring it in a scope inside the reader's ensures
    // this.
    ReaderLoan(OutputMgr& outputs, SetupFileReader& reader) noexcept : m_outputs(outputs)
    {
        m_outputs.setReader(&reader);
    }
    ~ReaderLoan() { m_outputs.setReader(nullptr); }
    ReaderLoan(const ReaderLoan&) = delete;
    ReaderLoan& operator=(const ReaderLoan&) = delete;

private:
    OutputMgr& m_outputs;
};

}   // namespace

std::uint32_t backgroundColour() noexcept
{
    return g_background;
}

// Clears use the new colour at once, but the colour keys of layers 2 and 3 follow only at the next
// full redraw. A change therefore belongs together with fullRedraw, as in loadScreen.
void setBackgroundColour(std::uint32_t colour) noexcept
{
    g_background = colour;
}

ScreenMgr::ScreenMgr(SystemState& state, OutputMgr& outputs) noexcept : m_state(state), m_outputs(outputs)
{
    std::snprintf(fileName, sizeof fileName, "%s", DefaultFileName);
}

std::unique_ptr<ScreenMgr> ScreenMgr::create(SystemState& state, OutputMgr& outputs) noexcept
{
    std::unique_ptr<ScreenMgr> screens(new (std::nothrow) ScreenMgr(state, outputs));
    if (!screens)
        return nullptr;
    screens->m_gauges.reset(new (std::nothrow) GaugeList());
    if (!screens->m_gauges)
        return nullptr;
    // Fonts come first, so that they are registered by the time the gauges of screen 0 are
    // created.
    screens->registerFonts();
    screens->loadScreen(BaseScreen);
    // Screen 0 built the events channel, if the setup has one; it registers its messages now.
    outputs.initEventsChannel();
    state.enableLatch();
    return screens;
}

ScreenMgr::~ScreenMgr()
{
    // The list is missing only when create ran out of memory for it; leaveScreen would dereference
    // it.
    if (!m_gauges)
        return;
    if (currentScreen != BaseScreen)
        leaveScreen(currentScreen);
    leaveScreen(BaseScreen);
    m_gauges->destroyAll();
    m_gauges.reset();
}

void ScreenMgr::registerFonts() noexcept
{
    FontManager* fonts = fontManager();
    if (!fonts)
        return;
    SetupFileReader reader;
    if (!reader.checkHeader() || !reader.openScreenSection(FontScreen) || !reader.openGaugeSections())
        return;
    do {
        SetupValue value;
        // A sub-section without records ends the walk.
        if (!reader.nextValue(value, m_record, sizeof m_record))
            return;
        // In a do-while loop, continue jumps to the condition, so the next section is still
        // opened.
        if (loadU16(value) != FontSubSectionKind)
            continue;
        char name[FontManager::MaxNameBytes + 1] = {};
        const std::uint8_t* start = nullptr;
        // Stays 1 when the section has no size record.
        std::uint32_t length = 1;
        while (reader.nextValue(value, m_record, sizeof m_record)) {
            switch (value.id) {
            case FontNameRecord:
                if (value.fitted && value.data) {
                    const std::size_t kept = std::min<std::size_t>(value.length, FontManager::MaxNameBytes);
                    std::memcpy(name, value.data, kept);
                    name[kept] = '\0';
                }
                break;
            case DataSizeRecord:
                length = loadUnsigned(value);
                break;
            case DataRecord:
                start = value.data;
                break;
            default:
                break;
            }
        }
        fonts->addFont(std::string_view(name, std::strlen(name)), start, length);
    } while (reader.nextSection());
}

void ScreenMgr::status(std::int16_t code, std::int16_t kind) noexcept
{
    // Stays null for codes and kinds without a text, and the status already on display is then
    // left alone.
    const char* text = nullptr;
    char numbered[StatusTextBytes];
    std::uint32_t colour = Yellow;
    switch (code) {
    case LoadScreen:
        // A negative kind turns into a large number, -1 into 65535, which loadScreen refuses as
        // above 253. The abort flag is raised in that case too.
        loadScreen(static_cast<std::uint16_t>(kind));
        abortFlag = 1;
        return;
    case Quitting:
        text = "QUITTING";
        colour = White;
        break;
    case NoSetupFile:
        text = "NO SETUP FILE";
        break;
    case NoScreen:
        // A missing screen 0 is passed over without a text.
        if (kind == BaseScreen)
            return;
        if (kind == SplashScreen) {
            text = "NO SPLASH SCREEN";
        } else {
            std::snprintf(numbered, sizeof numbered, "NO SCREEN %d", kind);
            text = numbered;
        }
        break;
    case NoGaugeType:
        text = "NO GAUGE TYPE";
        break;
    case CommsError:
        text = "COMMS ERROR";
        break;
    case CommsFailure:
        text = "COMMS FAILURE";
        break;
    case BadMessage:
        text = "BAD MESSAGE";
        colour = Red;
        break;
    case UnexpectedEnd:
        text = "UNEXPECTED END OF FILE";
        break;
    case RecordExpected:
        if (kind == RateCodeExpected)
            text = "RATE CODE EXPECTED";
        else if (kind == RidExpected)
            text = "RID EXPECTED";
        else if (kind == RefIndexExpected)
            text = "REF INDEX EXPECTED";
        break;
    default:
        break;
    }
    if (!text)
        return;
    // Kept as a copy because a numbered text lives in a local array, and because drawStep writes
    // the text again after clearing layer 0.
    std::snprintf(m_statusText, sizeof m_statusText, "%s", text);
    m_statusColour = colour;
    drawStatusText();
}

void ScreenMgr::drawStatusText() const noexcept
{
    if (m_statusText[0] == '\0')
        return;
    // On layer 0, which the dynamic layers' clears never reach, so the text stays until the
    // next screen load.
    const std::uint8_t current = lcd_current_layer_index();
    lcd_select_layer(0);
    lcd_draw_text(StatusRow, m_statusText, m_statusColour);
    lcd_select_layer(current);
}

void ScreenMgr::takeScreenRequest() noexcept
{
    if (requestedScreen == 0)
        return;
    const std::uint16_t screen = requestedScreen;
    // Cleared before the load, so a request made while the load runs is kept for the next call.
    requestedScreen = 0;
    // The number survives the signed parameter: 40000 travels as -25536 and status casts it back
    // to 40000.
    status(LoadScreen, static_cast<std::int16_t>(screen));
}

void ScreenMgr::leaveScreen(std::uint16_t screen) noexcept
{
    // Registrations first: the screen's gauges may hold the events channel's last use, and
    // the channel must not go while its registrations still hold references to channels.
    m_outputs.removeScreenEvents(screen);
    m_gauges->removeScreen(static_cast<std::int16_t>(screen));
}

ScreenMgr* ScreenMgr::loading() noexcept
{
    return g_loading;
}

void ScreenMgr::loadScreen(std::uint16_t screen) noexcept
{
    struct Loading
    {
        ScreenMgr* previous;
        explicit Loading(ScreenMgr* self) noexcept : previous(g_loading) { g_loading = self; }
        ~Loading() { g_loading = previous; }
    } const loading(this);
    // Set ahead of the range check, so even a refused number leaves it at 1. Nothing else changes
    // for such a number, and the current screen stays.
    clearStatic = 1;
    if (screen > SplashScreen)
        return;
    fullRedraw = 1;
    // Emptied before anything can fail, so a text found after the load comes from this load.
    m_statusText[0] = '\0';
    m_state.disableLatch();
    // Screen 0 is not left here; its gauges and events stay loaded beneath the other screens until
    // the destructor.
    if (currentScreen != BaseScreen)
        leaveScreen(currentScreen);
    // Changes before the page is known to exist. If page 7 is missing, the current screen is still
    // 7 and the display shows NO SCREEN 7 on a cleared background.
    currentScreen = screen;
    {
        SetupFileReader reader;
        if (!reader.checkHeader()) {
            status(NoSetupFile, 0);
        } else if (!reader.openScreenSection(screen)) {
            status(NoScreen, static_cast<std::int16_t>(screen));
        } else {
            readPageValues(reader, screen);
            // After a gauge failure the keypad events are skipped, but gauges from earlier
            // sections are not taken back.
            if (loadGauges(reader, screen)) {
                ReaderLoan loan(m_outputs, reader);
                loadKeypadEvents(reader, screen);
            }
        }
    }
    m_state.enableLatch();
}

void ScreenMgr::readPageValues(SetupFileReader& reader, std::uint16_t screen) noexcept
{
    SavedPosition saved(reader);
    if (!saved.saved())
        return;
    SetupValue value;
    while (reader.nextValue(value, m_record, sizeof m_record)) {
        switch (value.id) {
        case ScreenColourRecord:
            setBackgroundColour(rgb565_to_rgb(loadU16(value)));
            break;
        case LocalFileNameRecord:
            // Only screen 0 names the setup; the same records on other pages are ignored.
            if (screen == BaseScreen && value.fitted && value.data) {
                const std::size_t length = std::min<std::size_t>(value.length, FileNameBytes - 1);
                std::memcpy(fileName, value.data, length);
                fileName[length] = '\0';
            }
            break;
        case SetupNameRecord:
            if (screen == BaseScreen && value.fitted && value.data) {
                // Shorter names are padded with zeros, but a name of eight bytes fills the array
                // without a terminating zero, so it must not be read as a C string.
                std::memset(setupName, 0, sizeof setupName);
                std::memcpy(setupName, value.data, std::min<std::size_t>(value.length, SetupNameBytes));
            }
            break;
        case VersionMajorRecord:
            setupVersionMajor = loadUnsigned(value);
            break;
        case VersionMinorRecord:
            setupVersionMinor = loadUnsigned(value);
            break;
        default:
            break;
        }
    }
}

bool ScreenMgr::loadGauges(SetupFileReader& reader, std::uint16_t screen) noexcept
{
    SavedPosition saved(reader);
    // A page without gauge sections counts as a success, so its keypad events are still loaded.
    if (!saved.saved() || !reader.openGaugeSections())
        return true;
    do {
        const GaugeLoadResult loaded = m_gauges->loadGauge(reader, &m_outputs, static_cast<std::int16_t>(screen));
        if (!loaded.ok()) {
            status(loaded.status, loaded.kind);
            return false;
        }
    } while (reader.nextSection());
    return true;
}

void ScreenMgr::loadKeypadEvents(SetupFileReader& reader, std::uint16_t screen) noexcept
{
    SavedPosition saved(reader);
    if (!saved.saved() || !reader.openEventSections())
        return;
    do {
        loadKeypadEvent(reader, screen);
    } while (reader.nextEventSection());
}

void ScreenMgr::loadKeypadEvent(SetupFileReader& reader, std::uint16_t screen) noexcept
{
    SetupValue value;
    if (!reader.nextValue(value, m_record, sizeof m_record))
        return;
    // The first record decides the kind of event. If it is not a reference, it is already a field,
    // and the loop handles it before reading on.
    const bool channelEvent = value.id == ReferenceRecord;
    bool hasPress = false, hasType = false, hasKey = false;
    std::uint16_t press = 0, channelIndex = 0, target = 0;
    std::uint8_t eventType = 0, keyId = 0;
    // A channel event's own reference record is not one of its fields.
    bool more = channelEvent ? reader.nextValue(value, m_record, sizeof m_record) : true;
    while (more) {
        switch (value.id) {
        case IdNumRecord:
            press = loadU16(value);
            hasPress = true;
            break;
        case EventTypeRecord:
            eventType = loadU8(value);
            hasType = true;
            break;
        case KeyIdRecord:
            keyId = loadU8(value);
            hasKey = true;
            // The last record wins: key 5 followed by press 1 gives 1, while press 1 followed by
            // key 5 gives 3.
            if (keyId >= FirstHeldKey) {
                press = HeldPress;
                hasPress = true;
            }
            break;
        case ReferenceIndexRecord:
            if (channelEvent)
                channelIndex = loadU16(value);
            break;
        case CountRecord:
            target = loadU16(value);
            break;
        default:
            break;
        }
        more = reader.nextValue(value, m_record, sizeof m_record);
    }
    // An event lacking one of these is dropped. A held key needs no press record, since the key
    // itself supplied the press.
    if (!hasPress || !hasType || !hasKey)
        return;
    if (!channelEvent) {
        m_outputs.addScreenEvent(keyId, eventType, press, screen, target);
        return;
    }
    // The fields are in locals by now, so m_record can be handed over for reuse. Without an index
    // record the channel index is 0.
    m_outputs.loadEventChannel(m_record, channelIndex, eventType, keyId, press, static_cast<std::int16_t>(screen));
}

// States 0, 1 and 2 run through in one call; 3 and 4 take a call each, so a frame needs at least
// three calls. A load does not reset drawState: an exchange under way finishes first, and the new
// screen is drawn at the next state 0.
void ScreenMgr::drawStep() noexcept
{
    switch (drawState) {
    case 0:
        if (fullRedraw) {
            for (std::uint8_t layer : {std::uint8_t{2}, std::uint8_t{3}}) {
                // The key is the background colour, which the load may have changed, so both
                // layers are keyed anew before drawing.
                lcd_layer_clear_key(layer);
                lcd_layer_set_key(layer, 0, g_background, FullMask);
            }
            lcd_select_layer(0);
            if (clearStatic) {
                lcd_clear(g_background);
                // The fill took the loader's status text with it.
                drawStatusText();
            }
            m_gauges->drawScreen(static_cast<std::int16_t>(currentScreen), 1);
            fullRedraw = 0;
        } else {
            m_gauges->drawScreen(static_cast<std::int16_t>(currentScreen), staticPass);
        }
        // Holds for one drawing only; a full redraw uses up a pending static pass as well.
        staticPass = 0;
        drawState = 1;
        [[fallthrough]];
    case 1:
        if (lcd_target_purpose() != LcdTargetBackBuffer)
            lcd_select_back_buffer();
        lcd_composite();
        ++framesPresented;
        lcd_layer_set_enabled(backLayer(), 1);
        framesCopy = framesPresented;
        drawState = 2;
        [[fallthrough]];
    case 2:
        // The front layer goes off only once the back layer reports that it is on; until then the
        // machine waits here with the old picture still enabled.
        if (lcd_layer_enabled(backLayer())) {
            lcd_layer_set_enabled(frontLayer(), 0);
            drawState = 3;
        }
        return;
    case 3:
        if (!lcd_layer_enabled(frontLayer()))
            drawState = 4;
        return;
    case 4:
        // The layer just switched off is cleared before the flag changes, because frontLayer
        // depends on the flag. With flag 0, layer 3 is now showing and layer 2 is cleared; flag 1
        // then makes 3 the front and 2 the back for the next frame.
        lcd_select_layer(frontLayer());
        lcd_clear(g_background);
        lcd_set_target_purpose(LcdTargetBackBuffer);
        lcd_set_flip_flag(lcd_flip_flag() == 0 ? 1 : 0);
        drawState = 0;
        return;
    default:
        drawState = 0;
        return;
    }
}

}   // namespace vzve9
