#pragma once
#include <QFont>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// Text measured the same way wherever a chart is drawn: on one fixed device at one pixel per
// pixel, so that a chart's layout, and whether it fits its size, never follow the screen.

// Makes the charts' fonts usable: the GUI application they need, never a display.
void Ready_Chart_Text();

// The width of text in font, in pixels.
double Text_Width(const QFont& font, const QString& text);

// Text broken into lines no wider than width: between words, and inside a word only when it is
// wider than the line alone; nothing is ever left out.
std::vector<QString> Wrap_Text(const QFont& font, const QString& text, double width);

// A chart's title and subtitle, each wrapped across the chart.
struct TChart_Heading {
    std::vector<QString> Title, Subtitle;
    // How much taller than one line of each the two are.
    int Extra() const;
};
TChart_Heading Chart_Heading(const QString& title, const QString& subtitle, int width);
class QPainter;
// Draws the heading centred across a chart width pixels wide, its first line where a chart of
// one line each has always had it.
void Draw_Chart_Heading(QPainter& p, const TChart_Heading& heading, int width);

// The smallest size at which fits holds, up to 8000 × 8000: width itself when it fits at some
// height, else the narrowest that does; then the lowest height at that width. None when no
// size fits.
std::optional<std::pair<int, int>> Smallest_Fitting(const std::function<bool(int, int)>& fits,
                                                    int width);
