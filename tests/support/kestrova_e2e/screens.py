"""What a window shows, read without OCR: the scores by their pixels, the
paddles by their cells, the notices by the shape of their lines."""

from .constants import CYAN, GREEN, MESSAGE_BOX, START_CLIENT_PAD, START_SERVER_PAD, YELLOW
from .pictures import paddle_cells

__all__ = ["CLIENT_SCORE_ORIGIN", "SERVER_SCORE_ORIGIN", "SCORE_TEXT_SIZE", "score_pixels", "pads_at",
           "paddles_at_start", "paddles_at_start_ball_shown", "notice_shape", "shows_disconnection_notice",
           "shows_connecting_notice", "shows_waiting_notice"]


# Both score texts start at their own origin; the same text at the same scale
# gives the same pixels there, which is how a test reads them without OCR.
CLIENT_SCORE_ORIGIN = (16, 16)
SERVER_SCORE_ORIGIN = (724, 16)
SCORE_TEXT_SIZE = (66, 24)


def score_pixels(picture, origin):
    x, y = origin
    w, h = SCORE_TEXT_SIZE
    return picture.region((x, y, x + w, y + h))


def pads_at(picture, client_pad, server_pad):
    """Both paddles where given, the ball anywhere: a picture taken mid-rally."""
    cells = [(c, CYAN) for c in paddle_cells(*client_pad)] + [(c, GREEN) for c in paddle_cells(*server_pad)]
    return (all(picture.is_cell(*cell, colour) for cell, colour in cells)
            and picture.count_colour(CYAN) == 12 * 36 and picture.count_colour(GREEN) == 12 * 36
            and picture.count_colour(YELLOW) in (0, 36))


def paddles_at_start(picture):
    """Both paddles where a game starts them, the ball anywhere or not drawn:
    a game under way that nobody has steered yet."""
    return pads_at(picture, START_CLIENT_PAD, START_SERVER_PAD)


def paddles_at_start_ball_shown(picture):
    """Both paddles where a game starts them and the ball on the field."""
    return paddles_at_start(picture) and picture.count_colour(YELLOW) == 36


# The notices, told apart by the shape of their lines: rows of text separated
# by empty lines, and the indent of each line.
def notice_shape(picture):
    return [(left, top) for left, top, _, _ in picture.text_lines(MESSAGE_BOX)]


def shows_disconnection_notice(picture):
    """Two lines of text, an empty line between them and the second indented:
    "O CLIENTE desconectou-se." or "Nao ha SERVIDOR conectado." over
    "     O jogo sera encerrado..."."""
    shape = notice_shape(picture)
    return (len(shape) == 2 and shape[1][0] > shape[0][0] + 20
            and shape[1][1] - shape[0][1] > 40)


def shows_connecting_notice(picture):
    """Four lines, the third empty; the second and fourth indented further
    than the first, and alike. Alike within a pixel: they start with different
    letters, whose first bright column SFML 2.6 and 3.1 may put a pixel apart
    where 2.5 does not."""
    shape = notice_shape(picture)
    return (len(shape) == 3 and abs(shape[1][0] - shape[2][0]) <= 1 and shape[1][0] > shape[0][0] + 20
            and shape[2][1] - shape[1][1] > shape[1][1] - shape[0][1] + 10)


def shows_waiting_notice(picture):
    shape = notice_shape(picture)
    return len(shape) == 1
