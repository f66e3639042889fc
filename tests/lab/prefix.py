"""Wine prefixes. One template is made per machine; a PC's prefix shares its program files through hard links."""

import hashlib
import os
import shutil
from pathlib import Path

from dev.paths import BUILD, CACHE
from dev.steps import locked, output_of

LAB_CACHE = CACHE / "lab"
PROGRAMS = BUILD / "windows" / "lab"
WINE = "/usr/lib/wine/wine64"
WINESERVER = "/usr/lib/wine/wineserver64"
USER = "user"
# Debian's Wine has no preloader: now and then the kernel puts the loader's heap where Wine must map the shared user
# data, and the process dies before it runs. Without address randomisation it never does, and a Wine process passes
# that on to every process that it starts.
FIXED_ADDRESSES = ("setarch", "--addr-no-randomize")

ENVIRONMENT = {
    "USER": USER,
    # Quiet, but for why a process died before it ran.
    "WINEDEBUG": "-all,err+virtual",
    "WINEDLLOVERRIDES": "mscoree,mshtml,winemenubuilder.exe=",
    "WINELOADER": WINE,
    "WINESERVER": WINESERVER,
    "FONTCONFIG_FILE": str(Path(__file__).with_name("fonts.conf")),
    "XDG_CACHE_HOME": str(LAB_CACHE / "shared"),  # for compiled shaders and the font index
    "LP_NUM_THREADS": "2",
}

# A crash prints its backtrace instead of opening a dialog, Wine's own tools give way to the stand-ins,
# services get the true ProgramData and PUBLIC (Wine mixes them up), and the user's folders lead to no Linux home.
TEMPLATE_SCRIPT = rf"""
    {WINE} wineboot --init
    {WINE} winecfg -v win10
    {WINE} reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
    {WINE} reg add 'HKCU\Environment' /v ProgramData /d 'C:\ProgramData' /f
    {WINE} reg add 'HKCU\Environment' /v PUBLIC /d 'C:\users\Public' /f
    for tool in icacls netsh shutdown taskkill powershell; do
        {WINE} reg add 'HKCU\Software\Wine\DllOverrides' /v $tool.exe /d native /f
    done
    {WINESERVER} --wait
    cd "$WINEPREFIX"
    find drive_c/users -type l -exec sh -c 'rm "$1" && mkdir "$1"' replace {{}} ';'
    echo disable >.update-timestamp
    rm -f wineserver
"""

# Where Windows keeps the tools that programs/system_tool.cpp stands in for.
SYSTEM_TOOLS = ("explorer.exe", "system32/getmac.exe", "system32/icacls.exe", "system32/netsh.exe",
                "system32/shutdown.exe", "system32/taskkill.exe", "system32/WindowsPowerShell/v1.0/powershell.exe")

FREE_FONTS = {
    "segoeui.ttf": "noto/NotoSans-Regular.ttf",
    "seguisb.ttf": "noto/NotoSans-Bold.ttf",
    "DUBAI-REGULAR.TTF": "noto/NotoSansArabic-Regular.ttf",
    "DUBAI-MEDIUM.TTF": "noto/NotoSansArabic-Bold.ttf",
    "tahoma.ttf": "dejavu/DejaVuSans.ttf",
    "bahnschrift.ttf": "liberation2/LiberationSans-Regular.ttf",
}


def create(lab, prefix):
    shutil.copytree(_template(lab), prefix, symlinks=True, copy_function=_link_or_copy)
    drive = prefix / "drive_c"
    shutil.copytree(PROGRAMS, drive / "lab", ignore=shutil.ignore_patterns("*.a"))
    for tool in SYSTEM_TOOLS:
        path = drive / "windows" / tool
        path.unlink(missing_ok=True)
        os.link(drive / "lab" / "system_tool.exe", path)


def install_fonts(prefix):
    for name, font in FREE_FONTS.items():
        shutil.copy(Path("/usr/share/fonts/truetype") / font, prefix / "drive_c/windows/Fonts" / name)
    # GDI finds a font by the family name inside its file. This one has Arabic as well as Latin letters.
    with (prefix / "user.reg").open("a") as registry:
        registry.write('\n[Software\\\\Wine\\\\Fonts\\\\Replacements]\n"Dubai"="DejaVu Sans"\n"Segoe UI"="DejaVu Sans"\n')


def rename_user(prefix, name):
    users = prefix / "drive_c/users"
    (users / USER).rename(users / name)
    escaped = "".join(letter if letter.isascii() else f"\\x{ord(letter):04x}" for letter in name)
    registry = prefix / "user.reg"
    registry.write_text(registry.read_text().replace(rf"users\\{USER}", rf"users\\{escaped}"))


def set_dpi(prefix, dpi):
    with (prefix / "user.reg").open("a") as registry:
        registry.write(f'\n[Control Panel\\\\Desktop]\n"LogPixels"=dword:{dpi:08x}\n')


def _link_or_copy(source, destination):
    with open(source, "rb") as file:
        is_program = file.read(2) == b"MZ"
    (os.link if is_program else shutil.copy2)(source, destination)


def _template(lab):
    key = hashlib.sha256((TEMPLATE_SCRIPT + output_of("dpkg-query", "--show", "libwine")).encode()).hexdigest()[:12]
    template = LAB_CACHE / f"template-{key}"
    with locked(template.with_suffix(".lock")):
        if not template.exists():
            node = lab.node("template")
            fresh = node.folder / "prefix"
            node.run(*FIXED_ADDRESSES, "sh", "-ec", TEMPLATE_SCRIPT, timeout=600,
                     env=ENVIRONMENT | {"WINEPREFIX": str(fresh), "TMPDIR": str(node.folder)})
            fresh.rename(template)
    return template
