#include "game/Field.h"

#include "game/GameWindow.h"
#include "game/StopSignals.h"
#include "net/Cliente.h"
#include "net/Servidor.h"
#include "screen/Media.h"
#include "screen/Words.h"

#include <utility>

namespace {

// While a wait lasts, the picture is drawn again this often.
const sf::Time kRedrawWhileWaiting = sf::milliseconds(250);

void StyleText(sf::Text& text, const sf::Font& font, sf::Vector2f position, float scale) {
    text.setFont(font);
    text.setFillColor(sf::Color::White);
    text.setPosition(position);
    text.setScale(sf::Vector2f(scale, scale));
    text.setStyle(sf::Text::Bold);
}

}  // namespace

Field::Field(GameWindow& window, int amIServer) : Field(static_cast<sf::RenderTarget&>(window.Get()), amIServer) {
    _screen = &window;
    _window = &window.Get();
}

Field::Field(sf::RenderTarget& target, int amIServer)
    : _hitSound([this] { _speaker.Play(); }),
      // The ball plays through the field, so a test can count its sounds after the ball is made.
      _match([this] { _hitSound(); }, ClockSeededRandom()),
      _rw(target),
      _screen(nullptr),
      _window(nullptr),
      _sfServerScore(MakeText(_font)),
      _sfClientScore(MakeText(_font)),
      _sfMensagemGeral(MakeText(_font)),
      _sfLinhas(MakeText(_font)),
      _amIServer(amIServer) {
    _fontLoaded = LoadFont(_font, "y2k.ttf");
    if (!_fontLoaded) PrintDiagnostic(kFontMissing);
    UpdateScoreTexts();
    StyleText(_sfClientScore, _font, sf::Vector2f(16.f, 16.f), 0.5f);
    StyleText(_sfServerScore, _font, sf::Vector2f(724.f, 16.f), 0.5f);
    StyleText(_sfMensagemGeral, _font, sf::Vector2f(200.f, 200.f), 0.8f);
    StyleText(_sfLinhas, _font, sf::Vector2f(200.f, 380.f), 0.5f);
    _tend = [this] { return TendWindow(); };
}

Field::~Field() = default;

int Field::Run(const Launch& launch) {
    InitialDraw();
    const Opened opened = OpenConnection(launch);
    if (opened != Opened::Yes) return opened == Opened::BadArguments ? kBadArgumentsStatus : 0;
    while (_gameRunning && IsWindowOpen()) {
        if (!TakeEvents()) return 0;
        _opening->Pulse();
        Update();
        Draw();
        if (!Exchange()) return 0;
    }
    // A score of 10: the client still has to get the last state, draw it and
    // send its last action.
    if (_amIServer && !_gameRunning) _opening->GetServidor().Finish(_tend);
    return 0;
}

bool Field::IsWindowOpen() const {
    return !_window || _window->isOpen();
}

bool Field::TakeEvents() {
    if (!_window) return true;
    WindowEvent event;
    if (StopSignalled()) return false;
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
        if (_opening) _opening->Take(event);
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

Opened Field::OpenConnection(const Launch& launch) {
    OpeningScreen screen{[this](const std::string& text) { SetMensagemGeral(text); },
                         [this](const std::string& text) { _sfLinhas.setString(text); },
                         [this] { InitialDraw(); },
                         _tend,
                         [this] { return _playerLeft; },
                         _notices};
    _opening = std::make_unique<Opening>(_amIServer, launch, screen);
    return _opening->Open();
}

bool Field::Exchange() {
    if (_amIServer) {
        if (_opening->GetServidor().enviar(GerarMensagemServidor().c_str()) < 0) {
            EndWithNotice(kClienteDesconectou);
            return false;
        }
        // Waits for the client's action: the server's frames follow the client's.
        const std::string action = _opening->GetServidor().receber(_tend);
        if (_playerLeft) return false;
        ProcessarRespostaCliente(action);
    } else {
        if (_opening->GetCliente().enviar(GerarMensagemCliente().c_str()) < 0) {
            EndWithNotice(kSemServidor);
            return false;
        }
        // Never waits: the client shows whatever state has arrived, a frame late.
        ProcessarRespostaServidor(_opening->GetCliente().receber());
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
    _match.GetClientPad().Draw(_cells);
    _match.GetServerPad().Draw(_cells);
    _match.GetPeggle().Draw(_cells);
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
        _rw.draw(_sfLinhas);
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

// The rules are the match's: the field hands it the keys, shows its scores
// and ends its loop when the match is over.
void Field::Update() {
    const HeldKeys keys = ReadKeys();
    _keyWatch.FrameRead();
    if (_amIServer)
        _match.UpdateServer(keys);
    else
        _match.UpdateClient(keys);
    UpdateScoreTexts();
    if (_match.IsOver()) EndGame();
}

int Field::PeggleHit_CP() {
    return _match.PeggleHit_CP();
}

int Field::PeggleHit_SP() {
    return _match.PeggleHit_SP();
}

void Field::UpdateScoreTexts() {
    // Called every frame, but the scores change a few times a game: rebuilding
    // both texts (two strings, each widened for the text) only then spares
    // every other frame the work.
    const int client = _match.GetClientScore();
    const int server = _match.GetServerScore();
    if (_scoreTextsSet && _textClientScore == client && _textServerScore == server) return;
    _szServerScore = kScoreLabel + Int2Txt(server);
    _szClientScore = kScoreLabel + Int2Txt(client);
    _sfClientScore.setString(_szClientScore);
    _sfServerScore.setString(_szServerScore);
    _textClientScore = client;
    _textServerScore = server;
    _scoreTextsSet = true;
}

void Field::EndGame() {
    _gameRunning = false;
}

std::string Field::GerarMensagemCliente() const {
    return BuildActionMessage(_match.GetAcaoCliente());
}

std::string Field::GerarMensagemServidor() const {
    const sf::Vector2i cp = _match.GetClientPad().GetPosition();
    const sf::Vector2i sp = _match.GetServerPad().GetPosition();
    const sf::Vector2i pg = _match.GetPeggle().GetPosition();
    return BuildStateMessage(WireState{cp.x, cp.y, sp.x, sp.y, pg.x, pg.y, _match.GetClientScore(),
                                       _match.GetServerScore(), _match.GetHadBip()});
}

// Anything but a number, including one too large for an int, is no action. A
// move that came in the same read as another is kept for the next frame.
void Field::ProcessarRespostaCliente(const std::string& text) {
    _match.SetAcaoCliente(_actions.Take(text));
}

// A cut-off or misaligned text is skipped; positions and scores are shown as
// sent. Of two states that arrived together the older is applied and the
// newer lost, but not the game's last one: the client ends on it, and the
// server sends nothing after it.
void Field::ProcessarRespostaServidor(const std::string& text) {
    WireState state;
    if (!ParseStateMessage(text, state)) return;
    ApplyState(state);
    for (std::size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", end + 2)) {
        WireState later;
        if (!ParseStateMessage(text.substr(end + 2), later)) continue;
        if (later.clientScore != kWinningScore && later.serverScore != kWinningScore) continue;
        ApplyState(later);
        break;
    }
}

void Field::ApplyState(const WireState& state) {
    SetPosition_CP(sf::Vector2i(state.clientPadX, state.clientPadY));
    SetPosition_SP(sf::Vector2i(state.serverPadX, state.serverPadY));
    SetPosition_PG(sf::Vector2i(state.ballX, state.ballY));
    SetClientScore(state.clientScore);
    SetServerScore(state.serverScore);
    if (state.hit != 0) _match.GetPeggle().PlayHitSound();
}

void Field::SetPosition_CP(sf::Vector2i pos) {
    _match.GetClientPad().SetPosition(pos);
}

void Field::SetPosition_SP(sf::Vector2i pos) {
    _match.GetServerPad().SetPosition(pos);
}

void Field::SetPosition_PG(sf::Vector2i pos) {
    _match.GetPeggle().SetPosition(pos);
}

void Field::SetClientScore(int score) {
    _match.SetClientScore(score);
}

void Field::SetServerScore(int score) {
    _match.SetServerScore(score);
}

Match& Field::GetMatch() {
    return _match;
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

void Field::SetHitSound(HitSound sound) {
    _hitSound = std::move(sound);
}

void Field::SetNoticeSeam(NoticeSeam seam) {
    _notices = seam;
}
