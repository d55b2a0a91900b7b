// The input rules of each channel kind that the references check applies: maths inputs,
// logic operators and inputs, event multiplexers, graphic selectors, resettable filters and
// their default reset source, audio volume controls and text, sensor support and ECU texts.
#include "checks/test_checksfixture.h"

#include "catalogue/setup_displaytypes.h"

#include "testsupport.h"

#include "storage_ids.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Each test builds a setup with a known fault while the automatic checks are off, runs the
// references check by hand and compares the messages, the reference ids and which items are still
// attached. The builders here add maths channels whose formula asks for a chosen number of inputs,
// and logic channels with chosen row operators. Both leave the inputs unwired, so a test can set
// what a channel needs and what it gets separately. The building belongs inside quietly, because
// an edit made with the checks on is followed by a recheck that may repair the fault before the
// test sees it.
class InputRulesTest : public ChecksTest
{
protected:
    // A maths channel whose formula has terms reading an input (operator 0) and others.
    kelm::RCPtr<SetupItem> maths(const std::string& name, int inputTerms, int otherTerms = 1)
    {
        // Reference 65 of the new output leads to its sensor, and the formula terms are groups
        // below that sensor, not below the channel itself.
        const kelm::RCPtr<SetupItem> item = channel(name, TID_MATHS);
        const kelm::RCPtr<SetupItem> formula = sensorOf(item);
        // Terms that read an input come first. maths("Two wired", 3) stores the operators 0, 0, 0,
        // 5 and so needs three inputs; maths("No inputs", 0) stores a single 5, a formula that has
        // a term but needs no input.
        for (int t = 0; t < inputTerms + otherTerms; ++t)
            put(child(formula, TID_GROUP), VID_OPERATOR, static_cast<std::uint16_t>(t < inputTerms ? 0 : 5));
        return item;
    }

    // A logic channel with rows holding the operators given (-1: none stored).
    kelm::RCPtr<SetupItem> logic(const std::string& name, const std::vector<int>& operators)
    {
        const kelm::RCPtr<SetupItem> item = channel(name, TID_ALARM);
        const kelm::RCPtr<SetupItem> rows = sensorOf(item);
        // The row group is emptied first, so the channel ends with exactly the rows given,
        // whatever rows a new sensor may start with.
        edit([&] { rows->childGroup(TID_GROUP, true)->removeAll(); });
        for (const int op : operators) {
            const kelm::RCPtr<SetupItem> row = child(rows, TID_GROUP);
            // The row exists even for -1, but without a VID_LOGIC value. That differs from a
            // stored 0, which is an operator of its own.
            if (op >= 0)
                put(row, VID_LOGIC, static_cast<std::uint8_t>(op));
        }
        return item;
    }

    // Reads the operators back in row order, so a test can compare the whole chain at once after a
    // repair.
    static std::vector<int> operators(const kelm::RCPtr<SetupItem>& logicChannel)
    {
        std::vector<int> found;
        const kelm::RCPtr<SetupItem> rows = logicChannel->getReference(65);
        for (std::int32_t r = 0; r < rows->childCount(TID_GROUP); ++r) {
            // The start value 9 is none of the operators the tests expect, so a row whose read
            // leaves it untouched cannot pass for a valid 0 or 1.
            std::uint8_t op = 9;
            rows->childAt(TID_GROUP, r)->getValueTP(VID_LOGIC, op);
            found.push_back(op);
        }
        return found;
    }
};

TEST_F(InputRulesTest, MathsChannelsUseExactlyTheInputsTheirFormulaReads)
{
    struct Built
    {
        // The items are carried out of the building lambda, since the expectations need them after
        // the check has run.
        kelm::RCPtr<SetupItem> two, gapped, none, emptyMux, eventGauge;
    };
    const Built built = quietly([&] {
        Built made;
        const kelm::RCPtr<SetupItem> x = channel("X");
        const kelm::RCPtr<SetupItem> y = channel("Y");
        // Three terms read an input but just inputs 1 and 2 are wired, hence "expected 3, got 2".
        made.two = maths("Two wired", 3);
        wire(made.two, 1, x);
        wire(made.two, 2, y);
        made.gapped = maths("Gapped", 3);
        wire(made.gapped, 1, x);
        wire(made.gapped, 2, y);
        // Three references are wired here, as many as the formula needs, but counting from 1 stops
        // at the missing input 3. Input 5 does not help, so the result is again 2.
        wire(made.gapped, 5, x);
        made.none = maths("No inputs", 0);
        // An event gauge uses this one: it is an empty event multiplexer.
        made.emptyMux = maths("Empty mux", 0);
        made.eventGauge = gauge(page(1), "Event", 16);
        // The channel is built just like "No inputs"; being read by the event gauge is the whole
        // difference, and it turns the error into a removal.
        wire(made.eventGauge, 1, made.emptyMux);
        return made;
    });
    checks().runReferencesCheck();
    EXPECT_THAT(containing("Two wired"),
                ElementsAre("Math channel \"Two wired\" has invalid inputs expected 3, got 2 consecutive inputs."));
    EXPECT_THAT(containing("Gapped"),
                ElementsAre("Math channel \"Gapped\" has invalid inputs expected 3, got 2 consecutive inputs."));
    EXPECT_THAT(containing("No inputs"), ElementsAre("Math channel \"No inputs\" does not use any inputs in its definition."));
    EXPECT_EQ(row("Math channel \"No inputs\" does not use any inputs in its definition.")->severity,
              SetupCheckSeverity::Error);
    // An unused maths channel is reported and kept, while the empty multiplexer is removed and
    // takes the gauge that read it along.
    EXPECT_TRUE(built.none->isAttached());
    EXPECT_FALSE(built.emptyMux->isAttached());
    EXPECT_THAT(containing("Empty mux"), ElementsAre("Removed empty event mux channel \"Empty mux\"."));
    EXPECT_FALSE(built.eventGauge->isAttached());
}

TEST_F(InputRulesTest, LogicRowsAreJoinedInOrderAndTakeOneInputEach)
{
    struct Built
    {
        kelm::RCPtr<SetupItem> allJoined, noneJoined, unset, duplicates, deleted, shift;
    };
    const Built built = quietly([&] {
        Built made;
        const kelm::RCPtr<SetupItem> x = channel("X");
        const kelm::RCPtr<SetupItem> y = channel("Y");
        const kelm::RCPtr<SetupItem> z = channel("Z");
        // The operators join a row to the next one, so each row but the last needs 1 and the last
        // needs 0. Both {1, 1, 1} and {0, 0, 0} must therefore become 1, 1, 0.
        made.allJoined = logic("All joined", {1, 1, 1});
        made.noneJoined = logic("None joined", {0, 0, 0});
        made.unset = logic("Unset", {-1, -1});
        // The operators {1, 0} are already right for two rows, which leaves the inputs as the one
        // thing to repair.
        made.duplicates = logic("Duplicates", {1, 0});
        wire(made.duplicates, 1, x);
        // The record is inserted as a plain child instead of through wire, so that two records
        // with id 1 stand side by side. It holds what a reference consists of here: the id, the
        // type of the target and its name.
        edit([&] {
            // A second record of input 1, then inputs 2 and 3.
            kelm::RCPtr<SetupItem> again = made.duplicates->insertChild(TID_REFERENCE, -1);
            again->insertValueT(VID_RID, std::uint16_t{1});
            again->insertValueT(VID_REF, std::uint16_t{TID_OUTPUT});
            again->setString(VID_NAME, L"Y");
        });
        wire(made.duplicates, 2, y);
        wire(made.duplicates, 3, z);
        made.deleted = logic("Deleted input", {1, 0});
        wire(made.deleted, 1, x);
        // Two rows need two inputs. Input 2 has a record, but it names an item that does not
        // exist, so one live input is left.
        wireMissing(made.deleted, 2, "Gone");
        made.shift = logic("Auto_Shift_Light_5", {0});
        return made;
    });
    checks().runReferencesCheck();
    EXPECT_THAT(operators(built.allJoined), ElementsAre(1, 1, 0));
    EXPECT_THAT(operators(built.noneJoined), ElementsAre(1, 1, 0));
    // A row without an operator gets the one it needs.
    EXPECT_THAT(operators(built.unset), ElementsAre(1, 0));
    for (const char* name : {"All joined", "None joined", "Unset"}) {
        // These channels have no inputs wired either, so the notice is looked up by its exact
        // text; a search by channel name could also find messages about the inputs.
        const std::string notice = std::string("Fixed invalid logic operators on logic channel \"") + name + "\".";
        EXPECT_EQ(count(notice), 1u) << name;
        EXPECT_EQ(row(notice)->sticky, 1) << name;
    }
    // The second record of input 1 and the input beyond the two rows go; the two left are
    // valid, so nothing is wrong with the inputs any more.
    EXPECT_THAT(referenceIds(built.duplicates), ElementsAre(65, 1, 2));
    // Of two records with the same id the first one wins: input 1 still reads X, not the Y of the
    // inserted record.
    EXPECT_EQ(nameOf(built.duplicates->getReference(1)), "X");
    EXPECT_THAT(containing("Duplicates"), ElementsAre("Fixed input references on logic channel \"Duplicates\"."));
    // A record whose channel is gone stays, and the inputs fall short.
    EXPECT_THAT(referenceIds(built.deleted), ElementsAre(65, 1, 2));
    EXPECT_NE(row("Logic Channel \"Deleted input\" has invalid inputs."), nullptr);
    EXPECT_EQ(row("Logic Channel \"Deleted input\" has invalid inputs.")->severity, SetupCheckSeverity::Error);
    // The shift lights' own logic channels are named in a notice without a place.
    EXPECT_NE(row("Removed invalid shift lights."), nullptr);
    EXPECT_EQ(row("Removed invalid shift lights.")->location.item, nullptr);
    EXPECT_THAT(containing("Auto_Shift_Light_5"), IsEmpty());
}

TEST_F(InputRulesTest, AnEventMultiplexerMirrorsItsMasterWithGaplessInputs)
{
    struct Built
    {
        kelm::RCPtr<SetupItem> gapped, mirror, master, x, y;
    };
    const Built built = quietly([&] {
        Built made;
        made.x = channel("X");
        made.y = channel("Y");
        const kelm::RCPtr<SetupItem> z = channel("Z");
        made.gapped = bareOutput("Gapped mux");
        wire(made.gapped, 65, sensor("Gapped sensor", TID_ON_CHANGE));
        wire(made.gapped, 1, made.x);
        wire(made.gapped, 3, made.y);
        wire(made.gapped, 4, z);
        made.master = channel("Master");
        // The master reads Y before X, so the mirror passes only when the order is copied too, not
        // merely the set of inputs.
        wire(made.master, 1, made.y);
        wire(made.master, 2, made.x);
        made.mirror = bareOutput("Mirror");
        wire(made.mirror, 65, sensor("Mirror sensor", TID_ON_CHANGE));
        // Before the check the mirror has one input, Z, which the master does not read. It has to
        // be replaced, and a second input added.
        wire(made.mirror, 1, z);
        // Reference 100 names the master. It is set as a cross reference, which needs the
        // implementation class and therefore the cast.
        edit([&] { static_cast<SetupItemImpl&>(*made.mirror).setXrefReference(100, *made.master); });
        return made;
    });
    checks().runReferencesCheck();
    // The inputs 1, 3, 4 close up to 1, 2, 3, and the sensor reference 65 keeps its place in
    // front.
    EXPECT_THAT(referenceIds(built.gapped), ElementsAre(65, 1, 2, 3));
    EXPECT_THAT(containing("Gapped mux"), ElementsAre("Cleaned up source references for \"Gapped mux\"."));
    EXPECT_EQ(built.mirror->getReference(1), built.y);
    EXPECT_EQ(built.mirror->getReference(2), built.x);
    EXPECT_NE(row("Updated source references for \"Mirror\" to match \"Master\"."), nullptr);
    EXPECT_EQ(row("Updated source references for \"Mirror\" to match \"Master\".")->severity, SetupCheckSeverity::Info);
}

TEST_F(InputRulesTest, SourcesThatKindsNeed)
{
    struct Built
    {
        kelm::RCPtr<SetupItem> selector, ecuFromMaths, ecuFromCan, ecuLoose, unsupported;
    };
    const Built built = quietly([&] {
        Built made;
        made.selector = bareOutput("Selector");
        wire(made.selector, 65, sensor("Selector sensor", TID_BITMAP_SEL));
        const kelm::RCPtr<SetupItem> formula = maths("Formula", 0);
        made.ecuFromMaths = bareOutput("ECU from maths");
        wire(made.ecuFromMaths, 65, sensor("Text 1", TID_COMSTR));
        // An ECU text with a source of the wrong kind: a maths channel is an output, not a CAN
        // source.
        wire(made.ecuFromMaths, 1, formula);
        // A source item placed directly under the channels item and carrying a VID_CAN_OUTPUT
        // value, which the check accepts as raw CAN.
        const kelm::RCPtr<SetupItem> raw = edit([&] {
            kelm::RCPtr<SetupItem> source(channels().appendChild(TID_SOURCE).get());
            source->setString(VID_NAME, L"Raw");
            source->insertValueT(VID_CAN_OUTPUT, std::uint16_t{0x100});
            return source;
        });
        made.ecuFromCan = bareOutput("ECU from CAN");
        wire(made.ecuFromCan, 65, sensor("Text 2", TID_COMSTR));
        wire(made.ecuFromCan, 1, raw);
        made.ecuLoose = bareOutput("ECU loose");
        wire(made.ecuLoose, 65, sensor("Text 3", TID_COMSTR));
        // Display type 9 has no audio control.
        made.unsupported = bareOutput("Volume");
        wire(made.unsupported, 65, sensor("Volume sensor", TID_AUDIO_CONTROL));
        return made;
    });
    checks().runReferencesCheck();
    // The closing quote in the search text keeps out messages that name "Selector sensor" and not
    // the selector.
    EXPECT_THAT(containing("Selector\""), ElementsAre("Graphic selector \"Selector\" does not have an input channel assigned to it."));
    EXPECT_THAT(containing("ECU from maths"), ElementsAre("ECU Text \"ECU from maths\" source is not a raw CAN source."));
    EXPECT_THAT(containing("ECU from CAN"), IsEmpty());
    EXPECT_THAT(containing("ECU loose"), ElementsAre("ECU Text \"ECU loose\" does not have source assigned to it."));
    EXPECT_EQ(row("ECU Text \"ECU loose\" does not have source assigned to it.")->severity, SetupCheckSeverity::Warning);
    // Two messages name this channel, and ElementsAre also fixes their order: the missing source
    // comes before the unsupported sensor.
    EXPECT_THAT(containing("Volume"),
                ElementsAre("Audio volume control \"Volume\" does not have source assigned to it.",
                            "Volume: Sensor \"Volume sensor\" is not supported by the current display type / application "
                            "version."));
}

TEST_F(InputRulesTest, ResettableFiltersGetTheResetButtonOnlyOnTheDisplayThatHasIt)
{
    // Elsewhere a filter without reset source is reported.
    quietly([&] { return channel("Lowest", TID_MIN); });
    checks().runReferencesCheck();
    EXPECT_NE(row("Resettable filter \"Lowest\" does not have an reset source assigned to it."), nullptr);

    // On the display with the reset button the filter is wired to it, silently once the setup
    // is open; while it opens, with a notice.
    open(newSetupModel(8));
    // Built with the checks off, so the filter is still without reference 67 when the references
    // check runs.
    const kelm::RCPtr<SetupItem> filter = quietly([&] { return channel("Lowest", TID_MIN); });
    const kelm::RCPtr<SetupItem> reset = setup().findChannelItemByName("Reset Button Hold");
    ASSERT_TRUE(reset);
    checks().runReferencesCheck();
    EXPECT_EQ(filter->getReference(67), reset);
    // Nothing from the references check; the monitor check, which the repair's recheck runs,
    // gives the filter its monitor gauge.
    EXPECT_THAT(containing("Lowest"), ElementsAre("Added missing monitor gauge for \"Lowest\"."));

    edit([&] { filter->removeReference(67); });
    EXPECT_EQ(filter->getReference(67), reset) << "the recheck after the edit wires it again";
    // With the checks off the removal lasts, so the file is saved with an unwired filter.
    // Otherwise the recheck would wire it again before saving.
    checks().setEnabled(false);
    edit([&] { filter->removeReference(67); });
    const testsupport::TempDir dir;
    const kelm::String path((dir / ("filters." + setupExtension(8).toUtf8())).wstring());
    ASSERT_TRUE(setup().saveAs(path));
    open(openSetupModel(path));
    // No check is called after opening, so the notice must come from the opening itself.
    EXPECT_NE(row("Added default reset source to resettable filter \"Lowest\"."), nullptr);
}

TEST_F(InputRulesTest, AudioVolumeTextTakesTheFirstVolumeControl)
{
    open(newSetupModel(17));
    quietly([&] {
        // The order of creation matters: both controls would do as a source, and the test expects
        // the one made first.
        channel("Volume A", TID_AUDIO_CONTROL);
        channel("Volume B", TID_AUDIO_CONTROL);
        return 0;
    });
    checks().runReferencesCheck();
    // The text channel is looked up, not built: it is a predefined text output that the new setup
    // brings along.
    const kelm::GuardedPtr<Channel> text = setup().findChannel(
        kelm::String(L"Audio Volume Text"), ChannelFilterFlags(ChannelFilterFlag::Predefined) | ChannelFilterFlag::TextOutput);
    ASSERT_TRUE(text);
    ASSERT_TRUE(text->source(1));
    EXPECT_EQ(text->source(1)->name().toUtf8(), "Volume A");
    const SetupCheckItem* notice = row("Set \"Audio Volume Text\" source to \"Volume A\".");
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->location.item, text->mainChannel()->item());
    // With a live source it is left alone.
    const std::int64_t revision = setup().revision();
    checks().runReferencesCheck();
    EXPECT_EQ(setup().revision(), revision);
    EXPECT_EQ(text->source(1)->name().toUtf8(), "Volume A");
}
