#pragma once
#include <QImage>

class TDirectDrawSurface;

// The back buffer's pixels as a QImage (Format_RGB32), for Qt's painting and encoders, without a
// copy: it reads the surface's own pixels, so it holds while the surface lives at that size and
// shows what the surface holds when it is read. copy() keeps a picture.
QImage Surface_Image(const TDirectDrawSurface& surface);
