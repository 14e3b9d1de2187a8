// The player closes the window while the server waits for its client: the run
// ends there, at once, without a notice to read or its pause. A real window on
// the display, closed as a window manager closes it: a WM_DELETE_WINDOW message.

#include "NoticeLog.h"
#include "game/Field.h"
#include "game/GameWindow.h"
#include "screen/Media.h"
#include "support/Deadline.h"
#include "support/RawPeer.h"
#include "support/WorkDirTest.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Asks the window to close, as the title bar's close button does.
bool AskToClose(sf::WindowHandle window) {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XCloseDisplay(display);  // flushes the message
    return sent;
}

using LeavingTest = WorkDirTest;

TEST_F(LeavingTest, ClosingTheWindowWhileTheServerWaitsEndsTheRunAtOnce) {
    const std::uint16_t port = FreePort();
    ASSERT_NE(port, 0);
    WriteSettings("127.0.0.1", port);
    NoticeLog().clear();
    GameWindow window("Kestrova - Servidor");
    Field field(window, 1);
    field.SetNoticeSeam(RecordingNotices());
    ASSERT_TRUE(AskToClose(WindowHandleOf(window.Get())));
    const Clock::time_point start = Clock::now();
    field.Run();
    EXPECT_LT(SecondsSince(start), 2.0);
    EXPECT_EQ(NoticeLog(), std::vector<std::string>{"Aguardando CLIENTE conectar..."});
    RawPeer next;
    EXPECT_TRUE(next.ListenOn(port)) << "the port stayed taken";
}

}  // namespace
