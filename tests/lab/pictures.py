"""Comparing what screens show, allowing for lossy compression."""

from PIL import ImageChops, ImageStat


def difference(first, second):
    """The mean difference of two pictures of one size: 0 for equal ones, 255 for black and white."""
    assert first.size == second.size, f"the sizes {first.size} and {second.size} differ"
    return sum(ImageStat.Stat(ImageChops.difference(first.convert("RGB"), second.convert("RGB"))).mean) / 3


def is_near(colour, wanted, tolerance=24):
    return all(abs(a - b) <= tolerance for a, b in zip(colour, wanted))
