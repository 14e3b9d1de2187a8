// A Windows program of the test bench that plays the desktop's part towards a
// game window it finds by its title: it sends the window WM_NULL and times the
// answer, as Windows does to tell a window that stopped answering, and it asks
// the window to close (WM_CLOSE), as the window's close button does.
//
// It reads one command a line on standard input and answers one line each:
//   find TITLE             ->  found | no window
//   ping TIMEOUT_MS TITLE  ->  answered MS | unanswered | no window
//   close TITLE            ->  closing | no window
// It ends at the end of its input. Built with mingw-w64 by the Windows
// desktop test and run under wine beside the program it probes.

#include <windows.h>

#include <iostream>
#include <sstream>
#include <string>

namespace {

// The window may still be opening: look for it for up to 10 s.
HWND FindByTitle(const std::string& title) {
    for (int tries = 0; tries < 200; ++tries) {
        if (HWND window = FindWindowA(nullptr, title.c_str())) return window;
        Sleep(50);
    }
    return nullptr;
}

double Milliseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return 1000.0 * static_cast<double>(to.QuadPart - from.QuadPart) / static_cast<double>(frequency.QuadPart);
}

std::string Ping(unsigned timeoutMs, const std::string& title) {
    HWND window = FindByTitle(title);
    if (!window) return "no window";
    LARGE_INTEGER sent, answered;
    QueryPerformanceCounter(&sent);
    DWORD_PTR result = 0;
    // A window Windows already counts as hung fails at once.
    const LRESULT ok = SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, timeoutMs, &result);
    QueryPerformanceCounter(&answered);
    if (!ok) return "unanswered";
    std::ostringstream out;
    out.precision(1);
    out << std::fixed << "answered " << Milliseconds(sent, answered);
    return out.str();
}

std::string Close(const std::string& title) {
    HWND window = FindByTitle(title);
    if (!window) return "no window";
    PostMessageA(window, WM_CLOSE, 0, 0);
    return "closing";
}

}  // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string command, title;
        in >> command;
        std::string answer = "unknown command: " + line;
        if (command == "find") {
            if (std::getline(in >> std::ws, title)) answer = FindByTitle(title) ? "found" : "no window";
        } else if (command == "ping") {
            unsigned timeoutMs = 0;
            if (in >> timeoutMs && std::getline(in >> std::ws, title)) answer = Ping(timeoutMs, title);
        } else if (command == "close") {
            if (std::getline(in >> std::ws, title)) answer = Close(title);
        }
        std::cout << answer << std::endl;
    }
    return 0;
}
