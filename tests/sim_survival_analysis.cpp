// Survival analysis beyond one curve per combination: the log-log band, the median and the
// restricted mean with their intervals, the log-rank test and its p-value, curves pooled by
// --survival-by; against values worked out by hand and by an independent NumPy/mpmath script.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "sim/experiment/survival.h"
#include "tests/csv_lines.h"
#include "tests/sim_process.h"

namespace {
using TRuns = std::vector<std::pair<uint64_t, bool>>; // each run's last tick, and whether by
                                                      // the condition

// The hand example: ties (two events at tick 2 in A, two at 4 in B), censoring inside the curve
// (A at 3, B at 5, the tick of an event of A) and at the last tick, 8.
const TRuns A = {{2, true}, {2, true}, {3, false}, {5, true}, {8, false}};
const TRuns B = {{2, true}, {4, true}, {4, true}, {5, false}, {7, true}, {8, false}};
const TRuns C = {{1, true}, {6, false}, {6, true}, {8, false}};
// Never at risk at an event: takes no part in a test.
const TRuns Censored_At_Start = {{0, false}, {0, false}};

TSurvival Curve(const TRuns& runs, TSurvival_Band band = TSurvival_Band::Plain) {
    TSurvival s(band);
    for (const auto& [tick, event] : runs)
        s.Add(tick, event);
    return s;
}

struct Curve_Case {
    const char* name;
    TRuns runs;
    TSurvival_Band band;
    std::string curve; // tick,at_risk,events,survival,lower,upper
    std::string times; // runs,events,median,median_lower,median_upper,restricted_to,rmst,...
};

class Hand_Curves : public ::testing::TestWithParam<Curve_Case> {};

// A, worked by hand. At 2: 2 of 5, S = 3/5, Greenwood's sum 2 / (5 * 3) = 2/15; at 3 one
// censored; at 5: 1 of 2, S = 3/10, sum 2/15 + 1/2 = 19/30.
// Plain band at 2: 0.6 +- 1.959964 * 0.6 * sqrt(2/15) = 0.6 +- 0.429407, the upper clipped to 1;
// at 5: 0.3 +- 1.959964 * 0.3 * sqrt(19/30) = 0.3 +- 0.467935, the lower clipped to 0.
// Log-log band at 2: theta = 1.959964 * sqrt(2/15) / |log 0.6| = 1.401021, 0.6^e^theta =
// 0.6^4.059344 = 0.125730 and 0.6^e^-theta = 0.6^0.246345 = 0.881756.
// Median: S first at or below 1/2 at 5; the lower band first at 2 (plain 0.170593, log-log
// 0.125730), the upper band never (0.767935 and 0.719218 at the last tick).
// Restricted mean to 8: 1 * 2 + 0.6 * 3 + 0.3 * 3 = 4.7. Variance: the area after 2 is
// 0.6 * 3 + 0.3 * 3 = 2.7, after 5 it is 0.9: 2.7^2 * 2 / (5 * 3) + 0.9^2 * 1 / (2 * 1) = 0.972 +
// 0.405 = 1.377, so 4.7 +- 1.959964 * 1.173456 = 4.7 +- 2.299932.
// B and C's digits come from the NumPy/mpmath script below (Reference_Script), run by hand.
TEST_P(Hand_Curves, MatchTheValuesWorkedOut) {
    const Curve_Case& c = GetParam();
    const TSurvival s = Curve(c.runs, c.band);
    std::string curve, times;
    s.Append_Lines(curve, "");
    s.Append_Times(times, "", 8);
    EXPECT_EQ(curve, c.curve);
    EXPECT_EQ(times, c.times);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, Hand_Curves,
    ::testing::Values(Curve_Case{"A_plain", A, TSurvival_Band::Plain,
                                 "0,5,0,1.000000,1.000000,1.000000\n"
                                 "2,5,2,0.600000,0.170593,1.000000\n"
                                 "3,3,0,0.600000,0.170593,1.000000\n"
                                 "5,2,1,0.300000,0.000000,0.767935\n"
                                 "8,1,0,0.300000,0.000000,0.767935\n",
                                 "5,3,5,2,,8,4.700000,2.400068,6.999932\n"},
                      Curve_Case{"A_loglog", A, TSurvival_Band::Log_Log,
                                 "0,5,0,1.000000,1.000000,1.000000\n"
                                 "2,5,2,0.600000,0.125730,0.881756\n"
                                 "3,3,0,0.600000,0.125730,0.881756\n"
                                 "5,2,1,0.300000,0.012302,0.719218\n"
                                 "8,1,0,0.300000,0.012302,0.719218\n",
                                 "5,3,5,2,,8,4.700000,2.400068,6.999932\n"},
                      // The band of S = 1/2 itself: the median is 4 on either scale, its upper
                      // end never reached.
                      Curve_Case{"B_plain", B, TSurvival_Band::Plain,
                                 "0,6,0,1.000000,1.000000,1.000000\n"
                                 "2,6,1,0.833333,0.535134,1.000000\n"
                                 "4,5,2,0.500000,0.099924,0.900076\n"
                                 "5,3,0,0.500000,0.099924,0.900076\n"
                                 "7,2,1,0.250000,0.000000,0.650076\n"
                                 "8,1,0,0.250000,0.000000,0.650076\n",
                                 "6,4,4,4,,8,5.416667,3.632449,7.200884\n"},
                      // The plain band reaches below 1/2 only at 4, the log-log one at 2.
                      Curve_Case{"B_loglog", B, TSurvival_Band::Log_Log,
                                 "0,6,0,1.000000,1.000000,1.000000\n"
                                 "2,6,1,0.833333,0.273123,0.974712\n"
                                 "4,5,2,0.500000,0.110948,0.803709\n"
                                 "5,3,0,0.500000,0.110948,0.803709\n"
                                 "7,2,1,0.250000,0.012310,0.645949\n"
                                 "8,1,0,0.250000,0.012310,0.645949\n",
                                 "6,4,4,2,,8,5.416667,3.632449,7.200884\n"},
                      // The restricted mean's interval clipped at the last tick.
                      Curve_Case{"C_plain", C, TSurvival_Band::Plain,
                                 "0,4,0,1.000000,1.000000,1.000000\n"
                                 "1,4,1,0.750000,0.325655,1.000000\n"
                                 "6,3,1,0.500000,0.010009,0.989991\n"
                                 "8,1,0,0.500000,0.010009,0.989991\n",
                                 "4,2,6,1,,8,5.750000,2.945898,8.000000\n"},
                      Curve_Case{"C_loglog", C, TSurvival_Band::Log_Log,
                                 "0,4,0,1.000000,1.000000,1.000000\n"
                                 "1,4,1,0.750000,0.127947,0.960549\n"
                                 "6,3,1,0.500000,0.057847,0.844861\n"
                                 "8,1,0,0.500000,0.057847,0.844861\n",
                                 "4,2,6,1,,8,5.750000,2.945898,8.000000\n"},
                      // Every run at the first tick: S = 0 there, the band a point, median 0.
                      Curve_Case{"all_at_tick_0",
                                 {{0, true}, {0, true}},
                                 TSurvival_Band::Log_Log,
                                 "0,2,2,0.000000,0.000000,0.000000\n",
                                 "2,2,0,0,0,8,0.000000,0.000000,0.000000\n"},
                      // None met it: no median, the whole span as the mean, no width.
                      Curve_Case{"none_met_it",
                                 {{8, false}, {8, false}},
                                 TSurvival_Band::Log_Log,
                                 "0,2,0,1.000000,1.000000,1.000000\n"
                                 "8,2,0,1.000000,1.000000,1.000000\n",
                                 "2,0,,,,8,8.000000,8.000000,8.000000\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Test_Case {
    const char* name;
    std::vector<TRuns> groups;
    std::string expected; // groups,chi_square,df and p to 6 significant digits
    double p; // the p-value, correctly rounded from the chi-square (mpmath at 60 digits); 0: none
};

class Hand_Log_Rank : public ::testing::TestWithParam<Test_Case> {};

// A against B, worked by hand. At tick 2, A has 5 at risk and B 6, 3 events of which 2 in A:
// E_A = 5 * 3 / 11, V = 3 * 8 / 10 * 5 * 6 / 11^2 = 72/121. At 4: 2 and 5 at risk (A's censored
// at 3 gone), 2 events in B: E_A = 4/7, V = 2 * 5 / 6 * 2 * 5 / 49 = 50/147. At 5: 2 and 3 (B's
// censored at 5 still at risk), 1 in A: E_A = 2/5, V = 6/25. At 7: 1 and 2, 1 in B: E_A = 1/3,
// V = 2/9. O_A - E_A = 3 - 3082/1155 = 383/1155 and V = 1.397399, chi-square 0.078689 on 1 df,
// p = erfc(sqrt(0.078689 / 2)) = 0.779082.
TEST_P(Hand_Log_Rank, MatchesTheTestWorkedOut) {
    const Test_Case& c = GetParam();
    std::vector<TSurvival> curves;
    for (const TRuns& runs : c.groups)
        curves.push_back(Curve(runs));
    std::vector<const TSurvival*> groups;
    for (const TSurvival& s : curves)
        groups.push_back(&s);
    const TLog_Rank test = Log_Rank(groups);
    std::string text = std::to_string(test.Groups) + ",";
    if (test.Chi_Square) {
        char chi[32];
        std::snprintf(chi, sizeof chi, "%.6f", *test.Chi_Square);
        text += chi;
    }
    text += "," + std::to_string(test.Df) + ",";
    if (test.P) {
        char p[32];
        std::snprintf(p, sizeof p, "%.6g", *test.P);
        text += p;
    }
    EXPECT_EQ(text, c.expected);
    if (c.p > 0) {
        ASSERT_TRUE(test.P);
        EXPECT_EQ(*test.P, c.p);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Groups, Hand_Log_Rank,
    ::testing::Values(Test_Case{"A_B", {A, B}, "2,0.078689,1,0.779082", 0.7790822240268533},
                      // Two degrees of freedom: the covariance of three groups (NumPy's solve
                      // gives a chi-square a few units in the last place away, so only digits).
                      Test_Case{"A_B_C", {A, B, C}, "3,0.302572,2,0.859602", 0},
                      // A group never at risk at an event takes no part (R's survdiff does so).
                      Test_Case{"A_B_and_one_never_at_risk",
                                {A, B, Censored_At_Start},
                                "3,0.078689,1,0.779082",
                                0.7790822240268533},
                      Test_Case{"one_group", {A}, "1,,0,", 0},
                      Test_Case{"no_events", {{{8, false}}, {{8, false}, {8, false}}}, "2,,0,", 0},
                      // The same curve twice: nothing between them.
                      Test_Case{"same_runs", {A, A}, "2,0.000000,1,1", 1}),
    [](const auto& info) { return std::string(info.param.name); });

struct Tail_Case {
    uint64_t df;
    double x, p; // p: the upper tail correctly rounded, by mpmath at 60 digits
};

class Chi_Square_Tail : public ::testing::TestWithParam<Tail_Case> {};

// The closed forms for whole and half a, through MPFR, give the correctly rounded double.
TEST_P(Chi_Square_Tail, IsCorrectlyRounded) {
    const Tail_Case& c = GetParam();
    EXPECT_EQ(Chi_Square_Upper_Tail(c.df, c.x), c.p) << "df " << c.df << " x " << c.x;
}

INSTANTIATE_TEST_SUITE_P(Values, Chi_Square_Tail,
                         ::testing::Values(Tail_Case{1, 3.841458820694124, 0.05000000000000006},
                                           Tail_Case{2, 0.5, 0.7788007830714049},
                                           Tail_Case{3, 16.4, 0.0009387420550450416},
                                           Tail_Case{4, 100.0, 9.83662422461598e-21},
                                           Tail_Case{7, 1e-06, 1.0},
                                           Tail_Case{10, 1000.0, 1.8702907209159498e-208},
                                           Tail_Case{99, 120.0, 0.07424385580596679},
                                           Tail_Case{5, 0.0, 1.0}));
} // namespace

namespace {
// An independent computation of an experiment's survival outputs from its summary, read by
// column name: Kaplan-Meier with Greenwood's sum, both bands (the log-log one in mpmath), the
// median with its band's ticks, the restricted mean with its variance, and the log-rank test
// with NumPy's solve on all groups but the last (as R's survdiff) and mpmath's incomplete gamma.
// Usage: survival.py SUMMARY CURVE_KEYS TESTED_KEYS BAND TAU; prints the three files.
const char* const Reference_Script = R"(
import csv, sys
import numpy as np
import mpmath
mpmath.mp.dps = 60
Z = 1.959963984540054
summary, by, tested, band, tau = sys.argv[1], sys.argv[2], sys.argv[3].split(","), sys.argv[4], int(sys.argv[5])
rows = list(csv.DictReader(open(summary)))
run = lambda r: (int(r["ticks_run"]), r["stopped_by"] == "until")

def groups(names):
    out = {}
    for r in rows:
        out.setdefault(tuple(r[k] for k in names), []).append(run(r))
    return out

def km(runs):
    ticks = sorted(set(t for t, _ in runs))
    if ticks[0] != 0: ticks = [0] + ticks
    out, s, g = [], 1.0, 0.0
    for t in ticks:
        n = sum(1 for u, _ in runs if u >= t)
        d = sum(1 for u, e in runs if u == t and e)
        if d:
            s *= (n - d) / n
            if d < n: g += d / (n * (n - d))
        if band == "plain":
            h = Z * s * np.sqrt(g)
            lo, up = max(0.0, s - h), min(1.0, s + h)
        elif 0 < s < 1:
            L = mpmath.log(mpmath.mpf(s))
            th = mpmath.mpf(Z) * mpmath.sqrt(mpmath.mpf(g)) / abs(L)
            lo, up = float(mpmath.exp(L * mpmath.exp(th))), float(mpmath.exp(L * mpmath.exp(-th)))
        else:
            lo = up = s
        out.append((t, n, d, s, lo, up))
    return out

def times(runs):
    rs = [r for r in km(runs) if r[0] <= tau]
    first = lambda col: next((str(r[0]) for r in rs if r[col] <= 0.5 * (1 + 1e-9)), "")
    edges = [r[0] for r in rs] + [tau]
    pieces = [r[3] * (edges[i + 1] - edges[i]) for i, r in enumerate(rs)]
    var = 0.0
    for i, r in enumerate(rs):
        if r[2] and r[2] < r[1]:
            a = sum(pieces[i:])
            var += a * a * r[2] / (r[1] * (r[1] - r[2]))
    mean, h = sum(pieces), Z * np.sqrt(var)
    return "%d,%d,%s,%s,%s,%d,%.6f,%.6f,%.6f" % (len(runs), sum(r[2] for r in rs), first(3),
        first(4), first(5), tau, mean, max(0.0, mean - h), min(float(tau), mean + h))

def logrank(gs):
    k = len(gs); O = np.zeros(k); E = np.zeros(k); V = np.zeros((k, k))
    for t in sorted(set(t for g in gs for t, e in g if e)):
        r = np.array([sum(1 for u, _ in g if u >= t) for g in gs], float)
        d = np.array([sum(1 for u, e in g if u == t and e) for g in gs], float)
        n, D = r.sum(), d.sum()
        O += d; E += r * D / n
        if n > 1: V += D * (n - D) / (n - 1) * (np.diag(r / n) - np.outer(r, r) / n ** 2)
    keep = E > 0
    if keep.sum() < 2: return "%d,,0," % k
    b = (O - E)[keep][:-1]; W = V[np.ix_(keep, keep)][:-1, :-1]
    x = float(b @ np.linalg.solve(W, b))
    p = mpmath.gammainc(mpmath.mpf(len(b)) / 2, mpmath.mpf(x) / 2, mpmath.inf, regularized=True)
    return "%d,%.6f,%d,%.6g" % (k, x, len(b), float(p))

curves = by.split(",")
print(",".join(curves + ["tick,at_risk,events,survival,lower,upper"]))
for values, runs in groups(curves).items():
    for r in km(runs): print(",".join(values + ("%d,%d,%d,%.6f,%.6f,%.6f" % r,)))
print("==")
print(",".join(curves + ["runs,events,median,median_lower,median_upper,restricted_to,rmst,rmst_lower,rmst_upper"]))
for values, runs in groups(curves).items(): print(",".join(values + (times(runs),)))
print("==")
print("key,groups,chi_square,df,p")
for key in tested: print(key + "," + logrank(list(groups([key]).values())))
)";

// The text with the first cell of each line, the combination's number, taken off; checks that
// the numbers count up from 1 as the curves do.
std::string Without_Combination(const std::string& text) {
    std::string out;
    uint64_t number = 0, line = 0;
    std::string last;
    for (size_t from = 0, end; from < text.size(); from = end + 1) {
        end = text.find('\n', from);
        const std::string row = text.substr(from, end - from);
        const size_t comma = row.find(',');
        const std::string first = row.substr(0, comma);
        if (line++ == 0) {
            EXPECT_EQ(first, "combination");
        } else if (first != last) {
            EXPECT_EQ(first, std::to_string(++number)) << row;
            last = first;
        }
        out += row.substr(comma + 1) + "\n";
    }
    return out;
}

class Survival_Analysis : public sim_process::Folder {
  protected:
    // Some runs of each level of num_tolvek meet the condition, more at more of them; others are
    // censored at tick 300.
    static std::string Experiment() {
        return "--seed 41 --ticks 300 --set num_vetvicek=40 --vary num_tolvek=33,36,39 "
               "--vary num_eggs=1,5 --repetitions 8 --until living_ants>=40 --quiet ";
    }
    int Run(const std::string& args, std::string* err = nullptr) const {
        return sim_process::Run_In(Dir, args, err);
    }
    std::string File(const std::string& name) const { return Slurp(Dir + "/" + name); }
};

struct Reference_Case {
    const char* name;
    const char* options; // beside the experiment and its four files
    const char* by;      // the curves' keys for the script: every key for one per combination
    const char* tested;
    const char* band;
};

class Survival_Reference : public Survival_Analysis,
                           public ::testing::WithParamInterface<Reference_Case> {};

TEST_P(Survival_Reference, AgreesWithAnIndependentComputation) {
    const Reference_Case& c = GetParam();
    if (std::system("/usr/bin/python3 -c 'import numpy, mpmath' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "/usr/bin/python3 with NumPy and mpmath is needed for the reference";
    std::string err;
    ASSERT_EQ(Run(Experiment() +
                      "--summary s.csv --survival k.csv --survival-times m.csv "
                      "--survival-tests t.csv " +
                      c.options,
                  &err),
              0)
        << err;
    std::ofstream(Dir + "/survival.py") << Reference_Script;
    const std::string command = "cd " + sim_process::Quoted(Dir) +
                                " && /usr/bin/python3 survival.py s.csv " + c.by + " " + c.tested +
                                " " + c.band + " 300 > expected.txt";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string expected = File("expected.txt");
    const size_t first = expected.find("==\n"), second = expected.find("==\n", first + 3);
    ASSERT_NE(second, std::string::npos) << expected;
    // One curve per combination is numbered first; the script knows only the keys.
    const bool numbered = std::string(c.options).find("--survival-by") == std::string::npos;
    const auto keys_only = [&](const std::string& text) {
        return numbered ? Without_Combination(text) : text;
    };
    EXPECT_EQ(keys_only(File("k.csv")), expected.substr(0, first));
    EXPECT_EQ(keys_only(File("m.csv")), expected.substr(first + 3, second - first - 3));
    EXPECT_EQ(File("t.csv"), expected.substr(second + 3));
    // The test is not idle: some levels differ, some curves step down and keep runs at risk.
    EXPECT_NE(File("t.csv").find("e-"), std::string::npos) << File("t.csv");
}

INSTANTIATE_TEST_SUITE_P(Experiments, Survival_Reference,
                         ::testing::Values(
                             // One curve per combination, every key tested.
                             Reference_Case{"per_combination", "", "num_tolvek,num_eggs",
                                            "num_tolvek,num_eggs", "loglog"},
                             Reference_Case{"per_combination_plain", "--survival-band plain",
                                            "num_tolvek,num_eggs", "num_tolvek,num_eggs", "plain"},
                             // Pooled over num_eggs; only the key named is tested.
                             Reference_Case{"by_one_key", "--survival-by num_tolvek", "num_tolvek",
                                            "num_tolvek", "loglog"},
                             // Both keys, in the order named rather than the experiment's.
                             Reference_Case{
                                 "by_both_keys_reversed",
                                 "--survival-by num_eggs,num_tolvek --survival-band plain",
                                 "num_eggs,num_tolvek", "num_eggs,num_tolvek", "plain"}),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace

namespace {
// The plain band without --survival-by is the per-combination file as it always was: the class
// the Kaplan-Meier cases pin, fed each combination's runs from the summary. Pooled by every key
// of a grid, in its order, it is the same file, on either scale.
TEST_F(Survival_Analysis, PerCombinationIsTheFileAsItWas) {
    std::string err;
    ASSERT_EQ(
        Run(Experiment() + "--summary s.csv --survival plain.csv --survival-band plain", &err), 0)
        << err;
    const std::vector<std::string> summary = Lines(File("s.csv"));
    const std::vector<std::string> names = Cells(summary[0]);
    const auto column = [&](const std::string& name) {
        return size_t(std::find(names.begin(), names.end(), name) - names.begin());
    };
    std::map<std::string, TSurvival> curves; // by "num_tolvek,num_eggs,"
    std::vector<std::string> order;
    for (size_t i = 1; i < summary.size(); ++i) {
        const std::vector<std::string> c = Cells(summary[i]);
        const std::string cells = c[column("num_tolvek")] + "," + c[column("num_eggs")] + ",";
        if (!curves.count(cells)) order.push_back(cells);
        curves[cells].Add(std::stoull(c[column("ticks_run")]), c[column("stopped_by")] == "until");
    }
    std::string expected = "num_tolvek,num_eggs,tick,at_risk,events,survival,lower,upper\n";
    for (const std::string& cells : order)
        curves[cells].Append_Lines(expected, cells);
    EXPECT_EQ(Without_Combination(File("plain.csv")), expected);
    ASSERT_EQ(Run(Experiment() + "--survival pooled.csv --survival-band plain --survival-by "
                                 "num_tolvek,num_eggs --survival-times pm.csv"),
              0);
    EXPECT_EQ(File("pooled.csv"), Without_Combination(File("plain.csv")));
    ASSERT_EQ(Run(Experiment() + "--survival a.csv --survival-times am.csv"), 0);
    ASSERT_EQ(Run(Experiment() + "--survival b.csv --survival-times bm.csv --survival-by "
                                 "num_tolvek,num_eggs"),
              0);
    EXPECT_EQ(Without_Combination(File("a.csv")), File("b.csv"));
    EXPECT_EQ(Without_Combination(File("am.csv")), File("bm.csv"));
    EXPECT_NE(File("a.csv"), File("plain.csv")) << "the default band is the log-log one";
}

// Pooled curves, tests and times are the same from shards merged, from the finished table drawn
// again and from the record run again; the record keeps the band.
TEST_F(Survival_Analysis, MergesAndRerunsWriteTheSameBytes) {
    const std::string outputs = "--survival-by num_tolvek --survival-tests {N}t.csv "
                                "--survival-times {N}m.csv --survival {N}k.csv";
    const auto named = [&](const std::string& name) {
        std::string o = outputs;
        for (size_t at; (at = o.find("{N}")) != std::string::npos;)
            o.replace(at, 3, name);
        return " " + o;
    };
    std::string err;
    ASSERT_EQ(Run(Experiment() + "--table w.csv" + named("w"), &err), 0) << err;
    for (const char* shard : {"1", "2"})
        ASSERT_EQ(Run(Experiment() + "--shard " + shard + "/2 --table p" + shard + ".csv", &err), 0)
            << err;
    ASSERT_EQ(Run("--merge p1.csv p2.csv" + named("m"), &err), 0) << err;
    ASSERT_EQ(Run("--merge w.csv" + named("f"), &err), 0) << err;
    ASSERT_EQ(std::system(("mkdir " + sim_process::Quoted(Dir + "/again")).c_str()), 0);
    ASSERT_EQ(sim_process::Run_In(Dir + "/again", "--experiment ../w.csv.meta.json --quiet", &err),
              0)
        << err;
    for (const char* file : {"t.csv", "m.csv", "k.csv"}) {
        const std::string whole = File(std::string("w") + file);
        EXPECT_GE(Lines(whole).size(), 2u) << file;
        EXPECT_EQ(File(std::string("m") + file), whole) << "merged parts: " << file;
        EXPECT_EQ(File(std::string("f") + file), whole) << "finished table: " << file;
        EXPECT_EQ(File(std::string("again/w") + file), whole) << "record run again: " << file;
    }
    const QJsonObject record =
        QJsonDocument::fromJson(QByteArray::fromStdString(File("w.csv.meta.json"))).object();
    EXPECT_EQ(record.value("experiment").toObject().value("survival-band").toString(), "loglog");
}

// A record or journal without a band was made when the band was plain: it still is.
TEST_F(Survival_Analysis, ARecordWithoutABandIsPlain) {
    std::string err;
    ASSERT_EQ(Run(Experiment() + "--table w.csv --survival k.csv --survival-band plain", &err), 0)
        << err;
    const QJsonObject record =
        QJsonDocument::fromJson(QByteArray::fromStdString(File("w.csv.meta.json"))).object();
    ASSERT_TRUE(record.value("experiment").toObject().contains("survival"));
    EXPECT_FALSE(record.value("experiment").toObject().contains("survival-band"))
        << "plain is written as nothing";
    ASSERT_EQ(std::system(("mkdir " + sim_process::Quoted(Dir + "/again")).c_str()), 0);
    ASSERT_EQ(sim_process::Run_In(Dir + "/again", "--experiment ../w.csv.meta.json --quiet", &err),
              0)
        << err;
    EXPECT_EQ(File("again/k.csv"), File("k.csv"));
    // Beside the record, the band is the command's to change.
    ASSERT_EQ(sim_process::Run_In(Dir + "/again",
                                  "--experiment ../w.csv.meta.json --quiet --survival-band loglog",
                                  &err),
              0)
        << err;
    EXPECT_NE(File("again/k.csv"), File("k.csv"));
    // A kept journal with no band is resumed with --survival-band plain, and only so.
    const std::string shard = Experiment() + "--shard 1/2 --table q.csv --survival qk.csv";
    ASSERT_EQ(Run(shard + " --survival-band plain", &err), 0) << err;
    EXPECT_EQ(Run(shard + " --resume", &err), 2);
    EXPECT_NE(err.find("--survival-band loglog"), std::string::npos) << err;
    EXPECT_EQ(Run(shard + " --resume --survival-band plain", &err), 0) << err;
}

struct Refused_Case {
    const char* name;
    const char* args;
    const char* says;
};

class Survival_Refused : public Survival_Analysis,
                         public ::testing::WithParamInterface<Refused_Case> {};

// Refused before any run with one line, and nothing written.
TEST_P(Survival_Refused, WithOneLine) {
    const Refused_Case& c = GetParam();
    std::string err;
    EXPECT_EQ(Run(std::string("--seed 1 --ticks 20 --quiet ") + c.args, &err), 2) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_EQ(Listing(), "") << Listing();
}

INSTANTIATE_TEST_SUITE_P(
    Options, Survival_Refused,
    ::testing::Values(
        Refused_Case{"by_an_unknown_key",
                     "--until living_ants=0 --vary num_eggs=1,2 --survival k.csv --survival-by "
                     "dummy",
                     "option --survival-by: unknown settings key 'dummy'"},
        Refused_Case{"by_a_key_not_varied",
                     "--until living_ants=0 --vary num_eggs=1,2 --survival k.csv --survival-by "
                     "num_tolvek",
                     "option --survival-by: num_tolvek is not varied in this experiment (it "
                     "varies num_eggs)"},
        Refused_Case{"by_a_key_twice",
                     "--until living_ants=0 --vary num_eggs=1,2 --survival k.csv --survival-by "
                     "num_eggs,NUM_EGGS",
                     "num_eggs is named twice"},
        Refused_Case{"by_without_a_survival_output",
                     "--until living_ants=0 --vary num_eggs=1,2 --table t.csv --survival-by "
                     "num_eggs",
                     "option --survival-by shapes"},
        Refused_Case{"by_in_a_single_run", "--summary s.csv --survival-by num_eggs",
                     "option --survival-by means nothing in a single run"},
        Refused_Case{"tests_without_until", "--vary num_eggs=1,2 --survival-tests t.csv",
                     "option --survival-tests needs --until"},
        Refused_Case{"times_without_until", "--runs 2 --survival-times m.csv",
                     "option --survival-times needs --until"},
        Refused_Case{"tests_with_nothing_varied",
                     "--until living_ants=0 --runs 2 --survival-tests t.csv",
                     "this experiment varies nothing"},
        Refused_Case{"tests_of_too_many_values",
                     "--until living_ants=0 --vary num_eggs=0:1:100 --survival-tests t.csv",
                     "num_eggs takes more than 100 values"},
        Refused_Case{"tests_on_standard_output",
                     "--until living_ants=0 --vary num_eggs=1,2 --survival-tests -",
                     "option --survival-tests: an experiment writes files"},
        Refused_Case{"times_over_the_survival",
                     "--until living_ants=0 --survival k.csv --survival-times ./k.csv",
                     "--survival-times"},
        Refused_Case{"band_unknown", "--until living_ants=0 --survival k.csv --survival-band logit",
                     "option --survival-band takes plain or loglog, not 'logit'"},
        Refused_Case{"band_without_a_curve",
                     "--until living_ants=0 --survival-tests t.csv --vary num_eggs=1,2 "
                     "--survival-band plain",
                     "option --survival-band shapes --survival and --survival-times"}),
    [](const auto& info) { return std::string(info.param.name); });

// What the parts or the table ran decides: an --until, the keys named.
TEST_F(Survival_Analysis, MergesCheckTheExperimentTheyRead) {
    std::string err;
    ASSERT_EQ(Run("--seed 1 --ticks 20 --vary num_eggs=1,2 --shard 1/2 --table p.csv --quiet"), 0);
    EXPECT_EQ(Run("--merge p.csv --survival-tests t.csv", &err), 2);
    EXPECT_NE(err.find("option --survival-tests: the merged experiment has no --until"),
              std::string::npos)
        << err;
    ASSERT_EQ(Run("--seed 1 --ticks 20 --vary num_eggs=1,2 --until living_ants=0 --table f.csv "
                  "--quiet"),
              0);
    EXPECT_EQ(Run("--merge f.csv --survival k.csv --survival-by num_tolvek", &err), 2);
    EXPECT_NE(err.find("option --survival-by: num_tolvek is not varied"), std::string::npos) << err;
    EXPECT_EQ(Run("--merge f.csv --survival-times m.csv --survival-by num_eggs", &err), 0) << err;
    EXPECT_EQ(Lines(File("m.csv")).size(), 3u) << File("m.csv");
}
} // namespace
