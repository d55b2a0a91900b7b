/*
 * Turns a selection change into an undo command by comparing the selection's state text from
 * before and after it. The recorder's begin() stores the first text, and end() builds a command
 * whose constructor reads the second. Undo and redo hand one of the two texts back to the
 * selection.
 */
#include "gauges/setup_gaugeselectionundo.h"

#include "gauges/setup_gaugeselection.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_undohandler.h"

#include <memory>
#include <utility>

void GaugeSelectionUndo::begin(GaugeSelection* selection)
{
    if (m_selection != nullptr)
        throw kelm::InternalException(L"Selection undo scope already active");
    if (selection == nullptr)
        throw kelm::InternalException(L"Invalid selection object passed to GaugeSelectionUndo::begin");
    // Read before the recorder is marked active, so that a throw here leaves it idle.
    m_savedState = selection->stateText();
    m_selection = selection;
}

void GaugeSelectionUndo::end(kelm::UndoHandler* handler)
{
    if (m_selection == nullptr)
        throw kelm::InternalException(L"GaugeSelectionUndo::end: invalid selection object");
    if (handler == nullptr)
        throw kelm::InternalException(L"Invalid handler object passed to GaugeSelectionUndo::end");
    // Both members are emptied before anything below can throw, so the next begin() is not
    // refused.
    GaugeSelection* const selection = std::exchange(m_selection, nullptr);
    std::string before = std::exchange(m_savedState, {});
    auto command = std::make_unique<GaugeSelectionUndoCommand>(*selection, std::move(before));
    // Equal texts, as after selecting and deselecting the same gauge, leave no step.
    if (command->before() != command->after())
        handler->addUndoCommand(std::move(command));
}

void GaugeSelectionUndo::reset() noexcept
{
    m_selection = nullptr;
    m_savedState.clear();
}

GaugeSelectionUndoCommand::GaugeSelectionUndoCommand(GaugeSelection& selection, std::string before)
    : m_selection(&selection), m_before(std::move(before)), m_after(selection.stateText())
{
}

void GaugeSelectionUndoCommand::apply(const std::string& state)
{
    GaugeSelection* const selection = m_selection.get();
    if (selection == nullptr)
        throw kelm::Exception(kelm::translate(L"Invalid selection object"));
    selection->setPendingState(state);
}

void GaugeSelectionUndoCommand::redo()
{
    apply(m_after);
}

void GaugeSelectionUndoCommand::undo()
{
    apply(m_before);
}

bool GaugeSelectionUndoCommand::mergeWith(kelm::Command* other)
{
    auto* const older = dynamic_cast<GaugeSelectionUndoCommand*>(other);
    if (older == nullptr)
        return false;
    // Only the start moves back: older A to B and this B to C become A to C.
    m_before = older->m_before;
    return true;
}

kelm::String GaugeSelectionUndoCommand::text() const
{
    return kelm::translate(L"Selection change");
}
