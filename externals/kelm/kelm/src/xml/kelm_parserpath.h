// The path rules by which the parser framework finds an included text. They keep the
// grammar of the texts' own Windows paths ("C:\setups\maths"), which is not the grammar of
// the file layer (system/kelm_path.h): a name is resolved against the folder of the text that
// includes it. A base folder that is a POSIX path (leading "/") resolves by the same segment
// rules but keeps its root and joins with "/".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelm::parsers {

// Everything before the last "\" or "/"; empty when there is none.
std::string directoryOf(std::string_view path);

// A path that starts with two backslashes, or holds a ":" before its first "\" (also when it
// has no "\" at all). A leading "/" alone does not count.
bool isAbsolutePath(std::string_view path);

// Splits at every byte of separators; empty segments are dropped, except the one after the
// last separator, which is kept even when empty.
std::vector<std::string> splitPath(std::string_view text, std::string_view separators);

// The parts joined by "\"; no separator is written while the result is still empty.
std::string joinPath(const std::vector<std::string>& parts);

// The name against the base folder: an absolute name unchanged; otherwise the base's parts
// followed by the name's segments, where "." is dropped and ".." removes the last part while
// it is not the first (a drive such as "C:" stays), joined by "\". With a POSIX base, or an
// empty one, a name with a leading "/" is absolute; with a POSIX base the result keeps the
// leading "/", ".." stops at the root and the parts are joined by "/".
std::string resolvePath(std::string_view name, std::string_view baseDirectory);

// Whether the path begins with a Windows root name ("C:", "\\server"), which names nothing on
// this system.
bool hasWindowsRootName(std::string_view path);

} // namespace kelm::parsers
