// What the channel editor controls are tested over: a new setup of a display that offers every
// filter kind (or of one that offers few), with the channel models, the program's help texts
// and icons, the property editors and the channel picker as their editor installed, an undo
// history, a shown frame to put windows in, and a modal presenter that lets a test look at a
// dialog and answer it.
#pragma once

#include "install/channeleditors_install.h"

#include "support/actions_testresources.h"
#include "support/test_channelcompanionfixture.h"
#include "support/test_setupchannelfixture.h"

#include "channels/setup_setupchannel.h"
#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "channels/setup_unitpreferences.h"

#include "storage_ids.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/properties/kelm_gui_propertyeditors.h"
#include "model/kelm_properties.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace controlstest {

// Display 7 offers neither the time filters nor the average; its default filter is the value
// reject.
inline constexpr std::uint16_t FewKindsDisplay = 7;

// Answers every modal dialog through the function while it lives.
class Presenter
{
public:
    explicit Presenter(std::function<int(wxDialog&)> answer)
        : m_previous(kelm::gui::wx::setModalPresenter(std::move(answer)))
    {
    }
    ~Presenter() { kelm::gui::wx::setModalPresenter(std::move(m_previous)); }
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

private:
    kelm::gui::wx::ModalPresenter m_previous;
};

// Message boxes become the last error text while it lives.
class Suppressed
{
public:
    Suppressed()
    {
        ++kelm::gui::wx::msgbox::messageBoxSuppression();
        kelm::gui::wx::msgbox::setLastErrorText(kelm::String());
    }
    ~Suppressed() { --kelm::gui::wx::msgbox::messageBoxSuppression(); }
    Suppressed(const Suppressed&) = delete;
    Suppressed& operator=(const Suppressed&) = delete;

    static std::string text() { return kelm::gui::wx::msgbox::lastErrorText().toUtf8(); }
};

// The property of the set with that label; null when none has it.
inline kelm::Property* propertyLabelled(kelm::Properties& properties, const char* label)
{
    for (const auto& row : properties.flatList().rows())
        if (row->property->label().toUtf8() == label)
            return row->property.get();
    return nullptr;
}

inline std::vector<std::string> labelsOf(kelm::Properties* properties)
{
    std::vector<std::string> labels;
    if (properties != nullptr)
        for (const auto& row : properties->flatList().rows())
            labels.push_back(row->property->label().toUtf8());
    return labels;
}

} // namespace controlstest

class ChannelControlsTest : public SetupChannelTest
{
protected:
    ChannelControlsTest()
    {
        actions_test::loadShippedIcons();
        actions_test::loadShippedHelp();
        kelm::gui::wx::installPropertyEditors();
        channeleditors::installChannelEditors();
        useDisplay(DisplayType);
    }

    ~ChannelControlsTest() override
    {
        // Windows first, now and not at some later idle time: they hold the setup's items.
        wxFrame* const going = frame.release();
        going->Destroy();
        testsupport::runEventLoopUntil([going] { return !wxTheApp->IsScheduledForDestruction(going); });
        testsupport::runPendingEvents();
        m_model.reset();
    }

    // A new setup of the display in place of the one before; its loading fills the shared
    // filter kind list for that display.
    void useDisplay(std::uint16_t displayType)
    {
        useSetup(newSetupModel(displayType));
        model().unitPreferences()->setAutoApply(false);
        m_history.clearUndo();
    }

    UnifiedChannelModel& channels() { return *model().unifiedChannelModel(); }

    // An output channel as the user adds one.
    kelm::GuardedPtr<UnifiedChannel> userChannel(const char* name)
    {
        const kelm::GuardedPtr<UnifiedChannel> added = channels().addChannel(6, kelm::String::fromUtf8(name));
        EXPECT_TRUE(added) << name;
        channels().applyPendingChanges();
        return added;
    }

    // A filter channel of the sensor type, a time filter also of its kind, as the setup adds it.
    kelm::RCPtr<SetupItem> filterChannel(std::uint16_t sensorTid, const char* name, int timeFilterKind = -1)
    {
        kelm::RCPtr<SetupItem> item(model().addChannelWithTID(sensorTid, kelm::String::fromUtf8(name)).get());
        EXPECT_TRUE(item) << name;
        if (item && timeFilterKind >= 0)
            edit([&] {
                item->getReference(SensorReference)
                    ->insertValueT(VID_ROLLING_MODIFIER, static_cast<std::uint16_t>(timeFilterKind));
            });
        channels().applyPendingChanges();
        m_history.clearUndo();
        return item;
    }

    // A shown frame holding window alone, sized for the screenshots.
    template <class Window>
    Window* inFrame(Window* window, const wxSize& size = wxSize(420, 360), bool fill = true)
    {
        testsupport::showAloneInFrame(*frame, *window, size, fill);
        return window;
    }

    // Shows a dialog the presenter was handed, lets it paint, and saves its screenshot.
    static void screenshotOf(wxDialog& dialog, const std::string& name)
    {
        dialog.Show();
        dialog.Raise();
        dialog.Update();
        testsupport::runPendingEvents();
        testsupport::saveScreenshot(&dialog, name);
        dialog.Hide();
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
    std::unique_ptr<wxFrame, FrameDeleter> frame{new wxFrame(nullptr, wxID_ANY, L"Channel controls", wxPoint(40, 40))};
};
