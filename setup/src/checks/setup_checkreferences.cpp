/*
 * Checks the references of every output in the setup, repairs or removes what cannot stand, and
 * reports each finding to the check model. A whole pass first groups outputs that can reach
 * themselves, then examines the outputs in group order, and last sweeps automatic sensors, since
 * examining outputs may take a sensor's last user. While an output is examined, the items it reads
 * and the references it misses are recorded for it. After an edit, those records and the links
 * around the changed items select the outputs to examine again, in the same order as a whole pass.
 */
#include "checks/setup_checkreferences.h"

#include "channels/setup_setupchannel.h"
#include "checks/setup_checkvalues.h"
#include "model/setup_setupmodel.h"
#include "sensors/setup_sensorkinds.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"

#include <algorithm>
#include <unordered_map>
#include <utility>

using checkvalues::recordId;
using checkvalues::records;
using checkvalues::valueOr;

namespace {

// Record id under which an output refers to its sensor. A dead reference with this id is reported
// as an error, the other ids as warnings.
constexpr std::uint16_t SensorReference = 65;
constexpr std::uint16_t FreeStandingModifierGauge = 10;
const wchar_t* const LapTimingCollator = L"_LTM_DATA_COLLATOR_";

// An item without the value counts as visible.
bool isHidden(SetupItem& item)
{
    return valueOr<std::uint8_t>(item, VID_HIDDEN, 0) != 0;
}

// A modifier gauge that sits on the page of all screens rather than in a gauge's chain.
bool isFreeStandingModifierGauge(const kelm::RCPtr<SetupItem>& item)
{
    // A missing gauge value reads as 0, which differs from 10, so items that are not gauges drop
    // out here.
    if (!item || valueOr<std::uint16_t>(*item, VID_GAUGE, 0) != FreeStandingModifierGauge)
        return false;
    const kelm::RCPtr<SetupItem> parent = item->parentItem();
    // The page must carry number 0 explicitly: a parent without a number reads as 0xFFFF and is
    // not taken for that page.
    return parent && valueOr<std::uint16_t>(*parent, VID_IDNUM, 0xFFFF) == 0;
}

// The cast is unchecked, so the item must really be a SetupItemImpl. A null pointer stays null,
// and the caller has to test for it.
SetupItemImpl* impl(const kelm::RCPtr<SetupItem>& item)
{
    return static_cast<SetupItemImpl*>(item.get());
}

} // namespace

// The cast gives null both for no setup and for a setup of another type. Throwing here lets the
// other methods use m_setup without testing it.
SetupCheckReferences::SetupCheckReferences(SetupCheckModel& model)
    : m_checkModel(&model), m_setup(dynamic_cast<SetupModel*>(model.setup()))
{
    if (!m_setup)
        throw kelm::InternalException(L"SetupCheckReferences: the check model has no setup model");
    const kelm::String lapTiming = kelm::translate(L"Lap Timing Setup");
    const kelm::String shiftLights = kelm::translate(L"Shift Light Setup");
    // The keys are compared with channel display names in checkMissingReferences. A match replaces
    // the channel's name in the warning by the text stored here, translated once at construction.
    m_specialOwners.emplace(kelm::String(LapTimingCollator), lapTiming);
    m_specialOwners.emplace(kelm::String(L"EVENT MGR"), kelm::translate(L"Event Manager"));
    m_specialOwners.emplace(kelm::String(L"PXG"), kelm::translate(L"Event System"));
    // Makes the keys Auto_Shift_Light_1 to Auto_Shift_Light_7, all leading to the same text.
    for (int light = 1; light <= 7; ++light)
        m_specialOwners.emplace(kelm::String(L"Auto_Shift_Light_") + kelm::String::number(light), shiftLights);
    m_specialOwners.emplace(kelm::String(L"Auto_Shift_Light_Flash"), shiftLights);
}

SetupCheckReferences::~SetupCheckReferences() = default;

// ---- names and reads ----

kelm::String SetupCheckReferences::channelDisplayName(const kelm::RCPtr<SetupItem>& item)
{
    if (!item)
        return kelm::String();
    // The stored name is only the fallback for an output that has no channel object.
    if (const kelm::GuardedPtr<SetupChannel> channel = m_setup->channelOf(item))
        return channel->displayName();
    return item->getString(VID_NAME);
}

kelm::String SetupCheckReferences::itemDisplayName(const kelm::RCPtr<SetupItem>& item)
{
    if (!item)
        return kelm::String();
    return item->typeId() == TID_OUTPUT ? channelDisplayName(item) : item->getString(VID_NAME);
}

// Looks up a reference and records the outcome for the output being examined. A miss is recorded
// too: when an edit inserts items, subjectsOf brings back the outputs that were waiting for
// something. Reading a reference directly would lose that.
kelm::RCPtr<SetupItem> SetupCheckReferences::target(const kelm::RCPtr<SetupItem>& item, std::uint16_t referenceId)
{
    kelm::RCPtr<SetupItem> found = item ? item->getReference(referenceId) : nullptr;
    if (found)
        m_reads.note(found);
    else
        m_reads.noteMissing();
    return found;
}

// Returns the records that refer to the item, not the items holding them; callers go to
// parentItem() for the user.
std::vector<kelm::RCPtr<SetupItem>> SetupCheckReferences::linkedItems(const kelm::RCPtr<SetupItem>& item)
{
    if (!item || !item->isAttached())
        return {};
    std::vector<kelm::RCPtr<SetupItem>> linked = item->collectDependents();
    for (const kelm::RCPtr<SetupItem>& record : linked) {
        const kelm::RCPtr<SetupItem> owner = record->parentItem();
        // The callers judge a user by its own values and by the page above it, so both count as
        // read and a change to either leads to a new examination.
        m_reads.note(owner);
        if (owner)
            m_reads.note(owner->parentItem());
    }
    return linked;
}

// Finds the output a record belongs to, or null. The walk covers at most three items, for example
// record, cross-reference child, output. An output given directly is its own owner.
kelm::RCPtr<SetupItem> SetupCheckReferences::ownerOutput(const kelm::RCPtr<SetupItem>& item) const
{
    const kelm::RCPtr<SetupItemImpl> channels = m_setup->setupItem();
    kelm::RCPtr<SetupItem> current = item;
    // Records sit on an output or on its first cross-reference child.
    for (int depth = 0; current && depth < 3; ++depth) {
        if (current->typeId() == TID_OUTPUT) {
            const kelm::RCPtr<SetupItem> parent = current->parentItem();
            // Only outputs directly below the channels item qualify; one that is detached or sits
            // elsewhere gives null.
            return parent && parent.get() == channels.get() ? current : nullptr;
        }
        const std::uint16_t type = current->typeId();
        if (type != TID_REFERENCE && type != TID_XREF)
            return nullptr;
        current = current->parentItem();
    }
    return nullptr;
}

// ---- the pass ----

void SetupCheckReferences::run()
{
    const kelm::RCPtr<SetupItemImpl> channels = m_setup->setupItem();
    if (!channels)
        return;
    const kelm::RCPtr<SetupGroup> group = channels->childGroup(TID_OUTPUT, true);
    // The outputs are copied before any check, because checks can remove outputs from the group
    // and shift the indexes of those behind them.
    std::vector<kelm::RCPtr<SetupItem>> outputs;
    const std::int32_t count = group ? group->size() : 0;
    outputs.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        if (kelm::RCPtr<SetupItem> output = group->itemAt(i))
            outputs.push_back(std::move(output));
    }
    // Turns true again only at the end of the pass.
    m_wholePass = false;
    m_reads.clear();
    m_nameLookups.clear();
    // Has to come before the loop: checkOutput relies on the groups to skip the cycle search for
    // outputs that are in none.
    markCycleMembers(outputs);
    for (const kelm::RCPtr<SetupItem>& output : outputs) {
        // The check of an earlier output may have removed this one.
        if (output->isAttached())
            checkOutput(output);
    }
    removeUnreferencedAutoSensors();
    repairAudioVolumeText();
    m_checkModel->dropOldClaims(*this);
    m_wholePass = true;
}

// Runs all rules on one output. Circular inputs go first, so the later rules see the references
// that remain.
void SetupCheckReferences::checkOutput(const kelm::RCPtr<SetupItem>& output)
{
    const SetupCheckSubject subject(*m_checkModel, output);
    // The note calls in the rules name no subject; this recording ties them to the output for as
    // long as the method runs.
    const SetupCheckDependencies::Recording recording(m_reads, output);
    m_nameLookups.erase(output.get());
    if (mayHaveCycle(*output)) {
        bool removed = false;
        // Each call removes one input, and an output may close several cycles. If A uses B and C
        // and both lead back to A, the first call removes B, the second C, and the third finds
        // nothing.
        while (removeCircularInput(output))
            removed = true;
        // The removal may have freed other members of the group. Splitting it now spares them a
        // search that would find nothing.
        if (removed && m_cyclesKnown)
            splitComponentOf(*output);
    }
    checkMissingReferences(output);
    // Once a step removed the output there is nothing left to examine: what the later steps
    // would find about a removed channel is no finding.
    const auto step = [&output](auto&& rule) {
        if (output->isAttached())
            rule();
    };
    step([&] { checkSensorLink(output); });
    step([&] { checkMathsInputs(output); });
    step([&] { checkLogicInputs(output); });
    step([&] { checkEventMux(output); });
    step([&] { checkGraphicSelector(output); });
    step([&] { checkResetSource(output); });
    step([&] { checkAudioControlSource(output); });
    step([&] { checkSensorSupported(output); });
    step([&] { checkEcuTextSource(output); });
    step([&] {
        // Written only when it differs: a pass that finds nothing changes nothing.
        if (output->getString(VID_NAME) == kelm::String(LapTimingCollator) &&
            valueOr<std::uint8_t>(*output, VID_PREDEFINED, 0) != 1)
            output->insertValueT(VID_PREDEFINED, std::uint8_t{1});
    });
    if (!output->isAttached())
        m_reads.forget(output.get());
}

// ---- circular inputs ----

std::vector<std::vector<kelm::RCPtr<SetupItem>>> SetupCheckReferences::cycleComponents(
    const std::vector<kelm::RCPtr<SetupItem>>& starts, const std::unordered_set<const SetupItem*>* allowed) const
{
    // Tarjan's components, iteratively: stored chains can be far deeper than the stack.
    struct Node
    {
        // Nodes are outputs, and each reference from one output to another is an edge in next.
        kelm::RCPtr<SetupItem> item;
        std::vector<kelm::RCPtr<SetupItem>> next;
        // index is the order of the visit; low is the smallest index on the stack found to be
        // reachable so far. A node whose low still equals its index when its edges are done closes
        // a component.
        std::size_t index = 0;
        std::size_t low = 0;
        bool onStack = false;
        // Kept apart because a component of one node is a cycle only if the node refers to itself.
        bool selfLoop = false;
    };
    struct Frame
    {
        // Frames name nodes by number, since the vector of nodes moves its elements as it grows.
        std::size_t node;
        std::size_t edge;
    };
    std::unordered_map<const SetupItem*, std::size_t> numbered;
    std::vector<Node> nodes;
    std::vector<std::size_t> stack;
    std::vector<Frame> frames;
    std::vector<std::vector<kelm::RCPtr<SetupItem>>> found;
    const auto visit = [&](const kelm::RCPtr<SetupItem>& item) {
        const std::size_t id = nodes.size();
        numbered.emplace(item.get(), id);
        Node node;
        node.item = item;
        node.index = node.low = id;
        node.onStack = true;
        for (const kelm::RCPtr<SetupItem>& record : records(item.get())) {
            kelm::RCPtr<SetupItem> next = item->getReference(recordId(*record));
            // Dead references and targets other than outputs form no edge. With allowed given, the
            // search also stays inside that set.
            if (!next || next->typeId() != TID_OUTPUT || (allowed && !allowed->contains(next.get())))
                continue;
            // Must be tested before the next line moves the pointer away.
            if (next == item)
                node.selfLoop = true;
            node.next.push_back(std::move(next));
        }
        nodes.push_back(std::move(node));
        stack.push_back(id);
        frames.push_back({id, 0});
    };
    for (const kelm::RCPtr<SetupItem>& start : starts) {
        if (!start || !start->isAttached() || numbered.contains(start.get()))
            continue;
        visit(start);
        while (!frames.empty()) {
            Frame& frame = frames.back();
            // Node number and target are copied out of the frame, because visit() grows both
            // vectors and leaves references into them dangling. The frame reference must not be
            // used after that call.
            const std::size_t current = frame.node;
            if (frame.edge < nodes[current].next.size()) {
                const kelm::RCPtr<SetupItem> next = nodes[current].next[frame.edge++];
                const auto seen = numbered.find(next.get());
                if (seen == numbered.end())
                    visit(next);
                else if (nodes[seen->second].onStack)
                    nodes[current].low = std::min(nodes[current].low, nodes[seen->second].index);
                continue;
            }
            frames.pop_back();
            // The finished node hands its low to the node that led to it, which is now the top
            // frame.
            if (!frames.empty())
                nodes[frames.back().node].low = std::min(nodes[frames.back().node].low, nodes[current].low);
            // Not the first node of its component: it stays on the stack until that one closes.
            if (nodes[current].low != nodes[current].index)
                continue;
            // Pops everything above and including the closing node. For A -> B -> C -> B the
            // indexes are 0, 1, 2; C gets low 1 from B, so B closes with C and B as one component.
            // A then closes alone and, having no self reference, is dropped below.
            std::vector<kelm::RCPtr<SetupItem>> component;
            for (;;) {
                const std::size_t member = stack.back();
                stack.pop_back();
                nodes[member].onStack = false;
                component.push_back(nodes[member].item);
                if (member == current)
                    break;
            }
            if (component.size() > 1 || nodes[current].selfLoop)
                found.push_back(std::move(component));
        }
    }
    return found;
}

void SetupCheckReferences::keepComponents(std::vector<std::vector<kelm::RCPtr<SetupItem>>> components)
{
    for (std::vector<kelm::RCPtr<SetupItem>>& component : components) {
        // The id is the position in m_components, so entries there may be emptied but never
        // erased. The stored components also hold the members, which keeps the raw pointers used
        // as map keys valid.
        const std::size_t id = m_components.size();
        for (const kelm::RCPtr<SetupItem>& member : component)
            m_componentOf[member.get()] = id;
        m_components.push_back(std::move(component));
    }
}

// Starts afresh with the cycles reachable from the given outputs. From here on, an output missing
// from the map is taken to be in no cycle.
void SetupCheckReferences::markCycleMembers(const std::vector<kelm::RCPtr<SetupItem>>& starts)
{
    m_components.clear();
    m_componentOf.clear();
    keepComponents(cycleComponents(starts, nullptr));
    m_cyclesKnown = true;
}

void SetupCheckReferences::splitComponentOf(const SetupItem& output)
{
    const auto found = m_componentOf.find(&output);
    if (found == m_componentOf.end())
        return;
    // Removing references only splits a component; what is left of it is searched again,
    // and none of the rest of the setup.
    std::vector<kelm::RCPtr<SetupItem>> members = std::move(m_components[found->second]);
    std::unordered_set<const SetupItem*> allowed;
    for (const kelm::RCPtr<SetupItem>& member : members) {
        // All members leave the map first; only those that still form a cycle are entered again,
        // under new ids.
        m_componentOf.erase(member.get());
        allowed.insert(member.get());
    }
    keepComponents(cycleComponents(members, &allowed));
}

// Without known groups the answer is yes for every output, which costs a search but misses
// nothing.
bool SetupCheckReferences::mayHaveCycle(const SetupItem& output) const
{
    return !m_cyclesKnown || m_componentOf.contains(&output);
}

// Returns the output's own input, not the far link that closes the circle. For A -> B -> C -> A,
// asked for A, the result is B, and removing that input opens the circle.
kelm::RCPtr<SetupItem> SetupCheckReferences::findCycleInput(const kelm::RCPtr<SetupItem>& output)
{
    // The first input, in child order, from which the output can be reached again. A depth
    // first search with one visited list for the whole search: an input reached from an
    // earlier one leads back no better than that one did.
    m_visited.clear();
    std::unordered_set<const SetupItem*> reached;
    std::vector<kelm::RCPtr<SetupItem>> pending;
    // A path back to the output never leaves its component: the search stays inside it.
    const auto component = m_cyclesKnown ? m_componentOf.find(output.get()) : m_componentOf.end();
    const auto outside = [&](const SetupItem& item) {
        // An output without a known component gets an unrestricted search.
        if (component == m_componentOf.end())
            return false;
        const auto at = m_componentOf.find(&item);
        return at == m_componentOf.end() || at->second != component->second;
    };
    for (const kelm::RCPtr<SetupItem>& record : records(output.get())) {
        const kelm::RCPtr<SetupItem> input = output->getReference(recordId(*record));
        if (!input || input->typeId() != TID_OUTPUT || reached.contains(input.get()) || outside(*input))
            continue;
        reached.insert(input.get());
        m_visited.push_back(input);
        // An output that refers to itself is its own circular input.
        if (input == output)
            return input;
        pending.assign(1, input);
        while (!pending.empty()) {
            const kelm::RCPtr<SetupItem> current = std::move(pending.back());
            pending.pop_back();
            for (const kelm::RCPtr<SetupItem>& next : records(current.get())) {
                kelm::RCPtr<SetupItem> reference = current->getReference(recordId(*next));
                if (!reference || reference->typeId() != TID_OUTPUT || reached.contains(reference.get()) ||
                    outside(*reference))
                    continue;
                // The circle is closed, and the answer is the direct input this search began with,
                // not the item just reached.
                if (reference == output)
                    return input;
                reached.insert(reference.get());
                m_visited.push_back(reference);
                pending.push_back(std::move(reference));
            }
        }
    }
    return nullptr;
}

bool SetupCheckReferences::removeCircularInput(const kelm::RCPtr<SetupItem>& output)
{
    const kelm::RCPtr<SetupItem> input = findCycleInput(output);
    if (!input)
        return false;
    // Noted by hand, because once the reference is gone no later read would record the input for
    // this output.
    m_reads.note(input);
    const kelm::String outputName = channelDisplayName(output);
    const kelm::String inputName = channelDisplayName(input);
    // Every record leading to this input is collected before the first removal, so the records are
    // not changed while being walked. An output using the input under two ids loses both and gets
    // one warning.
    std::vector<std::uint16_t> ids;
    for (const kelm::RCPtr<SetupItem>& record : records(output.get())) {
        const std::uint16_t id = recordId(*record);
        if (output->getReference(id) == input)
            ids.push_back(id);
    }
    for (const std::uint16_t id : ids)
        output->removeReference(id);
    m_checkModel->addWarning(
        kelm::translate(L"Circular reference detected for channel \"%0\".  Input \"%1\" was automatically removed.")
            .arg(outputName)
            .arg(inputName),
        SetupLocation{output, 0, {}}, 1);
    return true;
}

// ---- missing references ----

void SetupCheckReferences::checkMissingReferences(const kelm::RCPtr<SetupItem>& output)
{
    if (isUnreferencedModifier(output)) {
        // The name is read before the removal, and the message carries an empty location because
        // the channel can no longer be pointed to.
        const kelm::String name = channelDisplayName(output);
        output->removeFromParent();
        m_checkModel->addInfo(kelm::translate(L"Removed unreferenced modifier channel \"%0\".").arg(name), SetupLocation{});
        return;
    }
    for (const kelm::RCPtr<SetupItem>& record : records(output.get())) {
        const std::uint16_t id = recordId(*record);
        if (target(output, id))
            continue;
        // The target is gone, so the name stored in the record is the one to show.
        const kelm::String missing = record->getString(VID_NAME);
        // Covers a sensor record that leads nowhere. An output with no such record is not seen by
        // this loop; checkSensorLink reports it.
        if (id == SensorReference) {
            m_checkModel->addError(kelm::translate(L"Missing sensor definition \"%1\" on channel \"%0\".")
                                       .arg(channelDisplayName(output))
                                       .arg(missing),
                                   SetupLocation{output, 0, {}}, 0);
            continue;
        }
        kelm::String name = channelDisplayName(output);
        // Channels in this table are reported under their setup area and skip the search for a
        // visible user below.
        const auto special = m_specialOwners.find(name);
        if (special != m_specialOwners.end()) {
            m_checkModel->addWarning(
                kelm::translate(L"Reference to missing channel \"%1\" from %0.").arg(special->second).arg(missing),
                SetupLocation{output, 0, {}}, 0);
            continue;
        }
        const kelm::RCPtr<SetupItem> owner = reportingOwner(output);
        if (owner != output) {
            // An owner without a name leaves the channel's own name in the message, though the
            // location still points to the owner.
            const kelm::String ownerName = itemDisplayName(owner);
            if (!ownerName.empty())
                name = ownerName;
        }
        m_checkModel->addWarning(kelm::translate(L"Reference to missing channel \"%1\" from \"%0\".").arg(name).arg(missing),
                                 SetupLocation{owner, 0, {}}, 0);
    }
}

// Finds a visible item to name in a message about a hidden channel by walking from user to user.
// If hidden H1 is used by hidden H2, and H2 by a visible gauge, the gauge is returned. A visible
// item is returned at once.
kelm::RCPtr<SetupItem> SetupCheckReferences::reportingOwner(const kelm::RCPtr<SetupItem>& item)
{
    kelm::RCPtr<SetupItem> current = item;
    // Stored hidden channels may use each other in a circle; the walk ends there.
    std::unordered_set<const SetupItem*> met;
    while (current && met.insert(current.get()).second) {
        if (!isHidden(*current))
            return current;
        const std::vector<kelm::RCPtr<SetupItem>> linked = linkedItems(current);
        // A hidden channel without users has to stand for itself.
        if (linked.empty())
            return current;
        for (const kelm::RCPtr<SetupItem>& record : linked) {
            const kelm::RCPtr<SetupItem> parent = record->parentItem();
            // A free-standing modifier gauge is passed over so that another visible user, if there
            // is one, is named first.
            if (parent && !isHidden(*parent) && !isFreeStandingModifierGauge(parent))
                return parent;
        }
        // With no suitable user at this level, only the first link is followed upwards.
        current = linked.front()->parentItem();
    }
    // Reached when the walk comes back to an item already met or runs out of parents; the item
    // asked about is then reported itself.
    return item;
}

// True for a modifier channel with no link, or with a single link from a free-standing modifier
// gauge. Two or more links count as use, whatever holds them.
bool SetupCheckReferences::isUnreferencedModifier(const kelm::RCPtr<SetupItem>& item)
{
    if (!item || !item->hasValue(VID_RZ_MOD_TYPE))
        return false;
    const std::vector<kelm::RCPtr<SetupItem>> linked = linkedItems(item);
    if (linked.empty())
        return true;
    if (linked.size() > 1)
        return false;
    return isFreeStandingModifierGauge(linked.front()->parentItem());
}

void SetupCheckReferences::checkSensorLink(const kelm::RCPtr<SetupItem>& output)
{
    if (target(output, SensorReference))
        return;
    m_checkModel->addError(
        kelm::translate(L"Output \"%0\" is not associated with a sensor").arg(output->getString(VID_NAME)),
        SetupLocation{output, 0, {}}, 0);
}

void SetupCheckReferences::removeUnreferencedAutoSensors()
{
    const kelm::RCPtr<SetupItemImpl> channels = m_setup->setupItem();
    if (!channels)
        return;
    // Several table rows can share a type id; each group of sensors is walked once.
    std::unordered_set<std::uint16_t> walked;
    for (const SensorKind& kind : sensorKindTable()) {
        // Row 0 stands for no sensor at all.
        if (kind.typeId == 0 || !walked.insert(kind.typeId).second)
            continue;
        const kelm::RCPtr<SetupGroup> group = channels->childGroup(kind.typeId, true);
        // Copied first, because removing sensors changes the group being walked.
        std::vector<kelm::RCPtr<SetupItem>> sensors;
        for (std::int32_t i = 0; group && i < group->size(); ++i) {
            if (kelm::RCPtr<SetupItem> sensor = group->itemAt(i))
                sensors.push_back(std::move(sensor));
        }
        for (const kelm::RCPtr<SetupItem>& sensor : sensors) {
            // A sensor without the automatic mark reads as 0 and stays, even when nothing uses it.
            if (!sensor->isAttached() || valueOr<std::uint8_t>(*sensor, VID_AUTO, 0) == 0 ||
                !sensor->collectDependents().empty())
                continue;
            const kelm::String name = sensor->getString(VID_NAME);
            sensor->removeFromParent();
            m_checkModel->addInfo(kelm::translate(L"Removed unreferenced auto sensor \"%1\".").arg(name), SetupLocation{});
        }
    }
}

// The referring records go before the output itself, so its removal leaves no references to a
// missing channel behind. A null or detached output is left alone.
void SetupCheckReferences::removeWithLinkedItems(const kelm::RCPtr<SetupItem>& output)
{
    if (SetupItemImpl* item = impl(output); item && item->isAttached()) {
        item->removeReferrers();
        item->removeFromParent();
    }
}

// ---- the recheck after an edit ----

std::vector<kelm::RCPtr<SetupItem>> SetupCheckReferences::subjectsOf(const SetupEditChanges& changes)
{
    std::unordered_set<const SetupItem*> wanted;
    std::unordered_map<const SetupItem*, kelm::RCPtr<SetupItem>> held;
    std::vector<kelm::RCPtr<SetupItem>> changedOutputs;
    // Ignores null and repeats. held keeps each chosen output alive, as wanted stores bare
    // addresses.
    const auto want = [&](const kelm::RCPtr<SetupItem>& output) {
        if (output && wanted.insert(output.get()).second)
            held.emplace(output.get(), output);
    };
    const auto wantOwnerOf = [&](const kelm::RCPtr<SetupItem>& item) { want(ownerOutput(item)); };

    // The items the edit reached, with the items that hold them (a record's owner, a row's
    // sensor, a gauge's page): a subject that read any of them may find something else now.
    std::vector<kelm::RCPtr<SetupItem>> reached;
    std::unordered_set<const SetupItem*> reachedSet;
    for (const kelm::RCPtr<SetupItem>& item : changes.items) {
        if (!item)
            continue;
        // A detached item has no path upwards any more, so it is entered alone.
        if (!item->isAttached()) {
            if (reachedSet.insert(item.get()).second)
                reached.push_back(item);
            continue;
        }
        for (kelm::RCPtr<SetupItem> up = item; up && up->parentItem(); up = up->parentItem()) {
            // An item already met brought its parents in with it, so the climb can stop.
            if (!reachedSet.insert(up.get()).second)
                break;
            reached.push_back(up);
        }
    }
    for (const kelm::RCPtr<SetupItem>& item : reached) {
        std::unordered_set<const SetupItem*> readers;
        m_reads.addReaders(item.get(), readers);
        for (const SetupItem* reader : readers)
            want(m_reads.subject(reader));
        if (!item->isAttached()) {
            // A removed output that was examined before is still chosen, so that runOver can drop
            // its records.
            if (item->typeId() == TID_OUTPUT && m_reads.subject(item.get()))
                want(item);
            continue;
        }
        if (const kelm::RCPtr<SetupItem> owner = ownerOutput(item)) {
            want(owner);
            // These become the starting points of the cycle search below.
            if (std::find(changedOutputs.begin(), changedOutputs.end(), owner) == changedOutputs.end())
                changedOutputs.push_back(owner);
        }
        // Outputs that refer to it now, and the outputs it refers to now.
        for (const kelm::RCPtr<SetupItem>& record : item->collectDependents())
            wantOwnerOf(record->parentItem());
        // The outputs an item uses are affected too: whether a modifier channel may stay, and whom
        // a hidden channel's warning names, depend on their users.
        const auto wantTargetsOf = [&](SetupItem* holder) {
            for (const kelm::RCPtr<SetupItem>& record : records(holder))
                wantOwnerOf(holder->getReference(recordId(*record)));
        };
        wantTargetsOf(item.get());
        // Records may also sit on the first cross-reference child, so its targets are taken as
        // well.
        if (const kelm::RCPtr<SetupItem> xref = item->childAt(TID_XREF, 0))
            wantTargetsOf(xref.get());
        if (item->typeId() == TID_REFERENCE)
            if (const kelm::RCPtr<SetupItem> holder = item->parentItem())
                wantOwnerOf(holder->getReference(recordId(*item)));
    }
    if (changes.removed) {
        // The items that left with an edit need not be listed in changes.items, so the readers of
        // anything detached are collected separately.
        std::unordered_set<const SetupItem*> readers;
        m_reads.addReadersOfDetached(readers);
        for (const SetupItem* reader : readers)
            want(m_reads.subject(reader));
    }
    if (changes.inserted) {
        // Items that appeared may be what a reference waited for; outputs that appeared
        // (undo brings them back without a word of their own) were never examined.
        std::unordered_set<const SetupItem*> waiting;
        m_reads.addMissing(waiting);
        for (const SetupItem* subject : waiting)
            want(m_reads.subject(subject));
        if (const kelm::RCPtr<SetupItemImpl> channels = m_setup->setupItem()) {
            const kelm::RCPtr<SetupGroup> group = channels->childGroup(TID_OUTPUT, true);
            for (std::int32_t i = 0; group && i < group->size(); ++i) {
                kelm::RCPtr<SetupItem> output = group->itemAt(i);
                // An output without recorded reads is new to the checks. It also joins the changed
                // outputs, since it may close a cycle.
                if (output && !m_reads.isRecorded(output.get())) {
                    want(output);
                    changedOutputs.push_back(std::move(output));
                }
            }
        }
    }
    if (!changedOutputs.empty() || changes.inserted || changes.removed) {
        // Outputs in m_nameLookups are chosen again whenever outputs changed or items came or
        // went, not only when an item they read was touched.
        for (const SetupItem* lookup : m_nameLookups)
            want(m_reads.subject(lookup));
    }
    // A cycle made by the edit runs through an output it changed: its whole component is
    // examined, so that the first of it in the pass's order breaks it, as a whole pass would.
    markCycleMembers(changedOutputs);
    for (const std::vector<kelm::RCPtr<SetupItem>>& component : m_components)
        for (const kelm::RCPtr<SetupItem>& member : component)
            want(ownerOutput(member));
    std::vector<kelm::RCPtr<SetupItem>> subjects;
    subjects.reserve(held.size());
    for (auto& [identity, output] : held)
        subjects.push_back(std::move(output));
    return subjects;
}

// Examines again what an edit may have affected and adds every chosen output, detached ones
// included, to examined.
void SetupCheckReferences::runOver(const SetupEditChanges& changes, std::unordered_set<const SetupItem*>& examined)
{
    std::vector<kelm::RCPtr<SetupItem>> subjects = subjectsOf(changes);
    // The sensors the subjects used before: one of them may have lost its last user.
    std::vector<kelm::RCPtr<SetupItem>> formerSensors;
    for (const kelm::RCPtr<SetupItem>& subject : subjects) {
        examined.insert(subject.get());
        for (const kelm::RCPtr<SetupItem>& read : m_reads.reads(subject.get())) {
            // Keeps only attached items directly below the channels item whose type is in the
            // sensor table; type 0 is the answer for no such kind.
            if (read->isAttached() && read->parentItem().get() == m_setup->setupItem().get() &&
                findSensorKind(read->typeId()).typeId != 0)
                formerSensors.push_back(read);
        }
    }
    m_lastExamined = subjects.size();
    std::vector<std::pair<std::int32_t, kelm::RCPtr<SetupItem>>> ordered;
    ordered.reserve(subjects.size());
    for (kelm::RCPtr<SetupItem>& subject : subjects) {
        if (subject->isAttached())
            ordered.emplace_back(subject->indexInGroup(), std::move(subject));
        else
            forgetSubject(subject.get());
    }
    // The order of the whole pass: the channels item's outputs in turn.
    std::sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [index, output] : ordered) {
        // An earlier check in this loop may have removed it.
        if (output->isAttached())
            checkOutput(output);
    }
    // The whole sweep when the edit removed items or touched a sensor; else only the sensors
    // whose users were examined can have lost their last user.
    bool wholeSweep = changes.removed;
    for (const kelm::RCPtr<SetupItem>& item : changes.items) {
        if (wholeSweep)
            break;
        kelm::RCPtr<SetupItem> top = item;
        // Climbs to the item directly below the channels item, so that a change to a row inside a
        // sensor counts as a change to the sensor.
        while (top && top->isAttached() && top->parentItem() && top->parentItem().get() != m_setup->setupItem().get())
            top = top->parentItem();
        // A changed output asks for no sweep, because the sensors it read are already in
        // formerSensors.
        wholeSweep = top && top->isAttached() && top->typeId() != TID_OUTPUT && findSensorKind(top->typeId()).typeId != 0;
    }
    if (wholeSweep) {
        removeUnreferencedAutoSensors();
    } else {
        for (const kelm::RCPtr<SetupItem>& sensor : formerSensors) {
            // The same conditions as in the whole sweep. A sensor listed twice is skipped the
            // second time, being detached by then.
            if (!sensor->isAttached() || valueOr<std::uint8_t>(*sensor, VID_AUTO, 0) == 0 ||
                !sensor->collectDependents().empty())
                continue;
            const kelm::String name = sensor->getString(VID_NAME);
            sensor->removeFromParent();
            m_checkModel->addInfo(kelm::translate(L"Removed unreferenced auto sensor \"%1\".").arg(name), SetupLocation{});
        }
    }
    repairAudioVolumeText();
}

// Clears both traces of an output, its recorded reads and its name lookup entry, so later edits do
// not choose it again through them.
void SetupCheckReferences::forgetSubject(const SetupItem* output)
{
    m_reads.forget(output);
    m_nameLookups.erase(output);
}
