#include "export/setup_exportjobs.h"

#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"
#include "storage_items.h"

#include "base/kelm_exception.h"
#include "base/kelm_narrowcast.h"
#include "base/kelm_stringarg.h"
#include "codec/kelm_digest.h"
#include "system/kelm_fileio.h"
#include "system/kelm_fileops.h"
#include "system/kelm_path.h"

#include <exception>
#include <string>
#include <utility>

namespace {

using Level = kelm::logging::Level;

void report(ExportMessageSink* sink, Level level, const kelm::String& text)
{
    if (sink != nullptr)
        sink->report(level, text);
    else if (const auto logger = kelm::logging::Logger::instance())
        logger->log(level, text.toUtf8());
}

JobStatus::Value failed(ExportMessageSink* sink, const kelm::String& text)
{
    report(sink, Display::ReportLevel::Error, text);
    return JobStatus::Failed;
}

JobStatus::Value exported(ExportMessageSink* sink, const kelm::String& outputPath)
{
    report(sink, Display::ReportLevel::Information, kelm::translate(L"Exported to %0").arg(outputPath));
    return JobStatus::Completed;
}

// The pipeline's error first: its output is meaningless after a failure.
bool exportFailed(ExportMessageSink* sink, const Display::Error& error)
{
    if (error.succeeded())
        return false;
    report(sink, Display::ReportLevel::Error, kelm::translate(L"Export failed: %0").arg(error.text()));
    return true;
}

std::vector<std::uint8_t> readBinary(const kelm::String& path)
{
    std::vector<char> bytes;
    if (!path.empty())
        kelm::ReadWholeFile(path, bytes);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// An exception escaping a job is its one failure line.
template <class Body>
JobStatus::Value guarded(ExportMessageSink* sink, Body&& body)
{
    try {
        return body();
    } catch (const kelm::Exception& error) {
        return failed(sink, error.message());
    } catch (const std::exception& error) {
        return failed(sink, kelm::String::fromUtf8(error.what()));
    } catch (...) {
        return failed(sink, kelm::translate(L"Unknown exception"));
    }
}

void storeData(OB5_Item item, const std::vector<std::uint8_t>& bytes)
{
    OB5_Location block{};
    block.kind = OB5_LOCATION_MEMORY;
    block.size = bytes.size();
    block.pointer = bytes.data();
    OB5_insertData(item, &block, 0);
}

// Overwrites the units of a text this job owns before they are freed. The toolkit keeps a
// text as one std::wstring (kelm_string.cpp relies on that too), so this is its buffer.
void wipeText(kelm::String& text)
{
    std::wstring& units = const_cast<std::wstring&>(text.ToStdWstring());
    kelm::wipeBytes(units.data(), units.size() * sizeof(wchar_t));
    text.clear();
}

JobStatus::Value moveResult(ExportMessageSink* sink, const kelm::String& from, const kelm::String& to)
{
    if (from.empty() || !kelm::FileMove(from, to, false))
        return failed(sink, kelm::translate(L"Move file failed"));
    return exported(sink, to);
}

} // namespace

void stampBinaryLength(std::vector<std::uint8_t>& binary)
{
    if (binary.size() <= 14)
        return;
    const std::uint32_t length = kelm::narrow_cast<std::uint32_t>(static_cast<std::uint64_t>(binary.size()));
    for (int i = 0; i < 4; ++i)
        binary[10 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
}

Display::ExportSetupParams sideExportParams(const kelm::String& copyPath, const DisplayDefinition& definition,
                                            ExportMessageSink* progress)
{
    Display::ExportSetupParams params;
    params.path = copyPath;
    params.progress = progress;
    params.fontTableVariant = definition.takesFontTables;
    params.withLogging = true;
    params.loggingVariant = true;
    params.reencodeGraphics = true;
    params.keepLogicTolerance = false;
    params.keepGaugeConditionTolerance = false;
    return params;
}

JobStatus::Value SetupBinaryJob::operator()() const
{
    ExportMessageSink* const sink = params.progress;
    return guarded(sink, [&] {
        const Display::ExportResult result = Display::exportSetup(params, services);
        if (exportFailed(sink, result.first))
            return JobStatus::Failed;
        return moveResult(sink, result.second.binaryPath, outputPath);
    });
}

JobStatus::Value LoggerSetupJob::operator()() const
{
    ExportMessageSink* const sink = params.progress;
    return guarded(sink, [&] {
        const Display::ExportResult result = Display::exportSetup(params, services);
        if (exportFailed(sink, result.first))
            return JobStatus::Failed;
        return moveResult(sink, result.second.loggerSetupPath, outputPath);
    });
}

JobStatus::Value RawSetupJob::operator()() const
{
    ExportMessageSink* const sink = params.progress;
    return guarded(sink, [&] {
        const Display::ExportResult result = Display::exportSetup(params, services);
        if (exportFailed(sink, result.first))
            return JobStatus::Failed;
        std::vector<std::uint8_t> binary = readBinary(result.second.binaryPath);
        kelm::FileDelete(result.second.binaryPath);
        if (binary.empty())
            return failed(sink, kelm::translate(L"Failed to read exported setup binary"));
        if (stampLength)
            stampBinaryLength(binary);
        Obsidia5::Session session;
        const OB5_Item item = Obsidia5::appendItem(OB5_getRoot(session.handle()), EQUIP_PX76);
        if (item == nullptr)
            throw Obsidia5::Exception("Failed to create session");
        OB5_setValue(item, VID_INDEX_32, &rawSetupIndex, sizeof rawSetupIndex);
        storeData(item, binary);
        if (session.saveToFile(outputPath.toStdWString()) != 0)
            return failed(sink, kelm::translate(L"Failed to save raw setup\n\n%0\n\n%1")
                                    .arg(outputPath)
                                    .arg(kelm::String::fromUtf8(session.lastErrorString())));
        return exported(sink, outputPath);
    });
}

JobStatus::Value LockedSetupJob::operator()()
{
    ExportMessageSink* const sink = params.progress;
    const JobStatus::Value status = guarded(sink, [&] {
        const std::shared_ptr<SetupModel> model = openSetupModel(copyPath);
        const Display::ExportResult result = Display::exportSetup(params, services);
        if (exportFailed(sink, result.first))
            return JobStatus::Failed;
        std::vector<std::uint8_t> binary = readBinary(result.second.binaryPath);
        kelm::FileDelete(result.second.binaryPath);
        if (binary.empty())
            return failed(sink, kelm::translate(L"Failed to read exported setup binary"));

        LockedSetup locked;
        locked.create();
        stampBinaryLength(binary);
        report(sink, Display::ReportLevel::Information, kelm::translate(L"Generating thumbnails..."));
        locked.generateThumbnails(model);
        report(sink, Display::ReportLevel::Information, kelm::translate(L"Building Setup..."));
        locked.setDisplayType(displayType);
        locked.writeData(binary);
        locked.writeRequirements(result.second);
        locked.setSetupName(setupNameUtf8);
        if (embedSource) {
            report(sink, Display::ReportLevel::Information,
                   kelm::translate(L"Embedding password protected source setup..."));
            std::string secret = password.toUtf8();
            try {
                locked.write(copyPath, secret, passwordIterations);
            } catch (...) {
                kelm::wipeBytes(secret.data(), secret.size());
                throw;
            }
            kelm::wipeBytes(secret.data(), secret.size());
        } else {
            report(sink, Display::ReportLevel::Information, kelm::translate(L"Embedding source hashes..."));
            locked.writeSourceHashes(copyPath);
        }
        if (embedFileName)
            locked.setFileName(fileNameText);
        if (locked.save(outputPath) != 0)
            return failed(sink, kelm::translate(L"Failed to save locked setup\n\n%0\n\n%1")
                                    .arg(outputPath)
                                    .arg(kelm::String::fromUtf8(locked.lastErrorString())));
        return exported(sink, outputPath);
    });
    // The job's copy of the password is not kept beyond its use.
    wipeText(password);
    return status;
}

std::future<JobStatus::Value> startExportJob(std::function<JobStatus::Value()> job)
{
    return std::async(std::launch::async, std::move(job));
}

bool reopenExportedSetup(const kelm::String& path, Obsidia5::Session& session, ExportMessageSink* sink)
{
    const std::wstring wide = path.toStdWString();
    Obsidia5::StorageLocation location{};
    location.kind = OB5_LOCATION_FILE;
    location.pointer = wide.c_str();
    const std::int32_t result = session.open(location);
    if (result == 0)
        return true;
    report(sink, Display::ReportLevel::Error,
           kelm::translate(L"Failed to re-open exported setup\n\n%0\n\nObsidia Error %1")
               .arg(path)
               .arg(kelm::String(std::to_wstring(result))));
    return false;
}

kelm::String lockedSetupNotes(const LockedSetup& locked, const kelm::String& setupNotes)
{
    const std::pair<const wchar_t*, std::string> lines[] = {
        {L"Setup Binary Checksum: %0", locked.binaryChecksum()},
        {L"Setup Binary SHA: %0", locked.binarySha()},
        {L"Source Setup MD5: %0", locked.sourceMd5()},
        {L"Source Setup SHA: %0", locked.sourceSha()},
    };
    kelm::String notes;
    bool any = false;
    for (const auto& [text, value] : lines) {
        if (value.empty())
            continue;
        notes += kelm::translate(text).arg(kelm::String::fromUtf8(value)) + kelm::String(L"\n");
        any = true;
    }
    if (any)
        notes += kelm::String(L"\n");
    return notes + setupNotes;
}

kelm::String suggestedExportPath(const kelm::String& setupPath, const kelm::String& extension)
{
    const kelm::String name = kelm::StripAllExtensions(kelm::FileNameOf(setupPath)) + kelm::String(L".") + extension;
    const kelm::String folder = kelm::ParentFolder(setupPath);
    return folder.empty() ? name : kelm::JoinPath(folder, name);
}
