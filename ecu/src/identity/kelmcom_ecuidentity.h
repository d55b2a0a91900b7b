// EcuIdentity: which ECU, or which ECU definition, something belongs to. An open set of named
// members in a JSON object, copied by value; every text is UTF-8. Nothing here fails: a member
// of the wrong kind reads as an absent text or false.
#pragma once

#include "base/kelm_string.h"
#include "xml/kelm_jsonvalue.h"

#include <map>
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
    // The key's text value; null when it is absent or not a text.
    const std::string* findText(std::string_view key) const;
    // The key's boolean value; false when it is absent or not a boolean.
    bool flag(std::string_view key) const;
    // Sets the key to the text, replacing an earlier value of any kind.
    void setMember(std::string_view key, std::string text);
    // Sets the key to true, replacing an earlier value of any kind.
    void setFlag(std::string_view key);

    // Replaces the content by the parsed object; a text that does not parse, or whose root is
    // no object, leaves the identity as it was and answers false.
    bool parse(std::string_view utf8);
    std::string toText() const;

    // "Name" as stored, and trimmed of white space and zero characters at both ends.
    std::string rawName() const;
    std::string name() const;
    std::string version() const;
    std::string virtualVersion() const;
    std::string epk() const;
    // The version as the identity shows it: the first of "VirtualVersion", "Version",
    // "ModuleVersion" and "ProjectVersion" present as a text, even an empty one; otherwise
    // taken from "ProjectName": what follows the underscore of its first "_v", else what
    // follows the "ModuleName" text and "_" it begins with, else nothing.
    std::string versionText() const;
    // The first of "ModelBuildID", "Version" and "EPK" present as a text, else "FileSha1".
    std::string buildId() const;
    // The file extension of the key's text taken as a path, lower case without the dot.
    std::string extensionOf(std::string_view key) const;
    std::string pathExtension() const;
    // "ModelVersion" entries as "n" -> "v"; malformed entries are skipped, later ones win.
    std::map<std::string, std::string> modelVersions() const;
    // What the user is shown: the name, "-" and the version part, or a stand-in member.
    std::string displayText() const;
    // displayText, or "Unknown" when that is empty.
    std::string displayTextOrUnknown() const;

    // Whether this names a definition of the library's own format.
    bool isKyn() const;
    // Whether the definition of one identity fits the other. The rules depend on the members
    // present: KYN identities compare name, version and build, the others their project,
    // module, file and XCP members.
    bool matches(const EcuIdentity& other) const;

    const kelm::JsonObject& object() const noexcept { return m_object; }

    bool operator==(const EcuIdentity& other) const { return m_object == other.m_object; }

private:
    const kelm::JsonValue* find(std::string_view key) const;

    kelm::JsonObject m_object;
};

} // namespace kelmcom
