#include "files/setup_save.h"

#include "catalogue/setup_displaytypes.h"
#include "document/setup_fatalerror.h"
#include "document/setup_tempfolder.h"
#include "model/setup_setupfactory.h"
#include "model/setup_setupmodel.h"

#include "storage_ids.h"
#include "storage_session.h"
#include "storage_undoproxy.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_setupundoscope.h"
#include "system/kelm_fileops.h"
#include "system/kelm_mounttable.h"
#include "system/kelm_path.h"
#include "system/kelm_pathpredicate.h"

#include <obsidia5/obsidia5.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>

using kelm::logging::Level;

namespace {

// The longest file name the file systems take, in bytes of its UTF-8 form.
constexpr std::size_t MaxFileNameBytes = NAME_MAX;

std::size_t utf8Size(wchar_t c)
{
    const auto code = static_cast<std::uint32_t>(c);
    return code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
}

std::size_t utf8Size(const std::wstring& text)
{
    std::size_t size = 0;
    for (const wchar_t c : text)
        size += utf8Size(c);
    return size;
}

// The longest beginning of text, in whole characters, within room bytes.
std::wstring headWithin(const std::wstring& text, std::size_t room)
{
    std::size_t used = 0;
    std::size_t count = 0;
    while (count < text.size() && used + utf8Size(text[count]) <= room)
        used += utf8Size(text[count++]);
    return text.substr(0, count);
}

// A file name that leaves room bytes for what goes beside it: the name itself when it fits,
// else the beginning of its stem with its last extension, or only its beginning when even
// the extension leaves no room. Any name that can exist then gives a copy or a backup whose
// own name can exist too.
kelm::String nameWithin(const kelm::String& name, std::size_t room)
{
    const std::wstring whole = name.ToStdWstring();
    if (utf8Size(whole) <= room)
        return name;
    const std::wstring extension = kelm::FileExtensionWithDot(name).ToStdWstring();
    const std::size_t extensionSize = utf8Size(extension);
    if (extension.size() < whole.size() && extensionSize < room)
        return kelm::String(headWithin(whole.substr(0, whole.size() - extension.size()), room - extensionSize) +
                            extension);
    return kelm::String(headWithin(whole, room));
}

std::size_t roomBeside(const kelm::String& fixedPart)
{
    const std::size_t used = utf8Size(fixedPart.ToStdWstring());
    return used < MaxFileNameBytes ? MaxFileNameBytes - used : 0;
}

// The copy that is read back before it replaces the target: the temporary name followed by
// the target's file name, shortened where the two would not make one file name.
kelm::String readBackCopyPath(const kelm::String& target)
{
    const kelm::String temporary = makeTempFileName(L"setup");
    return temporary + nameWithin(kelm::FileNameOf(target), roomBeside(kelm::FileNameOf(temporary)));
}

} // namespace

SaveFileOps SaveFileOps::system()
{
    return {
        .copyPath = readBackCopyPath,
        .moveFile = [](const kelm::String& from, const kelm::String& to) { return kelm::FileMove(from, to, true); },
        .driveType = [](const kelm::String& path) { return kelm::DriveTypeOf(path); },
        .beforeReadBack = nullptr,
    };
}

SaveFileOps& saveFileOps()
{
    static SaveFileOps ops = SaveFileOps::system();
    return ops;
}

void installSetupBackupWriter()
{
    setSetupBackupWriter([](SetupModel& model) { return model.saveBackup(); });
}

namespace {

// The engine's own check of a written file: the open leaves large blocks in the file, so
// moving everything into memory afterwards reads and checks every block too.
bool readsBack(const kelm::String& path)
{
    try {
        Obsidia5::Session session;
        const std::wstring file = path.ToStdWstring();
        Obsidia5::StorageLocation location{};
        location.kind = OB5_LOCATION_FILE | OB5_LOCATION_STREAMED;
        location.pointer = file.c_str();
        return session.open(location) == OB5_OK && OB5_moveToRam(session.handle()) == OB5_OK;
    } catch (const std::exception&) {
        return false;
    }
}

// Puts the revision back unless kept: the version a save writes is no change of the user's,
// so a save that fails leaves the setup exactly as modified as it was.
class RevisionRestore
{
public:
    explicit RevisionRestore(std::int64_t& revision) : m_revision(revision), m_before(revision) {}
    ~RevisionRestore()
    {
        if (m_restore)
            m_revision = m_before;
    }
    RevisionRestore(const RevisionRestore&) = delete;
    RevisionRestore& operator=(const RevisionRestore&) = delete;

    void keep() { m_restore = false; }

private:
    std::int64_t& m_revision;
    std::int64_t m_before;
    bool m_restore = true;
};

// A closed storage session has nothing left to save, and its items can no longer be written.
// The engine is asked all the same, so the log gives its own reason; without a session it
// refuses before it looks at the path.
bool refusedAsClosed(ObsidiaUndoProxy& storage)
{
    if (storage.session().handle())
        return false;
    storage.save(std::wstring());
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(Level::Error, "Save failed: ", storage.lastErrorString());
    return true;
}

} // namespace

void SetupModel::forgetFilePath()
{
    m_filePath.clear();
    if (m_screen)
        m_screen->setFileName({});
}

void SetupModel::prepareSave()
{
    kelm::SetupUndoScope scope(*this, kelm::SetupUndoScope::JoinPriorMode);
    const int format =
        m_leds ? m_leds->convertLedRulesForSave(std::static_pointer_cast<SetupModel>(shared_from_this())) : 0;
    m_ledRuleFormat = format;
    flushNodeEvents();
    if (format < 0 || format > 3)
        throw kelm::InternalException(kelm::translate(L"Unexpected LED rule condition format version"));
    const std::int32_t compatibility = format + 1;
    OB5_setValue(m_setupItem->storageItem(), VID_COMPATIBILITY_VERSION, &compatibility, sizeof compatibility);
    scope.end();
}

bool SetupModel::saveVerified(const kelm::String& path)
{
    const kelm::String copy = saveFileOps().copyPath(path);
    prepareSave();
    if (!m_storage->save(copy.ToStdWstring())) {
        log(Level::Error, "Save failed: ", m_storage->lastErrorString());
        return false;
    }
    if (const auto& look = saveFileOps().beforeReadBack)
        look(copy);
    const bool same = copy == path;
    if (!readsBack(copy)) {
        if (same)
            throw kelm::Exception(kelm::translate(L"An error occurred saving the file (verification failed)"));
        throw kelm::Exception(kelm::translate(L"An error occurred saving the file (verification failed)\nExisting "
                                              L"file not overwritten, a copy of the corrupt file is at:\n%0")
                                  .arg(copy));
    }
    if (same || saveFileOps().moveFile(copy, path))
        return true;
    throw kelm::Exception(kelm::translate(L"Overwrite failure - is the file read-only or open in another "
                                          L"program?\n\nA copy of the saved file is at:\n%0")
                              .arg(copy));
}

bool SetupModel::save()
{
    if (m_mustRename)
        throw kelm::Exception(kelm::translate(L"File must be renamed."));
    if (refusedAsClosed(*m_storage))
        return false;
    // Declared before the scope, so a failure puts the revision back after the scope ended.
    RevisionRestore restore(m_currentRevision);
    kelm::SetupUndoScope scope = kelm::SetupUndoScope::beginEdit(*this, kelm::translate(L"Save Setup"));
    m_setupItem->setUtf8(VID_EDITOR_VERSION, applicationVersion().utf8_str());
    const bool saved = saveVerified(m_filePath);
    if (saved) {
        m_currentRevision = m_savedRevision = m_storage->revision();
        restore.keep();
    }
    scope.end();
    return saved;
}

bool SetupModel::saveAs(const kelm::String& path)
{
    if (extensionMismatch(path))
        throw kelm::Exception(kelm::translate(L"File must be given the extension .%0.")
                                  .arg(setupExtension(m_definition.displayTypeId)));
    if (refusedAsClosed(*m_storage))
        return false;
    RevisionRestore restore(m_currentRevision);
    kelm::SetupUndoScope scope =
        kelm::SetupUndoScope::beginEdit(*this, kelm::translate(L"Save Setup As ") + path);
    m_setupItem->setUtf8(VID_EDITOR_VERSION, applicationVersion().utf8_str());
    if (m_screen)
        m_screen->setFileName(kelm::FileNameOf(path));
    const bool saved = saveVerified(path);
    if (saved) {
        m_filePath = path;
        m_mustRename = false;
        m_currentRevision = m_savedRevision = m_storage->revision();
        restore.keep();
    }
    scope.end();
    return saved;
}

bool SetupModel::saveCopyAs(const kelm::String& path)
{
    if (refusedAsClosed(*m_storage))
        return false;
    const std::shared_ptr<SetupModel> clone = newClone(*this);
    return clone->saveVerified(path);
}

void SetupModel::close()
{
    // The sources hold graphics of items that the closed session no longer has.
    if (m_graphics)
        m_graphics->clearGraphics();
    m_storage->session().close();
    m_filePath.clear();
    m_currentRevision = m_savedRevision = m_storage->revision();
}

kelm::String SetupModel::saveBackup()
{
    const kelm::String extension = setupExtension(m_definition.displayTypeId);
    const kelm::String name = L"backup." + extension;
    kelm::String path;
    if (m_filePath.empty()) {
        path = kelm::JoinPath(kelm::AppDataFolder(), name);
    } else {
        // A removable or network disk may be gone by now, or be the cause of the trouble.
        const kelm::String folder = saveFileOps().driveType(m_filePath) == kelm::DriveType::Fixed
                                        ? kelm::ParentFolder(m_filePath)
                                        : kelm::AppDataFolder();
        const kelm::String suffix = L"." + name;
        path = kelm::JoinPath(folder, nameWithin(kelm::FileStem(m_filePath), roomBeside(suffix)) + suffix);
    }
    try {
        if (saveCopyAs(path))
            return path;
    } catch (const std::exception& error) {
        log(Level::Error, "Backup failed: ", error.what());
    }
    return {};
}
