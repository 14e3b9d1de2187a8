#pragma once

// The game's one door to the calls that SFML spells differently from version
// to version (2.5, 2.6 and 3.x): the window and its events, the keyboard,
// fonts and texts, images, offscreen pictures and the looping of a sound.
// Only MediaSfml2.cpp and MediaSfml3.cpp know which SFML they are built
// with (CMake builds the one that fits); the field, the cells,
// the keys, the pieces, main, the tests and the benchmarks call these.

#include <SFML/Audio/Sound.hpp>
#include <SFML/Graphics/Color.hpp>
#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/Image.hpp>
#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/RenderTexture.hpp>
#include <SFML/Graphics/Text.hpp>
#include <SFML/Window/ContextSettings.hpp>
#include <SFML/Window/Window.hpp>

#include <cstdint>
#include <string>

// The keys the game tells apart; every other key is Other.
enum class GameKey { Up, Down, Space, Escape, F11, Enter, C, Other };

// A window event as the game reads it: what happened; for a key, which key
// and whether Alt or Control was held. A new size is read from the window
// itself, which a switch to fullscreen changes without an event.
struct WindowEvent {
    enum class Kind { Closed, KeyPressed, KeyReleased, FocusGained, FocusLost, Resized, Other };
    Kind kind = Kind::Other;
    GameKey key = GameKey::Other;
    bool alt = false;
    bool control = false;
};

// Takes the window's next pending event; false when none is left.
bool NextEvent(sf::Window& window, WindowEvent& event);

// Whether the key is held down now, on the whole desktop: a round trip to the
// display server.
bool IsKeyDown(GameKey key);

// Window settings for OpenWindow: the depth and stencil buffers' bits and the
// antialiasing level.
sf::ContextSettings MakeContextSettings(unsigned depthBits, unsigned stencilBits, unsigned antialiasingLevel);

// Opens `window` (a RenderWindow too) with the size, colour depth, title,
// style flags (sf::Style) and settings given.
void OpenWindow(sf::Window& window, unsigned width, unsigned height, unsigned bitsPerPixel, const std::string& title,
                std::uint32_t style, const sf::ContextSettings& settings);

// Opens `window` fullscreen at the screen's own resolution.
void OpenFullscreenWindow(sf::Window& window, const std::string& title, const sf::ContextSettings& settings);

// A part of a target, as fractions of its width and height.
struct Viewport {
    float left;
    float top;
    float width;
    float height;
};
// Shows the picture of `width` x `height` pixels, scaled, in that part of the target.
void ShowPictureIn(sf::RenderTarget& target, unsigned width, unsigned height, const Viewport& part);

// The window's icon: `rgba` holds width x height pixels, 4 bytes each, row by row.
void SetIcon(sf::Window& window, unsigned width, unsigned height, const std::uint8_t* rgba);

// Loads a TrueType font; false (the font left empty) when the file is missing or unreadable.
bool LoadFont(sf::Font& font, const std::string& file);

// An empty text in `font` at the library's character size (30). The font is
// kept by reference, loaded or not, and must outlive the text.
sf::Text MakeText(const sf::Font& font);

void SetLooping(sf::Sound& sound, bool looping);

// The window's handle on the desktop (an X11 window id, a Windows HWND):
// getSystemHandle in SFML 2, getNativeHandle in SFML 3.
sf::WindowHandle WindowHandleOf(const sf::Window& window);

// Puts the text on the desktop's clipboard. On X11 the window's event
// handling serves it to the programs that paste, for as long as the program runs.
void SetClipboardText(const std::string& text);

// An image of width x height pixels, all `color`.
sf::Image MakeImage(unsigned width, unsigned height, sf::Color color);
void SetPixel(sf::Image& image, unsigned x, unsigned y, sf::Color color);
sf::Color PixelAt(const sf::Image& image, unsigned x, unsigned y);

// Gives an offscreen picture its size; false when the renderer cannot.
bool SizeRenderTexture(sf::RenderTexture& texture, unsigned width, unsigned height);
