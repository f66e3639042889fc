"""Finding panels and buttons in a screenshot by their shapes, so that no test depends on a font or a language."""

from typing import NamedTuple

import numpy

WHITE = (255, 255, 255)


class Box(NamedTuple):
    left: int
    top: int
    right: int
    bottom: int

    @property
    def width(self):
        return self.right - self.left

    @property
    def height(self):
        return self.bottom - self.top

    @property
    def centre(self):
        return self.at(0.5, 0.5)

    def at(self, x, y):
        """The pixel at these fractions of the width and the height."""
        return self.left + round(x * (self.width - 1)), self.top + round(y * (self.height - 1))

    def shrunk(self, x, y):
        return Box(self.left + x, self.top + y, self.right - x, self.bottom - y)

    def is_inside(self, outer):
        return outer.left <= self.left and self.right <= outer.right and outer.top <= self.top \
            and self.bottom <= outer.bottom


def has_colour(image, colour, tolerance=0):
    """True or false for every pixel, by row and column."""
    return (abs(numpy.asarray(image, dtype=int) - colour) <= tolerance).all(axis=2)


def runs(flags):
    """The start and the end of every stretch of true values."""
    edges = numpy.flatnonzero(numpy.diff(flags, prepend=False, append=False)).tolist()
    return list(zip(edges[::2], edges[1::2]))


def bounds(mask):
    """The box around all that is true, or None."""
    rows, columns = runs(mask.any(axis=1)), runs(mask.any(axis=0))
    return Box(columns[0][0], rows[0][0], columns[-1][1], rows[-1][1]) if rows else None


def filled_boxes(image, colour, min_width, min_height=0, share=0.5):
    """The boxes filled with one colour, from the top and in each row from the left. In each of a box's columns more
    than `share` of the pixels have that colour: the rest may be text, or the controls that stand on it."""
    fill = has_colour(image, colour)
    found = []
    for top, bottom in runs(fill.sum(axis=1) >= min_width):
        if bottom - top >= min_height:
            found += [Box(left, top, right, bottom) for left, right in runs(fill[top:bottom].mean(axis=0) > share)
                      if right - left >= min_width]
    return found


def panel(image, colour, min_width=100):
    """The box around the wide stretches of one colour, or None. Text in that colour does not count."""
    counts = has_colour(image, colour).cumsum(axis=1)
    found = bounds(counts[:, min_width:] - counts[:, :-min_width] == min_width)
    return found and Box(found.left + 1, found.top, found.right + min_width, found.bottom)


def rows_of_items(image, area, background, right_to_left=False):
    """What stands out from the background in `area`: a list of rows, each a list of boxes in reading order."""
    ink = ~has_colour(image.crop(area), background, tolerance=2)
    rows = []
    for top, bottom in runs(ink.any(axis=1)):
        row = []
        for left, right in runs(ink[top:bottom].any(axis=0)):
            item = bounds(ink[top:bottom, left:right])
            y = area.top + top
            row.append(Box(area.left + left, y + item.top, area.left + right, y + item.bottom))
        rows.append(row[::-1] if right_to_left else row)
    return rows
