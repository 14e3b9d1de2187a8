#pragma once

// The two messages of the wire, one each way per frame, as pure functions
// over plain values. Every number is base 10 with a leading '-' when
// negative, and every message ends with "\r\n". Builds of every platform and
// version play each other only while these bytes stay as they are.

#include <string>

// A number as the messages and the score texts write it.
std::string Int2Txt(int value);

// What the server sends each frame, in the order the state message carries it.
struct WireState {
    int clientPadX = 0;
    int clientPadY = 0;
    int serverPadX = 0;
    int serverPadY = 0;
    int ballX = 0;
    int ballY = 0;
    int clientScore = 0;
    int serverScore = 0;
    int hit = 0;  // 1 when the ball met a paddle in the frame
};

// The tenth number of every whole state.
constexpr int kStateCheck = 666;

// "2,32,97,32,50,37,0,0,0,666\r\n"
std::string BuildStateMessage(const WireState& state);
// Reads the first state of the text into `state`. False, leaving `state` as
// it was, when the tenth number is not the check value (a text cut short or
// read from the middle of a message) or a number does not fit an int. The
// separators are skipped, not checked.
bool ParseStateMessage(const std::string& text, WireState& state);

// The client's paddle move: "1\r\n" (up), "-1\r\n" (down) or "0\r\n".
std::string BuildActionMessage(int action);
// The number the text begins with, as a stream reads an int: blanks, an
// optional sign, digits. No number, or one outside an int, is 0.
int ParseActionMessage(const std::string& text);
