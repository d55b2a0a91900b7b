/*
 * Keeps a list of display factories in step with repeated enumerations. A detector signal or a
 * direct request starts one enumeration through the owner. Its result returns to the model, which
 * drops the placeholder and vanished rows, appends new ones and then picks the current display.
 * Handlers of the model's signals may destroy it, so the update steps hold a guarded pointer and
 * test it before they go on. Row painters come from a process-wide factory behind its own mutex.
 */
#include "devices/display_devicemodel.h"

#include "discovery/display_ethernetdiscoveryservice.h"

#include "base/kelm_logging.h"
#include "core/kelm_guardedobject.h"

#include <mutex>
#include <utility>

namespace Display {

namespace {

std::mutex& painterMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Callers hold painterMutex() while they use the returned reference, because
// setDeviceRowPainterFactory can replace the function behind it.
std::function<std::unique_ptr<DeviceRowPainter>()>& painterFactory()
{
    static std::function<std::unique_ptr<DeviceRowPainter>()> factory;
    return factory;
}

// Enabled, selectable and editable: a row the user can pick.
constexpr int ConnectedFlags = 7;

// The enumerator's messages become the command's error, one per line.
std::tuple<Error, DriverEnumerator::Result> enumerateDevices()
{
    // The temporary shared pointer keeps this enumerator alive until the call returns, even if
    // another one is installed meanwhile.
    DriverEnumerator::Result result = driverEnumerator()->enumerate();
    Error error;
    if (!result.messages.empty()) {
        kelm::String joined;
        for (std::size_t i = 0; i < result.messages.size(); ++i) {
            if (i > 0)
                joined += L"\n";
            joined += result.messages[i];
        }
        // Messages do not discard what was found: the factories are returned beside the error.
        error = Error{Error::DriverNotOpen, joined};
    }
    return {std::move(error), std::move(result)};
}

} // namespace

void setDeviceRowPainterFactory(std::function<std::unique_ptr<DeviceRowPainter>()> factory)
{
    const std::lock_guard lock(painterMutex());
    painterFactory() = std::move(factory);
}

DeviceModelTraits::DeviceModelTraits()
{
    // One column: the list draws whole rows.
    Column& row = addColumn(kelm::String());
    row.draw = [this](const DriverFactoryPtr& factory, const kelm::FieldTraitsDrawParams& params) {
        DeviceRowPainter* const rowPainter = painter();
        return factory && rowPainter != nullptr && rowPainter->draw(*factory, params);
    };
}

// The column numbers are identifiers, not positions: the model has one column, yet 5 and 8 are
// answered here and any other number gives an empty text.
kelm::String DeviceModelTraits::text(const DriverFactory& factory, int column)
{
    switch (column) {
    case NameColumn:
        return factory.name();
    case DescriptionColumn:
        return factory.description();
    default:
        return {};
    }
}

int DeviceModelTraits::flags(const DriverFactory& factory)
{
    return factory.isConnected() ? ConnectedFlags : 0;
}

kelm::String DeviceModelTraits::getDisplayText(const DriverFactoryPtr& row, int column) const
{
    return row ? text(*row, column) : kelm::String();
}

// A painter, once made, is kept, so a factory installed later does not replace it; while there is
// none, each call tries again. The factory runs with the mutex held and therefore must not call
// setDeviceRowPainterFactory.
DeviceRowPainter* DeviceModelTraits::painter() const
{
    if (!m_painter) {
        const std::lock_guard lock(painterMutex());
        if (painterFactory())
            m_painter = painterFactory()();
    }
    return m_painter.get();
}

DeviceModel::DeviceModel(DeviceModelOwner& owner) : DeviceModel(owner, std::make_unique<Detector>()) {}

DeviceModel::DeviceModel(DeviceModelOwner& owner, std::unique_ptr<Detector> detector)
    : m_owner(&owner), m_detector(std::move(detector)), m_placeholder(std::make_shared<NoDriverFactory>())
{
    connectDetector();
}

DeviceModel::~DeviceModel() = default;

void DeviceModel::connectDetector()
{
    // Which display came or went does not matter: the whole list is enumerated again.
    m_detector->deviceArrived.connect(this, [this](const DriverInfoPtr&) { requestDeviceListUpdate(); });
    m_detector->deviceRemoved.connect(this, [this](const DriverInfoPtr&) { requestDeviceListUpdate(); });
}

void DeviceModel::requestDeviceListUpdate()
{
    // A task still held means a run is in progress. Three requests during one run only set the
    // flag three times, so a single further run follows.
    if (m_updateTask) {
        m_updateRequested = true;
        return;
    }
    m_updateRequested = false;
    kelm::EthernetDiscoveryService::instance().refresh();
    // The task can finish after the model is gone, so the callback reaches the model through a
    // guarded pointer instead of a captured this.
    const kelm::GuardedPtr<DeviceModel> self(this);
    m_updateTask = m_owner->runEnumeration(&enumerateDevices,
                                           [self](const Error& error, const DriverEnumerator::Result& result) {
                                               if (DeviceModel* const model = self.get())
                                                   model->onDeviceListUpdated(error, result);
                                           });
    updatingChanged.emit(true);
}

void DeviceModel::emitUpdatingChanged()
{
    updatingChanged.emit(isUpdating());
}

void DeviceModel::onDeviceListUpdated(const Error& error, const DriverEnumerator::Result& result)
{
    // Must come before the follow-up request below: with the task still set, that request would
    // only raise the flag again and no run would start.
    m_updateTask.reset();
    m_lastError = error;
    static const std::vector<DriverFactoryPtr> none;
    const kelm::GuardedPtr<DeviceModel> self(this);
    setDevices(result.factories ? *result.factories : none);
    if (!self)
        return;
    // These rows are about to be enumerated again, so picking the current display and announcing
    // the end of the update are left to the later run.
    if (m_updateRequested) {
        m_updateRequested = false;
        requestDeviceListUpdate();
        return;
    }
    updateCurrentDevice();
    if (self)
        updatingChanged.emit(false);
}

// Merges instead of refilling, so that a display still present keeps its row and factory object.
// With A and B shown and a result of B and C, A is removed, B stays and C is appended. Each step
// may run handlers that delete the model, hence the checks between them.
void DeviceModel::setDevices(const std::vector<DriverFactoryPtr>& factories)
{
    const kelm::GuardedPtr<DeviceModel> self(this);
    if (factories.empty()) {
        clear();
        if (self)
            append(m_placeholder);
        return;
    }
    removePlaceholder();
    if (self)
        removeVanishedDevices(factories);
    if (self)
        appendNewDevices(factories);
}

void DeviceModel::removePlaceholder()
{
    const kelm::GuardedPtr<DeviceModel> self(this);
    // Going from the last row down keeps the remaining indexes valid: removing row 2 does not move
    // rows 0 and 1.
    for (int row = rowCount() - 1; row >= 0 && self; --row) {
        if (rowAt(row) == m_placeholder)
            removeAt(row);
    }
    if (self)
        emitReset();
}

void DeviceModel::removeVanishedDevices(const std::vector<DriverFactoryPtr>& factories)
{
    // Quadratic in the rows, which stay in the tens: a lookup structure would need an order
    // or a hash of "the same display", which the factories do not define.
    const kelm::GuardedPtr<DeviceModel> self(this);
    for (int row = rowCount() - 1; row >= 0 && self; --row) {
        // This refers to the object owned by the row, so it is not used after removeAt, which may
        // release the last owner.
        const DriverFactory& shown = *rowAt(row);
        bool found = false;
        for (const DriverFactoryPtr& factory : factories)
            found = found || (factory && shown.isSameDevice(*factory));
        if (!found)
            removeAt(row);
    }
}

void DeviceModel::appendNewDevices(const std::vector<DriverFactoryPtr>& factories)
{
    const kelm::GuardedPtr<DeviceModel> self(this);
    for (const DriverFactoryPtr& factory : factories) {
        if (!factory || !self)
            continue;
        bool known = false;
        // The rows are read afresh for each factory and include those just appended, so a display
        // listed twice in one result gets one row. The pointers need no null check, because append
        // is given either the placeholder or a factory tested above.
        for (const DriverFactoryPtr& shown : rows())
            known = known || shown->isSameDevice(*factory);
        if (!known)
            append(factory);
    }
}

void DeviceModel::append(const DriverFactoryPtr& factory)
{
    // The row is stored before the signal, so handlers already find it. With two rows before, both
    // ends of the inserted range are 2.
    rows().push_back(factory);
    const int row = rowCount() - 1;
    const kelm::GuardedPtr<DeviceModel> self(this);
    rowsInserted.emit(kelm::ModelIndex::invalid(), row, row);
    if (self)
        emitReset();
}

void DeviceModel::updateCurrentDevice()
{
    DriverFactoryPtr candidate = pickDevice();
    // Compares pointers, not isSameDevice. This works because a surviving row keeps its factory,
    // so an unchanged display sends no signal.
    if (candidate == m_currentDevice)
        return;
    m_currentDevice = std::move(candidate);
    currentDeviceChanged.emit(m_currentDevice);
}

// The first eligible real display wins, wherever simulated ones stand. Without one, the last
// eligible simulated display is returned, since each overwrites the one before; with neither, the
// result is empty.
DriverFactoryPtr DeviceModel::pickDevice() const
{
    DriverFactoryPtr fake;
    for (const DriverFactoryPtr& factory : rows()) {
        const DriverInfoPtr info = factory->driverInfo();
        if (!info || !info->canBeCurrentDevice())
            continue;
        if (!factory->isFake())
            return factory;
        fake = factory;
    }
    return fake;
}

kelm::ModelSelection DeviceModel::firstConnectedSelection() const
{
    for (int row = 0; row < rowCount(); ++row) {
        if (rowAt(row)->isConnected())
            return kelm::ModelSelection(index(row, 0, kelm::ModelIndex::invalid()));
    }
    return {};
}

int DeviceModel::rowHeightFor(const wxWindow& window)
{
    DeviceRowPainter* const painter = traits().painter();
    // Measures with the placeholder, which exists from construction on, so the height does not
    // depend on the rows shown.
    return painter != nullptr ? painter->rowHeight(window, *m_placeholder) : 1;
}

kelm::ModelCellRendererPtr DeviceModel::sharedRenderer()
{
    return m_renderer.get(*this);
}

int DeviceModel::findRow(const kelm::String& text, int column, bool matchCase) const
{
    for (int row = 0; row < rowCount(); ++row) {
        const kelm::String cell = DeviceModelTraits::text(*rowAt(row), column);
        if (matchCase ? cell == text : kelm::compareTextNoCase(cell, text) == 0)
            return row;
    }
    return -1;
}

kelm::String DeviceModel::displayText(const kelm::ModelIndex& index, int /*role*/) const
{
    return isValidRow(index.row()) ? DeviceModelTraits::text(*rowAt(index.row()), index.column()) : kelm::String();
}

int DeviceModel::flags(const kelm::ModelIndex& index) const
{
    return isValidRow(index.row()) ? DeviceModelTraits::flags(*rowAt(index.row())) : 0;
}

} // namespace Display
