// The setup the channel list windows are tested over: a new setup (with its predefined
// channels) and forty channels of the user's: outputs whose names the searches and sorts tell
// apart, one with units, raw CAN sources with an output of the same name, a text channel whose
// unified channel has a numeric member, and a notification channel, which has none. A frame to
// put the windows in comes with it.
#pragma once

#include "support/actions_testresources.h"
#include "support/test_channelcompanionfixture.h"
#include "support/test_setupchannelfixture.h"

#include "channels/setup_channelfiltermodel.h"
#include "channels/setup_masterchannelmodel.h"
#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "channels/setup_unitpreferences.h"

#include "storage_ids.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include "units/kelm_units.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <memory>
#include <string>
#include <vector>

class ChannelListsTest : public SetupChannelTest
{
protected:
    static constexpr int UserChannels = 40;

    ChannelListsTest()
    {
        actions_test::loadShippedIcons();
        // Again, now that the channel companion is installed.
        useSetup(newSetupModel(DisplayType));
        model().unitPreferences()->setAutoApply(false);
        for (const char* name : {"Engine Speed", "ENG TEMP", "Oil", "Engine", "Egg", "Eg", "crab", "xylophone", "Brake"})
            add(name);
        oilTemp = add("Oil Temp");
        oilTemp->setUnits(kelm::units::UnitID(L"temperature:C"));
        oilTemp->setUnitsIfAllowed(kelm::units::UnitID(L"temperature:C"));

        // Raw CAN sources, the first with an output of its own name fed from it.
        for (const char* name : {"RPM", "Wheel Speed", "Throttle"})
            rawSource(name);
        channels().applyPendingChanges();
        rpmOutput = add("RPM");
        channels().setPrimarySource(rpmOutput, kelm::GuardedPtr<Channel>(channels().master().findChannelOfType(L"RPM", TID_SOURCE)));

        // A text channel: its unified channel has a numeric raw member.
        const kelm::GuardedPtr<UnifiedChannel> input = channels().addChannel(1, L"Gear Input");
        gear = add("Gear");
        channels().setPrimarySource(gear, kelm::GuardedPtr<Channel>(input));
        gear->setSensorType(TID_BIT_STRING);
        notification = channels().addChannel(9, L"Low Fuel");

        for (int n = 1; userRows() < UserChannels; ++n)
            add(("Channel " + std::to_string(n)).c_str());
        m_history.clearUndo();
    }

    ~ChannelListsTest() override
    {
        // Windows first, now and not at some later idle time: they hold the setup and its models.
        wxFrame* const going = frame.release();
        going->Destroy();
        testsupport::runEventLoopUntil([going] { return !wxTheApp->IsScheduledForDestruction(going); });
        m_model.reset();
    }

    UnifiedChannelModel& channels() { return *model().unifiedChannelModel(); }

    kelm::GuardedPtr<UnifiedChannel> add(const char* name, int kind = 6)
    {
        const kelm::GuardedPtr<UnifiedChannel> added = channels().addChannel(kind, kelm::String::fromUtf8(name));
        EXPECT_TRUE(added) << name;
        return added;
    }

    kelm::GuardedPtr<Channel> named(const char* name)
    {
        return kelm::GuardedPtr<Channel>(channels().findByName(kelm::String::fromUtf8(name)));
    }

    // The rows of channels that are not predefined.
    int userRows()
    {
        int count = 0;
        for (int row = 0; row < channels().rowCount(); ++row) {
            const kelm::GuardedPtr<UnifiedChannel> channel = channels().channelAt(row);
            if (channel && !channel->kindFlags().has(ChannelFilterFlag::Predefined))
                ++count;
        }
        return count;
    }

    kelm::RefCountedGuardedPtr<ChannelFilterModel> filterModel(ChannelFilterFlags filter)
    {
        return model().channelFilterModel(filter);
    }

    // A shown frame holding window alone, sized for the screenshots; a one-line window keeps
    // its height at the top.
    template <class Window>
    Window* inFrame(Window* window, const wxSize& size = wxSize(360, 420), bool fill = true)
    {
        testsupport::showAloneInFrame(*frame, *window, size, fill);
        return window;
    }

    struct FrameDeleter
    {
        void operator()(wxFrame* window) const
        {
            if (window != nullptr)
                window->Destroy();
        }
    };

    // Declared before the frame: the windows go first.
    ScopedChannelCompanion m_companion;
    std::unique_ptr<wxFrame, FrameDeleter> frame{new wxFrame(nullptr, wxID_ANY, L"Channel lists", wxPoint(40, 40))};
    kelm::GuardedPtr<UnifiedChannel> oilTemp;
    kelm::GuardedPtr<UnifiedChannel> rpmOutput;
    kelm::GuardedPtr<UnifiedChannel> gear;
    kelm::GuardedPtr<UnifiedChannel> notification;
};
