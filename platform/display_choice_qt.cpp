// The window system that the Qt windows open on: X first, XWayland
// included, where the windows can be placed in a grid; Wayland where there
// is no X. Without a display Qt would abort the process, so the display is
// looked for before the first window.
#include "display/window_layer.h"

#include <QCoreApplication>
#include <QDir>
#include <QString>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Empty when the X display named by DISPLAY accepts a connection; otherwise why not.
std::string xDisplayFault()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return "DISPLAY is not set";
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    const bool reachable = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    if (reachable)
        return {};
    return std::string("cannot connect to the X display \"") + display + "\" named by DISPLAY";
}

// Whether Qt can find a Wayland platform plugin.
bool haveWaylandPlugin()
{
    for (const QString& path : QCoreApplication::libraryPaths()) {
        const QDir platforms(path + "/platforms");
        if (!platforms.entryList({"libqwayland-*.so"}, QDir::Files).isEmpty())
            return true;
    }
    return false;
}

// Empty when the Wayland display named by WAYLAND_DISPLAY accepts a
// connection and Qt has its Wayland plugin; otherwise why not.
std::string waylandDisplayFault()
{
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (!display || !*display)
        return "WAYLAND_DISPLAY is not set";
    // A name is a socket in XDG_RUNTIME_DIR; a path is the socket itself.
    const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
    const std::string socketPath =
        display[0] == '/' ? display : std::string(runtimeDir ? runtimeDir : "") + "/" + display;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    bool reachable = (display[0] == '/' || (runtimeDir && *runtimeDir)) &&
                     socketPath.size() < sizeof address.sun_path;
    if (reachable) {
        socketPath.copy(address.sun_path, socketPath.size());
        const int socketFd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        reachable = socketFd >= 0 &&
                    connect(socketFd, reinterpret_cast<const sockaddr*>(&address),
                            sizeof address) == 0;
        if (socketFd >= 0)
            close(socketFd);
    }
    if (!reachable)
        return std::string("cannot connect to the Wayland display \"") + display +
               "\" named by WAYLAND_DISPLAY";
    if (!haveWaylandPlugin())
        return std::string("the Wayland display \"") + display +
               "\" needs Qt's Wayland platform plugin (Debian's qtwayland5)";
    return {};
}

}  // namespace

std::string chooseDisplay()
{
    // A platform the user names is the user's choice.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform && *platform) {
        if (std::strncmp(platform, "xcb", 3) != 0)
            return {};
        const std::string x = xDisplayFault();
        return x.empty() ? x : "no display: " + x;
    }
    // X first, XWayland included: there the windows can be placed in a grid,
    // while Wayland lets no program place its windows. Qt itself would pick
    // Wayland in a Wayland session.
    const std::string x = xDisplayFault();
    if (x.empty()) {
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        return {};
    }
    const std::string wayland = waylandDisplayFault();
    if (wayland.empty()) {
        setenv("QT_QPA_PLATFORM", "wayland", 1);
        return {};
    }
    return "no display: " + x + ", and " + wayland +
           "; the windows need an X or a Wayland display";
}
