/*
 * Turns a saved setup file into a locked one in two stages. A request puts the path into m_queue
 * under m_mutex; the worker loop takes one path at a time, builds the locked setup into a
 * temporary file and posts finishSave, which picks the final name and moves the file there. Calls
 * for the GUI thread go through postToGui, which skips them once the service is gone. The build
 * log has its own mutex, so writing to it does not hold up a request.
 */
#include "export/setup_autosavelockedsetup.h"

#include "document/setup_tempfolder.h"
#include "export/setup_exportjobs.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "base/kelm_exception.h"
#include "base/kelm_stringarg.h"
#include "core/kelm_messagedelegate.h"
#include "core/kelm_messagedelegateserver.h"
#include "data/kelm_enumnametable.h"
#include "data/kelm_variant.h"
#include "system/kelm_fileidentity.h"
#include "system/kelm_fileinfo.h"
#include "system/kelm_fileio.h"
#include "system/kelm_fileops.h"
#include "system/kelm_path.h"
#include "system/kelm_thread.h"

#include <exception>
#include <filesystem>
#include <utility>

namespace {

std::function<bool()>& helpGenerationHook()
{
    static std::function<bool()> hook;
    return hook;
}

// The overwrite prompt's answer kept for the rest of the process.
struct RememberedAnswer
{
    // While this is false, overwrite below has no meaning and finishSave asks again.
    bool dontAskAgain = false;
    bool overwrite = false;
};

RememberedAnswer& rememberedAnswer()
{
    static RememberedAnswer answer;
    return answer;
}

template <class E>
E storedEnum(kelm::ISettings& settings, const char* key)
{
    const kelm::String name = settings.value(kelm::String::fromUtf8(key), kelm::Variant()).toString();
    return kelm::EnumNameTable<E>::instance().valueOf(name);
}

} // namespace

bool autoSaveHelpGenerationMode()
{
    const std::function<bool()>& hook = helpGenerationHook();
    return hook ? hook() : false;
}

void setAutoSaveHelpGenerationHook(std::function<bool()> hook)
{
    helpGenerationHook() = std::move(hook);
}

// Runs the service's queue loop on a thread and ends it through the service's own flag and
// condition variable. It holds a plain reference, so the service has to join it before its other
// members go.
class AutoSaveLockedSetupService::Worker final : public kelm::Thread
{
public:
    explicit Worker(AutoSaveLockedSetupService& owner)
        : m_owner(owner)
    {
    }
    // Joining has to happen here: by the time the base class destructor runs, the overrides of
    // run() and stop() are gone.
    ~Worker() override { stopAndJoin(); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

protected:
    void run() override { m_owner.run(); }
    void stop() override
    {
        // Holding the queue's mutex keeps the wake-up from falling between the worker's test of
        // m_running and its wait, where it would be lost.
        const std::lock_guard<std::mutex> lock(m_owner.m_mutex);
        m_owner.m_running = false;
        m_owner.m_condition.notify_all();
    }

private:
    AutoSaveLockedSetupService& m_owner;
};

AutoSaveLockedSetupService::AutoSaveLockedSetupService(kelm::ISettings& settings)
    : m_settings(settings)
    , m_self(std::make_shared<AutoSaveLockedSetupService*>(this))
{
}

AutoSaveLockedSetupService::~AutoSaveLockedSetupService()
{
    {
        // Drops the paths not yet begun. The block ends before the join, because the worker needs
        // m_mutex to see that m_running is false.
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
        m_queue.clear();
        m_condition.notify_all();
    }
    // The worker goes before m_self, since a build still running copies m_self in postToGui.
    // Resetting m_self then turns calls still waiting to run into no-ops.
    m_worker.reset();
    m_self.reset();
    const std::lock_guard<std::mutex> lock(m_logMutex);
    if (m_log.is_open())
        m_log.close();
}

kelm::AutoSaveLockedSetup AutoSaveLockedSetupService::mode() const
{
    return storedEnum<kelm::AutoSaveLockedSetup>(m_settings, ModeKey);
}

kelm::OverwriteAutoSave AutoSaveLockedSetupService::overwriteRule() const
{
    if (autoSaveHelpGenerationMode())
        return kelm::OverwriteAutoSave::AlwaysOverwrite;
    return storedEnum<kelm::OverwriteAutoSave>(m_settings, OverwriteKey);
}

kelm::AutoSaveLockedSetupNaming AutoSaveLockedSetupService::naming() const
{
    return storedEnum<kelm::AutoSaveLockedSetupNaming>(m_settings, NamingKey);
}

// On unless the user turned it off, as the preferences show it.
bool AutoSaveLockedSetupService::embedFileNameSetting() const
{
    return m_settings.value(kelm::String::fromUtf8(EmbedFileNameKey), kelm::Variant(true)).toBool();
}

// Saving builds only in the mode "On Save", programming only in "When Programming".
int AutoSaveLockedSetupService::request(const kelm::String& setupPath)
{
    if (setupPath.empty() || mode() != kelm::AutoSaveLockedSetup::OnSave)
        return AutoSaveAnswer::Ignore;
    enqueue(setupPath);
    return AutoSaveAnswer::Ok;
}

int AutoSaveLockedSetupService::requestForProgramming(const kelm::String& setupPath)
{
    if (setupPath.empty() || mode() != kelm::AutoSaveLockedSetup::WhenProgramming)
        return AutoSaveAnswer::Ignore;
    enqueue(setupPath);
    return AutoSaveAnswer::Ok;
}

// A path that already waits is not added again, but one being built has left the queue and is:
// saving A twice during a build of A gives one more build, not two.
void AutoSaveLockedSetupService::enqueue(const kelm::String& setupPath)
{
    m_embedFileName = embedFileNameSetting();
    const std::lock_guard<std::mutex> lock(m_mutex);
    bool waiting = false;
    for (const kelm::String& path : m_queue)
        waiting = waiting || path == setupPath;
    if (!waiting)
        m_queue.push_back(setupPath);
    m_condition.notify_all();
    // The first request starts the thread with m_mutex still held, so the worker's first lock
    // waits until this function returns.
    if (!m_worker) {
        m_worker = std::make_unique<Worker>(*this);
        m_worker->start();
    }
}

std::deque<kelm::String> AutoSaveLockedSetupService::queued() const
{
    const std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue;
}

// Each pass takes one path under the lock and builds it after the lock is released, so requests
// can be queued during a long build. The flag is tested before a path is taken, so stopping lets
// the current build finish and starts no other.
void AutoSaveLockedSetupService::run()
{
    while (true) {
        kelm::String path;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_running)
                return;
            if (m_queue.empty()) {
                m_condition.wait(lock);
                if (!m_running)
                    return;
            }
            // A condition variable may wake without cause, so an empty queue here sends the loop
            // back to wait.
            if (m_queue.empty())
                continue;
            path = m_queue.front();
            m_queue.pop_front();
        }
        runOne(path);
    }
}

// An exception from a build ends here as an error report; otherwise it would break out of the loop
// in run() and leave the waiting paths unbuilt.
void AutoSaveLockedSetupService::runOne(const kelm::String& setupPath)
{
    try {
        exportSetup(setupPath);
    } catch (const kelm::Exception& error) {
        report(kelm::logging::Level::Error, error.message());
    } catch (const std::exception& error) {
        report(kelm::logging::Level::Error, kelm::String::fromUtf8(error.what()));
    } catch (...) {
        report(kelm::logging::Level::Error, kelm::translate(L"Unknown exception"));
    }
    // Closed only after the handlers, so that their error line still reaches the log.
    const std::lock_guard<std::mutex> lock(m_logMutex);
    if (m_log.is_open())
        m_log.close();
}

// Without an open log, as when opening it failed, an error still reaches the user as a
// notification, while other levels leave no trace.
void AutoSaveLockedSetupService::report(kelm::logging::Level level, const kelm::String& message)
{
    {
        const std::lock_guard<std::mutex> lock(m_logMutex);
        if (m_log.is_open()) {
            m_log << kelm::logging::levelWord(level) << ": " << message.toUtf8() << "\n";
            m_log.flush();
        }
    }
    if (level == kelm::logging::Level::Error)
        postToGui([message](AutoSaveLockedSetupService& service) { service.notify(1, message); });
}

void AutoSaveLockedSetupService::notify(int level, const kelm::String& text)
{
    if (m_notifications != nullptr)
        m_notifications->show(level, text);
}

// The posted call holds only a weak pointer. Once the destructor has reset m_self, lock() yields
// null and the call is skipped.
void AutoSaveLockedSetupService::postToGui(std::function<void(AutoSaveLockedSetupService&)> call)
{
    std::weak_ptr<AutoSaveLockedSetupService*> self = m_self;
    kelm::MessageDelegateServer::instance().post(kelm::makeMessageDelegate([self, call = std::move(call)] {
        if (const auto alive = self.lock())
            call(**alive);
    }));
}

void AutoSaveLockedSetupService::exportSetup(const kelm::String& setupPath)
{
    {
        // The suffix is added to the whole name, F/Car.sms giving F/Car.sms.log, and each build
        // starts an empty log. The block frees m_logMutex before the first report(), which locks
        // it again.
        const std::lock_guard<std::mutex> lock(m_logMutex);
        m_log.close();
        // Closing a stream that has no open file sets its fail bit, so the state is cleared before
        // the next open.
        m_log.clear();
        m_log.open(std::filesystem::path((setupPath + kelm::String(L".log")).toStdWString()),
                   std::ios::out | std::ios::trunc | std::ios::binary);
        if (!m_log.is_open())
            throw kelm::Exception(kelm::translate(L"Failed to open file '%0'").arg(setupPath + kelm::String(L".log")));
    }
    const kelm::String copyPath = makeTempFileName(kelm::String());
    if (!kelm::FileCopy(setupPath, copyPath, true))
        throw kelm::Exception(kelm::translate(L"Failed to open file '%0'").arg(copyPath));
    const std::shared_ptr<SetupModel> model = openSetupModel(setupPath);
    const DisplayDefinition definition = model->displayDefinition();

    const Display::ExportSetupParams params = sideExportParams(setupPath, definition, this);
    const Display::ExportResult result = Display::exportSetup(params, m_services);
    if (!result.first.succeeded()) {
        report(kelm::logging::Level::Error, kelm::translate(L"Export failed: %0").arg(result.first.text()));
        return;
    }
    std::vector<char> bytes;
    kelm::ReadWholeFile(result.second.binaryPath, bytes);
    kelm::FileDelete(result.second.binaryPath);
    std::vector<std::uint8_t> binary(bytes.begin(), bytes.end());
    if (binary.empty()) {
        report(kelm::logging::Level::Error, kelm::translate(L"Failed to read exported setup binary"));
        return;
    }

    const auto locked = std::make_shared<LockedSetup>();
    locked->create();
    stampBinaryLength(binary);
    report(kelm::logging::Level::Info, kelm::translate(L"Generating thumbnails..."));
    locked->generateThumbnails(model);
    report(kelm::logging::Level::Info, kelm::translate(L"Building Setup..."));
    locked->setDisplayType(definition.displayTypeId);
    locked->writeData(binary);
    locked->writeRequirements(result.second);
    locked->setSetupName(model->setupName());
    report(kelm::logging::Level::Info, kelm::translate(L"Embedding source hashes..."));
    locked->writeSourceHashes(copyPath);
    if (m_embedFileName)
        locked->setFileName(setupPath);
    // The final name can depend on the checksum and the placing on the user's answer, so the
    // result is first saved under a temporary name.
    const kelm::String temporaryPath = makeTempFileName(kelm::String(L"ls"));
    if (locked->save(temporaryPath) != 0) {
        report(kelm::logging::Level::Error, kelm::translate(L"Failed to save locked setup\n\n%0\n\n%1")
                                                .arg(setupPath)
                                                .arg(kelm::String::fromUtf8(locked->lastErrorString())));
        return;
    }
    // The shared pointer keeps the locked setup alive after this function returns, because
    // finishSave still needs its checksum.
    postToGui([locked, setupPath, temporaryPath](AutoSaveLockedSetupService& service) {
        service.finishSave(locked, setupPath, temporaryPath);
    });
}

// With F/Car.sms and the checksum ab12, MD5 gives F/ab12.ksmp, MatchSetupDotMD5 gives
// F/Car.ab12.ksmp, and any other value gives F/Car.ksmp. Only the last name stays the same when
// the binary changes.
kelm::String AutoSaveLockedSetupService::lockedSetupPath(const kelm::String& setupPath, const std::string& checksum,
                                                         kelm::AutoSaveLockedSetupNaming naming)
{
    const kelm::String folder = kelm::ParentFolder(setupPath);
    const kelm::String stem = kelm::FileStem(setupPath);
    const kelm::String sum = kelm::String::fromUtf8(checksum);
    const kelm::String extension = kelm::String(L".") + kelm::String(LockedSetupExtension);
    kelm::String name;
    switch (naming) {
    case kelm::AutoSaveLockedSetupNaming::MD5:
        name = sum + extension;
        break;
    case kelm::AutoSaveLockedSetupNaming::MatchSetupDotMD5:
        name = stem + kelm::String(L".") + sum + extension;
        break;
    default:
        name = stem + extension;
        break;
    }
    return kelm::JoinPath(folder, name);
}

// The settings are read again here, so a rule or naming changed during the build applies to it.
// The rule matters only when the target exists: Never gives up, AlwaysAsk uses the remembered
// answer or the prompt, and any other value goes on to the move.
void AutoSaveLockedSetupService::finishSave(const std::shared_ptr<LockedSetup>& locked, const kelm::String& setupPath,
                                            const kelm::String& temporaryPath)
{
    const kelm::AutoSaveLockedSetup currentMode = mode();
    const kelm::OverwriteAutoSave rule = overwriteRule();
    const kelm::String target = lockedSetupPath(setupPath, locked->binaryChecksum(), naming());
    // The locked copy never takes the setup's own file, also where the file system takes the
    // copy's name for the setup's ("Car.SMS" and "Car.sms" on a case-blind stick).
    if (target == setupPath || kelm::namesSameFile(target.toUtf8(), setupPath.toUtf8()))
        return;
    if (kelm::PathExists(target)) {
        if (rule == kelm::OverwriteAutoSave::Never)
            return;
        if (rule == kelm::OverwriteAutoSave::AlwaysAsk) {
            RememberedAnswer& remembered = rememberedAnswer();
            if (remembered.dontAskAgain) {
                if (!remembered.overwrite)
                    return;
            } else {
                AutoSaveOverwritePrompt::Answer answer;
                if (m_prompt != nullptr)
                    answer = m_prompt->ask(target, currentMode);
                // Closing the window is no decision, so its tick box is not remembered.
                // DontOverwrite with the box ticked stores overwrite as false, and later saves
                // onto an existing target end without a question.
                if (answer.dontAskAgain && answer.button != AutoSaveAnswer::Closed) {
                    remembered.dontAskAgain = true;
                    remembered.overwrite = answer.button == AutoSaveAnswer::Overwrite;
                }
                if (answer.button != AutoSaveAnswer::Overwrite)
                    return;
            }
        }
    }
    if (kelm::FileMove(temporaryPath, target, false)) {
        if (m_notifications != nullptr)
            m_notifications->showWithExplore(kelm::translate(L"Locked setup saved to %0").arg(target), target);
    } else {
        notify(1, kelm::translate(L"Failed to save locked setup\n\n%0\n\nFile move failed.").arg(target));
    }
}

// Resets both fields, so the next existing target under AlwaysAsk brings up the prompt again.
void AutoSaveLockedSetupService::forgetDontAskAgain()
{
    rememberedAnswer() = RememberedAnswer{};
}
