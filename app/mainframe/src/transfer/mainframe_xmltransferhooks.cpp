/*
 * Keeps the process-wide pair of transfer hooks in one function-local static, empty until set;
 * setXmlTransferHooks swaps the whole pair and returns the old one.
 */
#include "transfer/mainframe_xmltransferhooks.h"

#include <utility>

namespace mainframe {

namespace {

XmlTransferHooks& installed()
{
    static XmlTransferHooks hooks;
    return hooks;
}

} // namespace

XmlTransferHooks setXmlTransferHooks(XmlTransferHooks hooks)
{
    return std::exchange(installed(), std::move(hooks));
}

const XmlTransferHooks& xmlTransferHooks()
{
    return installed();
}

bool xmlTransferHooksInstalled()
{
    const XmlTransferHooks& hooks = installed();
    return hooks.exportSetup && hooks.importSetup;
}

} // namespace mainframe
