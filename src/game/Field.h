#pragma once

#include "game/HitSpeaker.h"
#include "game/Match.h"
#include "game/Notices.h"
#include "game/Opening.h"
#include "net/ActionQueue.h"
#include "net/Waiting.h"
#include "net/Wire.h"
#include "screen/Cells.h"
#include "screen/Keys.h"

#include <SFML/Graphics/Font.hpp>
#include <SFML/Graphics/RenderTarget.hpp>
#include <SFML/Graphics/RenderWindow.hpp>
#include <SFML/Graphics/Text.hpp>
#include <SFML/System/Clock.hpp>
#include <SFML/System/Vector2.hpp>

#include <memory>
#include <string>

class GameWindow;

// The playing field: runs one whole game, its loop, its window, its drawing
// and its exchange, and asks its match (the paddles, the ball and the scores)
// what each frame decides. `amIServer` is the build role: 1 for the server,
// which simulates everything, 0 for the client, which only sends its paddle
// action.
class Field {
public:
    Field(GameWindow& window, int amIServer);
    // Draws into any target and reads keys only from SetKeySource; for tests
    // and benchmarks that need no window. Run plays as if its window stayed
    // open and never got an event.
    Field(sf::RenderTarget& target, int amIServer);
    ~Field();
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    // The game: one whole run, opened as the program was started (by
    // default, as with no argument), and the steps of its frames. Gives the
    // program's exit status.
    int Run(const Launch& launch = Launch());
    void InitialDraw();
    void Draw();
    void DrawLimits();
    void Update();
    void UpdateScoreTexts();
    void EndGame();
    // The match's, asked by the field: the ball's step against each paddle.
    int PeggleHit_CP();
    int PeggleHit_SP();

    // The two messages of the wire, built and applied.
    std::string GerarMensagemCliente() const;
    std::string GerarMensagemServidor() const;
    void ProcessarRespostaCliente(const std::string& text);
    void ProcessarRespostaServidor(const std::string& text);

    // Setting the pieces and scores, as a state message does.
    void SetPosition_CP(sf::Vector2i pos);
    void SetPosition_SP(sf::Vector2i pos);
    void SetPosition_PG(sf::Vector2i pos);
    void SetClientScore(int score);
    void SetServerScore(int score);

    // Access for tests and benchmarks.
    Match& GetMatch();
    bool IsGameRunning() const;
    const std::string& GetMensagemGeral() const;
    const sf::Text& GetClientScoreText() const;
    const sf::Text& GetServerScoreText() const;

    // Seams for tests and benchmarks: where keys come from, where the hit
    // sound goes, what a notice's pause does.
    void SetKeySource(const HeldKeys* keys);
    void SetHitSound(HitSound sound);
    void SetNoticeSeam(NoticeSeam seam);

private:
    bool IsWindowOpen() const;
    bool TakeEvents();
    bool TendWindow();
    Opened OpenConnection(const Launch& launch);
    bool Exchange();
    void EndWithNotice(const char* notice);
    void SetMensagemGeral(const std::string& text);
    HeldKeys ReadKeys() const;
    void DrawCellsAndTexts();
    void ApplyState(const WireState& state);

    HitSpeaker _speaker;  // before the font: its diagnostic comes first
    HitSound _hitSound;   // the speaker, unless a test counts
    Match _match;
    sf::RenderTarget& _rw;
    GameWindow* _screen;        // null when drawing offscreen
    sf::RenderWindow* _window;  // the screen's window, or null
    bool _gameRunning = true;
    sf::Font _font;
    bool _fontLoaded = false;
    sf::Text _sfServerScore;
    sf::Text _sfClientScore;
    sf::Text _sfMensagemGeral;
    sf::Text _sfLinhas;  // smaller, under the general message: the waiting screen's addresses
    std::string _szServerScore;
    std::string _szClientScore;
    std::string _szMensagemGeral;
    ActionQueue _actions;  // the server's: what each frame's read brought
    int _amIServer;

    // The scores the two score texts were last set from.
    bool _scoreTextsSet = false;
    int _textClientScore = 0;
    int _textServerScore = 0;

    CellBatch _cells;
    const HeldKeys* _injectedKeys = nullptr;
    KeyWatch _keyWatch;
    NoticeSeam _notices = GameNotices();
    // What a wait does between its slices, and whether the player left in one.
    KeepWaiting _tend;
    bool _playerLeft = false;
    // The picture on screen, drawn again while a wait lasts, so a window
    // uncovered or resized meanwhile shows it again.
    bool _showingPlay = false;
    bool _redrawNow = false;
    sf::Clock _sinceShown;
    std::unique_ptr<Opening> _opening;
};
