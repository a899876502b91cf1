"""velbor.experiment()'s outputs in memory against velbor-sim's files for the same experiment,
value for value; designs from Python; the terminal left alone; progress callbacks."""

import math
import os
import pty
import subprocess
import sys
import tempfile
from fractions import Fraction

import numpy as np
import pytest

import velbor

SIM = os.environ["VELBOR_SIM"]
# velbor-sim carries its own sanitizer runtime, if any; the one preloaded for the interpreter
# is not for it.
SIM_ENV = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}

# Each output of Results and the option of velbor-sim that writes it.
OUTPUTS = {"table": "--table", "summary": "--summary", "stats": "--stats",
           "survival": "--survival", "survival_times": "--survival-times",
           "survival_tests": "--survival-tests", "sensitivity": "--sensitivity"}


def sim(*args, cwd=None):
    return subprocess.run([SIM, *args], capture_output=True, text=True, cwd=cwd, check=True,
                          env=SIM_ENV).stdout


def columns_of(frame):
    return frame if isinstance(frame, dict) else {c: frame[c].to_numpy() for c in frame.columns}


def is_number(cell, kind):
    try:
        kind(cell)
        return True
    except ValueError:
        return False


def assert_same_values(got, path):
    """Every cell of velbor-sim's file, read by Python's own int() and float(), is the value
    in memory; whole columns are integers, decimal ones floats with an empty cell NaN."""
    rows = [line.split(",") for line in path.read_text().splitlines()]
    columns = columns_of(got)
    assert list(columns) == rows[0], path.name
    for i, name in enumerate(rows[0]):
        cells = [r[i] for r in rows[1:]]
        values = columns[name]
        assert len(values) == len(cells), (path.name, name)
        numbers = all(c == "" or is_number(c, float) for c in cells)
        whole = all(is_number(c, int) for c in cells)
        kind = np.asarray(values).dtype.kind
        if whole:
            assert kind in "iu", (path.name, name, kind)
        elif numbers:
            assert kind == "f", (path.name, name, kind)
        else:
            assert kind in "UO", (path.name, name, kind)
        for row, (cell, value) in enumerate(zip(cells, values), 2):
            where = (path.name, name, row, cell, value)
            if not numbers:
                assert value == cell, where
            elif cell == "":
                assert math.isnan(value), where
            elif whole:
                assert int(value) == int(cell), where
            else:
                assert float(value) == float(cell), where


def assert_as_pandas_reads_it(got, path):
    pandas = pytest.importorskip("pandas")
    pandas.testing.assert_frame_equal(got, pandas.read_csv(path, float_precision="round_trip"),
                                      check_exact=True)


@pytest.fixture
def no_temporary_files(tmp_path, monkeypatch):
    """A temporary folder and a working folder of the test's own, which must stay empty."""
    private, work = tmp_path / "temporary", tmp_path / "work"
    private.mkdir()
    work.mkdir()
    monkeypatch.setenv("TMPDIR", str(private))
    monkeypatch.setattr(tempfile, "tempdir", str(private))
    monkeypatch.chdir(work)
    yield
    assert os.listdir(private) == [] and os.listdir(work) == []


# An experiment as velbor-sim's options and as experiment()'s keywords, and the outputs that
# apply to it.
CASES = [
    pytest.param(
        ["--seed", "41", "--ticks", "300", "--set", "num_vetvicek=40", "--vary",
         "num_tolvek=33,36,39", "--vary", "num_eggs=1,5", "--repetitions", "3", "--until",
         "living_ants>=40", "--every", "100", "--survival-by", "num_tolvek"],
        dict(seed=41, ticks=300, settings={"num_vetvicek": 40},
             vary={"num_tolvek": [33, 36, 39], "num_eggs": "1,5"}, repetitions=3,
             until="living_ants>=40", every=100, survival_by=["num_tolvek"]),
        ["table", "summary", "stats", "survival", "survival_times", "survival_tests"],
        id="grid_until_pooled_by_a_key"),
    pytest.param(
        ["--seed", "7", "--ticks", "400", "--vary", "num_eggs=0:30:90", "--repetitions", "2",
         "--same-seeds", "--until", "living_ants<=28", "--every", "200", "--stats-format",
         "long", "--survival-band", "plain"],
        dict(seed=7, ticks=400, vary={"num_eggs": "0:30:90"}, repetitions=2, same_seeds=True,
             until="living_ants<=28", every=200, stats_format="long", survival_band="plain"),
        ["table", "summary", "stats", "survival", "survival_times", "survival_tests"],
        id="long_stats_plain_band_same_seeds"),
    pytest.param(
        ["--seed", "3", "--ticks", "200", "--sample", "morris:3", "--vary", "num_eggs=0..90",
         "--vary", "roz_velbor=30..99", "--until", "living_ants<=29"],
        dict(seed=3, ticks=200, sample="morris:3",
             vary={"num_eggs": (0, 90), "roz_velbor": "30..99"}, until="living_ants<=29"),
        ["table", "summary", "stats", "survival", "survival_times", "survival_tests",
         "sensitivity"],
        id="morris_with_until"),
    pytest.param(
        ["--seed", "5", "--ticks", "150", "--sample", "sobol:4", "--vary", "num_tolvek=10..99",
         "--vary", "num_eggs=1..9", "--repetitions", "2"],
        dict(seed=5, ticks=150, sample="sobol:4", vary={"num_tolvek": [10, 99],
                                                       "num_eggs": (1, 9)}, repetitions=2),
        ["table", "summary", "stats", "sensitivity"],
        id="sobol_repeated"),
    pytest.param(
        ["--seed", "9", "--ticks", "100", "--sample", "lhs:5", "--vary", "num_tolvek=10..99",
         "--every", "50"],
        dict(seed=9, ticks=100, sample="lhs:5", vary={"num_tolvek": (10, 99)}, every=50),
        ["table", "summary", "stats"],
        id="latin_hypercube"),
    # Seeds past 2**63 - 1 are a column of uint64, as pandas reads them.
    pytest.param(
        ["--seed", str(2**64 - 4), "--ticks", "50", "--repetitions", "3"],
        dict(seed=2**64 - 4, ticks=50, repetitions=3),
        ["table", "summary", "stats"],
        id="seeds_past_int64"),
]


@pytest.mark.parametrize("options,kwargs,outputs", CASES)
@pytest.mark.parametrize("with_pandas", [True, False], ids=["pandas", "numpy"])
def test_every_output_is_velbor_sims_file_value_for_value(tmp_path, monkeypatch,
                                                          no_temporary_files, options, kwargs,
                                                          outputs, with_pandas):
    files = tmp_path / "files"
    files.mkdir()
    written = []
    for name in outputs:
        written += [OUTPUTS[name], str(files / f"{name}.csv")]
    sim(*options, "--quiet", *written)
    if not with_pandas:
        # import pandas raises ImportError.
        monkeypatch.setitem(sys.modules, "pandas", None)
    results = velbor.experiment(**kwargs)
    for name in OUTPUTS:
        got = getattr(results, name)
        if name not in outputs:
            assert got is None, name
            continue
        assert isinstance(got, dict) != with_pandas, name
        assert_same_values(got, files / f"{name}.csv")
        if with_pandas:
            assert_as_pandas_reads_it(got, files / f"{name}.csv")
    assert results.plot is None


def test_the_chart_in_memory_is_velbor_sims_file(tmp_path, no_temporary_files):
    sim("--seed", "1", "--ticks", "200", "--vary", "num_eggs=1,5", "--repetitions", "2",
        "--every", "50", "--quiet", "--plot", str(tmp_path / "c.png"), "--plot-size", "800x600",
        "--plot-metrics", "living_ants,hill_woods", "--band", "ci")
    results = velbor.experiment(1, 200, vary={"num_eggs": [1, 5]}, repetitions=2, every=50,
                                plot=True, plot_size="800x600",
                                plot_metrics=["living_ants", "hill_woods"], band="ci")
    assert results.plot.startswith(b"\x89PNG")
    assert results.plot == (tmp_path / "c.png").read_bytes()


def test_results_stand_for_the_table_as_before():
    pandas = pytest.importorskip("pandas")
    results = velbor.experiment(2, 40, vary={"num_eggs": [1, 3]}, repetitions=2, every=20)
    table = results.table
    assert isinstance(table, pandas.DataFrame)
    assert list(results.columns) == list(table.columns) and "hill_woods" in results
    assert len(results) == len(table) == 2 * 2 * 3
    assert list(results["run"]) == list(table["run"])
    assert results.groupby("num_eggs")["hill_woods"].mean().equals(
        table.groupby("num_eggs")["hill_woods"].mean())
    assert list(iter(results)) == list(table)
    shown = repr(results)
    assert "table: 12 rows" in shown and "survival: None" in shown
    with pytest.raises(AttributeError):
        results._nothing


@pytest.mark.parametrize("same_seeds", [True, False])
def test_notes_are_the_lines_velbor_sim_says_that_are_no_warning(tmp_path, same_seeds):
    args = ["--seed", "5", "--ticks", "60", "--vary", "num_eggs=2,6", "--repetitions", "3"]
    said = subprocess.run([SIM, *args, *(["--same-seeds"] if same_seeds else []), "--quiet",
                           "--summary", str(tmp_path / "s.csv")], capture_output=True, text=True,
                          check=True, env=SIM_ENV).stderr.splitlines()
    results = velbor.experiment(5, 60, vary={"num_eggs": [2, 6]}, repetitions=3,
                                same_seeds=same_seeds)
    assert ["velbor-sim: " + line for line in results.notes] == said
    assert bool(said) == same_seeds and all("correlation" in line for line in said)


def exact_round(v):
    """floor(v + 1/2) in exact arithmetic."""
    return math.floor(Fraction(v) + Fraction(1, 2))


ROUNDED = [0.5, 1.5, 2.5, 2.4999999999999996, 0.49999999999999994, -0.5, -1.5, -2.5,
           -0.49999999999999994, -0.5000000000000001, 7.0, 1e9 + 0.5, -(2.0**31), 2.0**31 - 1,
           2.0**31 - 0.75]


@pytest.mark.parametrize("form", ["array", "dataframe", "dict"])
def test_a_designs_floats_are_rounded_half_up(tmp_path, form):
    """A tag column takes any 32-bit integer, so each value's rounding shows in the summary; a
    settings column beside it runs as the design file of the rounded values does."""
    values = np.array(ROUNDED)
    eggs = np.linspace(0.4, 9.6, len(values))
    array = np.column_stack([eggs, values])
    names = ["num_eggs", "group"]
    if form == "array":
        design, columns = array, names
    elif form == "dataframe":
        design, columns = pytest.importorskip("pandas").DataFrame(array, columns=names), None
    else:
        design, columns = {"num_eggs": eggs, "group": values}, None
    results = velbor.experiment(4, 30, design=design, design_columns=columns,
                                design_tags=["group"])
    summary = columns_of(results.summary)
    assert list(summary["group"]) == [exact_round(v) for v in ROUNDED]
    rows = "\n".join(f"{exact_round(e)},{exact_round(v)}" for e, v in zip(eggs, values))
    (tmp_path / "d.csv").write_text("num_eggs,group\n" + rows + "\n")
    sim("--seed", "4", "--ticks", "30", "--design", str(tmp_path / "d.csv"), "--design-tags",
        "group", "--quiet", "--summary", str(tmp_path / "s.csv"))
    assert_same_values(results.summary, tmp_path / "s.csv")


def test_a_design_from_a_sampler_of_any_origin_runs_as_its_rounded_file(tmp_path):
    """A SALib-style array of floats: here SciPy's Latin hypercube scaled to the ranges."""
    qmc = pytest.importorskip("scipy.stats.qmc")
    points = qmc.scale(qmc.LatinHypercube(d=2, seed=12).random(6), [10, 1], [99, 9])
    results = velbor.experiment(8, 60, design=points, design_columns=["num_tolvek", "num_eggs"],
                                repetitions=2)
    rows = "\n".join(",".join(str(exact_round(v)) for v in p) for p in points)
    (tmp_path / "d.csv").write_text("num_tolvek,num_eggs\n" + rows + "\n")
    sim("--seed", "8", "--ticks", "60", "--design", str(tmp_path / "d.csv"), "--repetitions",
        "2", "--quiet", "--table", str(tmp_path / "t.csv"))
    assert_same_values(results.table, tmp_path / "t.csv")


@pytest.mark.parametrize(
    "kwargs,error,says",
    [
        ({"design": np.zeros((2, 2))}, TypeError, "needs design_columns"),
        ({"design": np.zeros((2, 2)), "design_columns": ["num_eggs"]}, ValueError,
         "names 1 columns; the array has 2"),
        ({"design": np.zeros(3), "design_columns": ["num_eggs"]}, ValueError, "2-D array"),
        ({"design": np.array([[1.0], [math.nan]]), "design_columns": ["num_eggs"]}, ValueError,
         "row 2: nan is no number"),
        ({"design": np.array([[True], [False]]), "design_columns": ["num_eggs"]}, TypeError,
         "takes numbers"),
        ({"design": np.array([[2.0**31 - 0.5]]), "design_columns": ["num_eggs"]}, ValueError,
         "row 1: 2147483648 is not a 32-bit integer"),
        ({"design": np.zeros((0, 1)), "design_columns": ["num_eggs"]}, ValueError, "no rows"),
        ({"design": np.zeros((1, 1)), "design_columns": ["num eggs"]}, ValueError,
         "no settings key"),
        ({"design": np.zeros((1, 1)), "design_columns": ["dummy"]}, ValueError,
         "unknown settings key 'dummy'"),
        ({"design": "d.csv", "design_columns": ["num_eggs"]}, TypeError, "header"),
        ({"design_columns": ["num_eggs"]}, TypeError, "give design"),
        ({"sample": "morris:2", "vary": {"num_eggs": [1, 5, 9]}}, ValueError,
         r"range \(LOW, HIGH\)"),
        ({"sample": "morris:2", "vary": {"num_eggs": "1,5"}}, ValueError,
         "takes --vary KEY=LOW..HIGH"),
        ({"sample": 5}, TypeError, "sample takes"),
        ({"sample": "sobol:0", "vary": {"num_eggs": (1, 5)}}, ValueError, "sobol:N with N"),
        ({"sample": "morris:2", "vary": {"num_eggs": (3, 3)}}, ValueError, "is one value"),
        ({"vary": {"num_eggs": (1, 5)}, "survival_by": "num_eggs"}, ValueError,
         "survival_by shapes the survival outputs, which need until"),
        ({"survival_band": "plain"}, ValueError, "need until"),
        ({"stats_format": "tall"}, ValueError, "wide or long"),
        ({"plot_size": "800x600"}, ValueError, "shape an experiment's --plot"),
        ({"plot": True, "plot_size": "320x200"}, ValueError, "320x200"),
        ({"progress": "yes"}, TypeError, "callable"),
        ({"quiet": 1}, TypeError, "quiet takes True or False"),
        ({"quiet": True, "progress": True}, ValueError, "that quiet=True hides"),
        ({"design_tags": "group"}, ValueError, "design-tags names columns"),
    ],
)
def test_bad_designs_and_options_raise_before_any_run(kwargs, error, says):
    with pytest.raises(error, match=says):
        velbor.experiment(1, 10, **kwargs)


def test_a_progress_callback_hears_every_run_and_nothing_else_is_shown(capfd):
    calls = []
    results = velbor.experiment(1, 30, vary={"num_eggs": [1, 2, 3]}, repetitions=2, jobs=2,
                                progress=lambda done, total: calls.append((done, total)))
    assert calls == [(done, 6) for done in range(7)]
    assert len(columns_of(results.summary)["run"]) == 6
    assert capfd.readouterr() == ("", "")


def test_what_a_progress_callback_raises_ends_the_experiment_and_is_raised(no_temporary_files):
    def stop_at_two(done, total):
        if done == 2:
            raise ZeroDivisionError(f"stopped at {done} of {total}")

    with pytest.raises(ZeroDivisionError, match="stopped at 2 of 8"):
        velbor.experiment(1, 30, repetitions=8, jobs=2, progress=stop_at_two)
    assert len(columns_of(velbor.experiment(1, 5, repetitions=2).table)["run"]) == 2


# What an experiment writes on a terminal: its standard streams are a pseudo-terminal, as in
# an interactive interpreter.
TERMINAL_CHILD = """
import subprocess, sys
kind, ticks = sys.argv[1], int(sys.argv[2])
if kind == "velbor-sim --quiet":
    subprocess.run([sys.argv[3], "--seed", "1", "--ticks", str(ticks), "--repetitions", "2",
                    "--jobs", "2", "--quiet", "--summary", sys.argv[4]], check=True)
else:
    import velbor
    keywords = {"default": {}, "quiet=True": {"quiet": True}, "progress=True": {"progress": True},
                "quiet=False": {"quiet": False},
                "callback": {"progress": lambda done, total: None}}[kind]
    velbor.experiment(1, ticks, repetitions=2, jobs=2, **keywords)
"""


@pytest.mark.parametrize(
    "kind,ticks,shown",
    [
        # Runs of more than a second, as long as a run's own progress line waits for.
        ("default", 2_000_000, b""),
        ("quiet=True", 20_000, b""),
        ("callback", 2_000_000, b""),
        # The experiment's progress line on standard error, erased at the end; no run's line.
        ("progress=True", 20_000, b"\r\x1b[K"),
        ("quiet=False", 20_000, b"\r\x1b[K"),
        ("velbor-sim --quiet", 2_000_000, b"runs=2 ran=2 seconds="),
    ],
)
def test_on_a_terminal_nothing_is_shown_but_what_is_asked_for(tmp_path, kind, ticks, shown):
    pid, terminal = pty.fork()
    if pid == 0:
        os.chdir(tmp_path)
        os.execve(sys.executable, [sys.executable, "-c", TERMINAL_CHILD, kind, str(ticks), SIM,
                                   str(tmp_path / "s.csv")],
                  SIM_ENV if kind == "velbor-sim --quiet" else dict(os.environ))
    output = b""
    while True:
        try:
            chunk = os.read(terminal, 4096)
        except OSError:  # the child's end closed
            break
        if not chunk:
            break
        output += chunk
    os.close(terminal)
    _, status = os.waitpid(pid, 0)
    assert os.waitstatus_to_exitcode(status) == 0, output
    assert b"tick" not in output
    if shown:
        assert output.startswith(shown), output
        assert output.count(b"\n") <= 1, output
    else:
        assert output == b""
