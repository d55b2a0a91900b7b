// Small whole-file reads and writes.
#pragma once

#include "base/kelm_string.h"

#include <cstddef>
#include <string>
#include <vector>

namespace kelm {

// The whole file into out (an empty file leaves it empty). Open and read failures throw
// the file handle's exceptions.
void ReadWholeFile(const String& path, std::vector<char>& out);

// The file's bytes as a text-mode read gives them: CR LF becomes LF (a lone CR stays).
// Empty when the file cannot be read.
std::string ReadFileBytes(const String& path);
// ReadFileBytes decoded as UTF-8.
String ReadTextFileUtf8(const String& path);
// The lines of ReadFileBytes decoded as UTF-8, line ends removed; a final line end does
// not start another line.
std::vector<String> ReadLinesUtf8(const String& path);

// Creates or empties the file and writes the bytes; true when every byte was written and
// the file closed cleanly.
bool WriteWholeFile(const String& path, const char* data, std::size_t size);

} // namespace kelm
