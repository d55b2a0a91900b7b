// The logic windows' test setup: the logic tests' display (logic and notification channels,
// latchable alarms and the two alarm LEDs) with every companion installed, a shown frame for
// the window under test, the program's icons for the screenshots, and the clipboard and
// message-box helpers the editor's tests share.
#pragma once

#include "logic/test_logicfixture.h"
#include "support/actions_testresources.h"

#include "channels/setup_unifiedchannel.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "gui/messages/kelm_gui_wx_msgbox.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <memory>
#include <optional>
#include <string>

// While it lives no box shows: each one's text becomes the automation's last error.
struct SuppressedBoxes
{
    SuppressedBoxes()
    {
        ++kelm::gui::wx::msgbox::messageBoxSuppression();
        kelm::gui::wx::msgbox::setLastErrorText(kelm::String());
    }
    ~SuppressedBoxes() { --kelm::gui::wx::msgbox::messageBoxSuppression(); }
    SuppressedBoxes(const SuppressedBoxes&) = delete;
    SuppressedBoxes& operator=(const SuppressedBoxes&) = delete;
    kelm::String last() const { return kelm::gui::wx::msgbox::lastErrorText(); }
};

inline void putOnClipboard(const kelm::String& text)
{
    wxClipboardLocker locker;
    ASSERT_FALSE(!locker);
    wxTheClipboard->SetData(new wxTextDataObject(text));
}

inline std::optional<kelm::String> clipboardText()
{
    wxClipboardLocker locker;
    if (!locker || !wxTheClipboard->IsSupported(wxDataFormat(wxDF_UNICODETEXT)))
        return std::nullopt;
    wxTextDataObject data;
    if (!wxTheClipboard->GetData(data))
        return std::nullopt;
    return kelm::String(data.GetText());
}

class LogicWindowsTest : public LogicTest
{
protected:
    LogicWindowsTest() { actions_test::loadShippedIcons(); }

    ~LogicWindowsTest() override
    {
        // Windows first, now and not at some later idle time: they hold the setup's channels.
        wxFrame* const going = frame.release();
        going->Destroy();
        testsupport::runEventLoopUntil([going] { return !wxTheApp->IsScheduledForDestruction(going); });
    }

    // The setup as the tabs hold it.
    std::shared_ptr<::Setup> sharedSetup() { return m_model; }

    // A shown frame holding the window alone.
    template <class Window>
    Window* inFrame(Window* window, const wxSize& size = wxSize(760, 560))
    {
        testsupport::showAloneInFrame(*frame, *window, size, true);
        return window;
    }

    // A scalar output's unified channel.
    kelm::GuardedPtr<Channel> scalar(const char* name) { return channel(output(name)); }

    struct FrameDeleter
    {
        void operator()(wxFrame* window) const
        {
            if (window != nullptr)
                window->Destroy();
        }
    };

    std::unique_ptr<wxFrame, FrameDeleter> frame{new wxFrame(nullptr, wxID_ANY, L"Logic", wxPoint(40, 40))};
};
