#include "identity/kelmcom_ecuidentity.h"

#include "xml/kelm_parserdiagnostics.h"

#include <utility>

namespace kelmcom {

EcuIdentity EcuIdentity::fromNameAndVersion(const kelm::String& name, const kelm::String& version)
{
    EcuIdentity identity;
    identity.setMember("Name", name.toUtf8());
    identity.setMember("Version", version.toUtf8());
    identity.setMember("DefinitionType", "kyn");
    return identity;
}

const kelm::JsonValue* EcuIdentity::find(std::string_view key) const
{
    return m_object.find(std::string(key));
}

const std::string* EcuIdentity::findText(std::string_view key) const
{
    const kelm::JsonValue* value = find(key);
    if (value == nullptr || value->kind() != kelm::JsonValue::Kind::String)
        return nullptr;
    return &value->asString();
}

bool EcuIdentity::has(std::string_view key) const
{
    return find(key) != nullptr;
}

std::string EcuIdentity::text(std::string_view key) const
{
    const std::string* found = findText(key);
    return found != nullptr ? *found : std::string();
}

void EcuIdentity::setMember(std::string_view key, std::string text)
{
    m_object.member(key) = kelm::JsonValue(std::move(text));
}

bool EcuIdentity::parse(std::string_view utf8)
{
    return m_object.parse(utf8).code == kelm::parsers::errors::None;
}

std::string EcuIdentity::toText() const
{
    return m_object.toJsonText();
}

std::string EcuIdentity::versionText() const
{
    for (const char* key : {"VirtualVersion", "Version", "ModuleVersion", "ProjectVersion"})
        if (const std::string* found = findText(key))
            return *found;
    const std::string project = text("ProjectName");
    if (project.empty())
        return {};
    if (const std::size_t at = project.find("_v"); project.size() >= 2 && at != std::string::npos)
        return project.substr(at + 1);
    const std::string prefix = text("ModuleName") + "_";
    if (project.starts_with(prefix))
        return project.substr(prefix.size());
    return {};
}

} // namespace kelmcom
