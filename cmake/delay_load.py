"""Makes a delay-load import library out of one of MinGW's import libraries, for the same DLL and functions.

A program linked with it loads the DLL only when it first calls one of them, through the runtime's
`__delayLoadHelper2`. Data cannot be imported that way, so the library leaves out what the DLL exports as data, and a
program that needs any of it fails to link. Usage: delay_load.py DLLTOOL NM IMPORT_LIBRARY OUTPUT
"""

import re
import subprocess
import sys
from pathlib import Path


def dll_name(dlltool, library):
    names = subprocess.check_output([dlltool, "--identify", library], text=True).split()
    if len(names) != 1:
        sys.exit(f"{library} imports from {len(names)} DLLs, not one")
    return names[0]


def functions(nm, library):
    """Each function has a stub of its own name beside its entry `__imp_<name>`; data has the entry alone."""
    symbols = subprocess.check_output([nm, "--extern-only", "--defined-only", library], text=True)
    stubs = set(re.findall(r"^[0-9a-f]+ T (\S+)$", symbols, re.MULTILINE))
    entries = set(re.findall(r"^[0-9a-f]+ I __imp_(\S+)$", symbols, re.MULTILINE))
    return sorted(stubs & entries)


def main(dlltool, nm, library, output):
    name = dll_name(dlltool, library)
    definitions = output.with_suffix(".def")
    definitions.write_text(f'LIBRARY "{name}"\nEXPORTS\n' + "".join(f"    {function}\n"
                                                                     for function in functions(nm, library)))
    subprocess.check_call([dlltool, "--input-def", definitions, "--dllname", name, "--output-delaylib", output])


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], sys.argv[3], Path(sys.argv[4]))
