/*
 * Turns a Qt image into PNG bytes by bringing it to one of three pixel layouts that Png_Encode
 * reads and handing over a pointer to its rows.
 */
#include "sim/run/png_bytes.h"

#include <QImage>

#include "sim/run/png_encoder.h"

QByteArray Png_Bytes(const QImage& image) {
    const bool alpha = image.hasAlphaChannel();
    // RGB32, what the program draws, is read as it is; anything else is converted first.
    const QImage rows =
        image.format() == QImage::Format_RGB32
            ? image
            : image.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    // A null image or a failed conversion ends here.
    if (rows.isNull()) return {};
    const TPng_Layout layout = rows.format() == QImage::Format_RGB32 ? TPng_Layout::Xrgb32
                               : alpha                               ? TPng_Layout::Rgba
                                                                     : TPng_Layout::Rgb;
    // The stride goes along because rows can be padded: five RGB888 pixels use 15 bytes but take
    // 16.
    const std::string bytes = Png_Encode(
        {rows.width(), rows.height(), layout, rows.constBits(), ptrdiff_t(rows.bytesPerLine())});
    return QByteArray(bytes.data(), qsizetype(bytes.size()));
}
