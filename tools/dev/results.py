"""Counts test results from the JUnit files that GoogleTest and pytest both write."""

from dataclasses import dataclass, field
from xml.etree import ElementTree


@dataclass
class Tally:
    passed: int = 0
    skipped: int = 0
    failures: list[str] = field(default_factory=list)

    def add(self, name, passed):
        if passed:
            self.passed += 1
        else:
            self.failures.append(name)

    def add_report(self, title, report, exit_code):
        """A program that crashed, or that a sanitizer failed at its exit, counts as one failure."""
        failures_before = len(self.failures)
        for case in ElementTree.parse(report).iter("testcase") if report.exists() else ():
            if case.find("skipped") is not None or case.get("status") == "notrun":
                self.skipped += 1
            else:
                self.add(f"{title}: {case.get('classname')}.{case.get('name')}",
                         case.find("failure") is None and case.find("error") is None)
        if (exit_code != 0 or not report.exists()) and len(self.failures) == failures_before:
            self.failures.append(f"{title}: ended with exit code {exit_code}")

    def __str__(self):
        counts = f"{self.passed} passed, {len(self.failures)} failed"
        if self.skipped:
            counts += f", {self.skipped} skipped"
        return "\n".join([*(f"FAILED {name}" for name in self.failures), counts])
