#include "sim/experiment/experiment_report.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <tuple>

namespace {
// The lines of a chart over the ticks: the mean of each combination, with its range.
constexpr size_t Living = Metric_Index(&TTick_Figures::Live_Ants);
constexpr size_t Woods = Metric_Index(&TTick_Figures::Hill_Woods);
} // namespace

void TExperiment_Report::TAccumulator::Add(const TTick_Figures& f) {
    ++Count;
    for (size_t m = 0; m < Metric_Count; ++m) {
        const int32_t v = Metric(f, m);
        const double delta = v - Mean[m];
        Mean[m] += delta / double(Count);
        M2[m] += delta * (v - Mean[m]);
        if (Count == 1 || v < Min[m]) Min[m] = v;
        if (Count == 1 || v > Max[m]) Max[m] = v;
    }
}

double TExperiment_Report::TAccumulator::Deviation(size_t m) const {
    return Count > 1 ? std::sqrt(M2[m] / double(Count - 1)) : 0.0;
}

TExperiment_Plot::TPoint TExperiment_Report::TAccumulator::Point(double x, size_t m) const {
    return {x, Mean[m], double(Min[m]), double(Max[m])};
}

TExperiment_Report::TExperiment_Report(const TExperiment_Plan& plan, TPaths paths)
    : Plan_(plan), Paths_(std::move(paths)) {
    for (const std::string& key : plan.Keys())
        Header_Keys_ += key + ",";
}

TResult TExperiment_Report::Open() {
    const std::string metrics = "," + Metric_Names(",");
    std::string stats = Header_Keys_ + "tick,runs";
    for (const TMetric& metric : Metrics) {
        const std::string m(metric.Name);
        stats += "," + m + "_mean," + m + "_sd," + m + "_min," + m + "_max";
    }
    for (auto [out, path, header] :
         {std::tuple{&Table_, &Paths_.Table, "run,seed," + Header_Keys_ + "tick" + metrics},
          std::tuple{&Summary_, &Paths_.Summary,
                     "run,seed," + Header_Keys_ + "ticks_run,stopped_by" + metrics},
          std::tuple{&Stats_, &Paths_.Stats, stats}}) {
        if (path->empty()) continue;
        if (TResult opened = out->Open(*path); !opened) return opened.As(TFailure_Kind::Failed);
        if (!out->Write(header + "\n")) return Unwritten(*out);
    }
    if (!Paths_.Plot.empty()) {
        const auto& keys = Plan_.Keys();
        const bool against_key =
            Plan_.Is_Grid() && keys.size() == 1 && Plan_.Options().Experiment.Every == 0;
        Plot_ = std::make_unique<TExperiment_Plot>(against_key ? keys[0] : "tick");
    }
    return {};
}

TResult TExperiment_Report::Unwritten(const TOutput_File& out) {
    return TResult::Fail(TFailure_Kind::Failed, "cannot write " + out.Path());
}

void TExperiment_Report::Close_Combination() {
    if (Combination_ == UINT64_MAX) return;
    char cell[96];
    std::vector<TExperiment_Plot::TPoint> living, woods;
    for (const auto& [tick, a] : Ticks_) {
        if (Stats_.Is_Open()) {
            Line_ = Cells_ + std::to_string(tick) + "," + std::to_string(a.Count);
            for (size_t m = 0; m < Metric_Count; ++m) {
                if (a.Count > 1)
                    std::snprintf(cell, sizeof cell, ",%.6f,%.6f,%" PRId32 ",%" PRId32, a.Mean[m],
                                  a.Deviation(m), a.Min[m], a.Max[m]);
                else
                    std::snprintf(cell, sizeof cell, ",%.6f,,%" PRId32 ",%" PRId32, a.Mean[m],
                                  a.Min[m], a.Max[m]);
                Line_ += cell;
            }
            Stats_.Write(Line_ + "\n");
        }
        if (Plot_) {
            living.push_back(a.Point(double(tick), Living));
            woods.push_back(a.Point(double(tick), Woods));
        }
    }
    if (Plot_) {
        const std::vector<int32_t> values = Plan_.Values(Combination_);
        std::string label;
        for (size_t k = 0; k < values.size(); ++k)
            label += (k ? " " : "") + Plan_.Keys()[k] + "=" + std::to_string(values[k]);
        if (Plot_->Against_Key()) {
            for (size_t m = 0; m < Metric_Count; ++m)
                Plot_->Add_Point(std::string(Metrics[m].Name), m,
                                 Final_.Point(double(values[0]), m));
        } else {
            const size_t colour = size_t(Combination_);
            const std::string prefix = label.empty() ? "" : label + ": ";
            Plot_->Add_Series(prefix + std::string(Metrics[Living].Chart_Label), colour, false,
                              living);
            Plot_->Add_Series(prefix + std::string(Metrics[Woods].Chart_Label), colour, true,
                              woods);
        }
    }
    Ticks_.clear();
    Final_ = TAccumulator{};
}

TResult TExperiment_Report::Add(const TRun_Record& r) {
    const uint64_t combination = Plan_.Combination(r.Run);
    if (combination != Combination_) {
        Close_Combination();
        Combination_ = combination;
        Cells_.clear();
        for (int32_t v : Plan_.Values(combination))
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
        Ticks_[f.Tick].Add(f);
    }
    Final_.Add(r.Rows.back());
    if (Summary_.Is_Open()) {
        Line_ = head + std::to_string(r.Ticks_Run) + (r.By_Until ? ",until" : ",ticks");
        metrics(r.Rows.back());
        Summary_.Write(Line_);
    }
    for (TOutput_File* out : {&Table_, &Summary_})
        if (out->Is_Open() && !out->Good()) return Unwritten(*out);
    return {};
}

TResult TExperiment_Report::Finish() {
    Close_Combination();
    TOutput_File plot;
    if (Plot_) {
        std::string png;
        if (TResult rendered = Plot_->Render(png); !rendered) return rendered;
        if (TResult opened = plot.Open(Paths_.Plot); !opened)
            return opened.As(TFailure_Kind::Failed);
        if (!plot.Write(png)) return Unwritten(plot);
    }
    std::vector<TOutput_File*> used;
    for (auto [out, path] :
         {std::pair{&Table_, &Paths_.Table}, std::pair{&Summary_, &Paths_.Summary},
          std::pair{&Stats_, &Paths_.Stats}, std::pair{&plot, &Paths_.Plot}})
        if (!path->empty()) used.push_back(out);
    for (TOutput_File* out : used) {
        if (!out->Good()) return Unwritten(*out);
        if (TResult finished = out->Finish(); !finished) return finished;
    }
    return TOutput_File::Commit_All(used);
}
