#include "model/kelm_commandhistory.h"

#include "base/kelm_stringarg.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace kelm {

namespace {

// Selectable, not editable.
constexpr int HistoryCellFlags = ModelFlag::Default & ~ModelFlag::Editable;

// Sets a flag for a scope and puts back the value it found, also when an exception passes.
class FlagScope
{
public:
    FlagScope(bool& flag, bool value) : m_flag(flag), m_previous(std::exchange(flag, value)) {}
    ~FlagScope() { m_flag = m_previous; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& m_flag;
    bool m_previous;
};

template <class Macros>
bool holdsMacro(const Macros& macros, const MacroCommand* macro)
{
    return std::any_of(macros.begin(), macros.end(), [macro](const auto& open) { return open.get() == macro; });
}

} // namespace

// Closes the scope on every way out. The normal way out (close) lets a listener's failure
// reach the caller; on the way out of an exception the first failure is the one that counts.
class CommandHistory::NotifyScope
{
public:
    explicit NotifyScope(CommandHistory& history) : m_history(history)
    {
        try {
            m_history.beginNotifyScope();
        } catch (...) {
            // The depth was counted before the listener failed; the scope never opened for
            // the caller, so it is closed here.
            closeQuietly();
            throw;
        }
    }
    ~NotifyScope()
    {
        if (m_open)
            closeQuietly();
    }
    NotifyScope(const NotifyScope&) = delete;
    NotifyScope& operator=(const NotifyScope&) = delete;

    void close()
    {
        m_open = false;
        m_history.endNotifyScope();
    }

private:
    void closeQuietly() noexcept
    {
        m_open = false;
        try {
            m_history.endNotifyScope();
        } catch (...) {
        }
    }

    CommandHistory& m_history;
    bool m_open = true;
};

CommandHistory& CommandHistory::instance()
{
    struct ProcessHistory
    {
        ProcessHistory()
        {
            history.m_strict = true;
            // Pinned: the count never falls to zero, so no counted pointer deletes a static.
            history.addRef();
        }
        CommandHistory history;
    };
    static ProcessHistory process;
    return process.history;
}

CommandHistory::CommandHistory() : m_startStateText(translate(L"Original State")) {}

CommandHistory::~CommandHistory()
{
    while (!m_entries.empty())
        m_entries.pop_back();
    while (!m_openMacros.empty())
        m_openMacros.pop_back();
}

void CommandHistory::addListener(UndoHandlerListener* listener)
{
    if (listener == nullptr || std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
        return;
    m_listeners.push_back(listener);
}

void CommandHistory::removeListener(UndoHandlerListener* listener)
{
    if (listener == nullptr)
        return;
    if (m_iteratingListeners)
        std::replace(m_listeners.begin(), m_listeners.end(), listener, static_cast<UndoHandlerListener*>(nullptr));
    else
        std::erase(m_listeners, listener);
}

bool CommandHistory::clearUndo()
{
    // Dropping the history changes no document: the listeners hear nothing, and the macros
    // open now stay open for the edits still to come.
    while (!m_entries.empty())
        m_entries.pop_back();
    m_position = 0;
    m_baseId = m_idCounter;
    emitHistoryReset();
    emitPositionChanged();
    return true;
}

void CommandHistory::step(bool back)
{
    if (isInUndoMacro())
        return;
    NotifyScope scope(*this);
    if (back ? canUndo() : canRedo()) {
        Command& command = *m_entries[back ? m_position - 1 : m_position].command;
        // Moved first: a command that asks for the position sees where it leads.
        if (back)
            --m_position;
        else
            ++m_position;
        {
            FlagScope executing(m_executing, true);
            if (back)
                command.undo();
            else
                command.redo();
        }
        emitHistoryReset();
        emitPositionChanged();
    }
    scope.close();
}

void CommandHistory::undo()
{
    step(true);
}

void CommandHistory::redo()
{
    step(false);
}

void CommandHistory::addUndoCommand(std::unique_ptr<Command> command)
{
    if (!command)
        return;
    if (m_executing) {
        command.reset();
        if (m_strict)
            throw std::domain_error("Cannot add undo command whilst executing commands");
        return;
    }
    if (isInUndoMacro()) {
        m_openMacros.back()->add(std::move(command));
        return;
    }
    if (hasReopenedEntry()) {
        // The reopened macro comes back to its own place, id and redo entries untouched.
        m_entries[m_position - 1].command = std::move(command);
        return;
    }
    clearRedo();
    m_entries.push_back(Entry{std::move(command), m_idCounter + 1});
    ++m_idCounter;
    ++m_position;
    emitHistoryReset();
    emitPositionChanged();
}

MacroCommand* CommandHistory::beginUndoMacro(std::unique_ptr<MacroCommand> macro)
{
    if (!macro)
        return nullptr;
    // A macro that is already open is owned by the stack: the second owner lets go of it, so
    // refusing it never destroys a macro still in use.
    const bool alreadyOpen = holdsMacro(m_openMacros, macro.get());
    if (alreadyOpen)
        static_cast<void>(macro.release());
    if (m_executing) {
        if (m_strict)
            throw std::domain_error("Cannot begin undo macro whilst executing commands");
        return nullptr;
    }
    if (alreadyOpen)
        throw std::domain_error("Macro is already in macros vector");
    m_openMacros.push_back(std::move(macro));
    return m_openMacros.back().get();
}

MacroCommand* CommandHistory::beginUndoMacro(const String& text)
{
    return beginUndoMacro(std::make_unique<MacroCommand>(text));
}

void CommandHistory::endUndoMacro(const String& text)
{
    if (isExecuting())
        return;
    if (isInUndoMacro())
        m_openMacros.back()->setName(text);
    endUndoMacro();
}

void CommandHistory::endUndoMacro()
{
    if (m_executing) {
        if (m_strict)
            throw std::domain_error("Cannot end undo macro whilst executing commands");
        return;
    }
    if (isInUndoMacro()) {
        std::unique_ptr<MacroCommand> macro = std::move(m_openMacros.back());
        m_openMacros.pop_back();
        const bool outermost = m_openMacros.empty();
        // A reopened macro goes back to its entry even when empty: an entry left without a
        // command would take the next unrelated command silently.
        if (!macro->isEmpty() || (outermost && hasReopenedEntry())) {
            macro->simplify();
            if (outermost) {
                addUndoCommand(std::move(macro));
            } else if (holdsMacro(m_openMacros, macro.get())) {
                static_cast<void>(macro.release());
                throw std::domain_error("Macro is already in macros vector (2)");
            } else {
                m_openMacros.back()->add(std::move(macro));
            }
        }
    }
    emitReset();
}

bool CommandHistory::openPriorUndoMacro()
{
    if (m_executing) {
        if (m_strict)
            throw std::domain_error("Cannot openPriorUndoMacro whilst executing commands");
        return false;
    }
    if (isInUndoMacro() || m_position == 0)
        return false;
    Entry& entry = m_entries[m_position - 1];
    if (dynamic_cast<MacroCommand*>(entry.command.get()) == nullptr)
        return false;
    m_openMacros.reserve(m_openMacros.size() + 1);
    m_openMacros.emplace_back(static_cast<MacroCommand*>(entry.command.release()));
    return true;
}

void CommandHistory::setUndoPosition(std::uint32_t position)
{
    // The history's own reset makes the history grid select its current row again; that
    // must not move the history.
    if (m_resetting || position == m_position)
        return;
    if (isInUndoMacro())
        throw Exception(String(L"Undo Macro not closed: %1").arg(m_openMacros.back()->text()));
    NotifyScope scope(*this);
    while (m_position < position && canRedo())
        redo();
    while (m_position > position)
        undo();
    scope.close();
}

void CommandHistory::clearRedo()
{
    if (!canRedo())
        return;
    NotifyScope scope(*this);
    while (m_entries.size() > m_position)
        m_entries.pop_back();
    scope.close();
}

void CommandHistory::combineUndo(std::uint32_t from, const String& text)
{
    if (from >= m_position)
        throw InternalException(L"CommandHistory::combineUndo: invalid index");
    NotifyScope scope(*this);
    clearRedo();
    auto macro = std::make_unique<MacroCommand>(text);
    MacroCommand& combined = *macro;
    for (std::size_t i = from; i < m_position; ++i)
        combined.add(std::move(m_entries[i].command));
    m_entries[from].command = std::move(macro);
    m_position = from + 1;
    while (m_entries.size() > m_position)
        m_entries.pop_back();
    combined.simplify();
    scope.close();
    emitReset();
    emitPositionChanged();
}

std::uint64_t CommandHistory::undoStateId() const
{
    return m_position == 0 ? m_baseId : m_entries[m_position - 1].stateId;
}

template <class Call>
void CommandHistory::walkListeners(Call call)
{
    const bool outermost = !m_iteratingListeners;
    m_iteratingListeners = true;
    struct EndWalk
    {
        ~EndWalk()
        {
            history.m_iteratingListeners = !outermost;
            if (outermost)
                std::erase(history.m_listeners, nullptr);
        }
        CommandHistory& history;
        bool outermost;
    } endWalk{*this, outermost};
    // By index: a listener may add another, which is called in this walk too.
    for (std::size_t i = 0; i < m_listeners.size(); ++i) {
        if (UndoHandlerListener* listener = m_listeners[i])
            call(*listener);
    }
}

void CommandHistory::beginNotifyScope()
{
    if (++m_notifyDepth == 1)
        walkListeners([](UndoHandlerListener& listener) { listener.onBeginNotifyScope(); });
}

void CommandHistory::endNotifyScope()
{
    if (m_notifyDepth == 0)
        throw InternalException(L"Mismatched kelm::CommandHistory beginNotifyScope/endNotifyScope");
    if (--m_notifyDepth == 0)
        walkListeners([](UndoHandlerListener& listener) { listener.onEndNotifyScope(); });
}

void CommandHistory::setStartStateText(const String& text)
{
    m_startStateText = text;
    emitReset();
}

ModelIndex CommandHistory::currentIndex() const
{
    return ModelIndex(static_cast<int>(m_position), ModelIndex::AllColumns);
}

void CommandHistory::setUndoPositionFromSelection(const ModelSelection& selection)
{
    if (selection.isEmpty())
        return;
    const int row = selection.at(0).row();
    if (row >= 0)
        setUndoPosition(static_cast<std::uint32_t>(row));
}

const Command* CommandHistory::entryCommand(std::size_t index) const
{
    return index < m_entries.size() ? m_entries[index].command.get() : nullptr;
}

int CommandHistory::rowCount(const ModelIndex& /*parent*/) const
{
    return static_cast<int>(m_entries.size() + 1);
}

String CommandHistory::displayText(const ModelIndex& index, int role) const
{
    if (role != ValueRole::DisplayText && role != ValueRole::EditText)
        return String();
    const int row = index.row();
    if (row <= 0)
        return m_startStateText;
    if (static_cast<std::size_t>(row) > m_entries.size())
        return String();
    const Command* command = m_entries[static_cast<std::size_t>(row) - 1].command.get();
    return command != nullptr ? command->text() : String();
}

int CommandHistory::flags(const ModelIndex& /*index*/) const
{
    return HistoryCellFlags;
}

bool CommandHistory::hasReopenedEntry() const
{
    return m_position > 0 && !m_entries[m_position - 1].command;
}

void CommandHistory::emitHistoryReset()
{
    FlagScope resetting(m_resetting, true);
    emitReset();
}

void CommandHistory::emitPositionChanged()
{
    positionChanged.emit(ModelSelection(currentIndex()));
}

} // namespace kelm
