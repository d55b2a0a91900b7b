/*
 * Writes or removes the server's registration in two steps, class first and type library second,
 * and turns result codes into message text. In both directions a failed first step ends the work
 * with its code and the type library step is not run; otherwise the second step's result is the
 * answer. Registering runs the removal before its own two steps.
 */
#include "registration/automationserver_registration.h"

#include <cinttypes>
#include <cstdio>
#include <string>

namespace automation {

namespace {

struct KnownCode
{
    kelm::HRESULT hr;
    const char* text;
};

// The texts the platform gives the codes registration and the server report.
constexpr KnownCode KnownCodes[] = {
    {kelm::E_ACCESSDENIED, "Access is denied."},
    {kelm::TYPE_E_LIBNOTREGISTERED, "Library not registered."},
    {kelm::E_UNEXPECTED, "Catastrophic failure"},
    {kelm::E_INVALIDARG, "The parameter is incorrect."},
    {kelm::E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
    {kelm::E_FAIL, "Unspecified error"},
    {kelm::TYPE_E_CANTLOADLIBRARY, "Error loading type library/DLL."},
    {kelm::TYPE_E_REGISTRYACCESS, "Error accessing the OLE registry."},
};

// Dispatch errors are numbered from 0x80040200, one below this bound, so the numbers start at 1:
// 0x80040205 reads "IDispatch error #5" and the last code gives #65023.
constexpr std::uint32_t FirstDispatchError = 0x80040201u;
constexpr std::uint32_t LastDispatchError = 0x8004FFFFu;

} // namespace

// The table is asked first and the generic forms take whatever it does not list, success codes
// too: 0 reads "Unknown error 0x0".
std::string hresultText(kelm::HRESULT hr)
{
    for (const KnownCode& known : KnownCodes) {
        if (known.hr == hr)
            return known.text;
    }
    // Unsigned, because the range bounds have the top bit set and a negative code would not
    // compare with them as meant.
    const auto code = static_cast<std::uint32_t>(hr);
    // The longest generic text, "Unknown error 0xFFFFFFFF", takes 24 characters and the closing
    // null.
    char text[40];
    if (code >= FirstDispatchError && code <= LastDispatchError)
        std::snprintf(text, sizeof text, "IDispatch error #%d", static_cast<int>(code - 0x80040200u));
    else
        std::snprintf(text, sizeof text, "Unknown error 0x%0" PRIX32, code);
    return text;
}

kelm::HRESULT unregisterComServer(std::ostream& out, std::ostream& err, const kelm::ComModule& module)
{
    out << "Unregistering COM server..." << std::endl;
    const kelm::HRESULT server = kelm::ComUnregisterServer(ApplicationProgId, ApplicationVersionedProgId);
    if (kelm::FAILED(server)) {
        err << "ComUnregisterServer failed!" << std::endl;
        return server;
    }
    out << "ComUnregisterServer succeeded" << std::endl;
    const kelm::HRESULT library = kelm::ComUnRegisterTypeLib(module);
    if (kelm::FAILED(library))
        err << "ComUnRegisterTypeLib failed!" << std::endl;
    else
        out << "ComUnRegisterTypeLib succeeded" << std::endl;
    return library;
}

kelm::HRESULT registerComServer(std::ostream& out, std::ostream& err, const kelm::ComModule& module)
{
    // What is left of an earlier registration goes first, so registering twice leaves the
    // same keys.
    unregisterComServer(out, err, module);
    // Registration goes on whatever the removal returned, so err may hold lines from the removal
    // although this function succeeds.
    out << "Registering COM server..." << std::endl;
    const kelm::HRESULT server =
        kelm::ComRegisterServer(module, ApplicationDescription, ApplicationProgId, ApplicationVersionedProgId);
    if (kelm::FAILED(server)) {
        err << "ComRegisterServer failed!" << hresultText(server) << std::endl;
        return server;
    }
    out << "ComRegisterServer succeeded" << std::endl;
    // A failure from here on leaves the class keys just written in place; the next registration
    // starts by removing them.
    const kelm::HRESULT library = kelm::ComRegisterTypeLib(module);
    if (kelm::FAILED(library))
        err << "ComRegisterTypeLib failed!" << hresultText(library) << std::endl;
    else
        out << "ComRegisterTypeLib succeeded" << std::endl;
    return library;
}

} // namespace automation
