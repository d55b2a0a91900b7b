// The one list of displays the designer can talk to: one row per display the enumerator found
// (USB, removable media, Ethernet), each a shared factory, kept current by enumerating again
// on the driver service thread whenever the detector sees a display come or go, a list is
// shown, or the user asks. A display that stays connected keeps its row and its factory object
// across enumerations. The model also picks the display that counts as attached.
//
// How a row is drawn is the toolkit's business: the application installs a row painter
// (setDeviceRowPainterFactory), which the list's renderer reaches through the row column.
// GUI thread only; only the enumeration runs on the service thread.
#pragma once

#include "devices/display_detector.h"
#include "devices/display_driverenumerator.h"
#include "devices/display_driverfactories.h"
#include "link/display_driver.h"

#include "document/setup_displayerror.h"
#include "document/setup_job.h"

#include "base/kelm_string.h"
#include "core/kelm_signal.h"
#include "model/kelm_listmodel.h"
#include "model/kelm_modelrenderer.h"
#include "model/kelm_modelselection.h"

#include <functional>
#include <memory>

class wxWindow;

namespace Display {

// What the device list needs of its owner: the enumeration run as one command on the driver
// service thread, inside a task of the owner's ("Refresh device list").
class DeviceModelOwner
{
public:
    using EnumerationWork = std::function<std::tuple<Error, DriverEnumerator::Result>()>;
    using EnumerationDone = std::function<void(const Error&, const DriverEnumerator::Result&)>;

    // The task that carries the command; done runs on the GUI thread with the result.
    virtual std::shared_ptr<Job> runEnumeration(EnumerationWork work, EnumerationDone done) = 0;

protected:
    DeviceModelOwner() = default;
    DeviceModelOwner(const DeviceModelOwner&) = default;
    DeviceModelOwner& operator=(const DeviceModelOwner&) = default;
    ~DeviceModelOwner() = default;
};

// The toolkit's drawing of a row: its layout for a window's scale and the two-line drawing.
class DeviceRowPainter
{
public:
    virtual ~DeviceRowPainter() = default;
    // The height of every row on window, laid out again when its scale changed.
    virtual int rowHeight(const wxWindow& window, const DriverFactory& measured) = 0;
    // True: the cell is drawn.
    virtual bool draw(const DriverFactory& factory, const kelm::FieldTraitsDrawParams& params) = 0;
};

// Installed by the application's device list; none: rows are one pixel high and not drawn.
void setDeviceRowPainterFactory(std::function<std::unique_ptr<DeviceRowPainter>()> factory);

class DeviceModelTraits : public kelm::ModelTraits<DriverFactoryPtr>
{
public:
    // The columns whose texts the model answers: the display's name and its description.
    static constexpr int NameColumn = 5;
    static constexpr int DescriptionColumn = 8;

    DeviceModelTraits();

    static kelm::String text(const DriverFactory& factory, int column);
    // 7 (enabled, selectable, editable) for a real display, 0 for the placeholder row.
    static int flags(const DriverFactory& factory);
    kelm::String getDisplayText(const DriverFactoryPtr& row, int column) const override;

    DeviceRowPainter* painter() const;

private:
    // Made on first use from the installed factory; shared by copies of the traits.
    mutable std::shared_ptr<DeviceRowPainter> m_painter;
};

class DeviceModel : public kelm::DequeModel<DriverFactoryPtr, DeviceModelTraits>
{
public:
    explicit DeviceModel(DeviceModelOwner& owner);
    // Over a detector of the caller's (tests scan by hand).
    DeviceModel(DeviceModelOwner& owner, std::unique_ptr<Detector> detector);
    ~DeviceModel() override;
    DeviceModel(const DeviceModel&) = delete;
    DeviceModel& operator=(const DeviceModel&) = delete;

    // Starts an enumeration, or, while one runs, asks for one more after it.
    void requestDeviceListUpdate();
    // Empty when no display counts as attached.
    const DriverFactoryPtr& currentDevice() const { return m_currentDevice; }
    bool isUpdating() const { return m_updateTask != nullptr; }
    void emitUpdatingChanged();
    const Error& lastError() const { return m_lastError; }
    void setLastError(const Error& error) { m_lastError = error; }
    // The first row of a real display; empty when there is none.
    kelm::ModelSelection firstConnectedSelection() const;
    // The row height for window's scale (through the installed painter).
    int rowHeightFor(const wxWindow& window);
    // The grid renderer every list of this model shares.
    kelm::ModelCellRendererPtr sharedRenderer();
    Detector& detector() { return *m_detector; }

    // The rows after an enumeration: the placeholder goes, vanished displays go, new ones are
    // appended in result order; nothing found leaves the placeholder alone.
    void setDevices(const std::vector<DriverFactoryPtr>& factories);
    // The first row of the given column whose text equals text (exactly with matchCase,
    // else regardless of case); -1 when none does.
    int findRow(const kelm::String& text, int column, bool matchCase) const;

    kelm::String displayText(const kelm::ModelIndex& index, int role) const override;
    int flags(const kelm::ModelIndex& index) const override;

    // Carries the display now attached (empty for none).
    kelm::Signal<DriverFactoryPtr> currentDeviceChanged;
    kelm::Signal<bool> updatingChanged;

private:
    void connectDetector();
    void onDeviceListUpdated(const Error& error, const DriverEnumerator::Result& result);
    void updateCurrentDevice();
    DriverFactoryPtr pickDevice() const;
    void removePlaceholder();
    void removeVanishedDevices(const std::vector<DriverFactoryPtr>& factories);
    void appendNewDevices(const std::vector<DriverFactoryPtr>& factories);
    void append(const DriverFactoryPtr& factory);

    DeviceModelOwner* m_owner;
    std::unique_ptr<Detector> m_detector;
    std::shared_ptr<Job> m_updateTask;
    Error m_lastError;
    bool m_updateRequested = false;
    DriverFactoryPtr m_placeholder;
    DriverFactoryPtr m_currentDevice;
    kelm::SharedModelRenderer m_renderer;
};

} // namespace Display
