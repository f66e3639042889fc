"""How each library is built. A recipe's text is its key in the cache: change it, and the library is built again.

A script runs in a private copy of the source with PREFIX, JOBS, HOST, CC, CXX and AR set, and may call `cmake_install`.
"""

from dataclasses import dataclass

from .sources import Source

MINGW = "x86_64-w64-mingw32"

PRELUDE = """
export CFLAGS="-O2 -ffunction-sections" CXXFLAGS="-O2 -ffunction-sections"
cmake_install() {
    cmake -S . -B out -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF -DCMAKE_INSTALL_LIBDIR=lib \
        -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$NEEDS" $CROSS "$@"
    cmake --build out --parallel "$JOBS"
    cmake --install out
}
"""

ENVIRONMENTS = {
    "windows": {
        "HOST": MINGW,
        "CC": f"{MINGW}-gcc-posix",
        "CXX": f"{MINGW}-g++-posix",
        "AR": f"{MINGW}-ar",
        "CROSS": f"-DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64 -DCMAKE_RC_COMPILER={MINGW}-windres",
    },
    "linux": {"HOST": "x86_64-linux-gnu", "CC": "gcc", "CXX": "g++", "AR": "ar", "CROSS": ""},
}


@dataclass(frozen=True)
class Recipe:
    name: str
    source: Source | None
    script: str
    needs: tuple["Recipe", ...] = ()


def openssl(platform):
    return Recipe("openssl", Source("openssl", "3.5"), f"""
        RC="$HOST-windres" ./Configure {platform} --prefix="$PREFIX" --libdir=lib --openssldir=/nonexistent \
            no-shared no-apps no-tests no-docs no-legacy no-module no-engine no-dso no-autoload-config no-comp
        make -j"$JOBS" build_libs
        make install_dev
    """)


def ngtcp2(tls):
    return Recipe("ngtcp2", Source("ngtcp2", "1.22"), needs=(tls,), script="""
        cmake_install -DENABLE_LIB_ONLY=ON -DENABLE_STATIC_LIB=ON -DENABLE_SHARED_LIB=OFF -DENABLE_OPENSSL=ON \
            -DOPENSSL_USE_STATIC_LIBS=ON -DOPENSSL_ROOT_DIR="$NEEDS" -DBUILD_TESTING=OFF
    """)


# ImGui has no build system and is configured by macros, so its sources are installed and cmake/ compiles them.
IMGUI = Recipe("imgui", Source("imgui", "1.92"), """
    mkdir -p "$PREFIX/include"
    cp *.h *.cpp backends/imgui_impl_opengl3* "$PREFIX/include"
""")

SODIUM = Recipe("sodium", Source("libsodium", "1.0.18"), """
    autoreconf -fi
    ./configure --host="$HOST" --prefix="$PREFIX" --disable-shared --disable-ssp --disable-dependency-tracking
    make -j"$JOBS" -C src install
""")

JPEG = Recipe("jpeg", Source("libjpeg-turbo", "2.1.5"), """
    cmake_install -DENABLE_SHARED=OFF -DREQUIRE_SIMD=ON -DCMAKE_INSTALL_LIBDIR="$PREFIX/lib"
""")

FREETYPE = Recipe("freetype", Source("freetype", "2.12"), """
    cmake_install -DFT_DISABLE_{ZLIB,BZIP2,PNG,HARFBUZZ,BROTLI}=ON
""")

HARFBUZZ = Recipe("harfbuzz", Source("harfbuzz", "6.0"), needs=(FREETYPE,), script="""
    CXXFLAGS+=" -Wa,-mbig-obj"
    cmake_install -DHB_BUILD_SUBSET=OFF -DHB_HAVE_FREETYPE=ON
""")

FRIBIDI = Recipe("fribidi", Source("fribidi", "1.0.8"), """
    autoreconf -fi
    ./configure --host="$HOST" --prefix="$PREFIX" --enable-static --disable-shared --disable-debug
    make -C gen.tab
    make -j"$JOBS" -C lib install
""")

GLFW = Recipe("glfw", Source("glfw3", "3.4"), "cmake_install -DGLFW_BUILD_{EXAMPLES,TESTS,DOCS}=OFF")

FMT = Recipe("fmt", Source("fmtlib", "9.1"), "cmake_install -DFMT_TEST=OFF -DFMT_DOC=OFF")

GOOGLETEST = Recipe("googletest", Source("googletest", "1.16"), "cmake_install -DCMAKE_CXX_STANDARD=23")

OPENH264 = Recipe("openh264", Source("openh264", "2.3"), """
    make -j"$JOBS" OS=mingw_nt ARCH=x86_64 CC="$CC" CXX="$CXX" AR="$AR" PREFIX="$PREFIX" install-static
""")

# The cross compiler must never see the system's whole include folder.
HEADERS = Recipe("headers", None, """
    mkdir -p "$PREFIX/include"
    ln -s /usr/include/boost /usr/include/stb "$PREFIX/include"
""")

WINDOWS_OPENSSL = openssl("mingw64")
LINUX_OPENSSL = openssl("linux-x86_64")

# The slowest come first. What the Linux build does not find here it takes from Debian's packages.
RECIPES = {
    "windows": (WINDOWS_OPENSSL, SODIUM, FREETYPE, HARFBUZZ, ngtcp2(WINDOWS_OPENSSL), OPENH264, JPEG, FRIBIDI, GLFW,
                FMT, GOOGLETEST, IMGUI, HEADERS),
    "linux": (LINUX_OPENSSL, ngtcp2(LINUX_OPENSSL), GOOGLETEST, IMGUI),
}
