// A script's options object, as the members receive it.
#pragma once

#include "options/automation_optionsmap.h"

#include "system/kelm_dispatch.h"

#include <initializer_list>
#include <utility>
#include <vector>

namespace automationserver_test {

// An options object of the server holding the settings (name and value pairs); the argument
// holds the one reference the object keeps, so it lives as long as the argument.
template <typename Settings>
kelm::VARIANT scriptOptionsOf(const Settings& settings)
{
    auto* const map = new automation::ComOptionsMap;
    for (const auto& [name, value] : settings)
        map->SetProperty(kelm::BSTR::fromString(kelm::String(name)), value);
    kelm::VARIANT argument = kelm::VARIANT::fromDispatch(map);
    map->Release();
    return argument;
}

inline kelm::VARIANT scriptOptions(std::initializer_list<std::pair<const wchar_t*, kelm::VARIANT>> settings = {})
{
    return scriptOptionsOf(settings);
}

} // namespace automationserver_test
