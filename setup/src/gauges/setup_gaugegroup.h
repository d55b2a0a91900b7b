// The inner nodes of a page's gauge tree: a group (type code 38) holds gauges the user moves,
// resizes, names and restacks as one, and mirrors a group item with a UUID; the root is the
// group without an item that spans the display and holds the page's top-level gauges. Members
// carry their membership on their own item, as cross-reference 95 to the group's item.
#pragma once

#include "gauges/setup_gauge.h"

#include "data/kelm_uuid.h"

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

class MultiProperties;

// What the unsupported-gauge walk reads and where it writes.
struct UnsupportedGaugeWalk
{
    // Sorted, ascending.
    std::vector<std::uint16_t> supportedCodes;
    // The display's own set; a code in either counts as supported.
    const std::set<std::uint16_t>* displaySupported = nullptr;
    SetupCheckModel* checks = nullptr;
    std::vector<std::shared_ptr<Gauge>>* unsupported = nullptr;

    bool isSupported(std::uint16_t code) const;
};

class GaugeGroup : public Gauge
{
public:
    static constexpr std::uint16_t TypeCode = 38;

    GaugeGroup(GaugeModel* model, const ItemPtr& item);
    ~GaugeGroup() override;

    void defineProperties(kelm::Properties& properties) override;
    kelm::String classId() const override;
    kelm::String icon(const kelm::String& suffix) const override;
    kelm::String svgIcon() const override;
    void initDefaults(const GaugeRect& rectangle) override;
    GaugeSize defaultSize() const override;
    void draw(GaugeRenderer& renderer) override;
    void drawOverlay(GaugeRenderer& renderer) override;
    kelm::String description() const override;
    bool isAnimated() const override;
    GaugeGroup* asGroup() override;
    std::shared_ptr<Gauge> childAt(int index) const override;
    int childCount() const override;
    // kelm::Exception "GaugeGroup::depthOrderNext: group does not have any children" when empty.
    std::uint16_t depthOrderNext() const override;
    void copyToClipboard(GaugeCopyData& data) override;
    // Named "Group" in memory; kelm::InternalException "Invalid Group UUID" for a nil UUID.
    void addToSetup(const GaugeRect& rectangle) override;
    void updateLayout() override;
    bool groupFlag() const override { return m_groupFlag; }
    void setGroupFlag(bool flag) override;
    std::shared_ptr<Gauge> sharedFromItem(const ItemPtr& item) override;
    void add(const GaugeRect& rectangle) override;
    void load() override;
    std::uint16_t setDepthOrder(std::uint16_t n) override;
    void saveDepthOrder() override;
    void setRectangle(const GaugeRect& rectangle) override;
    void moveBy(GaugePoint offset) override;

    // The group's own rows, without its members', built afresh; the group's set and its
    // members' sets stay as they are.
    kelm::Properties& ownProperties();

    const kelm::Uuid& uuid() const { return m_uuid; }
    // The UUID the group item holds now (nil when unreadable).
    kelm::Uuid readUuid() const;
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded) { m_expanded = expanded; }

    const std::vector<std::shared_ptr<Gauge>>& children() const { return m_children; }
    int indexOf(const Gauge& child) const;
    // The undoable insertion: kelm::Exception "GaugeGroup::insertImpl: Invalid insert
    // position" beyond the count, "GaugeGroup::insertImpl: Node should be detached before
    // insert/append" for a child with a live parent; nothing changes then.
    void insertImpl(int index, const std::shared_ptr<Gauge>& child);
    // Parent and list only.
    void insertAt(int index, const std::shared_ptr<Gauge>& child);
    void append(const std::shared_ptr<Gauge>& child) { insertAt(childCount(), child); }
    // Before the first child whose item stands further back in the gauge group.
    void insertByItemOrder(const std::shared_ptr<Gauge>& child);
    // The undoable removal; the child's group reference goes with it.
    void remove(const std::shared_ptr<Gauge>& child);
    // Parent and list only, no undo and no report.
    void detachChild(Gauge& child);
    void clearChildren() { m_children.clear(); }
    // Children, and theirs, in the order of their items in the gauge group.
    void sortChildrenByItemOrder();

    // Each answers whether it changed anything.
    bool lower(const Gauge& child);
    bool raise(const Gauge& child);
    bool lowerToBottom(const Gauge& child);
    bool raiseToTop(const Gauge& child);
    bool canLower(const Gauge& child) const;
    bool canRaise(const Gauge& child) const;
    void childrenChanged();

    // In child order: a supported gauge runs its check, any other is collected; a group is
    // entered either way, right after its own turn.
    void collectUnsupportedGauges(UnsupportedGaugeWalk& walk);

protected:
    std::unique_ptr<kelm::Properties> makePropertySet() override;

private:
    void drawChildren(GaugeRenderer& renderer, bool overlay);
    // The child's item is in the setup and names a group of this group's UUID as its group.
    bool isStoredMember(const Gauge& child) const;
    Gauge* firstWithItem(const SetupItem* target);

    std::vector<std::shared_ptr<Gauge>> m_children;
    kelm::Uuid m_uuid;
    bool m_groupFlag = false;
    bool m_expanded = true;
    std::unique_ptr<kelm::Properties> m_ownProperties;
    std::unique_ptr<kelm::Properties> m_storedProperties;
    MultiProperties* m_multiProperties = nullptr;
    kelm::SignalConnection m_sourcesConnection;
};

class GaugeRoot final : public GaugeGroup
{
public:
    explicit GaugeRoot(GaugeModel* model);

    // kelm::Exception "GaugeRoot::removeFromSetup invalid operation" and the like.
    void removeFromSetup() override;
    void add(const GaugeRect& rectangle) override;
    void load() override;
    void updateLayout() override {}
    kelm::Uuid groupUuid() const override { return {}; }
    std::shared_ptr<Gauge> sharedFromItem(const ItemPtr& item) override;

    // Pre-order numbers from 0 over the children; the root takes none.
    void renumberDepthOrder();
    void saveAllDepthOrders();
};
