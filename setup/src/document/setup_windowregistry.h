// The window registry: objects of several classes written into one archive (the dockable
// panels of the saved workspace layout) are written as elements named after their classes
// and made again from those names when read. The registry knows, for each registered class,
// the name to write for its objects and the factory that makes one for a name read back.
//
// One registry per registered base class, created on first use (safely when two threads ask
// at once). Classes register at program start, before any window exists; afterwards the
// registry is only read, on the GUI thread.
#pragma once

#include "base/kelm_string.h"
#include "data/kelm_archive.h"
#include "data/kelm_classregistry.h"

#include <cstdint>
#include <memory>
#include <type_traits>

// Type identity to class name, and class name to factory in name order. Registering a class
// again (add) replaces its name and the factory under that name. Names are looked up without
// regard to case (a layout may name "propertiespanel"); the name as registered is written.
template <class Base, class Pointer = std::unique_ptr<Base>>
using WindowRegistry = kelm::ClassRegistry<Base, Pointer, kelm::ClassNameMatch::ignoreCase>;

template <class Base, class Pointer = std::unique_ptr<Base>>
WindowRegistry<Base, Pointer>& windowRegistry()
{
    return WindowRegistry<Base, Pointer>::instance();
}

// The class name registered for the object's dynamic type; empty when that type is not
// registered. The base is named by the caller (windowClassName<DockWindow>(panel)), so the
// look-up never goes to the registry of a derived class by mistake.
template <class Base, class Pointer = std::unique_ptr<Base>>
kelm::String windowClassName(const std::type_identity_t<Base>& object)
{
    return windowRegistry<Base, Pointer>().nameOf(object);
}

// Reading, with the archive inside an element: the factory registered under the element's
// name is called with argument, the new object is stored in object and reads its content
// from the archive (its serialize). A name nobody registered leaves object null. When the
// object's reading throws, the object is deleted, object is left null and the exception
// passes on.
template <class Pointer>
void createWindowFromArchive(kelm::Archive& archive, Pointer& object, std::uint32_t argument)
{
    using Base = typename Pointer::element_type;
    kelm::readRegisteredObject(archive, windowRegistry<Base, Pointer>(), archive.currentElementName(), argument,
                               object);
}
