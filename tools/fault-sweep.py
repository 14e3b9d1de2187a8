#!/usr/bin/env python3
"""Breaks the game's rules one line at a time and tells which fast test noticed.

Each fault below is one single-line change to the rules of play, the paddles,
the ball or the two messages: a statement dropped, a comparison flipped, a
constant shifted by one, a branch swapped or a sign changed. For each one the
sweep writes the faulty line, rebuilds the fast test programs, runs the fast
suites (labels unit, display and net) and puts the line back. A fault that no
test notices is a rule nobody guards.

Run it by hand on a scratch copy of the tree, never beside work in progress:
the sources are rewritten while it runs (and restored, even on Ctrl-C). Build
the scratch copy without optimisation (cmake -DCMAKE_BUILD_TYPE=Debug): a
fault then rebuilds in a few seconds. The
gtest programs run once each, whole, rather than a process per test as ctest
does, which makes a fault take seconds to judge instead of a minute.

Usage: tools/fault-sweep.py [--build DIR] [--list] [NAME...]
  NAME     only the faults whose name contains one of these words
  --list   print the faults and stop
Prints one line per fault, "caught by TEST[, ...]" (the tests of the first
programs that noticed) or "MISSED", then a summary;
exits 1 when a fault was missed or did not build.
"""

import argparse
import json
import os
import re
import signal
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ElementTree
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
LABELS = "^(unit|display|net)$"
FIRST_PROGRAMS = {"game_tests", "pieces_tests"}

FIELD = "src/game/Field.cpp"
PEGGLE = "src/pieces/Peggle.cpp"
PAD = "src/pieces/Pad.cpp"

# (name, file, original line, faulty line[, which occurrence, from 1]).
# Lines are compared without their indentation, which the faulty line keeps;
# an empty faulty line drops the statement.
FAULTS = [
    # Rules of play: serving, scoring, stepping, moving the paddles.
    ("win_at_11", FIELD, "constexpr int kWinningScore = 10;", "constexpr int kWinningScore = 11;"),
    ("no_end_at_10", FIELD,
     "if (_nClientScore == kWinningScore || _nServerScore == kWinningScore) EndGame();", ""),
    ("end_needs_both_10", FIELD,
     "if (_nClientScore == kWinningScore || _nServerScore == kWinningScore) EndGame();",
     "if (_nClientScore == kWinningScore && _nServerScore == kWinningScore) EndGame();"),
    ("client_action_not_cleared", FIELD, "_acaoCliente = 0;", ""),
    ("client_up_sends_down", FIELD, "_acaoCliente = 1;", "_acaoCliente = -1;"),
    ("client_down_sends_up", FIELD, "_acaoCliente = -1;", "_acaoCliente = 1;"),
    ("client_down_wins", FIELD, "if (keys.up)", "if (keys.down)", 1),
    ("hit_flag_not_cleared", FIELD, "_hadBip = 0;", ""),
    ("space_never_serves", FIELD, "if (!_peggle->IsMoving() && keys.space) _peggle->Start();", ""),
    ("space_serves_while_moving", FIELD, "if (!_peggle->IsMoving() && keys.space) _peggle->Start();",
     "if (keys.space) _peggle->Start();"),
    ("column_0_scores", FIELD, "if (x < 0 || x > kColumns - 1) {", "if (x <= 0 || x > kColumns - 1) {"),
    ("column_99_scores", FIELD, "if (x < 0 || x > kColumns - 1) {", "if (x < 0 || x > kColumns - 2) {"),
    ("column_100_no_point", FIELD, "if (x < 0 || x > kColumns - 1) {", "if (x < 0 || x > kColumns) {"),
    ("left_exit_scores_for_client", FIELD, "if (x < 0)", "if (x > 0)"),
    ("server_point_counts_2", FIELD, "_nServerScore += 1;", "_nServerScore += 2;"),
    ("no_server_point", FIELD, "_nServerScore += 1;", ""),
    ("no_client_point", FIELD, "_nClientScore += 1;", ""),
    ("point_keeps_ball", FIELD, "_peggle->Reset();", ""),
    ("point_keeps_client_paddle", FIELD, "_clientPad->Reset();", ""),
    ("point_keeps_server_paddle", FIELD, "_serverPad->Reset();", ""),
    ("right_mover_meets_left_paddle", FIELD, "} else if (_peggle->GetVelocity().x > 0) {",
     "} else if (_peggle->GetVelocity().x < 0) {"),
    ("right_paddle_hit_unflagged", FIELD, "_hadBip = PeggleHit_SP();", "PeggleHit_SP();"),
    ("left_paddle_hit_unflagged", FIELD, "_hadBip = PeggleHit_CP();", "PeggleHit_CP();"),
    ("client_action_ignored", FIELD, "_clientPad->Update(_acaoCliente);", ""),
    ("client_action_reversed", FIELD, "_clientPad->Update(_acaoCliente);", "_clientPad->Update(-_acaoCliente);"),
    ("server_down_wins", FIELD, "if (keys.up)", "if (keys.down)", 2),
    ("server_up_moves_down", FIELD, "_serverPad->MoveUp();", "_serverPad->MoveDown();"),
    ("server_down_ignored", FIELD, "_serverPad->MoveDown();", ""),
    # The left paddle's collision.
    ("left_ahead_keeps_row", FIELD, "const sf::Vector2i ahead = b + sf::Vector2i(-1, v.y);",
     "const sf::Vector2i ahead = b + sf::Vector2i(-1, 0);"),
    ("left_ahead_wrong_way", FIELD, "const sf::Vector2i ahead = b + sf::Vector2i(-1, v.y);",
     "const sf::Vector2i ahead = b + sf::Vector2i(-1, -v.y);"),
    ("left_placement_a_column_late", FIELD, "if (b.x == p.x + 2 && _clientPad->IsHitAt(ahead)) {",
     "if (b.x == p.x + 3 && _clientPad->IsHitAt(ahead)) {"),
    ("left_placement_on_any_row", FIELD, "if (b.x == p.x + 2 && _clientPad->IsHitAt(ahead)) {",
     "if (b.x == p.x + 2) {"),
    ("left_placed_a_column_off", FIELD, "_peggle->SetPosition(sf::Vector2i(p.x + 1, b.y + v.y));",
     "_peggle->SetPosition(sf::Vector2i(p.x + 2, b.y + v.y));"),
    ("left_placed_on_old_row", FIELD, "_peggle->SetPosition(sf::Vector2i(p.x + 1, b.y + v.y));",
     "_peggle->SetPosition(sf::Vector2i(p.x + 1, b.y));"),
    ("left_placement_velocity_from_old_row", FIELD,
     "_peggle->SetVelocity(sf::Vector2i(v.x, _clientPad->GetHitVelocity(ahead)));",
     "_peggle->SetVelocity(sf::Vector2i(v.x, _clientPad->GetHitVelocity(b)));"),
    ("left_placement_keeps_vertical", FIELD,
     "_peggle->SetVelocity(sf::Vector2i(v.x, _clientPad->GetHitVelocity(ahead)));", ""),
    ("left_placement_no_reflect", FIELD, "_peggle->ReflectH();", "", 1),
    ("left_placement_unflagged", FIELD, "return 1;", "return 0;", 1),
    ("left_beside_on_any_row", FIELD, "if (b.x == p.x + 1 && _clientPad->IsHitAt(b)) {", "if (b.x == p.x + 1) {"),
    ("left_beside_one_column_off", FIELD, "if (b.x == p.x + 1 && _clientPad->IsHitAt(b)) {",
     "if (b.x == p.x && _clientPad->IsHitAt(b)) {"),
    ("left_beside_keeps_vertical", FIELD,
     "_peggle->SetVelocity(sf::Vector2i(v.x, _clientPad->GetHitVelocity(b)));",
     "_peggle->SetVelocity(sf::Vector2i(v.x, v.y));"),
    ("left_beside_no_reflect", FIELD, "_peggle->ReflectH();", "", 2),
    ("left_beside_no_step", FIELD, "_peggle->Update();", "", 1),
    ("left_beside_unflagged", FIELD, "return 1;", "return 0;", 2),
    ("left_miss_no_step", FIELD, "_peggle->Update();", "", 2),
    ("left_miss_flagged", FIELD, "return 0;", "return 1;", 1),
    # The right paddle's collision.
    ("right_ahead_keeps_row", FIELD, "const sf::Vector2i ahead = b + sf::Vector2i(1, v.y);",
     "const sf::Vector2i ahead = b + sf::Vector2i(1, 0);"),
    ("right_placement_a_column_early", FIELD, "if (p.x == b.x + 2 && _serverPad->IsHitAt(ahead)) {",
     "if (p.x == b.x + 3 && _serverPad->IsHitAt(ahead)) {"),
    ("right_placement_on_any_row", FIELD, "if (p.x == b.x + 2 && _serverPad->IsHitAt(ahead)) {",
     "if (p.x == b.x + 2) {"),
    ("right_placed_a_column_off", FIELD, "_peggle->SetPosition(sf::Vector2i(p.x - 1, b.y + v.y));",
     "_peggle->SetPosition(sf::Vector2i(p.x - 2, b.y + v.y));"),
    ("right_placed_on_old_row", FIELD, "_peggle->SetPosition(sf::Vector2i(p.x - 1, b.y + v.y));",
     "_peggle->SetPosition(sf::Vector2i(p.x - 1, b.y));"),
    ("right_placement_velocity_from_old_row", FIELD,
     "_peggle->SetVelocity(sf::Vector2i(v.x, _serverPad->GetHitVelocity(ahead)));",
     "_peggle->SetVelocity(sf::Vector2i(v.x, _serverPad->GetHitVelocity(b)));"),
    ("right_placement_no_reflect", FIELD, "_peggle->ReflectH();", "", 3),
    ("right_placement_unflagged", FIELD, "return 1;", "return 0;", 3),
    ("right_beside_on_any_row", FIELD, "if (p.x == b.x + 1 && _serverPad->IsHitAt(b)) {", "if (p.x == b.x + 1) {"),
    ("right_beside_keeps_vertical", FIELD,
     "_peggle->SetVelocity(sf::Vector2i(v.x, _serverPad->GetHitVelocity(b)));",
     "_peggle->SetVelocity(sf::Vector2i(v.x, v.y));"),
    ("right_beside_no_reflect", FIELD, "_peggle->ReflectH();", "", 4),
    ("right_beside_no_step", FIELD, "_peggle->Update();", "", 3),
    ("right_beside_unflagged", FIELD, "return 1;", "return 0;", 4),
    ("right_miss_no_step", FIELD, "_peggle->Update();", "", 4),
    ("right_miss_flagged", FIELD, "return 0;", "return 1;", 2),
    # The score texts.
    ("score_texts_never_set", FIELD,
     "if (_scoreTextsSet && _textClientScore == _nClientScore && _textServerScore == _nServerScore) return;",
     "if (_textClientScore == _nClientScore && _textServerScore == _nServerScore) return;"),
    ("score_texts_follow_client_only", FIELD,
     "if (_scoreTextsSet && _textClientScore == _nClientScore && _textServerScore == _nServerScore) return;",
     "if (_scoreTextsSet && _textClientScore == _nClientScore) return;"),
    ("server_text_shows_client_score", FIELD, '_szServerScore = "Score: " + Int2Txt(_nServerScore);',
     '_szServerScore = "Score: " + Int2Txt(_nClientScore);'),
    ("client_text_kept", FIELD, "_textClientScore = _nClientScore;", ""),
    # The messages.
    ("action_ends_in_lf", FIELD, 'return Int2Txt(_acaoCliente) + "\\r\\n";', 'return Int2Txt(_acaoCliente) + "\\n";'),
    ("action_negated", FIELD, 'return Int2Txt(_acaoCliente) + "\\r\\n";',
     'return Int2Txt(-_acaoCliente) + "\\r\\n";'),
    ("state_paddle_fields_swapped", FIELD,
     "for (int value : {cp.x, cp.y, sp.x, sp.y, pg.x, pg.y, _nClientScore, _nServerScore, _hadBip}) {",
     "for (int value : {sp.x, sp.y, cp.x, cp.y, pg.x, pg.y, _nClientScore, _nServerScore, _hadBip}) {"),
    ("state_scores_swapped", FIELD,
     "for (int value : {cp.x, cp.y, sp.x, sp.y, pg.x, pg.y, _nClientScore, _nServerScore, _hadBip}) {",
     "for (int value : {cp.x, cp.y, sp.x, sp.y, pg.x, pg.y, _nServerScore, _nClientScore, _hadBip}) {"),
    ("state_ball_row_column_swapped", FIELD,
     "for (int value : {cp.x, cp.y, sp.x, sp.y, pg.x, pg.y, _nClientScore, _nServerScore, _hadBip}) {",
     "for (int value : {cp.x, cp.y, sp.x, sp.y, pg.y, pg.x, _nClientScore, _nServerScore, _hadBip}) {"),
    ("state_separator_semicolon", FIELD, "text += ',';", "text += ';';"),
    ("state_check_665", FIELD, 'return text + "666\\r\\n";', 'return text + "665\\r\\n";'),
    ("state_ends_in_lf", FIELD, 'return text + "666\\r\\n";', 'return text + "666\\n";'),
    ("action_blanks_not_skipped", FIELD, "while (first != last && IsBlank(*first)) ++first;", ""),
    ("action_space_no_blank", FIELD, "return c == ' ' || (c >= '\\t' && c <= '\\r');",
     "return c >= '\\t' && c <= '\\r';"),
    ("action_cr_no_blank", FIELD, "return c == ' ' || (c >= '\\t' && c <= '\\r');",
     "return c == ' ' || (c >= '\\t' && c < '\\r');"),
    ("action_plus_then_sign_read", FIELD, "if (first == last || *first < '0' || *first > '9') return 0;", ""),
    ("state_without_check_applied", FIELD, "if (v[9] != 666) return;", ""),
    ("state_check_off_by_one", FIELD, "if (v[9] != 666) return;", "if (v[9] != 665) return;"),
    ("state_client_paddle_transposed", FIELD, "SetPosition_CP(sf::Vector2i(v[0], v[1]));",
     "SetPosition_CP(sf::Vector2i(v[1], v[0]));"),
    ("state_server_paddle_ignored", FIELD, "SetPosition_SP(sf::Vector2i(v[2], v[3]));", ""),
    ("state_ball_ignored", FIELD, "SetPosition_PG(sf::Vector2i(v[4], v[5]));", ""),
    ("state_client_score_from_server", FIELD, "SetClientScore(v[6]);", "SetClientScore(v[7]);"),
    ("state_server_score_ignored", FIELD, "SetServerScore(v[7]);", ""),
    ("state_hit_only_when_1", FIELD, "if (v[8] != 0) _peggle->PlayHitSound();", "if (v[8] == 1) _peggle->PlayHitSound();"),
    ("state_hit_silent", FIELD, "if (v[8] != 0) _peggle->PlayHitSound();", ""),
    ("set_client_score_ignored", FIELD, "_nClientScore = score;", ""),
    # Where the pieces start.
    ("client_paddle_starts_a_row_low", FIELD, "const sf::Vector2i kClientPadStart(2, 32);",
     "const sf::Vector2i kClientPadStart(2, 33);"),
    ("server_paddle_starts_a_column_in", FIELD, "const sf::Vector2i kServerPadStart(97, 32);",
     "const sf::Vector2i kServerPadStart(96, 32);"),
    ("ball_starts_a_row_high", FIELD, "const sf::Vector2i kBallStart(50, 37);", "const sf::Vector2i kBallStart(50, 36);"),
    # The ball.
    ("bottom_row_72", PEGGLE, "constexpr int kBottomRow = kRows - 2;", "constexpr int kBottomRow = kRows - 3;"),
    ("top_row_2", PEGGLE, "constexpr int kTopRow = 1;", "constexpr int kTopRow = 2;"),
    ("serve_not_reseeded", PEGGLE, "_random.seed();", ""),
    ("serve_always_right", PEGGLE, "_vel = sf::Vector2i(m1 != 0 ? _horizontalVel : -_horizontalVel, m2 != 0 ? vv : -vv);",
     "_vel = sf::Vector2i(_horizontalVel, m2 != 0 ? vv : -vv);"),
    ("serve_always_down", PEGGLE, "_vel = sf::Vector2i(m1 != 0 ? _horizontalVel : -_horizontalVel, m2 != 0 ? vv : -vv);",
     "_vel = sf::Vector2i(m1 != 0 ? _horizontalVel : -_horizontalVel, vv);"),
    ("serve_directions_swapped", PEGGLE,
     "_vel = sf::Vector2i(m1 != 0 ? _horizontalVel : -_horizontalVel, m2 != 0 ? vv : -vv);",
     "_vel = sf::Vector2i(m2 != 0 ? _horizontalVel : -_horizontalVel, m1 != 0 ? vv : -vv);"),
    ("serve_always_speed_1", PEGGLE, "const int vv = _random.draw() % 2 + 1;", "const int vv = _random.draw() % 1 + 1;"),
    ("serve_speed_2_or_3", PEGGLE, "const int vv = _random.draw() % 2 + 1;", "const int vv = _random.draw() % 2 + 2;"),
    ("serve_sideways_by_thirds", PEGGLE, "const int m1 = _random.draw() % 2;", "const int m1 = _random.draw() % 3;"),
    ("serve_not_moving", PEGGLE, "_moving = true;", ""),
    ("warm_up_one_more", PEGGLE, "if (_warmUpDelay > 0 && _moving) {", "if (_warmUpDelay >= 0 && _moving) {"),
    ("warm_up_one_less", PEGGLE, "if (_warmUpDelay > 0 && _moving) {", "if (_warmUpDelay > 1 && _moving) {"),
    ("warm_up_at_rest", PEGGLE, "if (_warmUpDelay > 0 && _moving) {", "if (_warmUpDelay > 0) {"),
    ("warm_up_count_stopped", PEGGLE, "++_loopCounter;", ""),
    ("warm_up_holds_odd_steps", PEGGLE, "if (_loopCounter % 2 == 0) {", "if (_loopCounter % 2 == 1) {"),
    ("warm_up_never_ends", PEGGLE, "--_warmUpDelay;", ""),
    ("warm_up_never_holds", PEGGLE, "return;", ""),
    ("warm_up_24_skips", "src/pieces/Peggle.h", "static constexpr int kWarmUpSkips = 25;",
     "static constexpr int kWarmUpSkips = 24;"),
    ("bottom_stop_at_speed_1", PEGGLE, "if (nextRow == kBottomRow + 1 && _vel.y == 2) {",
     "if (nextRow == kBottomRow + 1 && _vel.y == 1) {"),
    ("bottom_stop_enters_border", PEGGLE, "_pos.y += 1;  // stop on the last row instead of entering the border",
     "_pos.y += 2;"),
    ("bottom_stop_no_sideways", PEGGLE, "_pos.x += _vel.x;", "", 1),
    ("bottom_stop_no_turn", PEGGLE, "ReflectV();", "", 1),
    ("top_stop_at_speed_2_down", PEGGLE, "} else if (nextRow == kTopRow - 1 && _vel.y == -2) {",
     "} else if (nextRow == kTopRow - 1 && _vel.y == 2) {"),
    ("top_stop_enters_border", PEGGLE, "_pos.y -= 1;", "_pos.y -= 2;"),
    ("top_stop_no_sideways", PEGGLE, "_pos.x += _vel.x;", "", 2),
    ("top_stop_no_turn", PEGGLE, "ReflectV();", "", 2),
    ("bottom_turn_when_flat", PEGGLE,
     "if ((_pos.y == kBottomRow && _vel.y > 0) || (_pos.y == kTopRow && _vel.y < 0)) ReflectV();",
     "if ((_pos.y == kBottomRow && _vel.y >= 0) || (_pos.y == kTopRow && _vel.y < 0)) ReflectV();"),
    ("top_turn_when_flat", PEGGLE,
     "if ((_pos.y == kBottomRow && _vel.y > 0) || (_pos.y == kTopRow && _vel.y < 0)) ReflectV();",
     "if ((_pos.y == kBottomRow && _vel.y > 0) || (_pos.y == kTopRow && _vel.y <= 0)) ReflectV();"),
    ("no_turn_on_the_walls", PEGGLE,
     "if ((_pos.y == kBottomRow && _vel.y > 0) || (_pos.y == kTopRow && _vel.y < 0)) ReflectV();", ""),
    ("ball_never_steps", PEGGLE, "_pos += _vel;", ""),
    ("ball_steps_backwards", PEGGLE, "_pos += _vel;", "_pos -= _vel;"),
    ("vertical_reflect_keeps_direction", PEGGLE, "_vel.y = -_vel.y;", ""),
    ("vertical_reflect_silent", PEGGLE, "PlayHitSound();", "", 1),
    ("horizontal_reflect_keeps_direction", PEGGLE, "_vel.x = -_vel.x;", ""),
    ("horizontal_reflect_silent", PEGGLE, "PlayHitSound();", "", 2),
    ("hit_sound_never_played", PEGGLE, "_playHit(_soundHit);", ""),
    ("reset_keeps_ball_cell", PEGGLE, "_pos = _posReset;", ""),
    ("reset_keeps_velocity", PEGGLE, "_vel = sf::Vector2i(0, 0);", ""),
    ("reset_keeps_moving", PEGGLE, "_moving = false;", ""),
    ("reset_keeps_warm_up_spent", PEGGLE, "_warmUpDelay = kWarmUpSkips;", ""),
    ("ball_drawn_white", PEGGLE,
     "cells.Add(static_cast<float>(_pos.x), static_cast<float>(_pos.y), sf::Color::Yellow);",
     "cells.Add(static_cast<float>(_pos.x), static_cast<float>(_pos.y), sf::Color::White);"),
    # The paddles.
    ("second_row_sends_up_1", PAD, "constexpr int kHitVelocities[Pad::kLength] = {-2, -2, -1, -1, 0, 0, 0, 0, 1, 1, 2, 2};",
     "constexpr int kHitVelocities[Pad::kLength] = {-2, -1, -1, -1, 0, 0, 0, 0, 1, 1, 2, 2};"),
    ("eighth_row_sends_down_1", PAD, "constexpr int kHitVelocities[Pad::kLength] = {-2, -2, -1, -1, 0, 0, 0, 0, 1, 1, 2, 2};",
     "constexpr int kHitVelocities[Pad::kLength] = {-2, -2, -1, -1, 0, 0, 0, 1, 1, 1, 2, 2};"),
    ("last_row_sends_down_1", PAD, "constexpr int kHitVelocities[Pad::kLength] = {-2, -2, -1, -1, 0, 0, 0, 0, 1, 1, 2, 2};",
     "constexpr int kHitVelocities[Pad::kLength] = {-2, -2, -1, -1, 0, 0, 0, 0, 1, 1, 2, 1};"),
    ("top_row_misses", PAD, "return offset >= 0 && offset < kLength;", "return offset > 0 && offset < kLength;"),
    ("row_below_hits", PAD, "return offset >= 0 && offset < kLength;", "return offset >= 0 && offset <= kLength;"),
    ("paddle_reset_kept", PAD, "_pos = _posReset;", "", 1),
    ("paddle_up_into_border", PAD, "if (_pos.y > 1) _pos.y -= 1;", "if (_pos.y > 0) _pos.y -= 1;"),
    ("paddle_up_stops_at_2", PAD, "if (_pos.y > 1) _pos.y -= 1;", "if (_pos.y > 2) _pos.y -= 1;"),
    ("paddle_up_by_2", PAD, "if (_pos.y > 1) _pos.y -= 1;", "if (_pos.y > 1) _pos.y -= 2;"),
    ("paddle_down_into_border", PAD, "if (_pos.y <= 61) _pos.y += 1;", "if (_pos.y <= 62) _pos.y += 1;"),
    ("paddle_down_stops_at_61", PAD, "if (_pos.y <= 61) _pos.y += 1;", "if (_pos.y < 61) _pos.y += 1;"),
    ("paddle_drawn_a_cell_short", PAD, "for (int i = 0; i < kLength; ++i)", "for (int i = 0; i < kLength - 1; ++i)"),
    ("client_up_on_any_positive", "src/pieces/ClientPad.cpp", "if (msg == 1)", "if (msg > 0)"),
    ("client_down_on_any_negative", "src/pieces/ClientPad.cpp", "else if (msg == -1)", "else if (msg < 0)"),
    ("client_action_up_moves_down", "src/pieces/ClientPad.cpp", "MoveUp();", "MoveDown();"),
]


def apply(fault):
    """Writes the faulty line; returns the file's original text."""
    name, rel, original, faulty = fault[:4]
    nth = fault[4] if len(fault) > 4 else 1
    path = ROOT / rel
    text = path.read_text()
    lines = text.split("\n")
    hits = [i for i, line in enumerate(lines) if line.strip() == original]
    if len(hits) < nth or (len(fault) == 4 and len(hits) != 1):
        raise SystemExit(f"{name}: {rel} has {len(hits)} lines reading {original!r}")
    i = hits[nth - 1]
    indent = lines[i][: len(lines[i]) - len(lines[i].lstrip())]
    lines[i] = indent + (faulty or ";")  # a dropped statement leaves an empty one
    path.write_text("\n".join(lines))
    return text


def fast_tests(build):
    """The fast suites as ctest lists them: the gtest programs with their working
    folders, the other tests by name, and the build targets behind them all."""
    out = subprocess.run(["ctest", "--test-dir", str(build), "-N", "-L", LABELS, "--show-only=json-v1"],
                         check=True, capture_output=True, text=True).stdout
    programs, others, targets = {}, [], set()
    for test in json.loads(out)["tests"]:
        command = test.get("command", [])
        props = {p["name"]: p["value"] for p in test.get("properties", [])}
        if any(arg.startswith("--gtest_filter=") for arg in command):
            programs.setdefault(command[0], (props.get("WORKING_DIRECTORY", str(build)), []))[1].append(test["name"])
        elif command and command[0].startswith(str(build)):
            others.append(test["name"])  # a program of ours, such as a fuzz target's replay
        if command and command[0].startswith(str(build)):
            targets.add(Path(command[0]).name)
    return programs, others, sorted(targets)


def run_fast_suites(build, programs, others):
    """Runs every fast test; returns the names of those that failed."""
    failed = []
    for program, (folder, _) in programs.items():
        with tempfile.NamedTemporaryFile(suffix=".json") as report:
            subprocess.run([program, f"--gtest_output=json:{report.name}"], cwd=folder,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=300)
            try:
                results = json.loads(Path(report.name).read_text() or "{}")
            except json.JSONDecodeError:
                results = {}
        if not results:  # crashed before writing its report
            failed.append(Path(program).name + " (crashed)")
            continue
        for suite in results.get("testsuites", []):
            for case in suite.get("testsuite", []):
                if case.get("failures"):
                    failed.append(f"{suite['name']}.{case['name']}")
    if others:
        # Names such as "Suite.Case/row  # GetParam() = row", matched literally.
        pattern = "^(" + "|".join(re.sub(r"([][().*+?^$|\\])", r"\\\1", n) for n in others) + ")$"
        with tempfile.TemporaryDirectory() as folder:
            junit = Path(folder) / "junit.xml"
            subprocess.run(["ctest", "--test-dir", str(build), "-R", pattern, "-j2", "--output-junit", str(junit)],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            cases = list(ElementTree.parse(junit).getroot().iter("testcase"))
            if len(cases) != len(others):
                raise SystemExit(f"ctest ran {len(cases)} of the {len(others)} tests asked for")
            for case in cases:
                if case.get("status") != "run":
                    failed.append(case.get("name"))
    return failed


def build_targets(build, names):
    done = subprocess.run(["nice", "-n", "10", "cmake", "--build", str(build), "-j2", "--target", *names],
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    return done.returncode == 0, done.stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("--list", action="store_true")
    parser.add_argument("names", nargs="*")
    args = parser.parse_args()
    chosen = [f for f in FAULTS if not args.names or any(word in f[0] for word in args.names)]
    if args.list:
        for fault in chosen:
            print(f"{fault[0]}: {fault[1]}: {fault[2]!r} -> {fault[3]!r}")
        return 0
    # Stopped from outside, still put the line back.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit("stopped"))
    build = Path(args.build).resolve()
    if "DISPLAY" not in os.environ:
        raise SystemExit("the display tests need a display: run under xvfb-run -a")
    programs, others, names = fast_tests(build)

    ok, errors = build_targets(build, names)
    if not ok:
        raise SystemExit("the tree does not build as it is:\n" + errors)
    # A program whose tests cannot share one process (the renderer's, which
    # opens a window per test) runs them one by one through ctest, as ctest does.
    for program, (folder, tests) in list(programs.items()):
        if run_fast_suites(build, {program: (folder, tests)}, []):
            print(f"{Path(program).name}: one process per test", flush=True)
            others += tests
            del programs[program]
    failing = run_fast_suites(build, programs, others)
    if failing:  # once more, in case the machine was too busy for a timed test
        failing = run_fast_suites(build, programs, others)
    if failing:
        raise SystemExit("the fast suites fail without any fault: " + ", ".join(failing))

    # The unit programs of the rules and the pieces judge most faults in a
    # second; the rest is built and run only for a fault they let through.
    first = {p: v for p, v in programs.items() if Path(p).name in FIRST_PROGRAMS}
    rest = {p: v for p, v in programs.items() if p not in first}
    stages = [(first, [], sorted(Path(p).name for p in first)), (rest, others, names)]

    missed = []
    for fault in chosen:
        original = apply(fault)
        caught = []
        try:
            for stage_programs, stage_others, stage_targets in stages:
                ok, _ = build_targets(build, stage_targets)
                if not ok:
                    caught = None
                    break
                caught = run_fast_suites(build, stage_programs, stage_others)
                if caught:
                    break
        finally:
            (ROOT / fault[1]).write_text(original)
        if caught is None:
            verdict = "DID NOT BUILD"
            missed.append(fault[0])
        elif caught:
            verdict = f"caught by {len(caught)}: " + ", ".join(caught[:4]) + (", ..." if len(caught) > 4 else "")
        else:
            verdict = "MISSED"
            missed.append(fault[0])
        print(f"{fault[0]}: {verdict}", flush=True)
    build_targets(build, names)
    print(f"{len(chosen) - len(missed)} of {len(chosen)} faults caught" +
          (": missed " + ", ".join(missed) if missed else ""))
    return 1 if missed else 0


if __name__ == "__main__":
    sys.exit(main())
