#include "windows/docking_windowarchive.h"

#include "data/kelm_archiveexception.h"

#include <utility>

namespace docking {

namespace {

WindowArchiveFunction& installed()
{
    static WindowArchiveFunction function;
    return function;
}

} // namespace

WindowArchiveFunction setWindowArchiveFunction(WindowArchiveFunction function)
{
    return std::exchange(installed(), std::move(function));
}

void serializeWindowElement(kelm::Archive& archive, wxWindow*& window, wxWindow* parent)
{
    const WindowArchiveFunction& function = installed();
    if (archive.isLoading()) {
        window = nullptr;
        kelm::ArchiveElementScope scope(archive, true);
        if (!archive.beginElement(L"window") || !function)
            return;
        function(archive, window, parent);
        return;
    }
    if (!function)
        throw kelm::ArchiveException(kelm::translate(L"Cannot serialize non AppPanel derived windows."));
    kelm::ArchiveElementScope scope(archive, true);
    archive.beginElement(L"window");
    function(archive, window, parent);
}

} // namespace docking
