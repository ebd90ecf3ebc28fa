#pragma once

#include <QRect>
#include <QtGlobal>

namespace fettafile {

// The windows are laid out in twips; 15 twips make one logical pixel (Qt's
// logical pixels already follow the screen's device-pixel ratio).
inline int Px(int twips) {
    return qRound(twips / 15.0);
}

inline QRect TwipsRect(int left, int top, int width, int height) {
    return QRect(Px(left), Px(top), Px(width), Px(height));
}

}  // namespace fettafile
