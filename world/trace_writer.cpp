/*
 * Turns the running world, reached through Hill, Array_Ants and Queen, into text records of
 * space-separated fields. Write_Start puts out the settings and the fixed layout as tick 0, then
 * shares Write_State with Write_Tick, so the changing state has the same record order at each
 * tick. Line gathers the records in Buffer, and Write_State hands over the rest at its end. Hill
 * must point to a world before either is called.
 */
#include "world/trace_writer.h"

#include <charconv>

#include "ants/tolvek.h"
#include "world/velbor.h"

std::string TTrace_Writer::Real(double v) {
    if (v == 0) return "0"; // never "-0"
    // As printf's %.17g in the C locale, in every locale.
    char text[64];
    // Seventeen significant digits tell any two different finite doubles apart: 0.1 becomes
    // 0.10000000000000001. The longest result has 24 characters, so text cannot overflow.
    const auto end = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 17);
    return std::string(text, end.ptr);
}

void TTrace_Writer::Line(const std::string& s) {
    Buffer += s;
    Buffer += '\n';
    // Tested only after the newline, so a piece never ends inside a record. Out gets a view of
    // Buffer that the clear ends, so a sink must use or copy the bytes during the call.
    if (Buffer.size() > (1u << 16)) {
        Out(Buffer);
        Buffer.clear();
    }
}

void TTrace_Writer::Write_Start() {
    const TAnt_Hill& w = *Hill;
    auto n = [](long long v) { return std::to_string(v); };
    Line("tick 0");
    Line("settings " + n(w.Num_Ants) + " " + n(w.Num_Woods) + " " + n(w.Num_Hill_Woods) + " " +
         n(w.Num_Eggs) + " " + n(w.Hill_Size) + " " + n(w.Hill_Pos_x) + " " + n(w.Hill_Pos_y));
    for (int cy = 0; cy < Grid_Rows; ++cy) {
        std::string row = "grid " + n(cy) + " ";
        // Grid is indexed column first; walking cx inside cy makes each record one field row, left
        // to right.
        for (int cx = 0; cx < Grid_Columns; ++cx)
            row += static_cast<char>('0' + w.Grid[cx][cy]);
        Line(row);
    }
    for (int i = 1; i <= 20; ++i)
        Line("grass " + n(i) + " " + n(w.Grass[i].x) + " " + n(w.Grass[i].y));
    for (int i = 1; i <= 20; ++i)
        Line("stone " + n(i) + " " + n(w.Stones[i].x) + " " + n(w.Stones[i].y));
    Line("well " + n(w.Well_x) + " " + n(w.Well_y));
    Write_State();
}

void TTrace_Writer::Write_Tick(uint64_t t) {
    Line("tick " + std::to_string(t));
    Write_State();
}

void TTrace_Writer::Write_State() {
    const TAnt_Hill& w = *Hill;
    auto n = [](long long v) { return std::to_string(v); };
    Line("world " + n(w.Live_Ants) + " " + n(w.Ant_Count) + " " + n(w.Wood_Count) + " " +
         n(w.Free_Woods) + " " + n(w.Carried_Woods) + " " + n(w.Egg_Count) + " " +
         n(w.Hill_Wood_Count) + " " + n(w.Cur_Hill_Size) + " " + n(w.Cur_Hill_x) + " " +
         n(w.Cur_Hill_y) + " " + n(w.Regrow_Tick) + " " + n(w.Regrow_Period) + " " +
         n(w.Regrow_Batch) + " " + n(w.Selected_Ant));
    for (size_t i = 0; i < Array_Ants.size(); ++i) {
        const TTolvek* a = Array_Ants[i].get();
        // An empty slot is skipped but keeps its number: with slots 0 and 2 filled, the records
        // are ant 0 and ant 2.
        if (!a) continue;
        Line("ant " + n(static_cast<long long>(i)) + " " + Real(a->Pos_x) + " " + Real(a->Pos_y) +
             " " + Real(a->Direction) + " " + n(a->Walk_Length) + " " + n(a->Step_Count) + " " +
             n(a->Frame) + " " + n(a->Carried) + " " + n(a->Carrier) + " " + n(a->Mode) + " " +
             n(a->Life) + " " + n(a->Water) + " " + n(a->Target_x) + " " + n(a->Target_y));
    }
    if (Queen) {
        const TQueen_Ant& q = *Queen;
        Line("queen " + Real(q.Pos_x) + " " + Real(q.Pos_y) + " " + Real(q.Direction) + " " +
             n(q.Walk_Length) + " " + n(q.Step_Count) + " " + n(q.Frame) + " " + n(q.Egg_Timer));
    }
    // Goes by the list's own size and includes gone items, so an item's number is its slot.
    auto items = [&](const char* tag, const TWood& list) {
        for (size_t i = 0; i < list.size(); ++i)
            Line(std::string(tag) + " " + n(static_cast<long long>(i)) + " " + n(list[i].x) + " " +
                 n(list[i].y) + " " + n(list[i].State));
    };
    items("wood", w.Woods);
    items("egg", w.Field_Eggs);
    items("hillwood", w.Hill_Woods);
    Out(Buffer);
    Buffer.clear();
}
