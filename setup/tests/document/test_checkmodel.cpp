// The check message model: filing by key, owners and scopes, the stale sweep, clearing, the
// counts and columns, a throwing check in a sequence, and the findings of subjects a check
// did not look at again.
#include "document/setup_checkmodel.h"

#include "support/test_setupfixture.h"

#include "storage_ids.h"

#include "testsupport_kelm.h"

#include "model/kelm_commandhistory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using ::testing::ElementsAre;

namespace {

class FirstCheck final : public SetupCheckAlgorithm
{
public:
    void run() override
    {
        if (post)
            post();
    }
    std::function<void()> post;
};

class SecondCheck final : public SetupCheckAlgorithm
{
public:
    void run() override
    {
        if (post)
            post();
    }
    std::function<void()> post;
};

// A model that runs the two checks above as its sequence, the first before the second.
class TwoCheckModel final : public SetupCheckModel
{
public:
    void runChecks() override
    {
        runCheck<FirstCheck>();
        runCheck<SecondCheck>();
    }
};

// What the model announced, in order.
struct Signals
{
    explicit Signals(SetupCheckModel& model)
    {
        model.rowsInserted.connect([this](const kelm::ModelIndex&, int first, int last) {
            heard.push_back("inserted " + std::to_string(first) + "-" + std::to_string(last));
        });
        model.rowsRemoved.connect([this](const kelm::ModelIndex&, int first, int last) {
            heard.push_back("removed " + std::to_string(first) + "-" + std::to_string(last));
        });
        model.changed.connect([this](const kelm::ModelSelection& selection, const kelm::Model*) {
            if (selection.isEmpty())
                heard.push_back("reset");
        });
    }
    std::vector<std::string> heard;
};

std::vector<std::string> texts(const SetupCheckModel& model)
{
    std::vector<std::string> found;
    for (const auto& row : model.rows())
        found.push_back(row->text.toUtf8());
    return found;
}

class CheckModelTest : public ::testing::Test
{
protected:
    CheckModelTest()
    {
        m_setup = setuptest::modelOverStore(
            [](OB5_Item, OB5_Item setup) {
                for (const char* name : {"A", "B", "C"})
                    OB5_setUtf8(setuptest::addChild(setup, TID_OUTPUT), VID_NAME, name);
            },
            m_history);
    }
    ~CheckModelTest() override { m_setup->setUndoHandler(nullptr); }

    kelm::RCPtr<SetupItem> item(int index) const { return kelm::RCPtr<SetupItem>(m_setup->setupItem()->implChildAt(TID_OUTPUT, index).get()); }

    kelm::CommandHistory m_history;
    std::shared_ptr<SetupModel> m_setup;
    TwoCheckModel m_model;
};

} // namespace

TEST_F(CheckModelTest, TheKeyIsTheDigestOfTheSeverityAndTheTextAlone)
{
    struct Case
    {
        std::int32_t severity;
        const wchar_t* text;
        const char* key;
    };
    // Digests of the 4 little-endian severity bytes and the UTF-16LE text, made elsewhere.
    for (const Case& c : {Case{2, L"Missing input", "489bd6658a0d412f825987a8c6b11eb03bac6623"},
                          Case{1, L"Missing input", "4219fdcd4a0959f2b2d104a5efaa16b1b03b1aa6"},
                          Case{3, L"\U0001F600 \u00e9", "6965713f3d4a99c078b462c84d1d383155e1d69f"},
                          Case{-1, L"", "d9be6524a5f5047db5866813acf3277892a7a30a"}}) {
        EXPECT_EQ(setupCheckMessageKey(c.severity, kelm::String(c.text)), c.key) << c.severity;
    }
    // Computed once and kept with the message; owner and location take no part.
    SetupCheckScope scope(m_model, m_model.algorithm<FirstCheck>());
    SetupCheckItem& filed = m_model.addWarning(L"Missing input", item(0), false);
    EXPECT_EQ(filed.key, "489bd6658a0d412f825987a8c6b11eb03bac6623");
}

TEST_F(CheckModelTest, APostOfAKnownMessageTakesOverItsRowWithoutASignal)
{
    Signals signals(m_model);
    FirstCheck& first = m_model.algorithm<FirstCheck>();
    SecondCheck& second = m_model.algorithm<SecondCheck>();
    {
        SetupCheckScope scope(m_model, first);
        m_model.addWarning(L"Same text", SetupLocation{item(0), 7, {item(2)}}, 0);
        scope.end();
    }
    EXPECT_THAT(signals.heard, ElementsAre("inserted 0-0", "reset"));
    signals.heard.clear();
    SetupCheckScope outer(m_model, second);
    SetupCheckItem& again = m_model.addWarning(L"Same text", item(1), true);
    // One row, showing the later post; nothing announced.
    ASSERT_EQ(m_model.rowCount(), 1);
    EXPECT_EQ(&again, m_model.rows()[0].get());
    EXPECT_EQ(again.owner, &second);
    EXPECT_EQ(again.location.item, item(1));
    EXPECT_EQ(again.sticky, 1);
    EXPECT_EQ(again.generation, second.runCount);
    EXPECT_TRUE(signals.heard.empty());
    // The severity is part of the message: the same text as an error is another row.
    m_model.addError(L"Same text", item(1), false);
    EXPECT_EQ(m_model.rowCount(), 2);
    // The location's word is copied, its list stays with the poster.
    SetupCheckItem& located = m_model.addInfo(L"Located", SetupLocation{item(0), 7, {item(2)}});
    EXPECT_EQ(located.location.word, 7u);
    EXPECT_TRUE(located.location.list.empty());
    EXPECT_EQ(located.sticky, 1);
    outer.end();
}

TEST_F(CheckModelTest, PostingNeedsAScopeAndScopesCloseInOrder)
{
    // No scope: nothing filed.
    EXPECT_EQ(testsupport::thrownMessage([&] { m_model.addWarning(L"lost", item(0), false); }),
              L"SetupCheckModel::currentAlgorithm(): Scope not active");
    EXPECT_EQ(testsupport::thrownMessage([&] { m_model.addInfo(L"lost", SetupLocation{}); }),
              L"SetupCheckModel::currentAlgorithm(): Scope not active");
    EXPECT_EQ(m_model.rowCount(), 0);

    FirstCheck& outer = m_model.algorithm<FirstCheck>();
    SecondCheck& inner = m_model.algorithm<SecondCheck>();
    m_model.beginUpdate(outer);
    m_model.beginUpdate(inner);
    // Ending the outer one while the inner is open changes nothing.
    EXPECT_EQ(testsupport::thrownMessage([&] { m_model.endUpdate(outer); }),
              L"SetupCheckModel::endUpdate: not matched with beginUpdate");
    EXPECT_EQ(&m_model.currentAlgorithm(), &inner);
    m_model.addWarning(L"inner", item(0), false);
    EXPECT_EQ(m_model.rows()[0]->owner, &inner);
    m_model.endUpdate(inner);
    EXPECT_EQ(&m_model.currentAlgorithm(), &outer);
    m_model.endUpdate(outer);
    EXPECT_FALSE(m_model.hasOpenScope());
    EXPECT_EQ(testsupport::thrownMessage([&] { m_model.endUpdate(outer); }),
              L"SetupCheckModel::endUpdate: not matched with beginUpdate");
    // Each scope raised its algorithm's counter once; owners are made once.
    EXPECT_EQ(outer.runCount, 1u);
    EXPECT_EQ(inner.runCount, 1u);
    EXPECT_EQ(&m_model.algorithm<FirstCheck>(), &outer);
}

TEST_F(CheckModelTest, StaleFindingsGoWhenTheOutermostScopeClosesAndRepairsStay)
{
    FirstCheck& first = m_model.algorithm<FirstCheck>();
    SecondCheck& second = m_model.algorithm<SecondCheck>();
    first.post = [&] {
        m_model.addWarning(L"finding A", item(0), false);
        m_model.addWarning(L"repair", item(0), true);
        m_model.addWarning(L"finding B", item(1), false);
        m_model.addInfo(L"notice", SetupLocation{});
    };
    second.post = [&] { m_model.addError(L"other owner", item(2), false); };
    m_model.runChecks();
    EXPECT_THAT(texts(m_model), ElementsAre("finding A", "repair", "finding B", "notice", "other owner"));

    // The first check runs again, nested in the second's scope, and finds B only.
    first.post = [&] { m_model.addWarning(L"finding B", item(1), false); };
    Signals signals(m_model);
    m_model.beginUpdate(second);
    {
        SetupCheckScope scope(m_model, first);
        first.run();
        scope.end();
    }
    // Still listed while a scope is open.
    EXPECT_EQ(m_model.rowCount(), 5);
    EXPECT_TRUE(signals.heard.empty());
    m_model.addError(L"other owner", item(2), false);
    m_model.endUpdate(second);
    // Only the finding no longer made goes, announced on its own; the messages of the second
    // owner, posted again, the sticky repair and the info stay.
    EXPECT_THAT(texts(m_model), ElementsAre("repair", "finding B", "notice", "other owner"));
    EXPECT_THAT(signals.heard, ElementsAre("removed 0-0", "reset"));

    // A run of the first check that posts nothing takes its last finding; the second
    // owner, which did not run, keeps its own.
    m_model.beginUpdate(first);
    m_model.endUpdate(first);
    EXPECT_THAT(texts(m_model), ElementsAre("repair", "notice", "other owner"));
}

TEST_F(CheckModelTest, AThrowingCheckClosesItsScopeAndEndsTheSequence)
{
    FirstCheck& first = m_model.algorithm<FirstCheck>();
    SecondCheck& second = m_model.algorithm<SecondCheck>();
    first.post = [&] { m_model.addWarning(L"old finding", item(0), false); };
    second.post = [&] { m_model.addWarning(L"second", item(1), false); };
    m_model.runChecks();
    const std::uint64_t secondRuns = second.runCount;

    first.post = [&] {
        m_model.addWarning(L"before the failure", item(0), false);
        throw std::runtime_error("store failure");
    };
    EXPECT_THROW(m_model.runChecks(), std::runtime_error);
    // The scope is closed and was swept; what the check posted first stays; the second check
    // did not run.
    EXPECT_FALSE(m_model.hasOpenScope());
    EXPECT_THAT(texts(m_model), ElementsAre("second", "before the failure"));
    EXPECT_EQ(second.runCount, secondRuns);
}

TEST_F(CheckModelTest, ClearEmptiesTheListAndKeepsTheOwners)
{
    FirstCheck& first = m_model.algorithm<FirstCheck>();
    first.post = [&] {
        m_model.addWarning(L"one", item(0), false);
        m_model.addInfo(L"two", SetupLocation{});
    };
    m_model.runChecks();
    Signals signals(m_model);
    m_model.clear();
    EXPECT_EQ(m_model.rowCount(), 0);
    EXPECT_THAT(signals.heard, ElementsAre("removed 0-1", "reset"));
    EXPECT_EQ(&m_model.algorithm<FirstCheck>(), &first);
    EXPECT_EQ(first.runCount, 1u);
    // The key index went with the rows: the same message is a new row again.
    m_model.runChecks();
    EXPECT_THAT(texts(m_model), ElementsAre("one", "two"));
    // A row a view removes goes from the index too.
    m_model.removeRow(0);
    SetupCheckScope scope(m_model, first);
    m_model.addWarning(L"one", item(0), false);
    EXPECT_THAT(texts(m_model), ElementsAre("two", "one"));
    scope.end();
}

TEST_F(CheckModelTest, CountsColumnsAndSeverityTables)
{
    SetupCheckScope scope(m_model, m_model.algorithm<FirstCheck>());
    for (const int severity : {1, 1, 2, 3, 3, 3, 4, 0, 9}) {
        auto message = std::make_unique<SetupCheckItem>();
        message->owner = &m_model.currentAlgorithm();
        message->severity = severity;
        message->text = kelm::String(L"text ") + kelm::String::number(static_cast<int>(m_model.rowCount()));
        m_model.insertMessage(std::move(message));
    }
    EXPECT_EQ(m_model.countBySeverity(), (std::array<int, 5>{2, 1, 3, 1, 2}));
    scope.end();

    struct Row
    {
        int severity;
        const char* name;
        const char* icon;
    };
    for (const Row& r : {Row{1, "Error", "error.png"}, Row{2, "Warning", "warning.png"}, Row{3, "Info", "info.png"},
                         Row{4, "Debug", "debug.png"}, Row{0, "", "tick.png"}, Row{5, "", ""}, Row{-1, "", ""}}) {
        EXPECT_EQ(severityName(r.severity).toUtf8(), r.name) << r.severity;
        EXPECT_EQ(severityIcon(r.severity).toUtf8(), r.icon) << r.severity;
    }
    EXPECT_EQ(m_model.columnCount(kelm::ModelIndex::invalid()), 2);
    EXPECT_EQ(m_model.columnTitle(0, kelm::ModelIndex::invalid()).toUtf8(), "Severity");
    EXPECT_EQ(m_model.columnTitle(1, kelm::ModelIndex::invalid()).toUtf8(), "Message");
    const kelm::ModelIndex warning(2, 0);
    EXPECT_EQ(m_model.displayText(warning, kelm::ValueRole::DisplayText).toUtf8(), "Warning");
    EXPECT_EQ(m_model.data(warning, kelm::ValueRole::Image).toString().toUtf8(), "warning.png");
    EXPECT_EQ(m_model.displayText(kelm::ModelIndex(2, 1), kelm::ValueRole::DisplayText).toUtf8(), "text 2");
}

TEST_F(CheckModelTest, AFindingStaysWhileASubjectNotLookedAtAgainStillMakesIt)
{
    FirstCheck& check = m_model.algorithm<FirstCheck>();
    const auto postFor = [&](int subject, const wchar_t* text) {
        const SetupCheckSubject marker(m_model, item(subject));
        m_model.addWarning(text, item(subject), false);
    };
    // Two subjects find the same thing; a third finds something of its own.
    {
        SetupCheckScope scope(m_model, check);
        postFor(0, L"shared");
        postFor(1, L"shared");
        postFor(2, L"own");
        m_model.dropOldClaims(check);
        scope.end();
    }
    const auto recheck = [&](std::unordered_set<const SetupItem*> examined, const std::function<void()>& posts) {
        SetupCheckScope scope(m_model, check);
        if (posts)
            posts();
        m_model.keepUnexaminedFindings(check, examined);
        scope.end();
    };
    // Subject 1 no longer finds it: subject 0 still does.
    recheck({item(1).get()}, nullptr);
    EXPECT_THAT(texts(m_model), ElementsAre("shared", "own"));
    // Subject 0 no longer finds it either: it goes; subject 2, not looked at, keeps its own.
    recheck({item(0).get()}, nullptr);
    EXPECT_THAT(texts(m_model), ElementsAre("own"));
    // A subject looked at again that finds the same keeps it.
    recheck({item(2).get()}, [&] { postFor(2, L"own"); });
    EXPECT_THAT(texts(m_model), ElementsAre("own"));
    recheck({item(2).get()}, nullptr);
    EXPECT_TRUE(texts(m_model).empty());
}

TEST(PassiveCheckModelTest, KeepsEverythingItIsGivenAndRunsNothing)
{
    PassiveSetupCheckModel passive;
    passive.addWarning(L"warned", nullptr, false);
    passive.addAdhocInfo(L"noted", kelm::RCPtr<SetupItem>());
    passive.addError(L"failed", nullptr, true);
    passive.runChecks();
    passive.refresh();
    ASSERT_EQ(passive.messages().size(), 0u) << "refresh clears";
    passive.addWarning(L"warned", nullptr, false);
    passive.addAdhocInfo(L"noted", kelm::RCPtr<SetupItem>());
    // Nothing is swept, however the scopes open and close.
    passive.beginUpdate(passive.algorithm<SetupCheckAlgorithmAdhoc>());
    passive.endUpdate(passive.algorithm<SetupCheckAlgorithmAdhoc>());
    ASSERT_EQ(passive.messages().size(), 1u);
    EXPECT_EQ(passive.messages()[0].severity, PassiveSetupCheckModel::Warning);
    EXPECT_FALSE(passive.messages()[0].sticky);
    ASSERT_EQ(passive.infos().size(), 1u);
    EXPECT_EQ(passive.infos()[0].text.toUtf8(), "noted");
}
