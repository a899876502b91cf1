#!/usr/bin/env python3
"""Costs of the velbor Python module beside velbor-sim: what step(1) adds to a tick, run()
against velbor-sim --no-draw for the same run, ants() at 1 000 workers and frame(). Processor
time (the machine is shared), medians of REPS repetitions.

Usage: PYTHONPATH=build/python bench/python_bench.py [VELBOR_SIM] [REPS]
"""

import os
import resource
import statistics
import subprocess
import sys
import time

import velbor

SIM = sys.argv[1] if len(sys.argv) > 1 else os.path.join("build", "velbor-sim")
REPS = int(sys.argv[2]) if len(sys.argv) > 2 else 5
TICKS = 20_000


def cpu(work):
    begin = time.process_time()
    work()
    return time.process_time() - begin


def children_cpu(args):
    before = resource.getrusage(resource.RUSAGE_CHILDREN)
    subprocess.run(args, check=True, stdout=subprocess.DEVNULL)
    after = resource.getrusage(resource.RUSAGE_CHILDREN)
    return (after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime)


def step_overhead(seed):
    def one_by_one():
        with velbor.Simulation(seed=seed) as s:
            for _ in range(TICKS):
                s.step(1)

    def at_once():
        with velbor.Simulation(seed=seed) as s:
            s.step(TICKS)

    return (cpu(one_by_one) - cpu(at_once)) / TICKS


def run_ratio(seed):
    module = cpu(lambda: velbor.run(TICKS, seed=seed))
    runner = children_cpu([SIM, "--seed", str(seed), "--ticks", str(TICKS), "--no-draw"])
    return module / runner, module, runner


def ants_cost():
    with velbor.Simulation(seed=1, settings={"num_tolvek": 1000, "num_vetvicek": 1000}) as s:
        s.step(10)
        assert len(s.ants()) >= 1000
        calls = 2000

        def many():
            # Each result is dropped, as a loop over ticks does; keeping them all would time
            # the system's page faults instead.
            for _ in range(calls):
                s.ants()

        return cpu(many) / calls


def frame_cost():
    with velbor.Simulation(seed=1, draw=True) as s:
        s.step(10)
        calls = 500

        def many():
            for _ in range(calls):
                s.frame()

        return cpu(many) / calls


print(f"load average: {' '.join(open('/proc/loadavg').read().split()[:3])}")
overheads = [step_overhead(seed) for seed in range(1, REPS + 1)]
print(f"step(1) from Python adds {statistics.median(overheads) * 1e6:.2f} us to a tick")
# The first run() imports pandas (about 0.15 s), which is no part of a run's cost.
velbor.run(1, seed=1)
ratios = [run_ratio(seed) for seed in range(1, REPS + 1)]
ratio, module, runner = sorted(ratios)[len(ratios) // 2]
print(f"run({TICKS}) takes {ratio:.3f} x velbor-sim --no-draw ({module:.3f} s against {runner:.3f} s)")
costs = [ants_cost() for _ in range(REPS)]
print(f"ants() with 1000 workers: {statistics.median(costs) * 1e6:.1f} us")
frames = [frame_cost() for _ in range(REPS)]
print(f"frame(): {statistics.median(frames) * 1e6:.1f} us")
