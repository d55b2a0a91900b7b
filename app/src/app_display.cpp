#include "app_display.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace app {

namespace {

const char* variable(const char* name)
{
    const char* const value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : nullptr;
}

// The probe's connection, open until the toolkit has its own. Closed at once it could be the
// server's last client, and a server that resets when its last client goes (Xvfb does by
// default) would be resetting just as the toolkit connects, which then fails.
struct DisplayCloser
{
    void operator()(Display* display) const { XCloseDisplay(display); }
};
std::unique_ptr<Display, DisplayCloser>& probeConnection()
{
    static std::unique_ptr<Display, DisplayCloser> connection;
    return connection;
}

// The toolkit is not started for the probe: it must start later exactly as it does without
// one (it fixes its locale handling before its own start).
bool x11DisplayOpens(const char* name)
{
    Display* const display = XOpenDisplay(name);
    if (display == nullptr)
        return false;
    probeConnection().reset(display);
    return true;
}

bool waylandDisplayAnswers(const char* name)
{
    std::string path = name;
    if (path.front() != '/') {
        const char* const runtime = variable("XDG_RUNTIME_DIR");
        if (runtime == nullptr)
            return false;
        path = std::string(runtime) + "/" + name;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// The variable's value for the one line: quoted, and with its control characters, quotes
// and backslashes escaped, so that no value breaks the line or drives the terminal.
std::string quoted(const char* value)
{
    static constexpr char Hex[] = "0123456789abcdef";
    std::string text = "\"";
    for (const char* c = value; *c != '\0'; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte == '"' || byte == '\\') {
            text += '\\';
            text += *c;
        } else if (byte < 0x20 || byte == 0x7F) {
            text += "\\x";
            text += Hex[byte >> 4];
            text += Hex[byte & 0xF];
        } else {
            text += *c;
        }
    }
    return text + "\"";
}

} // namespace

std::string displayProblem()
{
    const char* const x11 = variable("DISPLAY");
    const char* const wayland = variable("WAYLAND_DISPLAY");
    if (x11 == nullptr && wayland == nullptr)
        return "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
    if ((wayland != nullptr && waylandDisplayAnswers(wayland)) || (x11 != nullptr && x11DisplayOpens(x11)))
        return {};
    std::string line = "cannot open the display";
    if (x11 != nullptr)
        line += " DISPLAY=" + quoted(x11);
    if (wayland != nullptr)
        line += " WAYLAND_DISPLAY=" + quoted(wayland);
    return line;
}

void closeDisplayProbe()
{
    probeConnection().reset();
}

} // namespace app
