// The preferences' snapshot and the locked-setup auto-save options as the store reads them:
// stored names of any case, unknown or missing ones, the help-generation override of the
// overwrite rule, and a snapshot put back telling each window once.
#include "settings_usersettings.h"

#include "export/setup_autosavelockedsetup.h"

#include "gui/app/kelm_gui_wx_settingsevent.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"

#include "testsupport.h"
#include "testsupport_gui.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <optional>
#include <string>

using kelm::String;
using kelm::Variant;

namespace {

// Puts values and option texts into a UserSettings and checks what its typed getters, its
// snapshots and the application's windows make of them. The fixture makes a new store for each
// test and afterwards restores the process-wide state, namely the help-generation hook, the theme
// and the colour overrides. Option tests compare the stored text with the enum value read from it,
// in both directions. Snapshot tests edit the store after createMemento(), pass the memento to
// restoreMemento() and count the events that reach a real frame and its panel.
class PreferenceStoreTest : public testing::Test
{
protected:
    // Every store made here sets the run's theme: put back after.
    ~PreferenceStoreTest() override
    {
        // The test that sets the hook also resets it, but this covers an early exit there, after
        // which later tests would read AlwaysOverwrite.
        setAutoSaveHelpGenerationHook([] { return false; });
        testsupport::testApp().setTheme(m_theme);
        for (int i = 0; i < kelm::gui::wx::SystemColourCount; ++i)
            kelm::gui::wx::setSystemColourOverride(i, kelm::gui::wx::Rgba{0, 0, 0, 0});
    }

    testsupport::TempDir m_dir;
    // Must stay above m_store: members are initialised in order of declaration, and creating the
    // store sets the theme that is to be remembered here.
    int m_theme = testsupport::testApp().theme();
    UserSettings m_store;
};

// The expected value is the enum's number, so that three different enums fit one table. No text
// and an empty text are separate cases.
struct StoredText
{
    const char* key;
    std::optional<std::string> text;   // nullopt: the key is not stored
    int expected;
};

// A key that is neither of the first two is read as the overwrite rule, so a further option needs
// its own branch.
int readOption(const UserSettings& store, const std::string& key)
{
    if (key == AutoSaveLockedSetupService::ModeKey)
        return static_cast<int>(store.autoSaveLockedSetupOption());
    if (key == AutoSaveLockedSetupService::NamingKey)
        return static_cast<int>(store.autoSaveLockedSetupNamingOption());
    return static_cast<int>(store.autoSaveLockedSetupOverwriteOption());
}

TEST_F(PreferenceStoreTest, StoredOptionTextsReadByTheirTablesInAnyCase)
{
    const char* const mode = AutoSaveLockedSetupService::ModeKey;
    const char* const naming = AutoSaveLockedSetupService::NamingKey;
    const char* const overwrite = AutoSaveLockedSetupService::OverwriteKey;
    // Unknown, empty and missing texts give 0, which is Never for the mode, MatchSetup for the
    // naming and AlwaysAsk for the overwrite rule. The same word can differ by table: "Never" is 0
    // as a mode but 2 as an overwrite rule.
    const StoredText cases[] = {
        {mode, "onsave", 1},
        {mode, "OnSave", 1},
        {mode, "ONSAVE", 1},
        {mode, "wHeNpRoGrAmMiNg", 2},
        {mode, "Never", 0},
        {mode, "On Save", 0},   // the label shown is no stored name
        {mode, "sometimes", 0},
        {mode, "", 0},
        {mode, std::nullopt, 0},
        {naming, "md5", 1},
        {naming, "matchsetupdotmd5", 2},
        {naming, "MatchSetup", 0},
        {naming, "sha1", 0},
        {naming, std::nullopt, 0},
        {overwrite, "alwaysoverwrite", 1},
        {overwrite, "NEVER", 2},
        {overwrite, "AlwaysAsk", 0},
        {overwrite, "ask", 0},
        {overwrite, std::nullopt, 0},
    };
    for (const StoredText& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.text.value_or("<none>"));
        // One store serves all the cases, so without this a row with no text would read the text
        // of the row before.
        m_store.remove(String::fromUtf8(c.key));
        if (c.text)
            m_store.setValue(String::fromUtf8(c.key), Variant(String::fromUtf8(*c.text)));
        EXPECT_EQ(readOption(m_store, c.key), c.expected);
    }
}

TEST_F(PreferenceStoreTest, OptionsAreWrittenAsTheirNamesAndReadBack)
{
    // The three values chosen all have the number 2 and not the fallback 0, so a setter that
    // stored nothing would be noticed.
    m_store.setAutoSaveLockedSetupOption(kelm::AutoSaveLockedSetup::WhenProgramming);
    m_store.setAutoSaveLockedSetupNamingOption(kelm::AutoSaveLockedSetupNaming::MatchSetupDotMD5);
    m_store.setAutoSaveLockedSetupOverwriteOption(kelm::OverwriteAutoSave::Never);
    // Keys and names are written out here, so renaming either fails the test; settings already
    // stored under the old ones would no longer be read.
    EXPECT_EQ(m_store.value(L"auto_save_locked_setup", Variant()).toString(), L"WhenProgramming");
    EXPECT_EQ(m_store.value(L"auto_save_locked_setup_naming", Variant()).toString(), L"MatchSetupDotMD5");
    EXPECT_EQ(m_store.value(L"auto_save_locked_setup_overwrite", Variant()).toString(), L"Never");
    EXPECT_EQ(m_store.autoSaveLockedSetupOption(), kelm::AutoSaveLockedSetup::WhenProgramming);
    EXPECT_EQ(m_store.autoSaveLockedSetupNamingOption(), kelm::AutoSaveLockedSetupNaming::MatchSetupDotMD5);
    EXPECT_EQ(m_store.autoSaveLockedSetupOverwriteOption(), kelm::OverwriteAutoSave::Never);
}

TEST_F(PreferenceStoreTest, HelpGenerationReadsTheOverwriteChoiceAsAlwaysOverwrite)
{
    m_store.setAutoSaveLockedSetupOverwriteOption(kelm::OverwriteAutoSave::Never);
    m_store.setAutoSaveLockedSetupOption(kelm::AutoSaveLockedSetup::OnSave);
    // Set after the options are stored, which shows that the hook is asked at each read and not
    // when a value is set.
    setAutoSaveHelpGenerationHook([] { return true; });
    EXPECT_EQ(m_store.autoSaveLockedSetupOverwriteOption(), kelm::OverwriteAutoSave::AlwaysOverwrite);
    // Only the overwrite rule is forced, and nothing stored changes.
    EXPECT_EQ(m_store.autoSaveLockedSetupOption(), kelm::AutoSaveLockedSetup::OnSave);
    EXPECT_EQ(m_store.value(L"auto_save_locked_setup_overwrite", Variant()).toString(), L"Never");
    setAutoSaveHelpGenerationHook([] { return false; });
    EXPECT_EQ(m_store.autoSaveLockedSetupOverwriteOption(), kelm::OverwriteAutoSave::Never);
}

// A top window with one child, counting the settings-changed events each receives.
class CountingWindows
{
public:
    CountingWindows()
        : m_frame(new wxFrame(nullptr, wxID_ANY, "top")), m_child(new wxPanel(m_frame))
    {
        m_previousTop = wxTheApp->GetTopWindow();
        // The frame is the application's top window only while this object lives. The previous one
        // is kept so that the application is not left pointing to a destroyed frame.
        wxTheApp->SetTopWindow(m_frame);
        m_frame->Bind(kelm::gui::wx::settingsChangedEventType, [this](wxEvent&) { ++frameEvents; });
        // Neither handler calls Skip(), so an event the panel has handled does not travel on to
        // the frame and get counted there too.
        m_child->Bind(kelm::gui::wx::settingsChangedEventType, [this](wxEvent&) { ++childEvents; });
    }
    ~CountingWindows()
    {
        wxTheApp->SetTopWindow(m_previousTop);
        m_frame->Destroy();
    }
    // A copy would destroy the same frame twice, and the bound handlers would still count into the
    // first object.
    CountingWindows(const CountingWindows&) = delete;
    CountingWindows& operator=(const CountingWindows&) = delete;

    int frameEvents = 0;
    int childEvents = 0;

private:
    // Declared before m_child, which needs it as parent during initialisation. Destroying the
    // frame takes the panel with it.
    wxFrame* m_frame;   // owned by the toolkit; destroyed above
    wxPanel* m_child;
    wxWindow* m_previousTop = nullptr;
};

TEST_F(PreferenceStoreTest, RestoringASnapshotPutsValuesBackAndTellsEachWindowOnce)
{
    m_store.setValue(L"tooltip_show", Variant(4.0));
    m_store.setAutoSaveLockedSetupOption(kelm::AutoSaveLockedSetup::OnSave);
    m_store.setAutoSaveLockedSetupEmbedFilenameOption(false);
    const kelm::RCPtr<SettingsMemento> snapshot = m_store.createMemento();

    // All three values are changed, so each check after the restore can fail.
    m_store.setValue(L"tooltip_show", Variant(9.5));
    m_store.setAutoSaveLockedSetupOption(kelm::AutoSaveLockedSetup::WhenProgramming);
    m_store.setAutoSaveLockedSetupEmbedFilenameOption(true);

    // Created after the edits, so that only events from the restores are counted.
    CountingWindows windows;
    m_store.restoreMemento(*snapshot);
    EXPECT_DOUBLE_EQ(m_store.value(L"tooltip_show", Variant(0.0)).toDouble(), 4.0);
    EXPECT_EQ(m_store.autoSaveLockedSetupOption(), kelm::AutoSaveLockedSetup::OnSave);
    EXPECT_FALSE(m_store.autoSaveLockedSetupEmbedFilenameOption());
    // Three values go back but each window hears of it once: the event is sent for the restore,
    // not for each value.
    EXPECT_EQ(windows.frameEvents, 1);
    EXPECT_EQ(windows.childEvents, 1);

    // The snapshot outlives the restore: taken again, it still gives the same values.
    m_store.setAutoSaveLockedSetupOption(kelm::AutoSaveLockedSetup::Never);
    m_store.restoreMemento(*snapshot);
    EXPECT_EQ(m_store.autoSaveLockedSetupOption(), kelm::AutoSaveLockedSetup::OnSave);
    EXPECT_EQ(windows.frameEvents, 2);
}

TEST_F(PreferenceStoreTest, ASnapshotIsNotChangedByLaterEdits)
{
    m_store.setValue(L"tooltip_dwell", Variant(1.5));
    const kelm::RCPtr<SettingsMemento> before = m_store.createMemento();
    m_store.setValue(L"tooltip_dwell", Variant(3.0));
    const kelm::RCPtr<SettingsMemento> after = m_store.createMemento();

    UserSettings other;
    // The snapshot goes into a store other than the one it was taken from, so its values must be
    // held in the memento itself.
    other.restoreMemento(*before);
    EXPECT_DOUBLE_EQ(other.value(L"tooltip_dwell", Variant(0.0)).toDouble(), 1.5);
    other.restoreMemento(*after);
    EXPECT_DOUBLE_EQ(other.value(L"tooltip_dwell", Variant(0.0)).toDouble(), 3.0);
}

} // namespace
