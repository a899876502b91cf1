#pragma once
#include <QByteArray>

class QImage;

// The image as PNG bytes, 8-bit RGB, or RGBA when it has an alpha channel; empty if it cannot
// be encoded.
QByteArray Png_Bytes(const QImage& image);
