// What the transmit page's tests share: a setup of a display type with its CAN port items,
// transmit messages and signals made through the data layer's operations, and looks at the
// cells of a model by column title.
#pragma once

#include "can/test_canfixture.h"
#include "support/actions_testresources.h"

#include "can/setup_canportsettings.h"
#include "can/setup_cantransmit.h"
#include "channels/setup_unifiedchannel.h"

#include "model/kelm_model.h"

#include <gtest/gtest.h>

#include <wx/frame.h>

#include <cstdint>
#include <string>
#include <vector>

// Builds a setup with CAN ports and gives derived tests helpers to fill it and to read grid cells
// as text. The constructor installs a two-port CAN FD display, and a derived constructor may call
// useDisplayWithPorts() again for another type. Helpers that change the setup flush the model's
// node events before returning, but only useDisplayWithPorts() clears the undo history. Cell
// lookups run from text() through cell() and columnOf() to titles().
class CanTransmitFixture : public CanSetupTest
{
protected:
    // Two ports, CAN FD capable.
    static constexpr std::uint16_t CanFdDisplay = 21;
    // Has the internal GPS receiver.
    static constexpr std::uint16_t GpsDisplay = 8;

    using Titles = std::vector<std::string>;

    CanTransmitFixture()
    {
        actions_test::loadShippedHelp();
        actions_test::loadShippedIcons();
        useDisplayWithPorts(CanFdDisplay);
    }

    ~CanTransmitFixture() override
    {
        // The frame exists only if a test asked for it. Derived destructors run before this one,
        // so they can still destroy windows parented to it.
        if (m_frame)
            m_frame->Destroy();
    }

    void useDisplayWithPorts(std::uint16_t displayType, int ports = 2)
    {
        useDisplay(displayType);
        edit([&] {
            const kelm::RCPtr<SetupGroup> group = setupItem().childGroup(TID_CONNECTION, true);
            // Only tops up: a group that already holds more ports keeps them. The size is read
            // again on each pass, so every insertion brings the loop closer to its end.
            while (static_cast<int>(group->size()) < ports)
                group->insertAt(group->size());
            for (int n = 0; n < ports; ++n)
                setupItem().childAt(TID_CONNECTION, n)->insertValueT(VID_CONNECTION, std::uint8_t{4});
            return 0;
        });
        model().flushNodeEvents();
        // Comes last, so the preparation above does not count in a test's undo positions.
        m_history.clearUndo();
    }

    CanTransmitMsg message(int port = 0, const char* name = nullptr, unsigned dlc = 8)
    {
        const CanTransmitMsg made = createCanTransmitMessage(model(), CanTransmitMsg(), port);
        // With a null name the message keeps the one it got on creation.
        if (name != nullptr)
            setCanTransmitMessageName(made, kelm::String::fromUtf8(name));
        setCanTransmitMessageDlc(made, dlc);
        model().flushNodeEvents();
        return made;
    }

    CanTransmitSignal signal(const CanTransmitMsg& owner, std::uint16_t type, std::uint16_t position)
    {
        const CanTransmitSignal made = createCanTransmitSignal(owner, -1);
        setCanTransmitSignalType(made, type);
        setCanTransmitSignalPosition(made, position);
        model().flushNodeEvents();
        return made;
    }

    kelm::GuardedPtr<Channel> channelNamed(const char* name)
    {
        // The filter applies as well as the name, so a channel outside numeric output is not
        // found.
        return model().findChannelByName(kelm::String::fromUtf8(name), ChannelFilterFlags(ChannelFilterFlag::NumericOutput));
    }

    static Titles titles(const kelm::Model& grid)
    {
        Titles names;
        for (int column = 0; column < grid.columnCount(kelm::ModelIndex::invalid()); ++column)
            names.push_back(grid.columnTitle(column, kelm::ModelIndex::invalid()).toUtf8());
        return names;
    }

    static int columnOf(const kelm::Model& grid, const char* title)
    {
        const Titles names = titles(grid);
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == title)
                return static_cast<int>(i);
        // Marks the test as failed but lets it run on, since the fatal assertions cannot be used
        // in a function that returns a value; the caller then works with column -1.
        ADD_FAILURE() << "no column " << title;
        return -1;
    }

    static kelm::ModelIndex cell(const kelm::Model& grid, int row, const char* title)
    {
        return grid.index(row, columnOf(grid, title), kelm::ModelIndex::invalid());
    }

    static std::string text(const kelm::Model& grid, int row, const char* title)
    {
        return grid.displayText(cell(grid, row, title), kelm::ValueRole::DisplayText).toUtf8();
    }

    wxFrame& frame()
    {
        // Created on first use and then shared, so tests without windows never open one.
        if (!m_frame) {
            m_frame = new wxFrame(nullptr, wxID_ANY, "transmit");
            m_frame->Show();
        }
        return *m_frame;
    }

    wxFrame* m_frame = nullptr;
};
