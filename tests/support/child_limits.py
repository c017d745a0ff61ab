"""Runs a program for a test with its CPU seconds limited (RLIMIT_CPU) and its
CPU time and peak memory measured, so that a test's verdict does not depend
on how loaded the machine is. Wall-clock time is bounded only as a guard
against a hang: WALL_FACTOR times the CPU limit.

run() takes the arguments of subprocess.run that the tests use and answers a
CompletedProcess with two more fields, cpu_seconds and max_rss_mb; a program
still running at the guard is killed and subprocess.TimeoutExpired raised.
"""
import os
import resource
import signal
import subprocess
import threading
import time

# A sanitized conversion of the largest file a test hands the tool spends
# about 10 s of CPU; six times that still ends a loop that never would.
CPU_SECONDS = 60
# Waiting on a loaded machine (load 35 on 8 cores) stretches CPU time into
# about four times as much wall time; the guard leaves room for more.
WALL_FACTOR = 10
# How long a test waits for a program's answer it cannot measure in CPU
# time (a prompt on a terminal, an end after a signal).
HANG_GUARD_SECONDS = CPU_SECONDS * WALL_FACTOR
# SIGXCPU comes at the soft limit; the hard limit, a little later, kills a
# program that ignores it.
HARD_MARGIN_SECONDS = 5


def limit(pid, cpu_seconds):
    """Puts the CPU limit on a started program (its CPU time so far counts),
    and no core file when it is reached."""
    try:
        resource.prlimit(pid, resource.RLIMIT_CPU, (cpu_seconds, cpu_seconds + HARD_MARGIN_SECONDS))
        resource.prlimit(pid, resource.RLIMIT_CORE, (0, 0))
    except ProcessLookupError:  # it has already ended
        pass


def limit_self(cpu_seconds):
    """The same limit for a forked child before it runs the program."""
    resource.setrlimit(resource.RLIMIT_CPU, (cpu_seconds, cpu_seconds + HARD_MARGIN_SECONDS))
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def out_of_cpu(result):
    """Whether the program was ended by its CPU limit."""
    return result.returncode == -signal.SIGXCPU or \
        (result.returncode == -signal.SIGKILL and result.cpu_seconds >= result.cpu_limit)


def _wait(pid, guard, args):
    """(wait status, resource usage) of pid, killing it at the guard's end."""
    deadline = time.monotonic() + guard
    pause = 0.001
    while True:
        done, status, usage = os.wait4(pid, os.WNOHANG)
        if done:
            return status, usage
        if time.monotonic() >= deadline:
            # Not reaped yet, so the pid is still this program's.
            os.kill(pid, signal.SIGKILL)
            _, status, usage = os.wait4(pid, 0)
            raise subprocess.TimeoutExpired(args, guard)
        time.sleep(pause)
        pause = min(pause * 2, 0.05)


def _drain(stream, into):
    into.append(stream.read())
    stream.close()


def run(args, cpu_seconds=CPU_SECONDS, input=None, stdin=None, capture_output=False, text=False, env=None,
        cwd=None, check=False, stdout=None, stderr=None, preexec_fn=None):
    """subprocess.run with the child's CPU limited and measured. Output is
    captured through pipes, as subprocess.run does (a program may treat a
    pipe apart from a file)."""
    if input is not None:
        stdin = subprocess.PIPE
    if capture_output:
        stdout = stderr = subprocess.PIPE
    proc = subprocess.Popen(args, stdin=stdin, stdout=stdout, stderr=stderr, env=env, cwd=cwd,
                            preexec_fn=preexec_fn)
    limit(proc.pid, cpu_seconds)
    readers = []
    captured = [[], []]
    if capture_output:
        for stream, into in ((proc.stdout, captured[0]), (proc.stderr, captured[1])):
            reader = threading.Thread(target=_drain, args=(stream, into), daemon=True)
            reader.start()
            readers.append(reader)
    if input is not None:
        data = input.encode("utf-8") if isinstance(input, str) else input
        try:
            proc.stdin.write(data)
            proc.stdin.close()
        except BrokenPipeError:  # it ended without reading
            pass
    guard = cpu_seconds * WALL_FACTOR
    try:
        status, usage = _wait(proc.pid, guard, args)
    finally:
        # Reaped here: Popen must not wait for the pid again.
        proc.returncode = -signal.SIGKILL
    proc.returncode = os.waitstatus_to_exitcode(status)
    for reader in readers:
        # A program it started may still hold the pipe open.
        reader.join(guard)
    out, err = (None, None)
    if capture_output:
        out, err = (b"".join(c) for c in captured)
        if text:
            out, err = out.decode("utf-8", "replace"), err.decode("utf-8", "replace")
    result = subprocess.CompletedProcess(args, proc.returncode, out, err)
    result.cpu_seconds = usage.ru_utime + usage.ru_stime
    result.max_rss_mb = usage.ru_maxrss / 1024.0
    result.cpu_limit = cpu_seconds
    if check and result.returncode != 0:
        raise subprocess.CalledProcessError(result.returncode, args, result.stdout, result.stderr)
    return result
