#pragma once

// The playing grid: 100 x 75 cells of 8 x 8 pixels. The rules count in cells;
// only the drawing turns them into pixels.
constexpr int kColumns = 100;
constexpr int kRows = 75;
constexpr float kCellSize = 8.f;

// The rows the ball and the paddles stay within: the first and the last row
// are the border, which only the ball's own rule keeps it out of.
constexpr int kFirstRow = 1;
constexpr int kLastRow = kRows - 2;

// The whole picture in pixels, the window's size at the start.
constexpr unsigned kPictureWidth = 800;
constexpr unsigned kPictureHeight = 600;
