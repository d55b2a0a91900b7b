// Objects written into an archive without the reader knowing their class: each class of a
// polymorphic family is registered under a name, the writer stores the name of an object's
// dynamic type and the reader creates a new object from the name it finds. One registry per
// family (base class and owning pointer type).
#pragma once

#include "base/kelm_string.h"
#include "base/kelm_stringarg.h"
#include "core/kelm_rcobject.h"
#include "data/kelm_archive.h"
#include "data/kelm_archiveexception.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>

namespace kelm {

// The platform's readable spelling of a type ("ns::Gauge"), or its raw name when it cannot
// be demangled.
String demangledTypeName(const std::type_info& type);

// How a registry compares the names it is asked for with the names registered: exactly, or
// after lower-casing both (for families whose stored names were written in any case). The
// name as registered is still the one written.
enum class ClassNameMatch
{
    exact,
    ignoreCase,
};

// Run-time type to class name, and class name to creator, in name order. Registration
// happens at program start on one thread; afterwards the registry is only read, so it takes
// no lock.
template <class Base, class Pointer = RCPtr<Base>, ClassNameMatch Match = ClassNameMatch::exact>
class ClassRegistry
{
public:
    // A new object, or null; the argument is the one the caller of create passes.
    using Creator = Pointer (*)(std::uint32_t argument);

    // The family's process-wide registry, created on first use (safely when two threads ask
    // at once).
    static ClassRegistry& instance()
    {
        static ClassRegistry registry;
        return registry;
    }

    // Sets the name of the type, replacing an earlier one, then the creator of the name,
    // replacing an earlier one. A name the type had before keeps its creator, so texts
    // written under it still read.
    void add(const std::type_info& type, const String& name, Creator creator)
    {
        m_names.insert_or_assign(std::type_index(type), name);
        m_creators.insert_or_assign(key(name), creator);
    }

    template <class T>
    void add(const String& name, Creator creator)
    {
        add(typeid(T), name, creator);
    }

    // The name of the object's dynamic type; empty when that type is not registered.
    String nameOf(const Base& object) const { return nameOf(typeid(object)); }

    String nameOf(const std::type_info& type) const
    {
        const auto found = m_names.find(std::type_index(type));
        return found == m_names.end() ? String() : found->second;
    }

    bool contains(const String& name) const { return m_creators.find(key(name)) != m_creators.end(); }

    // Null when the name is not registered.
    Pointer create(const String& name, std::uint32_t argument) const
    {
        const auto found = m_creators.find(key(name));
        if (found == m_creators.end() || found->second == nullptr)
            return Pointer();
        return found->second(argument);
    }

    std::size_t typeCount() const noexcept { return m_names.size(); }
    std::size_t nameCount() const noexcept { return m_creators.size(); }

private:
    static String key(const String& name)
    {
        if constexpr (Match == ClassNameMatch::ignoreCase)
            return name.toLower();
        else
            return name;
    }

    std::unordered_map<std::type_index, String> m_names;
    std::map<String, Creator> m_creators;
};

// Creates the object registered under name and lets it read itself (its serialize). An
// unregistered name leaves object null without an error. When reading throws, the new object
// is released (deleted unless it handed itself out meanwhile), object is left null and the
// exception passes on.
template <class Base, class Pointer, ClassNameMatch Match>
void readRegisteredObject(Archive& archive, const ClassRegistry<Base, Pointer, Match>& registry, const String& name,
                          std::uint32_t argument, Pointer& object)
{
    object = registry.create(name, argument);
    if (!object)
        return;
    try {
        object->serialize(archive);
    } catch (...) {
        object = Pointer();
        throw;
    }
}

// The polymorphic entry: an object of a registered class stored with its class name.
// Writing: null writes nothing; an unregistered type throws ArchiveException "Unrecognized
// type when writing, '%1'" naming the demangled type; otherwise the name goes into the
// attribute "class" of the current element and the object writes itself. An archive without
// structure has no attributes: there the name is the text before the object, and null is
// the empty name, so that the bytes after it still read in step.
// Reading: as readRegisteredObject with the name found there; argument is passed to the
// creator.
template <class Base, class Pointer, ClassNameMatch Match>
void serializeRegisteredObject(Archive& archive, Pointer& object, const ClassRegistry<Base, Pointer, Match>& registry,
                               std::uint32_t argument = 0)
{
    const auto transferName = [&archive](String& name) {
        if (archive.hasStructure())
            archive.serializeAttribute(L"class", name);
        else
            archive.serializeText(name);
    };
    if (archive.isLoading()) {
        String name;
        transferName(name);
        readRegisteredObject(archive, registry, name, argument, object);
        return;
    }
    if (!object) {
        if (!archive.hasStructure()) {
            String none;
            transferName(none);
        }
        return;
    }
    String name = registry.nameOf(*object);
    if (name.empty())
        throw ArchiveException(
            translate(L"Unrecognized type when writing, '%1'").arg(demangledTypeName(typeid(*object))));
    transferName(name);
    object->serialize(archive);
}

// The same with the family's process-wide registry.
template <class Base>
void serializeRegisteredObject(Archive& archive, RCPtr<Base>& object, std::uint32_t argument = 0)
{
    serializeRegisteredObject(archive, object, ClassRegistry<Base, RCPtr<Base>>::instance(), argument);
}

} // namespace kelm
