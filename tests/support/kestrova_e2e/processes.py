"""The processes a test starts: they die with this process (parent-death
signal), are killed at its exit, and a runner's SIGTERM ends them all, with
the run directories and whatever else a test asked to have undone (such as
network namespaces), before we go. This state exists once, here, however many
parts of the bench start processes."""

import atexit
import ctypes
import os
import shutil
import signal
import subprocess
import threading

# stop_process and the folder sweep serve the rest of the bench; tests stop
# what they start through their Bench.
__all__ = ["spawn"]


_PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)
_live = set()
_live_lock = threading.Lock()
_run_dirs = set()
_undo = []


def _die_with_parent():
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


def spawn(argv, **kwargs):
    """Starts a process that dies with this one and is stopped at exit. Call
    from the main thread: the parent-death signal follows the thread that
    forked, not the process."""
    proc = subprocess.Popen(argv, preexec_fn=_die_with_parent, **kwargs)
    with _live_lock:
        _live.add(proc)
    return proc


def stop_process(proc, grace=2.0):
    """Asks the process to end, then ends it; either way it is forgotten."""
    if proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(grace)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    with _live_lock:
        _live.discard(proc)


def sweep_on_termination(path):
    """Removes the folder if the runner terminates us before its owner does."""
    _run_dirs.add(path)


def forget_sweep(path):
    _run_dirs.discard(path)


def at_termination(undo):
    """Calls undo() if we end before its owner has called it: at exit or on a
    runner's SIGTERM, after every process is stopped. Returns a token for
    forget_termination."""
    _undo.append(undo)
    return undo


def forget_termination(token):
    if token in _undo:
        _undo.remove(token)


@atexit.register
def _stop_everything():
    with _live_lock:
        procs = list(_live)
    for proc in procs:
        if proc.poll() is None:
            proc.kill()
    for proc in procs:
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            pass
    while _undo:
        undo = _undo.pop()
        try:
            undo()
        except Exception:  # one stuck resource must not keep the others alive
            pass


def _terminate_handler(signum, frame):
    # unittest would record SystemExit as one test's error and carry on with
    # the next; a runner that asks us to stop means all of them.
    _stop_everything()
    for path in list(_run_dirs):
        shutil.rmtree(path, ignore_errors=True)
    os._exit(128 + signum)


if threading.current_thread() is threading.main_thread():
    signal.signal(signal.SIGTERM, _terminate_handler)
