"""How a benchmark reports a figure. bench/figures.h prints the same line."""


def report(name, figure, unit, *, at_least=None, at_most=None, detail=""):
    met = figure >= at_least if at_most is None else figure <= at_most
    target = f"at least {at_least:g}" if at_most is None else f"at most {at_most:g}"
    measured = f"{figure:.2f} {unit}" + (f" ({detail})" if detail else "")
    print(f"{name:<18} {measured:<64} {target + ' ' + unit:<28} {'ok' if met else 'short'}", flush=True)
