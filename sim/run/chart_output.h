#pragma once
#include <functional>
#include <string>

#include "sim/run/chart_format.h"
#include "world/result.h"

class QPainter;

// A chart's size: width and height in pixels (1/96 inch in SVG and PDF); a PNG has scale
// times as many pixels each way, for a higher DPI.
struct TChart_Size {
    int Width = 0, Height = 0;
    double Scale = 1;
};

// The bytes of a chart that paint draws on a painter of size's pixels, in format; title names
// the document of an SVG or PDF. Fails when the chart cannot be drawn. The same chart gives the
// same bytes every time: the PDF's creation date is fixed.
TResult Chart_Bytes(TChart_Format format, const TChart_Size& size, const std::string& title,
                    const std::function<void(QPainter&)>& paint, std::string& bytes);
