/*
 * Exercises the unit preferences of a setup at two levels. The fixture tests write raw items into
 * a store, let open() wrap that store in a setup model and create the preferences over it, then
 * compare the row model with the stored items while watching the undo history, the change signal
 * and the count of apply requests. The later tests go through the factory functions and check what
 * each leaves in the model and in its store. In the fixture the order is fixed: stored items come
 * before open(), which moves the store into the model.
 */
#include "channels/setup_unitpreferences.h"

#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "support/test_setupfixture.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_session.h"
#include "storage_undoproxy.h"
#include "testsupport.h"
#include "testsupport_kelm.h"

#include "model/kelm_commandhistory.h"
#include "model/kelm_setupundoscope.h"
#include "units/kelm_unitsystem.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using kelm::units::UnitID;

namespace {

// Each text is quantity, colon, unit. The order matters, because tests compare whole sequences:
// quantities missing from a store are appended in this order behind the stored ones.
const std::vector<std::string> SIRows = {"afr:LA",      "temperature:C", "speed:kph",
                                         "distance:km", "pressure:kPa",  "pressure_gauge:kPa(g)"};

// A setup over a store whose root holds a setup item and whatever the test puts there first.
class UnitPreferencesTest : public ::testing::Test
{
protected:
    UnitPreferencesTest() : m_units(kelm::units::makeUnitSystem()) {}

    // The history is declared after the model and so is destroyed before it; detaching it here
    // keeps the model from holding a pointer to a dead history. The model is null when nothing was
    // opened yet, as on the first pass of the loading test, which calls this by hand.
    void TearDown() override
    {
        m_preferences.reset();
        if (m_model)
            m_model->setUndoHandler(nullptr);
    }

    // Usable only before open(), which leaves m_storage null. Afterwards the root is reached
    // through the model's storageRoot().
    OB5_Item storedRoot() { return OB5_getRoot(m_storage->session().handle()); }

    // Each call appends one more item, so the order of the calls is the order of the rows expected
    // later.
    void storePreference(const char* text)
    {
        OB5_setUtf8(setuptest::addChild(storedRoot(), TID_UNIT_PREFERENCES), VID_UNITS, text);
    }
    void storeAutoApply(std::uint8_t flag) { OB5_setValue(storedRoot(), VID_AUTO, &flag, 1); }

    // Made as initialisation makes them, inside one bracket with nothing recorded; the
    // history is attached afterwards.
    void open(bool isNew)
    {
        setuptest::addChild(storedRoot(), 23);
        // From here on the model owns the store and m_storage is null; a test that opens again
        // must first make a new one.
        m_model = std::make_shared<SetupModel>(std::move(m_storage));
        m_model->beginInsert();
        m_model->suspendUndo();
        // The callback captures the fixture and only counts, so a test can tell whether an edit
        // asked for the units to be applied.
        m_preferences = createUnitPreferences(*m_model, isNew, m_units, [this] { ++m_applyRequests; });
        m_model->resumeUndo();
        m_model->endInsert();
        m_model->setUndoHandler(&m_history);
    }

    UnitPreferencesModel& prefs() { return *m_preferences->model(); }

    // Read in row order from the model. Together with storedTexts() it shows that rows and stored
    // items agree in content and in sequence.
    std::vector<std::string> rowTexts()
    {
        std::vector<std::string> texts;
        for (const UnitPreferencePtr& row : prefs().rows())
            texts.push_back(row->units().toString().toUtf8());
        return texts;
    }
    std::vector<std::string> storedTexts()
    {
        std::vector<std::string> texts;
        const OB5_Item root = m_model->storageRoot();
        for (std::int32_t i = 0; i < OB5_getItemCount(root, TID_UNIT_PREFERENCES); ++i)
            texts.push_back(Obsidia5::getUtf8(OB5_getItem(root, TID_UNIT_PREFERENCES, i), VID_UNITS));
        return texts;
    }
    // The newest step sits in the last row of the history, so this is asked straight after an
    // edit.
    std::string lastStep() const
    {
        const int row = m_history.rowCount() - 1;
        return m_history.displayText(kelm::ModelIndex(row, 0), kelm::ValueRole::DisplayText).toUtf8();
    }

    // Made with the fixture, so that the store helpers work before open() is called.
    std::unique_ptr<ObsidiaUndoProxy> m_storage = std::make_unique<ObsidiaUndoProxy>();
    std::shared_ptr<kelm::units::UnitSystem> m_units;
    std::shared_ptr<SetupModel> m_model;
    std::shared_ptr<UnitPreferences> m_preferences;
    kelm::CommandHistory m_history;
    int m_applyRequests = 0;
};

struct LoadCase
{
    const char* name;
    bool isNew;
    std::vector<const char*> stored;
    int storedAuto;   // -1: no VID_AUTO
    // Expected twice: as the rows of the model and as the stored items.
    std::vector<std::string> rows;
    bool autoApply;
};

// In the opened cases a stored flag decides. Without flag and preferences, a new setup starts with
// auto-apply on and an opened one with it off, and that choice is written to the store.
TEST_F(UnitPreferencesTest, LoadingAddsMissingSIRowsAndSetsAutoApplyByOrigin)
{
    const std::vector<LoadCase> cases = {
        {"new setup", true, {}, -1, SIRows, true},
        {"opened without preferences", false, {}, -1, SIRows, false},
        {"opened with one preference and auto-apply on",
         false,
         {"speed:mph"},
         1,
         {"speed:mph", "afr:LA", "temperature:C", "distance:km", "pressure:kPa", "pressure_gauge:kPa(g)"},
         true},
        {"opened with every quantity and auto-apply off",
         false,
         {"temperature:F", "afr:LA", "speed:kph", "distance:mi", "pressure:psi", "pressure_gauge:psi(g)"},
         0,
         {"temperature:F", "afr:LA", "speed:kph", "distance:mi", "pressure:psi", "pressure_gauge:psi(g)"},
         false},
    };
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        // The previous pass moved the store into its model, so each case starts from a fresh,
        // empty one.
        m_storage = std::make_unique<ObsidiaUndoProxy>();
        for (const char* text : c.stored)
            storePreference(text);
        if (c.storedAuto >= 0)
            storeAutoApply(static_cast<std::uint8_t>(c.storedAuto));
        open(c.isNew);

        EXPECT_EQ(rowTexts(), c.rows);
        EXPECT_EQ(storedTexts(), c.rows);
        EXPECT_EQ(m_preferences->autoApply(), c.autoApply);
        // 0xFF is neither of the expected values, so the comparison below passes only if a flag
        // was really read. It also shows that "off" is stored as 0 and not merely left out.
        std::uint8_t flag = 0xFF;
        EXPECT_TRUE(Obsidia5::getValueExact(m_model->storageRoot(), VID_AUTO, &flag, 1));
        EXPECT_EQ(flag, c.autoApply ? 1 : 0);
        // One row per quantity: a stored row takes the place of the SI row. With speed:mph stored,
        // five SI rows are added and speed:kph is not.
        EXPECT_EQ(prefs().rowCount(), 6);
    }
}

// One stored preference makes the difference to the loading case without preferences: there the
// flag is written as 0, here it stays absent and merely reads as false.
TEST_F(UnitPreferencesTest, AutoApplyIsFalseWithoutAStoredFlag)
{
    storePreference("speed:mph");
    open(false);
    EXPECT_FALSE(m_preferences->autoApply());
    EXPECT_FALSE(m_model->rootItem()->hasValue(VID_AUTO));
}

TEST_F(UnitPreferencesTest, USPresetIsOneUndoStepThatUndoRestores)
{
    open(false);
    // Connected after open(), so changes made while loading are not counted.
    int resets = 0;
    m_preferences->changed.connect([&resets] { ++resets; });
    // Steps are compared with this count, so the test does not depend on what the history held
    // before.
    const int steps = m_history.rowCount();

    m_preferences->setPresetUS();

    const std::vector<std::string> us = {"afr:LA",      "temperature:F", "speed:mph",
                                         "distance:mi", "pressure:psi",  "pressure_gauge:psi(g)"};
    EXPECT_EQ(rowTexts(), us);
    EXPECT_EQ(storedTexts(), us);
    // Five of the six rows change their unit, afr:LA being the same in both presets, yet they make
    // a single step.
    EXPECT_EQ(m_history.rowCount(), steps + 1);
    EXPECT_EQ(lastStep(), "Set units preset (US)");
    EXPECT_GT(resets, 0);
    // The lookup goes by quantity: the unit asked about, kph, only leads to the speed row, whose
    // unit is the answer.
    EXPECT_EQ(prefs().preferredUnit(UnitID(L"speed:kph")).toString(), L"speed:mph");

    // The rows follow the stored items back.
    m_history.undo();
    EXPECT_EQ(rowTexts(), SIRows);
    EXPECT_EQ(storedTexts(), SIRows);
    m_history.redo();
    EXPECT_EQ(rowTexts(), us);
}

TEST_F(UnitPreferencesTest, PresetAddsAMissingQuantityAndUndoDropsItsRow)
{
    storePreference("temperature:C");
    storeAutoApply(0);
    open(false);
    // Remove the speed row the load added, so that the preset has to add it again.
    {
        // The scope closes with this block, which makes the removal a step of its own. The undo
        // further down therefore takes back the preset and leaves speed removed.
        kelm::SetupUndoScope scope(*m_model, kelm::String(L"drop speed"));
        // The stored temperature comes first and the missing quantities follow in SI order: 0 is
        // temperature, 1 is afr, 2 is speed.
        m_model->rootChildGroup(TID_UNIT_PREFERENCES)->removeAt(2);
    }
    ASSERT_EQ(prefs().findPreference(UnitID(L"speed:kph")), nullptr);
    // Kept as a plain pointer to compare object identity after the preset and its undo, both of
    // which change this row's unit.
    UnitPreference* temperature = prefs().findPreference(UnitID(L"temperature:C"));

    m_preferences->setPresetUS();
    // Only the part before the colon is matched, so the unit "x" is a mere filler.
    ASSERT_NE(prefs().findPreference(UnitID(L"speed:x")), nullptr);
    EXPECT_EQ(prefs().findPreference(UnitID(L"speed:x"))->units().unit, L"mph");
    EXPECT_EQ(prefs().rowCount(), 6);

    m_history.undo();
    EXPECT_EQ(prefs().findPreference(UnitID(L"speed:x")), nullptr);
    // Six rows less the one the preset had added.
    EXPECT_EQ(prefs().rowCount(), 5);
    EXPECT_EQ(storedTexts(), rowTexts());
    // Rows of items that stayed are the same objects.
    EXPECT_EQ(prefs().findPreference(UnitID(L"temperature:x")), temperature);
    EXPECT_EQ(temperature->units().unit, L"C");
}

TEST_F(UnitPreferencesTest, SetUnitsOfAnotherQuantityThrowsAndWritesNothing)
{
    open(false);
    UnitPreference* speed = prefs().findPreference(UnitID(L"speed:x"));
    ASSERT_NE(speed, nullptr);
    // Watched beside the history, because a write that made no undo step would still show up in
    // the revision.
    const std::int64_t revision = m_model->storage().revision();
    const int steps = m_history.rowCount();

    // The first names another quantity, the second none at all; both are refused with the same
    // message.
    for (const wchar_t* other : {L"distance:mi", L"mph"}) {
        SCOPED_TRACE(kelm::String(other).toUtf8());
        EXPECT_EQ(testsupport::thrownMessage([&] { speed->setUnits(UnitID(kelm::String(other))); }),
                  L"UnitPreference::setUnits: incorrect quantity");
    }
    // An empty unit is ignored without an exception, which is why it stands outside the loop.
    speed->setUnits(UnitID());

    EXPECT_EQ(m_model->storage().revision(), revision);
    EXPECT_EQ(m_history.rowCount(), steps);
    EXPECT_EQ(speed->units().toString(), L"speed:kph");
    EXPECT_EQ(m_applyRequests, 0);
}

TEST_F(UnitPreferencesTest, SetUnitsIsOneStepNamedAfterTheUnitAndAsksToApply)
{
    open(false);
    UnitPreference* speed = prefs().findPreference(UnitID(L"speed:x"));
    ASSERT_NE(speed, nullptr);

    speed->setUnits(UnitID(L"speed:mph"));
    EXPECT_EQ(lastStep(), "Change unit preference: Miles / Hour");
    EXPECT_EQ(m_applyRequests, 1);
    EXPECT_EQ(speed->unitText(), L"Miles / Hour");
    EXPECT_EQ(speed->quantityText(), L"Speed");

    // A unit the system does not know is stored and named by its text.
    speed->setUnits(UnitID(L"speed:furlong/fortnight"));
    // The step shows the whole text with its quantity, whereas unitText() shows only what follows
    // the colon.
    EXPECT_EQ(lastStep(), "Change unit preference: speed:furlong/fortnight");
    EXPECT_EQ(speed->unitText(), L"furlong/fortnight");
    EXPECT_EQ(prefs().preferredUnit(UnitID(L"speed:kph")).unit, L"furlong/fortnight");
}

TEST_F(UnitPreferencesTest, UnknownQuantityShowsItsStoredTextAndPrefersItself)
{
    // Stored before loading, so it becomes the first row; the front() below relies on that.
    storePreference("glow:wb");
    open(false);
    const UnitPreference* glow = prefs().findPreference(UnitID(L"glow:x"));
    ASSERT_NE(glow, nullptr);
    EXPECT_EQ(glow->quantityText(), L"glow");
    EXPECT_EQ(glow->unitText(), L"wb");
    EXPECT_EQ(prefs().traits().getDisplayText(prefs().rows().front(), UnitPreferenceTraits::quantityColumn), L"glow");

    const UnitID volts(L"voltage:mV");
    // No row exists for voltage, so the unit asked about comes back unchanged.
    EXPECT_EQ(prefs().preferredUnit(volts), volts);
    // Quantities compare as exact text.
    EXPECT_EQ(prefs().findPreference(UnitID(L"Speed:kph")), nullptr);
}

TEST_F(UnitPreferencesTest, AutoApplyIsOneNamedStepThatUndoRestores)
{
    open(false);
    int resets = 0;
    m_preferences->changed.connect([&resets] { ++resets; });

    m_preferences->setAutoApply(true);
    EXPECT_TRUE(m_preferences->autoApply());
    EXPECT_EQ(lastStep(), "Auto-apply unit preferences: true");
    m_preferences->setAutoApply(false);
    EXPECT_FALSE(m_preferences->autoApply());
    EXPECT_EQ(lastStep(), "Auto-apply unit preferences: false");

    // The two settings are separate steps, so one undo goes from false back to true and not to the
    // state before both.
    m_history.undo();
    EXPECT_TRUE(m_preferences->autoApply());
    // The flag is no row of the model.
    EXPECT_EQ(resets, 0);
}


// The preferences as the factories leave them: read from the store the setup model keeps.
std::vector<std::string> storedRows(const SetupModel& model)
{
    std::vector<std::string> texts;
    const OB5_Item root = model.storageRoot();
    for (std::int32_t i = 0; i < OB5_getItemCount(root, TID_UNIT_PREFERENCES); ++i)
        texts.push_back(Obsidia5::getUtf8(OB5_getItem(root, TID_UNIT_PREFERENCES, i), VID_UNITS));
    return texts;
}

// -1 without a stored flag.
int storedAutoApply(const SetupModel& model)
{
    std::uint8_t flag = 0;
    return Obsidia5::getValueExact(model.storageRoot(), VID_AUTO, &flag, 1) ? flag : -1;
}

TEST(UnitPreferencesOfASetup, EveryFactoryButThePreviewMakesThemAndOnlyANewSetupAppliesThem)
{
    const testsupport::TempDir dir;
    // Writes a minimal setup file and returns its path. The preferences and the flag go under the
    // root, beside the setup item and not inside it.
    const auto write = [&dir](const char* name, bool withPreferences) {
        Obsidia5::Session store;
        const OB5_Item root = OB5_getRoot(store.handle());
        const OB5_Item setup = setuptest::addChild(root, 23);
        // The values are stored with the size of their variables, so these types fix how many
        // bytes the file holds.
        const std::uint16_t displayType = 1;
        const std::int32_t compatibility = 1;
        OB5_setValue(setup, VID_DISPLAY_TYPE, &displayType, sizeof displayType);
        OB5_setValue(setup, VID_COMPATIBILITY_VERSION, &compatibility, sizeof compatibility);
        if (withPreferences) {
            OB5_setUtf8(setuptest::addChild(root, TID_UNIT_PREFERENCES), VID_UNITS, "speed:mph");
            const std::uint8_t on = 1;
            OB5_setValue(root, VID_AUTO, &on, 1);
        }
        const auto path = dir / name;
        // EXPECT and not ASSERT, since a fatal assertion returns without a value and this lambda
        // has to return the path.
        EXPECT_EQ(store.saveToFile(path.wstring()), OB5_OK);
        return kelm::String(path.wstring());
    };
    const kelm::String bare = write("bare.px76.ksm", false);
    const kelm::String kept = write("kept.px76.ksm", true);
    const std::vector<std::string> keptRows = {"speed:mph",   "afr:LA",       "temperature:C",
                                               "distance:km", "pressure:kPa", "pressure_gauge:kPa(g)"};

    const struct
    {
        const char* name;
        // A function and not a finished model, so each setup is made inside its own trace and
        // closed before the next.
        std::function<std::shared_ptr<SetupModel>()> make;
        std::vector<std::string> rows;
        int autoApply;
        const wchar_t* preferredSpeed;
    } cases[] = {
        {"new", [] { return newSetupModel(1); }, SIRows, 1, L"speed:kph"},
        {"new for import", [] { return newForImport(1); }, SIRows, 0, L"speed:kph"},
        {"opened without preferences", [&] { return openSetupModel(bare); }, SIRows, 0, L"speed:kph"},
        {"opened with preferences", [&] { return openSetupModel(kept); }, keptRows, 1, L"speed:mph"},
        {"clone of a new setup", [] { return newClone(*newSetupModel(1)); }, SIRows, 1, L"speed:kph"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::shared_ptr<SetupModel> model = c.make();
        ASSERT_NE(model->unitPreferences(), nullptr);
        EXPECT_EQ(storedRows(*model), c.rows);
        std::vector<std::string> rows;
        for (const UnitPreferencePtr& row : model->unitPreferences()->model()->rows())
            rows.push_back(row->units().toString().toUtf8());
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(storedAutoApply(*model), c.autoApply);
        // Pending goes with the stored flag: true for the new setup, its clone and the file with
        // the flag on, false for the import and the bare file.
        EXPECT_EQ(model->unitPreferencesPending(), c.autoApply == 1);
        EXPECT_EQ(model->preferredUnit(UnitID(L"speed:mi/h")).toString(), c.preferredSpeed);
        // Made while loading: the setup opens unmodified, with no step to undo.
        EXPECT_EQ(model->revision(), model->savedRevision());
        kelm::CommandHistory history;
        model->setUndoHandler(&history);
        EXPECT_FALSE(history.canUndo());
        // The history is destroyed before the model at the end of the pass, so it has to be
        // detached first.
        model->setUndoHandler(nullptr);
    }

    // A preview makes none and writes none; every unit is its own preference.
    const std::shared_ptr<SetupModel> preview = openPreview(bare);
    EXPECT_EQ(preview->unitPreferences(), nullptr);
    EXPECT_FALSE(preview->unitPreferencesPending());
    EXPECT_EQ(preview->preferredUnit(UnitID(L"speed:mph")).toString(), L"speed:mph");
    EXPECT_EQ(OB5_getItemCount(preview->storageRoot(), TID_UNIT_PREFERENCES), 0);
    EXPECT_EQ(storedAutoApply(*preview), -1);
}

// A dialog may still hold the preferences when their setup closes.
TEST(UnitPreferencesOfASetup, OutliveTheirSetupHarmlessly)
{
    std::shared_ptr<UnitPreferences> held;
    {
        const std::shared_ptr<SetupModel> model = newSetupModel(1);
        held = model->unitPreferences();
        // Six rows while the setup is open, so that the zero after closing shows a real change.
        ASSERT_EQ(held->model()->rowCount(), 6);
    }
    // Connected after the setup closed; the expectation at the end covers only the calls that
    // follow.
    int resets = 0;
    held->changed.connect([&resets] { ++resets; });
    // Nothing is left to show or to edit.
    EXPECT_EQ(held->model()->rowCount(), 0);
    // A new setup has its flag on, so false is the answer without a setup and not a remembered
    // value.
    EXPECT_FALSE(held->autoApply());
    held->setPresetUS();
    held->setAutoApply(true);
    held->model()->setPreference(L"speed:mph");
    EXPECT_EQ(held->model()->rowCount(), 0);
    // With no rows left, a unit is its own preference again; the setPreference() before it had no
    // effect.
    EXPECT_EQ(held->model()->preferredUnit(UnitID(L"speed:kph")).toString(), L"speed:kph");
    EXPECT_EQ(resets, 0);
    // Releasing the last holder after its setup is gone is part of what is tested.
    held.reset();
}

} // namespace
