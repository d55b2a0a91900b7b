// A new setup of a chosen display type with the companions a designer's setup has for its
// channels and screens and an undo history, and the builders the event tests share: channels
// of a sensor type, alarm and on-change channels, pages, gauges and keypad events with values
// given or left out.
#pragma once

#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_companions.h"
#include "graphics/setup_graphicmodels.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_screen.h"
#include "screens/setup_screengraphics.h"

#include "storage_ids.h"

#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eventstest {

// The display types whose rules differ: 3 (analogue calibration, 100 screens), 8 (slots from
// 102, long hold, 6 screens) and an ordinary one with 16 screens.
inline constexpr std::uint16_t Type3 = 3;
inline constexpr std::uint16_t Type8 = 8;
inline constexpr std::uint16_t Ordinary = 2;

// What a keypad event is made of; a value left empty is not written.
struct EventValues
{
    EventValues(std::optional<std::uint8_t> key_ = {}, std::optional<std::uint8_t> kind_ = {},
                std::optional<std::uint16_t> click_ = {}, std::optional<std::uint16_t> priority_ = {},
                std::optional<std::uint16_t> count_ = {})
        : key(key_), kind(kind_), click(click_), priority(priority_), count(count_)
    {
    }

    std::optional<std::uint8_t> key;
    std::optional<std::uint8_t> kind;
    std::optional<std::uint16_t> click;
    std::optional<std::uint16_t> priority;
    std::optional<std::uint16_t> count;
};

template <class T>
std::optional<T> stored(SetupItem& item, std::uint16_t vid)
{
    return item.storedValueTP<T>(vid);
}

// The history keeps only the outermost step of nested macros: this one also notes every
// named macro begun, one ">" per macro open around it ("Set Trigger", ">Clear Trigger ...").
class RecordingHistory : public kelm::CommandHistory
{
public:
    using kelm::CommandHistory::beginUndoMacro;

    kelm::MacroCommand* beginUndoMacro(std::unique_ptr<kelm::MacroCommand> macro) override
    {
        if (!isExecuting() && macro) {
            if (!macro->name().empty())
                begun.push_back(std::string(m_depth, '>') + macro->name().toUtf8());
            ++m_depth;
        }
        return kelm::CommandHistory::beginUndoMacro(std::move(macro));
    }
    void endUndoMacro() override
    {
        if (!isExecuting() && isInUndoMacro() && m_depth > 0)
            --m_depth;
        kelm::CommandHistory::endUndoMacro();
    }
    using kelm::CommandHistory::endUndoMacro;

    std::vector<std::string> begun;

private:
    std::size_t m_depth = 0;
};

} // namespace eventstest

class EventsTest : public ::testing::Test
{
protected:
    EventsTest() : m_saved(setupCompanionFactories())
    {
        installUnifiedChannelModelCompanion();
        installGraphicModelCompanions();
        installScreenGraphicsCompanion();
        installScreenCompanion();
    }

    ~EventsTest() override
    {
        if (m_setup)
            m_setup->setUndoHandler(nullptr);
        m_setup.reset();
        setupCompanionFactories() = m_saved;
    }

    // A new setup of the display type; its page 0 starts without gauges and keypad events.
    SetupModel& open(std::uint16_t displayType)
    {
        if (m_setup)
            m_setup->setUndoHandler(nullptr);
        m_setup = newSetupModel(displayType);
        m_setup->setUndoHandler(&m_history);
        clearPage(0);
        return *m_setup;
    }

    SetupModel& setup() { return *m_setup; }

    template <class Edit>
    auto edit(Edit&& change)
    {
        kelm::SetupUndoScope scope(*m_setup, kelm::String(L"fixture"));
        return change();
    }

    // The page, made when the setup has none.
    kelm::RCPtr<SetupItem> page(std::uint16_t number)
    {
        if (kelm::RCPtr<SetupItemImpl> found = m_setup->page(number))
            return kelm::RCPtr<SetupItem>(found.get());
        kelm::RCPtr<SetupItem> made =
            edit([&] { return kelm::RCPtr<SetupItem>(m_setup->screen().createPage(*m_setup, number).get()); });
        m_setup->flushNodeEvents();
        return made;
    }

    void clearPage(std::uint16_t number)
    {
        const kelm::RCPtr<SetupItem> item = page(number);
        edit([&] {
            for (const std::uint16_t type : {TID_GAUGE, TID_KEYPAD_EVENT})
                if (const kelm::RCPtr<SetupGroup> group = item->childGroup(type, false))
                    group->removeAll();
        });
        m_setup->flushNodeEvents();
    }

    kelm::RCPtr<SetupItem> channel(std::uint16_t sensorType, const wchar_t* name)
    {
        kelm::RCPtr<SetupItem> item = edit([&] { return kelm::RCPtr<SetupItem>(m_setup->addChannelWithTID(sensorType, name).get()); });
        m_setup->flushNodeEvents();
        return item;
    }

    // An output over a new sensor item of a type that no sensor kind makes.
    kelm::RCPtr<SetupItem> outputOver(std::uint16_t sensorType, const wchar_t* name)
    {
        kelm::RCPtr<SetupItem> item = edit([&] {
            const kelm::RCPtr<SetupItemImpl> channels = m_setup->setupItem();
            const kelm::RCPtr<SetupItem> sensor = channels->insertChild(sensorType, -1);
            sensor->setString(VID_NAME, kelm::String(name) + L" sensor");
            kelm::RCPtr<SetupItem> output = channels->insertChild(TID_OUTPUT, -1);
            output->setString(VID_NAME, name);
            output->setReference(65, VID_NAME, *sensor);
            return output;
        });
        m_setup->flushNodeEvents();
        return item;
    }

    // Kind 8 makes a logic (alarm) channel, kind 15 an on-change channel.
    kelm::RCPtr<SetupItem> alarm(const wchar_t* name) { return channelOfKind(8, name); }
    kelm::RCPtr<SetupItem> onChange(const wchar_t* name) { return channelOfKind(15, name); }

    kelm::RCPtr<SetupItem> gauge(std::uint16_t onPage, std::optional<std::uint16_t> kind, std::optional<std::uint8_t> key,
                                 SetupItem* source = nullptr)
    {
        const kelm::RCPtr<SetupItem> item = page(onPage);
        return edit([&] {
            kelm::RCPtr<SetupItem> gauge = item->insertChild(TID_GAUGE, -1);
            if (kind)
                gauge->insertValueT<std::uint16_t>(VID_GAUGE, *kind);
            if (key)
                gauge->insertValueT<std::uint8_t>(VID_KEY_ID, *key);
            if (source)
                gauge->setReference(1, VID_NAME, *source);
            return gauge;
        });
    }

    kelm::RCPtr<SetupItem> keypadEvent(std::uint16_t onPage, const eventstest::EventValues& values,
                                       SetupItem* target = nullptr)
    {
        const kelm::RCPtr<SetupItem> item = page(onPage);
        return edit([&] {
            kelm::RCPtr<SetupItem> event = item->insertChild(TID_KEYPAD_EVENT, -1);
            if (values.key)
                event->insertValueT<std::uint8_t>(VID_KEY_ID, *values.key);
            if (values.kind)
                event->insertValueT<std::uint8_t>(VID_EVENT_TYPE, *values.kind);
            if (values.click)
                event->insertValueT<std::uint16_t>(VID_IDNUM, *values.click);
            if (values.priority)
                event->insertValueT<std::uint16_t>(VID_PRIORITY, *values.priority);
            if (values.count)
                event->insertValueT<std::uint16_t>(VID_COUNT, *values.count);
            if (target)
                event->setReference(66, VID_NAME, *target);
            return event;
        });
    }

    std::int32_t count(std::uint16_t onPage, std::uint16_t typeId) { return page(onPage)->childCount(typeId); }

    eventstest::RecordingHistory m_history;

private:
    kelm::RCPtr<SetupItem> channelOfKind(int kind, const wchar_t* name)
    {
        kelm::RCPtr<SetupItem> item = edit([&] { return kelm::RCPtr<SetupItem>(m_setup->addChannel(kind, name).get()); });
        m_setup->flushNodeEvents();
        return item;
    }

    SetupCompanionFactories m_saved;
    std::shared_ptr<SetupModel> m_setup;
};
