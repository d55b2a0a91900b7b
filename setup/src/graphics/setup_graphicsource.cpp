/*
 * Decides which graphic a gauge item shows and writes that choice back: none, one bitmap file, or
 * a selector that picks a graphic by channel value. A gauge item holds the choice as a reference,
 * and each kind of source removes the other kind's reference when it writes its own. For a
 * selector, the values and times live in child entries of the selector item, while the graphics
 * are numbered references on the channel item, so entry and graphic are tied by index alone. A
 * lookup goes from value to entry index, to reference id, to bitmap item, and through its file
 * name to the setup's graphic.
 */
#include "graphics/setup_graphicsource.h"

#include "channels/setup_setupchannel.h"
#include "document/setup_companions.h"
#include "document/setup_setup.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "system/kelm_path.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>

namespace {

// The setup of an attached item; null for a detached one, whose setup may be gone.
Setup* graphicSourceSetupOf(const SetupItem& item)
{
    return item.isAttached() ? item.setup() : nullptr;
}

// The value truncated toward zero to a 32-bit integer; none for a NaN or a value whose
// truncation does not fit, which a plain cast would leave undefined.
std::optional<std::int32_t> truncatedToInt32(double value)
{
    // Both limits are exclusive and exact as doubles: 2147483647.9 still truncates to 2147483647,
    // while 2147483648.0 is refused. The negated test below also catches a NaN, for which every
    // comparison is false.
    constexpr double below = static_cast<double>(std::numeric_limits<std::int32_t>::min()) - 1.0;
    constexpr double above = static_cast<double>(std::numeric_limits<std::int32_t>::max()) + 1.0;
    if (!(value > below && value < above))
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

// The first entry whose VID_DOUBLE truncates to the same integer as the value; -1 when none.
int selectorEntryFor(SetupGroup& entries, double value)
{
    // Truncation makes 3.2 and 3.7 match each other, and likewise -0.5 and 0.9, which both become
    // 0. With duplicates the lowest index wins.
    const std::optional<std::int32_t> wanted = truncatedToInt32(value);
    if (!wanted)
        return -1;
    const std::int32_t size = entries.size();
    for (std::int32_t index = 0; index < size; ++index) {
        const kelm::RCPtr<SetupItem> entry = entries.itemAt(index);
        double entryValue = 0.0;
        // An entry value that cannot be truncated gives an empty optional, which cannot equal the
        // filled one wanted here.
        if (entry && entry->getValueTP(VID_DOUBLE, entryValue) && truncatedToInt32(entryValue) == wanted)
            return index;
    }
    return -1;
}

// Reference ids are 16 bits wide: an entry index beyond them has no reference (id 0).
std::uint16_t entryReferenceId(int index, int base, std::uint16_t first)
{
    // A negative index gets the first id too; graphicForValue relies on this for values without a
    // match.
    if (index <= 0)
        return first;
    // Widened before adding, so that an index near the int maximum cannot overflow.
    const long long id = static_cast<long long>(index) + base;
    return id <= std::numeric_limits<std::uint16_t>::max() ? static_cast<std::uint16_t>(id) : 0;
}

} // namespace

// ---- GraphicSource ----

kelm::GuardedPtr<GraphicSource> GraphicSource::nullSource()
{
    // Made once, thread-safely, on first use; it lives until the process ends.
    static GraphicSourceNull instance;
    return &instance;
}

// The direct graphic has precedence over the channel. The null source stands for "nothing
// referenced"; a reference that exists but leads to a detached item gives a null pointer instead,
// so callers have to test the result.
kelm::GuardedPtr<GraphicSource> GraphicSource::fromGaugeItem(const kelm::RCPtr<SetupItem>& gaugeItem)
{
    if (!gaugeItem)
        return nullSource();
    if (const kelm::RCPtr<SetupItem> bitmap = gaugeItem->getReference(GraphicSourceGraphicRef)) {
        Setup* setup = graphicSourceSetupOf(*bitmap);
        return setup ? setup->graphicOf(bitmap) : nullptr;
    }
    if (const kelm::RCPtr<SetupItem> channel = gaugeItem->getReference(GraphicSourceInputRef)) {
        Setup* setup = graphicSourceSetupOf(*channel);
        SetupGraphicInputModel* inputs = setup ? setup->graphicInputModelOrNull() : nullptr;
        return inputs ? inputs->sourceForItem(channel) : nullptr;
    }
    return nullSource();
}

// Shows the graphic of index 0 whatever the kind of source; without one the bitmap is empty.
wxBitmap GraphicSource::thumbnail(const wxSize& size)
{
    const kelm::GuardedPtr<Graphic> graphic = graphicAt(0);
    return graphic ? graphic->thumbnail(size) : wxBitmap();
}

// The index must hold a graphic itself: if only entry 2 has one, the answer is true for 2 and
// false for 0.
bool GraphicSource::hasOnlyGraphicAt(int index)
{
    const int entries = count();
    for (int other = 0; other < entries; ++other) {
        if (other != index && graphicAt(other))
            return false;
    }
    return static_cast<bool>(graphicAt(index));
}

// Entries without a graphic are skipped, so the lowest index that has one sets the size. 0 x 0
// means that there is no size to compare with.
wxSize GraphicSource::firstGraphicSize()
{
    const int entries = count();
    for (int index = 0; index < entries; ++index) {
        if (const kelm::GuardedPtr<Graphic> graphic = graphicAt(index))
            return graphic->size();
    }
    return {0, 0};
}

// ---- GraphicSourceNull ----

void GraphicSourceNull::writeTo(SetupItem& gaugeItem)
{
    gaugeItem.removeReference(GraphicSourceGraphicRef);
    gaugeItem.removeReference(GraphicSourceInputRef);
}

// ---- GraphicSourceFile ----

GraphicSourceFile::GraphicSourceFile(std::unique_ptr<Graphic> graphic) : m_graphic(std::move(graphic))
{
    // Item and path are kept beside the graphic because name() and refresh() still use them after
    // unload() has destroyed it.
    if (m_graphic) {
        m_item = m_graphic->item();
        m_fileName = m_graphic->file().path;
    }
}

GraphicSourceFile::~GraphicSourceFile() = default;

kelm::String GraphicSourceFile::name() const
{
    return kelm::FileNameOf(m_fileName);
}

void GraphicSourceFile::writeTo(SetupItem& gaugeItem)
{
    gaugeItem.removeReference(GraphicSourceInputRef);
    refresh();
    if (m_graphic && m_graphic->item())
        gaugeItem.setReference(GraphicSourceGraphicRef, VID_FILE_NAME, *m_graphic->item());
}

// A single file has no entries to choose from, so any value, a NaN included, gives the same
// graphic.
kelm::GuardedPtr<Graphic> GraphicSourceFile::graphicForValue(double value)
{
    static_cast<void>(value);
    return graphicAt(0);
}

// The source keeps ownership. After unload() the answer is null, since refresh() renews the path
// and does not load a graphic.
kelm::GuardedPtr<Graphic> GraphicSourceFile::graphicAt(int index)
{
    static_cast<void>(index);
    refresh();
    return m_graphic.get();
}

void GraphicSourceFile::unload()
{
    m_graphic.reset();
}

// While the item is detached, the last known path stays.
void GraphicSourceFile::refresh()
{
    if (m_item && m_item->isAttached())
        m_fileName = m_item->getString(VID_FILE_NAME);
}

// Reads the paths from the graphic, not from m_fileName, so after unload() this is empty while
// name() still answers.
kelm::String GraphicSourceFile::text(int role) const
{
    if (!m_graphic)
        return {};
    const FilePathInfo& file = m_graphic->file();
    switch (role) {
    case GraphicSourceRoleFileName:
        return file.fileName;
    case GraphicSourceRoleDisplayName:
        return file.displayName;
    case GraphicSourceRolePath:
        return file.path;
    default:
        return {};
    }
}

// ---- GraphicSourceInput ----

GraphicSourceInput::GraphicSourceInput(kelm::RCPtr<SetupItem> channelItem) : m_item(std::move(channelItem)) {}

GraphicSourceInput::~GraphicSourceInput() = default;

kelm::String GraphicSourceInput::name() const
{
    return m_item ? m_item->getString(VID_NAME) : kelm::String();
}

// A missing or detached channel leaves the gauge item with neither reference, the same state the
// null source writes.
void GraphicSourceInput::writeTo(SetupItem& gaugeItem)
{
    gaugeItem.removeReference(GraphicSourceGraphicRef);
    if (m_item && m_item->isAttached())
        gaugeItem.setReference(GraphicSourceInputRef, VID_NAME, *m_item);
    else
        gaugeItem.removeReference(GraphicSourceInputRef);
}

// Remembers the last value and its graphic, so a repeated value skips the walk over the entries.
// The match is exact: 3.7 after 3.2 walks again even if both lead to one entry. A null result is
// not a hit and is looked up again each time.
kelm::GuardedPtr<Graphic> GraphicSourceInput::graphicForValue(double value)
{
    // A NaN never equals the cached value, so it always walks.
    if (m_cachedGraphic && value == m_cachedValue)
        return m_cachedGraphic;
    const kelm::RCPtr<SetupItem> selector = selectorItem();
    if (!selector)
        return {};
    const kelm::RCPtr<SetupGroup> entries = selector->childGroup(TID_GROUP, true);
    const int index = entries ? selectorEntryFor(*entries, value) : -1;
    // No match: graphicRefId(-1) is entry 0's reference.
    m_cachedGraphic = graphicAt(index);
    m_cachedValue = value;
    return m_cachedGraphic;
}

// Goes by the reference id alone and does not check that an entry with this index exists.
kelm::GuardedPtr<Graphic> GraphicSourceInput::graphicAt(int index)
{
    return graphicOfReference(graphicRefId(index));
}

// A missing entry and a stored 0 give the same answer.
double GraphicSourceInput::valueAt(int index) const
{
    double value = 0.0;
    if (const kelm::RCPtr<SetupItem> entry = entryAt(index))
        entry->getValueTP(VID_DOUBLE, value);
    return value;
}

int GraphicSourceInput::count() const
{
    const kelm::RCPtr<SetupItem> selector = selectorItem();
    return selector ? selector->childCount(TID_GROUP) : 0;
}

void GraphicSourceInput::unload()
{
    m_cachedGraphic = kelm::GuardedPtr<Graphic>();
    m_cachedValue = 0.0;
}

// Makes the next graphicForValue() walk the entries again. The old value may stay, because a hit
// needs a cached graphic as well.
void GraphicSourceInput::refresh()
{
    m_cachedGraphic = kelm::GuardedPtr<Graphic>();
}

kelm::String GraphicSourceInput::text(int role) const
{
    static_cast<void>(role);
    return name();
}

// Looked up at each call instead of being kept, so that a channel which gets its own selector item
// is followed at once.
kelm::RCPtr<SetupItem> GraphicSourceInput::selectorItem() const
{
    if (!m_item || !m_item->isAttached())
        return nullptr;
    // Reference 65 leads to the sensor item of any channel: only a selector's is one.
    kelm::RCPtr<SetupItem> selector = m_item->getReference(GraphicSourceSelectorRef);
    return selector && selector->typeId() == TID_BITMAP_SEL ? selector : nullptr;
}

kelm::GuardedPtr<SetupChannel> GraphicSourceInput::channel() const
{
    Setup* setup = m_item ? graphicSourceSetupOf(*m_item) : nullptr;
    return setup ? setup->channelOf(m_item) : nullptr;
}

kelm::RCPtr<SetupItem> GraphicSourceInput::channelItem() const
{
    const kelm::GuardedPtr<SetupChannel> bound = channel();
    return bound ? bound->item() : nullptr;
}

// Index 0 has its own id, index 1 gives 1000, and index 64536 gives 65535, the last one that fits;
// 64537 gives 0.
std::uint16_t GraphicSourceInput::graphicRefId(int index)
{
    return entryReferenceId(index, 999, GraphicSourceGraphicRef);
}

// Index 1 gives 2000; the last index with an id is 63536.
std::uint16_t GraphicSourceInput::altGraphicRefId(int index)
{
    return entryReferenceId(index, 1999, GraphicSourceAltGraphicRef);
}

kelm::GuardedPtr<Graphic> GraphicSourceInput::altGraphicAt(int index)
{
    return graphicOfReference(altGraphicRefId(index));
}

void GraphicSourceInput::setGraphicAt(int index, const kelm::GuardedPtr<Graphic>& graphic)
{
    setGraphicReference(graphicRefId(index), graphic);
}

void GraphicSourceInput::setAltGraphicAt(int index, const kelm::GuardedPtr<Graphic>& graphic)
{
    setGraphicReference(altGraphicRefId(index), graphic);
}

// The self test settings belong to the whole selector but are stored in entry 0; without that
// entry they read as 0 and writes do nothing.
int GraphicSourceInput::selfTestIconIndex() const
{
    std::uint32_t index = 0;
    if (const kelm::RCPtr<SetupItem> entry = entryAt(0))
        entry->getValueTP(VID_SELF_TEST_ICON_INDEX, index);
    return static_cast<int>(index);
}

// Stored unsigned: -1 goes in as 4294967295, and the cast in selfTestIconIndex() turns it back
// into -1.
void GraphicSourceInput::setSelfTestIconIndex(int index)
{
    if (const kelm::RCPtr<SetupItem> entry = entryAt(0))
        entry->insertValueT(VID_SELF_TEST_ICON_INDEX, static_cast<std::uint32_t>(index));
}

double GraphicSourceInput::selfTestDelay() const
{
    double delay = 0.0;
    if (const kelm::RCPtr<SetupItem> entry = entryAt(0))
        entry->getValueTP(VID_SELF_TEST_DELAY, delay);
    return delay;
}

void GraphicSourceInput::setSelfTestDelay(double delay)
{
    if (const kelm::RCPtr<SetupItem> entry = entryAt(0))
        entry->insertValueT(VID_SELF_TEST_DELAY, delay);
}

// A count below 2 is ignored, not raised to 2. At most one of the loops has work to do. Without a
// selector the count stays 0, so the second loop ends after its first pass.
void GraphicSourceInput::setEntryCount(int n)
{
    if (n < 2 || n == count())
        return;
    // Each step must change the count; a refused one ends the loop.
    for (int entries = count(); n < entries; entries = count()) {
        removeLastEntry();
        if (count() == entries)
            return;
    }
    for (int entries = count(); entries < n; entries = count()) {
        addEntry();
        if (count() == entries)
            return;
    }
}

void GraphicSourceInput::addEntry()
{
    const kelm::RCPtr<SetupItem> selector = selectorItem();
    if (!selector)
        return;
    const int entries = selector->childCount(TID_GROUP);
    // The new value lies one above the last, so it truncates to another integer: 3.7 is followed
    // by 4.7. The first two entries both start at 0, so growing an empty selector to four gives 0,
    // 0, 1, 2.
    appendSelectorEntry(*selector, entries >= 2 ? valueAt(entries - 1) + 1.0 : 0.0);
}

void GraphicSourceInput::removeLastEntry()
{
    const kelm::RCPtr<SetupItem> selector = selectorItem();
    if (!selector)
        return;
    const int entries = selector->childCount(TID_GROUP);
    if (entries <= 2)
        return;
    // The count was taken before the removal, so entries - 1 is still the removed index below: of
    // five entries, index 4 goes, and with it reference 1003.
    selector->removeChild(TID_GROUP, entries - 1);
    // The removed entry's graphic goes with it; its alternative graphic's reference stays.
    if (const std::uint16_t id = graphicRefId(entries - 1))
        m_item->removeReference(id);
}

kelm::GuardedPtr<Graphic> GraphicSourceInput::graphicOfReference(std::uint16_t referenceId) const
{
    if (!m_item || referenceId == 0)
        return {};
    const kelm::RCPtr<SetupItem> bitmap = m_item->isAttached() ? m_item->getReference(referenceId) : nullptr;
    // The setup is asked for only when a bitmap was found, so the one null test below covers a
    // detached channel, a missing reference and a missing setup.
    Setup* setup = bitmap ? graphicSourceSetupOf(*m_item) : nullptr;
    if (!setup)
        return {};
    const kelm::GuardedPtr<GraphicSource> source = setup->findGraphic(bitmap->getString(VID_FILE_NAME));
    return source ? source->graphicAt(0) : nullptr;
}

// A null graphic, or one without an item, clears the reference. Id 0 marks an index beyond the id
// range and writes nothing.
void GraphicSourceInput::setGraphicReference(std::uint16_t referenceId, const kelm::GuardedPtr<Graphic>& graphic)
{
    if (!m_item || referenceId == 0)
        return;
    if (graphic && graphic->item())
        m_item->setReference(referenceId, VID_FILE_NAME, *graphic->item());
    else
        m_item->removeReference(referenceId);
}

// A negative index has no entry here, although graphicRefId() maps it to entry 0: valueAt(-1) is 0
// while graphicAt(-1) gives entry 0's graphic.
kelm::RCPtr<SetupItem> GraphicSourceInput::entryAt(int index) const
{
    const kelm::RCPtr<SetupItem> selector = index >= 0 ? selectorItem() : nullptr;
    return selector ? selector->childAt(TID_GROUP, index) : nullptr;
}

// ---- helpers ----

kelm::RCPtr<SetupItem> appendSelectorEntry(SetupItem& selectorItem, double value)
{
    kelm::RCPtr<SetupItem> entry = selectorItem.insertChild(TID_GROUP, -1);
    if (!entry)
        return nullptr;
    // On and off time both start at 0, which counts as not blinking.
    entry->insertValueT(VID_DOUBLE, value);
    entry->insertValueT(VID_DURATION, 0.0);
    entry->insertValueT(VID_ON_TIME, 0.0);
    entry->insertValueT(VID_OFF_TIME, 0.0);
    return entry;
}
