/*
 * Builds the edit controls that sit over a grid cell, fills them from the property and connects
 * their signals. A finished edit goes to the property first and then through writeBack, which
 * offers it to the model, closes the editor and sees that the change is reported. Enter itself
 * writes nothing: it only asks the host to close.
 */
#include "gui/grid/kelm_gui_wx_fielddelegates.h"

#include "data/kelm_variant.h"
#include "gui/grid/kelm_gui_wx_abstractgrid.h"
#include "gui/edits/kelm_gui_wx_numberedit.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "model/kelm_modelselection.h"

#include <wx/textctrl.h>

#include <cstdint>

namespace kelm::gui::wx {

namespace {

constexpr int CentredAlignment = 1;
constexpr int ValueRole = 13;

// Adds the centring bit to the caller's style and keeps its other bits; any other alignment leaves
// the style as passed.
long editStyle(long style, const FieldTraitsEditorParams& params)
{
    return params.style.alignment == CentredAlignment ? style | wxTE_CENTRE : style;
}

void closeCancelling(const FieldTraitsEditorParams& params)
{
    if (params.host != nullptr)
        params.host->closeEditor(CloseEditorAction::Cancel);
}

// The value is already in the row; the editor closes without a second write, and the views
// hear of the cell once: a model whose write took the value has announced it already.
void writeBack(const FieldTraitsEditorParams& params, const Variant& value)
{
    // The answer is kept because the report must wait until the editor is closed: false means the
    // model has not announced the cell, so emitChanged below does it.
    const bool announced = params.model != nullptr && params.model->setData(params.index, ValueRole, value);
    closeCancelling(params);
    if (params.model != nullptr && !announced)
        params.model->emitChanged(ModelSelection(params.index));
}

} // namespace

wxWindow* FieldDelegates::createStringEditor(RCPtr<PropertyOf<String>> property, const FieldTraitsEditorParams& params,
                                             long style)
{
    auto* edit = new TextEdit(params.parent, property->value(), editStyle(style, params));
    edit->editingFinished.connect(edit, [property, params](const String& text) {
        property->applyValue(text);
        writeBack(params, Variant(text));
    });
    // Closing only schedules the editor's destruction, so editingFinished still follows.
    edit->enterPressed.connect(edit, [params](const String&) { closeCancelling(params); });
    edit->SelectAll();
    return edit;
}

wxWindow* FieldDelegates::createUInt32Editor(RCPtr<PropertyOf<unsigned int>> property,
                                             const FieldTraitsEditorParams& params, int base, long style)
{
    auto* edit = new UIntEdit(params.parent, property->value(), base, editStyle(style, params));
    edit->valueChanged.connect(edit, [property, params](std::uint64_t value) {
        property->applyValue(static_cast<unsigned int>(value));
        writeBack(params, Variant(value));
    });
    edit->enterPressed.connect(edit, [params](const String&) { closeCancelling(params); });
    // An editor opened by typing starts empty, so the typed digits do not join the old number;
    // opened otherwise, it shows the number selected, and the first key replaces it.
    if (params.startedByTyping) {
        edit->clearValue();
        edit->forgetCommittedValue();
    } else {
        edit->SelectAll();
    }
    return edit;
}

} // namespace kelm::gui::wx
