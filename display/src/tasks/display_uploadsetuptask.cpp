/*
 * Runs the upload as a chain: settle the file to send, open the driver, clear the log, check the
 * device, update firmware if wanted, export, then program up to three streams. Hooks and wrapped
 * lambdas link the steps, which hand their results on through members: prepareFile sets the file
 * names, the export fills in the binary and its sizes, and uploadSetup opens the streams that
 * later steps test for null. A raw setup skips the export and takes its binary from prepareFile. A
 * step that calls complete returns at once.
 */
#include "tasks/display_uploadsetuptask.h"

#include "tasks/display_rawsetup.h"

#include "document/setup_tempfolder.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "codec/kelm_digest.h"
#include "codec/kelm_filehash.h"
#include "text/kelm_hex.h"
#include "text/kelm_valuetext.h"

#include <exception>
#include <numeric>
#include <tuple>
#include <utility>

namespace Display {

UploadSetupTask::UploadSetupTask(const TaskParams& params, UploadSetupOptions options)
    : Task(params), m_options(std::move(options)), m_exporter([](const ExportSetupParams& p) { return Display::exportSetup(p); })
{
}

void UploadSetupTask::start()
{
    logStart();
    // No wrapper surrounds this first step, so exceptions from preparing or hashing the file are
    // turned into a failed completion here.
    try {
        if (!prepareFile())
            return;
        // The hash covers the working file: the temporary copy for an open setup, the extracted
        // binary for a raw store, otherwise the user's file.
        const kelm::Sha1::Digest digest = kelm::FileHash<kelm::Sha1>(m_workingFile);
        m_setupHash = kelm::BytesToHexString(digest.data(), digest.size());
    } catch (const kelm::Exception& e) {
        complete(Error{Error::Failed, e.message()});
        return;
    } catch (const std::exception& e) {
        complete(Error{Error::Failed, kelm::String(kelm::AnsiToWide(e.what()))});
        return;
    }
    logFileLine(kelm::String(L"Uploading setup with hash: ") + kelm::String(m_setupHash.c_str()));
    asyncOpenDriver(wrap([this] { afterOpenDriver(); }));
}

bool UploadSetupTask::prepareFile()
{
    if (m_options.setupFile.empty()) {
        // The cast also gives null when the context holds no setup, so both cases end with the
        // same message.
        const auto model = std::dynamic_pointer_cast<SetupModel>(m_context.setup);
        if (!model) {
            complete(Error{Error::Failed, kelm::translate(L"Invalid setup pointer")});
            return false;
        }
        m_originalSetupFile = model->filePath();
        m_setupDisplayType = model->displayDefinition().displayTypeId;
        m_workingFile = makeTempFileName(kelm::String());
        info(kelm::translate(L"Saving setup to temporary file"));
        bool saved = false;
        try {
            saved = model->saveCopyAs(m_workingFile);
        } catch (const kelm::Exception&) {
            // A throw and a false result count as the same failure; the message below names the
            // path in place of the exception's text.
            saved = false;
        }
        if (!saved) {
            complete(Error{Error::Failed, kelm::translate(L"Could not save temporary copy of setup to: %0").arg(m_workingFile)});
            return false;
        }
        return true;
    }

    m_originalSetupFile = m_workingFile = m_options.setupFile;
    m_loggerSetupFile = m_options.loggerSetupFile;
    if (m_options.rawSetup) {
        const RawSetup raw = prepareRawSetup(m_options.setupFile);
        if (raw.kind == RawSetup::Kind::Invalid) {
            complete(Error{Error::Failed, kelm::translate(L"Invalid raw setup")});
            return false;
        }
        m_binaryFile = raw.binaryFile;
        // Only an extracted binary replaces the working file. m_originalSetupFile keeps the user's
        // path, so the original setup sent later is still the store itself.
        if (raw.kind == RawSetup::Kind::Extracted)
            m_workingFile = raw.binaryFile;
        return true;
    }
    // Raw setups return above and leave m_setupDisplayType at 0; checkDevice does not compare it
    // for them.
    const std::shared_ptr<SetupModel> document = openPreview(m_options.setupFile);
    m_setupDisplayType = document->displayDefinition().displayTypeId;
    return true;
}

void UploadSetupTask::afterOpenDriver()
{
    const DriverInfoPtr model = currentDriverInfo();
    const bool hasLogger = model && model->hasLogger();
    if (!hasLogger)
        afterEraseLog();
    else if (m_options.eraseLogWithoutAsking)
        eraseLogger();
    else
        eraseLoggerIfNotEmpty();
}

void UploadSetupTask::afterEraseLog()
{
    getBootCodeVersion();
}

void UploadSetupTask::afterGetBootCodeVersion()
{
    getDeviceInfo([this] { checkDevice(); });
}

void UploadSetupTask::checkDevice()
{
    // The conditions are tested in order, so a raw setup or a matching display type never raises
    // the question.
    if (!m_options.rawSetup && m_deviceInfo.displayType() != m_setupDisplayType
        && m_callback->confirmDisplayType(*this, m_deviceInfo, m_setupDisplayType) == UserTaskAnswer::Cancel) {
        complete(Error{Error::Aborted, {}});
        return;
    }
    if (!m_options.checkFirmware) {
        readDeviceInfoAgain();
        return;
    }
    const FirmwareImage image = m_callback->newestFirmware(m_deviceInfo);
    // Letter 0 marks the empty record: there is no newer image, and the upload goes on with the
    // installed firmware.
    if (image.version.letter() == 0) {
        readDeviceInfoAgain();
        return;
    }
    if (m_options.updateFirmwareWithoutAsking) {
        programFirmware(image);
        return;
    }
    // Skip keeps the installed firmware and goes on, Proceed programs the image, and any other
    // value aborts.
    switch (m_callback->confirmFirmwareUpdate(*this, m_deviceInfo, image)) {
    case UserTaskAnswer::Skip:
        readDeviceInfoAgain();
        return;
    case UserTaskAnswer::Proceed:
        programFirmware(image);
        return;
    default:
        complete(Error{Error::Aborted, {}});
        return;
    }
}

void UploadSetupTask::programFirmware(const FirmwareImage& image)
{
    // The chain resumes in afterUploadFirmware. An image that does not open throws, and the
    // wrapper around the calling step completes the task.
    uploadFirmware(image.file);
}

void UploadSetupTask::afterUploadFirmware()
{
    // The display restarts with its new firmware: the link is opened anew.
    asyncOpenDriver(wrap([this] { readDeviceInfoAgain(); }));
}

void UploadSetupTask::readDeviceInfoAgain()
{
    // Runs with or without an update. After one, the export must see the new firmware version,
    // because exportParams takes its target version from m_deviceInfo.
    getDeviceInfo([this] { beginUpload(); });
}

void UploadSetupTask::beginUpload()
{
    if (m_options.rawSetup) {
        uploadSetup();
        return;
    }
    info(kelm::translate(L"Exporting setup"));
    exportSetup();
}

ExportSetupParams UploadSetupTask::exportParams() const
{
    const DriverInfoPtr model = currentDriverInfo();
    ExportSetupParams params;
    params.path = m_workingFile;
    // The device's own statement on vector fonts comes first. Failing that, the model decides from
    // device information and boot code, but only if the setup's display may support them;
    // otherwise the field keeps its default.
    if (m_deviceInfo.vectorFontKnown())
        params.fontTableVariant = m_deviceInfo.vectorFontSupported();
    else if (m_context.setup && m_context.setup->displayDefinition().may_support_vector_fonts && model)
        params.fontTableVariant = model->supportsVectorFonts(m_deviceInfo, m_bootCodeVersion);
    params.withLogging = model && model->hasLogger();
    params.loggingVariant = model && model->deviceFeatureFlag(m_deviceInfo);
    params.targetFirmwareVersion = kelm::String(m_deviceInfo.firmwareVersion().text().c_str());
    return params;
}

void UploadSetupTask::exportSetup()
{
    if (!m_context.setup)
        m_context.setup = openPreview(m_options.setupFile);
    ExportSetupParams params = exportParams();
    // A bare pointer to this task: the self captured by the work below keeps the task alive while
    // the exporter runs on the service thread and reports through it.
    params.progress = this;
    post(
        [exporter = m_exporter, params, self = sharedTask()] {
            auto [error, exported] = exporter(params);
            return std::make_tuple(std::move(error), std::move(exported));
        },
        wrap([this](const ExportedSetupInfo& exported) {
            m_binaryFile = exported.binaryPath;
            m_loggerSetupFile = exported.loggerSetupPath;
            m_exportSizes = {exported.binarySize, exported.fontTableSize, exported.imageSize};
            uploadSetup();
        }));
}

void UploadSetupTask::uploadSetup()
{
    // Set for raw setups too, although nothing was exported: from here progress measures the
    // streams.
    m_exported = true;
    if (!m_options.rawSetup) {
        const std::uint64_t available = definitionOf(m_deviceInfo.displayType()).graphicsMemorySize;
        // The 64-bit start value makes the whole sum 64-bit; a plain 0 would add up in int. Sizes
        // of 6, 3 and 2 MB need 11 MB, so 8 MB available raises the question, while a need of
        // exactly 8 MB does not.
        const std::uint64_t required = std::accumulate(m_exportSizes.begin(), m_exportSizes.end(), std::uint64_t{0});
        if (required > available
            && m_callback->confirmSetupSize(*this, required, available) != UserTaskAnswer::Proceed) {
            complete(Error{Error::Aborted, {}});
            return;
        }
    }
    info(kelm::translate(L"Opening file streams"));
    // Every stream is opened before the first erase or programming command below, so a file that
    // throws on opening ends the task with the display's setup untouched. Registering a stream
    // lets cancel close it and progress count it.
    m_binaryStream = makeFileReadStream(m_binaryFile, m_originalSetupFile);
    registerStream(m_binaryStream);
    if (m_options.uploadOriginalSetup) {
        m_originalSetupStream = makeFileReadStream(m_originalSetupFile, m_originalSetupFile);
        registerStream(m_originalSetupStream);
    }
    if (!m_loggerSetupFile.empty()) {
        m_loggerSetupStream = makeFileReadStream(m_loggerSetupFile, m_originalSetupFile);
        registerStream(m_loggerSetupStream);
    }
    if (m_originalSetupStream) {
        uploadSetupImpl();
        return;
    }
    // With no original setup to send, the stored one is erased first, so that no document from an
    // earlier upload stays beside the new binary.
    info(kelm::translate(L"Erasing original setup"));
    post(onDriver(&Driver::eraseOriginalSetup), wrap([this] { uploadSetupImpl(); }));
}

namespace {

kelm::String sizeText(const StreamPtr& stream)
{
    return kelm::formatByteSize(static_cast<std::uint64_t>(stream->size()));
}

} // namespace

void UploadSetupTask::uploadSetupImpl()
{
    info(kelm::translate(L"Programming setup (%0)").arg(sizeText(m_binaryStream)));
    // The next part is posted only after the display is ready again; an error from the upload or
    // the wait completes the task and nothing further is sent.
    post(onDriver(&Driver::uploadSetup, m_binaryStream),
         wrap([this] { waitForDeviceReady([this] { afterBinaryUpload(); }); }));
}

void UploadSetupTask::afterBinaryUpload()
{
    // A null stream means this part was not asked for; calling the next step directly keeps the
    // order binary, original setup, logger setup.
    if (!m_originalSetupStream) {
        afterOriginalSetupUpload();
        return;
    }
    info(kelm::translate(L"Programming original setup (%0)").arg(sizeText(m_originalSetupStream)));
    post(onDriver(&Driver::uploadOriginalSetup, m_originalSetupStream),
         wrap([this] { waitForDeviceReady([this] { afterOriginalSetupUpload(); }); }));
}

void UploadSetupTask::afterOriginalSetupUpload()
{
    if (!m_loggerSetupStream) {
        afterLogSetupUpload();
        return;
    }
    info(kelm::translate(L"Programming logger setup (%0)").arg(sizeText(m_loggerSetupStream)));
    post(onDriver(&Driver::uploadLoggerSetup, m_loggerSetupStream),
         wrap([this] { waitForDeviceReady([this] { afterLogSetupUpload(); }); }));
}

void UploadSetupTask::afterLogSetupUpload()
{
    complete(Error{});
}

double UploadSetupTask::progress()
{
    // Tested before m_exported, so a task that ended before its export finished reports 1.0 rather
    // than staying at -1.0.
    if (state().load() > 2)
        return 1.0;
    if (!m_exported)
        return -1.0;
    return Task::progress();
}

} // namespace Display
