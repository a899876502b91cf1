/*
 * Encodes an image as PNG in memory, giving empty bytes on failure.
 */
#include "sim/run/png_bytes.h"

#include <QBuffer>
#include <QImage>

QByteArray Png_Bytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG")) return {};
    return bytes;
}
