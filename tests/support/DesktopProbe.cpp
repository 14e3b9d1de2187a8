// An X client of the test bench that plays the desktop's part towards a game
// window: it pings the window as a window manager does (_NET_WM_PING) and times
// the answer; it covers part of the screen with a window of its own and
// uncovers it again, so a test can see whether the game redraws what it lost;
// and it opens a window of another program, for the focus to go to.
//
// It reads one command a line on standard input and answers one line each:
//   ping WINDOW TIMEOUT_MS   ->  answered MS | unanswered | gone
//   cover X Y WIDTH HEIGHT   ->  covered
//   uncover                  ->  uncovered
//   elsewhere                ->  elsewhere WINDOW
// WINDOW is the window's id in decimal, as xdotool gives it. It talks to the
// display named by DISPLAY and ends at the end of its input.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/select.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// A window that vanished (the program ended) makes the server answer our
// request with BadWindow: that is an answer for the test, not a reason to end.
bool gWindowGone = false;

int NoteError(Display*, XErrorEvent* error) {
    if (error->error_code == BadWindow) gWindowGone = true;
    return 0;
}

class Probe {
public:
    explicit Probe(Display* display)
        : _display(display),
          _root(DefaultRootWindow(display)),
          _wmProtocols(XInternAtom(display, "WM_PROTOCOLS", False)),
          _netWmPing(XInternAtom(display, "_NET_WM_PING", False)) {
        // The answer to a ping goes to the root window, as to the window manager.
        XSelectInput(_display, _root, SubstructureNotifyMask);
        XSync(_display, False);
    }

    std::string Ping(Window window, int timeoutMs) {
        // Our own stamps, far from the server times a window manager uses, so
        // its pings and ours are never taken for each other.
        const long stamp = 0x4b000000L + ++_pings;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = _wmProtocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(_netWmPing);
        event.xclient.data.l[1] = stamp;
        event.xclient.data.l[2] = static_cast<long>(window);
        gWindowGone = false;
        const Clock::time_point sent = Clock::now();
        XSendEvent(_display, window, False, NoEventMask, &event);
        XSync(_display, False);
        if (gWindowGone) return "gone";
        const Clock::time_point deadline = sent + std::chrono::milliseconds(timeoutMs);
        while (WaitForEvent(deadline)) {
            XEvent reply;
            XNextEvent(_display, &reply);
            if (IsPong(reply, stamp)) {
                const std::chrono::duration<double, std::milli> took = Clock::now() - sent;
                std::ostringstream out;
                out.precision(1);
                out << std::fixed << "answered " << took.count();
                return out.str();
            }
        }
        return "unanswered";
    }

    // An override-redirect window: the window manager leaves it where it is put
    // and does not decorate it. Its colour, magenta, is none of the game's.
    std::string Cover(int x, int y, unsigned width, unsigned height) {
        Uncover();
        XSetWindowAttributes attributes{};
        attributes.override_redirect = True;
        attributes.background_pixel = 0xff00ff;
        attributes.event_mask = ExposureMask;
        _cover = XCreateWindow(_display, _root, x, y, width, height, 0, CopyFromParent, InputOutput, CopyFromParent,
                               CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
        XMapRaised(_display, _cover);
        // Mapped and painted once the server has exposed it.
        return WaitForWindowEvent(_cover, Expose) ? "covered" : "cover not shown";
    }

    // A plain window the window manager manages and may give the focus to,
    // in the screen's top left corner; opened once.
    std::string Elsewhere() {
        if (_elsewhere == None) {
            XSetWindowAttributes attributes{};
            attributes.background_pixel = 0x808080;
            attributes.event_mask = StructureNotifyMask;
            _elsewhere = XCreateWindow(_display, _root, 0, 0, 160, 120, 0, CopyFromParent, InputOutput, CopyFromParent,
                                       CWBackPixel | CWEventMask, &attributes);
            XStoreName(_display, _elsewhere, "elsewhere");
            XWMHints hints{};
            hints.flags = InputHint;
            hints.input = True;
            XSetWMHints(_display, _elsewhere, &hints);
            XSizeHints where{};
            where.flags = USPosition;
            XSetWMNormalHints(_display, _elsewhere, &where);
            XMapWindow(_display, _elsewhere);
            if (!WaitForWindowEvent(_elsewhere, MapNotify)) return "elsewhere not shown";
        }
        return "elsewhere " + std::to_string(_elsewhere);
    }

    std::string Uncover() {
        if (_cover != None) {
            XDestroyWindow(_display, _cover);
            XSync(_display, False);
            _cover = None;
        }
        return "uncovered";
    }

private:
    bool IsPong(const XEvent& event, long stamp) const {
        return event.type == ClientMessage && event.xclient.message_type == _wmProtocols &&
               event.xclient.format == 32 && event.xclient.data.l[0] == static_cast<long>(_netWmPing) &&
               event.xclient.data.l[1] == stamp;
    }

    // True when the window has the event within 5 s.
    bool WaitForWindowEvent(Window window, int type) {
        const Clock::time_point deadline = Clock::now() + std::chrono::seconds(5);
        while (WaitForEvent(deadline)) {
            XEvent event;
            XNextEvent(_display, &event);
            if (event.type == type && event.xany.window == window) return true;
        }
        return false;
    }

    // True when an event is queued before the deadline.
    bool WaitForEvent(Clock::time_point deadline) {
        while (XPending(_display) == 0) {
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
            if (left.count() <= 0) return false;
            fd_set readable;
            FD_ZERO(&readable);
            FD_SET(ConnectionNumber(_display), &readable);
            timeval wait{};
            wait.tv_sec = static_cast<long>(left.count() / 1000000);
            wait.tv_usec = static_cast<long>(left.count() % 1000000);
            select(ConnectionNumber(_display) + 1, &readable, nullptr, nullptr, &wait);
        }
        return true;
    }

    Display* _display;
    Window _root;
    Atom _wmProtocols;
    Atom _netWmPing;
    Window _cover = None;
    Window _elsewhere = None;
    long _pings = 0;
};

}  // namespace

int main() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "kestrova-desktop-probe: cannot open display %s\n", XDisplayName(nullptr));
        return 1;
    }
    XSetErrorHandler(NoteError);
    Probe probe(display);
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command;
        in >> command;
        std::string answer = "unknown command: " + line;
        if (command == "ping") {
            unsigned long window = 0;
            int timeoutMs = 0;
            if (in >> window >> timeoutMs) answer = probe.Ping(static_cast<Window>(window), timeoutMs);
        } else if (command == "cover") {
            int x = 0, y = 0;
            unsigned width = 0, height = 0;
            if (in >> x >> y >> width >> height) answer = probe.Cover(x, y, width, height);
        } else if (command == "uncover") {
            answer = probe.Uncover();
        } else if (command == "elsewhere") {
            answer = probe.Elsewhere();
        }
        std::cout << answer << std::endl;
    }
    XCloseDisplay(display);
    return 0;
}
