"""Velbor, an ant-hill simulation, from Python.

Simulation steps one run tick by tick; run() gives a whole run's figures as a table;
experiment() runs velbor-sim's experiments and gives all their outputs in memory.
"""

import math
import os

from . import _velbor
from ._velbor import (  # noqa: F401
    Simulation,
    __version__,
    arithmetic,
    metric_names,
    settings,
)

__all__ = ["Simulation", "run", "experiment", "Results", "settings", "metric_names",
           "__version__", "arithmetic"]


def _frame(columns):
    try:
        import pandas
    except ImportError:
        return columns
    return pandas.DataFrame(columns)


def run(ticks, seed, settings=None, every=1):
    """One run of ticks ticks from seed, as velbor-sim --seed SEED --ticks TICKS runs it.

    Returns the figures of velbor-sim's CSV (tick and every metric) at tick 0, every multiple
    of every and the last tick: a pandas.DataFrame, or a dict of NumPy arrays without pandas.
    """
    if not isinstance(ticks, int) or isinstance(ticks, bool) or ticks < 0:
        raise ValueError(f"ticks takes a whole number from 0, not {ticks!r}")
    if not isinstance(every, int) or isinstance(every, bool) or every < 1:
        raise ValueError(f"every takes a whole number from 1, not {every!r}")
    with Simulation(seed=seed, settings=settings) as sim:
        columns = sim.record(ticks, every)
    return _frame(columns)


def _whole(name, value, low):
    if not isinstance(value, int) or isinstance(value, bool):
        raise TypeError(f"{name} takes a whole number, not {value!r}")
    if value < low:
        raise ValueError(f"{name} takes a whole number from {low}, not {value}")
    return str(value)


def _values(key, values, ranges):
    """velbor-sim's --vary text: a list of values, or with a sample a range (LOW, HIGH)."""
    if isinstance(values, str):
        return f"{key}={values}"
    values = list(values)
    if ranges:
        if len(values) != 2:
            raise ValueError(f"with sample, vary[{key!r}] takes a range (LOW, HIGH), "
                             f"not {values!r}")
        low, high = (_whole(f"vary[{key!r}]", v, -(2**31)) for v in values)
        return f"{key}={low}..{high}"
    for v in values:
        _whole(f"vary[{key!r}]", v, -(2**31))
    return f"{key}=" + ",".join(str(v) for v in values)


def _names(name, value):
    """A list of keys given as a list or as velbor-sim's text ("a,b")."""
    if isinstance(value, str):
        return value
    value = list(value)
    for v in value:
        if not isinstance(v, str):
            raise TypeError(f"{name} takes names (str), not {v!r}")
    return ",".join(value)


def _rounded(name, column):
    """A design column as whole numbers: integers as they are, a float v as floor(v + 1/2), the
    nearest, halves upward, as the runner's samplers round (computed exactly)."""
    import numpy

    values = numpy.asarray(column)
    if values.ndim != 1:
        raise ValueError(f"design column {name!r} is no column of values")
    if values.dtype.kind in "iu":
        whole = [int(v) for v in values]
    elif values.dtype.kind == "f":
        values = values.astype(numpy.float64)
        for row, v in enumerate(values, 1):
            if not math.isfinite(v):
                raise ValueError(f"design column {name!r}, row {row}: {v} is no number to round")
        down = numpy.floor(values)
        # down + 1/2 is exact below 2**52; from there every double is whole already.
        up = (values != down) & (values >= down + 0.5)
        whole = [int(d) + int(u) for d, u in zip(down, up)]
    else:
        raise TypeError(f"design column {name!r} takes numbers, not {values.dtype} values")
    for row, v in enumerate(whole, 1):
        if not -(2**31) <= v < 2**31:
            raise ValueError(f"design column {name!r}, row {row}: {v} is not a 32-bit integer")
    return whole


def _design_rows(design, columns):
    """An in-memory design as velbor-sim's --design-rows text, KEY,KEY;V,V;V,V."""
    import numpy

    if hasattr(design, "columns") and hasattr(design, "to_numpy"):  # a pandas.DataFrame
        if columns is not None:
            raise TypeError("design_columns names the columns of a NumPy array; a DataFrame's "
                            "are its own")
        names = [str(c) for c in design.columns]
        data = [design[c].to_numpy() for c in design.columns]
    elif isinstance(design, dict):
        if columns is not None:
            raise TypeError("design_columns names the columns of a NumPy array; a dict's are "
                            "its keys")
        names = [str(c) for c in design]
        data = list(design.values())
    else:
        array = numpy.asarray(design)
        if array.ndim != 2:
            raise ValueError(f"design takes a 2-D array (a row per combination), not one of "
                             f"{array.ndim} dimensions")
        if columns is None:
            raise TypeError("a design array needs design_columns: the key (or tag) of each "
                            "column")
        names = [columns] if isinstance(columns, str) else list(columns)
        if len(names) != array.shape[1]:
            raise ValueError(f"design_columns names {len(names)} columns; the array has "
                             f"{array.shape[1]}")
        data = [array[:, i] for i in range(array.shape[1])]
    for name in names:
        if not name or any(c in name for c in ",; \t\r\n\"'"):
            raise ValueError(f"design column {name!r} is no settings key or tag name")
    cells = [_rounded(name, column) for name, column in zip(names, data)]
    if cells and any(len(c) != len(cells[0]) for c in cells):
        raise ValueError("design columns of different lengths")
    rows = [",".join(str(c[r]) for c in cells) for r in range(len(cells[0]) if cells else 0)]
    if not rows:
        raise ValueError("design has no rows")
    return ";".join([",".join(names)] + rows)


def _column(cells):
    """One CSV column as NumPy gives it: whole numbers as int64 (uint64 for seeds past
    2**63 - 1), decimals as float64 with an empty cell NaN, words as str; as pandas.read_csv
    reads velbor-sim's files."""
    import numpy

    if not cells:
        return numpy.array([], dtype=object)
    filled = [c for c in cells if c]
    if len(filled) == len(cells):
        try:
            whole = [int(c) for c in cells]
        except ValueError:
            pass
        else:
            if min(whole) >= -(2**63) and max(whole) < 2**63:
                return numpy.array(whole, dtype=numpy.int64)
            if min(whole) >= 0 and max(whole) < 2**64:
                return numpy.array(whole, dtype=numpy.uint64)
            return numpy.array(whole, dtype=object)
    try:
        return numpy.array([float(c) if c else math.nan for c in cells], dtype=numpy.float64)
    except ValueError:
        return numpy.array(cells)


def _read_csv(data):
    """The columns of one of velbor-sim's CSV files, by name, in order."""
    lines = data.decode("utf-8").split("\n")
    if lines[-1] == "":
        lines.pop()
    header = lines[0].split(",")
    rows = [line.split(",") for line in lines[1:]]
    for number, row in enumerate(rows, 2):
        if len(row) != len(header):
            raise RuntimeError(f"velbor-sim's output has {len(row)} cells on line {number}, "
                               f"{len(header)} in its header")
    return {name: _column([row[i] for row in rows]) for i, name in enumerate(header)}


class Results:
    """An experiment's outputs, each the CSV velbor-sim writes for the same experiment, value
    for value: a pandas.DataFrame, or a dict of NumPy arrays without pandas; None where
    velbor-sim would write no such file.

    table           --table: a row per run and measured tick
    summary         --summary: a row per run, at its last tick
    stats           --stats: a row per combination and measured tick (stats_format="long": per
                    metric too)
    survival        --survival: the Kaplan-Meier curves (with until)
    survival_times  --survival-times: each curve's median and restricted mean (with until)
    survival_tests  --survival-tests: a log-rank test per key (with until, when the experiment
                    varies a key and each key tested has at most 100 values)
    sensitivity     --sensitivity: the Morris or Sobol indices (sample="morris:..." or
                    "sobol:...")
    plot            --plot: the chart as PNG bytes (plot=True)
    notes           what velbor-sim says on standard error that is no warning: with
                    same_seeds, the correlation of paired outcomes (a list of str)

    Where experiment() gave the table before, this object stands for it: results["run"],
    results.groupby(...), results.columns, len(results) are the table's.
    """

    _outputs = ("table", "summary", "stats", "survival", "survival_times", "survival_tests",
                "sensitivity")

    def __init__(self, outputs):
        for name in self._outputs:
            data = outputs.get(name)
            setattr(self, name, None if data is None else _frame(_read_csv(data)))
        self.plot = outputs.get("plot")
        self.notes = list(outputs.get("notes", ()))

    # The table's own, as experiment() returned only the table before.
    def __getattr__(self, name):
        if name.startswith("_") or name in self._outputs or name in ("plot", "notes"):
            raise AttributeError(name)
        return getattr(self.table, name)

    def __getitem__(self, key):
        return self.table[key]

    def __len__(self):
        return len(self.table)

    def __iter__(self):
        return iter(self.table)

    def __contains__(self, key):
        return key in self.table

    def __repr__(self):
        def rows(name):
            value = getattr(self, name)
            if value is None:
                return "None"
            if isinstance(value, dict):
                return f"{len(next(iter(value.values()), ()))} rows"
            return f"{len(value)} rows"

        parts = [f"{name}: {rows(name)}" for name in self._outputs]
        parts.append("plot: None" if self.plot is None else f"plot: {len(self.plot)} bytes")
        return "velbor.Results(" + ", ".join(parts) + ")"


def experiment(seed, ticks, vary=None, repetitions=1, until=None, every=None, jobs=None,
               same_seeds=False, design=None, settings=None, progress=False, *, sample=None,
               design_columns=None, design_tags=None, stats_format=None, survival_by=None,
               survival_band=None, plot=False, plot_size=None, plot_metrics=None, band=None,
               quiet=None):
    """An experiment as velbor-sim runs it, on the same worker processes; all its outputs.

    vary maps setting keys to their values: a list of integers, or velbor-sim's text
    ("1,5,9" or "FIRST:STEP:LAST"); with sample, to ranges (LOW, HIGH) or "LOW..HIGH".
    until is velbor-sim's condition ("living_ants=0"), every the measuring interval, jobs the
    worker processes (None: one a core), same_seeds gives every combination the same seeds,
    settings fixes other keys.

    sample draws the combinations as velbor-sim's --sample does: "lhs:N", "morris:R[:LEVELS]"
    or "sobol:N" over the vary ranges (morris and sobol add the input dummy and give the
    sensitivity indices). design gives them instead: a CSV file's path; a NumPy array (from
    SALib, say) with design_columns naming its columns; a pandas.DataFrame or a dict of
    columns. Floats in a design are rounded to floor(v + 1/2), the nearest integer, halves
    upward, as the samplers round. design_tags names columns that are no settings keys.

    stats_format ("wide" or "long"), survival_by (keys), survival_band ("plain" or
    "loglog"), plot (the chart as PNG bytes), plot_size, plot_metrics and band are
    velbor-sim's options of the same names.

    Returns Results: table, summary, stats, survival, survival_times, survival_tests and
    sensitivity, each the file velbor-sim writes, made by its code, in memory; no file is
    written, not even a temporary one.

    Nothing is written to standard output or error (quiet, the default): velbor-sim's notes on
    the settings and its failed runs come as warnings (UserWarning). progress=True (or
    quiet=False) shows velbor-sim's progress line on standard error; a callable is called as
    progress(done, total) before the first run and as each run finishes (what it raises ends
    the experiment and is raised).
    """
    args = ["--seed", _whole("seed", seed, 0), "--ticks", _whole("ticks", ticks, 0),
            "--repetitions", _whole("repetitions", repetitions, 1)]
    if sample is not None:
        if not isinstance(sample, str):
            raise TypeError(f"sample takes velbor-sim's text, 'lhs:N', 'morris:R[:LEVELS]' or "
                            f"'sobol:N', not {sample!r}")
        args += ["--sample", sample]
    for key, values in (vary or {}).items():
        args += ["--vary", _values(key, values, sample is not None)]
    for key, value in (settings or {}).items():
        args += ["--set", f"{key}={_whole(f'settings[{key!r}]', value, -(2**31))}"]
    if until is not None:
        if not isinstance(until, str):
            raise TypeError(f"until takes a condition such as 'living_ants=0', not {until!r}")
        args += ["--until", until]
    if every is not None:
        args += ["--every", _whole("every", every, 1)]
    if jobs is not None:
        args += ["--jobs", _whole("jobs", jobs, 1)]
    if same_seeds:
        args += ["--same-seeds"]
    if design is not None:
        if isinstance(design, (str, os.PathLike)):
            if design_columns is not None:
                raise TypeError("design_columns names the columns of a NumPy array; a design "
                                "file's are its header")
            args += ["--design", os.fspath(design)]
        else:
            args += ["--design-rows", _design_rows(design, design_columns)]
    elif design_columns is not None:
        raise TypeError("design_columns names the columns of a design array: give design")
    if design_tags is not None:
        args += ["--design-tags", _names("design_tags", design_tags)]
    for name, value, option in (("stats_format", stats_format, "--stats-format"),
                                ("survival_band", survival_band, "--survival-band"),
                                ("plot_size", plot_size, "--plot-size"),
                                ("band", band, "--band")):
        if value is not None:
            if not isinstance(value, str):
                raise TypeError(f"{name} takes velbor-sim's text, not {value!r}")
            args += [option, value]
    if plot_metrics is not None:
        args += ["--plot-metrics", _names("plot_metrics", plot_metrics)]
    for name, value in (("survival_by", survival_by), ("survival_band", survival_band)):
        if value is not None and until is None:
            raise ValueError(f"{name} shapes the survival outputs, which need until")
    if survival_by is not None:
        args += ["--survival-by", _names("survival_by", survival_by)]
    callback = None
    if callable(progress):
        callback = progress
    elif not isinstance(progress, bool):
        raise TypeError(f"progress takes True, False or a callable(done, total), not "
                        f"{progress!r}")
    if quiet is not None and not isinstance(quiet, bool):
        raise TypeError(f"quiet takes True or False, not {quiet!r}")
    if quiet and progress is True:
        raise ValueError("progress=True shows the progress line that quiet=True hides")
    if progress is not True and quiet is not False:
        args += ["--quiet"]
    # Every output velbor-sim would write for this experiment comes back in memory.
    args += ["--table", "-", "--summary", "-", "--stats", "-"]
    if until is not None:
        args += ["--survival", "-", "--survival-times", "-"]
    if sample is not None and sample.split(":")[0] in ("morris", "sobol"):
        args += ["--sensitivity", "-"]
    if plot:
        args += ["--plot", "-"]
    return Results(_velbor._experiment(args, progress=callback, add_survival_tests=True))
