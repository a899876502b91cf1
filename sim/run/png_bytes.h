#pragma once
#include <QByteArray>

class QImage;

// The image as PNG bytes; empty if it cannot be encoded.
QByteArray Png_Bytes(const QImage& image);
