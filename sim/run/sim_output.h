#pragma once
#include <QByteArray>

#include "graphics/dx_draw.h"
#include "sim/experiment/plot_history.h"

// The back buffer's field (Field_Width x Field_Height) as PNG bytes; empty if it cannot be encoded.
QByteArray Field_Png(const TDXDraw& draw);

// A chart of the charted metrics (living ants, hill woods and lying woods) over
// the run as PNG bytes; empty if it cannot be encoded.
QByteArray Plot_Png(const TPlot_History& history);
