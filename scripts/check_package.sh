#!/usr/bin/env bash
# Checks the Debian package that `cmake --build build --target package` made:
# its files, its declared run-time dependencies, that the command line it
# holds runs, and that lintian finds nothing to warn about.
# Usage: scripts/check_package.sh PACKAGE.deb [BUILD_DIR]
set -euo pipefail
deb=$1
build=${2:-$(dirname "$deb")}

fail() {
    echo "FAIL: $deb: $*" >&2
    exit 1
}

contents=$(dpkg-deb --contents "$deb" | awk '{print $NF}')
for path in \
    ./usr/bin/splicora \
    ./usr/bin/splicora-cli \
    ./usr/share/applications/splicora.desktop \
    ./usr/share/icons/hicolor/scalable/apps/splicora.svg \
    ./usr/share/icons/hicolor/256x256/apps/splicora.png \
    ./usr/share/man/man1/splicora.1.gz \
    ./usr/share/man/man1/splicora-cli.1.gz \
    ./usr/share/bash-completion/completions/splicora-cli \
    ./usr/share/metainfo/org.splicora.splicora.metainfo.xml \
    ./usr/share/doc/splicora/copyright \
    ./usr/share/doc/splicora/changelog.Debian.gz \
    ./usr/share/locale/en/LC_MESSAGES/splicora.mo; do
    grep -qxF "$path" <<<"$contents" || fail "$path is missing"
done

# The libraries the programs link, found by dpkg-shlibdeps, and what they
# load by name at run time.
depends=$(dpkg-deb --field "$deb" Depends)
wanted=(libqt6widgets6 libqt6multimedia6 libmpg123-0 fonts-ipafont-gothic qt6-translations-l10n
        libsndfile1)
needed=$(objdump -p "$build/cli/splicora-cli" "$build/app/splicora" | awk '/NEEDED/ {print $2}')
grep -q '^libmp3lame' <<<"$needed" && wanted+=(libmp3lame0)
grep -q '^libtwolame' <<<"$needed" && wanted+=(libtwolame0)
for pkg in "${wanted[@]}"; do
    grep -qE "(^|, )$pkg( |,|$)" <<<"$depends" || fail "Depends lacks $pkg: $depends"
done

# The packaged command line runs from the unpacked tree.
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
dpkg-deb --extract "$deb" "$root"
version=$(dpkg-deb --field "$deb" Version)
[ "$("$root/usr/bin/splicora-cli" --version)" = "splicora-cli ${version%-*}" ] ||
    fail "splicora-cli --version does not say ${version%-*}"
# It finds its English catalogue where the package puts it.
refusal=$(LC_ALL=C "$root/usr/bin/splicora-cli" analyse "$root/nonexistent.mp3" 2>&1 || true)
grep -qF "Cannot open $root/nonexistent.mp3." <<<"$refusal" ||
    fail "splicora-cli under LC_ALL=C does not use the English catalogue: $refusal"
echo "$deb: contents and dependencies as expected"

# lintian: no error and no warning. A tag that cannot be mended in this
# package is allowed here, each with the reason why.
allowed=(
    "initial-upload-closes-no-bugs  the package is not uploaded to Debian: no ITP bug to close"
)
command -v lintian >/dev/null || fail "lintian is not installed (scripts/deps.sh test)"
suppress=$(IFS=,; echo "${allowed[*]%% *}")
lintian_args=(--fail-on error,warning --display-level ">=warning")
[ -n "$suppress" ] && lintian_args+=(--suppress-tags "$suppress")
lintian "${lintian_args[@]}" "$deb" || fail "lintian reports the tags above"
echo "$deb: lintian clean"
