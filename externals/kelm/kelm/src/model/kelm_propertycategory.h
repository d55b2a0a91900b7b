// A grouping node among properties: a name and a label, no value, an expanded state for the
// views.
#pragma once

#include "model/kelm_property.h"

namespace kelm {

class PropertyCategory : public Property
{
public:
    PropertyCategory() = default;
    PropertyCategory(const String& name, const String& label);

    PropertyCategory* asCategory() override;                     // itself
    const String& name() const override;
    const String& label() const override;
    const String& description() const override;
    String valueText() const override;                           // empty
    void setValueText(const String& text) override;              // nothing
    Variant toVariant() const override;                          // Empty
    void setFromVariant(const Variant& value) override;          // nothing
    using Property::createEditor;
    wxWindow* createEditor(Model* model, wxWindow* parent) override;   // null
    void destroyEditor(Model* model, wxWindow* editor) override;       // nothing
    bool isDefault() const override;                             // true
    bool shouldSerialize() const override;
    bool isEditable() const override;                            // false
    bool isExpanded() const override;
    void setExpanded(bool expanded) override;
    bool isCategory() const override;                            // true
    void detach() override;                                      // nothing

protected:
    // For proxies that copy a category's texts.
    void setTexts(const String& name, const String& label, const String& description);
    bool isSerialized() const noexcept { return m_serialized; }

private:
    String m_name;
    String m_label;
    String m_description;
    bool m_expanded = true;
    bool m_serialized = true;
};

} // namespace kelm
