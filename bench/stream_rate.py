"""How many pictures of a moving 1280 x 720 screen reach another PC in a second."""

from lab import Lab
from lab.figures import report
from lab.scripted_viewer import ConsoleHost

with Lab() as lab:
    sharing, watching = lab.pcs("host", "viewer")
    sharing.sample_window(moving=True)
    probe = watching.start("probe", sharing.address, ConsoleHost(sharing).password)
    rate, traffic = probe.wait_for_line(r"updates in .* \(([\d.]+)/s\), .* ([\d.]+ KB/s)").groups()
    report("stream-rate", float(rate), "pictures/s", at_least=19, detail=f"tiles, {traffic}")
