/*
 * Presents one CAN signal as a list of editable properties. Each property joins a reader and a
 * writer, which hold their own copies of the signal handle, with a policy for its value type. The
 * factories registered by installCanPropertyEditors build the matching editor windows. An edit
 * runs from the editor's signal through gui::storeEdited into the property, whose undo policy
 * targets the setup, and on to the signal's setter. Value changes come back to the editor through
 * connectValueChanged.
 */
#include "receive/can_receiveproperties.h"

#include "widgets/can_multiplexspinbox.h"

#include "controls/channeleditors_unitselector.h"
#include "helpids_tables.h"

#include "can/setup_canmultiplex.h"
#include "document/setup_setup.h"

#include "base/kelm_stringarg.h"
#include "gui/edits/kelm_gui_wx_canidedit.h"
#include "gui/properties/kelm_gui_propertybinding.h"
#include "gui/properties/kelm_gui_propertyeditors.h"
#include "model/kelm_policyproperty.h"
#include "model/kelm_property2.h"
#include "model/kelm_propertyaccessor.h"
#include "model/kelm_propertycategory.h"
#include "model/kelm_propertydescription.h"
#include "model/kelm_propertymodel.h"
#include "model/kelm_undopropertypolicy.h"
#include "model/kelm_valuepolicies.h"
#include "text/kelm_texthelpers.h"

#include <utility>

namespace gui = kelm::gui::wx;
using kelm::String;

using CanIdProperty = kelm::PolicyProperty<kelm::CanId, CanIdPropertyPolicy>;
using CanMultiplexProperty = kelm::PolicyProperty<CanMultiplexor, CanMultiplexPropertyPolicy>;
using UnitsProperty = kelm::PolicyProperty<kelm::units::UnitID, UnitsPropertyPolicy>;

// Bits outside the identifier and the extended flag are dropped here, so two values that differ
// only in those give the same text.
String canIdPropertyText(kelm::CanId identifier)
{
    // The identifier and its form only: the two top flags have no place in the text.
    return String(kelm::canIdToText(identifier.value() & (kelm::CanId::IdentifierMask | kelm::CanId::ExtendedFlag)).Upper());
}

// Text that cannot be read becomes identifier 0 instead of an error, so callers cannot tell it
// from a typed 0.
kelm::CanId canIdOfPropertyText(const String& text)
{
    std::uint32_t identifier = 0;
    if (!kelm::canIdFromText(text, identifier))
        return kelm::CanId(0);
    return kelm::CanId(identifier);
}

// Unlike the text form, the variant carries the full 32-bit value with its flags, and parseVariant
// takes a number back the same way.
kelm::Variant CanIdPropertyPolicy::variantOf(const kelm::CanId& value) const
{
    return kelm::Variant(value.value());
}

// The result is never empty: unreadable text gives identifier 0 through canIdOfPropertyText, and
// anything that is not text is converted to a 32-bit number.
std::optional<kelm::CanId> CanIdPropertyPolicy::parseVariant(const kelm::Variant& variant) const
{
    if (variant.isText())
        return canIdOfPropertyText(variant.toString());
    return kelm::CanId(variant.toUInt32());
}

String CanMultiplexPropertyPolicy::textOf(const CanMultiplexor& value) const
{
    return canMultiplexText(value.mode, value.value);
}

namespace {

// Builds the editor and ties it to the property in both directions. The parent window owns the
// editor, as is usual in wxWidgets, which is why it is created with a plain new. The property may
// go away first, so the callbacks reach it through a guarded pointer.
wxWindow* createCanIdEditor(CanIdProperty& property, const kelm::EditorContext& context)
{
    auto* const edit =
        new gui::CanIdEdit(context.parent, property.value(), gui::CanIdEdit::defaultDisplayFlags(), context.style);
    // When several signals are edited together and their IDs differ, one of those IDs would
    // mislead, so the field shows its multiple-values state instead.
    if (!property.isValueUniform())
        edit->showMultipleValues();
    const kelm::GuardedPtr<CanIdProperty> guarded(&property);
    edit->canIdChanged.connect(edit, [guarded](kelm::CanId identifier) { gui::storeEdited(guarded.get(), identifier); });
    // The same choice is made again on each change, because an edit can make differing values
    // uniform, and undo can make them differ again. If the property is already gone, the value
    // that was passed in is shown.
    property.connectValueChanged(edit, [edit, guarded](const kelm::CanId& value) {
        const CanIdProperty* const live = guarded.get();
        if (live != nullptr && !live->isValueUniform())
            edit->showMultipleValues();
        else
            edit->setCanId(value);
    });
    return edit;
}

wxWindow* createMultiplexEditor(CanMultiplexProperty& property, const kelm::EditorContext& context)
{
    // This editor is constructed without a value. Its start value is set before multiplexorChanged
    // is connected, so filling it cannot be stored as an edit.
    auto* const box = new CanMultiplexSpinBox(context.parent, context.style);
    box->setMultiplexor(property.value());
    if (!property.isValueUniform())
        box->showMultipleValues();
    const kelm::GuardedPtr<CanMultiplexProperty> guarded(&property);
    // The box is also the receiver of this connection, so the link belongs to the editor and not
    // to the property.
    box->multiplexorChanged.connect(box, [guarded](CanMultiplexor value) { gui::storeEdited(guarded.get(), value); });
    property.connectValueChanged(box, [box, guarded](const CanMultiplexor& value) {
        const CanMultiplexProperty* const live = guarded.get();
        if (live != nullptr && !live->isValueUniform())
            box->showMultipleValues();
        else
            box->setMultiplexor(value);
    });
    return box;
}

wxWindow* createUnitsEditor(UnitsProperty& property, const kelm::EditorContext& context)
{
    auto* const selector = new vlx::UnitSelector(context.parent, context.style, property.value());
    // The unit system is optional. Without one the selector keeps the system it starts with.
    if (const auto& system = property.editorPolicy().unitSystem)
        selector->setUnitSystem(kelm::units::UnitSystemImmutable(*system));
    const kelm::GuardedPtr<UnitsProperty> guarded(&property);
    selector->unitChanged.connect(selector, [guarded](const kelm::units::UnitID& unit) {
        gui::storeEdited(guarded.get(), unit);
    });
    // A change made elsewhere, such as an undo, reaches the selector here. The lambda needs no
    // guarded property because the new unit is passed in.
    property.connectValueChanged(selector, [selector](const kelm::units::UnitID& unit) { selector->setUnit(unit); });
    return selector;
}

// One property over its own reading and writing copies of the handle, inside the setup's
// undo scope; every editor borderless.
template <class Policy, class Get, class Set>
void addSignalProperty(kelm::PropertyModel& model, kelm::Property* category, Setup& setup, const wchar_t* key,
                       const wchar_t* label, const String& tip, Policy policy, Get get, Set set)
{
    // The policy is a by-value parameter, so the caller's object is not altered. The style has to
    // be set before the policy goes into the undo wrapper, since the property is built from the
    // wrapper.
    policy.editorStyle = static_cast<std::int32_t>(kelm::EditorStyleCell);
    kelm::UndoPropertyPolicy<Policy> undo(policy);
    // Ties the property to the setup whose undo history is to record its edits. The setup comes in
    // by reference, so no ownership is taken here.
    undo.setUndoTarget(&setup);
    using Accessor = kelm::PropertyAccessor<Get, Set>;
    using Made = kelm::Property2<Accessor, kelm::UndoPropertyPolicy<Policy>>;
    // The key is passed on untranslated as a fixed name, while the label is translated here. The
    // tip must arrive ready for display.
    model.addProperty(kelm::RCPtr<kelm::Property>(kelm::makeRC<Made>(
                          Accessor(std::move(get), std::move(set)),
                          kelm::makePropertyDescription(key, kelm::translate(label), tip), undo)),
                      category);
}

// Returns a reference, so the missing case needs a string that outlives the call; the static empty
// one serves every property without help.
const String& tipOf(const kelm::HelpIdData* help)
{
    static const String none;
    return help != nullptr ? help->tip : none;
}

} // namespace

// Has to run before an editor is wanted for these property types. The first three have factories
// in this file. The generic ones cover the choice and number properties defined below: CanEndian
// for the byte order, 8-bit codes for the value type, and 16-bit numbers for start bit and length.
void installCanPropertyEditors()
{
    CanIdProperty::installEditorFactory(&createCanIdEditor);
    CanMultiplexProperty::installEditorFactory(&createMultiplexEditor);
    UnitsProperty::installEditorFactory(&createUnitsEditor);
    gui::installPropertyEditor<kelm::ChoicePolicy<kelm::CanEndian>>();
    gui::installPropertyEditor<kelm::ChoicePolicy<std::uint8_t>>();
    gui::installPropertyEditor<kelm::UnsignedIntPolicy<std::uint16_t>>();
}

// Adds all properties of the signal to one category of the model, in the order of the calls below.
// The signal is captured by value in each reader and writer, so the caller's handle may go once
// this returns.
void defineCanSignalProperties(const CanSetupSignal& signal, kelm::PropertyModel& model, Setup& setup,
                               const std::shared_ptr<const kelm::units::UnitSystem>& units)
{
    const auto& help = app::helpIds().CanSignalsModel;
    kelm::Property* const category = model.category(L"signal", kelm::translate(L"Signal Properties"));
    // The writers leave a predefined signal as it is and drop what the setters answer.
    const auto writer = [signal](auto write) {
        // The lambda is mutable because the setters are called on its own copy of the handle. It
        // takes any value type, so one wrapper serves every property. The predefined test runs at
        // each write, not when the property is made.
        return [copy = signal, write](const auto& value) mutable {
            if (!copy.isPredefined())
                write(copy, value);
        };
    };

    addSignalProperty(model, category, setup, L"name", L"Name", tipOf(help.Signal), kelm::StringPropertyPolicy(),
                      [reader = signal] { return reader.name(); },
                      writer([](CanSetupSignal& s, const String& v) { s.setName(v); }));
    // The full value goes both ways, flags included, so the extended form of an ID is kept when it
    // is edited.
    addSignalProperty(model, category, setup, L"can_id", L"CAN ID", tipOf(help.ID), CanIdPropertyPolicy(),
                      [reader = signal] { return kelm::CanId(reader.canId()); },
                      writer([](CanSetupSignal& s, const kelm::CanId& v) { s.setCanId(v.value()); }));
    addSignalProperty(model, category, setup, L"start_bit", L"Start Bit", tipOf(help.StartBit),
                      kelm::UnsignedIntPolicy<std::uint16_t>(), [reader = signal] { return reader.startBit(); },
                      writer([](CanSetupSignal& s, const std::uint16_t& v) { s.setStartBit(v); }));
    addSignalProperty(model, category, setup, L"length", L"Bit Length", tipOf(help.Length),
                      kelm::UnsignedIntPolicy<std::uint16_t>(), [reader = signal] { return reader.bitLength(); },
                      writer([](CanSetupSignal& s, const std::uint16_t& v) { s.setBitLength(v); }));
    kelm::ChoicePolicy<std::uint8_t> valueTypes;
    // Each text is paired with the stored code, and the list is not in code order: unsigned comes
    // first but is stored as 1, and signed as 0. Entries may be reordered freely, but the numbers
    // must stay.
    valueTypes.entries = {{kelm::translate(L"Unsigned Integer"), std::uint8_t{1}},
                          {kelm::translate(L"Signed Integer"), std::uint8_t{0}},
                          {kelm::translate(L"IEEE Float"), std::uint8_t{2}},
                          {kelm::translate(L"IEEE Double"), std::uint8_t{3}}};
    // Matches the code of "Unsigned Integer" above; a change to that code has to be made here too.
    valueTypes.defaultValue = 1;
    addSignalProperty(model, category, setup, L"value_type", L"Value Type", tipOf(help.ValueType), valueTypes,
                      [reader = signal] { return reader.dataType(); },
                      writer([](CanSetupSignal& s, const std::uint8_t& v) { s.setDataType(v); }));
    // The signal keeps the byte order as a yes or no for big endian, while the choice list works
    // with the enum. The reader and writer below translate between them.
    kelm::ChoicePolicy<kelm::CanEndian> byteOrders;
    byteOrders.entries = {{kelm::translate(L"BE/Motorola"), kelm::CanEndian::BigEndian},
                          {kelm::translate(L"LE/Intel"), kelm::CanEndian::LittleEndian}};
    byteOrders.defaultValue = kelm::CanEndian::LittleEndian;
    addSignalProperty(
        model, category, setup, L"byte_order", L"Byte Order", tipOf(help.ByteOrder), byteOrders,
        [reader = signal] { return reader.isBigEndian() ? kelm::CanEndian::BigEndian : kelm::CanEndian::LittleEndian; },
        writer([](CanSetupSignal& s, const kelm::CanEndian& v) { s.setByteOrder(v == kelm::CanEndian::BigEndian); }));
    // Mode and value are edited as one property and reach the signal in a single setter call, so
    // one edit cannot leave a new mode with an old value.
    addSignalProperty(model, category, setup, L"multiplex", L"Multiplexor", tipOf(help.Multiplex),
                      CanMultiplexPropertyPolicy(), [reader = signal] { return reader.multiplexor(); },
                      writer([](CanSetupSignal& s, const CanMultiplexor& v) { s.setMultiplexMode(v.mode, v.value); }));
    addSignalProperty(model, category, setup, L"scalar", L"Multiplier", tipOf(help.Scalar), kelm::RealPropertyPolicy(),
                      [reader = signal] { return reader.multiplier(); },
                      writer([](CanSetupSignal& s, const double& v) { s.setMultiplier(v); }));
    addSignalProperty(model, category, setup, L"offset", L"Offset", tipOf(help.Offset), kelm::RealPropertyPolicy(),
                      [reader = signal] { return reader.offset(); },
                      writer([](CanSetupSignal& s, const double& v) { s.setOffset(v); }));
    addSignalProperty(model, category, setup, L"reciprocal", L"Reciprocal", tipOf(help.Reciprocal),
                      kelm::BoolPropertyPolicy(), [reader = signal] { return reader.reciprocalScaling(); },
                      writer([](CanSetupSignal& s, const bool& v) { s.setReciprocalScaling(v); }));
    UnitsPropertyPolicy unitsPolicy;
    // The policy carries the unit system to createUnitsEditor, which runs only when an editor is
    // opened. A null pointer is accepted and leaves the selector's own system in place.
    unitsPolicy.unitSystem = units;
    addSignalProperty(model, category, setup, L"base_units", L"Base Units", tipOf(help.BaseUnits), unitsPolicy,
                      [reader = signal] { return reader.units(); },
                      writer([](CanSetupSignal& s, const kelm::units::UnitID& v) { s.setUnits(v); }));
    // The initial value travels as text in both directions, so a plain string editor serves it
    // whatever the signal's value type, and reading the text is left to the signal.
    addSignalProperty(model, category, setup, L"initial_value", L"Initial Value", tipOf(help.InitialValue),
                      kelm::StringPropertyPolicy(), [reader = signal] { return reader.initialValueText(); },
                      writer([](CanSetupSignal& s, const String& v) { (void)s.setInitialValueText(v); }));
    // The only property whose tip does not come from the help table, so its text is translated on
    // the spot.
    addSignalProperty(model, category, setup, L"comment", L"Comment",
                      kelm::translate(L"Notes / comments about this signal"), kelm::StringPropertyPolicy(),
                      [reader = signal] { return reader.comment(); },
                      writer([](CanSetupSignal& s, const String& v) { s.setComment(v); }));
}
