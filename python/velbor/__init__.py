"""Velbor, an ant-hill simulation, from Python.

Simulation steps one run tick by tick; run() gives a whole run's figures as a table.
"""

from . import _velbor
from ._velbor import (  # noqa: F401
    Simulation,
    __version__,
    arithmetic,
    metric_names,
    settings,
)

__all__ = ["Simulation", "run", "experiment", "settings", "metric_names", "__version__", "arithmetic"]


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
    try:
        import pandas
    except ImportError:
        return columns
    return pandas.DataFrame(columns)


def _whole(name, value, low):
    if not isinstance(value, int) or isinstance(value, bool):
        raise TypeError(f"{name} takes a whole number, not {value!r}")
    if value < low:
        raise ValueError(f"{name} takes a whole number from {low}, not {value}")
    return str(value)


def _values(key, values):
    if isinstance(values, str):
        return f"{key}={values}"
    values = list(values)
    for v in values:
        _whole(f"vary[{key!r}]", v, -(2**31))
    return f"{key}=" + ",".join(str(v) for v in values)


def experiment(seed, ticks, vary=None, repetitions=1, until=None, every=None, jobs=None,
               same_seeds=False, design=None, settings=None, progress=False):
    """An experiment as velbor-sim runs it, on the same worker processes; its table.

    vary maps setting keys to their values: a list of integers, or velbor-sim's text
    ("1,5,9" or "FIRST:STEP:LAST"). until is velbor-sim's condition ("living_ants=0"),
    every the measuring interval, jobs the worker processes (None: one a core),
    same_seeds gives every combination the same seeds, design names a CSV file of settings
    rows, settings fixes other keys. Returns the rows of velbor-sim's --table: a
    pandas.DataFrame, or a dict of NumPy arrays without pandas.

    Nothing is written to standard output or error: velbor-sim's notes on the settings and its
    failed runs come as warnings (UserWarning). progress=True shows velbor-sim's progress line
    on standard error.
    """
    import os

    args = ["--seed", _whole("seed", seed, 0), "--ticks", _whole("ticks", ticks, 0),
            "--repetitions", _whole("repetitions", repetitions, 1)]
    for key, values in (vary or {}).items():
        args += ["--vary", _values(key, values)]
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
        args += ["--design", os.fspath(design)]
    if not progress:
        args += ["--quiet"]
    # The table comes back in memory, the bytes velbor-sim's --table writes.
    return _read_table(_velbor._experiment(args + ["--table", "-"])["table"])


def _read_table(table):
    import numpy

    lines = table.decode("utf-8").splitlines()
    header = lines[0].split(",")
    rows = [line.split(",") for line in lines[1:] if line]
    columns = {}
    for i, name in enumerate(header):
        cells = [r[i] for r in rows]
        try:
            columns[name] = numpy.array([int(c) for c in cells], dtype=numpy.int64)
        except ValueError:
            columns[name] = numpy.array(cells)
    try:
        import pandas
    except ImportError:
        return columns
    return pandas.DataFrame(columns)
