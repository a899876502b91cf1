// The velbor Python module: one run of the simulation stepped from Python, on the same core
// and the same start as velbor-sim's runs.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "ants/tolvek.h"
#include "graphics/dx_draw.h"
#include "graphics/dx_image_list.h"
#include "host_qt/command_line.h"
#include "host_qt/offscreen_app.h"
#include "host_qt/surface_image.h"
#include "sim/cli/sim_options.h"
#include "sim/experiment/experiment.h"
#include "sim/experiment/experiment_plan.h"
#include "sim/experiment/survival.h"
#include "sim/platform/session_environment.h"
#include "sim/platform/stop_signals_scope.h"
#include "sim/run/metrics.h"
#include "sim/run/sim_runner.h"
#include "world/colony.h"
#include "world/ini_file.h"
#include "world/random.h"
#include "world/run_owner.h"
#include "world/seeded_clock.h"
#include "world/settings_keys.h"
#include "world/velbor.h"

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#elif defined(__aarch64__) && defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace py = pybind11;

namespace {

// One worker as ants() gives it.
struct TAnt_Row {
    // Slot number in Array_Ants, not the row number: Ants() skips empty slots, so the indexes can
    // have gaps.
    int32_t index;
    double x, y, heading;
    uint8_t life, water;
    int32_t carrying;
    uint8_t mode;
    // Derived from life: true while life is above 0.
    bool alive;
};

// One wood or egg as woods() and eggs() give it.
struct TItem_Row {
    int32_t x, y;
    uint8_t state;
};

// Ticks between two looks at Python's signals: a few milliseconds of work.
constexpr uint64_t Signal_Check_Ticks = 256;

// frame()'s conversion of n pixels of the picture (0xffRRGGBB words) to R, G, B bytes: a byte
// at a time, with the word read once; the vector paths below agree with it to the byte.
void Rgb_Of_Words(const uint32_t* in, uint8_t* out, size_t n) {
    for (size_t i = 0; i < n; ++i, out += 3) {
        const uint32_t p = in[i];
        out[0] = uint8_t(p >> 16);
        out[1] = uint8_t(p >> 8);
        out[2] = uint8_t(p);
    }
}

#if (defined(__x86_64__) || defined(__i386__)) && (defined(__GNUC__) || defined(__clang__))
// Sixteen pixels at a time: a byte shuffle takes each word's B, G, R (its low three bytes in
// memory) to R, G, B, and the four 12-byte results are packed into 48.
__attribute__((target("ssse3"))) void Rgb_Of_Words_Ssse3(const uint32_t* in, uint8_t* out,
                                                         size_t n) {
    const __m128i order = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    size_t i = 0;
    for (; i + 16 <= n; i += 16, out += 48) {
        const auto* at = reinterpret_cast<const __m128i*>(in + i);
        const __m128i a = _mm_shuffle_epi8(_mm_loadu_si128(at), order);
        const __m128i b = _mm_shuffle_epi8(_mm_loadu_si128(at + 1), order);
        const __m128i c = _mm_shuffle_epi8(_mm_loadu_si128(at + 2), order);
        const __m128i d = _mm_shuffle_epi8(_mm_loadu_si128(at + 3), order);
        auto* to = reinterpret_cast<__m128i*>(out);
        _mm_storeu_si128(to, _mm_or_si128(a, _mm_slli_si128(b, 12)));
        _mm_storeu_si128(to + 1, _mm_or_si128(_mm_srli_si128(b, 4), _mm_slli_si128(c, 8)));
        _mm_storeu_si128(to + 2, _mm_or_si128(_mm_srli_si128(c, 8), _mm_slli_si128(d, 4)));
    }
    Rgb_Of_Words(in + i, out, n - i);
}

void Rgb_Of_Picture_Row(const uint32_t* in, uint8_t* out, size_t n) {
    // Every x86-64 processor but the oldest has SSSE3.
    static const bool ssse3 = __builtin_cpu_supports("ssse3");
    if (ssse3)
        Rgb_Of_Words_Ssse3(in, out, n);
    else
        Rgb_Of_Words(in, out, n);
}
#elif defined(__aarch64__) && defined(__ARM_NEON) && defined(__ORDER_LITTLE_ENDIAN__) &&           \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// Sixteen pixels at a time: loaded as four planes of B, G, R and the fill byte, stored as three.
void Rgb_Of_Picture_Row(const uint32_t* in, uint8_t* out, size_t n) {
    size_t i = 0;
    for (; i + 16 <= n; i += 16, out += 48) {
        const uint8x16x4_t bgra = vld4q_u8(reinterpret_cast<const uint8_t*>(in + i));
        vst3q_u8(out, uint8x16x3_t{{bgra.val[2], bgra.val[1], bgra.val[0]}});
    }
    Rgb_Of_Words(in + i, out, n - i);
}
#else
void Rgb_Of_Picture_Row(const uint32_t* in, uint8_t* out, size_t n) {
    Rgb_Of_Words(in, out, n);
}
#endif

// The run state is process-wide, so one Simulation at a time owns it; a second one is refused
// rather than mixing two runs.
class TSimulation;
// Null while no Simulation is open. Check_Open compares it with this, so it also tells a closed
// object from the open one.
TSimulation* Live = nullptr;

class TSimulation {
  public:
    TSimulation(std::optional<uint64_t> seed, const std::optional<py::dict>& settings, bool draw) {
        if (Live)
            throw std::runtime_error(
                "another velbor.Simulation is open in this process: the simulation's state is "
                "process-wide, so close() it (or delete it) first");
        // The settings are parsed in full before graphics or world are touched, so a bad key or
        // value is refused with nothing built yet.
        std::vector<std::pair<const TSetting_Key*, int32_t>> sets;
        if (settings)
            for (const auto& [key_object, value_object] : *settings) {
                const std::string key = py::str(key_object);
                // Python's bool is a subclass of int, so True would pass the first test and be
                // read as a number; it is refused by its own test.
                if (!py::isinstance<py::int_>(value_object) ||
                    py::isinstance<py::bool_>(value_object))
                    throw py::type_error("setting " + key + " takes an integer");
                // Read as velbor-sim reads --set, so that a refusal says what it says.
                const TSetting_Key* k = nullptr;
                int32_t v = 0;
                const std::string text = key + "=" + std::string(py::str(value_object));
                if (const TResult parsed = Parse_Setting(text, k, v); !parsed)
                    throw py::value_error(parsed.Message());
                sets.emplace_back(k, v);
            }
        // A run without drawing skips the GUI application and the sprites, and its owner gets null
        // for both below.
        if (draw) {
            Ensure_Runtime_Folder();
            Offscreen_Gui_App("velbor");
            if (const TResult loaded = Sprites.Load_Catalogue(); !loaded)
                throw std::runtime_error(loaded.Message());
            Draw.Set_Bounds(Field_Width, Field_Height);
        }
        Drawing = draw;
        World = std::make_unique<TAnt_Hill>();
        // The owner is handed raw pointers to this object's own members, so they have to outlive
        // it. Without a seed it gets an empty reseed clock.
        Owner.emplace(TRun_Owner::TParts{World.get(),
                                         draw ? &Draw : nullptr,
                                         draw ? &Sprites : nullptr,
                                         {},
                                         seed ? Seeded_Clock(*seed) : TReseed_Clock{}});
        Rand_Seed = 0;
        // Settings as velbor-sim takes them without a settings file: defaults, then each one given.
        World->Load_Settings(TIniFile::FromText("", ""));
        // Field is a pointer to a member of TAnt_Hill, so the table entry itself says which field
        // of the world the value goes into.
        for (const auto& [k, v] : sets)
            World.get()->*k->Field = v;
        // Claimed after the settings and sprites were accepted: a refusal above leaves Live null,
        // and the next Simulation can open.
        Live = this;
        Start_Colony();
    }

    ~TSimulation() { Close(); }

    // Ends the run and gives the process's run state back. While another thread ticks, its
    // step ends at the next tick (and raises), and this waits for it: the state is never taken
    // from under a tick, and no other Simulation opens while this one ticks.
    void Close() {
        if (Live != this) return;
        Closing = true;
        if (Stepper && *Stepper != std::this_thread::get_id()) {
            py::gil_scoped_release free;
            const std::lock_guard<std::mutex> step_ended(Ticking);
        }
        if (Live != this) return; // another thread closed it meanwhile
        Owner.reset();
        Live = nullptr;
    }

    void Step(uint64_t n) {
        Check_Open();
        if (Stepper) throw std::runtime_error("this Simulation is stepping in another thread");
        Stepper = std::this_thread::get_id();
        struct TDone {
            std::optional<std::thread::id>& Thread;
            ~TDone() { Thread.reset(); }
        } done{Stepper};
        while (n > 0) {
            // A signal handler run below may have closed it.
            if (Closing) throw Closed_During_Step();
            const uint64_t now = std::min(n, Signal_Check_Ticks);
            uint64_t ran = 0;
            {
                py::gil_scoped_release free;
                const std::lock_guard<std::mutex> ticking(Ticking);
                for (; ran < now && !Closing; ++ran) {
                    Tick_Colony(Drawing);
                    Tick.fetch_add(1, std::memory_order_relaxed);
                }
            }
            if (ran < now) throw Closed_During_Step();
            n -= now;
            // Ctrl-C raises KeyboardInterrupt between two ticks, so the run stays whole.
            if (PyErr_CheckSignals() != 0) throw py::error_already_set();
        }
    }

    // Steps ticks ticks, measuring this tick, every multiple of every and the last one, as an
    // experiment's table does; the columns as NumPy arrays.
    py::dict Record(uint64_t ticks, uint64_t every) {
        Check_Open();
        if (every == 0) throw py::value_error("every must be at least 1");
        // Rows are gathered in C++ first and turned into arrays at the end, when their number is
        // known. If Step throws, they are dropped, while the ticks already run stay run.
        std::vector<TTick_Figures> rows;
        const uint64_t last = Tick + ticks;
        rows.push_back(Current_Figures(Tick));
        while (Tick < last) {
            // The next multiple of every strictly after Tick, capped at the last tick. From tick 5
            // with ticks 17 and every 10, last is 22 and the rows are for ticks 5, 10, 20 and 22.
            // With ticks 0 the loop is skipped and the one row is this tick's.
            const uint64_t next = std::min(last, (Tick / every + 1) * every);
            Step(next - Tick);
            rows.push_back(Current_Figures(Tick));
        }
        py::dict columns;
        py::array_t<uint64_t> tick(static_cast<py::ssize_t>(rows.size()));
        for (size_t r = 0; r < rows.size(); ++r)
            tick.mutable_data()[r] = rows[r].Tick;
        columns["tick"] = tick;
        for (size_t m = 0; m < Metric_Count; ++m) {
            py::array_t<int32_t> values(static_cast<py::ssize_t>(rows.size()));
            for (size_t r = 0; r < rows.size(); ++r)
                values.mutable_data()[r] = Metric(rows[r], m);
            // The leading :: is needed: inside the class, Metrics names the method below, not the
            // metric table.
            columns[py::str(std::string(::Metrics[m].Name))] = values;
        }
        return columns;
    }

    py::dict Metrics() const {
        Check_Open();
        const TTick_Figures f = Current_Figures(Tick);
        py::dict d;
        d["tick"] = Tick.load();
        for (size_t m = 0; m < Metric_Count; ++m)
            d[py::str(std::string(::Metrics[m].Name))] = Metric(f, m);
        return d;
    }

    // Allocates a row for every slot, fills the rows without gaps and cuts the rest off: 100 slots
    // of which 3 are empty give 97 rows. The array is a copy, so later ticks do not change it.
    py::array_t<TAnt_Row> Ants() const {
        Check_Open();
        py::array_t<TAnt_Row> rows(static_cast<py::ssize_t>(Array_Ants.size()));
        TAnt_Row* out = rows.mutable_data();
        size_t n = 0;
        for (size_t i = 0; i < Array_Ants.size(); ++i) {
            const TTolvek* a = Array_Ants[i].get();
            if (!a) continue;
            // The values go in by position, so their order has to match the fields of TAnt_Row.
            out[n++] = {static_cast<int32_t>(i),
                        a->Pos_x,
                        a->Pos_y,
                        a->Direction,
                        a->Life,
                        a->Water,
                        a->Carried,
                        a->Mode,
                        a->Life > 0};
        }
        // Comes after the last write through out, since resizing may move the array's memory.
        if (n != Array_Ants.size()) rows.resize({static_cast<py::ssize_t>(n)});
        return rows;
    }

    // Shared by Woods() and Eggs(); copies the list, so the array keeps showing the tick at which
    // it was taken.
    static py::array_t<TItem_Row> Items(const TItem_List& list) {
        py::array_t<TItem_Row> rows(static_cast<py::ssize_t>(list.size()));
        TItem_Row* out = rows.mutable_data();
        for (size_t i = 0; i < list.size(); ++i)
            out[i] = {list[i].x, list[i].y, list[i].State};
        return rows;
    }

    py::array_t<TItem_Row> Woods() const {
        Check_Open();
        return Items(Hill->Woods);
    }

    py::array_t<TItem_Row> Eggs() const {
        Check_Open();
        return Items(Hill->Field_Eggs);
    }

    py::dict Hill_State() const {
        Check_Open();
        py::dict d;
        d["position"] = py::make_tuple(Hill->Cur_Hill_x, Hill->Cur_Hill_y);
        d["size"] = Hill->Cur_Hill_Size;
        // The hill's own wood count, unlike Woods(), which lists the pieces lying on the field.
        d["woods"] = Hill->Hill_Wood_Count;
        return d;
    }

    py::array_t<uint8_t> Frame() const {
        Check_Open();
        if (!Drawing) throw std::runtime_error("frame() needs a Simulation made with draw=True");
        const QImage picture = Surface_Image(Draw.Surface);
        py::array_t<uint8_t> rgb({Field_Height, Field_Width, 3});
        uint8_t* out = rgb.mutable_data();
        for (int y = 0; y < Field_Height; ++y, out += size_t(Field_Width) * 3)
            Rgb_Of_Picture_Row(reinterpret_cast<const uint32_t*>(picture.constScanLine(y)), out,
                               size_t(Field_Width));
        return rgb;
    }

    // Read by tick while another thread steps.
    std::atomic<uint64_t> Tick = 0;

  private:
    // Also refuses to read the world while another thread ticks it.
    void Check_Open() const {
        if (Live != this) throw std::runtime_error("this Simulation is closed");
        if (Stepper && *Stepper != std::this_thread::get_id())
            throw std::runtime_error("this Simulation is stepping in another thread");
    }

    std::runtime_error Closed_During_Step() const {
        return std::runtime_error("this Simulation was closed during the step, at tick " +
                                  std::to_string(Tick.load()));
    }

    std::unique_ptr<TAnt_Hill> World;
    TDXDraw Draw;
    TDXImageList Sprites;
    bool Drawing = false;
    // The thread in step(), under the GIL; Ticking is held while it ticks without the GIL, and
    // Closing ends its ticks.
    std::optional<std::thread::id> Stepper;
    std::mutex Ticking;
    std::atomic<bool> Closing = false;
    // Declared last, so it is destroyed before World, Draw and Sprites, whose addresses it was
    // given.
    std::optional<TRun_Owner> Owner;
};

// The seed as experiment() takes it: a bool is refused, not read as 0 or 1.
std::optional<uint64_t> Seed_Of(const py::object& seed) {
    if (seed.is_none()) return std::nullopt;
    const std::string shown = py::repr(seed);
    if (py::isinstance<py::bool_>(seed))
        throw py::type_error("seed takes a whole number, not " + shown);
    try {
        return seed.cast<uint64_t>();
    } catch (const py::cast_error&) {
        throw py::type_error("seed takes a whole number from 0 to 2**64 - 1, or None, not " +
                             shown);
    }
}

// Reads the key table alone, so it works without an open Simulation.
py::list Settings_List() {
    py::list all;
    for (const TSetting_Key& k : Setting_Keys()) {
        py::dict d;
        d["key"] = k.Key;
        d["label"] = k.Label;
        d["meaning"] = k.Meaning;
        d["default"] = k.Default;
        // min and max are the world's limits; the table's plain Min and Max are the dialog's and
        // go under dialog_min and dialog_max.
        d["min"] = k.World_Min;
        d["max"] = k.World_Max;
        d["dialog_min"] = k.Min;
        d["dialog_max"] = k.Max;
        all.append(d);
    }
    return all;
}

// Runs the experiment of velbor-sim's command line args on its worker processes and returns the
// bytes of each output given as "-", by its option's name without the dashes ("table",
// "survival_tests", ...): the files velbor-sim writes, made by its code, never a file here; and
// under "notes" the lines velbor-sim says that are no warning (the seed correlation).
// With add_survival_tests, --survival-tests - is added when the experiment has the tests to make
// (--until, a varied key, at most 100 values of each key tested). progress, if not None, is
// called with the runs done and the runs in all; what it raises ends the runs and is raised.
// Refusals raise ValueError with velbor-sim's message, failures RuntimeError, a stop
// KeyboardInterrupt. What velbor-sim would print becomes Python warnings: the module writes to
// no stream of the process.
py::dict Run_Experiment(const std::vector<std::string>& args, const py::object& progress,
                        bool add_survival_tests) {
    if (Live)
        throw std::runtime_error("an experiment's runs take the process's simulation state: "
                                 "close() the open velbor.Simulation first");
    TSim_Options options;
    if (const TResult parsed = Parse_Sim_Options(args, options); !parsed)
        throw py::value_error(parsed.Message());
    TExperiment_Options& e = options.Experiment;
    if (add_survival_tests && e.Until && e.Survival_Tests_Path.empty() && !e.Merge) {
        e.Survival_Tests_Path = "-";
        if (!Check_Survival_Keys(TExperiment_Plan(options))) e.Survival_Tests_Path.clear();
    }
    TResult ran;
    TExperiment_Lines lines;
    lines.Here = true;
    std::optional<py::error_already_set> raised;
    if (!progress.is_none())
        lines.On_Progress = [&](uint64_t done, uint64_t total) {
            const py::gil_scoped_acquire held;
            try {
                progress(done, total);
            } catch (py::error_already_set& error) {
                raised.emplace(std::move(error));
                return TResult::Fail(TFailure_Kind::Failed, "the progress callback raised");
            }
            return TResult();
        };
    {
        const TStop_Signals_Scope stops;
        py::gil_scoped_release free;
        ran = TExperiment(options, &lines).Run();
    }
    // Level 2: the warning points at the caller of velbor.experiment(). Warnings made errors
    // stop a finished experiment, as asked, but never hide why one failed.
    for (const std::string& line : lines.Said)
        if (PyErr_WarnEx(PyExc_UserWarning, line.c_str(), 2) < 0) {
            if (ran) throw py::error_already_set();
            PyErr_Clear();
        }
    if (raised) throw std::move(*raised);
    if (ran) {
        py::dict outputs;
        for (const auto& [option, text] : lines.Outputs) {
            std::string name = option.substr(2);
            std::replace(name.begin(), name.end(), '-', '_');
            outputs[py::str(name)] = py::bytes(text);
        }
        outputs["notes"] = lines.Told;
        return outputs;
    }
    switch (ran.Kind()) {
    case TFailure_Kind::Usage:
        throw py::value_error(ran.Message());
    case TFailure_Kind::Stopped:
        PyErr_SetNone(PyExc_KeyboardInterrupt);
        throw py::error_already_set();
    case TFailure_Kind::Failed:
        break;
    }
    throw std::runtime_error(ran.Message());
}

} // namespace

PYBIND11_MODULE(_velbor, m) {
    m.doc() = "The Velbor ant-hill simulation, stepped from Python.";
    m.attr("__version__") = VELBOR_VERSION;
    m.attr("arithmetic") = Arithmetic_Text;
    PYBIND11_NUMPY_DTYPE(TAnt_Row, index, x, y, heading, life, water, carrying, mode, alive);
    PYBIND11_NUMPY_DTYPE(TItem_Row, x, y, state);
    py::list names;
    for (const TMetric& metric : Metrics)
        names.append(std::string(metric.Name));
    m.attr("metric_names") = names;

    m.def("settings", &Settings_List,
          "Every setting key with its label in the Settings dialog, its meaning, its default, the "
          "range the world uses (min, max) and the dialog's (dialog_min, dialog_max).");

    m.def("_experiment", &Run_Experiment, py::arg("args"), py::arg("progress") = py::none(),
          py::arg("add_survival_tests") = false,
          "Runs the experiment of velbor-sim's command line args; returns the bytes of each "
          "output given as '-' by its name ('table', 'survival_tests', ...). progress(done, "
          "total) is called as runs finish; add_survival_tests adds --survival-tests - when the "
          "experiment has tests to make.");

    py::class_<TSimulation>(m, "Simulation",
                            R"(One run of the simulation, made as velbor-sim makes it.

seed: the seed of velbor-sim --seed; None takes the clock, as the window does.
settings: a dict of setting keys and integers (velbor.settings() lists them).
draw: draw every tick, so that frame() shows the field.

The simulation's state is process-wide: one Simulation is open at a time; making a second
one while another is open raises RuntimeError. close() (or deleting it) ends a run; from
another thread it ends a step at its next tick. While one thread steps, reading the run from
another raises RuntimeError.)")
        .def(py::init(
                 [](const py::object& seed, const std::optional<py::dict>& settings, bool draw) {
                     return std::make_unique<TSimulation>(Seed_Of(seed), settings, draw);
                 }),
             py::arg("seed") = py::none(), py::arg("settings") = py::none(),
             py::arg("draw") = false)
        .def("step", &TSimulation::Step, py::arg("n") = 1,
             "Runs n ticks. Other Python threads run meanwhile; Ctrl-C stops between two ticks.")
        .def_property_readonly(
            "tick", [](const TSimulation& s) { return s.Tick.load(); },
            "Ticks run since the start.")
        .def("record", &TSimulation::Record, py::arg("ticks"), py::arg("every") = 1,
             "Runs ticks ticks and returns the CSV's figures of this tick, every multiple of "
             "every and the last tick, as a dict of NumPy arrays.")
        .def("metrics", &TSimulation::Metrics, "The figures of velbor-sim's CSV at this tick.")
        .def("ants", &TSimulation::Ants,
             "The workers: index, x, y, heading, life, water, carrying, mode, alive.")
        .def("woods", &TSimulation::Woods, "The field's woods: x, y, state.")
        .def("eggs", &TSimulation::Eggs, "The field's eggs: x, y, state.")
        .def("hill", &TSimulation::Hill_State, "The hill: position, size and woods.")
        .def("frame", &TSimulation::Frame,
             "The field as the window shows it, a copy: uint8 array of 640 rows x 800 columns x "
             "red, green, blue (needs draw=True).")
        .def("close", &TSimulation::Close,
             "Ends the run, so that another Simulation can open. While another thread steps, "
             "that step ends at its next tick and raises RuntimeError, and close() waits for it.")
        .def("__enter__", [](TSimulation& s) -> TSimulation& { return s; })
        .def("__exit__", [](TSimulation& s, py::args) { s.Close(); });
}
