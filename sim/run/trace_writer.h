#pragma once
#include <cstdint>
#include <string>

#include "sim/platform/output_file.h"

// Writes the simulation's state as text, one record a line, so that two runs
// can be compared line by line.
class TTrace_Writer {
  public:
    explicit TTrace_Writer(TOutput_File& out) : Out(out) {}

    // The state after Start, with the field's layout.
    void Write_Start();
    // The state after tick t.
    void Write_Tick(uint64_t t);

  private:
    void Write_State();
    void Line(const std::string& s);
    static std::string Real(double v);

    TOutput_File& Out;
    std::string Buffer;
};
