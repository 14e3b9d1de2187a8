#include "game/Media.h"

#include <SFML/Config.hpp>
#include <SFML/Graphics/View.hpp>
#include <SFML/Window/Event.hpp>
#include <SFML/Window/Keyboard.hpp>
#include <SFML/Window/VideoMode.hpp>

#include <optional>

namespace {

// SFML 3 scoped its key names; the qualified spelling reads the same in 2.
GameKey GameKeyOf(sf::Keyboard::Key code) {
    switch (code) {
        case sf::Keyboard::Key::Up: return GameKey::Up;
        case sf::Keyboard::Key::Down: return GameKey::Down;
        case sf::Keyboard::Key::Space: return GameKey::Space;
        case sf::Keyboard::Key::Escape: return GameKey::Escape;
        case sf::Keyboard::Key::F11: return GameKey::F11;
        case sf::Keyboard::Key::Enter: return GameKey::Enter;
        default: return GameKey::Other;
    }
}

sf::Keyboard::Key KeyCodeOf(GameKey key) {
    switch (key) {
        case GameKey::Up: return sf::Keyboard::Key::Up;
        case GameKey::Down: return sf::Keyboard::Key::Down;
        case GameKey::Space: return sf::Keyboard::Key::Space;
        case GameKey::Escape: return sf::Keyboard::Key::Escape;
        case GameKey::F11: return sf::Keyboard::Key::F11;
        case GameKey::Enter: return sf::Keyboard::Key::Enter;
        default: return sf::Keyboard::Key::Unknown;
    }
}

WindowEvent Event(WindowEvent::Kind kind, GameKey key = GameKey::Other, bool alt = false) {
    WindowEvent event;
    event.kind = kind;
    event.key = key;
    event.alt = alt;
    return event;
}

WindowEvent Resized(unsigned width, unsigned height) {
    WindowEvent event = Event(WindowEvent::Kind::Resized);
    event.width = width;
    event.height = height;
    return event;
}

#if SFML_VERSION_MAJOR >= 3

// Events are a variant: each kind is a type of its own.
WindowEvent Translate(const sf::Event& event) {
    using Kind = WindowEvent::Kind;
    if (event.is<sf::Event::Closed>()) return Event(Kind::Closed);
    if (const auto* key = event.getIf<sf::Event::KeyPressed>())
        return Event(Kind::KeyPressed, GameKeyOf(key->code), key->alt);
    if (const auto* key = event.getIf<sf::Event::KeyReleased>())
        return Event(Kind::KeyReleased, GameKeyOf(key->code), key->alt);
    if (const auto* resized = event.getIf<sf::Event::Resized>()) return Resized(resized->size.x, resized->size.y);
    if (event.is<sf::Event::FocusGained>()) return Event(Kind::FocusGained);
    if (event.is<sf::Event::FocusLost>()) return Event(Kind::FocusLost);
    return Event(Kind::Other);
}

}  // namespace

bool NextEvent(sf::Window& window, WindowEvent& event) {
    const std::optional<sf::Event> next = window.pollEvent();
    if (!next) return false;
    event = Translate(*next);
    return true;
}

sf::ContextSettings MakeContextSettings(unsigned depthBits, unsigned stencilBits, unsigned antialiasingLevel) {
    sf::ContextSettings settings;
    settings.depthBits = depthBits;
    settings.stencilBits = stencilBits;
    settings.antiAliasingLevel = antialiasingLevel;
    return settings;
}

void OpenWindow(sf::Window& window, unsigned width, unsigned height, unsigned bitsPerPixel, const std::string& title,
                std::uint32_t style, const sf::ContextSettings& settings) {
    window.create(sf::VideoMode({width, height}, bitsPerPixel), title, style, sf::State::Windowed, settings);
}

void OpenFullscreenWindow(sf::Window& window, const std::string& title, const sf::ContextSettings& settings) {
    window.create(sf::VideoMode::getDesktopMode(), title, sf::Style::Default, sf::State::Fullscreen, settings);
}

void ShowPictureIn(sf::RenderTarget& target, unsigned width, unsigned height, const Viewport& part) {
    sf::View view(sf::FloatRect({0.f, 0.f}, {static_cast<float>(width), static_cast<float>(height)}));
    view.setViewport(sf::FloatRect({part.left, part.top}, {part.width, part.height}));
    target.setView(view);
}

void SetIcon(sf::Window& window, unsigned width, unsigned height, const std::uint8_t* rgba) {
    window.setIcon({width, height}, rgba);
}

bool LoadFont(sf::Font& font, const std::string& file) {
    return font.openFromFile(file);
}

sf::Text MakeText(const sf::Font& font) {
    return sf::Text(font);
}

void SetLooping(sf::Sound& sound, bool looping) {
    sound.setLooping(looping);
}

sf::Image MakeImage(unsigned width, unsigned height, sf::Color color) {
    return sf::Image({width, height}, color);
}

void SetPixel(sf::Image& image, unsigned x, unsigned y, sf::Color color) {
    image.setPixel({x, y}, color);
}

sf::Color PixelAt(const sf::Image& image, unsigned x, unsigned y) {
    return image.getPixel({x, y});
}

bool SizeRenderTexture(sf::RenderTexture& texture, unsigned width, unsigned height) {
    return texture.resize({width, height});
}

#else  // SFML 2.5 and 2.6

WindowEvent Translate(const sf::Event& event) {
    using Kind = WindowEvent::Kind;
    switch (event.type) {
        case sf::Event::Closed: return Event(Kind::Closed);
        case sf::Event::KeyPressed: return Event(Kind::KeyPressed, GameKeyOf(event.key.code), event.key.alt);
        case sf::Event::KeyReleased: return Event(Kind::KeyReleased, GameKeyOf(event.key.code), event.key.alt);
        case sf::Event::Resized: return Resized(event.size.width, event.size.height);
        case sf::Event::GainedFocus: return Event(Kind::FocusGained);
        case sf::Event::LostFocus: return Event(Kind::FocusLost);
        default: return Event(Kind::Other);
    }
}

}  // namespace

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
    window.create(sf::VideoMode::getDesktopMode(), title, sf::Style::Fullscreen, settings);
}

void ShowPictureIn(sf::RenderTarget& target, unsigned width, unsigned height, const Viewport& part) {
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
    text.setFont(font);
    return text;
}

void SetLooping(sf::Sound& sound, bool looping) {
    sound.setLoop(looping);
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

#endif

bool IsKeyDown(GameKey key) {
    return sf::Keyboard::isKeyPressed(KeyCodeOf(key));
}
