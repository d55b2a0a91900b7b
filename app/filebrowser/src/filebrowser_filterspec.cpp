/*
 * One splitter that keeps empty parts serves both functions: at '|' it yields alternating
 * descriptions and patterns, at ';' the single patterns of one filter.
 */
#include "filebrowser_filterspec.h"

namespace kelm::gui::wx {

namespace {

std::vector<String> splitKeepingEmpty(const String& text, wchar_t separator)
{
    std::vector<String> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find(separator, start);
        if (at == String::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
}

} // namespace

void parseFilterSpec(const String& text, FilterSpec& out)
{
    out.clear();
    const std::vector<String> parts = splitKeepingEmpty(text, L'|');
    // Even parts are descriptions, odd ones their patterns: "A|*.a|B" gives (A, *.a) and (B,
    // empty). An empty text still gives one pair, of two empty strings.
    for (std::size_t i = 0; i < parts.size(); i += 2)
        out.emplace_back(parts[i], i + 1 < parts.size() ? parts[i + 1] : String());
}

String defaultExtensionOf(const String& filter)
{
    for (const String& pattern : splitKeepingEmpty(filter, L';')) {
        const std::size_t dot = pattern.find(L'.');
        if (dot == String::npos)
            continue;
        // The first dot counts, so "*.tar.gz" gives "tar.gz".
        const String extension = pattern.substr(dot + 1);
        if (extension.find(L'*') == String::npos)
            return extension;
    }
    return {};
}

} // namespace kelm::gui::wx
