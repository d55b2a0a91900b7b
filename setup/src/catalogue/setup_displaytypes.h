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
// ".vqt" (lower case only: "a.px76.KSM" is judged by "KSM"), else the file's own extension;
// 0 when it names no display type. The word is compared regardless of case, so that the
// names written for "VRQ80_L" and "qmb255GT" are recognised.
int displayTypeOfFileName(const kelm::String& path);
// "vqt" for display types 12, 15, 16 and 17, else "ksm", behind the extension word and "."
// when the type has a word that differs ("px76.ksm", "vqt9.vqt"; "ksm" for a type without one).
kelm::String setupExtension(int type);
// "*." and the setup extension.
kelm::String setupPattern(int type);
// "ksmp", behind the extension word and "." under the rule of setupExtension.
kelm::String screenPackageExtensionFor(int type);
// "*." and the screen package extension.
kelm::String screenPackagePattern(int type);

// The same over a given table.
int displayTypeOfFileNameIn(const std::vector<DisplayTypeEntry>& table, const kelm::String& path);
kelm::String setupExtensionIn(const std::vector<DisplayTypeEntry>& table, int type);
kelm::String screenPackageExtensionForIn(const std::vector<DisplayTypeEntry>& table, int type);

kelm::String screenPackageExtension();   // "ksmp"
kelm::String singleScreenExtension();    // "ksmscreen"
kelm::String dbcPattern();               // "*.dbc"
kelm::String loggerSetupExtension();     // "stu"
kelm::String rawSetupExtension();        // "rawsetup"
// Every setup extension and the screen package: "*.ksm;*.px87;...;*.ksmp".
kelm::String setupOpenFilter();
// setupOpenFilter, binary images and raw setups.
kelm::String setupOrBinaryOpenFilter();

// The display types offered for a new or converted setup, in their order: the base types,
// then, unless for help generation, 12, 16, 15, 17, 13, 22, 23, 24; those the table lacks
// left out. Worked out on the first call, whose mode holds for the life of the process;
// safe against concurrent first use.
const std::vector<int>& offeredDisplayTypes(bool helpGeneration);
// The same over a given table, worked out on each call.
std::vector<int> offeredDisplayTypesIn(const std::vector<DisplayTypeEntry>& table, bool helpGeneration);
