// A new setup with the companions a designer's setup has (channels, screens, the setup check)
// and an undo history, and the small builders the check tests share: channels with their
// sensors, raw outputs and sources, references (also to items that do not exist), pages with
// gauges, and the messages the checks left.
#pragma once

#include "channels/setup_setupchannel.h"
#include "channels/setup_simulatedvalueseams.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "checks/setup_setupchecks.h"
#include "document/setup_companions.h"
#include "graphics/setup_graphicmodels.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_screen.h"
#include "screens/setup_screengraphics.h"
#include "sensors/setup_sensoritems.h"

#include "storage_ids.h"

#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace checkstest {

// Every source reads as an unsigned 8-bit CAN signal while it lives, so channels over sources
// have a known range.
class EightBitSignals
{
public:
    EightBitSignals()
    {
        CanSignalLayout::setReader([](SetupItem&) { return std::optional<CanSignalLayout>(CanSignalLayout{8, 1}); });
    }
    ~EightBitSignals() { CanSignalLayout::setReader({}); }
    EightBitSignals(const EightBitSignals&) = delete;
    EightBitSignals& operator=(const EightBitSignals&) = delete;
};

} // namespace checkstest

class ChecksTest : public ::testing::Test
{
protected:
    // Display type 9 takes every sensor kind the tests use.
    static constexpr std::uint16_t DisplayType = 9;

    ChecksTest() : m_saved(setupCompanionFactories())
    {
        installUnifiedChannelModelCompanion();
        installGraphicModelCompanions();
        installScreenGraphicsCompanion();
        installScreenCompanion();
        installSetupCheckCompanion();
        open(newSetupModel(DisplayType));
    }

    ~ChecksTest() override
    {
        if (m_setup)
            m_setup->setUndoHandler(nullptr);
        m_setup.reset();
        kelm::SetupUndoScope::nameNextUndoMacro() = false;
        setupCompanionFactories() = m_saved;
    }

    void open(std::shared_ptr<SetupModel> setup)
    {
        if (m_setup)
            m_setup->setUndoHandler(nullptr);
        m_setup = std::move(setup);
        m_setup->setUndoHandler(&m_history);
        m_history.clearUndo();
    }

    SetupModel& setup() { return *m_setup; }
    SetupItemImpl& channels() { return *m_setup->setupItem(); }
    SetupChecks& checks() { return dynamic_cast<SetupChecks&>(m_setup->setupCheckModel()); }

    // The edits as one undo step, as a user action makes them.
    template <class Edit>
    auto edit(Edit&& change)
    {
        kelm::SetupUndoScope scope(*m_setup, kelm::String(L"fixture"));
        return change();
    }

    // Builds with the automatic checks off, so that nothing is repaired on the way.
    template <class Build>
    auto quietly(Build&& build)
    {
        checks().setEnabled(false);
        struct On
        {
            SetupChecks& checks;
            ~On() { checks.setEnabled(true); }
        } on{checks()};
        return build();
    }

    // A channel with a new sensor of the type.
    kelm::RCPtr<SetupItem> channel(const std::string& name, std::uint16_t sensorType = TID_SCALAR)
    {
        const kelm::RCPtr<SetupItem> item(m_setup->addChannelWithTID(sensorType, kelm::String::fromUtf8(name)).get());
        m_setup->flushNodeEvents();
        return item;
    }

    // An output item of the channels item and nothing more, as a stored setup may hold one.
    kelm::RCPtr<SetupItem> bareOutput(const std::string& name)
    {
        return edit([&] {
            kelm::RCPtr<SetupItem> item(channels().appendChild(TID_OUTPUT).get());
            item->setString(VID_NAME, kelm::String::fromUtf8(name));
            return item;
        });
    }

    // A sensor item of the type under the channels item.
    kelm::RCPtr<SetupItem> sensor(const std::string& name, std::uint16_t typeId)
    {
        return edit([&] { return createSensorItem(channels(), kelm::String::fromUtf8(name), typeId); });
    }

    kelm::RCPtr<SetupItem> sensorOf(const kelm::RCPtr<SetupItem>& output) { return output->getReference(65); }

    void wire(const kelm::RCPtr<SetupItem>& item, std::uint16_t referenceId, const kelm::RCPtr<SetupItem>& target)
    {
        edit([&] { item->setReference(referenceId, VID_NAME, *target); });
    }

    // A record naming an item that does not exist.
    void wireMissing(const kelm::RCPtr<SetupItem>& item, std::uint16_t referenceId, const std::string& name)
    {
        edit([&] {
            static_cast<SetupItemImpl&>(*item).setReferenceByName(referenceId, TID_OUTPUT, kelm::String::fromUtf8(name));
        });
    }

    kelm::RCPtr<SetupItem> child(const kelm::RCPtr<SetupItem>& parent, std::uint16_t typeId)
    {
        return edit([&] { return parent->insertChild(typeId, -1); });
    }

    template <class T>
    void put(const kelm::RCPtr<SetupItem>& item, std::uint16_t vid, T value)
    {
        edit([&] { item->insertValueT(vid, value); });
    }

    // The reference ids of the item's records, in child order.
    static std::vector<int> referenceIds(const kelm::RCPtr<SetupItem>& item)
    {
        std::vector<int> ids;
        const kelm::RCPtr<SetupGroup> records = item->childGroup(TID_REFERENCE, false);
        for (std::int32_t i = 0; records && i < records->size(); ++i) {
            std::uint16_t id = 0;
            records->itemAt(i)->getValueTP(VID_RID, id);
            ids.push_back(id);
        }
        return ids;
    }

    // The item of page 1, made when the setup has none.
    kelm::RCPtr<SetupItem> page(std::uint16_t number = 1)
    {
        if (kelm::RCPtr<SetupItemImpl> found = m_setup->page(number))
            return kelm::RCPtr<SetupItem>(found.get());
        return edit([&] { return kelm::RCPtr<SetupItem>(m_setup->screen().createPage(*m_setup, number).get()); });
    }

    // A gauge item of the kind on the page, named.
    kelm::RCPtr<SetupItem> gauge(const kelm::RCPtr<SetupItem>& onPage, const std::string& name, std::uint16_t kind)
    {
        return edit([&] {
            kelm::RCPtr<SetupItem> item = onPage->insertChild(TID_GAUGE, -1);
            item->insertValueT(VID_GAUGE, kind);
            item->setString(VID_NAME, kelm::String::fromUtf8(name));
            return item;
        });
    }

    // The texts of the rows of a severity (any with 0), in row order.
    std::vector<std::string> texts(int severity = 0)
    {
        std::vector<std::string> found;
        for (const auto& row : checks().rows())
            if (severity == 0 || row->severity == severity)
                found.push_back(row->text.toUtf8());
        return found;
    }

    // The row of the text; null when none.
    const SetupCheckItem* row(const std::string& text)
    {
        for (const auto& item : checks().rows())
            if (item->text.toUtf8() == text)
                return item.get();
        return nullptr;
    }

    std::size_t count(const std::string& text)
    {
        std::size_t n = 0;
        for (const std::string& each : texts())
            n += each == text ? 1 : 0;
        return n;
    }

    // The texts of the rows that contain the part.
    std::vector<std::string> containing(const std::string& part)
    {
        std::vector<std::string> found;
        for (const std::string& text : texts())
            if (text.find(part) != std::string::npos)
                found.push_back(text);
        return found;
    }

    static std::string nameOf(const kelm::RCPtr<SetupItem>& item)
    {
        std::string name;
        item->getUtf8(VID_NAME, name);
        return name;
    }

    SetupCompanionFactories m_saved;
    kelm::CommandHistory m_history;
    std::shared_ptr<SetupModel> m_setup;
};
