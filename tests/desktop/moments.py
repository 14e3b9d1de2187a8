"""The moments of a game on a player's desktop, each a place where a program
waits or plays: the server waiting for its client, for a client's action, or
in a notice; the client connecting to an address that gives no answer yet, or
in a notice; and both playing. Every moment starts its program afresh, on a
display of its own managed by openbox.

A moment's enter(bench, display) brings a program there and returns
(side, holds): holds() says whether the program is still in that moment, with
time to spare, so a test can tell that what it saw happened there and not
after it."""

import collections
import socket
import time

import kestrova_e2e as k

# A state to show while playing: the pieces away from where a game starts.
PLAY_STATE = "3,40,97,30,60,41,2,5,0,666\r\n"
PLAY_BALL = (60, 41)

# What a test does in a moment takes well under this; a moment that ends by
# itself (a notice, a wait for a client's action) must still have it left.
ACTING_TIME = 1.5

Moment = collections.namedtuple("Moment", "name binary enter")


def _still_coming(log):
    """Whether another line arrives within a second: the peer's frames go on."""
    try:
        log.wait_for(len(log) + 1, 1.0)
        return True
    except k.Timeout:
        return False


def server_waiting(bench, display):
    server = k.listening_server(bench, display=display)
    server.wait_for_picture(k.shows_waiting_notice, 10, "the waiting notice")
    port = server.run_dir.port
    return server, lambda: server.program.running() and k.is_listening(port)


def server_playing(bench, display):
    server, peer = k.server_with_scripted_client(bench, states=3, display=display)
    return server, lambda: server.program.running() and _still_coming(peer.states)


def server_waiting_for_action(bench, display):
    # The client takes its first state and sends nothing: the server waits
    # up to 5 s for its action.
    server, peer = k.server_with_scripted_client(bench, states=1, answer=False, display=display)
    (sent, _), = peer.states.lines()
    return server, lambda: (server.program.running() and len(peer.states) == 1
                            and time.monotonic() < sent + k.NOTICE_LOW - ACTING_TIME)


def _left(side, peer):
    """The peer leaves mid-game; side shows its notice. Returns holds()."""
    left = time.monotonic()
    peer.close()
    side.wait_for_picture(k.shows_disconnection_notice, k.NOTICE_LOW - ACTING_TIME,
                          "the notice on %s that its peer left" % side.program.name)
    return lambda: side.program.running() and time.monotonic() < left + k.NOTICE_LOW - ACTING_TIME


def server_notice(bench, display):
    server, peer = k.server_with_scripted_client(bench, states=3, display=display)
    return server, _left(server, peer)


def client_connecting(bench, display):
    port = k.free_port()
    bench.scripted_server(port, silent=True)
    client = k.client_side(bench, port, display=display)
    k.wait_until(lambda: k.is_connecting_to(port), 10, "the client to connect to port %d" % port)
    return client, lambda: client.program.running() and k.is_connecting_to(port)


def client_refused(bench, display):
    # The port stops listening while the client tries it: its next attempt is
    # refused, and the client shows its notice from then on for 5 s.
    port = k.free_port()
    peer = bench.scripted_server(port, silent=True)
    client = k.client_side(bench, port, display=display)
    k.wait_until(lambda: k.is_connecting_to(port), 10, "the client to connect to port %d" % port)
    peer.close()
    k.wait_until(lambda: not k.is_connecting_to(port), 10, "the client's connect to be refused")
    refused = time.monotonic()
    client.wait_for_picture(k.shows_connecting_notice, k.NOTICE_LOW - ACTING_TIME, "the notice to start the server")
    return client, lambda: client.program.running() and time.monotonic() < refused + k.NOTICE_LOW - ACTING_TIME


def client_playing(bench, display):
    client, peer = k.client_with_scripted_server(bench, actions=3, display=display)
    peer.send_state(PLAY_STATE)
    client.wait_for_picture(lambda p: p.is_cell(*PLAY_BALL, k.YELLOW), 10, "the state drawn")
    return client, lambda: client.program.running() and _still_coming(peer.actions)


def client_notice(bench, display):
    client, peer = k.client_with_scripted_server(bench, actions=3, display=display)
    return client, _left(client, peer)


MOMENTS = [
    Moment("server.waiting", k.SERVER_BINARY, server_waiting),
    Moment("server.play", k.SERVER_BINARY, server_playing),
    Moment("server.action", k.SERVER_BINARY, server_waiting_for_action),
    Moment("server.notice", k.SERVER_BINARY, server_notice),
    Moment("client.connecting", k.CLIENT_BINARY, client_connecting),
    Moment("client.refused", k.CLIENT_BINARY, client_refused),
    Moment("client.play", k.CLIENT_BINARY, client_playing),
    Moment("client.notice", k.CLIENT_BINARY, client_notice),
]


def walk(test, check, window_manager=True):
    """Runs check(moment, side, holds) in every moment, each a subtest with a
    bench of its own (its logs under the test's name and the moment's), so a
    failure names its moment and the others still run. Returns what each
    check returned, by moment name, for the moments that passed."""
    results = {}
    for moment in MOMENTS:
        with test.subTest(moment.name):
            with k.Bench("%s.%s" % (test.id(), moment.name)) as bench:
                display = bench.display(window_manager=window_manager)
                side, holds = moment.enter(bench, display)
                results[moment.name] = check(moment, side, holds)
    return results


def port_taken_again(port):
    """Whether a new server could take the port now, as the game's server
    takes it (address reuse on, then listen)."""
    with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as s:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            s.bind(("0.0.0.0", port))
            s.listen(1)
            return True
        except OSError:
            return False
