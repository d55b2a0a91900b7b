// The channel editor's state word for each kind of channel, the controls it shows and enables,
// the sensor types the type selector offers, and the paste test.
#include "rules/channeleditors_editorrules.h"

#include "sensors/setup_channelkinds.h"

#include "storage_ids.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>

namespace {

// Bits of the kind word that the cases combine. Predefined, Numeric, Text and TimeBased are one
// bit each.
constexpr std::uint32_t Predefined = 0x100;
constexpr std::uint32_t Numeric = 0x400;
constexpr std::uint32_t Text = 0x800;
constexpr std::uint32_t TimeBased = 0x400000;
// Two bits that must both be set: the "raw without CAN" case below passes 0x2 alone and gets no
// ECU Text.
constexpr std::uint32_t RawCan = 0x2 | 0x10000;

// Inputs for a bound channel with the other fields left at their defaults, so that a case sets no
// more than what it is about.
ChannelEditorInputs bound(std::uint32_t kindFlags, ChannelSensorType type)
{
    ChannelEditorInputs inputs;
    inputs.bound = true;
    inputs.kindFlags = kindFlags;
    inputs.sensorType = type;
    return inputs;
}

} // namespace

// Compares the whole flag word, so a bit set by mistake fails a case just as a missing one does.
// The words are best read as differences from the plain scalar's 0x3FF.
TEST(ChannelEditorStateRules, FlagWordOfEachKindOfChannel)
{
    struct Case
    {
        const char* what;
        ChannelEditorInputs inputs;
        std::uint32_t flags;
    };
    ChannelEditorInputs shared = bound(Numeric, ChannelKind::Linear);
    shared.shared = true;
    // A library sensor counts as shared as well, so both inputs are set.
    ChannelEditorInputs library = bound(Numeric, ChannelKind::SensorLibrary);
    library.shared = true;
    library.fromLibrary = true;
    ChannelEditorInputs ecuSource = bound(Text, ChannelKind::Text);
    ecuSource.firstSourceValid = true;
    // The additional 0x1 shows that other bits beside the two required ones do no harm.
    ecuSource.firstSourceKindFlags = RawCan | 0x1;
    // Keeps the raw CAN flags and drops just the validity, so the case proves that the flags of an
    // invalid source are ignored.
    ChannelEditorInputs deadSource = ecuSource;
    deadSource.firstSourceValid = false;
    ChannelEditorInputs rawOnly = ecuSource;
    rawOnly.firstSourceKindFlags = 0x2;
    // Without a hidden value a predefined linear channel gives 0x206. The three variants from here
    // on differ in that value alone: zero and unreadable both give 0x2A6, and non-zero gives 0x206
    // again.
    ChannelEditorInputs hiddenZero = bound(Predefined | Numeric, ChannelKind::Linear);
    hiddenZero.hidden = HiddenValue::Zero;
    ChannelEditorInputs hiddenUnreadable = hiddenZero;
    hiddenUnreadable.hidden = HiddenValue::Unreadable;
    ChannelEditorInputs hiddenSet = hiddenZero;
    hiddenSet.hidden = HiddenValue::NonZero;
    // Maths is 0x3FF less 0x100 (input changeable) and 0x10 (input units), which makes 0x2EF. On
    // change and toggle lose 0x200 (input shown) and 0x100, leaving 0xFF. Text and time-based
    // channels lose 0x1E, the units bits, leaving 0x3E1. Sharing adds 0x800 to give 0xBFF, and the
    // raw CAN source adds 0x400 to 0x3E1 to give 0x7E1.
    const Case cases[] = {
        {"unbound", ChannelEditorInputs{}, 0x200},
        {"plain scalar", bound(Numeric, ChannelKind::Linear), 0x3FF},
        {"maths: input shown, not changeable; no input units", bound(Numeric, ChannelKind::Maths), 0x2EF},
        {"on change: no primary input", bound(Numeric, ChannelKind::OnChange), 0xFF},
        {"toggle: no primary input", bound(Numeric, ChannelKind::Toggle), 0xFF},
        {"text channel: no units", bound(Text | Numeric, ChannelKind::Text), 0x3E1},
        {"time based: no units", bound(Numeric | TimeBased, ChannelKind::Linear), 0x3E1},
        {"predefined linear without VID_HIDDEN", bound(Predefined | Numeric, ChannelKind::Linear), 0x206},
        {"predefined maths", bound(Predefined | Numeric, ChannelKind::Maths), 0x2A6},
        {"predefined fuel", bound(Predefined | Numeric, ChannelKind::Fuel), 0x2A6},
        {"predefined freeze", bound(Predefined, ChannelKind::Freeze), 0x2A0},
        {"predefined toggle", bound(Predefined | Numeric, ChannelKind::Toggle), 0x6},
        {"predefined, VID_HIDDEN 0", hiddenZero, 0x2A6},
        {"predefined, VID_HIDDEN unreadable", hiddenUnreadable, 0x2A6},
        {"predefined, VID_HIDDEN 1", hiddenSet, 0x206},
        {"no sensor type", bound(Numeric, ChannelKind::None), 0x207},
        {"shared scalar", shared, 0xBFF},
        {"library sensor: units fixed", library, 0x1BE7},
        {"raw CAN first source enables ECU Text", ecuSource, 0x7E1},
        {"a gone source does not", deadSource, 0x3E1},
        {"raw without CAN does not", rawOnly, 0x3E1},
    };
    for (const Case& c : cases) {
        const ChannelEditorState state = editorState(c.inputs);
        EXPECT_EQ(state.flags, c.flags) << c.what << std::hex << " got 0x" << state.flags;
        // An unbound editor must report 0 for the kind flags and the sensor type; a bound one
        // passes both through unchanged.
        EXPECT_EQ(state.kindFlags, c.inputs.bound ? c.inputs.kindFlags : 0u) << c.what;
        EXPECT_EQ(state.sensorType, c.inputs.bound ? c.inputs.sensorType : 0) << c.what;
    }
}

// Two questions that differ once Edit Shared is pressed: the conversion can then be edited, yet
// the channel still counts as locked by sharing. Hence isLockedBySharing takes no editShared
// argument.
TEST(ChannelEditorStateRules, SharingLocksTheConversionUnlessALibrarySensorOrEditShared)
{
    struct Case
    {
        std::uint32_t flags;
        bool editShared;
        bool editable;
        bool locked;
    };
    // 0x800 is the bit a shared channel has and 0x1000 the one a library sensor adds. 0x800 alone
    // locks; with 0x1000 beside it, as in 0x1800, the lock is gone without Edit Shared.
    const Case cases[] = {
        {0x0, false, true, false},      {0x800, false, false, true},   {0x800, true, true, true},
        {0x1800, false, true, false},   {0x1000, false, true, false},
    };
    for (const Case& c : cases) {
        ChannelEditorState state;
        // Just the flags are filled in, so both answers have to come from the flag word.
        state.flags = c.flags;
        EXPECT_EQ(isConversionEditable(state, c.editShared), c.editable) << std::hex << c.flags << c.editShared;
        EXPECT_EQ(isLockedBySharing(state), c.locked) << std::hex << c.flags;
    }
}

TEST(ChannelEditorControlRules, TwoRowsShowMultipleAndHideTheConversion)
{
    // As the calls in these tests use them, the values after the first are the number of selected
    // rows, the units mode, whether Edit Shared is pressed and whether units are applied
    // automatically.
    const ChannelEditorControlPlan plan = controlPlan(ChannelEditorState{}, {false, 2, 0, false, true});
    EXPECT_EQ(plan.nameText, ChannelEditorControlPlan::NameText::Multiple);
    EXPECT_FALSE(plan.nameEnabled);
    EXPECT_FALSE(plan.unitsRowsShown);
    EXPECT_FALSE(plan.displayUnits.shown);
    EXPECT_FALSE(plan.cloneButton.shown);
    EXPECT_FALSE(plan.shareFrom.shown);
    EXPECT_FALSE(plan.editShared.shown);
    EXPECT_FALSE(plan.typeSelector.shown);
    EXPECT_FALSE(plan.pageContainer.shown);
    EXPECT_TRUE(plan.primaryInputCleared);
    // The pair is shown, then enabled: the input field stays visible but cannot be used. The extra
    // parentheses are needed because the macro would otherwise split its arguments at the comma
    // inside the braces.
    EXPECT_EQ(plan.primaryInput, (ControlState{true, false}));
    EXPECT_TRUE(plan.primaryInputLabel.shown);
    EXPECT_FALSE(plan.filterPicker.shown);

    // Multiple depends on the row count: with one row or none, and the other values the same, the
    // name is empty.
    EXPECT_EQ(controlPlan(ChannelEditorState{}, {false, 1, 0, false, true}).nameText,
              ChannelEditorControlPlan::NameText::Empty);
    EXPECT_EQ(controlPlan(ChannelEditorState{}, {false, 0, 0, false, true}).nameText,
              ChannelEditorControlPlan::NameText::Empty);
}

TEST(ChannelEditorControlRules, KindsOfChannelShowAndEnableTheirControls)
{
    const ChannelEditorState scalar = editorState(bound(Numeric, ChannelKind::Linear));
    const ChannelEditorState maths = editorState(bound(Numeric, ChannelKind::Maths));
    const ChannelEditorState toggle = editorState(bound(Numeric, ChannelKind::Toggle));
    const ChannelEditorState predefined = editorState(bound(Predefined | Numeric, ChannelKind::Linear));
    ChannelEditorInputs sharedInputs = bound(Numeric, ChannelKind::Linear);
    sharedInputs.shared = true;
    const ChannelEditorState shared = editorState(sharedInputs);
    // The shared state has been taken by now, so the same inputs can be turned into those of a
    // library sensor without changing it.
    sharedInputs.fromLibrary = true;
    sharedInputs.sensorType = ChannelKind::SensorLibrary;
    const ChannelEditorState library = editorState(sharedInputs);

    struct Case
    {
        const char* what;
        ChannelEditorState state;
        bool editShared;
        ControlState primaryInput, outputUnits, inputUnits, cloneButton, unshare, editSharedButton, typeSelector,
            page;
        bool nameEnabled, infoLabel, release;
    };
    // Each pair is shown, then enabled. Sharing keeps the units and the page visible but disables
    // them and enables Unshare and Edit Shared; pressing Edit Shared enables the units and the
    // page again. A library sensor is shared too, but its type selector and page stay enabled
    // while its units stay fixed. The release flag is false just in the two rows where the Edit
    // Shared button is enabled, and these are also the rows with the info label.
    const Case cases[] = {
        {"plain scalar", scalar, false, {true, true}, {true, true}, {true, true}, {true, true}, {true, false},
         {true, false}, {true, true}, {true, true}, true, false, true},
        {"maths", maths, false, {true, false}, {true, true}, {true, false}, {false, false}, {true, false},
         {true, false}, {true, true}, {true, true}, true, false, true},
        {"toggle", toggle, false, {false, false}, {true, true}, {true, true}, {true, true}, {true, false},
         {true, false}, {true, true}, {true, true}, true, false, true},
        {"predefined", predefined, false, {true, false}, {true, false}, {true, false}, {false, false},
         {false, false}, {false, false}, {false, false}, {false, false}, false, false, true},
        {"shared", shared, false, {true, true}, {true, false}, {true, false}, {true, false}, {true, true},
         {true, true}, {true, true}, {true, false}, true, true, false},
        {"shared, Edit Shared pressed", shared, true, {true, true}, {true, true}, {true, true}, {true, true},
         {true, true}, {true, true}, {true, true}, {true, true}, true, true, false},
        {"library sensor", library, false, {true, true}, {true, false}, {true, false}, {false, false},
         {true, false}, {true, false}, {true, true}, {true, true}, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // One selected row in units mode 1, which shows the units rows without the preferences
        // button or the warning, so the differences come from the state and Edit Shared.
        const ChannelEditorControlPlan plan = controlPlan(c.state, {true, 1, 1, c.editShared, true});
        EXPECT_EQ(plan.nameText, ChannelEditorControlPlan::NameText::ChannelName);
        EXPECT_EQ(plan.nameEnabled, c.nameEnabled);
        EXPECT_EQ(plan.primaryInput, c.primaryInput);
        // The label has no column of its own in the table: it must appear and vanish with its
        // field.
        EXPECT_EQ(plan.primaryInputLabel.shown, c.primaryInput.shown);
        EXPECT_EQ(plan.outputUnits, c.outputUnits);
        EXPECT_EQ(plan.inputUnits, c.inputUnits);
        EXPECT_EQ(plan.inputUnitsLabel, c.inputUnits);
        EXPECT_EQ(plan.cloneButton, c.cloneButton);
        EXPECT_EQ(plan.unshare, c.unshare);
        EXPECT_EQ(plan.editShared, c.editSharedButton);
        EXPECT_EQ(plan.typeSelector, c.typeSelector);
        EXPECT_EQ(plan.pageContainer, c.page);
        EXPECT_EQ(plan.sharingHeading.shown, c.typeSelector.shown);
        EXPECT_EQ(plan.infoLabelShown, c.infoLabel);
        EXPECT_EQ(plan.releaseEditShared, c.release);
        EXPECT_EQ(plan.filterPicker, (ControlState{true, true}));
    }
}

TEST(ChannelEditorControlRules, UnitsModesShowThePreferencesButtonAndTheWarning)
{
    const ChannelEditorState scalar = editorState(bound(Numeric, ChannelKind::Linear));
    struct Case
    {
        int mode;
        bool autoApply;
        bool rows, button, warning;
    };
    // Mode 0 hides the units rows and what belongs to them. The preferences button appears in mode
    // 2 whatever the automatic setting, while the warning also needs that setting to be off. Mode
    // 3 shows the rows without either.
    const Case cases[] = {
        {0, false, false, false, false}, {1, false, true, false, false}, {2, false, true, true, true},
        {2, true, true, true, false},    {3, false, true, false, false}, {3, true, true, false, false},
    };
    for (const Case& c : cases) {
        const ChannelEditorControlPlan plan = controlPlan(scalar, {true, 1, c.mode, false, c.autoApply});
        EXPECT_EQ(plan.unitsRowsShown, c.rows) << c.mode << c.autoApply;
        EXPECT_EQ(plan.displayUnits.shown, c.rows) << c.mode;
        EXPECT_EQ(plan.unitsMode.shown, c.rows) << c.mode;
        EXPECT_EQ(plan.cloneButton.shown, c.rows) << c.mode;
        EXPECT_EQ(plan.preferencesButtonShown, c.button) << c.mode << c.autoApply;
        EXPECT_EQ(plan.unitsWarningShown, c.warning) << c.mode << c.autoApply;
    }
    // A text channel has no units rows in any mode.
    const ChannelEditorState text = editorState(bound(Text | Numeric, ChannelKind::Text));
    // Mode 2 without automatic applying is the combination that warns for the scalar above. The
    // text channel's state lacks the units bits, so neither the rows nor the warning may appear.
    EXPECT_FALSE(controlPlan(text, {true, 1, 2, false, false}).unitsRowsShown);
    EXPECT_FALSE(controlPlan(text, {true, 1, 2, false, false}).unitsWarningShown);
}

TEST(SensorTypeSelectorRules, ScalingModeOffersFiveTypesAndFullModeTheDisplays)
{
    // The offers below hold pointers to these sets, so the sets must outlive the cases.
    const std::set<std::uint16_t> display{TID_SCALAR, TID_FUNCTION, TID_BIT_STRING, TID_MATHS, TID_TIME_OF_DAY,
                                          TID_SENSOR_LIBRARY};
    const std::set<std::uint16_t> withFilter{TID_SCALAR, TID_LIMIT_FILTER};
    const std::set<std::uint16_t> none;
    struct Case
    {
        const char* what;
        SensorTypeOffer offer;
        std::set<int> available;
    };
    // Scaling mode gives its five types even with an empty id set, so it does not consult the set.
    // In full mode type 0 is offered without any id, TID_SCALAR brings 1 and TID_LIMIT_FILTER
    // brings 5. Type 3, the library, appears either through its id or when the last value is
    // false. An expired setup empties the result in both modes, whatever the ids.
    const Case cases[] = {
        {"scaling mode", {true, 1, &none, true}, {1, 2, 4, 6, 22}},
        {"full mode over the display's ids", {true, 0, &display, true}, {0, 1, 2, 3, 4, 8}},
        {"no library store adds the library", {true, 0, &none, false}, {0, 3}},
        {"a filter id gives Filter", {true, 0, &withFilter, true}, {0, 1, 5}},
        {"an expired setup offers nothing", {false, 0, &display, true}, {}},
        {"an expired setup in scaling mode neither", {false, 1, &display, true}, {}},
    };
    for (const Case& c : cases) {
        std::set<int> got;
        // Collects what is offered from -1 up to and including Count, so the comparison also fails
        // when a type is offered that should be refused, -1 among them.
        for (int type = -1; type <= ChannelKind::Count; ++type)
            if (isTypeAvailable(type, c.offer))
                got.insert(type);
        EXPECT_EQ(got, c.available) << c.what;
    }
}

TEST(SensorPasteRules, PasteNeedsAnEditablePageAnAttachedItemAndAMatchingOrChangeableType)
{
    struct Case
    {
        const char* what;
        SensorPasteCheck check;
        bool paste;
    };
    // 0x80 marks the page as editable and 0x40 the type as changeable. With 0x80 alone the
    // clipboard's type must equal the channel's; with 0xC0 a function may replace a scalar. 0x40
    // without 0x80 refuses even an equal type, and so do a detached clipboard item and a channel
    // without a sensor, although 0xC0 is set there.
    const Case cases[] = {
        {"same type, type fixed", {0x80, true, TID_SCALAR, true, TID_SCALAR}, true},
        {"other type, type fixed", {0x80, true, TID_FUNCTION, true, TID_SCALAR}, false},
        {"other type, type changeable", {0xC0, true, TID_FUNCTION, true, TID_SCALAR}, true},
        {"page not editable", {0x40, true, TID_SCALAR, true, TID_SCALAR}, false},
        {"clipboard item detached", {0xC0, false, TID_SCALAR, true, TID_SCALAR}, false},
        {"channel without a sensor", {0xC0, true, TID_SCALAR, false, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(canPasteSensor(c.check), c.paste) << c.what;
}
