/*
 * Checks how MacroCommand replays, merges and flattens the commands it owns. Step writes each
 * redo, undo and destruction to a shared Journal, so their order can be compared as one string,
 * while KeyedStep shows merge order in its name. Tests build macros with step or keyed and read
 * the result through texts, text, name or the journal. A Journal has to be declared before the
 * commands that use it, because their destructors still write to it.
 */
#include "core/kelm_command.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using kelm::Command;
using kelm::MacroCommand;
using kelm::String;

namespace {

// Records every redo, undo and destruction as "<verb> <name>" in a shared journal.
class Journal
{
public:
    std::vector<std::string> entries;

    std::string joined() const
    {
        std::string text;
        for (const std::string& entry : entries)
            text += (text.empty() ? "" : ", ") + entry;
        return text;
    }
};

class Step : public Command
{
public:
    Step(Journal& journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
    ~Step() override { m_journal.entries.push_back("destroy " + m_name); }

    void redo() override { run("redo"); }
    void undo() override { run("undo"); }
    String text() const override { return String::fromUtf8(m_name); }

    // Makes both redo and undo throw.
    bool failing = false;

private:
    void run(const std::string& verb)
    {
        // Recorded before the throw, so a failing step still appears in the journal as attempted.
        m_journal.entries.push_back(verb + " " + m_name);
        if (failing)
            throw std::runtime_error(verb + " failed");
    }

    Journal& m_journal;
    std::string m_name;
};

// Absorbs an earlier step of the same key, as value edits of one property do: the merged
// step's name lists both in the order they were done.
class KeyedStep : public Command
{
public:
    KeyedStep(char key, std::string name) : m_key(key), m_name(std::move(name)) {}

    void redo() override {}
    void undo() override {}
    String text() const override { return String::fromUtf8(m_name); }

    // Called on the later command with the earlier one as argument: "2" absorbing "1" under the
    // same key becomes "1+2". The argument is left unchanged. A null or a command of another type
    // fails the cast and is refused.
    bool mergeWith(Command* other) override
    {
        auto* earlier = dynamic_cast<KeyedStep*>(other);
        if (earlier == nullptr || earlier->m_key != m_key)
            return false;
        m_name = earlier->m_name + "+" + m_name;
        return true;
    }

private:
    char m_key;
    std::string m_name;
};

// Differs from MacroCommand in type alone, which shows where the exact type matters and where any
// macro will do.
class DerivedMacro : public MacroCommand
{
public:
    using MacroCommand::MacroCommand;
};

std::unique_ptr<Step> step(Journal& journal, const std::string& name)
{
    return std::make_unique<Step>(journal, name);
}

std::unique_ptr<KeyedStep> keyed(char key, const std::string& name)
{
    return std::make_unique<KeyedStep>(key, name);
}

// A nested macro counts as one entry with its own text, so the result also shows whether nesting
// was dissolved.
std::string texts(const MacroCommand& macro)
{
    std::string result;
    for (const auto& command : macro.commands())
        result += (result.empty() ? "" : " ") + command->text().toUtf8();
    return result;
}

} // namespace

TEST(Command, BaseRefusesToMerge)
{
    Journal journal;
    Step a(journal, "A");
    Step b(journal, "B");
    // The qualified call reaches the base version directly, whatever Step may override.
    EXPECT_FALSE(a.Command::mergeWith(&b));
}

TEST(MacroCommand, TextOfAnUnnamedMacro)
{
    const std::vector<std::string> names = {"Add Channel x", "Delete CAN items", "Set LED 1 colour", "More"};
    // Indexed by the number of commands. Up to two texts are listed; from the third on, one "..."
    // stands for the rest, so three and four commands read the same.
    const char* want[] = {"", "Add Channel x", "Add Channel x, Delete CAN items",
                          "Add Channel x, Delete CAN items, ...", "Add Channel x, Delete CAN items, ..."};
    for (std::size_t count = 0; count <= names.size(); ++count) {
        Journal journal;
        MacroCommand macro;
        for (std::size_t i = 0; i < count; ++i)
            macro.add(step(journal, names[i]));
        EXPECT_EQ(macro.text(), String::fromUtf8(want[count])) << count << " commands";
    }

    Journal journal;
    MacroCommand named(L"Add Channel %0");
    named.add(step(journal, "A"));
    // A given name is returned as it stands: "%0" is not filled in and the text of the child is
    // not used.
    EXPECT_EQ(named.text(), L"Add Channel %0");
}

TEST(MacroCommand, RedoForwardUndoBackwardDestroyBackward)
{
    Journal journal;
    {
        // The inner scope destroys the macro before the journal is read, so the three destroy
        // entries are part of the result.
        MacroCommand macro(L"Step");
        for (const char* name : {"A", "B", "C"})
            macro.add(step(journal, name));
        // Adding a command does not run it. The steps count as already done, so undo can come
        // first.
        macro.undo();
        macro.redo();
    }
    EXPECT_EQ(journal.joined(),
              "undo C, undo B, undo A, redo A, redo B, redo C, destroy C, destroy B, destroy A");
}

TEST(MacroCommand, FailingCommandStopsThePass)
{
    Journal journal;
    MacroCommand macro(L"Step");
    macro.add(step(journal, "A"));
    auto failing = step(journal, "B");
    failing->failing = true;
    macro.add(std::move(failing));
    macro.add(step(journal, "C"));

    EXPECT_THROW(macro.redo(), std::runtime_error);
    // The pass ends at B: C is not run, and A is not rolled back.
    EXPECT_EQ(journal.joined(), "redo A, redo B");
    journal.entries.clear();
    EXPECT_THROW(macro.undo(), std::runtime_error);
    // Undo starts at C although the failed redo never got that far, so the macro does not track
    // how much of a pass succeeded. A is not reached.
    EXPECT_EQ(journal.joined(), "undo C, undo B");
}

TEST(MacroCommand, RemoveByIdentity)
{
    Journal journal;
    MacroCommand macro;
    macro.add(step(journal, "A"));
    auto middle = step(journal, "B");
    // Taken before the move, which leaves middle empty; the object itself keeps its address inside
    // the macro.
    Command* const b = middle.get();
    macro.add(std::move(middle));
    macro.add(step(journal, "C"));

    Step stranger(journal, "B");   // same text, another object
    macro.remove(&stranger);
    macro.remove(nullptr);
    EXPECT_EQ(texts(macro), "A B C");
    EXPECT_TRUE(journal.entries.empty());

    macro.remove(b);
    EXPECT_EQ(texts(macro), "A C");
    // The stranger named "B" is still alive here, so this single entry belongs to the macro's own
    // step.
    EXPECT_EQ(journal.joined(), "destroy B");
}

TEST(MacroCommand, MergesOnlyAPlainMacro)
{
    Journal journal;
    MacroCommand later(L"Later");
    later.add(step(journal, "C"));

    auto earlier = std::make_unique<MacroCommand>(L"Earlier");
    earlier->add(step(journal, "A"));
    earlier->add(step(journal, "B"));
    // The earlier commands go in front of the later ones and ownership moves with them. The
    // earlier macro is left empty, and the later one keeps its name.
    EXPECT_TRUE(later.mergeWith(earlier.get()));
    EXPECT_EQ(texts(later), "A B C");
    EXPECT_TRUE(earlier->isEmpty());
    EXPECT_EQ(later.text(), L"Later");

    DerivedMacro derived(L"Derived");
    derived.add(step(journal, "D"));
    Step plain(journal, "E");
    // A derived macro, a non-macro, the macro itself and null are all refused, and a refusal must
    // leave both sides as they were.
    EXPECT_FALSE(later.mergeWith(&derived));
    EXPECT_FALSE(later.mergeWith(&plain));
    EXPECT_FALSE(later.mergeWith(&later));
    EXPECT_FALSE(later.mergeWith(nullptr));
    EXPECT_EQ(texts(later), "A B C");
    EXPECT_EQ(derived.count(), 1u);

    // A derived macro still absorbs a plain one.
    auto plainMacro = std::make_unique<MacroCommand>();
    plainMacro->add(step(journal, "Z"));
    EXPECT_TRUE(derived.mergeWith(plainMacro.get()));
    EXPECT_EQ(texts(derived), "Z D");
}

TEST(MacroCommand, CompactDissolvesNestedMacrosAndTakesTheFirstText)
{
    Journal journal;
    MacroCommand macro;
    macro.add(step(journal, "A"));
    auto inner = std::make_unique<DerivedMacro>(L"Inner");   // derived macros dissolve too
    inner->add(step(journal, "B"));
    inner->add(step(journal, "C"));
    macro.add(std::move(inner));
    macro.add(step(journal, "D"));

    // Step inherits the refusing mergeWith, so the four steps stay separate and only the nesting
    // goes. The macro had no name, so it takes the text of its first command.
    macro.compact();
    EXPECT_EQ(texts(macro), "A B C D");
    EXPECT_EQ(macro.name(), L"A");
    // Dissolving moves the inner steps out before the inner macro dies; otherwise "destroy B" and
    // "destroy C" would be recorded.
    EXPECT_TRUE(journal.entries.empty()) << "no step was destroyed: " << journal.joined();

    macro.redo();
    EXPECT_EQ(journal.joined(), "redo A, redo B, redo C, redo D");
}

TEST(MacroCommand, FlattenTakesTheTextOfANestedFirstMacro)
{
    Journal journal;
    MacroCommand macro;
    auto inner = std::make_unique<MacroCommand>();
    inner->add(step(journal, "B"));
    inner->add(step(journal, "C"));
    inner->add(step(journal, "D"));
    macro.add(std::move(inner));
    macro.add(step(journal, "E"));

    macro.flatten();
    EXPECT_EQ(texts(macro), "B C D E");
    // The text has to be taken while the nested macro is still whole. Once it is dissolved, the
    // first command is B and the name would be just "B".
    EXPECT_EQ(macro.name(), L"B, C, ...");

    // Without nested macros an unnamed macro keeps its empty name.
    MacroCommand flat;
    flat.add(step(journal, "X"));
    flat.flatten();
    EXPECT_TRUE(flat.name().empty());
}

TEST(MacroCommand, SimplifyKeepsAGivenName)
{
    // As the history closes "Inner" inside "Outer": Outer records X and the closed Inner.
    Journal journal;
    MacroCommand outer(L"Outer");
    outer.add(step(journal, "X"));
    auto inner = std::make_unique<MacroCommand>(L"Inner");
    inner->add(step(journal, "Y"));
    outer.add(std::move(inner));

    // Only an empty name is filled in from the first command, so "Outer" does not turn into "X".
    outer.simplify();
    EXPECT_EQ(texts(outer), "X Y");
    EXPECT_EQ(outer.text(), L"Outer");
}

TEST(MacroCommand, CompactLetsLaterCommandsAbsorbEarlierOnes)
{
    // Only neighbours merge: in the second case "2" has another key and keeps "1" and "3" apart.
    // Merges chain, so three steps of one key end as a single "1+2+3"; absorbing in the wrong
    // direction would reverse the digits.
    struct Case { std::vector<std::pair<char, std::string>> steps; const char* want; } cases[] = {
        {{{'a', "1"}, {'a', "2"}, {'a', "3"}}, "1+2+3"},
        {{{'a', "1"}, {'b', "2"}, {'a', "3"}}, "1 2 3"},
        {{{'a', "1"}, {'a', "2"}, {'b', "3"}, {'b', "4"}}, "1+2 3+4"},
        {{{'a', "1"}}, "1"},
    };
    for (const Case& c : cases) {
        MacroCommand macro(L"Edit");
        for (const auto& [key, name] : c.steps)
            macro.add(keyed(key, name));
        macro.compact();
        EXPECT_EQ(texts(macro), c.want);
    }

    MacroCommand empty;
    // With no first command there is neither a text to take nor a pair to merge.
    empty.compact();
    EXPECT_TRUE(empty.isEmpty());
}
