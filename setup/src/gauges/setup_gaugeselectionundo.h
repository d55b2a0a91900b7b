// Changes of the gauge selection as undo steps: the recorder keeps the selection's state text
// before a change and hands the change to the setup's history as a command that sets the
// selection back and forth by its state texts. Inside an open undo macro the step joins the
// edit that caused it; otherwise it is a step "Selection change" of its own. GUI thread only.
#pragma once

#include "base/kelm_string.h"
#include "core/kelm_command.h"
#include "core/kelm_guardedobject.h"

#include <string>

class GaugeSelection;

namespace kelm {
class UndoHandler;
}

class GaugeSelectionUndo
{
public:
    // kelm::InternalException "Selection undo scope already active" while recording,
    // "Invalid selection object passed to GaugeSelectionUndo::begin" for none.
    void begin(GaugeSelection* selection);
    // kelm::InternalException "GaugeSelectionUndo::end: invalid selection object" while idle,
    // "Invalid handler object passed to GaugeSelectionUndo::end" for none. A change whose
    // state text differs goes to the handler; the recorder is idle afterwards either way.
    void end(kelm::UndoHandler* handler);
    // Back to idle without a step: a selection without a history.
    void reset() noexcept;

    bool isIdle() const { return m_selection == nullptr; }
    const std::string& savedState() const { return m_savedState; }

private:
    GaugeSelection* m_selection = nullptr;
    std::string m_savedState;
};

class GaugeSelectionUndoCommand final : public kelm::Command
{
public:
    // After is the selection's state now.
    GaugeSelectionUndoCommand(GaugeSelection& selection, std::string before);

    // The state is left pending on the selection, which applies it when its outermost notify
    // scope closes. kelm::Exception "Invalid selection object" once the selection is gone.
    void redo() override;
    void undo() override;
    // Another selection step done just before this one: its before becomes this one's.
    bool mergeWith(kelm::Command* other) override;
    // "Selection change".
    kelm::String text() const override;

    const std::string& before() const { return m_before; }
    const std::string& after() const { return m_after; }

private:
    void apply(const std::string& state);

    kelm::GuardedPtr<GaugeSelection> m_selection;
    std::string m_before;
    std::string m_after;
};
