/*
 * Checks how stored formula terms turn into a tree and into text, and how they are loaded from
 * storage items. The reader tests fill a record's terms from short texts, then compare
 * formulaText, which goes through the tree, with formulaTextFromTerms, which follows the terms one
 * by one. The SensorItems tests instead build channels, formula items and references in a session,
 * and let load, loadFormula or the free formulaText read them. Value sizes and reference ids
 * matter there, as they decide what counts as present.
 */
#include "maths/language/test_displaysupport.h"
#include "maths/language/vlx_displayast.h"
#include "maths/language/vlx_displayprinter.h"
#include "maths/language/vlx_formulareader.h"
#include "maths/language/vlx_mathexception.h"

#include "base/kelm_narrowcast.h"

#include "storage_ids.h"
#include "storage_session.h"

#include <obsidia5/obsidia5.h>

#include <gtest/gtest.h>

using namespace test;

TEST(FormulaTermReader, ReadsStoredTerms)
{
    // tree is the text expected by way of the tree, flat the one written term by term. They differ
    // where the tree adds or drops something: 2 + 3 * 4 is stored without brackets but read left
    // to right, so the tree shows (2 + 3) * 4.
    struct Case { std::string terms, tree, flat; };
    // For codes 40 and 43 the constant is stored before the operand but becomes the second
    // argument in the tree. Code 24 leaves no trace in either text.
    const std::vector<Case> cases = {
        {"in 1 5 in 3 {2} 6", "$1 + ($2 * 2)", "$1 + ($2 * 2)"},
        {"{1} 2 {2} 2 {3}", "1 - 2 - 3", "1 - 2 - 3"},
        {"{2} 1 {3} 3 {4}", "(2 + 3) * 4", "2 + 3 * 4"},
        {"19 {1}", "sin(1)", "sin 1"},
        {"19 5 {1} 6", "sin(1)", "sin(1)"},
        {"17 5 6", "PI", "PI()"},
        {"17", "PI", "PI"},
        {"40 5 {0.5} in 6", "derivative($1, 0.5)", "derivative(0.5 $1)"},
        {"40 in", "derivative($1)", "derivative $1"},
        {"40 {0.5} in", "derivative($1, 0.5)", "derivative 0.5 $1"},
        {"41 5 {1} 6", "integrate(1)", "integrate(1)"},
        {"43 5 {3} 5 in 1 in 6 6", "filter_avg($1 + $2, 3)", "filter_avg(3 ($1 + $2))"},
        {"18 5 {2} 7 {3} 6", "pow(2, 3)", "** (2, 3)"},
        {"{1} 24 1 {2}", "1 + 2", "1 + 2"},
        {"2 5 {1} 1 {2} 6", "-(1 + 2)", "- (1 + 2)"},
        {"26 5 in 7 {2} 6", "max($1, 2)", "max($1, 2)"},
        {"in 18 5 {2} 6", "$1 ** (2)", "$1 ** (2)"},
    };
    for (const Case& c : cases) {
        SensorInfoRecord record;
        record.terms = termsOf(c.terms);
        String tree;
        record.formulaText(tree);
        EXPECT_EQ(tree.toUtf8(), c.tree) << c.terms;
        String flat;
        record.formulaTextFromTerms(flat);
        EXPECT_EQ(flat.toUtf8(), c.flat) << c.terms;
    }
    // The flat text of PI's call compiles back to the same terms.
    SensorInfoRecord pi;
    // The flat text keeps the empty brackets as "PI()", which is what lets 5 and 6 come back. The
    // tree's "PI" has lost them.
    pi.terms = termsOf("17 5 6");
    String piText;
    pi.formulaTextFromTerms(piText);
    EXPECT_EQ(compile(piText.toUtf8()).terms, pi.terms);
    SensorInfoRecord named;
    named.terms = termsOf("in 1 5 in 3 {2} 6");
    // Names are matched by input index: A belongs to code 0, B to code -1. They replace $1 and $2
    // in both texts.
    named.inputNames = {L"A", L"B"};
    String tree, flat;
    named.formulaText(tree);
    named.formulaTextFromTerms(flat);
    EXPECT_EQ(tree, L"'A' + ('B' * 2)");
    EXPECT_EQ(flat, L"'A' + ('B' * 2)");
}

TEST(FormulaTermReader, ReadsInputsAndReportsOk)
{
    SensorInfoRecord record;
    record.terms = termsOf("in 1 in 3 in");
    AstContext context;
    const vlx::MathParseResult result = FormulaTermReader::readFormula(record, context);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.errorOffset, 0);
    // A successful read still reports a length of 1, so errorLength cannot serve as a sign of
    // failure.
    EXPECT_EQ(result.errorLength, 1);
    EXPECT_TRUE(result.message.isEmpty());
    // The index counts from zero: three inputs give 2.
    EXPECT_EQ(context.maxInputIndex(), 2u);
    EXPECT_EQ(context.usedInputs(), (std::set<std::uint64_t>{0, 1, 2}));

    // Reading twice into one context starts afresh.
    record.terms = termsOf("{1}");
    FormulaTermReader::readFormula(record, context);
    // A second tree left on the stack would make this 2.
    EXPECT_EQ(context.stack().size(), 1u);
    EXPECT_EQ(context.maxInputIndex(), 0u);
}

// An input slot beyond 255 prints modulo 256 through the tree, and fails term by term.
TEST(FormulaTermReader, InputsBeyondTheLastSlot)
{
    SensorInfoRecord record;
    // Written out by hand because termsOf numbers inputs from zero upwards and cannot start at
    // 300.
    record.terms = {{-300, 0}, {3, 0}, {ConstantTerm, 2}};
    String tree;
    record.formulaText(tree);
    // 300 modulo 256 is 44, and the text counts inputs from one, hence $45.
    EXPECT_EQ(tree, L"$45 * 2");
    String flat;
    EXPECT_THROW(record.formulaTextFromTerms(flat), kelm::narrow_cast_error);
    // Index 255 is the last that the term-by-term text accepts; counted from one it prints as
    // $256.
    record.terms.front().code = -255;
    // Cleared so that nothing written before the exception can enter the next comparison.
    flat.clear();
    record.formulaTextFromTerms(flat);
    EXPECT_EQ(flat, L"$256 * 2");
}

// Channel names are quoted so that the maths lexer reads the same name back.
TEST(FormulaTermReader, QuotedNamesCompileBack)
{
    SensorInfoRecord record;
    record.terms = termsOf("in 3 {2}");
    // The name holds one quote and one backslash. In the text each of them gains a backslash in
    // front, which the C++ literals below double once more.
    record.inputNames = {L"O'Neil \\ 2"};
    String text;
    record.formulaText(text);
    EXPECT_EQ(text, L"'O\\'Neil \\\\ 2' * 2");
    String flat;
    record.formulaTextFromTerms(flat);
    EXPECT_EQ(flat, text);
    AstContext context;
    context.allowChannelNames();
    compileDisplayMaths(text, context, nullptr);
    // Printing makes sense only for a formula that compiled, so the test stops here on an error.
    ASSERT_TRUE(context.errors().empty()) << message(context.errors());
    String again;
    context.toText(again, &record.inputNames);
    EXPECT_EQ(again, text);
}

// Each message names the construct being read when the terms stopped making sense. A missing
// operand, too few arguments and a missing bracket are told apart.
TEST(FormulaTermReader, SyntaxErrors)
{
    struct Case { std::string terms, message; };
    // Some rows depend on order or count. "40 5 in {0.5} 6" fails because the constant must come
    // before the operand. The row with 99 separators has 100 arguments, one more than min accepts,
    // and the last row opens exactly MaxNesting brackets.
    const std::vector<Case> cases = {
        {"19", "Syntax Error: sin function: Expected term"},
        {"25 5 {1} 6", "Syntax Error: min function: Expected at least 2 arguments"},
        {"19 5 6", "Syntax Error: sin function: Expected at least 1 arguments"},
        {"2", "Syntax Error: Negation: Expected term"},
        {"{1} 1 3", "Syntax Error: Binary op: Expected term"},
        {"5 6", "Syntax Error: (...): Expected Expression"},
        {"5 {1}", "Syntax Error: Expected ')'"},
        {"25 5 {1} {2}", "Syntax Error: Expected ','"},
        {"26 5 {1} 7 6", "Syntax Error: max function: Expected at least 2 arguments"},
        {"40", "Syntax Error: derivative function: Expected term"},
        {"40 5 in {0.5} 6", "Syntax Error: Expected ')'"},
        {"42 5 {1} {2} {3} 6", "Syntax Error: Expected ')'"},
        {"17 5 {1} 6", "Syntax Error: Expected ')'"},
        {"25 5" + repeated(" {1} 7", 99) + " {1} 6", "Syntax Error: Expected ')'"},
        {repeated("5 ", FormulaTermReader::MaxNesting) + "{1}", "Syntax Error: Nesting too deep"},
    };
    for (const Case& c : cases) {
        SensorInfoRecord record;
        record.terms = termsOf(c.terms);
        AstContext context;
        try {
            FormulaTermReader::readFormula(record, context);
            // Reached only if the read succeeds, so a case that stops failing is reported along
            // with its terms.
            ADD_FAILURE() << c.terms << ": no exception";
        } catch (const vlx::MathVMException& e) {
            EXPECT_EQ(e.message().toUtf8(), c.message) << c.terms;
        }
    }
    // Just inside the limits: 99 arguments, and nesting one short of the bound.
    for (const std::string& terms : {"25 5" + repeated(" {1} 7", 98) + " {1} 6",
                                     repeated("5 ", FormulaTermReader::MaxNesting - 1) + "{1}" +
                                         repeated(" 6", FormulaTermReader::MaxNesting - 1)}) {
        SensorInfoRecord record;
        record.terms = termsOf(terms);
        AstContext context;
        // The texts run to hundreds of characters, so the failure message shows just the start.
        EXPECT_TRUE(FormulaTermReader::readFormula(record, context).ok) << terms.substr(0, 20);
        EXPECT_EQ(context.stack().size(), 1u);
    }
    // There are no brackets here, but reading left to right puts the sum so far beneath each new
    // plus, so 5000 additions make a very deep tree. Long chains must be refused as well as deep
    // brackets.
    std::string chain = "{1}";
    for (int i = 0; i < 5000; ++i)
        chain += " 1 {1}";
    SensorInfoRecord deep;
    deep.terms = termsOf(chain);
    AstContext context;
    EXPECT_THROW(FormulaTermReader::readFormula(deep, context), vlx::MathVMException);
}

namespace {

// Each test gets its own fixture object and so its own session, which keeps items from one test
// out of the next.
class SensorItems : public ::testing::Test
{
protected:
    // Appends one item and returns it as the last of its type under the parent. The check is
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    OB5_Item add(OB5_Item parent, std::uint16_t tid)
    {
        EXPECT_EQ(OB5_appendItems(parent, tid, 1), OB5_OK);
        return OB5_getItem(parent, tid, OB5_getItemCount(parent, tid) - 1);
    }
    // The stored size is that of T, and loading depends on it. Name the type when passing a
    // literal: a plain 1 would be stored as a four-byte int, not as the one or two bytes wanted. A
    // failed ASSERT leaves only this function, not the test.
    template <class T>
    void set(OB5_Item item, std::uint16_t vid, T value)
    {
        ASSERT_EQ(OB5_setValue(item, vid, &value, sizeof value), OB5_OK);
    }
    OB5_Item root() { return OB5_getRoot(m_session.handle()); }

    Obsidia5::Session m_session;
};

} // namespace

TEST_F(SensorItems, LoadsTermsRangeAndNames)
{
    OB5_Item channel = add(root(), 109);
    OB5_setUtf8(channel, VID_NAME, "Calc");
    OB5_Item sensor = add(root(), TID_MATHS);
    OB5_setUtf8(sensor, VID_NAME, "Formula");
    set<std::uint8_t>(sensor, VID_AUTO, 1);
    set(sensor, VID_MIN, 1.0);
    set(sensor, VID_MAX, 9.0);
    // Operator 0 stands for an input and carries no index. Loading numbers them as they come, so
    // the two zeros become the codes 0 and -1.
    set<std::uint16_t>(add(sensor, TID_GROUP), VID_OPERATOR, 0);
    set<std::uint16_t>(add(sensor, TID_GROUP), VID_OPERATOR, 1);
    set<std::uint16_t>(add(sensor, TID_GROUP), VID_OPERATOR, 0);
    set(add(sensor, TID_GROUP), VID_DOUBLE, 2.5);
    set<std::uint8_t>(add(sensor, TID_GROUP), VID_OPERATOR, 3); // wrong size: no term
    // A constant must be stored as a double; this float is dropped like the item before it.
    set<float>(add(sensor, TID_GROUP), VID_DOUBLE, 1.0f);
    // load is given the channel and reaches the formula through this reference.
    ASSERT_EQ(OB5_createReference(channel, 65, VID_NAME, sensor), OB5_OK);
    // Names go to position id - 1 whatever the order of the items: 3 gives the third name, and the
    // missing 2 leaves an empty one. The ids 0 and 65 lie outside the range and are ignored.
    for (const auto& [rid, name] : std::vector<std::pair<std::uint16_t, const char*>>{{3, "C"}, {1, "A"}, {0, "x"}, {65, "y"}}) {
        OB5_Item reference = add(channel, TID_REFERENCE);
        set(reference, VID_RID, rid);
        OB5_setUtf8(reference, VID_NAME, name);
    }
    SensorInfoRecord record;
    record.load(channel);
    // The name comes from the channel, not from the formula item called "Formula".
    EXPECT_EQ(record.name, L"Calc");
    EXPECT_EQ(record.terms, (std::vector<FormulaTerm>{{0, 0}, {1, 0}, {-1, 0}, {255, 2.5}}));
    // VID_AUTO is 1, yet the range is fixed, because both VID_MIN and VID_MAX are present.
    EXPECT_FALSE(record.autoRange);
    EXPECT_EQ(record.minimum, 1.0);
    EXPECT_EQ(record.maximum, 9.0);
    EXPECT_EQ(record.inputNames, (std::vector<String>{L"A", L"", L"C"}));

    OB5_Item lowHigh = add(root(), TID_MATHS);
    set<std::uint8_t>(lowHigh, VID_AUTO, 0);
    set(lowHigh, VID_LOW, 2.0);
    set(lowHigh, VID_HIGH, 3.0);
    set(lowHigh, VID_MIN, 1.0);
    SensorInfoRecord other;
    // False because the item has no TID_GROUP children. The range is read all the same: a lone
    // VID_MIN does not count, so low and high give 2 to 3.
    EXPECT_FALSE(other.loadFormula(lowHigh));
    EXPECT_FALSE(other.autoRange);
    EXPECT_EQ(other.minimum, 2.0);
    EXPECT_EQ(other.maximum, 3.0);

    SensorInfoRecord nothing;
    // A null item leaves the record at its defaults and does not fail.
    nothing.load(nullptr);
    EXPECT_TRUE(nothing.terms.empty());
    EXPECT_TRUE(nothing.autoRange);
}

TEST_F(SensorItems, FormulaTextNamesInputs)
{
    OB5_Item channel = add(root(), 109);
    OB5_Item sensor = add(root(), TID_MATHS);
    for (const std::uint16_t op : {0, 3, 0})
        set<std::uint16_t>(add(sensor, TID_GROUP), VID_OPERATOR, op);
    // rid is declared as a two-byte integer in the pair, so set deduces the size that the
    // reference id needs.
    for (const auto& [rid, name] : std::vector<std::pair<std::uint16_t, const char*>>{{1, "Oil"}, {2, "Water"}}) {
        OB5_Item reference = add(channel, TID_REFERENCE);
        set(reference, VID_RID, rid);
        OB5_setUtf8(reference, VID_NAME, name);
    }
    EXPECT_EQ(formulaText(sensor, channel), L"'Oil' * 'Water'");
    // The text takes precedence over the stored terms, which are still there: the result is no
    // longer the product.
    OB5_setUtf8(sensor, VID_LONG_VARSTR, "$2 - 1");
    EXPECT_EQ(formulaText(sensor, channel), L"'Water' - 1");
    // A script names its inputs as the parser reads them, aliases in either case included.
    OB5_setUtf8(sensor, VID_LONG_VARSTR, "X * 2 + Y");
    EXPECT_EQ(formulaText(sensor, channel), L"'Oil' * 2 + 'Water'");
    // X and Y stand for inputs 1 and 2 by letter, not by order of appearance, so y gives 'Water'
    // even when it comes first.
    OB5_setUtf8(sensor, VID_LONG_VARSTR, "y - x");
    EXPECT_EQ(formulaText(sensor, channel), L"'Water' - 'Oil'");
}

// Values narrower than the record asks for count as absent; items that are gone give nothing
// and fail nothing.
TEST_F(SensorItems, NarrowValuesAndMissingItemsReadAsAbsent)
{
    OB5_Item sensor = add(root(), TID_MATHS);
    OB5_setUtf8(sensor, VID_NAME, "Formula");
    // As a float this counts as absent, which leaves VID_MAX without its partner. The maximum then
    // comes from VID_HIGH as 5, not 9, and the minimum keeps its default of 0.
    set<float>(sensor, VID_MIN, 1.0f);
    set(sensor, VID_MAX, 9.0);
    set(sensor, VID_HIGH, 5.0);
    // With both values present the operator wins: the term is {4, 0} and the 7 is not kept.
    OB5_Item both = add(sensor, TID_GROUP);
    set<std::uint16_t>(both, VID_OPERATOR, 4);
    set(both, VID_DOUBLE, 7.0);
    // An empty item gives no term and does not stop the reading; the constant after it is still
    // loaded.
    add(sensor, TID_GROUP);
    set(add(sensor, TID_GROUP), VID_DOUBLE, 3.0);
    SensorInfoRecord record;
    EXPECT_TRUE(record.loadFormula(sensor));
    EXPECT_TRUE(record.autoRange);
    EXPECT_EQ(record.minimum, 0.0);
    EXPECT_EQ(record.maximum, 5.0);
    EXPECT_EQ(record.terms, (std::vector<FormulaTerm>{{4, 0}, {ConstantTerm, 3.0}}));

    SensorInfoRecord onlyEmpty;
    OB5_Item bare = add(root(), TID_MATHS);
    add(bare, TID_GROUP);
    // True although no term results: the return value reflects that a group item exists, not that
    // it held anything usable.
    EXPECT_TRUE(onlyEmpty.loadFormula(bare));
    EXPECT_TRUE(onlyEmpty.terms.empty());

    OB5_Item channel = add(root(), 109);
    OB5_setUtf8(channel, VID_NAME, "Calc");
    ASSERT_EQ(OB5_createReference(channel, 65, VID_NAME, sensor), OB5_OK);
    OB5_Item shortRid = add(channel, TID_REFERENCE);
    set<std::uint8_t>(shortRid, VID_RID, 1);
    OB5_setUtf8(shortRid, VID_NAME, "short");
    OB5_Item last = add(channel, TID_REFERENCE);
    // 64 is the highest id accepted. The list grows to reach it, so the 63 names before it are
    // empty, the one with the one-byte id among them.
    set<std::uint16_t>(last, VID_RID, 64);
    OB5_setUtf8(last, VID_NAME, "last");
    record.load(channel);
    EXPECT_EQ(record.name, L"Calc");
    // The record was loaded before, so 2 also shows that terms are replaced and not appended.
    EXPECT_EQ(record.terms.size(), 2u);
    ASSERT_EQ(record.inputNames.size(), 64u);
    EXPECT_EQ(record.inputNames.front(), L"");
    EXPECT_EQ(record.inputNames.back(), L"last");

    // The sensor goes: the reference finds nothing; the channel goes: nothing is read.
    ASSERT_EQ(OB5_deleteItem(sensor), OB5_OK);
    record.load(channel);
    EXPECT_EQ(record.name, L"Calc");
    // Terms from the earlier load must not survive when the formula cannot be found, while name
    // and input names still come from the channel.
    EXPECT_TRUE(record.terms.empty());
    EXPECT_EQ(record.inputNames.size(), 64u);
    ASSERT_EQ(OB5_deleteItem(channel), OB5_OK);
    // A fresh record, so that the checks below show the defaults, including the range 0 to 65535.
    SensorInfoRecord gone;
    gone.load(channel);
    EXPECT_TRUE(gone.name.isEmpty());
    EXPECT_TRUE(gone.terms.empty());
    EXPECT_TRUE(gone.inputNames.empty());
    EXPECT_TRUE(gone.autoRange);
    EXPECT_EQ(gone.minimum, 0.0);
    EXPECT_EQ(gone.maximum, 65535.0);
    EXPECT_FALSE(gone.loadFormula(sensor));
}

// Input n is the channel of the reference with id n, where the display takes its source n,
// whatever the order of the records; names stop at the first missing id.
TEST_F(SensorItems, FormulaTextNamesInputsByReferenceId)
{
    OB5_Item channel = add(root(), 109);
    OB5_Item sensor = add(root(), TID_MATHS);
    // The terms read input - input + input, which needs three names.
    for (const std::uint16_t op : {0, 2, 0, 1, 0})
        set<std::uint16_t>(add(sensor, TID_GROUP), VID_OPERATOR, op);
    for (const auto& [rid, name] : std::vector<std::pair<std::uint16_t, const char*>>{{2, "Water"}, {1, "Oil"}, {4, "Air"}}) {
        OB5_Item reference = add(channel, TID_REFERENCE);
        set(reference, VID_RID, rid);
        OB5_setUtf8(reference, VID_NAME, name);
    }
    // Id 3 is missing, so the third input stays $3, and the name with id 4 is not moved up to fill
    // the gap.
    EXPECT_EQ(formulaText(sensor, channel), L"'Oil' - 'Water' + $3");
    OB5_Item other = add(root(), 109);
    OB5_Item reference = add(other, TID_REFERENCE);
    set<std::uint16_t>(reference, VID_RID, 2);
    OB5_setUtf8(reference, VID_NAME, "Water");
    // Without id 1 no name is used at all, not even for input 2, which has one. This differs from
    // the record's inputNames, which keep an empty entry for a gap and go on.
    EXPECT_EQ(formulaText(sensor, other), L"$1 - $2 + $3");
}

TEST(DisplayMaths, BuiltinConstants)
{
    std::vector<String> names;
    for (const vlx::MathConstant& constant : builtinConstantList())
        names.push_back(constant.name);
    // The order is part of the check, not just the set of names.
    EXPECT_EQ(names, (std::vector<String>{L"PI", L"PHI", L"E", L"true", L"false"}));
    // Both calls must return the same object, so references into the list stay usable between
    // calls.
    EXPECT_EQ(&builtinConstantList(), &builtinConstantList());
}
