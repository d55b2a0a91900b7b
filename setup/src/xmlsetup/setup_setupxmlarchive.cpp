/*
 * Runs an export or import of the setup through the archive document and holds helpers its
 * sections share. save() writes the sections under the current element; load() reads them in a
 * different order, so that what other sections refer to exists first, and channel inputs wait in a
 * pending list until bindPendingInputs(). The name checks walk nodes by index and leave the
 * document's cursor where it is. Messages take the line of the input being bound, or else a line
 * from the document.
 */
#include "xmlsetup/setup_setupxmlarchive.h"

#include "document/setup_checkmodel.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"
#include "storage_valueinterface.h"

#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"
#include "xml/kelm_archivexmldoc.h"
#include "xml/kelm_xmldoc.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

kelm::String attributeAsWritten(const kelm::ArchiveXmlDoc& document, std::string_view name)
{
    const kelm::XmlDoc& xml = *document.document();
    const kelm::XmlNodeIndex attribute = xml.findAttribute(document.cursor().current(), name);
    kelm::String text;
    if (attribute != 0)
        xml.readSpanString(attribute, xml.attributeValueSpan(attribute), text, kelm::XmlReadFlag::NoNormalizing);
    return text;
}

bool writesSensorElement(std::uint16_t kindTypeId, bool predefined)
{
    if (!predefined)
        return true;
    return kindTypeId == TID_MATHS || kindTypeId == TID_ALARM || kindTypeId == TID_EVENT_MGR || kindTypeId == TID_ON_CHANGE;
}

std::string_view elementNameOf(const kelm::XmlDoc& document, std::uint32_t element, std::string& pieces)
{
    const kelm::XmlSpan span = document.nameSpan(element);
    const std::string_view name = document.nameView(element);
    // A view shorter than the span means the store holds the name in parts, which are then joined
    // into pieces. That result points into pieces, so it holds only until the string is next
    // changed.
    if (name.size() == span.length)
        return name;
    pieces = document.spanBytes(span);
    return pieces;
}

void renameWithDependents(SetupItem& item, const kelm::String& name)
{
    if (item.getString(VID_NAME) == name)
        return;
    // Gathered before the rename: dependents refer to the item by its name, so a search made
    // afterwards could miss those still holding the old one.
    const std::vector<kelm::RCPtr<SetupItem>> dependents = item.collectDependents();
    item.setString(VID_NAME, name);
    for (const kelm::RCPtr<SetupItem>& dependent : dependents)
        if (dependent && dependent->hasValue(VID_NAME))
            dependent->setString(VID_NAME, name);
}

bool SetupXmlArchive::readName(std::string_view child, kelm::String& name)
{
    const bool read = m_document.serializeChild(child, name);
    // Applied even when the child is missing, so a name passed in as a default also leaves in
    // stored form.
    name = storedTextForm(name);
    return read;
}

void SetupXmlArchive::InputsScope::open()
{
    if (m_open)
        return;
    m_document.beginElement("inputs");
    // Set only once the element is open, so a throwing beginElement leaves nothing for the
    // destructor to close.
    m_open = true;
}

void SetupXmlArchive::InputsScope::close()
{
    if (!m_open)
        return;
    // Cleared before endElement, so that if it throws, the destructor's close() does not try to
    // end the element again.
    m_open = false;
    m_document.endElement();
}

SetupXmlArchive::SetupXmlArchive(SetupModel& setup, kelm::ArchiveXmlDoc& document, SetupXmlReport& report)
    : m_setup(setup),
      m_document(document),
      m_report(report),
      m_byteOrderWords{{1, L"msb_first"}, {0, L"lsb_first"}},
      m_dataTypeWords{{0, L"signed"}, {1, L"unsigned"}, {2, L"float"}, {3, L"double"}},
      m_unitsModeWords{{0, L"Disallowed"}, {1, L"Override"}, {2, L"Preferences"}, {3, L"MatchOutput"}}
{
}

const kelm::String* SetupXmlArchive::wordOf(const WordTable& table, int code)
{
    const auto found = table.find(code);
    return found == table.end() ? nullptr : &found->second;
}

std::optional<int> SetupXmlArchive::codeOf(const WordTable& table, const kelm::String& word)
{
    // The table is keyed by code, so finding a word takes a scan; if two codes shared a word, the
    // lower would win. In the byte order table "msb_first" gives 1.
    for (const auto& [code, text] : table)
        if (text == word)
            return code;
    return std::nullopt;
}

int SetupXmlArchive::bindingLine() const
{
    return m_bindingPlace ? m_bindingPlace->currentLine() : 0;
}

int SetupXmlArchive::currentLine() const
{
    const int line = bindingLine();
    return line != 0 ? line : m_document.currentLine();
}

int SetupXmlArchive::failureLine() const
{
    const int line = bindingLine();
    return line != 0 ? line : m_document.lastReadLine();
}

void SetupXmlArchive::addError(const kelm::String& text)
{
    m_report.addError(text, currentLine());
}

void SetupXmlArchive::addWarning(const kelm::String& text)
{
    m_report.addWarning(text, currentLine());
}

void SetupXmlArchive::checkChildNames(std::initializer_list<std::string_view> names)
{
    checkChildrenOf(m_document.cursor().current(), names);
}

void SetupXmlArchive::checkChildNamesOf(std::string_view element, std::initializer_list<std::string_view> names)
{
    const kelm::XmlDoc& document = *m_document.document();
    for (kelm::XmlNodeIndex child = document.firstChild(m_document.cursor().current()); child != 0;
         child = document.nextSibling(child)) {
        if (document.kind(child) == kelm::XmlNodeKind::Element && document.nameEquals(child, element)) {
            checkChildrenOf(child, names);
            return;
        }
    }
}

void SetupXmlArchive::checkChildrenOf(std::uint32_t parent, std::initializer_list<std::string_view> names)
{
    const kelm::XmlDoc& document = *m_document.document();
    if (document.kind(parent) != kelm::XmlNodeKind::Element)
        return;
    // Every element of a record is checked: its name is taken once and compared as it lies,
    // and the parent's name is made only for a warning.
    std::optional<kelm::String> parentName;
    std::string pieces;
    for (kelm::XmlNodeIndex child = document.firstChild(parent); child != 0; child = document.nextSibling(child)) {
        if (document.kind(child) != kelm::XmlNodeKind::Element)
            continue;
        // The view is used up within this comparison, because the next child may overwrite pieces.
        if (std::find(names.begin(), names.end(), elementNameOf(document, child, pieces)) != names.end())
            continue;
        if (!parentName)
            parentName = kelm::String::fromUtf8(document.spanBytes(document.nameSpan(parent)));
        // Goes straight to the report with the child's own line; addWarning would give the line of
        // the document or of the input being bound.
        m_report.addWarning(kelm::translate(L"Unknown element \"%0\" in \"%1\"")
                                .arg(kelm::String::fromUtf8(document.spanBytes(document.nameSpan(child))))
                                .arg(*parentName),
                            document.lineOf(child));
    }
}

void SetupXmlArchive::save()
{
    const DisplayDefinition& definition = m_setup.displayDefinition();
    std::uint32_t width = definition.width;
    std::uint32_t height = definition.height;
    m_document.serializeAttribute("screen_width", width);
    m_document.serializeAttribute("screen_height", height);
    saveCanPorts();
    saveChannels();
    savePages();
    const kelm::RCPtr<SetupItem> setupItem = m_setup.setupItem();
    if (setupItem && setupItem->childCount(TID_COLOUR_GRADIENT) >= 2)
        saveColourMapPresets();
    saveSharedSensors();
    if (m_setup.graphicModelOrNull())
        saveGraphics();
    serializeLeds();
    serializeLogging();
}

void SetupXmlArchive::load()
{
    // An element not listed here only causes a warning, and the load goes on.
    checkChildNames({"notes", "can_ports", "channels", "pages", "colour_map_presets", "shared_sensors", "graphics",
                     "leds", "led_rules", "log_always", "loop_logging", "single_trigger", "start_trigger",
                     "stop_trigger"});
    m_setup.setupCheckModel().setEnabled(false);
    // Spans all the sections below, since the model logs a warning for storage edits made outside
    // an undo macro.
    kelm::SetupUndoScope scope(m_setup, kelm::translate(L"Import Setup"));
    if (m_setup.graphicModelOrNull())
        loadGraphics();
    loadColourMapPresets();
    loadSharedSensors();
    loadCanPorts();
    loadChannels();
    // Waits until the ports and channels are loaded, since an input may name a channel whose
    // record comes later in the file.
    bindPendingInputs();
    loadPages();
    serializeLeds();
    serializeLogging();
    // A second pass, for inputs queued by the sections read after the first.
    bindPendingInputs();
}
