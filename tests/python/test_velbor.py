"""The velbor Python module against velbor-sim: the same runs, refusals and a usable object
after Ctrl-C."""

import json
import os
import signal
import subprocess
import sys
import tempfile
import threading

import numpy as np
import pytest

import velbor

SIM = os.environ["VELBOR_SIM"]


# velbor-sim carries its own sanitizer runtime, if any; the one preloaded for the interpreter
# is not for it.
SIM_ENV = {k: v for k, v in os.environ.items() if k != "LD_PRELOAD"}


def sim(*args, cwd=None):
    return subprocess.run([SIM, *args], capture_output=True, text=True, cwd=cwd, check=True,
                          env=SIM_ENV).stdout


def trace_ticks(path):
    """The ants and world lines of a trace, by tick."""
    ticks, current = {}, None
    with open(path) as f:
        for line in f:
            words = line.split()
            if words[0] == "tick":
                current = ticks.setdefault(int(words[1]), {"ants": []})
            elif words[0] == "ant":
                current["ants"].append(words[1:])
            elif words[0] == "world":
                current["world"] = [int(w) for w in words[1:]]
    return ticks


def test_version_and_settings_are_the_runners():
    assert sim("--version").splitlines()[0].endswith(velbor.__version__)
    keys = sim("--list-keys").split()
    assert [s["key"] for s in velbor.settings()] == keys
    listing = sim("--list-settings")
    for s in velbor.settings():
        assert s["min"] < s["max"] and s["dialog_min"] < s["dialog_max"]
        assert s["label"] and s["meaning"]
        assert f"{s['min']}..{s['max']}" in listing


@pytest.mark.parametrize(
    "seed,settings",
    [(7, {}), (123456789, {"num_tolvek": 40, "num_eggs": 12}), (0, {"num_vetvicek": 5})],
)
def test_a_simulation_is_the_runners_run_tick_for_tick(tmp_path, seed, settings):
    ticks = 60
    args = ["--seed", str(seed), "--ticks", str(ticks), "--no-draw"]
    for k, v in settings.items():
        args += ["--set", f"{k}={v}"]
    sim(*args, "--trace", str(tmp_path / "t.txt"), "--csv", str(tmp_path / "c.csv"))
    expected = trace_ticks(tmp_path / "t.txt")
    rows = (tmp_path / "c.csv").read_text().splitlines()
    header = rows[0].split(",")
    csv = {int(r.split(",")[0]): [int(c) for c in r.split(",")] for r in rows[1:]}
    with velbor.Simulation(seed=seed, settings=settings) as s:
        for t in range(ticks + 1):
            assert s.tick == t
            ants = s.ants()
            want = expected[t]["ants"]
            assert len(ants) == len(want)
            for got, w in zip(ants, want):
                assert got["index"] == int(w[0])
                assert got["x"] == float(w[1]) and got["y"] == float(w[2])
                assert got["heading"] == float(w[3])
                assert (got["carrying"], got["mode"], got["life"], got["water"]) == (
                    int(w[7]), int(w[9]), int(w[10]), int(w[11]))
                assert got["alive"] == (int(w[10]) > 0)
            world = expected[t]["world"]
            assert s.hill() == {"position": (world[8], world[9]), "size": world[7],
                                "woods": world[6]}
            if t in csv:
                m = s.metrics()
                assert [m[h] for h in header] == csv[t]
            s.step()


def test_run_gives_the_csvs_rows_at_every_measured_tick(tmp_path):
    sim("--seed", "5", "--ticks", "250", "--no-draw", "--csv", str(tmp_path / "c.csv"))
    rows = [r.split(",") for r in (tmp_path / "c.csv").read_text().splitlines()]
    by_tick = {int(r[0]): r for r in rows[1:]}
    table = velbor.run(250, seed=5, every=100)
    data = table if isinstance(table, dict) else {c: table[c].to_numpy() for c in table.columns}
    assert list(data["tick"]) == [0, 100, 200, 250]
    for i, t in enumerate(data["tick"]):
        if int(t) in by_tick:
            assert [str(data[h][i]) for h in rows[0]] == by_tick[int(t)]


def test_one_simulation_at_a_time_and_a_closed_one_refuses():
    first = velbor.Simulation(seed=1)
    with pytest.raises(RuntimeError, match="another velbor.Simulation is open"):
        velbor.Simulation(seed=2)
    first.step(3)
    first.close()
    with pytest.raises(RuntimeError, match="closed"):
        first.step()
    with velbor.Simulation(seed=1) as again:
        again.step(3)
        assert again.metrics()["tick"] == 3


def test_an_experiments_table_in_memory_is_the_runners_byte_for_byte(tmp_path, monkeypatch):
    args = ["--seed", "41", "--ticks", "120", "--vary", "num_tolvek=20,35", "--repetitions",
            "2", "--every", "40", "--until", "living_ants>=40", "--jobs", "2", "--quiet"]
    sim(*args, "--table", str(tmp_path / "t.csv"))
    # A folder of this test's own for temporary files, which must stay empty.
    private = tmp_path / "temporary"
    private.mkdir()
    monkeypatch.setenv("TMPDIR", str(private))
    monkeypatch.setattr(tempfile, "tempdir", str(private))
    assert velbor._velbor._experiment(args + ["--table", "-"]) == {
        "table": (tmp_path / "t.csv").read_bytes(), "notes": []}
    velbor.experiment(41, 120, vary={"num_tolvek": [20, 35]}, repetitions=2)
    assert os.listdir(private) == []


@pytest.mark.parametrize(
    "kwargs,error,says",
    [
        ({"settings": {"foo": 1}}, ValueError, r"unknown settings key 'foo' \(one of num_tolvek"),
        ({"settings": {"num_eggs": "3"}}, TypeError, "integer"),
        ({"settings": {"num_eggs": 1.5}}, TypeError, "integer"),
        ({"settings": {"num_eggs": 2**40}}, ValueError, "num_eggs"),
        ({"seed": -1}, TypeError, ""),
        ({"seed": "x"}, TypeError, ""),
        # As experiment() refuses them: True is no seed 1.
        ({"seed": True}, TypeError, "seed takes a whole number, not True"),
        ({"seed": False}, TypeError, "seed takes a whole number, not False"),
    ],
)
def test_bad_arguments_raise_and_leave_no_simulation_open(kwargs, error, says):
    with pytest.raises(error, match=says):
        velbor.Simulation(**kwargs)
    with velbor.Simulation(seed=1):
        pass


def test_frame_is_the_field_as_drawn():
    with velbor.Simulation(seed=3, draw=True) as s:
        s.step(5)
        frame = s.frame()
        assert frame.shape == (640, 800, 3) and frame.dtype == np.uint8
        assert len(np.unique(frame.reshape(-1, 3), axis=0)) > 10
    with velbor.Simulation(seed=3) as s, pytest.raises(RuntimeError, match="draw=True"):
        s.frame()


def test_frame_is_the_pictures_words_as_red_green_blue(tmp_path):
    """frame() against the field's 32-bit words (0xffRRGGBB) as velbor-sim hands them to
    ffmpeg, here a stand-in that keeps them, split into bytes by NumPy."""
    (tmp_path / "bin").mkdir()
    ffmpeg = tmp_path / "bin" / "ffmpeg"
    ffmpeg.write_text('#!/bin/sh\nfor a; do last=$a; done\nexec cat >"${last#file:}"\n')
    ffmpeg.chmod(0o755)
    env = dict(SIM_ENV, PATH=f"{tmp_path / 'bin'}:{SIM_ENV['PATH']}")
    settings = {"num_tolvek": 200, "num_vetvicek": 300}
    subprocess.run([SIM, "--seed", "11", "--ticks", "90", "--video-every", "30",
                    "--set", "num_tolvek=200", "--set", "num_vetvicek=300",
                    "--video", str(tmp_path / "v.gif")], check=True, capture_output=True, env=env)
    words = np.fromfile(tmp_path / "v.gif", dtype=np.uint32).reshape(3, 640, 800)
    with velbor.Simulation(seed=11, settings=settings, draw=True) as s:
        for picture in words:
            s.step(30)
            expected = np.stack([picture >> 16, picture >> 8, picture], axis=-1).astype(np.uint8)
            frame = s.frame()
            assert frame.shape == (640, 800, 3) and frame.dtype == np.uint8
            assert len(np.unique(frame.reshape(-1, 3), axis=0)) > 10
            assert np.array_equal(frame, expected), np.argwhere(frame != expected)[:3]


def test_ctrl_c_stops_a_long_step_and_the_simulation_goes_on():
    with velbor.Simulation(seed=9) as s:
        timer = threading.Timer(0.3, os.kill, (os.getpid(), signal.SIGINT))
        timer.start()
        with pytest.raises(KeyboardInterrupt):
            s.step(10**9)
        timer.join()
        at = s.tick
        assert 0 < at < 10**9
        s.step(2)
        assert s.tick == at + 2


def test_other_threads_run_while_ticking():
    counted = []
    stop = threading.Event()

    def count():
        while not stop.is_set():
            counted.append(1)

    with velbor.Simulation(seed=4) as s:
        worker = threading.Thread(target=count)
        worker.start()
        s.step(3000)
        stop.set()
        worker.join()
    assert len(counted) > 100


# A thread steps (or records) for hours; the main thread closes the Simulation meanwhile. Run in
# an interpreter of its own, so that a crash is a failed case and not the end of the tests.
CLOSE_WHILE_STEPPING = """
import threading, time, velbor
s = velbor.Simulation(seed=1)
raised = []
def work():
    try:
        STEPPING
    except RuntimeError as e:
        raised.append(str(e))
worker = threading.Thread(target=work)
worker.start()
while s.tick < 300:
    time.sleep(0.01)
for look in (s.metrics, s.ants, s.woods, s.eggs, s.hill):
    try:
        look()
        print("read while ticking")
    except RuntimeError as e:
        print("look:", "stepping in another thread" in str(e))
try:
    velbor.Simulation(seed=2)
    print("second opened while ticking")
except RuntimeError as e:
    print("second:", "another velbor.Simulation is open" in str(e))
CLOSE
at = s.tick
time.sleep(0.2)
print("frozen:", s.tick == at)
worker.join(60)
print("worker ended:", not worker.is_alive())
print("raised:", len(raised) == 1 and "closed" in raised[0])
with velbor.Simulation(seed=1) as again:
    again.step(40)
    m = again.metrics()
alone = velbor.run(40, seed=1, every=40)
print("next run is whole:", all(int(list(alone[k])[-1]) == m[k] for k in m))
"""


@pytest.mark.parametrize("stepping", ["s.step(10**9)", "s.record(10**9, 1000)"])
@pytest.mark.parametrize("close", ["s.close()", "s.__exit__(None, None, None)"])
def test_close_from_another_thread_ends_the_step_at_a_tick(stepping, close):
    script = CLOSE_WHILE_STEPPING.replace("STEPPING", stepping).replace("CLOSE", close)
    done = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True,
                          timeout=300)
    assert done.returncode == 0, done.stderr
    assert done.stdout.splitlines() == ["look: True"] * 5 + [
        "second: True", "frozen: True", "worker ended: True", "raised: True",
        "next run is whole: True"], done.stderr


def test_an_experiment_gives_the_runners_table(tmp_path):
    sim("--seed", "41", "--ticks", "120", "--vary", "num_tolvek=20,35", "--repetitions", "2",
        "--every", "40", "--until", "living_ants>=40", "--jobs", "2",
        "--table", str(tmp_path / "t.csv"))
    rows = [r.split(",") for r in (tmp_path / "t.csv").read_text().splitlines()]
    table = velbor.experiment(41, 120, vary={"num_tolvek": [20, 35]}, repetitions=2,
                              every=40, until="living_ants>=40", jobs=2)
    data = table if isinstance(table, dict) else {c: table[c].to_numpy() for c in table.columns}
    assert list(data) == rows[0]
    got = [[str(data[c][i]) for c in rows[0]] for i in range(len(data["run"]))]
    assert got == rows[1:]


@pytest.mark.parametrize(
    "kwargs,error,says",
    [
        ({"vary": {"ants": [1, 2]}}, ValueError, "unknown settings key 'ants'"),
        ({"vary": {"num_tolvek": "1:0:5"}}, ValueError, "step 0"),
        ({"until": "ants=0"}, ValueError, "unknown metric 'ants'"),
        ({"until": 3}, TypeError, "condition"),
        ({"repetitions": 0}, ValueError, "from 1"),
        ({"jobs": "2"}, TypeError, "whole number"),
    ],
)
def test_a_bad_experiment_raises_with_the_runners_message(kwargs, error, says):
    with pytest.raises(error, match=says):
        velbor.experiment(1, 10, **kwargs)


def test_no_experiment_while_a_simulation_is_open():
    with velbor.Simulation(seed=1), pytest.raises(RuntimeError, match="close"):
        velbor.experiment(1, 10)


def test_ctrl_c_stops_an_experiment_and_the_next_one_runs():
    timer = threading.Timer(0.5, os.kill, (os.getpid(), signal.SIGINT))
    timer.start()
    with pytest.raises(KeyboardInterrupt):
        velbor.experiment(1, 10**8, repetitions=2, jobs=2)
    timer.join()
    table = velbor.experiment(1, 5, repetitions=2, jobs=1)
    assert len(table["run"]) == 2


@pytest.mark.parametrize(
    "kwargs,options",
    [
        ({"vary": {"num_eggs": [2, 6]}, "same_seeds": True},
         ["--vary", "num_eggs=2,6", "--same-seeds"]),
        ({"design": "DESIGN"}, ["--design", "DESIGN"]),
    ],
)
def test_same_seeds_and_designs_give_the_runners_table(tmp_path, kwargs, options):
    design = tmp_path / "d.csv"
    design.write_text("num_tolvek,num_eggs\n20,2\n40,5\n")
    kwargs = {k: (str(design) if v == "DESIGN" else v) for k, v in kwargs.items()}
    options = [str(design) if o == "DESIGN" else o for o in options]
    sim("--seed", "7", "--ticks", "60", "--repetitions", "2", "--every", "30", *options,
        "--table", str(tmp_path / "t.csv"))
    rows = [r.split(",") for r in (tmp_path / "t.csv").read_text().splitlines()]
    table = velbor.experiment(7, 60, repetitions=2, every=30, **kwargs)
    data = table if isinstance(table, dict) else {c: table[c].to_numpy() for c in table.columns}
    assert [[str(data[c][i]) for c in rows[0]] for i in range(len(data["run"]))] == rows[1:]
    # Each row's combination, 1-based in plan order, as a whole number.
    assert list(data)[:3] == ["run", "seed", "combination"]
    assert data["combination"].dtype.kind == "i"
    assert list(data["combination"]) == [(run - 1) // 2 + 1 for run in data["run"]]


def test_same_seeds_correlation_is_no_warning_and_reaches_no_stream(capfd):
    # velbor-sim says it on standard error; the module keeps the process's streams untouched.
    import warnings
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        table = velbor.experiment(5, 40, vary={"num_eggs": [2, 6]}, repetitions=3,
                                  same_seeds=True, jobs=1)
    assert len(table["run"]) == 6
    assert [str(w.message) for w in caught] == []
    assert capfd.readouterr() == ("", "")


# A child Python that runs one experiment with the streams the case gives it and leaves its rows
# and the warnings it raised in a file, so that nothing it says needs its own standard output.
EXPERIMENT_CHILD = """
import json, sys, warnings
import velbor
with warnings.catch_warnings(record=True) as caught:
    warnings.simplefilter("always")
    table = velbor.experiment(**json.loads(sys.argv[2]))
data = table if isinstance(table, dict) else {c: table[c].to_numpy() for c in table.columns}
with open(sys.argv[1], "w") as f:
    json.dump({"rows": [[str(data[c][i]) for c in data] for i in range(len(data["run"]))],
               "warnings": [str(w.message) for w in caught]}, f)
"""


@pytest.mark.parametrize(
    "streams,vary,warned",
    [
        ("stdout_closed", {"num_eggs": [2, 6]}, None),
        ("stdout_full", {"num_eggs": [2, 6]}, None),
        ("stdout_broken_pipe", {"num_eggs": [2, 6]}, None),
        ("stderr_closed", {"num_eggs": [2, 6]}, None),
        ("captured", {"num_eggs": [2, 6]}, None),
        # A note on the settings is a Python warning, not a line on standard error.
        ("captured", {"num_eggs": [2, 95]}, "num_eggs=95 is outside 0..90"),
    ],
)
def test_an_experiment_keeps_its_results_whatever_its_streams_are(tmp_path, streams, vary,
                                                                   warned):
    words = ",".join(str(v) for v in vary["num_eggs"])
    sim("--seed", "3", "--ticks", "20", "--vary", f"num_eggs={words}", "--every", "10",
        "--table", str(tmp_path / "t.csv"))
    want = [r.split(",") for r in (tmp_path / "t.csv").read_text().splitlines()[1:]]
    result = tmp_path / "result.json"
    args = [sys.executable, "-c", EXPERIMENT_CHILD, str(result),
            json.dumps({"seed": 3, "ticks": 20, "every": 10, "vary": vary})]
    kinds = {"stdout": subprocess.PIPE, "stderr": subprocess.PIPE}
    closed = write_end = None
    if streams == "stdout_closed":
        closed = 1
    elif streams == "stderr_closed":
        closed = 2
    elif streams == "stdout_full":
        kinds["stdout"] = open("/dev/full", "wb")
    elif streams == "stdout_broken_pipe":
        read_end, write_end = os.pipe()
        os.close(read_end)
        kinds["stdout"] = write_end
    child = subprocess.run(args, cwd=tmp_path, **kinds,
                           preexec_fn=(lambda: os.close(closed)) if closed else None)
    if write_end is not None:
        os.close(write_end)
    if streams == "stdout_full":
        kinds["stdout"].close()
    assert child.returncode == 0, child.stderr
    # Nothing of the module's own reaches the process's streams.
    if streams == "captured":
        assert child.stdout == b"" and child.stderr == b""
    got = json.loads(result.read_text())
    assert got["rows"] == want
    if warned:
        assert any(warned in w for w in got["warnings"]), got["warnings"]
    else:
        assert got["warnings"] == []
    # The temporary folder of the table is gone.
    assert sorted(p.name for p in tmp_path.iterdir()) == ["result.json", "t.csv",
                                                          "t.csv.meta.json"]
