// Makes dock nodes again from the class names the workspace file stores. Names match without
// regard to case; the name as registered is the one written.
#pragma once

#include "data/kelm_classregistry.h"
#include "tree/docking_component.h"

#include <typeinfo>

namespace docking {

class DockComponentFactory
{
public:
    using Registry = kelm::ClassRegistry<DockComponent, DockComponentPtr, kelm::ClassNameMatch::ignoreCase>;
    // The argument is unused: every kind is default-constructed.
    using Creator = Registry::Creator;

    // Created on first use, with the kinds of this library registered ("DockDocument",
    // "DockSplitter", "DockedWindow"). The table is in docked/docking_componentclasses.cpp,
    // the one place that sees every node class.
    static DockComponentFactory& instance();

    void registerClass(const std::type_info& type, const kelm::String& name, Creator creator);
    template <class T>
    void registerClass(const kelm::String& name)
    {
        registerClass(typeid(T), name, [](std::uint32_t) { return DockComponentPtr(makeDockNode<T>()); });
    }
    // A new node; empty for an unknown name.
    DockComponentPtr create(const kelm::String& name) const;
    // Empty for an unregistered kind.
    kelm::String className(const DockComponent& node) const;

private:
    DockComponentFactory();

    Registry m_registry;
};

} // namespace docking
