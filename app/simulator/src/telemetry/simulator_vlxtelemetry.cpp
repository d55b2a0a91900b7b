/*
 * Keeps a map of channel values and a beacon flag up to date from JSON messages read off a local
 * pipe. A successful connect starts a reader on the pipe and hooks poll to the animation tick, so
 * handlers run in short slices there. Each decoded record goes through handle to handleText, which
 * updates one shared record and signals receivers. An exception that reaches poll ends the link
 * through stop, which connect and the destructor also use.
 */
#include "telemetry/simulator_vlxtelemetry.h"

#include "simlink_hostio.h"

#include "base/kelm_logging.h"
#include "base/kelm_stringarg.h"
#include "gui/messages/kelm_gui_wx_msgbox.h"
#include "text/kelm_stringconvert.h"
#include "xml/kelm_jsonvalue.h"

#include <wx/app.h>

#include <stdexcept>
#include <thread>

namespace {

using kelm::logging::Level;

void logError(const kelm::String& text)
{
    if (const auto logger = kelm::logging::Logger::instance())
        logger->log(Level::Error, text.toUtf8());
}

// Numbers count as on when non-zero, so 1 and -0.5 both give true. Text that StringToBool rejects,
// and null, arrays or objects, give false.
bool beaconOf(const kelm::JsonValue& value)
{
    switch (value.kind()) {
    case kelm::JsonValue::Kind::Boolean:
        return value.asBool();
    case kelm::JsonValue::Kind::Number: {
        const kelm::JsonNumber& number = value.asNumber();
        switch (number.kind()) {
        case kelm::JsonNumber::Double:
            return number.asDouble() != 0.0;
        case kelm::JsonNumber::Signed:
            return number.asSigned() != 0;
        case kelm::JsonNumber::Unsigned:
            return number.asUnsigned() != 0;
        default:
            throw std::logic_error("JsonNumber: Unhandled type");
        }
    }
    case kelm::JsonValue::Kind::String: {
        bool ok = false;
        const bool on = kelm::StringToBool(kelm::String::fromUtf8(value.asString()), &ok);
        return ok && on;
    }
    default:
        return false;
    }
}

double valueOf(const kelm::JsonNumber& number)
{
    switch (number.kind()) {
    case kelm::JsonNumber::Double:
        return number.asDouble();
    case kelm::JsonNumber::Signed:
        // Integers beyond 2^53 may be rounded here.
        return static_cast<double>(number.asSigned());
    case kelm::JsonNumber::Unsigned:
        return static_cast<double>(number.asUnsigned());
    default:
        throw std::logic_error("JsonNumber: Unhandled type");
    }
}

void showError(const kelm::String& text)
{
    namespace msgbox = kelm::gui::wx::msgbox;
    // While suppression is on, the text is only stored, so nothing waits for a user to close a
    // box.
    if (msgbox::messageBoxSuppression() > 0) {
        msgbox::setLastErrorText(text);
        return;
    }
    msgbox::AppMessageBox(text, wxOK | wxICON_ERROR, nullptr);
}

} // namespace

VlxTelemetry::VlxTelemetry(std::string pipeName)
    : m_pipeName(std::move(pipeName)), m_values(std::make_shared<VlxChannelValues>())
{
}

VlxTelemetry::~VlxTelemetry()
{
    stop();
}

bool VlxTelemetry::connect()
{
    stop();
    m_client = std::make_unique<PipeClient>(m_io);
    boost::system::error_code error;
    try {
        const std::string path = pipeSocketPath(m_pipeName);
        // There is no wait before the first try, so 20 attempts sleep at most 19 times 10 ms,
        // about 190 ms, during which the calling thread is blocked.
        for (int attempt = 0; attempt < ConnectAttempts; ++attempt) {
            if (attempt > 0)
                std::this_thread::sleep_for(ConnectInterval);
            error = m_client->connect(path);
            if (!error)
                break;
        }
    } catch (const std::exception&) {
        // An exception carries no error code, so it is reported as permission denied and also gets
        // the longer hint below.
        error = boost::system::errc::make_error_code(boost::system::errc::permission_denied);
    }
    if (error) {
        m_client.reset();
        kelm::String text = kelm::translate(L"Failed to connect\n\n%0").arg(kelm::String::fromUtf8(error.message()));
        if (error == boost::system::errc::permission_denied) {
            const kelm::String application = wxTheApp ? kelm::String(wxTheApp->GetAppDisplayName()) : kelm::String();
            text += kelm::translate(L"\n\nIf %0 is running in administrator mode then you will need to run\n%2 with "
                                    L"elevated permissions or update %0 to version 4.01.89+.")
                        .arg(kelm::String(DisplayName))
                        .arg(application);
        }
        showError(text);
        return false;
    }
    // The designer only listens: the reader never sends.
    m_reader = std::make_unique<HostIO<PipeClient>>(*m_client, *this);
    m_reader->start();
    m_timer = kelm::gui::wx::AnimTimer::shared();
    if (m_timer)
        m_timer->tick.connect(this, [this] { poll(); });
    return true;
}

void VlxTelemetry::poll()
{
    if (!m_client)
        return;
    try {
        const auto start = std::chrono::steady_clock::now();
        // An io_context that ran out of work stays stopped, and poll_one would then return 0 until
        // it is restarted.
        if (m_io.stopped())
            m_io.restart();
        // The time is checked after each handler, so one ready handler runs even in a slow tick,
        // and a long one can overrun the millisecond.
        while (m_io.poll_one() > 0 && std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1)) {
        }
    } catch (const std::exception& error) {
        logError(kelm::translate(L"VlxTelemetry exception: %0").arg(kelm::String::fromUtf8(error.what())));
        stop();
    }
}

void VlxTelemetry::stop()
{
    // Disconnected first, so no later tick can call poll on a link being torn down.
    if (m_timer) {
        m_timer->tick.disconnectReceiver(this);
        m_timer = nullptr;
    }
    if (!m_client)
        return;
    try {
        if (m_reader)
            m_reader->cancel();
        // Cancel and close come before run, which returns only when no work is left; a read still
        // pending would block it.
        m_client->close();
        m_io.restart();
        // The cancelled read completes here.
        m_io.run();
    } catch (const std::exception& error) {
        logError(kelm::translate(L"VlxTelemetry stop exception: %0").arg(kelm::String::fromUtf8(error.what())));
        m_io.stop();
    }
    // The reader was built on a reference to the client, so it goes first.
    m_reader.reset();
    m_client.reset();
}

void VlxTelemetry::handle(Message::Record& record)
{
    if (record.identifier() != 0)
        throw std::runtime_error("Unknown message ID");
    handleText(record.readText());
}

void VlxTelemetry::handleText(const std::string& text)
{
    kelm::JsonObject root;
    // Unparsable text is dropped whole, leaving the beacon and values as they were.
    if (root.parse(text).code != kelm::parsers::errors::None)
        return;
    // A message without "bcn" therefore switches the beacon off, whereas channels it doesn't
    // mention keep their last value.
    m_values->beacon = false;
    if (const kelm::JsonValue* beacon = root.find("bcn"))
        m_values->beacon = beaconOf(*beacon);
    bool stored = false;
    const kelm::JsonValue* data = root.find("cd");
    if (data && data->kind() == kelm::JsonValue::Kind::Array) {
        for (const kelm::JsonValue& element : data->asArray()) {
            if (element.kind() != kelm::JsonValue::Kind::Object)
                continue;
            const kelm::JsonValue* name = element.asObject().find("n");
            const kelm::JsonValue* value = element.asObject().find("v");
            // Malformed elements are skipped singly: with {"n":"A","v":5} and {"n":"B","v":"5"}, A
            // becomes 5.0 and B is ignored because its value is text.
            if (!name || !value || name->kind() != kelm::JsonValue::Kind::String ||
                value->kind() != kelm::JsonValue::Kind::Number)
                continue;
            m_values->values[kelm::String::fromUtf8(name->asString())] = valueOf(value->asNumber());
            stored = true;
        }
    }
    // One signal covers the whole message. Receivers get the live record, not a snapshot, so a
    // kept pointer shows later updates.
    if (stored)
        valuesReceived.emit(m_values);
}
