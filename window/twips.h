// Form1's positions and sizes, given in 1/1440 inch as the window was laid out.
#pragma once

#include <QWidget>
#include <cmath>

namespace splicora::window {

// 15 of them make one pixel at 96 dots per inch; Qt scales the pixels for
// other densities.
constexpr int kTwipsPerPixel = 15;

inline int px(int twips) {
    return static_cast<int>(std::lround(static_cast<double>(twips) / kTwipsPerPixel));
}

inline void place(QWidget* w, int left, int top, int width, int height) {
    w->setGeometry(px(left), px(top), px(width), px(height));
}

}  // namespace splicora::window
