// The references check: keeps the references between the channels of a setup sound. For
// every channel output it breaks circular inputs, reports references whose target is gone
// (naming the feature that owns a hidden channel rather than the hidden channel), removes
// modifier channels nothing uses, and applies the input rules of each channel kind
// (setup_checkreferencesinputs.cpp); then it removes automatic sensors nothing uses and wires
// the display's audio volume text. Repairs are made at once on the setup.
//
// Besides the whole pass it can look at some outputs only, for the recheck after an edit: it
// records what each output's examination read, and finds from that which outputs an edit
// can have changed.
#pragma once

#include "checks/setup_checkdependencies.h"
#include "document/setup_checkmodel.h"
#include "document/setup_node.h"

#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class SetupModel;

class SetupCheckReferences final : public SetupCheckAlgorithm
{
public:
    explicit SetupCheckReferences(SetupCheckModel& model);
    ~SetupCheckReferences() override;

    // One pass over every output of the channels item.
    void run() override;
    // The outputs whose findings the edit can have changed, closed over the cycles through
    // the outputs it changed; outputs removed since among them. In no particular order.
    std::vector<kelm::RCPtr<SetupItem>> subjectsOf(const SetupEditChanges& changes);
    // The pass over those subjects only, inside this check's scope; every subject (also one
    // removed since) is added to examined. The steps of the pass that are a few look-ups run
    // whole when the edit can have reached them.
    void runOver(const SetupEditChanges& changes, std::unordered_set<const SetupItem*>& examined);
    // How many outputs the latest runOver examined.
    std::size_t lastExaminedCount() const { return m_lastExamined; }
    // Whether a whole pass has completed since the list was last cleared: only then do the
    // records of what each subject read, and the messages, stand for the whole setup.
    bool hasWholePass() const { return m_wholePass; }
    void forgetWholePass() { m_wholePass = false; }

    // ---- the steps
    void checkOutput(const kelm::RCPtr<SetupItem>& output);
    bool removeCircularInput(const kelm::RCPtr<SetupItem>& output);
    // The first input (in child order) of the output from which a path of channel outputs
    // leads back to it; null when none.
    kelm::RCPtr<SetupItem> findCycleInput(const kelm::RCPtr<SetupItem>& output);
    void checkMissingReferences(const kelm::RCPtr<SetupItem>& output);
    // The visible item that uses a hidden channel; the item itself when it is not hidden or
    // nothing qualifies.
    kelm::RCPtr<SetupItem> reportingOwner(const kelm::RCPtr<SetupItem>& item);
    bool isUnreferencedModifier(const kelm::RCPtr<SetupItem>& item);
    void removeUnreferencedAutoSensors();
    void checkSensorLink(const kelm::RCPtr<SetupItem>& output);

    // ---- the input rules of each kind, in the order checkOutput applies them
    void checkMathsInputs(const kelm::RCPtr<SetupItem>& output);
    void checkLogicInputs(const kelm::RCPtr<SetupItem>& output);
    void checkEventMux(const kelm::RCPtr<SetupItem>& output);
    void checkGraphicSelector(const kelm::RCPtr<SetupItem>& output);
    void checkResetSource(const kelm::RCPtr<SetupItem>& output);
    void checkAudioControlSource(const kelm::RCPtr<SetupItem>& output);
    void checkSensorSupported(const kelm::RCPtr<SetupItem>& output);
    void checkEcuTextSource(const kelm::RCPtr<SetupItem>& output);
    void repairAudioVolumeText();

    // Channel names a feature of the display creates, to the feature as messages name it.
    const std::map<kelm::String, kelm::String>& specialOwners() const { return m_specialOwners; }
    // What the outputs read at their latest examination.
    const SetupCheckDependencies& dependencies() const { return m_reads; }

private:
    kelm::String channelDisplayName(const kelm::RCPtr<SetupItem>& item);
    kelm::String itemDisplayName(const kelm::RCPtr<SetupItem>& item);
    // The target of the reference and, while an output is examined, a note that it was read.
    kelm::RCPtr<SetupItem> target(const kelm::RCPtr<SetupItem>& item, std::uint16_t referenceId);
    // The items that hold a reference to the item (the records' owners), noted as read.
    std::vector<kelm::RCPtr<SetupItem>> linkedItems(const kelm::RCPtr<SetupItem>& item);
    // The strongly connected components of the output-to-output references reachable from
    // the starts (only within the outputs allowed, when given) that hold a cycle: two or more
    // outputs, or one that refers to itself.
    std::vector<std::vector<kelm::RCPtr<SetupItem>>> cycleComponents(
        const std::vector<kelm::RCPtr<SetupItem>>& starts, const std::unordered_set<const SetupItem*>* allowed) const;
    // Keeps those components as the outputs that need the cycle search: the only ones that can
    // lie on a cycle while a pass only removes references.
    void markCycleMembers(const std::vector<kelm::RCPtr<SetupItem>>& starts);
    // The output lost inputs: its component may have fallen apart.
    void splitComponentOf(const SetupItem& output);
    bool mayHaveCycle(const SetupItem& output) const;
    void keepComponents(std::vector<std::vector<kelm::RCPtr<SetupItem>>> components);
    // The output of the channels item that an item belongs to (itself, or the output whose
    // record it is); null for anything else.
    kelm::RCPtr<SetupItem> ownerOutput(const kelm::RCPtr<SetupItem>& item) const;
    // Removes the output and everything that refers to it, once the event gauges that used
    // it are gone; the notice is the caller's.
    void removeWithLinkedItems(const kelm::RCPtr<SetupItem>& output);
    // Drops what is known of an output that is gone.
    void forgetSubject(const SetupItem* output);
    // Outputs that might now have a cycle no pre-pass saw: a rule wired new inputs.
    void inputsWired() { m_cyclesKnown = false; }

    SetupCheckModel* m_checkModel;
    SetupModel* m_setup;
    // The outputs reached by the current cycle search, in the order reached.
    std::vector<kelm::RCPtr<SetupItem>> m_visited;
    std::map<kelm::String, kelm::String> m_specialOwners;
    // The components holding a cycle, and where each of their outputs is.
    std::vector<std::vector<kelm::RCPtr<SetupItem>>> m_components;
    std::unordered_map<const SetupItem*, std::size_t> m_componentOf;
    bool m_cyclesKnown = false;
    SetupCheckDependencies m_reads;
    // The outputs whose examination looked a channel up by name: any change of the outputs'
    // names can change their findings.
    std::unordered_set<const SetupItem*> m_nameLookups;
    std::size_t m_lastExamined = 0;
    bool m_wholePass = false;
};
