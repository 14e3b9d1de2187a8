#pragma once

#include "screen/Media.h"

#include <SFML/Graphics/RenderWindow.hpp>

#include <string>

// The part of a window of `width` x `height` pixels that the 800 x 600
// picture fills: scaled by one factor, as large as fits, centred. The rest
// stays black, so the cells keep their square shape on any screen.
Viewport LetterboxViewport(unsigned width, unsigned height);

// F11, or Alt+Enter, switches between a window and fullscreen once per press.
// While the key stays down the keyboard repeats its press; a repeat switches
// nothing, or the window would be made anew at the repeat rate.
class FullscreenKey {
public:
    // One window event, in the order they arrive; true when it asks for a switch.
    bool Take(const WindowEvent& event);

private:
    // The key that switched and is still down (Other when none): its repeats
    // wait for its release, or for the focus to leave, where a release goes unheard.
    GameKey _down = GameKey::Other;
};

// The game's window: its title, icon, settings and 15 frames a second, kept
// through every change of size and every switch to fullscreen and back.
class GameWindow {
public:
    explicit GameWindow(const std::string& title);
    GameWindow(const GameWindow&) = delete;
    GameWindow& operator=(const GameWindow&) = delete;

    sf::RenderWindow& Get();
    // Handles the events that concern the window alone: a new size, and F11
    // or Alt+Enter for fullscreen. True when the window was made anew: what
    // was known of it (its focus, the keys held in it) must be asked again.
    bool Take(const WindowEvent& event);

private:
    void Open();
    void Fit();

    sf::RenderWindow _window;
    std::string _title;
    bool _fullscreen = false;
    FullscreenKey _fullscreenKey;
};
