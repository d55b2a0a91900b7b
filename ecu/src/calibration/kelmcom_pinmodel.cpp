/*
 * Builds the rows in the derived constructors, which call rebuild(): it fills the row vector, and
 * rebuildIndex() then maps values to row positions. Details such as connector pin, labels and
 * description come from computeEntry(), which asks the extension for a matching pin and otherwise
 * describes a fresh pin carrying just the number. A region data change only drops those details,
 * and entryAt() computes them again on the next read. An extension change rebuilds the rows. Rows
 * and flag are mutable because reading through const methods fills them in.
 */
#include "calibration/kelmcom_pinmodel.h"

#include "edx/kelmcom_edxextension.h"
#include "model/kelmcom_calibrationinterface.h"
#include "model/kelmcom_ecuobject.h"
#include "model/kelmcom_kyn.h"

#include "base/kelm_stringarg.h"

#include <cmath>
#include <string>

namespace kelmcom {

namespace {

bool sameNoCase(const kelm::String& a, const kelm::String& b)
{
    return kelm::compareTextNoCase(a, b) == 0;
}

// Which of two names a switch row keeps: an ordinary name beats a group name.
int namePriority(const kelm::String& name)
{
    const std::wstring text = name.toStdWString();
    if (text.empty())
        return 0;
    // Has to come before the "Switch" test, because names starting with "Switches" would match
    // that prefix too and get 1 instead of 2.
    if (text.starts_with(L"Switches"))
        return 2;
    if (text.starts_with(L"Switch"))
        return 1;
    return 3;
}

// Pin "12" with label "MAP" gives "Pin 12 [MAP]"; without a label it gives "Pin 12". An empty pin
// gives empty text even if there is a label.
kelm::String pinText(const kelm::String& pin, const kelm::String& label)
{
    if (pin.empty())
        return {};
    kelm::String text(L"Pin ");
    text += pin;
    if (!label.empty()) {
        text += L" [";
        text += label;
        text += L"]";
    }
    return text;
}

// Unpacks the lowest byte first: 0xFF0000FF becomes 255, 0, 0, 255.
kelm::ModelColour colourOf(std::uint32_t rgba)
{
    return {static_cast<std::uint8_t>(rgba), static_cast<std::uint8_t>(rgba >> 8),
            static_cast<std::uint8_t>(rgba >> 16), static_cast<std::uint8_t>(rgba >> 24)};
}

} // namespace

// The one text serves as both name and display text, as for "O5" or "Unassigned".
PinModelEntry::PinModelEntry(std::int32_t value_, const kelm::String& text_) : value(value_), name(text_), text(text_)
{
}

PinModelEntry::PinModelEntry(std::int32_t value_, const kelm::String& name_, const kelm::String& text_)
    : value(value_), name(name_), text(text_)
{
}

PinModelEntry::PinModelEntry(std::int32_t value_, const kelm::String& name_, const kelm::String& text_,
                             std::uint64_t mask)
    : value(value_), name(name_), text(text_), nameMask(mask)
{
}

// The base.

PinModel::PinModel(ICalibration* calibration) : m_calibration(calibration)
{
    if (calibration) {
        // Changed data can alter how a pin is used but not which rows exist, so dropping the
        // details is enough here.
        calibration->regionDataChanged.connect(this, [this](const std::vector<ChangeDetail>&) { invalidate(); });
        calibration->extensionChanged.connect(this, [this] { rebuild(); });
    }
}

PinModel::~PinModel() = default;

// Null when there is no calibration or it has no extension; the computeEntry() versions test for
// this before searching for pins.
EcuDefExtension* PinModel::extension() const
{
    ICalibration* owner = m_calibration.get();
    return owner ? owner->extension() : nullptr;
}

int PinModel::rowCount(const kelm::ModelIndex&) const
{
    return static_cast<int>(m_entries.size());
}

int PinModel::columnCount(const kelm::ModelIndex&) const
{
    return ColumnCount;
}

// Derived models replace the title of column 0 and pass the other columns on to this one.
kelm::String PinModel::columnTitle(int column, const kelm::ModelIndex&) const
{
    switch (column) {
    case 0:
        return kelm::translate(L"Item");
    case 1:
        return kelm::translate(L"Routing");
    case 2:
        return kelm::translate(L"PU / PD");
    case 3:
        return kelm::translate(L"Connector Pin");
    default:
        return {};
    }
}

bool PinModel::allowsInversion(std::int32_t value) const
{
    return value != 0;
}

// The pointer leads into the row vector, so it must not be kept across rebuild(), which clears
// that vector.
const PinModelEntry* PinModel::entryAt(int row) const
{
    if (row < 0 || static_cast<std::size_t>(row) >= m_entries.size())
        return nullptr;
    // Reading a row re-arms invalidate(), which returns at once while this flag is set. Without
    // the reset, details computed from here on would survive the next data change.
    m_invalidated = false;
    PinModelEntry& entry = m_entries[static_cast<std::size_t>(row)];
    if (!entry.description.computed)
        computeEntry(entry);
    return &entry;
}

// Display text differs by column, while edit text is shared: columns 0 to 2 leave the switch and
// give the error text, or the uses text when there is no error. Column 3 swaps the short label for
// the long one.
kelm::String PinModel::displayText(const kelm::ModelIndex& index, int role) const
{
    if (!isValidIndex(index) || index.column() < 0 || index.column() >= ColumnCount)
        return {};
    if (role != kelm::ValueRole::DisplayText && role != kelm::ValueRole::EditText)
        return {};
    const PinModelEntry* entry = entryAt(index.row());
    if (!entry)
        return {};
    const PinDescription& d = entry->description;
    const bool edit = role == kelm::ValueRole::EditText;
    switch (index.column()) {
    case 0:
        if (!edit)
            return entry->text;
        break;
    case 1:
        if (!edit)
            return d.usesText;
        break;
    case 2:
        if (!edit)
            return d.pullupText;
        break;
    // The column check above leaves only column 3 for this branch.
    default:
        return pinText(entry->connectorPin, edit ? entry->longLabel : entry->shortLabel);
    }
    return d.errorText.empty() ? d.usesText : d.errorText;
}

// Only rows whose description reports a conflict get a colour. The lookup goes through entryAt(),
// so asking for a colour may compute the row's details.
std::optional<kelm::ModelColour> PinModel::attribute(const kelm::ModelIndex& index, int role) const
{
    if (!isValidIndex(index))
        return std::nullopt;
    const PinModelEntry* entry = entryAt(index.row());
    if (!entry || !entry->description.conflict)
        return std::nullopt;
    const kelm::ModelColour colour = colourOf(entry->description.colour);
    if (role == kelm::ValueRole::BackgroundColour)
        return colour;
    if (role != kelm::ValueRole::TextColour)
        return std::nullopt;
    // Dark text on a bright background.
    const int darkness = 255 - static_cast<int>(0.299 * colour.red + 0.587 * colour.green + 0.114 * colour.blue);
    // Yellow (255, 255, 0) weighs 225, so its darkness is 30 and the text is black. Blue (0, 0,
    // 255) weighs 29, so its darkness is 226 and the text is white.
    return darkness < 128 ? colourOf(0xFF000000U) : colourOf(0xFFFFFFFFU);
}

// In the output pin model, 5 gives "O5" and -5 gives "!O5 (Inverted)", because the index leads
// both to the same row. A value without a key, such as 127 there, comes back as plain digits.
kelm::String PinModel::textForValue(std::int32_t value) const
{
    const auto found = m_valueIndex.find(value);
    if (found == m_valueIndex.end())
        return kelm::String::number(value);
    const kelm::String& text = m_entries[found->second].text;
    return isInverted(value) ? kelm::translate(L"!%0 (Inverted)").arg(text) : text;
}

// Reverses textForValue() for row texts, ignoring case. If several rows share a text, the first
// one wins. Plain digits are not parsed, so they match only if a row has that text.
std::int32_t PinModel::valueForText(const kelm::String& text, bool* found) const
{
    auto answer = [found](bool matched, std::int32_t value) {
        if (found)
            *found = matched;
        return value;
    };
    for (const PinModelEntry& entry : m_entries)
        if (sameNoCase(entry.text, text))
            return answer(true, entry.value);
    // "!" and the row text with any 11 characters after it, the length of " (Inverted)".
    constexpr std::size_t Suffix = 11;
    const std::wstring wide = text.toStdWString();
    // The size test keeps the length below from wrapping around. "!O5 (Inverted)" has 14
    // characters, so 14 - 1 - 11 = 2 remain, "O5", and the answer is -5.
    if (wide.size() > Suffix && wide.front() == L'!') {
        const kelm::String rest(wide.substr(1, wide.size() - 1 - Suffix));
        for (const PinModelEntry& entry : m_entries)
            if (sameNoCase(entry.text, rest))
                return answer(true, -entry.value);
    }
    return answer(false, 0);
}

// Rows and index stay as they are, and the labels remain until clearDetails() runs in the next
// computeEntry(). Repeated data changes with no read in between cost one pass over the rows.
void PinModel::invalidate()
{
    if (m_invalidated)
        return;
    m_invalidated = true;
    for (PinModelEntry& entry : m_entries) {
        entry.description = PinDescription();
        entry.connectorPin.clear();
    }
}

// Stores positions in the row vector, so it has to run after the rows are in their final order. If
// two rows share a value, the later one gets the key.
void PinModel::rebuildIndex(bool negated)
{
    m_valueIndex.clear();
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        m_valueIndex[m_entries[i].value] = i;
    if (!negated)
        return;
    // A second pass, so that every row's own value is already a key and try_emplace() cannot
    // displace it. The switch row -128, "Always ON", therefore keeps its key even when a row 128
    // exists.
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        // Negating in 64 bits avoids overflow for INT32_MIN, whose negation does not fit and is
        // skipped by the range test.
        const std::int64_t negation = -std::int64_t{m_entries[i].value};
        if (negation >= INT32_MIN && negation <= INT32_MAX)
            m_valueIndex.try_emplace(static_cast<std::int32_t>(negation), i);
    }
}

// Each computeEntry() starts with this, so an early return cannot leave details from a previous
// computation behind.
void PinModel::clearDetails(PinModelEntry& entry) const
{
    entry.connectorPin.clear();
    entry.shortLabel.clear();
    entry.longLabel.clear();
    entry.description = PinDescription();
}

// Expects clearDetails() to have run, since without a found pin the connector pin and labels are
// not touched. The fresh pin is read only in that case; it lets the description be worked out from
// the number alone.
bool PinModel::computeFromPin(PinModelEntry& entry, const std::shared_ptr<EcuDefExtension::Pin>& found,
                              EcuDefExtension::Pin& fresh) const
{
    if (found) {
        entry.connectorPin = kelm::String::fromUtf8(found->id);
        entry.shortLabel = pinShortLabel(*found);
        entry.longLabel = pinLabel(*found);
        entry.description.update(calibration(), *found);
    } else {
        entry.description.update(calibration(), fresh);
    }
    return true;
}

// Analog inputs.

A2DPinModel::A2DPinModel(ICalibration* calibration) : PinModel(calibration)
{
    rebuild();
}

kelm::String A2DPinModel::columnTitle(int column, const kelm::ModelIndex& parent) const
{
    return column == 0 ? kelm::translate(L"Analog Channel") : PinModel::columnTitle(column, parent);
}

// Channels must be numbered without gaps from 0: the first missing name ends the list, so a row's
// position equals its value. Without a definition there are no rows, yet the range is still 0 to
// 127.
void A2DPinModel::rebuild()
{
    entries().clear();
    const ICalibration* owner = calibration();
    const Kyn* document = owner ? owner->definition() : nullptr;
    for (int i = 0; document && i <= 127; ++i) {
        const kelm::String name = kelm::String(L"Analog %0").arg(i, 2, 10, L'0');
        KynItem* object = document->parameters.find(name);
        if (!object)
            break;
        const kelm::String inputName = object->property(L"input_name");
        // Channel 3 with the input name "MAP" reads "A3: MAP"; if that property is empty, the
        // object's own name takes its place.
        PinModelEntry entry(i, name, kelm::String(L"A%0: %1").arg(i).arg(inputName.empty() ? name : inputName));
        entry.sourceObject = object;
        computeEntry(entry);
        entries().push_back(std::move(entry));
    }
    setRange(0, 127);
    // Analog channels have no inverted form, so negative values get no key and textForValue()
    // shows them as numbers.
    rebuildIndex(false);
}

void A2DPinModel::computeEntry(PinModelEntry& entry) const
{
    clearDetails(entry);
    EcuDefExtension* edx = extension();
    if (!edx)
        return;
    EcuDefExtension::Pin fresh;
    fresh.a2d = {entry.value, true};
    computeFromPin(entry, edx->findPinByA2D(entry.value), fresh);
}

// Output pins.

OutPinModel::OutPinModel(ICalibration* calibration) : PinModel(calibration)
{
    rebuild();
}

kelm::String OutPinModel::columnTitle(int column, const kelm::ModelIndex& parent) const
{
    return column == 0 ? kelm::translate(L"Output Pin") : PinModel::columnTitle(column, parent);
}

// The output numbers are fixed and need no definition. Row 0 is added without details, which
// entryAt() fills in on the first read.
void OutPinModel::rebuild()
{
    entries().clear();
    entries().emplace_back(0, kelm::translate(L"Unassigned"));
    for (int i = 1; i <= 126; ++i) {
        PinModelEntry entry(i, kelm::String(L"O%0").arg(i));
        computeEntry(entry);
        entries().push_back(std::move(entry));
    }
    setRange(-128, 127);
    rebuildIndex(true);
}

void OutPinModel::computeEntry(PinModelEntry& entry) const
{
    clearDetails(entry);
    EcuDefExtension* edx = extension();
    if (!edx)
        return;
    std::shared_ptr<EcuDefExtension::Pin> found = edx->findPinByOutPin(entry.value);
    // Value 0 means no output, so no fresh pin is described for it. Marking it computed keeps
    // entryAt() from repeating the search on each read.
    if (!found && entry.value == 0) {
        entry.description.computed = true;
        return;
    }
    EcuDefExtension::Pin fresh;
    fresh.outPin = {entry.value, true};
    computeFromPin(entry, found, fresh);
}

// PWM outputs.

PwmPinModel::PwmPinModel(ICalibration* calibration) : PinModel(calibration)
{
    rebuild();
}

kelm::String PwmPinModel::columnTitle(int column, const kelm::ModelIndex& parent) const
{
    return column == 0 ? kelm::translate(L"PWM Channel") : PinModel::columnTitle(column, parent);
}

// A channel exists if the definition has its option in either spelling, and the first number with
// neither ends the list. Only the joined spelling, such as "PWM3", is kept as the routing option.
void PwmPinModel::rebuild()
{
    entries().clear();
    entries().emplace_back(0, kelm::translate(L"Unassigned"));
    const ICalibration* owner = calibration();
    const Kyn* document = owner ? owner->definition() : nullptr;
    int n = 1;
    for (; document; ++n) {
        KynItem* spaced = document->options.find(kelm::String(L"PWM %0").arg(n));
        KynItem* joined = document->options.find(kelm::String(L"PWM%0").arg(n));
        if (!spaced && !joined)
            break;
        PinModelEntry entry(n, kelm::String(L"Out PWM%0").arg(n));
        entry.routingObject = joined;
        computeEntry(entry);
        entries().push_back(std::move(entry));
    }
    // n is the first number not found: with eight channels it ends at 9 and the range is -8 to 8.
    // Without a definition it stays 1 and the range is 0 to 0.
    setRange(1 - n, n - 1);
    rebuildIndex(true);
}

// Tries the sources in order: a pin the extension assigns to this PWM channel, then the output
// named by the routing option, then the bare channel number. The routing value is read from the
// calibration, which is one reason a data change must drop the details.
void PwmPinModel::computeEntry(PinModelEntry& entry) const
{
    clearDetails(entry);
    if (entry.value == 0) {
        entry.description.computed = true;
        return;
    }
    EcuDefExtension* edx = extension();
    if (!edx)
        return;
    if (std::shared_ptr<EcuDefExtension::Pin> found = edx->findPinByPwm(entry.value)) {
        // Only fills the parameter; computeFromPin() does not read it when a pin was found.
        EcuDefExtension::Pin unused;
        computeFromPin(entry, found, unused);
        if (found->outPin.present)
            entry.connectorPin += kelm::String(L" (O%0)").arg(found->outPin.value);
        return;
    }
    EcuDefExtension::Pin fresh;
    fresh.pwm = {entry.value, true};
    ICalibration* owner = calibration();
    EcuObject* routing = entry.routingObject ? entry.routingObject->asEcuObject() : nullptr;
    if (!routing || !owner) {
        entry.description.update(owner, fresh);
        return;
    }
    const double current = owner->readObjectRaw(*routing, {}, nullptr).toDouble();
    // The option is read as a double, so a fraction is cut off, and NaN or infinity becomes 0,
    // which counts as not routed.
    const auto o = static_cast<std::int32_t>(std::isfinite(current) ? std::trunc(current) : 0.0);
    if (std::shared_ptr<EcuDefExtension::Pin> pin = o != 0 ? edx->findPinByOutPin(o) : nullptr) {
        EcuDefExtension::Pin unused;
        computeFromPin(entry, pin, unused);
        entry.connectorPin += kelm::String(L" (O%0)").arg(o);
        return;
    }
    // The extension knows no pin for this output, so only its number can be shown, such as "(O5)",
    // and the fresh pin carries both the channel and the output.
    if (o != 0) {
        entry.connectorPin = kelm::String(L"(O%0)").arg(o);
        fresh.outPin = {o, true};
    }
    entry.description.update(owner, fresh);
}

// Switch inputs.

SwitchModel::SwitchModel(ICalibration* calibration) : PinModel(calibration)
{
    rebuild();
}

kelm::String SwitchModel::columnTitle(int column, const kelm::ModelIndex& parent) const
{
    return column == 0 ? kelm::translate(L"Switch") : PinModel::columnTitle(column, parent);
}

// Lays down the two constant rows and placeholders S1 to S127, then replaces placeholders with
// rows for the bits of the group objects found.
void SwitchModel::rebuild()
{
    std::vector<PinModelEntry>& rows = entries();
    rows.clear();
    PinModelEntry off(0, kelm::translate(L"Always OFF"));
    off.stateText = L"OFF";
    PinModelEntry on(-128, kelm::translate(L"Always ON"));
    on.stateText = L"ON";
    rows.push_back(std::move(off));
    rows.push_back(std::move(on));
    const std::size_t base = rows.size();
    for (int k = 1; k <= 127; ++k)
        rows.emplace_back(k, kelm::String(L"S%0").arg(k));

    const ICalibration* owner = calibration();
    const Kyn* document = owner ? owner->definition() : nullptr;
    for (const wchar_t* pattern : {L"Switches#%0", L"Switches group %0"}) {
        // Numbering runs on across the groups of one pattern: a first group of 4 bytes gives 1 to
        // 32 and the next starts at 33. A missing group uses up no numbers. The second pattern
        // starts again at 1, so its rows replace those of the first.
        std::int64_t number = 1;
        for (int d = 1; document && d <= GroupObjects; ++d) {
            KynItem* found = document->parameters.find(kelm::String(pattern).arg(d));
            EcuObject* group = found ? found->asEcuObject() : nullptr;
            if (!group)
                continue;
            const DataRef ref = group->ref();
            const std::vector<EcuObject*> candidates = document->objectsOverlapping(ref);
            // Widened to 64 bits before the multiplication, so that a large size does not
            // overflow.
            for (std::uint64_t bit = 0; bit < std::uint64_t{ref.size} * 8; ++bit, ++number) {
                if (number > INT32_MAX)
                    return;
                const auto value = static_cast<std::int32_t>(number);
                // Bits past the 64th have no mask of their own: such rows carry no source bit
                // and take no single-bit name.
                const std::uint64_t mask = bit < 64 ? std::uint64_t{1} << bit : 0;
                PinModelEntry row(value, kelm::String(), kelm::String(L"S%0").arg(value));
                for (EcuObject* candidate : candidates) {
                    // The group overlaps itself, and its own name would say nothing about a single
                    // bit.
                    if (candidate == group)
                        continue;
                    const std::uint64_t candidateMask = candidate->bitMask();
                    kelm::String name;
                    // An object without a bit mask covers more than one switch, so the bit number
                    // is added to tell the rows apart. An object with a mask names only the row of
                    // exactly that bit.
                    if (candidateMask == 0)
                        name = kelm::String(L"%0, Bit %1").arg(candidate->name()).arg(static_cast<unsigned long long>(bit));
                    else if (mask != 0 && candidateMask == mask)
                        name = candidate->name();
                    else
                        continue;
                    if (namePriority(name) <= namePriority(row.name))
                        continue;
                    row.name = name;
                    row.text = kelm::String(L"S%0: %1").arg(value).arg(name);
                    row.nameMask = candidateMask;
                }
                row.sourceObject = group;
                row.sourceBit = mask;
                // The constant rows come first, so switch 5 lands at 2 + 5 - 1 = 6.
                const std::size_t at = base + static_cast<std::size_t>(number) - 1;
                // Groups with more than 127 bits in total go past the placeholders, and the list
                // grows to hold them.
                if (at >= rows.size())
                    rows.resize(at + 1);
                rows[at] = std::move(row);
            }
        }
    }
    // Runs after all replacements, because a row moved into place would discard details computed
    // for its placeholder.
    for (PinModelEntry& row : rows)
        computeEntry(row);
    rebuildIndex(true);
}

void SwitchModel::computeEntry(PinModelEntry& entry) const
{
    clearDetails(entry);
    EcuDefExtension* edx = extension();
    if (!edx)
        return;
    std::shared_ptr<EcuDefExtension::Pin> found = edx->findPinBySwitch(entry.value);
    // Only "Always OFF" stops here when the extension has no pin for it; "Always ON", value -128,
    // goes on with a fresh pin like the numbered switches.
    if (!found && entry.value == 0) {
        entry.description.computed = true;
        return;
    }
    EcuDefExtension::Pin fresh;
    fresh.swt = {entry.value, true};
    computeFromPin(entry, found, fresh);
}

} // namespace kelmcom
