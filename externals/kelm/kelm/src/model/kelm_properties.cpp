#include "model/kelm_properties.h"

#include "base/kelm_stringarg.h"
#include "model/kelm_propertycategory.h"

#include <cstddef>
#include <utility>

namespace kelm {

namespace {

// The two columns of every flat list, made once and copied into each list's traits: a set is
// built for every gauge a file brings, and most are never shown. The titles are translated
// when asked, so they follow the language of the moment.
class FlatPropertyColumns : public ModelTraits<std::shared_ptr<FlatProperty>>
{
public:
    FlatPropertyColumns()
    {
        Column& name = addColumn(String());
        name.titleFunction = [] { return translate(String(L"Name")); };
        name.displayText = [](const std::shared_ptr<FlatProperty>& row) {
            return row->property ? row->property->label() : String();
        };
        Column& value = addColumn(String());
        value.titleFunction = [] { return translate(String(L"Value")); };
        value.displayText = [](const std::shared_ptr<FlatProperty>& row) {
            return row->property ? row->property->valueText() : String();
        };
    }
};

const ModelTraits<std::shared_ptr<FlatProperty>>& flatPropertyColumns()
{
    static const FlatPropertyColumns columns;
    return columns;
}

} // namespace

FlatPropertyTraits::FlatPropertyTraits() : ModelTraits(flatPropertyColumns()) {}

String FlatPropertyTraits::getDisplayText(const std::shared_ptr<FlatProperty>& row, int column) const
{
    if (!row->property)
        return String();
    return column == 0 ? row->property->label() : row->property->valueText();
}

namespace {

void hang(PropertyModel& tree, RCPtr<Property> property, const std::shared_ptr<PropertyDescription>& descriptor)
{
    Property* parent = nullptr;
    if (descriptor && descriptor->category)
        parent = tree.category(descriptor->category->name, descriptor->category->label);
    tree.addProperty(std::move(property), parent);
}

} // namespace

Properties::Properties(UndoTarget* undoTarget) : m_flatList(makeRC<FlatPropertyModel>()), m_undoTarget(undoTarget)
{
    // A set has a few dozen rows: room for them at once instead of a growth step every doubling.
    constexpr std::size_t UsualRows = 32;
    m_added.reserve(UsualRows);
}

Properties::~Properties()
{
    for (const Added& added : m_added)
        if (added.property)
            added.property->removeChangeListener(this);
    for (const std::shared_ptr<FlatProperty>& row : m_flatList->rows())
        if (row->property)
            row->property->detach();
}

RCPtr<Property> Properties::add(RCPtr<Property> property, std::shared_ptr<PropertyDescription> descriptor)
{
    FlatPropertyModel& list = *m_flatList;
    const int row = static_cast<int>(list.rows().size());
    list.rows().push_back(std::make_shared<FlatProperty>(descriptor, property));
    list.rowsInserted.emit(ModelIndex::invalid(), row, row);
    if (m_model) {
        hang(*m_model, property, descriptor);
    } else {
        m_added.push_back(Added{property, std::move(descriptor)});
        if (property)
            property->addChangeListener(this);
    }
    return property;
}

PropertyModel& Properties::model()
{
    if (!m_model) {
        RCPtr<PropertyModel> tree = makeRC<PropertyModel>();
        for (const Added& added : m_added)
            hang(*tree, added.property, added.descriptor);
        // The tree hears the properties from now on.
        for (const Added& added : m_added)
            if (added.property)
                added.property->removeChangeListener(this);
        m_added.clear();
        m_model = std::move(tree);
    }
    return *m_model;
}

void Properties::propertyChanged(Property* /*property*/)
{
    // What the tree does on a change, less its signals, which nobody can have joined yet:
    // every enabled state evaluated again. A condition may destroy the set.
    const GuardedPtr<Properties> self(this);
    for (std::size_t i = 0; i < m_added.size(); ++i) {
        // Held by m_added while the set lives.
        if (Property* const property = m_added[i].property.get())
            property->updateEnabled();
        if (!self)
            return;
    }
}

} // namespace kelm
