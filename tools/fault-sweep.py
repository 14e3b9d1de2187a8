#!/usr/bin/env python3
"""Breaks the game's rules one fault at a time and tells which fast test notices.

Each fault below is one small change to the rules of play, the paddles, the
ball, the two messages, the waits, the window, the key watch, the client's
argument, the addresses the server offers, the waiting and joining lines, the
port mapping (its lease, PCP and NAT-PMP, UPnP, both in one result) or the
end of a game: a statement dropped, a comparison flipped, a constant shifted
by one, a branch swapped or a sign changed. A fault that no test notices is a
rule nobody guards.

A fault is anchored to the C++ function, method or constant it lives in, by
the name the code gives it (Match::UpdateServer, Peggle::Update,
kWinningScore; a namespace or class the definition sits in counts as part of
its name), and to a pattern within it: the text to change, with any run of
blanks matching any other (or a regular expression, written "re:..."), and
which occurrence when there are several. No file and no line is written down:
every source under src/ is searched for the definition, so a fault survives
its function moving to another file. An anchor that finds no definition, two
of them, or not exactly the occurrences it names, is reported, never guessed.

The sweep never touches the working tree. It makes a git worktree of HEAD in
a temporary folder (uncommitted changes are not swept), builds it there
without optimisation, so a fault rebuilds in seconds, and removes both at the
end. For each fault it writes the fault, builds the unit programs of the rules
and the pieces and runs them, stopping at the first failing test; only a fault
they let through builds and runs the rest of the fast suites (labels unit,
display and net), again up to the first failing test. In each stage the
programs of the tests that mirror the fault's folder are built and run first
(a fault in src/net/mapping meets tests/net/mapping's program before the
others are even linked). Then the source is put back. A gtest program off
the display runs once, whole, rather than a process per test as ctest does,
which makes a fault take seconds to judge instead of a minute.

Usage: tools/fault-sweep.py [--list | --check-anchors] [--limit N] [NAME...]
  NAME             only the faults whose name contains one of these words
  --limit N        only the first N of the faults chosen
  --list           print each fault chosen, where its anchor resolves in the
                   working tree and the change; no build
  --check-anchors  resolve every fault chosen in the working tree and report
                   each anchor that does not resolve; no build
Output: the table of docs/fault-sweep.md, in markdown, on standard output:
the commit swept, then a row per fault as it is judged (the first test that
failed, "MISSED" or "DID NOT BUILD"), then a summary: how many were caught,
the sweep's time and the machine's cores. Progress, with each fault's time,
goes to standard error. Exits 1 when a fault was missed, did not build or did not
resolve.
Environment: DISPLAY, for the display tests (without one the sweep runs
itself on an Xvfb display of its own, as tools/lib.sh does for every script); TMPDIR, where
the worktree and its build go (under 100 MB).
"""

import argparse
import collections
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
LABELS = "^(unit|display|net)$"
# The unit programs of the rules and the pieces: they judge most faults in a
# second, so they are built and run first.
FIRST_PROGRAMS = ("game_tests", "pieces_tests")
PROGRAM_TIMEOUT = 180

# name: what the fault breaks; scope: the function, method or constant it lives
# in; find: the text changed (blanks loose; "re:" for a regular expression);
# replace: what is written instead (DROP: the statement goes, an empty one
# stays); nth: which occurrence of find in the scope, from 1, when there are
# several (without it there must be exactly one).
Fault = collections.namedtuple("Fault", "name scope find replace nth", defaults=(None,))
DROP = None

FAULTS = [
    # Rules of play: serving, scoring, stepping, moving the paddles.
    Fault("win_at_11", "kWinningScore", "= 10", "= 11"),
    Fault("no_end_at_10", "Field::Update", "if (_match.IsOver()) EndGame();", DROP),
    Fault("field_plays_the_other_role", "Field::Update", "if (_amIServer)", "if (!_amIServer)"),
    Fault("end_needs_both_10", "Match::IsOver", "_nClientScore == kWinningScore || _nServerScore == kWinningScore",
          "_nClientScore == kWinningScore && _nServerScore == kWinningScore"),
    Fault("client_action_not_cleared", "Match::UpdateClient", "_acaoCliente = 0;", DROP),
    Fault("client_up_sends_down", "Match::UpdateClient", "_acaoCliente = 1;", "_acaoCliente = -1;"),
    Fault("client_down_sends_up", "Match::UpdateClient", "_acaoCliente = -1;", "_acaoCliente = 1;"),
    Fault("client_down_wins", "Match::UpdateClient", "if (keys.up)", "if (keys.down)"),
    Fault("hit_flag_not_cleared", "Match::UpdateServer", "_hadBip = 0;", DROP),
    Fault("space_never_serves", "Match::UpdateServer", "if (!_peggle.IsMoving() && keys.space) _peggle.Start();",
          DROP),
    Fault("space_serves_while_moving", "Match::UpdateServer", "!_peggle.IsMoving() && keys.space", "keys.space"),
    Fault("column_0_scores", "Match::UpdateServer", "x < 0 || x > kColumns - 1", "x <= 0 || x > kColumns - 1"),
    Fault("column_99_scores", "Match::UpdateServer", "x > kColumns - 1", "x > kColumns - 2"),
    Fault("column_100_no_point", "Match::UpdateServer", "x > kColumns - 1", "x > kColumns"),
    Fault("left_exit_scores_for_client", "Match::UpdateServer", "if (x < 0)", "if (x > 0)"),
    Fault("server_point_counts_2", "Match::UpdateServer", "_nServerScore += 1", "_nServerScore += 2"),
    Fault("no_server_point", "Match::UpdateServer", "_nServerScore += 1;", DROP),
    Fault("no_client_point", "Match::UpdateServer", "_nClientScore += 1;", DROP),
    Fault("point_keeps_ball", "Match::UpdateServer", "_peggle.Reset();", DROP),
    Fault("point_keeps_client_paddle", "Match::UpdateServer", "_clientPad.Reset();", DROP),
    Fault("point_keeps_server_paddle", "Match::UpdateServer", "_serverPad.Reset();", DROP),
    Fault("right_mover_meets_left_paddle", "Match::UpdateServer", "_peggle.GetVelocity().x > 0",
          "_peggle.GetVelocity().x < 0"),
    Fault("right_paddle_hit_unflagged", "Match::UpdateServer", "_hadBip = PeggleHit_SP();", "PeggleHit_SP();"),
    Fault("left_paddle_hit_unflagged", "Match::UpdateServer", "_hadBip = PeggleHit_CP();", "PeggleHit_CP();"),
    Fault("client_action_ignored", "Match::UpdateServer", "_clientPad.Update(_acaoCliente);", DROP),
    Fault("client_action_reversed", "Match::UpdateServer", "_clientPad.Update(_acaoCliente)",
          "_clientPad.Update(-_acaoCliente)"),
    Fault("server_down_wins", "Match::UpdateServer", "if (keys.up)", "if (keys.down)"),
    Fault("server_up_moves_down", "Match::UpdateServer", "_serverPad.MoveUp()", "_serverPad.MoveDown()"),
    Fault("server_down_ignored", "Match::UpdateServer", "_serverPad.MoveDown();", DROP),
    # The left paddle's collision: one function serves both paddles, so each fault
    # here breaks the left one alone (toward < 0), the next group the right one.
    Fault("left_ahead_keeps_row", "Match::PeggleHit",
          "sf::Vector2i(toward, v.y)", "sf::Vector2i(toward, toward < 0 ? 0 : v.y)"),
    Fault("left_ahead_wrong_way", "Match::PeggleHit",
          "sf::Vector2i(toward, v.y)", "sf::Vector2i(toward, toward < 0 ? -v.y : v.y)"),
    Fault("left_placement_a_column_late", "Match::PeggleHit",
          "b.x + 2 * toward == p.x", "b.x + (toward < 0 ? 3 : 2) * toward == p.x"),
    Fault("left_placement_on_any_row", "Match::PeggleHit",
          "b.x + 2 * toward == p.x && pad.IsHitAt(ahead)",
          "b.x + 2 * toward == p.x && (toward < 0 || pad.IsHitAt(ahead))"),
    Fault("left_placed_a_column_off", "Match::PeggleHit",
          "sf::Vector2i(p.x - toward, b.y + v.y)", "sf::Vector2i(p.x - (toward < 0 ? 2 : 1) * toward, b.y + v.y)"),
    Fault("left_placed_on_old_row", "Match::PeggleHit",
          "sf::Vector2i(p.x - toward, b.y + v.y)", "sf::Vector2i(p.x - toward, toward < 0 ? b.y : b.y + v.y)"),
    Fault("left_placement_velocity_from_old_row", "Match::PeggleHit",
          "pad.GetHitVelocity(ahead)", "pad.GetHitVelocity(toward < 0 ? b : ahead)"),
    Fault("left_placement_keeps_vertical", "Match::PeggleHit",
          "_peggle.SetVelocity(sf::Vector2i(v.x, pad.GetHitVelocity(ahead)));",
          "if (toward > 0) _peggle.SetVelocity(sf::Vector2i(v.x, pad.GetHitVelocity(ahead)));"),
    Fault("left_placement_no_reflect", "Match::PeggleHit",
          "_peggle.ReflectH();", "if (toward > 0) _peggle.ReflectH();", 1),
    Fault("left_placement_unflagged", "Match::PeggleHit", "return 1;", "return toward < 0 ? 0 : 1;", 1),
    Fault("left_beside_on_any_row", "Match::PeggleHit",
          "b.x + toward == p.x && pad.IsHitAt(b)", "b.x + toward == p.x && (toward < 0 || pad.IsHitAt(b))"),
    Fault("left_beside_one_column_off", "Match::PeggleHit",
          "b.x + toward == p.x", "b.x + (toward < 0 ? 0 : toward) == p.x"),
    Fault("left_beside_keeps_vertical", "Match::PeggleHit",
          "sf::Vector2i(v.x, pad.GetHitVelocity(b))", "sf::Vector2i(v.x, toward < 0 ? v.y : pad.GetHitVelocity(b))"),
    Fault("left_beside_no_reflect", "Match::PeggleHit",
          "_peggle.ReflectH();", "if (toward > 0) _peggle.ReflectH();", 2),
    Fault("left_beside_no_step", "Match::PeggleHit", "_peggle.Update();", "if (toward > 0) _peggle.Update();", 1),
    Fault("left_beside_unflagged", "Match::PeggleHit", "return 1;", "return toward < 0 ? 0 : 1;", 2),
    Fault("left_miss_no_step", "Match::PeggleHit", "_peggle.Update();", "if (toward > 0) _peggle.Update();", 2),
    Fault("left_miss_flagged", "Match::PeggleHit", "return 0;", "return toward < 0 ? 1 : 0;"),
    # The right paddle's collision.
    Fault("right_ahead_keeps_row", "Match::PeggleHit",
          "sf::Vector2i(toward, v.y)", "sf::Vector2i(toward, toward > 0 ? 0 : v.y)"),
    Fault("right_placement_a_column_early", "Match::PeggleHit",
          "b.x + 2 * toward == p.x", "b.x + (toward > 0 ? 3 : 2) * toward == p.x"),
    Fault("right_placement_on_any_row", "Match::PeggleHit",
          "b.x + 2 * toward == p.x && pad.IsHitAt(ahead)",
          "b.x + 2 * toward == p.x && (toward > 0 || pad.IsHitAt(ahead))"),
    Fault("right_placed_a_column_off", "Match::PeggleHit",
          "sf::Vector2i(p.x - toward, b.y + v.y)", "sf::Vector2i(p.x - (toward > 0 ? 2 : 1) * toward, b.y + v.y)"),
    Fault("right_placed_on_old_row", "Match::PeggleHit",
          "sf::Vector2i(p.x - toward, b.y + v.y)", "sf::Vector2i(p.x - toward, toward > 0 ? b.y : b.y + v.y)"),
    Fault("right_placement_velocity_from_old_row", "Match::PeggleHit",
          "pad.GetHitVelocity(ahead)", "pad.GetHitVelocity(toward > 0 ? b : ahead)"),
    Fault("right_placement_no_reflect", "Match::PeggleHit",
          "_peggle.ReflectH();", "if (toward < 0) _peggle.ReflectH();", 1),
    Fault("right_placement_unflagged", "Match::PeggleHit", "return 1;", "return toward > 0 ? 0 : 1;", 1),
    Fault("right_beside_on_any_row", "Match::PeggleHit",
          "b.x + toward == p.x && pad.IsHitAt(b)", "b.x + toward == p.x && (toward > 0 || pad.IsHitAt(b))"),
    Fault("right_beside_keeps_vertical", "Match::PeggleHit",
          "sf::Vector2i(v.x, pad.GetHitVelocity(b))", "sf::Vector2i(v.x, toward > 0 ? v.y : pad.GetHitVelocity(b))"),
    Fault("right_beside_no_reflect", "Match::PeggleHit",
          "_peggle.ReflectH();", "if (toward < 0) _peggle.ReflectH();", 2),
    Fault("right_beside_no_step", "Match::PeggleHit", "_peggle.Update();", "if (toward < 0) _peggle.Update();", 1),
    Fault("right_beside_unflagged", "Match::PeggleHit", "return 1;", "return toward > 0 ? 0 : 1;", 2),
    Fault("right_miss_no_step", "Match::PeggleHit", "_peggle.Update();", "if (toward < 0) _peggle.Update();", 2),
    Fault("right_miss_flagged", "Match::PeggleHit", "return 0;", "return toward > 0 ? 1 : 0;"),
    # The score texts.
    Fault("score_texts_never_set", "Field::UpdateScoreTexts", "_scoreTextsSet && _textClientScore == client",
          "_textClientScore == client"),
    Fault("score_texts_follow_client_only", "Field::UpdateScoreTexts",
          "_textClientScore == client && _textServerScore == server",
          "_textClientScore == client"),
    Fault("server_text_shows_client_score", "Field::UpdateScoreTexts",
          '_szServerScore = kScoreLabel + Int2Txt(server)', '_szServerScore = kScoreLabel + Int2Txt(client)'),
    Fault("client_text_kept", "Field::UpdateScoreTexts", "_textClientScore = client;", DROP),
    # The messages: the wire's own functions, and what the client takes from a state.
    Fault("action_ends_in_lf", "BuildActionMessage", 'Int2Txt(action) + "\\r\\n"', 'Int2Txt(action) + "\\n"'),
    Fault("action_negated", "BuildActionMessage", "Int2Txt(action)", "Int2Txt(-action)"),
    Fault("state_paddle_fields_swapped", "BuildStateMessage",
          "{s.clientPadX, s.clientPadY, s.serverPadX, s.serverPadY,",
          "{s.serverPadX, s.serverPadY, s.clientPadX, s.clientPadY,"),
    Fault("state_scores_swapped", "BuildStateMessage",
          "s.clientScore, s.serverScore, s.hit", "s.serverScore, s.clientScore, s.hit"),
    Fault("state_ball_row_column_swapped", "BuildStateMessage", "s.ballX, s.ballY", "s.ballY, s.ballX"),
    Fault("state_separator_semicolon", "BuildStateMessage", "text += ','", "text += ';'"),
    Fault("state_check_665", "BuildStateMessage", "Int2Txt(kStateCheck)", "Int2Txt(665)"),
    Fault("state_ends_in_lf", "BuildStateMessage", 'Int2Txt(kStateCheck) + "\\r\\n"', 'Int2Txt(kStateCheck) + "\\n"'),
    Fault("action_blanks_not_skipped", "ReadInt", "while (first != last && IsBlank(*first)) ++first;", DROP),
    Fault("action_space_no_blank", "IsBlank", "c == ' ' || (c >= '\\t' && c <= '\\r')", "c >= '\\t' && c <= '\\r'"),
    Fault("action_cr_no_blank", "IsBlank", "c <= '\\r'", "c < '\\r'"),
    Fault("action_plus_then_sign_read", "ReadInt",
          "if (first == last || *first < '0' || *first > '9') return nullptr;", DROP),
    Fault("number_out_of_range_read", "ReadInt", "read.ec == std::errc() ? read.ptr : nullptr",
          "read.ptr != first ? read.ptr : nullptr"),
    Fault("state_without_check_applied", "ParseStateMessage", "if (v[9] != kStateCheck) return false;", DROP),
    Fault("state_check_off_by_one", "ParseStateMessage", "v[9] != kStateCheck", "v[9] != kStateCheck - 1"),
    Fault("state_client_paddle_transposed", "Field::ApplyState",
          "sf::Vector2i(state.clientPadX, state.clientPadY)", "sf::Vector2i(state.clientPadY, state.clientPadX)"),
    Fault("state_server_paddle_ignored", "Field::ApplyState",
          "SetPosition_SP(sf::Vector2i(state.serverPadX, state.serverPadY));", DROP),
    Fault("state_ball_ignored", "Field::ApplyState",
          "SetPosition_PG(sf::Vector2i(state.ballX, state.ballY));", DROP),
    Fault("state_client_score_from_server", "Field::ApplyState",
          "SetClientScore(state.clientScore)", "SetClientScore(state.serverScore)"),
    Fault("state_server_score_ignored", "Field::ApplyState", "SetServerScore(state.serverScore);", DROP),
    Fault("state_hit_only_when_1", "Field::ApplyState", "state.hit != 0", "state.hit == 1"),
    Fault("state_hit_silent", "Field::ApplyState", "if (state.hit != 0) _match.GetPeggle().PlayHitSound();", DROP),
    Fault("set_client_score_ignored", "Match::SetClientScore", "_nClientScore = score;", DROP),
    # Where the pieces start.
    Fault("client_paddle_starts_a_row_low", "kClientPadStart", "(2, 32)", "(2, 33)"),
    Fault("server_paddle_starts_a_column_in", "kServerPadStart", "(97, 32)", "(96, 32)"),
    Fault("ball_starts_a_row_high", "kBallStart", "(50, 37)", "(50, 36)"),
    # The ball.
    Fault("bottom_row_72", "kLastRow", "kRows - 2", "kRows - 3"),
    Fault("top_row_2", "kFirstRow", "= 1", "= 2"),
    Fault("serve_not_reseeded", "Peggle::Start", "_random.seed();", DROP),
    Fault("serve_clock_never_seeds", "SeedWithClock", "std::srand(static_cast<unsigned>(std::time(nullptr)));", DROP),
    Fault("serve_always_right", "Peggle::Start", "m1 != 0 ? _horizontalVel : -_horizontalVel", "_horizontalVel"),
    Fault("serve_always_down", "Peggle::Start", "m2 != 0 ? vv : -vv", "vv"),
    Fault("serve_directions_swapped", "Peggle::Start",
          "(m1 != 0 ? _horizontalVel : -_horizontalVel, m2 != 0 ? vv : -vv)",
          "(m2 != 0 ? _horizontalVel : -_horizontalVel, m1 != 0 ? vv : -vv)"),
    Fault("serve_always_speed_1", "Peggle::Start", "vv = _random.draw() % 2 + 1", "vv = _random.draw() % 1 + 1"),
    Fault("serve_speed_2_or_3", "Peggle::Start", "vv = _random.draw() % 2 + 1", "vv = _random.draw() % 2 + 2"),
    Fault("serve_sideways_by_thirds", "Peggle::Start", "m1 = _random.draw() % 2", "m1 = _random.draw() % 3"),
    Fault("serve_not_moving", "Peggle::Start", "_moving = true;", DROP),
    Fault("warm_up_one_more", "Peggle::Update", "_warmUpDelay > 0 && _moving", "_warmUpDelay >= 0 && _moving"),
    Fault("warm_up_one_less", "Peggle::Update", "_warmUpDelay > 0 && _moving", "_warmUpDelay > 1 && _moving"),
    Fault("warm_up_at_rest", "Peggle::Update", "_warmUpDelay > 0 && _moving", "_warmUpDelay > 0"),
    Fault("warm_up_count_stopped", "Peggle::Update", "++_loopCounter;", DROP),
    Fault("warm_up_holds_odd_steps", "Peggle::Update", "_loopCounter % 2 == 0", "_loopCounter % 2 == 1"),
    Fault("warm_up_never_ends", "Peggle::Update", "--_warmUpDelay;", DROP),
    Fault("warm_up_never_holds", "Peggle::Update", "return;", DROP),
    Fault("warm_up_24_skips", "Peggle::kWarmUpSkips", "= 25", "= 24"),
    Fault("bottom_stop_at_speed_1", "Peggle::Update",
          "nextRow == kLastRow + 1 && _vel.y == 2", "nextRow == kLastRow + 1 && _vel.y == 1"),
    Fault("bottom_stop_enters_border", "Peggle::Update", "_pos.y += 1", "_pos.y += 2"),
    Fault("bottom_stop_no_sideways", "Peggle::Update", "_pos.x += _vel.x;", DROP, 1),
    Fault("bottom_stop_no_turn", "Peggle::Update", "ReflectV();", DROP, 1),
    Fault("top_stop_at_speed_2_down", "Peggle::Update",
          "nextRow == kFirstRow - 1 && _vel.y == -2", "nextRow == kFirstRow - 1 && _vel.y == 2"),
    Fault("top_stop_enters_border", "Peggle::Update", "_pos.y -= 1", "_pos.y -= 2"),
    Fault("top_stop_no_sideways", "Peggle::Update", "_pos.x += _vel.x;", DROP, 2),
    Fault("top_stop_no_turn", "Peggle::Update", "ReflectV();", DROP, 2),
    Fault("bottom_turn_when_flat", "Peggle::Update",
          "_pos.y == kLastRow && _vel.y > 0", "_pos.y == kLastRow && _vel.y >= 0"),
    Fault("top_turn_when_flat", "Peggle::Update",
          "_pos.y == kFirstRow && _vel.y < 0", "_pos.y == kFirstRow && _vel.y <= 0"),
    Fault("no_turn_on_the_walls", "Peggle::Update",
          "if ((_pos.y == kLastRow && _vel.y > 0) || (_pos.y == kFirstRow && _vel.y < 0)) ReflectV();", DROP),
    Fault("ball_never_steps", "Peggle::Update", "_pos += _vel;", DROP),
    Fault("ball_steps_backwards", "Peggle::Update", "_pos += _vel", "_pos -= _vel"),
    Fault("vertical_reflect_keeps_direction", "Peggle::ReflectV", "_vel.y = -_vel.y;", DROP),
    Fault("vertical_reflect_silent", "Peggle::ReflectV", "PlayHitSound();", DROP),
    Fault("horizontal_reflect_keeps_direction", "Peggle::ReflectH", "_vel.x = -_vel.x;", DROP),
    Fault("horizontal_reflect_silent", "Peggle::ReflectH", "PlayHitSound();", DROP),
    Fault("hit_sound_never_played", "Peggle::PlayHitSound", "_playHit();", DROP),
    Fault("reset_keeps_ball_cell", "Peggle::Reset", "_pos = _posReset;", DROP),
    Fault("reset_keeps_velocity", "Peggle::Reset", "_vel = sf::Vector2i(0, 0);", DROP),
    Fault("reset_keeps_moving", "Peggle::Reset", "_moving = false;", DROP),
    Fault("reset_keeps_warm_up_spent", "Peggle::Reset", "_warmUpDelay = kWarmUpSkips;", DROP),
    Fault("ball_drawn_white", "Peggle::Draw", "sf::Color::Yellow", "sf::Color::White"),
    # The paddles.
    Fault("second_row_sends_up_1", "kHitVelocities", "{-2, -2, -1, -1,", "{-2, -1, -1, -1,"),
    Fault("eighth_row_sends_down_1", "kHitVelocities", "0, 0, 0, 0, 1, 1, 2, 2}", "0, 0, 0, 1, 1, 1, 2, 2}"),
    Fault("last_row_sends_down_1", "kHitVelocities", "1, 1, 2, 2}", "1, 1, 2, 1}"),
    Fault("top_row_misses", "Pad::IsHitAt", "offset >= 0", "offset > 0"),
    Fault("row_below_hits", "Pad::IsHitAt", "offset < kLength", "offset <= kLength"),
    Fault("paddle_reset_kept", "Pad::Reset", "_pos = _posReset;", DROP),
    Fault("paddle_up_into_border", "Pad::MoveUp", "_pos.y > kFirstRow", "_pos.y > kFirstRow - 1"),
    Fault("paddle_up_stops_at_2", "Pad::MoveUp", "_pos.y > kFirstRow", "_pos.y > kFirstRow + 1"),
    Fault("paddle_up_by_2", "Pad::MoveUp", "_pos.y -= 1", "_pos.y -= 2"),
    Fault("paddle_down_into_border", "Pad::MoveDown",
          "_pos.y + kLength - 1 < kLastRow", "_pos.y + kLength - 1 <= kLastRow"),
    Fault("paddle_down_stops_at_61", "Pad::MoveDown",
          "_pos.y + kLength - 1 < kLastRow", "_pos.y + kLength - 1 < kLastRow - 1"),
    Fault("paddle_drawn_a_cell_short", "Pad::Draw", "i < kLength", "i < kLength - 1"),
    Fault("client_up_on_any_positive", "ClientPad::Update", "msg == 1", "msg > 0"),
    Fault("client_down_on_any_negative", "ClientPad::Update", "msg == -1", "msg < 0"),
    Fault("client_action_up_moves_down", "ClientPad::Update", "MoveUp()", "MoveDown()"),
    # The waits: each in slices, the window tended between them, the connect
    # ended at its limit, and a player who closes the window let go at once.
    Fault("wait_slice_0", "kWaitSliceMilliseconds", "= 50", "= 0"),
    Fault("wait_never_tends", "SlicedWait", "if (keepWaiting && !keepWaiting()) return Waited::Left;", DROP),
    Fault("connect_limit_lifted", "kConnectLimitMilliseconds", "= 20000", "= kNoLimit"),
    Fault("window_closed_while_waiting_unheard", "Field::TendWindow", "_playerLeft = true;", DROP),
    # The window: the letterbox, fullscreen once per press.
    Fault("letterbox_overflows", "LetterboxViewport", "std::min(", "std::max("),
    Fault("fullscreen_key_repeats_switch", "FullscreenKey::Take", "!asks || event.key == _down", "!asks"),
    Fault("fullscreen_hold_outlives_its_release", "FullscreenKey::Take",
          "event.kind == Kind::KeyReleased && event.key == _down", "false"),
    Fault("fullscreen_alt_enter_ignored", "FullscreenKey::Take",
          "event.key == GameKey::F11 || (event.key == GameKey::Enter && event.alt)", "event.key == GameKey::F11"),
    # The key watch: what a window made anew forgets, and taps between frames.
    Fault("key_watch_forget_keeps_all", "KeyWatch::Forget", "*this = KeyWatch();", DROP),
    Fault("tap_latch_dropped", "KeyWatch::Take", "if (bool* key = HeldKey(_tapped, event.key)) *key = true;", DROP),
    Fault("taps_never_spent", "KeyWatch::FrameRead", "_tapped = HeldKeys();", DROP),
    Fault("taps_outlive_the_answer", "KeyWatch::Answer", "_tapped = HeldKeys();", DROP),
    # The client's argument: a join link or an address, taken only whole and
    # in range, anything else refused with its reason and the target untouched.
    Fault("link_port_0_taken", "ReadPort", "value < 1 || value > kMaxPort", "value > kMaxPort"),
    Fault("link_port_65535_refused", "ReadPort", "value > kMaxPort", "value >= kMaxPort"),
    Fault("link_host_253_refused", "ReadPlain", "host.size() > kMaxHostLength", "host.size() >= kMaxHostLength"),
    Fault("link_host_254_taken", "kMaxHostLength", "= 253", "= 254"),
    Fault("link_host_underscore_taken", "IsHostCharacter", "c == '-' || c == '.'", "c == '-' || c == '.' || c == '_'"),
    Fault("link_two_colons_read_as_ipv4", "ReadPlain",
          "if (colon != std::string::npos && authority.find(':', colon + 1) != std::string::npos) "
          "return LinkProblem::Brackets;", DROP),
    Fault("link_numbers_read_as_a_name", "ReadPlain",
          "if (IsNumericHost(host) && !IsCanonicalIPv4(host)) return LinkProblem::NumericHost;", DROP),
    Fault("link_brackets_without_colon", "ReadBracketed", "host.empty() || host.size() > kMaxIPv6Length || "
          "host.find(':') == std::string::npos", "host.empty() || host.size() > kMaxIPv6Length"),
    Fault("link_zone_index_taken", "IsIPv6Character", "c == ':' || c == '.'", "c == ':' || c == '.' || c == '%'"),
    Fault("link_path_taken", "ParseJoinTarget", "if (end + 1 != rest.size()) return LinkProblem::Path;", DROP),
    Fault("link_target_written_when_refused", "ParseJoinTarget", "if (problem == LinkProblem::None) target = read;",
          "target = read;"),
    Fault("client_two_arguments_taken", "ParseClientArguments", "arguments.size() > 1", "arguments.size() > 2"),
    Fault("server_unknown_option_taken", "ParseServerArguments", "parsed.known = false;", DROP),
    # Which of this computer's addresses the waiting screen offers a client.
    Fault("offers_loopback_beyond_127_0", "IsOfferedIPv4", "bytes[0] == 127", "bytes[0] == 127 && bytes[1] == 0"),
    Fault("offers_link_local_ipv4", "IsOfferedIPv4", "!thisHost && !loopback && !linkLocal && !multicastOrReserved",
          "!thisHost && !loopback && !multicastOrReserved"),
    Fault("ipv6_global_range_halved", "IsOfferedIPv6", "(bytes[0] & 0xe0) == 0x20", "(bytes[0] & 0xf0) == 0x20"),
    Fault("offers_ipv6_first", "OfferedAddresses", "for (bool ipv6 : {false, true})",
          "for (bool ipv6 : {true, false})"),
    Fault("offers_an_address_twice", "OfferedAddresses", "if (!known) offered.push_back(address);",
          "offered.push_back(address);"),
    Fault("ipv6_text_last_of_equal_runs", "IPv6Text", "j - i > bestLength", "j - i >= bestLength"),
    # The waiting lines, the client's lines, and what both print: each once, in order.
    Fault("waiting_lists_a_seventh_address", "BuildWaitingLines", "i < inputs.lan.size() && i < kMaxListedAddresses",
          "i < inputs.lan.size() && i <= kMaxListedAddresses"),
    Fault("waiting_more_line_at_six", "BuildWaitingLines", "inputs.lan.size() > kMaxListedAddresses",
          "inputs.lan.size() >= kMaxListedAddresses"),
    Fault("waiting_link_with_the_inside_port", "BuildWaitingLines",
          "JoinLink(inputs.outside.address, inputs.outside.port)", "JoinLink(inputs.outside.address, inputs.port)"),
    Fault("waiting_internet_line_dropped", "BuildWaitingLines",
          "if (!inputs.internetLine.empty()) lines.text += kLineEnd + inputs.internetLine;", DROP),
    Fault("port_1024_called_privileged", "PortProblemLine", "port < 1024", "port <= 1024"),
    Fault("internet_line_printed_when_empty", "Opening::Pulse",
          "next.internetLine != _inputs.internetLine && !next.internetLine.empty()",
          "next.internetLine != _inputs.internetLine"),
    Fault("join_line_printed_again", "Opening::ShowJoinLines",
          'line.empty() || _printedJoin.find("\\n" + line + "\\n") != std::string::npos', "line.empty()"),
    Fault("join_lines_printed_source_first", "Opening::ShowJoinLines", "{trying, _joinSource, failure}",
          "{_joinSource, trying, failure}"),
    Fault("failed_join_not_paused", "Opening::Join", "_screen.notices.pause(_screen.tend);", DROP),
    Fault("refusal_printed_over_many_lines", "Opening::Refuse", "OneLine(notice)", "notice"),
    Fault("one_line_keeps_every_blank", "OneLine", "blank && (line.empty() || line.back() == ' ')",
          "blank && line.empty()"),
    # The lease: renewed at its half, retried while it lasts, over at its end.
    Fault("lease_renewed_at_its_end", "RenewalTime", "seconds(lease.seconds / 2)", "seconds(lease.seconds)"),
    Fault("lease_of_a_second_renewed_at_once", "RenewalTime", "std::max(seconds(1), seconds(lease.seconds / 2))",
          "seconds(lease.seconds / 2)"),
    Fault("lease_without_end_renewed", "RenewalTime", "if (lease.seconds == 0) return std::nullopt;", DROP),
    Fault("lease_retried_as_it_ends", "RetryTime", "again >= End(lease)", "again > End(lease)"),
    Fault("lease_over_a_second_late", "LeaseOver", "now >= End(lease)", "now > End(lease)"),
    # PCP's and NAT-PMP's bytes: a reply is read only as the answer to its question.
    Fault("pcp_nonce_unchecked", "DecodePcpMap", "std::memcmp(map, asked.nonce.data(), asked.nonce.size()) != 0 ||",
          ""),
    Fault("pcp_request_read_as_reply", "DecodePcpMap", "data[1] != (kReply | kPcpMap)", "(data[1] & 0x7f) != kPcpMap"),
    Fault("pcp_header_alone_read_as_a_map", "DecodePcpMap", "size < kPcpMapSize", "size < kPcpHeaderSize"),
    Fault("pcp_other_family_read", "DecodePcpMap",
          "reply.verdict == RouterReply::Granted && IsMappedIPv4(reply.outsideAddress) != IsMappedIPv4(asked.client)",
          "false"),
    Fault("natpmp_port_unchecked", "DecodeNatPmpMap", "if (Get16(data + 8) != port) return std::nullopt;", DROP),
    # The PCP/NAT-PMP client: its questions, renewals, epoch and removal.
    Fault("pcp_epoch_unchecked", "PcpMapping::Leg::Answered", "CheckEpoch(reply.epoch, now);", DROP),
    Fault("pcp_renewal_new_nonce", "PcpMapping::Leg::Pulse",
          "if (_renewAt && now >= *_renewAt) Ask(_natpmp ? Question::NatAddress : Question::PcpMap, now);",
          "if (_renewAt && now >= *_renewAt) Start(port, now);"),
    Fault("pcp_resend_not_doubled", "PcpMapping::Leg::Resend", "_interval *= 2;", DROP),
    Fault("pcp_stale_answers_kept", "PcpMapping::Leg::Ask",
          "for (int i = 0; i < kReadsPerPulse && _calls.receive(_socket, stale) == PcpCalls::Datagram; ++i) { }",
          DROP),
    Fault("pcp_natpmp_over_ipv6", "PcpMapping::Leg::Answered", "_question == Question::PcpMap && !_ipv6",
          "_question == Question::PcpMap"),
    Fault("pcp_refused_renewal_ends_it", "PcpMapping::Leg::Answered",
          "case RouterReply::Refused: return _leased ? Unanswered(now) : Fail(ProtocolState::Refused);",
          "case RouterReply::Refused: return Fail(ProtocolState::Refused);"),
    Fault("pcp_not_public_mapped", "PcpMapping::Leg::Granted", "_ipv6 || IsPublicIPv4(AddressText(_outsideAddress))",
          "true"),
    Fault("pcp_removal_skipped", "PcpMapping::Leg::Pulse", "default: Remove(now); break;",
          "default: Removed(); break;"),
    Fault("pcp_silence_after_a_datagram_not_undone", "PcpMapping::Leg::Unanswered",
          "if (!_heard || !mayBeMapped) return Fail(ProtocolState::NoAnswer);",
          "return Fail(ProtocolState::NoAnswer);"),
    # UPnP's machine: its jobs on the workers, and the lanes' renewals and removal.
    Fault("upnp_permanent_only_not_asked_again", "AddWithLease", "code == kUpnpOnlyPermanentLeases", "false"),
    Fault("upnp_leftovers_of_any_computer", "TakeAwayLeftovers", "&& entry.lanAddress == s.lanAddress", ""),
    Fault("upnp_not_public_mapped", "Map", "found.kind == UpnpGatewayKind::NotPublic || !IsPublicIPv4(outside)",
          "found.kind == UpnpGatewayKind::NotPublic"),
    Fault("upnp_commit_ignores_the_removal", "Commit", "if (s.removing) return false;", DROP),
    Fault("upnp_lapse_read_from_the_pinhole", "UpnpMapping::Pulse", "LeaseOver(_ipv4->lease, now)",
          "LeaseOver(_ipv6->lease, now)"),
    Fault("upnp_renewed_every_retry", "UpnpMapping::Take", "lane->renewAt = RenewalTime(lane->lease);",
          "lane->renewAt = RetryTime(lane->lease, now);"),
    Fault("upnp_changed_address_not_followed", "UpnpMapping::Take",
          "_status.outsideAddress = done->outsideAddress;", DROP, 2),
    Fault("upnp_removal_never_posted", "UpnpMapping::Drop", "lane.Post(Job::Remove, port);", DROP),
    Fault("upnp_busy_adder_abandoned", "UpnpMapping::Drop", "quiet && first", "first"),
    # Both protocols in one result, and an outside address nobody can reach from outside.
    Fault("mapping_port_0_asked", "PortMapping::Pulse", "if (_port == 0) {", "if (false) {"),
    Fault("mapping_loser_kept", "PortMapping::Pulse", "_upnp.Pulse(_port, true, now, _winner != MappingProtocol::Pcp)",
          "_upnp.Pulse(_port, true, now)"),
    Fault("mapping_lapsed_winner_kept", "PortMapping::Pulse",
          "if (_winner != MappingProtocol::None && !Mapped(_winner)) _winner = MappingProtocol::None;", DROP),
    Fault("mapping_refusal_outranks_double_nat", "Worse",
          "{ProtocolState::NotPublic, ProtocolState::Refused, ProtocolState::NotStarted}",
          "{ProtocolState::Refused, ProtocolState::NotPublic, ProtocolState::NotStarted}"),
    Fault("mapping_removal_returns_at_once", "PortMapping::Remove",
          "if (_pcpStatus.state == ProtocolState::Idle && _upnpStatus.state == ProtocolState::Idle) return true;",
          "return true;"),
    Fault("shared_range_a_bit_wider", "kNotPublic", "{100, 64, 0, 10}", "{100, 64, 0, 9}"),
    # The end of a game: the server lets its client read the last state and
    # close first, within its limit; the client keeps the state that ends it.
    Fault("drain_never_waits", "CloseOnceDrained",
          "if (WaitInSlices(socket, Direction::Read, static_cast<int>(left), keepWaiting) != Waited::Ready) break;",
          "break;"),
    Fault("drain_blind_to_the_close", "CloseOnceDrained",
          "if (ReceiveBytes(socket, dropped, sizeof dropped) <= 0) break;",
          "ReceiveBytes(socket, dropped, sizeof dropped);"),
    Fault("drain_limit_restarts_at_each_read", "CloseOnceDrained",
          "std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count()", "limitMilliseconds"),
    Fault("ending_keeps_the_port", "Servidor::LetPortGoOnceClosed", "CloseSocket(_listener);", DROP),
    Fault("last_state_lost_at_the_servers_10", "Field::ProcessarRespostaServidor",
          "later.clientScore != kWinningScore && later.serverScore != kWinningScore",
          "later.clientScore != kWinningScore"),
    Fault("newer_state_always_applied", "Field::ProcessarRespostaServidor",
          "if (later.clientScore != kWinningScore && later.serverScore != kWinningScore) continue;", DROP),
]


# --- finding a definition in the sources ------------------------------------------

class AnchorError(Exception):
    pass


class Source:
    """A C++ file, with its comments and literals blanked out for the scan."""

    def __init__(self, path, rel):
        self.path, self.rel = path, rel
        self.text = path.read_text()
        self.masked, self.comments = mask(self.text)
        self.scopes = brace_scopes(self.masked)

    def line_of(self, offset):
        return self.text.count("\n", 0, offset) + 1

    def enclosing(self, offset):
        """The braces around offset, outermost first: (open, close, kind, name)."""
        return [s for s in self.scopes if s[0] < offset < s[1]]

    def in_comment(self, offset):
        return any(start <= offset < end for start, end in self.comments)


def mask(text):
    """The text with comments and the insides of string and character literals
    turned to blanks (line ends kept), and the spans of the comments."""
    out, comments, i, n = list(text), [], 0, len(text)

    def blank(start, end):
        for j in range(start, end):
            if out[j] != "\n":
                out[j] = " "

    while i < n:
        if text.startswith("//", i) or text.startswith("/*", i):
            if text[i + 1] == "/":
                end = text.find("\n", i)
                end = n if end < 0 else end
            else:
                end = text.find("*/", i + 2)
                end = n if end < 0 else end + 2
            comments.append((i, end))
            blank(i, end)
            i = end
        elif text[i] in "\"'":
            j = i + 1
            while j < n and text[j] not in (text[i], "\n"):
                j += 2 if text[j] == "\\" else 1
            blank(i + 1, min(j, n))
            i = j + 1
        else:
            i += 1
    return "".join(out), comments


def brace_scopes(masked):
    """Every pair of braces: (open, close, kind, name), kind being namespace,
    class or other (a body, an initialiser, an enumeration)."""
    scopes, stack = [], []
    for i, c in enumerate(masked):
        if c == "{":
            head = masked[max(masked.rfind(";", 0, i), masked.rfind("{", 0, i), masked.rfind("}", 0, i)) + 1:i]
            kind, name = "other", ""
            m = re.search(r"\bnamespace\b\s*([\w:]*)\s*$", head)
            if m:
                kind, name = "namespace", m.group(1)
            elif re.search(r'\bextern\s+"\s*"\s*$', head):
                kind = "namespace"
            else:
                # A nested class defined outside its own ("struct Outer::Inner {")
                # goes by its whole name.
                m = re.search(r"\b(?:class|struct|union)\s+(\w+(?:\s*::\s*\w+)*)"
                              r"(?:(?!\b(?:class|struct|union)\b)[^()=])*$", head)
                if m and not re.search(r"\benum\s+(?:class|struct)\s+\w+[^;]*$", head):
                    kind, name = "class", re.sub(r"\s", "", m.group(1))
            stack.append((i, kind, name))
        elif c == "}" and stack:
            start, kind, name = stack.pop()
            scopes.append((start, i, kind, name))
    scopes.sort()
    return scopes


def closing(masked, i):
    """The index of the bracket closing the one at i."""
    pairs = {"(": ")", "[": "]", "{": "}"}
    depth = 0
    for j in range(i, len(masked)):
        if masked[j] in pairs:
            depth += 1
        elif masked[j] in pairs.values():
            depth -= 1
            if depth == 0:
                return j
    raise AnchorError("unbalanced brackets")


def body_after(masked, i):
    """After a parameter list closing at i: the (open, close) of the body that
    follows, or None when this is no definition."""
    j, n, depth, in_initialisers = i + 1, len(masked), 0, False
    while j < n:
        c = masked[j]
        if c == "(":
            depth += 1
        elif c == ")":
            depth -= 1
        elif depth == 0 and c in ";=":
            return None
        elif depth == 0 and c == ":" and masked[j:j + 2] != "::" and masked[j - 1] != ":":
            in_initialisers = True
        elif c == "{" and depth == 0:
            before = masked[:j].rstrip()[-1:]
            if not in_initialisers or before in ")}":
                return j, closing(masked, j)
            j = closing(masked, j)  # a member initialised with braces
        j += 1
    return None


def statement_end(masked, i):
    j = i
    while j < len(masked):
        if masked[j] in "([{":
            j = closing(masked, j)
        elif masked[j] == ";":
            return j
        elif masked[j] == "}":
            break
        j += 1
    raise AnchorError("a declaration without its ';'")


def definitions(sources, scope):
    """Every definition named scope: (source, start, end) of the body of a
    function, or of the whole declaration of a variable or constant."""
    parts = scope.split("::")
    name = parts[-1]
    found = []
    pattern = re.compile(r"(?<![\w~.>])((?:\w+\s*::\s*)*)" + re.escape(name) + r"\b")
    for source in sources:
        masked = source.masked
        for m in pattern.finditer(masked):
            around = source.enclosing(m.start())
            if any(kind == "other" for _, _, kind, _ in around):
                continue  # inside a function: a use, not a definition
            full = [part for _, _, _, n in around if n for part in n.split("::") if part]
            full += re.sub(r"\s", "", m.group(1)).split("::")[:-1] + [name]
            if full[-len(parts):] != parts:
                continue
            after = m.end() + len(masked[m.end():]) - len(masked[m.end():].lstrip())
            start = max(masked.rfind(";", 0, m.start()), masked.rfind("{", 0, m.start()),
                        masked.rfind("}", 0, m.start())) + 1
            head = masked[start:m.start()]
            if after < len(masked) and masked[after] == "(":
                close = closing(masked, after)
                body = body_after(masked, close)
                if body:
                    found.append((source, body[0] + 1, body[1]))
                    continue
                inside = masked[after + 1:close]
                if not (re.search(r"\b(const|constexpr|static)\b", head) and re.match(r"\s*[-+\d\"'{(]", inside)):
                    continue  # a function declared, not defined
            elif after >= len(masked) or masked[after] not in "={[" or "=" in head or "(" in head:
                continue
            if not head.strip() or re.search(r"\b(return|using|typedef|friend)\b", head):
                continue
            start += len(source.text[start:m.start()]) - len(source.text[start:m.start()].lstrip())
            found.append((source, start, statement_end(masked, m.end()) + 1))
    return found


def find_pattern(find):
    """A fault's find as a regular expression: blanks match any blanks, and
    a word at either end is a whole word ("x > kColumns - 1" is not in
    "x > kColumns - 10")."""
    if find.startswith("re:"):
        return re.compile(find[3:])
    find = find.strip()
    pattern = r"\s+".join(re.escape(word) for word in find.split())
    if re.match(r"\w", find):
        pattern = r"(?<!\w)" + pattern
    if re.search(r"\w$", find):
        pattern += r"(?!\w)"
    return re.compile(pattern)


def resolve(fault, sources):
    """Where the fault's change goes: (source, start, end) of the text it
    replaces. Raises AnchorError saying why when the anchor does not hold."""
    found = definitions(sources, fault.scope)
    if not found:
        raise AnchorError(f"no definition of {fault.scope} under src/")
    if len(found) > 1:
        raise AnchorError(f"{fault.scope} is defined {len(found)} times: " +
                          ", ".join(f"{s.rel}:{s.line_of(a)}" for s, a, _ in found))
    source, start, end = found[0]
    hits = [m for m in find_pattern(fault.find).finditer(source.text, start, end)
            if not source.in_comment(m.start())]
    where = f"{fault.scope} ({source.rel}:{source.line_of(start)})"
    if not hits:
        raise AnchorError(f"{where} does not hold {fault.find!r}")
    if fault.nth is None and len(hits) > 1:
        raise AnchorError(f"{where} holds {fault.find!r} {len(hits)} times: say which")
    if fault.nth is not None and len(hits) < fault.nth:
        raise AnchorError(f"{where} holds {fault.find!r} {len(hits)} times, not {fault.nth}")
    hit = hits[(fault.nth or 1) - 1]
    return source, hit.start(), hit.end()


def load_sources(root):
    return [Source(p, str(p.relative_to(root))) for p in sorted((root / "src").rglob("*"))
            if p.suffix in (".cpp", ".h", ".hpp") and p.is_file()]


def faulty_text(fault, source, start, end):
    return source.text[:start] + (";" if fault.replace is DROP else fault.replace) + source.text[end:]


# --- the table ------------------------------------------------------------------------

def code(text):
    return "`" + " ".join(text.split()).replace("|", "\\|") + "`"


def change(fault):
    if fault.replace is DROP:
        return "drop " + code(fault.find)
    return code(fault.find) + " → " + code(fault.replace)


def row(fault, verdict):
    which = "" if fault.nth is None else f" (#{fault.nth})"
    return f"| {fault.name} | {code(fault.scope)} | {change(fault)}{which} | {verdict} |"


# --- building and running the fast suites ---------------------------------------------

def say(text):
    print(text, file=sys.stderr, flush=True)


def build(build_dir, targets):
    command = ["nice", "-n", "10", "cmake", "--build", str(build_dir), "-j2"]
    if targets:
        command += ["--target", *targets]
    done = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return done.returncode == 0, done.stderr


class Stage:
    """Some of the fast suites: the gtest programs run whole (with the filter
    of their fast tests), the other tests through ctest; and the build targets
    behind them all. Only the programs named in only, if given; none of those
    in leave_out."""

    def __init__(self, build_dir, only, leave_out=()):
        self.build_dir = build_dir
        out = subprocess.run(["ctest", "--test-dir", str(build_dir), "-N", "-L", LABELS, "--show-only=json-v1"],
                             check=True, capture_output=True, text=True).stdout
        self.programs, self.others, targets = {}, [], set()
        for test in json.loads(out)["tests"]:
            command = test.get("command", [])
            # A test on a display of its own starts with the display's script,
            # and names its program after it.
            if len(command) > 2 and command[1].endswith("own_display.py"):
                command = command[2:]
            if not command or not command[0].startswith(str(build_dir)):
                continue
            program = command[0]
            name = Path(program).name
            if (only and name not in only) or name in leave_out:
                continue
            props = {p["name"]: p["value"] for p in test.get("properties", [])}
            filters = [a.split("=", 1)[1] for a in command if a.startswith("--gtest_filter=")]
            # A test on the display runs in a process of its own, as ctest runs it:
            # the renderer's programs open a window per test, and after many of
            # them one process now and then finds no display.
            if filters and "display" not in props.get("LABELS", []):
                entry = self.programs.setdefault(command[0], {"folder": props.get("WORKING_DIRECTORY"),
                                                              "filters": [], "tests": []})
                entry["filters"] += filters
                entry["tests"].append(test["name"])
            else:
                self.others.append(test["name"])
            targets.add(name)
        self.targets = sorted(targets)

    def run(self, programs=None, with_others=True):
        """Runs the stage (or only the programs given, and the other tests
        when with_others) up to its first failing test; returns that test's
        name, or None when every test passed."""
        for program in self.programs if programs is None else programs:
            failed = run_program(program, self.programs[program])
            if failed:
                return failed
        return run_ctest(self.build_dir, self.others) if with_others and self.others else None

    def near(self, source):
        """The programs of the tests that mirror the source's folder most
        closely (src/net/mapping: tests/net/mapping): the likeliest to notice
        its fault. None when no program shares a folder with it."""
        score = {program: mirrors(self.build_dir, program, source) for program in self.programs}
        best = max(score.values(), default=0)
        return [program for program in self.programs if score[program] == best] if best else []

    def split_alone(self):
        """Any other program whose tests cannot share one process runs them one
        by one through ctest too: found by running each program once on the
        sources as they are."""
        for program, entry in list(self.programs.items()):
            if run_program(program, entry):
                say(f"{Path(program).name}: one process per test")
                self.others += entry["tests"]
                del self.programs[program]


def mirrors(build_dir, program, source):
    """How many folders of the source's path under src/ the program's folder
    under tests/ shares with it, from the top."""
    if not source:
        return 0
    folders = Path(source).parent.parts[1:]  # without "src"
    try:
        built = Path(program).parent.relative_to(Path(build_dir) / "tests").parts
    except ValueError:
        return 0
    shared = 0
    for mine, theirs in zip(built, folders):
        if mine != theirs:
            break
        shared += 1
    return shared


def run_program(program, entry, tries=2):
    """The first test of the program that fails, or None. A program that ends
    without its report runs once more before it counts as crashed."""
    with tempfile.TemporaryDirectory() as folder:
        report = Path(folder) / "report.json"
        try:
            subprocess.run([program, "--gtest_fail_fast", "--gtest_filter=" + ":".join(entry["filters"]),
                            f"--gtest_output=json:{report}"], cwd=entry["folder"], stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, timeout=PROGRAM_TIMEOUT)
        except subprocess.TimeoutExpired:
            return f"{Path(program).name} (no end after {PROGRAM_TIMEOUT} s)"
        try:
            results = json.loads(report.read_text())
        except (OSError, json.JSONDecodeError):
            if tries > 1:
                return run_program(program, entry, tries - 1)
            return f"{Path(program).name} (crashed)"
    for suite in results.get("testsuites", []):
        for case in suite.get("testsuite", []):
            if case.get("failures"):
                return f"{suite['name']}.{case['name']}"
    return None


def run_ctest(build_dir, names):
    # Names such as "Suite.Case/row  # GetParam() = row", matched literally.
    pattern = "^(" + "|".join(re.escape(n) for n in names) + ")$"
    with tempfile.TemporaryDirectory() as folder:
        junit = Path(folder) / "junit.xml"
        subprocess.run(["ctest", "--test-dir", str(build_dir), "-R", pattern, "-j2", "--stop-on-failure",
                        "--output-junit", str(junit)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cases = list(ElementTree.parse(junit).getroot().iter("testcase"))
    if not cases:
        raise SystemExit("ctest ran none of the tests asked for")
    failed = [case.get("name") for case in cases if case.get("status") == "fail"]
    return failed[0].split("  # ")[0] if failed else None  # without "  # GetParam() = ..."


# --- the sweep ----------------------------------------------------------------------------

class Sweep:
    def __init__(self, tree, build_dir):
        self.tree, self.build_dir = tree, build_dir
        self.stages = [None, None]

    def stage(self, index):
        """The first stage (the unit programs of the rules and the pieces) or
        the second (every other fast test), built and checked on the sources as
        they are the first time it is needed."""
        if self.stages[index] is None:
            started = time.monotonic()
            targets = list(FIRST_PROGRAMS) if index == 0 else []
            say("building " + (", ".join(targets) if targets else "everything, for the other fast tests"))
            ok, errors = build(self.build_dir, targets)
            if not ok:
                raise SystemExit("the tree does not build as it is:\n" + errors)
            if index == 0:
                stage = Stage(self.build_dir, only=FIRST_PROGRAMS)
                missing = [p for p in FIRST_PROGRAMS if p not in stage.targets]
                if missing:
                    raise SystemExit("no fast tests in " + ", ".join(missing) + ": see FIRST_PROGRAMS")
            else:
                stage = Stage(self.build_dir, only=None, leave_out=FIRST_PROGRAMS)
            stage.split_alone()
            failing = stage.run()
            if failing:  # once more, in case the machine was too busy for a timed test
                failing = stage.run()
            if failing:
                raise SystemExit(f"the fast suites fail without any fault: {failing}")
            say(f"stage {index + 1} ready in {time.monotonic() - started:.0f} s")
            self.stages[index] = stage
        return self.stages[index]

    def judge(self, fault, source, start, end):
        """The first test the fault makes fail, "MISSED" or "DID NOT BUILD"."""
        path = self.tree / source.rel
        for index in (0, 1):
            stage = self.stage(index)  # built on the clean sources, before the fault
            path.write_text(faulty_text(fault, source, start, end))
            try:
                # The nearest programs built and run first; the rest only if
                # they let the fault through.
                near = stage.near(source.rel)
                verdict = None
                if near:
                    ok, _ = build(self.build_dir, sorted({Path(program).name for program in near}))
                    verdict = "DID NOT BUILD" if not ok else stage.run(near, with_others=False)
                if not verdict:
                    ok, _ = build(self.build_dir, stage.targets)
                    rest = [program for program in stage.programs if program not in near]
                    verdict = "DID NOT BUILD" if not ok else stage.run(rest)
            finally:
                path.write_text(source.text)
            if verdict:
                return verdict
        return "MISSED"


def choose(args):
    chosen = [f for f in FAULTS if not args.names or any(word in f.name for word in args.names)]
    return chosen[:args.limit] if args.limit else chosen


def check_anchors(chosen, root, show):
    sources = load_sources(root)
    broken = 0
    for fault in chosen:
        try:
            source, start, _ = resolve(fault, sources)
            if show:
                print(f"{fault.name}: {source.rel}:{source.line_of(start)} in {fault.scope}: {change(fault)}")
        except AnchorError as e:
            broken += 1
            print(f"{fault.name}: {e}")
    say(f"{len(chosen) - broken} of {len(chosen)} anchors resolve in {root}")
    return 1 if broken else 0


def git(*command, cwd=ROOT):
    return subprocess.run(["git", *command], cwd=cwd, check=True, capture_output=True, text=True).stdout.strip()


def sweep(chosen):
    commit = git("rev-parse", "HEAD")
    folder = Path(tempfile.mkdtemp(prefix="kestrova-fault-sweep-"))
    tree, build_dir = folder / "tree", folder / "build"
    started = time.monotonic()
    try:
        git("worktree", "add", "--detach", str(tree), commit)
        sources = load_sources(tree)
        resolved = []
        for fault in chosen:
            try:
                resolved.append((fault, *resolve(fault, sources)))
            except AnchorError as e:
                raise SystemExit(f"{fault.name}: {e} (tools/fault-sweep.py --check-anchors lists them all)")
        say(f"configuring a Debug build in {build_dir}")
        subprocess.run(["cmake", "-S", str(tree), "-B", str(build_dir), "-DCMAKE_BUILD_TYPE=Debug",
                        "-DKESTROVA_TESTS=ON", "-DKESTROVA_BENCH=OFF", "-DKESTROVA_FUZZ=OFF"],
                       check=True, stdout=subprocess.DEVNULL)
        run = Sweep(tree, build_dir)
        print(f"Commit {commit[:12]} ({git('show', '-s', '--format=%cs, %s', commit)}), built for Debug; "
              "the fast suites are the tests labelled unit, display and net.\n")
        print("| fault | in | change | caught by |")
        print("|---|---|---|---|", flush=True)
        missed = []
        for fault, source, start, end in resolved:
            judged = time.monotonic()
            verdict = run.judge(fault, source, start, end)
            if verdict in ("MISSED", "DID NOT BUILD"):
                missed.append(fault.name)
            print(row(fault, verdict), flush=True)
            say(f"{fault.name}: {verdict} ({time.monotonic() - judged:.0f} s)")
        took = f"swept in {time.monotonic() - started:.0f} s on {os.cpu_count()} cores"
        print(f"\n{len(resolved) - len(missed)} of {len(resolved)} faults caught, {took}" +
              ("; missed or not built: " + ", ".join(missed) if missed else "."))
        say(f"swept {len(resolved)} faults in {time.monotonic() - started:.0f} s")
        return 1 if missed else 0
    finally:
        subprocess.run(["git", "worktree", "remove", "--force", str(tree)], cwd=ROOT,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        shutil.rmtree(folder, ignore_errors=True)
        subprocess.run(["git", "worktree", "prune"], cwd=ROOT)


def main():
    parser = argparse.ArgumentParser(
        usage="tools/fault-sweep.py [--list | --check-anchors] [--limit N] [NAME...]",
        description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    what = parser.add_mutually_exclusive_group()
    what.add_argument("--list", action="store_true", help="print the faults chosen and where they go; no build")
    what.add_argument("--check-anchors", action="store_true", help="report the anchors that do not resolve")
    parser.add_argument("--limit", type=int, metavar="N", help="only the first N faults chosen")
    parser.add_argument("names", nargs="*", metavar="NAME", help="only faults whose name contains a NAME")
    args = parser.parse_args()
    chosen = choose(args)
    if not chosen:
        parser.error("no fault chosen")
    if args.list or args.check_anchors:
        return check_anchors(chosen, ROOT, show=args.list)
    if not os.environ.get("DISPLAY"):
        # On a display of its own, as every script in tools/ would be.
        os.execvp("bash", ["bash", "-c", '. "$0" && on_display "$@"', str(ROOT / "tools" / "lib.sh"),
                           sys.executable, str(Path(__file__).resolve()), *sys.argv[1:]])
    # Stopped from outside, the sweep still removes its worktree.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped"))
    return sweep(chosen)


if __name__ == "__main__":
    sys.exit(main())
