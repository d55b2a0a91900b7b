// The options of the automatic saving of locked setups, kept in the user settings by name.
#pragma once

#include "data/kelm_enumnametable.h"

#include <cstdint>

namespace kelm {

// When a locked setup is saved automatically (setting "auto_save_locked_setup").
enum class AutoSaveLockedSetup : std::int32_t
{
    Never = 0,
    OnSave = 1,
    WhenProgramming = 2,
};

// How the automatic copy is named (setting "auto_save_locked_setup_naming").
enum class AutoSaveLockedSetupNaming : std::int32_t
{
    MatchSetup = 0,
    MD5 = 1,
    MatchSetupDotMD5 = 2,
};

// Whether an earlier automatic copy is overwritten (setting "auto_save_locked_setup_overwrite").
enum class OverwriteAutoSave : std::int32_t
{
    AlwaysAsk = 0,
    AlwaysOverwrite = 1,
    Never = 2,
};

// The names are the enumerators' own; each default is the value 0.
void fillEnumNames(EnumNameTable<AutoSaveLockedSetup>& table);
void fillEnumNames(EnumNameTable<AutoSaveLockedSetupNaming>& table);
void fillEnumNames(EnumNameTable<OverwriteAutoSave>& table);

} // namespace kelm
