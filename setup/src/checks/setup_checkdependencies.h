// What each subject of a check read the last time the check examined it, and the other way
// round: which subjects read an item. The recheck after an edit asks it which subjects the
// edited items can have changed. Items are held, so that an item removed since keeps its
// identity (and its readers) until its readers are examined again.
#pragma once

#include "document/setup_node.h"

#include "core/kelm_rcobject.h"

#include <cstddef>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class SetupCheckDependencies
{
public:
    using Subjects = std::unordered_set<const SetupItem*>;

    // Forgets everything, as a pass over every subject begins.
    void clear();
    // Starts the subject's record afresh: what it read before is forgotten.
    void begin(const kelm::RCPtr<SetupItem>& subject);
    // The subject being recorded read the item; nothing without one, or for no item.
    void note(const kelm::RCPtr<SetupItem>& item);
    void note(SetupItem* item);
    // The subject being recorded looked for an item that is not there (a reference that
    // resolves to nothing): an item that appears may change what it finds.
    void noteMissing();
    void end();
    // Drops the subject and what it read.
    void forget(const SetupItem* subject);

    // Adds the subjects that read the item.
    void addReaders(const SetupItem* item, Subjects& out) const;
    // Adds the subjects that read an item no longer attached (an item removed, or one
    // inside a removed item).
    void addReadersOfDetached(Subjects& out) const;
    // Adds the subjects that looked for an item that was not there.
    void addMissing(Subjects& out) const;
    // Whether the subject has a record.
    bool isRecorded(const SetupItem* subject) const { return m_bySubject.contains(subject); }
    // What the subject read at its latest examination; empty when it is not recorded.
    const std::vector<kelm::RCPtr<SetupItem>>& reads(const SetupItem* subject) const;
    // The held subject of that identity; null when none is recorded.
    kelm::RCPtr<SetupItem> subject(const SetupItem* subject) const;
    std::size_t subjectCount() const { return m_bySubject.size(); }

    // Records the subject while it lives; recordings do not nest.
    class Recording
    {
    public:
        Recording(SetupCheckDependencies& dependencies, const kelm::RCPtr<SetupItem>& subject);
        Recording(const Recording&) = delete;
        Recording& operator=(const Recording&) = delete;
        ~Recording();

    private:
        SetupCheckDependencies& m_dependencies;
    };

private:
    struct Entry
    {
        kelm::RCPtr<SetupItem> subject;
        std::vector<kelm::RCPtr<SetupItem>> reads;
        std::unordered_set<const SetupItem*> readSet;
    };

    void unlink(Entry& entry);

    std::unordered_map<const SetupItem*, Entry> m_bySubject;
    std::unordered_map<const SetupItem*, std::vector<const SetupItem*>> m_readers;
    std::unordered_set<const SetupItem*> m_missing;
    Entry* m_current = nullptr;
};
