// What the CAN configuration's tests share: a setup of a display type with the channel
// companion installed, its undo history, and typed looks at the values of an item.
#pragma once

#include "support/test_channelcompanionfixture.h"
#include "support/test_setupchannelfixture.h"

#include "can/setup_canportsettings.h"
#include "can/setup_cansetupsignal.h"
#include "channels/setup_unifiedchannelmodel.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

class CanSetupTest : public SetupChannelTest
{
protected:
    CanSetupTest() { useSetup(newSetupModel(DisplayType)); }

    ~CanSetupTest() override
    {
        // The setup goes before the companion factories are restored.
        m_bound.clear();
        m_model->setUndoHandler(nullptr);
        m_model.reset();
    }

    void useDisplay(std::uint16_t displayType) { useSetup(newSetupModel(displayType)); }

    template <class T>
    static std::optional<T> valueOf(const kelm::RCPtr<SetupItem>& item, std::uint16_t vid)
    {
        return item ? item->storedValueTP<T>(vid) : std::nullopt;
    }

    static std::string nameOfItem(const kelm::RCPtr<SetupItem>& item)
    {
        return item ? item->getString(VID_NAME).toUtf8() : std::string("<none>");
    }

    CanSetupSignal newSignal(int port = 0) { return CanSetupSignal::createNamed(model(), CanSetupSignal(), port); }

    ScopedChannelCompanion m_companion;
};
