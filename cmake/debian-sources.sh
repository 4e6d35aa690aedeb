# Sourced by the dependency builds: Debian 12's source packages, fetched
# through a private apt list, so that the system's apt configuration is not
# touched.
#   debian_sources WORK PACKAGE...   unpacks each PACKAGE into WORK/src
#   source_of NAME                   the folder that NAME's source unpacked to
debian_sources() {
  local work=$1
  shift
  mkdir -p "$work/apt/lists/partial" "$work/apt/parts" "$work/src"
  local uris
  uris=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -n 1)
  cat >"$work/apt/parts/sources.sources" <<SOURCES
Types: deb-src
URIs: ${uris:-http://deb.debian.org/debian}
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  local apt=(apt-get -q -o "Dir::State::Lists=$work/apt/lists" -o Dir::Etc::SourceList=/dev/null
             -o "Dir::Etc::SourceParts=$work/apt/parts" -o APT::Sandbox::User=root)
  "${apt[@]}" update >&2
  (cd "$work/src" && "${apt[@]}" source --download-only "$@" >&2)
  local dsc
  for dsc in "$work"/src/*.dsc; do
    (cd "$work/src" && dpkg-source -q -x "$dsc" >&2)
  done
  sources_folder=$work/src
}

source_of() { find "$sources_folder" -maxdepth 1 -type d -name "$1-*" | head -n 1; }
