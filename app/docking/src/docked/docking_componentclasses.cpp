// The node classes the workspace file names, registered when the factory is first used.
#include "docked/docking_dockedwindow.h"
#include "tree/docking_componentfactory.h"
#include "tree/docking_document.h"
#include "tree/docking_splitter.h"

namespace docking {

DockComponentFactory::DockComponentFactory()
{
    registerClass<DockDocument>(L"DockDocument");
    registerClass<DockSplitter>(L"DockSplitter");
    registerClass<DockedWindow>(L"DockedWindow");
}

} // namespace docking
