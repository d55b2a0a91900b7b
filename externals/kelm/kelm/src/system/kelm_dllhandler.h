// Holder of at most one loaded shared library.
//
// A relative path is taken inside the program folder, never the working folder: a library
// planted beside the user's files must not be the one that runs. The library is opened with
// every symbol bound at once (a missing symbol fails the load, not a later call) and its
// symbols kept out of the global namespace, so two plug-ins never resolve into each other.
#pragma once

#include "base/kelm_string.h"

#include <string>

namespace kelm {

class DllHandler
{
public:
    DllHandler() = default;
    // Frees a held library.
    virtual ~DllHandler();
    DllHandler(const DllHandler&) = delete;
    DllHandler& operator=(const DllHandler&) = delete;

    // Frees a held library, then opens path. False when the load failed: the holder is then
    // empty and lastError() has the loader's reason.
    bool load(const String& path);
    // As load, but for a library installed on the system and known by its file name alone
    // ("libfoo.so"): the system loader's own search (its cache and library folders), which
    // never looks in the working folder. A name holding a "/" is refused.
    bool loadByName(const std::string& fileName);
    // The export's address; null when the name is missing or nothing is held.
    void* procAddress(const char* name) const;
    // Frees the held library and forgets it; nothing when empty.
    void free();

    bool loaded() const { return m_handle != nullptr; }
    // The path given to the loader by the last load (absolute), or the file name given to
    // loadByName.
    const String& path() const { return m_path; }
    // The loader's text of the last failed load; empty after a successful one.
    const std::string& lastError() const { return m_lastError; }

    // The file a path names: itself when absolute, else inside the program folder.
    static String resolve(const String& path);

private:
    bool open(const std::string& name);

    void* m_handle = nullptr;
    String m_path;
    std::string m_lastError;
};

} // namespace kelm
