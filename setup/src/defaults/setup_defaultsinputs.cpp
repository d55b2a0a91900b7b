// The display's hardware inputs: A/D items and their raw outputs, the scaled internal
// channels with their conversions, speed inputs, buttons and the shared "x1 scalar".
#include "defaults/setup_defaultsbuilder.h"

#include "defaults/setup_defaultsstorage.h"

#include "storage_ids.h"
#include "storage_items.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"

#include <obsidia5/obsidia5_walks.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using defaults::isAlive;

namespace {

constexpr std::uint16_t OutputTypeChannel = 1;
constexpr const char* X1ScalarName = "x1 scalar";
// The spelling of older setups.
constexpr const char* OldX1ScalarName = "x1 Scalar";

// The reference records that resolve to the target, in pre-order.
std::vector<OB5_Item> referencesTo(OB5_Item target)
{
    std::vector<OB5_Item> records(static_cast<std::size_t>(std::max(OB5_findAllReferences(target, nullptr, 0, 0), 0)));
    if (!records.empty())
        records.resize(static_cast<std::size_t>(std::max(
            OB5_findAllReferences(target, records.data(), static_cast<std::int32_t>(records.size()), 0), 0)));
    return records;
}

// The items of the type id below start, in pre-order: the order a search at any depth meets
// them.
std::vector<OB5_Item> itemsBelow(OB5_Item start, std::uint16_t typeId)
{
    std::vector<OB5_Item> items;
    OB5_visitItemsOfType(
        start, typeId,
        [](void* context, OB5_Item item, OB5_Item, std::uint16_t) {
            static_cast<std::vector<OB5_Item>*>(context)->push_back(item);
        },
        &items);
    return items;
}

// What OB5_findUtf8(start, typeId, VID_NAME, name) answers, given the items of the type below
// start in pre-order: the first of them that is also the first of the name among its
// siblings. The texts compare as the engine's own search compares them; an item deleted since
// the list was made is passed over, as the search would no longer meet it.
OB5_Item firstNamedBelow(const std::vector<OB5_Item>& items, std::uint16_t typeId, const std::string& name)
{
    OB5_Item askedParent = nullptr;
    OB5_Item firstOfParent = nullptr;
    for (const OB5_Item item : items) {
        if (!isAlive(item))
            continue;
        const OB5_Item parent = OB5_getParent(item);
        if (parent != askedParent) {
            askedParent = parent;
            firstOfParent = OB5_findShallowUtf8(parent, typeId, VID_NAME, name.c_str());
        }
        if (firstOfParent == item)
            return item;
    }
    return nullptr;
}

// The first alive child of the type id under one of the names.
OB5_Item findByNames(OB5_Item parent, std::uint16_t typeId, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        if (const OB5_Item found = defaults::findNamedChild(parent, typeId, name))
            return found;
    }
    return nullptr;
}

// Whether the item's name, read as nameOf reads it (its bytes up to the first zero byte), is
// the name: no more than one byte past the name is read, and no string is made, for a scan
// over every scalar of a setup.
bool isNamed(OB5_Item item, std::string_view name)
{
    constexpr std::size_t Room = 64;
    if (name.size() >= Room)
        return defaults::nameOf(item) == name;
    char bytes[Room];
    const std::uint32_t read = OB5_getValue(item, VID_NAME, bytes, name.size() + 1);
    if (read < name.size() || (read > name.size() && bytes[name.size()] != '\0'))
        return false;
    return std::string_view(bytes, name.size()) == name;
}

// Whether stored bytes, read up to their first zero byte, are the name (which holds none):
// most names of a setup differ in their first byte, and none is scanned for its end.
bool readsAs(std::string_view stored, std::string_view name)
{
    if (stored.size() < name.size() || (!name.empty() && stored[0] != name[0]))
        return false;
    return stored.compare(0, name.size(), name) == 0 && (stored.size() == name.size() || stored[name.size()] == '\0');
}

// The scalars of the setup whose names are the name as isNamed reads them, by index: their
// names come in one engine call, not two calls for each scalar of a setup with thousands.
// With a former name, the first scalar of that name (the one a search by name finds) is
// listed too, in its place, and told apart. False when the engine could not hand a name
// over.
struct ScalarsNamed
{
    std::vector<OB5_Item> scalars;
    OB5_Item formerlyNamed = nullptr;
};

bool visitScalarsNamed(OB5_Item setup, std::string_view name, std::string_view formerName, ScalarsNamed& found)
{
    struct Search
    {
        std::string_view name;
        std::string_view formerName;
        ScalarsNamed& found;
    } search{name, formerName, found};
    const auto take = [](void* context, OB5_Item item, std::uint16_t, const void* bytes, std::uint32_t size) {
        Search& into = *static_cast<Search*>(context);
        const std::string_view stored(static_cast<const char*>(bytes), size);
        if (readsAs(stored, into.name)) {
            into.found.scalars.push_back(item);
        } else if (!into.found.formerlyNamed && !into.formerName.empty() && readsAs(stored, into.formerName)) {
            into.found.formerlyNamed = item;
            into.found.scalars.push_back(item);
        }
    };
    return OB5_visitChildValues(setup, TID_SCALAR, VID_NAME, take, &search) == OB5_OK;
}

std::vector<OB5_Item> scalarsNamed(OB5_Item setup, std::string_view name)
{
    ScalarsNamed search;
    if (visitScalarsNamed(setup, name, {}, search))
        return std::move(search.scalars);
    // A name the engine could not hand over: each scalar asked on its own.
    std::vector<OB5_Item> found;
    const std::int32_t count = OB5_getItemCount(setup, TID_SCALAR);
    for (std::int32_t index = 0; index < count; ++index) {
        const OB5_Item scalar = OB5_getItem(setup, TID_SCALAR, index);
        if (isNamed(scalar, name))
            found.push_back(scalar);
    }
    return found;
}

} // namespace

void SetupDefaultsBuilder::ensureAnalogueInputs()
{
    const OB5_Item setup = setupItem();
    for (const std::uint16_t analogue : m_display.analogues) {
        // A/D items are named after the low byte of the number.
        const std::vector<std::string> adNames = DisplayDefinition::analogueItemNames(analogue & 0xFF, " A/D");
        OB5_Item ad = findByNames(setup, TID_A2D, adNames);
        if (!ad) {
            ad = ensureNamedItem(TID_A2D, adNames.back()).item;
            defaults::setU16(ad, VID_IDNUM, analogue);
        }
        // A raw output that exists keeps its references, also when the user removed them.
        const Ensured raw = ensureRawOutput(analogue);
        if (raw.created) {
            setReference(raw.item, SourceReference, ad);
            setReference(raw.item, ConversionReference, x1Scalar());
        }
    }
    ensureScaledAnalogues();
}

void SetupDefaultsBuilder::ensureScaledAnalogues()
{
    for (const ScaledAnalogue& entry : m_display.scaledAnalogues) {
        if (entry.analogue_channel < 0)
            continue;
        const OB5_Item raw = findRawOutput(entry.analogue_channel);
        const OB5_Item output = ensureOutput(entry.name, OutputTypeChannel).item;
        // Without its raw output the channel waits for a later pass to be linked.
        if (!raw)
            continue;
        setReference(output, SourceReference, raw);
        OB5_setUtf8(output, VID_UNITS, entry.units.c_str());

        OB5_Item conversion = nullptr;
        if (entry.bitMask != 0) {
            conversion = ensureBitmask(entry.name, static_cast<std::uint32_t>(entry.bitMask));
        } else if (entry.function_raws.empty() || entry.function_reals.empty()) {
            conversion = ensureScaling(entry.name, entry.scale.m, entry.scale.c);
        } else {
            conversion = ensureNamedItem(TID_FUNCTION, entry.name).item;
            setFunctionTable(conversion, entry.function_raws, entry.function_reals);
        }
        setReference(output, ConversionReference, conversion);

        // Outputs the channel replaces: their referrers move over to it, then they go. Only
        // outputs the builder made are retired this way; one the user made stays.
        for (const std::string& retiredName : entry.aliases) {
            const OB5_Item retired = defaults::findNamedChild(setupItem(), TID_OUTPUT, retiredName);
            if (!retired || retired == output || !defaults::isPredefined(retired))
                continue;
            for (const OB5_Item record : referencesTo(retired)) {
                const std::uint16_t referenceId = Obsidia5::getU16Or(record, VID_RID, 0);
                OB5_createReference(OB5_getParent(record), referenceId, VID_NAME, output);
            }
            OB5_deleteItem(retired);
        }
    }
}

void SetupDefaultsBuilder::ensureSpeedInputs()
{
    // Display type 3 numbers its second speed input 4.
    constexpr std::uint32_t RenumberedInput = 2;
    constexpr std::uint16_t RenumberedIdNumber = 4;
    for (std::uint32_t input = 1; input <= m_display.nSpeeds; ++input) {
        const std::string number = std::to_string(input);
        const Ensured speed = ensureNamedItem(TID_SPEED_SSR, "Speed Input " + number);
        if (!speed.created)
            continue;
        const bool renumbered = m_display.isType3Family() && input == RenumberedInput;
        defaults::setU16(speed.item, VID_IDNUM, renumbered ? RenumberedIdNumber : static_cast<std::uint16_t>(input));
        ensureOutputWithSource("Speed " + number + " Raw", speed.item, x1Scalar());
    }
}

void SetupDefaultsBuilder::ensureButtonInputs()
{
    // The converter of each button is the first of its name at any depth below the setup: one
    // walk lists the converters for every button instead of a search of the whole tree for
    // each, and a converter made for a missing one lists them again.
    std::vector<OB5_Item> converters = itemsBelow(setupItem(), TID_A2D);
    for (const DisplayButton& button : m_display.buttons) {
        OB5_Item ad = firstNamedBelow(converters, TID_A2D, button.name);
        if (!isAlive(ad)) {
            ad = ensureNamedItem(TID_A2D, button.name).item;
            defaults::setU16(ad, VID_IDNUM, button.id);
            converters = itemsBelow(setupItem(), TID_A2D);
        }
        const OB5_Item output = ensureOutput(button.output_name, OutputTypeChannel).item;
        setReference(output, SourceReference, ad);
        setReference(output, ConversionReference, x1Scalar());
    }
}

OB5_Item SetupDefaultsBuilder::findRawOutput(std::int32_t analogue)
{
    if (analogue < 0)
        return nullptr;
    return findByNames(setupItem(), TID_OUTPUT, DisplayDefinition::analogueItemNames(analogue, " Raw"));
}

SetupDefaultsBuilder::Ensured SetupDefaultsBuilder::ensureRawOutput(std::int32_t analogue)
{
    if (const OB5_Item found = findRawOutput(analogue))
        return {found, false};
    return ensureOutput(DisplayDefinition::analogueItemNames(analogue, " Raw").back(), OutputTypeChannel);
}

OB5_Item SetupDefaultsBuilder::x1Scalar()
{
    renameX1ScalarOnce();
    const Ensured scalar = ensureNamedItem(TID_SCALAR, X1ScalarName);
    if (scalar.created)
        defaults::setDouble(scalar.item, VID_MULTIPLIER, 1.0);
    return scalar.item;
}

void SetupDefaultsBuilder::renameX1ScalarOnce()
{
    if (m_scalarRenameDone)
        return;
    m_scalarRenameDone = true;
    const OB5_Item setup = setupItem();
    // One look at the scalars' names finds the scalar of the old spelling, which a search by
    // name would find (its name is ASCII: the stored bytes hold it exactly), and those of the
    // current one, which it joins once renamed.
    ScalarsNamed search;
    std::vector<OB5_Item> named;
    if (visitScalarsNamed(setup, X1ScalarName, OldX1ScalarName, search)) {
        named = std::move(search.scalars);
        if (search.formerlyNamed && OB5_setUtf8(search.formerlyNamed, VID_NAME, X1ScalarName) != OB5_OK)
            std::erase(named, search.formerlyNamed);
        renameReferences(OB5_getRoot(m_session.handle()), TID_SCALAR, OldX1ScalarName, X1ScalarName);
    } else {
        renameItem(setup, TID_SCALAR, OldX1ScalarName, X1ScalarName);
        named = scalarsNamed(setup, X1ScalarName);
    }
    // Of several scalars of the name the last one stays; the others go from the back.
    for (std::size_t place = named.size(); place-- > 1;)
        OB5_deleteItem(named[place - 1]);
}

OB5_Item SetupDefaultsBuilder::ensureScaling(const std::string& name, double m, double c)
{
    return ensureScalar(name, m, c, std::nullopt);
}

OB5_Item SetupDefaultsBuilder::ensureScaling(const std::string& name, double m, double c, bool isUnsigned)
{
    return ensureScalar(name, m, c, !isUnsigned);
}

OB5_Item SetupDefaultsBuilder::ensureScalar(const std::string& name, double m, double c, std::optional<bool> isSigned)
{
    const Ensured scalar = ensureNamedItem(TID_SCALAR, name);
    // Every write is tried: the message reports any of them.
    bool changed = Obsidia5::setDoubleIfChanged(scalar.item, VID_MULTIPLIER, m);
    changed = Obsidia5::setDoubleIfChanged(scalar.item, VID_OFFSET, c) || changed;
    if (isSigned)
        changed = Obsidia5::setFlagIfChanged(scalar.item, VID_SIGNED, *isSigned) || changed;
    if (changed && !scalar.created)
        postInfo(scalar.item, kelm::translate(L"Updated predefined scaling %0").argUtf8(name));
    return scalar.item;
}

OB5_Item SetupDefaultsBuilder::ensureBitmask(const std::string& name, std::uint32_t mask)
{
    const Ensured bitmask = ensureNamedItem(TID_BITMASK, name);
    if (bitmask.created)
        OB5_setValue(bitmask.item, VID_LONG_BITMASK, &mask, sizeof(mask));
    return bitmask.item;
}

namespace {

// Exactly count pair items below the function: all of them are replaced when the count differs.
void resizePairs(OB5_Item function, std::size_t count)
{
    if (static_cast<std::size_t>(std::max(OB5_getItemCount(function, TID_FT_IOPAIR), 0)) == count)
        return;
    OB5_deleteItems(function, TID_FT_IOPAIR);
    if (count > 0)
        OB5_appendItems(function, TID_FT_IOPAIR, static_cast<std::int32_t>(count));
}

void requireEqualLength(std::size_t inputs, std::size_t outputs)
{
    if (inputs != outputs) {
        throw kelm::InternalException(
            kelm::translate(L"Function table with %0 inputs and %1 outputs").arg(inputs).arg(outputs));
    }
}

} // namespace

void SetupDefaultsBuilder::setFunctionTable(OB5_Item function, std::span<const double> inputs,
                                            std::span<const double> outputs)
{
    requireEqualLength(inputs.size(), outputs.size());
    resizePairs(function, inputs.size());
    defaults::markPredefined(function);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const OB5_Item pair = OB5_getItem(function, TID_FT_IOPAIR, static_cast<std::int32_t>(i));
        OB5_deleteValue(pair, VID_FTI_WORD);
        Obsidia5::setDoubleIfChanged(pair, VID_FTI_DOUBLE, inputs[i]);
        Obsidia5::setDoubleIfChanged(pair, VID_FTO_DOUBLE, outputs[i]);
    }
}

void SetupDefaultsBuilder::setFunctionTable(OB5_Item function, std::span<const std::uint16_t> inputs,
                                            std::span<const double> outputs)
{
    requireEqualLength(inputs.size(), outputs.size());
    resizePairs(function, inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        const OB5_Item pair = OB5_getItem(function, TID_FT_IOPAIR, static_cast<std::int32_t>(i));
        Obsidia5::setU16IfChanged(pair, VID_FTI_WORD, inputs[i]);
        Obsidia5::setDoubleIfChanged(pair, VID_FTO_DOUBLE, outputs[i]);
    }
}
