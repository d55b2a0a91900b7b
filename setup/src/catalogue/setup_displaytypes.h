// The display types by which setup files are named: each display type id with its model
// name and its folder name, which is also the model's word in a setup file's extension
// ("name.px76.ksm"; setups of the earlier per-model editors carry the word alone).
#pragma once

#include "base/kelm_string.h"

#include <cstdint>
#include <vector>

struct DisplayTypeEntry
{
    std::int16_t id;
    kelm::String model;
    kelm::String folder;
};

// The 26 entries in their fixed order (look-ups take the first match), built on first use;
// safe against concurrent first use.
const std::vector<DisplayTypeEntry>& displayTypeTable();

// Each answers null when no entry matches.
const DisplayTypeEntry* findDisplayType(int id);
// The folder name equal to the extension regardless of case, so that the folders written
// with capitals ("VRQ80_L", "qmb255GT") are found as well.
const DisplayTypeEntry* findDisplayTypeByExtension(const kelm::String& extension);
// The model name equal regardless of case, after both are cut at a NUL and trimmed.
const DisplayTypeEntry* findDisplayTypeByModel(const kelm::String& model);

// The display type of a setup file from its name: the extension before a final ".ksm" or
// ".vqt", else the file's own extension; 0 when it names no display type.
int displayTypeFromPath(const kelm::String& path);
// "vqt" for display types 12, 15, 16 and 17, else "ksm", behind the folder name and "."
// when the folder name differs ("px76.ksm", "vqt9.vqt"; "ksm" for a type without entry).
kelm::String setupExtensionForDisplayType(int id);
