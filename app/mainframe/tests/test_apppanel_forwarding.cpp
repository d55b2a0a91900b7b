// The command hooks of a panel and their queries: what reaches the delegate and what the
// nearest ancestor panel, which forwarding is guarded against cycles, and that the guard
// comes off again when a forwarded call throws.
#include "panel/mainframe_apppanel.h"

#include "support/mainframe_panelsupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/panel.h>

#include <stdexcept>
#include <string>
#include <vector>

using paneltest::RecordingPanel;
using testing::ElementsAre;
using testing::IsEmpty;

namespace {

// Pairs a command hook with the name under which RecordingPanel notes the call, so one table can
// drive a whole group of hooks. The name is compared with the recorded entries and must match them
// letter for letter. Calling a virtual hook through the member pointer still reaches the override
// of the object it is called on, so the same entry works for AppPanel and for its subclasses.
struct Hook
{
    const char* name;
    void (AppPanel::*call)();
};

// The same pairing for hooks that return an answer. Here the name does more than label a failure:
// the tests also put it into a RecordingPanel's answering or throwing list to choose the hook that
// says yes or throws.
struct Query
{
    const char* name;
    bool (AppPanel::*call)();
};

const std::vector<Hook>& editCommands()
{
    // Built on the first call and kept for the rest of the run, so the returned reference stays
    // valid.
    static const std::vector<Hook> hooks = {
        {"selectAll", &AppPanel::selectAll},       {"selectNone", &AppPanel::selectNone},
        {"cut", &AppPanel::cut},                   {"copy", &AppPanel::copy},
        {"paste", &AppPanel::paste},               {"group", &AppPanel::group},
        {"ungroup", &AppPanel::ungroup},           {"raise", &AppPanel::raise},
        {"lower", &AppPanel::lower},               {"raiseToTop", &AppPanel::raiseToTop},
        {"lowerToBottom", &AppPanel::lowerToBottom}, {"selectPrevious", &AppPanel::selectPrevious},
        {"selectNext", &AppPanel::selectNext},
    };
    return hooks;
}

const std::vector<Hook>& screenCommands()
{
    static const std::vector<Hook> hooks = {
        {"clearScreen", &AppPanel::clearScreen},       {"moveScreen", &AppPanel::moveScreen},
        {"duplicateScreen", &AppPanel::duplicateScreen}, {"importScreen", &AppPanel::importScreen},
        {"exportScreen", &AppPanel::exportScreen},     {"selectScreen", &AppPanel::selectScreen},
        {"enableScreen", &AppPanel::enableScreen},
    };
    return hooks;
}

// Delete answers like a query and is forwarded like one.
const std::vector<Query>& editQueries()
{
    static const std::vector<Query> queries = {
        {"canCut", &AppPanel::canCut},
        {"canCopy", &AppPanel::canCopy},
        {"canPaste", &AppPanel::canPaste},
        {"canDelete", &AppPanel::canDelete},
        {"canSelectAll", &AppPanel::canSelectAll},
        {"canSelectNone", &AppPanel::canSelectNone},
        {"canGroup", &AppPanel::canGroup},
        {"canUngroup", &AppPanel::canUngroup},
        {"canRaise", &AppPanel::canRaise},
        {"canLower", &AppPanel::canLower},
        {"canRaiseToTop", &AppPanel::canRaiseToTop},
        {"canLowerToBottom", &AppPanel::canLowerToBottom},
        {"canSelectPreviousNext", &AppPanel::canSelectPreviousNext},
        {"deleteSelection", &AppPanel::deleteSelection},
    };
    return queries;
}

const std::vector<Query>& screenQueries()
{
    // These entries outlive any test, which lets AskingBackPanel hold a plain pointer to one of
    // them.
    static const std::vector<Query> queries = {
        {"canClearScreen", &AppPanel::canClearScreen},
        {"canMoveScreen", &AppPanel::canMoveScreen},
        {"canDuplicateScreen", &AppPanel::canDuplicateScreen},
        {"canImportScreen", &AppPanel::canImportScreen},
        {"canExportScreen", &AppPanel::canExportScreen},
        {"canEnableScreen", &AppPanel::canEnableScreen},
    };
    return queries;
}

// Returns a fresh copy, so appending the screen queries leaves the shared edit table as it was.
std::vector<Query> allQueries()
{
    std::vector<Query> all = editQueries();
    // Both calls to screenQueries() return the same static vector; begin and end of two separate
    // copies would not form a valid range.
    all.insert(all.end(), screenQueries().begin(), screenQueries().end());
    return all;
}

// Gives each test its own frame to serve as the root of its windows. Panels are created with new
// and never deleted by the tests, because a wxWidgets parent window owns its children and deletes
// them with itself. A panel placed directly in the frame has no panel above it.
class ForwardingTest : public testing::Test
{
protected:
    ~ForwardingTest() override { m_frame->Destroy(); }

    wxFrame* m_frame = new wxFrame(nullptr, wxID_ANY, L"panels");
};

} // namespace

TEST_F(ForwardingTest, APanelAloneAnswersFalseAndIgnoresEveryCommand)
{
    auto* alone = new AppPanel(m_frame);
    // Fourteen edit entries, Delete among them, and six screen entries make twenty. A query added
    // to either table has to be counted here too.
    ASSERT_EQ(allQueries().size(), 20u) << "nineteen queries and Delete";
    for (const Query& query : allQueries())
        EXPECT_FALSE((alone->*query.call)()) << query.name;
    // These commands return nothing, so the check is only that they come back without a delegate
    // or an ancestor to go to.
    for (const Hook& hook : editCommands())
        (alone->*hook.call)();
    for (const Hook& hook : screenCommands())
        (alone->*hook.call)();

    // Without a delegate the edit hooks stay put, even inside a panel that would say yes.
    auto* ancestor = new RecordingPanel(m_frame);
    // The ancestor would say yes to every query, so a false from the inner panel shows that it was
    // not asked.
    for (const Query& query : allQueries())
        ancestor->answering.push_back(query.name);
    auto* inner = new AppPanel(ancestor);
    // Only the edit tables are used here, since screen hooks are meant to go up to the ancestor.
    for (const Query& query : editQueries())
        EXPECT_FALSE((inner->*query.call)()) << query.name;
    for (const Hook& hook : editCommands())
        (inner->*hook.call)();
    EXPECT_THAT(ancestor->calls, IsEmpty());
}

TEST_F(ForwardingTest, EditCommandsAndQueriesReachTheDelegate)
{
    // Present only to catch an edit hook that strays up the parents; its calls must still be empty
    // at the end.
    auto* ancestor = new RecordingPanel(m_frame);
    auto* panel = new AppPanel(ancestor);
    auto* target = new RecordingPanel(m_frame);
    panel->setDelegate(target);

    for (const Hook& hook : editCommands()) {
        // Cleared for each hook, so that ElementsAre with one name means exactly one call and no
        // other hook.
        target->calls.clear();
        (panel->*hook.call)();
        EXPECT_THAT(target->calls, ElementsAre(hook.name));
    }
    for (const Query& query : editQueries()) {
        // Each query is asked twice, first with the target answering no and then yes, so a fixed
        // answer would fail one of the two. The calls are not cleared in between: for canCut the
        // target ends with canCut, canCut.
        target->answering.clear();
        target->calls.clear();
        EXPECT_FALSE((panel->*query.call)()) << query.name;
        target->answering = {query.name};
        EXPECT_TRUE((panel->*query.call)()) << query.name;
        EXPECT_THAT(target->calls, ElementsAre(query.name, query.name));
    }
    EXPECT_THAT(ancestor->calls, IsEmpty()) << "edit hooks never go up the parents";
}

TEST_F(ForwardingTest, ScreenCommandsGoToTheDelegateElseTheAncestorAndQueriesAskTheAncestor)
{
    // ancestor > plain window > panel: the plain window between them is passed over.
    auto* ancestor = new RecordingPanel(m_frame);
    auto* between = new wxPanel(ancestor);
    auto* panel = new AppPanel(between);
    // A child of the frame and not a parent of the panel, so a call can reach it only through
    // setDelegate.
    auto* delegate = new RecordingPanel(m_frame);

    // The first pass runs without a delegate and expects commands at the ancestor; the second sets
    // the delegate and expects them there.
    for (RecordingPanel* expected : {ancestor, delegate}) {
        SCOPED_TRACE(expected == ancestor ? "no delegate" : "delegate");
        panel->setDelegate(expected == delegate ? delegate : nullptr);
        for (const Hook& hook : screenCommands()) {
            ancestor->calls.clear();
            delegate->calls.clear();
            (panel->*hook.call)();
            EXPECT_THAT(expected->calls, ElementsAre(hook.name));
            // Counts both panels together, so a command delivered to the expected panel and also
            // to the other one fails.
            EXPECT_EQ(ancestor->calls.size() + delegate->calls.size(), 1u) << hook.name;
        }
        // A delegate set or not, the screen queries are the ancestor's to answer.
        for (const Query& query : screenQueries()) {
            ancestor->calls.clear();
            delegate->calls.clear();
            // The delegate is ready to say yes while the ancestor says no, so the false below can
            // only follow the ancestor.
            delegate->answering = {query.name};
            ancestor->answering.clear();
            EXPECT_FALSE((panel->*query.call)()) << query.name;
            ancestor->answering = {query.name};
            EXPECT_TRUE((panel->*query.call)()) << query.name;
            EXPECT_THAT(delegate->calls, IsEmpty()) << query.name;
        }
    }

    // A panel at the top of its tab has nobody to ask.
    auto* top = new AppPanel(m_frame);
    // The delegate says yes to each query below, yet the answer stays false: for screen queries it
    // does not stand in for a missing ancestor.
    top->setDelegate(delegate);
    for (const Query& query : screenQueries()) {
        delegate->answering = {query.name};
        EXPECT_FALSE((top->*query.call)()) << query.name;
    }
}

namespace {

// A tab whose screen queries ask the page inside it again, as a careless override might.
class AskingBackPanel : public AppPanel
{
public:
    using AppPanel::AppPanel;
    // Must be set, like asked, before a screen query arrives, because askBack dereferences both
    // without a check.
    AppPanel* page = nullptr;
    std::vector<std::string> calls;
    // The query under test, which askBack repeats on the page. It points into the static table and
    // is not owned.
    const Query* asked = nullptr;

    bool canClearScreen() override { return askBack("canClearScreen"); }
    bool canMoveScreen() override { return askBack("canMoveScreen"); }
    bool canDuplicateScreen() override { return askBack("canDuplicateScreen"); }
    bool canImportScreen() override { return askBack("canImportScreen"); }
    bool canExportScreen() override { return askBack("canExportScreen"); }
    bool canEnableScreen() override { return askBack("canEnableScreen"); }

private:
    // Notes the call, then puts the question to the page while the page is still waiting for its
    // own answer. Only the page's guard ends this; without it the two would call each other until
    // the stack ran out.
    bool askBack(const char* name)
    {
        calls.push_back(name);
        return (page->*asked->call)();
    }
};

} // namespace

TEST_F(ForwardingTest, ACycleOfDelegatesEndsAtTheSecondEntry)
{
    auto* first = new RecordingPanel(m_frame);
    auto* second = new RecordingPanel(m_frame);
    // Neither panel has an ancestor panel, so the delegates alone form the cycle.
    first->setDelegate(second);
    second->setDelegate(first);

    for (const Query& query : editQueries()) {
        first->calls.clear();
        second->calls.clear();
        // Nobody is set to answer yes, so the query travels the whole circle and the guard's false
        // comes back through both panels.
        EXPECT_FALSE((first->*query.call)()) << query.name;
        // first -> second -> first, where the guard stops it without forwarding again.
        EXPECT_THAT(first->calls, ElementsAre(query.name, query.name));
        EXPECT_THAT(second->calls, ElementsAre(query.name));
    }
    for (const Hook& hook : screenCommands()) {
        first->calls.clear();
        second->calls.clear();
        (first->*hook.call)();
        EXPECT_THAT(first->calls, ElementsAre(hook.name, hook.name));
        EXPECT_THAT(second->calls, ElementsAre(hook.name));
    }

    // Answering further on is unaffected: the guard came off after every call.
    second->answering = {"canPaste"};
    // The first panel has no answer of its own and must forward again to get this true; a guard
    // left set would give false.
    EXPECT_TRUE(first->canPaste());
}

TEST_F(ForwardingTest, AnAncestorAskingBackEndsAtTheSecondEntry)
{
    auto* tab = new AskingBackPanel(m_frame);
    auto* page = new AppPanel(tab);
    // Closes the circle, and has to happen before the first query.
    tab->page = page;
    for (const Query& query : screenQueries()) {
        tab->calls.clear();
        tab->asked = &query;
        // page -> tab -> page, where the guard answers false instead of asking again.
        EXPECT_FALSE((page->*query.call)()) << query.name;
        // One entry shows that the page asked its tab once and did not go up again on the second
        // entry.
        EXPECT_THAT(tab->calls, ElementsAre(query.name));
    }
}

TEST_F(ForwardingTest, AThrowingDelegateOrAncestorLeavesTheGuardClear)
{
    auto* ancestor = new RecordingPanel(m_frame);
    auto* panel = new AppPanel(ancestor);
    auto* target = new RecordingPanel(m_frame);
    panel->setDelegate(target);
    // Edit queries throw in the delegate, screen queries in the ancestor.
    for (const Query& query : allQueries()) {
        // Both panels are prepared alike, so the loop need not know which of them a given query
        // goes to.
        for (RecordingPanel* answering : {ancestor, target}) {
            answering->throwing = {query.name};
            answering->answering.clear();
        }
        EXPECT_THROW((panel->*query.call)(), std::runtime_error) << query.name;
        for (RecordingPanel* answering : {ancestor, target}) {
            answering->throwing.clear();
            // Now both would say yes, so a false below could only mean that the panel did not
            // forward.
            answering->answering = {query.name};
        }
        EXPECT_TRUE((panel->*query.call)()) << query.name << " still forwards after the exception";
    }
}

// Runs without the fixture, so it creates and destroys a frame of its own.
TEST(NearestAppPanel, TheWindowItselfOrTheFirstAppPanelUpItsParents)
{
    auto* frame = new wxFrame(nullptr, wxID_ANY, L"nearest");
    auto* outer = new AppPanel(frame);
    auto* inner = new AppPanel(outer);
    auto* plain = new wxPanel(inner);
    // Two plain windows below inner: the search must pass over plain and stop at inner, without
    // going on to outer.
    auto* deeper = new wxPanel(plain);
    auto* outside = new wxPanel(frame);

    const struct
    {
        const char* what;
        wxWindow* start;
        AppPanel* expected;
    } cases[] = {
        {"a panel itself", inner, inner},
        {"plain windows below a panel", deeper, inner},
        {"the outer panel", outer, outer},
        {"a window outside every panel", outside, nullptr},
        {"the frame", frame, nullptr},
        {"no window", nullptr, nullptr},
    };
    // EXPECT_EQ lets the loop continue after a failure, so the frame is still destroyed at the
    // end.
    for (const auto& c : cases)
        EXPECT_EQ(nearestAppPanel(c.start), c.expected) << c.what;
    frame->Destroy();
}
