// SetupXmlArchive: one export or import of the XML setup file over the document archive.
// It keeps the word tables, the shared sensors met so far and the channel inputs waiting to
// be bound, runs the sections in their orders and reports what it could not read. The
// sections' halves live in setup_setupxmlarchive<section>.cpp.
//
// Export only reads the setup: every look-up below is one that neither creates nor corrects
// an item. Import fills a new setup that nobody else sees yet.
#pragma once

#include "can/setup_cansetupsignal.h"
#include "channels/setup_channel.h"
#include "document/setup_node.h"
#include "xmlsetup/setup_setupxmlreport.h"

#include "base/kelm_string.h"
#include "core/kelm_guardedobject.h"
#include "core/kelm_rcobject.h"
#include "core/kelm_scopedflag.h"
#include "xml/kelm_xmldoc.h"

#include <boost/container/small_vector.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

class CanPortSettings;
class Gauge;
class GaugeGroup;
class InputModifierChain;
class ScreenPage;
class SetupChannel;
class SetupModel;

namespace kelm {
class ArchiveMemento;
class ArchiveXmlDoc;
class Properties;
class Property;
class XmlDoc;
}

// The kinds whose predefined channels still carry a "sensor" element: "Maths", "Logic",
// "EventManager" and "OnChange"; every channel that is not predefined carries one.
bool writesSensorElement(std::uint16_t kindTypeId, bool predefined);

// Gives the item the name and passes it on to the VID_NAME of every record that depends on it,
// so references keyed by the name keep resolving.
void renameWithDependents(SetupItem& item, const kelm::String& name);

// The attribute of the document's current element as the file writes it, its references read
// and its blanks as they stand (empty when it is missing): what a message about an unknown
// word names, where the reading that looks the word up trims and joins blanks.
kelm::String attributeAsWritten(const kelm::ArchiveXmlDoc& document, std::string_view name);

// An element's name bytes as they lie in the document, or copied into pieces where the store
// holds them in parts. The section readers check every child's name: a copy of each would cost
// more than the comparison.
std::string_view elementNameOf(const kelm::XmlDoc& document, std::uint32_t element, std::string& pieces);

class SetupXmlArchive
{
public:
    using WordTable = std::map<int, kelm::String>;

    // Options of saveChannelRecord.
    static constexpr int ChannelListOption = 512;
    static constexpr int CanOutputOption = 0x10000;
    // The filters one filter list may bring; the rest are left out with a warning.
    static constexpr int MaxFiltersPerList = 64;
    // Gauge groups deeper than this are not imported: the gauge tree's walks recurse.
    static constexpr int MaxGaugeDepth = 32;
    // Reads of one property group after the first at most, for a property set that keeps
    // changing.
    static constexpr int MaxPropertyReads = 1000;

    SetupXmlArchive(SetupModel& setup, kelm::ArchiveXmlDoc& document, SetupXmlReport& report);
    SetupXmlArchive(const SetupXmlArchive&) = delete;
    SetupXmlArchive& operator=(const SetupXmlArchive&) = delete;

    // Into and from the document's current element, the root.
    void save();
    void load();

    // The word of the code, the code of the word (exact); nothing when missing.
    static const kelm::String* wordOf(const WordTable& table, int code);
    static std::optional<int> codeOf(const WordTable& table, const kelm::String& word);

    const WordTable& byteOrderWords() const { return m_byteOrderWords; }
    const WordTable& dataTypeWords() const { return m_dataTypeWords; }
    const WordTable& unitsModeWords() const { return m_unitsModeWords; }

    // The line is the current one of the document, or that of the input being bound.
    void addError(const kelm::String& text);
    void addWarning(const kelm::String& text);
    int currentLine() const;
    // The line a failure that ended the load belongs to: the input being bound, else the
    // value read last.
    int failureLine() const;

    // A name from the child element, taken as the storage will keep it (up to a first NUL):
    // the base names, look-ups and reports made from it must start from the stored form, or
    // a second import of the export makes other names. False when the child is missing.
    bool readName(std::string_view child, kelm::String& name);

    // Warns of every child element of the current element whose name is none of the names.
    void checkChildNames(std::initializer_list<std::string_view> names);
    // The same for the current element's first child element of that name, which is not
    // entered.
    void checkChildNamesOf(std::string_view element, std::initializer_list<std::string_view> names);

    // ---- channel records, shared sensors, inputs and filters ----
    // Opens "inputs" on the first input written and closes it when it ends.
    class InputsScope
    {
    public:
        explicit InputsScope(kelm::ArchiveXmlDoc& document) : m_document(document) {}
        ~InputsScope() { close(); }
        InputsScope(const InputsScope&) = delete;
        InputsScope& operator=(const InputsScope&) = delete;
        void open();
        void close();

    private:
        kelm::ArchiveXmlDoc& m_document;
        bool m_open = false;
    };

    void saveChannelRecord(Channel& channel, int option);
    void saveChannelInput(Channel& channel, std::uint16_t index, InputsScope& inputs);
    void saveItemInput(SetupItem& item, std::uint16_t index, InputsScope& inputs);
    void saveFilterList(const kelm::RCPtr<SetupItem>& item, std::uint16_t index);
    void saveFilters(std::uint16_t id, const InputModifierChain::Items& modifiers);
    void saveSharedSensors();
    void saveSensor(SetupItem& sensor);

    // The record's channel item; null when the record made none or its channel is missing.
    // Inside a run of records (the channel list, a CAN signal's records) the record of a
    // modifier, or of a new channel that names no units, leaves its channel to the run's next
    // flush of the channel model.
    kelm::RCPtr<SetupItem> loadChannelRecord();
    kelm::RCPtr<SetupItem> loadChannelDetails(const kelm::RCPtr<SetupItem>& item);
    // While one lives, every record's channel is read into the channel model as the record is
    // read, as outside a run: the state a run must end in, for the tests that compare the two.
    class PerRecordFlush : kelm::ScopedCount
    {
    public:
        PerRecordFlush() : ScopedCount(s_perRecordFlush) {}
    };
    // Inputs 1 to 64, and for a channel also 67 and 68; any other "id" is a warning and is
    // not kept (65 would replace a channel's sensor reference).
    void loadInputs(const kelm::RCPtr<SetupItem>& item, const kelm::String& inputUnits, bool channelInputs = true);
    void bindPendingInputs();
    // A channel's lists (inputs 1 to 64, 67, 68), or with gaugeInputs a gauge's (66, 75, 76).
    void loadFilterLists(const kelm::RCPtr<SetupItem>& item, bool gaugeInputs = false);
    void loadFilters(InputModifierChain& chain);
    // Whether the current element's filter lists are, node for node, the lists the last
    // loadFilterLists read into the same item, with nothing written since and nothing
    // reported then: a CAN signal's own lists repeat its channel record's, and reading them
    // again would write what they wrote.
    bool repeatsLastFilterLists(const SetupItem& item) const;
    // While one lives, lists that repeat are read again, for the tests that compare the two.
    class RereadRepeatedLists : kelm::ScopedCount
    {
    public:
        RereadRepeatedLists() : ScopedCount(s_rereadRepeatedLists) {}
    };
    void loadSharedSensors();
    kelm::RCPtr<SetupItem> loadSensor();
    kelm::RCPtr<SetupItem> findSharedSensor(std::uint16_t typeId, const kelm::String& name) const;

    // ---- CAN ports and their receive signals ----
    void saveCanPorts();
    void loadCanPorts();
    // A channel of the name exists (channel filter 7).
    bool channelNameInUse(const kelm::String& name) const;

    // ---- channel list, colour map presets, graphics ----
    void saveChannels();
    void loadChannels();
    void saveColourMapPresets();
    void loadColourMapPresets();
    void saveGraphics();
    void loadGraphics();

    // ---- pages, their keypad events, events and gauge trees ----
    void savePages();
    // Nothing when the screen has no page of that number.
    void savePage(std::uint16_t pageNumber);
    void savePageContent(ScreenPage& page);
    void saveKeypadEvents(ScreenPage& page);
    // Nothing for a kind without a type word.
    void saveGauge(Gauge& gauge);
    // Only into the pages the new setup has.
    void loadPages();
    void loadPageContent(ScreenPage& page);
    void loadKeypadEvents(ScreenPage& page);
    // The "gauge" children of the current element's "gauges"; parent null: onto the page.
    void loadGauges(ScreenPage& page, GaugeGroup* parent, int level = 1);
    void loadGauge(ScreenPage& page, GaugeGroup* parent, int level = 1);
    // The object's "properties" under the current element: written once; read again while the
    // read changes which properties the object offers.
    void serializePropertyGroup(ScreenPage& page);
    void serializePropertyGroup(Gauge& gauge);
    // One "properties" element of the document's current element, in the table's order.
    void serializeProperties(kelm::ArchiveXmlDoc& document, kelm::Properties& table);

    // The element a property is stored under: its key (else its label) without the leading
    // folder words, cut at "[", with "_" for "/" and spaces, "item_" before a leading digit.
    static kelm::String propertyElementName(const kelm::String& key);

    // ---- LEDs with their rules, logging: one routine for both directions ----
    void serializeLeds();
    void serializeLogging();

private:
    struct PendingInput
    {
        std::uint16_t index = 0;
        bool source = false;
        kelm::String name;
        kelm::String inputUnits;
        // The input's element, for the line of an entry about its binding: the line is
        // counted only when an entry asks for it (counting builds a table of the whole text).
        kelm::RCPtr<kelm::ArchiveMemento> place;
    };
    struct PendingItem
    {
        kelm::RCPtr<SetupItem> item;
        std::vector<PendingInput> inputs;
    };

    void saveCanPort(CanPortSettings& port, std::uint32_t index, const std::vector<kelm::GuardedPtr<Channel>>& channels);
    void saveCanChannel(const kelm::GuardedPtr<Channel>& channel, const CanSetupSignal& signal, bool obdii);
    void saveCanSignalForm(const CanSetupSignal& signal);
    void loadCanChannels(CanPortSettings& port, bool obdii);
    CanSetupSignal loadCanChannel(CanPortSettings& port, bool obdii, CanSetupSignal::CreationRun& run);
    void loadObdiiSignal(CanSetupSignal& signal, const kelm::String& name);
    void loadCanSignalForm(CanSetupSignal& signal, const kelm::String& name);
    void loadCanSignalRecords(CanSetupSignal& signal);
    void addShared(const kelm::RCPtr<SetupItem>& sensor);
    void bindSource(SetupChannel& channel, std::uint16_t index, const kelm::GuardedPtr<Channel>& source);
    void checkChildrenOf(std::uint32_t parent, std::initializer_list<std::string_view> names);
    // What a stored property's name gives, worked out once per name: every gauge of a kind
    // offers the same names, and a group is read at least twice.
    struct PropertyNames
    {
        kelm::String element;
        // Its bytes: the element name is ASCII, so also the bytes the archive looks it up by.
        std::string elementUtf8;
        // The number of the element name among those met (keys may share one), for the check
        // of a group's elements.
        std::uint32_t elementId = 0;
    };
    struct NarrowNameHash
    {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
    };
    struct WideNameHash
    {
        using is_transparent = void;
        std::size_t operator()(std::wstring_view name) const noexcept { return std::hash<std::wstring_view>{}(name); }
    };
    PropertyNames& propertyNames(const kelm::Property& property);
    // The stored rows' names in table order, as entries of the name cache (their addresses
    // stay put): two sets of one object read alike when their shapes are equal.
    std::vector<const PropertyNames*> propertyShape(kelm::Properties& table);
    // A font property travels in its font's own archive form, every other property in its
    // text form. Which form a class takes is worked out once per class: two dynamic casts per
    // property cost more than the plain property's whole read.
    enum class PropertyForm : std::uint8_t { Plain, FontByReference, FontByValue };
    PropertyForm propertyForm(const kelm::Property& property);
    void serializeProperty(kelm::Property& property, kelm::Archive& archive);
    // The repeated read of one property group; table gives the object's set as it is now, or
    // null when the set it gave last still stands (a new build would give the same rows).
    void loadStablePropertyGroup(const std::function<kelm::Properties*()>& table);
    // Warns of every element of the group's "properties" that no stored property of the shape
    // takes.
    void checkPropertyElements(kelm::ArchiveXmlDoc& document, const std::vector<const PropertyNames*>& shape);
    kelm::RCPtr<SetupItem> channelItemNamed(const kelm::String& name, bool& found) const;
    void checkLedRuleNames();
    void checkLoggerChannelNames();
    PendingItem& pendingFor(const kelm::RCPtr<SetupItem>& item);
    kelm::RCPtr<SetupItem> findOutputItem(const kelm::String& name) const;
    // The raw source of a CAN signal of that name; null for any other channel.
    kelm::GuardedPtr<Channel> rawCanSource(const kelm::String& name) const;
    kelm::RCPtr<SetupItem> createPredefined(const kelm::String& name, bool& alarmExisted);
    void readPredefinedSensor(SetupItem& item, std::uint16_t kindTypeId);
    void replaceSensor(const kelm::RCPtr<SetupItem>& former, const kelm::RCPtr<SetupItem>& now);
    void readUnitsAndMode(Channel& channel, const kelm::String& inputUnits, const kelm::String& outputUnits,
                          const kelm::String& displayUnits, int mode);
    // The item of the output channel of the name, else of the output item of the name.
    kelm::RCPtr<SetupItem> existingChannelItem(const kelm::String& name);
    // Flushes first when an unread channel could change what the channel model answers for
    // the name. Returns the item the look-up finds when settling has asked the model for the
    // name already, else null.
    kelm::RCPtr<SetupItem> settleUnreadFor(const kelm::String& name);
    void flushRecords();
    void addUnread(const kelm::RCPtr<SetupItem>& item);
    // addUnread of an item whose name the caller has just read back as the one given.
    void addUnread(const kelm::RCPtr<SetupItem>& item, const kelm::String& name);
    // A run of records: the channels its records leave unread wait for one flush.
    class RecordRun
    {
    public:
        explicit RecordRun(SetupXmlArchive& archive) : m_archive(archive), m_was(archive.m_inRecordRun)
        {
            archive.m_inRecordRun = true;
        }
        ~RecordRun() { m_archive.m_inRecordRun = m_was; }
        RecordRun(const RecordRun&) = delete;
        RecordRun& operator=(const RecordRun&) = delete;

    private:
        SetupXmlArchive& m_archive;
        bool m_was;
    };

    SetupModel& m_setup;
    kelm::ArchiveXmlDoc& m_document;
    SetupXmlReport& m_report;
    WordTable m_byteOrderWords;
    WordTable m_dataTypeWords;
    WordTable m_unitsModeWords;
    std::vector<kelm::RCPtr<SetupItem>> m_sharedSensors;
    // The first place of each item in the shared-sensor list.
    std::unordered_map<const SetupItem*, std::size_t> m_sharedSensorPositions;
    // In the order the items were first met; the index finds an item's entry.
    std::vector<PendingItem> m_pending;
    std::map<const SetupItem*, std::size_t> m_pendingIndex;
    // The channel items this import created, so a modifier met again reads into its own item.
    std::set<const SetupItem*> m_created;
    // The channel items a run read whose channels the model has not read yet, by their names:
    // a look-up asks only for those whose names begin with the name it looks up.
    std::multimap<std::wstring, kelm::RCPtr<SetupItem>, std::less<>> m_unread;
    bool m_inRecordRun = false;
    // GUI thread only, like the setup.
    static inline int s_perRecordFlush = 0;
    static inline int s_rereadRepeatedLists = 0;
    // What the last loadFilterLists read: its "filters" elements, into which item, the store's
    // revision after it, and whether it reported nothing.
    struct ReadLists
    {
        const SetupItem* item = nullptr;
        boost::container::small_vector<kelm::XmlNodeIndex, 2> lists;
        std::int64_t revision = 0;
        bool quiet = false;
    };
    ReadLists m_lastLists;
    // The element of the input being bound; null outside the binding.
    const kelm::ArchiveXmlDoc* m_bindingPlace = nullptr;
    int bindingLine() const;
    using PropertyNameTable = std::unordered_map<std::wstring, PropertyNames, WideNameHash, std::equal_to<>>;
    PropertyNameTable m_propertyNames;
    // The entries by the address of the name's text, tried first: the names live in their
    // classes' shared descriptors. Whatever the address gives is compared with the text. A
    // slot per hashed address, the last name met there: a few hundred names are met over and
    // over, and a slot two of them share only sends one of them to the table now and then.
    struct NameSlot
    {
        const wchar_t* text = nullptr;
        PropertyNameTable::value_type* entry = nullptr;
    };
    static constexpr std::size_t NameSlotBits = 10;
    std::vector<NameSlot> m_propertyNamesByText = std::vector<NameSlot>(std::size_t{1} << NameSlotBits);
    // The element names met, numbered in the order met, and per number its name, how many
    // stored properties of the group being checked take it (0 between checks) and its place
    // in that group's list of names.
    std::unordered_map<std::string, std::uint32_t, NarrowNameHash, std::equal_to<>> m_elementIds;
    struct ElementTaker
    {
        const std::string* name = nullptr;
        int count = 0;
        std::size_t place = 0;
    };
    std::vector<ElementTaker> m_elementTakers;
    std::vector<std::uint32_t> m_groupElements;
    // By the property's dynamic type; a class with two type_info objects only takes two entries.
    std::unordered_map<const std::type_info*, PropertyForm> m_propertyForms;
    // The type met last in a slot per hashed type address, tried first: a few dozen classes
    // make up every table, and each property asks.
    struct FormSlot
    {
        const std::type_info* type = nullptr;
        PropertyForm form = PropertyForm::Plain;
    };
    static constexpr std::size_t FormSlotBits = 7;
    std::vector<FormSlot> m_propertyFormsByType = std::vector<FormSlot>(std::size_t{1} << FormSlotBits);
    // The filter list of input 1 that the channel record written last ended with: its item and
    // its "filters" element (0 when the list wrote none).
    struct RecordFilters
    {
        const SetupItem* item = nullptr;
        std::uint32_t element = 0;
    };
    RecordFilters m_recordFilters;
    // The receive signals the CAN ports wrote, for the channel list to pass over; unset until
    // the ports are written.
    std::optional<std::unordered_set<const Channel*>> m_receiveSignals;
    // The page whose too deep gauge groups were reported.
    const ScreenPage* m_depthReported = nullptr;
};
