// The window-free part of an XML transfer: the log written beside the XML file, which of the
// three outcomes the user is told, and what that dialog says.
#pragma once

#include "transfer/mainframe_xmltransferhooks.h"

#include "base/kelm_string.h"

#include <string>

namespace mainframe {

// The log of car.xml is car.xml.log.
kelm::String xmlTransferLogPath(const kelm::String& xmlPath);

// One line per message in list order: "ERROR: ", "WARNING: ", "INFO: " or "DEBUG: " by level
// (no prefix for any other level), the text in UTF-8 and one line feed.
std::string xmlTransferLogText(const XmlTransferMessages& messages);

struct XmlTransferLog
{
    bool written = false;
    bool anyError = false;
    bool anyWarning = false;
};

// With messages: the log text written whole to a temporary file beside the log path and
// renamed over it; kelm::WinApiException naming the file when that fails. Without messages
// nothing is written.
XmlTransferLog writeXmlTransferLog(const XmlTransferMessages& messages, const kelm::String& logPath);

enum class XmlTransferOutcome
{
    // No setup came back (a failed import).
    Failure,
    // A setup came back and the log holds an error or a warning.
    SuccessWithProblems,
    // A setup came back with nothing worse than Info and Debug messages: nothing is shown.
    Quiet,
};

XmlTransferOutcome xmlTransferOutcome(bool setupCameBack, const XmlTransferLog& log);

inline constexpr int OpenLogCommandId = 5000;
inline constexpr int CloseCommandId = 5100;

struct XmlTransferDialogTexts
{
    kelm::String icon;
    kelm::String heading;
    kelm::String text;
    // "Open Log" is offered only when there is a log to open.
    bool offerOpenLog = false;
};

// The dialog of a Failure or SuccessWithProblems outcome, translated.
XmlTransferDialogTexts xmlTransferDialogTexts(XmlTransferOutcome outcome, bool import, bool logWritten);

// The export's default file: the setup's path with every extension of its name removed, the
// folder kept, and ".xml"; empty for a setup without a file.
kelm::String defaultXmlExportPath(const kelm::String& setupFilePath);

} // namespace mainframe
