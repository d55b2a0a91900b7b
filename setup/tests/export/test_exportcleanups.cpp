/*
 * Exercises the clean-up steps that an export runs on a setup before writing it, checking the item
 * store, the messages in the sink and, in one test, the binary itself. Most tests build channels,
 * gauges and conditions through the fixture, hand the store to one step through run, and then
 * compare what the step left. Others go through exportIt to show that the export applies the step.
 * Input roles run from 1 to 64, role 65 leads to an output's sensor and role 66 to the channel a
 * gauge shows, and many expectations rest on those limits.
 */
#include "export/setup_exportcleanups.h"

#include "export/setup_binarywalker.h"
#include "export/setup_exportitems.h"
#include "export/test_exportfixture.h"

#include "storage_ids.h"
#include "storage_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace exporttest;
using namespace Display::exportitems;
using Level = kelm::logging::Level;

namespace {

// A readable copy of one stored condition, so that a whole chain can be compared with a literal
// list. Initialisers give constant, comparator, logic and tolerance in that order, and a tolerance
// left out is zero.
struct Cond
{
    double constant;
    // With a tolerance, 3 means inside the band and 4 outside it: 10 with tolerance 2 spans 8 to
    // 12. The bounds a rewrite writes use 6 for the lower end and 5 for the upper end of an inside
    // band. 1 is less-than and 2 is greater-than.
    int comparator;
    // Joins this condition to the next one: 1 is AND, 2 is OR, and 0 ends the chain.
    int logic;
    double tolerance = 0;

    // Compares the doubles exactly. That works here because the constants and tolerances are whole
    // numbers, so a sum such as 10 - 2 has no rounding error.
    bool operator==(const Cond&) const = default;
};

// Lets GoogleTest print a condition as text when a comparison fails. It has to stay in the
// namespace of Cond, where the lookup by argument type finds it.
std::ostream& operator<<(std::ostream& out, const Cond& c)
{
    return out << "{" << c.constant << " cmp " << c.comparator << " logic " << c.logic << " tol " << c.tolerance << "}";
}

class ExportCleanups : public ExportFixture
{
protected:
    // Runs one step on the store as the export's working copy would hold it.
    template <class Step>
    void run(Step step)
    {
        // Session, info and context live for one call only, so nothing that a step notes in its
        // context reaches the next run. A test of two steps that share such a note has to build
        // the context itself.
        Obsidia5::LegacySession session;
        Display::ExportedSetupInfo info;
        // The steps report to the fixture's sink, which reported and lines read. Messages pile up
        // over several runs of one test unless the test clears them.
        m_params.progress = &m_sink;
        Display::ExportContext context{session, m_root, m_setup, m_definition, m_params, info};
        step(context);
    }

    // Adds the condition at the end of the holder's groups, so the order of calls is the order of
    // the chain. The holder may be a sensor, an output or a gauge; for a gauge the caller also has
    // to set VID_REF_INDEX.
    OB5_Item addCondition(OB5_Item holder, const Cond& c)
    {
        const OB5_Item group = add(holder, TID_GROUP);
        set<double>(group, VID_DOUBLE, c.constant);
        set<std::uint8_t>(group, VID_COMPARATOR, static_cast<std::uint8_t>(c.comparator));
        set<std::uint8_t>(group, VID_LOGIC, static_cast<std::uint8_t>(c.logic));
        // A zero tolerance is not stored at all. A test that needs a stored zero has to write it
        // onto the returned group.
        if (c.tolerance != 0)
            set<double>(group, VID_TOLERANCE, c.tolerance);
        return group;
    }

    // Reads the chain back in store order. A missing constant, comparator or logic reads as -1, 0
    // or 9, values that no expected condition holds, so a lost value fails the comparison. A
    // missing tolerance reads the same as a stored zero.
    static std::vector<Cond> conditions(OB5_Item holder)
    {
        std::vector<Cond> found;
        for (const OB5_Item group : children(holder, TID_GROUP))
            found.push_back({doubleOr(group, VID_DOUBLE, -1), u8Or(group, VID_COMPARATOR, 0), u8Or(group, VID_LOGIC, 9),
                             doubleOr(group, VID_TOLERANCE, 0)});
        return found;
    }

    // Deletes each record the item holds for the role. A role resolves through its first record,
    // so the old one has to go before a new target for that role can count.
    static void dropReferenceOf(OB5_Item item, std::uint16_t role)
    {
        for (const OB5_Item record : children(item, TID_REFERENCE)) {
            if (u16Or(record, VID_RID, 0) == role)
                OB5_deleteItem(record);
        }
    }

    static std::string nameOf(OB5_Item item) { return Obsidia5::getUtf8(item, VID_NAME); }

    // Two modifier outputs of the source, alike but for their UUIDs (the stem and a digit),
    // each read by a gauge of a new page: the chains the merge makes one.
    struct TwinChains
    {
        // The output whose UUID ends in 0. Its reader is the first gauge on the page, so this is
        // the chain a merge keeps.
        OB5_Item kept;
        OB5_Item twin;
        // The gauge that starts out on the twin. After a merge its role 66 has to lead to the kept
        // output.
        OB5_Item readerOfTwin;
    };
    // The stem holds 35 characters and the digit completes the 36 of a UUID. An autoFlag of 0 is
    // written as a zero byte, not left out.
    TwinChains addTwinChains(OB5_Item holder, OB5_Item source, const std::string& uuidStem, std::uint8_t autoFlag)
    {
        OB5_Item outputs[2] = {};
        for (int i = 0; i < 2; ++i) {
            outputs[i] = addNamed(holder, TID_OUTPUT, "Modifier");
            setText(outputs[i], VID_UUID_STR, uuidStem + std::to_string(i));
            set<std::uint8_t>(outputs[i], VID_AUTO, autoFlag);
            set<std::uint8_t>(outputs[i], VID_RZ_MOD_TYPE, 3);
            refer(outputs[i], 1, source);
        }
        const OB5_Item page = addPage(1);
        const OB5_Item a = addGauge(page, 6, "A");
        const OB5_Item b = addGauge(page, 6, "B");
        // Both outputs are named "Modifier", so a reference by name could not tell them apart; the
        // UUID can. The check is an EXPECT because GoogleTest's fatal ASSERT macros need a
        // function that returns void, and this one returns the items.
        EXPECT_EQ(OB5_createReference(a, 66, VID_UUID_STR, outputs[0]), OB5_OK);
        EXPECT_EQ(OB5_createReference(b, 66, VID_UUID_STR, outputs[1]), OB5_OK);
        return {outputs[0], outputs[1], b};
    }
};

} // namespace

TEST_F(ExportCleanups, SingleToleranceConditionBecomesABandInline)
{
    const OB5_Item input = addChannel("Input");
    const OB5_Item logic = addChannel("Logic", TID_ALARM);
    refer(logic, 1, input);
    // The constant is 10 and the tolerance 2, so the band runs from 8 to 12.
    addCondition(sensorOf(logic), {10, 3, 0, 2});
    run(Display::rewriteLogicTolerances);
    // The stored condition becomes the lower bound, 10 - 2 = 8, and now joins with AND. The upper
    // bound, 10 + 2 = 12, is appended and ends the chain. Neither keeps a tolerance.
    EXPECT_EQ(conditions(sensorOf(logic)), (std::vector<Cond>{{8, 6, 1}, {12, 5, 0}}));
    // The added condition reads the same input under its own role.
    EXPECT_EQ(target(logic, 2), input);
    EXPECT_TRUE(reported(Level::Info, "Setup export: Refactored logic channel to use tolerance: Logic"));
    EXPECT_EQ(children(m_setup, TID_OUTPUT).size(), 2u);   // no helper
}

// An AND chain ends at the condition whose logic is none: the appended upper bounds must stay
// inside the chain.
TEST_F(ExportCleanups, InlineBandsJoinTheRestOfAnAndChain)
{
    const OB5_Item a = addChannel("A");
    const OB5_Item b = addChannel("B");
    const OB5_Item logic = addChannel("Logic", TID_ALARM);
    refer(logic, 1, a);
    refer(logic, 2, b);
    addCondition(sensorOf(logic), {10, 3, 1, 2});   // A = 10 +- 2 AND
    addCondition(sensorOf(logic), {5, 2, 0});       // B > 5
    run(Display::rewriteLogicTolerances);
    // The lower bound replaces the first condition in place and the upper bound goes to the end.
    // The condition on B had logic 0 and now has 1; with 0 the chain would stop before the 12 and
    // the upper bound would have no effect.
    EXPECT_EQ(conditions(sensorOf(logic)), (std::vector<Cond>{{8, 6, 1}, {5, 2, 1}, {12, 5, 0}}));
    // Roles 1 and 2 are taken by A and B, so the appended bound reads A through role 3.
    EXPECT_EQ(target(logic, 3), a);
    EXPECT_EQ(children(m_setup, TID_OUTPUT).size(), 3u);   // no helper
}

// Splitting a band in place only works where AND joins everything. Here the chain is joined by OR,
// and the second condition asks for a value outside its band, which itself needs an OR between its
// two halves. Each band is therefore worked out in a helper channel, and the logic channel tests
// the helpers.
TEST_F(ExportCleanups, MixedOperatorsUseHelperChannels)
{
    const OB5_Item a = addChannel("A");
    const OB5_Item b = addChannel("B");
    const OB5_Item logic = addChannel("Logic", TID_ALARM);
    refer(logic, 1, a);
    refer(logic, 2, b);
    addCondition(sensorOf(logic), {10, 3, 2, 2});   // OR
    addCondition(sensorOf(logic), {50, 4, 0, 5});
    run(Display::rewriteLogicTolerances);

    // Each condition now asks whether its helper differs from 0. Their own logic values, 2 and 0,
    // stay, so the chain is joined as before.
    EXPECT_EQ(conditions(sensorOf(logic)), (std::vector<Cond>{{0, 4, 2}, {0, 4, 0}}));
    const OB5_Item helperA = target(logic, 1);
    const OB5_Item helperB = target(logic, 2);
    // Fatal checks, because the lines below read the names and references of both helpers.
    ASSERT_NE(helperA, nullptr);
    ASSERT_NE(helperB, nullptr);
    EXPECT_NE(helperA, a);
    EXPECT_NE(helperB, b);
    EXPECT_EQ(nameOf(helperA).size(), 36u);   // a UUID
    // The helper reads the same input twice, role 1 for its first bound and role 2 for its second,
    // since each condition of a channel reads through a role of its own.
    EXPECT_EQ(target(helperA, 1), a);
    EXPECT_EQ(target(helperA, 2), a);
    EXPECT_EQ(target(helperB, 1), b);
    EXPECT_EQ(conditions(sensorOf(helperA)), (std::vector<Cond>{{8, 6, 1}, {12, 5, 0}}));    // inside the band
    // For 50 with tolerance 5, outside the band means up to 45 or from 55, so the halves are
    // joined by OR (2) where the inside band uses AND (1).
    EXPECT_EQ(conditions(sensorOf(helperB)), (std::vector<Cond>{{45, 5, 2}, {55, 6, 0}}));   // outside it
    EXPECT_EQ(nameOf(sensorOf(helperA)), nameOf(helperA));
}

TEST_F(ExportCleanups, ConditionsWithoutBandsStayAsTheyAre)
{
    // The first case has no tolerance anywhere in the store. The second has one, but on a
    // comparator that describes no band, so the step has to look at the condition and still leave
    // it, tolerance included.
    struct Case { const char* name; std::vector<Cond> conditions; } cases[] = {
        {"no tolerance", {{10, 3, 0}}},
        {"tolerance on a less-than", {{10, 1, 0, 2}}},
    };
    for (const Case& c : cases) {
        const OB5_Item logic = addChannel(std::string("Logic ") + c.name, TID_ALARM);
        for (const Cond& condition : c.conditions)
            addCondition(sensorOf(logic), condition);
        // The sink keeps messages from earlier cases, so it is emptied to make the check below
        // speak for this case alone.
        m_sink.lines.clear();
        run(Display::rewriteLogicTolerances);
        EXPECT_EQ(conditions(sensorOf(logic)), c.conditions) << c.name;
        EXPECT_TRUE(m_sink.lines.empty()) << c.name;
    }
}

TEST_F(ExportCleanups, OutputConditionsCountWhenTheSensorHasNone)
{
    const OB5_Item logic = addChannel("Logic", TID_ALARM);
    refer(logic, 1, addChannel("Input"));
    // The condition goes on the output itself and the sensor stays empty. The step has to fall
    // back to the output's own conditions and write the bounds there, not move them to the sensor.
    addCondition(logic, {10, 3, 0, 2});
    run(Display::rewriteLogicTolerances);
    EXPECT_EQ(conditions(logic), (std::vector<Cond>{{8, 6, 1}, {12, 5, 0}}));
    EXPECT_TRUE(conditions(sensorOf(logic)).empty());
}

TEST_F(ExportCleanups, KeepLogicToleranceLeavesTheChannel)
{
    addPage(1);
    const OB5_Item logic = addChannel("Logic", TID_ALARM);
    addCondition(sensorOf(logic), {10, 3, 0, 2});
    // The parameter switches off the tolerance rewrite for the whole export, which is why this
    // test goes through exportIt instead of calling the step.
    m_params.keepLogicTolerance = true;
    const auto [error, info] = exportIt();
    ASSERT_TRUE(error.succeeded());
    EXPECT_FALSE(reported(Level::Info, "Setup export: Refactored logic channel to use tolerance: Logic"));
    m_params.keepLogicTolerance = false;
    // The second export is the control: it reports the rewrite for the same channel, so the
    // silence of the first came from the parameter. It also shows that the first export left the
    // tolerance in the setup.
    const auto second = exportIt();
    EXPECT_TRUE(reported(Level::Info, "Setup export: Refactored logic channel to use tolerance: Logic"));
}

// A disabled page must keep its section in the binary although its content goes. Of the three
// gauges only "Shown" is written, and the keypad event of the disabled page is dropped as well.
TEST_F(ExportCleanups, DisabledPageKeepsItsSectionWithoutGauges)
{
    addGauge(addPage(1), 7, "Shown");
    const OB5_Item off = addPage(2);
    set<std::uint8_t>(off, VID_ENABLED, 0);
    addGauge(off, 7, "Hidden A");
    addGauge(off, 7, "Hidden B");
    add(off, TID_KEYPAD_EVENT);
    const auto result = exportIt();
    ASSERT_TRUE(result.first.succeeded()) << result.first.text().toUtf8();
    EXPECT_TRUE(reported(Level::Info, "Setup export: Disabling screen: 2"));
    const Bytes image = binary(result);
    SetupBinaryWalker walked(image);
    // The walk has to succeed before its sections are counted; after a failed walk the counts
    // would say nothing about the export.
    ASSERT_TRUE(walked.walk()) << walked.error();
    EXPECT_EQ(binarytest::sectionsOf(walked, binarytest::SectionKind::Page).size(), 2u);
    EXPECT_EQ(binarytest::sectionsOf(walked, binarytest::SectionKind::Gauge).size(), 1u);
    EXPECT_TRUE(binarytest::sectionsOf(walked, binarytest::SectionKind::KeypadEvent).empty());
}

TEST_F(ExportCleanups, ScreenCleanupDropsUnusedFontsDanglingReferencesAndDisabledGauges)
{
    // The gauges of page 0x7FFF carry embedded fonts. Here a gauge stays only when its
    // VID_ITEM_IN_USE is set, so "Spare font" goes and "Used font" stays.
    const OB5_Item fonts = addPage(0x7FFF);
    const OB5_Item unused = addGauge(fonts, 7, "Spare font");
    setText(unused, VID_FONT, "Spare");
    const OB5_Item used = addGauge(fonts, 7, "Used font");
    setText(used, VID_FONT, "Used");
    set<std::uint8_t>(used, VID_ITEM_IN_USE, 1);
    const OB5_Item page = addPage(3);
    addGauge(page, 7, "First");
    const OB5_Item gauge = addGauge(page, 6, "Value");
    const OB5_Item gone = addChannel("Gone");
    const OB5_Item kept = addChannel("Kept");
    refer(gauge, 66, gone);
    refer(gauge, 67, gone);   // not a channel role: kept as it is
    refer(gauge, 2, kept);
    // The channel is deleted only after the gauge refers to it, which leaves two records that no
    // longer resolve, under roles 66 and 67.
    OB5_deleteItem(gone);
    const OB5_Item off = addGauge(page, 7, "Off");
    set<std::uint8_t>(off, VID_ENABLED, 0);

    run(Display::cleanUpScreens);
    EXPECT_EQ(children(fonts, TID_GAUGE), std::vector<OB5_Item>{used});
    EXPECT_TRUE(reported(Level::Warning, "Setup export: Removed unused gauge: Spare font"));
    // Role 66 dangled and was removed. Role 67 dangles too but is not judged, and role 2 still
    // finds its channel.
    EXPECT_EQ(referenceRoles(gauge), (std::vector<std::uint16_t>{67, 2}));
    EXPECT_TRUE(reported(Level::Warning, "Setup export: Removed invalid output reference: Gone"));
    // Gauges are counted from 0 in this message: "First" is gauge 0 and "Value" is gauge 1 of page
    // 3.
    EXPECT_TRUE(reported(Level::Warning, "Referenced on page 3, gauge 1: \"Value\""));
    EXPECT_TRUE(reported(Level::Info, "Setup export: Removed disabled gauge: Off"));
    EXPECT_EQ(children(page, TID_GAUGE).size(), 2u);
}

TEST_F(ExportCleanups, ScreenCleanupJudgesARoleHeldTwiceByTheRecordItResolvesThrough)
{
    // A role resolves through its first record. One that dangles goes and the next record of
    // the role takes its place; once a record of the role resolves, the later ones stay.
    const OB5_Item page = addPage(2);
    const OB5_Item gauge = addGauge(page, 6, "Twice");
    const OB5_Item kept = addChannel("Kept");
    // Writes the record by hand, value by value, because the test needs two records under one role
    // and names such as "Missing" that no item ever had.
    const auto addRecord = [&](std::uint16_t role, const char* name) {
        const OB5_Item record = add(gauge, TID_REFERENCE);
        set<std::uint16_t>(record, VID_RID, role);
        set<std::uint16_t>(record, VID_REF, TID_OUTPUT);
        setText(record, VID_NAME, name);
        return record;
    };
    const OB5_Item goneThenKept = addRecord(1, "Gone");
    const OB5_Item keptAfterGone = addRecord(1, "Kept");
    const OB5_Item keptFirst = addRecord(2, "Kept");
    const OB5_Item goneAfterKept = addRecord(2, "Gone");
    const OB5_Item goneFirst = addRecord(3, "Gone");
    const OB5_Item goneSecond = addRecord(3, "Missing");
    // Checks the starting point: role 1 dangles through its first record although its second would
    // resolve, while role 2 resolves at once.
    ASSERT_EQ(target(gauge, 1), nullptr);
    ASSERT_EQ(target(gauge, 2), kept);

    run(Display::cleanUpScreens);
    // Role 1 loses its first record and keeps the second. Role 2 resolves at its first record, so
    // the dangling one behind it is left alone. Role 3 has only dangling records and loses both.
    EXPECT_EQ(children(gauge, TID_REFERENCE), (std::vector<OB5_Item>{keptAfterGone, keptFirst, goneAfterKept}));
    EXPECT_TRUE(OB5_isItemDetached(goneThenKept));
    EXPECT_TRUE(OB5_isItemDetached(goneFirst));
    EXPECT_TRUE(OB5_isItemDetached(goneSecond));
    EXPECT_EQ(target(gauge, 1), kept);
    EXPECT_TRUE(reported(Level::Warning, "Setup export: Removed invalid output reference: Missing"));
}

TEST_F(ExportCleanups, UnusedEmbeddedFontIsRemovedByTheExport)
{
    const OB5_Item fonts = addPage(0x7FFF);
    setText(addGauge(fonts, 7, "Spare font"), VID_FONT, "Spare");
    addGauge(addPage(1), 7, "Text");
    const auto [error, info] = exportIt();
    ASSERT_TRUE(error.succeeded()) << error.text().toUtf8();
    EXPECT_TRUE(reported(Level::Warning, "Setup export: Removed unused gauge: Spare font"));
}

TEST_F(ExportCleanups, PageEventsOfKeypadDisplaysMoveToAnEnabledScreen)
{
    // With this display type the step checks the targets of page events against the screens the
    // setup has.
    set<std::uint16_t>(m_setup, VID_DISPLAY_TYPE, 8);
    for (const std::uint16_t number : {0, 2, 4, 7})
        addPage(number);
    // Pages 0, 2, 4 and 7 are enabled and page 3 exists but is disabled. Page 5, which one event
    // names, does not exist at all.
    set<std::uint8_t>(addPage(3), VID_ENABLED, 0);
    const OB5_Item first = OB5_getItem(m_setup, TID_SCREEN_PAGES, 0);
    // The type says what kind of event it is, and only type 6 is a page event. The search for a
    // replacement looks upwards from the target to screen 4 and then starts again at the lowest: 3
    // leads to 4, while 5 finds nothing above and falls back to 2.
    struct Case { std::uint8_t type; std::uint16_t target; std::uint16_t want; } cases[] = {
        {6, 3, 4},   // disabled: the next enabled screen up to 4
        {6, 5, 2},   // none above: the first of them
        {6, 7, 7},   // enabled, though above 4
        {6, 0, 0},   // no page
        {5, 3, 3},   // another kind of event
    };
    std::vector<OB5_Item> events;
    for (const Case& c : cases) {
        const OB5_Item event = add(first, TID_KEYPAD_EVENT);
        set<std::uint8_t>(event, VID_EVENT_TYPE, c.type);
        set<std::uint16_t>(event, VID_COUNT, c.target);
        events.push_back(event);
    }
    run(Display::retargetKeypadPageEvents);
    // The default of 99 is no expected target, so an event that lost its number would fail and not
    // pass for page 0.
    for (std::size_t i = 0; i < events.size(); ++i)
        EXPECT_EQ(u16Or(events[i], VID_COUNT, 99), cases[i].want) << i;
}

TEST_F(ExportCleanups, PageEventsWithoutAnyScreenToUseAreLeftAndReported)
{
    set<std::uint16_t>(m_setup, VID_DISPLAY_TYPE, 8);
    // The only enabled page is 9, which is outside the range 1 to 4 that replacements come from.
    // The event therefore keeps its target 2, and a warning names the event.
    const OB5_Item page = addPage(9);
    const OB5_Item event = addNamed(page, TID_KEYPAD_EVENT, "Go");
    set<std::uint8_t>(event, VID_EVENT_TYPE, 6);
    set<std::uint16_t>(event, VID_COUNT, 2);
    run(Display::retargetKeypadPageEvents);
    EXPECT_EQ(u16Or(event, VID_COUNT, 0), 2);
    EXPECT_TRUE(reported(Level::Warning, "Setup export: No enabled screen 1 to 4 for the page event: Go"));
}

TEST_F(ExportCleanups, LibrarySensorsAreCopiedOncePerUuid)
{
    // Builds an output with a library that declares what it holds in VID_REF and contains one
    // maths sensor. An empty uuid means that none is stored.
    const auto withLibrary = [&](const std::string& name, const std::string& uuid) {
        const OB5_Item output = addChannel(name);
        const OB5_Item library = add(output, TID_SENSOR_LIBRARY);
        set<std::uint16_t>(library, VID_REF, TID_MATHS);
        const OB5_Item sensor = addNamed(library, TID_MATHS, name + " maths");
        if (!uuid.empty())
            setText(sensor, VID_UUID_STR, uuid);
        return output;
    };
    withLibrary("A", "11111111-2222-3333-4444-555555555555");
    withLibrary("B", "11111111-2222-3333-4444-555555555555");
    withLibrary("C", "");
    const OB5_Item wrongKind = withLibrary("D", "");
    // The library of D now declares an alarm while it holds a maths sensor. The declared type
    // finds nothing inside, so D adds no copy.
    set<std::uint16_t>(Obsidia5::firstChild(wrongKind, TID_SENSOR_LIBRARY), VID_REF, TID_ALARM);
    run(Display::fixupSensors);
    std::vector<std::string> copied;
    for (const OB5_Item maths : children(m_setup, TID_MATHS))
        copied.push_back(Obsidia5::getUtf8(maths, VID_NAME));
    // B shares the UUID of A and is taken as the same sensor, so only the copy from A exists. C
    // has no UUID and is copied nonetheless.
    EXPECT_EQ(copied, (std::vector<std::string>{"A maths", "C maths"}));
}

// Outputs without a library lie before, between and after those with one: each library is
// still found on its own output.
TEST_F(ExportCleanups, LibrarySensorsAreFoundAmongOutputsWithoutLibraries)
{
    // The dashes stand for outputs without a library. They lie singly, in a pair and at both ends,
    // so a step that paired libraries with outputs by position would go wrong somewhere in the
    // row.
    const std::vector<std::string> outputs = {"-", "A", "-", "-", "B", "C", "-", "D", "-"};
    for (const std::string& name : outputs) {
        if (name == "-") {
            addChannel("plain");
            continue;
        }
        const OB5_Item library = add(addChannel(name), TID_SENSOR_LIBRARY);
        set<std::uint16_t>(library, VID_REF, TID_MATHS);
        addNamed(library, TID_MATHS, name + " maths");
    }
    run(Display::fixupSensors);
    std::vector<std::string> copied;
    for (const OB5_Item maths : children(m_setup, TID_MATHS))
        copied.push_back(Obsidia5::getUtf8(maths, VID_NAME));
    EXPECT_EQ(copied, (std::vector<std::string>{"A maths", "B maths", "C maths", "D maths"}));
}

TEST_F(ExportCleanups, EqualGaugeConditionsShareOneHelperAndHiddenGauge)
{
    const OB5_Item allScreens = addPage(0);
    const OB5_Item input = addChannel("Input");
    const OB5_Item other = addChannel("Other");
    const OB5_Item warning = addGauge(allScreens, 41, "Warning");
    refer(warning, 1, input);
    refer(warning, 2, other);
    // A gauge's condition names the role it reads in VID_REF_INDEX, so several conditions can
    // share one input. The conditions of an output have no such value in these tests.
    const auto condition = [&](OB5_Item gauge, std::uint16_t role, const Cond& c) {
        const OB5_Item group = addCondition(gauge, c);
        set<std::uint16_t>(group, VID_REF_INDEX, role);
        return group;
    };
    // The first two conditions differ only in their logic, 1 and 0. Logic is not part of the band,
    // so both count as equal and can share one helper.
    const OB5_Item first = condition(warning, 1, {10, 3, 1, 2});
    const OB5_Item second = condition(warning, 1, {10, 3, 0, 2});
    const OB5_Item plain = condition(warning, 2, {5, 2, 0});
    run(Display::rewriteGaugeConditionTolerances);

    std::vector<OB5_Item> hidden;
    for (const OB5_Item gauge : children(allScreens, TID_GAUGE)) {
        // Gauge type 10 is what the step adds to page 0. The hidden gauge refers to the helper
        // under role 66, like any gauge that shows a channel.
        if (u16Or(gauge, VID_GAUGE, 0) == 10)
            hidden.push_back(gauge);
    }
    // Fatal, because hidden[0] is used next. A second entry would mean that the two equal bands
    // did not share their helper.
    ASSERT_EQ(hidden.size(), 1u);
    EXPECT_EQ(nameOf(hidden[0]), "PXG");
    const OB5_Item helper = target(hidden[0], 66);
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(target(helper, 1), input);
    EXPECT_EQ(conditions(sensorOf(helper)), (std::vector<Cond>{{8, 6, 1}, {12, 5, 0}}));
    // Both conditions test the helper under one role; the other input keeps its role.
    EXPECT_EQ(u16Or(first, VID_REF_INDEX, 0), u16Or(second, VID_REF_INDEX, 0));
    const std::uint16_t helperRole = u16Or(first, VID_REF_INDEX, 0);
    // Found through the role that the condition names now, because the step may renumber roles.
    // What has to hold is that each condition still reaches its channel.
    EXPECT_EQ(target(warning, helperRole), helper);
    EXPECT_EQ(target(warning, u16Or(plain, VID_REF_INDEX, 0)), other);
    // Both banded conditions now test the helper against 0 and keep their own logic. The third has
    // no tolerance and is unchanged.
    EXPECT_EQ(conditions(warning), (std::vector<Cond>{{0, 4, 1}, {0, 4, 0}, {5, 2, 0}}));
    // The roles stay dense: 1 and 2.
    std::vector<std::uint16_t> roles = referenceRoles(warning);
    std::sort(roles.begin(), roles.end());
    // Three roles would mean that the direct reference to the input stayed behind although no
    // condition reads it any more.
    EXPECT_EQ(roles, (std::vector<std::uint16_t>{1, 2}));
}

TEST_F(ExportCleanups, GaugeConditionsNeedAnEnabledWarningGaugeOnPageZero)
{
    const OB5_Item allScreens = addPage(0);
    const OB5_Item warning = addGauge(allScreens, 41, "Warning");
    // The hidden gauges go on page 0 beside a warning gauge, type 41. With that gauge disabled the
    // step must change nothing, even for a banded condition on another page.
    set<std::uint8_t>(warning, VID_ENABLED, 0);
    const OB5_Item led = addGauge(addPage(1), 45, "Led");
    refer(led, 1, addChannel("Input"));
    const OB5_Item group = addCondition(led, {10, 3, 0, 2});
    set<std::uint16_t>(group, VID_REF_INDEX, 1);
    run(Display::rewriteGaugeConditionTolerances);
    EXPECT_EQ(conditions(led), (std::vector<Cond>{{10, 3, 0, 2}}));
    EXPECT_EQ(children(allScreens, TID_GAUGE).size(), 1u);

    // The same store with only this flag changed now gets the rewrite. Page 0 then holds the
    // warning gauge and one hidden gauge, hence the count of 2.
    set<std::uint8_t>(warning, VID_ENABLED, 1);
    run(Display::rewriteGaugeConditionTolerances);
    EXPECT_EQ(conditions(led), (std::vector<Cond>{{0, 4, 0}}));
    EXPECT_EQ(children(allScreens, TID_GAUGE).size(), 2u);
}

TEST_F(ExportCleanups, EqualModifierChainsAreMerged)
{
    const OB5_Item source = addChannel("Source");
    // Supplies the last digit of each UUID. It is a single digit, so the scheme holds for at most
    // ten modifiers; this test makes five.
    int made = 0;
    // Modifiers share their name and are told apart by their UUIDs.
    const auto byUuid = [](OB5_Item from, std::uint16_t role, OB5_Item to) {
        EXPECT_EQ(OB5_createReference(from, role, VID_UUID_STR, to), OB5_OK);
    };
    const auto modifier = [&](OB5_Item input, std::uint16_t kind) {
        const OB5_Item output = addNamed(m_setup, TID_OUTPUT, "Modifier");
        setText(output, VID_UUID_STR, "00000000-0000-4000-8000-00000000000" + std::to_string(made++));
        set<std::uint8_t>(output, VID_AUTO, 1);
        set<std::uint8_t>(output, VID_RZ_MOD_TYPE, kind);
        // An input that has a UUID is referenced by it, because modifiers share one name and a
        // reference by name would find the first of them. Other inputs are referenced by name.
        if (Obsidia5::getUtf8(input, VID_UUID_STR).empty())
            refer(output, 1, input);
        else
            byUuid(output, 1, input);
        return output;
    };
    const OB5_Item kept = modifier(source, 3);
    const OB5_Item twin = modifier(source, 3);
    const OB5_Item different = modifier(source, 4);
    const OB5_Item page = addPage(1);
    const OB5_Item a = addGauge(page, 6, "A");
    const OB5_Item b = addGauge(page, 6, "B");
    const OB5_Item c = addGauge(page, 6, "C");
    byUuid(a, 66, kept);
    byUuid(b, 66, twin);
    byUuid(c, 66, different);
    // A cycle of modifiers ends its walk.
    const OB5_Item loopA = modifier(source, 5);
    const OB5_Item loopB = modifier(loopA, 5);
    // loopA was made reading the source, as loopB did not exist yet. Its reference is replaced so
    // that loopA reads loopB and loopB reads loopA, a chain that never reaches a base.
    dropReferenceOf(loopA, 1);
    byUuid(loopA, 1, loopB);
    byUuid(addGauge(page, 6, "D"), 66, loopB);

    run(Display::mergeEqualModifierChains);
    // The chain met first is kept and the reader of its twin moves over. The third modifier has
    // type 4 where the others have 3, so its reader stays on it.
    EXPECT_EQ(target(a, 66), kept);
    EXPECT_EQ(target(b, 66), kept);
    EXPECT_EQ(target(c, 66), different);
    EXPECT_TRUE(OB5_isItemDetached(twin));
    // The walk down the loop has to stop by itself, and a chain without a base is left in the
    // store. The source is no modifier and is never deleted with a chain.
    EXPECT_FALSE(OB5_isItemDetached(loopA));
    EXPECT_FALSE(OB5_isItemDetached(source));
}

TEST_F(ExportCleanups, TwinChainsStoredOutsideTheSetupItemMergeWhateverTheirFlagByte)
{
    // The readers name their chains by UUID, and a reference finds its item anywhere in the
    // store: here both chains sit in a group of the root, flagged auto by a byte other than 1.
    const OB5_Item source = addChannel("Source");
    // The group hangs directly under the root, so a step that looked only at the setup's own
    // children would miss both chains.
    const OB5_Item elsewhere = add(m_root, TID_GROUP);
    const TwinChains chains = addTwinChains(elsewhere, source, "00000000-0000-4000-8000-20000000000", 2);

    run(Display::mergeEqualModifierChains);
    EXPECT_EQ(target(chains.readerOfTwin, 66), chains.kept);
    EXPECT_TRUE(OB5_isItemDetached(chains.twin));
}

TEST_F(ExportCleanups, EveryReaderOfAMergedChainMovesToTheKeptOne)
{
    // The kept chain read by several gauges between the readers of two twins, so its
    // signature is asked for again after each merge.
    const OB5_Item source = addChannel("Source");
    int made = 0;
    const auto modifier = [&](std::uint16_t kind) {
        const OB5_Item output = addNamed(m_setup, TID_OUTPUT, "Modifier");
        setText(output, VID_UUID_STR, "00000000-0000-4000-8000-10000000000" + std::to_string(made++));
        set<std::uint8_t>(output, VID_AUTO, 1);
        set<std::uint8_t>(output, VID_RZ_MOD_TYPE, kind);
        refer(output, 1, source);
        return output;
    };
    const OB5_Item kept = modifier(3);
    const OB5_Item twin = modifier(3);
    const OB5_Item otherTwin = modifier(3);
    const OB5_Item different = modifier(4);
    const OB5_Item page = addPage(1);
    std::vector<OB5_Item> readers;
    // Alternates kept, twins and a different chain. After each twin has been merged, the kept
    // chain is read again, so what the merge remembers about it must still be right.
    for (const OB5_Item read : {kept, twin, different, kept, otherTwin, kept, different}) {
        readers.push_back(addGauge(page, 6, "Reader " + std::to_string(readers.size())));
        EXPECT_EQ(OB5_createReference(readers.back(), 66, VID_UUID_STR, read), OB5_OK);
    }

    run(Display::mergeEqualModifierChains);
    // Readers 2 and 6 were given the modifier of type 4. The other five must all end on the kept
    // chain.
    for (std::size_t r = 0; r < readers.size(); ++r)
        EXPECT_EQ(target(readers[r], 66), r == 2 || r == 6 ? different : kept) << "reader " << r;
    EXPECT_TRUE(OB5_isItemDetached(twin));
    EXPECT_TRUE(OB5_isItemDetached(otherTwin));
    EXPECT_FALSE(OB5_isItemDetached(different));
}

// Each output has an input that resolves, so neither is invalid, and following them in a circle
// must not go on for ever.
TEST_F(ExportCleanups, MathsOutputsReadingEachOtherStay)
{
    const OB5_Item a = addChannel("A", TID_MATHS);
    const OB5_Item b = addChannel("B", TID_MATHS);
    refer(sensorOf(a), 1, b);
    refer(sensorOf(b), 1, a);
    run(Display::removeInvalidItems);
    EXPECT_FALSE(OB5_isItemDetached(a));
    EXPECT_FALSE(OB5_isItemDetached(b));
    EXPECT_TRUE(m_sink.lines.empty());
}

// An output that reads one stored after it loses its input only in that later deletion: a
// second pass must catch it, as must a third for the one before it.
TEST_F(ExportCleanups, InvalidMathsOutputsGoPassAfterPass)
{
    const OB5_Item first = addChannel("First", TID_MATHS);
    const OB5_Item second = addChannel("Second", TID_MATHS);
    const OB5_Item third = addChannel("Third", TID_MATHS);
    const OB5_Item plain = addChannel("Plain");
    const OB5_Item gone = addChannel("Gone");
    // The chain runs against store order: First reads Second, Second reads Third, and only Third
    // reads the deleted channel. The roles 1, 2 and 64 show that an input counts anywhere in the
    // range, up to its last role.
    refer(sensorOf(first), 1, second);
    refer(sensorOf(second), 2, third);
    refer(sensorOf(third), 64, gone);
    refer(sensorOf(third), 65, plain);   // not an input role: never makes it invalid
    // A reader of an unrelated non-maths channel stays.
    const OB5_Item reader = addChannel("Reader", TID_MATHS);
    refer(sensorOf(reader), 1, plain);
    OB5_deleteItem(gone);
    run(Display::removeInvalidItems);
    for (const OB5_Item removed : {first, second, third})
        EXPECT_TRUE(OB5_isItemDetached(removed));
    EXPECT_FALSE(OB5_isItemDetached(reader));
    // The order of the messages shows the passes. The first pass meets First and Second while
    // their inputs still exist and removes only Third; the second pass removes Second and the
    // third removes First.
    EXPECT_EQ(lines(), (std::vector<std::string>{"Setup export: Removed invalid output: Third",
                                                 "Setup export: Removed invalid output: Second",
                                                 "Setup export: Removed invalid output: First"}));
}

// What the clean-ups delete gets no helper channels or hidden gauges, which would be left
// over in the binary.
TEST_F(ExportCleanups, DisabledItemsGetNoToleranceHelpers)
{
    const OB5_Item input = addChannel("Input");
    const OB5_Item logic = addChannel("Logic", TID_ALARM);
    set<std::uint8_t>(logic, VID_ENABLED, 0);
    refer(logic, 1, input);
    addCondition(sensorOf(logic), {10, 4, 0, 2});   // outside a band: a helper

    const OB5_Item allScreens = addPage(0);
    // An enabled warning gauge on page 0 is what lets the gauge step run. Without it, nothing
    // would be added for that reason alone and the test would prove little.
    addGauge(allScreens, 41, "Warning");
    const OB5_Item offPage = addPage(2);
    set<std::uint8_t>(offPage, VID_ENABLED, 0);
    const OB5_Item offLed = addGauge(addPage(1), 45, "Off");
    set<std::uint8_t>(offLed, VID_ENABLED, 0);
    // One LED is disabled itself on an enabled page, the other is enabled on a disabled page. Both
    // are about to be removed, so neither may get a helper.
    for (const OB5_Item led : {offLed, addGauge(offPage, 45, "Hidden")}) {
        refer(led, 1, input);
        set<std::uint16_t>(addCondition(led, {10, 3, 0, 2}), VID_REF_INDEX, 1);
    }
    // Counted before both steps, so that one helper output from either of them changes the result.
    const std::size_t outputs = children(m_setup, TID_OUTPUT).size();
    run(Display::rewriteLogicTolerances);
    run(Display::rewriteGaugeConditionTolerances);
    EXPECT_EQ(children(m_setup, TID_OUTPUT).size(), outputs);
    EXPECT_EQ(children(allScreens, TID_GAUGE).size(), 1u);
    EXPECT_TRUE(m_sink.lines.empty());
}

// The appended upper bounds take roles after the conditions; past role 64 they would land on
// the sensor's role 65 and beyond, so such a long chain uses helper channels instead, and no
// helper is ever pointed at by a role past the inputs.
TEST_F(ExportCleanups, LongBandedChainsKeepTheirRolesWithinTheInputs)
{
    const OB5_Item input = addChannel("Input");
    // Each banded condition split in place needs one more role. With 33 conditions that makes 66
    // roles, just over the 64 inputs. With 70 the conditions alone already outnumber the input
    // roles.
    for (const int count : {33, 70}) {
        const OB5_Item logic = addChannel("Logic " + std::to_string(count), TID_ALARM);
        const OB5_Item sensor = sensorOf(logic);
        for (int i = 0; i < count; ++i) {
            // Only roles 1 to 64 are inputs. Role 65 already leads to the sensor, so in the longer
            // chain the conditions from the 65th on have no input of their own.
            if (i < 64)
                refer(logic, static_cast<std::uint16_t>(i + 1), input);
            // The constants differ, 10, 11, 12 and so on, so no two bands are equal. AND joins
            // them all, which would allow splitting in place if there were enough roles.
            addCondition(sensor, {10.0 + i, 3, i + 1 < count ? 1 : 0, 2});
        }
        run(Display::rewriteLogicTolerances);
        EXPECT_EQ(target(logic, 65), sensor) << count;
        const std::vector<std::uint16_t> roles = referenceRoles(logic);
        for (const std::uint16_t role : roles)
            EXPECT_TRUE(role <= 65) << count << ": " << role;
        // One record for role 65 means that no helper or bound was added under the sensor's role,
        // not even behind the record that resolves.
        EXPECT_EQ(std::count(roles.begin(), roles.end(), std::uint16_t{65}), 1) << count;
        // The number of conditions is unchanged because each one was rewritten where it stood;
        // splitting in place would have appended upper bounds.
        EXPECT_EQ(children(sensor, TID_GROUP).size(), static_cast<std::size_t>(count)) << count;
        // The conditions within the inputs now test helpers of their own.
        for (std::uint16_t role = 1; role <= 64 && role <= count; ++role) {
            const OB5_Item helper = target(logic, role);
            ASSERT_NE(helper, nullptr) << count << ": " << role;
            EXPECT_EQ(target(helper, 1), input) << count << ": " << role;
        }
    }
}

TEST_F(ExportCleanups, GaugeConditionHelpersNeverTakeARolePastTheInputs)
{
    const OB5_Item allScreens = addPage(0);
    addGauge(allScreens, 41, "Warning");
    const OB5_Item led = addGauge(addPage(1), 45, "Led");
    const OB5_Item input = addChannel("Input");
    const OB5_Item shown = addChannel("Shown");
    // Fills all input roles, and the loop further down gives each of them a condition. No role is
    // unused, so the step cannot free one for a helper.
    for (std::uint16_t role = 1; role <= 64; ++role)
        refer(led, role, input);
    refer(led, 66, shown);
    // Role 1 is shared, so its band would need a new role above 64.
    set<std::uint16_t>(addCondition(led, {5, 2, 1}), VID_REF_INDEX, 1);
    const OB5_Item banded = addCondition(led, {10, 3, 1, 2});
    set<std::uint16_t>(banded, VID_REF_INDEX, 1);
    for (std::uint16_t role = 2; role <= 64; ++role)
        set<std::uint16_t>(addCondition(led, {5, 2, role < 64 ? 1 : 0}), VID_REF_INDEX, role);
    // A damaged condition naming the shown channel's role is no input either.
    const OB5_Item damaged = addGauge(addPage(2), 45, "Damaged");
    refer(damaged, 66, shown);
    set<std::uint16_t>(addCondition(damaged, {10, 3, 0, 2}), VID_REF_INDEX, 66);
    run(Display::rewriteGaugeConditionTolerances);
    EXPECT_EQ(target(led, 66), shown);
    const std::vector<std::uint16_t> roles = referenceRoles(led);
    EXPECT_EQ(std::count_if(roles.begin(), roles.end(), [](std::uint16_t role) { return role > 64 && role != 66; }), 0);
    // The condition stays on role 1. Pointing role 1 at a helper would also change what the plain
    // condition on that role reads, and a new role would have to be 65.
    EXPECT_EQ(u16Or(banded, VID_REF_INDEX, 0), 1);
    EXPECT_EQ(target(damaged, 66), shown);
}

// The steps pick gauges and roles with one call per item; those reads must take what reads
// item by item take: a value stored narrower counts as missing, a wider one by its first bytes.
TEST_F(ExportCleanups, OneCallReadsAgreeWithReadsItemByItem)
{
    const OB5_Item page = addPage(4);
    // One stored value and its width. The bytes are read as a little-endian 16-bit number: 6, 0 is
    // 6 and 6, 1 is 0x106.
    struct Stored
    {
        const char* what;
        std::vector<std::uint8_t> bytes;   // empty: no value
    } widths[] = {
        {"missing", {}},
        {"one byte", {6}},
        {"two bytes", {6, 0}},
        {"four bytes", {6, 0, 9, 9}},
        {"other type", {7, 0}},
        {"high byte", {6, 1}},
    };
    std::vector<OB5_Item> gauges;
    for (const Stored& stored : widths) {
        const OB5_Item gauge = add(page, TID_GAUGE);
        if (!stored.bytes.empty()) {
            // Written as raw bytes because the typed setter would store the full width each time.
            ASSERT_EQ(OB5_setValue(gauge, VID_GAUGE, stored.bytes.data(), stored.bytes.size()), OB5_OK) << stored.what;
            const OB5_Item record = add(page, TID_REFERENCE);
            ASSERT_EQ(OB5_setValue(record, VID_RID, stored.bytes.data(), stored.bytes.size()), OB5_OK);
        }
        gauges.push_back(gauge);
    }
    std::vector<OB5_Item> valueGauges;
    for (const OB5_Item gauge : children(page, TID_GAUGE)) {
        if (u16Or(gauge, VID_GAUGE, 0) == 6)
            valueGauges.push_back(gauge);
    }
    // Only the two-byte and the four-byte value read as 6. The single byte 6 is too narrow and
    // counts as no value, and 6, 1 is 262, which a read of only the first byte would take for 6.
    EXPECT_EQ(valueGauges, (std::vector<OB5_Item>{gauges[2], gauges[3]}));
    EXPECT_EQ(childrenWhere<std::uint16_t>(page, TID_GAUGE, VID_GAUGE, [](std::uint16_t type) { return type == 6; }),
              valueGauges);
    EXPECT_TRUE(childrenWhere<std::uint16_t>(page, TID_SCALAR, VID_GAUGE, [](std::uint16_t) { return true; }).empty());
    // A null parent gives an empty list, like a parent that has no children of the type.
    EXPECT_TRUE(childrenWhere<std::uint16_t>(nullptr, TID_GAUGE, VID_GAUGE, [](std::uint16_t) { return true; }).empty());

    std::vector<RoleRecord> expected;
    for (const OB5_Item record : children(page, TID_REFERENCE)) {
        std::uint16_t role = 0;
        // Takes values of at least two bytes, so the one-byte record is left out and the four-byte
        // one passes. Four records remain out of five.
        if (Obsidia5::getValueExact(record, VID_RID, &role, sizeof role))
            expected.push_back({record, role});
    }
    // Starts with an entry that does not belong to the page, to show that the call replaces the
    // list and does not append to it.
    std::vector<RoleRecord> records{{nullptr, 1}};   // what was there goes
    roleRecords(page, records);
    ASSERT_EQ(records.size(), expected.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i].record, expected[i].record) << i;
        EXPECT_EQ(records[i].role, expected[i].role) << i;
    }
    // Roles 6, 6, 7, 0x106 in store order: the first of a role is the one found.
    ASSERT_EQ(expected.size(), 4u);
    // Two records hold role 6, and the earlier one in the store has to be found, as that is the
    // one a role resolves through.
    EXPECT_EQ(firstRecordOf(page, 6), expected[0].record);
    EXPECT_EQ(firstRecordOf(page, 7), expected[2].record);
    EXPECT_EQ(firstRecordOf(page, 0x106), expected[3].record);
    EXPECT_EQ(firstRecordOf(page, 1), nullptr);
    EXPECT_EQ(firstRecordOf(nullptr, 6), nullptr);
}

// A gauge or output is judged by its own flag whatever its neighbours hold.
TEST_F(ExportCleanups, StepsPickEachGaugeAndOutputByItsOwnFlag)
{
    const OB5_Item kept = addChannel("Kept");
    const OB5_Item offChannel = addChannel("Off channel");
    set<std::uint8_t>(offChannel, VID_ENABLED, 0);
    const OB5_Item onChannel = addChannel("On channel");
    // Any byte other than 0 means enabled, so 3 counts as on. The gauge flagged 2 further down
    // rests on the same rule, and an item without a flag is enabled too.
    set<std::uint8_t>(onChannel, VID_ENABLED, 3);
    run(Display::removeDisabledChannels);
    EXPECT_EQ(children(m_setup, TID_OUTPUT), (std::vector<OB5_Item>{kept, onChannel}));
    EXPECT_TRUE(reported(Level::Info, "Setup export: Removed disabled output: Off channel"));

    const OB5_Item page = addPage(5);
    const OB5_Item on = addGauge(page, 7, "On");
    set<std::uint8_t>(on, VID_ENABLED, 1);
    const OB5_Item off = addGauge(page, 7, "Off");
    set<std::uint8_t>(off, VID_ENABLED, 0);
    const OB5_Item plain = addGauge(page, 7, "Plain");
    const OB5_Item offToo = addGauge(page, 6, "Off too");
    set<std::uint8_t>(offToo, VID_ENABLED, 0);
    const OB5_Item flagged = addGauge(page, 7, "Flagged");
    set<std::uint8_t>(flagged, VID_ENABLED, 2);

    run(Display::cleanUpScreens);
    // The gauges kept lie between and after the removed ones, with a missing flag among them, so a
    // flag read for the wrong neighbour would show up here.
    EXPECT_EQ(children(page, TID_GAUGE), (std::vector<OB5_Item>{on, plain, flagged}));
    EXPECT_TRUE(reported(Level::Info, "Setup export: Removed disabled gauge: Off"));
    EXPECT_TRUE(reported(Level::Info, "Setup export: Removed disabled gauge: Off too"));
}

// The disabled outputs are found in one call and matched as the outputs are walked: each output
// must be judged by its own flag (its first byte), whatever its neighbours hold.
TEST_F(ExportCleanups, ToleranceRewritePassesOverExactlyTheDisabledOutputs)
{
    const OB5_Item input = addChannel("Input");
    // Disabled outputs stand first, last and twice in a row, the places where matching two lists
    // side by side slips most easily. Only the first byte decides: 0, 1 is off, while 1, 0 and
    // 0x80 are on.
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> flag;   // empty: none
        bool rewritten;
    } cases[] = {
        {"off first", {0}, false},   {"no flag", {}, true},         {"on", {1}, true},
        {"off", {0}, false},         {"off again", {0}, false},     {"off in two bytes", {0, 1}, false},
        {"on in two bytes", {1, 0}, true}, {"high", {0x80}, true}, {"off last", {0}, false},
    };
    std::vector<OB5_Item> logics;
    for (const Case& c : cases) {
        const OB5_Item logic = addChannel(c.name, TID_ALARM);
        if (!c.flag.empty()) {
            ASSERT_EQ(OB5_setValue(logic, VID_ENABLED, c.flag.data(), c.flag.size()), OB5_OK) << c.name;
        }
        refer(logic, 1, input);
        addCondition(sensorOf(logic), {10, 3, 0, 2});
        logics.push_back(logic);
    }
    run(Display::rewriteLogicTolerances);
    for (std::size_t i = 0; i < logics.size(); ++i) {
        // A rewritten channel has the two bounds 8 and 12; one that was passed over keeps its
        // single condition with the tolerance still in it.
        const std::vector<Cond> want = cases[i].rewritten ? std::vector<Cond>{{8, 6, 1}, {12, 5, 0}}
                                                          : std::vector<Cond>{{10, 3, 0, 2}};
        EXPECT_EQ(conditions(sensorOf(logics[i])), want) << cases[i].name;
        EXPECT_EQ(reported(Level::Info, std::string("Setup export: Refactored logic channel to use tolerance: ") + cases[i].name),
                  cases[i].rewritten)
            << cases[i].name;
    }
}

// Children are taken as the engine hands them out of a live item; a detached item has none.
TEST_F(ExportCleanups, ChildrenAreThoseOfTheTypeInStoreOrderAndNoneOfADetachedItem)
{
    const OB5_Item page = addPage(3);
    const OB5_Item first = addGauge(page, 7, "first");
    add(page, TID_KEYPAD_EVENT);
    const OB5_Item second = addGauge(page, 7, "second");
    const OB5_Item held = add(second, TID_GROUP);
    EXPECT_EQ(children(page, TID_GAUGE), (std::vector<OB5_Item>{first, second}));
    EXPECT_EQ(children(second, TID_GROUP), std::vector<OB5_Item>{held});
    EXPECT_TRUE(children(page, TID_GROUP).empty());
    EXPECT_TRUE(children(nullptr, TID_GAUGE).empty());
    // Deleting the page detaches what lies below it too, so second still has its handle but is no
    // longer part of the store. Neither item may hand out children after that.
    OB5_deleteItem(page);
    ASSERT_TRUE(OB5_isItemDetached(second));
    EXPECT_TRUE(children(page, TID_GAUGE).empty());
    EXPECT_TRUE(children(second, TID_GROUP).empty());
}

// The rewrite first asks the whole store whether any condition holds a tolerance byte: a
// sensor stored outside the setup item still counts, and tolerances stored as zero (or only
// under other types) leave every channel as it is.
TEST_F(ExportCleanups, ToleranceRewriteLooksForTolerancesInTheWholeStore)
{
    const OB5_Item input = addChannel("Input");
    // Only zeros, and a tolerance under an item that is no condition.
    const OB5_Item zero = addChannel("Zero", TID_ALARM);
    refer(zero, 1, input);
    const OB5_Item zeroCondition = addCondition(sensorOf(zero), {10, 3, 0});
    // addCondition leaves a zero tolerance out, so it is stored here by hand. The search must look
    // at the value and not only at whether one exists.
    set<double>(zeroCondition, VID_TOLERANCE, 0.0);
    set<double>(add(m_setup, TID_SCALAR), VID_TOLERANCE, 2.0);
    run(Display::rewriteLogicTolerances);
    EXPECT_EQ(conditions(sensorOf(zero)), (std::vector<Cond>{{10, 3, 0}}));
    EXPECT_TRUE(m_sink.lines.empty());

    // A sensor kept under another child of the storage root, named by its output.
    const OB5_Item elsewhere = add(m_root, TID_SCREEN_PAGES);
    const OB5_Item sensor = addNamed(elsewhere, TID_ALARM, "Far sensor");
    const OB5_Item far = addNamed(m_setup, TID_OUTPUT, "Far");
    // Role 65 names the sensor, and the reference finds it outside the setup. The conditions are
    // then rewritten where the sensor is stored.
    refer(far, 65, sensor);
    refer(far, 1, input);
    addCondition(sensor, {10, 3, 0, 2});
    run(Display::rewriteLogicTolerances);
    EXPECT_EQ(conditions(sensor), (std::vector<Cond>{{8, 6, 1}, {12, 5, 0}}));
    EXPECT_TRUE(reported(Level::Info, "Setup export: Refactored logic channel to use tolerance: Far"));
    // Now that the store does hold a tolerance, the step walks the channels. The one with a stored
    // zero must still be left alone.
    EXPECT_EQ(conditions(sensorOf(zero)), (std::vector<Cond>{{10, 3, 0}}));
}

// Resolved targets are taken as live without asking: a target deleted after it was resolved
// once (the engine's index and answers built) must read as gone, or as the next item of its
// name, never as the deleted item.
TEST_F(ExportCleanups, ATargetDeletedAfterItWasResolvedIsNotFoundAgain)
{
    const OB5_Item page = addPage(2);
    const OB5_Item gauge = addGauge(page, 6, "Shown");
    const OB5_Item lone = addChannel("Lone");
    const OB5_Item twin = addChannel("Twin");
    const OB5_Item laterTwin = addChannel("Twin");
    refer(gauge, 1, lone);
    refer(gauge, 2, twin);
    // Resolving each role once before the deletion is the point of these checks: the engine has
    // then built its index and could answer from it with an item that is gone.
    ASSERT_EQ(target(gauge, 1), lone);
    ASSERT_EQ(target(gauge, 2), twin);
    ASSERT_EQ(OB5_resolveRecord(firstRecordOf(gauge, 2)), twin);
    OB5_deleteItem(lone);
    OB5_deleteItem(twin);
    EXPECT_EQ(target(gauge, 1), nullptr);
    // The reference is by name, and a second output named "Twin" comes later in the store, so the
    // role moves on to that one. "Lone" has no namesake and its role finds nothing.
    EXPECT_EQ(target(gauge, 2), laterTwin);
    EXPECT_EQ(targetOfTid(gauge, 2, TID_OUTPUT), laterTwin);

    run(Display::cleanUpScreens);
    // Role 1 no longer resolves and its record goes. Role 2 resolves to the later twin, so it is
    // kept and not reported.
    EXPECT_EQ(referenceRoles(gauge), std::vector<std::uint16_t>{2});
    EXPECT_TRUE(reported(Level::Warning, "Setup export: Removed invalid output reference: Lone"));
    EXPECT_FALSE(reported(Level::Warning, "Setup export: Removed invalid output reference: Twin"));
}

// The tolerance rewrite's walk also tells the chains' merge whether any output is flagged
// auto. Run in one context, the merge still finds twin chains wherever the flag is, with or
// without tolerances to rewrite, and passes over the store only when no flag is set.
TEST_F(ExportCleanups, ChainsAreMergedAfterTheToleranceRewriteAskedForThem)
{
    struct Case
    {
        const char* name;
        bool tolerance;
        // Where the twins are and the byte they are flagged by (0: not flagged at all).
        bool underTheRoot;
        // A 0 is written as a zero byte, so that case has a stored flag that says no, not a
        // missing one.
        std::uint8_t flag;
    };
    const Case cases[] = {
        {"twins, no tolerance", false, false, 1},
        {"twins and a tolerance", true, false, 1},
        {"twins under the root flagged by another byte", false, true, 2},
        {"no flag anywhere", false, false, 0},
        {"no flag anywhere, a tolerance", true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A store of its own for each case.
        ASSERT_EQ(OB5_deleteItems(m_root, EQUIP_PX76), OB5_OK);
        ASSERT_EQ(OB5_deleteItems(m_root, TID_GROUP), OB5_OK);
        m_setup = add(m_root, EQUIP_PX76);
        const OB5_Item source = addChannel("Source");
        const OB5_Item holder = c.underTheRoot ? add(m_root, TID_GROUP) : m_setup;
        const auto [kept, twin, readerOfTwin] =
            addTwinChains(holder, source, "00000000-0000-4000-8000-30000000000", c.flag);
        if (c.tolerance) {
            const OB5_Item banded = addChannel("Banded");
            refer(banded, 1, source);
            addCondition(sensorOf(banded), {10, 3, 0, 2});
        }

        Obsidia5::LegacySession session;
        Display::ExportedSetupInfo info;
        m_params.progress = &m_sink;
        // Both steps share this one context, unlike two calls of run. That is how the note about
        // auto outputs, taken by the first step, reaches the second.
        Display::ExportContext context{session, m_root, m_setup, m_definition, m_params, info};
        Display::rewriteLogicTolerances(context);
        Display::mergeEqualModifierChains(context);
        // The note may be set only when no output in the whole store is flagged. Were it set for
        // the twins under the root, the merge would skip them.
        EXPECT_EQ(context.noAutoOutputs, c.flag == 0);
        // Without a flag the outputs are no automatic chains, so the reader stays on the twin
        // although the two are equal.
        EXPECT_EQ(target(readerOfTwin, 66), c.flag != 0 ? kept : twin);
        EXPECT_EQ(OB5_isItemDetached(twin) != 0, c.flag != 0);
        EXPECT_FALSE(OB5_isItemDetached(kept));
    }
}

namespace {

// Automatic chains of two modifiers over a base, each item with a generated name of its own
// and a function sensor holding a gain.
class AutoChannelMerge : public ExportCleanups
{
protected:
    // The two modifiers of a chain: top is the one a gauge reads, lower is the one that reads the
    // base.
    struct Chain
    {
        OB5_Item top;
        OB5_Item lower;
    };

    // Each modifier gets a function sensor of its own under role 65. Equal chains thus refer to
    // different sensor items, and a merge has to compare what the sensors hold and not their
    // names.
    OB5_Item modifier(OB5_Item input, std::uint8_t type, double gain)
    {
        const OB5_Item output = addNamed(m_setup, TID_OUTPUT, "auto " + std::to_string(++m_made));
        // Adding 10 keeps the number at two digits, which fills the UUID to 36 characters for
        // counts up to 89.
        setText(output, VID_UUID_STR, "00000000-0000-4000-8000-5000000000" + std::to_string(10 + m_made));
        set<std::uint8_t>(output, VID_AUTO, 1);
        set<std::uint8_t>(output, VID_RZ_MOD_TYPE, type);
        set<std::uint8_t>(output, VID_ENABLED, 1);
        // References by name are enough here, as the counter gives every modifier a different
        // name.
        refer(output, 1, input);
        const OB5_Item sensor = addNamed(m_setup, TID_FUNCTION, "sensor " + std::to_string(m_made));
        set<double>(sensor, VID_DOUBLE, gain);
        refer(output, 65, sensor);
        return output;
    }

    Chain chain(OB5_Item base, double gain = 2, std::uint8_t type = 3)
    {
        // The lower modifier has to exist first because the top one refers to it. Both get the
        // same type and gain.
        const OB5_Item lower = modifier(base, type, gain);
        return {modifier(lower, type, gain), lower};
    }

    OB5_Item reader(OB5_Item channel)
    {
        if (m_page == nullptr)
            m_page = addPage(1);
        const OB5_Item gauge = addGauge(m_page, 6, "reader " + std::to_string(++m_made));
        refer(gauge, 66, channel);
        return gauge;
    }

    // Made by the first call of reader and shared by later ones. A test that replaces the setup
    // has to set it back to null, or the next gauge would go onto a deleted page.
    OB5_Item m_page = nullptr;
    // Counts modifiers and readers together, so no two names or UUIDs in one test are alike.
    int m_made = 0;
};

} // namespace

TEST_F(AutoChannelMerge, ChainsMergeExactlyWhenValuesSensorsAndBaseAgree)
{
    struct Case
    {
        const char* name;
        bool otherBase;
        double otherGain;
        std::uint8_t type;
        bool merged;
    } cases[] = {
        {"equal values and sensors, other names", false, 2, 3, true},
        {"another base source", true, 2, 3, false},
        {"another sensor setting", false, 5, 3, false},
        {"modifier type 0 is no automatic chain", false, 2, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(OB5_deleteItems(m_root, EQUIP_PX76), OB5_OK);
        m_setup = add(m_root, EQUIP_PX76);
        m_page = nullptr;
        const OB5_Item base = addChannel("Base");
        const OB5_Item otherBase = addChannel("Other base");
        const Chain first = chain(base, 2, c.type);
        const Chain second = chain(c.otherBase ? otherBase : base, c.otherGain, c.type);
        const OB5_Item a = reader(first.top);
        const OB5_Item b = reader(second.top);

        run(Display::mergeEqualModifierChains);
        EXPECT_EQ(target(a, 66), first.top);
        EXPECT_EQ(target(b, 66), c.merged ? first.top : second.top);
        // Both levels of the second chain go or stay together. The base and the first chain
        // survive in every case.
        EXPECT_EQ(OB5_isItemDetached(second.top) != 0, c.merged);
        EXPECT_EQ(OB5_isItemDetached(second.lower) != 0, c.merged);
        EXPECT_FALSE(OB5_isItemDetached(first.lower));
        EXPECT_FALSE(OB5_isItemDetached(base));
    }
}

TEST_F(AutoChannelMerge, KeysAreWholeImagesThatIgnoreOnlyIdentity)
{
    const OB5_Item base = addChannel("Base");
    const Chain first = chain(base);
    const Chain twin = chain(base);
    const Chain other = chain(base, 7);
    Display::AutoChannelMerger merger;
    const std::vector<std::uint8_t> key = merger.chainKey(first.top);
    // The key is the content itself and not a short digest, so it has to have some length. An
    // empty key would also make the equality check below meaningless.
    ASSERT_GT(key.size(), 20u);
    EXPECT_EQ(merger.chainKey(twin.top), key);
    EXPECT_NE(merger.chainKey(other.top), key);
    // The lower modifier has the same type and gain as the top one, but its chain is one level
    // shorter, and the key has to show that.
    EXPECT_NE(merger.chainKey(first.lower), key);
    // Renamed or with another UUID the item is still the same value.
    setText(twin.top, VID_NAME, "renamed");
    setText(twin.top, VID_UUID_STR, "00000000-0000-4000-8000-999999999999");
    EXPECT_EQ(merger.chainKey(twin.top), key);
    // The base's identity is part of the key.
    setText(base, VID_UUID_STR, "00000000-0000-4000-8000-888888888888");
    // The same merger has already answered for this chain, so it must not return its earlier key
    // once the base has changed. The reference is by name and still finds the base.
    EXPECT_NE(merger.chainKey(first.top), key);
}

TEST_F(AutoChannelMerge, OnlyOutputReferencesCountAndAChainIsListedOnce)
{
    const OB5_Item base = addChannel("Base");
    const Chain kept = chain(base);
    const Chain twin = chain(base);
    const OB5_Item first = reader(kept.top);
    const OB5_Item second = reader(twin.top);
    const OB5_Item third = reader(twin.top);
    // A record that names another type of item is not followed.
    const OB5_Item foreign = reader(twin.top);
    const OB5_Item record = children(foreign, TID_REFERENCE).front();
    // The record still names the twin but now claims a gauge. The merger must neither follow nor
    // redirect it.
    set<std::uint16_t>(record, VID_REF, TID_GAUGE);

    Display::AutoChannelMerger merger;
    // The reader of the kept chain comes first and so decides which chain stays. The foreign
    // record follows before any proper reader of the twin has been seen.
    for (const OB5_Item owner : {first, foreign, second, third}) {
        for (const OB5_Item reference : children(owner, TID_REFERENCE))
            merger.visitReference(owner, reference);
    }
    // Two gauges read the twin, yet each of its items is listed once, top before lower.
    EXPECT_EQ(merger.deleteList(), (std::vector<OB5_Item>{twin.top, twin.lower}));
    EXPECT_EQ(target(second, 66), kept.top);
    EXPECT_EQ(target(third, 66), kept.top);
    EXPECT_EQ(u16Or(children(foreign, TID_REFERENCE).front(), VID_REF, 0), TID_GAUGE);
    // Deletion is a step of its own after all references were visited. Until then the twin has to
    // be live, because the third gauge's reference still resolves to it when its turn comes.
    merger.deleteCollected();
    EXPECT_TRUE(OB5_isItemDetached(twin.top));
    EXPECT_TRUE(OB5_isItemDetached(twin.lower));
    EXPECT_FALSE(OB5_isItemDetached(kept.lower));
}

TEST_F(AutoChannelMerge, TwinsOfThreeLevelsLeaveTheWholeKeptChain)
{
    // The outputs are owners too, and come first: the twins' lower levels merge into the kept
    // chain's before the gauges are seen, so the twin's chain then runs into the kept one.
    const OB5_Item base = addChannel("Base");
    std::vector<OB5_Item> kept{modifier(base, 3, 1)};
    std::vector<OB5_Item> twin{modifier(base, 3, 1)};
    // Adds two more levels on each side. Index 0 reads the base and index 2 is what the gauges
    // read.
    for (int level = 0; level < 2; ++level) {
        kept.push_back(modifier(kept.back(), 4, 2));
        twin.push_back(modifier(twin.back(), 4, 2));
    }
    const OB5_Item a = reader(kept.back());
    const OB5_Item b = reader(twin.back());

    run(Display::mergeEqualModifierChains);
    EXPECT_EQ(target(a, 66), kept.back());
    EXPECT_EQ(target(b, 66), kept.back());
    // By the time the gauge on twin[2] is seen, twin[2] already reads kept[1]. Deleting everything
    // below twin[2] would then take kept[1] and kept[0] with it, so the deletion has to stop where
    // the kept chain starts.
    for (std::size_t level = 0; level < kept.size(); ++level) {
        EXPECT_FALSE(OB5_isItemDetached(kept[level])) << level;
        EXPECT_TRUE(OB5_isItemDetached(twin[level])) << level;
    }
    // The kept chain must also still be joined from top to base; items that merely survive would
    // not be enough.
    EXPECT_EQ(target(kept[2], 1), kept[1]);
    EXPECT_EQ(target(kept[1], 1), kept[0]);
    EXPECT_EQ(target(kept[0], 1), base);
}
