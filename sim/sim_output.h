#pragma once
#include <string>
#include <vector>

#include "graphics/dx_draw.h"
#include "sim/sim_runner.h"

// Saves the back buffer's field (800 x 640) as a PNG.
bool Save_Field_Png(const TDXDraw& draw, const std::string& path, std::string& error);

// Draws living ants, hill woods and lying woods over the run as a PNG chart.
bool Save_Plot_Png(const std::vector<TTick_Figures>& history, const std::string& path,
                   std::string& error);
