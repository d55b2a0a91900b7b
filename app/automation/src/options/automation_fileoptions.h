// The file options of an automation call: five switches read from the call's options that
// steer the designer's own file operations while the call runs.
#pragma once

#include "system/kelm_automationvalue.h"

#include <cstdint>

namespace automation {

using FileOptions = std::uint32_t;

// Bits 1 and 2 are the ones the toolkit's overwrite check reads (defined there, once).
extern const FileOptions allowFileOverwrite;
extern const FileOptions silentFileOverwrite;
inline constexpr FileOptions discardModifiedFiles = 4;
inline constexpr FileOptions promptSaveModified = 8;
inline constexpr FileOptions updateRecentFiles = 16;

// Outside automation calls: overwrite after asking, prompt to save, update recent files.
inline constexpr FileOptions interactiveFileOptions = 25;
// What a call starts from: silent overwrite only when allowed, discard modified setups.
inline constexpr FileOptions defaultCallFileOptions = 6;

// The value the file operations consult; GUI thread.
FileOptions currentFileOptions();

// Without an options object the default; else each of the five keys, in bit order, as a
// boolean whose default is the bit's present state.
FileOptions readFileOptions(const kelm::VARIANT& options);

// Sets currentFileOptions for its lifetime and restores the previous value on every way out.
class FileOptionsScope
{
public:
    explicit FileOptionsScope(FileOptions options);
    ~FileOptionsScope();
    FileOptionsScope(const FileOptionsScope&) = delete;
    FileOptionsScope& operator=(const FileOptionsScope&) = delete;

private:
    FileOptions m_previous;
};

} // namespace automation
