/*
 * Keeps a two-way index between subjects and the items they read. begin() opens a subject's
 * record, note() and noteMissing() add to it, and end() closes it; with no record open, notes are
 * ignored. Both directions must change together, which is why unlink() runs before a record is
 * refilled or erased.
 */
#include "checks/setup_checkdependencies.h"

#include <algorithm>

void SetupCheckDependencies::clear()
{
    m_current = nullptr;
    m_bySubject.clear();
    m_readers.clear();
    m_missing.clear();
}

void SetupCheckDependencies::unlink(Entry& entry)
{
    const SetupItem* subject = entry.subject.get();
    // If A read X and Y while B read X, unlinking A leaves X with reader B and removes the key Y.
    // The reverse entries go before the reads are cleared, since those references keep the raw
    // pointer keys alive.
    for (const kelm::RCPtr<SetupItem>& item : entry.reads) {
        const auto readers = m_readers.find(item.get());
        if (readers == m_readers.end())
            continue;
        std::erase(readers->second, subject);
        if (readers->second.empty())
            m_readers.erase(readers);
    }
    entry.reads.clear();
    entry.readSet.clear();
    m_missing.erase(subject);
}

void SetupCheckDependencies::begin(const kelm::RCPtr<SetupItem>& subject)
{
    m_current = nullptr;
    if (!subject)
        return;
    // References to unordered_map elements survive a rehash, so m_current stays good while other
    // subjects are added. It ends when its own element is erased, which clear() and forget() allow
    // for.
    Entry& entry = m_bySubject[subject.get()];
    unlink(entry);
    entry.subject = subject;
    m_current = &entry;
    // A subject reads itself.
    note(subject);
}

void SetupCheckDependencies::note(const kelm::RCPtr<SetupItem>& item)
{
    note(item.get());
}

void SetupCheckDependencies::note(SetupItem* item)
{
    // The set lets an item in once per record, so repeated reads add no second entry to reads or
    // to the item's reader list.
    if (!m_current || !item || !m_current->readSet.insert(item).second)
        return;
    m_current->reads.emplace_back(item);
    m_readers[item].push_back(m_current->subject.get());
}

void SetupCheckDependencies::noteMissing()
{
    if (m_current)
        m_missing.insert(m_current->subject.get());
}

void SetupCheckDependencies::addMissing(Subjects& out) const
{
    out.insert(m_missing.begin(), m_missing.end());
}

void SetupCheckDependencies::end()
{
    m_current = nullptr;
}

void SetupCheckDependencies::forget(const SetupItem* subject)
{
    const auto found = m_bySubject.find(subject);
    if (found == m_bySubject.end())
        return;
    // Forgetting the subject being recorded closes the recording, so later notes do not write into
    // the erased record.
    if (m_current == &found->second)
        m_current = nullptr;
    unlink(found->second);
    m_bySubject.erase(found);
}

void SetupCheckDependencies::addReaders(const SetupItem* item, Subjects& out) const
{
    const auto readers = m_readers.find(item);
    if (readers != m_readers.end())
        out.insert(readers->second.begin(), readers->second.end());
}

void SetupCheckDependencies::addReadersOfDetached(Subjects& out) const
{
    // Every key is held by the record of a subject that read it, so it is alive to ask.
    for (const auto& [item, readers] : m_readers) {
        if (!item->isAttached())
            out.insert(readers.begin(), readers.end());
    }
}

const std::vector<kelm::RCPtr<SetupItem>>& SetupCheckDependencies::reads(const SetupItem* subject) const
{
    // Static, so that the reference returned for an unrecorded subject outlives the call.
    static const std::vector<kelm::RCPtr<SetupItem>> none;
    const auto found = m_bySubject.find(subject);
    return found != m_bySubject.end() ? found->second.reads : none;
}

// The pointer serves as a lookup key and is not dereferenced, so an address whose item is gone may
// be passed.
kelm::RCPtr<SetupItem> SetupCheckDependencies::subject(const SetupItem* subject) const
{
    const auto found = m_bySubject.find(subject);
    return found != m_bySubject.end() ? found->second.subject : nullptr;
}

SetupCheckDependencies::Recording::Recording(SetupCheckDependencies& dependencies, const kelm::RCPtr<SetupItem>& subject)
    : m_dependencies(dependencies)
{
    m_dependencies.begin(subject);
}

// Runs on an exception too, so an examination that throws leaves no record open.
SetupCheckDependencies::Recording::~Recording()
{
    m_dependencies.end();
}
