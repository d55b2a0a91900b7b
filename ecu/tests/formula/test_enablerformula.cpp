// Enabler formulas: binding to a calibration and a text, calling back when a watched value
// changes, and enabling whenever the rule cannot be evaluated.
#include "formula/kelmcom_enablerformula.h"

#include "formula/test_formuladocument.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using kelmcom::EnablerFormula;
using kelmcom::testing::FormulaDocument;

namespace {

// Each test drives one rule through setCalibration, setText, writes to the document and evaluate,
// then compares the calls it recorded, in order, with the expected ones. The calibration isn't
// bound here: tests bind it themselves, because the moment of binding is part of what they check.
class EnablerFormulaTest : public ::testing::Test
{
protected:
    EnablerFormulaTest()
    {
        // Default member initializers run before the constructor body, so formula already exists
        // here.
        formula->setCallback([this](bool enabled) { calls.push_back(enabled); });
    }

    FormulaDocument doc;
    // Declared after doc and so destroyed before it: the rule goes while the calibration it may
    // watch is still alive.
    std::unique_ptr<EnablerFormula> formula = EnablerFormula::create();
    // One entry per delivery, not per change of state, so two equal values in a row mean the rule
    // was evaluated twice.
    std::vector<bool> calls;
};

TEST_F(EnablerFormulaTest, StartsUnboundAndEnabled)
{
    EXPECT_TRUE(formula->text().isEmpty());
    EXPECT_TRUE(formula->reporter().ok());
    EXPECT_TRUE(formula->reporter().errors().empty());
    EXPECT_EQ(formula->program(), nullptr);
    EXPECT_EQ(formula->calibration(), nullptr);
    EXPECT_TRUE(calls.empty());
}

TEST_F(EnablerFormulaTest, EmptyTextLeavesNoProgramAndNeverCallsBack)
{
    formula->setCalibration(doc.calibration.get());
    // An empty text is accepted here with no program, although FormulaA2LVM::compile reports error
    // 1001 for the same text.
    EXPECT_TRUE(formula->setText(L""));
    EXPECT_EQ(formula->program(), nullptr);
    doc.set(*doc.a, 4);
    EXPECT_TRUE(calls.empty());
}

TEST_F(EnablerFormulaTest, CallsBackWhenAWatchedValueChanges)
{
    // Written before anything is bound, so it makes no call; it lets the evaluation inside setText
    // give true.
    doc.set(*doc.a, 1);
    formula->setCalibration(doc.calibration.get());
    ASSERT_TRUE(formula->setText(L"option('A')"));
    EXPECT_EQ(calls, (std::vector<bool>{true}));
    // Each write to a watched option evaluates at once: 0 gives false, then 5 gives true.
    doc.set(*doc.a, 0);
    doc.set(*doc.a, 5);
    EXPECT_EQ(calls, (std::vector<bool>{true, false, true}));
    // B is read by nothing.
    doc.set(*doc.b, 9);
    EXPECT_EQ(calls.size(), 3u);
    // The same text again while it is fine changes nothing.
    EXPECT_TRUE(formula->setText(L"option('A')"));
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(EnablerFormulaTest, WatchesEveryReferencedObject)
{
    formula->setCalibration(doc.calibration.get());
    ASSERT_TRUE(formula->setText(L"option('A') > 2 && table('T') < 50"));
    // Drops the call made by setText, so that what follows comes from the writes alone.
    calls.clear();
    // RPM is at 0, so T reads its element 0, which holds 10: 3 > 2 && 10 < 50 is true. Raising
    // that element to 90 turns the rule off and 20 turns it on again, which shows that both
    // operands are watched.
    doc.set(*doc.a, 3);
    doc.set(*doc.table, 90, {0});
    doc.set(*doc.table, 20, {0});
    EXPECT_EQ(calls, (std::vector<bool>{true, false, true}));
}

TEST_F(EnablerFormulaTest, TheTextAndTheCalibrationBindInEitherOrder)
{
    doc.set(*doc.a, 0);
    // Without a calibration the text is accepted but not compiled, and the owner is told true, as
    // an unbound rule enables.
    ASSERT_TRUE(formula->setText(L"option('A')"));
    EXPECT_EQ(formula->program(), nullptr);
    EXPECT_EQ(calls, (std::vector<bool>{true}));
    // Binding compiles the waiting text and evaluates it at once; A is 0, hence the false.
    formula->setCalibration(doc.calibration.get());
    EXPECT_EQ(calls, (std::vector<bool>{true, false}));
    // The same calibration again rebinds nothing.
    formula->setCalibration(doc.calibration.get());
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(EnablerFormulaTest, SyntaxErrorsEnableWithoutCallingBack)
{
    formula->setCalibration(doc.calibration.get());
    EXPECT_FALSE(formula->setText(L"option('A') +"));
    ASSERT_EQ(formula->reporter().errors().size(), 1u);
    EXPECT_EQ(formula->reporter().errors().front().code, 1001);
    // While an error is held, evaluate returns true but makes no call, unlike an evaluate on a
    // rule without errors, which also calls back.
    EXPECT_TRUE(formula->evaluate());
    doc.set(*doc.a, 0);
    doc.set(*doc.a, 3);
    EXPECT_TRUE(calls.empty());
}

TEST_F(EnablerFormulaTest, TheSameTextCompilesAgainAfterAnError)
{
    formula->setCalibration(doc.calibration.get());
    // The option doesn't exist yet, so the compile fails and no call is made.
    EXPECT_FALSE(formula->setText(L"option('Late') == 0"));
    doc.addOption(L"Late", {0x1020, 1, 0});
    // Repeating a text is skipped only while the rule is fine. After a failure it compiles again,
    // which lets it find the option added meanwhile. Late reads 0, so the comparison gives the one
    // recorded true.
    EXPECT_TRUE(formula->setText(L"option('Late') == 0"));
    EXPECT_TRUE(formula->reporter().errors().empty());
    EXPECT_EQ(calls, (std::vector<bool>{true}));
}

TEST_F(EnablerFormulaTest, NaNEnables)
{
    doc.set(*doc.real, 0);
    formula->setCalibration(doc.calibration.get());
    // 0 / 0 is NaN, which counts as enabled. The two calls expected below come from setText and
    // from evaluate.
    ASSERT_TRUE(formula->setText(L"option('F') / option('F')"));
    EXPECT_TRUE(formula->evaluate());
    EXPECT_EQ(calls, (std::vector<bool>{true, true}));
}

TEST_F(EnablerFormulaTest, RunAndCallbackFailuresAreReportedNotThrown)
{
    formula->setCalibration(doc.calibration.get());
    // X1 compiles but can't be read when run, so setText fails through the evaluation it makes
    // itself.
    EXPECT_FALSE(formula->setText(L"X1 > 0"));
    ASSERT_EQ(formula->reporter().errors().size(), 1u);
    const kelm::parsers::Token& problem = formula->reporter().errors().front();
    EXPECT_EQ(problem.code, 1);
    EXPECT_EQ(problem.message, "Input variable index out of range");
    // A run failure has no place in the text, so its location stays the default one.
    EXPECT_EQ(problem.location, kelm::parsers::Location{});
    EXPECT_TRUE(calls.empty());

    doc.set(*doc.a, 0);
    // Replaces the recording callback. Its exception must end up in the reporter rather than leave
    // setText, and the single error below shows that the earlier problem was cleared by the new
    // text.
    formula->setCallback([](bool) { throw std::runtime_error("owner failed"); });
    EXPECT_FALSE(formula->setText(L"option('A')"));
    ASSERT_EQ(formula->reporter().errors().size(), 1u);
    EXPECT_EQ(formula->reporter().errors().front().message, "owner failed");
}

TEST_F(EnablerFormulaTest, LosingTheCalibrationResetsTheProgram)
{
    doc.set(*doc.a, 0);
    formula->setCalibration(doc.calibration.get());
    ASSERT_TRUE(formula->setText(L"option('A')"));
    ASSERT_NE(formula->program(), nullptr);
    calls.clear();
    // Unbinding drops the program and reports true. The evaluate that follows adds the second
    // true, and the later write to A adds nothing.
    formula->setCalibration(nullptr);
    EXPECT_EQ(formula->program(), nullptr);
    EXPECT_TRUE(formula->evaluate());
    doc.set(*doc.a, 0);
    EXPECT_EQ(calls, (std::vector<bool>{true, true}));
}

TEST(EnablerFormula, ADestroyedCalibrationIsNeverRead)
{
    // Created outside the block so that it outlives the document and the calibration.
    auto formula = EnablerFormula::create();
    {
        FormulaDocument doc;
        doc.set(*doc.a, 0);
        formula->setCalibration(doc.calibration.get());
        ASSERT_TRUE(formula->setText(L"option('A')"));
        EXPECT_FALSE(formula->evaluate());
        // FormulaDocument's calibration member is destroyed before the inherited document, so the
        // document stops naming it first.
        doc.document->setActiveCalibration(nullptr);
    }
    EXPECT_EQ(formula->calibration(), nullptr);
    EXPECT_TRUE(formula->evaluate());
    EXPECT_EQ(formula->program(), nullptr);
}

TEST_F(EnablerFormulaTest, ChangesInsideAnUpdateBracketCallBackOncePerFlush)
{
    formula->setCalibration(doc.calibration.get());
    ASSERT_TRUE(formula->setText(L"option('A') > 2 && table('T') < 50"));
    calls.clear();
    // The brackets nest, and delivery waits for the outermost endUpdate. The three writes then
    // give one call on the final values, 5 > 2 && 30 < 50; the intermediate A of 0 is not
    // reported.
    doc.calibration->beginUpdate();
    doc.calibration->beginUpdate();
    doc.set(*doc.a, 0);
    doc.set(*doc.a, 5);
    doc.set(*doc.table, 30, {0});
    doc.calibration->endUpdate();
    EXPECT_TRUE(calls.empty()); // still inside the outer bracket
    doc.calibration->endUpdate();
    EXPECT_EQ(calls, (std::vector<bool>{true}));
}

// Owners rebind, replace the callback or drop the rule from inside the callback itself.
TEST_F(EnablerFormulaTest, TheCallbackMayRebindOrReplaceItself)
{
    doc.set(*doc.a, 1);
    doc.set(*doc.b, 0);
    formula->setCalibration(doc.calibration.get());
    ASSERT_TRUE(formula->setText(L"option('A')"));
    calls.clear();

    // Rebinding to B while A's notification is delivered: A is no longer watched, B is.
    bool rebound = false;
    formula->setCallback([&](bool enabled) {
        calls.push_back(enabled);
        if (!rebound) {
            // Set before setText, because setText evaluates and so enters this same callback
            // again.
            rebound = true;
            formula->setText(L"option('B')");
        }
    });
    // The outer call records false for A at 0, then the nested one from setText records false for
    // B at 0.
    doc.set(*doc.a, 0);
    EXPECT_EQ(calls, (std::vector<bool>{false, false}));
    doc.set(*doc.a, 3);
    EXPECT_EQ(calls.size(), 2u);
    doc.set(*doc.b, 4);
    EXPECT_EQ(calls, (std::vector<bool>{false, false, true}));

    // A callback replacing itself must not run on in a destroyed function object: its
    // captures (a long string, kept on the heap) are read after the replacement.
    std::vector<std::string> seen;
    const std::string label(200, 'x');
    // The label is captured by copy, so it lives inside the function object that the next line
    // replaces.
    formula->setCallback([&, label](bool) {
        formula->setCallback([&](bool) { seen.emplace_back("next"); });
        seen.push_back(label);
    });
    // The replacement isn't run for the change being delivered: one entry now, and "next" with the
    // following write.
    doc.set(*doc.b, 5);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], label);
    doc.set(*doc.b, 6);
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_TRUE(formula->reporter().ok());
}

TEST_F(EnablerFormulaTest, TheCallbackMayDestroyTheRule)
{
    formula->setCalibration(doc.calibration.get());
    ASSERT_TRUE(formula->setText(L"option('A') + option('B')"));
    int called = 0;
    formula->setCallback([&](bool) {
        // Counted before the reset, since the reset destroys the rule that holds this function
        // object.
        ++called;
        formula.reset();
    });
    doc.set(*doc.a, 2);
    EXPECT_EQ(formula, nullptr);
    EXPECT_EQ(called, 1);
    // B was watched too, so this write shows that the destroyed rule left no subscription behind.
    doc.set(*doc.b, 2);
    EXPECT_EQ(called, 1);
}

TEST(EnablerFormula, ACalibrationDestroyedInTheCallbackIsNotReadAgain)
{
    auto doc = std::make_unique<FormulaDocument>();
    auto formula = EnablerFormula::create();
    std::vector<bool> calls;
    formula->setCalibration(doc->calibration.get());
    // Evaluated before the callback is installed, so this result isn't among the recorded calls.
    ASSERT_TRUE(formula->setText(L"option('A')"));
    bool drop = false;
    formula->setCallback([&](bool enabled) {
        calls.push_back(enabled);
        if (drop) {
            // Outside the calibration's own delivery, so nothing of it is on the stack.
            drop = false;
            doc->document->setActiveCalibration(nullptr);
            doc.reset();
        }
    });
    drop = true;
    // Returns the false it computed from A at 0, although the document is gone by the time the
    // callback returns.
    EXPECT_FALSE(formula->evaluate());
    EXPECT_EQ(doc, nullptr);
    EXPECT_EQ(formula->calibration(), nullptr);
    EXPECT_TRUE(formula->evaluate());
    EXPECT_EQ(formula->program(), nullptr);
    EXPECT_EQ(calls, (std::vector<bool>{false, true}));
}

// One flush delivers to several rules; a rule dropped by another's callback gets nothing more.
TEST(EnablerFormula, ARuleDroppedByAnotherInTheSameFlushIsNotCalled)
{
    FormulaDocument doc;
    std::unique_ptr<EnablerFormula> rules[2] = {EnablerFormula::create(), EnablerFormula::create()};
    int calls[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        rules[i]->setCalibration(doc.calibration.get());
        ASSERT_TRUE(rules[i]->setText(L"option('A') + option('B')"));
    }
    // Whichever is told first drops the other.
    rules[0]->setCallback([&](bool) {
        ++calls[0];
        rules[1].reset();
    });
    rules[1]->setCallback([&](bool) {
        ++calls[1];
        rules[0].reset();
    });
    // The bracket puts both changes into one flush. A total of one call then shows that the
    // dropped rule got nothing and that the survivor was told once for two changes.
    doc.calibration->beginUpdate();
    doc.set(*doc.a, 1);
    doc.set(*doc.b, 1);
    doc.calibration->endUpdate();
    EXPECT_EQ(calls[0] + calls[1], 1);
    EXPECT_TRUE((rules[0] == nullptr) != (rules[1] == nullptr));
    // The survivor is still subscribed, and resetting the already empty pointer in its callback
    // does nothing.
    doc.set(*doc.a, 2);
    EXPECT_EQ(calls[0] + calls[1], 2);
}

TEST(EnablerFormula, AnotherCalibrationMovesTheWatchToIt)
{
    FormulaDocument first;
    FormulaDocument second;
    second.set(*second.a, 0);
    auto formula = EnablerFormula::create();
    std::vector<bool> calls;
    formula->setCallback([&](bool enabled) { calls.push_back(enabled); });
    formula->setCalibration(first.calibration.get());
    ASSERT_TRUE(formula->setText(L"option('A')"));
    // The text is compiled again against the second calibration, and the owner is told even though
    // the result is false both times.
    formula->setCalibration(second.calibration.get());
    EXPECT_EQ(calls, (std::vector<bool>{false, false}));
    // The first calibration is still alive, so silence here means the watch was really removed
    // from it.
    first.set(*first.a, 3);
    EXPECT_EQ(calls.size(), 2u);
    second.set(*second.a, 3);
    EXPECT_EQ(calls, (std::vector<bool>{false, false, true}));
    // The same calibration again is no rebind.
    formula->setCalibration(second.calibration.get());
    EXPECT_EQ(calls.size(), 3u);
}

} // namespace
