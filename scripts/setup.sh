#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine and builds
# the static wxWidgets for MSW once into a cache outside the source tree.
# Every step is skipped when it is already done, so a second run is quick.
set -euo pipefail
# Progress goes to stderr; stdout carries only the wx prefix for the callers.
exec 3>&1 1>&2

WX_VERSION=3.2.2
WX_CACHE_ROOT=${VELK_WX_CACHE:-/var/cache/velk360}

# fonts-dejavu-core: Wine's own fonts have no check mark (U+2713) for the
# window's status mark; fontconfig finds it in DejaVu Sans.
# osslsigncode (2.9 or later, below) and openssl: Authenticode signing and
# its checks;
# ca-certificates: the roots that a signed build's signature is checked
# against; python3 and python3-cryptography: the facts (facts.toml) for the
# build and the scripts, the inspection of installer files (and certificates
# for the release test); python3-icu: Unicode's confusable letters (UTS #39)
# for the command line's rule, at build time; ccache: compiled objects shared
# between build folders.
PACKAGES=(
  fonts-dejavu-core cmake make g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-tools
  libz-mingw-w64-dev googletest wine64 wine xvfb xauth xdotool imagemagick icoutils dpkg-dev xz-utils
  osslsigncode openssl ca-certificates python3 python3-cryptography python3-icu ccache
)

as_root() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

# Builds of different folders share the machine's packages and the wx cache:
# one set-up at a time runs apt or builds wx, the others wait for it and then
# find everything in place.
as_root mkdir -p "$WX_CACHE_ROOT"
as_root touch "$WX_CACHE_ROOT/.setup.lock"
exec 8<"$WX_CACHE_ROOT/.setup.lock"
if ! flock -n 8; then
  echo "setup: another build is setting up this machine; waiting for it"
  flock 8
fi

# One query for all packages: every build asks, and the answer is quick.
installed=$(dpkg-query -W -f='${Package} ${Status}\n' "${PACKAGES[@]}" 2>/dev/null | sed -n 's/ install ok installed$//p') || true
missing=()
for p in "${PACKAGES[@]}"; do
  grep -qx -- "$p" <<<"$installed" || missing+=("$p")
done

# The inspection of a signed installer needs osslsigncode 2.9 or later (for
# -index, -ignore-cdp and -ignore-crl). Debian 12's own is 2.5, so there it
# comes from Debian's bookworm-backports suite, added to apt's sources as the
# deb-src entry below is and pinned so that nothing else comes from it.
OSSLSIGNCODE_NEEDED=2.9
osslsigncode_version() {
  { osslsigncode --version 2>/dev/null || true; } | sed -n '1s/^osslsigncode \([0-9][0-9.]*\).*/\1/p'
}
if ! dpkg --compare-versions "$(osslsigncode_version)" ge "$OSSLSIGNCODE_NEEDED"; then
  grep -qx osslsigncode < <(printf '%s\n' "${missing[@]}") || missing+=(osslsigncode)
  codename=$(. /etc/os-release && echo "$ID $VERSION_CODENAME")
  if [ "$codename" = "debian bookworm" ] && [ ! -f /etc/apt/preferences.d/velk360-backports ]; then
    echo "setup: taking osslsigncode from bookworm-backports (Debian 12's own, 2.5, is older than $OSSLSIGNCODE_NEEDED)"
    as_root tee /etc/apt/sources.list.d/velk360-backports.sources >/dev/null <<'SRC'
Types: deb
URIs: http://deb.debian.org/debian
Suites: bookworm-backports
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    # The first record that names a package decides; every other package of
    # the suite is never installed.
    as_root tee /etc/apt/preferences.d/velk360-backports >/dev/null <<'PIN'
Package: osslsigncode
Pin: release n=bookworm-backports
Pin-Priority: 500

Package: *
Pin: release n=bookworm-backports
Pin-Priority: -1
PIN
  fi
fi

apt_updated=no
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  as_root apt-get update -q
  apt_updated=yes
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
found=$(osslsigncode_version)
if ! dpkg --compare-versions "$found" ge "$OSSLSIGNCODE_NEEDED"; then
  echo "setup: osslsigncode ${found:-(none)} is installed, and the inspection of a signed installer needs" \
    "$OSSLSIGNCODE_NEEDED or later, which this machine's package sources do not have" >&2
  exit 1
fi

# The wx flags are part of the cache key: changing one builds a new cache entry.
WX_CONFIGURE=(
  --host=x86_64-w64-mingw32 --build=x86_64-linux-gnu
  --disable-shared --enable-unicode --with-msw --disable-all-features --disable-debug_flag
  --with-zlib=sys --with-nanosvg
  --without-libpng --without-libjpeg --without-libtiff --without-expat --without-regex --without-opengl
  --disable-std_iostreams --enable-threads --enable-streams --enable-log --enable-longlong --enable-file --enable-ffile
  --enable-ole --enable-dataobj --enable-variant --enable-dynlib --enable-dynamicloader --disable-dbghelp
  --enable-menus --enable-menubar --enable-wxdib --enable-regkey
  --enable-button --enable-stattext --enable-image --enable-accessibility
)
WX_CFLAGS="-Os -ffunction-sections -fdata-sections"
# Without wxUSE_INTL, wx/uilocale.h uses wxString without including it (only
# for compiling wx itself, not for its configure checks).
WX_CXXFLAGS="$WX_CFLAGS -include wx/string.h"
compiler_id=$(x86_64-w64-mingw32-g++-posix --version | head -n 1)
# wx compiles its configured prefix into the library, so it is configured for
# one fixed prefix and installed into the cache with DESTDIR: the installer then
# does not depend on where the cache lives.
WX_BUILT_PREFIX=/opt/velk360-wx
key=$(printf '%s\n' "$WX_VERSION" "${WX_CONFIGURE[@]}" "$WX_CFLAGS" "$WX_CXXFLAGS" "$WX_BUILT_PREFIX" "$compiler_id" |
  sha256sum | cut -c1-16)
WX_PREFIX="$WX_CACHE_ROOT/wx-$WX_VERSION-$key"

if [ ! -f "$WX_PREFIX/.complete" ]; then
  work="$WX_CACHE_ROOT/src-$WX_VERSION"
  if [ ! -x "$work/wxWidgets-$WX_VERSION/configure" ]; then
    suite=$(. /etc/os-release && echo "$VERSION_CODENAME")
    if ! grep -rqs '^Types:.*deb-src' /etc/apt/sources.list.d/ && ! grep -qs '^deb-src' /etc/apt/sources.list; then
      echo "setup: adding a deb-src entry for $suite"
      as_root tee /etc/apt/sources.list.d/velk360-src.sources >/dev/null <<SRC
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
      apt_updated=no
    fi
    [ "$apt_updated" = yes ] || as_root apt-get update -q
    as_root mkdir -p "$work"
    (cd "$work" && as_root apt-get source --download-only wxwidgets3.2 &&
      test -f wxwidgets3.2_"$WX_VERSION"+dfsg.orig.tar.xz &&
      as_root tar xf wxwidgets3.2_"$WX_VERSION"+dfsg.orig.tar.xz)
  fi
  src="$work/wxWidgets-$WX_VERSION"
  build="$WX_CACHE_ROOT/build-$key"
  as_root rm -rf "$build" "$WX_PREFIX"
  as_root mkdir -p "$build"
  echo "setup: building wxWidgets $WX_VERSION into $WX_PREFIX (about 7 minutes on 2 cores, once)"
  # The prefix map keeps the cache folder out of the objects, so the installer
  # does not depend on where the cache lives.
  prefix_map="-ffile-prefix-map=$src=wx -ffile-prefix-map=$build=wx"
  (cd "$build" &&
    as_root "$src/configure" "${WX_CONFIGURE[@]}" --prefix="$WX_BUILT_PREFIX" \
      CC=x86_64-w64-mingw32-gcc-posix CXX=x86_64-w64-mingw32-g++-posix \
      CFLAGS="$WX_CFLAGS $prefix_map" CXXFLAGS="$WX_CFLAGS $prefix_map" >configure.log &&
    as_root make -j"$(nproc)" CXXFLAGS="$WX_CXXFLAGS $prefix_map" >make.log 2>&1 &&
    as_root make install DESTDIR="$build/staging" >install.log &&
    as_root mv "$build/staging$WX_BUILT_PREFIX" "$WX_PREFIX") || {
    echo "setup: the wxWidgets build failed; see $build/*.log" >&2
    exit 1
  }
  as_root touch "$WX_PREFIX/.complete"
  as_root rm -rf "$build"
fi

# Other scripts read this to find the wx build.
echo "$WX_PREFIX" >&3
