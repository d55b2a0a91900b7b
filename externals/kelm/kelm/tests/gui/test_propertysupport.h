// Properties for the window tests of forms and grids: a text value whose editor is a text
// edit, a check box or a wide control, with switches for the states a row shows.
#pragma once

#include "gui/buttons/kelm_gui_wx_checkbox.h"
#include "gui/edits/kelm_gui_wx_textedit.h"
#include "model/kelm_property.h"
#include "model/kelm_propertycategory.h"
#include "model/kelm_propertymodel.h"

#include <wx/panel.h>

#include <functional>
#include <utility>

namespace testgui {

enum class EditorKind
{
    None,
    Text,
    Check,
    Wide,
    Selectable,
};

class TestProperty : public kelm::Property
{
public:
    TestProperty(kelm::String name, kelm::String label, kelm::String description = kelm::String(),
                 EditorKind kind = EditorKind::Text)
        : m_name(std::move(name)), m_label(std::move(label)), m_description(std::move(description)), m_kind(kind)
    {
    }

    const kelm::String& name() const override { return m_name; }
    const kelm::String& label() const override { return m_label; }
    const kelm::String& description() const override { return m_description; }
    kelm::String valueText() const override { return value; }
    void setValueText(const kelm::String& text) override { value = text; }
    kelm::Variant toVariant() const override { return kelm::Variant(value); }
    void setFromVariant(const kelm::Variant& v) override { value = v.toString(); }
    using kelm::Property::createEditor;
    wxWindow* createEditor(kelm::Model* /*model*/, wxWindow* parent) override
    {
        ++editorsMade;
        wxWindow* editor = nullptr;
        switch (m_kind) {
        case EditorKind::None: break;
        case EditorKind::Text: editor = new kelm::gui::wx::TextEdit(parent, value); break;
        case EditorKind::Check: editor = new kelm::gui::wx::CheckBox(parent, m_label); break;
        case EditorKind::Selectable: editor = new kelm::gui::wx::LabelSelectable(parent, value); break;
        case EditorKind::Wide: {
            editor = new wxPanel(parent);
            editor->SetMinSize(wxSize(240, 20));
            break;
        }
        }
        if (onEditorMade)
            onEditorMade(editor);
        return editor;
    }
    void destroyEditor(kelm::Model* model, wxWindow* editor) override
    {
        ++editorsDestroyed;
        if (onDestroyEditor)
            onDestroyEditor(editor);
        kelm::Property::destroyEditor(model, editor);
    }
    bool isDefault() const override { return isDefaultValue; }
    bool isEditable() const override { return editable; }
    bool isInherited() const override { return inherited; }
    bool isValueDimmed() const override { return dimmed; }
    void detach() override {}

    kelm::String value = L"v";
    bool isDefaultValue = true;
    bool editable = true;
    bool inherited = false;
    bool dimmed = false;
    int editorsMade = 0;
    int editorsDestroyed = 0;
    std::function<void(wxWindow*)> onEditorMade;
    std::function<void(wxWindow*)> onDestroyEditor;

private:
    kelm::String m_name;
    kelm::String m_label;
    kelm::String m_description;
    EditorKind m_kind;
};

inline TestProperty* addTestProperty(kelm::PropertyModel& model, const kelm::String& name, kelm::Property* parent,
                                     EditorKind kind = EditorKind::Text, const kelm::String& description = L"")
{
    auto property = kelm::makeRC<TestProperty>(name, L"Label " + name, description, kind);
    TestProperty* raw = property.get();
    model.addProperty(property, parent);
    return raw;
}

} // namespace testgui
