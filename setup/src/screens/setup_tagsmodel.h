// The tags of a setup item: the names in its VID_TAGS text joined by ";", as the rows of a
// one-column list model that follows the item and writes every edit back as one named undo
// step. Also the property through which a screen page shows its tags.
#pragma once

#include "document/setup_node.h"
#include "document/setup_nodeevent.h"

#include "base/kelm_miscexceptions.h"
#include "base/kelm_string.h"
#include "core/kelm_rcobject.h"
#include "data/kelm_variant.h"
#include "model/kelm_fieldtraits.h"
#include "model/kelm_listmodel.h"
#include "model/kelm_property2.h"
#include "model/kelm_propertyaccessor.h"
#include "model/kelm_propertypolicy.h"
#include "model/kelm_undopropertypolicy.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelm {
class Archive;
}

class TagsModel final : public kelm::VectorModel<kelm::String, kelm::StandardFieldTraits<kelm::String>>,
                        public SetupNodeListener
{
public:
    // Listens to the item and loads its tags.
    explicit TagsModel(kelm::RCPtr<SetupItem> item);
    TagsModel(const TagsModel&) = delete;
    TagsModel& operator=(const TagsModel&) = delete;
    ~TagsModel() override;

    const kelm::RCPtr<SetupItem>& item() const { return m_item; }
    // The item's tag text as last read or written here.
    const kelm::String& storedText() const { return m_stored; }

    // Reads VID_TAGS; the rows are rebuilt only when the text differs from the stored one.
    void load();
    // Joins the rows with ";" and writes VID_TAGS only when that differs from the stored text.
    void store();
    // Appends the name unless a row equals it; writes nothing.
    bool addUnique(const kelm::String& name);
    // The step "Add tag "%0" to %1".
    void addTag(const kelm::String& name);
    // One name: addTag; otherwise the step "Add multiple tags to %1" with one write.
    void addTags(const std::vector<kelm::String>& names);
    // The step "Remove tag "%0" from %1": every row equal to the name goes.
    void removeTag(const kelm::String& name);
    // The rows as the archive's list of texts; after loading they are stored in the item.
    void serialize(kelm::Archive& archive);

    void onSetupNodeEvent(const SetupNodeEvent& event) override;

private:
    void rebuild();
    // The rows become the names, announced as a removal of all and an insertion of all.
    void replaceRows(std::vector<kelm::String> names);

    kelm::RCPtr<SetupItem> m_item;
    std::uint16_t m_vid;
    kelm::String m_stored;
};

// "Tags: %0" with the list's ";" shown as ", ", or with "none" for an empty list.
kelm::String formatTagsText(const kelm::String& tags);

// The value policy of a tags property: the value is the item whose tags are edited; it shows
// "{tags}" and has no text or variant form to set.
struct TagsEditorPolicy : kelm::PropertyPolicy
{
    kelm::String textOf(const kelm::RCPtr<SetupItem>& item) const;
    // kelm::PropertyError "Tags: Property not convertable to variant".
    kelm::Variant variantOf(const kelm::RCPtr<SetupItem>& item) const;
    std::optional<kelm::RCPtr<SetupItem>> parseText(const kelm::String& text) const;
    // kelm::PropertyError "Tags: Property not convertable from variant".
    std::optional<kelm::RCPtr<SetupItem>> parseVariant(const kelm::Variant& variant) const;
};

using TagsPropertyBase = kelm::PropertyBase2<kelm::IntToType<0>, kelm::RCPtr<SetupItem>,
                                             kelm::UndoPropertyPolicy<TagsEditorPolicy>>;

// The tags of an owner's item, read through the owner's getter; no setter. Two such
// properties are equal when they refer to the same item, and several of them make one
// multi-property whose value is the first one's item.
template <class Owner>
class TagsProperty final
    : public kelm::Property2<kelm::PropertyAccessorMfnReadOnly<Owner, kelm::RCPtr<SetupItem> (Owner::*)() const>,
                             kelm::UndoPropertyPolicy<TagsEditorPolicy>>
{
    using Accessor = kelm::PropertyAccessorMfnReadOnly<Owner, kelm::RCPtr<SetupItem> (Owner::*)() const>;
    using Base = kelm::Property2<Accessor, kelm::UndoPropertyPolicy<TagsEditorPolicy>>;

public:
    TagsProperty(Owner* owner, kelm::RCPtr<SetupItem> (Owner::*getter)() const,
                 std::shared_ptr<kelm::PropertyDescription> description,
                 const kelm::UndoPropertyPolicy<TagsEditorPolicy>& policy)
        : Base(Accessor(owner, getter), std::move(description), policy)
    {
    }

    // kelm::PropertyError "Tags: Property not convertable from variant".
    void setFromVariant(const kelm::Variant& variant) override
    {
        static_cast<void>(this->valuePolicy().parseVariant(variant));
    }

    // A TagsModel over the item reads or writes the names; loading stores them in the item.
    void serialize(kelm::Archive& archive) override
    {
        TagsModel tags(this->value());
        tags.serialize(archive);
    }
};
