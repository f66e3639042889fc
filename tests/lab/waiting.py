"""Waiting for conditions, with limits that a fully loaded machine can meet."""

import time

PATIENCE = 90
POLL_SECONDS = 0.05


def wait_until(condition, what="the condition", timeout=PATIENCE):
    """Calls `condition` until it gives something true, and returns that. `what` may be a function giving the text."""
    deadline = time.monotonic() + timeout
    while not (result := condition()):
        if time.monotonic() > deadline:
            raise TimeoutError(f"waited {timeout} s for {what() if callable(what) else what}")
        time.sleep(POLL_SECONDS)
    return result
