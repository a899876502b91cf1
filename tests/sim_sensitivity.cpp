// Sensitivity designs (--sample morris and sobol, the dummy input, --design-tags) and their
// indices (--sensitivity), the indices checked against an independent NumPy computation.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "sim/experiment/sensitivity_design.h"
#include "tests/sim_process.h"

namespace {
using sim_process::Slurp;

// Draw returns the points flat, one after another, and this cuts them into rows of k inputs: 30
// values with k = 3 become 10 rows. The size must be a multiple of k and k must not be 0, since
// the second iterator is formed without a look at the end of the vector.
std::vector<std::vector<int32_t>> Rows(const std::vector<int32_t>& values, size_t k) {
    std::vector<std::vector<int32_t>> rows;
    for (size_t i = 0; i < values.size(); i += k)
        rows.emplace_back(values.begin() + long(i), values.begin() + long(i + k));
    return rows;
}

// One fraction numerator / denominator, from 0 to 1, taken across a range. It stays a pair of
// integers so that thirds and steps of 1 / 2^32 are exact and no floating-point rounding decides a
// half.
struct Nearest_Case {
    TInteger_Range range;
    uint64_t numerator, denominator;
    int32_t expected;
};

// low + floor(u (high - low) + 1/2): halves go up, the ends are reached, 32 bits wide ranges
// do not overflow.
TEST(Sensitivity_Design, RoundsEachFractionToTheNearestIntegerOfItsRange) {
    // The {1, 9} row at 1/3 is traced as 1 + floor(8/3 + 1/2) = 1 + floor(3.17) = 4. The widest
    // product here is 2^32 (2^32 - 1) = 2^64 - 2^32, which still fits in 64 unsigned bits even
    // with half the denominator, 2^31, added. Doubling both sides to avoid the half would not fit.
    const Nearest_Case cases[] = {
        {{0, 9}, 0, 3, 0},
        {{0, 9}, 1, 3, 3},   // 3
        {{0, 9}, 2, 3, 6},   // 6
        {{0, 9}, 3, 3, 9},   // the high end
        {{1, 9}, 1, 3, 4},   // 1 + 2.67
        {{1, 9}, 2, 3, 6},   // 1 + 5.33
        {{0, 1}, 1, 2, 1},   // one half goes up
        {{0, 3}, 1, 2, 2},   // 1.5 goes up
        {{-5, 5}, 1, 4, -2}, // -5 + 2.5
        {{0, 1000000}, 1, 3, 333333},
        {{0, 1000000}, 2, 3, 666667},
        {{INT32_MIN, INT32_MAX}, 0, uint64_t(1) << 32, INT32_MIN},
        // A fraction of 2^32 short of 1 is below the high end's half cell of so wide a range.
        {{INT32_MIN, INT32_MAX}, (uint64_t(1) << 32) - 1, uint64_t(1) << 32, INT32_MAX - 1},
        {{INT32_MIN, INT32_MAX}, uint64_t(1) << 32, uint64_t(1) << 32, INT32_MAX},
        {{INT32_MIN, INT32_MAX}, uint64_t(1) << 31, uint64_t(1) << 32, 0}, // -2^31 + 2^31 - 1/2
        {{10, 20}, 0x80000000u, uint64_t(1) << 32, 15},
    };
    // The rows carry no names, so a failure prints the range and the fraction to tell which row it
    // was.
    for (const Nearest_Case& c : cases)
        EXPECT_EQ(Nearest_In_Range(c.range, c.numerator, c.denominator), c.expected)
            << c.range.first << ".." << c.range.second << " " << c.numerator << "/"
            << c.denominator;
}

// As SciPy's qmc.Sobol(d=16, scramble=False) gives them (times 2^32), which uses the same
// direction numbers.
TEST(Sensitivity_Design, SobolPointsAreJoeAndKuos) {
    // Coordinates are fractions of 1 scaled by 2^32, so 2147483648 is 0.5 and 3221225472 is 0.75.
    // The four columns are not consecutive dimensions: the order has to match the dimensions array
    // in the loop below.
    struct Point {
        uint64_t index;
        uint32_t coordinates[4]; // dimensions 0, 1, 7 and 15
    };
    // Points 2 and 3 pin the Gray code order of the sequence: dimension 0 gives 0.5, 0.75, 0.25
    // for indices 1 to 3, where plain bit reversal would give 0.5, 0.25, 0.75. The two large
    // indices reach direction numbers that the first few points leave untouched.
    const Point points[] = {
        {0, {0, 0, 0, 0}},
        {1, {2147483648u, 2147483648u, 2147483648u, 2147483648u}},
        {2, {3221225472u, 1073741824u, 3221225472u, 1073741824u}},
        {3, {1073741824u, 3221225472u, 1073741824u, 3221225472u}},
        {1000, {943718400u, 415236096u, 3862953984u, 1589641216u}},
        {123457, {2261286912u, 2932375552u, 4140597248u, 693075968u}},
    };
    for (const Point& p : points) {
        // Maps the column d of a Point to the Sobol dimension it holds, so column 2 is checked
        // against dimension 7.
        const size_t dimensions[] = {0, 1, 7, 15};
        for (size_t d = 0; d < 4; ++d)
            EXPECT_EQ(TSaltelli_Design::Sobol(p.index, dimensions[d]), p.coordinates[d])
                << "point " << p.index << " dimension " << dimensions[d];
    }
}

// The points of a small design of each kind, as an independent Python implementation of the
// documented rules draws them: they may never change, or records would not run again.
TEST(Sensitivity_Design, GoldenPoints) {
    // Three inputs, the dummy being the last. The expected rows below depend on this order as well
    // as on the seed, because an input's place decides which coordinate it is drawn from.
    const std::vector<TInteger_Range> ranges = {{0, 9}, {-5, 5}, Dummy_Range};
    // Two base points of three inputs give 2 * (3 + 2) = 10 rows. In the first block A is {8, -3,
    // 735145} and B is {2, 5, 838745}, and the three rows between them are A with one value taken
    // from B. The second block's dummy lies 500000 lower in both A and B, half its range, just as
    // Sobol points 0 and 1 lie half apart.
    EXPECT_EQ(Rows(TSaltelli_Design::Draw(7, 2, ranges), 3),
              (std::vector<std::vector<int32_t>>{{8, -3, 735145},
                                                 {2, -3, 735145},
                                                 {8, 5, 735145},
                                                 {8, -3, 838745},
                                                 {2, 5, 838745},
                                                 {3, 2, 235145},
                                                 {7, 2, 235145},
                                                 {3, 0, 235145},
                                                 {3, 2, 338745},
                                                 {7, 0, 338745}}));
    // Two trajectories on four levels give 2 * (3 + 1) = 8 rows. The grid of -5..5 is -5, -2, 2,
    // 5, so the first move, -2 to 5, goes from level 1 to level 3. In the second trajectory 2 to
    // -5 goes down from level 2 to level 0: moves of two levels in either direction are valid.
    EXPECT_EQ(Rows(TMorris_Design::Draw(7, 2, 4, ranges), 3),
              (std::vector<std::vector<int32_t>>{{0, -2, 0},
                                                 {0, 5, 0},
                                                 {0, 5, 666667},
                                                 {6, 5, 666667},
                                                 {0, 2, 1000000},
                                                 {6, 2, 1000000},
                                                 {6, -5, 1000000},
                                                 {6, -5, 333333}}));
    // With six levels the move is three: the dummy goes from 0 to 3/5 of 1000000. In the range
    // 1..2, levels 0 to 2 round to 1 and levels 3 to 5 round to 2, so a move of half the grid
    // changes the value even where a range has far fewer integers than levels.
    EXPECT_EQ(Rows(TMorris_Design::Draw(7, 1, 6, {{1, 2}, Dummy_Range}), 2),
              (std::vector<std::vector<int32_t>>{{1, 0}, {1, 600000}, {2, 600000}}));
}

// Every trajectory starts on the grid's lower or upper part and moves each input once, by half
// the grid, so that each step is one input's elementary effect.
TEST(Sensitivity_Design, MorrisTrajectoriesMoveEachInputOnceByHalfTheGrid) {
    // The narrow range 1..2 makes several levels share one value, and the full 32-bit range makes
    // the difference of two values too large for an int32_t. Both are places where a step could be
    // lost or wrap.
    const std::vector<TInteger_Range> ranges = {
        {0, 9}, {1, 2}, {-7, 100}, {INT32_MIN, INT32_MAX}, Dummy_Range};
    // The level counts are even, so half the grid is a whole number of levels. With two levels
    // that half is a single step from one end to the other.
    for (const uint64_t levels : {2u, 4u, 6u, 10u})
        for (const uint64_t seed : {0ull, 5ull, 18446744073709551615ull}) {
            const uint64_t trajectories = 20;
            // Five inputs make six points per trajectory, hence 20 * 6 = 120 rows. Drawing again
            // with the same arguments has to give equal rows, since a record is checked and run
            // again from its seed.
            const auto rows = Rows(TMorris_Design::Draw(seed, trajectories, levels, ranges), 5);
            ASSERT_EQ(rows.size(), trajectories * 6);
            EXPECT_EQ(rows, Rows(TMorris_Design::Draw(seed, trajectories, levels, ranges), 5));
            // The grid's values of each input and the level each value is.
            std::vector<std::map<int32_t, uint64_t>> grid(5);
            // Where levels share a value, the last one written stays. For 1..2 on ten levels, 1
            // maps to level 4 and 2 to level 9, whose distance is still 5, half of ten, so the
            // jump check below holds for shared values too.
            for (size_t i = 0; i < 5; ++i)
                for (uint64_t l = 0; l < levels; ++l)
                    grid[i][Nearest_In_Range(ranges[i], l, levels - 1)] = l;
            for (uint64_t t = 0; t < trajectories; ++t) {
                // Kept for the whole trajectory and not per step. An insert that fails means an
                // input moved a second time, and a size equal to the step number means that
                // exactly one new input moved in each step so far, so after step 5 all five have
                // moved once.
                std::set<size_t> moved;
                for (size_t step = 1; step <= 5; ++step) {
                    const auto& a = rows[t * 6 + step - 1];
                    const auto& b = rows[t * 6 + step];
                    for (size_t i = 0; i < 5; ++i) {
                        ASSERT_TRUE(grid[i].contains(a[i])) << a[i];
                        if (a[i] == b[i]) continue;
                        EXPECT_TRUE(moved.insert(i).second) << "input " << i << " moved twice";
                        // Levels are unsigned, so both are made signed before the subtraction: a
                        // move from level 3 down to level 1 is -2, not a huge number. Comparing
                        // levels rather than values keeps the check independent of how the range
                        // rounds.
                        const int64_t jump = int64_t(grid[i][b[i]]) - int64_t(grid[i][a[i]]);
                        EXPECT_EQ(jump < 0 ? -jump : jump, int64_t(levels / 2));
                    }
                    EXPECT_EQ(moved.size(), step) << "step " << step << " of trajectory " << t;
                }
            }
        }
}

// AB_i is A with input i from B; every value within its range.
TEST(Sensitivity_Design, SaltelliBlocksAreAThenABThenB) {
    // Four inputs, the dummy included, make blocks of 4 + 2 = 6 rows, so 64 base points give 384
    // rows.
    const std::vector<TInteger_Range> ranges = {{0, 9}, {1, 2}, {-7, 100}, Dummy_Range};
    const uint64_t n = 64;
    const auto rows = Rows(TSaltelli_Design::Draw(3, n, ranges), 4);
    ASSERT_EQ(rows.size(), n * 6);
    std::set<std::vector<int32_t>> a_points;
    for (uint64_t j = 0; j < n; ++j) {
        // Within block j, A is row 0, the mixed points are rows 1 to 4 and B is row 5. The Sobol
        // indices are computed by these offsets, so a changed order would pair the wrong outcomes
        // without any error showing.
        const auto& a = rows[j * 6];
        const auto& b = rows[j * 6 + 5];
        a_points.insert(a);
        for (size_t i = 0; i < 4; ++i) {
            // The expected point is built from A and B of the same block and compared whole, which
            // also shows that the other three inputs were left as in A.
            std::vector<int32_t> ab = a;
            ab[i] = b[i];
            EXPECT_EQ(rows[j * 6 + 1 + i], ab) << "block " << j << " input " << i;
            EXPECT_GE(a[i], ranges[i].first);
            EXPECT_LE(b[i], ranges[i].second);
        }
    }
    EXPECT_GT(a_points.size(), n / 2); // points, not one point again and again
    // Another seed must move the points. Without that, repeating an experiment under a new seed
    // would sample the same places of the input space.
    EXPECT_NE(TSaltelli_Design::Draw(3, n, ranges), TSaltelli_Design::Draw(4, n, ranges));
}

// The indices from the raw table, in NumPy, as SALib computes them (docs/designs_and_statistics.md
// has the formulas): a combination's outcome is the mean of its runs' last rows; the bootstrap
// draws its base points with SplitMix64 as the documentation says. Prints one line per row
// that does not agree to the printed digits, and "rows N" at the end.
const char* const Check_Script = R"PY(
import csv, re, sys
import numpy as np

table, sensitivity, method, reps, seed, until = sys.argv[1:7]
reps, seed = int(reps), int(seed)
inputs = [(k, int(lo), int(hi)) for k, lo, hi in (r.split(":") for r in sys.argv[7].split(","))]
keys = [k for k, _, _ in inputs]
rows = list(csv.DictReader(open(table, newline="")))
columns = list(rows[0].keys())
metrics = columns[columns.index("tick") + 1:]
last = {}
for r in rows:
    last[int(r["run"])] = r
runs = sorted(last)
assert runs == list(range(1, len(runs) + 1))
combinations = len(runs) // reps
outcomes = metrics + (["ticks_run"] if until else [])
Y = np.zeros((combinations, len(outcomes)))
X = np.zeros((combinations, len(keys)), dtype=np.int64)
censored = 0
for run in runs:
    r = last[run]
    c = int(r["combination"]) - 1 if "combination" in r else (run - 1) // reps
    Y[c] += [float(r[m]) for m in metrics] + ([float(r["tick"])] if until else [])
    X[c] = [int(r[k]) for k in keys]
    if until:
        metric, op, value = re.fullmatch(r"(\w+)(<=|>=|<|>|=)(-?\d+)", until).groups()
        v, w = int(r[metric]), int(value)
        met = {"<": v < w, "<=": v <= w, "=": v == w, ">=": v >= w, ">": v > w}[op]
        censored += not met
Y /= reps
k = len(keys)
expected = {}
if method == "morris":
    header = "outcome,input,mu,mu_star,sigma"
    R = combinations // (k + 1)
    ee = np.zeros((R, len(outcomes), k))
    for t in range(R):
        for s in range(1, k + 1):
            a, b = t * (k + 1) + s - 1, t * (k + 1) + s
            moved = np.flatnonzero(X[b] != X[a])
            assert len(moved) == 1, (a, b)
            i = moved[0]
            ee[t, :, i] = (Y[b] - Y[a]) * (inputs[i][2] - inputs[i][1]) / (X[b, i] - X[a, i])
    mu, mu_star = ee.mean(axis=0), np.abs(ee).mean(axis=0)
    sigma = ee.std(axis=0, ddof=1) if R > 1 else np.full(mu.shape, np.nan)
    for o, name in enumerate(outcomes):
        for i, key in enumerate(keys):
            expected[(name, key)] = [mu[o, i], mu_star[o, i], sigma[o, i]]
else:
    header = "outcome,input,S1,S1_low,S1_high,ST,ST_low,ST_high"
    step = k + 2
    N = combinations // step
    A, B = Y[0::step], Y[step - 1::step]
    AB = [Y[i + 1::step] for i in range(k)]
    centre = Y.mean(axis=0)

    def indices(index, i):
        a, b, ab = A[index], B[index], AB[i][index]
        v = np.var(np.concatenate([a, b], axis=-2), axis=-2)
        with np.errstate(divide="ignore", invalid="ignore"):
            s1 = np.mean((b - centre) * (ab - a), axis=-2) / v
            st = 0.5 * np.mean((a - ab) ** 2, axis=-2) / v
        return np.where(v > 0, s1, np.nan), np.where(v > 0, st, np.nan)

    mask, state = (1 << 64) - 1, seed ^ 0x426F6F7473747261

    def next64():
        global state
        state = (state + 0x9E3779B97F4A7C15) & mask
        z = state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & mask
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & mask
        return z ^ (z >> 31)

    def below(n):
        while True:
            x = next64()
            if x >= (1 << 64) % n:
                return x % n

    resamples = np.array([[below(N) for _ in range(N)] for _ in range(1000)])
    z = 1.959963984540054
    for i, key in enumerate(keys):
        s1, st = indices(np.arange(N), i)
        b1, bt = indices(resamples, i)
        for o, name in enumerate(outcomes):
            cells = []
            for value, boot in ((s1[o], b1[:, o]), (st[o], bt[:, o])):
                boot = boot[~np.isnan(boot)]
                sd = boot.std(ddof=1) if len(boot) > 1 else np.nan
                cells += [value, value - z * sd, value + z * sd]
            expected[(name, key)] = cells
if until:
    header += ",censored"
lines = open(sensitivity).read().split("\n")
assert lines[0] == header, lines[0]
assert lines[-1] == ""
checked = 0
for line in lines[1:-1]:
    cells = line.split(",")
    want = expected.pop((cells[0], cells[1]))
    if until:
        if int(cells[-1]) != censored:
            print("censored", cells[-1], "where NumPy counts", censored)
        cells = cells[:-1]
    for got, value in zip(cells[2:], want):
        if np.isnan(value) if isinstance(value, float) else False:
            ok = got == ""
        else:
            ok = got != "" and abs(float(got) - value) <= 5.0001e-7 and len(got.split(".")[1]) == 6
        if not ok:
            print("row", cells[0], cells[1], "has", got, "where NumPy gives", repr(value))
    checked += 1
assert not expected, expected
print("rows", checked)
)PY";

// Runs the simulator inside the test's own folder, so bare names such as t.csv in a command land
// in Dir and are read back from there. Err and Out hold the output of the latest Sim call only, so
// they have to be checked or copied before the next one.
class Sensitivity_Run : public sim_process::Folder {
  protected:
    int Sim(const std::string& args) {
        const sim_process::Result r = sim_process::Run(sim_process::Words(args), Dir);
        Err = r.err;
        Out = r.out;
        return r.status;
    }
    // Whether /usr/bin/python3 has NumPy.
    static bool Have_Numpy() { return Python({"-c", "import numpy"}).status == 0; }
    // The empty default folder serves calls that touch no files, such as the import probe above.
    // The checking script is given Dir, because its arguments are names relative to it.
    static sim_process::Result Python(const std::vector<std::string>& args,
                                      const std::string& dir = "") {
        return sim_process::Run_Program("/usr/bin/python3", args, dir);
    }
    // The rows of a CSV file by its first two cells.
    std::map<std::string, std::vector<std::string>> By_Outcome_And_Input(const std::string& name) {
        // The key is the first two cells joined by a comma, as in "hill_size,roz_velbor", so lines
        // need at least two cells. Should two rows have the same key, the later one replaces the
        // earlier.
        std::map<std::string, std::vector<std::string>> rows;
        std::istringstream in(Slurp(Dir + "/" + name));
        std::string line;
        // The header is read and dropped, since callers address the cells by position.
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::vector<std::string> cells;
            std::istringstream cells_in(line);
            for (std::string cell; std::getline(cells_in, cell, ',');)
                cells.push_back(cell);
            // getline yields nothing after a final comma, so an empty last cell would vanish:
            // "a,b,1,2," splits into four cells and not five. An index that cannot be computed is
            // written as an empty cell, which makes this a real case for the last column.
            if (line.ends_with(',')) cells.push_back("");
            rows[cells[0] + "," + cells[1]] = cells;
        }
        return rows;
    }
    std::string Err, Out;
};

// The method, repetitions, until and inputs repeat what the sample and options already say,
// because the script is told them as arguments and does not read them from the experiment's
// record. A change to one side has to be made on the other.
struct Numpy_Case {
    const char* name;
    const char* method;
    const char* sample;
    const char* options; // beside --seed 3 and the sample
    uint64_t repetitions;
    // The script splits this into a metric, one of <, <=, =, >= or > and an integer, and tests it
    // on the last row of a run to count the censored ones. When it is empty, the script expects
    // neither the ticks_run outcome nor the censored column.
    const char* until;  // metric=value, or empty
    // The order must be that of the design: for Sobol the script takes the mixed points of input i
    // from row i + 1 of a block. For Morris the ends scale the effects: a change in outcome is
    // multiplied by (high - low) / (the input's step).
    const char* inputs; // key:low:high,... the dummy's last
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// base beside the one the folder fixture already has.
class Sensitivity_Numpy : public Sensitivity_Run,
                          public ::testing::WithParamInterface<Numpy_Case> {};

TEST_P(Sensitivity_Numpy, IndicesAgreeWithNumpyToThePrintedDigits) {
    // A machine without NumPy cannot do the comparison, so the test is skipped there instead of
    // failing.
    if (!Have_Numpy()) GTEST_SKIP() << "no /usr/bin/python3 with NumPy";
    const Numpy_Case& c = GetParam();
    // The raw table and the indices come from one command, so both describe the same runs. The
    // seed 3 is fixed here and handed to the script again below, where it starts the bootstrap's
    // random numbers.
    const std::string command = "--seed 3 --quiet --sample " + std::string(c.sample) + " " +
                                c.options + " --repetitions " + std::to_string(c.repetitions) +
                                (*c.until ? std::string(" --until '") + c.until + "'" : "") +
                                " --table t.csv --sensitivity s.csv";
    ASSERT_EQ(Sim(command), 0) << command << "\n" << Err;
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before Python opens it.
    std::ofstream(Dir + "/check.py") << Check_Script;
    // The script draws one set of 1000 resamples and uses it for all inputs and outcomes. The
    // program's intervals agree only if it does the same; fresh draws for each input would shift
    // the bounds by more than the printed digits allow.
    const sim_process::Result r = Python({"check.py", "t.csv", "s.csv", c.method,
                                          std::to_string(c.repetitions), "3", c.until, c.inputs},
                                         Dir);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Inputs are separated by commas, so there is one more input than commas:
    // "num_eggs:1:9,num_tolvek:10:60,dummy:0:1000000" has two commas and three inputs.
    const size_t inputs = size_t(std::count(c.inputs, c.inputs + std::strlen(c.inputs), ',')) + 1;
    // Eight metrics, plus ticks_run when --until is given. A metric added to the simulator's
    // outputs changes this number.
    const size_t outcomes = 8 + (*c.until ? 1 : 0);
    // A row that disagrees is printed but leaves the script's exit status at 0, so the whole
    // output is compared and not just its end. The morris case must print exactly "rows 24", from
    // 8 outcomes and 3 inputs, and sobol_until_same_seeds "rows 18", from 9 and 2.
    EXPECT_EQ(r.out, "rows " + std::to_string(outcomes * inputs) + "\n") << Slurp(Dir + "/s.csv");
}

// The sizes follow from the inputs with the dummy counted: morris:6 has 6 * 4 = 24 points, or 48
// runs at two repetitions, and sobol:12 with two inputs has 12 * 4 = 48 points, or 96 runs. Twelve
// is no power of two, so that case also covers a Sobol design cut off inside a doubling.
INSTANTIATE_TEST_SUITE_P(
    Table, Sensitivity_Numpy,
    ::testing::Values(Numpy_Case{"morris", "morris", "morris:6",
                                 "--ticks 300 --vary num_eggs=1..9 --vary num_tolvek=10..60", 2, "",
                                 "num_eggs:1:9,num_tolvek:10:60,dummy:0:1000000"},
                      // Six levels, one repetition, the tick --until is met as an outcome: 3 of the
                      // 20 runs never meet it and count at their last tick.
                      Numpy_Case{"morris_until", "morris", "morris:5:6",
                                 "--ticks 400 --vary num_tolvek=10..40 --vary roz_velbor=30..99", 1,
                                 "hill_woods>=90",
                                 "num_tolvek:10:40,roz_velbor:30:99,dummy:0:1000000"},
                      Numpy_Case{"sobol", "sobol", "sobol:16",
                                 "--ticks 300 --vary num_eggs=1..9 --vary roz_velbor=30..99", 2, "",
                                 "num_eggs:1:9,roz_velbor:30:99,dummy:0:1000000"},
                      // 26 of the 96 runs censored.
                      Numpy_Case{"sobol_until_same_seeds", "sobol", "sobol:12",
                                 "--ticks 400 --vary num_tolvek=10..40 --same-seeds", 2,
                                 "hill_woods>=90", "num_tolvek:10:40,dummy:0:1000000"}),
    [](const auto& info) { return std::string(info.param.name); });

// The dummy input no setting reads: on the same seeds the runs it tells apart are the same runs,
// so each of its indices is 0 exactly; on seeds of their own its S1 interval holds 0, while
// roz_velbor's on the hill's size does not.
TEST_F(Sensitivity_Run, TheDummyShowsTheNoiseFloor) {
    // Shared by the three experiments below. They all write s.csv, each over the one before, while
    // their indices go to files of their own.
    const std::string e = "--seed 2 --ticks 300 --vary num_eggs=1..9 --vary roz_velbor=30..99 "
                          "--summary s.csv --quiet";
    // On the same seeds, two points that differ only in the dummy give identical outcomes, so a
    // Morris effect is 0 / step and the Sobol differences AB - A are 0. The third command leaves
    // out --same-seeds, so there the same two points differ by chance.
    ASSERT_EQ(Sim(e + " --sample morris:8 --same-seeds --sensitivity m.csv"), 0) << Err;
    ASSERT_EQ(Sim(e + " --sample sobol:16 --same-seeds --sensitivity a.csv"), 0) << Err;
    ASSERT_EQ(Sim(e + " --sample sobol:32 --sensitivity b.csv"), 0) << Err;
    size_t dummies = 0;
    // The number is the count of index columns after the two names: mu, mu_star and sigma for
    // Morris, and S1 and ST with their two bounds for Sobol. The bounds are 0 as well, because
    // resampling zeros gives a spread of 0.
    for (const auto& [file, indices] : {std::pair{"m.csv", 3}, std::pair{"a.csv", 6}})
        for (const auto& [name, cells] : By_Outcome_And_Input(file)) {
            if (!name.ends_with(",dummy")) continue;
            // Comparing text also rules out "-0.000000" and an empty cell. Sobol cells are empty
            // for an outcome with no variance, so the ranges and ticks above must keep all
            // outcomes varying.
            EXPECT_EQ(std::vector<std::string>(cells.begin() + 2, cells.end()),
                      std::vector<std::string>(size_t(indices), "0.000000"))
                << file << " " << name;
        }
    const auto b = By_Outcome_And_Input("b.csv");
    for (const auto& [name, cells] : b) {
        // Two names and six figures. Stopping here keeps the fixed positions below inside the row.
        ASSERT_EQ(cells.size(), 8u) << name;
        if (!name.ends_with(",dummy")) continue;
        ++dummies;
        EXPECT_LE(std::stod(cells[3]), 0.0) << name;
        EXPECT_GE(std::stod(cells[4]), 0.0) << name;
        // An interval of no width at 0 would pass the two checks above, so this one demands that
        // the separate seeds really produced noise.
        EXPECT_LT(std::stod(cells[3]), std::stod(cells[4])) << name << ": no noise at all";
    }
    // One dummy row for each of the eight metrics. Without this count, a file lacking the dummy
    // would pass the loop with nothing checked.
    EXPECT_EQ(dummies, 8u);
    // Cell 3 is the lower bound of S1. Above 0, it says the effect of roz_velbor stands clear of
    // the noise that the dummy's interval shows.
    EXPECT_GT(std::stod(b.at("hill_size,roz_velbor")[3]), 0.0);
}

// A sensitivity design is an experiment like any other: its shards resume and merge, its record
// runs again and its table is drawn again, each into the same indices; a changed sample is
// another experiment.
TEST_F(Sensitivity_Run, ShardsResumeMergeAndRecordsGiveTheSameIndices) {
    for (const std::string sample : {"morris:3", "sobol:6"}) {
        // The sample has to stay the last word of this command, because the changed command
        // further down cuts it off at the last space.
        const std::string e = "--seed 4 --ticks 200 --repetitions 2 --same-seeds --quiet "
                              "--vary num_eggs=1..9 --vary roz_velbor=30..99 --sample " +
                              sample;
        // The unsplit experiment is the reference: its table, summary and indices are what the
        // merge, the redrawn table and the repeated record are compared with, byte for byte.
        ASSERT_EQ(Sim(e + " --table w.csv --summary ws.csv --sensitivity wi.csv"), 0) << Err;
        ASSERT_EQ(Sim(e + " --shard 1/2 --table p1.csv"), 0) << Err;
        ASSERT_EQ(Sim(e + " --shard 2/2 --table p2.csv"), 0) << Err;
        // The shard is already finished, so resuming it has no run left to do, and the figure
        // ran=0 on the standard output shows that none was repeated.
        ASSERT_EQ(Sim(e + " --shard 2/2 --table p2.csv --resume"), 0) << Err;
        EXPECT_NE(Out.find(" ran=0 "), std::string::npos) << Out;
        // Taken before the refused command, so that the comparison afterwards shows the journal
        // was left as it was.
        const std::string journal = Slurp(Dir + "/p1.csv.journal");
        // morris:3:6 has as many points as morris:3, since the count depends on the trajectories
        // and inputs alone. Counting runs could not tell the two apart, so the sample itself has
        // to be compared. sobol:7 changes the count as well.
        const std::string other = sample == "morris:3" ? "morris:3:6" : "sobol:7";
        EXPECT_EQ(Sim(e.substr(0, e.rfind(' ')) + " " + other +
                      " --shard 1/2 --table p1.csv "
                      "--resume"),
                  2);
        EXPECT_NE(Err.find("this command has '--sample {"), std::string::npos) << Err;
        EXPECT_EQ(Slurp(Dir + "/p1.csv.journal"), journal);
        // No sample is named here: the merge has to find the design in its parts to know which
        // runs form a trajectory or a block.
        ASSERT_EQ(Sim("--merge p1.csv p2.csv --table m.csv --sensitivity mi.csv"), 0) << Err;
        EXPECT_EQ(Slurp(Dir + "/m.csv"), Slurp(Dir + "/w.csv")) << sample;
        EXPECT_EQ(Slurp(Dir + "/mi.csv"), Slurp(Dir + "/wi.csv")) << sample;
        ASSERT_EQ(Sim("--merge w.csv --sensitivity ti.csv"), 0) << Err;
        EXPECT_EQ(Slurp(Dir + "/ti.csv"), Slurp(Dir + "/wi.csv")) << sample;
        // The record names the outputs of the first run, so running it again writes ws.csv and
        // wi.csv once more. In a folder of its own it cannot overwrite the files it is compared
        // with.
        std::filesystem::create_directory(Dir + "/again");
        const sim_process::Result again =
            sim_process::Run({"--experiment", "../w.csv.meta.json", "--quiet"}, Dir + "/again");
        ASSERT_EQ(again.status, 0) << again.err;
        EXPECT_EQ(Slurp(Dir + "/again/wi.csv"), Slurp(Dir + "/wi.csv")) << sample;
        EXPECT_EQ(Slurp(Dir + "/again/ws.csv"), Slurp(Dir + "/ws.csv")) << sample;
        std::filesystem::remove_all(Dir + "/again");
        // The second sample uses the same file names, so the journals of the first are cleared
        // away before the loop comes round.
        for (const char* part : {"/p1.csv.journal", "/p2.csv.journal"})
            std::filesystem::remove(Dir + part);
    }
}

// The parts or the table of an experiment that is no sensitivity design have no indices.
TEST_F(Sensitivity_Run, MergesOfOtherExperimentsAreRefused) {
    // A plain grid of two values, which has neither trajectories nor blocks. It is prepared both
    // as shards and as one table, because the two kinds of merge are refused with different
    // messages, and only the second names the file.
    const std::string e = "--seed 4 --ticks 20 --quiet --vary num_eggs=1,2";
    ASSERT_EQ(Sim(e + " --shard 1/2 --table p1.csv"), 0) << Err;
    ASSERT_EQ(Sim(e + " --shard 2/2 --table p2.csv"), 0) << Err;
    ASSERT_EQ(Sim(e + " --table t.csv"), 0) << Err;
    EXPECT_EQ(Sim("--merge p1.csv p2.csv --sensitivity i.csv"), 2);
    EXPECT_EQ(Err, "velbor-sim: option --sensitivity: the merged experiment is no sensitivity "
                   "design (--sample morris:R or sobol:N)\n");
    EXPECT_EQ(Sim("--merge t.csv --sensitivity i.csv"), 2);
    EXPECT_EQ(Err, "velbor-sim: option --sensitivity: the experiment of table t.csv is no "
                   "sensitivity design (--sample morris:R or sobol:N)\n");
    // Checked once after both commands, so neither of them may have left an output behind.
    EXPECT_FALSE(std::filesystem::exists(Dir + "/i.csv"));
}

// A record whose design is not what its sample draws from its seed would give indices of a
// design they do not assume: refused before any run.
TEST_F(Sensitivity_Run, ARecordWhoseRowsAreNotItsSamplesIsRefused) {
    // A small valid record to alter: two trajectories over num_eggs and the dummy, 2 * 3 = 6 runs.
    ASSERT_EQ(Sim("--seed 4 --ticks 20 --quiet --vary num_eggs=1..9 --sample morris:2 "
                  "--summary s.csv --sensitivity i.csv"),
              0)
        << Err;
    const QJsonObject record =
        QJsonDocument::fromJson(QByteArray::fromStdString(Slurp(Dir + "/s.csv.meta.json")))
            .object();
    // Each change edits the experiment part of a fresh copy of the record. The lambdas capture
    // nothing, which is what lets them be stored as plain function pointers.
    struct Change {
        const char* name;
        void (*change)(QJsonObject& experiment);
        const char* message;
    };
    const Change changes[] = {
        {"a_row",
         [](QJsonObject& x) {
             // All rows after a separator that start with 4 are changed to 5. This relies on seed
             // 4 drawing a num_eggs of 4 after the first row; otherwise the text would stay as it
             // was and the record would be valid.
             QString rows = x["design-rows"].toString();
             rows.replace(";4,", ";5,");
             x["design-rows"] = rows;
         },
         "its experiment's design-rows are not the points its sample"},
        {"the_levels",
         [](QJsonObject& x) {
             // toObject returns a copy, so the edited sample has to be put back into x. The rows
             // are left alone here, but drawing them again on six levels gives other points, hence
             // the same message as for an edited row.
             QJsonObject sample = x["sample"].toObject();
             sample["levels"] = "6";
             x["sample"] = sample;
         },
         "its experiment's design-rows are not the points its sample"},
        {"the_dummy_range",
         [](QJsonObject& x) {
             QJsonObject sample = x["sample"].toObject();
             QJsonArray ranges = sample["ranges"].toArray();
             // Index 1 is the dummy, which follows the one varied key. Its range is fixed at 0 to
             // 1000000, so a narrower one is refused as a malformed sample before any points are
             // compared.
             ranges[1] = QJsonObject{{"key", "dummy"}, {"low", 0}, {"high", 9}};
             sample["ranges"] = ranges;
             x["sample"] = sample;
         },
         "its experiment's sample is not of its kind"},
        {"no_tags", [](QJsonObject& x) { x.remove("design-tags"); },
         "its experiment's design-rows is not of its kind"},
    };
    for (const Change& c : changes) {
        // Starting from the untouched record for each case keeps the changes from adding up, so
        // each message belongs to its own change.
        QJsonObject changed = record;
        QJsonObject experiment = changed["experiment"].toObject();
        c.change(experiment);
        changed["experiment"] = experiment;
        std::ofstream(Dir + "/changed.json") << QJsonDocument(changed).toJson().toStdString();
        // A new summary name is given so that a run that was wrongly started would leave a file,
        // which the last check of the loop looks for.
        EXPECT_EQ(Sim("--experiment changed.json --summary again.csv"), 2) << c.name;
        EXPECT_NE(Err.find(c.message), std::string::npos) << c.name << ": " << Err;
        EXPECT_EQ(std::count(Err.begin(), Err.end(), '\n'), 1) << Err;
        EXPECT_FALSE(std::filesystem::exists(Dir + "/again.csv"));
    }
}

// A tag is a column of the outputs that changes no run: the runs are those of the design
// without it.
TEST_F(Sensitivity_Run, TagsAreCarriedIntoTheOutputsAndSetNothing) {
    // The header says Grp while the option says grp: the names match regardless of case, and the
    // outputs use the option's spelling. The last two rows have the same settings and differ only
    // in the tag.
    std::ofstream(Dir + "/tagged.csv") << "num_eggs,Grp,num_tolvek\n1,7,20\n3,8,30\n3,9,30\n";
    std::ofstream(Dir + "/plain.csv") << "num_eggs,num_tolvek\n1,20\n3,30\n3,30\n";
    const std::string e = "--seed 6 --ticks 100 --every 50 --repetitions 2 --quiet";
    // Three kinds of output are written at once because the tag's column has to appear in all of
    // them, and not at the same place.
    ASSERT_EQ(Sim(e + " --design tagged.csv --design-tags grp --table t.csv --summary s.csv "
                      "--stats x.csv --stats-format long"),
              0)
        << Err;
    ASSERT_EQ(Sim(e + " --design plain.csv --table pt.csv --summary ps.csv --stats px.csv "
                      "--stats-format long"),
              0)
        << Err;
    // The tag's column, as --design-tags spells it, taken out leaves the plain design's files.
    for (const auto& [tagged, plain, column] :
         {std::tuple{"t.csv", "pt.csv", 4}, std::tuple{"s.csv", "ps.csv", 4},
          std::tuple{"x.csv", "px.csv", 2}}) {
        std::istringstream in(Slurp(Dir + "/" + tagged));
        std::string without, line;
        for (bool header = true; std::getline(in, line); header = false) {
            std::vector<std::string> cells;
            std::istringstream cells_in(line);
            for (std::string cell; std::getline(cells_in, cell, ',');)
                cells.push_back(cell);
            if (line.ends_with(',')) cells.push_back("");
            if (header) {
                EXPECT_EQ(cells[size_t(column)], "grp") << tagged;
            }
            cells.erase(cells.begin() + column);
            for (size_t i = 0; i < cells.size(); ++i)
                without += (i ? "," : "") + cells[i];
            without += "\n";
        }
        EXPECT_EQ(without, Slurp(Dir + "/" + plain)) << tagged;
    }
    // Rows that differ only in the tag are combinations of their own.
    const auto summary = Slurp(Dir + "/s.csv");
    EXPECT_NE(summary.find("\n3,8,2,3,8,30,"), std::string::npos) << summary;
    EXPECT_NE(summary.find("\n5,10,3,3,9,30,"), std::string::npos) << summary;
    // The record runs again without the file.
    std::filesystem::remove(Dir + "/tagged.csv");
    std::filesystem::create_directory(Dir + "/again");
    const sim_process::Result again =
        sim_process::Run({"--experiment", "../t.csv.meta.json", "--quiet"}, Dir + "/again");
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(Slurp(Dir + "/again/s.csv"), summary);
}

// Refused before any run: nothing is written, and the one line says why.
struct Chart_Case {
    const char* name;
    const char* sample;
    const char* metric; // the chart's outcome
    // The note of an input from its row of the indices: the cells it shows.
    std::string (*note)(const std::vector<std::string>& cells);
};

// "12.3": three significant digits.
std::string Digits3(const std::string& cell) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", std::stod(cell));
    return text;
}

// "-0.26": two decimals.
std::string Decimals2(const std::string& cell) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", std::stod(cell));
    return text;
}

class Sensitivity_Chart : public Sensitivity_Run,
                          public ::testing::WithParamInterface<Chart_Case> {};

// With --sensitivity, each panel of a design's chart is titled by its input's index of the
// chart's outcome, the dummy's too; the size refused before any run is one that then holds the
// titles (the room for them is kept before they are known).
TEST_P(Sensitivity_Chart, PanelTitlesCarryTheIndexOfTheChartsOutcome) {
    const Chart_Case& c = GetParam();
    const std::string e = std::string("--seed 6 --ticks 300 --quiet --sample ") + c.sample +
                          " --vary num_vetvicek=10..99 --vary roz_velbor=30..99 --plot-metrics " +
                          c.metric + " --sensitivity i.csv --plot c.svg";
    ASSERT_EQ(Sim(e + " --plot-size 320x320"), 2) << Err;
    const std::string from = "the smallest size that works at width 320 is ";
    ASSERT_NE(Err.find(from), std::string::npos) << Err;
    const std::string least = Err.substr(Err.find(from) + from.size());
    ASSERT_EQ(Sim(e + " --plot-size " + least.substr(0, least.find('\n'))), 0) << Err;
    const std::string svg = Slurp(Dir + "/c.svg");
    std::string texts; // every text of the chart, a title's wrapped lines joined again
    for (size_t at = 0; (at = svg.find("<text", at)) != std::string::npos;) {
        const size_t open = svg.find('>', at), close = svg.find("</text>", at);
        ASSERT_NE(close, std::string::npos);
        texts += " " + svg.substr(open + 1, close - open - 1);
        at = close;
    }
    const auto rows = By_Outcome_And_Input("i.csv");
    for (const char* input : {"num_vetvicek", "roz_velbor", "dummy"}) {
        const std::string title =
            std::string(input) + ": " + c.note(rows.at(std::string(c.metric) + "," + input));
        EXPECT_NE(texts.find(" " + title), std::string::npos) << title << " in" << texts;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Sensitivity_Chart,
                         ::testing::Values(Chart_Case{"morris_mu_star", "morris:6", "living_ants",
                                                      [](const std::vector<std::string>& cells) {
                                                          return "mu* " + Digits3(cells[3]);
                                                      }},
                                           Chart_Case{"sobol_s1_and_st", "sobol:16", "hill_woods",
                                                      [](const std::vector<std::string>& cells) {
                                                          return "S1 " + Decimals2(cells[2]) +
                                                                 " [" + Decimals2(cells[3]) + ", " +
                                                                 Decimals2(cells[4]) + "], ST " +
                                                                 Decimals2(cells[5]) + " [" +
                                                                 Decimals2(cells[6]) + ", " +
                                                                 Decimals2(cells[7]) + "]";
                                                      }}),
                         [](const auto& info) { return std::string(info.param.name); });

struct Refused_Case {
    const char* name;
    const char* args; // {D} holds good.csv (num_eggs) and tagged.csv (num_eggs, grp, other)
    const char* message;
};

class Sensitivity_Refused : public sim_process::Folder,
                            public ::testing::WithParamInterface<Refused_Case> {};

TEST_P(Sensitivity_Refused, ExitsTwoBeforeAnyRun) {
    std::ofstream(Dir + "/good.csv") << "num_eggs\n1\n2\n";
    std::ofstream(Dir + "/tagged.csv") << "num_eggs,grp,other\n1,7,0\n2,8,0\n";
    const std::string before = Listing();
    const sim_process::Result r = sim_process::Run(sim_process::Words(
        In("--seed 1 --ticks 5 --summary {D}/s.csv " + std::string(GetParam().args))));
    EXPECT_EQ(r.status, 2) << r.err;
    EXPECT_EQ(r.err, Text_In("velbor-sim: " + std::string(GetParam().message) + "\n"));
    EXPECT_EQ(Listing(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Sensitivity_Refused,
    ::testing::Values(
        Refused_Case{"morris_zero", "--sample morris:0 --vary num_eggs=1..3",
                     "option --sample takes morris:R or morris:R:LEVELS with R from 1 to 1000000 "
                     "and LEVELS an even number from 2 to 1000, not 'morris:0'"},
        Refused_Case{"morris_odd_levels", "--sample morris:2:5 --vary num_eggs=1..3",
                     "option --sample takes morris:R or morris:R:LEVELS with R from 1 to 1000000 "
                     "and LEVELS an even number from 2 to 1000, not 'morris:2:5'"},
        Refused_Case{"morris_levels_past_1000", "--sample morris:2:1002 --vary num_eggs=1..3",
                     "option --sample takes morris:R or morris:R:LEVELS with R from 1 to 1000000 "
                     "and LEVELS an even number from 2 to 1000, not 'morris:2:1002'"},
        Refused_Case{"morris_four_parts", "--sample morris:2:4:1 --vary num_eggs=1..3",
                     "option --sample takes morris:R or morris:R:LEVELS with R from 1 to 1000000 "
                     "and LEVELS an even number from 2 to 1000, not 'morris:2:4:1'"},
        Refused_Case{"sobol_zero", "--sample sobol:0 --vary num_eggs=1..3",
                     "option --sample takes sobol:N with N from 1 to 1000000, not 'sobol:0'"},
        Refused_Case{"sobol_levels", "--sample sobol:4:4 --vary num_eggs=1..3",
                     "option --sample takes sobol:N with N from 1 to 1000000, not 'sobol:4:4'"},
        Refused_Case{"range_of_one_value",
                     "--sample sobol:4 --vary num_eggs=1..3 --vary "
                     "num_tolvek=5..5",
                     "option --sample sobol: the range num_tolvek=5..5 is one value; an input "
                     "of a sensitivity design needs two or more"},
        Refused_Case{"input_without_a_range",
                     "--sample morris:2 --vary num_eggs=1..3 --vary num_tolvek=1,2",
                     "option --sample takes --vary KEY=LOW..HIGH, not 'num_tolvek=1,2'"},
        Refused_Case{"no_inputs", "--sample sobol:4",
                     "option --sample needs the ranges to sample: --vary KEY=LOW..HIGH"},
        // 400000 trajectories of three points are counted, not drawn.
        Refused_Case{"too_many_points",
                     "--sample morris:400000 --vary num_eggs=1..3 --vary "
                     "num_tolvek=1..9",
                     "the experiment has more than 1000000 runs"},
        Refused_Case{"too_many_runs", "--sample sobol:100 --vary num_eggs=1..3 --repetitions 5000",
                     "the experiment has more than 1000000 runs"},
        Refused_Case{"sensitivity_of_a_grid", "--vary num_eggs=1,2 --sensitivity {D}/i.csv",
                     "option --sensitivity needs a sensitivity design: --sample morris:R or "
                     "--sample sobol:N"},
        Refused_Case{"sensitivity_of_lhs",
                     "--sample lhs:3 --vary num_eggs=1..3 --sensitivity {D}/i.csv",
                     "option --sensitivity needs a sensitivity design: --sample morris:R or "
                     "--sample sobol:N"},
        Refused_Case{"sensitivity_of_a_design_file",
                     "--design {D}/good.csv --sensitivity {D}/i.csv",
                     "option --sensitivity needs a sensitivity design: --sample morris:R or "
                     "--sample sobol:N"},
        Refused_Case{"sensitivity_of_a_shard",
                     "--sample morris:2 --vary num_eggs=1..3 --shard 1/2 --sensitivity {D}/i.csv",
                     "option --sensitivity means nothing in a shard of an experiment; it is for "
                     "an experiment, a resumed experiment, a merge of shards or a merge of a "
                     "finished table"},
        Refused_Case{"sensitivity_of_a_resumed_shard",
                     "--sample morris:2 --vary num_eggs=1..3 --shard 1/2 --resume "
                     "--sensitivity {D}/i.csv",
                     "option --sensitivity needs every run: give it to the --merge of the "
                     "shards"},
        Refused_Case{"sensitivity_is_the_summary",
                     "--sample morris:2 --vary num_eggs=1..3 --sensitivity {D}/s.csv",
                     "--summary {D}/s.csv and --sensitivity {D}/s.csv are the same file"},
        Refused_Case{"undeclared_column", "--design {D}/tagged.csv",
                     "design {D}/tagged.csv: column 2 of the header: unknown settings key 'grp' "
                     "(one of num_tolvek, num_vetvicek, num_vet_v_velbor, num_eggs, roz_velbor, "
                     "positon_ant_hill_x, positon_ant_hill_y)"},
        Refused_Case{"one_column_undeclared", "--design {D}/tagged.csv --design-tags grp",
                     "design {D}/tagged.csv: column 3 of the header: unknown settings key 'other' "
                     "(one of num_tolvek, num_vetvicek, num_vet_v_velbor, num_eggs, roz_velbor, "
                     "positon_ant_hill_x, positon_ant_hill_y) and no --design-tags name"},
        Refused_Case{"undeclared_in_design_rows", "--design-rows num_eggs,grp;1,2",
                     "option --design-rows: column 2 of the header: unknown settings key 'grp' "
                     "(one of num_tolvek, num_vetvicek, num_vet_v_velbor, num_eggs, roz_velbor, "
                     "positon_ant_hill_x, positon_ant_hill_y)"},
        Refused_Case{"tag_not_in_the_file", "--design {D}/good.csv --design-tags grp",
                     "design {D}/good.csv: option --design-tags names grp, which is no column of "
                     "its header"},
        Refused_Case{"tags_without_a_design", "--vary num_eggs=1,2 --design-tags grp",
                     "option --design-tags names columns of a --design file"},
        Refused_Case{"tags_with_a_sample",
                     "--sample sobol:2 --vary num_eggs=1..3 --design-tags grp",
                     "option --design-tags names columns of a --design file; --sample adds its "
                     "dummy itself"},
        Refused_Case{"tag_is_a_settings_key", "--design {D}/tagged.csv --design-tags grp,NUM_EGGS",
                     "option --design-tags: NUM_EGGS is a settings key, which the design sets; a "
                     "tag is a column no setting reads"},
        Refused_Case{"tag_is_a_column", "--design {D}/tagged.csv --design-tags Seed",
                     "option --design-tags: Seed is a column of the outputs already"},
        Refused_Case{"tag_is_a_metric", "--design {D}/tagged.csv --design-tags hill_woods",
                     "option --design-tags: hill_woods is a column of the outputs already"},
        Refused_Case{"tag_is_a_statistic", "--design {D}/tagged.csv --design-tags Hill_Woods_SD",
                     "option --design-tags: Hill_Woods_SD is a column of the outputs already"},
        Refused_Case{"tag_twice", "--design {D}/tagged.csv --design-tags grp,other,GRP",
                     "option --design-tags: GRP is named twice"},
        Refused_Case{"tag_no_word", "--design {D}/tagged.csv --design-tags grp,2nd",
                     "option --design-tags takes names of letters, digits and _ (up to 40, a "
                     "letter first), not '2nd'"},
        Refused_Case{"tag_empty", "--design {D}/tagged.csv --design-tags grp,",
                     "option --design-tags takes names of letters, digits and _ (up to 40, a "
                     "letter first), not ''"}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace
