#!/usr/bin/env bash
# Checks that the includes of a source tree point down its layers:
#   bash scripts/check_includes.sh [SRC_DIR]      (default: the checkout's src)
# Prints one line per include that breaks the rule and exits 1 if there is
# any; exits 0 when every include is in order, 2 when SRC_DIR is not a folder.
#
# Every folder of src/ has a layer; a file may include headers of its own
# folder and of lower layers only:
#   0 platform                     system services
#   1 core                         the database
#   2 mapcompiler                  the map language compiler
#   3 render                       map drawing and hit tests
#   4 <window folder>/logic        each window folder's widget-free logic
#   5 windowkit                    the parts every window shares
#   6 finddialogs panwindow pictures settings printing lots web mapeditor
#                                  the sibling window folders
#   7 mainwindow                   the main window
#   8 app                          the program
# Folders on one layer include each other's logic/ at most: a logic library
# may include another's logic, a sibling window folder no header of another
# outside its logic/ (it opens the other's windows through the navigator).
# Two more bounds follow the libraries' link lines: only mainwindow and app
# include mainwindow/ (its logic too), and windowkit (its logic too) includes
# no other window folder.
#
# An include is read in both spellings: "x" is looked up beside the including
# file first, then under SRC_DIR, as the compiler does; <x> under SRC_DIR
# only (anything else, <QString> or <vector>, is not the tree's). "../" and
# "./" are resolved. A folder without a layer here is itself a fault, so a new
# folder gets its place in this list.
set -euo pipefail

here="$(cd "$(dirname "$0")/.." && pwd)"
src="${1:-$here/src}"
if [[ ! -d "$src" ]]; then
  echo "check_includes: no such folder: $src" >&2
  exit 2
fi
src="$(cd "$src" && pwd)"

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
# Every file of the tree, by its path under SRC_DIR: an include resolves to
# one of these or is not the tree's.
(cd "$src" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$work/files"
(cd "$src" && find . -type f \( -name '*.h' -o -name '*.hpp' -o -name '*.hh' -o -name '*.cpp' -o -name '*.cc' \
  -o -name '*.cxx' -o -name '*.inl' -o -name '*.ipp' \) -print0 | LC_ALL=C sort -z) >"$work/sources"

cd "$src"
# awk reads the file list first, then each source; it prints the faults.
status=0
xargs -0 awk '
function folder_layer(f) {
  if (f == "platform") return 0
  if (f == "core") return 1
  if (f == "mapcompiler") return 2
  if (f == "render") return 3
  if (f == "windowkit") return 5
  if (f in siblings) return 6
  if (f == "mainwindow") return 7
  if (f == "app") return 8
  return -1
}
# The layer of a path under SRC_DIR: its first folder, or 4 for a window
# folder'"'"'s logic/. -1 for a folder without a layer, -2 for a file at the top.
function layer_of(path,    parts, n) {
  n = split(path, parts, "/")
  if (n < 2) return -2
  if (parts[2] == "logic" && n > 2 && ((parts[1] in siblings) || parts[1] == "windowkit" || parts[1] == "mainwindow"))
    return 4
  return folder_layer(parts[1])
}
function top(path) { return substr(path, 1, index(path, "/") - 1) }
function is_logic(path,    parts, n) {
  n = split(path, parts, "/")
  return n > 2 && parts[2] == "logic"
}
# "a/b/../c/./d" -> "a/c/d"; "" when the path climbs out of the tree.
function normalise(path,    parts, n, i, out, k, s) {
  n = split(path, parts, "/")
  k = 0
  for (i = 1; i <= n; i++) {
    if (parts[i] == "" || parts[i] == ".") continue
    if (parts[i] == "..") {
      if (k == 0) return ""
      k--
      continue
    }
    out[++k] = parts[i]
  }
  s = ""
  for (i = 1; i <= k; i++) s = s (i > 1 ? "/" : "") out[i]
  return s
}
function dir_of(path) { return (index(path, "/") ? substr(path, 1, match(path, /\/[^\/]*$/) - 1) : "") }
# What a layer is, for the messages.
function desc(f, l) {
  return l == 4 ? f "/logic (window logic)" : l == 5 ? f " (the shared window parts)" : \
         l == 6 ? f " (a window folder)" : l == 7 ? f " (the main window)" : l == 8 ? f " (the program)" : f
}
function fault(why) {
  printf "%s:%d: #include %s: %s\n", rel, FNR, written, why
  faults++
}
BEGIN {
  split("finddialogs panwindow pictures settings printing lots web mapeditor", s, " ")
  for (i in s) siblings[s[i]] = 1
}
FNR == NR { tree[$0] = 1; next }
FNR == 1 {
  rel = FILENAME
  sub(/^\.\//, "", rel)
  here_layer = layer_of(rel)
  if (here_layer == -1) {
    printf "%s: the folder %s has no layer in scripts/check_includes.sh\n", rel, top(rel)
    faults++
  }
}
/^[ \t]*#[ \t]*include[ \t]*[<"]/ {
  if (here_layer < 0) next
  line = $0
  sub(/^[ \t]*#[ \t]*include[ \t]*/, "", line)
  quoted = substr(line, 1, 1) == "\""
  close_at = index(substr(line, 2), quoted ? "\"" : ">")
  if (close_at == 0) next
  name = substr(line, 2, close_at - 1)
  written = substr(line, 1, close_at + 1)
  target = ""
  if (quoted) {
    if (substr(name, 1, 1) == "/") next
    beside = dir_of(rel)
    beside = normalise((beside == "" ? "" : beside "/") name)
    under = normalise(name)
    if (beside != "" && (beside in tree)) target = beside
    else if (under != "" && (under in tree)) target = under
    else if (beside == "" && under == "") { fault("reaches outside the source tree"); next }
    # A header the tree lacks still names its folder.
    else if (index(name, "../") && beside != "" && folder_layer(top(beside)) >= 0) target = beside
    else if (under != "" && folder_layer(top(under)) >= 0) target = under
  } else {
    under = normalise(name)
    if (under != "" && ((under in tree) || folder_layer(top(under)) >= 0)) target = under
  }
  if (target == "") next
  to = top(target)
  from = top(rel)
  if (to == from && is_logic(target) == is_logic(rel)) next
  to_layer = layer_of(target)
  if (to_layer == -1) { fault("the folder " to " has no layer in scripts/check_includes.sh"); next }
  if (to_layer == -2) next
  if (to_layer > here_layer) {
    fault(desc(from, here_layer) " includes " desc(to, to_layer) ", a layer above it")
  } else if (to == "mainwindow" && from != "mainwindow" && from != "app") {
    fault(desc(from, here_layer) " includes " target "; only the main window'"'"'s folder and the program include mainwindow/")
  } else if (from == "windowkit" && (to in siblings)) {
    fault("windowkit includes " target "; the shared window parts include no window folder")
  } else if (to_layer == here_layer && here_layer == 6 && to != from) {
    fault(from " includes " to "/ outside its logic/; a sibling folder'"'"'s window opens through the navigator")
  }
}
END { if (faults) exit 1 }
' "$work/files" <"$work/sources" >"$work/out" || status=$?
cat "$work/out"
if [[ $status -ne 0 || -s "$work/out" ]]; then
  echo "check_includes: $(wc -l <"$work/out") fault(s) against the layers in $src" >&2
  exit 1
fi
