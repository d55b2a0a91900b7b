#include "export/setup_exportpipeline.h"

#include "document/setup_tempfolder.h"
#include "export/setup_binarywriter.h"
#include "export/setup_exportcleanups.h"
#include "export/setup_exportcontent.h"
#include "export/setup_exportfeatures.h"
#include "export/setup_exportlogging.h"
#include "export/setup_lockedsetup.h"
#include "model/setup_obsidiasetup.h"

#include "storage_ids.h"
#include "storage_items.h"

#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"
#include "cache/kelm_pngfile.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_fileops.h"

#include <fstream>
#include <string>

namespace Display {

void ExportContext::report(kelm::logging::Level level, const kelm::String& message) const
{
    if (params.progress != nullptr)
        params.progress->report(level, message);
    else if (const auto logger = kelm::logging::Logger::instance())
        logger->log(level, message.toUtf8());
}

namespace {

Error failure(const kelm::String& message)
{
    return {Error::Failed, message};
}

kelm::String quotedFailure(const wchar_t* text, const kelm::String& path)
{
    return kelm::translate(text).arg(path);
}

} // namespace

ExportResult exportSetup(const ExportSetupParams& params)
{
    return exportSetup(params, {});
}

ExportResult exportSetup(const ExportSetupParams& params, const ExportServices& services)
{
    SetupBinaryExporter exporter(params, services);
    Error error = exporter.run();
    return {std::move(error), exporter.info()};
}

} // namespace Display

using namespace Display;

SetupBinaryExporter::SetupBinaryExporter(const ExportSetupParams& params, const ExportServices& services)
    : m_params(params), m_services(services)
{
    if (m_services.recordTable == nullptr)
        m_services.recordTable = &loggerRecordTable();
    if (m_services.logSetup == nullptr)
        m_services.logSetup = &loggerSetupFile();
    if (m_services.lockedSetup == nullptr)
        m_services.lockedSetup = &lockedSetupReader();
}

SetupBinaryExporter::~SetupBinaryExporter()
{
    if (m_succeeded)
        return;
    for (const kelm::String& path : m_tempFiles)
        kelm::FileDelete(path);
}

void SetupBinaryExporter::report(kelm::logging::Level level, const kelm::String& message) const
{
    if (m_params.progress != nullptr)
        m_params.progress->report(level, message);
    else if (const auto logger = kelm::logging::Logger::instance())
        logger->log(level, message.toUtf8());
}

kelm::String SetupBinaryExporter::newTempFile()
{
    kelm::String path = makeTempFileName(kelm::String());
    m_tempFiles.push_back(path);
    return path;
}

Error SetupBinaryExporter::run()
{
    report(ReportLevel::Information, kelm::translate(L"Exporting setup: ") + m_params.path);
    if (Error error = open(); !error.succeeded())
        return error;
    if (!m_locked) {
        if (Error error = prepare(); !error.succeeded())
            return error;
    }
    if (Error error = writeBinary(); !error.succeeded())
        return error;
    Error error = writeLoggerSetup();
    m_succeeded = error.succeeded();
    return error;
}

Error SetupBinaryExporter::open()
{
    const Error refused = failure(quotedFailure(L"Failed to open setup \"%0\"", m_params.path));
    const std::wstring path = m_params.path.toStdWString();
    Obsidia5::StorageLocation location{};
    location.kind = OB5_LOCATION_FILE;
    location.pointer = path.c_str();
    if (path.empty() || m_session.open(location) != 0) {
        // The engine says why (a file of another program, say); the caller shows the failure.
        const std::string why = m_session.lastErrorString();
        if (!why.empty())
            report(ReportLevel::Error, kelm::String::fromUtf8(why));
        return refused;
    }
    m_root = OB5_getRoot(m_session.handle());
    m_setupItem = Obsidia5::firstChild(m_root, EQUIP_PX76);
    if (m_setupItem == nullptr) {
        m_setupItem = Obsidia5::firstChild(m_root, TID_SETUP);
        m_locked = m_setupItem != nullptr;
    }
    if (m_setupItem == nullptr)
        return refused;
    if (m_services.definition != nullptr) {
        m_definition = *m_services.definition;
    } else {
        const ObsidiaSetup resources(m_session);
        m_definition = resources.displayDefinition();
    }
    m_context.emplace(ExportContext{m_session, m_root, m_setupItem, m_definition, m_params, m_info});
    return {};
}

Error SetupBinaryExporter::prepare()
{
    ExportContext& context = *m_context;
    // Digests of the file as saved; the working copy no longer matches them.
    OB5_deleteValue(m_root, VID_RAW_MD5);
    OB5_deleteValue(m_root, VID_SHA_DIGEST);
    if (!checkCanIdentifiers(context))
        return failure(kelm::translate(L"Setup contains CAN messages that are not valid for this display type."));
    if (!m_params.keepLogicTolerance)
        rewriteLogicTolerances(context);
    if (!m_params.keepGaugeConditionTolerance)
        rewriteGaugeConditionTolerances(context);
    convertRotatedGauges(context);
    convertNameAndUnitGauges(context);
    checkFontUsage(context);

    struct CleanUp
    {
        const wchar_t* announcement;
        void (*step)(ExportContext&);
    };
    static constexpr CleanUp cleanUps[] = {
        {L"Removing disabled channels...", removeDisabledChannels},
        {L"Optimizing setup...", mergeEqualModifierChains},
        {L"Removing unused/invalid items from setup...", removeInvalidItems},
        {L"Fixup sensors...", fixupSensors},
        {L"Screen cleanup...", cleanUpScreens},
    };
    for (const CleanUp& cleanUp : cleanUps) {
        context.inform(kelm::translate(cleanUp.announcement));
        cleanUp.step(context);
    }
    retargetKeypadPageEvents(context);
    collectFeatureRequirements(context);
    if (!m_params.targetFirmwareVersion.empty())
        checkFirmwareVersion(context, m_info.featureRequirements);

    if (Error error = buildFontTables(context); !error.succeeded())
        return error;
    if (m_params.withLogging && m_services.recordTable->available()) {
        context.inform(kelm::translate(L"Building record table..."));
        if (Error error = m_services.recordTable->build(m_session, m_params.loggingVariant); !error.succeeded())
            return error;
    }
    addBitmapSelectorRequirements(context);
    convertGraphics(context);
    addAnalogueInputRequirements(context);
    return {};
}

Error SetupBinaryExporter::writeBinary()
{
    report(ReportLevel::Information, kelm::translate(L"Exporting setup binary..."));
    const kelm::String path = newTempFile();
    if (m_locked) {
        const std::vector<std::uint8_t> bytes = m_services.lockedSetup->extractBinary(m_setupItem);
        if (bytes.empty())
            return failure(kelm::translate(L"Failed to extract setup data from locked setup"));
        {
            std::ofstream out(path.toStdWString().empty() ? std::string() : path.toUtf8(),
                              std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            if (!out)
                return failure(quotedFailure(L"Failed to export setup to \"%0\"", path));
        }
        if (!m_params.targetFirmwareVersion.empty() && m_context) {
            const std::vector<FeatureRequirement> stored = m_services.lockedSetup->readRequirements(m_setupItem);
            checkFirmwareVersion(*m_context, stored);
        }
        report(ReportLevel::Information, kelm::translate(L"Setup exported successfully."));
    } else {
        if (!writeSetupBinary(path, m_session, m_params.progress))
            return failure(quotedFailure(L"Failed to export setup to \"%0\"", path));
        report(ReportLevel::Information, kelm::translate(L"Setup exported successfully."));
        if (const auto logger = kelm::logging::Logger::instance())
            logger->log(kelm::logging::Level::Info, (kelm::translate(L"Setup exported to: ") + path).toUtf8());
    }
    m_info.binaryPath = path;
    m_info.binarySize = kelm::FileSizeOf(path);
    return {};
}

Error SetupBinaryExporter::writeLoggerSetup()
{
    if (m_locked || !m_params.withLogging)
        return {};
    if (!m_services.logSetup->available()) {
        report(ReportLevel::Warning, kelm::translate(L"Logger setup export is not available."));
        return {};
    }
    const kelm::String path = newTempFile();
    Error error = m_services.logSetup->write(m_session, path, m_params.loggingVariant);
    if (error.succeeded())
        m_info.loggerSetupPath = path;
    return error;
}
