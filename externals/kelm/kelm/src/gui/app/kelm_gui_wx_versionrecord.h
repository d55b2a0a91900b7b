// The version record of the previous run: the registry value "current" of the key
// "Software\<vendor>\<application>\version" below HKEY_CURRENT_USER holds the program version
// of the last run, rewritten at exit when it changed. Registry failures never reach the
// caller: they read as an empty version and write nothing.
#pragma once

#include "base/kelm_string.h"
#include "gui/app/kelm_gui_wx_fileversioninfo.h"

namespace kelm::gui::wx {

// "%0.%1.%2.%3": major, minor, patch, build.
String versionText(const FileVersionInfo::Version& version);

// The key's path; empty when the vendor or the application name is empty.
String versionRecordKeyPath(const String& vendor, const String& application);

// The text of "current"; empty without a key path, when the value is missing or not a
// string, or when the store cannot be read.
String readVersionRecord(const String& vendor, const String& application);

// Writes current as "current" when it is not empty and differs from previous; true when it
// was written.
bool writeVersionRecord(const String& vendor, const String& application, const String& current,
                        const String& previous);

} // namespace kelm::gui::wx
