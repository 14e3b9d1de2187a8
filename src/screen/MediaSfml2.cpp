// The SFML 2.5 and 2.6 spellings of the seam's calls.

#include "screen/MediaCalls.h"

#include <SFML/Graphics/View.hpp>
#include <SFML/Window/Clipboard.hpp>
#include <SFML/Window/Event.hpp>
#include <SFML/Window/VideoMode.hpp>

namespace {

// sf::Event is a union tagged by its type, so event.key is read only under the two key cases;
// under another type those bytes belong to a different member.
WindowEvent Translate(const sf::Event& event) {
    using Kind = WindowEvent::Kind;
    switch (event.type) {
        case sf::Event::Closed: return MakeEvent(Kind::Closed);
        case sf::Event::KeyPressed:
            return MakeEvent(Kind::KeyPressed, GameKeyOf(event.key.code), event.key.alt, event.key.control);
        // Control is not passed for a release and falls to MakeEvent's default: letting go of C
        // with Ctrl still held gives control false.
        case sf::Event::KeyReleased: return MakeEvent(Kind::KeyReleased, GameKeyOf(event.key.code), event.key.alt);
        case sf::Event::Resized: return MakeEvent(Kind::Resized);
        case sf::Event::GainedFocus: return MakeEvent(Kind::FocusGained);
        case sf::Event::LostFocus: return MakeEvent(Kind::FocusLost);
        default: return MakeEvent(Kind::Other);
    }
}

}  // namespace

// Each call takes at most one event off the queue. False means the queue was empty and leaves the
// caller's event as it was; a kind the game has no name for still returns true, as Kind::Other, so
// a loop that drains the queue does not stop early on it.
bool NextEvent(sf::Window& window, WindowEvent& event) {
    sf::Event next;
    if (!window.pollEvent(next)) return false;
    event = Translate(next);
    return true;
}

sf::ContextSettings MakeContextSettings(unsigned depthBits, unsigned stencilBits, unsigned antialiasingLevel) {
    sf::ContextSettings settings;
    settings.depthBits = depthBits;
    settings.stencilBits = stencilBits;
    settings.antialiasingLevel = antialiasingLevel;
    return settings;
}

void OpenWindow(sf::Window& window, unsigned width, unsigned height, unsigned bitsPerPixel, const std::string& title,
                std::uint32_t style, const sf::ContextSettings& settings) {
    window.create(sf::VideoMode(width, height, bitsPerPixel), title, style, settings);
}

void OpenFullscreenWindow(sf::Window& window, const std::string& title, const sf::ContextSettings& settings) {
    // Fullscreen is a style bit in SFML 2, so it travels in the style argument. It needs a mode
    // the screen supports, which the desktop's current mode is.
    window.create(sf::VideoMode::getDesktopMode(), title, sf::Style::Fullscreen, settings);
}

void ShowPictureIn(sf::RenderTarget& target, unsigned width, unsigned height, const Viewport& part) {
    // The view spans the whole picture in its own units, while the viewport is in fractions of the
    // target: on a target 1600 wide, left 0.125 and width 0.75 put the picture between 200 and
    // 1400.
    sf::View view(sf::FloatRect(0.f, 0.f, static_cast<float>(width), static_cast<float>(height)));
    view.setViewport(sf::FloatRect(part.left, part.top, part.width, part.height));
    target.setView(view);
}

void SetIcon(sf::Window& window, unsigned width, unsigned height, const std::uint8_t* rgba) {
    window.setIcon(width, height, rgba);
}

bool LoadFont(sf::Font& font, const std::string& file) {
    return font.loadFromFile(file);
}

sf::Text MakeText(const sf::Font& font) {
    sf::Text text;
    // The text keeps a pointer to the font, not a copy, so the font must outlive the returned
    // text.
    text.setFont(font);
    return text;
}

void SetLooping(sf::Sound& sound, bool looping) {
    sound.setLoop(looping);
}

sf::WindowHandle WindowHandleOf(const sf::Window& window) {
    return window.getSystemHandle();
}

// 2.5 and 2.6 take an sf::String, made from the text in the current locale.
void SetClipboardText(const std::string& text) {
    sf::Clipboard::setString(sf::String(text));
}

sf::Image MakeImage(unsigned width, unsigned height, sf::Color color) {
    sf::Image image;
    image.create(width, height, color);
    return image;
}

void SetPixel(sf::Image& image, unsigned x, unsigned y, sf::Color color) {
    image.setPixel(x, y, color);
}

sf::Color PixelAt(const sf::Image& image, unsigned x, unsigned y) {
    return image.getPixel(x, y);
}

bool SizeRenderTexture(sf::RenderTexture& texture, unsigned width, unsigned height) {
    return texture.create(width, height);
}
