/*
 * Breaks chart headings into lines, draws them, and searches for the smallest chart size that a
 * caller's test accepts. Wrap_Text builds each line by repeated calls to Text_Width, which readies
 * the GUI application before it measures, so callers need no setup of their own. Chart_Heading
 * wraps with the same fonts and margins that Draw_Chart_Heading draws with; the two must change
 * together, or lines measured as fitting would be drawn too wide.
 */
#include "sim/run/chart_text.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include "host_qt/offscreen_app.h"
#include "sim/platform/session_environment.h"
#include "sim/run/chart_font.h"

namespace {
// The device every chart's text is measured on; a screen's scale or dots per inch would
// otherwise decide where lines break.
const QPaintDevice& Measuring_Device() {
    static const QImage device = [] {
        QImage image(8, 8, QImage::Format_RGB32);
        image.setDevicePixelRatio(1);
        image.setDotsPerMeterX(3780); // 96 per inch
        image.setDotsPerMeterY(3780);
        return image;
    }();
    return device;
}

// Adds a word wider than a line alone, broken between characters.
void Break_Word(const QFont& font, const QString& word, double width, std::vector<QString>& lines) {
    QString line;
    for (const QChar c : word) {
        // An empty line takes its character whatever the width, so a width below one character
        // gives one character per line and never an empty line.
        if (!line.isEmpty() && Text_Width(font, line + c) > width) {
            lines.push_back(line);
            line.clear();
        }
        line += c;
    }
    lines.push_back(line);
}

// Line pitches and the one-line heights of the title and subtitle, in pixels.
constexpr int Title_Pitch = 32, Subtitle_Pitch = 22;
} // namespace

void Ready_Chart_Text() {
    Ensure_Runtime_Folder();
    Offscreen_Gui_App("velbor-sim");
}

double Text_Width(const QFont& font, const QString& text) {
    Ready_Chart_Text();
    return QFontMetricsF(font, &Measuring_Device()).horizontalAdvance(text);
}

std::vector<QString> Wrap_Text(const QFont& font, const QString& text, double width) {
    std::vector<QString> lines;
    QString line;
    // Runs of spaces count as one, and Break_Word gets at least one character.
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + ' ' + word;
        if (Text_Width(font, longer) <= width) {
            line = longer;
            continue;
        }
        if (!line.isEmpty()) lines.push_back(line);
        line.clear();
        if (Text_Width(font, word) <= width) {
            line = word;
            continue;
        }
        Break_Word(font, word, width, lines);
        // The last piece of the broken word becomes the open line again, so the next word can
        // follow it there.
        line = lines.back();
        lines.pop_back();
    }
    // Empty text still gives one empty line; the heading code subtracts one from these counts and
    // relies on it.
    if (!line.isEmpty() || lines.empty()) lines.push_back(line);
    return lines;
}

int TChart_Heading::Extra() const {
    // Two title lines and three subtitle lines give 32 + 44 = 76.
    return Title_Pitch * int(Title.size() - 1) + Subtitle_Pitch * int(Subtitle.size() - 1);
}

TChart_Heading Chart_Heading(const QString& title, const QString& subtitle, int width) {
    return {Wrap_Text(Chart_Font(26, true), title, width - 40),
            Wrap_Text(Chart_Font(17), subtitle, width - 40)};
}

void Draw_Chart_Heading(QPainter& p, const TChart_Heading& heading, int width) {
    p.setPen(Qt::black);
    p.setFont(Chart_Font(26, true));
    for (size_t i = 0; i < heading.Title.size(); ++i)
        p.drawText(QRectF(20, 10 + Title_Pitch * double(i), width - 40, 36), Qt::AlignCenter,
                   heading.Title[i]);
    p.setFont(Chart_Font(17));
    // One title line puts the subtitle at 48, two put it at 80.
    const double below = 48 + Title_Pitch * double(heading.Title.size() - 1);
    for (size_t i = 0; i < heading.Subtitle.size(); ++i)
        p.drawText(QRectF(20, below + Subtitle_Pitch * double(i), width - 40, 26), Qt::AlignCenter,
                   heading.Subtitle[i]);
}

std::optional<std::pair<int, int>> Smallest_Fitting(const std::function<bool(int, int)>& fits,
                                                    int width) {
    constexpr int Least = 320, Most = 8000;
    if (!fits(Most, Most)) return std::nullopt;
    if (!fits(width, Most)) {
        // The narrowest that fits at the greatest height; wider is never narrower to lay out.
        int low = Least, high = Most;
        // high only ever holds a width that passed, so the result passes too; halving 320 to 8000
        // takes at most 13 calls of fits.
        while (low < high) {
            const int mid = low + (high - low) / 2;
            if (fits(mid, Most))
                high = mid;
            else
                low = mid + 1;
        }
        width = low;
    }
    int low = Least, high = Most;
    // The greatest height is known to pass at this width, whichever way the width was chosen.
    while (low < high) {
        const int mid = low + (high - low) / 2;
        if (fits(width, mid))
            high = mid;
        else
            low = mid + 1;
    }
    // Should more height ever not help, the next that fits.
    while (low < Most && !fits(width, low))
        ++low;
    return std::pair{width, low};
}
