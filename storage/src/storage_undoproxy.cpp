#include "storage_undoproxy.h"

#include "storage_error.h"
#include "storage_ids.h"
#include "storage_items.h"
#include "storage_undosuspension.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"
#include "model/kelm_undohandler.h"

#include <algorithm>
#include <exception>
#include <string>

namespace {

void logError(const char* text, const char* detail = "")
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(kelm::logging::Level::Error, text, detail);
}

} // namespace

ObsidiaUndoProxy::ObsidiaUndoProxy() = default;

ObsidiaUndoProxy::~ObsidiaUndoProxy() = default;

bool ObsidiaUndoProxy::open(const std::wstring& path)
{
    invalidatePath();
    Obsidia5::StorageLocation location{};
    location.kind = OB5_LOCATION_FILE;
    location.pointer = path.c_str();
    return m_session.open(location) == OB5_OK;
}

bool ObsidiaUndoProxy::save(const std::wstring& path)
{
    return m_session.saveToFile(path) == OB5_OK;
}

void ObsidiaUndoProxy::addListener(ObsidiaUndoListener* listener)
{
    if (listener && std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void ObsidiaUndoProxy::removeListener(ObsidiaUndoListener* listener)
{
    if (!listener)
        return;
    if (m_notifying)
        std::replace(m_listeners.begin(), m_listeners.end(), listener, static_cast<ObsidiaUndoListener*>(nullptr));
    else
        std::erase(m_listeners, listener);
}

bool ObsidiaUndoProxy::setCurrentItem(OB5_Item item)
{
    if (!item || OB5_isItemDetached(item))
        return false;
    // An attached item stays in the session it was made in, so the item last found in this
    // session is not asked again while it lives: writes come mostly several to one item.
    const OB5_Session session = m_session.handle();
    if (item != m_itemInSession || session != m_sessionOfItem) {
        if (OB5_getItemSession(item) != session)
            return false;
        m_itemInSession = item;
        m_sessionOfItem = session;
    }
    if (item == m_session.current())
        return true;
    invalidatePath();
    m_session.setCurrent(item);
    return true;
}

void ObsidiaUndoProxy::requireCurrent(OB5_Item item, const char* operation)
{
    // Acting on the previous current item instead would change an unrelated item.
    if (!setCurrentItem(item))
        throw kelm::InternalException(kelm::String::fromUtf8(std::string("ObsidiaUndoProxy::") + operation
                                                             + ": the item is null, detached or of another session"));
}

ObsidiaUndoProxy::PathRef ObsidiaUndoProxy::currentPath()
{
    if (!m_cachedPath) {
        if (!Obsidia5::pathOfItem(m_session.current(), m_scratch))
            throw kelm::InternalException(L"ObsidiaUndoProxy::currentPath: the current item has no path");
        m_cachedPath = m_paths.intern(m_scratch);
    }
    return m_cachedPath;
}

void ObsidiaUndoProxy::positionOn(const PathRef& path)
{
    // The cached item may have been removed outside the history since; then the path is
    // resolved again, so that a dead item is never acted on.
    if (path && path == m_cachedPath && m_session.current() && !OB5_isItemDetached(m_session.current()))
        return;
    if (!path)
        throw kelm::InternalException(L"ObsidiaUndoProxy::positionOn: no path");
    OB5_Item item = OB5_getRoot(m_session.handle());
    for (const Obsidia5::ItemPathStep& step : *path) {
        // The engine refuses a step outside the children and records why.
        item = OB5_getItem(item, step.typeId, step.index);
        if (!item)
            throw ObsidiaError(m_session);
    }
    m_session.setCurrent(item);
    m_cachedPath = path;
}

bool ObsidiaUndoProxy::readData(std::vector<std::uint8_t>& buffer) const
{
    std::uint32_t size = 0;
    OB5_Item item = m_session.current();
    if (!Obsidia5::getValueExact(item, VID_DATA_SIZE, &size, sizeof(size)) || size == 0) {
        buffer.clear();
        return false;
    }
    buffer.resize(size);
    buffer.resize(OB5_getValue(item, VID_DATA, buffer.data(), buffer.size()));
    return !buffer.empty();
}

bool ObsidiaUndoProxy::submit(std::unique_ptr<ObsidiaUndoCmd> command)
{
    try {
        if (!command->hasEffect())
            return true;
        command->counted(takeNewRevision(), m_unrecordedChanges);
        // A history busy replaying drops what it is given, or refuses it.
        const bool records = m_undoHandler && m_undoEnabled && !m_undoHandler->isExecuting();
        if (!records)
            ++m_unrecordedChanges;
        if (m_undoHandler && m_undoEnabled)
            m_undoHandler->addUndoCommand(std::move(command));
        return true;
    } catch (const std::exception& error) {
        logError("ObsidiaUndoProxy::submit: ", error.what());
    } catch (...) {
        logError("ObsidiaUndoProxy::submit: unknown exception");
    }
    // Refused: the change stays without a command to undo it.
    ++m_unrecordedChanges;
    return false;
}

void ObsidiaUndoProxy::countChangeNotRecorded()
{
    takeNewRevision();
    ++m_unrecordedChanges;
}

// Where nothing will undo a change (a setup built for an import writes this way), the change
// is made as its command would make it and counted as that command would be, but the old
// value is not kept and no path is interned.
bool ObsidiaUndoProxy::setValue(OB5_Item item, std::uint16_t vid, const void* data, std::size_t size)
{
    requireCurrent(item, "setValue");
    if (!historyTakesCommands()) {
        if (ObsidiaUndoCmdInsertValue::perform(*this, vid, data, size))
            countChangeNotRecorded();
        return true;
    }
    return submit(std::make_unique<ObsidiaUndoCmdInsertValue>(*this, vid, data, size));
}

bool ObsidiaUndoProxy::deleteValue(OB5_Item item, std::uint16_t vid)
{
    requireCurrent(item, "deleteValue");
    if (!historyTakesCommands()) {
        if (ObsidiaUndoCmdInsertValue::perform(*this, vid, nullptr, 0))
            countChangeNotRecorded();
        return true;
    }
    return submit(std::make_unique<ObsidiaUndoCmdDeleteValue>(*this, vid));
}

bool ObsidiaUndoProxy::setUtf16(OB5_Item item, std::uint16_t vid, const wchar_t* text)
{
    requireCurrent(item, "setUtf16");
    if (!historyTakesCommands()) {
        if (ObsidiaUndoCmdInsertStringUTF16::perform(*this, vid, text))
            countChangeNotRecorded();
        return true;
    }
    return submit(std::make_unique<ObsidiaUndoCmdInsertStringUTF16>(*this, vid, text));
}

bool ObsidiaUndoProxy::setUtf8(OB5_Item item, std::uint16_t vid, const char* text)
{
    requireCurrent(item, "setUtf8");
    if (!historyTakesCommands()) {
        if (ObsidiaUndoCmdInsertStringUTF8::perform(*this, vid, text))
            countChangeNotRecorded();
        return true;
    }
    return submit(std::make_unique<ObsidiaUndoCmdInsertStringUTF8>(*this, vid, text));
}

bool ObsidiaUndoProxy::setRawString(OB5_Item item, std::uint16_t vid, const char* text)
{
    requireCurrent(item, "setRawString");
    if (!historyTakesCommands()) {
        if (ObsidiaUndoCmdInsertStringRaw::perform(*this, vid, text))
            countChangeNotRecorded();
        return true;
    }
    return submit(std::make_unique<ObsidiaUndoCmdInsertStringRaw>(*this, vid, text));
}

bool ObsidiaUndoProxy::insertData(OB5_Item item, std::uint32_t size, const void* data)
{
    requireCurrent(item, "insertData");
    if (!historyTakesCommands()) {
        ObsidiaUndoCmdInsertData::perform(*this, size, data);
        countChangeNotRecorded();
        return true;
    }
    return submit(std::make_unique<ObsidiaUndoCmdInsertData>(*this, size, data));
}

OB5_Item ObsidiaUndoProxy::appendItem(OB5_Item parent, std::uint16_t tid)
{
    requireCurrent(parent, "appendItem");
    const std::int32_t oldCount = OB5_getItemCount(parent, tid);
    if (!historyTakesCommands()) {
        ObsidiaUndoCmdAppendItem::perform(*this, tid);
        countChangeNotRecorded();
    } else if (!submit(std::make_unique<ObsidiaUndoCmdAppendItem>(*this, tid))) {
        return nullptr;
    }
    return OB5_getItem(parent, tid, oldCount);
}

bool ObsidiaUndoProxy::appendCopyOf(OB5_Item parent, OB5_Item source)
{
    requireCurrent(parent, "appendCopyOf");
    // Any session may give the source, but it has to be a live item below a root.
    if (!source || OB5_isItemDetached(source) || OB5_getTid(source, nullptr) == 0)
        throw kelm::InternalException(L"ObsidiaUndoProxy::appendCopyOf: the source is null, detached or a root");
    return submit(std::make_unique<ObsidiaUndoCmdInsertItemFrom>(*this, source));
}

bool ObsidiaUndoProxy::deleteItem(OB5_Item parent, std::uint16_t tid, std::int32_t index)
{
    requireCurrent(parent, "deleteItem");
    if (historyTakesCommands())
        return submit(std::make_unique<ObsidiaUndoCmdDeleteItem>(*this, tid, index));
    // Nothing will undo it, so the item is not copied out before it goes (a setup built for an
    // import deletes whole trees this way); the change counts as the command would.
    invalidatePath();
    OB5_Item child = OB5_getItem(parent, tid, index);
    const ObsidiaUndoSuspension suspension(parent);
    if (!child || OB5_deleteItem(child) != OB5_OK)
        throw ObsidiaError(m_session);
    countChangeNotRecorded();
    return true;
}

bool ObsidiaUndoProxy::moveItem(OB5_Item parent, std::uint16_t tid, std::uint16_t from, std::uint16_t to)
{
    requireCurrent(parent, "moveItem");
    if (from == to)
        return true;
    return submit(std::make_unique<ObsidiaUndoCmdMoveItem>(*this, tid, from, to));
}

bool ObsidiaUndoProxy::moveCurrentItem(OB5_Item item, std::uint16_t to)
{
    std::int32_t index = -1;
    const std::uint16_t tid = OB5_getTid(item, &index);
    if (tid == 0 || index < 0) {
        logError("ObsidiaUndoProxy::moveCurrentItem: Could not get parent TID/index");
        return false;
    }
    return moveItem(OB5_getParent(item), tid, static_cast<std::uint16_t>(index), to);
}

bool ObsidiaUndoProxy::deleteItemBlocks(OB5_Item parent, std::uint16_t tid)
{
    requireCurrent(parent, "deleteItemBlocks");
    const std::int32_t n = OB5_getItemCount(parent, tid);
    if (n <= 0)
        return true;
    const bool macro = m_undoHandler
                       && m_undoHandler->beginUndoMacro(kelm::translate(L"Delete item blocks (%0)").arg(tid)) != nullptr;
    bool recorded = true;
    try {
        for (std::int32_t index = n - 1; index >= 0; --index)
            recorded = deleteItem(parent, tid, index) && recorded;
    } catch (...) {
        if (macro) {
            try {
                m_undoHandler->endUndoMacro();
            } catch (const std::exception& error) {
                logError("ObsidiaUndoProxy::deleteItemBlocks: ", error.what());
            }
        }
        throw;
    }
    if (macro)
        m_undoHandler->endUndoMacro();
    return recorded;
}
