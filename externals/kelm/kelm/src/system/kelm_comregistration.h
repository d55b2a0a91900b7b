// Publishing the automation server and its type library in the registry store, and finding
// the registered type library again.
#pragma once

#include "system/kelm_typelib.h"

#include <memory>

namespace kelm {

// Clients depend on these identifiers: they never change.
inline const Uuid ApplicationClassId{"4cf7ee02-7183-4df2-b0d9-751aee62fc25"};
inline const Uuid ApplicationTypeLibraryId{"e86ab722-6c65-4174-82c9-9d1c462ccba1"};

// A module whose file the registry entries name: the running program, the shared object
// holding an address (a library loaded with dlopen), or a file given by path.
class ComModule
{
public:
    static ComModule program();
    static ComModule containing(const void* address);
    static ComModule file(const String& path);

    // The module's full path; empty when it cannot be found out.
    String fileName() const;

private:
    enum class Kind { Program, Address, File };

    ComModule(Kind kind, const void* address, const String& path) : m_kind(kind), m_address(address), m_path(path) {}

    Kind m_kind;
    const void* m_address = nullptr;
    String m_path;
};

String ModuleFileName(const ComModule& module);

// Whether the file is a shared object: its name ends in ".so" or holds ".so." (a
// versioned library). Only such a module runs inside its client.
bool isSharedObjectName(const String& path);

// Binds the type library table to the module's file: loadTypeLib finds it there, and the
// registered library (getTypeInfo) resolves to it through that path. False when the
// module has no file name.
bool bindTypeLibrary(const ComModule& module, std::shared_ptr<const TypeLibrary> library);
// Forgets every binding (tests).
void resetTypeLibraryBindings();

// Writes the server's keys below HKEY_CLASSES_ROOT: E_UNEXPECTED when the module has no
// file name, E_INVALIDARG for an empty identifier, E_ACCESSDENIED at the first refused
// write (keys written before stay).
HRESULT ComRegisterServer(const ComModule& module, const String& description, const String& versionIndependentProgId,
                          const String& versionDependentProgId);
// Deletes the four trees the registration wrote; always S_OK.
HRESULT ComUnregisterServer(const String& versionIndependentProgId, const String& versionDependentProgId);

// Registers the module's type library with its path and folder as help folder.
HRESULT ComRegisterTypeLib(const ComModule& module);
// Removes the module's type library version key, and its library key once empty;
// TYPE_E_LIBNOTREGISTERED when it is not registered.
HRESULT ComUnRegisterTypeLib(const ComModule& module);

// The table bound to the module's file (index appended to the path when not empty), path
// set to where it was found. E_POINTER for a null library, E_UNEXPECTED when the module
// has no file name, TYPE_E_CANTLOADLIBRARY when no table is bound there.
HRESULT loadTypeLib(const ComModule& module, const String& index, String& path,
                    std::shared_ptr<const TypeLibrary>* library);

// Replaces field with the type information of iid from the application type library bound
// to the running program (no registration needed), else from the registered one (version 1.0,
// neutral locale); on failure the field stays null.
HRESULT getTypeInfo(const IID& iid, std::shared_ptr<const TypeInfo>& field);

} // namespace kelm
