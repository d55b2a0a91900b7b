// A setup of pages with the merged tag definitions as its companion (the tags files in the
// sandbox, removed around each test), a frame for the windows and the test's answers to the
// modal boxes and dialogs.
#pragma once

#include "screens/test_screenfixture.h"
#include "support/actions_testresources.h"

#include "document/setup_companions.h"
#include "document/setup_modelicons.h"
#include "screens/setup_tagdefinitions.h"

#include "install/tags_install.h"

#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/icons/kelm_gui_wx_icon.h"
#include "gui/icons/kelm_gui_wx_iconlookup.h"
#include "gui/messages/kelm_gui_wx_taskdialog.h"

#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

// Base for tests of the tag windows. SetUp puts the process-wide hooks in place, then builds the
// setup and the frame; TearDown undoes this with the windows first, then the model, then the
// hooks.
class TagsWindowTest : public screentest::ScreenFixture
{
protected:
    void SetUp() override
    {
        // Files left by a run that broke off would otherwise be merged into this test's
        // definitions.
        removeFiles();
        actions_test::loadShippedIcons();
        actions_test::loadShippedHelp();
        tags::installTagsArea();
        setNamedIconLookup([](const std::string& name) {
            return kelm::gui::wx::iconToVariant(kelm::gui::wx::findIcon(name));
        });
        // Has to be set before build, so that the setup made there finds the factory for its
        // definitions.
        setupCompanionFactories().tagDefinitions = [](::Setup& setup) {
            return std::make_unique<TagDefinitionsModel>(setup);
        };
        build({1, 2, 3, 4, 5, 6, 7});
        // Made last: while build runs, frame is still null, and that is how TearDown tells a call
        // from inside build from the real end of the test.
        frame = new wxFrame(nullptr, wxID_ANY, "tags");
    }

    // The page fixture also calls it before it builds a setup: then only the setup goes.
    void TearDown() override
    {
        if (!frame) {
            ScreenFixture::TearDown();
            return;
        }
        // The member is cleared before the event loop runs, and the lambda keeps its own copy of
        // the address to watch for.
        wxFrame* const going = frame;
        frame = nullptr;
        going->Destroy();
        testsupport::runEventLoopUntil([going] { return !wxTheApp->IsScheduledForDestruction(going); });
        ScreenFixture::TearDown();
        m_model.reset();
        setupCompanionFactories() = m_savedFactories;
        setNamedIconLookup({});
        removeFiles();
    }

    // A missing file is no error for remove, which just returns false; other failures throw.
    static void removeFiles()
    {
        std::filesystem::remove(std::filesystem::path(userTagsFilePath().ToStdWstring()));
        std::filesystem::remove(std::filesystem::path(commonTagsFilePath().ToStdWstring()));
    }

    TagDefinitionsModel& definitions() { return tagDefinitionsOf(*m_model); }
    kelm::RCPtr<SetupItem> pageItem(std::uint16_t number) { return m_screen->page(number); }
    std::string tagsOf(std::uint16_t number) { return m_screen->page(number)->getString(VID_TAGS).toUtf8(); }
    void setTags(std::uint16_t number, const char* text)
    {
        edit([&] { m_screen->page(number)->setUtf8(VID_TAGS, text); });
    }
    // undoPosition counts the steps done, so the latest sits one below it: at position 3 it is
    // entry 2. At least one step must have been made.
    std::string lastStep() const { return m_history->entryCommand(m_history->undoPosition() - 1)->text().toUtf8(); }
    // Reads the file from disk rather than the definitions in memory, so it shows what was really
    // saved.
    std::vector<std::string> userFileNames() const
    {
        std::vector<std::string> names;
        TagDefinitionsFile::load(userTagsFilePath())->forEachTag([&names](const TagDefinitionData& tag) {
            names.push_back(tag.name.toUtf8());
        });
        return names;
    }

    // Every modal window goes to answer; what it showed is kept.
    int present(wxDialog& dialog)
    {
        if (const auto* box = dynamic_cast<const wxMessageDialog*>(&dialog))
            shownTexts.push_back(box->GetMessage().utf8_string());
        if (auto* task = dynamic_cast<kelm::gui::wx::TaskDialog*>(&dialog)) {
            shownTexts.push_back(task->GetTitle().utf8_string());
            if (task->contentLabel())
                shownTexts.push_back(task->contentLabel()->fullText().utf8_string());
        }
        // Without an answer a dialog counts as cancelled, so an unexpected one does not wait for a
        // user.
        return answer ? answer(dialog) : static_cast<int>(wxID_CANCEL);
    }

    wxFrame* frame = nullptr;
    std::function<int(wxDialog&)> answer;
    std::vector<std::string> shownTexts;
    // Declared after answer and shownTexts, so it is destroyed before them and present cannot be
    // reached once they are gone.
    actions_test::PresenterScope presenter{[this](wxDialog& dialog) { return present(dialog); }};
    // Copied when the fixture is constructed, before SetUp replaces a factory, so it holds the
    // state to put back.
    SetupCompanionFactories m_savedFactories = setupCompanionFactories();
};
