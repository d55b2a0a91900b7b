// The options the preferences dialog edits: the locked-setup auto-save choices as the store
// keeps them (and as the auto-save service reads them), the properties the store adds to the
// dialog's model, and the snapshot Cancel returns to.
#include "settings_usersettings.h"

#include "export/setup_autosavelockedsetup.h"

#include "gui/app/kelm_gui_wx_settingsevent.h"
#include "gui/theme/kelm_gui_wx_systemcolour.h"
#include "model/kelm_property.h"
#include "model/kelm_propertymodel.h"

#include "testsupport.h"
#include "testsupport_gui.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>

#include <string>
#include <vector>

using kelm::AutoSaveLockedSetup;
using kelm::AutoSaveLockedSetupNaming;
using kelm::OverwriteAutoSave;
using kelm::String;
using kelm::Variant;

namespace {

// Every test starts with a new store that has loaded no file, so an option reads as its default
// until the test stores something. The hook, theme and colours live outside the store, and the
// destructor has to undo them for the tests that follow.
class PreferenceOptionsTest : public testing::Test
{
protected:
    // The destructor runs even after a failed ASSERT has left the test body early, so clean-up
    // placed here cannot be skipped.
    ~PreferenceOptionsTest() override
    {
        // Without this a hook set by one test would go on forcing the overwrite rule in the next.
        setAutoSaveHelpGenerationHook(nullptr);
        // Each store made here sets the run's theme and colours: put back after.
        testsupport::testApp().setTheme(m_theme);
        // An override with alpha 0 counts as no override, so this loop hands each colour back to
        // the system.
        for (int i = 0; i < kelm::gui::wx::SystemColourCount; ++i)
            kelm::gui::wx::setSystemColourOverride(i, kelm::gui::wx::Rgba{0, 0, 0, 0});
    }

    // Must stay declared before m_store: members are initialised in declaration order, and the
    // store's constructor changes the theme that is saved here.
    int m_theme = testsupport::testApp().theme();
    UserSettings m_store;
};

// One text is written under all three keys at once, and the three numbers are the enumerator
// values that the options must then read as.
struct StoredText
{
    const char* text;   // null: nothing stored
    int mode;
    int naming;
    int overwrite;
};

// Names match without regard to case; anything else, and nothing, reads as the first entry.
const StoredText StoredTexts[] = {
    {nullptr, 0, 0, 0},
    {"", 0, 0, 0},
    {"onsave", 1, 0, 0},
    {"ONSAVE", 1, 0, 0},
    {"OnSave", 1, 0, 0},
    {"WhenProgramming", 2, 0, 0},
    {"md5", 0, 1, 0},
    {"matchsetupdotmd5", 0, 2, 0},
    {"alwaysoverwrite", 0, 0, 1},
    {"Never", 0, 0, 2},   // the first choice of the mode, the last of the overwrite rule
    {"On Save", 0, 0, 0}, // the grid's label is not the stored name
    {"sometimes", 0, 0, 0},
};

// Because a row's text goes under every key, each row also shows that a name counts only for its
// own option: "md5" gives naming 1 while mode and overwrite stay 0.
TEST_F(PreferenceOptionsTest, StoredNamesReadAsTheTablesSayThroughStoreAndServiceAlike)
{
    // Made once, before any row is stored, so the service has to read the store at each call;
    // values copied at construction would fail from the third text on.
    AutoSaveLockedSetupService service(m_store);
    for (const StoredText& row : StoredTexts) {
        const String text = row.text == nullptr ? String() : String::fromUtf8(row.text);
        for (const char* key : {AutoSaveLockedSetupService::ModeKey, AutoSaveLockedSetupService::NamingKey,
                                AutoSaveLockedSetupService::OverwriteKey}) {
            // An absent key and an empty text are separate cases, so the null row removes the key
            // instead of storing an empty string.
            if (row.text == nullptr)
                m_store.remove(String::fromUtf8(key));
            else
                m_store.setValue(String::fromUtf8(key), Variant(text));
        }
        // All rows share the same checks, so the trace is what tells which text failed.
        SCOPED_TRACE(row.text == nullptr ? "(none)" : row.text);
        EXPECT_EQ(static_cast<int>(m_store.autoSaveLockedSetupOption()), row.mode);
        EXPECT_EQ(static_cast<int>(m_store.autoSaveLockedSetupNamingOption()), row.naming);
        EXPECT_EQ(static_cast<int>(m_store.autoSaveLockedSetupOverwriteOption()), row.overwrite);
        // One reading rule: the service that builds the copies sees the same options.
        EXPECT_EQ(service.mode(), m_store.autoSaveLockedSetupOption());
        EXPECT_EQ(service.naming(), m_store.autoSaveLockedSetupNamingOption());
        EXPECT_EQ(service.overwriteRule(), m_store.autoSaveLockedSetupOverwriteOption());
    }
}

TEST_F(PreferenceOptionsTest, AValueThatIsNoNameReadsAsTheFirstEntryAndTheEmbeddedPathAsOn)
{
    m_store.setValue(String::fromUtf8(AutoSaveLockedSetupService::ModeKey), Variant(String(L"OnSave")));
    // A number where a name is expected: 7 is neither used as an index nor reported as an error,
    // and the option falls back to its first entry.
    m_store.setValue(String::fromUtf8(AutoSaveLockedSetupService::NamingKey), Variant(7));
    EXPECT_EQ(m_store.autoSaveLockedSetupNamingOption(), AutoSaveLockedSetupNaming::MatchSetup);
    // Nothing has been stored for this option yet, so true is its default.
    EXPECT_TRUE(m_store.autoSaveLockedSetupEmbedFilenameOption());
    m_store.setAutoSaveLockedSetupEmbedFilenameOption(false);
    EXPECT_FALSE(m_store.autoSaveLockedSetupEmbedFilenameOption());
    // A service made afterwards over the same store sees the false just set, so both use the same
    // key.
    EXPECT_EQ(AutoSaveLockedSetupService(m_store).embedFileNameSetting(), false);
}

// Reading ignores case, so a round trip alone would not notice a change in the written spelling.
// The test therefore compares the raw text first and the typed getters after it.
TEST_F(PreferenceOptionsTest, SettersStoreTheEnumeratorNamesThatReadBack)
{
    m_store.setAutoSaveLockedSetupOption(AutoSaveLockedSetup::WhenProgramming);
    m_store.setAutoSaveLockedSetupNamingOption(AutoSaveLockedSetupNaming::MatchSetupDotMD5);
    m_store.setAutoSaveLockedSetupOverwriteOption(OverwriteAutoSave::Never);
    // Goes round the typed getters to the text itself; a key that was never written yields the
    // empty default and fails the comparison.
    const auto stored = [&](const char* key) {
        return m_store.value(String::fromUtf8(key), Variant()).toString().toUtf8();
    };
    EXPECT_EQ(stored(AutoSaveLockedSetupService::ModeKey), "WhenProgramming");
    EXPECT_EQ(stored(AutoSaveLockedSetupService::NamingKey), "MatchSetupDotMD5");
    EXPECT_EQ(stored(AutoSaveLockedSetupService::OverwriteKey), "Never");
    EXPECT_EQ(m_store.autoSaveLockedSetupOption(), AutoSaveLockedSetup::WhenProgramming);
    EXPECT_EQ(m_store.autoSaveLockedSetupNamingOption(), AutoSaveLockedSetupNaming::MatchSetupDotMD5);
    EXPECT_EQ(m_store.autoSaveLockedSetupOverwriteOption(), OverwriteAutoSave::Never);
}

TEST_F(PreferenceOptionsTest, HelpGenerationAlwaysOverwritesWhateverIsStored)
{
    // Stores a rule other than AlwaysOverwrite, so that the answer below can come only from the
    // hook.
    m_store.setAutoSaveLockedSetupOverwriteOption(OverwriteAutoSave::AlwaysAsk);
    m_store.setAutoSaveLockedSetupOption(AutoSaveLockedSetup::OnSave);
    setAutoSaveHelpGenerationHook([] { return true; });
    EXPECT_EQ(m_store.autoSaveLockedSetupOverwriteOption(), OverwriteAutoSave::AlwaysOverwrite);
    // Only the overwrite rule follows the mode; the stored text is kept for the next run.
    EXPECT_EQ(m_store.autoSaveLockedSetupOption(), AutoSaveLockedSetup::OnSave);
    EXPECT_EQ(m_store.value(String::fromUtf8(AutoSaveLockedSetupService::OverwriteKey), Variant()).toString().toUtf8(),
              "AlwaysAsk");
    // The hook is asked at each read: as soon as it returns false the stored AlwaysAsk shows
    // again, with no new write.
    setAutoSaveHelpGenerationHook([] { return false; });
    EXPECT_EQ(m_store.autoSaveLockedSetupOverwriteOption(), OverwriteAutoSave::AlwaysAsk);
}

// A property as the dialog's model shows it; parent is the name of the enclosing category, or
// empty at the top level.
struct Row
{
    std::string name;
    std::string label;
    std::string parent;
};

// Looks the properties up by name and returns them in the order of this list, not the model's.
// Index i therefore matches the expected table, but the order inside the model is not checked.
std::vector<Row> rowsOf(const kelm::PropertyModel& model)
{
    std::vector<Row> rows;
    for (const char* name : {"tooltips", "tooltip_dwell", "tooltip_show", "auto_save_locked_setups",
                             "auto_save_locked_setup", "auto_save_locked_setup_naming",
                             "auto_save_locked_setup_overwrite", "auto_save_locked_setup_embed_filename"}) {
        const kelm::Property* const property = model.findProperty(String::fromUtf8(name));
        if (property == nullptr) {
            // A missing property still takes a row, which keeps the later ones aligned and makes
            // the failure name the property.
            rows.push_back({name, "(missing)", ""});
            continue;
        }
        const kelm::PropertyNode* const node = model.nodeOf(property);
        // The parent node may exist and yet carry no property; that case, like having no parent
        // node, counts as top level.
        const kelm::Property* const parent =
            node != nullptr && node->parent != nullptr ? node->parent->property.get() : nullptr;
        rows.push_back({name, property->label().toUtf8(), parent != nullptr ? parent->name().toUtf8() : ""});
    }
    return rows;
}

TEST_F(PreferenceOptionsTest, ThePreferencePropertiesSitInTheirTwoCategories)
{
    kelm::PropertyModel model;
    m_store.addPreferenceProperties(model);
    const std::vector<Row> expected = {
        {"tooltips", "Tooltips", ""},
        {"tooltip_dwell", "Tooltip Dwell Time [s]", "tooltips"},
        {"tooltip_show", "Tooltip Show Time [s]", "tooltips"},
        {"auto_save_locked_setups", "Locked Setup Auto Save", ""},
        {"auto_save_locked_setup", "Auto Save", "auto_save_locked_setups"},
        {"auto_save_locked_setup_naming", "Auto Save Naming", "auto_save_locked_setups"},
        {"auto_save_locked_setup_overwrite", "Overwrite Mode", "auto_save_locked_setups"},
        {"auto_save_locked_setup_embed_filename", "Embed Setup Path", "auto_save_locked_setups"},
    };
    const std::vector<Row> rows = rowsOf(model);
    // Has to be an ASSERT, as the loop uses the index of one vector to read the other.
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].label, expected[i].label) << expected[i].name;
        EXPECT_EQ(rows[i].parent, expected[i].parent) << expected[i].name;
    }
    EXPECT_EQ(model.findProperty(L"tooltip_show")->description().toUtf8(),
              "The time in seconds that the tooltips are shown for.  Set to 0 to disable tooltips.");
}

// Follows an edit through the property into the store: the grid's label goes in, the enumerator's
// name must come out. "Match Setup.<MD5>", for example, is stored as "MatchSetupDotMD5".
TEST_F(PreferenceOptionsTest, AChoiceEditedInTheGridIsStoredUnderItsName)
{
    kelm::PropertyModel model;
    m_store.addPreferenceProperties(model);
    struct Edit
    {
        const char* property;
        const char* label;
        const char* key;
        const char* stored;
    };
    const Edit edits[] = {
        {"auto_save_locked_setup", "On Save", AutoSaveLockedSetupService::ModeKey, "OnSave"},
        {"auto_save_locked_setup_naming", "Match Setup.<MD5>", AutoSaveLockedSetupService::NamingKey,
         "MatchSetupDotMD5"},
        {"auto_save_locked_setup_overwrite", "Always Overwrite", AutoSaveLockedSetupService::OverwriteKey,
         "AlwaysOverwrite"},
    };
    for (const Edit& edit : edits) {
        kelm::Property* const property = model.findProperty(String::fromUtf8(edit.property));
        ASSERT_NE(property, nullptr) << edit.property;
        // No apply step follows: setting the text must write to the store at once, as the next
        // line reads it there.
        property->setValueText(String::fromUtf8(edit.label));
        EXPECT_EQ(m_store.value(String::fromUtf8(edit.key), Variant()).toString().toUtf8(), edit.stored);
        // The property goes on showing the label, not the stored name.
        EXPECT_EQ(property->valueText().toUtf8(), edit.label);
    }
    kelm::Property* const embed = model.findProperty(L"auto_save_locked_setup_embed_filename");
    // Nothing is stored yet, so "Yes" is the default true as the grid words it.
    EXPECT_EQ(embed->valueText().toUtf8(), "Yes");
    embed->setValueText(L"No");
    EXPECT_FALSE(m_store.autoSaveLockedSetupEmbedFilenameOption());
}

// Counts the settings-changed events that reach it.
class CountingFrame : public wxFrame
{
public:
    CountingFrame() : wxFrame(nullptr, wxID_ANY, L"counting")
    {
        // The handler does not call Skip, so a counted event goes no further.
        Bind(kelm::gui::wx::settingsChangedEventType, [this](kelm::gui::wx::SettingsChangedEvent&) { ++events; });
    }
    int events = 0;
};

// The edits after the snapshot cover the three cases a restore must handle: a key left alone, keys
// with another value, and a key that did not exist.
TEST_F(PreferenceOptionsTest, RestoringASnapshotPutsBackEveryValueAndTellsTheWindowsOnce)
{
    m_store.setValue(L"kept", Variant(1));
    m_store.setValue(L"changed", Variant(String(L"before")));
    m_store.setAutoSaveLockedSetupOption(AutoSaveLockedSetup::Never);
    const kelm::RCPtr<SettingsMemento> snapshot = m_store.createMemento();

    m_store.setValue(L"changed", Variant(String(L"after")));
    m_store.setValue(L"added", Variant(true));
    m_store.setAutoSaveLockedSetupOption(AutoSaveLockedSetup::OnSave);

    // Created with new and ended by Destroy, as wxWidgets deletes top-level windows itself.
    auto* const frame = new CountingFrame;
    wxWindow* const formerTop = wxTheApp->GetTopWindow();
    // The store's event has to arrive at the application's top window, so the counting frame takes
    // that place during the restore.
    wxTheApp->SetTopWindow(frame);
    m_store.restoreMemento(*snapshot);
    // Several values differ from the snapshot, yet one event covers the whole restore.
    EXPECT_EQ(frame->events, 1);
    wxTheApp->SetTopWindow(formerTop);
    frame->Destroy();

    EXPECT_EQ(m_store.value(L"changed", Variant()).toString().toUtf8(), "before");
    EXPECT_EQ(m_store.value(L"kept", Variant()).toInt32(), 1);
    // Restoring replaces the contents instead of merging them: a key added after the snapshot is
    // gone.
    EXPECT_FALSE(m_store.contains(L"added"));
    EXPECT_EQ(m_store.autoSaveLockedSetupOption(), AutoSaveLockedSetup::Never);
    // Going back to older values is itself a change to the store, so it counts as modified.
    EXPECT_TRUE(m_store.isModified());
}

TEST_F(PreferenceOptionsTest, ASnapshotIsNotChangedByLaterEdits)
{
    m_store.setValue(L"a", Variant(1));
    const kelm::RCPtr<SettingsMemento> snapshot = m_store.createMemento();
    m_store.setValue(L"a", Variant(2));
    // The snapshot holds its own copy of the values: it still says 1 after the store went to 2.
    EXPECT_EQ(snapshot->values().at(L"a").toInt32(), 1);
    // Restoring the state the store is in already leaves it unmodified.
    UserSettings same;
    // The snapshot is taken and restored with no edit between, so no value differs and the
    // modified flag must stay down.
    same.restoreMemento(*same.createMemento());
    EXPECT_FALSE(same.isModified());
}

} // namespace
