#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

// Writes the simulation's state as text, one record a line, so that two runs
// can be compared line by line. The text goes to Out in pieces of whole lines: a file in the
// runner, a hash in a host that shows only that.
class TTrace_Writer {
  public:
    using TSink = std::function<void(std::string_view)>;
    explicit TTrace_Writer(TSink out) : Out(std::move(out)) {}

    // The state after Start, with the field's layout.
    void Write_Start();
    // The state after tick t.
    void Write_Tick(uint64_t t);

  private:
    void Write_State();
    void Line(const std::string& s);
    static std::string Real(double v);

    TSink Out;
    std::string Buffer;
};
