#include "identity/kelmcom_ecuidentity.h"

#include "system/kelm_path.h"
#include "xml/kelm_parserdiagnostics.h"

#include <initializer_list>
#include <utility>

namespace kelmcom {

namespace {

// ASCII white space only: the texts are UTF-8 and no other byte may be cut.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string trimmed(const std::string& text, bool zeros)
{
    const auto cut = [zeros](char c) { return isSpace(c) || (zeros && c == '\0'); };
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && cut(text[begin]))
        ++begin;
    while (end > begin && cut(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

// Equal, except that two empty texts are not.
bool equalNonEmpty(const std::string& a, const std::string& b)
{
    return !a.empty() && a == b;
}

std::string asciiLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool matchesKyn(const EcuIdentity& a, const EcuIdentity& b)
{
    if (!a.flag("LegacyIdentity") && !b.flag("LegacyIdentity")) {
        const bool aHas = a.has("ModelBuildID");
        if (aHas != b.has("ModelBuildID"))
            return false;
        if (aHas && a.text("ModelBuildID") != b.text("ModelBuildID"))
            return false;
    }
    if (a.name() == b.name() && a.versionText() == b.versionText())
        return true;
    return equalNonEmpty(a.text("ModelBuildID"), b.text("ModelBuildID"));
}

bool matchesOther(const EcuIdentity& a, const EcuIdentity& b)
{
    const auto either = [&](const char* key) { return a.has(key) || b.has(key); };
    const auto both = [&](const char* key) { return a.has(key) && b.has(key); };
    const auto same = [&](const char* key) { return equalNonEmpty(a.text(key), b.text(key)); };

    if (either("ForceMatch") || either("Any"))
        return true;
    if (same("FileSha1"))
        return true;
    if (both("EPK") && a.text("EPK") != b.text("EPK"))
        return false;
    if (both("IsXcpIPDetectStandard"))
        return same("XcpStationID");
    if (both("IsXcpIPDetectExtended")) {
        // "EPK" twice, as the rule has always listed it; the second test changes nothing.
        for (const char* key : {"XcpStationID", "EPK", "FileName", "Path", "URL", "EPK", "ECU", "POD"})
            if (either(key) && !same(key))
                return false;
        return true;
    }
    if ((a.has("IsXcpIPDetectStandard") && b.has("IsXcpIPDetectExtended")) ||
        (a.has("IsXcpIPDetectExtended") && b.has("IsXcpIPDetectStandard")))
        return same("XcpStationID");
    if (a.has("IsXcpConnect")) {
        static constexpr std::pair<const char*, const char*> Pairs[] = {
            {"FileName", "EPK"}, {"XcpStationID", "EPK"}, {"ECU", "EPK"}, {"XcpStationID", "ProjectName"}, {"EPK", "EPK"},
        };
        for (const auto& [first, second] : Pairs)
            if (equalNonEmpty(a.text(first), b.text(second)) || equalNonEmpty(a.text(second), b.text(first)))
                return true;
    }
    bool agreed = false;
    for (const char* key :
         {"ProjectName", "ProjectVersion", "ProjectLongID", "ModuleName", "ModuleVersion", "ModuleLongID", "EPK"}) {
        if (both(key) && a.text(key) != b.text(key))
            return false;
        agreed = agreed || same(key);
    }
    if (agreed)
        return true;
    return same("FileName");
}

} // namespace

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

bool EcuIdentity::flag(std::string_view key) const
{
    const kelm::JsonValue* value = find(key);
    return value != nullptr && value->kind() == kelm::JsonValue::Kind::Boolean && value->asBool();
}

void EcuIdentity::setMember(std::string_view key, std::string text)
{
    m_object.member(key) = kelm::JsonValue(std::move(text));
}

void EcuIdentity::setFlag(std::string_view key)
{
    m_object.member(key) = kelm::JsonValue(true);
}

bool EcuIdentity::parse(std::string_view utf8)
{
    return m_object.parse(utf8).code == kelm::parsers::errors::None;
}

std::string EcuIdentity::toText() const
{
    return m_object.toJsonText();
}

std::string EcuIdentity::rawName() const
{
    return text("Name");
}

std::string EcuIdentity::name() const
{
    return trimmed(rawName(), true);
}

std::string EcuIdentity::version() const
{
    return text("Version");
}

std::string EcuIdentity::virtualVersion() const
{
    return text("VirtualVersion");
}

std::string EcuIdentity::epk() const
{
    return text("EPK");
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

std::string EcuIdentity::buildId() const
{
    for (const char* key : {"ModelBuildID", "Version", "EPK"})
        if (const std::string* found = findText(key))
            return *found;
    return text("FileSha1");
}

std::string EcuIdentity::extensionOf(std::string_view key) const
{
    const std::string* path = findText(key);
    if (path == nullptr || path->empty())
        return {};
    return kelm::LowerFileExtension(kelm::String::fromUtf8(*path)).toUtf8();
}

std::string EcuIdentity::pathExtension() const
{
    return extensionOf("Path");
}

std::map<std::string, std::string> EcuIdentity::modelVersions() const
{
    std::map<std::string, std::string> versions;
    const kelm::JsonValue* list = find("ModelVersion");
    if (list == nullptr || list->kind() != kelm::JsonValue::Kind::Array)
        return versions;
    for (const kelm::JsonValue& entry : list->asArray()) {
        if (entry.kind() != kelm::JsonValue::Kind::Object)
            continue;
        const kelm::JsonValue* n = entry.asObject().find("n");
        const kelm::JsonValue* v = entry.asObject().find("v");
        if (n == nullptr || v == nullptr || n->kind() != kelm::JsonValue::Kind::String ||
            v->kind() != kelm::JsonValue::Kind::String)
            continue;
        versions[n->asString()] = v->asString();
    }
    return versions;
}

std::string EcuIdentity::displayText() const
{
    const auto withVersion = [](std::string shown, const std::string& versionPart) {
        return versionPart.empty() ? shown : shown + "-" + versionPart;
    };
    if (has("DisplayName")) {
        std::string shown = trimmed(text("DisplayName"), false);
        if (!shown.empty()) {
            std::string versionPart = virtualVersion();
            if (versionPart.empty())
                versionPart = trimmed(versionText(), false);
            return withVersion(std::move(shown), versionPart);
        }
    }
    if (!has("Name")) {
        for (const char* key : {"XcpStationID", "ProjectName", "ECU", "FileName", "EPK"})
            if (has(key))
                return text(key);
        return {};
    }
    const std::string raw = rawName();
    std::size_t begin = 0;
    while (begin < raw.size() && (isSpace(raw[begin]) || raw[begin] == '\0'))
        ++begin;
    std::string shown = trimmed(raw.substr(begin), false);

    std::string versionPart = virtualVersion();
    if (versionPart.empty()) {
        versionPart = trimmed(versionText(), false);
        const std::map<std::string, std::string> models = modelVersions();
        if (!models.empty()) {
            versionPart += " SL-";
            bool first = true;
            for (const auto& [model, modelVersion] : models) {
                if (!first)
                    versionPart += "/";
                versionPart += modelVersion;
                first = false;
            }
        }
    }
    if (const std::string* access = findText("AccessLevel"))
        versionPart += " - " + *access;
    return withVersion(std::move(shown), versionPart);
}

std::string EcuIdentity::displayTextOrUnknown() const
{
    std::string shown = displayText();
    return shown.empty() ? std::string("Unknown") : shown;
}

bool EcuIdentity::isKyn() const
{
    if (const std::string type = text("DefinitionType"); !type.empty())
        return asciiLower(type) == "kyn";
    if (const std::string extension = pathExtension(); !extension.empty())
        return extension == "kyn";
    return !versionText().empty();
}

bool EcuIdentity::matches(const EcuIdentity& other) const
{
    const EcuIdentity* a = this;
    const EcuIdentity* b = &other;
    if (b->has("IsXcpConnect") && !a->has("IsXcpConnect"))
        std::swap(a, b);
    const bool aKyn = a->isKyn();
    const bool bKyn = b->isKyn();
    if (aKyn && bKyn)
        return matchesKyn(*a, *b);
    if (aKyn != bKyn)
        return false;
    return matchesOther(*a, *b);
}

} // namespace kelmcom
