#include "helpdump/automationserver_helpdump.h"

#include "frame/mainframe_appmainframe.h"
#include "menus/mainframe_menubuilders.h"

#include "catalogue/setup_displaydefinition.h"
#include "catalogue/setup_displaytypes.h"
#include "document/setup_setup.h"
#include "gauges/setup_gaugekinds.h"
#include "sensors/setup_channelkinds.h"
#include "sensors/setup_sensorkinds.h"

#include "base/kelm_stringarg.h"
#include "data/kelm_classregistry.h"
#include "gui/commands/kelm_gui_wx_helpid.h"
#include "gui/commands/kelm_gui_wx_menu.h"
#include "system/kelm_filehandle.h"
#include "xml/kelm_helpid.h"
#include "xml/kelm_uidescription.h"

#include <wx/menu.h>
#include <wx/window.h>

#include <typeinfo>
#include <utility>

namespace automation {

namespace {

using Writer = kelm::JsonWriterBase;

void putText(Writer& writer, std::string_view key, const std::string& text)
{
    writer.putKey(key);
    writer.putString(text);
}

void putTextIfAny(Writer& writer, std::string_view key, const std::string& text)
{
    if (!text.empty())
        putText(writer, key, text);
}

void putTextIfAny(Writer& writer, std::string_view key, const wxString& text)
{
    putTextIfAny(writer, key, text.utf8_string());
}

void putTextIfAny(Writer& writer, std::string_view key, const kelm::String& text)
{
    putTextIfAny(writer, key, text.toUtf8());
}

void putTextIfAny(Writer& writer, std::string_view key, const char* text)
{
    putTextIfAny(writer, key, std::string(text != nullptr ? text : ""));
}

template <class Number>
void putInteger(Writer& writer, std::string_view key, Number value)
{
    writer.putKey(key);
    writer.putInteger(value);
}

// One entry of a display's supported gauge, sensor or channel types: its id, name and help page.
template <typename Name, typename Page>
void writeTypeEntry(Writer& writer, std::uint16_t id, const Name& name, const Page& page)
{
    writer.beginObject();
    putInteger(writer, "id", static_cast<std::int32_t>(id));
    putTextIfAny(writer, "name", name);
    putTextIfAny(writer, "page", page);
    writer.endObject();
}

void putBool(Writer& writer, std::string_view key, bool value)
{
    writer.putKey(key);
    writer.putBool(value);
}

void putReals(Writer& writer, std::string_view key, const std::vector<double>& values)
{
    writer.beginArray(key);
    for (const double value : values)
        writer.putNumber(value);
    writer.endArray();
}

template <class Indices>
void putSmallNumbers(Writer& writer, std::string_view key, const Indices& values)
{
    writer.beginArray(key);
    for (const auto value : values)
        writer.putInteger(static_cast<std::uint32_t>(value));
    writer.endArray();
}

void writeItems(Writer& writer, const wxMenu& menu, const wxMenu* withoutItems);

void writeItem(Writer& writer, const wxMenuItem& item, const wxMenu* withoutItems)
{
    writer.beginObject();
    const wxMenu* const subMenu = item.GetSubMenu();
    const std::string kind = subMenu != nullptr ? std::string("menu") : kelm::menuItemKindName(item.GetKind());
    putTextIfAny(writer, "kind", kind);
    if (item.IsSeparator()) {
        writer.endObject();
        return;
    }
    putTextIfAny(writer, "label", item.GetItemLabel());
    putTextIfAny(writer, "labelText", item.GetItemLabelText());
    putTextIfAny(writer, "help", item.GetHelp());
    putInteger(writer, "id", static_cast<std::int32_t>(item.GetId()));
    if (const auto* const own = dynamic_cast<const kelm::gui::wx::MenuItem*>(&item))
        putTextIfAny(writer, "helpId", own->actionId);
    if (subMenu != nullptr && subMenu != withoutItems) {
        writer.beginArray("items");
        writeItems(writer, *subMenu, withoutItems);
        writer.endArray();
    }
    writer.endObject();
}

void writeItems(Writer& writer, const wxMenu& menu, const wxMenu* withoutItems)
{
    for (const wxMenuItem* const item : menu.GetMenuItems())
        writeItem(writer, *item, withoutItems);
}

void writeHelpEntries(Writer& writer, const kelm::HelpIdRegistry* registry)
{
    std::vector<std::pair<kelm::String, kelm::HelpIdTexts>> entries;
    if (registry != nullptr) {
        entries.reserve(registry->size());
        for (const auto& [id, data] : *registry)
            entries.emplace_back(kelm::String::fromUtf8(id), kelm::HelpIdTexts{data.title, data.tip, data.status, data.help});
    }
    kelm::writeHelpIds(writer, entries);
}

void writeRect(Writer& writer, std::string_view key, const wxPoint& origin, const wxSize& size)
{
    writer.beginObject(key);
    putInteger(writer, "x", static_cast<std::int32_t>(origin.x));
    putInteger(writer, "y", static_cast<std::int32_t>(origin.y));
    putInteger(writer, "w", static_cast<std::int32_t>(size.x));
    putInteger(writer, "h", static_cast<std::int32_t>(size.y));
    writer.endObject();
}

void writeLeds(Writer& writer, const DisplayLEDs& leds)
{
    writer.beginObject("leds");
    putBool(writer, "has_direct_drive_colour", leds.has_direct_drive_colour);
    putInteger(writer, "direct_drive_colour", leds.direct_drive_colour);
    putBool(writer, "supports_led_rules", leds.supports_led_rules);
    writer.beginArray("items");
    for (const DisplayLED& led : leds.items) {
        writer.beginObject();
        putTextIfAny(writer, "name", led.name);
        putInteger(writer, "index", static_cast<std::uint32_t>(led.index));
        putTextIfAny(writer, "description", led.description);
        writer.endObject();
    }
    writer.endArray();
    putSmallNumbers(writer, "grid_editable", leds.grid_editable);
    putSmallNumbers(writer, "shift_lights", leds.shift_lights);
    putSmallNumbers(writer, "trigger_items", leds.trigger_items);
    writer.beginArray("colours");
    for (const LEDColour& colour : leds.colours) {
        writer.beginObject();
        putTextIfAny(writer, "name", colour.name);
        putTextIfAny(writer, "colour", colour.colourText());
        writer.endObject();
    }
    writer.endArray();
    writer.endObject();
}

template <class Sink, class Fill>
void fillSink(Sink& sink, Fill fill)
{
    kelm::JsonWriter<Sink> writer(sink, 4);
    fill(writer);
}

template <class Fill>
std::string documentText(Fill fill)
{
    std::string text;
    fillSink(text, fill);
    return text;
}

template <class Fill>
void documentFile(const kelm::String& path, Fill fill)
{
    kelm::FileHandle file(path, kelm::FileHandle::Create);
    fillSink(file, fill);
}

} // namespace

const wxMenu* recentFilesMenuOf(const wxMenuBar* bar)
{
    if (bar == nullptr)
        return nullptr;
    // The label exactly as the frame gives it, so the look-up holds whatever the language.
    const wxString label(mainframe::recentFilesMenuLabel);
    for (std::size_t i = 0; i < bar->GetMenuCount(); ++i) {
        for (const wxMenuItem* const item : bar->GetMenu(i)->GetMenuItems()) {
            if (item->GetSubMenu() != nullptr && item->GetItemLabelText() == label)
                return item->GetSubMenu();
        }
    }
    return nullptr;
}

void writeMenuBar(Writer& writer, const wxMenuBar* bar, const wxMenu* withoutItems)
{
    writer.beginArray("menu");
    const std::size_t count = bar != nullptr ? bar->GetMenuCount() : 0;
    for (std::size_t i = 0; i < count; ++i) {
        writer.beginObject();
        putTextIfAny(writer, "label", bar->GetMenuLabel(i));
        putTextIfAny(writer, "labelText", bar->GetMenuLabelText(i));
        writer.beginArray("items");
        writeItems(writer, *bar->GetMenu(i), withoutItems);
        writer.endArray();
        writer.endObject();
    }
    writer.endArray();
}

void writeDisplay(Writer& writer, const DisplayDefinition& display)
{
    writer.beginObject();
    putTextIfAny(writer, "name", display.name);
    putInteger(writer, "type", static_cast<std::int32_t>(display.displayTypeId));
    putTextIfAny(writer, "shortDescription", display.shortDescription);
    putInteger(writer, "width", display.width);
    putInteger(writer, "height", display.height);
    putInteger(writer, "nSpeeds", display.nSpeeds);
    putInteger(writer, "nCAN", static_cast<std::uint32_t>(display.nCAN));
    putInteger(writer, "nScreens", display.nScreens);
    const std::pair<const char*, bool> flags[] = {
        {"hasLogging", display.hasLogging},
        {"hasNoCANScreen", display.hasNoCANScreen},
        {"hasBrightnessInput", display.hasBrightnessInput},
        {"hasLapTime", display.hasLapTime},
        {"hasCoDriver", display.hasCoDriver},
        {"hasEthernetStatusFlag", display.hasEthernetStatusFlag},
        {"hasEthernet", display.hasEthernet},
        {"hasTextMessage", display.hasTextMessage},
        {"hasPageSelectA2D", display.hasPageSelectA2D},
        {"hasPageSelectLegacyCAN", display.hasPageSelectLegacyCAN},
        {"hasButtonSourceCAN", display.hasButtonSourceCAN},
        {"hasUbloxGPS", display.hasUbloxGPS},
        {"may_support_vector_fonts", display.may_support_vector_fonts},
        {"hasNightMode", display.hasNightMode},
        {"hasOdometer", display.hasOdometer},
        {"hasConfigurableEvents", display.hasConfigurableEvents},
        {"hasGifSupport", display.hasGifSupport},
        {"hasGifRepeatCount", display.hasGifRepeatCount},
        {"hasFileExplorerGauge", display.hasFileExplorerGauge},
        {"requiresBackgroundColour", display.requiresBackgroundColour},
        {"hasDirectColourDriveOnTextGauges", display.hasDirectColourDriveOnTextGauges},
        {"hasObdiiMode", display.hasObdiiMode},
        {"hasVivurCAN", display.hasVivurCAN},
        {"hasCANAddressMask", display.hasCANAddressMask},
        {"hasUsbState", display.hasUsbState},
        {"hasSDCardState", display.hasSDCardState},
        {"hasAudioControl", display.hasAudioControl},
        {"hasExportRawSetup", display.hasExportRawSetup},
        {"usesLegacySimulatorButtonMessages", display.usesLegacySimulatorButtonMessages},
        {"hasCanTerminationResistor", display.hasCanTerminationResistor},
        {"hasCanRequest", display.hasCanRequest},
        {"hasLatchableAlarms", display.hasLatchableAlarms},
        {"hasCANFD", display.hasCANFD},
        {"hasRestrictSetupToSerialNumber", display.hasRestrictSetupToSerialNumber},
        {"hasEditableScreenSelector", display.hasEditableScreenSelector},
    };
    for (const auto& [key, value] : flags)
        putBool(writer, key, value);
    putInteger(writer, "rawSetupTypeIndex", display.rawSetupTypeIndex);
    // The help generator reads the name from this second key, so it is written even when
    // empty, and a named display carries "name" twice.
    putText(writer, "name", display.name);
    putInteger(writer, "setupNameLength", display.setupNameLength);
    putInteger(writer, "variableLEDBrightnessRID", static_cast<std::int32_t>(display.variableLEDBrightnessRID));
    putInteger(writer, "thermocoupleAnalogue", display.thermocoupleAnalogue);
    putInteger(writer, "batteryAnalogue", display.batteryAnalogue);
    putInteger(writer, "internalTempAnalogue", display.internalTempAnalogue);
    // The definitions carry their own flag, but the generator's answer depends on the type
    // alone.
    putBool(writer, "hasPerScreenTimerTriggers", display.displayTypeId != 8);
    putSmallNumbers(writer, "analogues", display.analogues);

    writer.beginArray("scaledAnalogues");
    for (const ScaledAnalogue& analogue : display.scaledAnalogues) {
        writer.beginObject();
        putTextIfAny(writer, "name", analogue.name);
        putTextIfAny(writer, "units", analogue.units);
        putInteger(writer, "analogue_channel", analogue.analogue_channel);
        writer.beginObject("scale");
        writer.putKey("m");
        writer.putNumber(analogue.scale.m);
        writer.putKey("c");
        writer.putNumber(analogue.scale.c);
        writer.endObject();
        putReals(writer, "function_raws", analogue.function_raws);
        putReals(writer, "function_reals", analogue.function_reals);
        writer.endObject();
    }
    writer.endArray();

    writer.beginArray("supportedGaugeTypes");
    for (const std::uint16_t code : display.supportedGaugeTypes) {
        writeTypeEntry(writer, code, gaugeTypeCodeName(code), gaugeTypeIconName(code));
    }
    writer.endArray();

    // supportedTypeIds is ordered, so both arrays come out ascending.
    writer.beginArray("supportedSensorTypes");
    for (const std::uint16_t type : display.supportedTypeIds) {
        const SensorKind& kind = findSensorKind(type);
        writeTypeEntry(writer, type, kind.name, kind.helpPage);
    }
    writer.endArray();
    writer.beginArray("supportedChannelTypes");
    for (const std::uint16_t type : display.supportedTypeIds) {
        const int channelKind = sensorTypeKind(type);
        if (channelKind == 0)
            continue;
        writeTypeEntry(writer, type, channelKindDisplayName(channelKind), findSensorKind(type).helpPage);
    }
    writer.endArray();

    if (display.leds != nullptr)
        writeLeds(writer, *display.leds);

    writer.beginArray("lowSideDrivers");
    for (const LowSideDriver& driver : display.lowSideDrivers) {
        writer.beginObject();
        putTextIfAny(writer, "name", driver.name);
        putInteger(writer, "id", static_cast<std::int32_t>(driver.id));
        writer.endObject();
    }
    writer.endArray();
    writer.beginArray("buttons");
    for (const DisplayButton& button : display.buttons) {
        writer.beginObject();
        putTextIfAny(writer, "name", button.name);
        putTextIfAny(writer, "output_name", button.output_name);
        putInteger(writer, "id", static_cast<std::int32_t>(button.id));
        writer.endObject();
    }
    writer.endArray();
    writer.endObject();
}

void writeWindow(Writer& writer, wxWindow& window)
{
    writer.beginObject();
    putInteger(writer, "id", static_cast<std::int32_t>(window.GetId()));
    putTextIfAny(writer, "label", window.GetLabel());
    putTextIfAny(writer, "name", window.GetName());
    putTextIfAny(writer, "tip", window.GetToolTipText());
    putText(writer, "type", kelm::demangledTypeName(typeid(window)).toUtf8());
    putTextIfAny(writer, "helpId", kelm::gui::wx::helpIdOf(&window));
    writeRect(writer, "rect", window.GetPosition(), window.GetSize());
    writeRect(writer, "screen", window.GetScreenPosition(), window.GetSize());
    writeRect(writer, "client", window.GetClientAreaOrigin(), window.GetClientSize());
    const wxWindowList& children = window.GetChildren();
    if (!children.empty()) {
        writer.beginArray("windows");
        for (wxWindow* const child : children)
            writeWindow(writer, *child);
        writer.endArray();
    }
    writer.endObject();
}

void writeHelpDump(Writer& writer, const HelpDumpSources& sources)
{
    writer.beginObject();
    writeMenuBar(writer, sources.menuBar, sources.withoutItems);
    writeHelpEntries(writer, sources.registry);
    writer.beginArray("displays");
    for (const int type : sources.displayTypes) {
        // A fresh definition each time: setDisplayType leaves nothing of an earlier type.
        DisplayDefinition display;
        display.setDisplayType(static_cast<std::uint16_t>(type));
        writeDisplay(writer, display);
    }
    writer.endArray();
    writer.endObject();
}

void writeWindowDump(Writer& writer, wxWindow& main)
{
    writer.beginObject();
    writer.beginArray("windows");
    writeWindow(writer, main);
    writer.endArray();
    writer.endObject();
}

std::string helpDumpText(const HelpDumpSources& sources)
{
    return documentText([&](Writer& writer) { writeHelpDump(writer, sources); });
}

std::string windowDumpText(wxWindow& main)
{
    return documentText([&](Writer& writer) { writeWindowDump(writer, main); });
}

void writeHelpDumpFile(const kelm::String& path, const HelpDumpSources& sources)
{
    documentFile(path, [&](Writer& writer) { writeHelpDump(writer, sources); });
}

void writeWindowDumpFile(const kelm::String& path, wxWindow& main)
{
    documentFile(path, [&](Writer& writer) { writeWindowDump(writer, main); });
}

HelpDumpSources designerHelpDumpSources()
{
    HelpDumpSources sources;
    if (AppMainFrame* const main = AppMainFrame::instance()) {
        sources.menuBar = main->GetMenuBar();
        sources.withoutItems = recentFilesMenuOf(sources.menuBar);
    }
    sources.registry = &kelm::HelpIdRegistry::instance();
    // The list keeps the mode of its first use, the main frame's, whatever is asked here.
    sources.displayTypes = offeredDisplayTypes(true);
    return sources;
}

Display::DriverInfoPtr helpGenerationDisplayInfoFor(std::optional<std::uint16_t> openSetupDisplayType)
{
    if (openSetupDisplayType)
        return Display::DriverInfo::findByDisplayType(*openSetupDisplayType);
    // The catalogue keeps the vendor in the low half of the model identifier.
    return Display::DriverInfo::findByUsbId(7006, 31);
}

Display::DriverInfoPtr helpGenerationDisplayInfo()
{
    std::optional<std::uint16_t> type;
    if (AppMainFrame* const main = AppMainFrame::instance()) {
        if (const std::shared_ptr<Setup> setup = main->currentSetup())
            type = setup->displayDefinition().displayTypeId;
    }
    return helpGenerationDisplayInfoFor(type);
}

} // namespace automation
