// The whole setup as the XML file carries it, as lines to compare: pages with their stored
// properties, keypad events, events and gauge trees (kind, order, nesting, every stored
// property's value), the LED references and rule groups, and the logger's values and rates;
// and the content that fills each of those on a fresh setup of any display type.
#pragma once

#include "xmlsetup/test_setupxmlfixture.h"

#include "catalogue/setup_displaydefinition.h"
#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "events/setup_userevents.h"
#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_gaugekinds.h"
#include "gauges/setup_gaugemodel.h"
#include "leds/setup_ledsetup.h"
#include "logging/setup_loggersetup.h"
#include "screens/setup_screen.h"
#include "screens/setup_screengraphics.h"
#include "screens/setup_screenpage.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "model/kelm_properties.h"
#include "model/kelm_property.h"
#include "model/kelm_setupundoscope.h"
#include "text/kelm_numbertext.h"

#include <gtest/gtest.h>

#include <wx/colour.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace wholesetup {

inline bool isStoredRow(const kelm::FlatProperty& row)
{
    return row.property && !(row.descriptor && row.descriptor->notArchived());
}

inline kelm::Properties& storedPropertiesOf(Gauge& gauge)
{
    if (GaugeGroup* const group = gauge.asGroup())
        return group->ownProperties();
    return gauge.properties();
}

// The value as the lines compare it: a real with every digit, since its display text keeps
// only six and two values that differ in the seventh would pass for equal.
inline std::string comparedValueText(const kelm::Property& property)
{
    try {
        const kelm::Variant value = property.toVariant();
        if (value.kind() == kelm::VariantKind::Double || value.kind() == kelm::VariantKind::Float)
            return kelm::doubleToShortestString(value.toDouble()).toUtf8();
    } catch (const std::exception&) {
        // A value without a variant form compares by its text.
    }
    return property.valueText().toUtf8();
}

// "name=value" per stored property, in table order.
inline void addPropertyLines(std::vector<std::string>& lines, kelm::Properties& table, const std::string& indent)
{
    for (const std::shared_ptr<kelm::FlatProperty>& row : table.flatList().rows()) {
        if (!row || !isStoredRow(*row))
            continue;
        const kelm::Property& property = *row->property;
        const kelm::String name = property.name().empty() ? property.label() : property.name();
        lines.push_back(indent + name.toUtf8() + "=" + comparedValueText(property));
    }
}

inline void addGaugeLines(std::vector<std::string>& lines, const GaugeGroup& group, const std::string& indent)
{
    for (const std::shared_ptr<Gauge>& gauge : group.children()) {
        lines.push_back(indent + "gauge " + gaugeTypeCodeName(gauge->typeCode()));
        addPropertyLines(lines, storedPropertiesOf(*gauge), indent + "  ");
        if (GaugeGroup* const inner = gauge->asGroup())
            addGaugeLines(lines, *inner, indent + "    ");
    }
}

template <class T>
std::string valueText(SetupItem& item, std::uint16_t vid)
{
    T value{};
    return item.getValue(vid, &value, sizeof value) ? std::to_string(value) : std::string("-");
}

inline void addPageLines(std::vector<std::string>& lines, ScreenPage& page, std::uint16_t number)
{
    lines.push_back("page " + std::to_string(number));
    addPropertyLines(lines, page.properties(), "  ");
    SetupItem& item = *page.pageItem();
    for (std::int32_t i = 0; i < item.childCount(TID_KEYPAD_EVENT); ++i) {
        SetupItem& event = *item.childAt(TID_KEYPAD_EVENT, i);
        lines.push_back("  keypad " + valueText<std::uint8_t>(event, VID_KEY_ID) + " " +
                        valueText<std::uint8_t>(event, VID_EVENT_TYPE) + " " + valueText<std::uint16_t>(event, VID_IDNUM) +
                        " " + valueText<std::uint16_t>(event, VID_PRIORITY) + " " +
                        valueText<std::uint16_t>(event, VID_COUNT) + " " + nameOfItem(event.getReference(66)));
    }
    for (std::int32_t i = 0; i < item.childCount(TID_GAUGE); ++i) {
        SetupItem& gauge = *item.childAt(TID_GAUGE, i);
        if (storedValue<std::uint16_t>(gauge, VID_GAUGE, 0) != 16)
            continue;
        lines.push_back("  event " + gauge.getString(VID_NAME).toUtf8() + " rate " + valueText<std::uint8_t>(gauge, VID_REL_RATE) +
                        " key " + valueText<std::uint8_t>(gauge, VID_KEY_ID) + " " + nameOfItem(gauge.getReference(1)));
    }
    if (GaugeModel* const model = page.gaugeModel())
        addGaugeLines(lines, model->root(), "  ");
}

inline std::shared_ptr<SetupModel> sharedSetup(SetupModel& setup)
{
    return std::static_pointer_cast<SetupModel>(setup.weak_from_this().lock());
}

inline kelm::RCPtr<SetupItemImpl> ledGaugeOf(SetupModel& setup)
{
    LEDSetup* const leds = dynamic_cast<LEDSetup*>(&setup.ledSetup());
    return leds ? leds->ledGauge() : kelm::RCPtr<SetupItemImpl>();
}

inline std::vector<std::string> wholeSetupOf(SetupModel& setup)
{
    std::vector<std::string> lines;
    if (Screen* const screen = screenOf(setup)) {
        std::vector<std::uint16_t> numbers = {0};
        for (const std::uint16_t number : screen->pageNumbers())
            if (number != 0)
                numbers.push_back(number);
        for (const std::uint16_t number : numbers)
            if (const std::shared_ptr<ScreenPage> page = screen->screenPage(number); page && page->pageItem())
                addPageLines(lines, *page, number);
    }
    if (const kelm::RCPtr<SetupItemImpl> gauge = ledGaugeOf(setup))
        for (std::uint16_t id = 1; id <= 64; ++id)
            if (const kelm::RCPtr<SetupItem> target = gauge->getReference(id))
                lines.push_back("led " + std::to_string(id) + "=" + nameOfItem(target));
    const kelm::RCPtr<SetupItemImpl> channels = setup.setupItem();
    for (std::int32_t g = 0; channels && g < channels->childCount(TID_LED_GROUP); ++g) {
        const kelm::RCPtr<SetupItem> group = channels->childAt(TID_LED_GROUP, g);
        lines.push_back("led group " + group->getString(VID_NAME).toUtf8() + "|" +
                        group->getString(VID_CONNECTOR_JSON).toUtf8() + "|" + valueText<std::uint8_t>(*group, VID_PREDEFINED));
        for (std::int32_t r = 0; r < group->childCount(TID_LED_RULE); ++r) {
            const kelm::RCPtr<SetupItem> rule = group->childAt(TID_LED_RULE, r);
            lines.push_back("  led rule " + rule->getString(VID_NAME).toUtf8() + " " +
                            valueText<std::uint16_t>(*rule, VID_PRIORITY) + " " + valueText<std::uint64_t>(*rule, VID_BITMASK_64));
        }
    }
    if (setup.displayDefinition().hasLogging) {
        LoggerSetup logger(sharedSetup(setup));
        if (logger.findLoggerItem()) {
            std::string line = std::string("logger always ") + (logger.logAlways() ? "1" : "0") + " loop " +
                               (logger.loopLogging() ? "1" : "0");
            for (const std::uint16_t id : {LoggerSetup::SingleTrigger, LoggerSetup::StartTrigger, LoggerSetup::StopTrigger})
                line += " " + std::to_string(id) + "=" + nameOfItem(logger.trigger(id));
            lines.push_back(line);
        }
        const kelm::RefCountedGuardedPtr<ChannelFilterModel> outputs =
            setup.channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::Output));
        for (int row = 0; outputs && row < outputs->rowCount(); ++row) {
            const kelm::GuardedPtr<UnifiedChannel> channel = outputs->channelAt(row);
            const LoggerChannel logged = channel && channel->canBeLogged() ? LoggerChannel::fromChannel(channel) : LoggerChannel();
            if (logged.item())
                lines.push_back("logged " + channel->name().toUtf8() + " " + std::to_string(logged.rate()));
        }
    }
    return lines;
}

// Line by line, so that a difference names its line and not the whole list.
inline void expectSameLines(const std::vector<std::string>& after, const std::vector<std::string>& before,
                            const std::string& label)
{
    EXPECT_EQ(after.size(), before.size()) << label;
    const std::size_t common = std::min(after.size(), before.size());
    int reported = 0;
    for (std::size_t i = 0; i < common && reported < 5; ++i)
        if (after[i] != before[i]) {
            ADD_FAILURE() << label << ", line " << i << ": got \"" << after[i] << "\", source \"" << before[i] << "\"";
            ++reported;
        }
}

// Where two files part: the first line that differs in each, with its number.
inline std::string firstDifference(const std::string& got, const std::string& expected)
{
    std::size_t line = 1;
    std::size_t a = 0;
    std::size_t b = 0;
    while (a < got.size() || b < expected.size()) {
        const std::size_t endA = std::min(got.find('\n', a), got.size());
        const std::size_t endB = std::min(expected.find('\n', b), expected.size());
        if (got.compare(a, endA - a, expected, b, endB - b) != 0)
            return "line " + std::to_string(line) + ": got \"" + got.substr(a, endA - a) + "\", expected \"" +
                   expected.substr(b, endB - b) + "\"";
        a = endA + 1;
        b = endB + 1;
        ++line;
    }
    return {};
}

// Every stored property away from the value a new gauge gets, as far as its kind allows: the
// values that come back are then the file's, not the creation defaults.
inline void setNonDefaultValues(Gauge& gauge)
{
    kelm::Properties& table = storedPropertiesOf(gauge);
    const std::uint16_t kind = gauge.typeCode();
    const auto rows = table.flatList().rows();
    for (const std::shared_ptr<kelm::FlatProperty>& row : rows) {
        if (!row || !isStoredRow(*row) || row->property->isCategory() || !row->property->isEditable())
            continue;
        kelm::Property& property = *row->property;
        try {
            const kelm::Variant value = property.toVariant();
            // A property that turns the gauge into another kind is left: the kinds are set apart.
            const struct KeepKind
            {
                Gauge& gauge;
                std::uint16_t kind;
                kelm::Property& property;
                const kelm::Variant& value;
                ~KeepKind()
                {
                    try {
                        if (gauge.typeCode() != kind)
                            property.setFromVariant(value);
                    } catch (const kelm::Exception&) {
                    }
                }
            } keep{gauge, kind, property, value};
            switch (value.kind()) {
            case kelm::VariantKind::Bool:
                property.setFromVariant(kelm::Variant(!value.toBool()));
                break;
            case kelm::VariantKind::Int32:
            case kelm::VariantKind::Int64:
                property.setFromVariant(kelm::Variant(static_cast<std::int32_t>(value.toInt32() + 1)));
                break;
            case kelm::VariantKind::UInt32:
            case kelm::VariantKind::UInt64:
                property.setFromVariant(kelm::Variant(static_cast<std::uint32_t>(value.toUInt32() + 1)));
                break;
            case kelm::VariantKind::Double:
            case kelm::VariantKind::Float:
                property.setFromVariant(kelm::Variant(value.toDouble() + 0.25));
                break;
            case kelm::VariantKind::Colour: {
                const auto rgba = value.toRgba();
                property.setFromVariant(kelm::Variant(wxColour(static_cast<unsigned char>(rgba[0] ^ 0x5A), rgba[1],
                                                              static_cast<unsigned char>(rgba[2] ^ 0x33), rgba[3])));
                break;
            }
            case kelm::VariantKind::String:
                if (!value.toString().empty())
                    property.setFromVariant(kelm::Variant(value.toString() + kelm::String(L" 2")));
                break;
            default:
                break;
            }
        } catch (const kelm::Exception&) {
            // A value the kind refuses keeps the one it had.
        }
    }
}

inline kelm::RCPtr<SetupItem> primaryItemOf(const kelm::RCPtr<SetupItem>& item)
{
    const kelm::GuardedPtr<SetupChannel> channel = channelOfItem(item);
    const kelm::GuardedPtr<SetupChannel> primary = channel ? channel->primaryChannel() : nullptr;
    return primary ? primary->item() : kelm::RCPtr<SetupItem>();
}

// The first page after page 0 gets a gauge of every kind the display supports with a type
// word, each with non-default values, and a group nested three deep; pages get keypad events
// with outputs and events with sources; the LEDs and rules and the logger get values of their
// own where the display has them.
// Answers the kinds it could add to that page.
inline std::vector<std::uint16_t> addWholeFileContent(SetupModel& setup)
{
    std::vector<std::uint16_t> added;
    Screen* const screen = screenOf(setup);
    if (!screen) {
        ADD_FAILURE() << "no screens";
        return added;
    }
    std::uint16_t number = 0;
    for (const std::uint16_t candidate : screen->pageNumbers())
        if (candidate != 0) {
            number = candidate;
            break;
        }
    const std::shared_ptr<ScreenPage> page = screen->screenPage(number);
    if (!page || !page->gaugeModel()) {
        ADD_FAILURE() << "no gauge model on page " << number;
        return added;
    }
    const kelm::RCPtr<SetupItem> out = setup.addChannelWithTID(TID_MATHS, L"Whole Out");
    const kelm::RCPtr<SetupItem> source = setup.addChannelWithTID(TID_MATHS, L"Whole Source");
    const kelm::RCPtr<SetupItem> start = setup.addChannelWithTID(TID_MATHS, L"Whole Start");
    const kelm::RCPtr<SetupItem> stop = setup.addChannelWithTID(TID_MATHS, L"Whole Stop");
    setup.flushNodeEvents();

    GaugeModel& gauges = *page->gaugeModel();
    {
        const kelm::SetupUndoScope scope(setup, kelm::String(L"gauges"));
        const GaugeRect at{{8, 6}, {40, 30}};
        for (const std::uint16_t code : setup.displayDefinition().supportedGaugeTypeSet)
            if (*gaugeTypeCodeName(code) != 0 && gaugeTypeMakesGauge(code) && code != GaugeGroup::TypeCode &&
                gauges.addGauge(code, at))
                added.push_back(code);
        std::shared_ptr<Gauge> group = gauges.addGauge(GaugeGroup::TypeCode, GaugeRect{{2, 3}, {50, 40}});
        for (int level = 1; group && group->asGroup() && level < 3; ++level) {
            gauges.addGauge(6, at, *group->asGroup());
            group = gauges.addGauge(GaugeGroup::TypeCode, at, *group->asGroup());
        }
        if (group && group->asGroup()) {
            gauges.addGauge(7, at, *group->asGroup());
            gauges.addGauge(14, at, *group->asGroup());
        }
    }
    setup.flushNodeEvents();
    {
        const kelm::SetupUndoScope scope(setup, kelm::String(L"values"));
        const std::function<void(const GaugeGroup&)> change = [&](const GaugeGroup& parent) {
            for (const std::shared_ptr<Gauge>& gauge : parent.children()) {
                setNonDefaultValues(*gauge);
                if (GaugeGroup* const inner = gauge->asGroup())
                    change(*inner);
            }
        };
        change(gauges.root());
    }
    setup.flushNodeEvents();
    {
        const kelm::SetupUndoScope scope(setup, kelm::String(L"events"));
        const kelm::RCPtr<SetupItem> outItem = primaryItemOf(out);
        const kelm::RCPtr<SetupItem> sourceItem = primaryItemOf(source);
        if (!outItem || !sourceItem) {
            ADD_FAILURE() << "no primary items";
            return added;
        }
        ensureKeypadEvent(setup, 0, 6, 17, 2, outItem.get());
        ensureKeypadEvent(setup, number, 1, 18, 3, outItem.get());
        addUserEventSource(setup, *sourceItem, number, 19);
        addUserEventSource(setup, *outItem, 0, 20);
    }
    setup.flushNodeEvents();

    const DisplayDefinition& definition = setup.displayDefinition();
    if (definition.leds && !definition.leds->items.empty()) {
        const kelm::SetupUndoScope scope(setup, kelm::String(L"leds"));
        if (const kelm::RCPtr<SetupItemImpl> led = ledGaugeOf(setup)) {
            led->setReference(1, VID_NAME, *primaryItemOf(start));
            led->setReference(3, VID_NAME, *primaryItemOf(stop));
        }
    }
    if (definition.leds && definition.leds->supports_led_rules) {
        const kelm::SetupUndoScope scope(setup, kelm::String(L"rules"));
        const kelm::RCPtr<SetupItemImpl> channels = setup.setupItem();
        if (channels->childCount(TID_LED_GROUP) == 0) {
            ADD_FAILURE() << "no LED group";
            return added;
        }
        const kelm::RCPtr<SetupItem> all = channels->childAt(TID_LED_GROUP, 0);
        const kelm::RCPtr<SetupItem> shift = all->insertChild(TID_LED_RULE, -1);
        shift->setString(VID_NAME, L"Shift");
        shift->insertValueT(VID_PRIORITY, std::uint16_t{7});
        shift->insertValueT(VID_BITMASK_64, std::uint64_t{0x8000000000000003ull});
        const kelm::RCPtr<SetupItem> pits = channels->insertChild(TID_LED_GROUP, -1);
        pits->setString(VID_NAME, L"Pits");
        pits->setUtf8(VID_CONNECTOR_JSON, "{\"pages\":[1,3]}");
        for (const wchar_t* name : {L"Pit lane", L"Pit exit"}) {
            const kelm::RCPtr<SetupItem> rule = pits->insertChild(TID_LED_RULE, -1);
            rule->setString(VID_NAME, name);
            rule->insertValueT(VID_PRIORITY, std::uint16_t{2});
            rule->insertValueT(VID_BITMASK_64, std::uint64_t{1ull << 40});
        }
    }
    if (definition.hasLogging) {
        {
            const kelm::SetupUndoScope scope(setup, kelm::String(L"logger"));
            LoggerSetup logger(sharedSetup(setup));
            logger.setLogAlways(false);
            logger.setLoopLogging(true);
            logger.setStartTrigger(primaryItemOf(start));
            logger.setStopTrigger(primaryItemOf(stop));
        }
        // Rates the file carries: the fast ones and "not logged".
        const LogRate codes[] = {0, 3, 6, 9, NotLogged, 2};
        std::size_t next = 0;
        std::vector<const SetupItem*> taken;
        const kelm::RefCountedGuardedPtr<ChannelFilterModel> outputs =
            setup.channelFilterModel(ChannelFilterFlags(ChannelFilterFlag::Output));
        for (int row = 0; outputs && row < outputs->rowCount() && next < std::size(codes); ++row) {
            const kelm::GuardedPtr<UnifiedChannel> channel = outputs->channelAt(row);
            const LoggerChannel logged = channel && channel->canBeLogged() ? LoggerChannel::fromChannel(channel) : LoggerChannel();
            if (!logged.item() || std::find(taken.begin(), taken.end(), logged.item().get()) != taken.end())
                continue;
            taken.push_back(logged.item().get());
            logged.setRate(codes[next++]);
        }
        EXPECT_GE(next, 4u) << "channels logged at several rates";
    }
    setup.flushNodeEvents();
    return added;
}

} // namespace wholesetup
