/*
 * Turns gauges of a page into copy data and rebuilds gauges, modifier channels and sensors from
 * it. Copying runs beginGroup, addItem for each gauge and endGroup, with the open group's state
 * kept in m_depth, m_group and m_lastIndex between the calls. Pasting walks the same tree: paste
 * inserts the gauge items, rebuildChains recreates the modifier channels of each input, and
 * pasteSensor decides whether a channel shares a sensor of the target setup or gets a copy through
 * copySensor. A gauge and its modifiers are paired by position alone, so both directions must keep
 * the same order.
 */
#include "gauges/setup_gaugecopydata.h"

#include "channels/setup_inputmodifierchain.h"
#include "document/setup_node.h"
#include "gauges/setup_gaugeclipboard.h"
#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_gaugemodel.h"
#include "model/setup_setupmodel.h"
#include "sensors/setup_sensoritems.h"

#include "storage_ids.h"
#include "storage_items.h"
#include "storage_uuid.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "data/kelm_uuid.h"
#include "model/kelm_setupundoscope.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::uint16_t SensorReference = 65;
// The reference by which one modifier channel points at the next; rebuildChains switches to it
// after the first link of an input.
constexpr std::uint16_t NextModifierReference = 1;
// The style of a colour map that names a shared preset.
constexpr std::int32_t SharedPresetStyle = 14;

bool isAlive(OB5_Item item)
{
    return item != nullptr && OB5_isItemDetached(item) == 0;
}

kelm::RCPtr<SetupItemImpl> implOf(const kelm::RCPtr<SetupItem>& item)
{
    // A null result stands for an empty pointer as well as for an item of another implementation,
    // since dynamic_cast passes null through.
    return kelm::RCPtr<SetupItemImpl>(dynamic_cast<SetupItemImpl*>(item.get()));
}

// The first live child of the type id; null when none.
OB5_Item firstLiveChild(OB5_Item parent, std::uint16_t typeId)
{
    const OB5_Item child = Obsidia5::firstChild(parent, typeId);
    return isAlive(child) ? child : nullptr;
}

// Whether any TID_COLOUR_GRADIENT at or below the item carries the name.
bool holdsPresetNamed(OB5_Item item, const kelm::String& name)
{
    const std::wstring text = name.toStdWString();
    return OB5_findUtf16(item, TID_COLOUR_GRADIENT, VID_NAME, text.c_str()) != nullptr;
}

// A reference to the target by the key the record used before, when the target holds it, else
// by name: a copied sensor keeps the kind of reference its channel had.
void pointAt(SetupItemImpl& from, std::uint16_t referenceId, SetupItem& target)
{
    // A key of 0, or one for which the target stores no bytes, cannot identify the target, so the
    // name takes its place.
    std::uint16_t key = from.getReferenceVid(referenceId);
    if (key == 0 || target.storedSize(key) == 0)
        key = VID_NAME;
    from.setReference(referenceId, key, target);
}

} // namespace

GaugeCopyDataSession::GaugeCopyDataSession(GaugeModel& model) : m_model(model) {}

// ---- copying ----

void GaugeCopyDataSession::beginGroup()
{
    // The count goes up before the root and the new group are checked. Both failure paths
    // therefore set it back to 0 before they throw; otherwise a later endGroup would close a group
    // that was never made.
    if (m_depth++ != 0)
        return;
    const OB5_Item root = m_session.copyDataRoot();
    if (!isAlive(root)) {
        m_depth = 0;
        throw kelm::InternalException(L"GaugeCopyData::beginGroup called for item without a TID_COPY_DATA root");
    }
    const OB5_Item group = Obsidia5::appendItem(root, TID_GROUP);
    if (group == nullptr) {
        m_depth = 0;
        throw kelm::Exception(kelm::translate(L"Could not add group: ") +
                              kelm::String::fromUtf8(m_session.lastErrorString()));
    }
    m_group = group;
    // -1 marks a group that has no item yet; the first addItem replaces it by that item's index.
    m_lastIndex = -1;
}

void GaugeCopyDataSession::endGroup()
{
    if (m_depth == 0)
        throw kelm::InternalException(L"GaugeCopyData::endGroup called more times than GaugeCopyData::beginGroup");
    if (--m_depth == 0)
        m_group = nullptr;
}

void GaugeCopyDataSession::addItem(const kelm::RCPtr<SetupItem>& item)
{
    if (m_depth == 0 || m_group == nullptr)
        throw kelm::InternalException(L"GaugeCopyData::addItem called without a grouping scope");
    if (!item)
        return;
    // The first item sets the start and each later one must be exactly one higher: after a first
    // index of 7 the next calls have to bring 8 and then 9, while a repeated 7 or a jump to 10
    // throws.
    const std::int32_t index = item->indexInGroup();
    if (m_lastIndex == -1) {
        m_lastIndex = index;
        OB5_setValue(m_group, VID_INDEX_32, &index, sizeof index);
    } else if (index != ++m_lastIndex) {
        throw kelm::InternalException(L"GaugeCopyData::addItem unexpected index value due to non-consecutive items");
    }
    item->copyItem(m_group);
    // Appended for each gauge, even one without modifiers, so that the n-th TID_USER_MODIFIER
    // belongs to the n-th gauge item when paste looks it up by number.
    const OB5_Item modifiers = Obsidia5::appendItem(m_group, TID_USER_MODIFIER);
    if (modifiers == nullptr)
        return;
    std::vector<std::uint16_t> references;
    if (const kelm::RCPtr<SetupItemImpl> impl = implOf(item))
        references = impl->referenceIds();
    // The main input gets an entry even when the item reports no such reference, and the search
    // keeps it from being entered twice.
    if (std::find(references.begin(), references.end(), Gauge::MainInputReference) == references.end())
        references.push_back(Gauge::MainInputReference);
    for (const std::uint16_t rid : references) {
        const OB5_Item input = Obsidia5::appendItem(modifiers, TID_GROUP);
        if (input == nullptr)
            continue;
        Obsidia5::setValueU16(input, VID_RID, rid);
        for (const kelm::RCPtr<SetupItem>& modifier : InputModifierChain(item, rid).items()) {
            const OB5_Item link = Obsidia5::appendItem(input, TID_GROUP);
            if (link == nullptr)
                continue;
            // The type id is stored beside the copy because the paste has to know which kind of
            // child to look for under the link; VID_REF does the same for the sensor.
            Obsidia5::setValueU16(link, VID_OUTPUT_TYPE, modifier->typeId());
            modifier->copyItem(link);
            if (const kelm::RCPtr<SetupItem> sensor = modifier->getReference(SensorReference)) {
                Obsidia5::setValueU16(link, VID_REF, sensor->typeId());
                sensor->copyItem(link);
            }
        }
    }
}

void GaugeCopyDataSession::regenerateObsidiaUuids()
{
    const OB5_Item root = m_session.copyDataRoot();
    if (!isAlive(root))
        throw kelm::InternalException(L"GaugeCopyData::regenerateObsidiaUuids called for item without a TID_COPY_DATA root");
    // One remap serves all the groups, so a UUID that appears on a group's gauge and again in its
    // members' references turns into the same new UUID and the membership survives.
    Obsidia5::UuidRemap remap;
    std::vector<OB5_Item> groups;
    for (Obsidia5::ItemIterator it(root, TID_GROUP); const OB5_Item group = it.next();)
        groups.push_back(group);
    // A work list instead of recursion reaches groups at any depth. The order of the visits does
    // not matter, as the remap gives equal old UUIDs equal new ones.
    while (!groups.empty()) {
        const OB5_Item group = groups.back();
        groups.pop_back();
        for (Obsidia5::ItemIterator it(group, TID_GROUP); const OB5_Item inner = it.next();)
            groups.push_back(inner);
        for (Obsidia5::ItemIterator gauges(group, TID_GAUGE); const OB5_Item gauge = gauges.next();) {
            remap.remapItem(gauge);
            const OB5_Item xref = firstLiveChild(gauge, TID_XREF);
            if (xref == nullptr)
                continue;
            for (Obsidia5::ItemIterator refs(xref, TID_REFERENCE); const OB5_Item ref = refs.next();) {
                // References with other numbers keep the UUIDs they were copied with.
                if (Obsidia5::getU16Or(ref, VID_RID, 0) == Gauge::GroupReference)
                    remap.remapItem(ref);
            }
        }
    }
}

// ---- pasting ----

kelm::ModelSelection GaugeCopyDataSession::paste(const kelm::ModelIndex& target)
{
    const OB5_Item root = m_session.copyDataRoot();
    if (!isAlive(root))
        throw kelm::InternalException(L"GaugeCopyData::paste called for item without a TID_COPY_DATA root");
    SetupModel& setup = m_model.setup();
    // The scope has to outlive dropIndexes below, so that the insertions, the rebuilt channels and
    // the final move are undone together.
    const kelm::SetupUndoScope undo(setup, kelm::translate(L"Paste Gauge(s)"));
    // The first pasted gauge of each group, and any other a group of bad data leaves at the
    // top of the page: nothing pasted stays where the drop does not place it.
    std::vector<std::shared_ptr<Gauge>> placed;
    const auto place = [&placed](const std::shared_ptr<Gauge>& gauge) {
        if (std::find(placed.begin(), placed.end(), gauge) == placed.end())
            placed.push_back(gauge);
    };
    for (Obsidia5::ItemIterator groups(root, TID_GROUP); const OB5_Item group = groups.next();) {
        bool first = true;
        // Counted by number rather than iterated, because n also selects the matching
        // TID_USER_MODIFIER. A gauge item that is skipped still uses up its number.
        const std::int32_t count = OB5_getItemCount(group, TID_GAUGE);
        for (std::int32_t n = 0; n < count; ++n) {
            const OB5_Item item = OB5_getItem(group, TID_GAUGE, n);
            if (!isAlive(item))
                continue;
            const std::shared_ptr<Gauge> gauge = m_model.insertPastedItem(item);
            if (!gauge)
                continue;
            // The chains come after the insertion, since the new gauge's own item is what takes
            // the reference to the first channel.
            const OB5_Item modifiers = OB5_getItem(group, TID_USER_MODIFIER, n);
            if (isAlive(modifiers) && gauge->item())
                rebuildChains(modifiers, gauge->item());
            // Members that found their parent among the pasted gauges are not placed: they move
            // along with it. For a group item followed by two members, only the group is selected
            // for the drop.
            if (first || gauge->parentGauge() == &m_model.root())
                place(gauge);
            // Reached only after a gauge was really inserted, so when a group's first item is left
            // out, the next inserted one is placed instead.
            first = false;
        }
    }
    // The indexes are taken after the last insertion, so no later insertion can shift them.
    kelm::ModelSelection pasted;
    for (const std::shared_ptr<Gauge>& gauge : placed)
        pasted.select(m_model.indexOf(*gauge));
    // An index for which the model finds no gauge is handled like the invalid one: the drop goes
    // into the page instead of after a row.
    const bool onTop = target.isInvalid() || !m_model.sharedGaugeAt(target);
    kelm::ModelSelection moved;
    // When the drop is refused, the gauges stay where the insertion put them and the answer names
    // those rows.
    if (!m_model.dropIndexes(onTop ? GaugeModel::DropInto : GaugeModel::DropAfter,
                             onTop ? kelm::ModelIndex::invalid() : target, pasted, &moved))
        return pasted;
    return moved;
}

// Hangs each new channel from the one before it. For input 66 with two links, the gauge's
// reference 66 is pointed at the first copy and that copy's reference 1 at the second; the second
// copy's own reference 1 is left as it was copied.
void GaugeCopyDataSession::rebuildChains(OB5_Item userModifier, const kelm::RCPtr<SetupItem>& gaugeItem)
{
    SetupModel& setup = m_model.setup();
    const kelm::RCPtr<SetupItemImpl> channels = setup.setupItem();
    if (!channels)
        return;
    for (Obsidia5::ItemIterator inputs(userModifier, TID_GROUP); const OB5_Item input = inputs.next();) {
        kelm::RCPtr<SetupItem> referencing = gaugeItem;
        std::uint16_t rid = Obsidia5::getU16Or(input, VID_RID, 0);
        for (Obsidia5::ItemIterator links(input, TID_GROUP); const OB5_Item link = links.next();) {
            const std::uint16_t type = Obsidia5::getU16Or(link, VID_OUTPUT_TYPE, 0);
            const OB5_Item channel = type != 0 ? firstLiveChild(link, type) : nullptr;
            // A missing link ends the chain; the rest keeps the references it came with.
            if (channel == nullptr)
                break;
            const kelm::String name = InputModifierChain(gaugeItem, rid).modifierName();
            const kelm::RCPtr<SetupItemImpl> made = setup.appendCopyOf(*channels, channel);
            // The name has to be final before pointAt runs below, because the reference may be
            // kept by VID_NAME.
            made->setString(VID_NAME, name);
            // A copy in the setup it came from must not answer to its original's UUID.
            if (made->hasValue(VID_UUID_STR))
                made->setUuid(kelm::Uuid(kelm::Uuid::Create));
            pasteSensor(link, channel, *made);
            if (const kelm::RCPtr<SetupItemImpl> from = implOf(referencing))
                pointAt(*from, rid, *made);
            referencing = made;
            rid = NextModifierReference;
        }
    }
}

void GaugeCopyDataSession::pasteSensor(OB5_Item link, OB5_Item copied, SetupItemImpl& channel)
{
    // Without VID_REF the copied channel had no sensor, and the pasted one is left as it is.
    const std::uint16_t sensorType = Obsidia5::getU16Or(link, VID_REF, 0);
    if (sensorType == 0)
        return;
    SetupModel& setup = m_model.setup();
    const kelm::RCPtr<SetupItemImpl> display = setup.setupItem();
    if (sensorType == TID_COLOUR_GRADIENT) {
        // A missing style reads as 1, which is not the shared style, so such a channel is pointed
        // at the setup's first colour map and nothing is copied.
        const auto style = static_cast<std::int32_t>(Obsidia5::getU32Or(copied, VID_COLOUR_GRADIENT, 1));
        if (style != SharedPresetStyle) {
            if (const kelm::RCPtr<SetupItem> standard = display->childAt(TID_COLOUR_GRADIENT, 0))
                pointAt(channel, SensorReference, *standard);
            return;
        }
        const OB5_Item preset = firstLiveChild(link, TID_COLOUR_GRADIENT);
        if (preset == nullptr)
            return;
        kelm::String name = Obsidia5::getUtf8String(preset, VID_NAME);
        // A preset of the same name is reused only when its values match and the deep comparison
        // holds in both directions. An existing item without a storage item counts as different.
        if (const kelm::RCPtr<SetupItem> existing = display->findChildUtf16(TID_COLOUR_GRADIENT, VID_NAME, name)) {
            const OB5_Item stored = existing->storageItem();
            if (stored != nullptr && OB5_areValuesEqual(stored, preset) != 0 && Obsidia5::itemsEqualDeep(stored, preset) &&
                Obsidia5::itemsEqualDeep(preset, stored)) {
                pointAt(channel, SensorReference, *existing);
                return;
            }
            // Another preset holds the name: the pasted one, and whatever in the copy data
            // names it, takes a free one.
            const kelm::String free = freePresetName(name);
            // The first call has no buffer and only counts; the second fills a vector of that
            // size. The referrers are gathered while the preset still has its old name, before
            // both are renamed below.
            std::vector<OB5_Item> referrers(static_cast<std::size_t>(std::max(0, OB5_findAllReferences(preset, nullptr, 0, 0))));
            if (!referrers.empty()) {
                const std::int32_t found =
                    OB5_findAllReferences(preset, referrers.data(), static_cast<std::int32_t>(referrers.size()), 0);
                // Keeps the size within what was allocated: with room for 3, an answer of 5
                // becomes 3 and an answer of -1 becomes 0.
                referrers.resize(static_cast<std::size_t>(std::clamp<std::int32_t>(found, 0, static_cast<std::int32_t>(referrers.size()))));
            }
            const std::wstring text = free.toStdWString();
            OB5_setUtf16(preset, VID_NAME, text.c_str());
            for (const OB5_Item referrer : referrers)
                OB5_setUtf16(referrer, VID_NAME, text.c_str());
            name = free;
        }
        // The name is the preset's own when the setup has none like it, otherwise the free one
        // chosen above.
        copySensor(link, TID_COLOUR_GRADIENT, channel, name);
        return;
    }
    // A shared type uses the setup's first item of that type; only when the setup has none does
    // the code go on to make a copy.
    if (isSharedSensorType(sensorType)) {
        if (const kelm::RCPtr<SetupItem> shared = display->childAt(sensorType, 0)) {
            pointAt(channel, SensorReference, *shared);
            return;
        }
    }
    // The sensor takes the channel's name, which rebuildChains has already set at this point.
    copySensor(link, sensorType, channel, channel.getString(VID_NAME));
}

void GaugeCopyDataSession::copySensor(OB5_Item link, std::uint16_t sensorType, SetupItemImpl& channel,
                                      const kelm::String& name)
{
    const OB5_Item sensor = firstLiveChild(link, sensorType);
    if (sensor == nullptr)
        return;
    SetupModel& setup = m_model.setup();
    const kelm::RCPtr<SetupItemImpl> copy = setup.appendCopyOf(*setup.setupItem(), sensor);
    copy->setString(VID_NAME, name);
    // Only a sensor that stores a UUID gets a new one. It is set before pointAt, which may use it
    // as the reference's key.
    if (copy->hasValue(VID_UUID_STR))
        copy->setUuid(kelm::Uuid(kelm::Uuid::Create));
    pointAt(channel, SensorReference, *copy);
}

kelm::String GaugeCopyDataSession::freePresetName(const kelm::String& name) const
{
    const kelm::RCPtr<SetupItemImpl> display = m_model.setup().setupItem();
    const OB5_Item displayItem = display ? display->storageItem() : nullptr;
    const OB5_Item copyRoot = OB5_getRoot(m_session.handle());
    // Counting starts at 2, so a taken "Heat" becomes "Heat (2)", then "Heat (3)". In the setup
    // only the direct children of its item are searched, but in the copy data the search goes
    // below the root to every depth, because presets lie there under their links.
    for (unsigned long long n = 2;; ++n) {
        const kelm::String candidate = name + kelm::String(L" (") + kelm::String(std::to_wstring(n)) + kelm::String(L")");
        const bool taken = (displayItem != nullptr && OB5_findShallowUtf16(displayItem, TID_COLOUR_GRADIENT, VID_NAME,
                                                                           candidate.toStdWString().c_str()) != nullptr) ||
                           holdsPresetNamed(copyRoot, candidate);
        if (!taken)
            return candidate;
    }
}

// ---- the clipboard ----

bool GaugeCopyDataSession::isOnClipboard()
{
    return GaugeClipboard::instance().offers();
}

bool GaugeCopyDataSession::writeClipboard() const
{
    const std::vector<std::uint8_t> bytes = m_session.toBytes();
    // Empty bytes mean that the session could not be saved; testing them first leaves the
    // clipboard's present content in place.
    return !bytes.empty() && GaugeClipboard::instance().write(bytes);
}

bool GaugeCopyDataSession::readClipboard()
{
    const std::optional<std::vector<std::uint8_t>> bytes = GaugeClipboard::instance().read();
    if (!bytes)
        return false;
    // Data that was offered but not readable arrives here as an empty vector and still goes to
    // fromBytes, so that the refusal is reported.
    return fromBytes(*bytes);
}

bool GaugeCopyDataSession::fromBytes(std::span<const std::uint8_t> bytes)
{
    // The group state is dropped even if the load then fails, because m_group points into the
    // session that is being replaced.
    m_depth = 0;
    m_group = nullptr;
    m_lastIndex = -1;
    return m_session.loadFrom(bytes);
}
