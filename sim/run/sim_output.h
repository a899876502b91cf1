#pragma once
#include <QByteArray>
#include <string>

#include "graphics/dx_draw.h"
#include "sim/experiment/plot_history.h"
#include "sim/run/chart_format.h"
#include "world/result.h"

// The back buffer's field (Field_Width x Field_Height) as PNG bytes; empty if it cannot be encoded.
QByteArray Field_Png(const TDXDraw& draw);

// A chart of the charted metrics (living ants, hill woods and lying woods) over the run, in
// format; fails when it cannot be drawn.
TResult Plot_Chart(const TPlot_History& history, TChart_Format format, std::string& bytes);
