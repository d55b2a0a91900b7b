// The pages of the XML setup file: per page its property group, its keypad events, its event
// gauges and its tree of gauges with their own property groups and filter lists. Import fills
// only the pages the new setup has and creates none.
#include "xmlsetup/setup_setupxmlarchive.h"

#include "channels/setup_channel.h"
#include "channels/setup_setupchannel.h"
#include "fonts/setup_fonts.h"
#include "gauges/setup_gauge.h"
#include "gauges/setup_gaugefactory.h"
#include "gauges/setup_gaugegroup.h"
#include "gauges/setup_gaugekinds.h"
#include "gauges/setup_gaugemodel.h"
#include "gauges/setup_gaugepropertyhold.h"
#include "model/setup_setupmodel.h"
#include "screens/setup_screen.h"
#include "screens/setup_screenpage.h"
#include "sensors/setup_sensorproperties.h"

#include "storage_ids.h"

#include "base/kelm_codepage.h"
#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "data/kelm_gaugefont.h"
#include "model/kelm_properties.h"
#include "model/kelm_propertybase2.h"
#include "model/kelm_undopropertypolicy.h"
#include "text/kelm_stringconvert.h"
#include "xml/kelm_archivexmldoc.h"
#include "xml/kelm_xmldoc.h"

#include <obsidia5/obsidia5.h>

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::uint16_t EventGaugeCode = 16;
constexpr std::uint16_t OutputReference = 66;
constexpr std::uint16_t SourceReference = 1;
constexpr std::uint16_t GaugeFilterInputs[] = {66, 75, 76};

using KeyId = VidProperty<VID_KEY_ID, std::uint8_t>;
using EventType = VidProperty<VID_EVENT_TYPE, std::uint8_t>;
using KeyType = VidProperty<VID_IDNUM, std::uint16_t>;
using Priority = VidProperty<VID_PRIORITY, std::uint16_t>;
using ScreenNumber = VidProperty<VID_COUNT, std::uint16_t>;
using EventRate = VidProperty<VID_REL_RATE, std::uint8_t>;
using EventName = VidPropertyString<VID_NAME>;

bool isStored(const kelm::FlatProperty& row)
{
    return row.property && !(row.descriptor && row.descriptor->notArchived());
}

const kelm::String& storedName(const kelm::Property& property)
{
    return property.name().empty() ? property.label() : property.name();
}

// The gauge's set as the file holds it: a group's own rows, not its members'.
kelm::Properties& archivedProperties(Gauge& gauge)
{
    if (GaugeGroup* const group = gauge.asGroup())
        return group->ownProperties();
    return gauge.properties();
}

kelm::RCPtr<SetupGroup> gaugeGroupOf(SetupItem& page)
{
    return page.childGroup(TID_GAUGE, false);
}

bool isEventGauge(SetupItem& item)
{
    std::uint16_t code = 0;
    return item.getValueTP(VID_GAUGE, code) && code == EventGaugeCode;
}

template <class T>
using FontProperty = kelm::PropertyBase2<kelm::IntToType<1>, T, kelm::UndoPropertyPolicy<GaugeFontPropertyPolicy>>;

// A font travels in its own archive form, one child element per field: its property has no
// text to read back.
template <class T>
void serializeFont(FontProperty<T>& font, kelm::Archive& archive)
{
    kelm::GaugeFont value = font.value();
    value.serialize(archive);
    if (archive.isLoading())
        font.setIfDifferent(value);
}

kelm::String referencedName(SetupItem& item, std::uint16_t referenceId)
{
    const kelm::RCPtr<SetupItem> target = item.getReference(referenceId);
    return target ? target->getString(VID_NAME) : kelm::String();
}

// Strictly, whatever the file's other numbers allow: a page number that is not wholly a
// number would put the page's content onto page 0 or another page.
std::uint16_t pageNumberOf(const kelm::String& text)
{
    const std::wstring digits = text.toStdWString();
    std::uint32_t number = 0;
    bool ok = !digits.empty() && digits.size() <= 5;
    for (const wchar_t ch : digits) {
        ok = ok && ch >= L'0' && ch <= L'9';
        number = number * 10 + static_cast<std::uint32_t>(ch - L'0');
    }
    if (!ok || number > 0xFFFF)
        throw kelm::BadStringConversion(
            kelm::translate(L"Converting: \"%1\" to type: %2").arg(text).arg(L"unsigned short"));
    return static_cast<std::uint16_t>(number);
}

} // namespace

kelm::String SetupXmlArchive::propertyElementName(const kelm::String& key)
{
    std::wstring text = key.toStdWString();
    for (const wchar_t* prefix : {L"screen/", L"gauge/", L"Shape/", L"Graph/", L"Warning/"}) {
        const std::wstring word(prefix);
        if (text.compare(0, word.size(), word) == 0)
            text.erase(0, word.size());
    }
    if (const std::size_t bracket = text.find(L'['); bracket != std::wstring::npos)
        text.erase(bracket);
    std::size_t first = 0;
    while (first < text.size() && std::iswspace(static_cast<wint_t>(text[first])))
        ++first;
    std::size_t last = text.size();
    while (last > first && std::iswspace(static_cast<wint_t>(text[last - 1])))
        --last;
    text = text.substr(first, last - first);
    for (wchar_t& ch : text)
        if (ch == L'/' || ch == L' ')
            ch = L'_';
    if (!text.empty() && text.front() >= L'0' && text.front() <= L'9')
        text.insert(0, L"item_");
    // What the steps leave must still be a name the file's reader takes (ASCII letters, "_"
    // and ":" to begin, digits, "-" and "." after): any other character becomes "_", and a
    // name that cannot begin as it stands, the empty one too, gets "item_" in front. The
    // reader derives the same name, so the element is found again.
    const auto isNameStart = [](wchar_t ch) {
        return (ch >= L'A' && ch <= L'Z') || (ch >= L'a' && ch <= L'z') || ch == L'_' || ch == L':';
    };
    for (wchar_t& ch : text)
        if (!isNameStart(ch) && !(ch >= L'0' && ch <= L'9') && ch != L'-' && ch != L'.')
            ch = L'_';
    if (text.empty() || !isNameStart(text.front()))
        text.insert(0, L"item_");
    return kelm::String(text);
}

// The setup item a channel name stands for (channel filter 1, its primary channel's item);
// found tells whether any channel has the name.
kelm::RCPtr<SetupItem> SetupXmlArchive::channelItemNamed(const kelm::String& name, bool& found) const
{
    found = false;
    if (name.empty())
        return {};
    const kelm::GuardedPtr<Channel> channel = m_setup.findChannel(name, ChannelFilterFlags::fromWord(1));
    if (!channel)
        return {};
    found = true;
    const kelm::GuardedPtr<SetupChannel> primary = channel->primaryChannel();
    return primary ? primary->item() : kelm::RCPtr<SetupItem>();
}

// ---- property groups ----

SetupXmlArchive::PropertyForm SetupXmlArchive::propertyForm(const kelm::Property& property)
{
    const std::type_info* const type = &typeid(property);
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(type));
    const auto place = static_cast<std::size_t>((address * 0x9E3779B97F4A7C15ull) >> (64 - FormSlotBits));
    FormSlot& slot = m_propertyFormsByType[place];
    if (slot.type == type)
        return slot.form;
    const auto [entry, added] = m_propertyForms.try_emplace(type, PropertyForm::Plain);
    if (added) {
        if (dynamic_cast<const FontProperty<const kelm::GaugeFont&>*>(&property))
            entry->second = PropertyForm::FontByReference;
        else if (dynamic_cast<const FontProperty<kelm::GaugeFont>*>(&property))
            entry->second = PropertyForm::FontByValue;
    }
    slot = {type, entry->second};
    return entry->second;
}

void SetupXmlArchive::serializeProperty(kelm::Property& property, kelm::Archive& archive)
{
    // Every object of one dynamic type has the same bases, so the cast the form stands for holds.
    switch (propertyForm(property)) {
    case PropertyForm::FontByReference:
        serializeFont(static_cast<FontProperty<const kelm::GaugeFont&>&>(property), archive);
        return;
    case PropertyForm::FontByValue:
        serializeFont(static_cast<FontProperty<kelm::GaugeFont>&>(property), archive);
        return;
    case PropertyForm::Plain:
        break;
    }
    property.serialize(archive);
}

SetupXmlArchive::PropertyNames& SetupXmlArchive::propertyNames(const kelm::Property& property)
{
    const kelm::String& stored = storedName(property);
    const std::wstring_view key(stored.wc_str(), stored.length());
    const auto address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key.data()));
    NameSlot& slot = m_propertyNamesByText[static_cast<std::size_t>((address * 0x9E3779B97F4A7C15ull) >> (64 - NameSlotBits))];
    if (slot.entry != nullptr && slot.text == key.data() && slot.entry->first == key)
        return slot.entry->second;
    auto found = m_propertyNames.find(key);
    if (found == m_propertyNames.end()) {
        PropertyNames names;
        names.element = propertyElementName(stored);
        names.elementUtf8 = names.element.toUtf8();
        const auto [id, added] =
            m_elementIds.try_emplace(names.elementUtf8, static_cast<std::uint32_t>(m_elementTakers.size()));
        if (added)
            m_elementTakers.push_back({&id->first, 0, 0});
        names.elementId = id->second;
        found = m_propertyNames.emplace(std::wstring(key), std::move(names)).first;
    }
    slot = {key.data(), &*found};
    return found->second;
}

std::vector<const SetupXmlArchive::PropertyNames*> SetupXmlArchive::propertyShape(kelm::Properties& table)
{
    const auto& rows = table.flatList().rows();
    std::vector<const PropertyNames*> shape;
    shape.reserve(rows.size());
    for (const std::shared_ptr<kelm::FlatProperty>& row : rows)
        if (row && isStored(*row))
            shape.push_back(&propertyNames(*row->property));
    return shape;
}

void SetupXmlArchive::serializeProperties(kelm::ArchiveXmlDoc& document, kelm::Properties& table)
{
    kelm::ArchiveElementScope scope(document, true);
    if (!document.beginElement("properties"))
        return;
    // The rows are held: a property's own write may rebuild the owner's set.
    const auto& list = table.flatList().rows();
    const std::vector<std::shared_ptr<kelm::FlatProperty>> rows(list.begin(), list.end());
    for (const std::shared_ptr<kelm::FlatProperty>& row : rows) {
        if (!row || !isStored(*row))
            continue;
        const PropertyNames& names = propertyNames(*row->property);
        const kelm::String& name = names.element;
        // A key that is all bracket gives no element name: it cannot be stored.
        if (name.empty())
            continue;
        kelm::ArchiveElementScope element(document, true);
        // A property the file does not hold keeps its value.
        if (!document.beginElement(std::string_view(names.elementUtf8)))
            continue;
        try {
            serializeProperty(*row->property, document);
        } catch (const kelm::Exception& e) {
            m_report.addError(kelm::translate(L"Error serializing property '%0': %1").arg(name).arg(e.message()),
                              document.currentLine());
        }
    }
}

void SetupXmlArchive::checkPropertyElements(kelm::ArchiveXmlDoc& document,
                                            const std::vector<const PropertyNames*>& shape)
{
    const kelm::XmlDoc& xml = *document.document();
    kelm::XmlNodeIndex properties = 0;
    for (kelm::XmlNodeIndex child = xml.firstChild(document.cursor().current()); child != 0;
         child = xml.nextSibling(child)) {
        if (xml.kind(child) == kelm::XmlNodeKind::Element && xml.nameEquals(child, "properties")) {
            properties = child;
            break;
        }
    }
    if (properties == 0)
        return;
    // How many elements of each name the stored properties take, kept by the names' numbers
    // and set back to 0 however the check ends.
    std::vector<std::uint32_t>& group = m_groupElements;
    group.clear();
    struct Reset
    {
        std::vector<ElementTaker>& takers;
        const std::vector<std::uint32_t>& group;
        ~Reset()
        {
            for (const std::uint32_t id : group)
                takers[id].count = 0;
        }
    } reset{m_elementTakers, group};
    for (const PropertyNames* const names : shape) {
        ElementTaker& taker = m_elementTakers[names->elementId];
        if (taker.count == 0) {
            taker.place = group.size();
            group.push_back(names->elementId);
        }
        ++taker.count;
    }
    // The file's elements mostly follow the table's order: the taker after the last one that
    // took an element is tried first. Each name has one taker, so either search finds the same.
    std::size_t next = 0;
    std::string name;
    for (kelm::XmlNodeIndex child = xml.firstChild(properties); child != 0; child = xml.nextSibling(child)) {
        if (xml.kind(child) != kelm::XmlNodeKind::Element)
            continue;
        const std::string_view view = elementNameOf(xml, child, name);
        ElementTaker* taker = nullptr;
        if (next < group.size() && *m_elementTakers[group[next]].name == view) {
            taker = &m_elementTakers[group[next]];
        } else if (const auto id = m_elementIds.find(view); id != m_elementIds.end()) {
            taker = &m_elementTakers[id->second];
        }
        if (taker != nullptr && taker->count > 0) {
            --taker->count;
            next = taker->place + 1;
            continue;
        }
        m_report.addWarning(kelm::translate(L"Unknown element \"%0\" in \"%1\"")
                                .arg(kelm::String::fromUtf8(std::string(view)))
                                .arg(L"properties"),
                            xml.lineOf(child));
    }
}

void SetupXmlArchive::loadStablePropertyGroup(const std::function<kelm::Properties*()>& table)
{
    kelm::RCPtr<kelm::ArchiveMemento> snapshot = m_document.createMemento();
    kelm::Properties* set = table();
    std::vector<const PropertyNames*> shape = propertyShape(*set);
    serializeProperties(static_cast<kelm::ArchiveXmlDoc&>(*snapshot), *set);
    // The names of the set as the last read left it, for the check of the file's elements: a
    // read may change a name in its place, so the shape taken before it does not serve.
    std::vector<const PropertyNames*> lastShape;
    // Each read stores only values that differ, so once the set stands still a further read
    // would change nothing.
    for (int repeats = 0; repeats <= MaxPropertyReads; ++repeats) {
        kelm::Properties* const now = table();
        if (now == nullptr) {
            lastShape = propertyShape(*set);
            break;
        }
        set = now;
        std::vector<const PropertyNames*> next = propertyShape(*set);
        if (next == shape || repeats == MaxPropertyReads) {
            lastShape = std::move(next);
            break;
        }
        shape = std::move(next);
        snapshot = m_document.createMemento();
        serializeProperties(static_cast<kelm::ArchiveXmlDoc&>(*snapshot), *set);
    }
    checkPropertyElements(static_cast<kelm::ArchiveXmlDoc&>(*snapshot), lastShape);
}

void SetupXmlArchive::serializePropertyGroup(ScreenPage& page)
{
    if (!m_document.isLoading()) {
        serializeProperties(m_document, page.properties());
        return;
    }
    loadStablePropertyGroup([&page] { return &page.properties(); });
}

void SetupXmlArchive::serializePropertyGroup(Gauge& gauge)
{
    if (!m_document.isLoading()) {
        serializeProperties(m_document, archivedProperties(gauge));
        return;
    }
    // A group's table here is its own rows, not the set its rebuilds make: built each time.
    if (gauge.asGroup()) {
        loadStablePropertyGroup([&gauge] { return &archivedProperties(gauge); });
        return;
    }
    // The rebuilds the writes ask for are held back: the table asked for next is built after
    // the writes before it. A set that nobody asked to rebuild, and that was not rebuilt, has
    // the rows a new build would give, so the read's own set serves the check after it.
    GaugePropertyHold hold(gauge);
    bool built = false;
    loadStablePropertyGroup([&gauge, &hold, &built]() -> kelm::Properties* {
        if (built && !hold.takeChange())
            return nullptr;
        kelm::Properties& set = gauge.properties();
        built = true;
        hold.takeChange();
        return &set;
    });
}

// ---- save ----

void SetupXmlArchive::savePages()
{
    // A setup without its screens model (tools and tests that install no screen) has no
    // pages to give.
    const Screen* const screen = screenOf(m_setup);
    if (!screen)
        return;
    kelm::ArchiveElementScope scope(m_document, true);
    m_document.beginElement("pages");
    savePage(0);
    for (const std::uint16_t number : screen->pageNumbers())
        if (number != 0)
            savePage(number);
}

void SetupXmlArchive::savePage(std::uint16_t pageNumber)
{
    const Screen* const screen = screenOf(m_setup);
    const std::shared_ptr<ScreenPage> page = screen ? screen->screenPage(pageNumber) : nullptr;
    if (!page || !page->pageItem())
        return;
    kelm::ArchiveElementScope scope(m_document, true);
    m_document.beginElement("page");
    m_document.serializeAttribute("id", pageNumber);
    savePageContent(*page);
}

void SetupXmlArchive::savePageContent(ScreenPage& page)
{
    serializePropertyGroup(page);
    saveKeypadEvents(page);
    GaugeModel* const model = page.gaugeModel();
    if (!model)
        return;
    kelm::ArchiveElementScope scope(m_document, true);
    m_document.beginElement("gauges");
    for (const std::shared_ptr<Gauge>& gauge : model->root().children())
        if (gauge)
            saveGauge(*gauge);
}

void SetupXmlArchive::saveKeypadEvents(ScreenPage& page)
{
    SetupItem& pageItem = *page.pageItem();
    if (const std::int32_t count = pageItem.childCount(TID_KEYPAD_EVENT); count > 0) {
        kelm::ArchiveElementScope scope(m_document, true);
        m_document.beginElement("keypad_events");
        for (std::int32_t index = 0; index < count; ++index) {
            const kelm::RCPtr<SetupItem> event = pageItem.childAt(TID_KEYPAD_EVENT, index);
            if (!event)
                continue;
            kelm::ArchiveElementScope element(m_document, true);
            m_document.beginElement("keypad_event");
            exchangeSetting(m_document, L"key_id", KeyId{}, *event);
            exchangeSetting(m_document, L"event_type", EventType{}, *event);
            exchangeSetting(m_document, L"key_type", KeyType{}, *event);
            exchangeSetting(m_document, L"priority", Priority{}, *event);
            exchangeSetting(m_document, L"screen", ScreenNumber{}, *event);
            if (event->getReference(OutputReference)) {
                kelm::String output = referencedName(*event, OutputReference);
                m_document.serializeChild("output", output);
            }
        }
    }

    kelm::ArchiveElementScope scope(m_document, true);
    m_document.beginElement("events");
    const kelm::RCPtr<SetupGroup> gauges = gaugeGroupOf(pageItem);
    for (std::int32_t index = 0; gauges && index < gauges->size(); ++index) {
        const kelm::RCPtr<SetupItem> item = gauges->itemAt(index);
        if (!item || !isEventGauge(*item))
            continue;
        kelm::ArchiveElementScope element(m_document, true);
        m_document.beginElement("event");
        exchangeSetting(m_document, L"name", EventName{}, *item);
        exchangeSetting(m_document, L"rate", EventRate{1}, *item);
        exchangeSetting(m_document, L"key_id", KeyId{}, *item);
        if (item->getReference(SourceReference)) {
            kelm::String source = referencedName(*item, SourceReference);
            m_document.serializeChild("source", source);
        }
    }
}

void SetupXmlArchive::saveGauge(Gauge& gauge)
{
    const std::string word = gaugeTypeCodeName(gauge.typeCode());
    if (word.empty())
        return;
    kelm::ArchiveElementScope scope(m_document, true);
    m_document.beginElement("gauge");
    // The type words are ASCII names: their bytes are the value, with no wide text between.
    if (std::all_of(word.begin(), word.end(), [](char byte) { return byte > 0 && static_cast<unsigned char>(byte) < 0x80; })) {
        m_document.writePlainAttribute("type", word);
    } else {
        kelm::String type = kelm::String::fromUtf8(word.c_str());
        m_document.serializeAttribute("type", type);
    }
    serializePropertyGroup(gauge);
    if (gauge.item())
        for (const std::uint16_t input : GaugeFilterInputs)
            saveFilterList(gauge.item(), input);
    if (GaugeGroup* const group = gauge.asGroup()) {
        kelm::ArchiveElementScope children(m_document, true);
        m_document.beginElement("gauges");
        for (const std::shared_ptr<Gauge>& child : group->children())
            if (child)
                saveGauge(*child);
    }
}

// ---- load ----

void SetupXmlArchive::loadPages()
{
    kelm::ArchiveElementScope scope(m_document, true);
    if (!m_document.beginElement("pages"))
        return;
    checkChildNames({"page"});
    const Screen* const screen = screenOf(m_setup);
    kelm::ArchiveXmlChildElementCursor cursor("page", m_document);
    while (cursor.nextChildElement()) {
        // 65535 is a page number like any other (most display types' alarm page); only a
        // page without a number is passed over.
        kelm::String id;
        if (!m_document.serializeAttribute("id", id)) {
            addError(kelm::translate(L"Invalid page ID"));
            continue;
        }
        const std::uint16_t number = pageNumberOf(id);
        const std::shared_ptr<ScreenPage> page = screen ? screen->screenPage(number) : nullptr;
        if (!page || !page->pageItem())
            continue;
        checkChildNames({"properties", "keypad_events", "events", "gauges"});
        loadPageContent(*page);
    }
}

void SetupXmlArchive::loadPageContent(ScreenPage& page)
{
    serializePropertyGroup(page);
    loadKeypadEvents(page);
    loadGauges(page, nullptr);
}

void SetupXmlArchive::loadKeypadEvents(ScreenPage& page)
{
    const kelm::RCPtr<SetupItemImpl>& pageItem = page.pageItem();
    {
        kelm::ArchiveElementScope scope(m_document, true);
        if (m_document.beginElement("keypad_events")) {
            checkChildNames({"keypad_event"});
            pageItem->childGroup(TID_KEYPAD_EVENT, true);
            pageItem->clearChildGroup(TID_KEYPAD_EVENT);
            kelm::ArchiveXmlChildElementCursor cursor("keypad_event", m_document);
            while (cursor.nextChildElement()) {
                checkChildNames({"key_id", "event_type", "key_type", "priority", "screen", "output"});
                const kelm::RCPtr<SetupItem> event =
                    pageItem->insertChild(TID_KEYPAD_EVENT, pageItem->childCount(TID_KEYPAD_EVENT));
                if (!event)
                    continue;
                exchangeSetting(m_document, L"key_id", KeyId{}, *event);
                exchangeSetting(m_document, L"event_type", EventType{}, *event);
                exchangeSetting(m_document, L"key_type", KeyType{}, *event);
                exchangeSetting(m_document, L"priority", Priority{}, *event);
                exchangeSetting(m_document, L"screen", ScreenNumber{}, *event);
                kelm::String output;
                if (!m_document.serializeChild("output", output) || output.empty())
                    continue;
                bool found = false;
                if (const kelm::RCPtr<SetupItem> target = channelItemNamed(output, found))
                    event->setReference(OutputReference, VID_NAME, *target);
                else if (found)
                    event->removeReference(OutputReference);
                else
                    addWarning(kelm::translate(L"Page %0: Keypad event output not found: %1")
                                   .arg(page.number())
                                   .arg(output));
            }
        }
    }

    kelm::ArchiveElementScope scope(m_document, true);
    if (!m_document.beginElement("events"))
        return;
    checkChildNames({"event"});
    // The page's events by key and name: a file of thousands of events compares each new one
    // with the few of its key and name, not with every gauge of the page.
    std::map<std::pair<std::uint8_t, std::wstring>, std::vector<kelm::RCPtr<SetupItem>>> events;
    const auto eventKey = [](SetupItem& item) {
        return std::make_pair(KeyId{}.readFrom(item), item.getString(VID_NAME).toStdWString());
    };
    if (const kelm::RCPtr<SetupGroup> gauges = gaugeGroupOf(*pageItem))
        for (std::int32_t index = 0; index < gauges->size(); ++index)
            if (const kelm::RCPtr<SetupItem> item = gauges->itemAt(index); item && isEventGauge(*item))
                events[eventKey(*item)].push_back(item);
    kelm::ArchiveXmlChildElementCursor cursor("event", m_document);
    while (cursor.nextChildElement()) {
        checkChildNames({"name", "rate", "key_id", "source"});
        const kelm::RCPtr<SetupItem> event = pageItem->insertChild(TID_GAUGE, pageItem->childCount(TID_GAUGE));
        if (!event)
            continue;
        event->insertValueT<std::uint16_t>(VID_GAUGE, EventGaugeCode);
        exchangeSetting(m_document, L"name", EventName{}, *event);
        exchangeSetting(m_document, L"rate", EventRate{1}, *event);
        exchangeSetting(m_document, L"key_id", KeyId{}, *event);

        // An event the page holds already (equivalent name, same key) is not doubled.
        std::vector<kelm::RCPtr<SetupItem>>& same = events[eventKey(*event)];
        const bool duplicate = std::any_of(same.begin(), same.end(), [&event](const kelm::RCPtr<SetupItem>& other) {
            return other->isAttached() &&
                   OB5_isValueEquivalent(VID_NAME, other->storageItem(), event->storageItem()) != 0;
        });
        if (duplicate) {
            event->removeFromParent();
            continue;
        }
        same.push_back(event);
        kelm::String source;
        if (!m_document.serializeChild("source", source) || source.empty())
            continue;
        bool found = false;
        if (const kelm::RCPtr<SetupItem> target = channelItemNamed(source, found))
            event->setReference(SourceReference, VID_NAME, *target);
        else if (found)
            event->removeReference(SourceReference);
        else
            addWarning(
                kelm::translate(L"%0: Event source not found: %1").arg(event->getString(VID_NAME)).arg(source));
    }
}

void SetupXmlArchive::loadGauges(ScreenPage& page, GaugeGroup* parent, int level)
{
    kelm::ArchiveElementScope scope(m_document, true);
    if (!m_document.beginElement("gauges"))
        return;
    checkChildNames({"gauge"});
    kelm::ArchiveXmlChildElementCursor cursor("gauge", m_document);
    while (cursor.nextChildElement()) {
        if (level > MaxGaugeDepth) {
            if (m_depthReported != &page) {
                m_depthReported = &page;
                addError(kelm::translate(L"Gauge groups nested deeper than %0 levels were not imported")
                             .arg(MaxGaugeDepth));
            }
            return;
        }
        loadGauge(page, parent, level);
    }
}

void SetupXmlArchive::loadGauge(ScreenPage& page, GaugeGroup* parent, int level)
{
    checkChildNames({"properties", "filters", "gauges"});
    kelm::String type;
    m_document.serializeAttribute("type", type);
    const std::uint16_t code = type.empty() ? 0 : gaugeTypeFromName(type.toUtf8());
    if (code == 0) {
        addError(kelm::translate(L"Gauge type not handled: %1").arg(attributeAsWritten(m_document, "type")));
        return;
    }
    GaugeModel* const model = page.gaugeModel();
    const GaugeRect rectangle{{0, 0}, {10, 10}};
    std::shared_ptr<Gauge> gauge;
    if (model)
        gauge = parent ? model->addGauge(code, rectangle, *parent) : model->addGauge(code, rectangle);
    if (!gauge) {
        addError(kelm::translate(L"Gauge could not be created: %1").arg(attributeAsWritten(m_document, "type")));
        return;
    }
    serializePropertyGroup(*gauge);
    loadFilterLists(gauge->item(), true);
    if (GaugeGroup* const group = gauge->asGroup())
        loadGauges(page, group, level + 1);
}
