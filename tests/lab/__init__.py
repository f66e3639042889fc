"""A lab of Windows PCs on networks that lead nowhere, for tests, demos and benchmarks. See docs/developing.md."""

from .certificates import Authority
from .idle_crowd import start_idle_crowd
from .internet import Nat
from .lab import Lab
from .network import Lan, Node
from .pc import Pc
from .pictures import difference, is_near
from .process import Process
from .scripted_viewer import ConsoleHost, ScriptedViewer
from .variants import build_variant
from .waiting import wait_until

__all__ = ["Authority", "ConsoleHost", "Lab", "Lan", "Nat", "Node", "Pc", "Process", "ScriptedViewer", "build_variant",
           "difference", "is_near", "start_idle_crowd", "wait_until"]
