/*
 * Makes the game's SFML window and fits the picture into it. The constructor and each fullscreen
 * switch go through Open, which creates the window again in the same object, reapplies its
 * settings and ends in Fit. Take handles a resize by refitting alone and lets FullscreenKey decide
 * which key presses cause a switch.
 */
#include "game/GameWindow.h"

#include "game/Icon.h"
#include "screen/Grid.h"

#include <algorithm>

namespace {

constexpr unsigned kFramesPerSecond = 15;

// Depth buffer 24 bits, stencil 8, no antialiasing.
sf::ContextSettings GameContextSettings() {
    return MakeContextSettings(24, 8, 0);
}

}  // namespace

Viewport LetterboxViewport(unsigned width, unsigned height) {
    // A side of zero would be a divisor below, so such a window gets the full viewport.
    if (width == 0 || height == 0) return Viewport{0.f, 0.f, 1.f, 1.f};
    // The tighter side sets the scale: 1600 x 900 gives min(2, 1.5) = 1.5, so the picture takes
    // 1200 / 1600 = 0.75 of the width, starting at 0.125, and the full height.
    const float scale =
        std::min(static_cast<float>(width) / kPictureWidth, static_cast<float>(height) / kPictureHeight);
    const float partWidth = kPictureWidth * scale / static_cast<float>(width);
    const float partHeight = kPictureHeight * scale / static_cast<float>(height);
    return Viewport{(1.f - partWidth) / 2.f, (1.f - partHeight) / 2.f, partWidth, partHeight};
}

bool FullscreenKey::Take(const WindowEvent& event) {
    using Kind = WindowEvent::Kind;
    if (event.kind == Kind::FocusLost || (event.kind == Kind::KeyReleased && event.key == _down)) {
        _down = GameKey::Other;
        return false;
    }
    const bool asks =
        event.kind == Kind::KeyPressed && (event.key == GameKey::F11 || (event.key == GameKey::Enter && event.alt));
    if (!asks || event.key == _down) return false;
    _down = event.key;
    return true;
}

GameWindow::GameWindow(const std::string& title) : _title(title) {
    Open();
}

sf::RenderWindow& GameWindow::Get() {
    return _window;
}

bool GameWindow::Take(const WindowEvent& event) {
    if (event.kind == WindowEvent::Kind::Resized) {
        Fit();
        return false;
    }
    if (!_fullscreenKey.Take(event)) return false;
    // Flipped before Open, which reads it to choose the mode.
    _fullscreen = !_fullscreen;
    Open();
    return true;
}

// Making the window anew forgets its icon, its frame limit and its view.
void GameWindow::Open() {
    if (_fullscreen) {
        OpenFullscreenWindow(_window, _title, GameContextSettings());
    } else {
        OpenWindow(_window, kPictureWidth, kPictureHeight, 32, _title, sf::Style::Resize | sf::Style::Close,
                   GameContextSettings());
    }
    SetWindowIcon(_window);
    _window.setFramerateLimit(kFramesPerSecond);
    Fit();
}

void GameWindow::Fit() {
    const sf::Vector2u size = _window.getSize();
    ShowPictureIn(_window, kPictureWidth, kPictureHeight, LetterboxViewport(size.x, size.y));
}
