// The keys below HKEY_CLASSES_ROOT of a registry store, with their unnamed values, as lines
// "path = value" in the store's order: what a registration left behind, compared whole.
#pragma once

#include "system/kelm_registry.h"

#include <string>
#include <vector>

namespace automationserver_test {

inline void collectKeys(const kelm::RegistryKey& key, const std::string& path, std::vector<std::string>& lines)
{
    kelm::String name;
    for (std::size_t index = 0; key.enumSubKey(index, name) == kelm::ERROR_SUCCESS; ++index) {
        const kelm::RegistryKey child(key, name);
        const std::string childPath = path.empty() ? name.toUtf8() : path + "\\" + name.toUtf8();
        bool found = false;
        const kelm::RegistryValue value = child.queryValue(kelm::String(), &found);
        lines.push_back(childPath + " = " + (found ? value.asString().toUtf8() : std::string("(none)")));
        collectKeys(child, childPath, lines);
    }
}

inline std::vector<std::string> classesTree()
{
    std::vector<std::string> lines;
    collectKeys(kelm::registryClassesRoot(), std::string(), lines);
    return lines;
}

} // namespace automationserver_test
