// The locked copy after a save: which setting values hand the path to the process-wide
// service, the service's build reporting through the toolkit's notifications, the overwrite
// question as a task dialog answered through the modal presenter, the service following that
// answer, and the notifications' level, markup and lifetime.
#include "services/mainframe_lockedsetupautosave.h"

#include "settings_usersettings.h"

#include "document/setup_tempfolder.h"
#include "export/setup_lockedsetup.h"

#include "data/kelm_variant.h"
#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/buttons/kelm_gui_wx_label.h"
#include "gui/dialogs/kelm_gui_wx_modalpresenter.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "gui/popups/kelm_gui_wx_notification.h"
#include "gui/app/kelm_gui_wx_panel.h"

#include "testsupport.h"
#include "testsupport_eventloop.h"
#include "testsupport_gui.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/weakref.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using kelm::AutoSaveLockedSetup;
using kelm::String;
using kelm::gui::wx::Notification;
using kelm::gui::wx::NotificationController;
using kelm::gui::wx::TaskDialog;
using testing::HasSubstr;

namespace fs = std::filesystem;

namespace {

const String ModeKey = String::fromUtf8(AutoSaveLockedSetupService::ModeKey);
const String OverwriteKey = String::fromUtf8(AutoSaveLockedSetupService::OverwriteKey);

String str(const fs::path& path)
{
    return String::fromUtf8(path.string());
}

// The notifications added to the controller since the scope began.
class NewNotifications
{
public:
    NewNotifications() : m_before(NotificationController::instance().notifications().size()) {}
    ~NewNotifications()
    {
        for (const std::shared_ptr<Notification>& notification : added())
            notification->close();
    }
    NewNotifications(const NewNotifications&) = delete;
    NewNotifications& operator=(const NewNotifications&) = delete;

    std::vector<std::shared_ptr<Notification>> added() const
    {
        const auto& all = NotificationController::instance().notifications();
        if (all.size() <= m_before)
            return {};
        return {all.begin() + static_cast<std::ptrdiff_t>(m_before), all.end()};
    }

private:
    std::size_t m_before;
};

// A main window of the test's own: the application's top window, which the question goes
// over, and the window the notifications' pop-ups belong to.
class LockedSetupAutoSaveTest : public testing::Test
{
protected:
    LockedSetupAutoSaveTest()
        : m_frame(new wxFrame(nullptr, wxID_ANY, L"main", wxDefaultPosition, wxSize(800, 600))),
          m_previousTop(wxTheApp->GetTopWindow()),
          m_previousTitle(kelm::gui::wx::msgbox::applicationTitle())
    {
        m_frame->Show();
        wxTheApp->SetTopWindow(m_frame.get());
        if (!NotificationController::instance().hasMainWindow())
            NotificationController::instance().setMainWindow(m_frame.get());
        kelm::gui::wx::msgbox::setApplicationTitle(L"KELM Screen Mill");
        AutoSaveLockedSetupService::forgetDontAskAgain();
        destroyLockedSetupService();
    }
    ~LockedSetupAutoSaveTest() override
    {
        destroyLockedSetupService();
        AutoSaveLockedSetupService::forgetDontAskAgain();
        kelm::gui::wx::setModalPresenter(nullptr);
        UserSettings::instance().remove(ModeKey);
        UserSettings::instance().remove(OverwriteKey);
        kelm::gui::wx::msgbox::setApplicationTitle(m_previousTitle);
        wxTheApp->SetTopWindow(m_previousTop);
        if (m_frame) {
            m_frame->Destroy();
            testsupport::runEventLoopUntil([this] { return !m_frame; });
        }
    }

    static void setMode(const wchar_t* name)
    {
        if (name == nullptr)
            UserSettings::instance().remove(ModeKey);
        else
            UserSettings::instance().setValue(ModeKey, kelm::Variant(String(name)));
    }

    // A locked setup in a temporary file, as the service's worker leaves it for the GUI thread.
    static std::pair<std::shared_ptr<LockedSetup>, String> builtLockedSetup()
    {
        std::vector<std::uint8_t> binary = {'P', 'X', '1', '1', ' ', 'v', '3', '.', '0', '0', 0, 0, 0, 0};
        for (int i = 0; i < 200; ++i)
            binary.push_back(static_cast<std::uint8_t>(i * 7));
        auto locked = std::make_shared<LockedSetup>();
        locked->create();
        locked->writeData(binary);
        const String temporary = makeTempFileName(String(L"ls"));
        EXPECT_EQ(locked->save(temporary), 0);
        return {locked, temporary};
    }

    wxWeakRef<wxFrame> m_frame;
    wxWindow* m_previousTop;
    String m_previousTitle;
    testsupport::TempDir m_dir;
};

TEST_F(LockedSetupAutoSaveTest, OnlyOnSaveWithAPathHandsTheSavedSetupToTheService)
{
    struct Case
    {
        const wchar_t* mode;   // null: not stored
        bool withPath;
        bool requested;
    };
    const Case cases[] = {
        {nullptr, true, false},           {L"Never", true, false},  {L"WhenProgramming", true, false},
        {L"NoSuchMode", true, false},     {L"1", true, false},      {L"OnSave", false, false},
        // Names are compared regardless of case, as the preferences read them.
        {L"onsave", true, true},          {L"OnSave", true, true},
    };
    const String path = str(m_dir / "none.ksm");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode == nullptr ? "absent" : String(c.mode).toUtf8());
        SCOPED_TRACE(c.withPath);
        destroyLockedSetupService();
        setMode(c.mode);
        EXPECT_EQ(autoSaveLockedSetupAfterSave(c.withPath ? path : String()), c.requested);
        EXPECT_EQ(lockedSetupServiceExists(), c.requested) << "made only when a path is handed over";
    }
}

TEST_F(LockedSetupAutoSaveTest, AHandedOverPathIsBuiltAndItsFailureNotified)
{
    const NewNotifications notifications;
    setMode(L"OnSave");
    // No setup at that path: the build fails in the background and says so.
    const fs::path setup = m_dir / "car.ksm";
    ASSERT_TRUE(autoSaveLockedSetupAfterSave(str(setup)));
    ASSERT_TRUE(testsupport::runEventLoopUntil([&] { return !notifications.added().empty(); },
                                               std::chrono::seconds(60)));
    const std::shared_ptr<Notification> shown = notifications.added().front();
    EXPECT_EQ(shown->kind, Notification::Error);
    EXPECT_THAT(shown->text.toUtf8(), HasSubstr("Failed to open file"));
    // The build of that very path: its log lies next to it.
    EXPECT_THAT(testsupport::readFile(m_dir / "car.ksm.log"), HasSubstr("Error: Failed to open file"));

    EXPECT_TRUE(lockedSetupServiceExists());
    destroyLockedSetupService();
    EXPECT_FALSE(lockedSetupServiceExists());
    destroyLockedSetupService();
    EXPECT_FALSE(lockedSetupServiceExists());
}

TEST_F(LockedSetupAutoSaveTest, TheQuestionNamesTheFileAndWhenTheCopyIsMade)
{
    const std::pair<AutoSaveLockedSetup, const char*> cases[] = {
        {AutoSaveLockedSetup::OnSave, "of the setup when saving."},
        {AutoSaveLockedSetup::WhenProgramming, "of the setup when programming the display."},
    };
    for (const auto& [mode, when] : cases) {
        SCOPED_TRACE(when);
        const TaskDialog::Config config = overwritePromptConfig(L"/setups/a & b.ksmp", mode);
        EXPECT_EQ(config.title, L"KELM Screen Mill");
        EXPECT_EQ(config.mainInstruction, L"Overwrite Locked Setup?");
        EXPECT_EQ(config.content.toUtf8(),
                  std::string("KELM Screen Mill is configured to automatically save a compiled / locked version\n") +
                      when + "\n\nThis feature can be configured in the application preferences.");
        ASSERT_EQ(config.commandLinks.size(), 2u);
        EXPECT_EQ(config.commandLinks[0].id, 5103);
        EXPECT_EQ(config.commandLinks[0].label, L"Overwrite");
        EXPECT_EQ(config.commandLinks[0].note, L"a & b.ksmp will be overwritten");
        EXPECT_EQ(config.commandLinks[1].id, 5104);
        EXPECT_EQ(config.commandLinks[1].label, L"Don't Overwrite");
        EXPECT_EQ(config.commandLinks[1].note, L"a & b.ksmp will not be overwritten");
        EXPECT_TRUE(config.buttons.empty()) << "closing the question is the third answer";
        EXPECT_EQ(config.checkBoxText, L"Don't ask again this session");
    }
    EXPECT_EQ(overwritePromptFooter(), L"This can be permanently disabled in the application preferences.");
}

TEST_F(LockedSetupAutoSaveTest, TheQuestionIsATaskDialogOverTheTopWindowAnsweredThroughThePresenter)
{
    struct Case
    {
        int answer;
        bool tick;
    };
    const Case cases[] = {{5103, true}, {5103, false}, {5104, true}, {5104, false}, {5101, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        SCOPED_TRACE(c.tick);
        std::vector<std::string> seen;
        kelm::gui::wx::setModalPresenter([&](wxDialog& dialog) {
            auto* const task = dynamic_cast<TaskDialog*>(&dialog);
            if (task == nullptr) {
                ADD_FAILURE() << "not a task dialog";
                return 5101;
            }
            EXPECT_EQ(dialog.GetParent(), m_frame.get());
            seen.push_back(task->headingLabel()->fullText().toUtf8());
            // The footer holds the check box and the footer line under it.
            bool footerLine = false;
            for (wxWindow* const child : task->footerPanel()->GetChildren()) {
                if (const auto* const label = dynamic_cast<kelm::gui::wx::Label*>(child))
                    footerLine = footerLine || label->fullText() == overwritePromptFooter();
            }
            EXPECT_TRUE(footerLine);
            if (task->checkBox() == nullptr) {
                ADD_FAILURE() << "no check box";
                return 5101;
            }
            task->checkBox()->SetValue(c.tick);
            return c.answer;
        });
        TaskDialogOverwritePrompt prompt;
        const AutoSaveOverwritePrompt::Answer answer = prompt.ask(L"/setups/car.ksmp", AutoSaveLockedSetup::OnSave);
        EXPECT_EQ(answer.button, c.answer);
        EXPECT_EQ(answer.dontAskAgain, c.tick);
        EXPECT_EQ(seen, std::vector<std::string>{"Overwrite Locked Setup?"});
    }
}

TEST_F(LockedSetupAutoSaveTest, AnExistingCopyIsReplacedOnlyWhenTheQuestionSaysSo)
{
    struct Case
    {
        const char* name;
        std::vector<int> answers;   // one per placing, in turn
        bool tick;
        std::vector<bool> replaced;
        int asked;
    };
    const Case cases[] = {
        {"overwrite", {5103}, false, {true}, 1},
        {"don't overwrite", {5104}, false, {false}, 1},
        {"closed", {5101}, false, {false}, 1},
        // Ticked with "Don't Overwrite": the next existing copy is kept without a question.
        {"don't overwrite, don't ask again", {5104, 5103}, true, {false, false}, 1},
        {"overwrite, don't ask again", {5103, 5104}, true, {true, true}, 1},
        // Closing stores nothing, ticked or not.
        {"closed with the tick", {5101, 5103}, true, {false, true}, 2},
    };
    const fs::path setup = m_dir / "car.ksm";
    const fs::path target = m_dir / "car.ksmp";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AutoSaveLockedSetupService::forgetDontAskAgain();
        std::size_t asked = 0;
        kelm::gui::wx::setModalPresenter([&](wxDialog& dialog) {
            if (auto* const task = dynamic_cast<TaskDialog*>(&dialog); task != nullptr && task->checkBox() != nullptr)
                task->checkBox()->SetValue(c.tick);
            const int answer = c.answers.at(std::min(asked, c.answers.size() - 1));
            ++asked;
            return answer;
        });
        for (std::size_t i = 0; i < c.replaced.size(); ++i) {
            SCOPED_TRACE(i);
            const NewNotifications notifications;
            testsupport::writeFile(target, "the copy before");
            const auto [locked, temporary] = builtLockedSetup();
            lockedSetupService().finishSave(locked, str(setup), temporary);
            const bool replaced = testsupport::readFile(target) != "the copy before";
            EXPECT_EQ(replaced, c.replaced[i]);
            const auto added = notifications.added();
            if (c.replaced[i]) {
                ASSERT_EQ(added.size(), 1u);
                EXPECT_EQ(added[0]->kind, Notification::Information);
                EXPECT_EQ(added[0]->text, String(L"Locked setup saved to ") + str(target));
                ASSERT_EQ(added[0]->buttons.size(), 1u);
                EXPECT_EQ(added[0]->buttons[0].label, L"Explore");
                EXPECT_TRUE(static_cast<bool>(added[0]->buttons[0].action));
                ASSERT_NE(added[0]->panel.get(), nullptr);
                EXPECT_EQ(added[0]->panel->lifetime(), AutoSaveNotificationMilliseconds);
            } else {
                EXPECT_TRUE(added.empty()) << "a kept copy shows nothing";
            }
        }
        EXPECT_EQ(asked, static_cast<std::size_t>(c.asked));
    }
}

TEST_F(LockedSetupAutoSaveTest, ACopyWhereNoneExistsIsPlacedWithoutAQuestion)
{
    int asked = 0;
    kelm::gui::wx::setModalPresenter([&asked](wxDialog&) {
        ++asked;
        return 5104;
    });
    const NewNotifications notifications;
    const auto [locked, temporary] = builtLockedSetup();
    lockedSetupService().finishSave(locked, str(m_dir / "new.ksm"), temporary);
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(fs::exists(m_dir / "new.ksmp"));
    EXPECT_EQ(notifications.added().size(), 1u);
}

TEST_F(LockedSetupAutoSaveTest, NotificationsShowTheirLevelForFiveSecondsAndIgnoreOtherLevels)
{
    const std::pair<int, std::optional<int>> cases[] = {
        {1, Notification::Error}, {2, Notification::Warning}, {3, Notification::Information},
        {0, std::nullopt},        {4, std::nullopt},          {-1, std::nullopt},
    };
    ToolkitAutoSaveNotifications presenter;
    for (const auto& [level, kind] : cases) {
        SCOPED_TRACE(level);
        const NewNotifications notifications;
        presenter.show(level, L"Failed to save locked setup\n\n/a<b>.ksmp\n\nFile move failed.");
        const auto added = notifications.added();
        if (!kind) {
            EXPECT_TRUE(added.empty());
            continue;
        }
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(added[0]->kind, *kind);
        EXPECT_EQ(added[0]->text, L"Failed to save locked setup<br/><br/>/a&lt;b&gt;.ksmp<br/><br/>File move failed.");
        EXPECT_TRUE(added[0]->buttons.empty());
        ASSERT_NE(added[0]->panel.get(), nullptr);
        EXPECT_EQ(added[0]->panel->lifetime(), AutoSaveNotificationMilliseconds);
    }
}

TEST_F(LockedSetupAutoSaveTest, NotificationTextIsEscapedBeforeItBecomesMarkup)
{
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"plain", L"plain"},
        {L"a\nb", L"a<br/>b"},
        {L"\n\n", L"<br/><br/>"},
        {L"<br>", L"&lt;br&gt;"},
        {L"Tom & \"Jerry's\"", L"Tom &amp; \"Jerry's\""},
        // Blanks show as typed, those that begin a line too.
        {L"Saved to:\n  /tmp/a  b", L"Saved to:<br/>&nbsp;&nbsp;/tmp/a &nbsp;b"},
        {L"", L""},
    };
    for (const auto& [text, markup] : cases)
        EXPECT_EQ(notificationMarkup(text), String(markup)) << String(text).toUtf8();
}

// The close step that ends the application deletes the service while its worker may still be
// building and posting: the build is finished, what it posted finds no service, and a later
// save makes a new one.
TEST_F(LockedSetupAutoSaveTest, DeletedWhileItsBuildsArePostingNothingReachesTheGoneService)
{
    const NewNotifications notifications;
    setMode(L"OnSave");
    for (const char* name : {"first.ksm", "second.ksm", "third.ksm"})
        ASSERT_TRUE(autoSaveLockedSetupAfterSave(str(m_dir / name)));
    destroyLockedSetupService();
    EXPECT_FALSE(lockedSetupServiceExists());
    testsupport::runPendingEvents();

    ASSERT_TRUE(autoSaveLockedSetupAfterSave(str(m_dir / "later.ksm")));
    EXPECT_TRUE(lockedSetupServiceExists());
    ASSERT_TRUE(testsupport::runEventLoopUntil(
        [&] {
            for (const auto& shown : notifications.added()) {
                if (shown->text.Contains(L"Failed to open file"))
                    return fs::exists(m_dir / "later.ksm.log");
            }
            return false;
        },
        std::chrono::seconds(60)));
    destroyLockedSetupService();
}

} // namespace
