"""The home window's story, as a new user lives it: one PC shares, another connects with what the first one shows."""

import pytest
from lab.home_story import Story


@pytest.mark.parametrize("service_backed", [False, True], ids=["in-process", "service-backed"])
def test_one_pc_helps_another_from_the_home_window(lab, service_backed):
    """Copy the ID and password, type them, accept, control, chat, send a file back, disconnect; then decline."""
    Story(lab, service_backed).play()
