/*
 * Supplies the behaviour gauges share: members cache the values of a setup item, and setters
 * change the cache, fit it to the display, store what differs and report to the model. Bracket
 * joins an insert bracket of the setup with an update scope, so that nested operations end in one
 * report. Storage events come back through onSetupNodeEvent, which ignores the gauge's own writes
 * but reloads after undo, redo or a change in another item. The model may hold such a reload back
 * until runDeferredReload. Size is settled before position throughout, because the position limits
 * depend on it.
 */
#include "gauges/setup_gauge.h"

#include "catalogue/setup_displaydefinition.h"
#include "channels/setup_channel.h"
#include "channels/setup_inputchannelpolicy.h"
#include "document/setup_checkmodel.h"
#include "fonts/setup_gaugefontvalues.h"
#include "gauges/setup_gaugedescriptors.h"
#include "gauges/setup_gaugepropertyhold.h"
#include "gauges/setup_gaugevalueproperties.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_miscexceptions.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_undopropertypolicy.h"
#include "model/kelm_valuepolicies.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

// The display limit is applied last: on an 800 wide display 0 becomes 1 and 1000 becomes 800.
GaugeSize clampGaugeSize(GaugeSize size, GaugeSize display)
{
    size.width = std::min(std::max(size.width, 1), display.width);
    size.height = std::min(std::max(size.height, 1), display.height);
    return size;
}

// The justification offset leads from the stored x to the visible left edge. With width 100,
// offset -50 and a display 320 wide, x 20 would start at -30 and becomes 50, while x 300 would end
// at 350 and becomes 270. An axis on which the rectangle is larger than the display is left alone,
// since no position could fit it.
GaugePoint constrainGaugeRectangle(GaugeRect rect, GaugeSize display, const std::function<int(int)>& justifyOffset)
{
    GaugePoint p = rect.position;
    const int w = rect.size.width;
    const int h = rect.size.height;
    if (w <= display.width) {
        const int o = justifyOffset ? justifyOffset(w) : 0;
        if (p.x + o < 0)
            p.x = -o;
        // This correction cannot undo the one above: the width fits the display, so aligning the
        // right edge leaves the left edge at zero or more.
        if (p.x + o + w > display.width)
            p.x = display.width - o - w;
    }
    if (h <= display.height) {
        if (p.y < 0)
            p.y = 0;
        if (p.y + h > display.height)
            p.y = display.height - h;
    }
    return p;
}

// The plain base is tried first and then numbers from 1: with "Gauge" and "Gauge1" taken the
// result is "Gauge2". The loop ends only when inUse says no.
kelm::String uniqueGaugeName(const kelm::String& base, const std::function<bool(const kelm::String&)>& inUse)
{
    kelm::String candidate = base;
    for (unsigned long long n = 1; inUse(candidate); ++n)
        candidate = base + kelm::String(std::to_wstring(n));
    return candidate;
}

void GaugeUpdateScopes::begin()
{
    ++m_depth;
}

// True asks the caller to report now. With two scopes open and one change noted, the inner end
// returns false and the outer one true; without a change both return false.
bool GaugeUpdateScopes::end()
{
    if (m_depth == 0)
        throw std::logic_error("Gauge::endUpdate() mismatch");
    --m_depth;
    // The depth is already zero at this point, so notify clears the pending mark and returns true.
    return m_depth == 0 && m_changePending && notify();
}

// Inside a scope a change only leaves a mark, so ten changes there still lead to one report.
bool GaugeUpdateScopes::notify()
{
    if (m_depth == 0) {
        m_changePending = false;
        return true;
    }
    m_changePending = true;
    return false;
}

// ---- Gauge ----

namespace {

// The cast wraps and does not saturate: 40000 becomes -25536.
std::int16_t narrow16(int v)
{
    return static_cast<std::int16_t>(v);
}

// Null for an empty pointer and also for an item of another class, so callers test the result.
SetupItemImpl* implOf(const kelm::RCPtr<SetupItem>& item)
{
    return dynamic_cast<SetupItemImpl*>(item.get());
}

} // namespace

// Holds the setup's insert bracket and the gauge's update scope open for one operation. They close
// in reverse order, so the change report goes out while the insert bracket is still open. The
// earlier loading state is saved and put back, which lets a loading bracket nest in another one.
class Gauge::Bracket
{
public:
    Bracket(Gauge& gauge, bool loading) : m_gauge(gauge), m_setLoading(loading), m_savedLoading(gauge.m_loading)
    {
        m_gauge.setup().beginInsert();
        m_gauge.beginUpdate();
        if (m_setLoading)
            m_gauge.m_loading = true;
    }
    Bracket(const Bracket&) = delete;
    Bracket& operator=(const Bracket&) = delete;
    // Closing can run the change report, which may throw. A destructor is noexcept by default and
    // would end the program, hence the explicit noexcept(false).
    ~Bracket() noexcept(false)
    {
        // Restored before endUpdate, so the report already sees the gauge in its earlier loading
        // state.
        if (m_setLoading)
            m_gauge.m_loading = m_savedLoading;
        // The insert bracket closes even when the report fails; a failure while another
        // exception passes stays silent.
        const bool unwinding = std::uncaught_exceptions() > 0;
        try {
            m_gauge.endUpdate();
        } catch (...) {
            m_gauge.setup().endInsert();
            if (unwinding)
                return;
            throw;
        }
        if (unwinding) {
            // A second exception leaving a destructor while the stack unwinds would terminate the
            // program, so this one is swallowed.
            try {
                m_gauge.setup().endInsert();
            } catch (...) {
            }
            return;
        }
        m_gauge.setup().endInsert();
    }

private:
    Gauge& m_gauge;
    bool m_setLoading;
    bool m_savedLoading;
};

Gauge::Gauge(GaugeModel* model, const ItemPtr& item, std::uint16_t typeCode)
    : m_model(model), m_item(item), m_typeCode(typeCode)
{
    // On page number 0 a name belongs to the user: updateName leaves it alone once set, and the
    // name property is editable. Elsewhere the name follows defaultName.
    m_keepName = m_model != nullptr && m_model->page().number() == 0;
    if (m_item) {
        // The item is given a plain pointer to this gauge. m_listening records the registration,
        // so the destructor, forgetModel and the handling of a detached item each remove it only
        // while it stands.
        m_item->addListener(this);
        m_listening = true;
    }
}

Gauge::~Gauge()
{
    // The accessors in the property set refer to this gauge, so the set goes while the gauge's
    // members still exist.
    m_properties.reset();
    if (m_item && m_listening)
        m_item->removeListener(this);
}

// Listening stops first, so no storage event arrives during the change. onModelGone still finds
// m_model set, and a reload held back is dropped with the model that would have run it.
void Gauge::forgetModel() noexcept
{
    if (m_item && m_listening) {
        m_item->removeListener(this);
        m_listening = false;
    }
    onModelGone();
    m_model = nullptr;
    m_reloadDeferred = false;
}

// ---- slots with base behaviour ----

void Gauge::defineProperties(kelm::Properties& properties)
{
    defineNameProperties(properties);
    definePositionProperties(properties);
}

void Gauge::drawOverlay(GaugeRenderer& /*renderer*/) {}

bool Gauge::queryAlwaysTrue() const
{
    return true;
}

bool Gauge::isAnimated() const
{
    return false;
}

int Gauge::justifyOffset(int /*width*/) const
{
    return 0;
}

void Gauge::removeFromSetup()
{
    if (m_item)
        m_item->removeFromParent();
    m_properties.reset();
}

GaugeGroup* Gauge::asGroup()
{
    return nullptr;
}

std::shared_ptr<Gauge> Gauge::childAt(int /*index*/) const
{
    return nullptr;
}

int Gauge::childCount() const
{
    return 0;
}

std::uint16_t Gauge::depthOrderNext() const
{
    return static_cast<std::uint16_t>(m_depthOrder + 1);
}

GaugeCopyData::GroupScope::GroupScope(GaugeCopyData& data) : m_data(data), m_uncaught(std::uncaught_exceptions())
{
    m_data.beginGroup();
}

// Compares with the count taken at construction rather than with zero. A scope opened while
// another exception is already unwinding can therefore still pass on a failure of endGroup.
GaugeCopyData::GroupScope::~GroupScope() noexcept(false)
{
    if (std::uncaught_exceptions() > m_uncaught) {
        try {
            m_data.endGroup();
        } catch (...) {
        }
        return;
    }
    m_data.endGroup();
}

void Gauge::copyToClipboard(GaugeCopyData& data)
{
    if (!m_item)
        return;
    const GaugeCopyData::GroupScope group(data);
    data.addItem(m_item);
}

// Only reads the item and lays the gauge out. Unlike refresh it neither derives the name again nor
// notifies by itself.
void Gauge::reload()
{
    Bracket bracket(*this, true);
    load();
    updateLayout();
}

// The gauge's own flag also covers a gauge without a model, which could not ask one.
bool Gauge::isReplaying() const
{
    return m_replaying || (m_model != nullptr && m_model->isReplaying());
}

void Gauge::reloadAs(bool replayed)
{
    // The model knows too, so that the groups this reload refits do not write either.
    const std::optional<GaugeModel::ReplayScope> replay =
        replayed ? std::optional<GaugeModel::ReplayScope>(std::in_place, m_model) : std::nullopt;
    // The former value is kept and put back on both ways out, so a reload nested in another leaves
    // the outer one's state intact.
    const bool was = std::exchange(m_replaying, replayed);
    try {
        reload();
    } catch (...) {
        m_replaying = was;
        throw;
    }
    m_replaying = was;
}

void Gauge::addToSetup(const GaugeRect& rectangle)
{
    Bracket bracket(*this, true);
    add(rectangle);
    updateLayout();
    // Writes without asking saveSizeIfChanged, which treats a missing value as the default and
    // would store nothing for a gauge of default size. The new item thus holds its size
    // explicitly.
    writeSize();
    notifyChanged();
}

void Gauge::refresh()
{
    Bracket bracket(*this, true);
    load();
    updateLayout();
    updateName();
    notifyChanged();
}

void Gauge::updateLayout() {}

bool Gauge::groupFlag() const
{
    return false;
}

void Gauge::setGroupFlag(bool /*flag*/) {}

// A gauge answers only for its own item. An empty item is turned away first, so it does not match
// a gauge that has none.
std::shared_ptr<Gauge> Gauge::sharedFromItem(const ItemPtr& item)
{
    if (!item || item.get() != m_item.get())
        return nullptr;
    return shared_from_this();
}

bool Gauge::supportsDirectColour() const
{
    return false;
}

void Gauge::checkSetup(SetupCheckModel& checks)
{
    const GaugePoint current = storedPosition();
    const GaugePoint constrained = constrainPosition(current);
    if (constrained == current)
        return;
    setPosition(constrained);
    addCheckInfo(checks, kelm::translate(L"Position constrained to fit gauge inside the display area"));
}

bool Gauge::unshareModifiers()
{
    return m_item && unshareInputChains(m_item);
}

void Gauge::updateFromPage() {}

// Works as a counter passed from gauge to gauge: given 4, this one keeps 4 and returns 5 for the
// next. The item itself moves only in saveDepthOrder.
std::uint16_t Gauge::setDepthOrder(std::uint16_t n)
{
    m_depthOrder = n;
    return static_cast<std::uint16_t>(n + 1);
}

void Gauge::saveDepthOrder()
{
    if (!m_item)
        return;
    if (!m_item->moveToIndex(m_depthOrder))
        throw kelm::Exception(kelm::translate(L"Failed to set depth order on \"%0\" to %1").arg(m_name).arg(m_depthOrder));
}

void Gauge::setRectangle(const GaugeRect& rectangle)
{
    // The position and size savers each report; the operation reports once.
    Bracket bracket(*this, false);
    m_width.assign(narrow16(rectangle.size.width));
    m_height.assign(narrow16(rectangle.size.height));
    recomputeSingleSize();
    // The rectangle gives the visible left edge, while m_x holds the anchor. With left 20, width
    // 100 and offset -50 the anchor is 70. The offset depends on the width, so the new width has
    // to be assigned before this.
    m_x.assign(narrow16(rectangle.position.x - justifyOffset(m_width.value)));
    m_y.assign(narrow16(rectangle.position.y));
    updateLayout();
    // The size first: a rectangle larger than the display is cut to it, and the position then
    // keeps what is left on the display.
    applySize();
    applyPosition();
    // During an import applySize and applyPosition return before telling the parent, so this call
    // is the one that reaches the group then.
    notifyParentLayout();
}

void Gauge::moveBy(GaugePoint offset)
{
    const GaugePoint d = constrainMove(offset);
    m_x.assign(narrow16(m_x.value + d.x));
    m_y.assign(narrow16(m_y.value + d.y));
    applyPosition();
}

GaugeSize Gauge::size() const
{
    return {m_width.value, m_height.value};
}

kelm::Uuid Gauge::groupUuid() const
{
    SetupItemImpl* impl = implOf(m_item);
    if (impl == nullptr)
        return {};
    const kelm::RCPtr<SetupItem> group = impl->childReference(GroupReference);
    return group ? group->getUuid() : kelm::Uuid();
}

// A kept name is only filled in while it is empty; otherwise the name is derived afresh on each
// call.
void Gauge::updateName()
{
    if (m_keepName && !m_name.empty())
        return;
    setName(defaultName());
}

void Gauge::setInput(const kelm::GuardedPtr<Channel>& channel)
{
    if (!m_item)
        return;
    inputChain(m_inputReferenceId).setSource(channel);
    updateName();
}

void Gauge::setVisibilityInput(const kelm::GuardedPtr<Channel>& channel)
{
    if (!m_item)
        return;
    inputChain(VisibilityInputReference).setSource(channel);
}

// A gauge with a single size accepts only the side that size stands for. If that side is the
// width, a new height is ignored, and setWidth mirrors this.
void Gauge::setHeight(int h)
{
    if (!m_resizable)
        return;
    Bracket bracket(*this, false);
    if (m_singleSize) {
        if (!m_singleSizeIsHeight)
            return;
        m_size.assign(narrow16(h));
    }
    m_height.assign(narrow16(h));
    applySize();
    // Follows applySize because the position limits use the clamped height.
    applyPosition();
    // applySize may have cut the height: 1000 on a 480 high display leaves 480, and the single
    // size must take that value, not the one asked for.
    recomputeSingleSize();
    notifyChanged();
}

void Gauge::setWidth(int w)
{
    if (!m_resizable)
        return;
    Bracket bracket(*this, false);
    if (m_singleSize) {
        if (m_singleSizeIsHeight)
            return;
        m_size.assign(narrow16(w));
    }
    m_width.assign(narrow16(w));
    applySize();
    applyPosition();
    recomputeSingleSize();
    notifyChanged();
}

// Changes the cached sides only, with no clamping, storing or notification, so a layout can call
// it without setting off another layout.
bool Gauge::setSize(int w, int h)
{
    if (!m_resizable || (w == m_width.value && h == m_height.value))
        return false;
    m_width.assign(narrow16(w));
    m_height.assign(narrow16(h));
    recomputeSingleSize();
    return true;
}

// ---- update scope ----

void Gauge::beginUpdate()
{
    m_scopes.begin();
}

void Gauge::endUpdate()
{
    if (m_scopes.end())
        reportChange();
}

void Gauge::notifyChanged()
{
    if (m_scopes.notify())
        reportChange();
}

void Gauge::reportChange()
{
    if (m_model != nullptr)
        m_model->notifyGaugeChanged(*this);
}

// ---- identity ----

const DisplayDefinition& Gauge::displayDefinition() const
{
    return setup().displayDefinition();
}

void Gauge::setParent(Gauge* group)
{
    m_parent = kelm::GuardedPtr<Gauge>(group);
}

GaugeGroup* Gauge::parent() const
{
    Gauge* p = m_parent.get();
    return p != nullptr ? p->asGroup() : nullptr;
}

bool Gauge::isSelected() const
{
    return m_model != nullptr && m_model->isSelected(*this);
}

// ---- naming ----

void Gauge::setName(const kelm::String& text)
{
    if (!m_item)
        return;
    // An empty text asks for the default name, so the exception is left for the case where the
    // default is empty too.
    kelm::String n = text.empty() ? defaultName() : text;
    if (n.empty())
        throw kelm::PropertyError(kelm::translate(L"Name may not be empty."));
    if (n == m_name)
        return;
    m_name = n;
    if (m_keepName) {
        m_item->setString(VID_NAME, m_name);
    } else {
        // The step's name goes only to a history: a setup without one (an import) makes none.
        const bool named = setup().undoHandler() != nullptr;
        kelm::SetupUndoScope scope(setup(), named ? kelm::translate(L"Gauge Property Change") : kelm::String());
        m_item->setString(VID_NAME, m_name);
    }
    notifyChanged();
    refreshProperties();
}

void Gauge::setDisplayName(const kelm::String& text)
{
    if (!m_item || text == m_displayName)
        return;
    m_displayName = text;
    m_item->setString(VID_DISPLAY_NAME, text);
}

// A description wins, giving for example "Gauge: Speed" for the title "Gauge" and the description
// "Speed". Without one the stored name is kept, read only while the item is attached, and the
// class title is the last resort.
kelm::String Gauge::defaultName() const
{
    // The class's title is looked up in the help table: only when the name uses it.
    const kelm::String d = description();
    if (!d.empty())
        return className() + kelm::String(L": ") + d;
    if (m_item && m_item->isAttached()) {
        kelm::String stored = m_item->getString(VID_NAME);
        if (!stored.empty())
            return stored;
    }
    return className();
}

kelm::String Gauge::className() const
{
    kelm::String title = helpEntryTitle(classId().toUtf8().c_str());
    return title.empty() ? kelm::translate(L"Gauge") : title;
}

void Gauge::uniqueName(const kelm::String& base)
{
    if (m_model == nullptr)
        return;
    const kelm::String candidate = m_model->uniqueName(base);
    // Sets the cached name only, with no undo step or notification. A kept name reaches the item
    // later, in addBase.
    m_name = candidate;
}

// ---- geometry ----

void Gauge::setLeft(int x)
{
    m_x.assign(narrow16(x));
    applyPosition();
}

void Gauge::setTop(int y)
{
    m_y.assign(narrow16(y));
    applyPosition();
}

// Changes the cached position only. Storing it takes applyPosition or savePositionIfChanged.
bool Gauge::setPosition(GaugePoint p)
{
    if (p == storedPosition())
        return false;
    m_x.assign(narrow16(p.x));
    m_y.assign(narrow16(p.y));
    return true;
}

bool Gauge::place(const GaugeRect& rectangle)
{
    // Both calls run before their results are combined. Written as one "or" expression, a
    // successful move would skip the resize.
    const bool moved = setPosition(rectangle.position);
    const bool resized = setSize(rectangle.size.width, rectangle.size.height);
    return moved || resized;
}

void Gauge::applyPosition()
{
    // An import keeps the position as it came: it is stored without fitting it to the display and
    // without a layout of the parent.
    if (setup().importInProgress()) {
        savePositionIfChanged();
        return;
    }
    const GaugePoint c = constrainPosition(storedPosition());
    // The fitted position goes back into the cache first, so the members and the stored values
    // agree afterwards.
    m_x.assign(narrow16(c.x));
    m_y.assign(narrow16(c.y));
    savePositionIfChanged();
    notifyParentLayout();
}

void Gauge::applySize()
{
    if (setup().importInProgress()) {
        saveSizeIfChanged();
        return;
    }
    const GaugeSize c = clampSize(size());
    m_width.assign(narrow16(c.width));
    m_height.assign(narrow16(c.height));
    saveSizeIfChanged();
    // Runs even when nothing was stored, because the cached size may have changed without
    // differing from the stored one.
    notifyParentLayout();
}

GaugePoint Gauge::constrainPosition(GaugePoint p) const
{
    return constrainRectangle({p, size()});
}

GaugePoint Gauge::constrainRectangle(const GaugeRect& rectangle) const
{
    const DisplayDefinition& d = displayDefinition();
    return constrainGaugeRectangle(rectangle, {static_cast<int>(d.width), static_cast<int>(d.height)},
                                   [this](int w) { return justifyOffset(w); });
}

// Returns the part of the move the display allows. A gauge 20 wide at x 290 on a 320 wide display,
// with no justification offset, gets 10 of a requested 25.
GaugePoint Gauge::constrainMove(GaugePoint offset) const
{
    const GaugePoint c = constrainPosition({m_x.value + offset.x, m_y.value + offset.y});
    return {c.x - m_x.value, c.y - m_y.value};
}

GaugeSize Gauge::clampSize(GaugeSize s) const
{
    const DisplayDefinition& d = displayDefinition();
    return clampGaugeSize(s, {static_cast<int>(d.width), static_cast<int>(d.height)});
}

// What the item holds, with the default size for missing values. A gauge that does not store its
// size returns the cached one, so a comparison finds no difference. With a single size only that
// side comes from the item and the other from the cache.
GaugeSize Gauge::storedSize()
{
    if (!m_item)
        return {0, 0};
    if (!m_storesSize)
        return size();
    const GaugeSize defaults = defaultSize();
    if (m_singleSize) {
        const int v = m_item->storedValueTP<std::int16_t>(VID_SIZE).value_or(narrow16(defaults.width));
        return m_singleSizeIsHeight ? GaugeSize{m_width.value, v} : GaugeSize{v, m_height.value};
    }
    return {m_item->storedValueTP<std::int16_t>(VID_SIZEX).value_or(narrow16(defaults.width)),
            m_item->storedValueTP<std::int16_t>(VID_SIZEY).value_or(narrow16(defaults.height))};
}

bool Gauge::savePositionIfChanged()
{
    if (!m_item)
        return false;
    // A missing coordinate counts as 0, so a new gauge at the origin stores nothing.
    const std::int16_t storedX = m_item->storedValueTP<std::int16_t>(VID_POSX).value_or(0);
    const std::int16_t storedY = m_item->storedValueTP<std::int16_t>(VID_POSY).value_or(0);
    if (storedX == m_x.value && storedY == m_y.value)
        return false;
    // Keeps both coordinate writes and the notification together as one reported change.
    Bracket bracket(*this, false);
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        if (storedX != m_x.value)
            m_item->insertValueT(VID_POSX, m_x.value);
        if (storedY != m_y.value)
            m_item->insertValueT(VID_POSY, m_y.value);
    }
    notifyChanged();
    return true;
}

bool Gauge::saveSizeIfChanged()
{
    if (!m_item || !m_storesSize)
        return false;
    // A missing value compares as the default size, so a gauge that merely has its default size is
    // not written.
    if (storedSize() == size())
        return false;
    Bracket bracket(*this, false);
    writeSize();
    return true;
}

void Gauge::writeSize()
{
    if (!m_item || !m_storesSize)
        return;
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        if (m_singleSize) {
            // setSizeQuietly changes the sides without touching m_size, so it is brought up to
            // date before it is stored.
            recomputeSingleSize();
            m_item->insertValueT(VID_SIZE, m_size.value);
        } else {
            // One side's change leaves the other's stored value as it is.
            if (m_item->storedValueTP<std::int16_t>(VID_SIZEX) != m_width.value)
                m_item->insertValueT(VID_SIZEX, m_width.value);
            if (m_item->storedValueTP<std::int16_t>(VID_SIZEY) != m_height.value)
                m_item->insertValueT(VID_SIZEY, m_height.value);
        }
    }
    notifyChanged();
}

void Gauge::notifyParentLayout()
{
    if (Gauge* p = m_parent.get())
        p->updateLayout();
}

// Ignores m_resizable and leaves the single size alone; writeSize or recomputeSingleSize has to
// catch up with it.
void Gauge::setSizeQuietly(int w, int h)
{
    m_width.assign(narrow16(w));
    m_height.assign(narrow16(h));
}

void Gauge::setSingleSize(bool single, bool isHeight)
{
    m_singleSize = single;
    m_singleSizeIsHeight = isHeight;
    recomputeSingleSize();
}

void Gauge::recomputeSingleSize()
{
    m_size.assign(m_singleSizeIsHeight ? m_height.value : m_width.value);
}

// ---- item content ----

void Gauge::addBase()
{
    if (!m_item)
        return;
    // The model's new items hold the code already.
    if (m_item->storedValueTP<std::uint16_t>(VID_GAUGE) != m_typeCode)
        m_item->insertValueT(VID_GAUGE, m_typeCode);
    updateName();
    // The name's own setter has mostly stored it already.
    m_item->setStringIfChanged(VID_NAME, m_name);
}

void Gauge::loadBase()
{
    loadNames();
    loadPosition();
    loadSize();
    // The base's own setting: a property over a cached default would show and compare
    // against a value the item does not hold.
    loadValue(visible);
}

void Gauge::loadNames()
{
    if (!m_item)
        return;
    m_name = m_item->getString(VID_NAME);
    m_displayName = m_item->getString(VID_DISPLAY_NAME);
}

void Gauge::loadPosition()
{
    if (!m_item)
        return;
    m_x.value = m_item->storedValueTP<std::int16_t>(VID_POSX).value_or(m_x.defaultValue);
    m_y.value = m_item->storedValueTP<std::int16_t>(VID_POSY).value_or(m_y.defaultValue);
}

// A gauge that does not store its size keeps the cached sides here, and only the single size is
// derived again.
void Gauge::loadSize()
{
    if (m_storesSize) {
        const GaugeSize s = storedSize();
        m_width.assign(narrow16(s.width));
        m_height.assign(narrow16(s.height));
    }
    recomputeSingleSize();
}

Gauge::ItemPtr Gauge::childItemAt(int index) const
{
    return m_item ? m_item->childAt(TID_GROUP, index) : ItemPtr();
}

void Gauge::setText(VidPropertyString<VID_VARSTR>& member, const kelm::String& text)
{
    if (member.value == text)
        return;
    member.value = text;
    saveValue(member);
}

// The base takes no format, so setFormat has no effect on a gauge that does not override this.
bool Gauge::assignFormat(const kelm::String& /*text*/)
{
    return false;
}

kelm::String Gauge::formatText() const
{
    return {};
}

void Gauge::setFormat(const kelm::String& text)
{
    if (!assignFormat(text) || !m_item)
        return;
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        // Stores what formatText returns rather than the argument, so the item holds the text the
        // gauge actually accepted.
        m_item->setStringIfChanged(VID_FORMAT, formatText());
    }
    notifyChanged();
}

void Gauge::setFont(kelm::GaugeFont& member, const kelm::GaugeFont& font, const ItemPtr& fontItem)
{
    // A font without a name or with size 0 is refused, as is one without an item to hold it; the
    // old font then stays.
    if (font.name.empty() || font.size == 0 || font == member || !fontItem)
        return;
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        toItem(font, *fontItem);
        // With the same font name on the gauge's own item, the position moves against the offset
        // so that the text stays put. At x 100 an offset going from 2 to 5 gives x 97, and both
        // add up to 102. A font held by another item, or another font name, moves nothing.
        if (fontItem.get() == m_item.get() && font.name == member.name) {
            const bool xChanged = font.offsetX != member.offsetX;
            const bool yChanged = font.offsetY != member.offsetY;
            if (xChanged)
                m_x.assign(narrow16(m_x.value + member.offsetX - font.offsetX));
            if (yChanged)
                m_y.assign(narrow16(m_y.value + member.offsetY - font.offsetY));
            if (xChanged || yChanged)
                savePositionIfChanged();
        }
    }
    // Assigned last, because the position correction needs the old offsets.
    member = font;
    notifyChanged();
}

// ---- value operations ----

void Gauge::setValueU8(std::uint16_t vid, std::uint8_t value)
{
    if (!m_item)
        return;
    {
        // The inner block closes the undo scope before the change is reported. The other value
        // setters below follow the same order.
        const kelm::SetupUndoScope scope = propertyUndoScope();
        m_item->insertValueT(vid, value);
    }
    notifyChanged();
}

// The cached member changes even without an item. Storing and notifying need one.
void Gauge::setReal(std::uint16_t vid, double& member, double value)
{
    if (member == value)
        return;
    member = value;
    if (!m_item)
        return;
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        m_item->insertValueT(vid, value);
    }
    notifyChanged();
}

void Gauge::setInt32(std::uint16_t vid, std::int32_t value)
{
    if (!m_item)
        return;
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        m_item->insertValueT(vid, value);
    }
    notifyChanged();
}

// The colour is stored packed as a 32-bit integer, and setInt32 supplies the undo scope and the
// notification.
void Gauge::setColour(std::uint16_t vid, GaugeColour& member, GaugeColour colour)
{
    if (member == colour)
        return;
    member = colour;
    setInt32(vid, static_cast<std::int32_t>(packColour(colour)));
}

// ---- inputs ----

kelm::GuardedPtr<Channel> Gauge::referenceAt(std::uint16_t referenceId) const
{
    if (!m_item)
        return {};
    return inputChain(referenceId).sourceReference();
}

void Gauge::setReferenceAt(std::uint16_t referenceId, const kelm::GuardedPtr<Channel>& channel)
{
    if (!m_item || referenceAt(referenceId).get() == channel.get())
        return;
    {
        const kelm::SetupUndoScope scope = propertyUndoScope();
        inputChain(referenceId).setSource(channel);
    }
    notifyChanged();
}

void Gauge::setInputFilter(const InputModifierChain& chain)
{
    if (!m_item)
        return;
    // The chain's own reference id picks the target, so one method serves different inputs. The
    // load afterwards brings the cached values in line with the item.
    inputChain(chain.rid()).copyModifiersFrom(chain);
    load();
}

kelm::String Gauge::inputDescription() const
{
    const kelm::GuardedPtr<Channel> channel = input();
    const Channel* live = channel.get();
    return live != nullptr ? live->displayName() : kelm::String();
}

void Gauge::checkMissingInput(SetupCheckModel& checks)
{
    if (input().get() == nullptr)
        addCheckWarning(checks, kelm::translate(L"Missing input"));
}

// ---- setup check messages ----

void Gauge::postCheck(SetupCheckModel& checks, int severity, const kelm::String& text)
{
    const kelm::String separator(L": ");
    const kelm::String message = page().messageName() + separator + m_name + separator + text;
    // Outside the gauge check (a gauge that finds a fault while it loads) the message is a
    // one-off notice: the ad-hoc owner takes it, and it stays as such notices do.
    std::optional<SetupCheckScope> adhoc;
    if (!checks.hasOpenScope())
        adhoc.emplace(checks, checks.algorithm<SetupCheckAlgorithmAdhoc>());
    const bool sticky = adhoc.has_value();
    // Severity 1 is an error, 2 a warning and anything else an info, which has no sticky form.
    switch (severity) {
    case 1:
        checks.addError(message, m_item, sticky);
        break;
    case 2:
        checks.addWarning(message, m_item, sticky);
        break;
    default:
        checks.addInfo(message, m_item);
        break;
    }
    if (adhoc)
        adhoc->end();
}

void Gauge::addCheckInfo(SetupCheckModel& checks, const kelm::String& text)
{
    postCheck(checks, 3, text);
}

void Gauge::addCheckWarning(SetupCheckModel& checks, const kelm::String& text)
{
    postCheck(checks, 2, text);
}

void Gauge::addCheckError(SetupCheckModel& checks, const kelm::String& text)
{
    postCheck(checks, 1, text);
}

// ---- anti-aliasing ----

kelm::YesNoDefault Gauge::antiAliasing() const
{
    if (!m_item)
        return kelm::YesNoDefault::Default;
    // A missing value means Default, 0 means No and any other number Yes.
    const std::optional<std::uint8_t> stored = m_item->storedValueTP<std::uint8_t>(VID_ENABLE_AA_SHAPE);
    if (!stored)
        return kelm::YesNoDefault::Default;
    return *stored != 0 ? kelm::YesNoDefault::Yes : kelm::YesNoDefault::No;
}

void Gauge::setAntiAliasing(kelm::YesNoDefault value)
{
    if (!m_item)
        return;
    kelm::SetupUndoScope scope(setup(), kelm::translate(L"Change Gauge AA Setting"));
    // Default is expressed by removing the value, which is how antiAliasing reads it back; no
    // third number is stored.
    if (value == kelm::YesNoDefault::Default)
        m_item->deleteValue(VID_ENABLE_AA_SHAPE);
    else
        m_item->insertValueT(VID_ENABLE_AA_SHAPE, static_cast<std::uint8_t>(value == kelm::YesNoDefault::Yes ? 1 : 0));
}

// ---- properties ----

kelm::Properties& Gauge::properties()
{
    // Told first, while the old set still exists. Each call builds a new set, so references from
    // an earlier call are no longer valid.
    GaugePropertyHold::noteRebuilt(*this);
    m_properties.reset();
    m_properties = makePropertySet();
    // A detached gauge gets an empty set, with no accessors that would reach into its item.
    if (!isDetached())
        defineProperties(*m_properties);
    return *m_properties;
}

std::unique_ptr<kelm::Properties> Gauge::makePropertySet()
{
    return std::make_unique<kelm::Properties>(m_item ? &setup() : nullptr);
}

void Gauge::refreshProperties()
{
    // Queued with the model rather than done at once: setName can be running from an accessor of
    // this very set, which a rebuild would destroy. Without a set there is nothing to refresh.
    if (m_model != nullptr && m_properties)
        m_model->queueRefresh(*this, GaugeModel::RebuildProperties);
}

GaugeModelPrivate* Gauge::modelPrivate()
{
    if (!m_modelPrivate)
        m_modelPrivate = kelm::makeRC<GaugeModelPrivate>(this);
    return m_modelPrivate.get();
}

// Needs a model, so it must not be called after forgetModel.
kelm::SetupUndoScope Gauge::propertyUndoScope() const
{
    return m_model->propertyUndoScope();
}

void Gauge::repairValue(const std::function<void(SetupItem&)>& repair)
{
    if (!m_item)
        return;
    setup().repairWithoutHistory([&] { repair(*m_item); });
}

// Inside an open undo macro the write joins that step and is undone with it. Outside one, or while
// undo or redo is running, it goes past the history, so that it adds no step of its own. Without a
// model the item is written directly.
void Gauge::writeAtConstruction(const std::function<void(SetupItem&)>& write)
{
    if (model() == nullptr) {
        write(*item());
        return;
    }
    const kelm::UndoHandler* const history = setup().undoHandler();
    if (history != nullptr && history->isInUndoMacro() && !setup().isUndoExecuting())
        write(*item());
    else
        repairValue(write);
}

void Gauge::defineNameProperties(kelm::Properties& properties)
{
    using S = kelm::String;
    const auto getName = [](const Gauge& g) { return g.name(); };
    // A kept name can be edited itself. Otherwise the name is derived and shown read-only, and the
    // display name is the one the user edits.
    if (m_keepName) {
        properties.addProperty(
            GaugeFunctionAccessor<S>(this, getName, [](Gauge& g, const S& v) { g.setName(v); }),
            kelm::UndoPropertyPolicy<kelm::StringPropertyPolicy>(), gaugeNameDescriptor());
    } else {
        properties.addProperty(GaugeFunctionReader<S>(this, getName), kelm::ReadOnlyStringPolicy(),
                               gaugeNameDescriptor());
        properties.addProperty(GaugeFunctionAccessor<S>(this, [](const Gauge& g) { return g.displayName(); },
                                                         [](Gauge& g, const S& v) { g.setDisplayName(v); }),
                               kelm::UndoPropertyPolicy<kelm::StringPropertyPolicy>(), gaugeDisplayNameDescriptor());
    }
}

// Edits pass through setLeft and setTop, so the property may read back another value than the one
// typed. With width 100 on a 320 wide display and no justification offset, a left of 500 comes
// back as 220.
void Gauge::definePositionProperties(kelm::Properties& properties)
{
    using I = std::int16_t;
    properties.addProperty(GaugeFunctionAccessor<I>(this, [](const Gauge& g) { return g.storedPosition().x; },
                                                    [](Gauge& g, const I& v) { g.setLeft(v); }),
                           kelm::UndoPropertyPolicy<kelm::SignedIntPolicy<I>>(), gaugeLeftDescriptor());
    properties.addProperty(GaugeFunctionAccessor<I>(this, [](const Gauge& g) { return g.storedPosition().y; },
                                                    [](Gauge& g, const I& v) { g.setTop(v); }),
                           kelm::UndoPropertyPolicy<kelm::SignedIntPolicy<I>>(), gaugeTopDescriptor());
}

void Gauge::defineWidthProperty(kelm::Properties& properties)
{
    using I = std::int16_t;
    properties.addProperty(GaugeFunctionAccessor<I>(this, [](const Gauge& g) { return g.size().width; },
                                                    [](Gauge& g, const I& v) { g.setWidth(v); }),
                           kelm::UndoPropertyPolicy<kelm::SignedIntPolicy<I>>(), gaugeWidthDescriptor());
}

void Gauge::defineHeightProperty(kelm::Properties& properties)
{
    using I = std::int16_t;
    properties.addProperty(GaugeFunctionAccessor<I>(this, [](const Gauge& g) { return g.size().height; },
                                                    [](Gauge& g, const I& v) { g.setHeight(v); }),
                           kelm::UndoPropertyPolicy<kelm::SignedIntPolicy<I>>(), gaugeHeightDescriptor());
}

void Gauge::defineSizeProperties(kelm::Properties& properties)
{
    defineWidthProperty(properties);
    defineHeightProperty(properties);
}

void Gauge::defineAntiAliasProperty(kelm::Properties& properties)
{
    // On a display without anti-aliasing the property is left out altogether.
    if (!displayDefinition().supportsAntiAlias)
        return;
    using E = kelm::YesNoDefault;
    kelm::EnumPolicy<E> policy;
    policy.defaultValue = static_cast<std::int32_t>(E::Default);
    properties.addProperty(GaugeFunctionAccessor<E>(this, [](const Gauge& g) { return g.antiAliasing(); },
                                                    [](Gauge& g, const E& v) { g.setAntiAliasing(v); }),
                           kelm::UndoPropertyPolicy<kelm::EnumPolicy<E>>(policy), gaugeEnableAADescriptor());
}

void Gauge::defineInputFilterProperty(kelm::Properties& properties)
{
    addInputFilter(m_inputReferenceId, gaugeInputFilterDescriptor(), properties);
}

void Gauge::defineVisibilityProperties(kelm::Properties& properties)
{
    if (!displayDefinition().hasGaugeVisibilityInputs)
        return;
    using C = kelm::GuardedPtr<Channel>;
    InputChannelPolicy channels;
    channels.setup = &setup();
    properties.addProperty(GaugeFunctionAccessor<C>(this, [](const Gauge& g) { return g.visibilityInput(); },
                                                    [](Gauge& g, const C& v) { g.setVisibilityInput(v); }),
                           kelm::UndoPropertyPolicy<InputChannelPolicy>(channels), gaugeVisibilityInputDescriptor());
    addVidProperty(properties, visible, kelm::BoolPropertyPolicy(), gaugeVisibilityDefaultDescriptor());
}

// ---- storage events ----

void Gauge::onSetupNodeEvent(const SetupNodeEvent& event)
{
    // The first event after the item was detached ends the registration, and nothing is reloaded
    // from it.
    if (isDetached()) {
        if (m_listening) {
            m_item->removeListener(this);
            m_listening = false;
        }
        return;
    }
    // The gauge's own writes echo back and are skipped, but undo and redo post the same
    // events and leave the item holding values other than the cached ones.
    const kelm::RCPtr<SetupItem> eventItem = event.item();
    const bool ownItem = eventItem && eventItem.get() == m_item.get();
    // An event without an item, or from another one such as a child, reloads as well. Only the
    // gauge's own, not replayed events are skipped.
    const bool reloads = !ownItem || event.has(NODE_REPLAYED);
    const bool membership =
        event.group() && (event.groupTypeId() == TID_REFERENCE || event.groupTypeId() == TID_XREF);
    // A replay gives back what its step recorded, except what joining a group derives: the add
    // into a group derived it in the delivery of its events, which no step records, so the redo
    // derives it again.
    const bool replayed = event.has(NODE_REPLAYED) && !membership;
    // The group reference lives in the TID_XREF child, which goes with its last reference.
    if (membership) {
        // The name follows what the item holds now, so a reload held back runs first.
        runDeferredReload();
        syncGroupMembership();
        updateName();
    }
    if (!reloads)
        return;
    if (m_reloadDeferred) {
        // The merged reload counts as a replay only if each event held back was one. A single
        // ordinary change among them makes it an ordinary reload.
        m_deferredReplay = m_deferredReplay && replayed;
        return;
    }
    // When the model agrees to defer, the gauge only notes the request, and runDeferredReload
    // carries it out. Further events until then are merged into it.
    if (m_model != nullptr && m_model->deferReload(*this)) {
        m_reloadDeferred = true;
        m_deferredReplay = replayed;
    } else {
        reloadAs(replayed);
    }
}

void Gauge::runDeferredReload()
{
    // Both marks are taken and cleared before the reload, so an event that arrives during it can
    // set them anew.
    const bool replayed = std::exchange(m_deferredReplay, false);
    if (!std::exchange(m_reloadDeferred, false))
        return;
    // The item may have been detached between the event and this call, so the test is made again.
    if (isDetached()) {
        if (m_listening) {
            m_item->removeListener(this);
            m_listening = false;
        }
        return;
    }
    reloadAs(replayed);
}

void Gauge::syncGroupMembership()
{
    if (isDetached() || m_model == nullptr)
        return;
    SetupItemImpl* impl = implOf(m_item);
    const kelm::RCPtr<SetupItem> groupItem = impl ? impl->childReference(GroupReference) : kelm::RCPtr<SetupItem>();
    const Gauge* live = m_parent.get();
    // Returns early only when a live parent already matches the stored reference. A gauge without
    // a parent goes on even when the group item is empty, so moveUnderGroup receives that case
    // too.
    if (live != nullptr && live->item().get() == groupItem.get())
        return;
    m_model->moveUnderGroup(shared_from_this(), groupItem);
}
