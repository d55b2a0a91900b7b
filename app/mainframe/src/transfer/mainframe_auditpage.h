// The dependency audit: an HTML page that draws a setup's channels, what each takes its input
// from and the gauges that show it, as a left-to-right Mermaid flow graph. The page loads the
// Mermaid script and style sheet of one fixed release from a public content-delivery
// network, so the drawing needs network access when it is viewed. The setup is only read.
//
// The page is UTF-8 throughout (declared in its head). Names pass the system ANSI code page
// first, so a character it cannot hold shows as "?"; units are written as stored. Every name
// and units text is escaped before it enters the page: the graph sits in a <pre> that the
// browser parses as HTML, and each label is a double-quoted Mermaid string, so "&", "<" and
// ">" become HTML entities and '"' and '#' Mermaid's entity codes; line breaks become blanks.
// A shared setup can then neither inject markup nor break the graph.
#pragma once

#include "base/kelm_string.h"

#include <string>

class Setup;
class SetupItem;

namespace mainframe {

// The one Mermaid release the page loads.
inline constexpr const char* AuditMermaidScriptUrl = "https://cdn.jsdelivr.net/npm/mermaid@11.4.1/dist/mermaid.min.js";
inline constexpr const char* AuditMermaidStyleUrl = "https://cdn.jsdelivr.net/npm/mermaid@11.4.1/dist/mermaid.css";

// The whole page for the channels held by channelsItem (a setup's setup item), in UTF-8, every
// line ending in one line feed. Node identifiers are "_" and upper-case hexadecimal digits
// counted per page in the order the items are first met, so one item always has one
// identifier on a page and the same setup gives the same page. References that do not
// resolve to an attached item are left out. Without a channels item: the page without nodes.
std::string auditPage(SetupItem* channelsItem);

// "<file name without folder and last extension>.htm"; "audit.htm" for a setup without a file.
kelm::String auditFileName(const kelm::String& setupFilePath);

// Writes the page of the setup into folder (replacing a page of the name) and returns its
// path. kelm::WinApiException naming the file when it cannot be written (a folder that is
// missing or cannot be written in).
kelm::String writeAuditPage(Setup& setup, const kelm::String& setupFilePath, const kelm::String& folder);

// The command: the page in the folder "Audit" of the designer's documents folder (made when
// missing), then opened in the browser. Nothing without a setup.
void writeAuditReport(Setup* setup, const kelm::String& setupFilePath);

} // namespace mainframe
