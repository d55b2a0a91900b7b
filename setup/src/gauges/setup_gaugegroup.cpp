/*
 * Implements the inner nodes of the gauge tree and its root. Drawing, depth numbering, copying and
 * item look-up recurse through m_children, whose order is also the stacking order, from bottom to
 * top. Edits change that list and then go through childrenChanged(), which marks the structure
 * changed, refits the group's rectangle to its members and passes the layout change up to the
 * parent. The property set is built in two steps: makePropertySet() creates it and keeps a raw
 * pointer, then defineProperties() fills that same object from the group's own rows and the
 * members' sets.
 */
#include "gauges/setup_gaugegroup.h"

#include "catalogue/setup_displaydefinition.h"
#include "gauges/setup_gaugerenderer.h"
#include "gauges/setup_gaugeselection.h"
#include "gauges/setup_multiproperties.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace {

SetupItemImpl* implOf(const kelm::RCPtr<SetupItem>& item)
{
    return dynamic_cast<SetupItemImpl*>(item.get());
}

bool intersects(const GaugeRect& r, const wxRect& clip)
{
    // Edges that merely touch do not overlap: a rectangle from x 0 with width 10 misses a clip
    // starting at x 10, since 10 < 10 is false.
    return r.position.x < clip.x + clip.width && clip.x < r.position.x + r.size.width &&
           r.position.y < clip.y + clip.height && clip.y < r.position.y + r.size.height;
}

std::int16_t narrow16(int v)
{
    // Clamping comes before the cast, so 40000 becomes 32767 instead of wrapping to a negative
    // number.
    return static_cast<std::int16_t>(std::clamp(v, -32768, 32767));
}

} // namespace

bool UnsupportedGaugeWalk::isSupported(std::uint16_t code) const
{
    // The binary search relies on supportedCodes being in ascending order; an unsorted list could
    // miss a code that is in it.
    if (std::binary_search(supportedCodes.begin(), supportedCodes.end(), code))
        return true;
    return displaySupported != nullptr && displaySupported->count(code) != 0;
}

GaugeGroup::GaugeGroup(GaugeModel* model, const ItemPtr& item) : Gauge(model, item, TypeCode)
{
    setKeepName(true);
}

GaugeGroup::~GaugeGroup()
{
    // The connection goes first, so that no sourcesChanged signal reaches the group while its sets
    // and members are torn down.
    m_sourcesConnection.disconnect();
    m_ownProperties.reset();
    m_children.clear();
}

std::unique_ptr<kelm::Properties> GaugeGroup::makePropertySet()
{
    // Drops the link to an earlier set before m_multiProperties is pointed at the new one.
    m_sourcesConnection.disconnect();
    auto set = std::make_unique<MultiProperties>(item() ? &setup() : nullptr);
    // The caller receives ownership; this raw pointer serves to recognise the set in
    // defineProperties().
    m_multiProperties = set.get();
    // A member's set changing asks the views to rebuild the group's.
    m_sourcesConnection = set->sourcesChanged.connect(this, [this] {
        if (GaugeModel* const m = model()) {
            m->beginUpdate();
            // endUpdate() must balance beginUpdate() on the throwing path too, or the model would
            // stay inside the update.
            try {
                m->markStructureChanged();
            } catch (...) {
                m->endUpdate();
                throw;
            }
            m->endUpdate();
        }
    });
    return set;
}

// Each call replaces m_storedProperties, so a reference from an earlier call dangles afterwards. A
// detached group gets a set without rows.
kelm::Properties& GaugeGroup::ownProperties()
{
    // Built apart from the group's set: that one holds every member's set, and building it
    // for each group of a tree would build the members' sets once per level above them.
    m_storedProperties = std::make_unique<kelm::Properties>(item() ? &setup() : nullptr);
    if (!isDetached())
        Gauge::defineProperties(*m_storedProperties);
    return *m_storedProperties;
}

void GaugeGroup::defineProperties(kelm::Properties& properties)
{
    // Accepts just the object made by makePropertySet(): the rows are merged through setGroup(),
    // which a plain property set does not have.
    if (m_multiProperties == nullptr || &properties != m_multiProperties)
        throw std::logic_error("Group: Unexpected properities reference");
    m_ownProperties = std::make_unique<kelm::Properties>(item() ? &setup() : nullptr);
    Gauge::defineProperties(*m_ownProperties);
    std::vector<kelm::Properties*> sets;
    for (const std::shared_ptr<Gauge>& child : m_children)
        sets.push_back(&child->properties());
    m_multiProperties->setGroup(*m_ownProperties, sets);
}

kelm::String GaugeGroup::classId() const
{
    return kelm::String(L"gaugeClass/Group");
}

kelm::String GaugeGroup::icon(const kelm::String& suffix) const
{
    return kelm::String(L"gauge-group") + suffix + kelm::String(L".png");
}

kelm::String GaugeGroup::svgIcon() const
{
    return kelm::String(L"gauge-group.svg");
}

void GaugeGroup::initDefaults(const GaugeRect& /*rectangle*/) {}

GaugeSize GaugeGroup::defaultSize() const
{
    return {30, 30};
}

void GaugeGroup::drawChildren(GaugeRenderer& renderer, bool overlay)
{
    // The whole subtree is skipped by the group's own rectangle, which therefore has to cover the
    // members; updateLayout() fits it to them.
    if (!intersects(rectangle(), renderer.clip()))
        return;
    for (const std::shared_ptr<Gauge>& child : m_children) {
        const GaugePoint p = child->position();
        // A member's position is used as it stands, without adding the group's, because both are
        // in the same coordinates. The origin is set anew for each child, since a nested group
        // leaves it at its own last member.
        renderer.setOrigin(wxPoint(p.x, p.y));
        if (overlay) {
            child->drawOverlay(renderer);
            continue;
        }
        // Anti-aliasing is also set for each child, as the previous one may have changed it. Yes
        // overrides the page's setting but not missing renderer support; the default needs both.
        switch (child->antiAliasing()) {
        case kelm::YesNoDefault::Yes:
            renderer.setAntiAlias(renderer.aaSupported());
            break;
        case kelm::YesNoDefault::No:
            renderer.setAntiAlias(false);
            break;
        default:
            renderer.setAntiAlias(renderer.aaSupported() && renderer.pageAntiAlias());
            break;
        }
        child->draw(renderer);
    }
}

void GaugeGroup::draw(GaugeRenderer& renderer)
{
    drawChildren(renderer, false);
}

void GaugeGroup::drawOverlay(GaugeRenderer& renderer)
{
    drawChildren(renderer, true);
}

kelm::String GaugeGroup::description() const
{
    return {};
}

bool GaugeGroup::isAnimated() const
{
    return std::any_of(m_children.begin(), m_children.end(),
                       [](const std::shared_ptr<Gauge>& child) { return child->isAnimated(); });
}

GaugeGroup* GaugeGroup::asGroup()
{
    return this;
}

std::shared_ptr<Gauge> GaugeGroup::childAt(int index) const
{
    if (index < 0 || index >= childCount())
        return nullptr;
    return m_children[static_cast<std::size_t>(index)];
}

int GaugeGroup::childCount() const
{
    return static_cast<int>(m_children.size());
}

std::uint16_t GaugeGroup::depthOrderNext() const
{
    if (m_children.empty())
        throw kelm::Exception(kelm::translate(L"GaugeGroup::depthOrderNext: group does not have any children"));
    // Members are numbered in pre-order, so the last child's subtree ends the group's range and
    // its next number is the group's next.
    return m_children.back()->depthOrderNext();
}

void GaugeGroup::copyToClipboard(GaugeCopyData& data)
{
    // The scope object lives until the function returns, so the group's own data and its members'
    // are all copied inside it.
    const GaugeCopyData::GroupScope group(data);
    Gauge::copyToClipboard(data);
    for (const std::shared_ptr<Gauge>& child : m_children)
        child->copyToClipboard(data);
}

kelm::Uuid GaugeGroup::readUuid() const
{
    return item() ? item()->getUuid() : kelm::Uuid();
}

void GaugeGroup::addToSetup(const GaugeRect& rectangle)
{
    // The insert bracket encloses the update bracket, so every way out has to close the update
    // first and the insert second.
    SetupModel& s = setup();
    s.beginInsert();
    beginUpdate();
    try {
        // In memory only: the item's name is written when the user renames the group.
        setNameInMemory(kelm::translate(L"Group"));
        // isStoredMember() matches members by this UUID, so it is read and checked before the
        // group is placed.
        m_uuid = readUuid();
        if (m_uuid.isNull())
            throw kelm::InternalException(L"Invalid Group UUID");
        add(rectangle);
        notifyChanged();
    } catch (...) {
        // A second exception from endUpdate() is swallowed here, so that endInsert() still runs
        // and the caller sees the first error.
        try {
            endUpdate();
        } catch (...) {
        }
        s.endInsert();
        throw;
    }
    // A separate try block: inside the one above, a throwing endUpdate() would be called a second
    // time by the handler.
    try {
        endUpdate();
    } catch (...) {
        s.endInsert();
        throw;
    }
    s.endInsert();
}

bool GaugeGroup::isStoredMember(const Gauge& child) const
{
    // By UUID, as loading places members: a twin with this group's UUID counts too.
    if (!item() || m_uuid.isNull() || !child.item() || !child.item()->isAttached())
        return false;
    return child.groupUuid() == m_uuid;
}

void GaugeGroup::updateLayout()
{
    // Only members the storage holds shape the group: while undo or redo is delivered, the
    // tree may still hold a gauge the storage took out, and fitting to it would write.
    std::vector<const Gauge*> members;
    for (const std::shared_ptr<Gauge>& child : m_children) {
        if (isStoredMember(*child))
            members.push_back(child.get());
    }
    // Without stored members there is nothing to fit to, and the group keeps its present
    // rectangle.
    if (members.empty())
        return;
    GaugeRect u = members.front()->rectangle();
    for (const Gauge* child : members) {
        const GaugeRect r = child->rectangle();
        // Right and bottom are taken before u.position moves, as moving it first would shift the
        // old far edges. Example: 20x20 at (10,10) joined with 10x10 at (40,5) gives right 50 and
        // bottom 30, hence 40x25 at (10,5).
        const int right = std::max(u.position.x + u.size.width, r.position.x + r.size.width);
        const int bottom = std::max(u.position.y + u.size.height, r.position.y + r.size.height);
        u.position.x = std::min(u.position.x, r.position.x);
        u.position.y = std::min(u.position.y, r.position.y);
        u.size = {right - u.position.x, bottom - u.position.y};
    }
    // When place() answers false, nothing is written and the parent is not told, which ends the
    // upward chain of refits.
    if (!place(u))
        return;
    // During a replay the rectangle changes in memory without being applied to the item.
    if (!isReplaying()) {
        applyPosition();
        applySize();
    }
    notifyParentLayout();
}

void GaugeGroup::setGroupFlag(bool flag)
{
    if (m_groupFlag != flag)
        m_groupFlag = flag;
}

// The subtree's first node in pre-order whose item is the target. Every storage event of a
// page looks its gauge up here: the walk compares raw items and makes a shared pointer only
// for the node it finds, not one for every node it passes.
Gauge* GaugeGroup::firstWithItem(const SetupItem* target)
{
    if (item().get() == target)
        return this;
    for (const std::shared_ptr<Gauge>& child : m_children) {
        if (GaugeGroup* const group = child->asGroup()) {
            if (Gauge* const found = group->firstWithItem(target))
                return found;
        } else if (child->item().get() == target) {
            return child.get();
        }
    }
    return nullptr;
}

std::shared_ptr<Gauge> GaugeGroup::sharedFromItem(const ItemPtr& target)
{
    // A null target would compare equal to any gauge without an item, so it is answered before the
    // walk.
    if (!target)
        return nullptr;
    Gauge* const found = firstWithItem(target.get());
    return found != nullptr ? found->shared_from_this() : nullptr;
}

void GaugeGroup::add(const GaugeRect& rectangle)
{
    // The size is ignored: a group's extent follows from its members in updateLayout().
    setPosition(rectangle.position);
}

void GaugeGroup::load()
{
    // The UUID and the flag are set before the check, so both have already changed when a null
    // UUID makes this throw.
    m_uuid = readUuid();
    m_groupFlag = true;
    if (m_uuid.isNull())
        throw kelm::InternalException(L"Invalid Group UUID");
    loadBase();
}

std::uint16_t GaugeGroup::setDepthOrder(std::uint16_t n)
{
    // The group takes its number first, then each member continues from the value the one before
    // it returned.
    std::uint16_t next = Gauge::setDepthOrder(n);
    for (const std::shared_ptr<Gauge>& child : m_children)
        next = child->setDepthOrder(next);
    return next;
}

void GaugeGroup::saveDepthOrder()
{
    Gauge::saveDepthOrder();
    for (const std::shared_ptr<Gauge>& child : m_children)
        child->saveDepthOrder();
}

void GaugeGroup::setRectangle(const GaugeRect& rectangle)
{
    if (m_children.empty())
        return;
    // Resizing goes through a temporary selection of the direct members; the group's own rectangle
    // is not assigned here.
    GaugeSelection selection;
    selection.bind(model());
    for (const std::shared_ptr<Gauge>& child : m_children)
        selection.add(child);
    selection.setRectangle(rectangle, GaugeSelection::SnapAll);
}

void GaugeGroup::moveBy(GaugePoint offset)
{
    // Each member may cut the offset further, and the final value applies to the group and all
    // members, so their spacing is kept. If the first member cuts 10 to 6, the second is asked
    // about 6.
    GaugePoint d = offset;
    for (const std::shared_ptr<Gauge>& child : m_children)
        d = child->constrainMove(d);
    Gauge::moveBy(d);
    for (const std::shared_ptr<Gauge>& child : m_children)
        child->moveBy(d);
}

int GaugeGroup::indexOf(const Gauge& child) const
{
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        if (m_children[i].get() == &child)
            return static_cast<int>(i);
    }
    return -1;
}

void GaugeGroup::insertImpl(int index, const std::shared_ptr<Gauge>& child)
{
    // An index equal to the count is valid and appends. This check and the two after it run before
    // the undo scope opens, so a refused insertion changes nothing.
    if (index < 0 || index > childCount())
        throw kelm::Exception(kelm::translate(L"GaugeGroup::insertImpl: Invalid insert position"));
    if (child->parentGauge() != nullptr)
        throw kelm::Exception(kelm::translate(L"GaugeGroup::insertImpl: Node should be detached before insert/append"));
    // A group cannot go inside itself or its own members.
    for (const Gauge* p = this; p != nullptr; p = p->parentGauge()) {
        if (p == child.get())
            throw kelm::Exception(kelm::translate(L"GaugeGroup::insertImpl: Invalid insert position"));
    }
    // The step's name goes only to a history: a setup without one (an import) makes none.
    const bool named = setup().undoHandler() != nullptr;
    kelm::SetupUndoScope scope =
        kelm::SetupUndoScope::beginEdit(setup(), named ? kelm::translate(L"Insert Gauge") : kelm::String());
    // The root has no item, so its direct children get no group reference. The reference is set
    // before childrenChanged(), whose refit counts a child as a member by that reference.
    if (parentGauge() != nullptr && item()) {
        if (SetupItemImpl* impl = implOf(child->item()))
            impl->setXrefReference(GroupReference, VID_UUID_STR, *item());
    }
    insertAt(index, child);
    childrenChanged();
}

void GaugeGroup::insertAt(int index, const std::shared_ptr<Gauge>& child)
{
    child->setParent(this);
    // Out-of-range indexes are pulled in rather than refused: with 4 children, -3 becomes 0 and 9
    // becomes 4.
    const int at = std::clamp(index, 0, childCount());
    m_children.insert(m_children.begin() + at, child);
}

void GaugeGroup::insertByItemOrder(const std::shared_ptr<Gauge>& child)
{
    child->setParent(this);
    const auto itemIndex = [](const Gauge& g) { return g.item() ? g.item()->indexInGroup() : 0; };
    const std::int32_t own = itemIndex(*child);
    // The strict comparison puts a gauge behind those of equal index: 5 goes into 2, 5, 5, 9 just
    // before the 9. A gauge without an item counts as index 0.
    auto at = std::find_if(m_children.begin(), m_children.end(),
                           [&](const std::shared_ptr<Gauge>& c) { return itemIndex(*c) > own; });
    m_children.insert(at, child);
    // Marks the structure and nothing more; unlike childrenChanged(), this path neither refits the
    // group nor calls notifyChanged().
    if (GaugeModel* const m = model()) {
        m->beginUpdate();
        m->markStructureChanged();
        m->endUpdate();
    }
}

void GaugeGroup::remove(const std::shared_ptr<Gauge>& child)
{
    {
        kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(setup(), kelm::translate(L"Remove Gauge"));
        if (child->parentGauge() == this) {
            // The reference is cleared only on an item that is still in the setup.
            if (child->item() && child->item()->isAttached()) {
                if (SetupItemImpl* impl = implOf(child->item()))
                    impl->clearXrefReference(GroupReference);
            }
            child->setParent(nullptr);
        }
        detachChild(*child);
    }
    childrenChanged();
}

void GaugeGroup::sortChildrenByItemOrder()
{
    // Gauges without an item count as index 0, and the stable sort keeps equal indexes in their
    // present order.
    const auto itemIndex = [](const std::shared_ptr<Gauge>& g) { return g->item() ? g->item()->indexInGroup() : 0; };
    std::stable_sort(m_children.begin(), m_children.end(),
                     [&](const std::shared_ptr<Gauge>& a, const std::shared_ptr<Gauge>& b) { return itemIndex(a) < itemIndex(b); });
    for (const std::shared_ptr<Gauge>& child : m_children) {
        if (GaugeGroup* const group = child->asGroup())
            group->sortChildrenByItemOrder();
    }
}

void GaugeGroup::detachChild(Gauge& child)
{
    if (child.parentGauge() == this)
        child.setParent(nullptr);
    // Erasing may release the last shared pointer, so a caller that uses the child afterwards must
    // hold one of its own.
    std::erase_if(m_children, [&](const std::shared_ptr<Gauge>& c) { return c.get() == &child; });
}

bool GaugeGroup::canLower(const Gauge& child) const
{
    // Index 0 is the bottom, being drawn first. A gauge that is not a direct child has index -1
    // and fails the test too.
    return indexOf(child) > 0;
}

bool GaugeGroup::canRaise(const Gauge& child) const
{
    const int i = indexOf(child);
    return i >= 0 && i + 1 < childCount();
}

bool GaugeGroup::lower(const Gauge& child)
{
    if (!canLower(child))
        return false;
    // canLower() guarantees an index of at least 1, so neither the cast nor i - 1 can wrap.
    const auto i = static_cast<std::size_t>(indexOf(child));
    std::swap(m_children[i], m_children[i - 1]);
    childrenChanged();
    return true;
}

bool GaugeGroup::raise(const Gauge& child)
{
    if (!canRaise(child))
        return false;
    const auto i = static_cast<std::size_t>(indexOf(child));
    std::swap(m_children[i], m_children[i + 1]);
    childrenChanged();
    return true;
}

bool GaugeGroup::lowerToBottom(const Gauge& child)
{
    if (!canLower(child))
        return false;
    const auto i = m_children.begin() + indexOf(child);
    // Rotating keeps the order of the others, which a swap with the first would not: lowering C in
    // A, B, C, D gives C, A, B, D.
    std::rotate(m_children.begin(), i, i + 1);
    childrenChanged();
    return true;
}

bool GaugeGroup::raiseToTop(const Gauge& child)
{
    if (!canRaise(child))
        return false;
    const auto i = m_children.begin() + indexOf(child);
    // The mirror case: raising B in A, B, C, D gives A, C, D, B.
    std::rotate(i, i + 1, m_children.end());
    childrenChanged();
    return true;
}

void GaugeGroup::childrenChanged()
{
    if (isDetached())
        return;
    if (GaugeModel* const m = model()) {
        m->beginUpdate();
        try {
            m->markStructureChanged();
        } catch (...) {
            m->endUpdate();
            throw;
        }
        m->endUpdate();
    }
    updateLayout();
    // updateLayout() returns early when the rectangle stays as it was, so the parent is told here
    // in every case.
    notifyParentLayout();
    notifyChanged();
}

void GaugeGroup::collectUnsupportedGauges(UnsupportedGaugeWalk& walk)
{
    for (const std::shared_ptr<Gauge>& child : m_children) {
        if (walk.isSupported(child->typeCode())) {
            // Either half of the walk can be switched off by leaving its pointer null.
            if (walk.checks != nullptr)
                child->checkSetup(*walk.checks);
        } else if (walk.unsupported != nullptr) {
            walk.unsupported->push_back(child);
        }
        if (GaugeGroup* const g = child->asGroup())
            g->collectUnsupportedGauges(walk);
    }
}

// ---- the root ----

GaugeRoot::GaugeRoot(GaugeModel* model) : GaugeGroup(model, ItemPtr())
{
    // Fixed on the display whatever is assigned.
    const auto width = [model] { return model ? static_cast<int>(model->setup().displayDefinition().width) : 0; };
    // The lambdas capture the model pointer and read the display definition at each call, not once
    // at construction; without a model the size is 0.
    const auto height = [model] { return model ? static_cast<int>(model->setup().displayDefinition().height) : 0; };
    xField().transform = [](std::int16_t) { return std::int16_t{0}; };
    yField().transform = [](std::int16_t) { return std::int16_t{0}; };
    widthField().transform = [width](std::int16_t) { return narrow16(width()); };
    heightField().transform = [height](std::int16_t) { return narrow16(height()); };
    // The assigned zeros are discarded by the transforms, which must be installed by now: on a
    // display 800 wide, the width becomes 800.
    xField().assign(0);
    yField().assign(0);
    widthField().assign(0);
    heightField().assign(0);
}

void GaugeRoot::removeFromSetup()
{
    throw kelm::Exception(kelm::translate(L"GaugeRoot::removeFromSetup invalid operation"));
}

void GaugeRoot::add(const GaugeRect& /*rectangle*/)
{
    throw kelm::Exception(kelm::translate(L"GaugeRoot::add invalid operation"));
}

void GaugeRoot::load()
{
    throw kelm::Exception(kelm::translate(L"GaugeRoot::load invalid operation"));
}

std::shared_ptr<Gauge> GaugeRoot::sharedFromItem(const ItemPtr& target)
{
    // The root has no item, so a null target stands for the root itself here, while an ordinary
    // group answers null.
    if (!target)
        return shared_from_this();
    return GaugeGroup::sharedFromItem(target);
}

void GaugeRoot::renumberDepthOrder()
{
    // Numbering starts at the children, so the first top-level gauge gets 0 and the root's own
    // number stays untouched.
    std::uint16_t next = 0;
    for (const std::shared_ptr<Gauge>& child : children())
        next = child->setDepthOrder(next);
}

void GaugeRoot::saveAllDepthOrders()
{
    // Renumbering comes first, or the children would save numbers from before the last restacking.
    renumberDepthOrder();
    for (const std::shared_ptr<Gauge>& child : children())
        child->saveDepthOrder();
}
