/*
 * Picks the path a conversion is saved to: a temporary name for an unsaved source, otherwise a
 * name derived from the source path.
 */
#include "conversion/setup_conversionpath.h"

#include "catalogue/setup_displaytypes.h"
#include "document/setup_tempfolder.h"

#include "base/kelm_stringarg.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_filename.h"
#include "system/kelm_path.h"

kelm::String convertedSetupPath(const kelm::String& sourcePath, int targetDisplayType)
{
    const kelm::String extension = L"." + setupExtension(targetDisplayType);
    // Tested first, because an empty path has no folder or name to build on.
    if (sourcePath.empty())
        return makeTempFileName(L"converted") + extension;
    const kelm::String name = kelm::StripAllExtensions(sourcePath) + kelm::translate(L" Converted") + extension;
    const kelm::String path = kelm::JoinPath(kelm::ParentFolder(sourcePath), name);
    return kelm::PathExists(path) ? kelm::UniqueFileName(path) : path;
}
