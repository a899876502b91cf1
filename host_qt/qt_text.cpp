/*
 * Draws text for the core by painting with Qt straight into the target's pixels, so nothing is
 * copied back afterwards. Install_Qt_Text registers the drawing function, which checks for a GUI
 * application at each call; it may therefore be installed before the application starts.
 */
#include "host_qt/qt_text.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "graphics/text_hook.h"

namespace {
TPixel_Rect Qt_Text(const TText_Target& target, int x, int y, std::string_view text,
                    uint32_t background) {
    // Fonts need a GUI application.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {};
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(11);
    // Paint through a wrapper over the surface's own pixels.
    QImage image(reinterpret_cast<uchar*>(target.Pixels), target.Width, target.Height,
                 qsizetype(target.Stride) * 4, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(QColor(0, 0, 0));
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(QColor::fromRgb(0xff000000u | background));
    const QString s = QString::fromUtf8(text.data(), qsizetype(text.size()));
    const QFontMetrics metrics(font);
    const QRect box(x, y, metrics.horizontalAdvance(s), metrics.height());
    painter.fillRect(box, QColor::fromRgb(0xff000000u | background));
    // QPainter places text by its baseline, so the ascent is added to make y the top of the line.
    painter.drawText(QPoint(x, y + metrics.ascent()), s);
    painter.end();
    // Glyphs may reach a little beyond their advance and the line's height.
    const QRect ink = box.united(metrics.boundingRect(s).translated(x, y + metrics.ascent()))
                          .adjusted(-2, -2, 2, 2);
    // Not clipped to the target: text at (0, 0) gives a left and top of -2 or less.
    return {ink.left(), ink.top(), ink.width(), ink.height()};
}
} // namespace

void Install_Qt_Text() {
    Set_Text_Hook(&Qt_Text);
}
