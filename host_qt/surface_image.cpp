#include "host_qt/surface_image.h"

#include "graphics/direct_draw_surface.h"

QImage Surface_Image(const TDirectDrawSurface& surface) {
    // Over read-only data: a change through the image copies the pixels first.
    return QImage(reinterpret_cast<const uchar*>(surface.Bits()), surface.Width(), surface.Height(),
                  qsizetype(surface.Stride()) * 4, QImage::Format_RGB32);
}
