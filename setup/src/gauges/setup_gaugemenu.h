// The page menu (code 31): a framed box with one line per menu item, the current one marked by a
// ring and drawn in the selected colour. The display moves through it on the up, down and select
// events of the setup's menu control channel, which is the gauge's input. The items are a
// two-column list model whose every change is written at once to the gauge's TID_GROUP children.
#pragma once

#include "gauges/setup_gauge.h"

#include "core/kelm_guardedobject.h"
#include "core/kelm_signal.h"
#include "data/kelm_gaugefont.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"
#include "model/kelm_modelselection.h"
#include "model/kelm_propertypolicy.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class Channel;

struct MenuGaugeItem
{
    kelm::String text;
    std::uint16_t page = 1;
};

using MenuGaugeItemPtr = std::shared_ptr<MenuGaugeItem>;

// "Menu Item" (the text) and "Page" (unsigned decimal, kept in 16 bits).
class MenuGaugeItemTraits : public kelm::ModelTraits<MenuGaugeItemPtr>
{
public:
    MenuGaugeItemTraits();
    kelm::String getDisplayText(const MenuGaugeItemPtr& row, int column) const override;
};

class MenuGaugeItemModel final : public kelm::DequeModel<MenuGaugeItemPtr, MenuGaugeItemTraits>
{
public:
    static constexpr int TextColumn = 0;
    static constexpr int PageColumn = 1;

    // Before row when it is a row, else at the end; then rows-inserted and a change report.
    void insertItem(int row, MenuGaugeItemPtr item);
    // The editor's add: before the first selected row (number 1) or at the end (number count
    // + 1), as "Menu Item <number>" on page <number>.
    void insertNewItem(const kelm::ModelSelection& selection);
    // Replaces every row at once: one rows-inserted for them all.
    void assign(std::vector<MenuGaugeItemPtr> items);
    // The rows, last first, inside the owner's bracket, so that one edit is one step.
    bool removeRows(const kelm::ModelSelection& selection) override;
    using kelm::DequeModel<MenuGaugeItemPtr, MenuGaugeItemTraits>::removeRows;

    // Runs a removal of several rows as one edit; none: as it comes.
    std::function<void(const std::function<void()>&)> removalBracket;
};

// A read-only channel and one of its event numbers; the text is the channel's name (empty once
// the channel is gone). Its editor, which edits the channel's event, comes with the toolkit.
struct ChannelEventPolicy : kelm::PropertyPolicy
{
    using Value = kelm::GuardedPtr<Channel>;

    std::uint8_t eventNumber = 0;

    kelm::String textOf(const Value& channel) const;
    std::optional<Value> parseText(const kelm::String& /*text*/) const { return std::nullopt; }
    kelm::Variant variantOf(const Value& channel) const { return kelm::Variant(textOf(channel)); }
    std::optional<Value> parseVariant(const kelm::Variant& /*variant*/) const { return std::nullopt; }
};

// The top of each line that fits in a menu of the given height: from y 1, one line of
// spacing + text height each, while the line ends inside the frame.
std::vector<int> menuLineTops(int itemCount, int lineHeight, int gaugeHeight);

class MenuGauge final : public Gauge
{
public:
    static constexpr std::uint16_t TypeCode = 31;
    static constexpr std::uint8_t UpEvent = 22;
    static constexpr std::uint8_t DownEvent = 23;
    static constexpr std::uint8_t SelectEvent = 24;

    MenuGauge(GaugeModel* model, const ItemPtr& item);
    ~MenuGauge() override;

    void defineProperties(kelm::Properties& properties) override;
    kelm::String classId() const override;
    kelm::String icon(const kelm::String& suffix) const override;
    kelm::String svgIcon() const override;
    void initDefaults(const GaugeRect& rectangle) override;
    GaugeSize defaultSize() const override;
    void draw(GaugeRenderer& renderer) override;
    kelm::String description() const override;
    void checkSetup(SetupCheckModel& checks) override;
    void add(const GaugeRect& rectangle) override;
    void load() override;
    void updateFromPage() override;

    MenuGaugeItemModel* itemModel() const { return m_items.get(); }
    // Links the input to the menu control channel when it resolves to nothing; true when it
    // had to (also when the setup has no such channel and the link was removed).
    bool linkControlOutput();
    void loadItems();

    const kelm::GaugeFont& font() const { return m_font; }
    void setFont(const kelm::GaugeFont& font);

    VidProperty<VID_BK_RGB, GaugeColour, std::uint32_t> backgroundColour{GaugeColour{0, 0, 0, 0xFF}};
    VidProperty<VID_LINE_RGB, GaugeColour, std::uint32_t> lineColour{GaugeColour{0, 0, 0, 0xFF}};
    VidProperty<VID_TEXT_RGB, GaugeColour, std::uint32_t> textColour{GaugeColour{0, 0, 0, 0xFF}};
    VidProperty<VID_WARNING_RGB, GaugeColour, std::uint32_t> selectedColour{GaugeColour{0, 0, 0, 0xFF}};
    VidProperty<VID_LINE_HEIGHT, std::uint8_t> lineSpacing{2};
    VidProperty<VID_JUSTIFY, kelm::GaugeJustify, std::uint8_t> justify{kelm::GaugeJustify{0}};

private:
    void onItemsInserted(int first, int last);
    void onItemsErased(int first, int last);
    void onItemsChanged(const kelm::ModelSelection& selection);
    void updateRow(int row);
    static void writeItem(SetupItem& child, const MenuGaugeItem& item);
    static void readItem(SetupItem& child, MenuGaugeItem& item);

    kelm::GaugeFont m_font;
    // Counted, so that a grid holding the model keeps it past the gauge.
    kelm::RCPtr<MenuGaugeItemModel> m_items;
    bool m_loadingItems = false;
    kelm::SignalConnection m_inserted;
    kelm::SignalConnection m_removed;
    kelm::SignalConnection m_changed;
};
