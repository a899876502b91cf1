#include "sim/run/chart_output.h"

#include <QBuffer>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>

#include "host_qt/offscreen_app.h"
#include "sim/platform/session_environment.h"
#include "sim/run/png_bytes.h"

namespace {
// Qt stamps a PDF with the time it was written; a record re-run must give the same bytes, so
// the stamp becomes the epoch, in place, keeping every offset of the file.
void Fix_Creation_Date(QByteArray& pdf) {
    const QByteArray key = "/CreationDate (D:";
    const qsizetype at = pdf.indexOf(key);
    if (at < 0) return;
    const qsizetype from = at + key.size();
    const QByteArray epoch = "19700101000000";
    for (qsizetype i = 0; i < epoch.size() && from + i < pdf.size(); ++i) {
        const char c = pdf[from + i];
        if (c < '0' || c > '9') break;
        pdf[from + i] = epoch[i];
    }
}
} // namespace

TResult Chart_Bytes(TChart_Format format, const TChart_Size& size, const std::string& title,
                    const std::function<void(QPainter&)>& paint, std::string& bytes) {
    // Text needs a GUI application for its fonts; it never needs a display.
    Ensure_Runtime_Folder();
    Offscreen_Gui_App("velbor-sim");
    const auto failed = [](const char* what) {
        return TResult::Fail(TFailure_Kind::Failed,
                             std::string("cannot draw the chart as ") + what);
    };
    QByteArray out;
    if (format == TChart_Format::Png) {
        // Drawn at the chart's size in pixels, with scale times as many pixels each way.
        QImage image(int(size.Width * size.Scale), int(size.Height * size.Scale),
                     QImage::Format_RGB32);
        if (image.isNull()) return failed("PNG: too large");
        image.setDevicePixelRatio(size.Scale);
        image.fill(Qt::white);
        QPainter p(&image);
        paint(p);
        p.end();
        out = Png_Bytes(image);
        if (out.isEmpty()) return failed("PNG");
    } else {
        QBuffer buffer(&out);
        buffer.open(QIODevice::WriteOnly);
        const char* name = format == TChart_Format::Svg ? "SVG" : "PDF";
        const auto paint_on = [&](QPaintDevice& device) {
            QPainter p;
            if (!p.begin(&device)) return false;
            paint(p);
            return p.end();
        };
        bool painted = false;
        if (format == TChart_Format::Svg) {
            QSvgGenerator svg;
            svg.setOutputDevice(&buffer);
            svg.setSize(QSize(size.Width, size.Height));
            svg.setViewBox(QRect(0, 0, size.Width, size.Height));
            svg.setResolution(96);
            svg.setTitle(QString::fromStdString(title));
            svg.setDescription(QStringLiteral("velbor-sim chart"));
            painted = paint_on(svg);
        } else {
            QPdfWriter pdf(&buffer);
            // One pixel is 1/96 inch, as on a screen: 0.75 point.
            pdf.setResolution(96);
            pdf.setPageSize(QPageSize(QSizeF(size.Width * 0.75, size.Height * 0.75),
                                      QPageSize::Point, QString(), QPageSize::ExactMatch));
            pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
            pdf.setTitle(QString::fromStdString(title));
            pdf.setCreator(QStringLiteral("velbor-sim"));
            painted = paint_on(pdf);
            Fix_Creation_Date(out);
        }
        if (!painted || out.isEmpty()) return failed(name);
    }
    bytes.assign(out.constData(), size_t(out.size()));
    return {};
}
