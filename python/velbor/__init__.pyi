"""Velbor, an ant-hill simulation, from Python."""

from types import TracebackType
from typing import Any, Callable, Iterator, Mapping, Optional, Sequence, Union

import numpy as np
import numpy.typing as npt

__version__: str
arithmetic: str
metric_names: list[str]

def settings() -> list[dict[str, Any]]:
    """Every setting key: label, meaning, default, the world's range (min, max), the dialog's."""

class Simulation:
    """One run of the simulation, made as velbor-sim makes it; one is open at a time."""

    tick: int
    def __init__(
        self,
        seed: Optional[int] = None,
        settings: Optional[Mapping[str, int]] = None,
        draw: bool = False,
    ) -> None: ...
    def step(self, n: int = 1) -> None:
        """Runs n ticks; other threads run meanwhile; Ctrl-C stops between two ticks."""
    def record(self, ticks: int, every: int = 1) -> dict[str, npt.NDArray[Any]]:
        """Runs ticks ticks; the CSV's figures at this tick, every multiple of every and the last."""
    def metrics(self) -> dict[str, int]:
        """The figures of velbor-sim's CSV at this tick."""
    def ants(self) -> npt.NDArray[np.void]:
        """The workers: index, x, y, heading, life, water, carrying, mode, alive."""
    def woods(self) -> npt.NDArray[np.void]:
        """The field's woods: x, y, state."""
    def eggs(self) -> npt.NDArray[np.void]:
        """The field's eggs: x, y, state."""
    def hill(self) -> dict[str, Any]:
        """The hill: position, size and woods."""
    def frame(self) -> npt.NDArray[np.uint8]:
        """The field as the window shows it, a copy: 640 rows x 800 columns x red, green, blue
        (needs draw=True)."""
    def close(self) -> None:
        """Ends the run; from another thread, ends its step at the next tick and waits."""
    def __enter__(self) -> "Simulation": ...
    def __exit__(
        self,
        exc_type: Optional[type[BaseException]],
        exc: Optional[BaseException],
        tb: Optional[TracebackType],
    ) -> None: ...

def run(
    ticks: int, seed: Optional[int], settings: Optional[Mapping[str, int]] = None, every: int = 1
) -> Union["pandas.DataFrame", dict[str, npt.NDArray[Any]]]:  # noqa: F821
    """One run's figures at tick 0, every multiple of every and the last tick."""

_Frame = Union["pandas.DataFrame", dict[str, npt.NDArray[Any]]]  # noqa: F821

class Results:
    """An experiment's outputs, each the CSV velbor-sim writes for it, value for value; None
    where velbor-sim would write no such file. Stands for its table where the table was used."""

    table: _Frame
    summary: _Frame
    stats: _Frame
    survival: Optional[_Frame]
    survival_times: Optional[_Frame]
    survival_tests: Optional[_Frame]
    sensitivity: Optional[_Frame]
    plot: Optional[bytes]
    notes: list[str]
    def __getattr__(self, name: str) -> Any: ...
    def __getitem__(self, key: Any) -> Any: ...
    def __len__(self) -> int: ...
    def __iter__(self) -> Iterator[Any]: ...
    def __contains__(self, key: Any) -> bool: ...

def experiment(
    seed: int,
    ticks: int,
    vary: Optional[Mapping[str, Union[str, Sequence[int]]]] = None,
    repetitions: int = 1,
    until: Optional[str] = None,
    every: Optional[int] = None,
    jobs: Optional[int] = None,
    same_seeds: bool = False,
    design: Any = None,
    settings: Optional[Mapping[str, int]] = None,
    progress: Union[bool, Callable[[int, int], Any]] = False,
    *,
    sample: Optional[str] = None,
    design_columns: Optional[Sequence[str]] = None,
    design_tags: Optional[Union[str, Sequence[str]]] = None,
    stats_format: Optional[str] = None,
    survival_by: Optional[Union[str, Sequence[str]]] = None,
    survival_band: Optional[str] = None,
    plot: bool = False,
    plot_size: Optional[str] = None,
    plot_metrics: Optional[Union[str, Sequence[str]]] = None,
    band: Optional[str] = None,
    quiet: Optional[bool] = None,
) -> Results:
    """An experiment as velbor-sim runs it; all its outputs in memory."""
