// The automatic locked-setup saver: after a save (or before programming a display) the saved
// setup file is queued; one worker thread builds a locked setup from it, with the source
// hashes only and no password, and the GUI thread then places it next to the setup under
// the configured name, asking before it replaces an existing file when so configured.
#pragma once

#include "export/setup_exportpipeline.h"
#include "export/setup_lockedsetup.h"

#include "base/kelm_logging.h"
#include "base/kelm_string.h"
#include "data/kelm_autosaveoptions.h"
#include "data/kelm_settings.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

// The toolkit's answers: OK, Ignore, and the prompt's buttons and close box.
namespace AutoSaveAnswer {
inline constexpr int Ok = 5100;
inline constexpr int Ignore = 5117;
inline constexpr int Overwrite = 5103;
inline constexpr int DontOverwrite = 5104;
inline constexpr int Closed = 5101;
} // namespace AutoSaveAnswer

// The question before an existing target is replaced; the window comes with the toolkit.
class AutoSaveOverwritePrompt
{
public:
    struct Answer
    {
        int button = AutoSaveAnswer::Closed;
        bool dontAskAgain = false;
    };
    virtual ~AutoSaveOverwritePrompt() = default;
    // mode: the saving mode the prompt's text names (1 on save, 2 when programming).
    virtual Answer ask(const kelm::String& target, kelm::AutoSaveLockedSetup mode) = 0;
};

// Pop-up notifications, 5000 ms each; the windows come with the toolkit.
class AutoSaveNotifications
{
public:
    virtual ~AutoSaveNotifications() = default;
    // Levels 1 error, 2 warning, 3 information; others are ignored.
    virtual void show(int level, const kelm::String& text) = 0;
    // Information with an "Explore" button that shows path in the file manager.
    virtual void showWithExplore(const kelm::String& text, const kelm::String& path) = 0;
};

// Whether the program runs to generate its help, where existing targets are always replaced.
// Answers false until the start-up installs its hook.
bool autoSaveHelpGenerationMode();
void setAutoSaveHelpGenerationHook(std::function<bool()> hook);

class AutoSaveLockedSetupService final : public ExportMessageSink
{
public:
    // The settings are read at every request and every placing; not owned.
    explicit AutoSaveLockedSetupService(kelm::ISettings& settings);
    // Stops and joins the worker (a build under way is finished first); queued paths are dropped.
    ~AutoSaveLockedSetupService() override;
    AutoSaveLockedSetupService(const AutoSaveLockedSetupService&) = delete;
    AutoSaveLockedSetupService& operator=(const AutoSaveLockedSetupService&) = delete;

    // GUI thread, after a save: in the mode On Save the path is queued and the answer is OK;
    // otherwise (and for an empty path) Ignore.
    int request(const kelm::String& setupPath);
    // Before programming a display: the same in the mode When Programming.
    int requestForProgramming(const kelm::String& setupPath);

    // The worker's report lines: to the log file of the build, and errors also as a
    // notification on the GUI thread.
    void report(kelm::logging::Level level, const kelm::String& message) override;

    // Not owned; null shows nothing (and a prompt that is missing answers "closed").
    void setPrompt(AutoSaveOverwritePrompt* prompt) { m_prompt = prompt; }
    void setNotifications(AutoSaveNotifications* notifications) { m_notifications = notifications; }
    // The export's outside parts; set before the first request.
    void setExportServices(const Display::ExportServices& services) { m_services = services; }

    kelm::AutoSaveLockedSetup mode() const;
    kelm::OverwriteAutoSave overwriteRule() const;
    kelm::AutoSaveLockedSetupNaming naming() const;
    bool embedFileNameSetting() const;

    // F/N.ksmp, F/K.ksmp or F/N.K.ksmp for the setup path F/N.ext and the checksum K.
    static kelm::String lockedSetupPath(const kelm::String& setupPath, const std::string& checksum,
                                        kelm::AutoSaveLockedSetupNaming naming);

    // The paths waiting, for the worker and for tests.
    std::deque<kelm::String> queued() const;

    // One build on the calling thread (the worker's step): the log file, the export, the
    // locked setup, its save to a temporary file and the posted placing.
    void exportSetup(const kelm::String& setupPath);
    // GUI thread: places the built locked setup at the target name.
    void finishSave(const std::shared_ptr<LockedSetup>& locked, const kelm::String& setupPath,
                    const kelm::String& temporaryPath);

    // The process-wide state of the overwrite prompt; for tests.
    static void forgetDontAskAgain();

    static constexpr const char* ModeKey = "auto_save_locked_setup";
    static constexpr const char* OverwriteKey = "auto_save_locked_setup_overwrite";
    static constexpr const char* NamingKey = "auto_save_locked_setup_naming";
    static constexpr const char* EmbedFileNameKey = "auto_save_locked_setup_embed_filename";

private:
    class Worker;

    void enqueue(const kelm::String& setupPath);
    void run();
    void runOne(const kelm::String& setupPath);
    void notify(int level, const kelm::String& text);
    void postToGui(std::function<void(AutoSaveLockedSetupService&)> call);

    kelm::ISettings& m_settings;
    AutoSaveOverwritePrompt* m_prompt = nullptr;
    AutoSaveNotifications* m_notifications = nullptr;
    Display::ExportServices m_services;

    std::atomic<bool> m_running{true};
    std::atomic<bool> m_embedFileName{true};
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    std::deque<kelm::String> m_queue;
    std::mutex m_logMutex;
    std::ofstream m_log;
    // Posted calls reach the service only while this lives.
    std::shared_ptr<AutoSaveLockedSetupService*> m_self;
    std::unique_ptr<Worker> m_worker;
};
