// An XML element tree as one line of text, for tests that check a written file's layout:
// "root(a=1,b=2)[child() 'text']": names, attributes in written order, then the children, blank
// text left out. Header-only, for tests that link kelm.
#pragma once

#include "base/kelm_string.h"
#include "xml/kelm_dom.h"
#include "xml/kelm_xmlcodec.h"   // the parse result loadDomFile answers

#include <filesystem>
#include <string>

namespace testsupport {

inline std::string describeXml(const kelm::DomNode& node)
{
    if (const kelm::DomText* text = node.asText()) {
        kelm::String content = text->text();
        content.trimBoth();
        return content.empty() ? std::string() : "'" + content.toUtf8() + "'";
    }
    const kelm::DomElement* element = node.asElement();
    if (element == nullptr)
        return {};
    std::string out = element->name().toUtf8() + "(";
    bool first = true;
    for (const auto& [name, value] : element->attributes()) {
        out += (first ? "" : ",") + name.toUtf8() + "=" + value.toUtf8();
        first = false;
    }
    out += ")";
    std::string children;
    for (const auto& child : element->children()) {
        const std::string part = describeXml(*child);
        if (!part.empty())
            children += (children.empty() ? "" : " ") + part;
    }
    return children.empty() ? out : out + "[" + children + "]";
}

// The document's top-level nodes described one after the other, a blank between them.
inline std::string describeXmlFile(const std::filesystem::path& path)
{
    kelm::Dom dom;
    kelm::loadDomFile(dom, kelm::String(path.wstring()));
    std::string out;
    for (const auto& child : dom.document().children()) {
        const std::string part = describeXml(*child);
        if (!part.empty())
            out += (out.empty() ? "" : " ") + part;
    }
    return out;
}

} // namespace testsupport
