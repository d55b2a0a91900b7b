// Setup: the interface through which editors, models, gauges, checks and exports reach one
// open setup document. SetupModel is its only implementation; the operations are declared
// here in the order of the interface, each group with the behaviour it promises.
#pragma once

#include "setup_checkmodel.h"
#include "setup_displaydefinition.h"
#include "setup_node.h"
#include "setup_nodeevent.h"

#include "storage_session.h"

#include "base/kelm_string.h"
#include "core/kelm_command.h"
#include "core/kelm_rcobject.h"
#include "model/kelm_undotarget.h"

#include <obsidia5/obsidia5.h>

#include <cstdint>
#include <memory>

namespace kelm {
class UndoHandler;
}

// The bytes of a font file embedded in a setup. The pointer addresses the storage engine's
// in-memory value of the font's item: it stays valid while the setup is open and that item
// unchanged. All zero when the setup embeds no matching font.
struct FontData
{
    const std::uint8_t* data = nullptr;
    std::uint32_t size = 0;
    std::int32_t faceIndex = 0;
};

// What rendering and export need of any setup, also of a bare stored one.
class ISetupResourceAccess
{
public:
    virtual ~ISetupResourceAccess() = default;
    virtual const DisplayDefinition& displayDefinition() const = 0;
    // The embedded font file of the font name whose face row has the index given (a gauge
    // font's embedded reference index).
    virtual FontData fontData(const kelm::String& fontName, std::int32_t style) const = 0;

protected:
    ISetupResourceAccess() = default;
    ISetupResourceAccess(const ISetupResourceAccess&) = default;
    ISetupResourceAccess& operator=(const ISetupResourceAccess&) = default;
};

// How a setup model came into being. A preview is opened only to export or upload: no
// upgrade, repairs, checks or undo listening.
enum class LoadMode
{
    Opened = 0,
    New = 1,
    Preview = 2,
    Import = 3,
};

// Always owned through a std::shared_ptr; the weak self-reference lets the setup hand shared
// references of itself to the objects it makes. GUI thread only.
class Setup : public ISetupResourceAccess, public std::enable_shared_from_this<Setup>, public kelm::UndoTarget
{
public:
    ~Setup() override = default;

    // Found on the setup's resource page; the same answer as a bare stored setup gives.
    FontData fontData(const kelm::String& fontName, std::int32_t style) const override;

    // The root item's child group of the type id, made when missing.
    virtual kelm::RCPtr<SetupGroup> rootChildGroup(std::uint16_t typeId) = 0;
    virtual kelm::RCPtr<SetupItemImpl> rootItem() const = 0;
    // The item that holds the setup content.
    virtual kelm::RCPtr<SetupItemImpl> setupItem() const = 0;
    // 0 for the setup type id 23, 1 for screen pages (105), 2 for TID_SETUP (263).
    virtual int setupKind() const = 0;
    virtual LoadMode loadMode() const = 0;
    // Views rebuild through a call posted to the GUI thread instead of at once while set.
    virtual void setDeferViewUpdates(bool defer) = 0;

    // Undo. The history is not owned; the storage records into the same one. A refused
    // operation throws kelm::InternalException before it changes anything.
    virtual void setUndoHandler(kelm::UndoHandler* handler) = 0;
    // Each opens an update bracket and a macro of the handler; "Undo is currently executing
    // commands - cannot begin an undo macro" while undo executes or is suspended.
    void beginUndoMacro(std::unique_ptr<kelm::MacroCommand> macro) override = 0;
    void beginUndoMacro(const kelm::String& name) override = 0;
    // Closes the innermost macro (under the name) and the bracket; "Undo is currently
    // executing commands - cannot end an undo macro" while undo executes or is suspended.
    void endUndoMacro(const kelm::String& name) override = 0;
    void endUndoMacro() override = 0;
    // Reopens the last step when it is a macro, with a bracket; the caller ends it.
    bool openPriorUndoMacro() override = 0;
    // A nesting pair: while suspended nothing is recorded and no macro can begin or end.
    virtual void suspendUndo() = 0;
    virtual void resumeUndo() = 0;
    kelm::UndoHandler* undoHandler() const override = 0;
    bool isUndoExecuting() const override = 0;
    // -1 without a handler.
    std::int32_t undoPosition() const override = 0;
    // Back to an earlier position, leaving nothing to redo; other positions change nothing.
    void rollbackUndo(std::int32_t position) override = 0;
    // The steps from the position to the current one become one step under the name.
    virtual void combineUndo(std::int32_t position, const kelm::String& name) = 0;
    void clearUndo() override = 0;

    // Update brackets: node events are held back while one is open, merged per node, and
    // delivered when the outermost closes.
    virtual void beginInsert() = 0;
    virtual void endInsert() = 0;
    virtual bool isInserting() const = 0;
    // Each listener once, in registration order; removal during a notification is safe.
    virtual void addUpdateListener(SetupUpdateListener* listener) = 0;
    virtual void removeUpdateListener(SetupUpdateListener* listener) = 0;

    virtual bool deferViewUpdates() const = 0;
    virtual void flushNodeEvents() = 0;
    // The storage revision after the latest change the setup has seen.
    virtual std::int64_t revision() const = 0;
    virtual SetupCheckModel& setupCheckModel() = 0;
    // A continuous edit (a value being dragged) that must become one step named after the
    // first edit inside it.
    virtual void beginValueAdjust() = 0;
    virtual void endValueAdjust() = 0;
    // The node of a stored item of this setup; null for a null, detached or foreign item.
    virtual kelm::RCPtr<SetupItemImpl> itemFor(OB5_Item item) const = 0;
    // One more reference to the setup's storage session.
    virtual Obsidia5::Session session() const = 0;

    // Set while the XML import fills the setup.
    bool importInProgress() const { return m_importInProgress; }
    void setImportInProgress(bool inProgress) { m_importInProgress = inProgress; }

protected:
    Setup() = default;
    Setup(const Setup&) = delete;
    Setup& operator=(const Setup&) = delete;

private:
    bool m_importInProgress = false;
};
