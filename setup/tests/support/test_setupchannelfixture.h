// A new setup with an undo history, and the small items setup channel tests build on it:
// outputs, raw sources, analogue inputs, and bound channels standing in for the master
// channel model.
#pragma once

#include "catalogue/setup_displaytypes.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unitpreferences.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "support/test_setupfixture.h"

#include "storage_ids.h"

#include "testsupport.h"

#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SetupChannelTest : public ::testing::Test
{
protected:
    // Display type 9 takes every sensor kind the tests use.
    static constexpr std::uint16_t DisplayType = 9;
    static constexpr std::uint16_t SensorReference = 65;

    SetupChannelTest() { useSetup(newSetupModel(DisplayType)); }

    ~SetupChannelTest() override
    {
        m_bound.clear();
        if (m_model)
            m_model->setUndoHandler(nullptr);
        kelm::SetupUndoScope::nameNextUndoMacro() = false;
    }

    void useSetup(std::shared_ptr<SetupModel> model)
    {
        m_bound.clear();
        if (m_model)
            m_model->setUndoHandler(nullptr);
        m_model = std::move(model);
        m_model->setUndoHandler(&m_history);
        m_history.clearUndo();
    }

    // The setup saved and opened again in its place, as a user would find it the next day;
    // the units are applied on their own or not, as before.
    void reopen(const std::string& stem)
    {
        const bool autoApply = m_model->unitPreferences()->autoApply();
        const std::filesystem::path path = tempDir() / (stem + "." + setupExtension(DisplayType).toUtf8());
        ASSERT_TRUE(m_model->saveAs(kelm::String(path.wstring())));
        useSetup(openSetupModel(kelm::String(path.wstring())));
        m_model->unitPreferences()->setAutoApply(autoApply);
    }

    // A directory of the test's own, made when first asked for.
    const testsupport::TempDir& tempDir()
    {
        if (!m_dir)
            m_dir.emplace();
        return *m_dir;
    }

    SetupModel& model() { return *m_model; }
    SetupItemImpl& setupItem() { return *m_model->setupItem(); }

    // Runs the edits as one undo step, as a user action would.
    template <class Edit>
    auto edit(Edit&& change)
    {
        const kelm::SetupUndoScope scope(model(), kelm::String(L"fixture"));
        return change();
    }

    // An output channel of the kind (6: scalar) as the setup adds it.
    kelm::RCPtr<SetupItem> output(const char* name, int kind = 6)
    {
        return kelm::RCPtr<SetupItem>(model().addChannel(kind, kelm::String::fromUtf8(name)).get());
    }

    // A raw source under the setup item: a CAN source (holds VID_CAN_OUTPUT) or a plain one.
    kelm::RCPtr<SetupItem> rawSource(const char* name, bool can = true)
    {
        return edit([&] {
            kelm::RCPtr<SetupItem> source(setupItem().appendChild(TID_SOURCE).get());
            source->setString(VID_NAME, kelm::String::fromUtf8(name));
            if (can)
                source->insertValueT(VID_CAN_OUTPUT, std::uint16_t{0x100});
            return source;
        });
    }

    kelm::RCPtr<SetupItem> analogue(const char* name, std::uint16_t idNumber)
    {
        return edit([&] {
            kelm::RCPtr<SetupItem> input(setupItem().appendChild(TID_A2D).get());
            input->setString(VID_NAME, kelm::String::fromUtf8(name));
            input->insertValueT(VID_IDNUM, idNumber);
            return input;
        });
    }

    void connect(const kelm::RCPtr<SetupItem>& item, std::uint16_t input, const kelm::RCPtr<SetupItem>& source)
    {
        edit([&] { item->setReference(input, VID_NAME, *source); });
    }

    void setByte(const kelm::RCPtr<SetupItem>& item, std::uint16_t vid, std::uint8_t value)
    {
        edit([&] { item->insertValueT(vid, value); });
    }

    // A channel bound to the item, kept by the fixture as the master channel model would.
    SetupChannel& bind(const kelm::RCPtr<SetupItem>& item)
    {
        m_bound.push_back(std::make_unique<SetupChannel>(item, SetupChannel::Bound));
        return *m_bound.back();
    }

    std::string nameOf(const kelm::RCPtr<SetupItem>& item)
    {
        std::string name;
        item->getUtf8(VID_NAME, name);
        return name;
    }

    std::vector<std::string> history() { return setuptest::historyRows(m_history); }

    // Declared first, so that it goes after the setup.
    std::optional<testsupport::TempDir> m_dir;
    std::shared_ptr<SetupModel> m_model;
    kelm::CommandHistory m_history;
    std::vector<std::unique_ptr<SetupChannel>> m_bound;
};
