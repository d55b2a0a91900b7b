/*
 * Turns a setup into an XML document and builds a new setup from one. Both exports go through
 * exportInto, which assembles the whole text in memory; the file form writes it to disk only
 * afterwards. Both imports parse first and hand the document to importDocument, which checks the
 * root element and the display type before it creates a setup. The setup and the SetupXmlReport
 * are shared with a SetupXmlArchive, which handles the content after the root attributes and the
 * notes.
 */
#include "xmlsetup/setup_setupxmlfile.h"

#include "catalogue/setup_displaytypes.h"
#include "channels/setup_unifiedchannelmodel.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"
#include "xmlsetup/setup_setupxmlarchive.h"

#include "base/kelm_stringarg.h"
#include "data/kelm_archiveexception.h"
#include "system/kelm_atomicfile.h"
#include "xml/kelm_archivexmldoc.h"

#include <cstring>
#include <exception>
#include <memory>
#include <string>

namespace {

// The file name without its folders: the file is meant to be shared, and a full path would
// give away the user's folders.
kelm::String withoutFolders(const kelm::String& path)
{
    // Either separator counts, whichever comes last: "a/b\c.xml" gives "c.xml". A name without a
    // separator comes back unchanged, an empty one stays empty, and a path ending in a separator
    // gives an empty name.
    const std::wstring text = path.ToStdWstring();
    const std::size_t slash = text.find_last_of(L"/\\");
    return slash == std::wstring::npos ? path : kelm::String(text.substr(slash + 1));
}

SetupXmlReport exportInto(SetupModel& setup, const kelm::String& xmlPath, std::string& utf8)
{
    // Looked up before the document exists, so an unknown type throws with utf8 untouched.
    const DisplayTypeEntry* entry = findDisplayType(setup.displayDefinition().displayTypeId);
    if (!entry)
        throw kelm::Exception(kelm::translate(L"Unknown display type"));
    SetupXmlReport report;
    kelm::ArchiveXmlDoc document(kelm::Archive::Save);
    document.setIndentWidth(1);
    {
        // The inner block ends the archive and the root scope before toUtf8 takes the text.
        kelm::ArchiveElementScope root(document, true);
        document.beginElement(L"display_setup");
        kelm::String type = entry->model;
        kelm::String original = setup.filePath().empty() ? kelm::String() : withoutFolders(setup.filePath());
        kelm::String xmlName = withoutFolders(xmlPath);
        document.serializeAttribute(L"type", type);
        document.serializeAttribute(L"OriginalFilename", original);
        document.serializeAttribute(L"XMLFilename", xmlName);
        kelm::String notes = setup.notes();
        SetupXmlArchive archive(setup, document, report);
        // The size attributes are the archive's, written before the notes.
        document.serializeChild(L"notes", notes);
        archive.save();
    }
    document.toUtf8(utf8);
    return report;
}

// The import's state of the setup, restored on every exit.
class ImportScope
{
public:
    // Holds only a reference, so the setup must outlive the scope. The destructor sets fixed
    // values instead of remembered ones, which suits a setup just created for the import.
    explicit ImportScope(SetupModel& setup) : m_setup(setup)
    {
        m_setup.setupCheckModel().setEnabled(false);
        m_setup.setImportInProgress(true);
    }
    ~ImportScope()
    {
        m_setup.setupCheckModel().setEnabled(true);
        m_setup.setImportInProgress(false);
    }
    ImportScope(const ImportScope&) = delete;
    ImportScope& operator=(const ImportScope&) = delete;

private:
    SetupModel& m_setup;
};

kelm::String exceptionText(const std::exception& e)
{
    // A kelm::Exception carries its text as a kelm::String, taken as it is; for other exceptions
    // what() is read as UTF-8.
    if (const auto* own = dynamic_cast<const kelm::Exception*>(&e))
        return own->message();
    return kelm::String::fromUtf8(e.what());
}

SetupXmlImportResult importDocument(kelm::ArchiveXmlDoc& document)
{
    SetupXmlImportResult result;
    kelm::ArchiveElementScope root(document, true);
    if (!document.beginElement(L"display_setup")) {
        result.report.addError(kelm::translate(L"Not a valid display setup file"));
        return result;
    }
    kelm::String type;
    document.serializeAttribute(L"type", type);
    const DisplayTypeEntry* entry = findDisplayTypeByModel(type);
    if (!entry) {
        result.report.addError(kelm::translate(L"Display type %0 not recognised by this version of %1")
                                   .arg(attributeAsWritten(document, "type"))
                                   .arg(applicationDisplayName()),
                               document.currentLine());
        return result;
    }
    // Files come from other programs and from hand edits: words for booleans, and one odd
    // number field is a warning instead of the end of the import.
    document.setBooleanWords(true);
    // The handler refers to this call's report: it goes with the call.
    const struct HandlerReset
    {
        // Declared after result and therefore destroyed before it, on early exits too, so the
        // handler is gone while the report it refers to still exists.
        kelm::ArchiveXmlDoc& document;
        ~HandlerReset() { document.setLenientNumbers(false); }
    } handlerReset{document};
    document.setLenientNumbers(true, [&document, &result](const std::string& text) {
        result.report.addWarning(kelm::translate(L"Element \"%0\": \"%1\" is not wholly a number")
                                     .arg(document.currentElementName())
                                     .arg(kelm::String::fromUtf8(text)),
                                 document.currentLine());
    });
    std::shared_ptr<SetupModel> setup;
    // Lives outside the try block because the archive no longer exists when the outer handler
    // runs; 0 means that no line was noted.
    int failureLine = 0;
    try {
        setup = newForImport(static_cast<std::uint16_t>(entry->id));
        {
            const ImportScope scope(*setup);
            kelm::String notes;
            document.serializeChild(L"notes", notes);
            setup->setNotes(notes);
            SetupXmlArchive archive(*setup, document, result.report);
            try {
                archive.load();
            } catch (...) {
                // Copied here because rethrowing destroys the archive, and its line number with
                // it.
                failureLine = archive.failureLine();
                throw;
            }
        }
        // The channel list links its channels once the import is over.
        if (UnifiedChannelModel* channels = setup->unifiedChannelModel())
            channels->applyPendingChanges();
        // Run after the scope has ended, with the check model enabled again and the pending
        // channel changes applied.
        setup->setupCheckModel().runLegacyCheck();
        setup->setupCheckModel().runOrphanedCheck();
        // Handed over last: an exception in any earlier step leaves result.setup empty, while
        // warnings gathered so far stay in the report.
        result.setup = std::move(setup);
    } catch (const std::exception& e) {
        result.report.addError(exceptionText(e), failureLine != 0 ? failureLine : document.lastReadLine());
    }
    return result;
}

} // namespace

namespace setupxml {

SetupXmlReport exportSetupXml(SetupModel& setup, const kelm::String& path)
{
    std::string utf8;
    SetupXmlReport report = exportInto(setup, path, utf8);
    // Any result other than 0 counts as a failed write.
    if (kelm::writeFileAtomically(path, utf8.data(), utf8.size()) != 0)
        throw kelm::ArchiveWriteFailException(kelm::translate(L"Failed writing to file") + L"\n" + path);
    return report;
}

SetupXmlReport exportSetupXmlText(SetupModel& setup, std::string& utf8)
{
    return exportInto(setup, kelm::String(), utf8);
}

SetupXmlImportResult importSetupXml(const kelm::String& path)
{
    // Opened outside importDocument's try block, so errors in reading or parsing reach the caller
    // as exceptions and not as report entries.
    kelm::ArchiveXmlDoc document(path, kelm::Archive::Load);
    return importDocument(document);
}

SetupXmlImportResult importSetupXmlText(std::string_view utf8)
{
    kelm::ArchiveXmlDoc document(kelm::Archive::Load);
    document.parse(utf8.data(), utf8.data() + utf8.size());
    return importDocument(document);
}

} // namespace setupxml
