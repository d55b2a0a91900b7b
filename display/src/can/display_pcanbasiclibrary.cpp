/*
 * Loads PCAN-Basic on first demand and hands the same copy to later callers until a new path is
 * set. One mutex covers the path and the loaded copy, so simultaneous first calls load it once.
 */
#include "can/display_pcanbasiclibrary.h"

#include <mutex>

namespace kelm {

namespace {

struct LibraryState
{
    std::mutex mutex;
    String path;   // empty: the system's library by its name
    std::shared_ptr<const PcanBasicLibrary> loaded;
};

LibraryState& state()
{
    // Built on first use, which C++ makes thread-safe.
    static LibraryState library;
    return library;
}

template <class Function>
bool bind(const DllHandler& library, const char* name, Function& function)
{
    function = reinterpret_cast<Function>(library.procAddress(name));
    return function != nullptr;
}

} // namespace

std::shared_ptr<const PcanBasicLibrary> loadPcanBasicLibrary()
{
    LibraryState& library = state();
    const std::lock_guard lock(library.mutex);
    if (library.loaded)
        return library.loaded;
    auto loaded = std::make_shared<PcanBasicLibrary>();
    const bool opened = library.path.empty() ? loaded->m_library.loadByName(PcanBasicFileName)
                                             : loaded->m_library.load(library.path);
    // Failures are not remembered, so the next call tries again.
    if (!opened)
        return nullptr;
    const DllHandler& dll = loaded->m_library;
    PcanBasicFunctions& f = loaded->functions;
    // All or nothing: one missing function rejects the library, so callers can use every pointer
    // without a null test.
    if (!bind(dll, "CAN_Initialize", f.initialize) || !bind(dll, "CAN_InitializeFD", f.initializeFd) ||
        !bind(dll, "CAN_Uninitialize", f.uninitialize) || !bind(dll, "CAN_Reset", f.reset) ||
        !bind(dll, "CAN_GetStatus", f.getStatus) || !bind(dll, "CAN_Read", f.read) || !bind(dll, "CAN_Write", f.write) ||
        !bind(dll, "CAN_GetValue", f.getValue) || !bind(dll, "CAN_SetValue", f.setValue) ||
        !bind(dll, "CAN_ReadFD", f.readFd) || !bind(dll, "CAN_WriteFD", f.writeFd))
        return nullptr;
    library.loaded = std::move(loaded);
    return library.loaded;
}

void setPcanBasicLibraryPath(const String& path)
{
    LibraryState& library = state();
    const std::lock_guard lock(library.mutex);
    library.path = path;
    // Backends that hold the old copy keep it; the new path counts from the next load.
    library.loaded.reset();
}

} // namespace kelm
