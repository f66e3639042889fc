"""The command table. A command is a module with a docstring, `add_arguments(parser)` and `run(arguments)`."""

import argparse
import sys

from . import bench, build, demo, formatting, fuzz, lint, packages, screenshots, script, test
from .steps import Failure

COMMANDS = {
    "build": build,
    "test": test,
    "bench": bench,
    "fuzz": fuzz,
    "lab": script,
    "format": formatting,
    "lint": lint,
    "screenshots": screenshots,
    "demo": demo,
}


def main():
    parser = argparse.ArgumentParser(prog="./dev", description="Each command first installs and builds what it needs.")
    commands = parser.add_subparsers(title="commands", metavar="COMMAND")
    for name, module in COMMANDS.items():
        command = commands.add_parser(name, help=module.__doc__.splitlines()[0], description=module.__doc__,
                                      formatter_class=argparse.RawDescriptionHelpFormatter)
        module.add_arguments(command)
        command.set_defaults(run=module.run)
    arguments = parser.parse_args()
    if "run" not in arguments:
        parser.print_help()
        return 0
    try:
        packages.install()
        return arguments.run(arguments)
    except Failure as failure:
        print(failure, file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        return 130


sys.exit(main())
