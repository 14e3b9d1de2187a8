"""What the bench knows of the game: its sizes, colours, window titles and
program names, the texts it prints, where a game starts, and how long its
notice stays."""

__all__ = [
    "WIDTH", "HEIGHT", "CELL", "COLUMNS", "ROWS",
    "BLACK", "RED", "CYAN", "GREEN", "YELLOW",
    "SERVER_TITLE", "CLIENT_TITLE", "SERVER_BINARY", "CLIENT_BINARY",
    "CLIENT_SCORE_BOX", "SERVER_SCORE_BOX", "MESSAGE_BOX", "WAITING_LINES_BOX", "BAD_ARGUMENTS_STATUS",
    "ASSETS", "STATE_FIELDS",
    "FRAME", "NOTICE_LOW", "NOTICE_HIGH",
    "START_CLIENT_PAD", "START_SERVER_PAD", "START_BALL", "FIRST_STATE",
    "SOUND_LINE", "FONT_LINE", "PORT_FILE_LINE", "ADDRESS_FILE_LINE",
]

WIDTH, HEIGHT = 800, 600
CELL = 8
COLUMNS, ROWS = 100, 75

BLACK = (0, 0, 0)
RED = (255, 0, 0)
CYAN = (0, 255, 255)
GREEN = (0, 255, 0)
YELLOW = (255, 255, 0)

SERVER_TITLE = "Kestrova - Servidor"
CLIENT_TITLE = "Kestrova - Cliente"
SERVER_BINARY = "kestrova-servidor"
CLIENT_BINARY = "kestrova-cliente"

# Where the texts land (left, top, right, bottom; right and bottom exclusive).
# Generous around what the font draws, yet clear of the border cells, so a
# text that grows by a digit still falls inside and the border stays checkable.
CLIENT_SCORE_BOX = (12, 10, 200, 48)
SERVER_SCORE_BOX = (716, 10, 792, 48)
MESSAGE_BOX = (192, 192, 792, 360)
# The waiting screen's smaller lines under its notice: where a client can
# connect, the join link and how to copy it.
WAITING_LINES_BOX = (192, 372, 792, 592)

# A program started with an argument it cannot use ends with this status.
BAD_ARGUMENTS_STATUS = 2

ASSETS = ("y2k.ttf", "hit.wav")
STATE_FIELDS = 10

# 15 frames a second.
FRAME = 1.0 / 15

# The notice stays 5 s; the margin above covers a loaded machine (and the
# sanitizer build), the one below a clock that rounds.
NOTICE_LOW, NOTICE_HIGH = 4.5, 15.0

# Where a game starts: each paddle's column and top row, the ball's cell, and
# the state that says so, the first one a server sends.
START_CLIENT_PAD = (2, 32)
START_SERVER_PAD = (97, 32)
START_BALL = (50, 37)
FIRST_STATE = "2,32,97,32,50,37,0,0,0,666\r\n"

# What the programs print on standard output when a file lets them down.
SOUND_LINE = "Nao foi possivel carregar som hit.wav"
FONT_LINE = "Nao foi possivel carregar fonte y2k.ttf"
PORT_FILE_LINE = "Erro ao abrir o arquivo PORTA.txt !"
ADDRESS_FILE_LINE = "Erro ao abrir o arquivo IP-SERVIDOR.txt !"
