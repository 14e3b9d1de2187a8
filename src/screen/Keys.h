#pragma once

struct WindowEvent;

namespace sf {
class Window;
}  // namespace sf

// The keys the rules look at: held when the frame reads them, or tapped since
// the frame before.
struct HeldKeys {
    bool up = false;
    bool down = false;
    bool space = false;
};

// The game's keys followed through the window's own events, so that a frame
// asks the display server nothing. SFML's keyboard state is global to the
// desktop: a key counts only while this program's window has the focus, so two
// players on one computer each drive their own window.
//
// A key already held down when the focus arrives sends no event of its own,
// yet the player holding it expects the paddle to move at once, as it did when
// every frame asked. So whenever the focus comes or goes (and before the first
// frame) the window is asked once: does it have the focus, and which keys are
// down. Between focus changes, key presses and releases keep the picture.
//
// A frame lasts 67 ms and a quick tap 12 ms: a key pressed and let go again
// between two frames would never be seen down. So a key that went down since
// the frame before counts in this frame as held, even if it is up again.
class KeyWatch {
public:
    // One window event, in the order they arrive.
    void Take(const WindowEvent& event);
    // True from the start and after every focus change until the window is asked.
    bool NeedsAsking() const;
    // The window was made anew: nothing known of the old one holds.
    void Forget();
    // Asks the window: round trips to the display server, hence only when needed.
    void Ask(const sf::Window& window);
    // What asking found: whether the window has the focus and what is down now.
    void Answer(bool focused, const HeldKeys& now);
    // The keys that count: those down now and those tapped since the last
    // FrameRead; none without the focus.
    HeldKeys Held() const;
    // A frame has read the keys: the taps it saw are spent.
    void FrameRead();

private:
    HeldKeys _held;
    HeldKeys _tapped;
    bool _focused = false;
    bool _needsAsking = true;
};
