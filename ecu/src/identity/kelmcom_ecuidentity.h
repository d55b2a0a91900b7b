// EcuIdentity: which ECU, or which ECU definition, something belongs to. An open set of named
// members in a JSON object, copied by value; every text is UTF-8.
#pragma once

#include "base/kelm_string.h"
#include "xml/kelm_jsonvalue.h"

#include <string>
#include <string_view>

namespace kelmcom {

class EcuIdentity
{
public:
    EcuIdentity() = default;

    // The identity of a definition known only by its name and version: "Name", "Version" and
    // "DefinitionType" "kyn".
    static EcuIdentity fromNameAndVersion(const kelm::String& name, const kelm::String& version);

    // Whether the key is present, whatever the kind of its value.
    bool has(std::string_view key) const;
    // The key's text value; the empty text when it is absent or not a text.
    std::string text(std::string_view key) const;
    // Sets the key to the text, replacing an earlier value of any kind.
    void setMember(std::string_view key, std::string text);

    // Replaces the content by the parsed object; a text that does not parse, or whose root is
    // no object, leaves the identity as it was and answers false.
    bool parse(std::string_view utf8);
    std::string toText() const;

    // The version as the identity shows it: the first of "VirtualVersion", "Version",
    // "ModuleVersion" and "ProjectVersion" present as a text, even an empty one; otherwise
    // taken from "ProjectName": what follows the underscore of its first "_v", else what
    // follows the "ModuleName" text and "_" it begins with, else nothing.
    std::string versionText() const;

    const kelm::JsonObject& object() const noexcept { return m_object; }

    bool operator==(const EcuIdentity& other) const { return m_object == other.m_object; }

private:
    const kelm::JsonValue* find(std::string_view key) const;
    // The text value of a key present as a text; null otherwise.
    const std::string* findText(std::string_view key) const;

    kelm::JsonObject m_object;
};

} // namespace kelmcom
