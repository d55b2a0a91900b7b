#include "application/automationserver_application.h"

#include "application/automationserver_factory.h"
#include "application/automationserver_windowmember.h"
#include "helpdump/automationserver_helpdump.h"
#include "devices/automationserver_devices.h"
#include "ports/automationserver_canports.h"

#include "frame/automation_callframe.h"
#include "options/automation_fileoptions.h"
#include "options/automation_optionsmap.h"

#include "frame/mainframe_appmainframe.h"
#include "controller/display_drivercontroller.h"
#include "registry/actions_registry.h"
#include "tab/mainframe_configureitem.h"
#include "tab/mainframe_configurepages.h"
#include "tab/mainframe_configuretab.h"

#include "session/simulator_simulator.h"
#include "tab/simulator_simulatortab.h"

#include "base/kelm_exception.h"
#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"
#include "core/kelm_messagedelegate.h"
#include "core/kelm_messagedelegateserver.h"
#include "data/kelm_variant.h"
#include "gui/commands/kelm_gui_wx_action.h"
#include "gui/messages/kelm_gui_wx_fileconflict.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "system/kelm_comregistration.h"
#include "system/kelm_dispatch.h"

#include <mutex>
#include <new>
#include <utility>

namespace automation {

namespace msgbox = kelm::gui::wx::msgbox;
using kelm::String;

namespace {

template <typename... Args>
void logLine(kelm::logging::Level level, const Args&... args)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(level, args...);
}

std::mutex& titleMutex()
{
    static std::mutex mutex;
    return mutex;
}

String& storedTitle()
{
    static String title;
    return title;
}

AppMainFrame* mainFrame()
{
    return AppMainFrame::instance();
}

long truth(bool value)
{
    return value ? 1 : 0;
}

// A flag of the main window as a script's truth value, read or set.
template <typename Read>
HRESULT readFrameFlag(long* retval, Read read)
{
    const AutomationCallScope frame;
    AppMainFrame* const main = mainFrame();
    if (main == nullptr)
        return kelm::E_POINTER;
    if (retval == nullptr)
        return kelm::E_INVALIDARG;
    *retval = truth(read(*main));
    return kelm::S_OK;
}

template <typename Write>
HRESULT writeFrameFlag(long value, Write write)
{
    const AutomationCallScope frame;
    AppMainFrame* const main = mainFrame();
    if (main == nullptr)
        return kelm::E_POINTER;
    write(*main, value != 0);
    return kelm::S_OK;
}

ConfigureTab* configureTab()
{
    AppMainFrame* const main = mainFrame();
    return main != nullptr ? main->configureTab() : nullptr;
}

// The configure tab's Simulator page, built if needed; null while the page is not a
// simulator tab.
SimulatorTab* simulatorTab()
{
    ConfigureTab* const tab = configureTab();
    ConfigureItem* const item = tab != nullptr ? tab->ensurePage(configure::SimulatorPage) : nullptr;
    return item != nullptr ? dynamic_cast<SimulatorTab*>(item->window) : nullptr;
}

// The configure tab's page or sub-page, read by its name.
HRESULT readTabName(kelm::BSTR* retval, String (ConfigureTab::*read)())
{
    const AutomationCallScope frame;
    ConfigureTab* const tab = configureTab();
    if (tab == nullptr)
        return kelm::E_POINTER;
    if (retval == nullptr)
        return kelm::E_INVALIDARG;
    *retval = kelm::BSTR::fromString((tab->*read)());
    return kelm::S_OK;
}

// The configure tab's page or sub-page, chosen by its name.
template <typename Choose>
HRESULT chooseTabName(const kelm::BSTR& value, Choose choose)
{
    const AutomationCallScope frame;
    ConfigureTab* const tab = configureTab();
    if (tab == nullptr)
        return kelm::E_POINTER;
    choose(*tab, kelm::stringFromBSTR(value));
    return kelm::S_OK;
}

// The first and most specific text of a call survives: a member's generic text only fills
// an empty one.
void storeFailure(const wchar_t* text)
{
    if (msgbox::lastErrorText().empty())
        msgbox::setLastErrorText(kelm::translate(text));
}

// One InvokeAction, run now or later. It holds its own reference to the options object, so
// the options stay readable after the call returned.
struct ActionRequest
{
    kelm::gui::wx::Action* action;
    kelm::VARIANT options;

    void run() const
    {
        const kelm::Variant toggle = kelm::readOption(L"toggle", kelm::optionsObject(options));
        if (kelm::gui::wx::isActionCheckable(*action) && toggle.kind() == kelm::VariantKind::Bool) {
            kelm::gui::wx::setActionChecked(*action, toggle.toBool());
            return;
        }
        kelm::gui::wx::ActionEventArgs arguments(action);
        kelm::gui::wx::triggerAction(*action, arguments);
    }
};

// A help-generation document to the file the option "outputFile" names, else as the string
// result. The write gets the path, or null when the text is wanted back.
template <typename Write>
HRESULT writeDocument(const kelm::VARIANT& options, kelm::BSTR* result, Write write)
{
    return runWindowMember(options, [&](AppMainFrame&) {
        const String path = kelm::readStringOption(L"outputFile", kelm::optionsObject(options), String());
        if (path.empty() && result == nullptr)
            return kelm::E_INVALIDARG;
        if (!path.empty()) {
            write(&path);
            return kelm::S_OK;
        }
        *result = kelm::BSTR::fromString(String::fromUtf8(write(nullptr)));
        return kelm::S_OK;
    });
}

} // namespace

void storeFailureText(const std::exception& failure)
{
    if (!msgbox::lastErrorText().empty())
        return;
    const auto* const own = dynamic_cast<const kelm::Exception*>(&failure);
    msgbox::setLastErrorText(own != nullptr ? own->message() : String::fromUtf8(failure.what()));
}

void setApplicationVersionTitle(const String& title)
{
    std::lock_guard lock(titleMutex());
    storedTitle() = title;
}

String applicationVersionTitle()
{
    std::lock_guard lock(titleMutex());
    return storedTitle();
}

HRESULT ComApplication::QueryInterface(const kelm::IID& riid, void** object)
{
    if (object == nullptr)
        return kelm::E_POINTER;
    if (riid == kelm::IID_IUnknown || riid == kelm::IID_IDispatch || riid == IID_IMillApplication) {
        AddRef();
        *object = static_cast<IMillApplication*>(this);
        return kelm::S_OK;
    }
    *object = nullptr;
    return kelm::E_NOINTERFACE;
}

kelm::ULONG ComApplication::Release()
{
    const kelm::ULONG count = ComDispatchObject::Release();
    if (count != 0)
        return count;
    // The object is gone: nothing of it is touched from here.
    revokeClassObject();
    logLine(kelm::logging::Level::Info, "Quitting application");
    endServer();
    return 0;
}

String ComApplication::errorDescription() const
{
    return automationErrorText();
}

HRESULT ComApplication::get_Version(kelm::BSTR* retval)
{
    if (retval == nullptr)
        return kelm::E_POINTER;
    *retval = kelm::BSTR::fromString(applicationVersionTitle());
    return kelm::S_OK;
}

HRESULT ComApplication::get_ModulePath(kelm::BSTR* retval)
{
    if (retval == nullptr)
        return kelm::E_POINTER;
    *retval = kelm::BSTR::fromString(kelm::ModuleFileName(kelm::ComModule::program()));
    return kelm::S_OK;
}

HRESULT ComApplication::get_Visible(long* retval)
{
    return readFrameFlag(retval, [](AppMainFrame& main) { return main.IsShown(); });
}

HRESULT ComApplication::put_Visible(long value)
{
    return writeFrameFlag(value, [](AppMainFrame& main, bool on) { main.Show(on); });
}

HRESULT ComApplication::get_FullScreen(long* retval)
{
    return readFrameFlag(retval, [](AppMainFrame& main) { return main.IsFullScreen(); });
}

HRESULT ComApplication::put_FullScreen(long value)
{
    // Inside the frame the window shows no hint about leaving full-screen mode.
    return writeFrameFlag(value, [](AppMainFrame& main, bool on) { main.setFullScreen(on); });
}

HRESULT ComApplication::get_LastErrorString(kelm::BSTR* retval)
{
    if (retval == nullptr)
        return kelm::E_POINTER;
    *retval = kelm::BSTR::fromString(automationErrorText());
    return kelm::S_OK;
}

HRESULT ComApplication::CreateOptionsMap(IMillOptionsMap** options)
{
    const AutomationCallScope frame;
    if (options == nullptr)
        return kelm::E_INVALIDARG;
    try {
        *options = new ComOptionsMap;
    } catch (const std::bad_alloc&) {
        *options = nullptr;
        return kelm::E_OUTOFMEMORY;
    }
    return kelm::S_OK;
}

HRESULT ComApplication::InvokeAction(const kelm::BSTR& action_id, const kelm::VARIANT& options)
{
    const AutomationFileCallScope frame(options);
    AppMainFrame* const main = mainFrame();
    if (main == nullptr)
        return kelm::E_POINTER;
    const bool deferred = kelm::readBoolOption(L"deferred", kelm::optionsObject(options), false);
    // Identifiers are looked up as the narrow text of the system code page.
    const String identifier(kelm::stringFromBSTR(action_id).toAnsi());
    kelm::gui::wx::Action* const action = main->actions().find(identifier);
    if (action == nullptr)
        return kelm::E_INVALIDARG;
    ActionRequest request{action, options};
    if (!deferred) {
        request.run();
        return kelm::S_OK;
    }
    // The action may go with the frame before the request runs.
    kelm::MessageDelegateServer::instance().post(kelm::makeMessageDelegate(
        [request = std::move(request), identifier] {
            AppMainFrame* const frame = AppMainFrame::instance();
            if (frame != nullptr && frame->actions().find(identifier) == request.action)
                request.run();
        }));
    return kelm::S_OK;
}

HRESULT ComApplication::OpenSetup(const kelm::BSTR& path, const kelm::VARIANT& options)
{
    const AutomationFileCallScope frame(options);
    AppMainFrame* const main = mainFrame();
    if (main == nullptr)
        return kelm::E_POINTER;
    if (main->openSetupFile(kelm::stringFromBSTR(path))) {
        logLine(kelm::logging::Level::Info, "ComApplication::OpenSetup OK");
        return kelm::S_OK;
    }
    storeFailure(L"Failed to open setup.");
    logLine(kelm::logging::Level::Info, "ComApplication::OpenSetup FAIL");
    return kelm::E_FAIL;
}

HRESULT ComApplication::SaveSetup(const kelm::VARIANT& options)
{
    const AutomationFileCallScope frame(options);
    AppMainFrame* const main = mainFrame();
    if (main == nullptr)
        return kelm::E_POINTER;
    if (main->saveSetup())
        return kelm::S_OK;
    storeFailure(L"Failed to save setup.");
    return kelm::E_FAIL;
}

HRESULT ComApplication::SaveSetupAs(const kelm::BSTR& path, const kelm::VARIANT& options)
{
    const AutomationFileCallScope frame(options);
    AppMainFrame* const main = mainFrame();
    if (main == nullptr)
        return kelm::E_POINTER;
    const String target = kelm::stringFromBSTR(path);
    if (!msgbox::checkFileOverwrite(target, static_cast<int>(currentFileOptions())))
        return kelm::E_FAIL;
    if (main->saveSetup(target))
        return kelm::S_OK;
    storeFailure(L"Failed to save setup.");
    return kelm::E_FAIL;
}

HRESULT ComApplication::NewSetup(const kelm::VARIANT& options)
{
    const AutomationFileCallScope frame(options);
    AppMainFrame* const main = mainFrame();
    if (main == nullptr)
        return kelm::E_POINTER;
    if (main->newSetup(main->displayTypeForNew()))
        return kelm::S_OK;
    storeFailure(L"Could not create new setup.");
    return kelm::E_FAIL;
}

HRESULT ComApplication::get_Setup(kelm::IDispatch** retval)
{
    const AutomationCallScope frame;
    if (retval != nullptr)
        *retval = nullptr;
    if (mainFrame() == nullptr)
        return kelm::E_POINTER;
    return kelm::E_NOTIMPL;
}

HRESULT ComApplication::get_Tabs(kelm::IDispatch** retval)
{
    const AutomationCallScope frame;
    if (retval != nullptr)
        *retval = nullptr;
    if (mainFrame() == nullptr)
        return kelm::E_POINTER;
    return kelm::E_NOTIMPL;
}

namespace {

Display::DriverController* frameController()
{
    AppMainFrame* const main = mainFrame();
    return main != nullptr ? main->driverController() : nullptr;
}

} // namespace

HRESULT ComApplication::CreateDeviceList(IMillDeviceList** retval)
{
    const AutomationCallScope frame;
    if (retval == nullptr)
        return kelm::E_POINTER;
    *retval = nullptr;
    try {
        auto* const list = new ComDeviceListImpl(&frameController);
        list->Refresh();
        *retval = list;
    } catch (const std::bad_alloc&) {
        return kelm::E_OUTOFMEMORY;
    }
    return kelm::S_OK;
}

HRESULT ComApplication::get_SelectedDevice(IMillDevice** retval)
{
    if (retval == nullptr)
        return kelm::E_POINTER;
    *retval = nullptr;
    AppMainFrame* const main = mainFrame();
    if (main == nullptr || main->driverController() == nullptr)
        return kelm::E_POINTER;
    Display::DriverFactoryPtr device = main->driverController()->currentDevice();
    if (!device)
        return kelm::S_OK;
    try {
        *retval = new ComDeviceImpl(std::move(device), &frameController);
    } catch (const std::bad_alloc&) {
        return kelm::E_OUTOFMEMORY;
    }
    return kelm::S_OK;
}

HRESULT ComApplication::put_SelectedDevice(IMillDevice* value)
{
    AppMainFrame* const main = mainFrame();
    if (main == nullptr || main->driverController() == nullptr)
        return kelm::E_POINTER;
    // Only a device of this server: a script's own object is ignored.
    if (auto* const device = dynamic_cast<ComDeviceImpl*>(value))
        main->driverController()->setCurrentDevice(device->device());
    return kelm::S_OK;
}

HRESULT ComApplication::GenerateHelpInfo(const kelm::VARIANT& options, kelm::BSTR* result)
{
    return writeDocument(options, result, [](const String* path) {
        const HelpDumpSources sources = designerHelpDumpSources();
        if (path != nullptr) {
            writeHelpDumpFile(*path, sources);
            return std::string();
        }
        return helpDumpText(sources);
    });
}

HRESULT ComApplication::EnumerateWindows(const kelm::VARIANT& options, kelm::BSTR* result)
{
    return writeDocument(options, result, [](const String* path) {
        AppMainFrame& main = *mainFrame();
        if (path != nullptr) {
            writeWindowDumpFile(*path, main);
            return std::string();
        }
        return windowDumpText(main);
    });
}

HRESULT ComApplication::get_CurrentTabID(kelm::BSTR* retval)
{
    return readTabName(retval, &ConfigureTab::currentPageName);
}

HRESULT ComApplication::put_CurrentTabID(const kelm::BSTR& value)
{
    return chooseTabName(value, [](ConfigureTab& tab, const String& name) { tab.selectPage(name); });
}

HRESULT ComApplication::get_CurrentSubTabID(kelm::BSTR* retval)
{
    return readTabName(retval, &ConfigureTab::currentSubPageName);
}

HRESULT ComApplication::put_CurrentSubTabID(const kelm::BSTR& value)
{
    return chooseTabName(value, [](ConfigureTab& tab, const String& name) { tab.selectSubPage(name); });
}

HRESULT ComApplication::SetSimulationChannel(const kelm::BSTR& channel, const kelm::VARIANT& value)
{
    const AutomationCallScope frame;
    if (mainFrame() == nullptr)
        return kelm::E_POINTER;
    // Text is read as a number.
    const double number = kelm::variantFromVARIANT(value).toDouble();
    if (SimulatorTab* const tab = simulatorTab())
        tab->setChannelValue(kelm::stringFromBSTR(channel), number);
    return kelm::S_OK;
}

HRESULT ComApplication::ImportCanDbc(const kelm::BSTR& /*path*/, const kelm::VARIANT& /*options*/)
{
    // The CAN page that imports databases is not part of the configure tab yet: a script must
    // not be told that a file it named was imported.
    const AutomationCallScope frame;
    if (mainFrame() == nullptr)
        return kelm::E_POINTER;
    return kelm::E_NOTIMPL;
}

HRESULT ComApplication::ListCANPorts(IMillCANPorts** retval)
{
    const AutomationCallScope frame;
    if (retval == nullptr)
        return kelm::E_POINTER;
    *retval = nullptr;
    try {
        *retval = new ComMillCANPorts;
    } catch (const std::bad_alloc&) {
        return kelm::E_OUTOFMEMORY;
    } catch (const std::exception& e) {
        // An adapter family that cannot list its channels.
        if (automationErrorText().empty())
            msgbox::setLastErrorText(String::fromUtf8(e.what()));
        return kelm::E_FAIL;
    }
    return kelm::S_OK;
}

HRESULT ComApplication::BindSimuatorCANPort(int index, const kelm::BSTR& port_identifier, const kelm::VARIANT& options)
{
    const AutomationCallScope frame;
    if (mainFrame() == nullptr)
        return kelm::E_POINTER;
    SimCanBindOptions directions;
    directions.enableTx = kelm::readBoolOption(L"enable_tx", kelm::optionsObject(options), true);
    directions.enableRx = kelm::readBoolOption(L"enable_rx", kelm::optionsObject(options), true);
    SimulatorTab* const tab = simulatorTab();
    if (tab == nullptr || index < 0)
        return kelm::S_OK;
    try {
        tab->canBinder().bindCanPortByIdentifier(static_cast<std::size_t>(index), kelm::stringFromBSTR(port_identifier),
                                                 directions);
    } catch (const kelm::Exception& e) {
        msgbox::setLastErrorText(e.message());
        return kelm::E_FAIL;
    } catch (const std::exception& e) {
        msgbox::setLastErrorText(String::fromUtf8(e.what()));
        return kelm::E_FAIL;
    }
    return kelm::S_OK;
}

HRESULT ComApplication::get_SimulatorRunning(long* retval)
{
    const AutomationCallScope frame;
    if (retval != nullptr)
        *retval = 0;
    SimulatorTab* const tab = mainFrame() != nullptr ? simulatorTab() : nullptr;
    if (tab == nullptr || retval == nullptr)
        return kelm::E_POINTER;
    *retval = truth(tab->simulator() != nullptr && tab->simulator()->running());
    return kelm::S_OK;
}

HRESULT ComApplication::put_SimulatorRunning(long value)
{
    const AutomationCallScope frame;
    SimulatorTab* const tab = mainFrame() != nullptr ? simulatorTab() : nullptr;
    if (tab == nullptr)
        return kelm::E_POINTER;
    if (value != 0) {
        if (tab->simulator() == nullptr || !tab->simulator()->running()) {
            tab->stopSimulation();
            tab->updateButtons();
            tab->startSimulation();
        }
    } else {
        tab->stopSimulation();
        tab->updateButtons();
    }
    return kelm::S_OK;
}

} // namespace automation
