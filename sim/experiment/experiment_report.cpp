/*
 * Turns an experiment's runs into CSV tables and a chart, one run at a time. Open writes the
 * headers and builds the empty chart, Add takes the runs in order, and Finish writes what depends
 * on the whole experiment and commits the outputs together. When Add sees a new combination
 * number, Close_Combination turns the figures gathered in Ticks_ and Ended_ into rows and chart
 * series and clears them, so the runs of one combination have to arrive together. Pools_,
 * Sensitivity_ and Seeds_ gather across combinations and are not cleared. Line_ is a scratch
 * buffer shared by the row writers.
 */
#include "sim/experiment/experiment_report.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <tuple>

#include "sim/run/chart_text.h"

namespace {
// More combinations than this are told apart by a colour scale rather than a legend.
constexpr uint64_t Most_Legend_Entries = 12;

// Student's t at 97.5 % for df degrees of freedom: the table to 30, then close to it.
double T_975(uint64_t df) {
    // Indexed by df - 1, so df must be at least 1: df 1 takes 12.706 and df 30 takes 2.042. Zero
    // would pass the size test and index out of bounds; Point rules it out by asking for more than
    // one run.
    static const double table[] = {12.706, 4.303, 3.182, 2.776, 2.571, 2.447, 2.365, 2.306,
                                   2.262,  2.228, 2.201, 2.179, 2.160, 2.145, 2.131, 2.120,
                                   2.110,  2.101, 2.093, 2.086, 2.080, 2.074, 2.069, 2.064,
                                   2.060,  2.056, 2.052, 2.048, 2.045, 2.042};
    // Past the table the value sinks towards the normal quantile 1.959964 as 2.4 / df shrinks: df
    // 60 gives 1.959964 + 0.04, about 2.000.
    return df <= std::size(table) ? table[df - 1] : 1.959964 + 2.4 / double(df);
}

// Metric m at x on a chart: its mean with the band chosen.
TExperiment_Plot::TPoint Point(const TTick_Statistics::TAccumulator& a, double x, size_t m,
                               const std::string& band) {
    const double mean = a.Mean[m];
    if (band == "minmax") return {x, mean, double(a.Min[m]), double(a.Max[m])};
    double half = a.Deviation(m);
    // The deviation becomes the half width of the mean's interval: 4 runs with deviation 2 give
    // 3.182 * 2 / sqrt(4) = 3.182. A single run has no degree of freedom, so its deviation is left
    // as it is.
    if (band == "ci" && a.Count > 1) half *= T_975(a.Count - 1) / std::sqrt(double(a.Count));
    return {x, mean, mean - half, mean + half};
}

// "key 1, 2, 5" or "key 0, 10, ..., 90 (10 levels)".
std::string Levels(const TExperiment_Vary& v) {
    const auto& values = v.Values;
    std::string text = v.Key + " ";
    if (values.size() <= 6) {
        for (size_t i = 0; i < values.size(); ++i)
            text += (i ? ", " : "") + std::to_string(values[i]);
        return text;
    }
    return text + std::to_string(values[0]) + ", " + std::to_string(values[1]) + ", ..., " +
           std::to_string(values.back()) + " (" + std::to_string(values.size()) + " levels)";
}

// What the chart shows: what was varied, how often, how long.
std::string Chart_Title(const TExperiment_Plan& plan) {
    const TSim_Options& o = plan.Options();
    const TExperiment_Options& e = o.Experiment;
    std::string title;
    const uint64_t repetitions = e.Repetitions.value_or(o.Runs);
    if (plan.Is_Grid()) {
        for (const TExperiment_Vary& v : e.Vary)
            title += (title.empty() ? "" : "; ") + Levels(v);
    } else {
        // A design's points have no order to list; their number and keys say what was varied.
        title = std::to_string(plan.Runs() / repetitions) + " design points over";
        for (size_t k = 0; k < plan.Keys().size(); ++k)
            title += (k ? ", " : " ") + plan.Keys()[k];
    }
    const std::string runs = std::to_string(repetitions) + (repetitions == 1 ? " run" : " runs");
    title +=
        (title.empty() ? runs : ": " + runs + " each") + ", " + std::to_string(o.Ticks) + " ticks";
    if (e.Until)
        title += ", until " + std::string(Metrics[e.Until->Metric].Name) + e.Until->Op +
                 std::to_string(e.Until->Value);
    return title;
}

// Names the band that Point draws for the same word. The two have to agree, including the fall to
// one standard deviation for anything that is neither ci nor minmax.
std::string Band_Text(const std::string& band) {
    if (band == "ci") return "95 % confidence interval of the mean";
    if (band == "minmax") return "minimum to maximum";
    return "mean \u00b1 one standard deviation";
}
} // namespace

// The plan is kept by reference, so it has to outlive the report. No output is opened here; that
// waits for Open, which leaves room for a call to Into_Memory in between.
TExperiment_Report::TExperiment_Report(const TExperiment_Plan& plan, TPaths paths)
    : Plan_(plan), Paths_(std::move(paths)),
      Ticks_(plan.Options().Ticks, plan.Options().Experiment.Every),
      Ended_(Survival_Band_Of(plan.Options().Experiment.Survival_Band)), Pools_(plan) {
    for (const std::string& key : plan.Keys())
        Header_Keys_ += key + ",";
}

TResult TExperiment_Report::Open() {
    const std::string metrics = "," + Metric_Names(",");
    const TExperiment_Options& e = Plan_.Options().Experiment;
    // The combination's number tells apart design rows that are the same values.
    const std::string keys = "combination," + Header_Keys_;
    std::string stats = keys + "tick";
    // The layout chosen here must match Write_Stats: the long form has a metric column and one row
    // per metric, the wide form four columns per metric in the order of Metrics. The running
    // column comes last in both.
    if (e.Stats_Long) {
        stats += ",metric,runs,mean,sd,min,max";
    } else {
        stats += ",runs";
        for (const TMetric& metric : Metrics) {
            const std::string m(metric.Name);
            stats += "," + m + "_mean," + m + "_sd," + m + "_min," + m + "_max";
        }
    }
    if (e.Until) stats += ",running";
    // Each entry ties a file to its path, option and header. The option is also the key under
    // which Open_Output stores text in memory. Pooled survival output has the pools' own key
    // columns instead of the combination and varied keys, to match the rows that Finish appends.
    for (auto [out, path, option, header] :
         {std::tuple{&Table_, &Paths_.Table, "--table", "run,seed," + keys + "tick" + metrics},
          std::tuple{&Summary_, &Paths_.Summary, "--summary",
                     "run,seed," + keys + "ticks_run,stopped_by" + metrics},
          std::tuple{&Stats_, &Paths_.Stats, "--stats", stats},
          std::tuple{&Survival_, &Paths_.Survival, "--survival",
                     (Pools_.Pooled() ? Pools_.Header_Keys() : keys) +
                         "tick,at_risk,events,survival,lower,upper"},
          std::tuple{&Survival_Tests_, &Paths_.Survival_Tests, "--survival-tests",
                     std::string("key,groups,chi_square,df,p")},
          std::tuple{&Survival_Times_, &Paths_.Survival_Times, "--survival-times",
                     (Pools_.Pooled() ? Pools_.Header_Keys() : keys) +
                         "runs,events,median,median_lower,median_upper,restricted_to,rmst,"
                         "rmst_lower,rmst_upper"}}) {
        if (path->empty()) continue;
        if (TResult opened = Open_Output(*out, *path, option); !opened) return opened;
        if (!out->Write(header + "\n")) return Unwritten(*out);
    }
    if (!Paths_.Plot.empty()) Open_Plot();
    if (TSeed_Correlation::Applies(Plan_)) Seeds_ = std::make_unique<TSeed_Correlation>(Plan_);
    if (!Paths_.Sensitivity.empty()) {
        Sensitivity_ = std::make_unique<TSensitivity>(Plan_);
        if (TResult opened = Open_Output(Sensitivity_File_, Paths_.Sensitivity, "--sensitivity");
            !opened)
            return opened;
        if (!Sensitivity_File_.Write(Sensitivity_->Header())) return Unwritten(Sensitivity_File_);
    }
    return {};
}

// The chart's panels: the metrics chosen, over the ticks, or the final values against the one
// key varied when only the last tick is measured; and the survival when it is written. A
// design's chart instead has a panel per input: the first metric's final value against it.
void TExperiment_Report::Open_Plot() {
    const TExperiment_Options& e = Plan_.Options().Experiment;
    const TExperiment_Plot::TSize size{e.Plot_Width, e.Plot_Height, e.Plot_Scale};
    Plot_Metrics_ = e.Plot_Metrics;
    if (Plot_Metrics_.empty())
        Plot_Metrics_ = {Metric_Index(&TTick_Figures::Live_Ants),
                         Metric_Index(&TTick_Figures::Hill_Woods),
                         Metric_Index(&TTick_Figures::Hill_Size)};
    // Open_Plot sets exactly one of Design_Plot_ and Plot_, and later code tells the two kinds of
    // chart apart by which one is there.
    if (!Plan_.Is_Grid()) {
        const TMetric& m = Metrics[Plot_Metrics_[0]];
        const uint64_t repetitions = Plan_.Runs() / Plan_.Combinations();
        Design_Plot_ = std::make_unique<TDesign_Plot>(
            Chart_Title(Plan_),
            std::string(m.Label) + " (" + std::string(m.Unit) +
                ") at the last tick; dots: each design point" +
                (repetitions > 1 ? ", the mean of its " + std::to_string(repetitions) + " runs"
                                 : "") +
                "; line: the mean at each level of the input (over each twentieth of its range "
                "when it has more than 25 levels)",
            size, Plan_.Keys(), std::string(m.Unit));
        // The indices go in the panels' titles once the runs are in; the size is checked first.
        if (!Paths_.Sensitivity.empty())
            Design_Plot_->Reserve_Note(TSensitivity::Widest_Note(e.Sample_Method));
        return;
    }
    // With one key and a single measured tick, each combination has just one point per metric, so
    // the key's value becomes the x axis and the combinations form one line instead of a series
    // each.
    Against_Key_ = Plan_.Keys().size() == 1 && e.Every == 0;
    const std::string band = "band: " + Band_Text(e.Band);
    Plot_ = std::make_unique<TExperiment_Plot>(
        Chart_Title(Plan_),
        Against_Key_ ? "final values: line: mean, " + band : "line: mean, " + band, size);
    for (size_t m : Plot_Metrics_)
        Plot_->Add_Panel(std::string(Metrics[m].Label) + " (" + std::string(Metrics[m].Unit) + ")",
                         std::string(Metrics[m].Unit), Against_Key_ ? Plan_.Keys()[0] : "tick",
                         false);
    if (Against_Key_) Plot_->Add_Legend("mean of the runs", TExperiment_Plot::All_Runs);
    // The index is kept because Add_To_Plot fills this panel from Ended_ rather than Ticks_. Its x
    // axis stays the tick even when the metric panels are drawn against the key. Without --until
    // there is no event to wait for, hence no panel.
    if (!Paths_.Survival.empty() && e.Until)
        Survival_Panel_ = Plot_->Add_Panel(
            "runs not yet at " + std::string(Metrics[e.Until->Metric].Name) + e.Until->Op +
                std::to_string(e.Until->Value) + ": Kaplan-Meier, 95 % band (fraction)",
            "fraction", "tick", true, 1.0);
    Plot_->Set_Keys(Plan_.Keys());
    // More combinations than a legend reads: shaded by the key with the most levels.
    if (Plan_.Combinations() > Most_Legend_Entries && !(Against_Key_ && !Survival_Panel_)) {
        const std::vector<TExperiment_Vary>& vary = e.Vary;
        size_t key = 0;
        // The comparison is strict, so among keys with equally many levels the first one wins: 3,
        // 5 and 5 levels pick index 1.
        for (size_t k = 1; k < vary.size(); ++k)
            if (vary[k].Values.size() > vary[key].Values.size()) key = k;
        Scale_Key_ = key;
        const std::vector<int32_t>& levels = vary[key].Values;
        Plot_->Set_Colour_Scale(vary[key].Key, *std::min_element(levels.begin(), levels.end()),
                                *std::max_element(levels.begin(), levels.end()));
    }
}

// Adds the open combination to the chart: a series in each panel, a legend entry or a shade.
void TExperiment_Report::Add_To_Plot() {
    const TExperiment_Options& e = Plan_.Options().Experiment;
    const std::vector<int32_t> values = Plan_.Values(Combination_);
    if (Design_Plot_) {
        Design_Plot_->Add_Point(values, Ticks_.Final().Mean[Plot_Metrics_[0]]);
        return;
    }
    // The zero-based combination number identifies the series in each panel, so a combination
    // keeps one colour across the panels and in the legend.
    const size_t colour = size_t(Combination_);
    for (size_t panel = 0; panel < Plot_Metrics_.size(); ++panel) {
        const size_t m = Plot_Metrics_[panel];
        if (Against_Key_) {
            Plot_->Add_Point(panel, TExperiment_Plot::All_Runs,
                             Point(Ticks_.Final(), double(values[0]), m, e.Band));
            continue;
        }
        std::vector<TExperiment_Plot::TPoint> points;
        for (const auto& [tick, t] : Ticks_.Ticks())
            points.push_back(Point(t.All, double(tick), m, e.Band));
        Plot_->Add_Series(panel, colour, std::move(points));
    }
    if (Survival_Panel_) {
        std::vector<TExperiment_Plot::TPoint> points;
        for (const TSurvival::TRow& r : Ended_.Rows())
            points.push_back({double(r.Tick), r.Survival, r.Lower, r.Upper});
        Plot_->Add_Series(*Survival_Panel_, colour, std::move(points));
    }
    // Here all combinations share one line, whose legend entry was added in Open_Plot, so none of
    // them needs an entry or a shade of its own.
    if (Against_Key_ && !Survival_Panel_) return;
    if (Scale_Key_)
        Plot_->Set_Shade(colour, values[*Scale_Key_]);
    else
        Plot_->Add_Combination(colour, values);
}

// Lays the chart out without running anything: only Open_Plot is called on a temporary report, so
// no output is opened. The survival and sensitivity paths still matter, because the first can add
// a panel and the second reserves room for a design chart's notes.
TResult TExperiment_Report::Check_Plot_Size(const TExperiment_Plan& plan,
                                            const std::string& survival) {
    const TExperiment_Options& e = plan.Options().Experiment;
    TExperiment_Report report(
        plan, {"", "", "", "chart", survival, "", "", plan.Options().Experiment.Sensitivity_Path});
    report.Open_Plot();
    std::function<bool(int, int)> fits;
    if (report.Design_Plot_) {
        fits = [&](int w, int h) { return report.Design_Plot_->Fits(w, h); };
    } else {
        TExperiment_Plot& plot = *report.Plot_;
        // The legend of the whole experiment, which a shard's can only be shorter than.
        if (!report.Scale_Key_ && !(report.Against_Key_ && !report.Survival_Panel_))
            for (uint64_t c = 0; c < plan.Combinations(); ++c)
                plot.Add_Combination(size_t(c), plan.Values(c));
        fits = [&](int w, int h) { return plot.Fits(w, h); };
    }
    if (fits(e.Plot_Width, e.Plot_Height)) return {};
    const std::string given = std::to_string(e.Plot_Width) + "x" + std::to_string(e.Plot_Height);
    const std::optional<std::pair<int, int>> least = Smallest_Fitting(fits, e.Plot_Width);
    const std::string what =
        report.Design_Plot_
            ? std::to_string(report.Design_Plot_->Panel_Count()) + " panels"
            : std::to_string(report.Plot_->Panel_Count()) + " panels and " +
                  (report.Scale_Key_
                       ? std::string("a colour scale")
                       : "a legend of " + std::to_string(report.Plot_->Legend_Count()));
    const std::string size =
        e.Plot_Size.empty() ? "the default size " + given : "--plot-size " + e.Plot_Size;
    if (!least)
        return TResult::Fail(TFailure_Kind::Usage, "option --plot: a chart of " + what +
                                                       " does not fit in any size up to 8000x8000");
    // Whatever follows the size from the @ on is carried over to the suggestion: if 300x200@2 was
    // asked for and 800x600 is the least that fits, the message offers 800x600@2.
    const size_t at = e.Plot_Size.find('@');
    // At the width asked for when it can be laid out at some height.
    const std::string where =
        least->first == e.Plot_Width ? " at width " + std::to_string(least->first) : "";
    return TResult::Fail(TFailure_Kind::Usage,
                         "option --plot: a chart of " + what + " is too small to read at " + size +
                             "; the smallest size that works" + where + " is " +
                             std::to_string(least->first) + "x" + std::to_string(least->second) +
                             (at == std::string::npos ? "" : e.Plot_Size.substr(at)));
}

TResult TExperiment_Report::Unwritten(const TOutput_File& out) {
    return out.Failure();
}

TResult TExperiment_Report::Open_Output(TOutput_File& out, const std::string& path,
                                        const char* option) {
    // Only after Into_Memory does "-" mean memory; otherwise it goes to Open like any other path.
    // A std::map does not move its entries when others are added, so a string handed out here
    // stays where it is while further outputs are opened.
    if (Texts_ && path == "-") {
        out.Open_Into((*Texts_)[option]);
        return {};
    }
    return out.Open(path).As(TFailure_Kind::Failed);
}

TResult TExperiment_Report::Close_Combination() {
    // UINT64_MAX means that no run has been added yet, so the first Add, or a Finish without runs,
    // has nothing to close.
    if (Combination_ == UINT64_MAX) return {};
    if (Stats_.Is_Open()) Write_Stats();
    if (Survival_.Is_Open() && !Pools_.Pooled()) {
        Line_.clear();
        Ended_.Append_Lines(Line_, Cells_);
        Survival_.Write(Line_);
    }
    if (Survival_Times_.Is_Open() && !Pools_.Pooled()) {
        Line_.clear();
        Ended_.Append_Times(Line_, Cells_, Plan_.Options().Ticks);
        Survival_Times_.Write(Line_);
    }
    // The chart reads the same Ticks_ and Ended_ as the rows above, so it has to be filled before
    // they are cleared for the next combination.
    if (Plot_ || Design_Plot_) Add_To_Plot();
    Ticks_.Clear();
    Ended_.Clear();
    for (TOutput_File* out : {&Stats_, &Survival_, &Survival_Times_})
        if (out->Is_Open() && !out->Good()) return Unwritten(*out);
    return {};
}

void TExperiment_Report::Write_Stats() {
    const TExperiment_Options& e = Plan_.Options().Experiment;
    for (const auto& [tick, t] : Ticks_.Ticks()) {
        const std::string head = Cells_ + std::to_string(tick) + ",";
        const std::string runs = std::to_string(t.All.Count);
        // The running cell ends the row in both layouts and carries the newline, so it is built
        // once per tick and repeated for each metric in the long form.
        const std::string running = e.Until ? "," + std::to_string(t.Running) + "\n" : "\n";
        if (e.Stats_Long) {
            // One row per metric, as plotting libraries take them without a reshape.
            for (size_t m = 0; m < Metric_Count; ++m) {
                Line_ = head + std::string(Metrics[m].Name) + "," + runs;
                t.All.Append_Cells(Line_, m);
                Stats_.Write(Line_ + running);
            }
            continue;
        }
        Line_ = head + runs;
        for (size_t m = 0; m < Metric_Count; ++m)
            t.All.Append_Cells(Line_, m);
        Stats_.Write(Line_ + running);
    }
}

TResult TExperiment_Report::Add(const TRun_Record& r) {
    const uint64_t combination = Plan_.Combination(r.Run);
    // Only a change of number is noticed. A combination that came back after another would be
    // closed a second time as if it were new, with its statistics split in two, so the run order
    // is essential.
    if (combination != Combination_) {
        if (TResult closed = Close_Combination(); !closed) return closed;
        Combination_ = combination;
        // Combinations count from 0 inside and from 1 in the outputs: the first one, with values 5
        // and 20, gives "1,5,20,".
        Cells_ = std::to_string(combination + 1) + ",";
        Values_ = Plan_.Values(combination);
        for (int32_t v : Values_)
            Cells_ += std::to_string(v) + ",";
    }
    const std::string head =
        std::to_string(r.Run) + "," + std::to_string(Plan_.Seed(r.Run)) + "," + Cells_;
    auto metrics = [&](const TTick_Figures& f) {
        Append_Metric_Cells(Line_, f);
        Line_ += '\n';
    };
    for (const TTick_Figures& f : r.Rows) {
        if (Table_.Is_Open()) {
            Line_ = head + std::to_string(f.Tick);
            metrics(f);
            Table_.Write(Line_);
        }
    }
    Ticks_.Add(r);
    // By_Until separates a run that reached the --until condition from one that merely used up its
    // ticks, which a survival estimate has to treat differently.
    Ended_.Add(r.Ticks_Run, r.By_Until);
    Pools_.Add(Values_, r.Ticks_Run, r.By_Until);
    if (Sensitivity_) Sensitivity_->Add(r);
    if (Seeds_) Seeds_->Add(r);
    if (Summary_.Is_Open()) {
        Line_ = head + std::to_string(r.Ticks_Run) + (r.By_Until ? ",until" : ",ticks");
        // The summary shows the run's last measured row, so a record must hold at least one.
        metrics(r.Rows.back());
        Summary_.Write(Line_);
    }
    // By now the run is in the statistics, so after a failure the same run cannot be added again
    // without counting it twice.
    for (TOutput_File* out : {&Table_, &Summary_})
        if (out->Is_Open() && !out->Good()) return Unwritten(*out);
    return {};
}

TResult TExperiment_Report::Finish() {
    if (TResult closed = Close_Combination(); !closed) return closed;
    // The pooled curves and the tests need every run.
    for (auto [out, append] : {std::pair{&Survival_, &TSurvival_Pools::Append_Curves},
                               std::pair{&Survival_Times_, &TSurvival_Pools::Append_Times},
                               std::pair{&Survival_Tests_, &TSurvival_Pools::Append_Tests}}) {
        // Without pooling, the curves and times already went out combination by combination in
        // Close_Combination, so only the tests are left to write here.
        if (!out->Is_Open() || (out != &Survival_Tests_ && !Pools_.Pooled())) continue;
        Line_.clear();
        (Pools_.*append)(Line_);
        if (!out->Write(Line_)) return Unwritten(*out);
    }
    std::string sensitivity_rows;
    if (Sensitivity_) {
        // The notes run metric by metric with one per key, so panel i finds its own at metric *
        // keys + i: for metric 2 and 3 keys, panel 1 takes note 7.
        std::vector<std::string> notes;
        if (TResult computed = Sensitivity_->Append_Rows(sensitivity_rows, &notes); !computed)
            return computed;
        // The index of the chart's outcome, each input's in its panel (the inputs are the keys).
        if (Design_Plot_)
            for (size_t i = 0; i < Design_Plot_->Panel_Count(); ++i)
                Design_Plot_->Set_Note(i, notes[Plot_Metrics_[0] * Plan_.Keys().size() + i]);
    }
    TOutput_File plot;
    if (Plot_ || Design_Plot_) {
        std::string png;
        const TChart_Format format = Chart_Format_Of(Paths_.Plot).value_or(TChart_Format::Png);
        // Rendering comes before the opening, so a chart that cannot be drawn never opens its
        // output.
        if (TResult rendered =
                Plot_ ? Plot_->Render(format, png) : Design_Plot_->Render(format, png);
            !rendered)
            return rendered;
        if (TResult opened = Open_Output(plot, Paths_.Plot, "--plot"); !opened) return opened;
        if (!plot.Write(png)) return Unwritten(plot);
    }
    if (Sensitivity_ && !Sensitivity_File_.Write(sensitivity_rows))
        return Unwritten(Sensitivity_File_);
    std::vector<TOutput_File*> used;
    for (auto [out, path] :
         {std::pair{&Table_, &Paths_.Table}, std::pair{&Summary_, &Paths_.Summary},
          std::pair{&Stats_, &Paths_.Stats}, std::pair{&plot, &Paths_.Plot},
          std::pair{&Survival_, &Paths_.Survival},
          std::pair{&Survival_Tests_, &Paths_.Survival_Tests},
          std::pair{&Survival_Times_, &Paths_.Survival_Times},
          std::pair{&Sensitivity_File_, &Paths_.Sensitivity}})
        if (!path->empty()) used.push_back(out);
    // Every output is checked and finished before any is committed, so a failure in this loop
    // returns without reaching Commit_All. The chart's file is local to this function, so the
    // commit has to happen before it returns.
    for (TOutput_File* out : used) {
        if (!out->Good()) return Unwritten(*out);
        if (TResult finished = out->Finish(); !finished) return finished;
    }
    return TOutput_File::Commit_All(used);
}
