#pragma once

// The playing grid: 100 x 75 cells of 8 x 8 pixels. The rules count in cells;
// only the drawing turns them into pixels.
constexpr int kColumns = 100;
constexpr int kRows = 75;
constexpr float kCellSize = 8.f;
