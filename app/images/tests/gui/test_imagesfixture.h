// A new setup on an 800 x 480 display with the channel and graphic companions, graphics made
// from filled pictures or image files, graphic selectors, a frame for the windows, and the
// test's answers to modal dialogs and file dialogs.
#pragma once

#include "support/actions_testresources.h"
#include "support/test_channelcompanionfixture.h"
#include "support/test_setupchannelfixture.h"

#include "graphics/setup_graphic.h"
#include "graphics/setup_graphicmodels.h"

#include "storage_ids.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/dialogs/kelm_gui_wx_filedialog.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "system/kelm_path.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

inline wxBitmap filledBitmap(int width, int height, unsigned char red = 200, unsigned char green = 10)
{
    wxImage image(width, height, false);
    image.SetRGB(wxRect(0, 0, width, height), red, green, 10);
    return wxBitmap(image);
}

// Every text the window and its descendants show.
inline void collectTexts(wxWindow& window, std::vector<std::string>& texts)
{
    if (const auto* box = dynamic_cast<const wxMessageDialog*>(&window))
        texts.push_back(box->GetMessage().utf8_string());
    if (const auto* label = dynamic_cast<const kelm::gui::wx::Label*>(&window))
        texts.push_back(label->fullText().utf8_string());
    const wxString label = window.GetLabel();
    if (!label.empty())
        texts.push_back(label.utf8_string());
    for (wxWindow* child : window.GetChildren())
        collectTexts(*child, texts);
}

// Whether a text of the window holds the text; the message labels wrap at spaces.
inline bool showsText(wxWindow& window, const std::string& text)
{
    std::vector<std::string> texts;
    collectTexts(window, texts);
    for (std::string t : texts) {
        std::replace(t.begin(), t.end(), '\n', ' ');
        if (t.find(text) != std::string::npos)
            return true;
    }
    return false;
}

class ImagesTest : public SetupChannelTest
{
protected:
    ImagesTest()
    {
        actions_test::loadShippedIcons();
        actions_test::loadShippedHelp();
        ensureImageHandlers();
        installGraphicModelCompanions();
        // Again, now that the companions are installed.
        useSetup(newSetupModel(DisplayType));
        m_previousPresenter = kelm::gui::wx::setModalPresenter([this](wxDialog& dialog) {
            titles.push_back(dialog.GetTitle().utf8_string());
            if (!answer)
                return static_cast<int>(wxID_CANCEL);
            return answer(dialog);
        });
        m_previousRunner = kelm::gui::wx::setFileDialogRunner([this](kelm::gui::wx::FileDialog& dialog) {
            fileDialogs.push_back({dialog.GetMessage().utf8_string(), dialog.GetDirectory().utf8_string(),
                                   dialog.GetFilename().utf8_string(), dialog.GetWildcard().utf8_string(),
                                   dialog.GetWindowStyle()});
            kelm::gui::wx::FileDialogResult result;
            result.accepted = !chosenFile.empty();
            if (result.accepted) {
                result.paths.push_back(chosenFile);
                result.directory = kelm::ParentFolder(chosenFile);
            }
            return result;
        });
    }

    ~ImagesTest() override
    {
        kelm::gui::wx::setModalPresenter(std::move(m_previousPresenter));
        kelm::gui::wx::setFileDialogRunner(std::move(m_previousRunner));
        // Windows first, now and not at some later idle time: they hold the setup and its models.
        wxFrame* const going = frame.release();
        going->Destroy();
        testsupport::runEventLoopUntil([going] { return !wxTheApp->IsScheduledForDestruction(going); });
        m_model.reset();
    }

    GraphicModel& graphics() { return *graphicModelOf(model()); }
    GraphicInputModel& inputs() { return *graphicInputModelOf(model()); }
    std::shared_ptr<::Setup> shared() { return m_model; }

    // A new graphic of the setup, as one undo step.
    kelm::GuardedPtr<GraphicSource> addBitmap(const std::string& name, int width = 32, int height = 32,
                                              unsigned char red = 200)
    {
        std::unique_ptr<Graphic> graphic = edit(
            [&] { return Graphic::newFromBitmap(model(), kelm::String::fromUtf8(name), filledBitmap(width, height, red)); });
        return graphics().sourceForItem(graphic->item());
    }

    kelm::String imageFile(const std::string& name, int width, int height, unsigned char red = 200)
    {
        const std::filesystem::path path = m_files / name;
        EXPECT_TRUE(filledBitmap(width, height, red).ConvertToImage().SaveFile(path.string(), wxBITMAP_TYPE_PNG));
        return kelm::String::fromUtf8(path.string());
    }

    kelm::RCPtr<SetupItem> selector(const char* name) { return output(name, 10); }

    int bitmapCount() { return setupItem().childCount(TID_BITMAP); }

    // A shown frame holding the window alone.
    template <class Window>
    Window* inFrame(Window* window, const wxSize& size = wxSize(360, 200), bool fill = true)
    {
        testsupport::showAloneInFrame(*frame, *window, size, fill);
        return window;
    }

    struct FileDialogSeen
    {
        std::string title;
        std::string directory;
        std::string file;
        std::string wildcard;
        long style;
    };

    struct FrameDeleter
    {
        void operator()(wxFrame* window) const
        {
            if (window != nullptr)
                window->Destroy();
        }
    };

    // The modal dialogs' titles, in order; how the test answers them (Cancel when unset).
    std::vector<std::string> titles;
    std::function<int(wxDialog&)> answer;
    // The file the file dialogs answer with; empty cancels them.
    kelm::String chosenFile;
    std::vector<FileDialogSeen> fileDialogs;

    ScopedChannelCompanion m_companion;
    testsupport::TempDir m_files;
    std::unique_ptr<wxFrame, FrameDeleter> frame{new wxFrame(nullptr, wxID_ANY, L"Graphics", wxPoint(40, 40))};

private:
    kelm::gui::wx::ModalPresenter m_previousPresenter;
    kelm::gui::wx::FileDialogRunner m_previousRunner;
};
