// Helpers of the undo tests: a command that logs its runs, a listener that logs the notify
// scopes, and an undo target that forwards to a real history the way a document does.
#pragma once

#include "core/kelm_command.h"
#include "model/kelm_commandhistory.h"
#include "model/kelm_undohandler.h"
#include "model/kelm_undotarget.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using RunLog = std::vector<std::string>;

// Appends "redo <name>" or "undo <name>" to a log and then runs its hooks, if any, and
// "destroy <name>" when it goes. The log must outlive the command.
class LoggedCommand : public kelm::Command
{
public:
    LoggedCommand(std::string name, RunLog& log) : m_name(std::move(name)), m_log(log) {}
    ~LoggedCommand() override { m_log.push_back("destroy " + m_name); }

    void redo() override
    {
        m_log.push_back("redo " + m_name);
        if (onRedo)
            onRedo();
    }
    void undo() override
    {
        m_log.push_back("undo " + m_name);
        if (onUndo)
            onUndo();
    }
    kelm::String text() const override { return kelm::String(m_name.c_str()); }

    std::function<void()> onRedo;
    std::function<void()> onUndo;

private:
    std::string m_name;
    RunLog& m_log;
};

inline std::unique_ptr<LoggedCommand> logged(const std::string& name, RunLog& log)
{
    return std::make_unique<LoggedCommand>(name, log);
}

// Logs "begin" and "end"; may run a hook inside either.
class LoggingListener : public kelm::UndoHandlerListener
{
public:
    void onBeginNotifyScope() override
    {
        events.push_back("begin");
        if (onBegin)
            onBegin();
    }
    void onEndNotifyScope() override
    {
        events.push_back("end");
        if (onEnd)
            onEnd();
    }

    std::vector<std::string> events;
    std::function<void()> onBegin;
    std::function<void()> onEnd;
};

// The undo side of a document over a real history. Switched to executing it stands for a
// document that suspends recording: scopes open nothing and its edits are not recorded.
class HistoryTarget : public kelm::UndoTarget
{
public:
    explicit HistoryTarget(kelm::CommandHistory& history) : m_history(history) {}

    bool isUndoExecuting() const override { return executing || m_history.isExecuting(); }
    kelm::UndoHandler* undoHandler() const override { return &m_history; }
    void beginUndoMacro(std::unique_ptr<kelm::MacroCommand> macro) override
    {
        calls.push_back("begin");
        m_history.beginUndoMacro(std::move(macro));
    }
    void beginUndoMacro(const kelm::String& text) override
    {
        calls.push_back("begin");
        m_history.beginUndoMacro(text);
    }
    void endUndoMacro() override
    {
        calls.push_back("end");
        m_history.endUndoMacro();
    }
    void endUndoMacro(const kelm::String& text) override
    {
        calls.push_back("end " + text.toUtf8());
        m_history.endUndoMacro(text);
    }
    bool openPriorUndoMacro() override
    {
        calls.push_back("open prior");
        return m_history.openPriorUndoMacro();
    }
    std::int32_t undoPosition() const override { return static_cast<std::int32_t>(m_history.undoPosition()); }
    void rollbackUndo(std::int32_t position) override
    {
        calls.push_back("rollback " + std::to_string(position));
        m_history.setUndoPosition(static_cast<std::uint32_t>(position));
        m_history.clearRedo();
    }
    void clearUndo() override
    {
        calls.push_back("clear");
        m_history.clearUndo();
    }

    // An edit of the document's storage, recorded as the document records it.
    void record(std::unique_ptr<kelm::Command> command)
    {
        if (!isUndoExecuting())
            m_history.addUndoCommand(std::move(command));
    }

    kelm::CommandHistory& history() const noexcept { return m_history; }

    bool executing = false;
    std::vector<std::string> calls;

private:
    kelm::CommandHistory& m_history;
};

// The text of every row of the history, row 0 included.
inline std::vector<std::string> historyRows(const kelm::CommandHistory& history)
{
    std::vector<std::string> rows;
    for (int row = 0; row < history.rowCount(); ++row)
        rows.push_back(history.displayText(kelm::ModelIndex(row, 0), kelm::ValueRole::DisplayText).toUtf8());
    return rows;
}

} // namespace testsupport
