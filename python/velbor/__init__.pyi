"""Velbor, an ant-hill simulation, from Python."""

from types import TracebackType
from typing import Any, Mapping, Optional, Union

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
