"""Velbor, an ant-hill simulation, from Python.

Simulation steps one run tick by tick; run() gives a whole run's figures as a table.
"""

from ._velbor import (  # noqa: F401
    Simulation,
    __version__,
    arithmetic,
    metric_names,
    settings,
)

__all__ = ["Simulation", "run", "settings", "metric_names", "__version__", "arithmetic"]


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
