/*
 * Turns the messages of a transfer into log text, flags, an outcome and dialog texts without
 * touching a window. The steps feed each other: writeXmlTransferLog returns the flags,
 * xmlTransferOutcome reads them, and xmlTransferDialogTexts takes the outcome and the written
 * flag.
 */
#include "transfer/mainframe_xmltransferlog.h"

#include "base/kelm_stringarg.h"
#include "system/kelm_atomicfile.h"
#include "system/kelm_winapiexception.h"

namespace mainframe {

namespace {

const char* prefixOf(std::int32_t level)
{
    switch (level) {
    case AppLogMessage::Error: return "ERROR: ";
    case AppLogMessage::Warning: return "WARNING: ";
    case AppLogMessage::Info: return "INFO: ";
    case AppLogMessage::Debug: return "DEBUG: ";
    default: return "";
    }
}

} // namespace

kelm::String xmlTransferLogPath(const kelm::String& xmlPath)
{
    return xmlPath + L".log";
}

std::string xmlTransferLogText(const XmlTransferMessages& messages)
{
    std::string text;
    for (const AppLogMessage& message : messages) {
        text += prefixOf(message.level());
        text += message.text().toUtf8();
        text += '\n';
    }
    return text;
}

XmlTransferLog writeXmlTransferLog(const XmlTransferMessages& messages, const kelm::String& logPath)
{
    XmlTransferLog log;
    // Without messages the flags stay false, so the outcome rests on setupCameBack alone, and a
    // file already at logPath is not touched.
    if (messages.empty())
        return log;
    const std::string text = xmlTransferLogText(messages);
    if (const int error = kelm::writeFileAtomically(logPath, text.data(), text.size()); error != 0)
        throw kelm::WinApiException(kelm::translate(L"Could not write the file %0").arg(logPath), error);
    // Reached only when the write succeeded, since a failure has thrown above.
    log.written = true;
    for (const AppLogMessage& message : messages) {
        log.anyError = log.anyError || message.level() == AppLogMessage::Error;
        log.anyWarning = log.anyWarning || message.level() == AppLogMessage::Warning;
    }
    return log;
}

XmlTransferOutcome xmlTransferOutcome(bool setupCameBack, const XmlTransferLog& log)
{
    // Tested first, so a missing setup is a Failure even when no message was logged.
    if (!setupCameBack)
        return XmlTransferOutcome::Failure;
    if (log.anyError || log.anyWarning)
        return XmlTransferOutcome::SuccessWithProblems;
    return XmlTransferOutcome::Quiet;
}

XmlTransferDialogTexts xmlTransferDialogTexts(XmlTransferOutcome outcome, bool import, bool logWritten)
{
    XmlTransferDialogTexts texts;
    texts.offerOpenLog = logWritten;
    // Every outcome but Failure gets the success texts, so Quiet has to be filtered out before the
    // call, as reportXmlTransfer does.
    if (outcome == XmlTransferOutcome::Failure) {
        texts.icon = L"error.48x48.png";
        texts.heading = kelm::translate(import ? L"Failed to import setup" : L"Failed to export setup");
        // The texts are the ones users and translations know, spelling included.
        texts.text = kelm::translate(import ? L"Some errors or incompatibilies were encountered during import."
                                            : L"Some errors or incompatibilies were encountered during export.");
    } else {
        texts.icon = L"tick.48x48.png";
        texts.heading = kelm::translate(import ? L"Setup imported successfully" : L"Setup exported successfully");
        texts.text = kelm::translate(import ? L"The setup was imported but there were errors or warnings."
                                            : L"The setup was exported but there were errors or warnings.");
    }
    return texts;
}

kelm::String defaultXmlExportPath(const kelm::String& setupFilePath)
{
    if (setupFilePath.empty())
        return {};
    std::wstring path = setupFilePath.ToStdWstring();
    const std::size_t slash = path.find_last_of(L"/\\");
    // The search for a dot starts one past the name's first character: C:\Setups\my.car.cfg
    // becomes C:\Setups\my.xml, and .car.cfg becomes .car.xml. Dots in folder names lie before
    // nameStart and are not looked at.
    const std::size_t nameStart = slash == std::wstring::npos ? 0 : slash + 1;
    // A leading dot starts a hidden file's name, not an extension.
    if (const std::size_t dot = path.find(L'.', nameStart + 1); dot != std::wstring::npos && nameStart < path.size())
        path.erase(dot);
    return kelm::String(path) + L".xml";
}

} // namespace mainframe
