/*
 * Passes requests to one shared registry that links node types and names: serializeChild writes
 * the name className gives and later hands it to create to get the node back.
 */
#include "tree/docking_componentfactory.h"

namespace docking {

DockComponentFactory& DockComponentFactory::instance()
{
    static DockComponentFactory factory;
    return factory;
}

void DockComponentFactory::registerClass(const std::type_info& type, const kelm::String& name, Creator creator)
{
    m_registry.add(type, name, creator);
}

DockComponentPtr DockComponentFactory::create(const kelm::String& name) const
{
    return m_registry.create(name, 0);
}

kelm::String DockComponentFactory::className(const DockComponent& node) const
{
    return m_registry.nameOf(node);
}

} // namespace docking
