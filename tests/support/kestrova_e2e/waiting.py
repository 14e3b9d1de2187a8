"""Waiting with a deadline: every wait in the bench names what it awaited."""

import time

__all__ = ["Timeout", "wait_until"]


class Timeout(AssertionError):
    pass


def wait_until(predicate, timeout, what="condition", interval=0.05):
    """Polls predicate until it returns something truthy; returns that value.
    Raises Timeout naming what was awaited when the deadline passes."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Timeout("timed out after %.1f s waiting for %s" % (timeout, what))
        time.sleep(interval)
