// A property that stands in for another without keeping it alive: the property lists of
// gauges show properties of another list they merge in through proxies. While the target
// lives the proxy answers with it; afterwards, or once detached, it answers as a category of
// the texts it copied, and stays that way.
#pragma once

#include "core/kelm_guardedobject.h"
#include "model/kelm_propertycategory.h"

namespace kelm {

class PropertyWeakProxy : public PropertyCategory
{
public:
    // target may be null. A category's texts are copied, so the proxy still shows them once
    // the category is gone.
    explicit PropertyWeakProxy(Property* target);

    // Forwarded while the target lives.
    const String& name() const override;
    const String& label() const override;
    const String& description() const override;
    String valueText() const override;
    void setValueText(const String& text) override;
    wxWindow* createEditor(Model* model, wxWindow* parent) override;
    wxWindow* createEditor(const EditorRequest& request) override;
    // Without a target the window is still destroyed later, never inside its own event.
    void destroyEditor(Model* model, wxWindow* editor) override;
    bool isDefault() const override;
    bool shouldSerialize() const override;
    bool isEditable() const override;
    bool isEnabled() const override;
    void setEnabled(bool enabled) override;
    bool isInherited() const override;
    void setInherited(bool inherited) override;
    bool canInherit() const override;
    void notifyValueChanged() override;
    void serialize(Archive& archive) override;

    // Always the proxy's own.
    PropertyCategory* asCategory() override;
    bool isCategory() const override;
    Variant toVariant() const override;                 // Empty
    void setFromVariant(const Variant& value) override; // nothing
    bool isExpanded() const override;
    void setExpanded(bool expanded) override;
    bool isDetached() const override;
    // Lets the target go for good.
    void detach() override;

    // The target while it lives; null afterwards.
    Property* target() const noexcept { return m_target.get(); }

private:
    GuardedPtr<Property> m_target;
    bool m_standsForCategory = false;
};

} // namespace kelm
