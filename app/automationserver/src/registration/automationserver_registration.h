// Publishing the designer as the automation server in the per-user registry store, and
// removing it again: the work of the "regserver" and "unregister" switches. Progress goes to
// out, failures to err, one line each.
#pragma once

#include "system/kelm_comregistration.h"

#include <ostream>

namespace automation {

inline constexpr const wchar_t* ApplicationDescription = L"KELM Screen Mill Application object";
inline constexpr const wchar_t* ApplicationProgId = L"KelmScreenMill.Application";
inline constexpr const wchar_t* ApplicationVersionedProgId = L"KelmScreenMill.Application.1";

// The message text of a code the server reports; for the others the platform's generic
// forms: "IDispatch error #<n>" in the dispatch range 0x80040201-0x8004FFFF, else
// "Unknown error 0x<hex>".
std::string hresultText(kelm::HRESULT hr);

// Removes the class, its program identifiers and the type library of the module (the running
// program by default); the type library's result.
kelm::HRESULT unregisterComServer(std::ostream& out, std::ostream& err,
                                  const kelm::ComModule& module = kelm::ComModule::program());
// Removes what an earlier registration left, then writes the class keys and the type library.
kelm::HRESULT registerComServer(std::ostream& out, std::ostream& err,
                                const kelm::ComModule& module = kelm::ComModule::program());

} // namespace automation
