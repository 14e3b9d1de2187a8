#include "game/Field.h"

#include "game/GameWindow.h"
#include "game/Grid.h"
#include "game/Media.h"
#include "net/Cliente.h"
#include "net/Servidor.h"
#include "pieces/ClientPad.h"
#include "pieces/Peggle.h"
#include "pieces/ServerPad.h"

#include <SFML/System/Sleep.hpp>

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace {

const sf::Vector2i kClientPadStart(2, 32);
const sf::Vector2i kServerPadStart(97, 32);
const sf::Vector2i kBallStart(50, 37);
constexpr int kWinningScore = 10;

const char* const kAguardandoCliente = "Aguardando CLIENTE conectar...";
const char* const kIniciarServidor =
    "  O SERVIDOR deve ser iniciado\r\n        antes deste CLIENTE.\r\n\r\n        Tente outra vez...";
const char* const kClienteDesconectou = "O CLIENTE desconectou-se.\r\n\r\n     O jogo sera encerrado...";
const char* const kSemServidor = "Nao ha SERVIDOR conectado.\r\n\r\n     O jogo sera encerrado...";

// A notice stays on screen this long before the program ends, so the player can read it.
const sf::Time kNoticePause = sf::seconds(5.f);
const sf::Time kWaitSlice = sf::milliseconds(kWaitSliceMilliseconds);
// While a wait lasts, the picture is drawn again this often.
const sf::Time kRedrawWhileWaiting = sf::milliseconds(250);

void PauseForNotice(const KeepWaiting& keepWaiting) {
    sf::Clock clock;
    for (sf::Time left = kNoticePause; left > sf::Time::Zero; left = kNoticePause - clock.getElapsedTime()) {
        sf::sleep(std::min(left, kWaitSlice));
        if (!keepWaiting()) return;
    }
}

// The blanks a stream skips before a number in the classic locale.
bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The client's action as a stream would read an int from the text, without
// building a stream every frame: blanks, an optional sign, decimal digits up
// to the first other character. No number, or one outside an int, is 0.
int ReadActionNumber(const std::string& text) {
    const char* first = text.data();
    const char* const last = first + text.size();
    while (first != last && IsBlank(*first)) ++first;
    // from_chars takes a minus but no plus; after a plus only digits may follow.
    if (first != last && *first == '+') {
        ++first;
        if (first == last || *first < '0' || *first > '9') return 0;
    }
    int value = 0;
    const std::from_chars_result read = std::from_chars(first, last, value);
    return read.ec == std::errc() ? value : 0;
}

void StyleText(sf::Text& text, const sf::Font& font, sf::Vector2f position, float scale) {
    text.setFont(font);
    text.setFillColor(sf::Color::White);
    text.setPosition(position);
    text.setScale(sf::Vector2f(scale, scale));
    text.setStyle(sf::Text::Bold);
}

}  // namespace

// The same digits a stream writes, without building a stream: the state
// message alone takes ten of these every frame.
std::string Int2Txt(int value) {
    return std::to_string(value);
}

NoticeSeam GameNotices() {
    return NoticeSeam{nullptr, PauseForNotice};
}

Field::Field(GameWindow& window, int amIServer) : Field(static_cast<sf::RenderTarget&>(window.Get()), amIServer) {
    _screen = &window;
    _window = &window.Get();
}

Field::Field(sf::RenderTarget& target, int amIServer)
    : _clientPad(std::make_unique<ClientPad>(kClientPadStart, sf::Color::Cyan)),
      _serverPad(std::make_unique<ServerPad>(kServerPadStart, sf::Color::Green)),
      _peggle(std::make_unique<Peggle>(kBallStart)),  // before the font: its diagnostic comes first
      _rw(target),
      _screen(nullptr),
      _window(nullptr),
      _sfServerScore(MakeText(_font)),
      _sfClientScore(MakeText(_font)),
      _sfMensagemGeral(MakeText(_font)),
      _amIServer(amIServer) {
    _fontLoaded = LoadFont(_font, "y2k.ttf");
    if (!_fontLoaded) {
        std::printf("Nao foi possivel carregar fonte y2k.ttf\n\n");
        std::fflush(stdout);
    }
    UpdateScoreTexts();
    StyleText(_sfClientScore, _font, sf::Vector2f(16.f, 16.f), 0.5f);
    StyleText(_sfServerScore, _font, sf::Vector2f(724.f, 16.f), 0.5f);
    StyleText(_sfMensagemGeral, _font, sf::Vector2f(200.f, 200.f), 0.8f);
    _tend = [this] { return TendWindow(); };
}

Field::~Field() = default;

void Field::Run() {
    InitialDraw();
    if (!OpenConnection()) return;
    while (_gameRunning && IsWindowOpen()) {
        if (!TakeEvents()) return;
        Update();
        Draw();
        if (!Exchange()) return;
    }
}

bool Field::IsWindowOpen() const {
    return !_window || _window->isOpen();
}

bool Field::TakeEvents() {
    if (!_window) return true;
    WindowEvent event;
    while (NextEvent(*_window, event)) {
        if (event.kind == WindowEvent::Kind::Closed) return false;
        if (event.kind == WindowEvent::Kind::KeyPressed && event.key == GameKey::Escape) return false;
        if (event.kind == WindowEvent::Kind::Resized) _redrawNow = true;
        if (_screen->Take(event)) {
            // A new window: its focus and keys are asked afresh, its picture drawn at once.
            _keyWatch.Forget();
            _redrawNow = true;
        }
        _keyWatch.Take(event);
    }
    if (_keyWatch.NeedsAsking()) _keyWatch.Ask(*_window);
    return true;
}

// Between the slices of every wait: the window's events are taken as in a
// frame (keys pressed now count from the next frame) and its picture kept
// up. False once the player has closed the window or pressed Escape.
bool Field::TendWindow() {
    if (!TakeEvents()) {
        _playerLeft = true;
        return false;
    }
    if (_window && (_redrawNow || _sinceShown.getElapsedTime() >= kRedrawWhileWaiting)) {
        if (_showingPlay)
            Draw();
        else
            InitialDraw();
    }
    return true;
}

bool Field::OpenConnection() {
    if (_amIServer) {
        SetMensagemGeral(kAguardandoCliente);
        InitialDraw();
        _servidor = std::make_unique<Servidor>();
        _servidor->escutar(_tend);  // until a client connects; a failed bind shows at the first send
        if (_playerLeft) return false;
    } else {
        SetMensagemGeral(kIniciarServidor);
        InitialDraw();
        _cliente = std::make_unique<Cliente>();
        if (_cliente->conectar(_tend) < 0) {
            if (!_playerLeft) _notices.pause(_tend);
            return false;
        }
    }
    SetMensagemGeral("");
    return true;
}

bool Field::Exchange() {
    if (_amIServer) {
        if (_servidor->enviar(GerarMensagemServidor().c_str()) < 0) {
            EndWithNotice(kClienteDesconectou);
            return false;
        }
        // Waits for the client's action: the server's frames follow the client's.
        const std::string action = _servidor->receber(_tend);
        if (_playerLeft) return false;
        ProcessarRespostaCliente(action);
    } else {
        if (_cliente->enviar(GerarMensagemCliente().c_str()) < 0) {
            EndWithNotice(kSemServidor);
            return false;
        }
        // Never waits: the client shows whatever state has arrived, a frame late.
        ProcessarRespostaServidor(_cliente->receber());
    }
    return true;
}

void Field::EndWithNotice(const char* notice) {
    SetMensagemGeral(notice);
    InitialDraw();
    _notices.pause(_tend);
}

void Field::SetMensagemGeral(const std::string& text) {
    _szMensagemGeral = text;
    _sfMensagemGeral.setString(text);
    if (_notices.shown) _notices.shown(text);
}

void Field::InitialDraw() {
    _showingPlay = false;
    _rw.clear(sf::Color::Black);
    _cells.Clear();
    DrawLimits();
    DrawCellsAndTexts();
}

void Field::Draw() {
    _showingPlay = true;
    _rw.clear(sf::Color::Black);
    _cells.Clear();
    DrawLimits();
    _clientPad->Draw(_cells);
    _serverPad->Draw(_cells);
    _peggle->Draw(_cells);
    DrawCellsAndTexts();
}

void Field::DrawCellsAndTexts() {
    _cells.DrawBatched(_rw);
    // Texts without their font have no glyphs to show; some SFML versions stop
    // the program at drawing one rather than draw nothing, so they stay undrawn.
    if (_fontLoaded) {
        _rw.draw(_sfClientScore);
        _rw.draw(_sfServerScore);
        _rw.draw(_sfMensagemGeral);
    }
    if (_window) {
        _window->display();  // the 15 fps limit waits here
        _sinceShown.restart();
        _redrawNow = false;
    }
}

void Field::DrawLimits() {
    AddBorder(_cells);
}

HeldKeys Field::ReadKeys() const {
    if (_injectedKeys) return *_injectedKeys;
    if (_window) return _keyWatch.Held();
    return HeldKeys();
}

void Field::Update() {
    const HeldKeys keys = ReadKeys();
    if (_amIServer) {
        UpdateServer(keys);
    } else {
        _acaoCliente = 0;
        if (keys.up)
            _acaoCliente = 1;
        else if (keys.down)
            _acaoCliente = -1;
    }
    UpdateScoreTexts();
    if (_nClientScore == kWinningScore || _nServerScore == kWinningScore) EndGame();
}

void Field::UpdateServer(const HeldKeys& keys) {
    _hadBip = 0;
    if (!_peggle->IsMoving() && keys.space) _peggle->Start();

    const int x = _peggle->GetPosition().x;
    if (x < 0 || x > kColumns - 1) {
        if (x < 0)
            _nServerScore += 1;
        else
            _nClientScore += 1;
        _peggle->Reset();
        _clientPad->Reset();
        _serverPad->Reset();
    } else if (_peggle->GetVelocity().x > 0) {
        _hadBip = PeggleHit_SP();
    } else {
        _hadBip = PeggleHit_CP();
    }

    // The client's paddle moves in every frame, even the one that scores.
    _clientPad->Update(_acaoCliente);
    if (keys.up)
        _serverPad->MoveUp();
    else if (keys.down)
        _serverPad->MoveDown();
}

int Field::PeggleHit_CP() {
    const sf::Vector2i p = _clientPad->GetPosition();
    const sf::Vector2i b = _peggle->GetPosition();
    const sf::Vector2i v = _peggle->GetVelocity();

    // The ball would enter the paddle's column during this step: put it beside
    // the paddle instead. This is no ball step, so the warm-up neither waits nor counts.
    const sf::Vector2i ahead = b + sf::Vector2i(-1, v.y);
    if (b.x == p.x + 2 && _clientPad->IsHitAt(ahead)) {
        _peggle->SetPosition(sf::Vector2i(p.x + 1, b.y + v.y));
        _peggle->SetVelocity(sf::Vector2i(v.x, _clientPad->GetHitVelocity(ahead)));
        _peggle->ReflectH();
        return 1;
    }
    if (b.x == p.x + 1 && _clientPad->IsHitAt(b)) {
        _peggle->SetVelocity(sf::Vector2i(v.x, _clientPad->GetHitVelocity(b)));
        _peggle->ReflectH();
        _peggle->Update();
        return 1;
    }
    _peggle->Update();
    return 0;
}

int Field::PeggleHit_SP() {
    const sf::Vector2i p = _serverPad->GetPosition();
    const sf::Vector2i b = _peggle->GetPosition();
    const sf::Vector2i v = _peggle->GetVelocity();

    const sf::Vector2i ahead = b + sf::Vector2i(1, v.y);
    if (p.x == b.x + 2 && _serverPad->IsHitAt(ahead)) {
        _peggle->SetPosition(sf::Vector2i(p.x - 1, b.y + v.y));
        _peggle->SetVelocity(sf::Vector2i(v.x, _serverPad->GetHitVelocity(ahead)));
        _peggle->ReflectH();
        return 1;
    }
    if (p.x == b.x + 1 && _serverPad->IsHitAt(b)) {
        _peggle->SetVelocity(sf::Vector2i(v.x, _serverPad->GetHitVelocity(b)));
        _peggle->ReflectH();
        _peggle->Update();
        return 1;
    }
    _peggle->Update();
    return 0;
}

void Field::UpdateScoreTexts() {
    // Called every frame, but the scores change a few times a game: rebuilding
    // both texts (two strings, each widened for the text) only then spares
    // every other frame the work.
    if (_scoreTextsSet && _textClientScore == _nClientScore && _textServerScore == _nServerScore) return;
    _szServerScore = "Score: " + Int2Txt(_nServerScore);
    _szClientScore = "Score: " + Int2Txt(_nClientScore);
    _sfClientScore.setString(_szClientScore);
    _sfServerScore.setString(_szServerScore);
    _textClientScore = _nClientScore;
    _textServerScore = _nServerScore;
    _scoreTextsSet = true;
}

void Field::EndGame() {
    _gameRunning = false;
}

std::string Field::GerarMensagemCliente() const {
    return Int2Txt(_acaoCliente) + "\r\n";
}

std::string Field::GerarMensagemServidor() const {
    const sf::Vector2i cp = _clientPad->GetPosition();
    const sf::Vector2i sp = _serverPad->GetPosition();
    const sf::Vector2i pg = _peggle->GetPosition();
    std::string text;
    for (int value : {cp.x, cp.y, sp.x, sp.y, pg.x, pg.y, _nClientScore, _nServerScore, _hadBip}) {
        text += Int2Txt(value);
        text += ',';
    }
    return text + "666\r\n";
}

void Field::ProcessarRespostaCliente(const std::string& text) {
    // Read as a stream reads an int; anything else, including a number too
    // large for an int, counts as no action.
    _acaoCliente = ReadActionNumber(text);
}

void Field::ProcessarRespostaServidor(const std::string& text) {
    int v[10] = {};
    std::sscanf(text.c_str(), "%d%*c%d%*c%d%*c%d%*c%d%*c%d%*c%d%*c%d%*c%d%*c%d", &v[0], &v[1], &v[2], &v[3], &v[4],
                &v[5], &v[6], &v[7], &v[8], &v[9]);
    // 666 closes every whole state; a cut-off or misaligned text is skipped.
    if (v[9] != 666) return;
    SetPosition_CP(sf::Vector2i(v[0], v[1]));
    SetPosition_SP(sf::Vector2i(v[2], v[3]));
    SetPosition_PG(sf::Vector2i(v[4], v[5]));
    SetClientScore(v[6]);
    SetServerScore(v[7]);
    if (v[8] != 0) _peggle->PlayHitSound();
}

void Field::SetPosition_CP(sf::Vector2i pos) {
    _clientPad->SetPosition(pos);
}

void Field::SetPosition_SP(sf::Vector2i pos) {
    _serverPad->SetPosition(pos);
}

void Field::SetPosition_PG(sf::Vector2i pos) {
    _peggle->SetPosition(pos);
}

void Field::SetClientScore(int score) {
    _nClientScore = score;
}

void Field::SetServerScore(int score) {
    _nServerScore = score;
}

const ClientPad& Field::GetClientPad() const {
    return *_clientPad;
}

const ServerPad& Field::GetServerPad() const {
    return *_serverPad;
}

Peggle& Field::GetPeggle() {
    return *_peggle;
}

int Field::GetClientScore() const {
    return _nClientScore;
}

int Field::GetServerScore() const {
    return _nServerScore;
}

int Field::GetHadBip() const {
    return _hadBip;
}

int Field::GetAcaoCliente() const {
    return _acaoCliente;
}

bool Field::IsGameRunning() const {
    return _gameRunning;
}

const std::string& Field::GetMensagemGeral() const {
    return _szMensagemGeral;
}

const sf::Text& Field::GetClientScoreText() const {
    return _sfClientScore;
}

const sf::Text& Field::GetServerScoreText() const {
    return _sfServerScore;
}

void Field::SetKeySource(const HeldKeys* keys) {
    _injectedKeys = keys;
}

void Field::SetNoticeSeam(NoticeSeam seam) {
    _notices = seam;
}
