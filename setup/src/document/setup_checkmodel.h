// The setup check's messages: one list model per open setup whose rows are the messages the
// check algorithms post, each tied to the algorithm whose scope was innermost when it was
// posted. A message is identified by its severity and text alone: posting it again costs a
// look-up and takes over the row in place. When the outermost scope closes, the findings an
// algorithm did not post again in its latest run go (stale sweep); repairs and notices are
// sticky and stay until the list is cleared.
//
// The run operations are the setup model's seam: this model runs nothing itself, the setup
// check subsystem derives the one that does (checks/setup_setupchecks.h). A setup without it
// gets the passive model, which keeps whatever it is given.
#pragma once

#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_listmodel.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class Setup;
class SetupCheckModel;

namespace SetupCheckSeverity {
inline constexpr int AllClear = 0;
inline constexpr int Error = 1;
inline constexpr int Warning = 2;
inline constexpr int Info = 3;
inline constexpr int Debug = 4;
} // namespace SetupCheckSeverity

// "Error", "Warning", "Info", "Debug" for 1 to 4; the empty text for any other code. Built
// once, on first use.
const kelm::String& severityName(int severity);
// "error.png", "warning.png", "info.png", "debug.png" for 1 to 4, "tick.png" for 0; the empty
// text (no icon) for any other code.
const kelm::String& severityIcon(int severity);

// Where a message points: the item it is about (possibly none). The word and the list belong
// to the location's other users; check messages leave them zero and empty.
struct SetupLocation
{
    kelm::RCPtr<SetupItem> item;
    std::uint64_t word = 0;
    std::vector<kelm::RCPtr<SetupItem>> list;
};

// The base of every check and of every owner of messages. The counter rises each time a
// scope of the algorithm opens, so everything it posted before is older than it.
class SetupCheckAlgorithm
{
public:
    SetupCheckAlgorithm() = default;
    SetupCheckAlgorithm(const SetupCheckAlgorithm&) = delete;
    SetupCheckAlgorithm& operator=(const SetupCheckAlgorithm&) = delete;
    virtual ~SetupCheckAlgorithm() = default;
    // One pass over the setup; called only inside a scope of this algorithm.
    virtual void run() = 0;

    std::uint64_t runCount = 0;
};

// The owner of one-off notices of the setup model and the channels; it never runs.
class SetupCheckAlgorithmAdhoc final : public SetupCheckAlgorithm
{
public:
    void run() override {}
};

// The owner of what the alarm-trigger model repairs; it never runs.
class SetupCheckAlarmTriggerModel final : public SetupCheckAlgorithm
{
public:
    void run() override {}
};

// The key of a message: SHA-1 over the severity (4 bytes, little-endian) and the text's
// UTF-16LE code units, as 40 lower-case hexadecimal digits.
std::string setupCheckMessageKey(std::int32_t severity, const kelm::String& text);

// One message. Besides the fields that show, a message remembers which subjects posted it
// (the item a check was examining, see SetupCheckSubject) and at which run, so that a check
// that looks at some subjects again can keep what the others still find.
class SetupCheckItem
{
public:
    struct Claim
    {
        kelm::RCPtr<SetupItem> subject;
        std::uint64_t generation = 0;
    };

    SetupCheckAlgorithm* owner = nullptr;
    std::int32_t severity = 0;
    kelm::String text;
    SetupLocation location;
    // 1: stays when its owner runs again without posting it; any other value: goes then.
    std::int32_t sticky = 0;
    // Empty until messageKey computes it.
    std::string key;
    std::uint64_t generation = 0;
    std::vector<Claim> claims;

    // The key, computed on first use and kept.
    const std::string& messageKey();
    // Not sticky, and older than its owner's latest run.
    bool isStale() const;
};

// "Severity" (the name as text, the icon as the picture of role 10) and "Message".
class SetupCheckModelTraits : public kelm::ModelTraits<std::unique_ptr<SetupCheckItem>>
{
public:
    SetupCheckModelTraits();
    kelm::String getDisplayText(const std::unique_ptr<SetupCheckItem>& row, int column) const override;
};

// What one edit reached: the items of the node events delivered while its outermost update
// bracket was open (for a group event, the group's item), each once, in delivery order, and
// whether items were inserted or removed. Removed items are detached by now.
struct SetupEditChanges
{
    std::vector<kelm::RCPtr<SetupItem>> items;
    bool inserted = false;
    bool removed = false;

    bool empty() const { return items.empty() && !inserted && !removed; }
};

class SetupCheckModel : public kelm::VectorModel<std::unique_ptr<SetupCheckItem>, SetupCheckModelTraits>
{
public:
    // The setup owns the model; null for a model of its own (a test's, a gauge preview's).
    explicit SetupCheckModel(Setup* setup = nullptr);
    SetupCheckModel(const SetupCheckModel&) = delete;
    SetupCheckModel& operator=(const SetupCheckModel&) = delete;
    ~SetupCheckModel() override;

    Setup* setup() const { return m_setup; }

    // The setup model's automatic sequences run only while set; posting, clearing and
    // refresh work either way.
    bool isEnabled() const { return m_checksEnabled; }
    void setEnabled(bool enabled) { m_checksEnabled = enabled; }

    // ---- posting: every post needs an open scope, whose algorithm owns the message;
    // kelm::InternalException "SetupCheckModel::currentAlgorithm(): Scope not active" and
    // nothing filed without one. Each returns the row that now holds the message.
    SetupCheckItem& addError(const kelm::String& text, const SetupLocation& location, std::int32_t sticky);
    SetupCheckItem& addWarning(const kelm::String& text, const SetupLocation& location, std::int32_t sticky);
    // Information is always sticky.
    SetupCheckItem& addInfo(const kelm::String& text, const SetupLocation& location);
    // Located at an item, as the gauges post.
    SetupCheckItem& addError(const kelm::String& text, const kelm::RCPtr<SetupItem>& item, bool sticky = false);
    SetupCheckItem& addWarning(const kelm::String& text, const kelm::RCPtr<SetupItem>& item, bool sticky = false);
    SetupCheckItem& addInfo(const kelm::String& text, const kelm::RCPtr<SetupItem>& item);
    // Files a built message: a new key appends a row (rows-inserted, then a reset); a known
    // key's row takes over every field of the message in place, without a signal.
    SetupCheckItem& insertMessage(std::unique_ptr<SetupCheckItem> item);

    // ---- scopes
    // Opens a scope of the algorithm: its run count rises by one.
    void beginUpdate(SetupCheckAlgorithm& algorithm);
    // Closes the innermost scope, which must be the algorithm's (else kelm::InternalException
    // "SetupCheckModel::endUpdate: not matched with beginUpdate", the scopes unchanged); the
    // outermost one sweeps the stale messages of every owner.
    void endUpdate(SetupCheckAlgorithm& algorithm);
    SetupCheckAlgorithm& currentAlgorithm() const;
    bool hasOpenScope() const { return !m_scopes.empty(); }

    // The one object of the check or owner class, made on first use (with this model when it
    // takes one) and kept for the model's lifetime.
    template <class Algorithm>
    Algorithm& algorithm();

    // One-off messages under the ad-hoc owner: an error is sticky, as is every info.
    SetupCheckItem& addAdhocError(const kelm::String& text, const SetupLocation& location);
    SetupCheckItem& addAdhocInfo(const kelm::String& text, const SetupLocation& location);
    void addAdhocInfo(const kelm::String& text, const kelm::RCPtr<SetupItem>& item);

    // ---- the whole list
    // Empties the key index, then every row: rows-removed over all of them, then a reset.
    // Owners and their counters stay.
    void clear() override;
    // A row removed by a view goes from the key index too.
    void removeAt(int row) override;
    // clear, then runEditChecks on the setup's own check model.
    void refresh();
    // Rows of severity 1, 2, 3, 4 and any other, in that order.
    std::array<int, 5> countBySeverity() const;
    // Grows with every row filed, taken over or removed.
    std::uint64_t revision() const { return m_revision; }
    // The row holding the message of that severity and text; null when none.
    SetupCheckItem* findMessage(std::int32_t severity, const kelm::String& text);

    // ---- runs: single checks and the sequences of the setup model. This model runs
    // nothing; the setup check's model does.
    virtual void runReferencesCheck() {}
    virtual void runLogicCheck() {}
    virtual void runUnitsCheck() {}
    virtual void runMonitorCheck() {}
    virtual void runGaugesCheck() {}
    // References, Events, Monitor, Units, Logic, Can, CanTransmit.
    virtual void runChecks() {}
    // Legacy, Predefined, Logging, then runChecks.
    virtual void runLoadChecks() {}
    // Orphaned, then runChecks.
    virtual void runOrphanedCheck() {}
    // The legacy check alone, as the XML import runs it before the orphaned check.
    virtual void runLegacyCheck() {}
    // runChecks, then runGaugesCheck.
    virtual void runRefresh();
    // Inside one join-prior undo scope on the setup: References, Logic, Gauges, Monitor.
    virtual void runEditChecks();
    // What runs when an edit's bracket has closed: by default runChecks and runGaugesCheck. A
    // model that knows what each check read may look again only where the edit reached.
    virtual void runChecksAfterEdit(const SetupEditChanges& changes);
    // An edit's bracket closed while the automatic sequences were off: nothing was checked
    // after it.
    virtual void editNotChecked() {}

    // ---- subjects: what a check that examines one item at a time was examining when it
    // posted. The innermost marker names the subject of every post (none without one).
    const kelm::RCPtr<SetupItem>& currentSubject() const { return m_subject; }
    // After a run of the owner that examined every subject: claims from earlier runs go.
    void dropOldClaims(SetupCheckAlgorithm& owner);
    // After a run of the owner that examined only the subjects given (before its scope
    // closes): those subjects' claims from earlier runs go, and a row still claimed by a
    // subject it did not examine takes the owner's current run, so the sweep keeps it.
    void keepUnexaminedFindings(SetupCheckAlgorithm& owner, const std::unordered_set<const SetupItem*>& examined);

protected:
    // Told of every message filed, new or known, after it is filed.
    virtual void messageFiled(const SetupCheckItem& item, bool added)
    {
        static_cast<void>(item);
        static_cast<void>(added);
    }

    // One check as a sequence step: its owner object, a scope around its run, closed on
    // every path (a throwing check still closes its scope and sweeps when outermost).
    template <class Check>
    void runCheck();

private:
    friend class SetupCheckSubject;

    SetupCheckItem& post(std::int32_t severity, const kelm::String& text, const SetupLocation& location,
                         std::int32_t sticky);
    void removeStaleMessages();
    SetupCheckAlgorithm& makeAlgorithm(std::type_index type, std::unique_ptr<SetupCheckAlgorithm> made);
    SetupCheckAlgorithm* findAlgorithm(std::type_index type) const;

    Setup* m_setup;
    std::unordered_map<std::string, SetupCheckItem*> m_keys;
    std::vector<SetupCheckAlgorithm*> m_scopes;
    std::map<std::type_index, std::unique_ptr<SetupCheckAlgorithm>> m_owners;
    bool m_checksEnabled = true;
    std::uint64_t m_revision = 0;
    kelm::RCPtr<SetupItem> m_subject;
};

// A scope of an algorithm for as long as it lives; closing never throws from the destructor
// (end does, and reports a mismatch).
class SetupCheckScope
{
public:
    SetupCheckScope(SetupCheckModel& model, SetupCheckAlgorithm& algorithm);
    SetupCheckScope(const SetupCheckScope&) = delete;
    SetupCheckScope& operator=(const SetupCheckScope&) = delete;
    ~SetupCheckScope();
    void end();

private:
    SetupCheckModel* m_model;
    SetupCheckAlgorithm& m_algorithm;
};

// Names the subject of the posts made while it lives; the marker before comes back after.
class SetupCheckSubject
{
public:
    SetupCheckSubject(SetupCheckModel& model, kelm::RCPtr<SetupItem> subject);
    SetupCheckSubject(const SetupCheckSubject&) = delete;
    SetupCheckSubject& operator=(const SetupCheckSubject&) = delete;
    ~SetupCheckSubject();

private:
    SetupCheckModel& m_model;
    kelm::RCPtr<SetupItem> m_previous;
};

template <class Algorithm>
Algorithm& SetupCheckModel::algorithm()
{
    static_assert(std::is_base_of_v<SetupCheckAlgorithm, Algorithm>);
    const std::type_index type(typeid(Algorithm));
    if (SetupCheckAlgorithm* found = findAlgorithm(type))
        return static_cast<Algorithm&>(*found);
    if constexpr (std::is_constructible_v<Algorithm, SetupCheckModel&>)
        return static_cast<Algorithm&>(makeAlgorithm(type, std::make_unique<Algorithm>(*this)));
    else
        return static_cast<Algorithm&>(makeAlgorithm(type, std::make_unique<Algorithm>()));
}

template <class Check>
void SetupCheckModel::runCheck()
{
    Check& check = algorithm<Check>();
    SetupCheckScope scope(*this, check);
    check.run();
    scope.end();
}

// The check model of a setup without the setup check: it runs nothing and keeps every
// message it is given, also outside any scope (its own collecting scope stays open, so
// nothing is ever swept).
class PassiveSetupCheckModel final : public SetupCheckModel
{
public:
    struct Info
    {
        kelm::String text;
        kelm::RCPtr<SetupItem> item;
    };
    static constexpr int Error = SetupCheckSeverity::Error;
    static constexpr int Warning = SetupCheckSeverity::Warning;
    static constexpr int Information = SetupCheckSeverity::Info;
    struct Message
    {
        int severity = Information;
        kelm::String text;
        kelm::RCPtr<SetupItem> item;
        bool sticky = true;
    };

    explicit PassiveSetupCheckModel(Setup* setup = nullptr);
    ~PassiveSetupCheckModel() override;

    // The ad-hoc information messages, in row order.
    const std::vector<Info>& infos() const;
    // Every other message, in row order.
    const std::vector<Message>& messages() const;

private:
    // Owns what is posted outside any other scope.
    class Collector final : public SetupCheckAlgorithm
    {
    public:
        void run() override {}
    };

    void readRows() const;

    Collector& m_collector;
    mutable std::uint64_t m_readRevision = ~std::uint64_t{0};
    mutable std::vector<Info> m_infos;
    mutable std::vector<Message> m_messages;
};
