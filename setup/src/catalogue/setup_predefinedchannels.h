// The channel names a display type produces itself: a setup may refer to them but cannot
// define or change a channel of that name.
#pragma once

#include "base/kelm_string.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <set>
#include <string>
#include <vector>

class DisplayDefinition;

class PredefinedChannelGroup
{
public:
    PredefinedChannelGroup(kelm::String name, kelm::String message);

    const kelm::String& name() const { return m_name; }
    const kelm::String& message() const { return m_message; }
    const std::set<std::string>& names() const { return m_names; }
    bool caseSensitive() const { return m_caseSensitive; }

    // Case-insensitive groups compare ASCII letters only, whatever the locale.
    bool contains(const std::string& name) const;
    void setCaseInsensitive();
    void addNames(std::initializer_list<std::string> names);
    void addNames(const std::vector<std::string>& names);

private:
    void addName(const std::string& name);

    kelm::String m_name;
    kelm::String m_message;
    std::set<std::string> m_names;
    std::set<std::string> m_upperNames;
    bool m_caseSensitive = true;
};

class PredefinedChannels
{
public:
    // The groups of the definition's display type.
    explicit PredefinedChannels(const DisplayDefinition& definition);

    PredefinedChannelGroup& addGroup(const kelm::String& name, const kelm::String& message,
                                     const std::vector<std::string>& names);
    bool contains(const std::string& name) const;
    const std::vector<std::unique_ptr<PredefinedChannelGroup>>& groups() const { return m_groups; }

private:
    PredefinedChannelGroup& group(const kelm::String& name);

    std::vector<std::unique_ptr<PredefinedChannelGroup>> m_groups;
};
