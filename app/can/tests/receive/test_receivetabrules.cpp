// The receive page's window-free decisions, each over a table: which signals the message view
// draws, the multiplexor entry shown, the port-setting controls shown and enabled, the two
// stored forms of the address mask, the M800 radio buttons and the M800 identifier's limit.
#include "receive/can_receivetabrules.h"

#include "catalogue/setup_displaydefinition.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "data/kelm_canid.h"

#include <gtest/gtest.h>

#include <memory>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using kelm::String;

// Each row varies the signal against the fixed message 0x100. In the multiplexor pair the first
// number is the mode: 0 for a plain signal, 1 for the multiplexor itself and 2 for a signal tied
// to the value that follows. A chosen value matters in mode 2 alone, so {1, 0} belongs to the
// message even when 7 is chosen.
TEST(CanReceiveTabRules, ASignalBelongsToTheMessageByIdentifierProtectionAndMultiplexValue)
{
    // The flag is part of the compared word: standard 0x100 and extended 0x100 count as two
    // messages although their numbers agree.
    constexpr std::uint32_t Ext = kelm::CanId::ExtendedFlag;
    const struct
    {
        std::uint32_t canId;
        bool isProtected;
        CanMultiplexor multiplexor;
        std::uint32_t chosen;
        bool inMessage;
        const char* why;
    } cases[] = {
        {0x100, false, {0, 0}, 0, true, "plain signal of the identifier"},
        {0x101, false, {0, 0}, 0, false, "another identifier"},
        {0x100 | Ext, false, {0, 0}, 0, false, "the extended form is another word"},
        {0x100, true, {0, 0}, 0, false, "protected"},
        {0x100, false, {1, 0}, 7, true, "a multiplexor for every value"},
        {0x100, false, {2, 7}, 7, true, "multiplexed on the chosen value"},
        {0x100, false, {2, 7}, 3, false, "multiplexed on another value"},
        {0x100, false, {2, 0}, 0, true, "no entry chosen reads as value 0"},
        {0x100, true, {2, 7}, 7, false, "protected beats the value"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(canSignalInMessage(0x100, c.canId, c.isProtected, c.multiplexor, c.chosen), c.inMessage) << c.why;
    // Empty input gives an empty list, even with a default-made signal and no chosen value.
    EXPECT_TRUE(canMessageSignals({}, CanSetupSignal(), false, std::nullopt).empty());
}

// The row is found in three steps: the index of the own value, else the index of the entry whose
// text equals the one shown before, else 0. With entries 0, 3 and 12, own value 5 is absent, so
// "m=3" leads to row 1.
TEST(CanReceiveTabRules, TheSelectorShowsTheOwnValueElseWhatWasShownElseTheFirst)
{
    EXPECT_EQ(canMultiplexEntryText(12).toUtf8(), "m=12");
    // The largest 32-bit value must print unsigned; read as signed it would show as -1.
    EXPECT_EQ(canMultiplexEntryText(4294967295u).toUtf8(), "m=4294967295");
    const std::vector<std::uint32_t> values = {0, 3, 12};
    const struct
    {
        std::vector<std::uint32_t> values;
        std::uint32_t own;
        const wchar_t* before;
        // Index into the row's values, not a multiplex value. With no entries there is nothing to
        // select and the result is -1, even though "m=0" was shown before.
        int row;
    } cases[] = {
        {values, 12, L"m=3", 2},   // its own value first
        {values, 5, L"m=3", 1},    // else the text shown before
        {values, 5, L"m=9", 0},    // a text no entry has: the first
        {values, 5, L"", 0},
        {values, 5, L"m=", 0},
        {{}, 0, L"m=0", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(canMultiplexEntryRow(c.values, c.own, String(c.before)), c.row) << String(c.before).toUtf8();
}

TEST(CanReceiveTabRules, PortControlsFollowTheDefinitionThePortAndTheModes)
{
    // Has every capability set, while port, modes and data set keep their defaults. Each row below
    // then changes just the facts it is about.
    CanPortControlFacts full;
    full.hasSetup = true;
    full.hasStatusTxId = true;
    full.hasMonitorAllUsed = full.hasMonitorAny = full.hasNoRxTimeout = true;
    full.hasVivurCan = full.hasAddressMask = true;

    struct Case
    {
        const char* what;
        CanPortControlFacts facts;
        // Filled by position, so a new flag has to be added to each row at the same place. Shown
        // and enabled are separate answers: without a setup the M800 and mask controls are hidden,
        // yet m800Enabled and maskCheck are still expected true.
        bool status, monitors, timeout, m800, m800Id, m800Enabled, mask, maskCheck, maskEdit;
    };
    // Works on a copy of the full facts, so a change made for one row can't leak into the next.
    const auto with = [&](auto change) {
        CanPortControlFacts facts = full;
        change(facts);
        return facts;
    };
    const Case cases[] = {
        {"first port, everything", full, true, true, true, true, false, true, true, true, false},
        {"second port hides monitors and timeout", with([](auto& f) { f.port = 1; }), true, false, false, true,
         false, true, true, true, false},
        {"no setup", CanPortControlFacts{}, false, false, false, false, false, true, false, true, false},
        {"OBDII disables M800 and mask", with([](auto& f) {
             // The mask is enabled as well, to show that OBDII mode overrides it: the row after
             // this one enables the mask alone and expects its edit field to be enabled.
             f.obdiiMode = true;
             f.maskEnabled = true;
         }),
         true, true, true, true, false, false, true, false, false},
        {"mask enabled excludes M800", with([](auto& f) { f.maskEnabled = true; }), true, true, true, true, false,
         false, true, true, true},
        {"a data set shows the ID", with([](auto& f) { f.m800Set = 3; }), true, true, true, true, true, true, true,
         true, false},
        {"no status capability", with([](auto& f) { f.hasStatusTxId = false; }), false, true, true, true, false, true,
         true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CanPortControlStates s = canPortControlStates(c.facts);
        EXPECT_EQ(s.statusTxIdShown, c.status);
        // One expected value serves both monitor choices, because the rows give or withhold the
        // two capabilities together.
        EXPECT_EQ(s.monitorAllUsedShown, c.monitors);
        EXPECT_EQ(s.monitorAnyShown, c.monitors);
        EXPECT_EQ(s.noRxTimeoutShown, c.timeout);
        EXPECT_EQ(s.m800Shown, c.facts.hasVivurCan);
        EXPECT_EQ(s.m800IdShown, c.m800Id);
        EXPECT_EQ(s.m800Enabled, c.m800Enabled);
        EXPECT_EQ(s.maskShown, c.mask);
        EXPECT_EQ(s.maskCheckEnabled, c.maskCheck);
        EXPECT_EQ(s.maskEditEnabled, c.maskEdit);
    }
    // Each feature on its own: one without the others shows only its own control.
    CanPortControlFacts onlyTimeout;
    // In the table above, the monitor and timeout columns agree in each row, so mixed-up
    // capabilities would go unnoticed there. A single capability tells them apart.
    onlyTimeout.hasSetup = true;
    onlyTimeout.hasNoRxTimeout = true;
    const CanPortControlStates s = canPortControlStates(onlyTimeout);
    EXPECT_TRUE(s.noRxTimeoutShown);
    EXPECT_FALSE(s.monitorAnyShown);
    EXPECT_FALSE(s.monitorAllUsedShown);
}

// A choice shows when some firmware can open its gate: by a version rule (type 22) or for
// every version (type 23, whose gates have no rules); type 21 has neither.
TEST(CanReceiveTabRules, TheFeatureChoicesShowWhereTheFirmwareCanOpenTheirGates)
{
    struct Case
    {
        std::uint16_t type;
        bool monitorAllUsed, monitorAny, noRxTimeout;
    } const cases[] = {{21, false, false, false}, {22, true, true, true}, {23, true, true, true}};
    for (const Case& c : cases) {
        // The model is a temporary that lasts until the end of this statement. The facts are a
        // value of their own and can be read afterwards.
        const CanPortControlFacts facts = canPortControlFacts(newSetupModel(c.type)->displayDefinition(), 0);
        EXPECT_EQ(facts.hasMonitorAllUsed, c.monitorAllUsed) << c.type;
        EXPECT_EQ(facts.hasMonitorAny, c.monitorAny) << c.type;
        EXPECT_EQ(facts.hasNoRxTimeout, c.noRxTimeout) << c.type;
    }
    // The first loop pins fixed answers for three types. This one takes its expectations from the
    // definition itself, so it checks that each fact is passed on from the right place and covers
    // more types without a table.
    for (std::uint16_t type : {8, 9, 21, 22, 23, 24}) {
        // The local pointer keeps the model alive while the definition, a reference obtained from
        // it, is read in the checks below.
        const std::shared_ptr<SetupModel> setup = newSetupModel(type);
        const DisplayDefinition& definition = setup->displayDefinition();
        SCOPED_TRACE(type);
        const CanPortControlFacts facts = canPortControlFacts(definition, 0);
        EXPECT_EQ(facts.hasNoRxTimeout, definition.featureGate(FirmwareFeature::NoCanReceiveTimeout).possible());
        EXPECT_EQ(facts.hasMonitorAny, definition.featureGate(FirmwareFeature::MonitorAnyCanMessage).possible());
        EXPECT_EQ(facts.hasMonitorAllUsed, definition.featureGate(FirmwareFeature::MonitorUsedCanChannels).possible());
        EXPECT_EQ(facts.hasVivurCan, definition.hasVivurCAN);
        EXPECT_EQ(facts.hasAddressMask, definition.hasCANAddressMask);
        EXPECT_EQ(facts.hasStatusTxId, definition.hasCanStatusTxId);
    }
}

// The 32-bit form holds an extended identifier shifted left by 3, the 16-bit form a standard one
// shifted left by 5. So 0x1FFFF800 is stored as 0xFFFFC000, and 0x7F0 as 0xFE00.
TEST(CanReceiveTabRules, TheAddressMaskRoundTripsThroughItsStoredForms)
{
    constexpr std::uint32_t Ext = kelm::CanId::ExtendedFlag;
    const struct
    {
        // An empty optional means that form isn't stored. With neither stored the mask is off, but
        // the identifier still gets the extended default 0x1FFFF800 for the edit field.
        std::optional<std::uint32_t> mask32;
        std::optional<std::uint16_t> mask16;
        std::uint32_t canId;
        // Not stored as a value of its own: the mask counts as enabled as soon as one of the two
        // forms is present.
        bool enabled;
    } loads[] = {
        {std::nullopt, std::nullopt, 0x1FFFF800u | Ext, false},
        {0xFFFFC000u, std::nullopt, 0x1FFFF800u | Ext, true},
        {0x800u, 0xFE00u, 0x100u | Ext, true},   // the 32-bit value wins
        {std::nullopt, 0xFE00u, 0x7F0u, true},
        {std::nullopt, 0xFFFFu, 0x7FFu, true},   // the low five bits are no part of it
    };
    for (const auto& c : loads) {
        const CanAddressMask mask = canAddressMaskFromStored(c.mask32, c.mask16);
        EXPECT_EQ(mask.canId, c.canId);
        EXPECT_EQ(mask.enabled, c.enabled);
    }
    const struct
    {
        // The extended flag decides which form is written, and the other stays empty. In the last
        // row 0xC0000123 loses its top bits: 0x123 shifted left by 3 gives 0x918.
        std::uint32_t canId;
        std::optional<std::uint32_t> mask32;
        std::optional<std::uint16_t> mask16;
    } writes[] = {
        {0x7F0u, std::nullopt, std::uint16_t{0xFE00}},
        {0x7FFu, std::nullopt, std::uint16_t{0xFFE0}},
        {0x1FFFF800u | Ext, 0xFFFFC000u, std::nullopt},
        {0x1FFFFFFFu | Ext, 0xFFFFFFF8u, std::nullopt},
        {0xC0000123u | Ext, 0x918u, std::nullopt},   // the top flags are not stored
    };
    for (const auto& c : writes) {
        const CanAddressMaskStored stored = canAddressMaskToStored(c.canId);
        EXPECT_EQ(stored.mask32, c.mask32) << std::hex << c.canId;
        EXPECT_EQ(stored.mask16, c.mask16) << std::hex << c.canId;
        const CanAddressMask back = canAddressMaskFromStored(stored.mask32, stored.mask16);
        // Compares the identifier bits and the extended flag alone, since the higher flags of the
        // last row can't come back from storage.
        EXPECT_EQ(back.canId & (kelm::CanId::IdentifierMask | Ext), c.canId & (kelm::CanId::IdentifierMask | Ext));
    }
}

// Button and data set numbers differ: button 1 means set 1, button 2 means set 3, and button 0
// means no set. A choice that leaves the set as it is reports no change, no default identifier and
// no undo text.
TEST(CanReceiveTabRules, TheM800RadioButtonsChooseSetDefaultIdentifierAndUndoText)
{
    const String port(L"Port 2");
    const struct
    {
        int radio;
        // The data set in force before the click. It decides whether there is a change, and a
        // removal names it in the undo text: from 3 to 0 gives "Remove M800 Data Set 3".
        std::int32_t current;
        bool changes;
        std::int32_t set;
        // Offered on a change to a set, 1520 for set 1 and 232 for set 3. It is 0 when the set is
        // removed or stays the same.
        std::uint32_t defaultId;
        const char* undo;
    } cases[] = {
        {1, 0, true, 1, 1520, "Change to M800 Data Set 1 on Port 2"},
        {2, 0, true, 3, 232, "Change to M800 Data Set 3 on Port 2"},
        {2, 1, true, 3, 232, "Change to M800 Data Set 3 on Port 2"},
        {0, 3, true, 0, 0, "Remove M800 Data Set 3 from Port 2"},
        {0, 0, false, 0, 0, ""},
        {1, 1, false, 1, 0, ""},
        {7, 0, false, 0, 0, ""},   // an unknown button is "Off"
    };
    for (const auto& c : cases) {
        const CanM800Choice choice = canM800Choice(c.radio, c.current, port);
        EXPECT_EQ(choice.changes, c.changes) << c.radio << " from " << c.current;
        EXPECT_EQ(choice.set, c.set);
        EXPECT_EQ(choice.defaultCanId, c.defaultId);
        EXPECT_EQ(choice.undoText.toUtf8(), c.undo);
    }
}

// The limit applies to the identifier number and leaves the top bit alone: 0x80000800 holds 2048
// below that bit and becomes 0x800007FF. The pair 2047 and 2048 marks the edge, the first kept and
// the second lowered.
TEST(CanReceiveTabRules, TheM800IdentifierStopsAt2047)
{
    const struct
    {
        std::uint32_t in, out;
    } cases[] = {
        {0, 0}, {2047, 2047}, {2048, 2047}, {0x1FFFFFFF, 2047}, {0x80000800u, 0x800007FFu}, {256, 256},
    };
    for (const auto& c : cases)
        EXPECT_EQ(clampM800CanId(c.in), c.out) << c.in;
}
