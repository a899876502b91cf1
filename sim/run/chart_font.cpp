#include "sim/run/chart_font.h"

#include <QFontDatabase>
#include <QStringList>

#include "sim/run/chart_text.h"

namespace {
// The family the program's own font files were added as; the system's default font when
// they could not be (never in a build that has them).
QString Chart_Family() {
    static const QString family = [] {
        Ready_Chart_Text();
        QString name;
        for (const char* file : {":/fonts/DejaVuSans.ttf", ":/fonts/DejaVuSans-Bold.ttf"}) {
            const QStringList families =
                QFontDatabase::applicationFontFamilies(QFontDatabase::addApplicationFont(file));
            if (!families.isEmpty()) name = families.front();
        }
        return name;
    }();
    return family;
}
} // namespace

QFont Chart_Font(int pixels, bool bold) {
    QFont font(Chart_Family());
    font.setPixelSize(pixels);
    font.setBold(bold);
    // Set, so that neither the fonts' configuration nor a high-DPI screen chooses them.
    font.setHintingPreference(QFont::PreferVerticalHinting);
    font.setStyleStrategy(QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias |
                                               QFont::NoFontMerging));
    font.setKerning(true);
    return font;
}
