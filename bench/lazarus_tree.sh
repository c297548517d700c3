# Sourced by the Lazarus bench scripts, with `script` (its name for messages),
# `work` (the work directory) and `tools` (the commands it needs) set: finds
# the tickmeter command and the Lazarus sources, and sets up a copy of the
# Lazarus tree ($laz) with a configuration of its own ($config); `lazbuild`
# and `lazarus` hold the options that make lazbuild and tickmeter use them.
#
# TICKMETER names the tickmeter command (default: the release build, else the
# dev build), LAZARUS_SRC the Lazarus sources (default: Debian's lazarus-src).
lazsrc=${LAZARUS_SRC:-$(ls -d /usr/lib/lazarus/2.2* 2>/dev/null | sort -V | tail -n1)}
if [[ -z ${TICKMETER:-} ]]; then
  TICKMETER=$root/build/release/cli/tickmeter
  [[ -x $TICKMETER ]] || TICKMETER=$root/build/dev/cli/tickmeter
fi
for tool in "${tools[@]}" "$TICKMETER"; do
  command -v "$tool" >/dev/null || { echo "$script: $tool is missing" >&2; exit 2; }
done
[[ -d $lazsrc/lcl ]] || { echo "$script: no Lazarus sources in '$lazsrc'" >&2; exit 2; }

rm -rf "$work"
mkdir -p "$work/logs"
laz=$work/lazarus
cp -r "$lazsrc" "$laz"
config=$work/config
lazbuild=(lazbuild "--pcp=$config" "--lazarusdir=$laz")
lazarus=(--lazarus-dir "$laz" --lazarus-config "$config")
