#include "core/kelm_command.h"

#include <algorithm>
#include <iterator>
#include <typeinfo>
#include <utility>

namespace kelm {

bool Command::mergeWith(Command* /*other*/)
{
    return false;
}

MacroCommand::MacroCommand(String name) : m_name(std::move(name))
{
}

MacroCommand::~MacroCommand()
{
    destroyCommands();
}

void MacroCommand::destroyCommands()
{
    // A vector destroys its elements in an unspecified order; commands go last to first.
    while (!m_commands.empty())
        m_commands.pop_back();
}

void MacroCommand::redo()
{
    for (const auto& command : m_commands)
        command->redo();
}

void MacroCommand::undo()
{
    for (auto it = m_commands.rbegin(); it != m_commands.rend(); ++it)
        (*it)->undo();
}

bool MacroCommand::mergeWith(Command* other)
{
    if (other == nullptr || other == this || typeid(*other) != typeid(MacroCommand))
        return false;
    auto& earlier = static_cast<MacroCommand*>(other)->m_commands;
    m_commands.insert(m_commands.begin(), std::make_move_iterator(earlier.begin()),
                      std::make_move_iterator(earlier.end()));
    earlier.clear();
    return true;
}

String MacroCommand::text() const
{
    if (!m_name.empty() || m_commands.empty())
        return m_name;
    String result = m_commands[0]->text();
    if (m_commands.size() >= 2)
        result += L", " + m_commands[1]->text();
    if (m_commands.size() >= 3)
        result += L", ...";
    return result;
}

void MacroCommand::add(std::unique_ptr<Command> command)
{
    if (command)
        m_commands.push_back(std::move(command));
}

void MacroCommand::remove(Command* command)
{
    const auto it = std::find_if(m_commands.begin(), m_commands.end(),
                                 [command](const auto& held) { return held.get() == command; });
    if (it == m_commands.end())
        return;
    // Out of the sequence before it is destroyed, so its destructor never sees itself listed.
    const std::unique_ptr<Command> removed = std::move(*it);
    m_commands.erase(it);
}

void MacroCommand::flatten()
{
    const auto isMacro = [](const auto& command) { return dynamic_cast<MacroCommand*>(command.get()) != nullptr; };
    if (std::none_of(m_commands.begin(), m_commands.end(), isMacro))
        return;

    std::vector<std::unique_ptr<Command>> old = std::exchange(m_commands, {});
    for (auto& command : old) {
        if (m_name.empty())
            m_name = command->text();
        if (auto* inner = dynamic_cast<MacroCommand*>(command.get())) {
            for (auto& innerCommand : inner->m_commands)
                m_commands.push_back(std::move(innerCommand));
            inner->m_commands.clear();
            command.reset();
        } else {
            m_commands.push_back(std::move(command));
        }
    }
}

void MacroCommand::compact()
{
    while (!m_commands.empty()) {
        flatten();
        if (m_commands.size() == 1 || !mergePass())
            return;
    }
}

// One pass from the back: the current command absorbs as many earlier neighbours as it
// can; the first one it refuses becomes the current one. Absorbed commands are destroyed
// and their places closed. True when anything merged.
bool MacroCommand::mergePass()
{
    bool merged = false;
    Command* current = m_commands.back().get();
    try {
        for (auto it = std::next(m_commands.rbegin()); it != m_commands.rend(); ++it) {
            if (current->mergeWith(it->get())) {
                it->reset();
                merged = true;
            } else {
                current = it->get();
            }
        }
    } catch (...) {
        // Never leave an empty place behind for redo and undo to step on.
        std::erase(m_commands, nullptr);
        throw;
    }
    if (merged)
        std::erase(m_commands, nullptr);
    return merged;
}

} // namespace kelm
