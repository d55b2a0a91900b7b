// The logging of the XML setup file: the logger setup writes its elements straight under the
// root, its "channels" being the root's second element of that name.
#include "xmlsetup/setup_setupxmlarchive.h"

#include "catalogue/setup_displaydefinition.h"
#include "logging/setup_loggersetup.h"
#include "model/setup_setupmodel.h"

#include "xml/kelm_archivexmldoc.h"
#include "xml/kelm_xmldoc.h"

#include <memory>

void SetupXmlArchive::serializeLogging()
{
    if (!m_setup.displayDefinition().hasLogging)
        return;
    if (m_document.isLoading())
        checkLoggerChannelNames();
    LoggerSetup logger(std::static_pointer_cast<SetupModel>(m_setup.weak_from_this().lock()));
    // The logger's reads leave their element again: the entry belongs to the value read last.
    logger.serialize(m_document,
                     [this](const kelm::String& text) { m_report.addWarning(text, m_document.lastReadLine()); });
}

void SetupXmlArchive::checkLoggerChannelNames()
{
    const kelm::XmlDoc& document = *m_document.document();
    int seen = 0;
    for (kelm::XmlNodeIndex child = document.firstChild(m_document.cursor().current()); child != 0;
         child = document.nextSibling(child)) {
        if (document.kind(child) != kelm::XmlNodeKind::Element || !document.nameEquals(child, "channels"))
            continue;
        if (++seen < 2)
            continue;
        checkChildrenOf(child, {"channel"});
        for (kelm::XmlNodeIndex channel = document.firstChild(child); channel != 0; channel = document.nextSibling(channel))
            if (document.kind(channel) == kelm::XmlNodeKind::Element && document.nameEquals(channel, "channel"))
                checkChildrenOf(channel, {"name", "rate"});
        return;
    }
}
