#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "sim/cli/experiment_options.h"
#include "world/result.h"

// An experiment's design as a table: a header of settings keys, then one row of integers per
// combination, as SALib, R and pyDOE write CSV files. A first column with an empty header is
// row names (R's write.csv, pandas' to_csv) and is left out.
class TDesign_File {
  public:
    // Reads the text of the file named name; refused with one line naming the row and column
    // at fault.
    static TResult Parse(const std::string& text, const std::string& name,
                         TExperiment_Design& design);
    // Reads the design's canonical one-line form, "KEY,KEY;V,V;V,V".
    static TResult Parse_Rows(const std::string& text, TExperiment_Design& design);
    // The design in its canonical one-line form.
    static std::string Rows_Text(const TExperiment_Design& design);
    // Rows given one by one, row(r) for r below rows, in the same form.
    static std::string Rows_Text(const std::vector<std::string>& keys, size_t rows,
                                 const std::function<std::span<const int32_t>(size_t)>& row);
};
