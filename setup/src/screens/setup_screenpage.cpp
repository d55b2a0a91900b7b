/*
 * Holds a page's colours and font twice: in the setup item, where they are stored, and in
 * m_defaults, which drawing and the getters read. Setters update the cache and then the item; an
 * event on the item refreshes the cache. Events inside an update bracket merely set m_modified,
 * and the end of the bracket turns that into one higher revision and one pageChanged signal. Pages
 * with a screen register as listeners and own a gauge model; pages over a bare item do neither,
 * and many methods also cope with a null item. The property set at the end works through the same
 * getters and setters.
 */
#include "screens/setup_screenpage.h"

#include "catalogue/setup_displaydefinition.h"
#include "document/setup_itemadaptor.h"
#include "document/setup_packedcolour.h"
#include "fonts/setup_fonts.h"
#include "fonts/setup_gaugefontvalues.h"
#include "gauges/setup_gaugedescriptors.h"
#include "gauges/setup_gaugemodel.h"
#include "graphics/setup_graphic.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_screen.h"
#include "screens/setup_tagsmodel.h"

#include "storage_ids.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "data/kelm_uuid.h"
#include "model/kelm_properties.h"
#include "model/kelm_setupundoscope.h"
#include "model/kelm_undopropertypolicy.h"
#include "model/kelm_valuepolicies.h"
#include "xml/kelm_helpid.h"

#include <wx/colour.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// The number of the splash screen, whose duration the "EVENT MGR" channel holds.
constexpr std::uint16_t SplashPageNumber = 253;

// One descriptor per help id, made on first use and shared by every page.
std::shared_ptr<PropInfo> screenDescriptor(const PropertyCategoryInfo& category, const char* id)
{
    // The id alone is the key: a later call with the same id and another category gets the
    // descriptor made for the first category.
    static std::map<std::string, std::shared_ptr<PropInfo>> descriptors;
    // A reference into the map, so the assignment below fills the entry. If making the descriptor
    // throws, the entry stays empty and the next call tries again.
    std::shared_ptr<PropInfo>& info = descriptors[id];
    if (!info)
        info = makePropInfo(category, kelm::findHelpEntry(id), 0);
    return info;
}

// The trigger rows show a fixed text; their editors come with the toolkit.
struct TriggerRowPolicy : kelm::PropertyPolicy
{
    kelm::String text;

    kelm::String textOf(Setup* /*setup*/) const { return text; }
    kelm::Variant variantOf(Setup* /*setup*/) const { return kelm::Variant(text); }
    // Neither text nor variant ever parses to a value, so there is nothing an edit of such a row
    // could store.
    std::optional<Setup*> parseText(const kelm::String& /*text*/) const { return std::nullopt; }
    std::optional<Setup*> parseVariant(const kelm::Variant& /*variant*/) const { return std::nullopt; }
};

} // namespace

ScreenPage::ScreenPage(SetupModel& setup, kelm::RCPtr<SetupItemImpl> item) : m_setup(setup), m_item(std::move(item))
{
    // A failed read is put back to 0, the number a page without an item has too. m_screen stays
    // null on this path, which tells the destructor that no listener was registered.
    if (m_item && !m_item->getValue(VID_IDNUM, &m_number, sizeof m_number))
        m_number = 0;
    loadDefaults();
}

ScreenPage::ScreenPage(Screen& screen, std::uint16_t number, kelm::RCPtr<SetupItemImpl> item)
    : m_screen(&screen), m_setup(screen.model()), m_item(std::move(item)), m_number(number)
{
    if (m_item)
        m_item->addListener(this);
    m_setup.addUpdateListener(this);
    // The model receives this page while m_defaults still holds built-in values; load reads the
    // item's settings before it rebuilds the gauges.
    m_ownedGaugeModel = std::make_unique<GaugeModel>(*this);
    m_gaugeModel = m_ownedGaugeModel.get();
    // A gauge change raises the revision at once, so a view comparing revisions sees it without
    // waiting. It also sets m_modified, so the end of the next bracket raises the revision again:
    // from 4 to 5 here, then to 6 together with pageChanged.
    m_gaugeModel->gaugeChanged.connect(this, [this](Gauge* gauge) {
        setModified();
        ++m_revision;
        if (m_screen)
            m_screen->gaugeChanged.emit(gauge);
    });
}

ScreenPage::~ScreenPage()
{
    // Listeners exist just for pages made with a screen. They are removed before anything is torn
    // down, so no setup event reaches a half-destroyed page.
    if (m_screen) {
        m_setup.removeUpdateListener(this);
        if (m_item)
            m_item->removeListener(this);
    }
    // The properties hold pointers to this page, so they go first. The plain model pointer is
    // cleared before the model is destroyed, so gaugeModel() answers null while the tree comes
    // down.
    m_properties.reset();
    m_gaugeModel = nullptr;
    m_ownedGaugeModel.reset();
}

void ScreenPage::setNumber(std::uint16_t number)
{
    // Setting the same number again is no change and leaves the revision alone. A real change
    // raises the revision but emits no signal from here.
    if (number == m_number)
        return;
    m_number = number;
    ++m_revision;
}

void ScreenPage::load()
{
    // The settings are read before the gauges, so the cache is current when the tree is rebuilt. A
    // model handed in through setGaugeModel is not reloaded; that is left to its owner.
    ++m_revision;
    loadDefaults();
    if (m_ownedGaugeModel)
        m_ownedGaugeModel->reload();
}

void ScreenPage::loadDefaults()
{
    // Starting from fresh built-in values matters on a repeated read: a colour that is no longer
    // in the item returns to its built-in value instead of keeping the one cached last.
    const GaugePageDefaults builtIn;
    m_defaults = builtIn;
    if (!m_item)
        return;
    const auto read = [this](std::uint16_t vid, GaugePageDefaults::Colour fallback) {
        const wxColour c = m_item->getColour(vid, packColour(fallback));
        // Alpha is fixed at opaque, as in writeColour, so a colour read back from the item equals
        // the one cached when it was written.
        return GaugePageDefaults::Colour{c.Red(), c.Green(), c.Blue(), 0xFF};
    };
    m_defaults.screen = read(VID_SCREEN_RGB, builtIn.screen);
    m_defaults.background = read(VID_BK_RGB, builtIn.background);
    m_defaults.line = read(VID_LINE_RGB, builtIn.line);
    m_defaults.fill = read(VID_FILL_RGB, builtIn.fill);
    m_defaults.text = read(VID_TEXT_RGB, builtIn.text);
    m_defaults.warning = read(VID_WARNING_RGB, builtIn.warning);
    m_defaults.font = fromItem(SetupItemAdaptor(m_item));
}

kelm::RCPtr<SetupItem> ScreenPage::createGroupNode(const kelm::String& name)
{
    const kelm::Uuid uuid(kelm::Uuid::Create);
    kelm::RCPtr<SetupItem> node = m_item ? m_item->insertChild(TID_GAUGE, -1) : kelm::RCPtr<SetupItem>();
    // A page without an item ends here too, since its node is null. Callers therefore get an
    // attached node or an exception, never null.
    if (!node || !node->isAttached())
        throw kelm::Exception(kelm::translate(L"Failed to create Group node"));
    node->setString(VID_NAME, name);
    // The kind is written as 16 bits, the width with which isDefaultPage reads VID_GAUGE.
    node->insertValueT(VID_GAUGE, std::uint16_t{38});
    node->setUuid(uuid);
    return node;
}

// ---- settings ----

kelm::String ScreenPage::name() const
{
    return m_item ? m_item->getString(VID_NAME) : kelm::String();
}

void ScreenPage::setName(const kelm::String& name)
{
    if (m_item)
        m_item->setString(VID_NAME, name);
}

void ScreenPage::writeColour(std::uint16_t vid, Colour& cached, const Colour& colour)
{
    // Whatever alpha comes in is dropped: {10, 20, 30, 128} is cached as {10, 20, 30, 255}.
    // Caching happens before the item is tested, so a page without an item still takes the colour,
    // though nothing is stored.
    cached = Colour{colour.red, colour.green, colour.blue, 0xFF};
    if (m_item)
        m_item->setColour(vid, packColour(cached));
}

void ScreenPage::setScreenColour(const Colour& colour)
{
    writeColour(VID_SCREEN_RGB, m_defaults.screen, colour);
}

void ScreenPage::setBackgroundColour(const Colour& colour)
{
    writeColour(VID_BK_RGB, m_defaults.background, colour);
}

void ScreenPage::setLineColour(const Colour& colour)
{
    writeColour(VID_LINE_RGB, m_defaults.line, colour);
}

void ScreenPage::setFillColour(const Colour& colour)
{
    writeColour(VID_FILL_RGB, m_defaults.fill, colour);
}

void ScreenPage::setTextColour(const Colour& colour)
{
    writeColour(VID_TEXT_RGB, m_defaults.text, colour);
}

void ScreenPage::setWarningColour(const Colour& colour)
{
    writeColour(VID_WARNING_RGB, m_defaults.warning, colour);
}

void ScreenPage::setDefaultFont(const kelm::GaugeFont& font)
{
    // As with the colours, the cache changes even when there is no item to write to.
    m_defaults.font = font;
    if (m_item)
        toItem(font, *m_item);
}

bool ScreenPage::storedBool(std::uint16_t vid, bool absent) const
{
    // The caller decides what a missing value means: a page counts as enabled and in use until
    // told otherwise, but not as favourite or predefined. Any stored byte other than 0 is true.
    std::uint8_t value = 0;
    if (!m_item || !m_item->getValue(vid, &value, sizeof value))
        return absent;
    return value != 0;
}

bool ScreenPage::isSpecialScreen() const
{
    // With nScreens at 10, pages 1 to 10 are ordinary unless flagged as predefined, while 0 and 11
    // are special without any flag.
    return storedBool(VID_PREDEFINED, false) || m_number == 0 || m_number > m_setup.displayDefinition().nScreens;
}

bool ScreenPage::supportsEnable() const
{
    // This answer governs three places that must agree: setEnabled throws without it,
    // toggleEnabled does nothing, and buildProperties leaves out the row.
    if (m_setup.displayDefinition().isType8Family())
        return m_number == 3 || m_number == 4;
    return m_number != 0;
}

bool ScreenPage::isEnabled() const
{
    return storedBool(VID_ENABLED, true);
}

void ScreenPage::setEnabled(bool enabled)
{
    // Tested before the item, so an unsupported page throws even when it has no item to write to.
    if (!supportsEnable())
        throw kelm::Exception(kelm::translate(L"Screen %0 does not support 'enable' property.").arg(m_number));
    if (m_item)
        m_item->insertValueT(VID_ENABLED, std::uint8_t{enabled ? std::uint8_t{1} : std::uint8_t{0}});
}

void ScreenPage::toggleEnabled()
{
    if (!supportsEnable() || !m_item)
        return;
    // The state is read before the write because it picks both the step's name and the new value:
    // an enabled page gives "Disable ..." and stores 0. The scope stays open across setEnabled, so
    // the write belongs to that step.
    const bool enabled = isEnabled();
    const kelm::String title = pageTitle(*m_item, m_number);
    const kelm::SetupUndoScope scope(m_setup, enabled ? kelm::translate(L"Disable %0").arg(title)
                                                      : kelm::translate(L"Enable %0").arg(title));
    setEnabled(!enabled);
}

bool ScreenPage::isFavourite() const
{
    return storedBool(VID_FAVOURITE, false);
}

void ScreenPage::setFavourite(bool favourite)
{
    if (m_item)
        m_item->insertValueT(VID_FAVOURITE, std::uint8_t{favourite ? std::uint8_t{1} : std::uint8_t{0}});
}

bool ScreenPage::isInUse() const
{
    return storedBool(VID_ITEM_IN_USE, true);
}

// ---- anti-aliasing ----

namespace {

// Takes a bare item so that effectiveAntiAlias can ask page 0 without a ScreenPage for it. Three
// answers come from one byte: absent is Default, 0 is No, anything else is Yes.
kelm::YesNoDefault yesNoOf(SetupItem* item, std::uint16_t vid)
{
    std::uint8_t value = 0;
    if (!item || !item->getValue(vid, &value, sizeof value))
        return kelm::YesNoDefault::Default;
    return value != 0 ? kelm::YesNoDefault::Yes : kelm::YesNoDefault::No;
}

} // namespace

kelm::YesNoDefault ScreenPage::storedYesNo(std::uint16_t vid) const
{
    return yesNoOf(m_item.get(), vid);
}

void ScreenPage::setStoredYesNo(std::uint16_t vid, kelm::YesNoDefault value, const kelm::String& undoName)
{
    // Leaving before the scope opens means a page without an item makes no undo step.
    if (!m_item)
        return;
    const kelm::SetupUndoScope scope(m_setup, undoName);
    // Default has no stored form. Deleting the value is what makes yesNoOf answer Default again; a
    // stored 0 would read as No.
    if (value == kelm::YesNoDefault::Default)
        m_item->deleteValue(vid);
    else
        m_item->insertValueT(vid, std::uint8_t{value == kelm::YesNoDefault::Yes ? std::uint8_t{1} : std::uint8_t{0}});
}

kelm::YesNoDefault ScreenPage::antiAlias() const
{
    return storedYesNo(VID_ENABLE_AA_SHAPE);
}

void ScreenPage::setAntiAlias(kelm::YesNoDefault value)
{
    setStoredYesNo(VID_ENABLE_AA_SHAPE, value, kelm::translate(L"Change Screen AA Setting"));
}

kelm::YesNoDefault ScreenPage::fontAntiAlias() const
{
    return storedYesNo(VID_ENABLE_AA_FONT);
}

void ScreenPage::setFontAntiAlias(kelm::YesNoDefault value)
{
    setStoredYesNo(VID_ENABLE_AA_FONT, value, kelm::translate(L"Change Screen Font AA Setting"));
}

bool ScreenPage::effectiveAntiAlias() const
{
    // The first setting that is not Default wins. If page 5 is at Default and page 0 says No, the
    // result is false even when the display's default is true. The font setting plays no part
    // here.
    const kelm::YesNoDefault own = antiAlias();
    if (own != kelm::YesNoDefault::Default)
        return own == kelm::YesNoDefault::Yes;
    // Page 0 skips this step, since it would read its own setting a second time.
    if (m_number != 0) {
        const kelm::RCPtr<SetupItemImpl> allScreens = m_setup.page(0);
        const kelm::YesNoDefault inherited = yesNoOf(allScreens.get(), VID_ENABLE_AA_SHAPE);
        if (inherited != kelm::YesNoDefault::Default)
            return inherited == kelm::YesNoDefault::Yes;
    }
    return m_setup.displayDefinition().defaultAntiAlias;
}

// ---- content ----

void ScreenPage::clear()
{
    // The scope spans the whole removal, so all gauges go in a single step.
    const kelm::SetupUndoScope scope(m_setup, kelm::translate(L"Clear Screen %0").arg(screenIdText(m_setup, m_number)));
    if (m_gaugeModel)
        m_gaugeModel->clear();
}

wxImage ScreenPage::thumbnail() const
{
    std::vector<std::uint8_t> bytes;
    if (!m_item || !m_item->getDataBlob(bytes) || bytes.empty())
        return wxImage();
    wxImage image = decodeImageBytes(bytes);
    return image.IsOk() ? image : wxImage();
}

bool ScreenPage::isDefaultPage() const
{
    // Looks at the item rather than the gauge model, so it also works for a page without a tree.
    // Page 12 qualifies with one gauge of kind 7 reading "12."; a second gauge or the text "12"
    // rules it out.
    if (!m_item || m_item->childCount(TID_GAUGE) != 1)
        return false;
    const kelm::RCPtr<SetupItem> gauge = m_item->childAt(TID_GAUGE, 0);
    std::uint16_t kind = 0;
    if (!gauge || !gauge->getValue(VID_GAUGE, &kind, sizeof kind) || kind != 7)
        return false;
    return gauge->getString(VID_VARSTR) == kelm::String(kelm::translate(L"%0.").arg(m_number));
}

bool ScreenPage::hasKeypadEvents() const
{
    return m_item && m_item->childCount(TID_KEYPAD_EVENT) > 0;
}

bool ScreenPage::isEmpty() const
{
    // The model is asked first and its top-level rows are counted; the item's gauge children are
    // counted when no model is set.
    if (m_gaugeModel)
        return m_gaugeModel->rowCount(kelm::ModelIndex::invalid()) == 0;
    return !m_item || m_item->childCount(TID_GAUGE) == 0;
}

std::pair<std::uint32_t, std::uint32_t> ScreenPage::screenSize() const
{
    const DisplayDefinition& definition = m_setup.displayDefinition();
    return {definition.width, definition.height};
}

// ---- events ----

void ScreenPage::onSetupNodeEvent(const SetupNodeEvent& event)
{
    // Settings are read again just for events on the page's own item; events from other nodes
    // merely mark the page. The cast brings the item to the pointer type the event's node has, so
    // that the two compare.
    if (event.node().get() == static_cast<SetupNode*>(m_item.get()) && event.has(NODE_ITEM | NODE_VALUE_CHANGED))
        loadDefaults();
    m_modified = true;
}

void ScreenPage::onSetupUpdateEnd(bool /*changed*/)
{
    // The page's own flag decides, not the bracket's changed argument: a bracket that altered
    // other parts of the setup leaves this page's revision as it is.
    if (!m_modified)
        return;
    // The revision is raised and the flag cleared before the signal goes out. Receivers thus see
    // the new revision, and a change they make to the page in response stays marked for the next
    // bracket.
    ++m_revision;
    m_modified = false;
    if (m_screen)
        m_screen->pageChanged.emit(m_number);
}

// ---- properties ----

kelm::Properties& ScreenPage::properties()
{
    if (!m_properties) {
        m_properties = std::make_unique<kelm::Properties>(&m_setup);
        buildProperties(*m_properties);
    }
    return *m_properties;
}

kelm::String ScreenPage::idText() const
{
    return screenIdText(m_setup, m_number);
}

double ScreenPage::splashDuration() const
{
    // A missing channel and a missing value both read as 0.0 seconds. Dividing by 1000.0 keeps the
    // fraction: 2500 ms gives 2.5.
    const kelm::RCPtr<SetupItem> channel = m_setup.eventManagerChannel();
    std::uint16_t milliseconds = 0;
    if (!channel || !channel->getValue(VID_MILLISECS, &milliseconds, sizeof milliseconds))
        return 0.0;
    return milliseconds / 1000.0;
}

void ScreenPage::setSplashDuration(double seconds)
{
    const kelm::RCPtr<SetupItem> channel = m_setup.eventManagerChannel();
    if (!channel)
        return;
    // NaN stores nothing rather than an undefined conversion.
    if (std::isnan(seconds))
        return;
    // The seconds shown are ms / 1000, which is seldom an exact binary fraction (1.001 is a hair
    // below it): a nudge far below a millisecond keeps such a value from truncating to the
    // millisecond under it.
    const double milliseconds = std::clamp(seconds * 1000.0 + 1e-6, 0.0, 65535.0);
    // The clamp keeps the value within 16 bits, so the cast drops nothing but the fraction: 1.001
    // s is stored as 1001, 70 s as 65535, and a negative duration as 0.
    channel->insertValueT(VID_MILLISECS, static_cast<std::uint16_t>(milliseconds));
}

Setup* ScreenPage::setupPointer() const
{
    // Gives the trigger rows a value to bind to. Their policy ignores the pointer and shows its
    // fixed text.
    return &m_setup;
}

void ScreenPage::buildProperties(kelm::Properties& properties)
{
    using P = ScreenPage;
    using ColourPolicy = kelm::UndoPropertyPolicy<kelm::ColourPropertyPolicy>;
    using BoolPolicy = kelm::UndoPropertyPolicy<kelm::BoolPropertyPolicy>;
    const DisplayDefinition& definition = m_setup.displayDefinition();

    properties.addProperty(kelm::PropertyAccessorMfnReadOnly<P, kelm::String (P::*)() const>(this, &P::idText),
                           kelm::ReadOnlyStringPolicy(), screenDescriptor(screenCategory(), "screen/screenId"));
    properties.addProperty(this, &P::name, &P::setName, kelm::UndoPropertyPolicy<kelm::StringPropertyPolicy>(),
                           screenDescriptor(screenCategory(), "screen/name"));
    properties.addProperty(this, &P::screenColour, &P::setScreenColour, ColourPolicy(),
                           screenDescriptor(screenCategory(), "screen/colour"));
    // Offering the row on other pages would lead an edit into the exception setEnabled throws.
    if (supportsEnable()) {
        properties.addProperty(this, &P::isEnabled, &P::setEnabled, BoolPolicy(),
                               screenDescriptor(screenCategory(), "screen/enabled"));
    }

    // This property is made by hand rather than by addProperty, so the editor style and the undo
    // target are put into the policy before the property receives it. It binds to the page's item
    // instead of a getter and setter pair.
    kelm::UndoPropertyPolicy<TagsEditorPolicy> tagsPolicy;
    tagsPolicy.editorStyle = properties.editorStyle();
    tagsPolicy.setUndoTarget(properties.undoTarget());
    const std::shared_ptr<PropInfo> tagsInfo = screenDescriptor(tagsCategory(), "screen/tags");
    properties.add(kelm::makeRC<TagsProperty<P>>(this, &P::item, tagsInfo, tagsPolicy), tagsInfo);
    properties.addProperty(this, &P::isFavourite, &P::setFavourite, BoolPolicy(),
                           screenDescriptor(tagsCategory(), "screen/favourite"));

    // The duration is not kept on the page's own item: both accessors go to the event manager
    // channel, whichever page calls them.
    if (m_number == SplashPageNumber) {
        properties.addProperty(this, &P::splashDuration, &P::setSplashDuration,
                               kelm::UndoPropertyPolicy<kelm::RealPropertyPolicy>(),
                               screenDescriptor(splashScreenCategory(), "screen/splashDuration"));
    }
    const auto addTriggerRow = [&](const wchar_t* text, const PropertyCategoryInfo& category, const char* id) {
        TriggerRowPolicy policy;
        policy.text = kelm::translate(text);
        properties.addProperty(kelm::PropertyAccessorMfnReadOnly<P, Setup* (P::*)() const>(this, &P::setupPointer),
                               policy, screenDescriptor(category, id));
    };
    // Two separate tests rather than an else: a display that gives both triggers the same index
    // gets both rows on that page.
    if (m_number == definition.alarmTriggerIndex())
        addTriggerRow(L"{alarms}", alarmTriggersCategory(), "screen/alarmTriggers");
    if (m_number == definition.onChangeTriggerIndex())
        addTriggerRow(L"{triggers}", onChangeTriggersCategory(), "screen/onChangeTriggers");

    properties.addProperty(this, &P::backgroundColour, &P::setBackgroundColour, ColourPolicy(),
                           screenDescriptor(defaultsCategory(), "screen/defaultBgColour"));
    properties.addProperty(this, &P::lineColour, &P::setLineColour, ColourPolicy(),
                           screenDescriptor(defaultsCategory(), "screen/defaultLineColour"));
    properties.addProperty(this, &P::fillColour, &P::setFillColour, ColourPolicy(),
                           screenDescriptor(defaultsCategory(), "screen/defaultFillColour"));
    properties.addProperty(this, &P::textColour, &P::setTextColour, ColourPolicy(),
                           screenDescriptor(defaultsCategory(), "screen/defaultTextColour"));
    properties.addProperty(this, &P::warningColour, &P::setWarningColour, ColourPolicy(),
                           screenDescriptor(defaultsCategory(), "screen/defaultWarningColour"));
    // The policy needs its setup before it is wrapped for undo below.
    GaugeFontPropertyPolicy fonts;
    fonts.setup = setupPointer();
    properties.addProperty(this, &P::fontValue, &P::setDefaultFont, kelm::UndoPropertyPolicy<GaugeFontPropertyPolicy>(fonts),
                           screenDescriptor(defaultsCategory(), "screen/defaultFont"));

    // Without display support the two rows are left out, but values already in the item stay there
    // and effectiveAntiAlias still reads them.
    if (definition.supportsAntiAlias) {
        using E = kelm::YesNoDefault;
        kelm::EnumPolicy<E> policy;
        // Choosing this entry ends in setStoredYesNo, which deletes the stored value instead of
        // writing one.
        policy.defaultValue = static_cast<std::int32_t>(E::Default);
        properties.addProperty(this, &P::antiAlias, &P::setAntiAlias, kelm::UndoPropertyPolicy<kelm::EnumPolicy<E>>(policy),
                               gaugeEnableAADescriptor());
        properties.addProperty(this, &P::fontAntiAlias, &P::setFontAntiAlias,
                               kelm::UndoPropertyPolicy<kelm::EnumPolicy<E>>(policy), gaugeEnableFontAADescriptor());
    }
}
