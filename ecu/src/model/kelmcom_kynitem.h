// KynItem: the base of every named definition object: its name and alternative names, the
// option that may name it dynamically, text attributes, its position in its document's list,
// the owning document, and the fields of its extended KYN record.
#pragma once

#include "model/kelmcom_metaobject.h"

#include "base/kelm_string.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace kelmcom {

class ICalibration;
class Kyn;
class KynArchive;

// Renumbers one stored index: newIndex[old] is the new index (-1 for a removed item); an index
// outside the old list stays as it was.
template <class Index>
void renumberIndex(Index& index, const std::vector<int>& newIndex)
{
    if (index >= 0 && static_cast<std::size_t>(index) < newIndex.size()) {
        const int moved = newIndex[static_cast<std::size_t>(index)];
        // A place the stored width cannot hold is none, never the index it would wrap to.
        index = std::in_range<Index>(moved) ? static_cast<Index>(moved) : static_cast<Index>(-1);
    }
}

class KynItem : public MetaObject
{
public:
    KynItem() = default;
    KynItem(const KynItem& other);
    ~KynItem() override = default;

    void accept(kelm::Visitor& visitor) override;

    kelm::String name() const override { return m_name; }
    // Marks the document's name index of this kind stale.
    void setName(const kelm::String& name);
    // The option's current enumerated text while the document names items dynamically.
    kelm::String displayName(ICalibration* calibration) const override;
    Kyn* document() const override { return m_document; }
    virtual void setDocument(Kyn* document) { m_document = document; }
    virtual void refreshTarget() {}

    // The dynamic-name option as an index into the document's options; -1 for none.
    int dynamicNameOption() const noexcept { return m_dynamicNameOption; }
    void setDynamicNameOption(int index);

    // The identifiers that are set and differ from the name.
    std::vector<kelm::String> alternativeNames() const;
    const kelm::String& identifier() const noexcept { return m_identifier; }
    const kelm::String& longIdentifier() const noexcept { return m_longIdentifier; }
    const kelm::String& displayIdentifier() const noexcept { return m_displayIdentifier; }
    void setIdentifier(const kelm::String& text);
    void setLongIdentifier(const kelm::String& text);
    void setDisplayIdentifier(const kelm::String& text);
    const std::vector<int>& categories() const noexcept { return m_categories; }
    void setCategories(std::vector<int> categories) { m_categories = std::move(categories); }
    const kelm::String& description() const noexcept { return m_description; }
    void setDescription(const kelm::String& text) { m_description = text; }

    bool hasProperty(const kelm::String& name) const;
    // The empty text when absent.
    kelm::String property(const kelm::String& name) const;
    void setProperty(const kelm::String& name, const kelm::String& value);
    const std::map<kelm::String, kelm::String>& properties() const noexcept { return m_properties; }

    int position() const noexcept { return m_position; }
    void setPosition(int position) noexcept { m_position = position; }

    int dependencyCount() const override { return 1; }
    // 0: the dynamic-name option (null when none or past the document's options).
    MetaObject* getDependency(int index) const override;

    // Called first by every cached computation: a change of calibration, of its revision or of
    // the document's revision (or no calibration at all) drops the caches.
    void checkCache(ICalibration* calibration);

    // Renumbering after a list of the document changed: newIndex[old] is the new index, -1
    // for a removed object. Kinds that hold such references override them; the option
    // renumbering of every item starts with its dynamic-name option.
    virtual void optionIndexChanged(const std::vector<int>& newIndex);
    virtual void parameterIndexChanged(const std::vector<int>& /*newIndex*/) {}
    virtual void tableIndexChanged(const std::vector<int>& /*newIndex*/) {}
    virtual void mapIndexChanged(const std::vector<int>& /*newIndex*/) {}
    virtual void userScalarIndexChanged(const std::vector<int>& /*newIndex*/) {}

    // The extended fields in the archive's version; fields a version cannot hold are left out
    // with a warning.
    void serializeExtendedFields(KynArchive& archive);

protected:
    // A property was set.
    virtual void propertyChanged(const kelm::String& /*name*/) {}
    void namesChanged();

private:
    kelm::String m_name;
    int m_dynamicNameOption = -1;
    std::map<kelm::String, kelm::String> m_properties;
    int m_position = -1;
    Kyn* m_document = nullptr;
    std::vector<int> m_categories;
    kelm::String m_description;
    kelm::String m_identifier;
    kelm::String m_longIdentifier;
    kelm::String m_displayIdentifier;
    // The values of the last cache check.
    const ICalibration* m_cacheCalibration = nullptr;
    int m_cacheCalibrationRevision = 0;
    int m_cacheDocumentRevision = 0;
};

} // namespace kelmcom
