/*
 * Crops the back buffer's picture to its top-left 800 x 640 pixels and saves that as a PNG; a
 * failed save returns false with a message.
 */
#include "sim/sim_output.h"

#include <QImage>

bool Save_Field_Png(const TDXDraw& draw, const std::string& path, std::string& error) {
    const QImage field = draw.Surface.Picture().copy(0, 0, 800, 640);
    if (!field.save(QString::fromStdString(path), "PNG")) {
        error = "cannot write PNG file " + path;
        return false;
    }
    return true;
}

bool Save_Plot_Png(const std::vector<TTick_Figures>&, const std::string& path, std::string& error) {
    error = "charts are not built yet: " + path;
    return false;
}
