// The base of every gauge: the live face of one TID_GAUGE item of a screen page. It caches the
// item's name, position and size, keeps them on the display, reports its changes to the page's
// gauge model once per operation, writes every edit back under undo and reloads when the
// storage changes behind it. The geometry rules and the update-scope counting are free
// functions and a small class first, so the kinds share one form of each.
#pragma once

#include "channels/setup_inputmodifierchain.h"
#include "document/setup_node.h"
#include "document/setup_nodeevent.h"
#include "document/setup_packedcolour.h"
#include "gauges/setup_gaugemodel.h"
#include "gauges/setup_gaugepage.h"
#include "sensors/setup_sensorproperties.h"

#include "base/kelm_miscexceptions.h"
#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "data/kelm_colourrgba.h"
#include "data/kelm_gaugefont.h"
#include "data/kelm_uuid.h"
#include "model/kelm_enumnames.h"
#include "model/kelm_properties.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

struct GaugePoint
{
    int x = 0;
    int y = 0;
    bool operator==(const GaugePoint&) const = default;
};

struct GaugeSize
{
    int width = 0;
    int height = 0;
    bool operator==(const GaugeSize&) const = default;
};

struct GaugeRect
{
    GaugePoint position;
    GaugeSize size;
    bool operator==(const GaugeRect&) const = default;
};

// Width and height at least 1 and at most the display's.
GaugeSize clampGaugeSize(GaugeSize size, GaugeSize display);

// The stored position that keeps the box (x + justifyOffset(width), y, width, height) on the
// display. An axis on which the gauge is larger than the display is left as it is, so a gauge
// that cannot fit is never pushed to a negative edge. A null justifyOffset counts as 0.
GaugePoint constrainGaugeRectangle(GaugeRect rect, GaugeSize display,
                                   const std::function<int(int)>& justifyOffset = {});

// The first of base, base1, base2 ... (no separator) that inUse rejects: the names of one page's
// gauges, which is a narrower rule than the setup-wide "base.1" of the setup's unique names.
kelm::String uniqueGaugeName(const kelm::String& base, const std::function<bool(const kelm::String&)>& inUse);

// Open update scopes and a change that arrived inside one. Each call answers whether the gauge
// reports to its model now, so however many changes one compound operation makes, the model
// hears once, when the outermost scope closes.
class GaugeUpdateScopes
{
public:
    void begin();
    // Throws std::logic_error "Gauge::endUpdate() mismatch" with no scope open (the depth
    // stays 0); true when this closed the outermost scope with a change pending.
    bool end();
    // True outside every scope (report at once); inside one the change is kept pending.
    bool notify();

    std::uint16_t depth() const { return m_depth; }
    bool changePending() const { return m_changePending; }

private:
    std::uint16_t m_depth = 0;
    bool m_changePending = false;
};

// A geometry field: the value, the value a missing stored value gives, and an optional
// transform every assignment passes through (loading from the item does not).
template <class T>
struct GaugeValue
{
    T value{};
    T defaultValue{};
    std::function<T(T)> transform;

    explicit GaugeValue(T initial = T{}) : value(initial), defaultValue(initial) {}
    void assign(T candidate) { value = transform ? transform(candidate) : candidate; }
};

class Channel;
class GaugeGroup;
class SetupCheckModel;

// The drawing context handed to draw and drawOverlay (gauges/setup_gaugerenderer.h).
class GaugeRenderer;

// What copyToClipboard hands a gauge's items to. A gauge (or a group with its members) goes
// in between beginGroup and endGroup; GroupScope pairs them, also when the copy fails.
class GaugeCopyData
{
public:
    virtual ~GaugeCopyData() = default;
    virtual void beginGroup() = 0;
    virtual void addItem(const kelm::RCPtr<SetupItem>& item) = 0;
    virtual void endGroup() = 0;
    // The copied gauges take new identities, so that pasting them never makes a second gauge
    // of the same UUID.
    virtual void regenerateObsidiaUuids() = 0;

    class GroupScope
    {
    public:
        explicit GroupScope(GaugeCopyData& data);
        GroupScope(const GroupScope&) = delete;
        GroupScope& operator=(const GroupScope&) = delete;
        // The failure in flight is the one the caller hears of.
        ~GroupScope() noexcept(false);

    private:
        GaugeCopyData& m_data;
        int m_uncaught;
    };
};

// The colour of gauge settings, as the property grid edits it.
using GaugeColour = kelm::ColourRgba<std::uint8_t>;

class Gauge : public std::enable_shared_from_this<Gauge>, public kelm::GuardedObject, public SetupNodeListener
{
public:
    using ItemPtr = kelm::RCPtr<SetupItem>;

    static constexpr std::uint16_t MainInputReference = 66;
    static constexpr std::uint16_t VisibilityInputReference = 106;
    // The cross-reference that names the group item a gauge belongs to.
    static constexpr std::uint16_t GroupReference = 95;

    // The default visibility on the display (VID_VISIBLE).
    VidProperty<VID_VISIBLE, bool, std::uint8_t> visible{true};

    Gauge(const Gauge&) = delete;
    Gauge& operator=(const Gauge&) = delete;
    // Stops listening and releases the item; guarded pointers read null afterwards.
    ~Gauge() override;

    // ---- the slots, in their fixed order ----
    virtual void defineProperties(kelm::Properties& properties);
    // "gaugeClass/" and the kind's id.
    virtual kelm::String classId() const = 0;
    // Icon names only: the kind's icon base name, the suffix and ".png" / ".svg".
    virtual kelm::String icon(const kelm::String& suffix) const = 0;
    virtual kelm::String svgIcon() const = 0;
    // A new gauge's creation defaults. The gauge takes the rectangle it was added with: its
    // position, and its size wherever the kind's size can be set (a kind whose size follows
    // its content keeps that), both kept on the display and stored.
    virtual void initDefaults(const GaugeRect& rectangle) = 0;
    virtual GaugeSize defaultSize() const = 0;
    virtual void draw(GaugeRenderer& renderer) = 0;
    virtual void drawOverlay(GaugeRenderer& renderer);
    virtual kelm::String description() const = 0;
    virtual bool queryAlwaysTrue() const;
    virtual bool isAnimated() const;
    virtual int justifyOffset(int width) const;
    virtual void removeFromSetup();
    virtual GaugeGroup* asGroup();
    virtual std::shared_ptr<Gauge> childAt(int index) const;
    virtual int childCount() const;
    virtual std::uint16_t depthOrderNext() const;
    virtual void copyToClipboard(GaugeCopyData& data);
    virtual void reload();
    // reload, with isReplaying telling whether a history replay asked for it.
    void reloadAs(bool replayed);
    virtual void addToSetup(const GaugeRect& rectangle);
    virtual void refresh();
    virtual void updateLayout();
    virtual bool groupFlag() const;
    virtual void setGroupFlag(bool flag);
    // This gauge when item is its own (std::bad_weak_ptr when no shared pointer owns it).
    virtual std::shared_ptr<Gauge> sharedFromItem(const ItemPtr& item);
    virtual bool supportsDirectColour() const;
    virtual void checkSetup(SetupCheckModel& checks);
    virtual bool unshareModifiers();
    virtual void add(const GaugeRect& rectangle) = 0;
    virtual void load() = 0;
    virtual void updateFromPage();
    virtual std::uint16_t setDepthOrder(std::uint16_t n);
    virtual void saveDepthOrder();
    // The one call that moves and sizes a gauge and stores both (the screen editor's drop
    // and resize): the size cut to the display, then the position kept on it.
    virtual void setRectangle(const GaugeRect& rectangle);
    virtual void moveBy(GaugePoint offset);
    virtual GaugeSize size() const;
    virtual kelm::Uuid groupUuid() const;
    virtual void updateName();
    virtual void setInput(const kelm::GuardedPtr<Channel>& channel);
    virtual void setVisibilityInput(const kelm::GuardedPtr<Channel>& channel);
    virtual void setHeight(int h);
    virtual void setWidth(int w);
    // Memory only, a step of a kind's layout whose caller stores the result; true when the
    // size changed. To give a gauge a size that is kept, setRectangle.
    virtual bool setSize(int w, int h);

    // ---- update scope ----
    void beginUpdate();
    // std::logic_error "Gauge::endUpdate() mismatch" with no scope open.
    void endUpdate();
    // Reports to the model now, or once when the outermost scope closes.
    void notifyChanged();
    std::uint16_t updateDepth() const { return m_scopes.depth(); }

    // ---- identity ----
    const ItemPtr& item() const { return m_item; }
    std::uint16_t typeCode() const { return m_typeCode; }
    GaugeModel* model() const { return m_model; }
    // The model's last act: someone may hold the gauge longer, but it no longer follows its
    // item or reaches the model.
    void forgetModel() noexcept;
    GaugePage& page() const { return m_model->page(); }
    SetupModel& setup() const { return m_model->setup(); }
    const GaugePageDefaults& pageDefaults() const { return page().defaults(); }
    const DisplayDefinition& displayDefinition() const;
    // The live parent group, or null.
    GaugeGroup* parent() const;
    Gauge* parentGauge() const { return m_parent.get(); }
    // Set by the group that takes the gauge in, cleared (null) when it lets it go.
    void setParent(Gauge* group);
    bool isDetached() const { return m_item && !m_item->isAttached(); }
    bool isSelected() const;
    // Whether the editor may change the gauge's size.
    bool isResizable() const { return m_resizable; }
    bool isLoading() const { return m_loading; }
    // True while the gauge loads what an undo or redo gave back: the item holds what the step
    // left, which the load takes as it is instead of deriving it again.
    bool isReplaying() const;
    bool keepName() const { return m_keepName; }
    // The number setDepthOrder gave last.
    std::uint16_t depthOrder() const { return m_depthOrder; }
    // The node of this gauge in the indexes of the gauge model, made on first request.
    GaugeModelPrivate* modelPrivate();

    // ---- naming ----
    const kelm::String& name() const { return m_name; }
    // kelm::PropertyError "Name may not be empty." when text and the default name are empty.
    void setName(const kelm::String& text);
    const kelm::String& displayName() const { return m_displayName; }
    void setDisplayName(const kelm::String& text);
    kelm::String defaultName() const;
    // The title of the class's help entry, else "Gauge".
    kelm::String className() const;
    // The first of base, base1, base2 ... the page does not use yet becomes the name.
    void uniqueName(const kelm::String& base);

    // ---- geometry ----
    GaugePoint storedPosition() const { return {m_x.value, m_y.value}; }
    GaugePoint position() const { return {m_x.value + justifyOffset(m_width.value), m_y.value}; }
    GaugeRect rectangle() const { return {position(), size()}; }
    int singleSize() const { return m_size.value; }
    void setLeft(int x);
    void setTop(int y);
    // Memory only; false when nothing changed.
    bool setPosition(GaugePoint p);
    bool place(const GaugeRect& rectangle);
    void applyPosition();
    void applySize();
    GaugePoint constrainPosition(GaugePoint p) const;
    GaugePoint constrainRectangle(const GaugeRect& rectangle) const;
    GaugePoint constrainMove(GaugePoint offset) const;
    GaugeSize clampSize(GaugeSize size) const;
    GaugeSize storedSize();
    bool savePositionIfChanged();
    bool saveSizeIfChanged();
    void notifyParentLayout();
    void setSizeQuietly(int w, int h);

    // ---- item content ----
    void addBase();
    // loadNames, loadPosition, loadSize, then the visible setting.
    void loadBase();
    void loadNames();
    void loadPosition();
    void loadSize();
    ItemPtr childItemAt(int index) const;
    // The text setting under VID_VARSTR; written only when it differs.
    void setText(VidPropertyString<VID_VARSTR>& member, const kelm::String& text);
    // The kind's format text takes the text (assignFormat, which throws its own error for a bad
    // one); a change is written as VID_FORMAT.
    void setFormat(const kelm::String& text);
    // Nothing for an invalid or equal font; otherwise written into fontItem, the position
    // compensating a changed offset when fontItem is the gauge's own item.
    void setFont(kelm::GaugeFont& member, const kelm::GaugeFont& font, const ItemPtr& fontItem);

    // ---- value operations (defined in setup_gaugevalueproperties.h) ----
    // The stored value, else the default; true when it was present.
    template <class P>
    bool loadValue(P& setting);
    // Writes the setting's value inside the property undo scope, then reports.
    template <class P>
    void saveValue(const P& setting);
    // Nothing for an equal value (colours byte by byte, a NaN always differs); else the value
    // passes the adjust function and is saved.
    template <class P>
    bool setValue(P& setting, const typename P::value_type& v);
    // A write of a compound change whose caller holds the undo scope: the value is written
    // (after adjust) when the item lacks it or holds another one; the setting follows the item.
    // No report of its own.
    template <class P>
    bool storeValue(P& setting, const typename P::value_type& v);
    void setValueU8(std::uint16_t vid, std::uint8_t value);
    void setReal(std::uint16_t vid, double& member, double value);
    void setInt32(std::uint16_t vid, std::int32_t value);
    void setColour(std::uint16_t vid, GaugeColour& member, GaugeColour colour);

    // ---- inputs ----
    std::uint16_t inputReferenceId() const { return m_inputReferenceId; }
    InputModifierChain inputChain(std::uint16_t referenceId) const { return {m_item, referenceId}; }
    kelm::GuardedPtr<Channel> input() const { return referenceAt(m_inputReferenceId); }
    kelm::GuardedPtr<Channel> visibilityInput() const { return referenceAt(VisibilityInputReference); }
    kelm::GuardedPtr<Channel> referenceAt(std::uint16_t referenceId) const;
    void setReferenceAt(std::uint16_t referenceId, const kelm::GuardedPtr<Channel>& channel);
    // The chain at the given chain's reference id takes the given chain's modifiers, then the
    // gauge loads; no undo scope and no report of its own.
    void setInputFilter(const InputModifierChain& chain);
    kelm::String inputDescription() const;
    void checkMissingInput(SetupCheckModel& checks);

    // ---- setup check messages: "<page>: <gauge>: <text>" at the gauge's item ----
    void addCheckInfo(SetupCheckModel& checks, const kelm::String& text);
    void addCheckWarning(SetupCheckModel& checks, const kelm::String& text);
    void addCheckError(SetupCheckModel& checks, const kelm::String& text);

    // ---- anti-aliasing ----
    kelm::YesNoDefault antiAliasing() const;
    void setAntiAliasing(kelm::YesNoDefault value);

    // ---- properties ----
    // Refilled unless the gauge is detached; the set of the previous call is destroyed, which
    // detaches its properties.
    kelm::Properties& properties();
    void refreshProperties();

    // "Gauge Property Change", joining an open step.
    kelm::SetupUndoScope propertyUndoScope() const;

    // A load-time repair: written outside the undo history, the setup's modified state kept.
    void repairValue(const std::function<void(SetupItem&)>& repair);

    // What a kind writes while it is being made: a gauge being added writes into the open step
    // that adds its item; one made while its page opens repairs an older item outside the history.
    void writeAtConstruction(const std::function<void(SetupItem&)>& write);

    // The property makers of a kind's settings (defined in setup_gaugevalueproperties.h); the
    // property is added under its descriptor's category and returned.
    template <class P, class Policy>
    kelm::RCPtr<kelm::Property> addVidProperty(kelm::Properties& properties, P& setting, Policy policy,
                                               std::shared_ptr<kelm::PropertyDescription> descriptor);
    template <class P>
    kelm::RCPtr<kelm::Property> addVidPropertyColour(kelm::Properties& properties, P& setting,
                                                     std::shared_ptr<kelm::PropertyDescription> descriptor);
    template <std::uint16_t Vid>
    kelm::RCPtr<kelm::Property> addVidPropertyString(kelm::Properties& properties, VidPropertyString<Vid>& setting,
                                                     std::shared_ptr<kelm::PropertyDescription> descriptor);
    // The input-filter property of one input (its chain), set through setInputFilter.
    void addInputFilter(std::uint16_t referenceId, std::shared_ptr<kelm::PropertyDescription> descriptor,
                        kelm::Properties& properties);

    // The storage events of the item.
    void onSetupNodeEvent(const SetupNodeEvent& event) override;
    // The reload the model held back to the end of a delivery of events: run (unless the item
    // left meanwhile), or only taken back when the model goes first.
    void runDeferredReload();
    void takeDeferredReload() noexcept
    {
        m_reloadDeferred = false;
        m_deferredReplay = false;
    }

    // The format hook of the kinds that show values: hands the text to the kind's format text
    // and answers whether it changed; formatText is what is stored then. None by default.
    virtual bool assignFormat(const kelm::String& text);
    virtual kelm::String formatText() const;

protected:
    // Kinds that listen to more than their own item stop here too.
    virtual void onModelGone() noexcept {}

    Gauge(GaugeModel* model, const ItemPtr& item, std::uint16_t typeCode);

    // The common property rows.
    void defineNameProperties(kelm::Properties& properties);
    void definePositionProperties(kelm::Properties& properties);
    void defineWidthProperty(kelm::Properties& properties);
    void defineHeightProperty(kelm::Properties& properties);
    void defineSizeProperties(kelm::Properties& properties);
    void defineAntiAliasProperty(kelm::Properties& properties);
    void defineInputFilterProperty(kelm::Properties& properties);
    void defineVisibilityProperties(kelm::Properties& properties);

    void setSingleSize(bool single, bool isHeight = true);
    void setStoresSize(bool stores) { m_storesSize = stores; }
    void setResizable(bool resizable) { m_resizable = resizable; }
    void setKeepName(bool keep) { m_keepName = keep; }
    // The name without a write to the item.
    void setNameInMemory(const kelm::String& name) { m_name = name; }
    void setInputReferenceId(std::uint16_t id) { m_inputReferenceId = id; }
    // For a kind that switches between type codes; memory only, the kind writes VID_GAUGE.
    void setTypeCode(std::uint16_t code) { m_typeCode = code; }
    void recomputeSingleSize();
    // The empty set properties() fills; a group hands out its merged set.
    virtual std::unique_ptr<kelm::Properties> makePropertySet();

    GaugeValue<std::int16_t>& xField() { return m_x; }
    GaugeValue<std::int16_t>& yField() { return m_y; }
    GaugeValue<std::int16_t>& widthField() { return m_width; }
    GaugeValue<std::int16_t>& heightField() { return m_height; }
    GaugeValue<std::int16_t>& sizeField() { return m_size; }

private:
    // Closes the setup's insert bracket, the update scope and the loading flag on every exit.
    class Bracket;

    void syncGroupMembership();
    void writeSize();
    void postCheck(SetupCheckModel& checks, int severity, const kelm::String& text);
    void reportChange();

    GaugeModel* m_model;
    ItemPtr m_item;
    std::uint16_t m_typeCode;
    bool m_singleSize = false;
    bool m_singleSizeIsHeight = true;
    bool m_storesSize = true;
    bool m_loading = false;
    bool m_replaying = false;
    kelm::String m_name;
    kelm::String m_displayName;
    GaugeValue<std::int16_t> m_x{0};
    GaugeValue<std::int16_t> m_y{0};
    GaugeValue<std::int16_t> m_width{30};
    GaugeValue<std::int16_t> m_height{30};
    GaugeValue<std::int16_t> m_size{30};
    bool m_resizable = true;
    bool m_keepName = false;
    kelm::GuardedPtr<Gauge> m_parent;
    std::uint16_t m_depthOrder = 0;
    std::uint16_t m_inputReferenceId = MainInputReference;
    std::unique_ptr<kelm::Properties> m_properties;
    kelm::RCPtr<GaugeModelPrivate> m_modelPrivate;
    GaugeUpdateScopes m_scopes;
    bool m_listening = false;
    bool m_reloadDeferred = false;
    // Every event behind the held-back reload came from a history replay.
    bool m_deferredReplay = false;
};

// A getter or setter of a gauge's bound property: a function of the gauge that captures at
// most a small, trivially copied value (an index, a pointer). It is kept in place and copied
// as bytes: a gauge's table makes a few dozen of them each time it is built, and a
// std::function would make, move and destroy each through calls of its own.
template <class Signature>
class GaugeFunction;

template <class R, class... Args>
class GaugeFunction<R(Args...)>
{
public:
    template <class F>
        requires(!std::is_same_v<std::remove_cvref_t<F>, GaugeFunction> && std::is_invocable_r_v<R, const F&, Args...> &&
                 std::is_trivially_copyable_v<F> && std::is_trivially_destructible_v<F> && sizeof(F) <= 2 * sizeof(void*) &&
                 alignof(F) <= alignof(void*))
    GaugeFunction(F function) noexcept : m_call(&callAs<F>)
    {
        ::new (static_cast<void*>(m_room)) F(function);
    }

    R operator()(Args... args) const { return m_call(m_room, std::forward<Args>(args)...); }

private:
    template <class F>
    static R callAs(const void* room, Args... args)
    {
        return (*std::launder(static_cast<const F*>(room)))(std::forward<Args>(args)...);
    }

    alignas(void*) unsigned char m_room[2 * sizeof(void*)];
    R (*m_call)(const void*, Args...);
};

// A bound property over two functions of the gauge; gone with the gauge.
template <class T>
class GaugeFunctionAccessor
{
public:
    using Value = T;
    static constexpr int Writable = 1;

    GaugeFunctionAccessor(Gauge* gauge, GaugeFunction<T(const Gauge&)> get, GaugeFunction<void(Gauge&, const T&)> set)
        : m_gauge(gauge), m_get(get), m_set(set)
    {
    }

    T get() const
    {
        const Gauge* const gauge = m_gauge.get();
        if (gauge == nullptr)
            throw kelm::ObjectExpiredException();
        return m_get(*gauge);
    }
    void set(const T& v)
    {
        Gauge* const gauge = m_gauge.get();
        if (gauge == nullptr)
            throw kelm::ObjectExpiredException();
        m_set(*gauge, v);
    }
    bool ownerGone() const noexcept { return m_gauge.get() == nullptr; }

private:
    kelm::GuardedPtr<Gauge> m_gauge;
    GaugeFunction<T(const Gauge&)> m_get;
    GaugeFunction<void(Gauge&, const T&)> m_set;
};

template <class T>
class GaugeFunctionReader
{
public:
    using Value = T;
    static constexpr int Writable = 0;

    GaugeFunctionReader(Gauge* gauge, GaugeFunction<T(const Gauge&)> get) : m_gauge(gauge), m_get(get) {}

    T get() const
    {
        const Gauge* const gauge = m_gauge.get();
        if (gauge == nullptr)
            throw kelm::ObjectExpiredException();
        return m_get(*gauge);
    }
    void set(const T& /*v*/) {}
    bool ownerGone() const noexcept { return m_gauge.get() == nullptr; }

private:
    kelm::GuardedPtr<Gauge> m_gauge;
    GaugeFunction<T(const Gauge&)> m_get;
};
