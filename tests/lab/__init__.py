"""A lab of Windows PCs on networks that lead nowhere, for tests, demos and benchmarks. See docs/developing.md."""

from .lab import Lab
from .network import Lan, Node
from .pc import Pc
from .pictures import difference, is_near
from .process import Process
from .variants import build_variant
from .waiting import wait_until

__all__ = ["Lab", "Lan", "Node", "Pc", "Process", "build_variant", "difference", "is_near", "wait_until"]
