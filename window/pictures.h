// The pictures of the eight picture buttons and the window's icon, drawn in
// code on a grid of 16 (or 32) units so that they stay crisp at any scale.
#pragma once

#include <QIcon>

namespace splicora::window::pictures {

enum class Picture {
    PlayFromStart,  // Command7: bar, triangle
    Stop,           // Command2: square
    PlayRange,      // Command8: bar, triangle, bar
    PlayBeforeEnd,  // Command10: triangle, bar, red 3
    PlayAfterEnd,   // Command11: two thin bars, triangle, red 3
    LiftLimits,     // Command9: outer bars, grey lines with outward triangles
    Extract,        // Command6: red arrow down out of a strip
    Replace,        // Command3: red arrow up into a strip
};

// The button picture; its logical size is 16 units, 32 for Extract and Replace.
QIcon icon(Picture picture);
int logicalSize(Picture picture);
// The window's icon (32 units).
QIcon windowIcon();

}  // namespace splicora::window::pictures
