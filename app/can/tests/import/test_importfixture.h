// What the import tests share: a new setup of a display type with the channel model and an
// undo history, DBC text loaded into an import model, scripted clash resolvers, and looks at
// the port's receive definitions and the setup's channels.
#pragma once

#include "import/can_importcan.h"
#include "import/can_importdbc.h"
#include "import/can_importdbcmodel.h"

#include "can/setup_canportsettings.h"
#include "can/setup_cansetupsignal.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "document/setup_companions.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"

#include <obsidia5/obsidia5.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#ifndef CAN_OPENDBC_DIR
#define CAN_OPENDBC_DIR ""
#endif

class ImportTest : public ::testing::Test
{
protected:
    // Display type 9: two CAN ports, no CAN FD.
    static constexpr std::uint16_t DisplayType = 9;
    // Display type 21 has CAN FD.
    static constexpr std::uint16_t CanFdDisplayType = 21;

    ImportTest() : m_saved(setupCompanionFactories())
    {
        installUnifiedChannelModelCompanion();
        useDisplay(DisplayType);
    }

    ~ImportTest() override
    {
        if (m_setup)
            m_setup->setUndoHandler(nullptr);
        m_setup.reset();
        setupCompanionFactories() = m_saved;
        kelm::SetupUndoScope::nameNextUndoMacro() = false;
    }

    void useDisplay(std::uint16_t displayType)
    {
        if (m_setup)
            m_setup->setUndoHandler(nullptr);
        m_setup = newSetupModel(displayType);
        m_setup->setUndoHandler(&m_history);
        m_history.clearUndo();
    }

    static std::string opendbcPath(const std::string& relative) { return std::string(CAN_OPENDBC_DIR) + "/" + relative; }

    // The model of the DBC text, as a file's (or a document's) content.
    static std::unique_ptr<ImportDbcModel> modelOf(const std::string& text, bool fromDocument = false)
    {
        auto model = std::make_unique<ImportDbcModel>();
        EXPECT_TRUE(model->loadFromText(text, kelm::String(L"/tmp/engine.dbc"), fromDocument));
        return model;
    }

    UserTaskContext task() { return UserTaskContext(nullptr, kelm::String(L"Import CAN"), m_setup); }

    // Imports the model's ticked signals into the port; the resolver records every prompt.
    void import(ImportDbcModel& model, int mode = ImportDbc::ImportMode, int port = 0,
                std::vector<DuplicateChoice> answers = {})
    {
        m_prompts.clear();
        auto next = std::make_shared<std::size_t>(0);
        DuplicateResolver resolver = [this, answers, next](const DuplicatePrompt& prompt) {
            m_prompts.push_back(prompt);
            if (*next >= answers.size()) {
                ADD_FAILURE() << "unexpected question about " << prompt.name.toUtf8();
                return DuplicateChoice{DuplicateChoice::Cancel, false};
            }
            return answers[(*next)++];
        };
        ImportDbc(model, port, mode, task(), resolver).run();
    }

    // The item that holds the port's receive definitions.
    kelm::RCPtr<SetupItem> portItem(int port = 0) { return m_setup->equipmentItem(port); }

    std::vector<kelm::RCPtr<SetupItem>> sources(int port = 0)
    {
        std::vector<kelm::RCPtr<SetupItem>> items;
        const kelm::RCPtr<SetupItem> item = portItem(port);
        for (std::int32_t index = 0; item && index < item->childCount(TID_SOURCE); ++index)
            items.push_back(item->childAt(TID_SOURCE, index));
        return items;
    }

    std::vector<std::string> sourceNames(int port = 0)
    {
        std::vector<std::string> names;
        for (const auto& source : sources(port))
            names.push_back(source->getString(VID_NAME).toUtf8());
        return names;
    }

    kelm::RCPtr<SetupItem> source(const std::string& name, int port = 0)
    {
        for (const auto& item : sources(port))
            if (item->getString(VID_NAME).toUtf8() == name)
                return item;
        return nullptr;
    }

    std::vector<kelm::RCPtr<SetupItem>> itemsOf(std::uint16_t typeId)
    {
        std::vector<kelm::RCPtr<SetupItem>> items;
        SetupItemImpl& setupItem = *m_setup->setupItem();
        for (std::int32_t index = 0; index < setupItem.childCount(typeId); ++index)
            items.push_back(setupItem.childAt(typeId, index));
        return items;
    }

    // The channels of the name (more than one is a fault the tests look for).
    std::vector<kelm::RCPtr<SetupItem>> channels(const std::string& name)
    {
        std::vector<kelm::RCPtr<SetupItem>> found;
        for (const auto& item : itemsOf(TID_OUTPUT))
            if (item->getString(VID_NAME).toUtf8() == name)
                found.push_back(item);
        return found;
    }

    kelm::RCPtr<SetupItem> channel(const std::string& name)
    {
        const auto found = channels(name);
        EXPECT_EQ(found.size(), 1u) << name;
        return found.empty() ? nullptr : found.front();
    }

    template <class T>
    static std::optional<T> valueOf(const kelm::RCPtr<SetupItem>& item, std::uint16_t vid)
    {
        return item ? item->storedValueTP<T>(vid) : std::nullopt;
    }

    static std::string referenced(const kelm::RCPtr<SetupItem>& item, std::uint16_t reference)
    {
        const kelm::RCPtr<SetupItem> target = item ? item->getReference(reference) : nullptr;
        return target ? target->getString(VID_NAME).toUtf8() : std::string("<none>");
    }

    // The whole store as the engine saves it: equal trees give equal bytes.
    std::vector<std::uint8_t> storeBytes()
    {
        const OB5_Session session = m_setup->session().handle();
        std::vector<std::uint8_t> bytes(OB5_saveSize(session, nullptr));
        OB5_Location location{};
        location.kind = OB5_LOCATION_MEMORY;
        location.size = bytes.size();
        location.pointer = bytes.data();
        EXPECT_EQ(OB5_save(session, &location, nullptr, 0), OB5_OK);
        return bytes;
    }

    // A signal on the port made the way the receive page makes one, then named, in one step.
    kelm::RCPtr<SetupItem> existingSignal(const std::string& name, int port = 0)
    {
        const kelm::SetupUndoScope scope(*m_setup, kelm::String(L"Add signal"));
        const CanSetupSignal signal = CanSetupSignal::create(*m_setup, port, kelm::String::fromUtf8(name));
        m_setup->flushNodeEvents();
        return signal.channelItem();
    }

    SetupCompanionFactories m_saved;
    kelm::CommandHistory m_history;
    std::shared_ptr<SetupModel> m_setup;
    std::vector<DuplicatePrompt> m_prompts;
};
