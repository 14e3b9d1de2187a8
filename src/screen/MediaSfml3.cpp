// The SFML 3 spellings of the seam's calls.

#include "screen/MediaCalls.h"

#include <SFML/Graphics/View.hpp>
#include <SFML/Window/Clipboard.hpp>
#include <SFML/Window/Event.hpp>
#include <SFML/Window/VideoMode.hpp>

#include <locale>
#include <optional>

namespace {

// Events are a variant: each kind is a type of its own.
WindowEvent Translate(const sf::Event& event) {
    using Kind = WindowEvent::Kind;
    if (event.is<sf::Event::Closed>()) return MakeEvent(Kind::Closed);
    // getIf gives a pointer into the event, or null when it holds another kind, so the key's data
    // is in reach only inside the branch that matched. Kinds whose data is not needed are tested
    // with is instead.
    if (const auto* key = event.getIf<sf::Event::KeyPressed>())
        return MakeEvent(Kind::KeyPressed, GameKeyOf(key->code), key->alt, key->control);
    // Alt is reported for a release, control is left at its default of false.
    if (const auto* key = event.getIf<sf::Event::KeyReleased>())
        return MakeEvent(Kind::KeyReleased, GameKeyOf(key->code), key->alt);
    if (event.is<sf::Event::Resized>()) return MakeEvent(Kind::Resized);
    if (event.is<sf::Event::FocusGained>()) return MakeEvent(Kind::FocusGained);
    if (event.is<sf::Event::FocusLost>()) return MakeEvent(Kind::FocusLost);
    return MakeEvent(Kind::Other);
}

}  // namespace

bool NextEvent(sf::Window& window, WindowEvent& event) {
    // The optional is empty when no event is waiting, so it is tested before it is dereferenced;
    // the caller's event then keeps its old value.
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
    // Window state is apart from style in SFML 3. It is fixed to windowed here, so the style bits
    // choose only the decorations, and fullscreen has to go through OpenFullscreenWindow.
    window.create(sf::VideoMode({width, height}, bitsPerPixel), title, style, sf::State::Windowed, settings);
}

void OpenFullscreenWindow(sf::Window& window, const std::string& title, const sf::ContextSettings& settings) {
    window.create(sf::VideoMode::getDesktopMode(), title, sf::Style::Default, sf::State::Fullscreen, settings);
}

void ShowPictureIn(sf::RenderTarget& target, unsigned width, unsigned height, const Viewport& part) {
    // Rectangles take a position and a size, not two corners: a part with top 0.1 and height 0.8
    // leaves a tenth of the target's height free above the picture and a tenth below.
    sf::View view(sf::FloatRect({0.f, 0.f}, {static_cast<float>(width), static_cast<float>(height)}));
    view.setViewport(sf::FloatRect({part.left, part.top}, {part.width, part.height}));
    target.setView(view);
}

void SetIcon(sf::Window& window, unsigned width, unsigned height, const std::uint8_t* rgba) {
    // The pixels are four bytes each, so rgba must point at width * height * 4 bytes: 4096 for an
    // icon of 32 by 32.
    window.setIcon({width, height}, rgba);
}

bool LoadFont(sf::Font& font, const std::string& file) {
    return font.openFromFile(file);
}

sf::Text MakeText(const sf::Font& font) {
    // A text cannot be made without a font in SFML 3, but it still only points at it: the font
    // must outlive the text.
    return sf::Text(font);
}

void SetLooping(sf::Sound& sound, bool looping) {
    sound.setLooping(looping);
}

sf::WindowHandle WindowHandleOf(const sf::Window& window) {
    return window.getNativeHandle();
}

// 3.x takes an sf::String too, made from a std::string in a locale it is
// handed (the default one here); the link is plain ASCII either way.
void SetClipboardText(const std::string& text) {
    sf::Clipboard::setString(sf::String(text, std::locale()));
}

sf::Image MakeImage(unsigned width, unsigned height, sf::Color color) {
    return sf::Image({width, height}, color);
}

void SetPixel(sf::Image& image, unsigned x, unsigned y, sf::Color color) {
    // The point must lie inside the image: x from 0 to width - 1, y from 0 to height - 1.
    image.setPixel({x, y}, color);
}

sf::Color PixelAt(const sf::Image& image, unsigned x, unsigned y) {
    return image.getPixel({x, y});
}

bool SizeRenderTexture(sf::RenderTexture& texture, unsigned width, unsigned height) {
    // False means the texture could not be made at this size, so the result has to be looked at
    // before drawing to it.
    return texture.resize({width, height});
}
