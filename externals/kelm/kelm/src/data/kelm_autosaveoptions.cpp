#include "data/kelm_autosaveoptions.h"

namespace kelm {

void fillEnumNames(EnumNameTable<AutoSaveLockedSetup>& table)
{
    table.setDefaultValue(AutoSaveLockedSetup::Never);
    table.add(AutoSaveLockedSetup::Never, L"Never");
    table.add(AutoSaveLockedSetup::OnSave, L"OnSave");
    table.add(AutoSaveLockedSetup::WhenProgramming, L"WhenProgramming");
}

void fillEnumNames(EnumNameTable<AutoSaveLockedSetupNaming>& table)
{
    table.setDefaultValue(AutoSaveLockedSetupNaming::MatchSetup);
    table.add(AutoSaveLockedSetupNaming::MatchSetup, L"MatchSetup");
    table.add(AutoSaveLockedSetupNaming::MD5, L"MD5");
    table.add(AutoSaveLockedSetupNaming::MatchSetupDotMD5, L"MatchSetupDotMD5");
}

void fillEnumNames(EnumNameTable<OverwriteAutoSave>& table)
{
    table.setDefaultValue(OverwriteAutoSave::AlwaysAsk);
    table.add(OverwriteAutoSave::AlwaysAsk, L"AlwaysAsk");
    table.add(OverwriteAutoSave::AlwaysOverwrite, L"AlwaysOverwrite");
    table.add(OverwriteAutoSave::Never, L"Never");
}

} // namespace kelm
