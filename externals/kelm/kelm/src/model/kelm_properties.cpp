#include "model/kelm_properties.h"

#include "base/kelm_stringarg.h"
#include "model/kelm_propertycategory.h"

namespace kelm {

FlatPropertyTraits::FlatPropertyTraits()
{
    addColumn(translate(String(L"Name"))).displayText = [](const std::shared_ptr<FlatProperty>& row) {
        return row->property ? row->property->label() : String();
    };
    addColumn(translate(String(L"Value"))).displayText = [](const std::shared_ptr<FlatProperty>& row) {
        return row->property ? row->property->valueText() : String();
    };
}

String FlatPropertyTraits::getDisplayText(const std::shared_ptr<FlatProperty>& row, int column) const
{
    if (!row->property)
        return String();
    return column == 0 ? row->property->label() : row->property->valueText();
}

Properties::Properties(UndoTarget* undoTarget)
    : m_model(makeRC<PropertyModel>()), m_flatList(makeRC<FlatPropertyModel>()), m_undoTarget(undoTarget)
{
}

Properties::~Properties()
{
    for (const std::shared_ptr<FlatProperty>& row : m_flatList->rows())
        if (row->property)
            row->property->detach();
}

RCPtr<Property> Properties::add(RCPtr<Property> property, std::shared_ptr<PropertyDescription> descriptor)
{
    FlatPropertyModel& list = *m_flatList;
    const int row = list.rowCount();
    list.rows().push_back(std::make_shared<FlatProperty>(descriptor, property));
    list.rowsInserted.emit(ModelIndex::invalid(), row, row);
    Property* parent = nullptr;
    if (descriptor && descriptor->category)
        parent = m_model->category(descriptor->category->name, descriptor->category->label);
    m_model->addProperty(property, parent);
    return property;
}

} // namespace kelm
